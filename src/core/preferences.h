#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct sqlite3;

// The app's small key-value store: the session, the answer cache, the app-lock
// switch and the outbox. Reads come from memory; writes are applied to memory
// at once and committed to SQLite in one transaction per event-loop turn, so a
// burst of writes (a session save is ten keys) costs one commit and the window
// never waits on the disk for long.
//
// The file lives in an owner-only folder and is itself owner-only: it holds the
// user's cached books and entries. It is read before the first window shows,
// so it talks to SQLite itself rather than through a Qt SQL driver plugin that
// would have to be looked for and loaded first.
class Preferences : public QObject {
    Q_OBJECT
public:
    // Opens (creating when needed) "preferences.sqlite" in `folder`.
    explicit Preferences(const QString &folder, QObject *parent = nullptr);
    ~Preferences() override;

    // The app's store, in the owner-only folder under AppDataLocation.
    static Preferences &shared();
    // The folder shared() and the secret store's fallback use.
    static QString defaultFolder();
    // Creates `path` (and its parents) and restricts it to the owner.
    static bool makePrivateFolder(const QString &path);

    // False when the database could not be opened; the store then still works
    // in memory for this run, so the app keeps going, and says so (health()).
    bool isPersistent() const { return m_persistent; }
    QString folder() const { return m_folder; }

    // What opening the store found, for the one notice the user gets.
    enum class Health {
        Fine,
        SetAside, // the file could not be read: it was moved aside and a new one started
        InMemory, // no file could be opened: nothing is kept past this run
    };
    Health health() const { return m_health; }
    // Where an unreadable file was moved (SetAside only).
    QString setAsidePath() const { return m_setAsidePath; }

    bool contains(const QString &key) const { return m_values.contains(key); }
    // A value of another type than asked reads as absent.
    std::optional<QString> string(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<bool> flag(const QString &key) const;
    QStringList keys() const { return m_values.keys(); }

    void setString(const QString &key, const QString &value);
    void setInteger(const QString &key, qint64 value);
    void setFlag(const QString &key, bool value);
    void remove(const QString &key);
    // Removes every key except those listed.
    void clearExcept(const QStringList &keep = {});

    // Commits pending writes now (also done by the destructor).
    void flush();

private:
    enum class Opened { Ok, Unreadable, Unavailable };
    Opened open(const QString &path);
    void closeDatabase();
    bool setAside(const QString &path);
    void put(const QString &key, QVariant value);
    void schedule();

    QString m_folder;
    sqlite3 *m_db = nullptr;
    bool m_persistent = false;
    Health m_health = Health::Fine;
    QString m_setAsidePath;
    bool m_flushQueued = false;
    QHash<QString, QVariant> m_values;
    // Keys written or removed since the last commit; an invalid variant means removed.
    QHash<QString, QVariant> m_pending;
    bool m_pendingClear = false;
};
