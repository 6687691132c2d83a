/*
 * Hands out one private temporary folder and empties it on first use. path() creates the folder
 * and records it in the shared State, so later calls leave the files made since in place. clear()
 * ignores that record and empties the folder each time it is called.
 */
#include "core/scratch_folder.h"

#include "core/preferences.h"
#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

struct State {
    QString location;      // empty: the app's own
    QSet<QString> emptied; // the folders already emptied in this run
};

State &state() {
    static State s;
    return s;
}

QString location() {
    const State &s = state();
    if (!s.location.isEmpty())
        return s.location;
    const QString data = Preferences::defaultFolder();
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("temp"));
}

} // namespace

namespace ScratchFolder {

QString path() {
    const QString folder = location();
    if (folder.isEmpty() || !Preferences::makePrivateFolder(folder))
        return {};
    State &s = state();
    if (!s.emptied.contains(folder)) {
        // Recorded per folder, so switching the location gives the new folder its own first
        // emptying.
        s.emptied.insert(folder);
        PrivateFiles::clear(folder);
    }
    return folder;
}

void clear() {
    const QString folder = location();
    // Works from location() rather than path(), so clearing does not create a folder that was
    // never used.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        PrivateFiles::clear(folder);
}

bool restrict(const QString &filePath) {
    return QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void setLocationForTests(const QString &folder) { state().location = folder; }

} // namespace ScratchFolder
