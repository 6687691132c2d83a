/*
 * Parses typed money into whole cents using integers only, so no rounding occurs. digitGroups()
 * cuts the text at each separator, and typedCents() then judges the pieces by their length:
 * decimals first, thousands after.
 */
#include "core/typed_money.h"

#include <QList>

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool allZeros(QStringView digits) {
    for (const QChar c : digits)
        if (c != u'0')
            return false;
    return true;
}

// The runs of digits between separators; nothing when a character is neither.
std::optional<QList<QStringView>> digitGroups(QStringView text) {
    QList<QStringView> groups;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u',' || c == u'.') {
            groups.append(text.mid(start, i - start));
            start = i + 1;
        } else if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
    }
    // Added even when empty, so "5," yields "5" and "", and the empty group fails the three-digit
    // test later.
    groups.append(text.mid(start));
    return groups;
}

} // namespace

std::optional<qint64> typedCents(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<QList<QStringView>> groups = digitGroups(t);
    if (!groups)
        return std::nullopt;
    QList<QStringView> whole = *groups;
    QStringView decimals;
    // "1.250,50" splits into 1, 250 and 50; the 50 is taken off as decimals, and 1 and 250 join to
    // 1250, giving 125050 cents.
    if (whole.size() > 1 && (whole.last().size() == 1 || whole.last().size() == 2))
        decimals = whole.takeLast();
    // Every group after the first groups thousands.
    const QStringView lead = whole.first();
    // allZeros() is also true for an empty group, so ",125" is refused here like "0.125".
    if (whole.size() > 1 && allZeros(lead))
        return std::nullopt;
    QString digits = lead.toString();
    for (qsizetype i = 1; i < whole.size(); ++i) {
        if (whole.at(i).size() != 3)
            return std::nullopt;
        digits += whole.at(i);
    }
    if (digits.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    // Leading zeros go before the length check, so they do not use up the digit limit.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // The limit also keeps the conversion and the multiplication by 100 below well inside qint64.
    if (digits.size() > kTypedMoneyDigits)
        return std::nullopt;
    const qint64 units = digits.isEmpty() ? 0 : digits.toLongLong();
    // A single decimal digit means tenths: "12,5" gives 5 * 10 = 50 hundredths, 1250 cents in all.
    const qint64 hundredths = decimals.isEmpty() ? 0 : decimals.size() == 1 ? decimals.toInt() * 10 : decimals.toInt();
    return units * 100 + hundredths;
}

bool isUnreadableMoney(QStringView text) { return !text.trimmed().isEmpty() && !typedCents(text); }

