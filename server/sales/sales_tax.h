#pragma once

// United States sales tax of a book: the rate of each state it has set, and
// the one rate its counter charges.

#include <QString>

#include <optional>

namespace standin {

class Db;

namespace sales {

// Rates are kept exactly, in ten-thousandths of a percent (6.625 % is 66250).
constexpr qint64 kRateScale = 10000;

struct StateRate {
    QString state;
    qint64 rate = 0; // percent × kRateScale
};

// The percent of a rate as people write it: 8.25 for 82500, 6 for 60000.
QString rateText(qint64 rate);

// The rate a sale of the book is taxed at: a United States book that collects
// sales tax, its home state, and that state's rate in the book's table.
std::optional<StateRate> homeRate(Db &db, qint64 bookId);

// Puts or replaces a state's rate (the tax settings, the demo books). The
// book's states (sales_tax_states) stay the states it has a rate for.
void setStateRate(Db &db, qint64 bookId, const QString &state, qint64 rate, const QString &note, const QString &nowText);
// Takes a state's rate away; the counter's state goes with it when it was
// that one. False when the state had no rate.
bool removeStateRate(Db &db, qint64 bookId, const QString &state);

} // namespace sales
} // namespace standin
