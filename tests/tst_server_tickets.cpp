/*
 * Drives the ticket routes of a test server over HTTP and checks what comes back: events,
 * products, numbered tickets, sales, hand-overs, payments, draws and the door. A Book signs up an
 * account and sends its token and book id with each call, while the small body builders supply
 * valid JSON that a test then bends in one place. Data is built up in a fixed order, as later
 * steps need the ids of earlier ones: event, product, printed numbers where the test needs them,
 * then the act itself. Answers are read with the app's own model types, and results are
 * cross-checked against the event's figures, the ledger's income entries and, in places, the
 * database. SQL writes are kept for states the routes refuse or do not need to produce.
 */
#include "support/money_literal.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/json.h"
#include "core/json_text.h"
#include "core/stand_in_server.h"
#include "models/tickets.h"
#include "platform/barcode_reader.h"
#include "tickets/ticket_store.h"

#include <algorithm>

#include <QImage>
#include <QMap>

#include <atomic>
#include <mutex>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using standin::Db;
using standin::ServerContext;

namespace {

using Answer = ServerFixture::Answer;
using Account = ServerFixture::Account;

// Reads an answer the way the app does, so a field of the wrong JSON type fails here too.
template <typename T>
T read(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return T::fromJson(doc.root().toObject());
}

// Reads the array under one key of the answer's root object the same way: "items" for the GET
// lists, "tickets" for the answers of a sale, a print or a payment.
template <typename T>
QList<T> readList(const QByteArray &body, const char *key) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<T>(key);
}

// The defaults make an event the create route accepts as it is, so a test that changes one key
// knows which field caused a refusal. The status is "active" because a draft answers 409 to a
// sale.
QJsonObject eventBody(const QString &name, const QString &kind = "comida", const QString &heldOn = "2030-03-07",
                      const QString &hours = "18:00-22:00") {
    return QJsonObject{{"name", name},          {"description", ""},   {"kind", kind},
                       {"heldOn", heldOn},      {"heldAtText", hours}, {"location", "Local comunal"},
                       {"organiser", "Comité"}, {"notes", ""},         {"status", "active"}};
}

// Price and cost go as texts, so the cents do not pass through a floating point number. Quantity 0
// means no limit. Without a parent the key is still sent, as JSON null, and an extra made that way
// can be sold with any plate of its event.
QJsonObject productBody(const QString &name, const QString &kind, const QString &price, int quantity,
                        std::optional<qint64> parent = std::nullopt) {
    return QJsonObject{{"parentId", parent ? QJsonValue(*parent) : QJsonValue()},
                       {"name", name},
                       {"description", ""},
                       {"price", price},
                       {"cost", "3.00"},
                       {"quantity", quantity},
                       {"kind", kind}};
}

// The tail goes in last, so a placeholder inside it survives for the caller: eventPath(7,
// "/products/%1").arg(3) gives /api/ticket-events/7/products/3.
QString eventPath(qint64 id, const char *tail = "") {
    return QStringLiteral("/api/ticket-events/%1%2").arg(id).arg(QLatin1String(tail));
}

// One account and its book, with the calls the tests repeat.
struct Book {
    // Borrowed, not owned: the fixture has to be declared before the Book and outlive it.
    ServerFixture &f;
    Account a;

    // Each Book signs up its own account, so two of them over one fixture are two users with
    // separate books on the same server.
    explicit Book(ServerFixture &fixture) : f(fixture), a(fixture.signUp()) {}

    // As long as the app waits for that call: the assistant's drafts pass kAssistantTimeout.
    Answer call(const QByteArray &method, const QString &p, const QJsonObject &body = {},
                std::chrono::milliseconds timeout = kNormalTimeout) const {
        // The empty argument is the place of the extra headers, which callUnder fills with its
        // key.
        return f.call(method, p, body, a.token, a.bookId, {}, timeout);
    }
    // A status other than 201 is logged together with the body before the body is read, so the log
    // shows the server's reason even when the read makes little of a refusal.
    TicketEvent create(const QJsonObject &body) const {
        const Answer answer = call("POST", "/api/ticket-events", body);
        if (answer.status != 201)
            qWarning("create answered %d: %s", answer.status, answer.body.constData());
        return read<TicketEvent>(answer.body);
    }
    // The answer is the whole event with all its products, not just the new one. Callers pick
    // theirs with products.first() when it is alone, products.last() when it was just added, or
    // named().
    TicketEvent addProduct(qint64 event, const QJsonObject &body) const {
        const Answer answer = call("POST", eventPath(event, "/products"), body);
        if (answer.status != 201)
            qWarning("product answered %d: %s", answer.status, answer.body.constData());
        return read<TicketEvent>(answer.body);
    }
    // Makes only the numbers the product still lacks up to its quantity, and answers just those.
    // Printing twice therefore gives an empty list the second time, and so do an extra and a plate
    // without a limit.
    QList<Ticket> print(qint64 event, qint64 product) const {
        const Answer answer = call("POST", eventPath(event, "/tickets/print-sheet"), {{"productId", product}});
        // A failed print reads as no tickets: the case fails on its count
        // instead of the whole run on the failure's body.
        if (answer.status != 201) {
            qWarning("print-sheet answered %d: %s", answer.status, answer.body.constData());
            return {};
        }
        return readList<Ticket>(answer.body, "tickets");
    }
    QList<TicketEvent> events() const { return readList<TicketEvent>(call("GET", "/api/ticket-events").body, "items"); }
    // Hands back the raw answer, because the callers check refusals as well as the tickets of a
    // sale that went through.
    Answer sell(qint64 event, const QJsonObject &body) const {
        return call("POST", eventPath(event, "/tickets"), body);
    }
    // The event's tickets as the list sends them (by purchase), and by number.
    QList<Ticket> listed(qint64 event) const {
        return readList<Ticket>(call("GET", eventPath(event, "/tickets")).body, "items");
    }
    // Sorting by number lets a test index by it: while the event's numbers start at 1 without
    // gaps, number n is at position n - 1, whatever purchases the list groups together.
    QList<Ticket> tickets(qint64 event) const {
        QList<Ticket> all = listed(event);
        std::sort(all.begin(), all.end(), [](const Ticket &x, const Ticket &y) { return x.number < y.number; });
        return all;
    }
    // Income entries the book's ledger holds, in cents.
    QList<qint64> incomes() const {
        // The entries keep the ledger's order, which is newest first: a sale of 12.00 followed by
        // a payment of 8.50 reads as 850, 1200.
        QList<qint64> out;
        for (const QJsonValue &v : call("GET", "/api/transactions").json.value("items").toArray())
            if (v.toObject().value("type").toString() == "income")
                out << qRound64(v.toObject().value("amount").toDouble() * 100);
        return out;
    }
    // Looks the event up in a fresh list from the server, so it shows the state after the last
    // write. An id the book does not have gives a default event, and the caller's own comparison
    // has to notice that.
    TicketEvent event(qint64 id) const {
        // The temporary list lives as long as the loop and the match is returned by value, so
        // nothing points into the list afterwards.
        for (const TicketEvent &e : events())
            if (e.id == id)
                return e;
        return {};
    }
    // A call under a client id, as the app sends an act again.
    Answer callUnder(const QByteArray &key, const QString &p, const QJsonObject &body) const {
        // The tests expect the same key with the same body to be answered as the first time, and
        // the same key with another body to be refused with 422. Only POST is sent this way.
        return f.call("POST", p, body, a.token, a.bookId, {{"Idempotency-Key", key}});
    }
    // A raffle of one prize whose numbers are printed.
    struct Raffle {
        // Some tests unpack this struct with a structured binding such as [id, plate, printed],
        // which goes by declaration order: moving a field would silently swap the two ids.
        qint64 id = 0;
        qint64 prize = 0;
        // The tickets as the print answered them, lowest number first, so numbers[2] is number 3.
        QList<Ticket> numbers;
    };
    // The prize is a product of kind "plato" limited to count, and printing it makes the numbers 1
    // to count. Each costs 5.00, so two numbers sold show up as 1000 cents in the ledger. Passing
    // "draft" gives an event that cannot take ordinary sales yet.
    Raffle raffle(int count, const QString &status = QStringLiteral("active")) const {
        QJsonObject body = eventBody("Rifa", "rifa");
        body["status"] = status;
        Raffle r;
        r.id = create(body).id;
        r.prize = addProduct(r.id, productBody("Bici", "plato", "5.00", count)).products.first().id;
        r.numbers = print(r.id, r.prize);
        return r;
    }
};

// Extras are lines of the same shape nested in their plate's line. Their quantity counts for the
// whole line and not per plate: three plates with a line of four extras means four extras in all.
// The key is left out when there are none.
QJsonObject lineOf(qint64 product, int quantity, const QJsonArray &extras = {}) {
    QJsonObject line{{"productId", product}, {"quantity", quantity}};
    if (!extras.isEmpty())
        line.insert("extras", extras);
    return line;
}

// Leaving out "paid" and sending 0 are different orders: without the key the whole total counts as
// paid, while 0 sells the tickets with everything still owed. That is why the parameter is
// optional instead of defaulting to 0.
QJsonObject saleBody(const QJsonArray &items, const QString &name = "Ana", std::optional<double> paid = std::nullopt) {
    QJsonObject body{{"items", items}, {"name", name}, {"phone", "987 654 321"}};
    if (paid)
        body.insert("paid", *paid);
    return body;
}

// Keeps the order of the list it is given, so a comparison with the result checks the order as
// well as the numbers.
QList<qint64> numbersOf(const QList<Ticket> &tickets) {
    QList<qint64> out;
    for (const Ticket &t : tickets)
        out << t.number;
    return out;
}

// The pointer leads into the event passed in. It is valid only while that event lives and is not
// assigned again, so look the product up anew after each reload, or use it within the same
// expression when the event is a temporary. An unknown name gives null.
const TicketEventProduct *named(const TicketEvent &e, const QString &name) {
    for (const TicketEventProduct &p : e.products)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Some of a product's made numbers marked sold straight in the database: the
// selling routes are not needed to see what the figures and limits do with them.
void markSold(ServerFixture &f, qint64 product, int count, const char *status = "issued") {
    // Takes the lowest available numbers, so calls in a row take successive ones: 3, then 2, then
    // 1 out of 10 leave 4 available. The limit sits in a subquery because a standard SQLite build
    // has no LIMIT on UPDATE. Only the status changes; no sale, holder or income entry is made,
    // and with fewer numbers than asked it marks what there is.
    f.server().context()->db().exec(
        "UPDATE tickets SET status = ? WHERE id IN (SELECT id FROM tickets WHERE product_id = ? AND status = "
        "'available' ORDER BY number LIMIT ?)",
        {QString::fromLatin1(status), product, count});
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. The class has no fields, and each test starts its own
// fixture, so no test depends on what another left behind.
class ServerTicketsTest : public QObject {
    Q_OBJECT

private slots:
    void eventReadsBackWithItsFormat_data();
    void eventReadsBackWithItsFormat();
    void badEventsAreRefused_data();
    void badEventsAreRefused();
    void storedKindIsKeptOnUpdate();
    void badProductsAreRefused_data();
    void badProductsAreRefused();
    void productsKeepTheirCentsAndFigures();
    void extraParentMustBeAPlateOfTheEvent();
    void limitCannotFallBelowWhatIsOut();
    void numberedProductsStopAtTheLimit();
    void numbersAreUniqueCodesUnguessable();
    void deletingFollowsWhatWasSold();
    void anotherBooksEventIsRefused();
    void deletedBookCountsItsTickets();
    void assistantDraftsByRules_data();
    void assistantDraftsByRules();
    void demoEventsComeThroughTheRoutes();
    void saleIssuesNumbersWithExtrasAndMoney();
    void saleRefusals_data();
    void saleRefusals();
    void lastTwoSoldOnce();
    void oneOrderMakesAThousandTicketsAtMost();
    void repeatedSaleIsRecordedOnce();
    void sharedExtraStockAcrossPlates();
    void handOverTakesMadeNumbers();
    void pictureCarriesTheCode();
    void forcedDeleteTakesTheMoneyOut();
    void ticketMoneyKeepsTheBooksCategory();
    void emailGoesToTheMailDrop();
    void wordsFollowTheCaller();
    void listAndMarkSold();
    void keptListFollowsEveryWrite();
    void listGoesByProductThenNewestPurchase();
    void markSoldRaceHasOneWinner();
    void repeatedMarkSoldIsRecordedOnce();
    void paymentSpreadsOverWhatIsOwed();
    void repeatedPaymentIsTakenOnce();
    void drawIsFairAndOnce();
    void onlyARaffleIsDrawn();
    void doorAcceptsEachTicketOnce();
    void doorRefusals();
};

// The format is not part of what the form sends, so each row pairs a kind with the format the
// server has to derive. Only "comida" gets a different word, "consumo".
void ServerTicketsTest::eventReadsBackWithItsFormat_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::newRow("meal") << "comida"
                          << "consumo";
    QTest::newRow("raffle") << "rifa"
                            << "rifa";
    QTest::newRow("admission") << "entrada"
                               << "entrada";
}

// An event is read back as the form sent it, its format from the kind, its
// day a plain day, with the book's currency and one payment line per method.
void ServerTicketsTest::eventReadsBackWithItsFormat() {
    QFETCH(QString, kind);
    ServerFixture f;
    const Book b(f);
    // Added before the event is read because howToPay is built from the book's payment methods:
    // label and phone come back as "Yape: 987654321".
    QCOMPARE(b.call("POST", "/api/payment-methods", {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987654321"}}).status,
             201);
    const TicketEvent created = b.create(eventBody("Pollada", kind));
    QCOMPARE(created.kind, std::optional<QString>(kind));
    // QTEST compares with the named column of the running row, so this format needs no QFETCH of
    // its own.
    QTEST(created.format, "format");
    // Looked at as raw text because the typed check further down compares just the date part,
    // which would not show a time of day sent along with it.
    const QJsonObject raw = b.call("GET", "/api/ticket-events").json.value("items").toArray().first().toObject();
    QCOMPARE(raw.value("heldOn").toString(), QStringLiteral("2030-03-07"));
    const TicketEvent e = b.event(created.id);
    // Compares the whole event, so the create answer and the list have to write every compared
    // field alike.
    QCOMPARE(e, created);
    QCOMPARE(e.heldOn->date(), QDate(2030, 3, 7));
    QCOMPARE(e.heldAtText, std::optional<QString>("18:00-22:00"));
    QCOMPARE(e.status, QStringLiteral("active"));
    QCOMPARE(e.currency, QStringLiteral("PEN"));
    QCOMPARE(e.howToPay, QStringList{"Yape: 987654321"});

    // A PATCH keeps what it does not name.
    const Answer patched = b.call("PATCH", eventPath(e.id), {{"status", "done"}});
    QCOMPARE(patched.status, 200);
    const TicketEvent done = read<TicketEvent>(patched.body);
    QCOMPARE(done.status, QStringLiteral("done"));
    QCOMPARE(done.name, QStringLiteral("Pollada"));
}

// Each row changes a valid event, and its status and code must hold for create and update alike. A
// new row therefore fits only where both routes give the same answer for the field.
void ServerTicketsTest::badEventsAreRefused_data() {
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("blank name") << QJsonObject{{"name", "  "}} << 422 << "name_required";
    QTest::newRow("no day") << QJsonObject{{"heldOn", ""}} << 422 << "date_required";
    QTest::newRow("no hours") << QJsonObject{{"heldAtText", ""}} << 422 << "time_required";
    // The hours are read as a 24-hour range, so a clock time with "pm" is answered with the same
    // code as no hours at all.
    QTest::newRow("unreadable start") << QJsonObject{{"heldAtText", "7:30 pm"}} << 422 << "time_required";
    // Equal ends count as backwards too: an event that gives an end has to last some time.
    QTest::newRow("end at the start") << QJsonObject{{"heldAtText", "18:00-18:00"}} << 422 << "time_backwards";
    QTest::newRow("end before the start") << QJsonObject{{"heldAtText", "20:00-18:30"}} << 422 << "time_backwards";
    QTest::newRow("status") << QJsonObject{{"status", "selling"}} << 422 << "invalid_field";
    // Well formed, but February has no 30th: the day has to exist and not merely look like a date.
    QTest::newRow("day") << QJsonObject{{"heldOn", "2030-02-30"}} << 400 << "invalid_field";
    QTest::newRow("kind") << QJsonObject{{"kind", "fiesta"}} << 400 << "invalid_field";
    // An empty kind is refused and does not fall back to a default one.
    QTest::newRow("no kind") << QJsonObject{{"kind", ""}} << 400 << "invalid_field";
}

// Each bad field has its own code and a sentence for the user, on create and on update.
void ServerTicketsTest::badEventsAreRefused() {
    QFETCH(QJsonObject, change);
    QFETCH(int, status);
    QFETCH(QString, code);
    ServerFixture f;
    const Book b(f);
    QJsonObject body = eventBody("Pollada");
    // Lays the row's fields over a complete body, since a create needs all the others to be valid
    // for this one to be the cause.
    for (auto it = change.begin(); it != change.end(); ++it)
        body[it.key()] = it.value();
    const Answer created = b.call("POST", "/api/ticket-events", body);
    QCOMPARE(created.status, status);
    QCOMPARE(created.json.value("code").toString(), code);
    QVERIFY(!created.json.value("message").toString().isEmpty());
    const TicketEvent good = b.create(eventBody("Pollada"));
    // The change goes alone here: a PATCH keeps what is not named, so the stored good values stand
    // in for the rest.
    const Answer patched = b.call("PATCH", eventPath(good.id), change);
    QCOMPARE(patched.status, status);
    QCOMPARE(patched.json.value("code").toString(), code);
    // One event, the good one: the refused create left nothing behind.
    QCOMPARE(b.events().size(), 1);
}

// An event made before kinds were checked keeps its own kind when the form
// sends it back; another kind outside the three is still refused.
void ServerTicketsTest::storedKindIsKeptOnUpdate() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Kermés")).id;
    // Put in by SQL because the create route takes just the three known kinds and would answer 400
    // to this one.
    f.server().context()->db().exec("UPDATE ticket_events SET kind = 'kermes' WHERE id = ?", {id});
    QJsonObject body = eventBody("Kermés de julio", "kermes");
    const Answer kept = b.call("PATCH", eventPath(id), body);
    QCOMPARE(kept.status, 200);
    QCOMPARE(read<TicketEvent>(kept.body).name, QStringLiteral("Kermés de julio"));
    // A kind outside the three still gets a format, the same "consumo" a meal has.
    QCOMPARE(read<TicketEvent>(kept.body).format, QStringLiteral("consumo"));
    // What passes is the kind this row already stores, not unknown kinds in general: "fiesta" is
    // refused on the same event, and the stored kind stays.
    body["kind"] = "fiesta";
    QCOMPARE(b.call("PATCH", eventPath(id), body).status, 400);
    QCOMPARE(b.event(id).kind, std::optional<QString>("kermes"));
}

void ServerTicketsTest::badProductsAreRefused_data() {
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<QString>("field");
    // JSON has a single number type, so 1.5 arrives as a perfectly good number. It has to be
    // refused, not cut to 1 or rounded to 2.
    QTest::newRow("half a ticket") << QJsonObject{{"quantity", 1.5}} << "quantity";
    QTest::newRow("price under a cent") << QJsonObject{{"price", "0.001"}} << "price";
    // A price sent as a number is held to the same rule as a text: 1.999 must not turn into 2.00.
    QTest::newRow("price past the cent, as a number") << QJsonObject{{"price", 1.999}} << "price";
    // Exactly between two cents, where rounding would have to pick a side; refusing avoids storing
    // a cost nobody sent.
    QTest::newRow("cost past the cent") << QJsonObject{{"cost", "2.005"}} << "cost";
}

// A product's figures are kept as sent or refused, never bent: no part of a
// ticket, no amount past the cent. Each refusal names its field.
void ServerTicketsTest::badProductsAreRefused() {
    QFETCH(QJsonObject, change);
    QFETCH(QString, field);
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    QJsonObject body = productBody("Pollada", "plato", "10.00", 5);
    for (auto it = change.begin(); it != change.end(); ++it)
        body[it.key()] = it.value();
    const Answer refused = b.call("POST", eventPath(id, "/products"), body);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.json.value("code").toString(), QStringLiteral("invalid_field"));
    // The detail carries the JSON key of the refused field, so the form can tell which input to
    // point at.
    QCOMPARE(refused.json.value("detail").toString(), field);
    QVERIFY(!refused.json.value("message").toString().isEmpty());
    // The product is checked as a whole before it is stored: one bad figure leaves the event
    // without it.
    QVERIFY(b.event(id).products.isEmpty());
}

// Prices travel as texts and come back to the cent; a limited product tells
// what is left, an unlimited one does not; extras stay out of the event's counts.
void ServerTicketsTest::productsKeepTheirCentsAndFigures() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    TicketEvent e = b.addProduct(id, productBody("Pollada", "plato", "12.35", 10));
    const qint64 plate = named(e, "Pollada")->id;
    // Three products with different limits: ten plates, six extras tied to that plate, and an
    // extra without a limit. The last answer holds all three, as each one carries the whole event.
    e = b.addProduct(id, productBody("Papas", "extra", "4.10", 6, plate));
    e = b.addProduct(id, productBody("Gaseosa", "extra", "0.05", 0));
    const TicketEventProduct *pollada = named(e, "Pollada");
    QCOMPARE(pollada->price, 12.35);
    QCOMPARE(pollada->cost, 3.0);
    QCOMPARE(pollada->remaining, std::optional<qint64>(10));
    QCOMPARE(named(e, "Papas")->parentId, std::optional<qint64>(plate));
    QCOMPARE(named(e, "Papas")->remaining, std::optional<qint64>(6));
    // No value at all, not 0, which would read as sold out.
    QVERIFY(!named(e, "Gaseosa")->remaining);
    QCOMPARE(named(e, "Gaseosa")->price, 0.05);
    // Ten is the plate's stock alone; the six extras are not added to it.
    QCOMPARE(e.onOffer, 10);

    // Printing has to come first, because markSold only changes tickets that already exist as
    // available.
    QCOMPARE(b.print(id, plate).size(), 10);
    markSold(f, plate, 3);
    markSold(f, plate, 2, "assigned");
    markSold(f, plate, 1, "redeemed");
    e = b.event(id);
    // The event was just assigned again, so the earlier pointer no longer leads to a product and
    // has to be looked up anew.
    pollada = named(e, "Pollada");
    QCOMPARE(pollada->printed, 10);
    // Issued and redeemed both count as sold: 3 + 1 = 4. The two handed out are counted apart, and
    // what remains is 10 - 4 - 2 = 4.
    QCOMPARE(pollada->sold, 4);
    QCOMPARE(pollada->assigned, 2);
    QCOMPARE(pollada->remaining, std::optional<qint64>(4));
    QCOMPARE(e.sold, 4);
    QCOMPARE(e.redeemed, 1);

    // A new price reaches the numbers not sold yet.
    const Answer renamed = b.call("PATCH", eventPath(id, "/products/") + QString::number(plate),
                                  productBody("Pollada grande", "plato", "15.00", 10));
    QCOMPARE(renamed.status, 200);
    // Only the four numbers still available take the new 15.00. The other six keep 12.35, and the
    // two handed out are among them: a seller already holds those at the old price.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM tickets WHERE price_cents = 1500"), 4);
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM tickets WHERE price_cents = 1235"), 6);
}

// An extra goes with a plate of its own event, or with none.
void ServerTicketsTest::extraParentMustBeAPlateOfTheEvent() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 other = b.create(eventBody("Rifa", "rifa")).id;
    const qint64 foreignPlate = b.addProduct(other, productBody("Premio", "plato", "10.00", 5)).products.first().id;
    const TicketEvent e = b.addProduct(id, productBody("Gaseosa", "extra", "5.00", 0));
    const qint64 extra = e.products.first().id;
    // Three ways to be wrong: a plate of another event, an extra of this event, and an id that no
    // product has. All get the same answer, which names parentId.
    for (qint64 parent : {foreignPlate, extra, qint64(999999)}) {
        const Answer refused = b.call("POST", eventPath(id, "/products"),
                                      productBody("Papas", "extra", "4.00", 0, parent));
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json.value("detail").toString(), QStringLiteral("parentId"));
    }
    const Answer badKind = b.call("POST", eventPath(id, "/products"), productBody("Papas", "postre", "4.00", 0));
    QCOMPARE(badKind.status, 422);
    // A price that is no number is a malformed value and answers 400, while the unknown product
    // kind above answers 422.
    const Answer badPrice = b.call("POST", eventPath(id, "/products"), productBody("Papas", "plato", "cuatro", 0));
    QCOMPARE(badPrice.status, 400);
    // Just the first extra is left, so none of the five refusals stored a product.
    QCOMPARE(b.event(id).products.size(), 1);
}

// A limit never falls below what is sold and handed out; 0 lifts it.
void ServerTicketsTest::limitCannotFallBelowWhatIsOut() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "12.00", 10)).products.first().id;
    b.print(id, plate);
    markSold(f, plate, 5);
    markSold(f, plate, 3, "assigned");
    const QString path = eventPath(id, "/products/") + QString::number(plate);
    // Five sold and three handed out make 8 out, so 7 is one too few. The next call shows that
    // exactly 8 is accepted.
    const Answer below = b.call("PATCH", path, productBody("Pollada", "plato", "12.00", 7));
    QCOMPARE(below.status, 409);
    QCOMPARE(below.json.value("code").toString(), QStringLiteral("quantity_below_sold"));
    QCOMPARE(b.call("PATCH", path, productBody("Pollada", "plato", "12.00", 8)).status, 200);
    // Zero is below 8 as well, yet it passes, because it stands for no limit and not for an
    // amount.
    const TicketEvent unlimited = read<TicketEvent>(
        b.call("PATCH", path, productBody("Pollada", "plato", "12.00", 0)).body);
    QVERIFY(!unlimited.products.first().remaining);
    // Something sold cannot be deleted.
    QCOMPARE(b.call("DELETE", path).status, 409);
}

// A product takes ten thousand numbers at most, and its sheet is made whole:
// a new or raised quantity past that is refused in the caller's words, naming
// the limit, and nothing is stored; one stored with more before keeps its
// quantity, is edited at it and may go down.
void ServerTicketsTest::numberedProductsStopAtTheLimit() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Rifa", "rifa")).id;
    // Gives the message when the answer is the expected refusal, and otherwise a text with the
    // status and body. A failed comparison then prints what the server really said instead of an
    // empty string.
    auto refusal = [&](const Answer &answer) {
        return answer.status == 422 && answer.json.value("code").toString() == QLatin1String("too_many_numbers")
                   ? answer.json.value("message").toString()
                   : QStringLiteral("answered %1: %2").arg(answer.status).arg(QString::fromUtf8(answer.body));
    };
    // Spanish is what an account gets before it chooses a language; the same refusal is checked in
    // English further down.
    QCOMPARE(refusal(b.call("POST", eventPath(id, "/products"), productBody("Moto", "plato", "5.00", 10001))),
             QStringLiteral("Hasta 10000 por producto: cada uno lleva su número."));
    QVERIFY(b.event(id).products.isEmpty());
    // Exactly at the limit is allowed, and the print has to make all ten thousand in one call.
    const qint64 prize = b.addProduct(id, productBody("Moto", "plato", "5.00", 10000)).products.first().id;
    QCOMPARE(b.print(id, prize).size(), 10000);
    QCOMPARE(b.call("PATCH", "/api/profile", {{"locale", "en"}}).status, 200);
    const QString prizePath = eventPath(id, "/products/") + QString::number(prize);
    QCOMPARE(refusal(b.call("PATCH", prizePath, productBody("Moto", "plato", "5.00", 10001))),
             QStringLiteral("Up to 10000 per product: each one gets its own number."));

    const qint64 old = named(b.addProduct(id, productBody("Auto", "plato", "5.00", 0)), "Auto")->id;
    // Written by SQL because both create and update refuse such a quantity. It stands for a
    // product stored before the limit existed.
    f.server().context()->db().exec("UPDATE ticket_products SET quantity = 50000 WHERE id = ?", {old});
    QCOMPARE(named(b.event(id), "Auto")->quantity, 50000);
    const QString oldPath = eventPath(id, "/products/") + QString::number(old);
    // Name and price change while the quantity is sent back as stored. The form sends the whole
    // product, so a plain limit check would make this product impossible to edit.
    const Answer renamed = b.call("PATCH", oldPath, productBody("Auto rojo", "plato", "6.00", 50000));
    QCOMPARE(renamed.status, 200);
    QCOMPARE(named(read<TicketEvent>(renamed.body), "Auto rojo")->quantity, 50000);
    // One more than the stored amount counts as raising it and is refused, even though the product
    // is already past the limit.
    QVERIFY(refusal(b.call("PATCH", oldPath, productBody("Auto rojo", "plato", "6.00", 50001))).startsWith("Up to 10000"));
    // Still twice the limit, but lower than before, so it is accepted: the rule looks at the
    // direction and not just the size.
    QCOMPARE(b.call("PATCH", oldPath, productBody("Auto rojo", "plato", "6.00", 20000)).status, 200);
    QCOMPARE(named(b.event(id), "Auto rojo")->quantity, 20000);
}

// Numbers run on through the event across plates, are never made twice, and
// each ticket's code is 256 random bits unrelated to its number; extras and
// unlimited plates make none.
void ServerTicketsTest::numbersAreUniqueCodesUnguessable() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Rifa", "rifa")).id;
    // The event is replaced by each answer, so after the last call it holds all four products and
    // their names can be looked up together.
    TicketEvent e = b.addProduct(id, productBody("Bicicleta", "plato", "10.00", 30));
    e = b.addProduct(id, productBody("Televisor", "plato", "10.00", 20));
    e = b.addProduct(id, productBody("Libre", "plato", "10.00", 0));
    e = b.addProduct(id, productBody("Papas", "extra", "2.00", 10));
    // Printed one after the other, the first plate gets 1 to 30 and the second goes on with 31 to
    // 50.
    QList<Ticket> made = b.print(id, named(e, "Bicicleta")->id) + b.print(id, named(e, "Televisor")->id);
    QCOMPARE(made.size(), 50);
    QSet<qint64> numbers;
    QSet<QString> codes;
    for (const Ticket &t : made) {
        numbers << t.number;
        codes << t.code;
        QCOMPARE(t.status, QStringLiteral("available"));
        QCOMPARE(t.paid, 0.0_money);
        QCOMPARE(t.price, 10.0_money);
        // The code is base64url text. Checking the decoded length shows it carries 32 bytes, which
        // is 256 bits, whatever the text looks like.
        QCOMPARE(QByteArray::fromBase64(t.code.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    }
    QCOMPARE(numbers.size(), 50);
    // Fifty different numbers with 50 as the highest leave no gap after 1.
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 50);
    QCOMPARE(codes.size(), 50);
    // The product already has its thirty, so nothing is made. The two lines after it cover the
    // cases that take no numbers from printing: no limit, and an extra.
    QVERIFY(b.print(id, named(e, "Bicicleta")->id).isEmpty());
    QVERIFY(b.print(id, named(e, "Libre")->id).isEmpty());
    QVERIFY(b.print(id, named(e, "Papas")->id).isEmpty());
    QCOMPARE(b.event(id).products.first().printed, 30);
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM tickets"), 50);

    // Raising the limit makes only the new numbers, after the last one.
    const QString path = eventPath(id, "/products/") + QString::number(named(e, "Bicicleta")->id);
    // The quantity goes from 30 to 32, so two numbers are missing. They become 51 and 52, after
    // the other plate's last one, which means a product's numbers need not be consecutive.
    QCOMPARE(b.call("PATCH", path, productBody("Bicicleta", "plato", "10.00", 32)).status, 200);
    const QList<Ticket> more = b.print(id, named(e, "Bicicleta")->id);
    QCOMPARE(more.size(), 2);
    QCOMPARE(more.first().number, 51);
}

// With nothing sold a plain delete takes the event, its numbers and handed-out
// tickets; once something is sold only a forced one does.
void ServerTicketsTest::deletingFollowsWhatWasSold() {
    ServerFixture f;
    const Book b(f);
    const qint64 quiet = b.create(eventBody("Sin ventas")).id;
    const qint64 plate = b.addProduct(quiet, productBody("Pollada", "plato", "12.00", 5)).products.first().id;
    b.print(quiet, plate);
    // Handed-out tickets carry no money, so they do not hold up a plain delete the way a sold one
    // does below.
    markSold(f, plate, 2, "assigned");
    QCOMPARE(b.call("DELETE", eventPath(quiet)).status, 200);

    const qint64 sold = b.create(eventBody("Con ventas")).id;
    const qint64 soldPlate = b.addProduct(sold, productBody("Pollada", "plato", "12.00", 5)).products.first().id;
    b.print(sold, soldPlate);
    markSold(f, soldPlate, 1);
    const Answer refused = b.call("DELETE", eventPath(sold));
    QCOMPARE(refused.status, 409);
    QVERIFY(!refused.json.value("message").toString().isEmpty());
    // The flag goes in the query string, not the body. Without it the same call was answered 409
    // just above.
    QCOMPARE(b.call("DELETE", eventPath(sold) + "?force=1").status, 200);
    QVERIFY(b.events().isEmpty());
    Db &db = f.server().context()->db();
    // Both tables are empty, so neither delete left tickets or products without their event.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tickets"), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM ticket_products"), 0);
    // Deleting again answers 404, the same as for an id that never was.
    QCOMPARE(b.call("DELETE", eventPath(sold)).status, 404);
}

// Events, products and tickets are reached only through their own book.
void ServerTicketsTest::anotherBooksEventIsRefused() {
    ServerFixture f;
    const Book ana(f);
    const Book ben(f);
    const qint64 id = ana.create(eventBody("Pollada")).id;
    const qint64 plate = ana.addProduct(id, productBody("Pollada", "plato", "12.00", 5)).products.first().id;
    const qint64 benEvent = ben.create(eventBody("Otra")).id;
    const QString product = eventPath(id, "/products/") + QString::number(plate);
    // 404 and not a refusal of access: to another book the event looks as if it did not exist.
    QCOMPARE(ben.call("PATCH", eventPath(id), {{"status", "done"}}).status, 404);
    QCOMPARE(ben.call("POST", eventPath(id, "/products"), productBody("X", "plato", "1.00", 0)).status, 404);
    QCOMPARE(ben.call("PATCH", product, productBody("X", "plato", "1.00", 0)).status, 404);
    QCOMPARE(ben.call("DELETE", product).status, 404);
    QCOMPARE(ben.call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", plate}}).status, 404);
    // Ana's product named under Ben's event is not his either.
    QCOMPARE(ben.call("POST", eventPath(benEvent, "/tickets/print-sheet"), {{"productId", plate}}).status, 404);
    QCOMPARE(ben.call("DELETE", eventPath(id)).status, 404);
    // Ben still has his one event and Ana's is still active, so his attempt to set it to "done"
    // changed nothing.
    QVERIFY(ben.events().size() == 1 && ana.event(id).status == "active");
    // Without the book header the routes are closed.
    QCOMPARE(f.call("GET", "/api/ticket-events", {}, ana.a.token).status, 400);
}

// Deleting a book takes its events with it and reports their tickets.
void ServerTicketsTest::deletedBookCountsItsTickets() {
    ServerFixture f;
    const Account a = f.signUp();
    // A second book of the same account, so the calls must name it explicitly; a Book helper would
    // send the one from the sign-up.
    const qint64 shop = f.createBook(a.token, "Kermesse");
    const auto call = [&](const QByteArray &m, const QString &p, const QJsonObject &body = {}) {
        return f.call(m, p, body, a.token, shop);
    };
    const qint64 id = read<TicketEvent>(call("POST", "/api/ticket-events", eventBody("Rifa", "rifa")).body).id;
    const qint64 plate = read<TicketEvent>(
                             call("POST", eventPath(id, "/products"), productBody("Premio", "plato", "5.00", 12)).body)
                             .products.first()
                             .id;
    QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", plate}}).status, 201);
    // The delete code has to be asked for first. It goes to the account's e-mail, where latestCode
    // picks it up for the next call.
    QCOMPARE(call("POST", "/api/issue-to-track/delete-code").status, 200);
    // The route takes no id: the book deleted is the one named with the call.
    const Answer deleted = call("DELETE", "/api/issue-to-track", {{"code", f.latestCode(a.email)}});
    QCOMPARE(deleted.status, 200);
    // All twelve numbers are counted although none was sold, so the figure is of tickets made, not
    // of sales.
    QCOMPARE(deleted.json.value("tickets").toInteger(), 12);
    Db &db = f.server().context()->db();
    for (const char *table : {"tickets", "ticket_products", "ticket_events"})
        QCOMPARE(db.scalar(std::string("SELECT COUNT(*) FROM ") + table), 0);
}

// A row lists only the keys its brief supports. Where it leaves out the weekday or the place, the
// test also checks that the draft says nothing about them.
void ServerTicketsTest::assistantDraftsByRules_data() {
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QJsonObject>("expected"); // the keys the draft must hold
    QTest::addColumn<QStringList>("products"); // "kind name price [parent]"
    // "De 12 a 4" has to become 12:00 to 16:00, as an end before the start must be in the
    // afternoon. The drink joined by "con" is an extra of the plate before it, while the item
    // after "y" is a plate of its own.
    QTest::newRow("spanish meal")
        << QStringLiteral(
               "Pollada pro fondos el domingo de 12 a 4 en el local comunal, plato de pollada a 25 con gaseosa a 5, y "
               "pachamanca a 30")
        << QJsonObject{{"kind", "comida"}, {"name", "Pollada pro fondos"}, {"weekday", "sunday"}, {"from", "12:00"},
                       {"to", "16:00"},    {"location", "Local comunal"}}
        << QStringList{"plato Pollada 25", "extra Gaseosa 5 Pollada", "plato Pachamanca 30"};
    QTest::newRow("english lunch")
        << QStringLiteral("Fundraiser lunch on Sunday 12 to 4 at the community hall, plate at 25 with a drink at 5")
        << QJsonObject{{"kind", "comida"}, {"name", "Fundraiser lunch"},  {"weekday", "sunday"}, {"from", "12:00"},
                       {"to", "16:00"},    {"location", "Community hall"}}
        << QStringList{"plato Plate 25", "extra Drink 5 Plate"};
    // "100 números" is a quantity, not a price: the only brief whose draft must hold 100 for its
    // product.
    QTest::newRow("raffle with numbers") << QStringLiteral("Rifa de una bicicleta, 100 números a 10 soles")
                                         << QJsonObject{{"kind", "rifa"}, {"name", "Rifa de una bicicleta"}}
                                         << QStringList{"plato Bicicleta 10"};
    QTest::newRow("party with clock hours")
        << QStringLiteral("Fiesta de aniversario el sábado 18:00-22:30, entrada a 20")
        << QJsonObject{{"kind", "entrada"}, {"weekday", "saturday"}, {"from", "18:00"}, {"to", "22:30"}}
        << QStringList{"plato Entrada 20"};
    // The "pm" after the second hour counts for both, so 7 to 10 becomes 19:00 to 22:00. No price
    // is given, so no product may be made up.
    QTest::newRow("evening range") << QStringLiteral("Cena de 7 a 10 pm")
                                   << QJsonObject{{"kind", "comida"}, {"from", "19:00"}, {"to", "22:00"}}
                                   << QStringList{};
}

// The assistant reads the kind, a weekday, the hours, the place and the
// things sold with their prices, and answers nothing it did not find.
void ServerTicketsTest::assistantDraftsByRules() {
    QFETCH(QString, brief);
    QFETCH(QJsonObject, expected);
    QFETCH(QStringList, products);
    ServerFixture f;
    const Book b(f);
    const Answer answer = b.call("POST", "/api/ai/ticket-event", {{"brief", brief}}, kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(answer.json.value(it.key()).toString(), it.value().toString());
    const TicketEventDraft draft = read<TicketEventDraft>(answer.body);
    QStringList got;
    // Each product becomes one line in the form of the table's column, the parent added only when
    // there is one. A whole price prints without decimals, so 25.00 reads as 25.
    for (const TicketProductDraft &p : draft.products)
        got << QStringLiteral("%1 %2 %3%4")
                   .arg(p.kind, p.name)
                   .arg(p.price.units())
                   .arg(p.parent.isEmpty() ? "" : " " + p.parent);
    QCOMPARE(got, products);
    // The key must be absent, not empty, so the form can tell "not mentioned" from a value.
    if (!expected.contains("weekday"))
        QVERIFY(!answer.json.contains("weekday"));
    if (!expected.contains("location"))
        QVERIFY(!answer.json.contains("location"));
    // Compares two yes-or-no answers, so it works in both directions: the raffle brief must give a
    // quantity of 100, and no other row may. With an empty product list value(0) supplies a
    // default draft.
    QCOMPARE(draft.products.size() == 1 && brief.contains("100"), draft.products.value(0).quantity == 100);

    // Spaces alone are no brief, so the call is refused instead of answered with an empty draft.
    QCOMPARE(b.call("POST", "/api/ai/ticket-event", {{"brief", "   "}}, kAssistantTimeout).status, 400);
}

// The demo book's events are made by the routes' own saving and read cleanly.
void ServerTicketsTest::demoEventsComeThroughTheRoutes() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    const qint64 book = f.bookNamed(QStringLiteral("Bodega Santa Rosa"));
    const QList<TicketEvent> events = readList<TicketEvent>(f.call("GET", "/api/ticket-events", {}, token, book).body,
                                                            "items");
    QSet<QString> formats;
    // Gathered over all demo events together: no single event has to be archived, have an extra
    // and be a raffle at once.
    bool finished = false, extras = false, numbered = false;
    for (const TicketEvent &e : events) {
        formats << e.format;
        finished |= e.isArchived();
        for (const TicketEventProduct &p : e.products) {
            extras |= p.isExtra();
            // A raffle counts as numbered only when a limited prize has every one of its numbers
            // made.
            numbered |= e.isRaffle() && p.printed == p.quantity && p.quantity > 0;
        }
    }
    QCOMPARE(formats, (QSet<QString>{"consumo", "rifa", "entrada"}));
    QVERIFY(finished && extras && numbered);
    // Sold, part-paid, handed-out and redeemed tickets, and a board with free numbers.
    QSet<QString> states;
    bool owing = false;
    for (const TicketEvent &e : events)
        for (const Ticket &t :
             readList<Ticket>(f.call("GET", eventPath(e.id, "/tickets"), {}, token, book).body, "items")) {
            // The raffle's states get a suffix, so an issued raffle number and an issued meal
            // ticket are told apart in one set.
            states << t.status + (e.isRaffle() ? "@rifa" : "");
            owing |= t.isCollectable() && t.owed() > 0;
        }
    QVERIFY(owing);
    // The state is the failure message too, so a demo book that lacks one says which.
    for (const char *state : {"issued", "redeemed", "assigned", "issued@rifa", "available@rifa"})
        QVERIFY2(states.contains(state), state);
}

// A sale takes the lowest made numbers, spreads the extras over its tickets
// (the first taking one more), prices each with its extras, spreads a part
// payment in order so the cents add up exactly, and books one income entry.
void ServerTicketsTest::saleIssuesNumbersWithExtrasAndMoney() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    TicketEvent e = b.addProduct(id, productBody("Pollada", "plato", "10.00", 5));
    const qint64 plate = named(e, "Pollada")->id;
    e = b.addProduct(id, productBody("Papas", "extra", "2.50", 10, plate));
    const qint64 papas = named(e, "Papas")->id;
    b.print(id, plate);
    // Four extras over three plates go 2, 1, 1, which gives prices of 15.00, 12.50 and 12.50. The
    // 20.01 paid fills them in order: 15.00, then 5.01, then nothing.
    const Answer sold =
        b.sell(id, saleBody({lineOf(plate, 3, {lineOf(papas, 4)})}, "Ana Rojas", 20.01));
    QCOMPARE(sold.status, 201);
    const QList<Ticket> tickets = readList<Ticket>(sold.body, "tickets");
    QCOMPARE(numbersOf(tickets), (QList<qint64>{1, 2, 3}));
    QCOMPARE(tickets[0].what, std::optional<QString>("Pollada + 2 Papas"));
    QCOMPARE(tickets[1].what, std::optional<QString>("Pollada + Papas"));
    QCOMPARE(tickets[0].price, 15.0_money);
    QCOMPARE(tickets[2].price, 12.5_money);
    QCOMPARE(tickets[0].paid, 15.0_money);
    QCOMPARE(tickets[1].paid, 5.01_money);
    QCOMPARE(tickets[2].paid, 0.0_money);
    // All tickets of one order share a sale id; checking that the first has one keeps two empty
    // ids from passing as equal.
    QVERIFY(tickets[0].saleId && tickets[0].saleId == tickets[2].saleId);
    QCOMPARE(tickets[0].holderName, std::optional<QString>("Ana Rojas"));
    QCOMPARE(tickets[0].status, QStringLiteral("issued"));
    // One entry for the order, with the money received and not the price of 40.00.
    QCOMPARE(b.incomes(), QList<qint64>{2001});
    e = b.event(id);
    QCOMPARE(named(e, "Pollada")->sold, 3);
    QCOMPARE(named(e, "Pollada")->remaining, std::optional<qint64>(2));
    QCOMPARE(named(e, "Papas")->sold, 4);
    QCOMPARE(named(e, "Papas")->remaining, std::optional<qint64>(6));
    // Counts what the sold tickets cost, 15.00 + 12.50 + 12.50, and not the 20.01 paid so far.
    QCOMPARE(e.raised(), 40.0);
    // Paid in full without the key: the whole total is booked.
    const Answer full = b.sell(id, saleBody({lineOf(plate, 1)}));
    QCOMPARE(readList<Ticket>(full.body, "tickets").first().paid, 10.0_money);
    QCOMPARE(b.incomes().size(), 2);
}

// The order column holds a key into the map the test builds, because the bodies need product ids
// that do not exist until the event is made.
void ServerTicketsTest::saleRefusals_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("order"); // which order the case sends
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("code");
    QTest::newRow("draft event") << "draft" << "one" << 409 << "event_not_selling";
    QTest::newRow("nothing") << "active" << "none" << 422 << "nothing_to_sell";
    QTest::newRow("extra alone") << "active" << "extra" << 422 << "extra_needs_a_plate";
    QTest::newRow("plate nested") << "active" << "nested plate" << 422 << "not_an_extra";
    QTest::newRow("another plate's extra") << "active" << "other extra" << 422 << "not_an_extra";
    // Two lines of the same plate, 4 and 2, against a stock of 5. Each would fit alone, so the
    // stock has to be checked over the whole order.
    QTest::newRow("more than left") << "active" << "six" << 409 << "not_enough_left";
    // One cent over the 10.00 total is enough to be refused.
    QTest::newRow("paid above the total") << "active" << "overpaid" << 422 << "invalid_field";
}

// Each refusal has its code and a readable sentence, and sells nothing.
void ServerTicketsTest::saleRefusals() {
    QFETCH(QString, status);
    QFETCH(QString, order);
    ServerFixture f;
    const Book b(f);
    QJsonObject body = eventBody("Pollada");
    body["status"] = status;
    const qint64 id = b.create(body).id;
    TicketEvent e = b.addProduct(id, productBody("Pollada", "plato", "10.00", 5));
    // No limit here, so this plate can cause a refusal only through the way it is ordered. It is
    // also the parent of the extra that must not go with the first plate.
    e = b.addProduct(id, productBody("Chicharrón", "plato", "12.00", 0));
    const qint64 plate = named(e, "Pollada")->id, other = named(e, "Chicharrón")->id;
    e = b.addProduct(id, productBody("Papas", "extra", "2.00", 0, other));
    const qint64 papas = named(e, "Papas")->id;
    const QMap<QString, QJsonObject> orders{
        {"one", saleBody({lineOf(plate, 1)})},
        {"none", saleBody({lineOf(plate, 0)})},
        {"extra", saleBody({lineOf(papas, 1)})},
        {"nested plate", saleBody({lineOf(plate, 1, {lineOf(other, 1)})})},
        {"other extra", saleBody({lineOf(plate, 1, {lineOf(papas, 1)})})},
        {"six", saleBody({lineOf(plate, 4), lineOf(plate, 2)})},
        {"overpaid", saleBody({lineOf(plate, 1)}, "Ana", 10.01)},
    };
    const Answer refused = b.sell(id, orders.value(order));
    QTEST(refused.status, "answer");
    QTEST(refused.json.value("code").toString(), "code");
    QVERIFY(!refused.json.value("message").toString().isEmpty());
    // Nothing was printed in this test, so a ticket in the list could only come from the refused
    // order.
    QVERIFY(b.tickets(id).isEmpty());
    QVERIFY(b.incomes().isEmpty());
}

// Two counters selling the last two numbers at once: one sale, one refusal.
void ServerTicketsTest::lastTwoSoldOnce() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 3)).products.first().id;
    b.print(id, plate);
    // Leaves two of the three, the amount each counter then asks for, so the two orders cannot
    // both be filled.
    QCOMPARE(b.sell(id, saleBody({lineOf(plate, 1)})).status, 201);
    std::atomic<int> sold{0}, refused{0};
    auto counter = [&] {
        // The thread only counts; the comparisons wait until both have joined, so no check runs
        // outside the test's own thread.
        const int status = b.sell(id, saleBody({lineOf(plate, 2)})).status;
        (status == 201 ? sold : refused)++;
    };
    std::thread one(counter), two(counter);
    one.join();
    two.join();
    QCOMPARE(sold.load(), 1);
    QCOMPARE(refused.load(), 1);
    // Three and not five: the refused order took no part of the stock.
    QCOMPARE(b.event(id).products.first().sold, 3);
}

// One order makes a thousand tickets at most, counted over all its lines:
// past that a sale and a hand-over are refused with a sentence before any
// ticket is made.
void ServerTicketsTest::oneOrderMakesAThousandTicketsAtMost() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    // Without a limit on the plate, the size of the order is the only thing left to refuse.
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0)).products.first().id;
    QJsonArray lines;
    for (int i = 0; i < 10; ++i)
        lines << lineOf(plate, 100);
    // Ten lines of 100 and one more ticket make 1001, though no line comes near the limit by
    // itself.
    lines << lineOf(plate, 1);
    // The same lines go to both routes, since a sale and a hand-over have to count them alike.
    for (const auto &[path, body] :
         {std::pair{eventPath(id, "/tickets"), saleBody(lines)},
          std::pair{eventPath(id, "/tickets/assign"), QJsonObject{{"items", lines}, {"sellerName", "Nilda"}}}}) {
        const Answer refused = b.call("POST", path, body);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json.value("code").toString(), QStringLiteral("too_many_tickets"));
        QVERIFY(refused.json.value("message").toString().contains("1000"));
    }
    QVERIFY(b.tickets(id).isEmpty());
    QVERIFY(b.incomes().isEmpty());
    // Without the single ticket the order is exactly 1000 and goes through.
    lines.removeLast();
    QCOMPARE(b.sell(id, saleBody(lines)).status, 201);
    QCOMPARE(b.tickets(id).size(), 1000);
}

// A sale sent again under its client id (its answer lost on the way) gets
// back the tickets made the first time: stock and money are taken once.
void ServerTicketsTest::repeatedSaleIsRecordedOnce() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = named(b.addProduct(id, productBody("Pollada", "plato", "10.00", 5)), "Pollada")->id;
    auto sellUnder = [&](const QByteArray &key) {
        return b.callUnder(key, eventPath(id, "/tickets"), saleBody({lineOf(plate, 2)}, "Ana", 15.0));
    };
    const Answer first = sellUnder("18c2f-ticket-sale-1");
    QCOMPARE(first.status, 201);
    const Answer repeat = sellUnder("18c2f-ticket-sale-1");
    QCOMPARE(repeat.status, 201);
    // The same bytes, not just an equal number of tickets: the app can use the repeat as if it
    // were the first answer.
    QCOMPARE(repeat.body, first.body);
    QCOMPARE(b.incomes(), QList<qint64>{1500});
    // Two taken from five, once. A second sale would have left 1.
    QCOMPARE(named(b.event(id), "Pollada")->remaining, std::optional<qint64>(3));
    // The body is the same and only the key differs, so this is a real second sale: the key
    // decides what counts as a repeat.
    QCOMPARE(sellUnder("18c2f-ticket-sale-2").status, 201);
    QCOMPARE(named(b.event(id), "Pollada")->remaining, std::optional<qint64>(1));
    QCOMPARE(b.incomes().size(), 2);
    // A key with a space and a semicolon is refused before anything is sold, as the count of four
    // tickets below shows.
    QCOMPARE(sellUnder("bad key;").status, 400);
    QCOMPARE(b.tickets(id).size(), 4);
}

// An extra's stock is shared by every line of an order and every plate.
void ServerTicketsTest::sharedExtraStockAcrossPlates() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    TicketEvent e = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0));
    e = b.addProduct(id, productBody("Chicharrón", "plato", "12.00", 0));
    e = b.addProduct(id, productBody("Gaseosa", "extra", "2.00", 3));
    const qint64 a = named(e, "Pollada")->id, c = named(e, "Chicharrón")->id, x = named(e, "Gaseosa")->id;
    // Each line asks for two of the three left. Either would pass alone, but together they need
    // four, so the whole order is refused and no line of it is sold.
    QCOMPARE(b.sell(id, saleBody({lineOf(a, 1, {lineOf(x, 2)}), lineOf(c, 1, {lineOf(x, 2)})})).json.value("code"),
             QJsonValue("not_enough_left"));
    // Two and one use up the stock across two different plates, which is possible because the
    // extra was made without a parent.
    QCOMPARE(b.sell(id, saleBody({lineOf(a, 1, {lineOf(x, 2)}), lineOf(c, 1, {lineOf(x, 1)})})).status, 201);
    QCOMPARE(b.sell(id, saleBody({lineOf(a, 1, {lineOf(x, 1)})})).json.value("code"), QJsonValue("not_enough_left"));
    QCOMPARE(named(b.event(id), "Gaseosa")->remaining, std::optional<qint64>(0));
}

// A hand-over takes the lowest numbers already made, unpaid and with no
// money booked, never more than were made; a cancelled event hands nothing.
void ServerTicketsTest::handOverTakesMadeNumbers() {
    ServerFixture f;
    const Book b(f);
    // A draft is enough here: tickets can be handed to sellers before the event starts selling.
    const auto [id, plate, printed] = b.raffle(4, "draft");
    const QJsonObject handOver{{"items", QJsonArray{lineOf(plate, 3)}}, {"sellerName", "Nilda"}, {"sellerPhone", "999"},
                               {"paysTo", "Yape 999 888 777"}};
    const Answer handed = b.call("POST", eventPath(id, "/tickets/assign"), handOver);
    QCOMPARE(handed.status, 201);
    const QList<Ticket> tickets = readList<Ticket>(handed.body, "tickets");
    QCOMPARE(numbersOf(tickets), (QList<qint64>{1, 2, 3}));
    QCOMPARE(tickets[0].status, QStringLiteral("assigned"));
    QCOMPARE(tickets[0].paid, 0.0_money);
    QCOMPARE(tickets[0].sellerName, std::optional<QString>("Nilda"));
    QCOMPARE(tickets[0].sellerPaysTo, std::optional<QString>("Yape 999 888 777"));
    // No sale id, since a hand-over is not a sale; the ledger check below shows the same for the
    // money.
    QVERIFY(!tickets[0].saleId);
    QVERIFY(b.incomes().isEmpty());
    QCOMPARE(b.event(id).products.first().assigned, 3);
    // Only number 4 is left and three are asked for, so nothing is handed out, not even the one.
    QCOMPARE(b.call("POST", eventPath(id, "/tickets/assign"), handOver).json.value("code"), QJsonValue("not_enough_left"));
    QCOMPARE(b.call("PATCH", eventPath(id), {{"status", "cancelled"}}).status, 200);
    QJsonObject one = handOver;
    // Asks for just the one number still left, so the 409 that follows comes from the cancelled
    // event and not from the stock.
    one["items"] = QJsonArray{lineOf(plate, 1)};
    QCOMPARE(b.call("POST", eventPath(id, "/tickets/assign"), one).status, 409);
}

// The public picture carries a QR code that reads back as the ticket's code;
// an unknown code finds nothing, and the QR alone is for members.
void ServerTicketsTest::pictureCarriesTheCode() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Fiesta", "entrada")).id;
    const qint64 plate = b.addProduct(id, productBody("General", "plato", "20.00", 2)).products.first().id;
    // Sold without printing first: a sale makes the numbers it needs.
    const Ticket t = readList<Ticket>(b.sell(id, saleBody({lineOf(plate, 1)})).body, "tickets").first();
    QCOMPARE(t.imageUrl, std::optional<QString>("/t/" + t.code + ".png"));
    // Called through the fixture without a token, as someone who only has the link would.
    const Answer picture = f.call("GET", *t.imageUrl);
    QCOMPARE(picture.status, 200);
    // The first bytes of a PNG. The hex escape ends before the P, which is not a hex digit.
    QVERIFY(picture.body.startsWith("\x89PNG"));
    const QStringList read = BarcodeReader::decode(QImage::fromData(picture.body), BarcodeReader::Format::QrCode);
    QCOMPARE(read, QStringList{t.code});
    // Changes the first character to one that surely differs, so the code keeps its length and
    // alphabet and is wrong only in its value.
    QCOMPARE(f.call("GET", "/t/" + QString(t.code).replace(0, 1, t.code.at(0) == 'A' ? "B" : "A") + ".png").status, 404);
    // The QR on its own needs a member's token, while the picture that contains it does not.
    QCOMPARE(f.call("GET", *t.qrUrl).status, 401);
    const Answer qr = b.call("GET", *t.qrUrl);
    QCOMPARE(qr.status, 200);
    QCOMPARE(BarcodeReader::decode(QImage::fromData(qr.body), BarcodeReader::Format::QrCode), QStringList{t.code});
}

// Deleting an event with sales, forced, takes the money they booked out of the
// ledger; that money's entry cannot go on its own, and says how it goes.
void ServerTicketsTest::forcedDeleteTakesTheMoneyOut() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0)).products.first().id;
    QCOMPARE(b.sell(id, saleBody({lineOf(plate, 2)})).status, 201);
    // An income of 7.00 unrelated to tickets, there to show that the forced delete takes out the
    // tickets' money and nothing else.
    QCOMPARE(f.upload("/api/transactions", {{"type", {}, "income", {}}, {"amount", {}, "7.00", {}}}, b.a.token, b.a.bookId).status,
             201);
    QCOMPARE(b.incomes().size(), 2);
    const QJsonArray items = b.call("GET", "/api/transactions").json.value("items").toArray();
    // Two tickets at 10.00 make the sale's entry of 20, which tells it apart from the 7.00 one.
    const auto money = std::find_if(items.begin(), items.end(),
                                    [](const QJsonValue &v) { return v.toObject().value("amount") == 20; });
    QVERIFY(money != items.end());
    const Answer alone = b.call("DELETE",
                                QStringLiteral("/api/transactions/%1").arg(money->toObject().value("id").toInteger()));
    QCOMPARE(alone.status, 409);
    QCOMPARE(alone.json.value("message").toString(),
             QStringLiteral("Este movimiento es el dinero de tickets vendidos: elimina su evento con todo lo vendido "
                            "para quitarlo."));
    QCOMPARE(b.incomes().size(), 2);
    QCOMPARE(b.call("DELETE", eventPath(id)).status, 409);
    QCOMPARE(b.call("DELETE", eventPath(id) + "?force=1").status, 200);
    QCOMPARE(b.incomes(), QList<qint64>{700});
    // The sale records go as well, so no later count finds a sale without tickets.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM ticket_sales"), 0);
}

// Ticket money sold in either language, or after the category was renamed,
// goes in the one category the book got first.
void ServerTicketsTest::ticketMoneyKeepsTheBooksCategory() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0)).products.first().id;
    // A failed QCOMPARE leaves only the lambda, but the failure is recorded and the test still
    // ends as failed.
    const auto sellIn = [&](const char *locale) {
        QCOMPARE(f.call("PATCH", "/api/profile", {{"locale", locale}}, b.a.token).status, 200);
        QCOMPARE(b.sell(id, saleBody({lineOf(plate, 1)})).status, 201);
    };
    const auto categories = [&] { return b.call("GET", "/api/categories").json.value("items").toArray(); };
    // English first, so the book's category is made as "Events". The Spanish sale then has to find
    // it instead of making one under a Spanish name.
    sellIn("en");
    sellIn("es");
    QCOMPARE(categories().size(), 1);
    const QJsonObject events = categories().first().toObject();
    QCOMPARE(events.value("name").toString(), QStringLiteral("Events"));
    QCOMPARE(events.value("income").toDouble(), 20.0);
    QCOMPARE(b.call("PATCH", QStringLiteral("/api/categories/%1").arg(events.value("id").toInteger()),
                    {{"name", "Entradas"}})
                 .status,
             200);
    // The category is now called "Entradas", so this sale cannot find it by the name it was made
    // with. The income reaching 30.0 in a single category shows it is still recognised.
    sellIn("en");
    QCOMPARE(categories().size(), 1);
    QCOMPARE(categories().first().toObject().value("income").toDouble(), 30.0);
}

// E-mailed tickets land in the mail drop with their pictures; a bad address
// or another event's ticket is refused and nothing is written.
void ServerTicketsTest::emailGoesToTheMailDrop() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Fiesta", "entrada")).id;
    const qint64 plate = b.addProduct(id, productBody("General", "plato", "20.00", 0)).products.first().id;
    const QList<Ticket> sold = readList<Ticket>(b.sell(id, saleBody({lineOf(plate, 2)})).body, "tickets");
    const QString path = eventPath(id, "/tickets/email");
    const QJsonArray ids{sold[0].id, sold[1].id};
    // A domain without a dot, a space in the name, two at signs, and nothing at all.
    for (const char *bad : {"a@b", "a b@c.d", "a@@b.co", ""})
        QCOMPARE(b.call("POST", path, {{"to", bad}, {"ticketIds", ids}}).status, 422);
    const qint64 other = b.create(eventBody("Otra")).id;
    // The address is good this time, so the refusal is about tickets that belong to a different
    // event.
    QCOMPARE(b.call("POST", eventPath(other, "/tickets/email"), {{"to", "eva@correo.pe"}, {"ticketIds", ids}}).status, 409);
    // Checked before the mail that succeeds, since that one goes to the same address and would
    // hide a message sent by mistake.
    QVERIFY(!f.server().latestMail("eva@correo.pe"));
    QCOMPARE(b.call("POST", path, {{"to", "eva@correo.pe"}, {"ticketIds", ids}}).status, 200);
    const auto mail = f.server().latestMail("eva@correo.pe");
    QVERIFY(mail);
    QCOMPARE(mail->attachments.size(), 2);
    // Attachments come in the order of the ids sent, and each file is named after its ticket's
    // number.
    QCOMPARE(mail->attachments[0].fileName, QStringLiteral("ticket-%1.png").arg(sold[0].number));
    QVERIFY(mail->attachments[1].content.startsWith("\x89PNG"));
    QVERIFY(mail->text.contains("/t/" + sold[1].code + ".png"));
}

// The e-mail writes the event's day and hours as the app's tickets do, and a refusal says how many are
// left with the singular for one, both in the caller's language.
void ServerTicketsTest::wordsFollowTheCaller() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Fiesta", "comida", "2030-12-20", "12:00-17:00")).id;
    // Two products with a stock of three, so that one can be brought down to a single unit while
    // the other keeps a plural amount.
    TicketEvent e = b.addProduct(id, productBody("Trago", "plato", "5.00", 3));
    e = b.addProduct(id, productBody("Vino", "plato", "9.00", 3));
    const qint64 drink = named(e, "Trago")->id, wine = named(e, "Vino")->id;
    const QList<Ticket> sold = readList<Ticket>(b.sell(id, saleBody({lineOf(drink, 2)})).body, "tickets");
    QCOMPARE(sold.size(), 2);
    // Each order asks for more than is left, so the sale is refused and nothing changes between
    // the two languages.
    auto said = [&](qint64 product, int quantity) {
        return b.sell(id, saleBody({lineOf(product, quantity)})).json.value("message").toString();
    };
    // The event's day and hours are the second line of the mail's text. If the sending is refused,
    // the body is returned instead, so the failed comparison shows the reason.
    auto mailed = [&]() -> QString {
        const Answer sent = b.call("POST", eventPath(id, "/tickets/email"),
                                   {{"to", "eva@correo.pe"}, {"ticketIds", QJsonArray{sold[0].id}}});
        if (sent.status != 200)
            return QString::fromUtf8(sent.body);
        return f.server().latestMail("eva@correo.pe")->text.split(u'\n').value(1);
    };
    // Two of three are sold, so one is left: "queda" in the singular, against "quedan" for the
    // three of the other product.
    QCOMPARE(said(drink, 2), QStringLiteral("No alcanza: queda 1 de Trago."));
    QCOMPARE(said(wine, 4), QStringLiteral("No alcanza: quedan 3 de Vino."));
    QCOMPARE(mailed(), QStringLiteral("20 dic 2030 · 12:00 – 17:00"));
    QCOMPARE(b.call("PATCH", "/api/profile", {{"locale", "en"}}).status, 200);
    QCOMPARE(said(drink, 2), QStringLiteral("Not enough left: 1 of Trago remains."));
    QCOMPARE(said(wine, 4), QStringLiteral("Not enough left: 3 of Vino remain."));
    // latestMail gives the newest message for the address, so this reads the second one and not
    // the Spanish one sent before.
    QCOMPARE(mailed(), QStringLiteral("Dec 20, 2030 · 12:00 – 17:00"));
}

// Every ticket of the event comes with an explicit paid, by purchase, the
// newest (highest number) first; numbers marked sold are paid in full under
// one new sale with its income entry, whatever the event's status; an
// unsold one only once.
void ServerTicketsTest::listAndMarkSold() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.raffle(6, "draft").id;
    // Read as raw JSON, because a typed ticket has a paid value whether or not the key was sent.
    const QJsonObject raw = b.call("GET", eventPath(id, "/tickets")).json.value("items").toArray().first().toObject();
    QVERIFY(raw.contains("paid"));
    QCOMPARE(numbersOf(b.listed(id)), (QList<qint64>{6, 5, 4, 3, 2, 1}));
    QList<Ticket> all = b.tickets(id);
    QCOMPARE(numbersOf(all), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // Numbers 5 and 2, chosen apart so that the list has something to regroup.
    const QJsonObject mark{{"ticketIds", QJsonArray{all[4].id, all[1].id}}, {"name", "Luis"}, {"phone", ""}};
    const Answer sold = b.call("POST", eventPath(id, "/tickets/mark-sold"), mark);
    QCOMPARE(sold.status, 200);
    const QList<Ticket> tickets = readList<Ticket>(sold.body, "tickets");
    QCOMPARE(numbersOf(tickets), (QList<qint64>{5, 2}));
    QCOMPARE(tickets[0].status, QStringLiteral("issued"));
    QCOMPARE(tickets[0].paid, 5.0_money);
    QCOMPARE(tickets[0].holderName, std::optional<QString>("Luis"));
    QVERIFY(tickets[0].saleId && tickets[0].saleId == tickets[1].saleId);
    // The purchase ranks by its highest number, 5, and so comes after 6 and before 4. Number 2
    // follows right behind as part of it, ahead of 4 and 3.
    QCOMPARE(numbersOf(b.listed(id)), (QList<qint64>{6, 5, 2, 4, 3, 1}));
    // Two numbers at 5.00 in one entry of 10.00.
    QCOMPARE(b.incomes(), QList<qint64>{1000});
    const Answer again = b.call("POST", eventPath(id, "/tickets/mark-sold"), mark);
    QCOMPARE(again.status, 409);
    QVERIFY(!again.json.value("message").toString().isEmpty());
    const qint64 other = b.create(eventBody("Otra")).id;
    // The ticket is unsold and exists, but under another event, so it cannot be marked through
    // this one.
    QCOMPARE(b.call("POST", eventPath(other, "/tickets/mark-sold"), {{"ticketIds", QJsonArray{all[0].id}}}).status, 409);
    QCOMPARE(b.incomes().size(), 1);
}

// The list is kept between asks and given again as it was written; after
// each write that changes what it shows, by whichever route or connection,
// it is the list as the tables hold it then, never the one kept before.
void ServerTicketsTest::keptListFollowsEveryWrite() {
    ServerFixture f;
    const Book b(f);
    const Book::Raffle raffle = b.raffle(8);
    const qint64 id = raffle.id;
    const QList<Ticket> &n = raffle.numbers;
    // Writes the list straight from the tables with the server's own writer, so what the route
    // answers can be compared byte for byte with an uncached one.
    const auto fresh = [&] {
        standin::JsonText out;
        out.beginObject();
        out.key("items");
        standin::tickets::writeEventTickets(out, f.server().context()->db(), id);
        out.endObject();
        return QByteArray(out.view().data(), qsizetype(out.size()));
    };
    const auto post = [&](const char *tail, const QJsonObject &body) { return b.call("POST", eventPath(id, tail), body).status; };
    // Finds the ticket Ana still owes on when the payment runs, because which number her sale
    // takes is not known while the table of writes is being built. It gives 0 if there is none.
    const auto owing = [&] {
        for (const Ticket &t : b.listed(id))
            if (t.holderName == std::optional<QString>("Ana"))
                return t.id;
        return qint64(0);
    };
    const auto prize = [&](const char *name, const char *price) {
        return b.call("PATCH", eventPath(id, "/products/%1").arg(raffle.prize), productBody(name, "plato", price, 8)).status;
    };
    // The order counts: the payment needs the sale before it, and the door needs number 2 marked
    // sold by the first write. Each returns 200 when it worked, so the sale's 201 and the direct
    // update's row count are turned into that.
    const std::vector<std::pair<const char *, std::function<int()>>> writes{
        {"numbers marked sold", [&] { return post("/tickets/mark-sold", {{"ticketIds", QJsonArray{n[1].id, n[6].id}}, {"name", "Luis"}}); }},
        {"a sale owing part", [&] { return post("/tickets", saleBody({lineOf(raffle.prize, 1)}, "Ana", 2.0)) == 201 ? 200 : 0; }},
        {"a part payment", [&] { return post("/tickets/payment", {{"ticketIds", QJsonArray{owing()}}, {"amount", 1.0}}); }},
        {"the prize renamed", [&] { return prize("Moto", "5.00"); }},
        {"the unsold numbers' price", [&] { return prize("Moto", "6.00"); }},
        {"a number let in at the door", [&] { return post("/tickets/redeem", {{"number", n[1].number}}); }},
        {"another connection's write", [&] {
             // A second connection to the same database file, so the server's own code never sees
             // this write. The kept list has to notice it from the database itself.
             Db other;
             other.open(f.dataDir() + QStringLiteral("/tarvik.sqlite3"));
             return other.exec("UPDATE tickets SET holder_name = 'Otra' WHERE id = ?", {n[6].id}) == 1 ? 200 : 0;
         }},
    };
    QByteArray before = b.call("GET", eventPath(id, "/tickets")).body;
    QCOMPARE(before, fresh());
    for (const auto &[what, write] : writes) {
        // Asks twice with no write in between, so the second answer is the kept list, which must
        // not have drifted.
        QCOMPARE(b.call("GET", eventPath(id, "/tickets")).body, before); // kept, unchanged
        QVERIFY2(write() == 200, what);
        const QByteArray after = b.call("GET", eventPath(id, "/tickets")).body;
        // Makes sure the write shows up in the list at all. Without this, a write that changed
        // nothing visible would let an old kept list pass the next check.
        QVERIFY2(after != before, what);
        QVERIFY2(after == fresh(), what);
        before = after;
    }
}

// The list's order: product by product, each one's purchases (its tickets
// of one sale, or one unsold ticket) newest first by their highest number,
// a purchase's tickets highest first. One sale over two plates is a
// purchase in each.
void ServerTicketsTest::listGoesByProductThenNewestPurchase() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    // The product just added is the last of the answer, so this works for the second plate as well
    // as the first.
    const qint64 chicken = b.addProduct(id, productBody("Pollada", "plato", "15.00", 4)).products.last().id;
    const qint64 fish = b.addProduct(id, productBody("Cebiche", "plato", "18.00", 3)).products.last().id;
    // The print order fixes the numbers: the first plate gets 1 to 4 and the second 5 to 7.
    b.print(id, chicken);
    b.print(id, fish);
    const QList<Ticket> all = b.tickets(id);
    QCOMPARE(numbersOf(all), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(all[3].productId, chicken);
    QCOMPARE(all[4].productId, fish);
    // Takes ticket numbers as people would say them; they run from 1 without gaps, so number n is
    // at n - 1.
    const auto sell = [&](std::initializer_list<int> numbers) {
        QJsonArray ids;
        for (const int n : numbers)
            ids << all[n - 1].id;
        return b.call("POST", eventPath(id, "/tickets/mark-sold"), {{"ticketIds", ids}, {"name", "Luis"}}).status;
    };
    // One sale across both plates: number 2 belongs to the first and number 6 to the second.
    QCOMPARE(sell({2, 6}), 200);
    QCOMPARE(sell({1, 3}), 200);
    // First plate: unsold 4, then the purchase of 3 and 1, then 2, whose purchase counts here only
    // with its own number although it also holds 6. Second plate: 7, 6, 5, each a purchase of its
    // own there.
    QCOMPARE(numbersOf(b.listed(id)), (QList<qint64>{4, 3, 1, 2, 7, 6, 5}));
}

// Two boards marking the same number at once: one sells it.
void ServerTicketsTest::markSoldRaceHasOneWinner() {
    ServerFixture f;
    const Book b(f);
    const Book::Raffle raffle = b.raffle(3);
    const qint64 id = raffle.id;
    const qint64 ticket = raffle.numbers.first().id;
    std::atomic<int> sold{0};
    auto board = [&] {
        // Adds 1 for a 200 and 0 otherwise; the total is compared after both threads have ended.
        sold += b.call("POST", eventPath(id, "/tickets/mark-sold"), {{"ticketIds", QJsonArray{ticket}}}).status == 200;
    };
    std::thread one(board), two(board);
    one.join();
    two.join();
    QCOMPARE(sold.load(), 1);
    // The losing board must not book money either.
    QCOMPARE(b.incomes().size(), 1);
}

// Numbers marked sold again under their client id (the answer lost on the
// way) are the sale made the first time, answered with the same tickets and
// 200; the id with other numbers is refused and sells nothing. Without an id
// the repeat is refused as already sold, as before.
void ServerTicketsTest::repeatedMarkSoldIsRecordedOnce() {
    ServerFixture f;
    const Book b(f);
    const Book::Raffle raffle = b.raffle(4);
    const qint64 id = raffle.id;
    const QList<Ticket> &all = raffle.numbers;
    const QString path = eventPath(id, "/tickets/mark-sold");
    auto markUnder = [&](const QByteArray &key, const QJsonArray &ids) {
        return b.callUnder(key, path, {{"ticketIds", ids}, {"name", "Luis"}, {"phone", "9"}});
    };
    // Numbers 3 and 1, so the repeat also has to keep the order of the tickets and not just the
    // set.
    const QJsonArray pair{all[2].id, all[0].id};
    const Answer first = markUnder("18c2f-board-1", pair);
    QCOMPARE(first.status, 200);
    const Answer repeat = markUnder("18c2f-board-1", pair);
    QCOMPARE(repeat.status, 200);
    QCOMPARE(repeat.body, first.body);
    QCOMPARE(numbersOf(readList<Ticket>(repeat.body, "tickets")), (QList<qint64>{3, 1}));
    QCOMPARE(b.incomes(), QList<qint64>{1000});
    // Same key, other number: answering with the first sale would make the board believe number 2
    // was sold, so it is an error instead.
    const Answer reused = markUnder("18c2f-board-1", QJsonArray{all[1].id});
    QCOMPARE(reused.status, 422);
    QCOMPARE(reused.json.value("code").toString(), QStringLiteral("idempotency_key_reused"));
    QVERIFY(b.tickets(id)[1].status != QStringLiteral("issued"));
    // The same body without a key cannot be recognised as a repeat, so it meets tickets that are
    // already sold.
    const Answer bare = b.call("POST", path, {{"ticketIds", pair}, {"name", "Luis"}, {"phone", "9"}});
    QCOMPARE(bare.status, 409);
    QCOMPARE(bare.json.value("code").toString(), QStringLiteral("already_sold"));
    QCOMPARE(b.incomes().size(), 1);
}

// A part payment fills what is owed ticket by ticket, never more, and books
// one income entry; the list may hold tickets that owe nothing.
void ServerTicketsTest::paymentSpreadsOverWhatIsOwed() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0)).products.first().id;
    // The 12.00 paid fill the first ticket and put 2.00 on the second, so 0, 8.00 and 10.00 are
    // owed: 18.00 together.
    const QList<Ticket> sold = readList<Ticket>(b.sell(id, saleBody({lineOf(plate, 3)}, "Ana", 12.0)).body, "tickets");
    QList<qint64> ids;
    QJsonArray idList;
    for (const Ticket &t : sold) {
        ids << t.id;
        idList << t.id;
    }
    const QString path = eventPath(id, "/tickets/payment");
    // Two cents more than the 18.00 owed is refused. A single cent over is let through, as the
    // last payment of this test shows.
    QCOMPARE(b.call("POST", path, {{"ticketIds", idList}, {"amount", 18.02}}).status, 422);
    QCOMPARE(b.call("POST", path, {{"ticketIds", idList}, {"amount", 0}}).status, 422);
    // The first ticket owes nothing and is passed over. The second takes 8.00 and the third the
    // remaining 0.50.
    const Answer paid = b.call("POST", path, {{"ticketIds", idList}, {"amount", 8.5}});
    QCOMPARE(paid.status, 200);
    const QList<Ticket> after = readList<Ticket>(paid.body, "tickets");
    QCOMPARE(after[0].paid, 10.0_money);
    QCOMPARE(after[1].paid, 10.0_money);
    QCOMPARE(after[2].paid, 0.5_money);
    QCOMPARE(b.incomes(), (QList<qint64>{850, 1200}));
    // A cent over what is owed is allowed and not taken.
    QCOMPARE(b.call("POST", path, {{"ticketIds", idList}, {"amount", 9.51}}).status, 200);
    // 9.50 was still owed on the third ticket, so 950 cents are booked out of the 9.51 sent.
    QCOMPARE(b.incomes().first(), 950);
    QCOMPARE(b.tickets(id)[2].paid, 10.0_money);
}

// A part payment sent again under its client id (its answer lost on the
// way) is taken once and answered as the first time; the id with another
// payment is refused and takes nothing.
void ServerTicketsTest::repeatedPaymentIsTakenOnce() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0)).products.first().id;
    // Sold with nothing paid, so both tickets owe their full 10.00.
    const QList<Ticket> sold = readList<Ticket>(b.sell(id, saleBody({lineOf(plate, 2)}, "Ana", 0.0)).body, "tickets");
    const QJsonArray ids{sold[0].id, sold[1].id};
    auto payUnder = [&](const QByteArray &key, double amount) {
        return b.callUnder(key, eventPath(id, "/tickets/payment"), {{"ticketIds", ids}, {"amount", amount}});
    };
    // Fills the first ticket with 10.00 and leaves 2.00 on the second. Taken twice, it would come
    // to more than the 20.00 owed.
    const Answer first = payUnder("pay-1", 12);
    QCOMPARE(first.status, 200);
    const Answer again = payUnder("pay-1", 12);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.body, first.body);
    QCOMPARE(b.incomes(), QList<qint64>{1200});
    // The same key with another amount is not a repeat of the first payment, and treating it as
    // one would hide that the 5.00 was not taken.
    const Answer reused = payUnder("pay-1", 5);
    QCOMPARE(reused.status, 422);
    QCOMPARE(reused.json.value("code").toString(), QStringLiteral("idempotency_key_reused"));
    QCOMPARE(payUnder("pay-2", 5).status, 200);
    QList<Cents> paid;
    for (const Ticket &t : b.tickets(id))
        paid << t.paid;
    // 12.00 and then 5.00 make 17.00: the first ticket is full and the second has 2.00 + 5.00. Had
    // the reused key been taken too, this would not fit.
    QCOMPARE(paid, (QList<Cents>{10_money, 7_money}));
    QCOMPARE(b.incomes().size(), 2);
}

// The winner is one of the sold numbers, drawn once: a second draw and a
// draw with nothing sold are refused, and two at once give one winner.
void ServerTicketsTest::drawIsFairAndOnce() {
    ServerFixture f;
    const Book b(f);
    const auto [id, plate, made] = b.raffle(10);
    const QString path = eventPath(id, "/draw");
    // Ten numbers are printed but none sold, so there is nobody to draw from.
    QCOMPARE(b.call("POST", path, {{"productId", plate}}).status, 409);
    // Sells numbers 3 and 7 under one name. The winner's name is then known whichever is drawn,
    // and an unsold number winning would show.
    b.call("POST", eventPath(id, "/tickets/mark-sold"),
           {{"ticketIds", QJsonArray{made[2].id, made[6].id}}, {"name", "Rosa Quispe"}});
    std::atomic<int> drawn{0};
    QList<Answer> answers;
    std::mutex lock;
    auto draw = [&] {
        const Answer a = b.call("POST", path, {{"productId", plate}});
        // The call itself runs outside the lock, so the two draws really overlap on the server.
        // The lock only covers the shared list of answers.
        std::lock_guard guard(lock);
        answers << a;
        drawn += a.status == 200;
    };
    std::thread one(draw), two(draw);
    one.join();
    two.join();
    QCOMPARE(drawn.load(), 1);
    // Exactly one succeeded, but either thread may have stored its answer first, so the good one
    // is picked by status.
    const Answer won = answers[0].status == 200 ? answers[0] : answers[1];
    // The winner is an object inside the answer, so it is written out as JSON again to go through
    // the same typed read as the others.
    const Ticket winner = read<Ticket>(QJsonDocument(won.json.value("winner").toObject()).toJson());
    QVERIFY(winner.number == 3 || winner.number == 7);
    QCOMPARE(winner.holderName, std::optional<QString>("Rosa Quispe"));
    const TicketEvent e = b.event(id);
    // The result is kept on both the event and the prize, and the two must agree.
    QCOMPARE(e.winningNumber, std::optional<qint64>(winner.number));
    QCOMPARE(e.products.first().winningNumber, std::optional<qint64>(winner.number));
    QCOMPARE(e.products.first().winner, std::optional<QString>("Rosa Quispe"));
    // Over many draws every sold number wins sometimes.
    QSet<qint64> seen;
    // Stops as soon as both numbers have come up. If each has half the chance, the same one 40
    // times in a row happens about once in 2 to the 39th, so an even draw practically never fails
    // here.
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        // Clears the stored winner so that the draw route accepts the prize again; through the
        // route alone it is drawn once.
        f.server().context()->db().exec("UPDATE ticket_products SET winning_number = NULL WHERE id = ?", {plate});
        seen << read<Ticket>(QJsonDocument(b.call("POST", path, {{"productId", plate}}).json.value("winner").toObject())
                                 .toJson())
                    .number;
    }
    QCOMPARE(seen, (QSet<qint64>{3, 7}));
}

// Plates of a food event and admissions are numbered too, but only a
// raffle's numbers are drawn.
void ServerTicketsTest::onlyARaffleIsDrawn() {
    ServerFixture f;
    const Book b(f);
    for (const char *kind : {"comida", "entrada"}) {
        const qint64 id = b.create(eventBody("Pollada", kind)).id;
        const qint64 plate = b.addProduct(id, productBody("Pollada", "plato", "10.00", 0)).products.first().id;
        // Tickets are sold first, so the refusal cannot come from having nothing to draw. Both
        // cases answer 409, and the code checked below tells them apart.
        QCOMPARE(b.sell(id, saleBody({lineOf(plate, 2)})).status, 201);
        const Answer refused = b.call("POST", eventPath(id, "/draw"), {{"productId", plate}});
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value("code").toString(), QStringLiteral("not_a_raffle"));
        QVERIFY(!b.event(id).winningNumber);
    }
}

// Two doors scanning one code at once let it in once; the second hears
// "already" with the first time; the count of redeemed tickets follows.
void ServerTicketsTest::doorAcceptsEachTicketOnce() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Fiesta", "entrada")).id;
    const qint64 plate = b.addProduct(id, productBody("General", "plato", "20.00", 0)).products.first().id;
    // Two tickets are sold and only the first goes to the door, so the final count of 1 shows that
    // one ticket is redeemed and not the whole sale.
    const Ticket t = readList<Ticket>(b.sell(id, saleBody({lineOf(plate, 2)}, "Eva")).body, "tickets").first();
    const QString path = eventPath(id, "/tickets/redeem");
    std::atomic<int> accepted{0};
    std::mutex lock;
    QList<QJsonObject> answers;
    auto door = [&] {
        const Answer a = b.call("POST", path, {{"code", t.code}});
        std::lock_guard guard(lock);
        answers << a.json;
        // Counts by the "ok" field, which is what the door goes by.
        accepted += a.json.value("ok").toBool();
    };
    std::thread one(door), two(door);
    one.join();
    two.join();
    QCOMPARE(accepted.load(), 1);
    // Both answers carry the ticket with its holder, the refused one too, so the door can see
    // whose ticket it was. A reason never comes with an accepted one.
    for (const QJsonObject &a : answers) {
        QVERIFY(!(a.value("ok").toBool() && a.contains("reason")));
        QCOMPARE(a.value("ticket").toObject().value("holderName").toString(), QStringLiteral("Eva"));
    }
    // Uses the number this time: it leads to the same ticket as the code, and finds it already
    // used.
    const Answer later = b.call("POST", path, {{"number", t.number}});
    QCOMPARE(later.json.value("reason").toString(), QStringLiteral("already"));
    const TicketScan scan = read<TicketScan>(later.body);
    // The refusal includes when the ticket was first let in, which the door can tell the guest.
    QVERIFY(!scan.ok && scan.ticket && scan.ticket->redeemedAt);
    QCOMPARE(b.event(id).redeemed, 1);
}

// Only the event's own sold tickets are let in: unsold, handed-out, another
// event's and unknown codes are refused, each with its reason.
void ServerTicketsTest::doorRefusals() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Fiesta", "entrada")).id;
    const qint64 plate = b.addProduct(id, productBody("General", "plato", "20.00", 4)).products.first().id;
    const QList<Ticket> made = b.print(id, plate);
    // Takes the lowest number, so made[0] is with the seller while made[1] stays unsold.
    b.call("POST", eventPath(id, "/tickets/assign"),
           {{"items", QJsonArray{lineOf(plate, 1)}}, {"sellerName", "Nilda"}, {"sellerPhone", ""}});
    const qint64 other = b.create(eventBody("Otra", "entrada")).id;
    const qint64 otherPlate = b.addProduct(other, productBody("General", "plato", "20.00", 0)).products.first().id;
    const Ticket foreign = readList<Ticket>(b.sell(other, saleBody({lineOf(otherPlate, 1)})).body, "tickets").first();
    const QString path = eventPath(id, "/tickets/redeem");
    auto scan = [&](const QJsonObject &body) { return b.call("POST", path, body); };
    // The ticket exists, so the answer is 409 and shows who has it to sell, unlike the 404 for
    // tickets the event does not have.
    const Answer handedOut = scan({{"number", made[0].number}});
    QCOMPARE(handedOut.status, 409);
    QVERIFY(!handedOut.json.value("ok").toBool());
    QVERIFY(!handedOut.json.value("reason").toString().isEmpty());
    QCOMPARE(handedOut.json.value("ticket").toObject().value("sellerName").toString(), QStringLiteral("Nilda"));
    const Answer unsold = scan({{"code", made[1].code}});
    QCOMPARE(unsold.status, 409);
    QVERIFY(!unsold.json.value("reason").toString().isEmpty());
    // A real code of another event, a number never made, a text of 129 characters and one with an
    // SQL quote in it. Each must match no ticket here.
    for (const QJsonObject &body : {QJsonObject{{"code", foreign.code}}, QJsonObject{{"number", 99}},
                                    QJsonObject{{"code", QString(129, u'a')}}, QJsonObject{{"code", "' OR 1=1 --"}}}) {
        const Answer unknown = scan(body);
        QCOMPARE(unknown.status, 404);
        // The whole object is compared, so a ticket of another event gets exactly the answer of a
        // made-up code, with nothing about where it belongs.
        QCOMPARE(unknown.json, (QJsonObject{{"ok", false}, {"reason", "unknown"}}));
    }
    // No scan above let anyone in, and the other event's ticket was not used up by being shown at
    // the wrong door.
    QCOMPARE(b.event(id).redeemed, 0);
    QCOMPARE(b.event(other).redeemed, 0);
}

// Supplies main, which runs the slots above. The class is declared in a .cpp, so its moc output
// has to be included here for the Q_OBJECT code to be compiled.
QTEST_MAIN(ServerTicketsTest)
#include "tst_server_tickets.moc"
