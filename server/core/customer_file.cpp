/*
 * Passes each question about a book's customers on to the Keeper that setKeeper() puts in one slot
 * for the whole process. That call has to come before the functions that ask the slot.
 * documentDigits() and isRuc() work on the text alone and need no keeper.
 */
#include "core/customer_file.h"

#include "core/hook_slot.h"

namespace standin::customers {

namespace {

// Made at the first call rather than at program start, so the order in which static objects are
// set up does not matter.
HookSlot<Keeper> &customerKeeperSlot() {
    static HookSlot<Keeper> slot;
    return slot;
}

} // namespace

QString documentDigits(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

// Counts digits and nothing more: "20-12345678-9" passes with 11, an 8-digit number does not.
bool isRuc(const QString &text) { return documentDigits(text).size() == 11; }

void setKeeper(Keeper keeper) { customerKeeperSlot().set(std::move(keeper)); }

QJsonObject customerJson(ServerContext &ctx, qint64 bookId, qint64 customerId) {
    return customerKeeperSlot().get().customerJson(ctx, bookId, customerId);
}

bool isCustomerOf(Db &db, qint64 bookId, qint64 customerId) {
    return customerKeeperSlot().get().isCustomerOf(db, bookId, customerId);
}

bool isLiveCustomerOf(Db &db, qint64 bookId, qint64 customerId) {
    return customerKeeperSlot().get().isLiveCustomerOf(db, bookId, customerId);
}

std::optional<qint64> customerNamed(Db &db, qint64 bookId, const QString &name) {
    return customerKeeperSlot().get().customerNamed(db, bookId, name);
}

bool exemptFromSalesTax(ServerContext &ctx, qint64 bookId, qint64 customerId, const QString &state) {
    return customerKeeperSlot().get().exemptFromSalesTax(ctx, bookId, customerId, state);
}

void blockLending(ServerContext &ctx, qint64 bookId, qint64 customerId) {
    customerKeeperSlot().get().blockLending(ctx, bookId, customerId);
}

std::optional<LinkedBuyer> linkBuyer(ServerContext &ctx, qint64 bookId, const Buyer &buyer) {
    return customerKeeperSlot().get().linkBuyer(ctx, bookId, buyer);
}

} // namespace standin::customers
