/*
 * Works out a quote's figures in integer cents and passes quote lookups on to the functions
 * registered at start-up. figuresOf() adds up a stored quote's lines in LineSums and hands them to
 * figuresFrom(), which also takes sums gathered elsewhere. The lookups and the receipt desk live
 * in two slots, which the setters fill.
 */
#include "core/quotes.h"

#include "core/hook_slot.h"

#include <cmath>

namespace standin::quotes {

namespace {

// Being local to the function, the slot is built on first use, whatever order the program's
// statics start in.
HookSlot<QuoteBook> &quoteBookSlot() {
    static HookSlot<QuoteBook> slot;
    return slot;
}

HookSlot<ReceiptDesk> &quoteDeskSlot() {
    static HookSlot<ReceiptDesk> slot;
    return slot;
}

} // namespace

// An item line adds only its cost, since its sale arrives in serviceCents. An expense without a
// price is billed at cost: cost 500, price 0, quantity 3 adds 1500 to both sums.
void LineSums::add(bool extra, bool expense, qint64 costCents, qint64 priceCents, qint64 quantity) {
    expenses += costCents * quantity;
    if (extra)
        extras += priceCents * quantity;
    else if (expense)
        billedCosts += (priceCents > 0 ? priceCents : costCents) * quantity;
}

Figures figuresFrom(qint64 serviceCents, const LineSums &lines, bool chargeExpenses, bool inBookCurrency, double rate) {
    Figures f;
    f.service = serviceCents;
    f.extras = lines.extras;
    f.billedCosts = lines.billedCosts;
    f.expenses = lines.expenses;
    f.total = f.service + f.extras + (chargeExpenses ? f.billedCosts : 0);
    // Expenses count even when they are not charged, so the margin then bears them.
    f.margin = f.total - f.expenses;
    // Rounds the finished total, halves away from zero: 1001 at 3.75 is 3753.75, so 3754.
    f.totalInBook = inBookCurrency ? f.total : std::llround(double(f.total) * rate);
    return f;
}

Figures figuresOf(const Quote &quote, const QString &bookCurrency) {
    LineSums sums;
    for (const QuoteLine &l : quote.lines)
        sums.add(l.kind == u"extra", l.kind == u"expense", l.costCents, l.priceCents, l.quantity);
    return figuresFrom(quote.serviceCents, sums, quote.chargeExpenses, quote.currency == bookCurrency, quote.rate);
}

qint64 inBookCurrency(const Quote &quote, const QString &bookCurrency, qint64 cents) {
    if (quote.currency == bookCurrency)
        return cents;
    return std::llround(double(cents) * quote.rate);
}

void setQuoteBook(QuoteBook book) { quoteBookSlot().set(std::move(book)); }

std::optional<Quote> findQuote(Db &db, qint64 bookId, qint64 id) {
    return quoteBookSlot().get().findQuote(db, bookId, id);
}

std::optional<Quote> quoteByToken(Db &db, const QString &token) {
    return quoteBookSlot().get().quoteByToken(db, token);
}

std::optional<qint64> quoteIdNamed(Db &db, qint64 bookId, const QString &name) {
    return quoteBookSlot().get().quoteIdNamed(db, bookId, name);
}

void setReceiptDesk(ReceiptDesk desk) { quoteDeskSlot().set(std::move(desk)); }

// An empty member throws when called, so a caller must test it first.
ReceiptDesk receiptDesk() { return quoteDeskSlot().get(); }

} // namespace standin::quotes
