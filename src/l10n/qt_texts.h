#pragma once

// Qt's own texts in the app's language: the file dialogs, the standard
// buttons and the context menus of text fields come from Qt's catalogues
// (the qt6-translations-l10n package), loaded while the app speaks Spanish
// and taken away when it speaks English.
namespace QtTexts {

// Follows the app's language from now on; calling it again changes nothing.
// Needs the application object.
void follow();

// Whether Qt's Spanish catalogue is in use: false in English, and false in
// Spanish where the catalogue is not installed (Qt then speaks English).
bool spanishLoaded();

} // namespace QtTexts
