#pragma once

#include <QDateTime>

#include <optional>

// The one source of "now" for derived values, so tests can fix the time.
class Clock {
public:
    // On the app's wall clock: the open book's zone, else the device's (LocalZone).
    static QDateTime now();
    // That calendar date at midnight (the start of the day where a zone skips midnight).
    static QDateTime today();
    static QDate todayDate();

    // A book's day lives in the book's own time zone (an IANA name such as
    // "America/Lima"), not the computer's: the day it is there now, and the
    // wall clock of an instant there. An empty or unknown name gives the
    // device's own day and wall clock.
    static QDate todayIn(const QString &zoneId);
    static QDateTime inZone(const QDateTime &instant, const QString &zoneId);

    // Milliseconds on a clock that never goes back and keeps counting while the
    // machine sleeps (CLOCK_BOOTTIME), for "how long was the user away".
    static qint64 sinceBootMs();

    // Tests only: fix the clock; nullopt returns to the real time.
    static void setFixed(std::optional<QDateTime> instant);
};
