#pragma once

// The rows an order of tickets writes and the desk reads back: numbered
// tickets made and priced with their extras, the sales they go out under,
// their payments, the money entries those sales made, and the raffle's draw.
// Every statement runs in the caller's transaction.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace standin {

class Db;

namespace tickets {

// A ticket of an event as the desk weighs it.
struct EventTicket {
    qint64 id = 0;
    qint64 number = 0;
    QString code;
    QString status;
    qint64 priceCents = 0;
    qint64 paidCents = 0;
    std::optional<qint64> saleId;
};
// None when the ticket is not one of the event's.
std::optional<EventTicket> eventTicket(Db &db, qint64 eventId, qint64 ticketId);

// The plate's made, unsold tickets, lowest numbers first, at most `limit`.
std::vector<qint64> availableTicketIds(Db &db, qint64 productId, qint64 limit);
// The plate's sold or redeemed tickets, by number.
std::vector<qint64> soldTicketIds(Db &db, qint64 productId);
// A sale's tickets, by number.
std::vector<qint64> ticketsOfSale(Db &db, qint64 saleId);
// The event's ticket with that code, or with that number.
std::optional<qint64> ticketIdByCode(Db &db, qint64 bookId, qint64 eventId, const QString &code);
std::optional<qint64> ticketIdByNumber(Db &db, qint64 bookId, qint64 eventId, qint64 number);
// The code of the book's event's ticket.
std::optional<QString> ticketCode(Db &db, qint64 bookId, qint64 eventId, qint64 ticketId);

// The number the event's next new ticket takes (1 for the first).
qint64 nextTicketNumber(Db &db, qint64 eventId);
// The sequence goes on from `next`, never back.
void raiseNextTicketNumber(Db &db, qint64 eventId, qint64 next);

struct NewTicket {
    qint64 bookId = 0;
    qint64 eventId = 0;
    qint64 productId = 0;
    qint64 number = 0;
    QString code;
    qint64 priceCents = 0;
    QString createdAt;
};
// A made ticket, unsold and unpaid; its id.
qint64 insertTicket(Db &db, const NewTicket &ticket);

struct TicketExtra {
    qint64 productId = 0;
    qint64 quantity = 0;
    qint64 priceCents = 0; // each
};
// The ticket holds these extras in place of any it held, at this price; a
// null `what` when it holds only its plate.
void priceTicket(Db &db, qint64 ticketId, qint64 priceCents, const QVariant &what,
                 const std::vector<TicketExtra> &extras);

struct TicketSaleRow {
    qint64 bookId = 0;
    qint64 eventId = 0;
    QString holderName;
    QString holderPhone;
    QString soldBy;
    qint64 totalCents = 0;
    qint64 createdBy = 0;
    QString createdAt;
};
qint64 insertTicketSale(Db &db, const TicketSaleRow &sale);
void setTicketSaleTotal(Db &db, qint64 saleId, qint64 totalCents);

// Who a ticket is sold to; a null name or phone when none was given.
struct TicketBuyer {
    QVariant name;
    QVariant phone;
    qint64 saleId = 0;
    QString soldBy;
    QString soldAt;
};
// Issued to the buyer; paid in full, or left at what it had paid.
void markTicketSold(Db &db, qint64 ticketId, const TicketBuyer &buyer, bool paidInFull);
void setTicketPaid(Db &db, qint64 ticketId, qint64 paidCents);
void addTicketPayment(Db &db, qint64 ticketId, qint64 cents);

struct TicketSeller {
    QVariant name;
    QVariant phone;
    QVariant paysTo;
};
// With the seller, nothing paid.
void handTicketToSeller(Db &db, qint64 ticketId, const TicketSeller &seller);

// The ledger entry holds the sale's money.
void linkSaleEntry(Db &db, qint64 bookId, qint64 saleId, qint64 entryId);
// The entry is money of tickets sold.
bool isTicketMoneyEntry(Db &db, qint64 bookId, qint64 entryId);

// The drawn ticket's number and holder go on its prize and its event.
void recordWinner(Db &db, qint64 eventId, qint64 productId, qint64 ticketId, const QString &drawnAt);

// The user's name as a sale records who sold: first and last name, else the e-mail.
QString userName(Db &db, qint64 userId);

} // namespace tickets
} // namespace standin
