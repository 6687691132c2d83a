// Ticketed events of a book: the list, saving and deleting an event, its
// products, and making the numbered tickets of a plate.

#include "core/api_router.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/voice.h"
#include "tickets/ticket_order_store.h"
#include "tickets/ticket_store.h"

#include <QJsonArray>

namespace standin {

using namespace tickets;

namespace {

// Reads the event back from the tables instead of echoing the input, so a reply after a write
// carries the stored values and freshly counted figures. An id that is not one of the book's
// events ends in a 404 here.
void answerEvent(ApiRequest &rq, ApiReply &rp, qint64 eventId, int status = 200) {
    Db &db = rq.ctx().db();
    rp.json(eventJson(eventOf(db, rq.bookId(), eventId), bookSide(db, rq.bookId())), status);
}

void listEvents(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonArray items;
    {
        // Held over both reads, so the currency, payment methods and events come from one state of
        // the tables; released before the reply is written.
        const auto lock = db.lock();
        const BookSide book = bookSide(db, rq.bookId());
        for (const Event &e : eventsOf(db, rq.bookId()))
            items.append(eventJson(e, book));
    }
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void createEvent(ApiRequest &rq, ApiReply &rp) {
    const EventInput in = eventInput(rq, rq.body(), std::nullopt);
    answerEvent(rq, rp, saveEvent(rq.ctx(), rq.bookId(), rq.userId(), std::nullopt, in), 201);
}

void updateEvent(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    const Event event = eventOf(rq.ctx().db(), rq.bookId(), id);
    // The stored event is the base the body is read over: a PATCH naming only the location keeps
    // the name, date and status.
    const EventInput in = eventInput(rq, rq.body(), inputOf(event));
    answerEvent(rq, rp, saveEvent(rq.ctx(), rq.bookId(), rq.userId(), id, in));
}

void removeEvent(ApiRequest &rq, ApiReply &rp) {
    const QString force = rq.query("force").trimmed();
    // Only "1" and "true" count, in lower case: "TRUE", "yes" or no value at all leaves force off,
    // and an event with sales is then refused.
    deleteEvent(rq.ctx(), rq, rq.bookId(), rq.idParam(1), force == QLatin1String("1") || force == QLatin1String("true"));
    rp.json(QJsonObject{{QStringLiteral("ok"), true}});
}

void createProduct(ApiRequest &rq, ApiReply &rp) {
    const qint64 eventId = rq.idParam(1);
    saveProduct(rq.ctx(), &rq, rq.bookId(), eventId, std::nullopt, productInput(rq, rq.body()));
    answerEvent(rq, rp, eventId, 201);
}

void updateProduct(ApiRequest &rq, ApiReply &rp) {
    const qint64 eventId = rq.idParam(1);
    // Unlike an event's PATCH, the stored product is not handed to the reading of the body, so
    // fields left out are not filled in from it there.
    saveProduct(rq.ctx(), &rq, rq.bookId(), eventId, rq.idParam(2), productInput(rq, rq.body()));
    answerEvent(rq, rp, eventId);
}

void deleteProduct(ApiRequest &rq, ApiReply &rp) {
    const qint64 eventId = rq.idParam(1);
    const qint64 productId = rq.idParam(2);
    Db &db = rq.ctx().db();
    // The check and the removal share one transaction, so no sale can slip in between them.
    db.transaction([&] {
        // Needs the counted figures, which are the default: with Figures::Skipped, sold and
        // assigned would be 0 and the check below would let every product go.
        const Event event = eventOf(db, rq.bookId(), eventId);
        const Product *product = event.product(productId);
        if (!product)
            throw ApiError(404, QStringLiteral("not_found"));
        // Printed tickets alone do not block: 50 printed with none sold or assigned may go, a
        // single one with a seller may not. Redeemed ones are already within sold.
        if (product->sold + product->assigned > 0)
            throw ApiError(409, QStringLiteral("product_has_sales"),
                           rq.tr("Ya se vendió o entregó: no se puede eliminar.",
                                 "It has been sold or handed out: it cannot be deleted."));
        // Its unsold numbers and the extras that go only with it go too.
        deleteUnsoldProduct(db, eventId, productId);
    });
    answerEvent(rq, rp, eventId);
}

void printTickets(ApiRequest &rq, ApiReply &rp) {
    const auto productId = rq.body().optInteger(QStringLiteral("productId"));
    // invalid() has to leave by throwing, since productId is dereferenced below.
    if (!productId)
        JsonBody::invalid(QStringLiteral("productId"));
    // Only the new tickets are answered: a plate of 100 with 60 made gives 40, and a repeated call
    // gives an empty list, still with 201.
    const std::vector<qint64> made = printSheet(rq.ctx(), rq.bookId(), rq.idParam(1), *productId);
    rp.jsonText(ticketsAnswer(rq.ctx().db(), made), 201);
}

// Ticket money names no sale of its own: it is known by its entry, and leaves
// the ledger with the event and everything it sold.
std::optional<QString> ticketUndoAdvice(Db &db, const hooks::MadeEntry &entry, const Voice &say) {
    // No advice for entries that are not ticket money.
    if (!isTicketMoneyEntry(db, entry.bookId, entry.id))
        return std::nullopt;
    return say("Este movimiento es el dinero de tickets vendidos: elimina su evento con todo lo vendido para quitarlo.",
               "This entry is the money of tickets sold: delete their event with everything it sold to remove it.");
}

} // namespace

// The numbers given to idParam() in the handlers follow the capture groups of these patterns: 1 is
// the event, 2 the product.
TARVIK_SERVER_AREA(tickets) {
    area.schema(schema());
    ApiRouter &r = area.routes();
    r.get("/api/ticket-events", Access::Member, listEvents);
    r.post("/api/ticket-events", Access::Member, createEvent);
    r.patch(R"(/api/ticket-events/(\d+))", Access::Member, updateEvent);
    r.del(R"(/api/ticket-events/(\d+))", Access::Member, removeEvent);
    r.post(R"(/api/ticket-events/(\d+)/products)", Access::Member, createProduct);
    r.patch(R"(/api/ticket-events/(\d+)/products/(\d+))", Access::Member, updateProduct);
    r.del(R"(/api/ticket-events/(\d+)/products/(\d+))", Access::Member, deleteProduct);
    r.post(R"(/api/ticket-events/(\d+)/tickets/print-sheet)", Access::Member, printTickets);
    hooks::setUndoAdvice(QStringLiteral("tickets"), ticketUndoAdvice);
}

} // namespace standin
