// Ticketed events as stored: events, their products, numbered tickets and
// the figures worked out from them, and the records the app reads.

#include "tickets/ticket_store.h"

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/linked_entries.h"
#include "core/payment_methods.h"
#include "core/security.h"
#include "tickets/ticket_pictures.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <tuple>

namespace standin::tickets {

namespace {

// Numbers run per event, across its products: next_number holds the next free one and UNIQUE
// (event_id, number) backs it. A ticket carries its own price, as an extra does, so a product's
// later price need not reach what was sold. entry_id has no foreign key to the ledger, which is
// why deleteEvent removes those entries itself. Deleting a plate takes its extras along through
// parent_id.
const char *const kTicketsSchema = R"(
CREATE TABLE IF NOT EXISTS ticket_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    kind TEXT,
    format TEXT NOT NULL,
    held_on TEXT NOT NULL DEFAULT '',
    held_at_text TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    organiser TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL,
    winning_number INTEGER,
    winning_holder TEXT,
    drawn_at TEXT,
    next_number INTEGER NOT NULL DEFAULT 1,
    created_by INTEGER,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ticket_events_book ON ticket_events (issue_to_track_id);
CREATE TABLE IF NOT EXISTS ticket_products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    event_id INTEGER NOT NULL REFERENCES ticket_events(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    price_cents INTEGER NOT NULL,
    cost_cents INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    parent_id INTEGER REFERENCES ticket_products(id) ON DELETE CASCADE,
    winning_number INTEGER,
    winner TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ticket_products_event ON ticket_products (event_id);
CREATE TABLE IF NOT EXISTS ticket_sales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    event_id INTEGER NOT NULL REFERENCES ticket_events(id) ON DELETE CASCADE,
    holder_name TEXT NOT NULL DEFAULT '',
    holder_phone TEXT NOT NULL DEFAULT '',
    sold_by TEXT NOT NULL DEFAULT '',
    total_cents INTEGER NOT NULL DEFAULT 0,
    created_by INTEGER,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS ticket_sale_entries (
    id INTEGER PRIMARY KEY,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    sale_id INTEGER NOT NULL REFERENCES ticket_sales(id) ON DELETE CASCADE,
    entry_id INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ticket_sale_entries_sale ON ticket_sale_entries (sale_id);
-- Tickets are taken out by hand, never by a cascade from their event or
-- product, so a book's deletion still finds them to count.
CREATE TABLE IF NOT EXISTS tickets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    event_id INTEGER NOT NULL REFERENCES ticket_events(id),
    product_id INTEGER NOT NULL REFERENCES ticket_products(id),
    number INTEGER NOT NULL,
    code TEXT NOT NULL UNIQUE,
    status TEXT NOT NULL,
    price_cents INTEGER NOT NULL,
    paid_cents INTEGER NOT NULL DEFAULT 0,
    what TEXT,
    holder_name TEXT,
    holder_phone TEXT,
    seller_name TEXT,
    seller_phone TEXT,
    seller_pays_to TEXT,
    sale_id INTEGER REFERENCES ticket_sales(id) ON DELETE SET NULL,
    sold_by TEXT,
    sold_at TEXT,
    redeemed_at TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (event_id, number)
);
CREATE INDEX IF NOT EXISTS tickets_product ON tickets (product_id, status, number);
CREATE INDEX IF NOT EXISTS tickets_book ON tickets (issue_to_track_id);
CREATE TABLE IF NOT EXISTS ticket_extras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ticket_id INTEGER NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES ticket_products(id) ON DELETE CASCADE,
    qty INTEGER NOT NULL,
    price_cents INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ticket_extras_ticket ON ticket_extras (ticket_id);
CREATE INDEX IF NOT EXISTS ticket_extras_product ON ticket_extras (product_id);
)";

constexpr int kMaxEventName = 120;
constexpr int kMaxEventText = 300;
constexpr int kMaxEventNotes = 2000;

// The values eventInput accepts for an event. A ticket's status is a separate set, kAvailable,
// kAssigned, kIssued and kRedeemed.
const QStringList &statuses() {
    static const QStringList list{QStringLiteral("draft"), QStringLiteral("active"), QStringLiteral("done"),
                                  QStringLiteral("cancelled")};
    return list;
}

// Keeps NULL apart from a stored 0, so a product without a plate or a winning number is not
// reported as having number 0.
std::optional<qint64> optInteger(const DbRow &r, const char *column) {
    if (r.isNull(column))
        return std::nullopt;
    return r.integer(column);
}

// Expects a row selected through kProductColumns. The counts printed, sold, assigned and redeemed
// are not columns; fillProducts works them out afterwards.
Product productOf(const DbRow &r) {
    Product p;
    p.id = r.integer("id");
    p.eventId = r.integer("event_id");
    p.kind = r.text("kind");
    p.name = r.text("name");
    p.priceCents = r.integer("price_cents");
    p.costCents = r.integer("cost_cents");
    p.quantity = r.integer("quantity");
    p.parentId = optInteger(r, "parent_id");
    p.winningNumber = optInteger(r, "winning_number");
    p.winner = r.text("winner");
    return p;
}

// Expects a row selected through kEventColumns and leaves the products empty, for findEvent and
// eventsOf to add.
Event eventFrom(const DbRow &r) {
    Event e;
    e.id = r.integer("id");
    e.bookId = r.integer("issue_to_track_id");
    e.name = r.text("name");
    // A NULL kind stays unset rather than becoming an empty text, so eventJson can send it as
    // null.
    if (!r.isNull("kind"))
        e.kind = r.text("kind");
    e.format = r.text("format");
    e.heldOn = r.text("held_on");
    e.heldAtText = r.text("held_at_text");
    e.location = r.text("location");
    e.organiser = r.text("organiser");
    e.notes = r.text("notes");
    e.status = r.text("status");
    e.winningNumber = optInteger(r, "winning_number");
    e.winningHolder = r.text("winning_holder");
    e.drawnAt = r.text("drawn_at");
    return e;
}

const char *const kEventColumns =
    "SELECT id, issue_to_track_id, name, kind, format, held_on, held_at_text, location, organiser, notes, status, "
    "winning_number, winning_holder, drawn_at FROM ticket_events ";
const std::string kProductColumns = "SELECT id, event_id, kind, name, price_cents, cost_cents, quantity, parent_id, "
                                    "winning_number, winner FROM ticket_products";

// Products and figures for the given events, read with one query per table
// over the scope: `column` is "event_id" for one event or
// "issue_to_track_id" for the whole book.
void fillProducts(Db &db, std::vector<Event> &events, const char *column, const QVariant &scope) {
    // The column name is spliced into the SQL, so it has to be a fixed text from the code; the
    // scope's value is bound. The same condition fits ticket_products and tickets because both
    // tables carry the event's id and the book's.
    const std::string where = std::string(" WHERE ") + column + " = ?";
    // Holds pointers into the caller's vector, which must not grow or be reordered while they are
    // in use.
    QHash<qint64, Event *> byId;
    for (Event &e : events)
        byId.insert(e.id, &e);
    QHash<qint64, Product *> products;
    for (const DbRow &r : db.query(kProductColumns + where + " ORDER BY id", {scope}))
        if (Event *e = byId.value(r.integer("event_id")))
            e->products.push_back(productOf(r));
    // Pointers to the products are taken only after the last one is appended. push_back may move a
    // vector's elements, so a pointer saved in the loop above could be left dangling.
    for (Event &e : events)
        for (Product &p : e.products)
            products.insert(p.id, &p);

    // Adds one status group to a product's figures. The figures overlap, since a redeemed ticket
    // was sold too: groups of 10 issued, 4 redeemed, 3 assigned and 5 available give sold 14,
    // redeemed 4, assigned 3 and printed 22. Extras pass false for printed because they have no
    // numbered tickets of their own.
    auto count = [](Product &p, const QString &status, qint64 n, bool printed) {
        if (printed)
            p.printed += n;
        if (status == QLatin1String(kIssued) || status == QLatin1String(kRedeemed))
            p.sold += n;
        if (status == QLatin1String(kRedeemed))
            p.redeemed += n;
        if (status == QLatin1String(kAssigned))
            p.assigned += n;
    };
    // The database does the counting, so this yields one row per product and status however many
    // tickets there are. Rows of a product that is not in the map are skipped.
    for (const DbRow &r : db.query(
             "SELECT product_id, status, COUNT(*) AS n FROM tickets" + where + " GROUP BY product_id, status", {scope}))
        if (Product *p = products.value(r.integer("product_id")))
            count(*p, r.text("status"), r.integer("n"), true);
    // An extra's figures are its units riding on the tickets.
    for (const DbRow &r : db.query(std::string("SELECT x.product_id AS product_id, t.status AS status, SUM(x.qty) AS n "
                                               "FROM ticket_extras x JOIN tickets t ON t.id = x.ticket_id WHERE t.") +
                                       column + " = ? GROUP BY x.product_id, t.status",
                                   {scope}))
        if (Product *p = products.value(r.integer("product_id")))
            count(*p, r.text("status"), r.integer("n"), false);
}

// Several text columns hold an empty text for something not given; the app receives null for
// those.
QJsonValue textOrNull(const QString &text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

QJsonValue intOrNull(const std::optional<qint64> &n) { return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null); }

// Expects a product whose figures fillProducts has counted. The description goes out as an empty
// text, since no column stores one.
QJsonObject productJson(const Product &p) {
    QJsonObject o{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("name"), p.name},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("kind"), p.kind},
        {QStringLiteral("price"), centsJson(p.priceCents)},
        {QStringLiteral("cost"), centsJson(p.costCents)},
        {QStringLiteral("quantity"), p.quantity},
        {QStringLiteral("printed"), p.printed},
        {QStringLiteral("sold"), p.sold},
        {QStringLiteral("assigned"), p.assigned},
        {QStringLiteral("redeemed"), p.redeemed},
        {QStringLiteral("parentId"), intOrNull(p.parentId)},
        {QStringLiteral("winningNumber"), intOrNull(p.winningNumber)},
        {QStringLiteral("winner"), textOrNull(p.winner)},
    };
    // Selling needs it: a limited product without it cannot be sold.
    if (p.limited())
        o.insert(QStringLiteral("remaining"), p.remaining());
    return o;
}

// A money field sent as text with two decimals (or a number), 0 when absent.
qint64 centsField(const JsonBody &body, const char *key) {
    const QString k = QString::fromLatin1(key);
    if (!body.has(k))
        return 0;
    const QJsonValue v = body.value(k);
    // A text is parsed by centsFromText and any other value by optCents. An empty result from
    // either, or a negative amount, ends in the same refusal, so callers get zero or more.
    const std::optional<qint64> cents = v.isString() ? centsFromText(v.toString().trimmed()) : body.optCents(k);
    if (!cents || *cents < 0)
        JsonBody::invalidAmount(k);
    return *cents;
}

// Always throws, and being marked noreturn lets the checks below use what they tested without a
// return of their own. The detail names the field to blame, where there is one.
[[noreturn]] void refuse(int status, const char *code, const QString &message, const QString &detail = {}) {
    throw ApiError(status, QString::fromLatin1(code), message, detail);
}

// The ledger entries the event's sales made, by id.
std::vector<qint64> saleEntriesOf(Db &db, qint64 eventId) {
    // Goes through the sales because ticket_sale_entries holds no event id. It must run before the
    // sales are deleted, or the join finds nothing. An entry linked to several sales comes back
    // once for each.
    std::vector<qint64> ids;
    for (const DbRow &r : db.query("SELECT e.entry_id FROM ticket_sale_entries e JOIN ticket_sales s ON s.id = e.sale_id "
                                   "WHERE s.event_id = ?",
                                   {eventId}))
        ids.push_back(r.integer("entry_id"));
    return ids;
}

} // namespace

AreaSchema schema() {
    return {.tables = kTicketsSchema,
            .keptIds = {"ticket_events", "ticket_products", "ticket_sales", "tickets", "ticket_extras"}};
}

// Derives the format from the kind: rifa and entrada keep their name, while comida, an empty kind
// and any older kind become consumo. saveEvent calls it on each save, so a changed kind brings its
// format along.
QString formatOfKind(const QString &kind) {
    if (kind == QLatin1String("rifa"))
        return QStringLiteral("rifa");
    if (kind == QLatin1String("entrada"))
        return QStringLiteral("entrada");
    return QStringLiteral("consumo");
}

// Turns a time of day into minutes from midnight, 0 to 1439. "9:30" gives 9 * 60 + 30 = 570;
// "24:00", "9" and "9:30:00" give nothing.
std::optional<int> minuteOfDay(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    int values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const QString &p = parts.at(i);
        // The characters are checked before toInt because toInt would take a sign, as in "+5", and
        // answers 0 for a text it cannot read, which would pass as midnight or a full hour.
        if (p.isEmpty() || p.size() > 2 || !std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        values[i] = p.toInt();
    }
    if (values[0] > 23 || values[1] > 59)
        return std::nullopt;
    return values[0] * 60 + values[1];
}

// Adds up plates alone. An extra rides on a plate's ticket, so counting it would show more tickets
// on offer than there are.
qint64 Event::onOffer() const {
    qint64 n = 0;
    for (const Product &p : products)
        if (p.isPlate())
            n += p.quantity;
    return n;
}

// Already includes the redeemed tickets, because fillProducts counts those as sold as well; adding
// redeemed() to it would count them twice. It means something only for an event whose figures were
// counted.
qint64 Event::sold() const {
    qint64 n = 0;
    for (const Product &p : products)
        if (p.isPlate())
            n += p.sold;
    return n;
}

qint64 Event::redeemed() const {
    qint64 n = 0;
    for (const Product &p : products)
        if (p.isPlate())
            n += p.redeemed;
    return n;
}

// The pointer leads into this event's own list, so it lasts no longer than the event and only
// while that list stays unchanged. Null covers a product of another event as well as one that does
// not exist.
const Product *Event::product(qint64 productId) const {
    for (const Product &p : products)
        if (p.id == productId)
            return &p;
    return nullptr;
}

// The book's id is part of the condition, so an event of another book looks the same as a missing
// one and the caller cannot tell them apart.
std::optional<Event> findEvent(Db &db, qint64 bookId, qint64 eventId, Figures figures) {
    // Held from the event's row through its products and figures, so whoever else takes this lock
    // cannot change them between the queries.
    const auto lock = db.lock();
    const auto row = db.queryOne(std::string(kEventColumns) + "WHERE id = ? AND issue_to_track_id = ?",
                                 {eventId, bookId});
    if (!row)
        return std::nullopt;
    std::vector<Event> one{eventFrom(*row)};
    // Counting costs two grouped queries over tickets and extras. The other branch reads just the
    // products' own columns, for callers that do not look at the figures.
    if (figures == Figures::Counted) {
        fillProducts(db, one, "event_id", eventId);
    } else {
        for (const DbRow &r : db.query(kProductColumns + " WHERE event_id = ? ORDER BY id", {eventId}))
            one.front().products.push_back(productOf(r));
    }
    return std::move(one.front());
}

// For callers that cannot go on without the event: a missing one becomes a 404. Thrown at the
// start of a transaction's work, as in saveEvent or deleteEvent, it stops them before their first
// write.
Event eventOf(Db &db, qint64 bookId, qint64 eventId, Figures figures) {
    auto e = findEvent(db, bookId, eventId, figures);
    if (!e)
        throw ApiError(404, QStringLiteral("not_found"));
    return std::move(*e);
}

// Takes one query for the events and three in fillProducts, however many events the book has,
// where calling findEvent per event would repeat them all each time.
std::vector<Event> eventsOf(Db &db, qint64 bookId) {
    const auto lock = db.lock();
    std::vector<Event> events;
    for (const DbRow &r : db.query(std::string(kEventColumns) + "WHERE issue_to_track_id = ? ORDER BY id", {bookId}))
        events.push_back(eventFrom(r));
    fillProducts(db, events, "issue_to_track_id", bookId);
    return events;
}

BookSide bookSide(Db &db, qint64 bookId) {
    BookSide side;
    side.currency = bookFacts(db, bookId).currency;
    for (const payment_methods::PaymentMethodRow &m : payment_methods::methodsOf(db, bookId)) {
        const QString label = m.fields.label.trimmed();
        const QString account = payment_methods::accountLine(m.fields);
        // A method with neither a label nor an account line would add a blank entry to what the
        // buyer reads, so it is passed over.
        if (label.isEmpty() && account.isEmpty())
            continue;
        // The colon appears only between two parts: label "Bank" with account "123" gives "Bank:
        // 123", and either one alone is written as it is.
        side.howToPay << (account.isEmpty() ? label
                          : label.isEmpty() ? account
                                            : label + QStringLiteral(": ") + account);
    }
    return side;
}

// Expects an event read with its figures. The plates' assigned tickets are summed here, while the
// other totals come from Event's methods, which also leave extras out.
QJsonObject eventJson(const Event &e, const BookSide &book) {
    QJsonArray products;
    qint64 assigned = 0;
    for (const Product &p : e.products) {
        products.append(productJson(p));
        if (p.isPlate())
            assigned += p.assigned;
    }
    return QJsonObject{
        {QStringLiteral("id"), e.id},
        {QStringLiteral("name"), e.name},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("kind"), e.kind ? QJsonValue(*e.kind) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("format"), e.format},
        // A plain day, so the card and the ticket message read the same day in any zone.
        {QStringLiteral("heldOn"), textOrNull(e.heldOn)},
        {QStringLiteral("heldAtText"), textOrNull(e.heldAtText)},
        {QStringLiteral("location"), textOrNull(e.location)},
        {QStringLiteral("organiser"), textOrNull(e.organiser)},
        {QStringLiteral("notes"), textOrNull(e.notes)},
        {QStringLiteral("status"), e.status},
        {QStringLiteral("winningNumber"), intOrNull(e.winningNumber)},
        {QStringLiteral("winningHolder"), textOrNull(e.winningHolder)},
        {QStringLiteral("drawnAt"), textOrNull(e.drawnAt)},
        {QStringLiteral("onOffer"), e.onOffer()},
        {QStringLiteral("sold"), e.sold()},
        {QStringLiteral("redeemed"), e.redeemed()},
        {QStringLiteral("assigned"), assigned},
        {QStringLiteral("currency"), book.currency},
        {QStringLiteral("howToPay"), QJsonArray::fromStringList(book.howToPay)},
        {QStringLiteral("products"), products},
    };
}

// The stored event in the shape of a form, for eventInput to lay a partial body over. An unset
// kind becomes an empty text, which saveEvent turns back into NULL, so it survives the round trip.
EventInput inputOf(const Event &e) {
    EventInput in;
    in.name = e.name;
    in.kind = e.kind.value_or(QString());
    in.heldOn = e.heldOn;
    in.heldAtText = e.heldAtText;
    in.location = e.location;
    in.organiser = e.organiser;
    in.notes = e.notes;
    in.status = e.status;
    return in;
}

// Starts from the stored values, or from EventInput's own defaults for a new event, and replaces
// the fields whose keys the body contains. The checks run on the merged result, so an edit that
// sends only a name is still refused if the stored date or time does not pass.
EventInput eventInput(const ApiRequest &rq, const JsonBody &body, const std::optional<EventInput> &stored) {
    EventInput in = stored.value_or(EventInput{});
    auto take = [&](const char *key, QString &field, int max) {
        // Goes by whether the key is there, not by whether it has content, so an empty text sent
        // for the location or the notes clears it while a key left out keeps the stored value.
        if (body.contains(QString::fromLatin1(key)))
            field = body.trimmedText(QString::fromLatin1(key), max);
    };
    take("name", in.name, kMaxEventName);
    take("kind", in.kind, 40);
    take("heldOn", in.heldOn, 10);
    take("heldAtText", in.heldAtText, 40);
    take("location", in.location, kMaxEventText);
    take("organiser", in.organiser, kMaxEventText);
    take("notes", in.notes, kMaxEventNotes);
    take("status", in.status, 20);

    // An event made before kinds were checked keeps its own when the form sends it back.
    static const QStringList kinds{QStringLiteral("comida"), QStringLiteral("rifa"), QStringLiteral("entrada")};
    // The exception needs a stored event with that very kind, so a new event has to use one of the
    // three, and an old one cannot move to a different unlisted kind.
    if (!kinds.contains(in.kind) && !(stored && in.kind == stored->kind))
        throw ApiError(
            400, QStringLiteral("invalid_field"),
            rq.tr("El tipo de evento es comida, rifa o entrada.", "The event's kind is food, raffle or admission."),
            QStringLiteral("kind"));
    if (!statuses().contains(in.status))
        refuse(422, "invalid_field",
               rq.tr("El estado es borrador, vendiendo, terminado o cancelado.",
                     "The status is draft, selling, finished or cancelled."),
               QStringLiteral("status"));
    if (in.name.isEmpty())
        refuse(422, "name_required", rq.tr("Ponle un nombre al evento.", "Give the event a name."),
               QStringLiteral("name"));
    if (in.heldOn.isEmpty())
        refuse(422, "date_required", rq.tr("Elige la fecha.", "Choose the date."), QStringLiteral("heldOn"));
    // The size check goes with the parse to hold the value to a full YYYY-MM-DD, the plain day
    // that is stored and later sent to the app as it stands.
    if (!QDate::fromString(in.heldOn, Qt::ISODate).isValid() || in.heldOn.size() != 10)
        JsonBody::invalid(QStringLiteral("heldOn"));
    // The text is a start, or a start and an end: "18:00-21:30" splits into two pieces. value()
    // gives an empty text for a piece that is not there, so a lone start leaves the end empty and
    // an empty field fails as a missing start.
    const QStringList pieces = in.heldAtText.split(QLatin1Char('-'));
    const std::optional<int> start = minuteOfDay(pieces.value(0));
    if (!start)
        refuse(422, "time_required", rq.tr("Elige la hora.", "Choose the time."), QStringLiteral("heldAtText"));
    const QString endText = pieces.value(1).trimmed();
    if (!endText.isEmpty()) {
        const std::optional<int> end = minuteOfDay(endText);
        if (!end || pieces.size() > 2)
            JsonBody::invalid(QStringLiteral("heldAtText"));
        // Both times are minutes of the same day, so an end equal to the start is refused, and so
        // is one past midnight: "22:00-01:00" compares 60 with 1320.
        if (*end <= *start)
            refuse(422, "time_backwards",
                   rq.tr("La hora de fin no puede ser antes de la de inicio.", "The end cannot be before the start."),
                   QStringLiteral("heldAtText"));
    }
    return in;
}

// Inserts when there is no event id and updates otherwise, returning the event's id in both cases.
// The input is written as it comes, so it must have passed eventInput first.
qint64 saveEvent(ServerContext &ctx, qint64 bookId, qint64 userId, std::optional<qint64> eventId, const EventInput &in) {
    Db &db = ctx.db();
    return db.transaction([&] {
        const QString now = ctx.nowText();
        // An empty kind is stored as NULL, which eventFrom reads back as unset.
        const QVariant kind = in.kind.isEmpty() ? QVariant() : QVariant(in.kind);
        if (!eventId)
            return db.insert("INSERT INTO ticket_events (issue_to_track_id, name, kind, format, held_on, held_at_text, "
                             "location, organiser, notes, status, created_by, created_at, updated_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {bookId, in.name, kind, formatOfKind(in.kind), in.heldOn, in.heldAtText, in.location,
                              in.organiser, in.notes, in.status, userId, now, now});
        // Called for its 404 alone. For a missing event, or one of another book, the UPDATE would
        // match no row and the id would still be returned as if it had been saved.
        eventOf(db, bookId, *eventId);
        // Leaves the draw's columns and next_number alone, so editing an event keeps its winner
        // and does not restart its numbering.
        db.exec("UPDATE ticket_events SET name = ?, kind = ?, format = ?, held_on = ?, held_at_text = ?, location = ?, "
                "organiser = ?, notes = ?, status = ?, updated_at = ? WHERE id = ? AND issue_to_track_id = ?",
                {in.name, kind, formatOfKind(in.kind), in.heldOn, in.heldAtText, in.location, in.organiser, in.notes,
                 in.status, now, *eventId, bookId});
        return *eventId;
    });
}

ProductInput productInput(const ApiRequest &rq, const JsonBody &body) {
    ProductInput in;
    // A body without a kind falls back to ProductInput's own default, and that value goes through
    // the same check as one that was sent.
    in.kind = body.text(QStringLiteral("kind"), in.kind).trimmed();
    if (in.kind != QLatin1String("plato") && in.kind != QLatin1String("extra"))
        refuse(422, "invalid_field", rq.tr("Es un plato o un extra.", "It is a plate or an extra."),
               QStringLiteral("kind"));
    in.name = body.trimmedText(QStringLiteral("name"), kMaxEventName);
    if (in.name.isEmpty())
        refuse(422, "name_required", rq.tr("Ponle un nombre.", "Give it a name."), QStringLiteral("name"));
    in.priceCents = centsField(body, "price");
    in.costCents = centsField(body, "cost");
    if (body.has(QStringLiteral("quantity"))) {
        const auto q = body.optInteger(QStringLiteral("quantity"));
        if (!q || *q < 0)
            JsonBody::invalid(QStringLiteral("quantity"));
        in.quantity = *q;
    }
    // A parentId sent with a plate is ignored, so a set parentId always belongs to an extra.
    // saveProduct relies on this, since it checks the parent without looking at the kind again.
    if (in.kind == QLatin1String("extra"))
        in.parentId = body.optInteger(QStringLiteral("parentId"));
    return in;
}

// Creates a product, or updates one when productId is given. The event and its figures are read
// inside the transaction, so the quantity is compared with what is sold and handed out at the
// moment of writing.
qint64 saveProduct(ServerContext &ctx, const ApiRequest *rq, qint64 bookId, qint64 eventId,
                   std::optional<qint64> productId, const ProductInput &in) {
    Db &db = ctx.db();
    // The request may be null, for a caller that has none; messages are then in Spanish.
    auto tr = [rq](const char *es, const char *en) { return rq ? rq->tr(es, en) : QString::fromUtf8(es); };
    return db.transaction([&] {
        const Event event = eventOf(db, bookId, eventId);
        // Looked up among this event's products, so an id from another event ends in the 404 below
        // instead of changing that event's product.
        const Product *existing = productId ? event.product(*productId) : nullptr;
        if (productId && !existing)
            throw ApiError(404, QStringLiteral("not_found"));
        // The kind decides where sold units live: a plate's in tickets, an extra's in
        // ticket_extras. A change would leave those already sold in the table that the new kind is
        // not counted from.
        if (existing && existing->kind != in.kind)
            refuse(422, "invalid_field",
                   tr("Un plato no se vuelve extra, ni un extra plato.",
                      "A plate cannot become an extra, nor the other way."),
                   QStringLiteral("kind"));
        // An extra may go without a plate. When it names one, the plate must be among this event's
        // products, so an id from another event is refused just as an unknown one is.
        if (in.parentId) {
            const Product *parent = event.product(*in.parentId);
            if (!parent || !parent->isPlate() || (existing && parent->id == existing->id))
                refuse(422, "invalid_field",
                       tr("El extra va con un plato de este evento.", "The extra goes with a plate of this event."),
                       QStringLiteral("parentId"));
        }
        // A product stored with more before the limit keeps its quantity, and may go down.
        if (in.quantity > kMaxNumbered && (!existing || in.quantity > existing->quantity))
            refuse(422, "too_many_numbers",
                   tr("Hasta %1 por producto: cada uno lleva su número.",
                      "Up to %1 per product: each one gets its own number.")
                       .arg(kMaxNumbered),
                   QStringLiteral("quantity"));
        // The floor is what has left the counter: sold, which includes redeemed, plus assigned.
        // With 30 sold and 10 assigned, 40 is accepted and 39 refused. A quantity of 0 skips this
        // test.
        if (existing && in.quantity > 0 && in.quantity < existing->sold + existing->assigned)
            refuse(409, "quantity_below_sold",
                   tr("No puedes poner menos de lo que ya vendiste o entregaste.",
                      "You cannot set fewer than you have already sold or handed out."),
                   QStringLiteral("quantity"));
        const QVariant parent = in.parentId ? QVariant(*in.parentId) : QVariant();
        if (!existing)
            return db.insert(
                "INSERT INTO ticket_products (issue_to_track_id, event_id, kind, name, price_cents, "
                "cost_cents, quantity, parent_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {bookId, eventId, in.kind, in.name, in.priceCents, in.costCents, in.quantity, parent, ctx.nowText()});
        // Numbers made and not yet sold take the new price.
        db.exec("UPDATE ticket_products SET name = ?, price_cents = ?, cost_cents = ?, quantity = ?, parent_id = ? "
                "WHERE id = ?",
                {in.name, in.priceCents, in.costCents, in.quantity, parent, existing->id});
        // Tickets that are assigned, issued or redeemed keep the price they carry, so the figures
        // of past sales do not move with the product's price.
        db.exec("UPDATE tickets SET price_cents = ? WHERE product_id = ? AND status = ?",
                {in.priceCents, existing->id, QString::fromLatin1(kAvailable)});
        return existing->id;
    });
}

// Tops up a plate's numbered tickets to its quantity and returns the ids of those made in this
// call. With a quantity of 100 and 60 printed it makes 40; called again it makes none until the
// quantity is raised. Lowering the quantity takes no ticket away.
std::vector<qint64> printSheet(ServerContext &ctx, qint64 bookId, qint64 eventId, qint64 productId) {
    Db &db = ctx.db();
    return db.transaction([&] {
        const Event event = eventOf(db, bookId, eventId);
        const Product *product = event.product(productId);
        if (!product)
            throw ApiError(404, QStringLiteral("not_found"));
        std::vector<qint64> made;
        // Extras are never tickets; an unlimited plate has no fixed count to print.
        if (!product->isPlate() || !product->limited())
            return made;
        // printed counts tickets in every status, sold ones included, so they are not made a
        // second time. The result is negative when the quantity was lowered after printing, and
        // nothing is made then.
        const qint64 missing = product->quantity - product->printed;
        if (missing <= 0)
            return made;
        // The counter belongs to the event, so its products share one run of numbers. From 61,
        // forty tickets take 61 to 100 and the counter is left at 101. Reading it and writing it
        // back must stay in one transaction, or two sheets could claim the same numbers and break
        // the UNIQUE rule.
        qint64 next = db.scalar("SELECT next_number FROM ticket_events WHERE id = ?", {eventId}, 1);
        const QString now = ctx.nowText();
        // Each ticket starts as available, with the product's current price and a new token as its
        // code. The code is what the public picture link looks the ticket up by, so it must differ
        // from ticket to ticket.
        for (qint64 i = 0; i < missing; ++i, ++next)
            made.push_back(db.insert("INSERT INTO tickets (issue_to_track_id, event_id, product_id, number, code, "
                                     "status, price_cents, paid_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
                                     {bookId, eventId, productId, next, security::newToken(),
                                      QString::fromLatin1(kAvailable), product->priceCents, now}));
        db.exec("UPDATE ticket_events SET next_number = ? WHERE id = ?", {next, eventId});
        return made;
    });
}

namespace {

// writeTicketsWhere reads these by position, from 0 for t.id to 17 for t.redeemed_at. Adding or
// moving a column here means renumbering the reads there. The aliases t and p come from
// kTicketsFrom.
constexpr const char *kTicketColumns =
    "t.id, t.event_id, t.number, t.code, t.status, t.price_cents, t.paid_cents, t.product_id, p.name, t.what, "
    "t.holder_name, t.holder_phone, t.seller_name, t.seller_pays_to, t.sale_id, t.sold_by, t.sold_at, t.redeemed_at";

const char *const kTicketsFrom = " FROM tickets t JOIN ticket_products p ON p.id = t.product_id";

// The ids of the tickets that pass `where`, by purchase: a purchase is the
// product's tickets of one sale, or one ticket without a sale; the app's
// list shows them so, each product's newest (highest number) first, and its
// tickets highest number first. Worked out over a few narrow columns rather
// than sorted in SQL with the wide rows: a raffle's 50,000 tickets were read,
// grouped and sorted whole before the first of them could be written, the
// longest wait of the list's first answer.
std::vector<qint64> idsByPurchase(Db &db, const std::string &where, const QVariantList &params) {
    // purchase is a sale's id, or a negative stand-alone value for a ticket without a sale. top is
    // the highest number in the ticket's purchase and can be set only after the last row has been
    // read.
    struct Place {
        qint64 id, product, purchase, number, top = 0;
    };
    std::vector<Place> places;
    // A ticket without a sale takes the negative of its own id as its purchase. Sale ids are
    // positive, so ticket 7 becomes purchase -7 and cannot be grouped with sale 7.
    db.each(std::string("SELECT t.id, t.product_id, COALESCE(t.sale_id, -t.id), t.number") + kTicketsFrom + " WHERE " +
                where,
            params, [&](const DbCursor &c) {
                places.push_back({c.integer(0), c.integer(1), c.integer(2), c.integer(3)});
            });
    // Keyed by product and purchase together, because one sale can hold tickets of several
    // products and each product's share is placed on its own.
    QHash<std::pair<qint64, qint64>, qint64> tops;
    tops.reserve(qsizetype(places.size()));
    for (const Place &p : places) {
        const auto at = tops.find({p.product, p.purchase});
        if (at == tops.end())
            tops.insert({p.product, p.purchase}, p.number);
        else
            *at = std::max(*at, p.number);
    }
    for (Place &p : places)
        p.top = tops.value({p.product, p.purchase});
    // An event's numbers are its own, one ticket each: no two places tie.
    std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        // Swapping a and b for top and number makes those two run downwards while the product runs
        // upwards. If one sale of a product holds numbers 3 and 9 and another holds 7, the order
        // is 9, 3, 7: the 3 stays beside the 9 of its own purchase.
        return std::tie(a.product, b.top, b.number) < std::tie(b.product, a.top, a.number);
    });
    std::vector<qint64> ids;
    ids.reserve(places.size());
    for (const Place &p : places)
        ids.push_back(p.id);
    return ids;
}

} // namespace

// Writes one JSON array, so the caller must already have placed the writer where a value belongs.
// The condition is spliced into several queries with the same params, so it has to be text from
// the code that names ticket columns through the alias t.
void writeTicketsWhere(JsonText &out, Db &db, const std::string &where, const QVariantList &params, TicketOrder order) {
    // The extras, the order and the rows, all from one view of the tables.
    db.reading([&] {
        // Extras first, by ticket, so the tickets are written in one pass.
        QHash<qint64, QJsonArray> extras;
        // Goes by x.id, so a ticket's extras are listed in the order they were added.
        db.each("SELECT x.ticket_id, x.product_id, p.name, x.qty, x.price_cents FROM ticket_extras x "
                "JOIN ticket_products p ON p.id = x.product_id JOIN tickets t ON t.id = x.ticket_id WHERE " +
                    where + " ORDER BY x.id",
                params, [&](const DbCursor &c) {
                    extras[c.integer(0)].append(QJsonObject{{QStringLiteral("id"), c.integer(1)},
                                                            {QStringLiteral("name"), c.text(2)},
                                                            {QStringLiteral("qty"), c.integer(3)},
                                                            {QStringLiteral("price"), centsJson(c.integer(4))}});
                });
        // Straight from the rows into the text, keys in QJsonObject's order.
        const auto write = [&](const DbCursor &c) {
            const qint64 id = c.integer(0);
            // A view and not a copy, so it is used up within this row's call and must not be kept
            // for later.
            const std::string_view code = c.utf8(3);
            out.beginObject();
            out.key("code").utf8(code);
            out.key("extras");
            // constFind leaves the hash as it is, where operator[] would add an empty entry for
            // each ticket without extras.
            if (const auto found = extras.constFind(id); found != extras.cend()) {
                out.value(*found);
            } else {
                out.beginArray();
                out.endArray();
            }
            out.key("holderName");
            writeTextOrNull(out, c, 10);
            out.key("holderPhone");
            writeTextOrNull(out, c, 11);
            out.key("id").integer(id);
            out.key("imageUrl").utf8(pictureLinkUtf8(code));
            out.key("number").integer(c.integer(2));
            // Always written: the app reads a missing figure as paid in full.
            out.key("paid").cents(c.integer(6));
            out.key("price").cents(c.integer(5));
            out.key("productId").integer(c.integer(7));
            out.key("productName").utf8(c.utf8(8));
            out.key("qrUrl").utf8(qrLinkUtf8(c.integer(1), id));
            out.key("redeemedAt");
            writeTextOrNull(out, c, 17);
            out.key("saleId");
            writeIntegerOrNull(out, c, 14);
            out.key("sellerName");
            writeTextOrNull(out, c, 12);
            out.key("sellerPaysTo");
            writeTextOrNull(out, c, 13);
            out.key("soldAt");
            writeTextOrNull(out, c, 16);
            out.key("soldBy");
            writeTextOrNull(out, c, 15);
            out.key("status").utf8(c.utf8(4));
            out.key("what");
            writeTextOrNull(out, c, 9);
            out.endObject();
        };
        const std::string select = std::string("SELECT ") + kTicketColumns + kTicketsFrom;
        out.beginArray();
        if (order == TicketOrder::ByNumber) {
            db.each(select + " WHERE " + where + " ORDER BY t.number", params, write);
        } else if (order == TicketOrder::AsGiven) {
            // Each id once, in the caller's order; one that names no ticket is left out.
            std::vector<qint64> ids;
            // Every param is read as a ticket id here, so AsGiven suits only a condition that
            // binds ids and nothing else, as ticketsAnswer builds it. Ids 5, 3, 5 are written as
            // 5, 3.
            QSet<qint64> seen;
            for (const QVariant &p : params)
                if (const qint64 id = p.toLongLong(); !seen.contains(id)) {
                    seen.insert(id);
                    ids.push_back(id);
                }
            // The rows are picked by id and the caller's condition narrows just the extras, so the
            // two have to describe the same tickets or some would be written without their extras.
            db.eachOf(select + " WHERE t.id = ?", ids, write);
        } else {
            // The ids arrive already sorted and the full rows are then fetched in that order, so
            // the wide columns take no part in the sorting.
            db.eachOf(select + " WHERE t.id = ?", idsByPurchase(db, where, params), write);
        }
        out.endArray();
    });
}

// Writes the list as text and parses it back, so a ticket's record has a single definition, in
// writeTicketsWhere, for answers and for callers that need objects.
std::vector<QJsonObject> ticketsWhere(Db &db, const std::string &where, const QVariantList &params, TicketOrder order) {
    JsonText text;
    text.keepMoneyForObjects();
    writeTicketsWhere(text, db, where, params, order);
    const std::string_view json = text.view();
    // fromRawData wraps the writer's bytes without copying them, so the text must stay alive and
    // unchanged until the parse is done.
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), qsizetype(json.size()))).array();
    std::vector<QJsonObject> out;
    out.reserve(size_t(list.size()));
    for (const QJsonValue &t : list)
        out.push_back(t.toObject());
    return out;
}

// Looks the ticket up by id alone. Whether it belongs to the right book or event has to be settled
// by the caller beforehand.
QJsonObject ticketJson(Db &db, qint64 ticketId) {
    std::vector<QJsonObject> one = ticketsWhere(db, "t.id = ?", {ticketId});
    if (one.empty())
        throw ApiError(404, QStringLiteral("not_found"));
    return one.front();
}

JsonText ticketsAnswer(Db &db, const std::vector<qint64> &ids) {
    // Written straight from the rows, as the lists are: a sheet of 10,000
    // tickets made some 10,000 objects and their copies first, half a
    // second of a core, and past a call's time-out on a busy machine.
    QVariantList params;
    QStringList marks;
    params.reserve(qsizetype(ids.size()));
    marks.reserve(qsizetype(ids.size()));
    for (qint64 id : ids) {
        params << id;
        marks << QStringLiteral("?");
    }
    JsonText out(ids.size() * 480);
    out.beginObject();
    out.key("tickets");
    // An empty list is written directly, with no query run for it.
    if (ids.empty()) {
        out.beginArray();
        out.endArray();
    } else {
        // One mark per id: three ids give "t.id IN (?,?,?)", with the same ids as params. That
        // pairing is what AsGiven depends on to write them in the caller's order.
        writeTicketsWhere(out, db, "t.id IN (" + marks.join(u',').toStdString() + ")", params, TicketOrder::AsGiven);
    }
    out.endObject();
    return out;
}

// Writes the bare array, with no key or object around it, and does not check which book the event
// is in; both are the caller's part.
void writeEventTickets(JsonText &out, Db &db, qint64 eventId) {
    writeTicketsWhere(out, db, "t.event_id = ?", {eventId}, TicketOrder::ByPurchase);
}

// Checks nothing itself: the caller must know that the product is this event's and has sold
// nothing, since the first statement goes by the product alone. Tickets go first because their
// reference to the product has no cascade. No transaction is opened here, so the two deletes hold
// together only within the caller's.
void deleteUnsoldProduct(Db &db, qint64 eventId, qint64 productId) {
    db.exec("DELETE FROM tickets WHERE product_id = ?", {productId});
    db.exec("DELETE FROM ticket_products WHERE id = ? AND event_id = ?", {productId, eventId});
}

// Gathers in one query what a picture shows; the aliases product and event are the names factsOf
// reads. The key chooses between two fixed conditions and the value is bound. Codes and ids are
// both unique, so at most one row matches.
std::optional<DbRow> pictureRow(Db &db, TicketKey key, const QVariant &value) {
    return db.queryOne("SELECT t.code, t.number, t.what, t.holder_name, t.seller_name, t.price_cents, p.name AS product, "
                       "e.name AS event, e.held_on, e.held_at_text, e.location, b.currency FROM tickets t "
                       "JOIN ticket_products p ON p.id = t.product_id JOIN ticket_events e ON e.id = t.event_id "
                       "JOIN issues_to_track b ON b.id = t.issue_to_track_id WHERE " +
                           std::string(key == TicketKey::Code ? "t.code = ?" : "t.id = ?"),
                       {value});
}

// The status in the condition makes the check and the change a single statement. If two doors read
// the same ticket, the first update changes one row and returns true, and the second matches none
// and returns false. An available, assigned or missing ticket gives false as well.
bool redeemIssued(Db &db, qint64 ticketId, const QString &nowText) {
    return db.exec("UPDATE tickets SET status = ?, redeemed_at = ? WHERE id = ? AND status = ?",
                   {QString::fromLatin1(kRedeemed), nowText, ticketId, QString::fromLatin1(kIssued)}) == 1;
}

// Runs as one transaction, so a failure midway leaves the event, its tickets and its money as they
// were. force lifts the refusal over sales and nothing else; the event must still belong to the
// book.
void deleteEvent(ServerContext &ctx, const ApiRequest &rq, qint64 bookId, qint64 eventId, bool force) {
    Db &db = ctx.db();
    db.transaction([&] {
        const Event event = eventOf(db, bookId, eventId);
        // sold() covers plates that were issued or redeemed. Tickets merely handed to a seller do
        // not count, so an event with no others is deleted without force.
        if (!force && event.sold() > 0)
            refuse(409, "event_has_sales",
                   rq.tr("Este evento ya vendió tickets: elimínalo con todo lo vendido.",
                         "This event has sold tickets: delete it with everything it sold."));
        // The money its sales brought goes out of the book with them.
        for (qint64 entryId : saleEntriesOf(db, eventId))
            ledger::removeLinkedEntry(db, bookId, entryId);
        // The order follows the references: tickets point at products and at the event with no
        // cascade, so they must be gone before either. The sales go after their ledger entries
        // have been read, and their links in ticket_sale_entries are declared to go with them.
        db.exec("DELETE FROM ticket_extras WHERE ticket_id IN (SELECT id FROM tickets WHERE event_id = ?)", {eventId});
        db.exec("DELETE FROM tickets WHERE event_id = ?", {eventId});
        db.exec("DELETE FROM ticket_sales WHERE event_id = ?", {eventId});
        db.exec("DELETE FROM ticket_products WHERE event_id = ?", {eventId});
        db.exec("DELETE FROM ticket_events WHERE id = ? AND issue_to_track_id = ?", {eventId, bookId});
    });
}

} // namespace standin::tickets
