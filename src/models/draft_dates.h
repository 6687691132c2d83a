#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Due dates that the assistant's drafts name, relative to Clock::today().
// Whole calendar days, not 24-hour spans: on a day when the clocks go back a
// 24-hour step from midnight would still land on the same date.

// Local midnight (start of day) `days` calendar days after today; none when
// that lies beyond the calendar's range.
std::optional<QDateTime> startOfDayFromToday(qint64 days);
// Start of the next "monday".."sunday" strictly after today (today's own weekday
// gives next week's); none for any other text, compared exactly.
std::optional<QDateTime> nextWeekdayStart(const QString &weekday);

// The same from a given day, for a book whose day is not the computer's.
std::optional<QDateTime> startOfDayFrom(const QDate &today, qint64 days);
std::optional<QDateTime> nextWeekdayStartFrom(const QDate &today, const QString &weekday);
