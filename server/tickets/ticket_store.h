#pragma once

// What the ticket routes share: the tables, an event with its products and
// their figures as stored (money in integer cents), the records the app
// reads, and the saving that the routes and the demo data both go through.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <string>

#include <optional>
#include <vector>

namespace standin {

class ApiRequest;
class Db;
class DbRow;
class JsonText;
struct AreaSchema;
class JsonBody;
class ServerContext;

namespace tickets {

// The area's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// Ticket states, as the app compares them.
inline constexpr const char *kAvailable = "available"; // made, not sold
inline constexpr const char *kAssigned = "assigned";   // handed to a seller
inline constexpr const char *kIssued = "issued";       // sold
inline constexpr const char *kRedeemed = "redeemed";   // handed over or let in

// Every product with a quantity gets that many numbered tickets, made and
// answered in one call under the database's one lock: ten thousand (a
// four-digit raffle) is made in about a second, where a hundred thousand held
// every other account up for many seconds. No product is made or raised past
// it; one stored with more before keeps its quantity.
inline constexpr qint64 kMaxNumbered = 10'000;

// The kind the form sends becomes the format every screen reads.
QString formatOfKind(const QString &kind);

struct Product {
    qint64 id = 0;
    qint64 eventId = 0;
    QString kind = QStringLiteral("plato"); // "plato" or "extra"
    QString name;
    qint64 priceCents = 0;
    qint64 costCents = 0;
    qint64 quantity = 0; // 0: no limit
    std::optional<qint64> parentId;
    std::optional<qint64> winningNumber;
    QString winner;
    // Figures. A plate counts its tickets; an extra the units riding on them.
    qint64 printed = 0;  // tickets made for it, whatever their state
    qint64 sold = 0;     // sold or redeemed
    qint64 assigned = 0; // with sellers
    qint64 redeemed = 0;

    bool isPlate() const { return kind != QLatin1String("extra"); }
    bool limited() const { return quantity >= 1; }
    // How many more may be sold or handed out; only for a limited product.
    qint64 remaining() const { return std::max<qint64>(0, quantity - sold - assigned); }
};

struct Event {
    qint64 id = 0;
    qint64 bookId = 0;
    QString name;
    std::optional<QString> kind;
    QString format = QStringLiteral("consumo");
    QString heldOn; // "yyyy-MM-dd", empty when none
    QString heldAtText;
    QString location;
    QString organiser;
    QString notes;
    QString status = QStringLiteral("draft");
    std::optional<qint64> winningNumber;
    QString winningHolder;
    QString drawnAt;
    std::vector<Product> products;

    bool isRaffle() const { return format == QLatin1String("rifa"); }
    // Plates' tickets only: extras are never tickets.
    qint64 onOffer() const;
    qint64 sold() const;
    qint64 redeemed() const;
    const Product *product(qint64 productId) const;
};

// Whether an event's products come with the figures counted over its
// tickets, or as stored alone (figures 0): counting goes through every ticket
// of the event, ten thousand for a raffle, where a sale at the board or the
// list's own check needs none of them.
enum class Figures { Counted, Skipped };
// 404 "not_found" unless the event is the book's.
Event eventOf(Db &db, qint64 bookId, qint64 eventId, Figures figures = Figures::Counted);
std::optional<Event> findEvent(Db &db, qint64 bookId, qint64 eventId, Figures figures = Figures::Counted);
// Every event of the book, oldest first, with products and figures read in
// a few queries over the whole book.
std::vector<Event> eventsOf(Db &db, qint64 bookId);

// What an event's record needs of its book.
struct BookSide {
    QString currency;
    QStringList howToPay; // one line per payment method
};
BookSide bookSide(Db &db, qint64 bookId);

QJsonObject eventJson(const Event &event, const BookSide &book);

// The fields of an event as the form sends them.
struct EventInput {
    QString name;
    QString kind;
    QString heldOn;
    QString heldAtText;
    QString location;
    QString organiser;
    QString notes;
    QString status = QStringLiteral("draft");
};
// A body read over the stored event (a PATCH keeps what it does not name;
// none when creating), checked: 422 "name_required", "date_required",
// "time_required", "time_backwards", "invalid_field" for a status that is
// none of the four; 400 "invalid_field" for a kind other than "comida",
// "rifa" and "entrada", unless it is the stored event's own.
EventInput eventInput(const ApiRequest &rq, const JsonBody &body, const std::optional<EventInput> &stored);
EventInput inputOf(const Event &event);
// Creates (no id) or updates the event; returns its id.
qint64 saveEvent(ServerContext &ctx, qint64 bookId, qint64 userId, std::optional<qint64> eventId,
                 const EventInput &input);

struct ProductInput {
    QString kind = QStringLiteral("plato");
    QString name;
    qint64 priceCents = 0;
    qint64 costCents = 0;
    qint64 quantity = 0;
    std::optional<qint64> parentId;
};
ProductInput productInput(const ApiRequest &rq, const JsonBody &body);
// Creates (no id) or updates a product of the event; checks the parent and
// the limit against what is sold and handed out. Returns the product's id.
qint64 saveProduct(ServerContext &ctx, const ApiRequest *rq, qint64 bookId, qint64 eventId,
                   std::optional<qint64> productId, const ProductInput &input);

// Makes the missing numbered tickets of a limited plate, numbered on from the
// event's sequence; an extra or an unlimited plate makes none. Returns the
// new tickets' ids.
std::vector<qint64> printSheet(ServerContext &ctx, qint64 bookId, qint64 eventId, qint64 productId);

// How ticketsWhere() orders the tickets: by number, or by purchase (a
// product's tickets of one sale, or a ticket without one, side by side),
// each product's newest purchase first and its tickets highest number first.
// AsGiven: the params are the tickets' ids, in the order to write them.
enum class TicketOrder { ByNumber, ByPurchase, AsGiven };
// The ticket records that pass `where` (SQL on the tickets as "t", its
// values bound), in that order, read in two queries however many there are:
// written as a JSON array, or as objects to answer later.
void writeTicketsWhere(JsonText &out, Db &db, const std::string &where, const QVariantList &params,
                       TicketOrder order = TicketOrder::ByNumber);
std::vector<QJsonObject> ticketsWhere(Db &db, const std::string &where, const QVariantList &params,
                                      TicketOrder order = TicketOrder::ByNumber);
// The event's ticket records, by purchase, as a JSON array.
void writeEventTickets(JsonText &out, Db &db, qint64 eventId);
// 404 "not_found" when there is no such ticket.
QJsonObject ticketJson(Db &db, qint64 ticketId);
// {"tickets": [...]}, in the order of the ids given.
JsonText ticketsAnswer(Db &db, const std::vector<qint64> &ids);

// Removes the event, its tickets, their sales and the ledger entries those
// sales made. Without force, refused (409) once anything is sold.
void deleteEvent(ServerContext &ctx, const ApiRequest &rq, qint64 bookId, qint64 eventId, bool force);

// A product nothing was sold or handed out of goes, with its unsold numbers
// and the extras that go only with it.
void deleteUnsoldProduct(Db &db, qint64 eventId, qint64 productId);

// What a ticket's picture shows: code, number, what, holder_name,
// seller_name, price_cents, product, event, held_on, held_at_text, location
// and the book's currency; the ticket found by its id or by its code.
enum class TicketKey { Id, Code };
std::optional<DbRow> pictureRow(Db &db, TicketKey key, const QVariant &value);

// Lets a sold ticket in: one conditional update, from "issued" to
// "redeemed" with its time, only while it is still issued. Whether it was.
bool redeemIssued(Db &db, qint64 ticketId, const QString &nowText);

// Times of day in the hours text: "HH:MM" with 0..23 and 0..59; the start
// and the end split at "-".
std::optional<int> minuteOfDay(const QString &text);

} // namespace tickets
} // namespace standin
