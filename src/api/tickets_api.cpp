/*
 * Turns ticketing calls into HTTP requests and their answers into records. The free functions
 * build the path and the JSON body; a method wraps them in an ApiRequest and hands it to m_api
 * with the context, the callback and a reader that checks the status and parses the answer. Sales,
 * mark-solds and payments each have a static twin that gives the content their client key is
 * minted for, built from the same path and body helpers as the request. Nothing is kept between
 * calls but the reference to the ApiService.
 */
#include "api/tickets_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "core/iso_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString eventPath(qint64 id) { return QStringLiteral("/api/ticket-events/%1").arg(id); }
// Without an action this is the event's whole ticket collection: event 7 gives
// /api/ticket-events/7/tickets, and the action "assign" adds /assign to that.
QString ticketsPath(qint64 eventId, const char *action = nullptr) {
    QString path = eventPath(eventId) + QStringLiteral("/tickets");
    if (action)
        path += u'/' + QLatin1String(action);
    return path;
}

// Takes both statuses because the two save methods use it for a new record (POST) as well as for a
// change (PATCH).
TicketEvent readEvent(const ApiAnswer &a) { return TicketEvent::fromJson(a.expect({200, 201})); }

// Lines of nothing are left out; a kept line's extras go as they are.
QJsonArray orderItems(const QList<TicketOrderLine> &lines) {
    // Quantities of 2, 0 and -1 leave only the first line. When no line is left the array is
    // empty, and the callers send it all the same.
    QJsonArray items;
    for (const TicketOrderLine &line : lines)
        if (line.quantity > 0)
            items.append(line.toJson());
    return items;
}

// Keeps the order and any duplicates of the given ids; an empty list becomes an empty array, not a
// missing field.
QJsonArray idList(const QList<qint64> &ids) {
    QJsonArray list;
    for (qint64 id : ids)
        list.append(id);
    return list;
}

// Used by both saleContent and sellTickets, so a field added here changes the key's content and
// the sent body together. Building either one by hand would let the key stand for a different sale
// from the one sent.
QJsonObject ticketSaleBody(const QList<TicketOrderLine> &lines, const QString &name, const QString &phone,
                           std::optional<Cents> paid) {
    QJsonObject body{
        {QStringLiteral("items"), orderItems(lines)},
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), phone},
    };
    // An absent value and a zero mean different things: without the field the buyer pays the whole
    // amount, while a given zero is sent as a zero.
    if (paid)
        body.insert(QStringLiteral("paid"), paid->toJson());
    return body;
}

// The one body for markSoldContent and markTicketsSold, which must agree on it for the client key
// to match the request.
QJsonObject markSoldBody(const QList<qint64> &ticketIds, const QString &name, const QString &phone) {
    return QJsonObject{
        {QStringLiteral("ticketIds"), idList(ticketIds)},
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), phone},
    };
}

// Shared by paymentContent and collectOnTickets for the same reason as the sale bodies: key and
// request must describe one payment.
QJsonObject ticketPaymentBody(const QList<qint64> &ticketIds, Cents amount) {
    return QJsonObject{{QStringLiteral("amount"), amount.toJson()}, {QStringLiteral("ticketIds"), idList(ticketIds)}};
}

// The "tickets" of an answer with the given success status.
auto ticketsAnswer(int status) {
    // The status is captured by value because the reader runs after this function has returned.
    // Calls that make or assign tickets pass 201, those that change tickets already made pass 200.
    return [status](const ApiAnswer &a) { return a.expect(status).list<Ticket>("tickets"); };
}

// An event's tickets, read a piece at a time.
QList<Ticket> readTickets(const ApiAnswer &a) {
    // The list is under "items" here, unlike the "tickets" of the answers read by ticketsAnswer.
    return recordsOfAnswer<Ticket>(a, 200, "items", AbsentList::ReadsEmpty);
}
} // namespace

// ---- Events, products and the assistant's draft ------------------------------------------

CallHandle TicketsApi::ticketEvents(QObject *ctx, Callback<QList<TicketEvent>> cb) {
    return m_api.send<QList<TicketEvent>>(ApiRequest::cachedGet(QStringLiteral("/api/ticket-events")), ctx, std::move(cb),
                                          [](const ApiAnswer &a) { return a.expect(200).list<TicketEvent>("items"); });
}

CallHandle TicketsApi::saveTicketEvent(const TicketEventForm &f, QObject *ctx, Callback<TicketEvent> cb) {
    // The same full body serves a new event and a change, so the form must hold the event's
    // current values for whatever the user left alone. A missing day goes out as an empty string
    // rather than being left out.
    const QJsonObject body{
        {QStringLiteral("name"), f.name},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("kind"), f.kind},
        {QStringLiteral("heldOn"), f.heldOn ? dayText(*f.heldOn) : QString()},
        {QStringLiteral("heldAtText"), f.heldAtText},
        {QStringLiteral("location"), f.location},
        {QStringLiteral("organiser"), f.organiser},
        {QStringLiteral("notes"), f.notes},
        {QStringLiteral("status"), f.status},
    };
    // The id alone decides: with one, PATCH on that event's path; without one, POST on the
    // collection.
    ApiRequest req = f.id ? ApiRequest::patch(eventPath(*f.id), body)
                          : ApiRequest::post(QStringLiteral("/api/ticket-events"), body);
    return m_api.send<TicketEvent>(std::move(req), ctx, std::move(cb), readEvent);
}

CallHandle TicketsApi::deleteTicketEvent(qint64 id, bool force, QObject *ctx, Callback<void> cb) {
    ApiQuery query;
    // Without force the parameter is absent, not 0; with it the request for event 7 ends in
    // /7?force=1.
    if (force)
        query.append({QStringLiteral("force"), QStringLiteral("1")});
    // The answer's body is not used; expect is called for its status check alone.
    return m_api.send<void>(ApiRequest::del(eventPath(id)).withQuery(std::move(query)), ctx, std::move(cb),
                            [](const ApiAnswer &a) { a.expect(200); });
}

CallHandle TicketsApi::saveTicketProduct(qint64 eventId, const TicketProductForm &f, QObject *ctx,
                                         Callback<TicketEvent> cb) {
    // Price and cost travel as text with two decimals, so 1250 hundredths become "12.50" and no
    // floating point is involved. A product without a parent sends an explicit null, on a change
    // as well as on creation.
    const QJsonObject body{
        {QStringLiteral("parentId"), f.parentId ? QJsonValue(*f.parentId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("name"), f.name},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("price"), f.price.fixedText()},
        {QStringLiteral("cost"), f.cost.fixedText()},
        {QStringLiteral("quantity"), f.quantity},
        {QStringLiteral("kind"), f.kind},
    };
    const QString products = eventPath(eventId) + QStringLiteral("/products");
    // As with events, a product id means a PATCH on that product and none means a POST on the
    // event's product list.
    ApiRequest req = f.productId ? ApiRequest::patch(products + QStringLiteral("/%1").arg(*f.productId), body)
                                 : ApiRequest::post(products, body);
    return m_api.send<TicketEvent>(std::move(req), ctx, std::move(cb), readEvent);
}

CallHandle TicketsApi::deleteTicketProduct(qint64 eventId, qint64 productId, QObject *ctx, Callback<TicketEvent> cb) {
    return m_api.send<TicketEvent>(ApiRequest::del(eventPath(eventId) + QStringLiteral("/products/%1").arg(productId)),
                                   ctx, std::move(cb),
                                   [](const ApiAnswer &a) { return TicketEvent::fromJson(a.expect(200)); });
}

CallHandle TicketsApi::draftTicketEvent(const QString &brief, QObject *ctx, Callback<TicketEventDraft> cb) {
    // Gives the draft to the callback and stores nothing through this class; keeping it takes
    // separate calls to saveTicketEvent and saveTicketProduct. The request sets the assistant's
    // own timeout.
    return m_api.send<TicketEventDraft>(
        ApiRequest::post(QStringLiteral("/api/ai/ticket-event"), {{QStringLiteral("brief"), brief}})
            .withTimeout(kAssistantTimeout),
        ctx, std::move(cb), [](const ApiAnswer &a) { return TicketEventDraft::fromJson(a.expect(200)); });
}

// ---- Tickets ------------------------------------------------------------------------------

CallHandle TicketsApi::ticketsFor(qint64 eventId, QObject *ctx, Callback<QList<Ticket>> cb) {
    return m_api.sendList<QList<Ticket>>(ApiRequest::cachedGet(ticketsPath(eventId)), ctx, std::move(cb), readTickets);
}

CallHandle TicketsApi::ticketsFor(qint64 eventId, QObject *ctx, std::function<void(QList<Ticket>)> first,
                                  Callback<QList<Ticket>> cb) {
    // The head must name the same list as readTickets, "items", since both look into the same
    // answer: `first` gets its opening records and the callback the whole.
    return m_api.sendList<QList<Ticket>>(ApiRequest::cachedGet(ticketsPath(eventId)), ctx,
                                         ListHead<Ticket>{"items", kListHead, std::move(first)}, std::move(cb),
                                         readTickets);
}

CallHandle TicketsApi::printTicketSheet(qint64 eventId, qint64 productId, QObject *ctx, Callback<QList<Ticket>> cb) {
    // Answers with the tickets of the sheet, under 201 like a sale.
    return m_api.send<QList<Ticket>>(
        ApiRequest::post(ticketsPath(eventId, "print-sheet"), {{QStringLiteral("productId"), productId}}), ctx,
        std::move(cb), ticketsAnswer(201));
}

QByteArray TicketsApi::saleContent(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &name,
                                   const QString &phone, std::optional<Cents> paid) {
    // Sends nothing. Call it with the very values later given to sellTickets, as a different name,
    // phone or line order gives different content.
    return endpoint::requestContent(ticketsPath(eventId), ticketSaleBody(lines, name, phone, paid));
}

CallHandle TicketsApi::sellTickets(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &name,
                                   const QString &phone, std::optional<Cents> paid, const QString &clientKey,
                                   QObject *ctx, Callback<QList<Ticket>> cb) {
    // The key is attached to the request and is no field of the body, so the body stays equal to
    // the one saleContent describes.
    return m_api.send<QList<Ticket>>(
        ApiRequest::post(ticketsPath(eventId), ticketSaleBody(lines, name, phone, paid)).withIdempotencyKey(clientKey),
        ctx, std::move(cb), ticketsAnswer(201));
}

CallHandle TicketsApi::assignTickets(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &sellerName,
                                     const QString &sellerPhone, const std::optional<QString> &paysTo, QObject *ctx,
                                     Callback<QList<Ticket>> cb) {
    // Names a seller where a sale names a buyer, and has no paid amount.
    QJsonObject body{
        {QStringLiteral("items"), orderItems(lines)},
        {QStringLiteral("sellerName"), sellerName},
        {QStringLiteral("sellerPhone"), sellerPhone},
    };
    // Left out only when unset; an empty string that is set is still sent.
    if (paysTo)
        body.insert(QStringLiteral("paysTo"), *paysTo);
    return m_api.send<QList<Ticket>>(ApiRequest::post(ticketsPath(eventId, "assign"), body), ctx, std::move(cb),
                                     ticketsAnswer(201));
}

QByteArray TicketsApi::markSoldContent(qint64 eventId, const QList<qint64> &ticketIds, const QString &name,
                                       const QString &phone) {
    return endpoint::requestContent(ticketsPath(eventId, "mark-sold"), markSoldBody(ticketIds, name, phone));
}

CallHandle TicketsApi::markTicketsSold(qint64 eventId, const QList<qint64> &ticketIds, const QString &name,
                                       const QString &phone, const QString &clientKey, QObject *ctx,
                                       Callback<QList<Ticket>> cb) {
    // Expects 200 where sellTickets expects 201: the tickets exist already and are named by id,
    // not ordered by line.
    return m_api.send<QList<Ticket>>(
        ApiRequest::post(ticketsPath(eventId, "mark-sold"), markSoldBody(ticketIds, name, phone))
            .withIdempotencyKey(clientKey),
        ctx, std::move(cb), ticketsAnswer(200));
}

QByteArray TicketsApi::paymentContent(qint64 eventId, const QList<qint64> &ticketIds, Cents amount) {
    return endpoint::requestContent(ticketsPath(eventId, "payment"), ticketPaymentBody(ticketIds, amount));
}

CallHandle TicketsApi::collectOnTickets(qint64 eventId, const QList<qint64> &ticketIds, Cents amount,
                                        const QString &clientKey, QObject *ctx, Callback<QList<Ticket>> cb) {
    return m_api.send<QList<Ticket>>(
        ApiRequest::post(ticketsPath(eventId, "payment"), ticketPaymentBody(ticketIds, amount)).withIdempotencyKey(clientKey),
        ctx, std::move(cb), ticketsAnswer(200));
}

CallHandle TicketsApi::emailTickets(qint64 eventId, const QList<qint64> &ticketIds, const QString &address,
                                    QObject *ctx, Callback<void> cb) {
    // The ids choose which of the event's tickets go to the one address.
    const QJsonObject body{{QStringLiteral("to"), address}, {QStringLiteral("ticketIds"), idList(ticketIds)}};
    return m_api.send<void>(ApiRequest::post(ticketsPath(eventId, "email"), body).withTimeout(kAssistantTimeout), ctx,
                            std::move(cb), [](const ApiAnswer &a) { a.expect(200); });
}

CallHandle TicketsApi::redeemTicket(qint64 eventId, const std::optional<QString> &code, std::optional<qint64> number,
                                    QObject *ctx, Callback<TicketScan> cb) {
    // Code and number are independent: both are sent if both are given, and with neither the body
    // is an empty object. The caller should give at least one.
    QJsonObject body;
    if (code)
        body.insert(QStringLiteral("code"), *code);
    if (number)
        body.insert(QStringLiteral("number"), *number);
    // A refused ticket (404, 409...) is an answer for the door, not a failure.
    return m_api.send<TicketScan>(ApiRequest::post(ticketsPath(eventId, "redeem"), body), ctx, std::move(cb),
                                  [](const ApiAnswer &a) {
                                      if (a.status() >= 500)
                                          throw a.failure();
                                      // Only the body is passed on, not the status, so an accepted
                                      // and a refused ticket take the same path and the scan's own
                                      // fields tell them apart.
                                      return TicketScan::fromJson(a.json());
                                  });
}

// The draw hangs off the event's path, not its tickets path, and is limited to one product by the
// id in the body. The winning ticket is read from the "winner" object, which the answer must
// contain.
CallHandle TicketsApi::drawWinner(qint64 eventId, qint64 productId, QObject *ctx, Callback<Ticket> cb) {
    return m_api.send<Ticket>(
        ApiRequest::post(eventPath(eventId) + QStringLiteral("/draw"), {{QStringLiteral("productId"), productId}}), ctx,
        std::move(cb), [](const ApiAnswer &a) { return Ticket::fromJson(a.expect(200).requiredObject("winner")); });
}
