// The chat screen against the stand-in (a customer writing on the web page,
// the seller's sends and the live stream) and against a scripted server where
// the exact answers matter (a refused stream, a stream that ends at once, ids
// out of order), with the tables of its texts; and the two lists that open
// threads, the conversations and the user's own purchases.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/db.h"
#include "core/iso_time.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "models/marketplace.h"
#include "screens/market/chat_screen.h"
#include "screens/market/conversation_status.h"
#include "screens/market/conversations_screen.h"
#include "screens/market/purchases_screen.h"
#include "ui/kit/card.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"

#include <httplib.h>

#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

using Account = ServerFixture::Account;

// Ids come in the order of the widget tree, which aSentMessageIsShownOnce relies on when it takes
// the last as the newest. An empty side accepts both bubble names. A message drawn twice is listed
// twice, so the size of the result reveals duplicates.
QList<qint64> shownIds(ChatScreen *screen, const QString &side = {}) {
    QList<qint64> ids;
    for (QWidget *w : screen->findChildren<QWidget *>())
        if ((side.isEmpty() ? (w->objectName() == u"chatMine" || w->objectName() == u"chatTheirs")
                            : w->objectName() == side))
            ids << w->property("messageId").toLongLong();
    return ids;
}

// The compact form matters: it has no line breaks, so the result fits on the single "data:" line
// of a streamed event. The moment is the same for each message, which leaves list position and id
// as the only things that could order them.
QByteArray messageJson(qint64 id, bool fromCustomer, const char *body) {
    return QJsonDocument(QJsonObject{{"id", id},
                                     {"fromCustomer", fromCustomer},
                                     {"body", body},
                                     {"createdAt", "2025-03-05T15:00:00.000Z"}})
        .toJson(QJsonDocument::Compact);
}

// A chat screen pushed on a window of its own.
struct ChatHost : ScreenHost<ChatScreen> {
    // The thread is given whole, so a test can open one on a path that only a scripted server
    // answers. In the tests that pass timings, the second value is the retry pace of the stream.
    ChatHost(const ChatThread &thread, ChatTimings timings = {})
        : ScreenHost(new ChatScreen(AppSession::api(), thread, timings)) {}
    // Return sends what was typed, so this is a whole send and not just an edit. It doesn't wait
    // for the answer; callers poll the screen for that.
    void type(const QString &text) {
        auto *field = screen->findChild<QPlainTextEdit *>(QStringLiteral("chatField"));
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    ScriptServer script;
    QString before;
    // The old address is read in the initialiser list, before the body replaces it. The script has
    // to be started first because its address is asked for right after.
    Scripted() : before(config::backendBaseUrl()) {
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // The body of a destructor runs before the members go, so the address is put back while the
    // scripted server still exists. Tests declare this object before their screen, so the screen
    // is destroyed first and never outlives the server it talks to.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // Counts requests made, not streams open now. The plain read of a thread ends in "/messages"
    // and is left out, so the number grows by one for each attempt to listen, refused ones
    // included.
    int streams() const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.path.endsWith("/messages/stream") ? 1 : 0;
        return n;
    }
};

} // namespace

// One server, one seller and one web order serve all the tests, and Qt Test runs the slots in the
// order they are declared. The first live test expects the order's thread to be empty, so a test
// that writes to it can't be placed above. Language, clock, book zone, server address and
// signed-in account are global too, and a test that changes one puts it back for the next.
class ChatTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The account most tests run as. aPlainMemberSeesTheRefusal signs in as someone else and
    // returns to this one at its end.
    Account m_seller;
    QString m_page;    // the web order's page, where its customer writes
    qint64 m_order = 0;

    // Fills only the fields given here, without asking the server. The total matches the order
    // placed in initTestCase: 2 units at 3.5 make 7.
    ChatThread webOrderThread() {
        CustomerOrder order;
        order.id = m_order;
        order.customerName = QStringLiteral("Luz Paredes");
        order.total = 7_money;
        return ChatScreen::orderThread(order, QStringLiteral("PEN"));
    }

private slots:
    // Runs once before the tests, and a failed check here keeps all of them from running. It goes
    // the way a real order does: the seller signs up, adds a product and shares a catalogue, a
    // customer orders from that catalogue, and only then does the client sign in.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        // Options are handed over when the fixture is built, so the ping has to be changed before
        // that.
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.chatPingMs = 200;
        m_server = std::make_unique<ServerFixture>(options);
        m_seller = m_server->signUp(QStringLiteral("Bodega Sol"));
        m_server->call("PATCH", "/api/issue-to-track", {{"latitude", -12.08}, {"longitude", -77.03}, {"listed", true}},
                       m_seller.token, m_seller.bookId);
        // The new product's id is kept because the order form names its quantity field after it:
        // product 12 would be ordered through "qty_12".
        const qint64 water = m_server
                                 ->call("POST", "/api/products",
                                        {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 50}},
                                        m_seller.token, m_seller.bookId)
                                 .json.value("id")
                                 .toInteger();
        // Only the last part of the link is needed, since the order is posted to a path built
        // around it: a link ending in "/abc" gives "abc".
        const QString catalogue = m_server->call("POST", "/api/products/catalog-link", {}, m_seller.token, m_seller.bookId)
                                      .json.value("url")
                                      .toString()
                                      .section('/', -1);
        const auto placed = m_server->upload(QStringLiteral("/m/catalog/%1/order").arg(catalogue),
                                             {{"qty_" + QByteArray::number(water), {}, "2", {}},
                                              {"name", {}, "Luz Paredes", {}}});
        QCOMPARE(placed.status, 303);
        // The order's page is taken from the link in the answer's body. The first section keeps
        // what follows the first href=", the second cuts at the closing quote, so href="/a/b">
        // gives /a/b.
        m_page = QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section('"', 0, 0);
        // The newest row is the order just placed, as nothing else orders between the post and
        // this query.
        m_order = m_server->server().context()->db().scalar("SELECT MAX(id) FROM customer_orders");
        QVERIFY(AppSession::signIn(*m_server, m_seller.email, m_seller.password));
        AppSession::session().setActiveIssueToTrack(m_seller.bookId);
    }

    // The customer writes on the order's page and the open thread shows it at
    // once, on the other side, without waiting for a read.
    void aMessageFromTheWebPageArrivesLive() {
        ChatHost host(webOrderThread());
        // The message must be posted only once the stream is open. Posted earlier, it could come
        // with the first read and the test would pass without the stream doing anything.
        QTRY_VERIFY(host.screen->isListening());
        // With no messages yet, the thread shows its text in place of bubbles.
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("chatMessage"))->isVisibleTo(host.screen));
        // The body is form-encoded UTF-8, with + for a space, and decodes to the text compared
        // below. This also checks that accents and the opening question mark survive the trip
        // through page, server and stream.
        QCOMPARE(m_server->callRaw("POST", m_page + "/messages", "body=%C2%BFA+qu%C3%A9+hora%3F",
                                   "application/x-www-form-urlencoded")
                     .status,
                 303);
        QTRY_COMPARE_WITH_TIMEOUT(host.screen->messages().size(), 1, 10000);
        QCOMPARE(host.screen->messages().first().body, QStringLiteral("¿A qué hora?"));
        // Checked apart from the list above, since a message may be in the list before its bubble
        // is drawn.
        QTRY_COMPARE(shownIds(host.screen, QStringLiteral("chatTheirs")).size(), 1);
        QCOMPARE(host.screen->lastId(), host.screen->messages().first().id);
    }

    // A send's answer and the stream bring the same message: it is shown once,
    // and leaving afterwards, by Escape, reports the send.
    void aSentMessageIsShownOnce() {
        ChatHost host(webOrderThread());
        QTRY_VERIFY(host.screen->isListening());
        // Both counts are taken as a baseline because the thread is shared and already holds what
        // earlier tests wrote. With one message there, the checks below expect two bubbles, not
        // one.
        const int before = host.screen->messages().size();
        const int streamed = host.screen->streamed();
        host.type(QStringLiteral("Listo a las 5"));
        QTRY_VERIFY(host.screen->sent());
        QTRY_COMPARE_WITH_TIMEOUT(host.screen->streamed(), streamed + 1, 10000); // the stream brought it too
        // Gives a second bubble for the same message time to appear; without it the count below
        // could be read too early to catch a duplicate.
        letLayoutsRun();
        const QList<qint64> ids = shownIds(host.screen);
        QCOMPARE(ids.size(), before + 1);
        QCOMPARE(host.screen->lastId(), ids.last());
        // The only message on the seller's side is the one sent here; the customer's earlier one
        // is on the other side.
        QCOMPARE(shownIds(host.screen, QStringLiteral("chatMine")).size(), 1);
        QVERIFY(host.screen->findChild<QPlainTextEdit *>(QStringLiteral("chatField"))->toPlainText().isEmpty());
        QTest::keyClick(host.screen->findChild<QPlainTextEdit *>(QStringLiteral("chatField")), Qt::Key_Escape);
        // Closing is not instant, so the result is awaited. It is empty until the screen closes,
        // then holds whether anything was sent.
        QTRY_VERIFY(host.closedWith.has_value());
        QCOMPARE(host.closedWith->toBool(), true);
    }

    // Text of only spaces sends nothing; leaving then reports nothing sent.
    void blankTextSendsNothing() {
        ChatHost host(webOrderThread());
        QTRY_VERIFY(host.screen->isListening());
        host.type(QStringLiteral("   "));
        // That nothing happens can't be polled for, so the test waits a fixed 200 ms in which a
        // wrong send would show.
        letLayoutsRun(200);
        QVERIFY(!host.screen->sent());
        host.screen->findChild<QAbstractButton *>(QStringLiteral("back"))->click();
        QTRY_VERIFY(host.closedWith.has_value());
        // Leaving without a send still gives a result, false, which is not the same as having no
        // result at all.
        QCOMPARE(host.closedWith->toBool(), false);
    }

    // A plain member is refused the book's threads: the refusal is the chat's text.
    void aPlainMemberSeesTheRefusal() {
        const Account member = m_server->signUp(QStringLiteral("Casa"));
        m_server->addMember(m_seller.bookId, member.userId, false);
        QVERIFY(AppSession::signIn(*m_server, member.email, member.password));
        AppSession::session().setActiveIssueToTrack(m_seller.bookId);
        {
            // The inner block destroys the screen before the session goes back to the seller, so
            // no screen of the member's is alive while the account changes.
            ChatHost host(webOrderThread());
            auto *text = host.screen->findChild<QLabel *>(QStringLiteral("chatMessage"));
            QTRY_VERIFY(text->isVisibleTo(host.screen));
            // In the account's own language, Spanish for a new one.
            QVERIFY2(text->text().contains(QStringLiteral("administradores")), qPrintable(text->text()));
            // The refused read never leads to a listen, so the refusal stays on screen and is not
            // followed by attempts on the stream.
            QCOMPARE(host.screen->listens(), 0);
        }
        QVERIFY(AppSession::signIn(*m_server, m_seller.email, m_seller.password));
        AppSession::session().setActiveIssueToTrack(m_seller.bookId);
    }

    // After a full read, the next listen starts from the last message in the
    // list, not the largest id; the side follows mineIsCustomer.
    void lastIdAndSidesFollowTheList_data() {
        QTest::addColumn<bool>("mineIsCustomer");
        QTest::newRow("purchase: the customer is me") << true;
        QTest::newRow("order: the customer is the other side") << false;
    }
    // The answer lists id 9 before id 4. The last in the list is 4, so the stream must be asked
    // for what comes after 4; taking the largest id would ask for 9. Each row then checks the
    // sides: message 9 is the customer's, so it is mine in a purchase and theirs in an order.
    void lastIdAndSidesFollowTheList() {
        QFETCH(bool, mineIsCustomer);
        Scripted s;
        s.script.on("GET", "/api/purchases/3/messages",
                    ScriptServer::reply(200, "{\"items\":[" + messageJson(9, true, "late id").toStdString() + "," +
                                                 messageJson(4, false, "early id").toStdString() + "]}"));
        // The stream stays open while the test reads the screen.
        s.script.on("GET", "/api/purchases/3/messages/stream",
                    ScriptServer::held(s.script.hold(), ScriptServer::reply(200, "", "text/event-stream")));
        ChatHost host(ChatThread{QStringLiteral("Panadería"), {}, {}, mineIsCustomer, QStringLiteral("/api/purchases/3")});
        // The first listen comes after the first read has been taken in, so once it is seen the
        // list and the last id can be read.
        QTRY_VERIFY(s.streams() >= 1);
        QCOMPARE(host.screen->lastId(), 4);
        QCOMPARE(s.script.seen().last().param("after"), QStringLiteral("4"));
        QCOMPARE(shownIds(host.screen, QStringLiteral("chatMine")), QList<qint64>{mineIsCustomer ? 9 : 4});
        QCOMPARE(shownIds(host.screen, QStringLiteral("chatTheirs")), QList<qint64>{mineIsCustomer ? 4 : 9});
    }

    // A refused stream is tried again at the retry pace for as long as the
    // thread is open, and never once it has closed.
    void aRefusedStreamIsRetriedUntilClosed() {
        Scripted s;
        s.script.on("GET", "/api/orders/5/messages", ScriptServer::reply(200, "{\"items\":[]}"));
        s.script.on("GET", "/api/orders/5/messages/stream", ScriptServer::reply(401, "{}"));
        // The 250 ms retry pace keeps the test short, while the 20000 is far longer than the test
        // should need, so the repeated requests counted here come from the retries.
        auto host = std::make_unique<ChatHost>(ChatThread{QStringLiteral("Ana"), {}, {}, false, QStringLiteral("/api/orders/5")},
                                               ChatTimings{20000, 250, 1000});
        QTRY_VERIFY_WITH_TIMEOUT(s.streams() >= 3, 10000);
        // At 250 ms apart the third attempt comes about half a second after the first, and the
        // count is read soon after. A client that retried without waiting would be far past 6 by
        // then.
        QVERIFY(s.streams() <= 6);
        host->screen->findChild<QAbstractButton *>(QStringLiteral("back"))->click();
        QTRY_VERIFY(host->closedWith.has_value());
        // The count is taken only after the screen has closed, since attempts up to that moment
        // are allowed. The 800 ms that follow would hold three retries at 250 ms if one were still
        // running.
        const int atClose = s.streams();
        QTest::qWait(800);
        QCOMPARE(s.streams(), atClose);
    }

    // A stream the server ends at once with nothing in it waits like a failed
    // one instead of spinning; one that ends after a message listens again at once.
    void anEarlyEndWaitsBeforeListeningAgain() {
        Scripted s;
        s.script.on("GET", "/api/orders/6/messages", ScriptServer::reply(200, "{\"items\":[]}"));
        s.script.on("GET", "/api/orders/6/messages/stream", ScriptServer::reply(200, "", "text/event-stream"));
        ChatHost host(ChatThread{QStringLiteral("Ana"), {}, {}, false, QStringLiteral("/api/orders/6")},
                      ChatTimings{20000, 3000, 1000});
        // The retry pace is long, so listening again at once after a message
        // shows against it however slow the machine is.
        QTRY_VERIFY_WITH_TIMEOUT(s.streams() >= 1, 10000);
        // At a pace of 3000 ms no second attempt is due within this second. The limit of 4 leaves
        // room for a slow start but not for a client that spins.
        QTest::qWait(1000);
        QVERIFY2(s.streams() <= 4, qPrintable(QString::number(s.streams())));
        // A new answer for the same route replaces the old one, so the next attempt gets a message
        // and then the end of the stream. Each later attempt brings id 11 again, and the list must
        // still hold it once.
        s.script.on("GET", "/api/orders/6/messages/stream",
                    ScriptServer::reply(200, ("data: " + messageJson(11, true, "hola") + "\n\n").toStdString(),
                                        "text/event-stream"));
        QTRY_VERIFY_WITH_TIMEOUT(host.screen->messages().size() == 1, 10000);
        const int after = s.streams();
        // Five more attempts at the 3000 ms pace would take at least 12 seconds, beyond the 10
        // allowed here, so this passes only if the client listens again without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(s.streams() >= after + 5, 10000);
    }

    // A first read that fails shows its text and starts no stream; a later quiet read shows the thread.
    void aFailedFirstReadListensToNothing() {
        Scripted s;
        s.script.on("GET", "/api/orders/8/messages", ScriptServer::reply(500, "{\"message\":\"Caído\"}"));
        // The first timing is cut to 300 ms so the quiet read comes soon after the failed one. The
        // thread has a text of its own for being empty, here "vacío".
        ChatHost host(ChatThread{QStringLiteral("Ana"), {}, QStringLiteral("vacío"), false, QStringLiteral("/api/orders/8")},
                      ChatTimings{300, 250, 1000});
        auto *text = host.screen->findChild<QLabel *>(QStringLiteral("chatMessage"));
        // Both conditions are needed: a label can be visible before it has any words.
        QTRY_VERIFY(text->isVisibleTo(host.screen) && !text->text().isEmpty());
        // Swapped only after the failure has been seen, or the first read might already get the
        // good answer.
        s.script.on("GET", "/api/orders/8/messages",
                    ScriptServer::reply(200, "{\"items\":[" + messageJson(2, true, "hola").toStdString() + "]}"));
        QTRY_COMPARE(host.screen->messages().size(), 1);
        // Messages arrive by the quiet reads alone here. A good read later doesn't start the
        // stream; only the first read does.
        QCOMPARE(host.screen->listens(), 0);
        QCOMPARE(s.streams(), 0);
    }

    // One word gives its first two letters, several give the first letter of the first two, and a
    // title with nothing but spaces gives a question mark. Extra spaces are not words: "  ana
    // maría " has two, hence AM.
    void initials_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("spaces only") << "   " << "?";
        QTest::newRow("one word") << "Bakery" << "BA";
        QTest::newRow("one letter") << "x" << "X";
        QTest::newRow("three words") << "green corner shop" << "GC";
        QTest::newRow("runs of spaces") << "  ana   maría " << "AM";
    }
    void initials() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(ChatScreen::initials(title), expected);
    }

    // "Yesterday" is the calendar day before today's, also on the morning
    // after a daylight-saving change, when 24 hours back is two days ago.
    void dayLabels_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("es");
        // New York springs forward on 2025-03-09 and falls back on 2025-11-02.
        QTest::newRow("earlier today") << "2025-03-10T12:00:00" << "2025-03-10T00:10:00" << "Today" << "Hoy";
        // Only 40 minutes apart, yet across midnight, so the label can't come from elapsed hours.
        QTest::newRow("late yesterday") << "2025-03-10T00:30:00" << "2025-03-09T23:50:00" << "Yesterday" << "Ayer";
        // March 9 has 23 hours. From 00:10 that day to 00:30 on the 10th is 23 hours 20 minutes,
        // and taking 24 hours off the latter lands on March 8 at 23:30, which would make March 9
        // look like neither day.
        QTest::newRow("day before, short day") << "2025-03-10T00:30:00" << "2025-03-09T00:10:00" << "Yesterday" << "Ayer";
        // The reverse case: 23 hours 40 minutes have passed, less than a day, but the date is two
        // back and so is shown as a date.
        QTest::newRow("two days back") << "2025-03-10T00:30:00" << "2025-03-08T23:50:00" << "Mar 8" << "8 mar";
        // November 2 has 25 hours, so 48 hours 20 minutes lie between the two moments and it is
        // still yesterday.
        QTest::newRow("after fall back, 25-hour day") << "2025-11-03T23:30:00" << "2025-11-02T00:10:00" << "Yesterday"
                                                      << "Ayer";
        QTest::newRow("last month") << "2025-03-10T12:00:00" << "2025-02-05T12:00:00" << "Feb 5" << "5 feb";
    }
    void dayLabels() {
        QFETCH(QString, now);
        QFETCH(QString, at);
        QFETCH(QString, en);
        QFETCH(QString, es);
        // The book's clock, whatever the computer's.
        LocalZone::setBookZone(QStringLiteral("America/New_York"));
        const QTimeZone zone("America/New_York");
        // Parsing reads the text in the computer's zone, so only the date and time of day are
        // taken from it and set again in New York's zone below.
        const QDateTime nowAt = QDateTime::fromString(now, Qt::ISODate);
        const QDateTime then = QDateTime::fromString(at, Qt::ISODate);
        const QDateTime nowInstant(nowAt.date(), nowAt.time(), zone);
        const QDateTime thenInstant(then.date(), then.time(), zone);
        Clock::setFixed(nowInstant.toUTC());
        LocaleController::instance().setCode(QStringLiteral("en"));
        // Both moments go in as UTC, so the label is right only if it turns them into the book's
        // zone before comparing dates.
        const QString english = ChatScreen::dayLabel(thenInstant.toUTC(), Clock::now());
        LocaleController::instance().setCode(QStringLiteral("es"));
        const QString spanish = ChatScreen::dayLabel(thenInstant.toUTC(), Clock::now());
        // Everything global is put back before the comparisons, because a failed QCOMPARE returns
        // at once and would leave the fixed clock and New York's zone to the tests after it.
        LocaleController::instance().setCode(QStringLiteral("en"));
        Clock::setFixed(std::nullopt);
        LocalZone::setBookZone(AppSession::session().timeZone());
        QCOMPARE(english, en);
        QCOMPARE(spanish, es);
    }

    // An invalid QVariant means the field is missing, which differs from one that is present but
    // blank. The list's words and the chat's subtitle are separate columns because they part ways
    // when there is no status but there is a total.
    void subtitles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("subtitle");
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("chatSubtitle");
        QTest::addColumn<QString>("path");
        // A status wins over the total: the 120.50 doesn't appear in either text.
        QTest::newRow("pending order") << "order" << QVariant("pending") << QVariant(120.5) << "To review" << "To review"
                                       << "/api/orders/7";
        QTest::newRow("confirmed, padded") << "order" << QVariant(" confirmed ") << QVariant() << "Confirmed"
                                           << "Confirmed" << "/api/orders/7";
        QTest::newRow("cancelled purchase") << "purchase" << QVariant("cancelled") << QVariant() << "Turned down"
                                            << "Turned down" << "/api/purchases/7";
        QTest::newRow("delivered purchase") << "purchase" << QVariant("delivered") << QVariant(3.0) << "Delivered"
                                            << "Delivered"
                                            << "/api/purchases/7";
        // The same word reads differently by kind: a pending order is for the user to review, a
        // pending purchase waits on the other side.
        QTest::newRow("pending purchase") << "purchase" << QVariant("pending") << QVariant() << "Waiting on the seller"
                                          << "Waiting on the seller"
                                          << "/api/purchases/7";
        QTest::newRow("another word as it came") << "purchase" << QVariant("returned") << QVariant(3.0) << "returned"
                                                 << "returned"
                                                 << "/api/purchases/7";
        // Status words are matched exactly apart from spaces around them, so a capital letter
        // makes this an unknown word, shown as it came.
        QTest::newRow("case counts") << "order" << QVariant("Pending") << QVariant() << "Pending" << "Pending"
                                     << "/api/orders/7";
        // Only the chat falls back to the total; the list's line stays empty. A quote is also the
        // kind whose path has a different name, budgets.
        QTest::newRow("no status, a total") << "quote" << QVariant() << QVariant(120.5) << "" << "Order for 120.50"
                                            << "/api/budgets/7";
        // A blank subtitle counts as none, and a kind that is neither purchase nor quote uses the
        // orders path.
        QTest::newRow("nothing at all") << "other" << QVariant("  ") << QVariant() << "" << "" << "/api/orders/7";
    }
    void subtitles() {
        QFETCH(QString, kind);
        QFETCH(QVariant, subtitle);
        QFETCH(QVariant, total);
        QFETCH(QString, words);
        QFETCH(QString, chatSubtitle);
        QFETCH(QString, path);
        Conversation c;
        c.kind = kind;
        c.id = 7;
        if (subtitle.isValid())
            c.subtitle = subtitle.toString();
        if (total.isValid())
            c.total = centsOf(total.toDouble());
        QCOMPARE(conversationSubtitle(c), words);
        const ChatThread t = ChatScreen::conversationThread(c);
        QCOMPARE(t.subtitle, chatSubtitle);
        QCOMPARE(t.path, path);
        QCOMPARE(t.mineIsCustomer, kind == u"purchase");
        // The same conversation is asked again in Spanish, which shows that the words are chosen
        // at each call and not kept in the conversation. Two of the words are checked, picked by
        // the row's English text.
        LocaleController::instance().setCode(QStringLiteral("es"));
        if (words == u"To review")
            QCOMPARE(conversationSubtitle(c), QStringLiteral("Por revisar"));
        if (words == u"Delivered")
            QCOMPARE(conversationSubtitle(c), QStringLiteral("Entregado"));
        LocaleController::instance().setCode(QStringLiteral("en"));
    }

    // The book's list shows a customer's unread thread; opening it reads it,
    // and closing it reloads the list without the unread mark.
    void conversationsReloadAfterReadingAThread() {
        // Makes the thread unread for the seller, whatever earlier tests have read.
        QCOMPARE(m_server->callRaw("POST", m_page + "/messages", "body=Hola", "application/x-www-form-urlencoded").status,
                 303);
        Gallery::Window window(Gallery::kPhone);
        window.show(new QWidget);
        auto *screen = new ConversationsScreen(AppSession::api(), QStringLiteral("PEN"));
        window.navigator()->push(screen);
        QTRY_VERIFY(!screen->isLoading());
        const QString name = QStringLiteral("conversation_order_%1").arg(m_order);
        auto *card = screen->findChild<ClickCard *>(name);
        QVERIFY(card);
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("conversationUnread")));
        // Set up after the first load has ended, so it counts only the reload that closing the
        // thread causes.
        QSignalSpy loads(screen, &ConversationsScreen::loaded);
        QTest::mouseClick(card, Qt::LeftButton);
        auto *chat = qobject_cast<ChatScreen *>(window.navigator()->currentPage());
        QVERIFY(chat);
        QCOMPARE(chat->thread().path, QStringLiteral("/api/orders/%1").arg(m_order));
        // Listening starts after the thread has been read, so leaving from here on finds the
        // messages marked as read on the server.
        QTRY_VERIFY(chat->isListening());
        QTest::keyClick(chat->findChild<QPlainTextEdit *>(QStringLiteral("chatField")), Qt::Key_Escape);
        // Nothing was sent, so the chat closes with false and the list must reload all the same,
        // exactly once.
        QTRY_COMPARE(loads.size(), 1);
        // Looked up again because the reload may have replaced the cards, and the old pointer must
        // not be used after it.
        card = screen->findChild<ClickCard *>(name);
        QVERIFY(card);
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("conversationUnread")));
    }


    // The conversations list's orders, with a missing moment as 1970 and a missing total as 0.
    void conversationSorts_data() {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QList<qint64>>("order");
        // Threads 4 and 1 have unread messages and go first, 2 and 3 follow. Within each pair the
        // newer comes first: thread 1 has two unread and 4 has one, yet 4 leads because it is from
        // yesterday and 1 from a month ago.
        QTest::newRow("unanswered first") << int(InboxSort::Unread) << QList<qint64>{4, 1, 2, 3};
        QTest::newRow("newest first") << int(InboxSort::Recent) << QList<qint64>{2, 4, 1, 3};
        QTest::newRow("oldest first") << int(InboxSort::Oldest) << QList<qint64>{3, 1, 4, 2};
        // By amount: 500, 200, 120, then thread 3, whose missing total counts as 0.
        QTest::newRow("largest amount") << int(InboxSort::Highest) << QList<qint64>{4, 2, 1, 3};
    }
    void conversationSorts() {
        QFETCH(int, sort);
        QFETCH(QList<qint64>, order);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Takes optionals so that thread 3 can lack both moment and total, the case each order has
        // to place.
        auto row = [](qint64 id, std::optional<QDateTime> at, qint64 unread, std::optional<double> total) {
            Conversation c;
            c.id = id;
            c.lastAt = at;
            c.unread = unread;
            if (total)
                c.total = centsOf(*total);
            return c;
        };
        const QList<Conversation> list{row(1, now.addDays(-30), 2, 120), row(2, now, 0, 200),
                                       row(3, std::nullopt, 0, std::nullopt), row(4, now.addDays(-1), 1, 500)};
        QList<qint64> ids;
        for (const Conversation &c : ConversationsScreen::matching(list, {}, InboxSort(sort)))
            ids << c.id;
        QCOMPARE(ids, order);
    }

    // The query looks at the title and at the subtitle as the server sent it.
    void conversationSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("raw status word") << "  PENDING " << QList<qint64>{1};
        QTest::newRow("translated words find nothing") << "Por revisar" << QList<qint64>{};
        QTest::newRow("title, any case") << "rosa" << QList<qint64>{2};
        QTest::newRow("empty") << "" << QList<qint64>{1, 2};
    }
    // Spanish is on, so a search over the words on screen would find "Por revisar"; the raw
    // "pending" is what must match instead. Query and text are compared without regard to case or
    // to spaces around the query.
    void conversationSearch() {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, found);
        LocaleController::instance().setCode(QStringLiteral("es"));
        Conversation a;
        a.id = 1;
        a.title = QStringLiteral("Luz Paredes");
        a.subtitle = QStringLiteral("pending");
        Conversation b;
        b.id = 2;
        b.kind = QStringLiteral("quote");
        b.title = QStringLiteral("Rosa Díaz");
        b.subtitle = QStringLiteral("Boda");
        QList<qint64> ids;
        for (const Conversation &c : ConversationsScreen::matching({a, b}, query, InboxSort::Recent))
            ids << c.id;
        LocaleController::instance().setCode(QStringLiteral("en"));
        // Only which threads match is tested here. Neither has a moment, so their order is left
        // out by sorting the ids.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, found);
    }

    // A thread's moment: its time today, its weekday within the week, its date beyond.
    void conversationWhen_data() {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("form");
        QTest::newRow("today") << 0 << "time";
        QTest::newRow("three days ago") << 3 * 24 * 60 << "weekday";
        // 600 minutes are 10 hours, so this is 02:00 on June 12, six dates before the 18th though
        // more than six full days ago. It must still be a weekday.
        QTest::newRow("six days and a bit") << 6 * 24 * 60 + 600 << "weekday";
        QTest::newRow("ten days ago") << 10 * 24 * 60 << "date";
    }
    void conversationWhen() {
        QFETCH(int, minutesAgo);
        QFETCH(QString, form);
        // Noon on the book's clock, so "today" and the day counts never straddle midnight.
        const QDateTime now = localDateTime(QDate(2025, 6, 18), QTime(12, 0));
        const QDateTime at = now.addSecs(-60LL * minutesAgo);
        const QString text = ConversationsScreen::when(at.toUTC(), now.toUTC());
        // The expected text comes from the same formatter the app has, so this tests which form is
        // chosen, not how it is worded.
        const QString expected = form == u"time"      ? DateText::time(at)
                                 : form == u"weekday" ? DateText::weekday(at.date())
                                                      : DateText::date(at.date());
        QCOMPARE(text, expected);
    }

    // A purchase's own list is less lenient than the conversations: an unknown word, or a known
    // one with a capital, reads as waiting and is not shown as it came.
    void purchaseStatusWords_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("confirmed") << "confirmed" << "Confirmed";
        QTest::newRow("delivered") << "delivered" << "Delivered";
        QTest::newRow("cancelled") << "cancelled" << "Turned down";
        QTest::newRow("pending") << "pending" << "Waiting on the seller";
        QTest::newRow("any other word") << "Confirmed" << "Waiting on the seller";
    }
    void purchaseStatusWords() {
        QFETCH(QString, status);
        QFETCH(QString, words);
        QCOMPARE(PurchasesScreen::statusText(status), words);
    }

    void purchaseSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("found");
        // Both bakeries match by the shop's name. The second also has "Pan" in its item and is
        // still found once.
        QTest::newRow("start of a shop") << "pan" << QList<qint64>{1, 2};
        QTest::newRow("inside an item, padded, any case") << "  YEMA " << QList<qint64>{2};
        QTest::newRow("variant only") << "rojo" << QList<qint64>{};
        QTest::newRow("status only") << "pending" << QList<qint64>{};
    }
    void purchaseSearch() {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, found);
        // Each purchase gets the same variant, so the "rojo" row would find all three if variants
        // were searched.
        auto purchase = [](qint64 id, const QString &shop, const QString &item) {
            Purchase p;
            p.id = id;
            p.shop = shop;
            PurchaseLine l;
            l.name = item;
            l.variant = QStringLiteral("Rojo");
            l.quantity = 1;
            p.items = {l};
            return p;
        };
        QList<qint64> ids;
        for (const Purchase &p : PurchasesScreen::matching(
                 {purchase(1, QStringLiteral("Panadería Sol"), QStringLiteral("Agua")),
                  purchase(2, QStringLiteral("Panadería Luna"), QStringLiteral("Pan de yema")),
                  purchase(3, QStringLiteral("Bodega"), QStringLiteral("Polo"))},
                 query))
            ids << p.id;
        QCOMPARE(ids, found);
    }

    // With nothing to search among, each view says why and shows no search row.
    void purchasesEmptyViews() {
        Scripted s;
        // The same empty answer serves both views, so the different titles come from the view and
        // not from the server.
        s.script.on("GET", "/api/purchases", ScriptServer::reply(200, "{\"archived\":0,\"items\":[]}"));
        Gallery::Window window(Gallery::kPhone);
        window.show(new QWidget);
        auto *screen = new PurchasesScreen(AppSession::api());
        window.navigator()->push(screen);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->listBody()->state(), ListPageBody::State::Empty);
        QVERIFY(!screen->searchBar()->isVisibleTo(screen));
        QVERIFY(screen->listBody()->emptyState()->title().startsWith(QStringLiteral("You have not bought anything")));
        screen->switchView();
        // This wait is of use only because switching views marks the screen as loading straight
        // away; otherwise it would pass on the state of the view just left.
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->listBody()->emptyState()->title(), QStringLiteral("You have not filed any purchases yet"));
        QVERIFY(!screen->searchBar()->isVisibleTo(screen));
    }

    // Unfiling when the server's count is already 0 keeps it at 0; the purchase leaves the filed view.
    void filedCountNeverBelowZero() {
        Scripted s;
        // The count says 0 while the list holds a filed purchase, as when the two are out of step.
        // Taking one off that count would give -1.
        s.script.on("GET", "/api/purchases",
                    ScriptServer::reply(200, "{\"archived\":0,\"items\":[{\"id\":4,\"shop\":\"Sol\",\"total\":5,"
                                             "\"archivedAt\":\"2025-03-01T10:00:00.000Z\",\"items\":[]}]}"));
        // The answer carries no archivedAt, which is what tells the screen that the purchase is no
        // longer filed.
        s.script.on("POST", "/api/purchases/4/archive",
                    ScriptServer::reply(200, "{\"id\":4,\"shop\":\"Sol\",\"total\":5,\"items\":[]}"));
        Gallery::Window window(Gallery::kPhone);
        window.show(new QWidget);
        auto *screen = new PurchasesScreen(AppSession::api());
        window.navigator()->push(screen);
        QTRY_VERIFY(!screen->isLoading());
        screen->switchView();
        QTRY_VERIFY(!screen->isLoading() && screen->purchases().size() == 1);
        screen->toggleFiled(screen->purchases().first());
        // The scripted list still holds the purchase, so a new read would bring it back; it leaves
        // the view because of the post's answer.
        QTRY_VERIFY(screen->purchases().isEmpty());
        QCOMPARE(screen->filedCount(), 0);
    }

    // Closing a purchase's thread reloads the list, whether or not anything was sent.
    void purchasesReloadAfterTheThread() {
        Scripted s;
        s.script.on("GET", "/api/purchases",
                    ScriptServer::reply(200, "{\"archived\":0,\"items\":[{\"id\":4,\"shop\":\"Sol\",\"total\":5,"
                                             "\"unread\":3,\"items\":[]}]}"));
        s.script.on("GET", "/api/purchases/4/messages", ScriptServer::reply(200, "{\"items\":[]}"));
        Gallery::Window window(Gallery::kPhone);
        window.show(new QWidget);
        auto *screen = new PurchasesScreen(AppSession::api());
        window.navigator()->push(screen);
        QTRY_VERIFY(!screen->isLoading());
        // Counts from after the first load, so the one signal expected below is the reload.
        QSignalSpy loads(screen, &PurchasesScreen::loaded);
        screen->openChat(screen->purchases().first());
        auto *chat = qobject_cast<ChatScreen *>(window.navigator()->currentPage());
        QVERIFY(chat);
        QCOMPARE(chat->thread().path, QStringLiteral("/api/purchases/4"));
        // Leaves without having sent anything, the case where a reload tied to the chat's result
        // would not happen. The reload matters because reading alone can change the unread count.
        chat->findChild<QAbstractButton *>(QStringLiteral("back"))->click();
        QTRY_COMPARE(loads.size(), 1);
    }
};

// Makes the application object that widgets need and runs the class's private slots. The moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(ChatTest)
#include "tst_chat.moc"
