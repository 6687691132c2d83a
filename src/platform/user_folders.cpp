/*
 * Picks a starting folder: the desktop's location when it has a name and exists on disk, else the
 * home folder, so callers get a usable path.
 */
#include "platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString existingOrHome(QStandardPaths::StandardLocation where) {
    const QString path = QStandardPaths::writableLocation(where);
    return !path.isEmpty() && QDir(path).exists() ? path : QDir::homePath();
}
} // namespace

QString UserFolders::pictures() { return existingOrHome(QStandardPaths::PicturesLocation); }

QString UserFolders::documents() { return existingOrHome(QStandardPaths::DocumentsLocation); }
