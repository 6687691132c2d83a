#pragma once

#include <QString>

#include <sqlite3.h>

// SQLite files the app keeps to itself (preferences, the picture cache's
// index), spoken to without Qt's SQL driver so that no plugin loads at start.
namespace SqliteFile {

// Opens or creates the database at `path`, made owner-only before SQLite
// opens it (its journal files take the same permissions), with a busy
// time-out for another connection's lock. Null when it cannot be opened.
sqlite3 *openOwnerOnly(const QString &path, int busyTimeoutMs);

} // namespace SqliteFile

// One prepared statement, finalized when it goes out of scope. Values are
// bound, never written into the SQL. On a null database it prepares to
// nothing: it gives no row and every run fails.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const char *sql) {
        if (db)
            sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    void bind(int index, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    // True while there is a row to read.
    bool next() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // Runs a statement that returns no rows; true when it ran. It is then
    // ready to be bound and run again.
    bool run() {
        if (!m_stmt)
            return false;
        const bool done = sqlite3_step(m_stmt) == SQLITE_DONE;
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return done;
    }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};
