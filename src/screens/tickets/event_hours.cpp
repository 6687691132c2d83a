/*
 * Converts an event's hours between one stored text and a pair of optional times. Parsing cuts the
 * text at the hyphen and passes each piece through the same digit and range checks, and the card's
 * wording is built from that parsed result. Nothing here reports an error: an unreadable piece
 * becomes an empty optional, and the caller decides what that means.
 */
#include "screens/tickets/event_hours.h"

#include "l10n/date_text.h"

#include <QStringList>

namespace {

std::optional<int> hoursNumber(const QString &piece) {
    if (piece.isEmpty())
        return std::nullopt;
    // toInt alone would also take a sign or surrounding spaces, so "+9" is turned away here.
    for (const QChar c : piece)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int n = piece.toInt(&ok);
    // Digits too many for an int clear ok and give nothing.
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString twoDigits(const QTime &t) { return t.toString(QStringLiteral("HH:mm")); }

} // namespace

std::optional<QTime> EventHours::time(const QString &text) {
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    const auto hour = hoursNumber(parts.at(0));
    const auto minute = hoursNumber(parts.at(1));
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    return QTime(*hour, *minute);
}

EventHours EventHours::parse(const std::optional<QString> &text) {
    const QString t = text.value_or(QString()).trimmed();
    if (t.isEmpty())
        return {};
    const QStringList pieces = t.split(u'-');
    EventHours hours;
    // Each side is read on its own, so "18:00-" keeps its start and has no end.
    hours.start = time(pieces.at(0));
    if (pieces.size() > 1)
        hours.end = time(pieces.at(1));
    return hours;
}

QString EventHours::store() const {
    if (!start)
        return {};
    return end ? twoDigits(*start) + u'-' + twoDigits(*end) : twoDigits(*start);
}

QString EventHours::show(const std::optional<QString> &text) {
    const EventHours hours = parse(text);
    if (!hours.start)
        return text.value_or(QString()).trimmed();
    QString out = DateText::time(*hours.start);
    if (hours.end)
        out += QStringLiteral(" – ") + DateText::time(*hours.end);
    return out;
}

QString EventHours::say(const std::optional<QTime> &time) { return time ? twoDigits(*time) : QString(); }
