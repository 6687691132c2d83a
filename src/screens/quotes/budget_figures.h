#pragma once

#include "models/quotes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the quote builder works out on the device from the texts of its
// lines, in exact cents as the server works them out from the same lines.
namespace budget_figures {

// One editable line as typed: concept, unit cost, unit price and quantity.
struct Line {
    QString label;
    QString cost;
    QString price;
    QString qty = QStringLiteral("1");
};

// A line's typed cost or price by the money rule (core/typed_money.h); 0
// while blank or while it is no amount (its field then shows the error and a
// save stops at it).
Cents amount(QStringView text);
// A whole number above 0, else 1 (blank, zero, negative and fractions too).
qint64 parseQty(QStringView text);

Cents lineTotal(const Line &line);
Cents lineSale(const Line &line);
Cents lineMargin(const Line &line);
Cents costOf(const QList<Line> &lines);
Cents saleOf(const QList<Line> &lines);
// Costs lines billed to the customer: each at its price, else at its cost.
Cents costLinesTotal(const QList<Line> &expenses);

struct Totals {
    Cents servicePrice;
    Cents extrasPrice;
    Cents quoteTotal;
    Cents expenseTotal;
    Cents earnings;
};
Totals totals(const QList<Line> &items, const QList<Line> &extras, const QList<Line> &expenses, bool chargeExpenses);

// A concept and a cost or a price above 0: the lines a save sends.
bool isFilled(const Line &line);
QList<Line> filled(const QList<Line> &lines);
// A cost or a price above 0 with no concept: it counts in every figure but
// would not be sent, so a save stops at it rather than store a total its
// lines do not add up to.
bool isUnnamed(const Line &line);
// A costs line with a concept and no cost, or a cost and no concept.
bool hasIncompleteExpense(const QList<Line> &expenses);
BudgetItem lineToItem(const Line &line, const QString &kind);

// The unit price a margin gives a unit cost; none when the margin text is
// blank or the cost is not above 0 (the price is then left alone).
std::optional<QString> repriced(QStringView cost, QStringView marginText);

// A money text for a field: two decimals.
QString moneyText(Cents amount);
// No decimals for a whole number, else two: 30, 12.50, 33.33.
QString trimZeros(double value);
// The shortest decimal that reads back as the rate, a whole one with ".0".
QString rateText(double rate);
// A stored rate written into the field: "1" for exactly 1.
QString loadedRateText(double rate);
// The typed rate when it reads above 0, else 1.
double rate(QStringView text);

// A phone passes with no digits or with 7 or more.
bool acceptablePhone(const QString &text);
// Blank, or holding both an "@" and a ".".
bool acceptableEmail(const QString &text);
// The title begins with prefix (the language's automatic start) and goes on.
bool looksAutoNamed(const QString &title, const QString &prefix);

// The three currency chips: the book's, the quote's, USD, EUR, then the table.
QStringList shownCurrencies(const QString &home, const QString &current);
// The table's codes that no chip shows, in table order.
QStringList moreCurrencies(const QStringList &shown);

} // namespace budget_figures
