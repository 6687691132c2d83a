#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

// The server's one table of exchange rates, fixed so that the stand-in gives
// the same answer offline and in tests. Every route that converts reads it.
struct ExchangeRate {
    double rate = 1; // units of `to` for one unit of `from`, to six decimals
    QString source;  // names the table
    QString date;    // the day its figures are from, "yyyy-MM-dd"
};

// Codes are three capital letters; nullopt when the table lacks either one.
std::optional<ExchangeRate> exchangeRate(const QString &from, const QString &to);
// The codes the table knows, in its order.
QStringList exchangeCurrencies();

} // namespace standin
