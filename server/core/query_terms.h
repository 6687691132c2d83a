#pragma once

// What a list's query says in text: the days it spans, read in a book's zone,
// and the words it searches for. Every area that filters by day or by words
// reads them the same way.

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace standin {

// [start, end) of whole days in the book's zone, as UTC instant texts that
// compare like the stored ones. Missing ends stay open.
struct DayWindow {
    QString fromUtc;
    QString toUtc;
};
DayWindow dayWindow(const std::optional<QDate> &from, const std::optional<QDate> &to, const QTimeZone &zone);
// A query day "yyyy-MM-dd"; 400 "invalid_field" (detail = key) when malformed.
std::optional<QDate> queryDay(const QString &text, const QString &key);

// Lower case without the Spanish accents; keeps the length of the text so
// that positions found in the folded copy point into the original.
QString fold(const QString &text);

} // namespace standin
