/*
 * Writes integer cents as text in three forms: the shortest decimal, a fixed two-decimal one, and
 * the amount with its currency symbol and grouped thousands. They share magnitude(), which works
 * unsigned, so the sign is written apart and even the lowest qint64 comes out right.
 */
#include "core/money_text.h"

namespace standin {

namespace {

struct CurrencySymbol {
    const char *code;
    const char *symbol;
    int decimals;
};
// The app's currency table, so a reader sees the amounts the user saw.
const CurrencySymbol kCurrencySymbols[] = {{"PEN", "S/", 2},  {"USD", "$", 2},    {"EUR", "€", 2},
                                           {"MXN", "MX$", 2}, {"CLP", "CLP$", 0}, {"COP", "COL$", 0}};

// The size of cents, also for the most negative one.
quint64 magnitude(qint64 cents) { return cents < 0 ? quint64(0) - quint64(cents) : quint64(cents); }

QString grouped(quint64 units) {
    // Insertion goes from right to left, so a comma never shifts a place still to come: 1234567
    // gets one at 4, then at 1, giving 1,234,567.
    QString whole = QString::number(units);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return whole;
}

} // namespace

QByteArray centsText(qint64 cents) {
    const quint64 a = magnitude(cents);
    QByteArray out = cents < 0 ? QByteArray("-") : QByteArray();
    out += QByteArray::number(a / 100);
    // No trailing zeros, as JSON writers (Qt's too) write numbers: 12, 12.5, 12.05.
    if (const quint64 rest = a % 100) {
        out += '.';
        // The tens digit is written even when it is 0: 1205 leaves 5 and gives 12.05, while 1250
        // leaves 50 and stops at 12.5.
        out += char('0' + rest / 10);
        if (rest % 10)
            out += char('0' + rest % 10);
    }
    return out;
}

QString centsFixed(qint64 cents) {
    const quint64 a = magnitude(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString moneyText(qint64 cents, const QString &currency) {
    QString symbol = currency + QLatin1Char(' ');
    int decimals = 2;
    for (const CurrencySymbol &s : kCurrencySymbols)
        if (currency == QLatin1String(s.code)) {
            symbol = QString::fromUtf8(s.symbol);
            decimals = s.decimals;
        }
    const quint64 a = magnitude(cents);
    QString out = (cents < 0 ? QStringLiteral("-") : QString()) + symbol;
    // The sign is already apart, so rounding up the size rounds away from zero: -123450 becomes
    // 1234 + 1, -CLP$1,235.
    if (decimals == 0)
        return out + grouped(a / 100 + (a % 100 >= 50 ? 1 : 0));
    return out + grouped(a / 100) + QStringLiteral(".%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace standin
