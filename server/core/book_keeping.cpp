/*
 * Forwards the calls about books to the keeper held in a function-local slot, passing arguments
 * and results through unchanged. The one rule decided here is the form of a currency code; all
 * else is up to the functions handed over.
 */
#include "core/book_keeping.h"

#include "core/hook_slot.h"

#include <QRegularExpression>

namespace standin {

namespace {

HookSlot<books::Keeper> &bookKeeperSlot() {
    static HookSlot<books::Keeper> slot;
    return slot;
}

} // namespace

void books::setKeeper(Keeper keeper) { bookKeeperSlot().set(std::move(keeper)); }

bool isCurrencyCode(const QString &code) {
    // Compiled once, on the first call. The form is checked, not a list of currencies: "ZZZ"
    // passes as "PEN" does, "pen" fails.
    static const QRegularExpression re(QStringLiteral("^[A-Z]{3}$"));
    return re.match(code).hasMatch();
}

// Members are called untested, here and below: an empty std::function throws
// std::bad_function_call, so the keeper must come with each one filled.
QJsonArray booksJson(Db &db, qint64 userId) { return bookKeeperSlot().get().booksJson(db, userId); }

qint64 createBook(ServerContext &ctx, qint64 ownerUserId, const NewBook &book) {
    return bookKeeperSlot().get().createBook(ctx, ownerUserId, book);
}

QJsonObject deleteBook(ServerContext &ctx, qint64 bookId) { return bookKeeperSlot().get().deleteBook(ctx, bookId); }

qint64 firstBookOf(Db &db, qint64 userId) { return bookKeeperSlot().get().firstBookOf(db, userId); }

void fillDemoShop(Db &db, qint64 bookId, const QString &legalName, const QString &ruc, const QString &location) {
    bookKeeperSlot().get().fillDemoShop(db, bookId, legalName, ruc, location);
}

void fillDemoCafe(Db &db, qint64 bookId, const DemoCafe &cafe) {
    bookKeeperSlot().get().fillDemoCafe(db, bookId, cafe);
}

void listDemoShop(Db &db, qint64 bookId, const DemoListing &listing) {
    bookKeeperSlot().get().listDemoShop(db, bookId, listing);
}

} // namespace standin
