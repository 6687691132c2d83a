/*
 * Does the arithmetic of money held as a whole number of hundredths: reading and writing decimal
 * text, percentages, tax, conversion and splitting. Percentages and tax use 128-bit integers and
 * round once, at the end, through roundedQuotient; conversion and plan shares use doubles. Splits
 * leave the remainder to the last part, so that rounding loses nothing.
 */
#include "core/cents.h"

#include "core/money.h"
#include "core/typed_money.h"

#include <algorithm>
#include <cmath>

namespace {

// Rates are taken in ten-thousandths of a percent, as the backend keeps them.
constexpr qint64 kRateScale = 10000;
// Past this a rate means nothing, and the products below stay within 128 bits.
constexpr double kMaxRateE4 = 1e12;

// 18 percent becomes 180000. The clamp comes before llround, whose result is unspecified for a
// value that does not fit.
qint64 rateE4(double ratePercent) {
    if (!std::isfinite(ratePercent))
        return 0;
    return std::llround(std::clamp(ratePercent * double(kRateScale), -kMaxRateE4, kMaxRateE4));
}

// num / den rounded to a whole number, halves away from zero; den > 0.
qint64 roundedQuotient(__int128 num, __int128 den) {
    // Division truncates toward zero, so the remainder decides the last step: 5 / 2 gives 2 and
    // remainder 1, and becomes 3; -5 / 2 becomes -3.
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * (r < 0 ? -r : r) >= den)
        q += num < 0 ? -1 : 1;
    return qint64(q);
}

// Hundredths per smallest coin: a currency without decimals rounds to whole units.
qint64 coinOf(const QString &currency) { return !currency.isEmpty() && currencyInfo(currency).decimals == 0 ? 100 : 1; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

QString Cents::fixedText() const {
    // The sign is written apart because -5 / 100 is 0 and would lose it; this way -5 gives
    // "-0.05".
    const qint64 magnitude = m_hundredths < 0 ? -m_hundredths : m_hundredths;
    return QStringLiteral("%1%2.%3")
        .arg(m_hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Works on the digits, never through a double, and must use up the whole text. "12.345" keeps
// 1234, and the next digit, 5, rounds it to 1235; "1.5e3" gives 150000.
std::optional<Cents> Cents::fromDecimal(std::string_view text) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+'))
        ++i;
    std::string digits; // the significand's digits, the point left out
    qint64 fractionDigits = 0;
    bool point = false;
    for (; i < text.size() && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        digits += text[i];
        fractionDigits += point ? 1 : 0;
    }
    if (digits.empty())
        return std::nullopt;
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        if (i == text.size())
            return std::nullopt;
        // The cap keeps a long exponent from overflowing.
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text[i] - '0'), 100000);
        exponent = down ? -exponent : exponent;
    }
    if (i != text.size())
        return std::nullopt;
    // Digits that stand for whole hundredths; the first one after them rounds.
    const qint64 kept = qint64(digits.size()) - fractionDigits + 2 + exponent;
    qint64 value = 0;
    for (qint64 d = 0; d < std::max<qint64>(kept, 0); ++d) {
        // Positions past the written digits count as zeros, as a positive exponent needs.
        const int digit = d < qint64(digits.size()) ? digits[size_t(d)] - '0' : 0;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, digit, &value))
            return std::nullopt;
    }
    // With kept at 0 the first digit still rounds, so "5e-3" gives 1; below 0 the value is too
    // small and stays 0.
    if (kept >= 0 && kept < qint64(digits.size()) && digits[size_t(kept)] >= '5')
        ++value;
    return Cents(negative ? -value : value);
}

std::optional<Cents> Cents::typed(QStringView text) {
    if (const std::optional<qint64> cents = typedCents(text))
        return Cents(*cents);
    return std::nullopt;
}

Cents Cents::percent(double ratePercent) const { return percent(ratePercent, QString()); }

Cents Cents::percent(double ratePercent, const QString &currency) const {
    const qint64 coin = coinOf(currency);
    // Divides down to whole coins, then scales back: 18 percent of 10.50 is 1.89, or 2.00 in a
    // currency without decimals.
    return Cents(roundedQuotient(__int128(m_hundredths) * rateE4(ratePercent), __int128(100) * kRateScale * coin) * coin);
}

Cents Cents::withoutTax(double ratePercent, const QString &currency) const {
    const qint64 coin = coinOf(currency);
    const __int128 whole = __int128(100) * kRateScale;
    const __int128 withTax = (whole + rateE4(ratePercent)) * coin;
    // A rate of -100 percent or less leaves no positive divisor, so the amount comes back
    // unchanged. Normally 118.00 at 18 percent gives 100.00.
    if (withTax <= 0)
        return *this;
    return Cents(roundedQuotient(__int128(m_hundredths) * whole, withTax) * coin);
}

Cents Cents::converted(double rate) const {
    const double product = double(m_hundredths) * rate;
    // The bound lies just under the qint64 limit; beyond it the result is a default Cents.
    return std::isfinite(product) && std::fabs(product) < 9e18 ? Cents(std::llround(product)) : Cents();
}

QList<Cents> Cents::instalments(int count) const {
    if (count < 1)
        return {};
    QList<Cents> parts(count, Cents(m_hundredths / count));
    // 10.00 in three gives 3.33, 3.33 and 3.34.
    parts.last() = Cents(m_hundredths - (m_hundredths / count) * (count - 1));
    return parts;
}

// Worked on doubles, as the backend works a plan's shares, so that each part
// is the one it records.
Cents Cents::share(double percent) const { return Cents(std::llround(double(m_hundredths) * percent / 100.0)); }

QList<Cents> Cents::shares(const QList<double> &percents) const {
    QList<Cents> parts;
    qint64 given = 0;
    for (qsizetype i = 0; i < percents.size(); ++i) {
        qint64 part = i + 1 == percents.size() ? m_hundredths - given : share(percents.at(i)).m_hundredths;
        // Keeps a part within what is left: 70, 50 and 10 percent of 10.00 give 7.00, 3.00 and
        // 0.00. A negative amount gives only zeros.
        part = std::clamp<qint64>(part, 0, std::max<qint64>(m_hundredths - given, 0));
        parts.append(Cents(part));
        given += part;
    }
    return parts;
}
