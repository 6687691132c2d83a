// The tickets' rows as orders and the desk write them.

#include "tickets/ticket_order_store.h"

#include "core/db.h"
#include "tickets/ticket_store.h"

namespace standin::tickets {

namespace {

// Gathers the id column of each row in the order the query returns them, so the ORDER BY in the
// callers' SQL decides the order of the list. No rows gives an empty vector.
std::vector<qint64> ticketIds(Db &db, std::string_view sql, const QVariantList &params) {
    std::vector<qint64> ids;
    for (const DbRow &r : db.query(sql, params))
        ids.push_back(r.integer("id"));
    return ids;
}

// Keeps "no such ticket" apart from an id by returning nullopt when the query finds no row.
std::optional<qint64> firstTicketId(Db &db, std::string_view sql, const QVariantList &params) {
    const auto r = db.queryOne(sql, params);
    return r ? std::optional<qint64>(r->integer("id")) : std::nullopt;
}

} // namespace

// The event id is part of the WHERE clause, so a ticket id that belongs to another event comes
// back as nullopt, just like one that does not exist.
std::optional<EventTicket> eventTicket(Db &db, qint64 eventId, qint64 ticketId) {
    const auto r = db.queryOne("SELECT id, number, code, status, price_cents, paid_cents, sale_id FROM tickets "
                               "WHERE id = ? AND event_id = ?",
                               {ticketId, eventId});
    if (!r)
        return std::nullopt;
    // The values are listed in the order of EventTicket's fields, so a change to one needs the
    // same change to the other. A null sale_id stays nullopt rather than turning into a sale
    // numbered 0.
    return EventTicket{r->integer("id"),
                       r->integer("number"),
                       r->text("code"),
                       r->text("status"),
                       r->integer("price_cents"),
                       r->integer("paid_cents"),
                       r->isNull("sale_id") ? std::nullopt : std::optional<qint64>(r->integer("sale_id"))};
}

// May return fewer ids than limit; issue() compares the count with what the line needs and decides
// whether to make more. Only status kAvailable matches, so a ticket drops out of this list once it
// is sold or handed to a seller.
std::vector<qint64> availableTicketIds(Db &db, qint64 productId, qint64 limit) {
    return ticketIds(db, "SELECT id FROM tickets WHERE product_id = ? AND status = ? ORDER BY number LIMIT ?",
                     {productId, QString::fromLatin1(kAvailable), limit});
}

// Tickets in status kAssigned are left out: being with a seller does not count as sold here.
std::vector<qint64> soldTicketIds(Db &db, qint64 productId) {
    return ticketIds(db, "SELECT id FROM tickets WHERE product_id = ? AND status IN (?, ?) ORDER BY number",
                     {productId, QString::fromLatin1(kIssued), QString::fromLatin1(kRedeemed)});
}

std::vector<qint64> ticketsOfSale(Db &db, qint64 saleId) {
    return ticketIds(db, "SELECT id FROM tickets WHERE sale_id = ? ORDER BY number", {saleId});
}

// The lookup needs code, event and book to match together, with bookId compared against
// issue_to_track_id. A code typed at another event finds nothing.
std::optional<qint64> ticketIdByCode(Db &db, qint64 bookId, qint64 eventId, const QString &code) {
    return firstTicketId(db, "SELECT id FROM tickets WHERE code = ? AND event_id = ? AND issue_to_track_id = ?",
                         {code, eventId, bookId});
}

std::optional<qint64> ticketIdByNumber(Db &db, qint64 bookId, qint64 eventId, qint64 number) {
    return firstTicketId(db, "SELECT id FROM tickets WHERE number = ? AND event_id = ? AND issue_to_track_id = ?",
                         {number, eventId, bookId});
}

std::optional<QString> ticketCode(Db &db, qint64 bookId, qint64 eventId, qint64 ticketId) {
    const auto r = db.queryOne("SELECT code FROM tickets WHERE id = ? AND event_id = ? AND issue_to_track_id = ?",
                               {ticketId, eventId, bookId});
    return r ? std::optional<QString>(r->text("code")) : std::nullopt;
}

// Reading the number does not reserve it. The caller counts on from it and must store the result
// with raiseNextTicketNumber in the same transaction.
qint64 nextTicketNumber(Db &db, qint64 eventId) {
    return db.scalar("SELECT next_number FROM ticket_events WHERE id = ?", {eventId}, 1);
}

void raiseNextTicketNumber(Db &db, qint64 eventId, qint64 next) {
    // MAX keeps the sequence from going back: with 12 stored, passing 9 leaves 12, and passing 15
    // stores 15.
    db.exec("UPDATE ticket_events SET next_number = MAX(next_number, ?) WHERE id = ?", {next, eventId});
}

// A new row starts as kAvailable with paid_cents fixed at 0 in the SQL, so the bound values skip
// that column and go straight from the price to created_at.
qint64 insertTicket(Db &db, const NewTicket &t) {
    return db.insert("INSERT INTO tickets (issue_to_track_id, event_id, product_id, number, code, status, "
                     "price_cents, paid_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
                     {t.bookId, t.eventId, t.productId, t.number, t.code, QString::fromLatin1(kAvailable), t.priceCents,
                      t.createdAt});
}

void priceTicket(Db &db, qint64 ticketId, qint64 priceCents, const QVariant &what,
                 const std::vector<TicketExtra> &extras) {
    // The old extras go first, so pricing a ticket a second time replaces its extras instead of
    // adding to them.
    db.exec("DELETE FROM ticket_extras WHERE ticket_id = ?", {ticketId});
    for (const TicketExtra &x : extras)
        db.exec("INSERT INTO ticket_extras (ticket_id, product_id, qty, price_cents) VALUES (?, ?, ?, ?)",
                {ticketId, x.productId, x.quantity, x.priceCents});
    // This price is for the whole ticket with its extras, while each ticket_extras row keeps the
    // price of one unit. The total is taken as given and not worked out from the rows.
    db.exec("UPDATE tickets SET price_cents = ?, what = ? WHERE id = ?", {priceCents, what, ticketId});
}

qint64 insertTicketSale(Db &db, const TicketSaleRow &s) {
    return db.insert("INSERT INTO ticket_sales (issue_to_track_id, event_id, holder_name, holder_phone, sold_by, "
                     "total_cents, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {s.bookId, s.eventId, s.holderName, s.holderPhone, s.soldBy, s.totalCents, s.createdBy, s.createdAt});
}

// Needed apart from insertTicketSale because tickets carry the sale's id, so the sale row exists
// before their prices are added up.
void setTicketSaleTotal(Db &db, qint64 saleId, qint64 totalCents) {
    db.exec("UPDATE ticket_sales SET total_cents = ? WHERE id = ?", {totalCents, saleId});
}

void markTicketSold(Db &db, qint64 ticketId, const TicketBuyer &b, bool paidInFull) {
    // Both statements bind this one list by position, so their placeholders must keep the same
    // order, with the ticket id last.
    const QVariantList values{QString::fromLatin1(kIssued), b.name, b.phone, b.saleId, b.soldBy, b.soldAt, ticketId};
    // Paid in full copies the price already in the row, so priceTicket has to run before this.
    // Otherwise paid_cents is left untouched.
    if (paidInFull)
        db.exec("UPDATE tickets SET status = ?, holder_name = ?, holder_phone = ?, sale_id = ?, sold_by = ?, "
                "sold_at = ?, paid_cents = price_cents WHERE id = ?",
                values);
    else
        db.exec("UPDATE tickets SET status = ?, holder_name = ?, holder_phone = ?, sale_id = ?, sold_by = ?, "
                "sold_at = ? WHERE id = ?",
                values);
}

// Replaces the amount paid, where addTicketPayment adds to it. Neither compares the result with
// the ticket's price, so limits are up to the caller.
void setTicketPaid(Db &db, qint64 ticketId, qint64 paidCents) {
    db.exec("UPDATE tickets SET paid_cents = ? WHERE id = ?", {paidCents, ticketId});
}

void addTicketPayment(Db &db, qint64 ticketId, qint64 cents) {
    db.exec("UPDATE tickets SET paid_cents = paid_cents + ? WHERE id = ?", {cents, ticketId});
}

// Moving the status to kAssigned also takes the ticket out of availableTicketIds, so a later line
// or order does not pick it again.
void handTicketToSeller(Db &db, qint64 ticketId, const TicketSeller &s) {
    db.exec("UPDATE tickets SET status = ?, seller_name = ?, seller_phone = ?, seller_pays_to = ?, "
            "paid_cents = 0 WHERE id = ?",
            {QString::fromLatin1(kAssigned), s.name, s.phone, s.paysTo, ticketId});
}

// Links one entry to one sale; money that covers several sales takes one row for each.
void linkSaleEntry(Db &db, qint64 bookId, qint64 saleId, qint64 entryId) {
    db.exec("INSERT INTO ticket_sale_entries (issue_to_track_id, sale_id, entry_id) VALUES (?, ?, ?)",
            {bookId, saleId, entryId});
}

bool isTicketMoneyEntry(Db &db, qint64 bookId, qint64 entryId) {
    // An entry may be linked to several sales, so any count above zero means yes.
    return db.scalar("SELECT COUNT(*) FROM ticket_sale_entries WHERE entry_id = ? AND issue_to_track_id = ?",
                     {entryId, bookId}) != 0;
}

void recordWinner(Db &db, qint64 eventId, qint64 productId, qint64 ticketId, const QString &drawnAt) {
    const auto t = db.queryOne("SELECT number, holder_name FROM tickets WHERE id = ?", {ticketId});
    // A ticket without a holder name stores a null winner, not an empty one.
    const QVariant holder = t->isNull("holder_name") ? QVariant() : QVariant(t->text("holder_name"));
    db.exec("UPDATE ticket_products SET winning_number = ?, winner = ? WHERE id = ?",
            {t->integer("number"), holder, productId});
    db.exec("UPDATE ticket_events SET winning_number = ?, winning_holder = ?, drawn_at = ? WHERE id = ?",
            {t->integer("number"), holder, drawnAt, eventId});
}

QString userName(Db &db, qint64 userId) {
    const auto r = db.queryOne("SELECT first_name, last_name, email FROM users WHERE id = ?", {userId});
    if (!r)
        return {};
    // The outer trim removes the joining space when one part is missing: "Ana" with no last name
    // gives "Ana", and two blank names give an empty string, which falls back to the e-mail. An
    // unknown user gives an empty string.
    const QString name = (r->text("first_name").trimmed() + QLatin1Char(' ') + r->text("last_name").trimmed()).trimmed();
    return name.isEmpty() ? r->text("email") : name;
}

} // namespace standin::tickets
