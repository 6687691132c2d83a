#pragma once

#include <QString>

// Starts setting up font matching on a worker thread; called before the
// application object exists, as Qt reads the system's fonts only once, and
// loadAppFonts() waits for it. The folder of the app's own faces joins
// the system's font folders, so fontconfig indexes it once and reads it from
// its cache at later starts, and only the faces a screen draws are opened.
// Web font files (WOFF, WOFF2) are left out: FreeType unpacks one in full at
// every load, and the icon font is installed as a TTF beside its web copies.
void prepareFonts();

// Once the application object exists: the worker started by prepareFonts()
// also fills Qt's font database, while the caller sets up what needs no
// font, and loadAppFonts() finds it filled. The caller must reach
// loadAppFonts() (which waits for the worker) before the application object
// goes. Without prepareFonts() the database is filled where it is first used.
void readFontsAside();

// Registers Plus Jakarta Sans (fetched into assets/fonts at setup, or installed
// beside the app) and the Material icon font. Missing files are not an error:
// text then falls back to the system font and icons draw nothing.
void loadAppFonts();

// "Plus Jakarta Sans" once loaded, else the system's default family.
QString appFontFamily();
bool appFontLoaded();

QString iconFontFamily();
bool iconFontLoaded();
