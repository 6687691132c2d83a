#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <optional>

class QFileSystemWatcher;

// The zone of the app's wall clock, which every date and time shown is read
// on: the open book's, once the session names it, since a book's records
// are dated in its own zone whatever the computer's; else the device's.
//
// Each zone is read once into a table of offsets (the device's again only
// when the system's zone changes). A conversion is then a look-up in memory,
// where QDateTime's own local time asks the C library, which checks
// /etc/localtime on disk for every single date.
//
// A change of the device's zone is noticed by watching the zone file and its
// folder (a new zone replaces the /etc/localtime link) and by check(), which
// also compares the TZ variable; either way, and when the book's zone moves,
// changed() tells shown dates to refresh.
class LocalZone : public QObject {
    Q_OBJECT
public:
    static LocalZone &instance();

    // The instant on the app's wall clock: its date and time are local, and
    // it carries the offset in force at that instant. Any thread.
    static QDateTime toLocal(const QDateTime &instant);
    // The same for an instant in milliseconds since the epoch.
    static QDateTime atUtcMSecs(qint64 utcMSecs);
    // Seconds east of UTC in force at an instant (seconds since the epoch).
    static int offsetAt(qint64 utcSecs);
    // The wall clock's zone name ("America/Lima"), empty when the system names none.
    static QByteArray id();
    // Grows by one each time the zone is read again: what was worked out
    // under an older generation may be out of date. Any thread.
    static quint64 generation();

    // The open book's zone (an IANA name such as "America/Chicago") becomes
    // the wall clock's; empty or unknown goes back to the device's. The
    // session sets it whenever the active book or its zone changes.
    static void setBookZone(const QString &zoneId);
    // The book's zone while one is set.
    static std::optional<QTimeZone> bookZone();

    // Reads the device's zone again when TZ, the zone file or its target changed since
    // the last read; then emits changed() and returns true. A few system calls.
    bool check();

    // Tests only: watch and read this path instead of /etc/localtime (a link
    // into a zoneinfo folder, as the system keeps it); empty returns to it.
    void setZoneFileForTests(const QString &path);

signals:
    void changed();

private:
    LocalZone();
    void watch();

    QFileSystemWatcher *m_watcher = nullptr;
};
