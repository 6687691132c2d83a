#pragma once

#include <QtGlobal>

// A module of the app's own (what the first screen never uses: positions, the
// camera, barcodes), loaded the first time a caller asks for it: the one
// built beside the app, else the installed one. Null when neither loads.
QFunctionPointer lazyModuleSymbol(const char *builtPath, const char *installedPath, const char *symbol);
