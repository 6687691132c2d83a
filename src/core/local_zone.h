#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

// The device's time zone as the app holds it: read once into a table of
// offsets, and read again only when the system's zone changes. A conversion
// is then a look-up in memory, where QDateTime's own local time asks the C
// library, which checks /etc/localtime on disk for every single date.
//
// A change is noticed by watching the zone file and its folder (a new zone
// replaces the /etc/localtime link) and by check(), which also compares the
// TZ variable; either way changed() tells shown dates to refresh.
class LocalZone : public QObject {
    Q_OBJECT
public:
    static LocalZone &instance();

    // The instant on the device's wall clock: its date and time are local, and
    // it carries the offset in force at that instant. Any thread.
    static QDateTime toLocal(const QDateTime &instant);
    // Seconds east of UTC in force at an instant (seconds since the epoch).
    static int offsetAt(qint64 utcSecs);
    // The zone's name ("America/Lima"), empty when the system names none.
    static QByteArray id();
    // Grows by one each time the zone is read again: what was worked out
    // under an older generation may be out of date. Any thread.
    static quint64 generation();

    // Reads the zone again when TZ, the zone file or its target changed since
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
