/*
 * Keeps typed settings by key in memory, backed by a SQLite table. Construction loads the whole
 * table, and every read is then answered from m_values. A change updates m_values at once and is
 * noted in m_pending, which flush() writes in one transaction on a later pass of the event loop.
 * If the database cannot be used, the same calls work on memory alone and m_health says so.
 */
#include "core/preferences.h"

#include "core/sqlite_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

namespace {
// Stored type tags, so a text "1" never reads back as the integer 1.
enum Kind { KindString = 1, KindInteger = 2, KindFlag = 3 };

constexpr auto kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The setters store only QString, qint64 and bool, so the default case is text. The number goes
// into the kind column, so changing the tags would misread stores already on disk.
int kindOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return KindFlag;
    case QMetaType::LongLong: return KindInteger;
    default: return KindString;
    }
}

// The reverse of kindOf(). The exact types matter: flag() and integer() accept only a bool and a
// qint64. An unknown kind reads as text.
QVariant fromStored(int kind, sqlite3_stmt *row, int column) {
    switch (kind) {
    case KindFlag: return QVariant(sqlite3_column_int64(row, column) != 0);
    case KindInteger: return QVariant(qint64(sqlite3_column_int64(row, column)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                          sqlite3_column_bytes(row, column)));
    }
}

// How long a write waits for another connection's lock before giving up.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

// An existing folder also passes mkpath(), so its permissions are narrowed again at each start.
bool Preferences::makePrivateFolder(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, kOwnerOnlyFolder);
}

// This path contains the organisation and application names, so they must be set before the first
// call of shared().
QString Preferences::defaultFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

Preferences &Preferences::shared() {
    static Preferences *store = [] {
        auto *p = new Preferences(defaultFolder());
        // The shared store lives to the end; commit what is pending on the way out.
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, p, &Preferences::flush);
        return p;
    }();
    return *store;
}

Preferences::Preferences(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder) {
    if (!makePrivateFolder(folder)) {
        m_health = Health::InMemory;
        return;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("preferences.sqlite"));
    Opened opened = open(path);
    // An unreadable store would otherwise be kept and run from memory at every
    // start, losing the session and the outbox at each exit: it goes aside,
    // kept for whoever wants to look into it, and a new one begins.
    if (opened == Opened::Unreadable) {
        // The file is closed before it is renamed, and rows read before the damage showed are
        // dropped, so the new store does not start with half of the old one.
        closeDatabase();
        m_values.clear();
        if (setAside(path)) {
            opened = open(path);
            if (opened == Opened::Ok)
                m_health = Health::SetAside;
        }
    }
    // Reached when the store is out of reach, could not be renamed, or its replacement would not
    // open. A store that is only out of reach skips the block above and keeps its file in place.
    if (opened != Opened::Ok) {
        closeDatabase();
        m_values.clear();
        m_setAsidePath.clear();
        m_health = Health::InMemory;
        return;
    }
    m_persistent = true;
}

// On failure the connection may still be open and m_values partly filled; the caller has to clean
// up both.
Preferences::Opened Preferences::open(const QString &path) {
    m_db = SqliteFile::openOwnerOnly(path, kBusyTimeoutMs);
    if (!m_db)
        return Opened::Unavailable;
    // What SQLite says about the file's contents tells a damaged store from
    // one that is only out of reach for now (locked, disk trouble).
    auto verdict = [this] {
        // The low byte is the primary code: SQLITE_CORRUPT_VTAB, 267, becomes 11, SQLITE_CORRUPT.
        // Call this right after the failing step, since the next call on the connection replaces
        // the code. SQLITE_ERROR also covers a prefs table without the expected columns.
        const int code = sqlite3_errcode(m_db) & 0xff;
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_ERROR ? Opened::Unreadable
                                                                                       : Opened::Unavailable;
    };
    if (sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return verdict();
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(m_db,
                     "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return verdict();
    SqliteStatement select(m_db, "SELECT key, kind, value FROM prefs");
    if (!select.get())
        return verdict();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt *row = select.get();
        const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)),
                                              sqlite3_column_bytes(row, 0));
        m_values.insert(key, fromStored(sqlite3_column_int(row, 1), row, 2));
    }
    // A page that breaks half-way through the read ends the loop with an error.
    if (step != SQLITE_DONE)
        return verdict();
    return Opened::Ok;
}

void Preferences::closeDatabase() {
    // sqlite3_close() accepts null, so closing twice does no harm once m_db is reset. It refuses a
    // connection that still has statements, so none may outlive the function that made it.
    sqlite3_close(m_db);
    m_db = nullptr;
}

// Expects the database to be closed. On false the main file has not moved and m_setAsidePath is
// unchanged.
bool Preferences::setAside(const QString &path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QDir(m_folder).filePath(QStringLiteral("preferences-damaged-%1.sqlite").arg(stamp));
    // QFile::rename() never overwrites, so a free name is needed: a second damaged store within
    // the same second gets "-2" after the stamp.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = QDir(m_folder).filePath(QStringLiteral("preferences-damaged-%1-%2.sqlite").arg(stamp).arg(n));
    if (!QFile::rename(path, aside))
        return false;
    // Its journal belongs to it, not to the new store.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString part = path + QLatin1String(suffix);
        // A part that cannot be moved is deleted, because SQLite would otherwise take it for the
        // journal of the new file at this path.
        if (QFile::exists(part) && !QFile::rename(part, aside + QLatin1String(suffix)))
            QFile::remove(part);
    }
    m_setAsidePath = aside;
    return true;
}

// The flush needs the open connection, so it comes first.
Preferences::~Preferences() {
    flush();
    closeDatabase();
}

// A key stored with another type counts as absent; nothing is converted. integer() and flag()
// follow the same rule.
std::optional<QString> Preferences::string(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<qint64> Preferences::integer(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->toLongLong();
}

std::optional<bool> Preferences::flag(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

void Preferences::setString(const QString &key, const QString &value) { put(key, QVariant(value)); }
void Preferences::setInteger(const QString &key, qint64 value) { put(key, QVariant(value)); }
void Preferences::setFlag(const QString &key, bool value) { put(key, QVariant(value)); }

void Preferences::remove(const QString &key) {
    // Nothing to do for a key neither held nor waiting to be written. After clearExcept() a
    // dropped key is in neither, and the pending clear already removes it from disk.
    if (!m_values.remove(key) && !m_pending.contains(key))
        return;
    // An invalid QVariant marks a deletion for flush(). Each key has one pending entry, so setting
    // it again before the flush replaces the mark.
    m_pending.insert(key, QVariant());
    schedule();
}

void Preferences::put(const QString &key, QVariant value) {
    m_values.insert(key, value);
    m_pending.insert(key, std::move(value));
    schedule();
}

// Kept keys take their current values, including ones not yet written; those without a value are
// skipped. Replacing m_pending also discards queued changes to all other keys.
void Preferences::clearExcept(const QStringList &keep) {
    QHash<QString, QVariant> kept;
    for (const QString &k : keep)
        if (auto it = m_values.constFind(k); it != m_values.cend())
            kept.insert(k, *it);
    m_values = kept;
    // A clear drops everything on disk; the kept keys are written back after it.
    m_pending = kept;
    m_pendingClear = true;
    schedule();
}

void Preferences::schedule() {
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Runs when control returns to the event loop, so ten changes made in one function share one
    // transaction. If flush() is called directly first, the timer finds nothing left to write.
    QTimer::singleShot(0, this, &Preferences::flush);
}

void Preferences::flush() {
    m_flushQueued = false;
    if (!m_persistent || (m_pending.isEmpty() && !m_pendingClear)) {
        // Without a database the queue is emptied here, or it would grow for the whole run.
        m_pending.clear();
        m_pendingClear = false;
        return;
    }
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    // The clear has to come before the loop, which writes the kept keys back; afterwards it would
    // erase them.
    if (m_pendingClear)
        sqlite3_exec(m_db, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    {
        // On an existing key both kind and value are replaced, so a setting can change its type.
        SqliteStatement upsert(m_db, "INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        SqliteStatement del(m_db, "DELETE FROM prefs WHERE key = ?");
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            if (!it->isValid()) {
                del.bind(1, it.key());
                del.run();
                continue;
            }
            const int kind = kindOf(*it);
            upsert.bind(1, it.key());
            upsert.bind(2, qint64(kind));
            // A flag is bound as 1 or 0, which fromStored() turns back into a bool.
            if (kind == KindString)
                upsert.bind(3, it->toString());
            else
                upsert.bind(3, it->toLongLong());
            upsert.run();
        }
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_pending.clear();
    m_pendingClear = false;
}
