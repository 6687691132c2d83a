/*
 * Turns the typed texts of quote lines into amounts, and amounts back into texts for the fields.
 * Reading is lenient: money that is blank or unreadable counts as zero and an unusable quantity as
 * one, so there is a figure to show while a line is half written. The line figures feed the list
 * sums, and totals joins those into the figures of the whole quote. The tests for filled, unnamed
 * and incomplete lines use the same readings, so they agree with the sums. No state is kept
 * between calls.
 */
#include "screens/quotes/budget_figures.h"

#include "core/money.h"
#include "core/typed_money.h"
#include "core/typed_number.h"

#include <QLocale>

#include <cmath>

namespace budget_figures {

Cents amount(QStringView text) { return Cents::typed(text).value_or(Cents()); }

// The whole text has to parse, so "2.5" and a number too large for 64 bits both give 1, while " 3
// " gives 3.
qint64 parseQty(QStringView text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

Cents lineTotal(const Line &line) { return amount(line.cost) * parseQty(line.qty); }

Cents lineSale(const Line &line) { return amount(line.price) * parseQty(line.qty); }

Cents lineMargin(const Line &line) { return lineSale(line) - lineTotal(line); }

Cents costOf(const QList<Line> &lines) { return Cents::sum(lines, lineTotal); }

Cents saleOf(const QList<Line> &lines) { return Cents::sum(lines, lineSale); }

Cents costLinesTotal(const QList<Line> &expenses) {
    // A cost of 10.00 with no price and a quantity of 3 is billed at 30.00; give it a price of
    // 12.00 and it is billed at 36.00.
    return Cents::sum(expenses, [](const Line &line) {
        const Cents sale = lineSale(line);
        return sale.isPositive() ? sale : lineTotal(line);
    });
}

Totals totals(const QList<Line> &items, const QList<Line> &extras, const QList<Line> &expenses, bool chargeExpenses) {
    Totals t;
    t.servicePrice = saleOf(items);
    t.extrasPrice = saleOf(extras);
    // Costs count in expenseTotal whether billed or not. With 100.00 of sales, items costing 40.00
    // and an unpriced cost of 30.00, earnings are 100.00 - 70.00 = 30.00; once the cost is billed
    // they are 130.00 - 70.00 = 60.00.
    t.quoteTotal = t.servicePrice + t.extrasPrice + (chargeExpenses ? costLinesTotal(expenses) : Cents());
    t.expenseTotal = costOf(items) + costOf(extras) + costOf(expenses);
    t.earnings = t.quoteTotal - t.expenseTotal;
    return t;
}

bool isFilled(const Line &line) {
    return !line.label.trimmed().isEmpty() && (amount(line.cost).isPositive() || amount(line.price).isPositive());
}

QList<Line> filled(const QList<Line> &lines) {
    QList<Line> out;
    for (const Line &line : lines)
        if (isFilled(line))
            out.append(line);
    return out;
}

bool isUnnamed(const Line &line) {
    return line.label.trimmed().isEmpty() && (amount(line.cost).isPositive() || amount(line.price).isPositive());
}

bool hasIncompleteExpense(const QList<Line> &expenses) {
    for (const Line &line : expenses) {
        const bool named = !line.label.trimmed().isEmpty();
        const bool costed = amount(line.cost).isPositive();
        // A row with neither passes, so a blank line does no harm. A price plays no part here: one
        // without concept or cost is caught by isUnnamed.
        if (named != costed)
            return true;
    }
    return false;
}

BudgetItem lineToItem(const Line &line, const QString &kind) {
    BudgetItem item;
    item.label = line.label.trimmed();
    item.amount = amount(line.cost);
    item.price = amount(line.price);
    item.quantity = parseQty(line.qty);
    item.kind = kind;
    return item;
}

std::optional<QString> repriced(QStringView cost, QStringView marginText) {
    if (marginText.trimmed().isEmpty())
        return std::nullopt;
    const Cents c = amount(cost);
    if (!c.isPositive())
        return std::nullopt;
    // The margin is added on top of the cost, not taken as a share of the price: 80.00 with 25
    // gives 100.00.
    return moneyText(c + c.percent(typedNumber(marginText)));
}

QString moneyText(Cents amount) { return amount.fixedText(); }

QString trimZeros(double value) {
    if (std::isfinite(value) && value == std::floor(value))
        return QString::number(value, 'f', 0);
    // A value just short of whole lands here and keeps its decimals: 29.999 reads "30.00".
    return QString::number(value, 'f', 2);
}

QString rateText(double rate) {
    QString text = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    // The shortest form of a whole rate has no point, so 3 becomes "3.0" while 3.75 stays as it
    // is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString loadedRateText(double rate) { return rate == 1 ? QStringLiteral("1") : rateText(rate); }

double rate(QStringView text) {
    const double r = typedNumber(text);
    return r > 0 ? r : 1;
}

bool acceptablePhone(const QString &text) {
    int digits = 0;
    for (const QChar c : text)
        if (c.isDigit())
            ++digits;
    return digits == 0 || digits >= 7;
}

bool acceptableEmail(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() || (t.contains(QLatin1Char('@')) && t.contains(QLatin1Char('.')));
}

bool looksAutoNamed(const QString &title, const QString &prefix) {
    // The size test turns down a title that is the bare prefix.
    return title.size() > prefix.size() && title.startsWith(prefix);
}

QStringList shownCurrencies(const QString &home, const QString &current) {
    QStringList wanted{home, current, QStringLiteral("USD"), QStringLiteral("EUR")};
    for (const CurrencyInfo &row : currencyTable())
        wanted.append(row.code);
    QStringList out;
    for (const QString &code : wanted) {
        // Duplicates are dropped by the code the table gives back. With USD as both home and
        // current, the chips are USD, EUR and the first other code of the table.
        const QString known = currencyInfo(code).code;
        if (!out.contains(known))
            out.append(known);
        if (out.size() == 3)
            break;
    }
    return out;
}

QStringList moreCurrencies(const QStringList &shown) {
    QStringList out;
    for (const CurrencyInfo &row : currencyTable())
        if (!shown.contains(row.code))
            out.append(row.code);
    return out;
}

} // namespace budget_figures
