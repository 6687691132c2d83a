// What happens to tickets once they exist: the list of an event's tickets,
// numbers marked sold off the board, part payments, the raffle draw and the
// door check.

#include "core/api_router.h"
#include "core/db.h"
#include "core/idempotency.h"
#include "core/json_text.h"
#include "core/security.h"
#include "tickets/ticket_order_store.h"
#include "tickets/ticket_orders.h"
#include "tickets/ticket_store.h"

#include <QJsonArray>

#include <cstring>
#include <limits>

namespace standin {

using namespace tickets;

namespace {

// The door sends what the camera read; nothing longer is a ticket's code.
constexpr int kMaxScannedCode = 128;

std::vector<qint64> idsOf(const JsonBody &body) {
    const QJsonValue v = body.value(QStringLiteral("ticketIds"));
    if (!v.isArray())
        JsonBody::invalid(QStringLiteral("ticketIds"));
    std::vector<qint64> ids;
    for (const QJsonValue &id : v.toArray()) {
        const double n = id.toDouble(-1);
        if (!id.isDouble() || n < 1 || n != double(qint64(n)))
            JsonBody::invalid(QStringLiteral("ticketIds"));
        if (std::find(ids.begin(), ids.end(), qint64(n)) == ids.end())
            ids.push_back(qint64(n));
    }
    return ids;
}

// The tickets of the event with these ids, in the order given; 409 naming
// the first that is not one of its tickets.
std::vector<EventTicket> deskTickets(Db &db, const Voice &say, qint64 eventId, const std::vector<qint64> &ids) {
    std::vector<EventTicket> out;
    for (qint64 id : ids) {
        auto t = eventTicket(db, eventId, id);
        if (!t)
            throw ApiError(409, QStringLiteral("not_a_ticket"),
                           say("Uno de esos tickets no es de este evento.", "One of those tickets is not from this event."));
        out.push_back(std::move(*t));
    }
    return out;
}

// Kept while nothing it reads is written. By purchase, as the app lists
// them: its first records make the list's first rows while the rest are
// written.
void listTickets(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 eventId = rq.idParam(1);
    const auto lock = db.lock();
    eventOf(db, rq.bookId(), eventId, Figures::Skipped);
    const std::string key = QStringLiteral("tickets %1 %2").arg(rq.bookId()).arg(eventId).toStdString();
    rp.jsonText(db.keptList(key, [eventId](Db &db, JsonText &out) {
        out.beginObject();
        out.key("items");
        writeEventTickets(out, db, eventId);
        out.endObject();
    }));
}

// The board's numbers (or a seller's) sold to a buyer, paid in full. Sent
// again after its answer was lost, under the same client id, it is the sale
// made the first time: the repeat gets the tickets as they stand, not "already
// sold" for a sale that was made.
void markSold(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    const std::vector<qint64> ids = idsOf(body);
    const QString name = body.text(QStringLiteral("name")).trimmed().left(120);
    const QString phone = body.text(QStringLiteral("phone")).trimmed().left(120);
    const Voice say = voiceOf(rq);
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    recordOnce(rq, "ticket_sale", [&] {
        const Event event = eventOf(db, rq.bookId(), rq.idParam(1), Figures::Skipped);
        // Whatever the event's status the board sells its numbers; only a
        // cancelled event, which takes no money any more, refuses.
        if (event.status == QLatin1String("cancelled"))
            throw ApiError(409, QStringLiteral("event_cancelled"),
                           say("El evento está cancelado: ya no se vende.", "The event is cancelled: nothing more is sold."));
        if (ids.empty())
            throw ApiError(422, QStringLiteral("nothing_to_sell"),
                           say("Elige cuántos vas a vender.", "Choose how many you are selling."));
        qint64 total = 0;
        for (const EventTicket &t : deskTickets(db, say, event.id, ids)) {
            if (t.status != QLatin1String(kAvailable) && t.status != QLatin1String(kAssigned))
                throw ApiError(409, QStringLiteral("already_sold"),
                               say("El #%1 ya se vendió.", "#%1 is already sold.").arg(t.number));
            total = addCents(total, t.priceCents);
        }
        const QString now = ctx.nowText();
        const QString seller = userName(db, rq.userId());
        const qint64 saleId = insertTicketSale(db, {rq.bookId(), event.id, name, phone, seller, total, rq.userId(), now});
        const TicketBuyer buyer{name.isEmpty() ? QVariant() : QVariant(name),
                                phone.isEmpty() ? QVariant() : QVariant(phone), saleId, seller, now};
        for (qint64 id : ids)
            markTicketSold(db, id, buyer, true);
        recordTicketMoney(ctx, say, rq.bookId(), event, {saleId}, total, rq.userId());
        return saleId;
    });
    rp.jsonText(ticketsAnswer(db, ids));
}

// A part payment over a purchase's tickets, filling them in order. Sent
// again after its answer was lost, under the same client id, it is taken
// once: the repeat gets the tickets as they stand (the app takes only 200).
void collect(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    const std::vector<qint64> ids = idsOf(body);
    const auto amount = body.optCents(QStringLiteral("amount"));
    const Voice say = voiceOf(rq);
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    recordOnce(rq, "ticket_payment", [&] {
        const Event event = eventOf(db, rq.bookId(), rq.idParam(1), Figures::Skipped);
        const std::vector<EventTicket> tickets = deskTickets(db, say, event.id, ids);
        qint64 owed = 0;
        std::vector<qint64> sales;
        for (const EventTicket &t : tickets) {
            const bool collectable = t.status == QLatin1String(kIssued) || t.status == QLatin1String(kRedeemed);
            if (!collectable)
                throw ApiError(409, QStringLiteral("not_collectable"),
                               say("Al #%1 no se le cobra: no está vendido.", "#%1 is not sold: nothing is owed on it.")
                                   .arg(t.number));
            owed += std::max<qint64>(0, t.priceCents - t.paidCents);
            if (t.saleId && std::find(sales.begin(), sales.end(), *t.saleId) == sales.end())
                sales.push_back(*t.saleId);
        }
        // A cent over what is owed is a rounding the app allows; no more is taken than owed.
        if (!amount || *amount <= 0 || *amount > owed + 1)
            throw ApiError(422, QStringLiteral("invalid_field"),
                           say("El abono va de 0 a lo que deben.", "The payment goes from 0 to what is owed."),
                           QStringLiteral("amount"));
        const qint64 taken = std::min(*amount, owed);
        qint64 left = taken;
        for (const EventTicket &t : tickets) {
            const qint64 part = std::min(left, std::max<qint64>(0, t.priceCents - t.paidCents));
            if (part <= 0)
                continue;
            left -= part;
            addTicketPayment(db, t.id, part);
        }
        return recordTicketMoney(ctx, say, rq.bookId(), event, sales, taken, rq.userId());
    });
    rp.jsonText(ticketsAnswer(db, ids));
}

// A whole number below n, every one as likely, from the secure source:
// values past the largest multiple of n are drawn again, so none is favoured.
quint64 fairIndex(quint64 n) {
    const quint64 limit = std::numeric_limits<quint64>::max() - std::numeric_limits<quint64>::max() % n;
    for (;;) {
        const QByteArray bytes = security::randomBytes(8);
        quint64 value = 0;
        std::memcpy(&value, bytes.constData(), sizeof value);
        if (value < limit)
            return value % n;
    }
}

void drawWinner(ApiRequest &rq, ApiReply &rp) {
    const auto productId = rq.body().optInteger(QStringLiteral("productId"));
    if (!productId)
        JsonBody::invalid(QStringLiteral("productId"));
    const Voice say = voiceOf(rq);
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 winner = db.transaction([&] {
        const Event event = eventOf(db, rq.bookId(), rq.idParam(1), Figures::Skipped);
        const Product *product = event.product(*productId);
        if (!product || !product->isPlate())
            throw ApiError(404, QStringLiteral("not_found"));
        // A food event's plates and an admission's tickets are numbered too, but are no prizes.
        if (!event.isRaffle())
            throw ApiError(409, QStringLiteral("not_a_raffle"),
                           say("Solo se sortea en una rifa.", "Only a raffle has a draw."));
        if (product->winningNumber)
            throw ApiError(409, QStringLiteral("already_drawn"),
                           say("Ese premio ya se sorteó.", "That prize has already been drawn."));
        const std::vector<qint64> sold = soldTicketIds(db, product->id);
        if (sold.empty())
            throw ApiError(409, QStringLiteral("nothing_sold"),
                           say("Todavía no se vendió ningún número.", "No number has been sold yet."));
        const qint64 id = sold[size_t(fairIndex(sold.size()))];
        recordWinner(db, event.id, product->id, id, ctx.nowText());
        return id;
    });
    rp.json(QJsonObject{{QStringLiteral("winner"), ticketJson(db, winner)}});
}

QJsonObject scanAnswer(bool ok, const std::optional<QString> &reason, const std::optional<QJsonObject> &ticket) {
    QJsonObject o{{QStringLiteral("ok"), ok}};
    if (reason)
        o.insert(QStringLiteral("reason"), *reason);
    if (ticket)
        o.insert(QStringLiteral("ticket"), *ticket);
    return o;
}

// The door trusts this answer completely: the ticket is looked for only
// among the event's own, and it is let in by one conditional update, so two
// doors can never both accept it.
void redeem(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    const std::optional<QString> code = body.optText(QStringLiteral("code"));
    const std::optional<qint64> number = body.optInteger(QStringLiteral("number"));
    if (!code && !number)
        JsonBody::invalid(QStringLiteral("code"));
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 eventId = rq.idParam(1);
    const auto unknown = [&] { rp.json(scanAnswer(false, QStringLiteral("unknown"), std::nullopt), 404); };
    if (code && (code->isEmpty() || code->size() > kMaxScannedCode))
        return unknown();
    db.transaction([&] {
        eventOf(db, rq.bookId(), eventId, Figures::Skipped);
        const auto found = code ? ticketIdByCode(db, rq.bookId(), eventId, *code)
                                : ticketIdByNumber(db, rq.bookId(), eventId, *number);
        if (!found)
            return unknown();
        const qint64 id = *found;
        const bool letIn = redeemIssued(db, id, ctx.nowText());
        const QJsonObject ticket = ticketJson(db, id);
        if (letIn)
            return rp.json(scanAnswer(true, std::nullopt, ticket));
        const QString status = ticket.value(QStringLiteral("status")).toString();
        if (status == QLatin1String(kRedeemed))
            return rp.json(scanAnswer(false, QStringLiteral("already"), ticket), 409);
        if (status == QLatin1String("refunded"))
            return rp.json(scanAnswer(false, QStringLiteral("refunded"), ticket), 409);
        if (status == QLatin1String(kAssigned))
            return rp.json(scanAnswer(false,
                                      rq.tr("Está con un vendedor y nadie lo ha comprado todavía.",
                                            "It is with a seller and nobody has bought it yet."),
                                      ticket),
                           409);
        rp.json(scanAnswer(false, rq.tr("Este número no se vendió.", "This number was not sold."), ticket), 409);
    });
}

} // namespace

TARVIK_SERVER_AREA(tickets_desk) {
    ApiRouter &r = area.routes();
    r.get(R"(/api/ticket-events/(\d+)/tickets)", Access::Member, listTickets);
    r.post(R"(/api/ticket-events/(\d+)/tickets/mark-sold)", Access::Member, markSold);
    r.post(R"(/api/ticket-events/(\d+)/tickets/payment)", Access::Member, collect);
    r.post(R"(/api/ticket-events/(\d+)/draw)", Access::Member, drawWinner);
    r.post(R"(/api/ticket-events/(\d+)/tickets/redeem)", Access::Member, redeem);
}

} // namespace standin
