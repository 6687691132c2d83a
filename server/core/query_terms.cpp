/*
 * Reads the days and words of a list's query: queryDay() checks a day, dayWindow() turns two days
 * into UTC bounds, and fold() evens out text for searching.
 */
#include "core/query_terms.h"

#include "core/api_router.h"

#include <QDateTime>
#include <QRegularExpression>

namespace standin {

DayWindow dayWindow(const std::optional<QDate> &from, const std::optional<QDate> &to, const QTimeZone &zone) {
    DayWindow w;
    if (from)
        w.fromUtc = isoInstant(QDateTime(*from, QTime(0, 0), zone));
    // The end is exclusive, so it is the next day's midnight: 31 March gives 1 April, and the last
    // day counts whole.
    if (to)
        w.toUtc = isoInstant(QDateTime(to->addDays(1), QTime(0, 0), zone));
    return w;
}

std::optional<QDate> queryDay(const QString &text, const QString &key) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern checks the shape and the parse checks the calendar, so 2024-02-30 fails.
    const QDate d = re.match(t).hasMatch() ? QDate::fromString(t, Qt::ISODate) : QDate();
    if (!d.isValid())
        JsonBody::invalid(key);
    return d;
}

QString fold(const QString &text) {
    static const QString from = QStringLiteral("áéíóúüñàèìòùâêîôûäëïö");
    // Matches the string above position by position; extend both together.
    static const QString to = QStringLiteral("aeiouunaeiouaeiouaeio");
    QString out = text;
    for (QChar &c : out) {
        c = c.toLower();
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to.at(i);
    }
    return out;
}

} // namespace standin
