/*
 * Looks a symbol up in the built module, then in the installed one, and returns the first match,
 * or logs a warning and returns null.
 */
#include "platform/module_loader.h"

#include <QLibrary>
#include <QString>

QFunctionPointer lazyModuleSymbol(const char *builtPath, const char *installedPath, const char *symbol) {
    QString error;
    for (const char *path : {builtPath, installedPath}) {
        // A loaded module stays loaded for the rest of the run.
        QLibrary module(QString::fromLocal8Bit(path));
        if (const QFunctionPointer found = module.resolve(symbol))
            return found;
        // The first error text is kept, so a failure at the second path does not hide the one at
        // the first.
        if (error.isEmpty())
            error = module.errorString();
    }
    qWarning("Module not loaded (%s): %s", symbol, qPrintable(error));
    return nullptr;
}
