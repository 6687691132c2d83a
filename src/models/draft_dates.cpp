/*
 * Turns a day count or a lower-case English weekday name into local midnight of a calendar day:
 * the two functions that read Clock::todayDate() pass it to their From variants, and the weekday
 * search ends in startOfDayFrom, so each result goes through the same validity check.
 */
#include "models/draft_dates.h"

#include "core/clock.h"
#include "core/iso_time.h"

#include <array>

std::optional<QDateTime> startOfDayFromToday(qint64 days) { return startOfDayFrom(Clock::todayDate(), days); }

std::optional<QDateTime> nextWeekdayStart(const QString &weekday) {
    return nextWeekdayStartFrom(Clock::todayDate(), weekday);
}

std::optional<QDateTime> startOfDayFrom(const QDate &today, qint64 days) {
    // Guarded so that an absurd count from the assistant cannot overflow.
    constexpr qint64 kMaxDays = qint64(1) << 40;
    if (days > kMaxDays || days < -kMaxDays)
        return std::nullopt;
    const QDateTime start = localDateTime(today.addDays(days), QTime(0, 0));
    if (!start.isValid())
        return std::nullopt;
    return start;
}

std::optional<QDateTime> nextWeekdayStartFrom(const QDate &today, const QString &weekday) {
    static const std::array<QStringView, 7> names = {u"monday", u"tuesday",  u"wednesday", u"thursday",
                                                     u"friday", u"saturday", u"sunday"};
    for (int i = 0; i < 7; ++i) {
        if (weekday != names[i])
            continue;
        const int wanted = i + 1; // Monday 1 .. Sunday 7, as QDate::dayOfWeek
        // With today a Wednesday (3), "monday" gives (1 - 3 + 7) % 7 = 5 days; the + 7 keeps the
        // remainder from going negative.
        int offset = (wanted - today.dayOfWeek() + 7) % 7;
        if (offset == 0)
            offset = 7;
        return startOfDayFrom(today, offset);
    }
    return std::nullopt;
}
