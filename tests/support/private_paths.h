#pragma once

// Header-only, so any test can use it without linking a fixture library.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace PrivatePaths {

// Points this test process's data, config and cache folders at a folder of
// its own, removed when the process ends. Call first in initTestCase (the
// application object exists by then), before anything reads a standard
// folder. Test runs of several checkouts, or of several areas at once, then
// never share or wipe each other's files, and none touch the user's. (Qt's test mode would not do: its folders are one
// per executable name under the home folder, shared by every checkout.)
inline void use() {
    // Beside the test executable rather than in the system temp folder, so
    // tests can still tell the app's folders from that shared one.
    static QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/private-paths-XXXXXX"));
    if (!root.isValid())
        qFatal("no private folder for the standard locations: %s", qPrintable(root.errorString()));
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}

} // namespace PrivatePaths
