#pragma once

// Orders of tickets: what the counter sells and what a seller takes away,
// checked against the event's stock, turned into numbered tickets with their
// extras, and, for a sale, the money recorded in the book.

#include "core/voice.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class ApiRequest;
class JsonBody;
class ServerContext;

namespace tickets {


struct OrderLine {
    qint64 productId = 0;
    qint64 quantity = 0;
    std::vector<OrderLine> extras; // only on a plate's line
};
// The body's "items", types checked (400 "invalid_field" naming "items").
std::vector<OrderLine> orderLines(const JsonBody &body);

struct SaleOrder {
    std::vector<OrderLine> lines;
    QString name;
    QString phone;
    std::optional<qint64> paidCents; // none: the whole total was paid
    qint64 userId = 0;
};
// Checks the order in one transaction (joining the caller's): "event_not_selling",
// "nothing_to_sell", "extra_needs_a_plate", "not_an_extra", "not_enough_left",
// and a paid amount from 0 to the order's total. Issues the tickets, spreads
// the money over them in order and writes one ledger income entry for it.
// Returns the sale's id.
qint64 sellTickets(ServerContext &ctx, const Voice &say, qint64 bookId, qint64 eventId, const SaleOrder &order);

struct HandOver {
    std::vector<OrderLine> lines;
    QString sellerName;
    QString sellerPhone;
    std::optional<QString> paysTo;
};
// The same stock checks, refused for a cancelled event; the tickets go to the
// seller unpaid and no money moves. Returns the handed-out tickets' ids.
std::vector<qint64> assignTickets(ServerContext &ctx, const Voice &say, qint64 bookId, qint64 eventId,
                                  const HandOver &handOver);

struct Event;
// Money received on tickets: one ledger income entry, labelled with the
// event, kept as made by each of those sales (so it goes with them). None for
// 0. The entry's id, or 0.
qint64 recordTicketMoney(ServerContext &ctx, const Voice &say, qint64 bookId, const Event &event,
                         const std::vector<qint64> &saleIds, qint64 cents, qint64 userId);

} // namespace tickets
} // namespace standin
