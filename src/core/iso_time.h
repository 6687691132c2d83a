#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringView>

#include <optional>
#include <string_view>

// ISO-8601 as the backend writes it: a calendar date, or a date and time with an
// optional fraction of a second and an optional "Z" or numeric offset. Our own
// parser, because QDateTime::fromString accepts "24:00", yields fixed offsets
// and gives invalid values for local times in a daylight-saving gap.
struct IsoParts {
    QDate date;
    QTime time; // midnight for a plain date
    bool hasTime = false;
    std::optional<int> offsetSecs; // set when the text names a zone
};

std::optional<IsoParts> parseIsoParts(QStringView text);

// Zone kept: a text with a zone gives UTC, one without gives local time.
std::optional<QDateTime> parseIsoInstant(QStringView text);
// Converted to the app's wall clock (the open book's zone, else the
// device's): its date and time, with the offset then in force (see LocalZone).
std::optional<QDateTime> parseIsoLocal(QStringView text);
// The same two for the UTF-8 bytes of an answer, read where they lie.
std::optional<QDateTime> parseIsoInstant(std::string_view utf8);
std::optional<QDateTime> parseIsoLocal(std::string_view utf8);

// A time on the app's wall clock as an instant; a time inside a
// daylight-saving gap moves forward by the gap, as clocks do.
QDateTime localDateTime(const QDate &date, const QTime &time);

// "2024-05-01": the date's own calendar fields, year padded to four digits.
QString dayText(const QDate &date);
// The instant in UTC with milliseconds and "Z": "2024-05-01T12:30:00.000Z".
QString utcInstantText(const QDateTime &instant);
// Parses a day text "YYYY-MM-DD" (no time zone involved).
std::optional<QDate> parseDayText(QStringView text);
