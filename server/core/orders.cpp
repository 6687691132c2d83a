/*
 * Forwards order lookups to functions that another area registers at start-up. setOrderBook()
 * fills one process-wide slot, and the lookups below fetch their function from it on each call and
 * pass the arguments and the result through unchanged, so nothing here touches a table itself.
 */
#include "core/orders.h"

#include "core/hook_slot.h"

namespace standin::orders {

namespace {

// The slot is a local static, so it is constructed on first use, whatever order other files'
// statics start in.
HookSlot<OrderBook> &orderBookSlot() {
    static HookSlot<OrderBook> slot;
    return slot;
}

} // namespace

void setOrderBook(OrderBook book) { orderBookSlot().set(std::move(book)); }

std::optional<OrderFacts> orderFacts(Db &db, qint64 orderId) { return orderBookSlot().get().orderFacts(db, orderId); }

std::vector<OrderFacts> ordersAmong(Db &db, const QList<qint64> &orderIds) {
    return orderBookSlot().get().ordersAmong(db, orderIds);
}

std::optional<OrderFacts> orderByToken(Db &db, const QString &token) {
    return orderBookSlot().get().orderByToken(db, token);
}

std::vector<OrderFacts> purchasesFrom(Db &db, qint64 buyerUserId, qint64 buyerBookId) {
    return orderBookSlot().get().purchasesFrom(db, buyerUserId, buyerBookId);
}

std::optional<qint64> orderOfBuyer(Db &db, qint64 bookId, const QString &email, bool delivered) {
    return orderBookSlot().get().orderOfBuyer(db, bookId, email, delivered);
}

} // namespace standin::orders
