/*
 * Formats amounts held in hundredths as text with a currency mark, using a fixed table of
 * currencies and one default code shared by the whole program. Callers that name no currency get
 * whatever default is set at the time of the call. Each money() overload ends in the one taking
 * Cents and a code, which picks the mark, rounds, groups the digits and places the sign. The
 * variants for running text then pass that result through joinedAmount().
 */
#include "core/money.h"

#include <cmath>

namespace {

QString s_defaultCurrency = QStringLiteral("PEN");

// The nearest whole cent of a figure not kept as money, which is all a
// double is allowed to become here.
qint64 nearestCents(double amount) { return std::llround(amount * 100.0); }

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// "1234567" gets one with 6 left and one with 3 left, "1,234,567". A sign would count as a digit,
// so pass bare digits.
QString groupThousands(const QString &digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// Three capital letters, as ISO 4217 writes a code, and no row of the table.
bool outsideTable(const QString &code) {
    // An empty or lower-case code is not "outside": it takes the table's first row instead of
    // being printed.
    if (code.size() != 3)
        return false;
    for (const QChar c : code)
        if (c < u'A' || c > u'Z')
            return false;
    for (const CurrencyInfo &row : currencyTable())
        if (row.code == code)
            return false;
    return true;
}

} // namespace

const QList<CurrencyInfo> &currencyTable() {
    // Built on the first call and never changed, so references returned by currencyInfo() stay
    // valid.
    static const QList<CurrencyInfo> table = {
        {QStringLiteral("PEN"), QStringLiteral("S/"), QStringLiteral("Sol peruano"), 2, QStringLiteral("Peruvian sol")},
        {QStringLiteral("USD"), QStringLiteral("$"), QStringLiteral("Dólar estadounidense"), 2,
         QStringLiteral("US dollar")},
        {QStringLiteral("EUR"), QStringLiteral("€"), QStringLiteral("Euro"), 2, QStringLiteral("Euro")},
        {QStringLiteral("MXN"), QStringLiteral("MX$"), QStringLiteral("Peso mexicano"), 2, QStringLiteral("Mexican peso")},
        {QStringLiteral("CLP"), QStringLiteral("CLP$"), QStringLiteral("Peso chileno"), 0, QStringLiteral("Chilean peso")},
        {QStringLiteral("COP"), QStringLiteral("COL$"), QStringLiteral("Peso colombiano"), 0,
         QStringLiteral("Colombian peso")},
    };
    return table;
}

const CurrencyInfo &currencyInfo(const QString &code) {
    const auto &table = currencyTable();
    for (const auto &row : table) {
        if (row.code == code)
            return row;
    }
    return table.first();
}

void setDefaultCurrency(const QString &code) { s_defaultCurrency = code.isEmpty() ? QStringLiteral("PEN") : code; }

QString defaultCurrency() { return s_defaultCurrency; }

QString currencySymbol() { return currencyInfo(s_defaultCurrency).symbol; }

QString currencySymbol(const QString &code) { return currencyInfo(code).symbol; }

// The code comes without a trailing space here; money() adds its own.
QString currencyMark(const QString &code) { return outsideTable(code) ? code : currencyInfo(code).symbol; }

QString money(Cents amount) { return money(amount, s_defaultCurrency); }

QString money(Cents amount, const QString &code) {
    const bool outside = outsideTable(code);
    const CurrencyInfo &row = currencyInfo(code);
    // For an outside code, row is only the PEN fallback, so neither its decimals nor its symbol
    // may be used.
    const int decimals = outside ? 2 : row.decimals;
    qint64 magnitude = amount.hundredths() < 0 ? -amount.hundredths() : amount.hundredths();
    // Without decimals: whole units, halves away from zero.
    if (decimals == 0)
        magnitude = (magnitude + 50) / 100 * 100;
    QString out;
    // Tested after rounding, so -40 hundredths in CLP gives "CLP$0" with no sign, while -123450
    // becomes 123500 and gives "-CLP$1,235".
    if (amount.hundredths() < 0 && magnitude > 0)
        out += QLatin1Char('-');
    out += outside ? code + QLatin1Char(' ') : row.symbol;
    out += groupThousands(QString::number(magnitude / 100));
    // Padded to two digits: 5 hundredths are ".05", not ".5".
    if (decimals > 0)
        out += QStringLiteral(".%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return out;
}

QString money(double amount) { return money(amount, s_defaultCurrency); }

QString money(double amount, const QString &code) {
    // A value that is not a number would print as "nan"; show it as zero instead.
    return money(Cents(std::isfinite(amount) ? nearestCents(amount) : 0), code);
}

QString joinedAmount(const QString &amount) {
    QString out;
    out.reserve(amount.size() * 2);
    for (qsizetype i = 0; i < amount.size(); ++i) {
        const QChar c = amount.at(i);
        const bool figure = c.isDigit() || c == u',' || c == u'.';
        out += c == u' ' ? QChar(0x00A0) : c;
        // Digits, commas and points get no joiner, nor does the last character: "S/1.50" gains one
        // after "S" and one after "/".
        if (!figure && i + 1 < amount.size())
            out += QChar(0x2060);
    }
    return out;
}

QString moneyInText(Cents amount) { return joinedAmount(money(amount)); }

QString moneyInText(Cents amount, const QString &code) { return joinedAmount(money(amount, code)); }

double centsAmount(qint64 cents) { return double(cents) / 100.0; }
