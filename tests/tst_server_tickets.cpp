#include "support/server_fixture.h"

#include "core/db.h"
#include "core/json.h"
#include "core/stand_in_server.h"
#include "models/tickets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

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

template <typename T>
QList<T> readList(const QByteArray &body, const char *key) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<T>(key);
}

QJsonObject eventBody(const QString &name, const QString &kind = "comida", const QString &heldOn = "2030-03-07",
                      const QString &hours = "18:00-22:00") {
    return QJsonObject{{"name", name},          {"description", ""},   {"kind", kind},
                       {"heldOn", heldOn},      {"heldAtText", hours}, {"location", "Local comunal"},
                       {"organiser", "Comité"}, {"notes", ""},         {"status", "active"}};
}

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

QString eventPath(qint64 id, const char *tail = "") {
    return QStringLiteral("/api/ticket-events/%1%2").arg(id).arg(QLatin1String(tail));
}

// One account and its book, with the calls the tests repeat.
struct Book {
    ServerFixture &f;
    Account a;

    explicit Book(ServerFixture &fixture) : f(fixture), a(fixture.signUp()) {}

    Answer call(const QByteArray &method, const QString &p, const QJsonObject &body = {}) const {
        return f.call(method, p, body, a.token, a.bookId);
    }
    TicketEvent create(const QJsonObject &body) const {
        const Answer answer = call("POST", "/api/ticket-events", body);
        if (answer.status != 201)
            qWarning("create answered %d: %s", answer.status, answer.body.constData());
        return read<TicketEvent>(answer.body);
    }
    TicketEvent addProduct(qint64 event, const QJsonObject &body) const {
        const Answer answer = call("POST", eventPath(event, "/products"), body);
        if (answer.status != 201)
            qWarning("product answered %d: %s", answer.status, answer.body.constData());
        return read<TicketEvent>(answer.body);
    }
    QList<Ticket> print(qint64 event, qint64 product) const {
        const Answer answer = call("POST", eventPath(event, "/tickets/print-sheet"), {{"productId", product}});
        if (answer.status != 201)
            qWarning("print-sheet answered %d: %s", answer.status, answer.body.constData());
        return readList<Ticket>(answer.body, "tickets");
    }
    QList<TicketEvent> events() const { return readList<TicketEvent>(call("GET", "/api/ticket-events").body, "items"); }
    TicketEvent event(qint64 id) const {
        for (const TicketEvent &e : events())
            if (e.id == id)
                return e;
        return {};
    }
};

const TicketEventProduct *named(const TicketEvent &e, const QString &name) {
    for (const TicketEventProduct &p : e.products)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Some of a product's made numbers marked sold straight in the database: the
// selling routes are not needed to see what the figures and limits do with them.
void markSold(ServerFixture &f, qint64 product, int count, const char *status = "issued") {
    f.server().context()->db().exec(
        "UPDATE tickets SET status = ? WHERE id IN (SELECT id FROM tickets WHERE product_id = ? AND status = "
        "'available' ORDER BY number LIMIT ?)",
        {QString::fromLatin1(status), product, count});
}

} // namespace

class ServerTicketsTest : public QObject {
    Q_OBJECT

private slots:
    void eventReadsBackWithItsFormat_data();
    void eventReadsBackWithItsFormat();
    void badEventsAreRefused_data();
    void badEventsAreRefused();
    void productsKeepTheirCentsAndFigures();
    void extraParentMustBeAPlateOfTheEvent();
    void limitCannotFallBelowWhatIsOut();
    void numbersAreUniqueCodesUnguessable();
    void deletingFollowsWhatWasSold();
    void anotherBooksEventIsRefused();
    void deletedBookCountsItsTickets();
    void assistantDraftsByRules_data();
    void assistantDraftsByRules();
    void demoEventsComeThroughTheRoutes();
};

void ServerTicketsTest::eventReadsBackWithItsFormat_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::newRow("meal") << "comida"
                          << "consumo";
    QTest::newRow("raffle") << "rifa"
                            << "rifa";
    QTest::newRow("admission") << "entrada"
                               << "entrada";
    QTest::newRow("unknown kind") << "kermesse"
                                  << "consumo";
}

// An event is read back as the form sent it, its format from the kind, its
// day a plain day, with the book's currency and one payment line per method.
void ServerTicketsTest::eventReadsBackWithItsFormat() {
    QFETCH(QString, kind);
    ServerFixture f;
    const Book b(f);
    QCOMPARE(b.call("POST", "/api/payment-methods", {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987654321"}}).status,
             201);
    const TicketEvent created = b.create(eventBody("Pollada", kind));
    QCOMPARE(created.kind, std::optional<QString>(kind));
    QTEST(created.format, "format");
    const QJsonObject raw = b.call("GET", "/api/ticket-events").json.value("items").toArray().first().toObject();
    QCOMPARE(raw.value("heldOn").toString(), QStringLiteral("2030-03-07"));
    const TicketEvent e = b.event(created.id);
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

void ServerTicketsTest::badEventsAreRefused_data() {
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("blank name") << QJsonObject{{"name", "  "}} << 422 << "name_required";
    QTest::newRow("no day") << QJsonObject{{"heldOn", ""}} << 422 << "date_required";
    QTest::newRow("no hours") << QJsonObject{{"heldAtText", ""}} << 422 << "time_required";
    QTest::newRow("unreadable start") << QJsonObject{{"heldAtText", "7:30 pm"}} << 422 << "time_required";
    QTest::newRow("end at the start") << QJsonObject{{"heldAtText", "18:00-18:00"}} << 422 << "time_backwards";
    QTest::newRow("end before the start") << QJsonObject{{"heldAtText", "20:00-18:30"}} << 422 << "time_backwards";
    QTest::newRow("status") << QJsonObject{{"status", "selling"}} << 422 << "invalid_field";
    QTest::newRow("day") << QJsonObject{{"heldOn", "2030-02-30"}} << 400 << "invalid_field";
}

// Each bad field has its own code and a sentence for the user, on create and on update.
void ServerTicketsTest::badEventsAreRefused() {
    QFETCH(QJsonObject, change);
    QFETCH(int, status);
    QFETCH(QString, code);
    ServerFixture f;
    const Book b(f);
    QJsonObject body = eventBody("Pollada");
    for (auto it = change.begin(); it != change.end(); ++it)
        body[it.key()] = it.value();
    const Answer created = b.call("POST", "/api/ticket-events", body);
    QCOMPARE(created.status, status);
    QCOMPARE(created.json.value("code").toString(), code);
    QVERIFY(!created.json.value("message").toString().isEmpty());
    const TicketEvent good = b.create(eventBody("Pollada"));
    const Answer patched = b.call("PATCH", eventPath(good.id), change);
    QCOMPARE(patched.status, status);
    QCOMPARE(patched.json.value("code").toString(), code);
    QCOMPARE(b.events().size(), 1);
}

// Prices travel as texts and come back to the cent; a limited product tells
// what is left, an unlimited one does not; extras stay out of the event's counts.
void ServerTicketsTest::productsKeepTheirCentsAndFigures() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Pollada")).id;
    TicketEvent e = b.addProduct(id, productBody("Pollada", "plato", "12.35", 10));
    const qint64 plate = named(e, "Pollada")->id;
    e = b.addProduct(id, productBody("Papas", "extra", "4.10", 6, plate));
    e = b.addProduct(id, productBody("Gaseosa", "extra", "0.05", 0));
    const TicketEventProduct *pollada = named(e, "Pollada");
    QCOMPARE(pollada->price, 12.35);
    QCOMPARE(pollada->cost, 3.0);
    QCOMPARE(pollada->remaining, std::optional<qint64>(10));
    QCOMPARE(named(e, "Papas")->parentId, std::optional<qint64>(plate));
    QCOMPARE(named(e, "Papas")->remaining, std::optional<qint64>(6));
    QVERIFY(!named(e, "Gaseosa")->remaining);
    QCOMPARE(named(e, "Gaseosa")->price, 0.05);
    QCOMPARE(e.onOffer, 10);

    QCOMPARE(b.print(id, plate).size(), 10);
    markSold(f, plate, 3);
    markSold(f, plate, 2, "assigned");
    markSold(f, plate, 1, "redeemed");
    e = b.event(id);
    pollada = named(e, "Pollada");
    QCOMPARE(pollada->printed, 10);
    QCOMPARE(pollada->sold, 4);
    QCOMPARE(pollada->assigned, 2);
    QCOMPARE(pollada->remaining, std::optional<qint64>(4));
    QCOMPARE(e.sold, 4);
    QCOMPARE(e.redeemed, 1);

    // A new price reaches the numbers not sold yet.
    const Answer renamed = b.call("PATCH", eventPath(id, "/products/") + QString::number(plate),
                                  productBody("Pollada grande", "plato", "15.00", 10));
    QCOMPARE(renamed.status, 200);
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
    for (qint64 parent : {foreignPlate, extra, qint64(999999)}) {
        const Answer refused = b.call("POST", eventPath(id, "/products"),
                                      productBody("Papas", "extra", "4.00", 0, parent));
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json.value("detail").toString(), QStringLiteral("parentId"));
    }
    const Answer badKind = b.call("POST", eventPath(id, "/products"), productBody("Papas", "postre", "4.00", 0));
    QCOMPARE(badKind.status, 422);
    const Answer badPrice = b.call("POST", eventPath(id, "/products"), productBody("Papas", "plato", "cuatro", 0));
    QCOMPARE(badPrice.status, 400);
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
    const Answer below = b.call("PATCH", path, productBody("Pollada", "plato", "12.00", 7));
    QCOMPARE(below.status, 409);
    QCOMPARE(below.json.value("code").toString(), QStringLiteral("quantity_below_sold"));
    QCOMPARE(b.call("PATCH", path, productBody("Pollada", "plato", "12.00", 8)).status, 200);
    const TicketEvent unlimited = read<TicketEvent>(
        b.call("PATCH", path, productBody("Pollada", "plato", "12.00", 0)).body);
    QVERIFY(!unlimited.products.first().remaining);
    // Something sold cannot be deleted.
    QCOMPARE(b.call("DELETE", path).status, 409);
}

// Numbers run on through the event across plates, are never made twice, and
// each ticket's code is 256 random bits unrelated to its number; extras and
// unlimited plates make none.
void ServerTicketsTest::numbersAreUniqueCodesUnguessable() {
    ServerFixture f;
    const Book b(f);
    const qint64 id = b.create(eventBody("Rifa", "rifa")).id;
    TicketEvent e = b.addProduct(id, productBody("Bicicleta", "plato", "10.00", 30));
    e = b.addProduct(id, productBody("Televisor", "plato", "10.00", 20));
    e = b.addProduct(id, productBody("Libre", "plato", "10.00", 0));
    e = b.addProduct(id, productBody("Papas", "extra", "2.00", 10));
    QList<Ticket> made = b.print(id, named(e, "Bicicleta")->id) + b.print(id, named(e, "Televisor")->id);
    QCOMPARE(made.size(), 50);
    QSet<qint64> numbers;
    QSet<QString> codes;
    for (const Ticket &t : made) {
        numbers << t.number;
        codes << t.code;
        QCOMPARE(t.status, QStringLiteral("available"));
        QCOMPARE(t.paid, 0.0);
        QCOMPARE(t.price, 10.0);
        QCOMPARE(QByteArray::fromBase64(t.code.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    }
    QCOMPARE(numbers.size(), 50);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 50);
    QCOMPARE(codes.size(), 50);
    QVERIFY(b.print(id, named(e, "Bicicleta")->id).isEmpty());
    QVERIFY(b.print(id, named(e, "Libre")->id).isEmpty());
    QVERIFY(b.print(id, named(e, "Papas")->id).isEmpty());
    QCOMPARE(b.event(id).products.first().printed, 30);
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM tickets"), 50);

    // Raising the limit makes only the new numbers, after the last one.
    const QString path = eventPath(id, "/products/") + QString::number(named(e, "Bicicleta")->id);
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
    markSold(f, plate, 2, "assigned");
    QCOMPARE(b.call("DELETE", eventPath(quiet)).status, 200);

    const qint64 sold = b.create(eventBody("Con ventas")).id;
    const qint64 soldPlate = b.addProduct(sold, productBody("Pollada", "plato", "12.00", 5)).products.first().id;
    b.print(sold, soldPlate);
    markSold(f, soldPlate, 1);
    const Answer refused = b.call("DELETE", eventPath(sold));
    QCOMPARE(refused.status, 409);
    QVERIFY(!refused.json.value("message").toString().isEmpty());
    QCOMPARE(b.call("DELETE", eventPath(sold) + "?force=1").status, 200);
    QVERIFY(b.events().isEmpty());
    Db &db = f.server().context()->db();
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tickets"), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM ticket_products"), 0);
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
    QCOMPARE(ben.call("PATCH", eventPath(id), {{"status", "done"}}).status, 404);
    QCOMPARE(ben.call("POST", eventPath(id, "/products"), productBody("X", "plato", "1.00", 0)).status, 404);
    QCOMPARE(ben.call("PATCH", product, productBody("X", "plato", "1.00", 0)).status, 404);
    QCOMPARE(ben.call("DELETE", product).status, 404);
    QCOMPARE(ben.call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", plate}}).status, 404);
    // Ana's product named under Ben's event is not his either.
    QCOMPARE(ben.call("POST", eventPath(benEvent, "/tickets/print-sheet"), {{"productId", plate}}).status, 404);
    QCOMPARE(ben.call("DELETE", eventPath(id)).status, 404);
    QVERIFY(ben.events().size() == 1 && ana.event(id).status == "active");
    // Without the book header the routes are closed.
    QCOMPARE(f.call("GET", "/api/ticket-events", {}, ana.a.token).status, 400);
}

// Deleting a book takes its events with it and reports their tickets.
void ServerTicketsTest::deletedBookCountsItsTickets() {
    ServerFixture f;
    const Account a = f.signUp();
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
    QCOMPARE(call("POST", "/api/issue-to-track/delete-code").status, 200);
    const Answer deleted = call("DELETE", "/api/issue-to-track", {{"code", f.latestCode(a.email)}});
    QCOMPARE(deleted.status, 200);
    QCOMPARE(deleted.json.value("tickets").toInteger(), 12);
    Db &db = f.server().context()->db();
    for (const char *table : {"tickets", "ticket_products", "ticket_events"})
        QCOMPARE(db.scalar(std::string("SELECT COUNT(*) FROM ") + table), 0);
}

void ServerTicketsTest::assistantDraftsByRules_data() {
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QJsonObject>("expected"); // the keys the draft must hold
    QTest::addColumn<QStringList>("products"); // "kind name price [parent]"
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
    QTest::newRow("raffle with numbers") << QStringLiteral("Rifa de una bicicleta, 100 números a 10 soles")
                                         << QJsonObject{{"kind", "rifa"}, {"name", "Rifa de una bicicleta"}}
                                         << QStringList{"plato Bicicleta 10"};
    QTest::newRow("party with clock hours")
        << QStringLiteral("Fiesta de aniversario el sábado 18:00-22:30, entrada a 20")
        << QJsonObject{{"kind", "entrada"}, {"weekday", "saturday"}, {"from", "18:00"}, {"to", "22:30"}}
        << QStringList{"plato Entrada 20"};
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
    const Answer answer = b.call("POST", "/api/ai/ticket-event", {{"brief", brief}});
    QCOMPARE(answer.status, 200);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(answer.json.value(it.key()).toString(), it.value().toString());
    const TicketEventDraft draft = read<TicketEventDraft>(answer.body);
    QStringList got;
    for (const TicketProductDraft &p : draft.products)
        got << QStringLiteral("%1 %2 %3%4").arg(p.kind, p.name).arg(p.price).arg(p.parent.isEmpty() ? "" : " " + p.parent);
    QCOMPARE(got, products);
    if (!expected.contains("weekday"))
        QVERIFY(!answer.json.contains("weekday"));
    if (!expected.contains("location"))
        QVERIFY(!answer.json.contains("location"));
    QCOMPARE(draft.products.size() == 1 && brief.contains("100"), draft.products.value(0).quantity == 100);

    QCOMPARE(b.call("POST", "/api/ai/ticket-event", {{"brief", "   "}}).status, 400);
}

// The demo book's events are made by the routes' own saving and read cleanly.
void ServerTicketsTest::demoEventsComeThroughTheRoutes() {
    standin::StandInOptions options = ServerFixture::defaultOptions();
    options.seedDemo = true;
    options.demoPassword = QStringLiteral("demo-pass-tickets");
    ServerFixture f(options);
    const QString token = f.signIn(QStringLiteral("demo@example.com"), QStringLiteral("demo-pass-tickets"));
    const qint64 book = f.server().context()->db().scalar(
        "SELECT id FROM issues_to_track WHERE name = 'Bodega Santa Rosa'");
    const QList<TicketEvent> events = readList<TicketEvent>(f.call("GET", "/api/ticket-events", {}, token, book).body,
                                                            "items");
    QSet<QString> formats;
    bool finished = false, extras = false, numbered = false;
    for (const TicketEvent &e : events) {
        formats << e.format;
        finished |= e.isArchived();
        for (const TicketEventProduct &p : e.products) {
            extras |= p.isExtra();
            numbered |= e.isRaffle() && p.printed == p.quantity && p.quantity > 0;
        }
    }
    QCOMPARE(formats, (QSet<QString>{"consumo", "rifa", "entrada"}));
    QVERIFY(finished && extras && numbered);
}

QTEST_MAIN(ServerTicketsTest)
#include "tst_server_tickets.moc"
