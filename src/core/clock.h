#pragma once

#include <QDateTime>

#include <optional>

// The one source of "now" for derived values, so tests can fix the time.
class Clock {
public:
    static QDateTime now();
    // Local calendar date at midnight (the start of the day where a zone skips midnight).
    static QDateTime today();
    static QDate todayDate();

    // Milliseconds on a clock that never goes back and keeps counting while the
    // machine sleeps (CLOCK_BOOTTIME), for "how long was the user away".
    static qint64 sinceBootMs();

    // Tests only: fix the clock; nullopt returns to the real time.
    static void setFixed(std::optional<QDateTime> instant);
};
