#pragma once

#include <QString>

// Registers Plus Jakarta Sans (fetched into assets/fonts at setup, or installed
// beside the app) and the Material icon font. Missing files are not an error:
// text then falls back to the system font and icons draw nothing.
void loadAppFonts();

// "Plus Jakarta Sans" once loaded, else the system's default family.
QString appFontFamily();
bool appFontLoaded();

QString iconFontFamily();
bool iconFontLoaded();
