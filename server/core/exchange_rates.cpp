/*
 * Converts between any two listed currencies through the US dollar, so the table needs one figure
 * per currency rather than one per pair.
 */
#include "core/exchange_rates.h"

#include <cmath>

namespace standin {

namespace {

// Units of each currency for one US dollar.
struct UsdRate {
    const char *code;
    double perUsd;
};
const UsdRate kRates[] = {
    {"USD", 1.0},   {"PEN", 3.75},  {"EUR", 0.92},   {"GBP", 0.79},  {"MXN", 17.10}, {"COP", 3950.0},
    {"CLP", 925.0}, {"ARS", 870.0}, {"BRL", 5.05},   {"BOB", 6.91},  {"CAD", 1.36},  {"JPY", 150.0},
    {"CNY", 7.20},  {"UYU", 39.0},  {"PYG", 7300.0}, {"CRC", 515.0}, {"DOP", 59.0},  {"GTQ", 7.80},
};
const char *const kSource = "Tarvik stand-in table";
const char *const kDate = "2024-06-01";

// The match is exact and case-sensitive: "usd" finds nothing.
std::optional<double> perUsd(const QString &code) {
    for (const UsdRate &r : kRates)
        if (code == QLatin1String(r.code))
            return r.perUsd;
    return std::nullopt;
}

} // namespace

std::optional<ExchangeRate> exchangeRate(const QString &from, const QString &to) {
    const auto a = perUsd(from);
    const auto b = perUsd(to);
    if (!a || !b)
        return std::nullopt;
    // Dividing the two per-dollar figures cancels the dollar: EUR to PEN is 3.75 / 0.92 =
    // 4.0760869..., kept as 4.076087. Each direction is rounded by itself, so a rate and its
    // reverse need not multiply to exactly 1.
    return ExchangeRate{std::round(*b / *a * 1e6) / 1e6, QString::fromLatin1(kSource), QString::fromLatin1(kDate)};
}

QStringList exchangeCurrencies() {
    QStringList codes;
    for (const UsdRate &r : kRates)
        codes << QString::fromLatin1(r.code);
    return codes;
}

} // namespace standin
