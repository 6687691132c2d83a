/*
 * Turns a requested basket of plates and extras into numbered tickets, either sold at the counter
 * or handed to a seller. The request's lines are parsed first, then planOrder checks them against
 * the event's products and stock, and issue() takes or makes the tickets and prices them. Selling
 * and handing over share that path and differ in the callback that marks each ticket. Both run
 * inside one database transaction, and a sale also spreads the money received over its tickets and
 * writes it to the ledger. Refusals are thrown as ApiError from wherever they are found.
 */
#include "tickets/ticket_orders.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/linked_entries.h"
#include "core/security.h"
#include "tickets/ticket_order_store.h"
#include "tickets/ticket_store.h"

#include <QHash>
#include <QJsonArray>

namespace standin::tickets {

namespace {

// Bounds a single quantity as it is parsed, for plates and extras alike, before planOrder adds
// quantities up. A plate line of 5,000 passes here and is then refused by kMaxOrderTickets, while
// 5,000 units of an extra are not tickets and do not count towards that limit.
constexpr qint64 kMaxOrderQuantity = 10'000;
// Tickets one order makes, over all its lines: each is a row written while the
// order holds the database, and a counter's basket is far smaller.
constexpr qint64 kMaxOrderTickets = 1'000;

// Always throws, so the code after a call can rely on the condition it checked, such as a product
// pointer not being null.
[[noreturn]] void refuseOrder(int status, const char *code, const QString &message, const QString &detail = {}) {
    throw ApiError(status, QString::fromLatin1(code), message, detail);
}

// Calls itself for the extras with nested set, which limits the depth to one level. An extra that
// carries an "extras" key of its own is rejected, even when that key holds an empty array.
OrderLine lineOf(const QJsonValue &v, bool nested) {
    if (!v.isObject())
        JsonBody::invalid(QStringLiteral("items"));
    const JsonBody o(v.toObject());
    OrderLine line;
    const auto id = o.optInteger(QStringLiteral("productId"));
    const auto quantity = o.optInteger(QStringLiteral("quantity"));
    // Zero is accepted here and skipped later by planOrder, so a form may send its untouched
    // products too.
    if (!id || !quantity || *quantity < 0 || *quantity > kMaxOrderQuantity)
        JsonBody::invalid(QStringLiteral("items"));
    line.productId = *id;
    line.quantity = *quantity;
    if (o.has(QStringLiteral("extras"))) {
        const QJsonValue extras = o.value(QStringLiteral("extras"));
        if (!extras.isArray() || nested)
            JsonBody::invalid(QStringLiteral("items"));
        for (const QJsonValue &x : extras.toArray())
            line.extras.push_back(lineOf(x, true));
    }
    return line;
}

// One plate line, checked and priced.
struct PlannedLine {
    // Comes from event.product(), as the extras do. The callers keep the Event in the same scope
    // as the plan, and it must stay there while the plan is used.
    const Product *plate = nullptr;
    qint64 quantity = 0;
    // Units for the whole line, not for each ticket; shareOf divides them when the tickets are
    // issued.
    std::vector<std::pair<const Product *, qint64>> extras; // in the order sent
};

// Only checks and collects, without writing anything. Lines and extras with no quantity are
// dropped, so each planned line has at least one ticket and each planned extra at least one unit.
std::vector<PlannedLine> planOrder(const Event &event, const std::vector<OrderLine> &lines, const Voice &say) {
    std::vector<PlannedLine> plan;
    QHash<qint64, qint64> wanted; // product id -> units over the whole order
    qint64 tickets = 0;
    for (const OrderLine &line : lines) {
        if (line.quantity <= 0)
            continue;
        // The running total is checked line by line: two lines of 600 reach 1,200 and are refused
        // at the second one.
        tickets += line.quantity;
        if (tickets > kMaxOrderTickets)
            refuseOrder(422, "too_many_tickets",
                        say("Un pedido lleva hasta %1 tickets: divídelo en varios.",
                            "One order takes up to %1 tickets: split it into several.")
                            .arg(kMaxOrderTickets),
                        QStringLiteral("items"));
        const Product *plate = event.product(line.productId);
        if (!plate)
            refuseOrder(422, "invalid_field", say("Eso no se vende en este evento.", "That is not sold at this event."),
                        QStringLiteral("items"));
        if (!plate->isPlate())
            refuseOrder(422, "extra_needs_a_plate",
                        say("Un extra va con un plato, no se vende solo.",
                            "An extra goes with a plate; it is not sold on its own."));
        PlannedLine planned{plate, line.quantity, {}};
        wanted[plate->id] += line.quantity;
        for (const OrderLine &x : line.extras) {
            if (x.quantity <= 0)
                continue;
            const Product *extra = event.product(x.productId);
            // An extra without a parentId goes with any plate; one with a parentId goes only with
            // that plate.
            if (!extra || extra->isPlate() || (extra->parentId && *extra->parentId != plate->id))
                refuseOrder(422, "not_an_extra", say("Eso no es un extra de ese plato.", "That is not an extra of that plate."));
            planned.extras.push_back({extra, x.quantity});
            wanted[extra->id] += x.quantity;
        }
        plan.push_back(std::move(planned));
    }
    // Reached both when no lines were sent and when every line had quantity zero.
    if (plan.empty())
        refuseOrder(422, "nothing_to_sell", say("Elige cuántos vas a vender.", "Choose how many you are selling."));
    // A limited product's stock is shared by every line of the order.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        // Never null, since only ids of products found above were put in wanted. With 10 left,
        // lines of 6 and 5 of the same plate add up to 11 and are refused, though each would fit
        // alone. When several products fall short, the hash's order decides which one is named.
        const Product *p = event.product(it.key());
        if (p->limited() && it.value() > p->remaining())
            refuseOrder(409, "not_enough_left",
                        say.plural(p->remaining(), "No alcanza: queda %1 de %2.", "No alcanza: quedan %1 de %2.",
                                   "Not enough left: %1 of %2 remains.", "Not enough left: %1 of %2 remain.")
                            .arg(p->remaining())
                            .arg(p->name));
    }
    return plan;
}

// The extras of a line spread over its tickets: evenly, the first tickets
// taking one more when they do not divide.
qint64 shareOf(qint64 units, qint64 tickets, qint64 index) {
    // 7 units over 3 tickets give 3, 2 and 2; 2 units over 5 tickets give 1, 1, 0, 0 and 0. The
    // shares add up to units for indexes 0 to tickets - 1, and tickets must not be zero, which
    // planOrder ensures.
    return units / tickets + (index < units % tickets ? 1 : 0);
}

// The price here includes the ticket's extras, so sellTickets can add up the total without reading
// the rows again.
struct IssuedTicket {
    qint64 id = 0;
    qint64 priceCents = 0;
};

// Tickets for the plan: the plate's lowest made numbers first, then (unless
// onlyMade) new numbers on from the event's sequence. Each ticket gets its
// price with its extras and what it holds, with the fields set by `apply`.
std::vector<IssuedTicket> issue(ServerContext &ctx, const Voice &say, qint64 bookId, const Event &event,
                                const std::vector<PlannedLine> &plan, bool onlyMade,
                                const std::function<void(qint64 ticketId)> &apply) {
    Db &db = ctx.db();
    const QString now = ctx.nowText();
    std::vector<IssuedTicket> out;
    // Counted on in memory through all the lines and stored once at the end, so numbers stay
    // consecutive across the plates of one order.
    qint64 next = nextTicketNumber(db, event.id);
    for (const PlannedLine &line : plan) {
        // Asked for again on each line. The callbacks move a ticket out of kAvailable, so two
        // lines with the same plate do not receive the same ticket.
        std::vector<qint64> ids = availableTicketIds(db, line.plate->id, line.quantity);
        // The refusal applies only to plates with a printed count above zero. For a plate with
        // none, new numbers are made even when onlyMade is set.
        if (onlyMade && line.plate->printed > 0 && qint64(ids.size()) < line.quantity)
            refuseOrder(409, "not_enough_left",
                        say("No alcanza: quedan menos números hechos de %1.", "Not enough left: fewer numbers of %1 are made.")
                            .arg(line.plate->name));
        // Makes just the shortfall: for 5 tickets with 3 available and next at 41, it inserts 41
        // and 42 and leaves next at 43. The plate's plain price set here is replaced by
        // priceTicket below.
        while (qint64(ids.size()) < line.quantity)
            ids.push_back(insertTicket(
                db, {bookId, event.id, line.plate->id, next++, security::newToken(), line.plate->priceCents, now}));
        for (qint64 i = 0; i < line.quantity; ++i) {
            qint64 price = line.plate->priceCents;
            QStringList what{line.plate->name};
            std::vector<TicketExtra> extras;
            for (const auto &[extra, units] : line.extras) {
                const qint64 n = shareOf(units, line.quantity, i);
                if (n <= 0)
                    continue;
                // The extra's unit price times this ticket's share: a plate at 1000 with 3 units
                // at 150 comes to 1450.
                price = addCents(price, extra->priceCents * n);
                // A single unit shows only its name and more show the count first, giving text
                // such as "Plate + 3 Drink" once joined.
                what << (n == 1 ? extra->name : QStringLiteral("%1 %2").arg(n).arg(extra->name));
                extras.push_back({extra->id, n, extra->priceCents});
            }
            // The list starts with the plate's name, so a size above one means the ticket took at
            // least one extra. Tickets of the same line can differ here when the extras do not
            // reach all of them.
            priceTicket(db, ids[size_t(i)], price,
                        what.size() > 1 ? QVariant(what.join(QStringLiteral(" + "))) : QVariant(), extras);
            // Runs after pricing so the callback finds the final price in the row, which
            // markTicketSold copies when told the ticket is paid in full.
            apply(ids[size_t(i)]);
            out.push_back({ids[size_t(i)], price});
        }
    }
    raiseNextTicketNumber(db, event.id, next);
    return out;
}

// Stores an empty text as null, so a name or phone nobody gave reads as absent in the ticket's
// row.
QVariant orderText(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

// Missing or null items give an empty list, which planOrder then refuses as nothing to sell; any
// other value that is not an array is an invalid field.
std::vector<OrderLine> orderLines(const JsonBody &body) {
    const QJsonValue items = body.value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        JsonBody::invalid(QStringLiteral("items"));
    std::vector<OrderLine> lines;
    for (const QJsonValue &v : items.toArray())
        lines.push_back(lineOf(v, false));
    return lines;
}

qint64 sellTickets(ServerContext &ctx, const Voice &say, qint64 bookId, qint64 eventId, const SaleOrder &order) {
    Db &db = ctx.db();
    return db.transaction([&] {
        const Event event = eventOf(db, bookId, eventId);
        if (event.status != QLatin1String("active"))
            refuseOrder(409, "event_not_selling",
                        say("El evento no está vendiendo. Cámbialo a “Vendiendo”.",
                            "The event is not selling. Set it to “Selling”."));
        const std::vector<PlannedLine> plan = planOrder(event, order.lines, say);
        const QString now = ctx.nowText();
        const QString seller = userName(db, order.userId);
        // Goes in with a total of 0 because the tickets need the sale's id before their prices are
        // known. The real total is set once they are issued.
        const qint64 saleId = insertTicketSale(db,
                                               {bookId, eventId, order.name, order.phone, seller, 0, order.userId, now});
        const TicketBuyer buyer{orderText(order.name), orderText(order.phone), saleId, seller, now};
        // Passes false for paid in full, as the loop further down sets each ticket's paid amount
        // from the money received.
        const std::vector<IssuedTicket> issued = issue(
            ctx, say, bookId, event, plan, false, [&](qint64 ticketId) { markTicketSold(db, ticketId, buyer, false); });
        qint64 total = 0;
        for (const IssuedTicket &t : issued)
            total = addCents(total, t.priceCents);
        // Can only be checked now, since the total depends on the extras each ticket took. The
        // exception leaves through the transaction that holds the rows already written.
        if (order.paidCents && (*order.paidCents < 0 || *order.paidCents > total))
            refuseOrder(422, "invalid_field",
                        say("Lo pagado va de 0 al total de la venta.", "What was paid goes from 0 to the sale's total."),
                        QStringLiteral("paid"));
        // An order that leaves out the paid amount counts as paid in full, while an explicit 0
        // means nothing was received.
        const qint64 received = order.paidCents.value_or(total);
        setTicketSaleTotal(db, saleId, total);
        // The money received fills the tickets in order, so they add up to it exactly.
        qint64 left = received;
        for (const IssuedTicket &t : issued) {
            // 2500 received for three tickets of 1000 gives 1000, 1000 and 500. Received is never
            // more than the total, so nothing is left over at the end.
            const qint64 paid = std::min(left, t.priceCents);
            left -= paid;
            setTicketPaid(db, t.id, paid);
        }
        recordTicketMoney(ctx, say, bookId, event, {saleId}, received, order.userId);
        return saleId;
    });
}

// Writes no sale and no ledger entry, as no money has come in yet. Only a cancelled event is
// refused, so tickets can be handed out before the event is selling.
std::vector<qint64> assignTickets(ServerContext &ctx, const Voice &say, qint64 bookId, qint64 eventId,
                                  const HandOver &handOver) {
    Db &db = ctx.db();
    return db.transaction([&] {
        const Event event = eventOf(db, bookId, eventId);
        if (event.status == QLatin1String("cancelled"))
            refuseOrder(409, "event_cancelled",
                        say("El evento está cancelado: ya no se entregan tickets.",
                            "The event is cancelled: no more tickets are handed out."));
        const std::vector<PlannedLine> plan = planOrder(event, handOver.lines, say);
        // For paysTo, an absent value and an empty one both end up null.
        const TicketSeller seller{orderText(handOver.sellerName), orderText(handOver.sellerPhone),
                                  handOver.paysTo ? orderText(*handOver.paysTo) : QVariant()};
        std::vector<qint64> ids;
        // Passes true for onlyMade, so a plate with printed numbers hands out only numbers that
        // exist already.
        for (const IssuedTicket &t : issue(ctx, say, bookId, event, plan, true,
                                           [&](qint64 ticketId) { handTicketToSeller(db, ticketId, seller); }))
            ids.push_back(t.id);
        return ids;
    });
}

// Writes one income entry for the whole amount, however many sales it covers. With nothing
// received it writes none and returns 0, so callers must not take that 0 for an entry's id.
qint64 recordTicketMoney(ServerContext &ctx, const Voice &say, qint64 bookId, const Event &event,
                         const std::vector<qint64> &saleIds, qint64 cents, qint64 userId) {
    if (cents <= 0)
        return 0;
    Db &db = ctx.db();
    const QString now = ctx.nowText();
    // A counter sale's entries are found by their sale's id; these carry none
    // it could have (0), and are taken out by their own ids.
    ledger::LinkedEntry entry{
        QStringLiteral("income"), cents, say("Tickets · %1", "Tickets · %1").arg(event.name), {}, now, userId};
    entry.fileUnder(ledger::AutoCategory::Tickets, say);
    const qint64 entryId = ledger::writeLinkedEntry(
        db, bookId, ledger::EntryOrigin{QStringLiteral("sale"), 0, event.name}, entry, now);
    // The entry must be written first, as each link needs its id. These links are what
    // isTicketMoneyEntry looks up to recognise the entry.
    for (qint64 sale : saleIds)
        linkSaleEntry(db, bookId, sale, entryId);
    return entryId;
}

} // namespace standin::tickets
