#pragma once

// A United States book's sales-tax rows: its rates by state, and the
// settings kept on the book (whether it collects, its home state, its
// address) that the counter and the settings read.

#include <QString>

#include <optional>
#include <vector>

namespace standin {

class Db;
class DbRow;

namespace sales {

struct StateRate {
    QString state;
    qint64 rate = 0; // percent × kRateScale (sales/sales_tax.h)
};

// The rate a sale of the book is taxed at: a United States book that collects
// sales tax, its home state, and that state's rate in the book's table.
std::optional<StateRate> homeRate(Db &db, qint64 bookId);

// Puts or replaces a state's rate (the tax settings, the demo books). The
// book's states (sales_tax_states) stay the states it has a rate for.
void setStateRate(Db &db, qint64 bookId, const QString &state, qint64 rate, const QString &note, const QString &nowText);
// Takes a state's rate away; the counter's state goes with it when it was
// that one. False when the state had no rate.
bool removeStateRate(Db &db, qint64 bookId, const QString &state);

// collects_sales_tax, sales_tax_state, sales_tax_street, sales_tax_city and
// sales_tax_postal_code of the book.
std::optional<DbRow> salesTaxSettingsRow(Db &db, qint64 bookId);
// state, rate and note of each of the book's rates, by state.
std::vector<DbRow> stateRateRows(Db &db, qint64 bookId);
// The ZIP code of the book's sales-tax address; empty when none.
QString salesTaxPostalCode(Db &db, qint64 bookId);

} // namespace sales
} // namespace standin
