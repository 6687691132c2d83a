// Selling tickets at the counter and handing books of them to sellers.

#include "core/api_router.h"
#include "core/db.h"
#include "core/idempotency.h"
#include "core/mail_drop.h"
#include "tickets/ticket_order_store.h"
#include "tickets/ticket_orders.h"
#include "tickets/ticket_pictures.h"
#include "tickets/ticket_store.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>

namespace standin {

using namespace tickets;

namespace {

constexpr int kMaxPartyText = 120;

QString partyText(const JsonBody &body, const char *key) {
    return body.trimmedText(QString::fromLatin1(key), kMaxPartyText);
}

// The body is read into a SaleOrder before recordOnce is reached, so a malformed one is refused
// with nothing written. Stock and the upper bound of the paid amount are left to sellTickets,
// which checks them in its transaction.
void sell(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    SaleOrder order;
    order.lines = orderLines(body);
    order.name = partyText(body, "name");
    order.phone = partyText(body, "phone");
    order.userId = rq.userId();
    // Without "paid" the optional stays empty, which sellTickets takes as the whole total paid. A
    // value that cannot be read as cents must therefore be refused here, or it would pass for full
    // payment.
    if (body.has(QStringLiteral("paid"))) {
        order.paidCents = body.optCents(QStringLiteral("paid"));
        if (!order.paidCents)
            JsonBody::invalid(QStringLiteral("paid"));
    }
    // A repeat of a sale whose answer was lost gets back the tickets made the
    // first time, its stock and money taken once. The app's call takes only
    // 201, so a repeat answers as the first did.
    const OnceOutcome once = recordOnce(rq, "ticket_sale", [&] {
        return sellTickets(rq.ctx(), voiceOf(rq), rq.bookId(), rq.idParam(1), order);
    });
    // Read back from the stored sale by its id, not from the order in hand, so a first call and a
    // repeat build their answer the same way.
    rp.jsonText(ticketsAnswer(rq.ctx().db(), ticketsOfSale(rq.ctx().db(), once.id)), 201);
}

void assign(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    HandOver handOver;
    handOver.lines = orderLines(body);
    handOver.sellerName = partyText(body, "sellerName");
    handOver.sellerPhone = partyText(body, "sellerPhone");
    // Left unset when the body has no paysTo, rather than set to an empty text, so assignTickets
    // can tell the two apart.
    if (body.has(QStringLiteral("paysTo")))
        handOver.paysTo = partyText(body, "paysTo");
    const std::vector<qint64> ids = assignTickets(rq.ctx(), voiceOf(rq), rq.bookId(), rq.idParam(1), handOver);
    rp.jsonText(ticketsAnswer(rq.ctx().db(), ids), 201);
}

// The tickets go to the mail drop with their pictures attached; nothing
// leaves this computer.
void emailTickets(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString to = body.text(QStringLiteral("to")).trimmed();
    if (to.size() > 254 || !address.match(to).hasMatch())
        throw ApiError(422, QStringLiteral("invalid_field"),
                       rq.tr("Ese correo no se ve bien.", "That address does not look right."), QStringLiteral("to"));
    const QJsonValue list = body.value(QStringLiteral("ticketIds"));
    if (!list.isArray() || list.toArray().isEmpty())
        JsonBody::invalid(QStringLiteral("ticketIds"));
    Db &db = rq.ctx().db();
    // Throws a 404 for an event of another book, so the ticket ids below are looked up within an
    // event of the caller's own book.
    const Event event = eventOf(db, rq.bookId(), rq.idParam(1));
    QStringList lines{event.name};
    // The day and hours as the tickets in the app write them.
    QStringList when;
    if (const QDate day = QDate::fromString(event.heldOn, Qt::ISODate); day.isValid())
        when << voiceOf(rq).mediumDay(day);
    if (const QString hours = event.heldAtText.trimmed(); !hours.isEmpty())
        when << QString(hours).replace(u'-', QStringLiteral(" – "));
    if (!when.isEmpty())
        lines << when.join(QStringLiteral(" · "));
    if (!event.location.isEmpty())
        lines << event.location;
    // The blank entry sets the ticket links apart from the event's details once the lines are
    // joined.
    lines << QString();
    QList<MailAttachment> pictures;
    for (const QJsonValue &v : list.toArray()) {
        // Anything that is not an integer becomes -1, an id no ticket row gets, and is refused
        // below like a ticket of another event.
        const qint64 id = v.toInteger(-1);
        const auto t = eventTicket(db, event.id, id);
        if (!t)
            throw ApiError(409, QStringLiteral("not_a_ticket"),
                           rq.tr("Uno de esos tickets no es de este evento.", "One of those tickets is not from this event."));
        const qint64 number = t->number;
        lines << QStringLiteral("Ticket #%1: %2").arg(number).arg(rq.ctx().origin() + pictureLink(t->code));
        pictures.append({QStringLiteral("ticket-%1.png").arg(number), "image/png", ticketPicture(db, id)});
    }
    // Sent after the loop has passed every id, so one wrong ticket refuses the whole request and
    // no partial mail goes out.
    rq.ctx().mail().send(to, rq.tr("Tus tickets · %1", "Your tickets · %1").arg(event.name), lines.join(u'\n'),
                         pictures);
    rp.noContent(200);
}

} // namespace

TARVIK_SERVER_AREA(tickets_sales) {
    ApiRouter &r = area.routes();
    r.post(R"(/api/ticket-events/(\d+)/tickets)", Access::Member, sell);
    r.post(R"(/api/ticket-events/(\d+)/tickets/assign)", Access::Member, assign);
    r.post(R"(/api/ticket-events/(\d+)/tickets/email)", Access::Member, emailTickets);
}

} // namespace standin
