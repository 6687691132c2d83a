#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace standin;

namespace {

using Account = ServerFixture::Account;
using Answer = ServerFixture::Answer;

// These bytes are uploaded as image/png and later compared byte for byte with the served
// attachment, so the server has to hand a picture back unchanged.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489000000"
                                            "0d49444154789c6360000002000001e221bc330000000049454e44ae426082");

// The 100 ms ping and the 400 ms default life keep tests that wait for a ping or an ending short.
// A test that needs its stream to stay open passes a long life, such as 60000.
StandInOptions chatOptions(int lifeMs = 400) {
    StandInOptions o = ServerFixture::defaultOptions();
    o.chatPingMs = 100;
    o.chatStreamLifeMs = lifeMs;
    return o;
}

// A shop with one product, a plain member, a buyer with an app purchase,
// and a quote of the shop's book with its public page.
struct World {
    // Held by reference, so a World must not outlive its fixture; each test declares the fixture
    // first.
    ServerFixture &f;
    Account seller, member, buyer, stranger;
    QString catalogue;
    qint64 purchase = 0;
    qint64 quote = 0;
    QString quoteToken;

    // The steps depend on each other: the shop must be listed and have a product before the buyer
    // can order, and the quote must exist before its preview can be asked for. No status is
    // checked here, so a failed step shows up later as an id of 0 or an empty token.
    explicit World(ServerFixture &fixture) : f(fixture) {
        seller = f.signUp(QStringLiteral("Bodega Sol"));
        member = f.signUp(QStringLiteral("Casa de Leo"));
        f.addMember(seller.bookId, member.userId, false);
        member.bookId = seller.bookId; // the member works in the shop's book
        buyer = f.signUp(QStringLiteral("Casa de Ana"));
        stranger = f.signUp(QStringLiteral("Otra"));
        // Has to come before the purchase, because a shop that is not listed is not found by a
        // buyer.
        call(seller, "PATCH", "/api/issue-to-track", {{"latitude", -12.0867}, {"longitude", -77.0347}, {"listed", true}});
        const qint64 water = call(seller, "POST", "/api/products",
                                  {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 50}})
                                 .json.value("id")
                                 .toInteger();
        // The token is the last part of the public address: an address ending in "/m/catalog/abc"
        // gives "abc".
        catalogue = call(seller, "POST", "/api/products/catalog-link").json.value("url").toString().section('/', -1);
        // Two units at 3.50 make the 7.00 total that conversationsPerRole() expects. The id
        // returned here serves both orderPath() and purchasePath().
        purchase = call(buyer, "POST", "/api/purchases",
                        {{"token", catalogue},
                         {"items", QJsonArray{QJsonObject{{"productId", water}, {"quantity", 2}}}},
                         {"fulfilment", "pickup"}})
                       .json.value("id")
                       .toInteger();
        // The customer name and the label come back as the title and subtitle of the quote's
        // conversation, and the service amount of 500 as its total, so changing them here breaks
        // those checks.
        const QJsonObject q{{"name", "Boda"},
                            {"serviceLabel", "Boda"},
                            {"kind", "service"},
                            {"chargeExpenses", false},
                            {"serviceAmount", 500},
                            {"currency", "PEN"},
                            {"exchangeRate", 1},
                            {"serviceMarginPct", QJsonValue()},
                            {"occurredAt", "2025-03-05"},
                            {"customerName", "Rosa Díaz"},
                            {"paymentInstalments", QJsonArray{}},
                            {"items", QJsonArray{}}};
        quote = call(seller, "POST", "/api/budgets", q).json.value("id").toInteger();
        // Asking for the preview yields the public address, and its last part is the token that
        // opens the quote's page without an account.
        quoteToken = call(seller, "POST", QStringLiteral("/api/budgets/%1/preview").arg(quote))
                         .json.value("publicUrl")
                         .toString()
                         .section('/', -1);
    }

    // Sends the account's token together with its current bookId. The same person therefore acts
    // in another book once bookId is changed, which is how the member comes to work in the shop's
    // book.
    Answer call(const Account &a, const QByteArray &method, const QString &path, const QJsonObject &body = {}) const {
        return f.call(method, path, body, a.token, a.bookId);
    }
    // The tail defaults to the message thread; an empty tail gives the bare address, to which
    // access() adds its own endings.
    QString orderPath(const char *tail = "/messages") const { return QStringLiteral("/api/orders/%1%2").arg(purchase).arg(tail); }
    QString purchasePath(const char *tail = "/messages") const {
        return QStringLiteral("/api/purchases/%1%2").arg(purchase).arg(tail);
    }
    QString quotePath(const char *tail = "/messages") const { return QStringLiteral("/api/budgets/%1%2").arg(quote).arg(tail); }
    // Not a neutral look: reading a history marks the other side's messages as read. A test that
    // checks unread counts must take them before it calls this for the same account.
    QJsonArray history(const Account &a, const QString &path) const { return call(a, "GET", path).json.value("items").toArray(); }
    // Gives back the stored message as the server answered it. The status is not looked at, so a
    // refused send shows only as missing fields, for example an id of 0.
    QJsonObject say(const Account &a, const QString &path, const QString &body) const {
        return call(a, "POST", path, {{"body", body}}).json;
    }
    // Returns the first alert of that kind, or an empty object when there is none, so isEmpty() on
    // the result means that no such alert is raised.
    QJsonObject alert(const Account &a, const QString &kind) const {
        for (const QJsonValue &v : call(a, "GET", "/api/alerts").json.value("items").toArray())
            if (v.toObject().value("kind").toString() == kind)
                return v.toObject();
        return {};
    }
};

// One event stream read in the background, as the app keeps it open.
class Listener {
public:
    // The thread starts in the constructor's body, after all members exist, since it writes to
    // them at once. It captures this, so a Listener must stay where it was built; the path and the
    // account are copied because the caller's may be temporaries.
    Listener(quint16 port, const QString &path, const Account &a) : m_client("127.0.0.1", port) {
        m_thread = std::thread([this, path, a] {
            httplib::Request req;
            req.method = "GET";
            req.path = path.toStdString();
            req.headers = {{"Authorization", "Bearer " + a.token.toStdString()},
                           {"X-Issue-To-Track-Id", std::to_string(a.bookId)}};
            // Runs when the answer's head has arrived and before any body, so status() is known
            // while the stream is still open.
            req.response_handler = [this](const httplib::Response &r) {
                m_status = r.status;
                return true;
            };
            // Called for each piece of body as it arrives. Returning false makes the client give
            // up the request, which lets a stream that keeps sending end after leave().
            req.content_receiver = [this](const char *data, size_t size, uint64_t, uint64_t) {
                std::lock_guard guard(m_mutex);
                m_text.append(data, qsizetype(size));
                return !m_leaving.load();
            };
            httplib::Response res;
            httplib::Error error = httplib::Error::Success;
            // Blocks for the whole life of the stream, and returns when the server ends it, the
            // client is stopped or the connection fails. ended() is therefore true after a failure
            // too, with status() still 0 if no head came.
            m_client.send(req, res, error);
            m_ended = true;
        });
    }
    ~Listener() { leave(); }
    // The flag is raised before the socket is stopped, so a piece arriving in between is the last
    // one taken; the join then waits for send() to return. A second call is harmless because the
    // thread is no longer joinable, and the destructor relies on that after a test has left by
    // hand.
    void leave() {
        m_leaving = true;
        m_client.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Returns a copy taken under the lock, because the reading thread may append at the same
    // moment.
    QByteArray text() const {
        std::lock_guard guard(m_mutex);
        return m_text;
    }
    int status() const { return m_status.load(); }
    bool ended() const { return m_ended.load(); }
    // The ids of the "data:" lines so far, in order.
    QList<qint64> ids() const {
        // Ping lines start with a colon and are skipped. A line such as "data: {"id":7}" gives 7,
        // while one that has only partly arrived does not parse and gives 0 until the rest comes,
        // which is one more reason to poll this with QTRY_COMPARE.
        QList<qint64> out;
        for (const QByteArray &line : text().split('\n'))
            if (line.startsWith("data:"))
                out << QJsonDocument::fromJson(line.mid(5).trimmed()).object().value("id").toInteger();
        return out;
    }

private:
    httplib::Client m_client;
    std::thread m_thread;
    // Mutable so that the const text() can lock it. It guards m_text alone; the other shared
    // values are atomic.
    mutable std::mutex m_mutex;
    QByteArray m_text;
    // Stays 0 until an answer's head has been read.
    std::atomic<int> m_status{0};
    std::atomic<bool> m_leaving{false};
    std::atomic<bool> m_ended{false};
};

} // namespace

// Each test builds its own fixture and World, so no messages or open streams carry over. A slot
// whose name ends in _data supplies the rows for the test it is named after and runs before it.
class ServerMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void access_data();
    void access();
    void sendsTextAndPhoto();
    void readMarksAndUnreadCounts();
    void conversationsPerRole();
    void conversationsAtOneInstant_data();
    void conversationsAtOneInstant();
    void webPagesShowAndTakeMessages();
    void streamCatchesUpThenDeliversLive();
    void streamPingsAndEndsAfterItsLife();
    void streamsAreCapped();
    void stopEndsStreamsAtOnce();
};

// Who may use a thread: the book's admins for orders and quotes, the buyer
// for a purchase; the same answer for the history, a send, the stream and an
// attachment.
void ServerMessagesTest::access_data() {
    // Rows must stream their values in this column order, while QFETCH finds them by name, so a
    // renamed column has to be renamed in access() too.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    // The statuses tell two refusals apart. Under orders and quotes, a plain member of the book
    // gets 403 and someone from another book gets 404; under purchases, whoever is not the buyer
    // gets 403.
    QTest::newRow("order, seller admin") << "order" << "seller" << 200;
    QTest::newRow("order, plain member") << "order" << "member" << 403;
    QTest::newRow("order, buyer's own book") << "order" << "buyer" << 404;
    QTest::newRow("order, another book") << "order" << "stranger" << 404;
    QTest::newRow("purchase, buyer") << "purchase" << "buyer" << 200;
    QTest::newRow("purchase, seller") << "purchase" << "seller" << 403;
    QTest::newRow("purchase, stranger") << "purchase" << "stranger" << 403;
    QTest::newRow("quote, seller admin") << "quote" << "seller" << 200;
    QTest::newRow("quote, plain member") << "quote" << "member" << 403;
    QTest::newRow("quote, another book") << "quote" << "stranger" << 404;
}

void ServerMessagesTest::access() {
    QFETCH(QString, road);
    QFETCH(QString, who);
    QFETCH(int, status);
    // A row that expects 200 opens a real stream with a plain call, so the life is cut to 200 ms
    // to let that call come back quickly.
    ServerFixture f(chatOptions(200));
    const World w(f);
    const QString base = road == "order" ? w.orderPath("") : road == "purchase" ? w.purchasePath("") : w.quotePath("");
    // A photo on the thread, sent by its rightful side.
    const Account &owner = road == "purchase" ? w.buyer : w.seller;
    // The attachment has to exist before access is tried; otherwise a refused reader's status
    // could come from a missing message and not from the rule under test.
    const Answer photo = f.upload(base + "/messages", {{"body", {}, "", {}}, {"file", "p.png", kPng, "image/png"}},
                                  owner.token, owner.bookId);
    QCOMPARE(photo.status, 201);
    const qint64 photoId = photo.json.value("id").toInteger();
    // Any word other than the three named here falls through to the stranger, so a misspelt row
    // would quietly test the stranger.
    const Account &a = who == "seller" ? w.seller : who == "member" ? w.member : who == "buyer" ? w.buyer : w.stranger;

    const Answer history = w.call(a, "GET", base + "/messages");
    QCOMPARE(history.status, status);
    const Answer sent = w.call(a, "POST", base + "/messages", {{"body", "hola"}});
    // A send that is allowed creates a message and answers 201 where the other calls answer 200;
    // refusals have the same status for all four.
    QCOMPARE(sent.status, status == 200 ? 201 : status);
    QCOMPARE(w.call(a, "GET", base + "/messages/stream?after=0").status, status);
    QCOMPARE(w.call(a, "GET", QStringLiteral("%1/messages/%2/attachment").arg(base).arg(photoId)).status, status);
    // A 403 must explain itself with a message, while a 404 may come without one.
    if (status != 200)
        QVERIFY(!history.json.value("message").toString().isEmpty() || status == 404);
}

void ServerMessagesTest::sendsTextAndPhoto() {
    ServerFixture f(chatOptions());
    const World w(f);
    // The spaces around the text are kept as typed; blankness only decides whether a message is
    // accepted, as the refusals further down show.
    const QJsonObject text = w.say(w.seller, w.orderPath(), QStringLiteral("  Listo mañana  "));
    QCOMPARE(text.value("fromCustomer").toBool(), false);
    QCOMPARE(text.value("body").toString(), QStringLiteral("  Listo mañana  "));
    QCOMPARE(text.value("author").toString(), QStringLiteral("Bodega Sol"));
    QVERIFY(text.value("readAt").isNull() && text.value("attachmentUrl").isNull());
    QVERIFY(QDateTime::fromString(text.value("createdAt").toString(), Qt::ISODateWithMs).isValid());

    // The text part is empty on purpose: a picture alone is enough to make a message.
    const Answer photo = f.upload(w.purchasePath(), {{"body", {}, "", {}}, {"file", "foto.png", kPng, "image/png"}},
                                  w.buyer.token, w.buyer.bookId);
    QCOMPARE(photo.status, 201);
    QCOMPARE(photo.json.value("fromCustomer").toBool(), true);
    QCOMPARE(photo.json.value("attachmentType").toString(), QStringLiteral("image/png"));
    QCOMPARE(photo.json.value("attachmentName").toString(), QStringLiteral("foto.png"));
    const QString url = photo.json.value("attachmentUrl").toString();
    QVERIFY2(url.startsWith(w.purchasePath() + "/"), qPrintable(url));
    const Answer served = w.call(w.buyer, "GET", url);
    QCOMPARE(served.status, 200);
    QCOMPARE(served.body, kPng);
    // The seller reads the same message under the order's address.
    const QJsonArray seen = w.history(w.seller, w.orderPath());
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].toObject().value("id").toInteger() < seen[1].toObject().value("id").toInteger());
    // The address is taken from the seller's own history, as the purchase's address would answer
    // the seller with 403. The bytes must still be those the buyer sent.
    QCOMPARE(w.call(w.seller, "GET", seen[1].toObject().value("attachmentUrl").toString()).body, kPng);

    // Nothing to say is refused, and so is a file that is not a picture.
    QCOMPARE(w.call(w.seller, "POST", w.orderPath(), {{"body", "   "}}).status, 400);
    // The form upload obeys the same rule as the JSON send: a blank text with no file says
    // nothing.
    QCOMPARE(f.upload(w.orderPath(), {{"body", {}, " ", {}}}, w.seller.token, w.seller.bookId).status, 400);
    QCOMPARE(f.upload(w.orderPath(), {{"file", "x.txt", "plain words", "text/plain"}}, w.seller.token, w.seller.bookId)
                 .status,
             415);
    // Still the text and the photo: none of the three refused sends left a message behind.
    QCOMPARE(w.history(w.seller, w.orderPath()).size(), 2);
}

void ServerMessagesTest::readMarksAndUnreadCounts() {
    ServerFixture f(chatOptions());
    const World w(f);
    w.say(w.buyer, w.purchasePath(), "¿Tienen delivery?");
    w.say(w.buyer, w.purchasePath(), "¿Hola?");
    const QString quotePage = QStringLiteral("/m/quotes/%1/messages").arg(w.quoteToken);
    // Sent without an account, as the quote's customer would from the public page; the plus signs
    // stand for spaces. The redirect shows it was taken, and it counts as unread for the shop.
    QCOMPARE(f.callRaw("POST", quotePage, "body=Una+duda", "application/x-www-form-urlencoded").status, 303);

    // The seller's side: unread counts on the list, the quote and the alerts, for admins only.
    const QJsonArray rows = w.call(w.seller, "GET", "/api/conversations").json.value("items").toArray();
    // Two threads hold three unread messages: two from the buyer on the order and one on the
    // quote.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(w.call(w.seller, "GET", "/api/conversations").json.value("unread").toInt(), 3);
    const QJsonObject quote = w.call(w.seller, "GET", w.quotePath("")).json;
    QCOMPARE(quote.value("messageCount").toInt(), 1);
    QCOMPARE(quote.value("unreadMessages").toInt(), 1);
    const QJsonObject orderAlert = w.alert(w.seller, "order_messages");
    QCOMPARE(orderAlert.value("count").toInt(), 2);
    // The alert counts messages but lists people, so two messages from one buyer give a count of 2
    // and a single name.
    QCOMPARE(orderAlert.value("names").toArray().size(), 1);
    const QJsonObject quoteAlert = w.alert(w.seller, "quote_messages");
    QCOMPARE(quoteAlert.value("count").toInt(), 1);
    QCOMPARE(quoteAlert.value("names").toArray(), QJsonArray{"Rosa Díaz"});
    QVERIFY(w.alert(w.member, "order_messages").isEmpty());
    QVERIFY(w.alert(w.member, "quote_messages").isEmpty());

    // A history read marks the other side's messages, not the reader's own.
    w.say(w.seller, w.orderPath(), "Sí");
    // The same answer that marks the buyer's two messages already shows the marks, so read[0] has
    // a time. read[2] is the seller's own message and waits for the buyer.
    const QJsonArray read = w.history(w.seller, w.orderPath());
    QCOMPARE(read.size(), 3);
    QVERIFY(!read[0].toObject().value("readAt").isNull());
    QVERIFY(read[2].toObject().value("readAt").isNull());
    // With nothing unread the alert is gone altogether, not merely down to a count of 0.
    QVERIFY(w.alert(w.seller, "order_messages").isEmpty());
    w.history(w.seller, w.quotePath());
    QCOMPARE(w.call(w.seller, "GET", w.quotePath("")).json.value("unreadMessages").toInt(), 0);
    QCOMPARE(w.call(w.seller, "GET", "/api/conversations").json.value("unread").toInt(), 0);

    // The buyer's side: the shop's answer waits on the purchase until read.
    auto purchaseUnread = [&] {
        // Asks the server anew on each use, and fetching the list of purchases does not itself
        // mark anything as read.
        return w.call(w.buyer, "GET", "/api/purchases").json.value("items").toArray()[0].toObject().value("unread").toInt();
    };
    QCOMPARE(purchaseUnread(), 1);
    QCOMPARE(w.call(w.buyer, "GET", "/api/conversations").json.value("unread").toInt(), 1);
    w.history(w.buyer, w.purchasePath());
    QCOMPARE(purchaseUnread(), 0);
    // The buyer's history read has now marked the seller's message, the third in the thread, and
    // the seller can see that.
    QVERIFY(!w.history(w.seller, w.orderPath())[2].toObject().value("readAt").isNull());
}

void ServerMessagesTest::conversationsPerRole() {
    ServerFixture f(chatOptions());
    const World w(f);
    w.say(w.buyer, w.purchasePath(), "Hola");
    w.say(w.seller, w.quotePath(), "Le envío la cotización");
    auto rows = [&](const Account &a) { return w.call(a, "GET", "/api/conversations").json.value("items").toArray(); };

    const QJsonArray seller = rows(w.seller);
    QCOMPARE(seller.size(), 2);
    // Newest first: the quote's message came last.
    const QJsonObject quote = seller[0].toObject();
    QCOMPARE(quote.value("kind").toString(), QStringLiteral("quote"));
    QCOMPARE(quote.value("title").toString(), QStringLiteral("Rosa Díaz"));
    QCOMPARE(quote.value("subtitle").toString(), QStringLiteral("Boda"));
    QCOMPARE(quote.value("total").toDouble(), 500.0);
    // The seller wrote this message, so it is not unread for the seller; the order's message came
    // from the buyer and counts as 1.
    QCOMPARE(quote.value("unread").toInt(), 0);
    const QJsonObject order = seller[1].toObject();
    QCOMPARE(order.value("kind").toString(), QStringLiteral("order"));
    QCOMPARE(order.value("id").toInteger(), w.purchase);
    QCOMPARE(order.value("subtitle").toString(), QStringLiteral("pending"));
    QCOMPARE(order.value("total").toDouble(), 7.0);
    QCOMPARE(order.value("unread").toInt(), 1);
    QVERIFY(!order.value("lastAt").toString().isEmpty());

    // The member shares the book but is no admin, so the list is empty and not refused.
    QCOMPARE(rows(w.member).size(), 0);
    const QJsonArray buyer = rows(w.buyer);
    QCOMPARE(buyer.size(), 1);
    QCOMPARE(buyer[0].toObject().value("kind").toString(), QStringLiteral("purchase"));
    QCOMPARE(buyer[0].toObject().value("title").toString(), QStringLiteral("Bodega Sol"));
    QCOMPARE(buyer[0].toObject().value("subtitle").toString(), QStringLiteral("pending"));
    // Purchases belong to the book that was active when they were placed.
    const qint64 other = f.createBook(w.buyer.token, QStringLiteral("Otra casa"));
    // Same token, different book: the purchase was placed in the first book, so the new one shows
    // no conversations.
    QCOMPARE(f.call("GET", "/api/conversations", {}, w.buyer.token, other).json.value("items").toArray().size(), 0);
}

void ServerMessagesTest::conversationsAtOneInstant_data() {
    QTest::addColumn<QString>("last");
    QTest::newRow("the quote spoke last") << QStringLiteral("quote");
    QTest::newRow("the order spoke last") << QStringLiteral("order");
}

// Instants are kept to the millisecond, so two threads' newest messages can
// share one: the thread that spoke last still comes first, every time.
void ServerMessagesTest::conversationsAtOneInstant() {
    QFETCH(QString, last);
    ServerFixture f(chatOptions());
    const World w(f);
    // Both sending orders are tried, so a fixed order by kind of thread could not pass both rows.
    if (last == u"quote") {
        w.say(w.buyer, w.purchasePath(), "Hola");
        w.say(w.seller, w.quotePath(), "Le envío la cotización");
    } else {
        w.say(w.seller, w.quotePath(), "Le envío la cotización");
        w.say(w.buyer, w.purchasePath(), "Hola");
    }
    // Written straight to the database, because sends over HTTP cannot be made to land on the same
    // millisecond. With equal times, something other than the time has to settle the order.
    f.server().context()->db().exec("UPDATE chat_messages SET created_at = '2026-03-02T15:04:05.000Z'");
    // Asked three times, since an order left open by a tie could come out right once by chance.
    for (int i = 0; i < 3; ++i) {
        const QJsonArray rows = w.call(w.seller, "GET", "/api/conversations").json.value("items").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject().value("kind").toString(), last);
        // Confirms that the tie is real; without it the test would prove nothing about equal
        // instants.
        QCOMPARE(rows[0].toObject().value("lastAt").toString(), rows[1].toObject().value("lastAt").toString());
    }
}

void ServerMessagesTest::webPagesShowAndTakeMessages() {
    ServerFixture f(chatOptions());
    const World w(f);
    // An order from the public page, whose customer has no app.
    const qint64 product = w.call(w.seller, "GET", "/api/products").json.value("items").toArray()[0].toObject().value("id").toInteger();
    const Answer web = f.upload(QStringLiteral("/m/catalog/%1/order").arg(w.catalogue),
                                {{"qty_" + QByteArray::number(product), {}, "1", {}}, {"name", {}, "Luz", {}}});
    QCOMPARE(web.status, 303);
    // Takes the text between the first href=" and the next quote mark in the redirect's body,
    // which is the address of the new order's page.
    const QString page = QString::fromUtf8(web.body).section(QStringLiteral("href=\""), 1).section('"', 0, 0);
    // The World has already placed an order, so the highest id is the web order just made.
    const qint64 order = f.server().context()->db().scalar("SELECT MAX(id) FROM customer_orders");

    w.say(w.seller, QStringLiteral("/api/orders/%1/messages").arg(order), "<b>Listo</b> & pagado");
    const Answer shown = f.call("GET", page);
    QCOMPARE(shown.status, 200);
    // The markup must arrive as visible text, with the ampersand escaped as well; the next check
    // makes sure that the raw form is nowhere on the page.
    QVERIFY(shown.body.contains("&lt;b&gt;Listo&lt;/b&gt; &amp; pagado"));
    QVERIFY(!shown.body.contains("<b>Listo</b>"));
    QVERIFY(shown.body.contains("action=\"" + page.toUtf8() + "/messages\""));
    // Seen on the page: the shop's message is read.
    QVERIFY(!w.history(w.seller, QStringLiteral("/api/orders/%1/messages").arg(order))[0].toObject().value("readAt").isNull());

    const Answer answered =
        f.callRaw("POST", page + "/messages", "body=%3Cscript%3Ex%3C%2Fscript%3E", "application/x-www-form-urlencoded");
    QCOMPARE(answered.status, 303);
    const QJsonArray thread = w.history(w.seller, QStringLiteral("/api/orders/%1/messages").arg(order));
    QCOMPARE(thread.size(), 2);
    QCOMPARE(thread[1].toObject().value("fromCustomer").toBool(), true);
    QCOMPARE(thread[1].toObject().value("author").toString(), QStringLiteral("Luz"));
    // The API returns the text exactly as it was sent, and escaping happens when the page is
    // written. Both are checked, since storing escaped text would make the app show the entities.
    QCOMPARE(thread[1].toObject().value("body").toString(), QStringLiteral("<script>x</script>"));
    QVERIFY(f.call("GET", page).body.contains("&lt;script&gt;x&lt;/script&gt;"));
    // A lone plus sign decodes to one space, so this is a blank message and is refused like one
    // from the app.
    QCOMPARE(f.callRaw("POST", page + "/messages", "body=+", "application/x-www-form-urlencoded").status, 400);

    // The quote's public page carries its thread the same way.
    w.say(w.seller, w.quotePath(), "Precio final");
    const Answer quotePage = f.call("GET", QStringLiteral("/m/quotes/%1").arg(w.quoteToken));
    QVERIFY(quotePage.body.contains("Precio final"));
    QVERIFY(quotePage.body.contains(QStringLiteral("/m/quotes/%1/messages").arg(w.quoteToken).toUtf8()));
}

void ServerMessagesTest::streamCatchesUpThenDeliversLive() {
    ServerFixture f(chatOptions(60000));
    const World w(f);
    const qint64 first = w.say(w.buyer, w.purchasePath(), "uno").value("id").toInteger();
    const qint64 second = w.say(w.seller, w.orderPath(), "dos").value("id").toInteger();
    // The after value is exclusive: 0 replays the whole thread, while the id of the first message
    // leaves only the second to catch up on. The first two streams also use the order's and the
    // purchase's address of one thread.
    Listener all(f.port(), w.orderPath("/messages/stream?after=0"), w.seller);
    // The temporary byte array lives until the end of this declaration, long enough for
    // purchasePath() to copy the text behind the pointer.
    Listener after(f.port(), w.purchasePath(QStringLiteral("/messages/stream?after=%1").arg(first).toUtf8().constData()),
                   w.buyer);
    Listener ahead(f.port(), w.orderPath("/messages/stream?after=999999"), w.seller);
    QTRY_COMPARE(all.ids(), (QList<qint64>{first, second}));
    QTRY_COMPARE(after.ids(), QList<qint64>{second});
    QCOMPARE(all.status(), 200);
    QVERIFY(all.text().startsWith("data: {"));
    // The stream that asks from past the newest message shows nothing until
    // one comes; its answer's head says the server has taken its place (an id
    // past the newest is read as the newest when the stream starts).
    QTRY_COMPARE(ahead.status(), 200);

    const qint64 third = w.say(w.buyer, w.purchasePath(), "tres").value("id").toInteger();
    QTRY_COMPARE(all.ids(), (QList<qint64>{first, second, third}));
    QTRY_COMPARE(after.ids(), (QList<qint64>{second, third}));
    QTRY_COMPARE(ahead.ids(), QList<qint64>{third});
    // Delivery is no read: the mark waits for a history read.
    QVERIFY(w.history(w.buyer, w.purchasePath())[2].toObject().value("readAt").isNull());
    // Another thread's message reaches neither.
    w.say(w.seller, w.quotePath(), "otra");
    // That something does not arrive cannot be polled for, so the test gives a wrong delivery 300
    // ms to show up and then counts.
    QTest::qWait(300);
    QCOMPARE(all.ids().size(), 3);
}

void ServerMessagesTest::streamPingsAndEndsAfterItsLife() {
    // A life of 700 ms leaves room for several pings 100 ms apart before the stream ends by
    // itself.
    ServerFixture f(chatOptions(700));
    const World w(f);
    Listener l(f.port(), w.orderPath("/messages/stream?after=0"), w.seller);
    QTRY_VERIFY(l.text().contains(": ping\n\n"));
    QTRY_VERIFY_WITH_TIMEOUT(l.ended(), 3000);
    QCOMPARE(l.status(), 200);
    // The server releases the stream's place in its own time after the client has seen the end,
    // hence the polling.
    QTRY_COMPARE(f.server().context()->openStreams(), 0);
}

void ServerMessagesTest::streamsAreCapped() {
    StandInOptions o = chatOptions(60000);
    // The two limits differ so that each can be reached alone: the seller hits 2 per account while
    // the total is 2 of 3, and the buyer hits the total of 3 with one stream open.
    o.chatStreamsPerAccount = 2;
    o.chatStreamsTotal = 3;
    ServerFixture f(o);
    const World w(f);
    // Held by pointer because a Listener cannot be moved: its thread keeps its address and its
    // mutex is fixed in place.
    std::vector<std::unique_ptr<Listener>> open;
    for (int i = 0; i < 2; ++i)
        open.push_back(std::make_unique<Listener>(f.port(), w.orderPath("/messages/stream"), w.seller));
    // Both streams must be counted before the next request; asked too early, it could take a free
    // place and stay open.
    QTRY_COMPARE(f.server().context()->openStreams(), 2);
    const Answer perAccount = w.call(w.seller, "GET", w.orderPath("/messages/stream"));
    QCOMPARE(perAccount.status, 429);
    QVERIFY(!perAccount.json.value("message").toString().isEmpty());
    open.push_back(std::make_unique<Listener>(f.port(), w.purchasePath("/messages/stream"), w.buyer));
    QTRY_COMPARE(f.server().context()->openStreams(), 3);
    QCOMPARE(w.call(w.buyer, "GET", w.purchasePath("/messages/stream")).status, 429);
    // A stream that closes gives its place back; ordinary calls were never held up.
    QCOMPARE(w.call(w.seller, "GET", w.orderPath()).status, 200);
    // Closing from the client's side must free a place, taking the count from 3 back to 2 and
    // letting the buyer's next stream in.
    open.front()->leave();
    QTRY_COMPARE(f.server().context()->openStreams(), 2);
    Listener again(f.port(), w.purchasePath("/messages/stream"), w.buyer);
    QTRY_COMPARE(f.server().context()->openStreams(), 3);
    // The server counts the stream once its head is written; the listener's
    // thread reads that head in its own time.
    QTRY_COMPARE(again.status(), 200);
}

void ServerMessagesTest::stopEndsStreamsAtOnce() {
    StandInOptions o = chatOptions(60000);
    // Both the ping and the life are a minute, so nothing but stop() can end the streams within
    // the time allowed below.
    o.chatPingMs = 60000;
    ServerFixture f(o);
    const World w(f);
    Listener a(f.port(), w.orderPath("/messages/stream"), w.seller);
    Listener b(f.port(), w.purchasePath("/messages/stream"), w.buyer);
    QTRY_COMPARE(f.server().context()->openStreams(), 2);
    QElapsedTimer t;
    // Started only after both streams are counted as open, so the time measured is that of stop()
    // alone.
    t.start();
    f.stop();
    // Well under the minute a ping would take to notice, even on a loaded machine.
    QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    QTRY_VERIFY(a.ended() && b.ended());
}

// Supplies main() for the test. The include after it is needed because the class with Q_OBJECT is
// declared in this .cpp, so its generated code must be compiled here.
QTEST_MAIN(ServerMessagesTest)
#include "tst_server_messages.moc"
