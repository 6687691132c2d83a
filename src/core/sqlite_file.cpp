/*
 * Creates the file with owner-only permissions first, then lets SQLite open it.
 */
#include "core/sqlite_file.h"

#include <QFile>

sqlite3 *SqliteFile::openOwnerOnly(const QString &path, int busyTimeoutMs) {
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return nullptr;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return db;
}
