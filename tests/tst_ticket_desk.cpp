// The tickets after they are sold: the ticket list with its purchases, rows,
// cards and sheet, the number board, the raffle's draw and the door check.
// Words, states and sums as tables; the real pages against the stand-in
// server, or a scripted one where an answer must be forced.
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/json.h"
#include "core/money.h"
#include "core/qr_code.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "models/tickets.h"
#include "platform/camera_feed.h"
#include "screens/tickets/ask_amount_dialog.h"
#include "screens/tickets/number_board.h"
#include "screens/tickets/ticket_board_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_list_screen.h"
#include "screens/tickets/ticket_paper.h"
#include "screens/tickets/ticket_purchase.h"
#include "screens/tickets/ticket_purchase_sheet.h"
#include "screens/tickets/ticket_scan_screen.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "screens/tickets/ticket_sold_sheet.h"
#include "ui/auto_paging.h"
#include "ui/barcode_scanner_screen.h"
#include "ui/camera_view.h"
#include "ui/elided_text.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <httplib.h>

#include <algorithm>

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// Clicks the last button of that name on view and enabled, then lets the
// page draw what the click changed.
void click(QWidget *root, const QString &name) {
    // Stays null until the wait below finds a match, so it doubles as the result: the value of
    // qWaitFor is dropped and the pointer is checked instead. Polling for up to two seconds lets a
    // button that a reply or a layout is still bringing count as found.
    QAbstractButton *button = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // There is no break, so a later match replaces an earlier one. When several widgets
            // carry the name, as with rows drawn again or a page pushed over another, the last
            // visible and enabled one in findChildren order gets the click.
            for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name))
                if (b->isVisible() && b->isEnabled())
                    button = b;
            return button != nullptr;
        },
        2000);
    // A failed QVERIFY2 returns from this helper alone. The test is marked as failed with the
    // button's name, but the caller runs on, so the first failure reported is the one to read.
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits for the window to settle after the press, so callers can compare places or texts
    // directly. Answers from the server are not covered: tests wait for those with a signal spy or
    // QTRY.
    QVERIFY(WindowInput::settle());
}

// Reads what the first visible widget of that name says. Hidden ones of the same name are passed
// over, because a page may keep a line in its layout without showing it.
QString shown(QWidget *root, const QString &name) {
    for (QWidget *w : root->findChildren<QWidget *>(name)) {
        if (!w->isVisible())
            continue;
        // The order of the casts decides the source: a QLabel gives its text, an ElidedText its
        // own text, and a widget that is neither, such as one that paints itself, gives its
        // accessible name. A test on such a widget therefore checks what a screen reader is told.
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        if (auto *elided = qobject_cast<ElidedText *>(w))
            return elided->text();
        return w->accessibleName();
    }
    // A missing widget gives this marker instead of an empty string. Tests that expect an empty
    // text, as emptyPurchase does for purchaseNumbers, thus fail when the widget is not there, and
    // the message names it.
    return QStringLiteral("<no %1 on view>").arg(name);
}

// The search starts at the top-level window, not at root, since a toast need not be a child of the
// page it speaks for. Several may be on view together, so tests ask whether the list contains a
// message rather than compare the whole list.
QStringList shownToasts(QWidget *root) {
    QStringList out;
    for (Toast *t : root->window()->findChildren<Toast *>())
        if (t->isVisible())
            out << t->message();
    return out;
}

// Builds a ticket for tests that need no server. The id is the number plus 1000, so #7 has id 1007
// and code "code7", and code that mixes up id and number gives a wrong result here. The product id
// is not set, so the tickets made here do not differ in it.
Ticket ticket(qint64 number, const QString &status = QStringLiteral("issued"), std::optional<qint64> sale = std::nullopt) {
    Ticket t;
    t.id = number + 1000;
    t.number = number;
    t.code = QStringLiteral("code%1").arg(number);
    t.status = status;
    t.price = 10_money;
    // Unsold and handed out tickets have brought in nothing; tickets of another status, "refunded"
    // included, start as paid in full at 10.00. Tests that need a debt lower paid afterwards.
    t.paid = status == u"available" || status == u"assigned" ? 0_money : 10_money;
    t.productName = QStringLiteral("Plato");
    t.saleId = sale;
    return t;
}

QList<qint64> numbersIn(const QList<Ticket> &tickets) { return TicketPurchase::numbersOf(tickets); }

// Turns purchases into lists of numbers, so that a grouping can be compared, and printed on
// failure, without comparing whole tickets. The order of the purchases is kept, which the sorting
// tests depend on.
QList<QList<qint64>> numbersIn(const QList<QList<Ticket>> &purchases) {
    QList<QList<qint64>> out;
    for (const QList<Ticket> &p : purchases)
        out << numbersIn(p);
    return out;
}

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    ScriptServer script;
    QString before;
    // The address in use is read before the script replaces it. The constructor must stay in that
    // order, or the destructor would restore the script's own address and later tests would talk
    // to a server that is gone.
    Scripted() : before(config::backendBaseUrl()) {
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // The body of a destructor runs before the members are destroyed, so the client is pointed
    // back to the earlier address while the script still exists.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
};

// A QR code of text on a white frame, as a camera would see a ticket.
QImage qrFrame(const QString &text) {
    QImage qr;
    qr.loadFromData(standin::qrPng(text), "PNG");
    // The 300 pixel code sits at 90,90 in a 480 pixel frame, which leaves 90 white pixels on each
    // side (90 + 300 + 90). A QR reader needs such a quiet margin to find the corners of the code.
    QImage frame(480, 480, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter p(&frame);
    p.drawImage(QRect(90, 90, 300, 300), qr);
    return frame;
}

} // namespace

class TicketDeskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Filled once by signInToNewBook and then read by call(), which takes its token and book id
    // from here. The whole class works in this one book.
    ServerFixture::Account m_owner;

    // Sends a request as the owner and in the owner's book, without going through a page. Tests
    // use it to prepare data, to play a second device and to check afterwards what was stored.
    ServerFixture::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
    }
    // The rest goes straight after the id and brings its own slash: eventPath(5, "/tickets") gives
    // /api/ticket-events/5/tickets.
    static QString eventPath(qint64 id, const QString &rest = {}) {
        return QStringLiteral("/api/ticket-events/%1%2").arg(id).arg(rest);
    }
    // Reads the list of events again and picks one by id. Pages receive this copy, so it has to be
    // fetched after addPlate for the new products to be in it. An unknown id gives a default
    // event, which shows up as failures further on.
    TicketEvent storedEvent(qint64 id) {
        const JsonDocument doc = JsonDocument::parse(call("GET", "/api/ticket-events").body);
        for (const TicketEvent &e : JsonReader(doc.root()).list<TicketEvent>("items"))
            if (e.id == id)
                return e;
        return {};
    }
    // By number, whatever order the list sends them in.
    QList<Ticket> storedTickets(qint64 id) {
        const JsonDocument doc = JsonDocument::parse(call("GET", eventPath(id, "/tickets")).body);
        QList<Ticket> all = JsonReader(doc.root()).list<Ticket>("items");
        // Tests rely on this order to find a ticket by position: in an event with one numbered
        // product, number n stands at index n - 1. With two products the numbers repeat and equal
        // ones may come either way round, so such tests filter by productId too.
        std::sort(all.begin(), all.end(), [](const Ticket &x, const Ticket &y) { return x.number < y.number; });
        return all;
    }
    // Returns the new event's id, or 0 when the answer holds none, since toInteger falls back to
    // 0. The date is fixed far ahead, so the event does not turn into a past one while the tests
    // run.
    qint64 makeEvent(const QString &name, const QString &kind, const QString &status = QStringLiteral("active")) {
        return call("POST", "/api/ticket-events",
                    {{"name", name}, {"kind", kind}, {"heldOn", "2031-05-10"}, {"heldAtText", "18:00-22:00"}, {"status", status}})
            .json.value("id")
            .toInteger();
    }
    // The answer carries the products of the event, and the one just added is taken from the end
    // of that list. Tests pass a quantity of 0 for plates sold without a fixed set of numbers; a
    // larger one is the count of numbers that print-sheet then creates.
    qint64 addPlate(qint64 event, const QString &name, int quantity, const QString &price = QStringLiteral("10.00")) {
        const QJsonObject body{{"name", name}, {"kind", "plato"}, {"price", price}, {"cost", "0.00"}, {"quantity", quantity}};
        return call("POST", eventPath(event, "/products"), body).json.value("products").toArray().last().toObject().value("id").toInteger();
    }
    QJsonArray sell(qint64 event, qint64 plate, int quantity, const QString &name, std::optional<double> paid = std::nullopt) {
        QJsonObject body{{"items", QJsonArray{QJsonObject{{"productId", plate}, {"quantity", quantity}}}}, {"name", name}, {"phone", ""}};
        // Without an amount the field is left out rather than sent as 0, and the server then takes
        // the sale as paid in full. A sale that is wholly owed must pass 0.
        if (paid)
            body.insert("paid", *paid);
        const ServerFixture::Answer a = call("POST", eventPath(event, "/tickets"), body);
        // A refusal is only written to the log and an empty array returned, so the test stops at
        // its next check; the warning above that failure gives the server's reason.
        if (a.status != 201)
            qWarning() << "sale refused" << a.body;
        return a.json.value("tickets").toArray();
    }

    // A page over a blank one in a desktop window.
    struct Host : ScreenHost<QWidget> {
        // Gives the page its first layouts but does not wait for its data. Tests that need the
        // loaded page wait for isLoading() to turn false themselves.
        explicit Host(QWidget *page) : ScreenHost(page, Gallery::kDesktop) { letLayoutsRun(); }
        Navigator *navigator() const { return window.navigator(); }
    };

private slots:
    // One server, one account and one book serve the whole class, so what a test adds stays for
    // the next. Tests therefore work in an event of their own and compare counts of book entries
    // as differences. English and PEN are set because the expected texts are English and the sums
    // read like "S/30.00".
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        QVERIFY(AppSession::signInToNewBook(*m_server, m_owner, QStringLiteral("Kermesse"), QStringLiteral("PEN")));
    }
    void cleanupTestCase() { ApiService::instance().session().logout(); }
    // No test reaches for the machine's own camera.
    void init() { CameraFeed::setStandIn(CameraFeed::StandIn::NoCamera); }
    // Runs after a failed test too, so a camera, language or picture chooser set by one test does
    // not reach the next. The chooser matters most: it holds a path in a temporary folder that is
    // deleted with its test.
    void cleanup() {
        CameraFeed::setStandIn(CameraFeed::StandIn::None);
        LocaleController::instance().setCode(QStringLiteral("en"));
        BarcodeScannerScreen::setPictureChooser({});
        // Widgets released with deleteLater are deleted here. Without this they could live into
        // the next test and still answer signals or turn up in a search by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Words, states and sums ---------------------------------------------------------

    void purchaseNumbers_data() {
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QString>("text");
        // The rows cover three forms. A single number stands alone, an unbroken run is joined by a
        // dash, and a broken set names its first two and counts the rest: 3, 4, 9 is no run, so it
        // reads #3 #4 and +1 for the 9.
        QTest::newRow("one") << QList<qint64>{12} << "#12";
        QTest::newRow("a run of three") << QList<qint64>{3, 4, 5} << "#3–5";
        QTest::newRow("two neighbours") << QList<qint64>{3, 4} << "#3–4";
        QTest::newRow("two apart") << QList<qint64>{3, 9} << "#3 #9";
        QTest::newRow("three, broken") << QList<qint64>{3, 4, 9} << "#3 #4 +1";
        // The same three numbers as the row before, reversed, must give the same text: callers
        // hand over numbers in the order of their list, which is often highest first.
        QTest::newRow("given out of order") << QList<qint64>{9, 4, 3} << "#3 #4 +1";
        QTest::newRow("none") << QList<qint64>{} << "";
    }
    void purchaseNumbers() {
        QFETCH(QList<qint64>, numbers);
        QFETCH(QString, text);
        QCOMPARE(TicketPurchase::numbers(numbers), text);
    }

    // The row's state goes by the first rule that holds, in order.
    void purchaseState_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("seller");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("role");
        QTest::newRow("all unsold") << QStringList{"available", "available"} << "" << "Unsold" << int(ColorRole::Hint);
        // "Refunded" is asked of a purchase with one refund among a redeemed and an issued ticket,
        // while "Unsold" and "Handed over" are tried with tickets that all agree. The mixed rows
        // at the end show what happens when they do not: they fall through to "To hand over".
        QTest::newRow("a refund wins over all else")
            << QStringList{"redeemed", "refunded", "issued"} << "" << "Refunded" << int(ColorRole::Danger);
        QTest::newRow("all let in") << QStringList{"redeemed", "redeemed"} << "" << "Handed over" << int(ColorRole::Income);
        // The blanks around the name are there on purpose: the label has to read "With Nilda",
        // with the name trimmed.
        QTest::newRow("with a named seller")
            << QStringList{"assigned", "assigned"} << " Nilda " << "With Nilda" << int(ColorRole::AccentPurple);
        QTest::newRow("with a seller without a name")
            << QStringList{"assigned"} << "" << "With a seller" << int(ColorRole::AccentPurple);
        QTest::newRow("one let in, one not") << QStringList{"redeemed", "issued"} << "" << "To hand over" << int(ColorRole::Info);
        QTest::newRow("unsold beside sold") << QStringList{"available", "issued"} << "" << "To hand over" << int(ColorRole::Info);
    }
    void purchaseState() {
        QFETCH(QStringList, statuses);
        QFETCH(QString, seller);
        QFETCH(QString, label);
        QFETCH(int, role);
        QList<Ticket> tickets;
        for (const QString &s : statuses) {
            Ticket t = ticket(tickets.size() + 1, s);
            // An empty column leaves sellerName unset rather than setting it to an empty string,
            // so the row without a name tests a seller the server did not name.
            if (!seller.isEmpty())
                t.sellerName = seller;
            tickets << t;
        }
        const TicketPurchase::State state = TicketPurchase::state(tickets);
        QCOMPARE(state.label, label);
        QCOMPARE(int(state.role), role);
    }

    // What a purchase holds, how tickets group into purchases, and what a
    // search keeps of them while the summary still counts every ticket.
    void contentsGroupingAndSearch() {
        QList<Ticket> plates{ticket(1), ticket(2), ticket(3)};
        plates[2].what = QStringLiteral("Plato + papas");
        // A ticket with an empty description counts under its product name. Tickets 1 and 2
        // therefore make "2× Plato" together, and the third, with its own words, is counted apart.
        plates[1].what = QString();
        QCOMPARE(TicketPurchase::contents(plates), QStringLiteral("2× Plato · 1× Plato + papas"));
        // Moves the third ticket to the front. The parts of the text follow the first appearance
        // of each content, not its count, so the single plate with extras is now named first.
        std::rotate(plates.begin(), plates.begin() + 2, plates.end());
        QCOMPARE(TicketPurchase::contents(plates), QStringLiteral("1× Plato + papas · 2× Plato"));

        // Tickets 7 and 8 share sale 1 and form one purchase. Ticket 9 has no sale, and a ticket
        // without a sale is a purchase by itself.
        QList<Ticket> all{ticket(7, "issued", 1), ticket(8, "issued", 1), ticket(9)};
        QCOMPARE(numbersIn(TicketPurchase::group(TicketPurchase::matching(all, {}, TicketSort::Oldest))),
                 (QList<QList<qint64>>{{7, 8}, {9}}));
        QStringList rows;
        for (const QList<Ticket> &p : TicketPurchase::group(TicketPurchase::matching(all, {}, TicketSort::Oldest)))
            rows << TicketPurchase::numbers(numbersIn(p));
        QCOMPARE(rows, (QStringList{"#7–8", "#9"}));

        // "12" is found in numbers, codes, holders and labels; a purchase
        // keeps only the tickets that match.
        QList<Ticket> many{ticket(11, "issued", 4), ticket(12, "issued", 4), ticket(112), ticket(120), ticket(21), ticket(30)};
        // Traced for the search "12": 12, 112 and 120 match by number, 21 matches through this
        // holder name, and 11 and 30 do not match. Since 11 and 12 belong to the same sale, the
        // purchase found holds 12 alone.
        many[4].holderName = QStringLiteral("Lote 12");
        many[5].code = QStringLiteral("zz");
        const QList<Ticket> found = TicketPurchase::matching(many, QStringLiteral("12"), TicketSort::Oldest);
        QCOMPARE(numbersIn(found), (QList<qint64>{12, 21, 112, 120}));
        QCOMPARE(numbersIn(TicketPurchase::group(found)).first(), QList<qint64>{12});
        // The figures are worked out from the unsearched list, so the total remains 6 while the
        // search shows four.
        QCOMPARE(TicketPurchase::figures(many).total, 6);

        // The orders: highest number first, lowest first, not yet handed over first.
        QList<Ticket> mixed{ticket(5, "redeemed"), ticket(2), ticket(9, "redeemed"), ticket(4)};
        QCOMPARE(numbersIn(TicketPurchase::matching(mixed, {}, TicketSort::Newest)), (QList<qint64>{9, 5, 4, 2}));
        QCOMPARE(numbersIn(TicketPurchase::matching(mixed, {}, TicketSort::Oldest)), (QList<qint64>{2, 4, 5, 9}));
        // Pending puts the tickets not yet let in before the redeemed ones and sorts each part
        // from the highest number down: 4, 2, then 9, 5.
        QCOMPARE(numbersIn(TicketPurchase::matching(mixed, {}, TicketSort::Pending)), (QList<qint64>{4, 2, 9, 5}));
    }

    // The newest-first purchases are those of the sort and grouping whether
    // the list comes in their order (worked out without sorting) or not; the
    // first tickets of a long list give their whole purchases only when they
    // come in that order.
    void newestFirstFromTheListsOrder_data() {
        QTest::addColumn<QList<Ticket>>("tickets");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<QList<QList<qint64>>>("first");
        // The order newest first gives: purchases by their highest number, and inside each the
        // highest number first. 5 comes before 50 here because it belongs to the purchase of 100.
        const QList<Ticket> byPurchase{ticket(100, "issued", 1), ticket(5, "issued", 1), ticket(50),
                                       ticket(40, "issued", 2),  ticket(7, "issued", 2), ticket(3)};
        // The purchase of #3 is not among those expected. It is the last one in the tickets given,
        // and from the start of a longer list alone one cannot tell whether its last purchase is
        // complete.
        QTest::newRow("by purchase") << byPurchase << QString() << true << QList<QList<qint64>>{{100, 5}, {50}, {40, 7}};
        // Searched, the purchase of 100 keeps only 5, which comes after 50.
        QTest::newRow("a search breaks the order")
            << byPurchase << QStringLiteral("5") << false << QList<QList<qint64>>{};
        // Ascending numbers are the opposite of what the quick way needs, so firstPurchases has to
        // give no answer, while purchasesOf must still arrive at the sorted result.
        QTest::newRow("by number") << QList<Ticket>{ticket(3), ticket(5, "issued", 1), ticket(7, "issued", 2),
                                                    ticket(40, "issued", 2)}
                                   << QString() << false << QList<QList<qint64>>{};
        // Sale 1 holds 9 and 7 with 8 between them. Reading neighbouring tickets as one purchase
        // would split it in two, so this order has to be recognised as unfit even though the
        // numbers fall steadily.
        QTest::newRow("a purchase in two places")
            << QList<Ticket>{ticket(9, "issued", 1), ticket(8), ticket(7, "issued", 1), ticket(6)} << QString() << false
            << QList<QList<qint64>>{};
    }
    void newestFirstFromTheListsOrder() {
        QFETCH(QList<Ticket>, tickets);
        QFETCH(QString, query);
        QFETCH(bool, inOrder);
        QFETCH(QList<QList<qint64>>, first);
        // Each way of working gets its own search texts, so that neither can profit from, or be
        // misled by, what the other has left in them.
        SearchTexts texts, sortedTexts;
        QList<QList<qint64>> got, sorted;
        for (const QList<qsizetype> &p : TicketPurchase::purchasesOf(tickets, texts, query, TicketSort::Newest))
            got << numbersIn(TicketPurchase::at(tickets, p));
        // The plain way, sorting first and grouping afterwards, is the reference. Both ways deal
        // in positions within the list, and at() turns those into tickets, so a wrong position
        // appears as a wrong number in the comparison.
        const QList<qsizetype> order = TicketPurchase::orderOf(tickets, sortedTexts, query, TicketSort::Newest);
        for (const QList<qsizetype> &p : TicketPurchase::groupOf(tickets, order))
            sorted << numbersIn(TicketPurchase::at(tickets, p));
        QCOMPARE(got, sorted);
        // firstPurchases takes no search text, so a row with a search ends once the two ways have
        // been compared.
        if (!query.isEmpty())
            return;
        // An empty optional means that the order does not allow an answer. For another product's
        // id the answer must exist and be empty: value_or puts a list with one element in place of
        // a missing answer, so that case fails as well.
        const auto whole = TicketPurchase::firstPurchases(tickets, tickets.first().productId);
        QCOMPARE(whole.has_value(), inOrder);
        if (whole)
            QCOMPARE(numbersIn(*whole), first);
        // Another product's tickets are left out.
        QVERIFY(TicketPurchase::firstPurchases(tickets, tickets.first().productId + 1)
                    .value_or(QList<QList<Ticket>>{1})
                    .isEmpty());
    }

    // A difference under a cent owes nothing; refunded, unsold and handed
    // out tickets never owe; the summary leaves refunds out of the money.
    void owedAndFigures() {
        // 9.995 is held as 10.00 once it is read to the cent, so against the price of 10.00
        // nothing is owed. Only the 0.50 missing on the second ticket counts in the sums below.
        Ticket almost = ticket(1);
        almost.paid = 9.995_money;
        QCOMPARE(almost.owed(), 0_money);
        QCOMPARE(TicketPurchase::owed({almost}), 0.0_money);
        Ticket half = ticket(2);
        half.paid = 9.5_money;
        QCOMPARE(TicketPurchase::owed({almost, half}), 0.5_money);
        // The refunded ticket lacks 6.00 of its price and the assigned one the full 10.00. If
        // either were counted as a debt, the 0.50 expected below would be far exceeded.
        Ticket refunded = ticket(3, "refunded");
        refunded.paid = 4_money;
        Ticket assigned = ticket(4, "assigned");
        const QList<Ticket> all{almost, half, refunded, assigned, ticket(5, "available"), ticket(6, "redeemed")};
        QCOMPARE(TicketPurchase::owed(all), 0.5_money);
        // Sold counts every ticket but the available one, so the refunded and the assigned ticket
        // are among the 5. The money taken in is 10.00 + 9.50 + 10.00 = 29.50: the 4.00 of the
        // refunded ticket is left out, and the assigned and available ones brought nothing.
        const TicketPurchase::Figures f = TicketPurchase::figures(all);
        QCOMPARE(f.total, 6);
        QCOMPARE(f.sold, 5);
        QCOMPARE(f.left, 1);
        QCOMPARE(f.handedOver, 1);
        QCOMPARE(f.takenIn, 10 + 9.5 + 10); // 9.995 is read to the hundredth
        QCOMPARE(f.toCollect, 0.5);
    }

    // The payment dialog takes a comma, at most a cent over what is owed,
    // and nothing that is not above 0.
    void askAmount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        // The amount owed is 20.00 in each row. 20.01 passes and 20.02 does not, which pins the
        // tolerance at exactly one cent; an empty refusal text stands for an accepted amount.
        QTest::newRow("a cent over") << "20.01" << "";
        QTest::newRow("two cents over") << "20.02" << "That is more than is owed";
        QTest::newRow("with a comma") << "12,5" << "";
        QTest::newRow("nothing") << "0" << "Type how much they gave you";
        QTest::newRow("empty") << "" << "Type how much they gave you";
        QTest::newRow("letters") << "abc"
                                 << "Not a valid amount (e.g. 1250.50)";
    }
    void askAmount() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QCOMPARE(AskAmountDialog::refusal(typed, 20_money).value_or(QString()), refusal);
    }

    // The payment dialog reads money by the one rule: an amount is what it
    // answers, text that is no amount stays with the field's error.
    void askAmountField_data() { typedMoneyRows(); }
    void askAmountField() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        Gallery::Window window;
        window.show(new QWidget);
        // Two layers tell two things apart: the outer one says whether the dialog has called back
        // at all, the inner one whether it did so with an amount. A dialog that stays open must
        // leave the outer one empty.
        std::optional<std::optional<Cents>> answered;
        AskAmountDialog::ask(window.navigator()->currentPage(), 2000_money, QStringLiteral("PEN"), nullptr,
                             [&answered](std::optional<Cents> a) { answered = a; });
        letLayoutsRun();
        auto *ask = window.navigator()->findChild<AskAmountDialog *>();
        auto *amount = ask->findChild<QLineEdit *>("amountPaid");
        amount->selectAll();
        QTest::keyClicks(amount, typed);
        ask->submit();
        // A negative sum in the shared table marks a text that is no amount. The dialog must then
        // show its error and not call back; for the other rows the -1 in the last check can match
        // no expected sum.
        if (cents < 0) {
            QCOMPARE(ask->error(), AppLocalizations::current().unreadableAmount());
            QVERIFY(!answered);
            return;
        }
        QTRY_VERIFY(answered.has_value());
        QCOMPARE(answered->value_or(Cents(-1)).hundredths(), cents);
    }

    // The paper's dashes: the tear line's cut at the edge, the perforation
    // clear of both notches.
    void painterRuns() {
        using Runs = QList<QPair<double, double>>;
        // Dashes and gaps are 5 long here, and the third dash would reach 25, so it is cut at 23.
        // The perforation uses dashes and gaps of 4 and starts at 11: in a length of 40 three fit,
        // and a fourth at 35 would run into the notch at the end.
        QCOMPARE(TicketPaper::dashRuns(23), (Runs{{0, 5}, {10, 15}, {20, 23}}));
        QCOMPARE(TicketPaper::perforationRuns(40), (Runs{{11, 15}, {19, 23}, {27, 31}}));
        QVERIFY(TicketPaper::dashRuns(0).isEmpty());
        // A length of 18 leaves no room for a dash between the two notches, so the result is an
        // empty list rather than a dash cut short.
        QVERIFY(TicketPaper::perforationRuns(18).isEmpty());
    }

    // A purchase with no tickets has no first ticket: its words are empty
    // and its row and sheet are drawn without one.
    void emptyPurchase() {
        QCOMPARE(TicketPurchase::numbers({}), QString());
        QCOMPARE(TicketPurchase::holder({}), QString());
        QCOMPARE(TicketPurchase::contents({}), QString());
        QCOMPARE(TicketPurchase::owed({}), 0.0_money);
        QVERIFY(TicketPurchase::group({}).isEmpty());
        TicketEvent event;
        event.currency = QStringLiteral("PEN");
        int opened = 0;
        Host host(new QWidget);
        // The callback adds 1 for an empty purchase and 100 for any other, so a final value of 1
        // proves both that the row answered exactly one click and that it handed over the empty
        // list.
        auto *row = new TicketPurchaseRow({}, event, [&](const QList<Ticket> &t) { opened += t.isEmpty() ? 1 : 100; },
                                          host.navigator()->currentPage());
        // The row is in no layout here, so it needs a size and a show() of its own; otherwise
        // there would be nothing on view to read or to click.
        row->resize(500, 90);
        row->show();
        letLayoutsRun();
        QCOMPARE(shown(row, "purchaseNumbers"), QString());
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(opened, 1);
        TicketPurchaseSheet::show(AppSession::api(), host.navigator()->currentPage(), event, {}, nullptr, {});
        letLayoutsRun();
        QVERIFY(host.navigator()->findChild<TicketPurchaseSheet *>());
    }

    // ---- The list and its sheet on the stand-in ----------------------------------------

    // A part payment from a purchase's sheet: the owed card asks for what
    // is owed, the list reads again and its summary follows.
    void collectPartPayment() {
        const qint64 id = makeEvent(QStringLiteral("Pollada"), "comida");
        const qint64 plate = addPlate(id, QStringLiteral("Pollada"), 0, QStringLiteral("25.00"));
        // Rosa buys two at 25.00 and pays 20.00, so she owes 30.00. Juan's sale names no amount
        // and is paid in full. The figures that follow are 20.00 + 25.00 = 45.00 taken in and
        // 30.00 to collect.
        sell(id, plate, 2, QStringLiteral("Rosa Quispe"), 20);
        sell(id, plate, 1, QStringLiteral("Juan"));
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), plate);
        QSignalSpy loaded(list, &TicketListScreen::loaded);
        Host host(list);
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(list->purchases().size(), 2);
        QCOMPARE(shown(list, "figureToCollect"), QStringLiteral("S/30.00"));
        QCOMPARE(shown(list, "figureTakenIn"), QStringLiteral("S/45.00"));
        // Fewer than five tickets: no search.
        QVERIFY(!list->findChild<QWidget *>("ticketsSearch")->isVisible());

        // The two purchases are told apart by their holder, so the test does not depend on which
        // of them the list puts first.
        const QList<Ticket> rosa = list->purchases().last().first().holderName == u"Rosa Quispe" ? list->purchases().last()
                                                                                                : list->purchases().first();
        list->openPurchase(rosa);
        letLayoutsRun();
        auto *sheet = host.navigator()->findChild<TicketPurchaseSheet *>();
        QVERIFY(sheet);
        QCOMPARE(shown(sheet, "purchaseCount"), QStringLiteral("2 tickets"));
        QCOMPARE(shown(sheet, "purchaseOwedAmount"), QStringLiteral("S/30.00"));
        click(sheet, "purchaseCollect");
        letLayoutsRun();
        auto *ask = host.navigator()->findChild<AskAmountDialog *>();
        QVERIFY(ask);
        auto *amount = ask->findChild<QLineEdit *>("amountPaid");
        QCOMPARE(amount->text(), QStringLiteral("30.00"));
        amount->selectAll();
        // Two cents over the 30.00 owed is the smallest sum that is refused. The dialog stays open
        // with its error, and the same field then takes the amount that is accepted.
        QTest::keyClicks(amount, QStringLiteral("30.02"));
        ask->submit();
        QCOMPARE(ask->error(), QStringLiteral("That is more than is owed"));
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("12,5"));
        // Counted right before Enter: a count above this one can come only from a reload that
        // followed the payment, not from the page's first load.
        const int loads = loaded.count();
        QTest::keyClick(amount, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > loads, 5000);
        letLayoutsRun();
        QVERIFY(!host.navigator()->findChild<TicketPurchaseSheet *>());
        QVERIFY(shownToasts(list).contains("S/12.50 recorded"));
        // 12.50 has moved from one figure to the other: 30.00 - 12.50 = 17.50 and 45.00 + 12.50 =
        // 57.50. Both come from the list as it was read again.
        QCOMPARE(shown(list, "figureToCollect"), QStringLiteral("S/17.50"));
        QCOMPARE(shown(list, "figureTakenIn"), QStringLiteral("S/57.50"));
        // The sheet opened again shows what is still owed.
        for (const QList<Ticket> &p : list->purchases())
            if (p.first().holderName == u"Rosa Quispe")
                list->openPurchase(p);
        letLayoutsRun();
        QCOMPARE(shown(host.navigator()->findChild<TicketPurchaseSheet *>(), "purchaseOwedAmount"), QStringLiteral("S/17.50"));
    }

    // A part payment whose answer is lost on the way back is sent again under
    // the same client id (by Qt's own resend on the closed connection or by
    // confirming it again): the tickets are paid once, the book gets one entry.
    void lostPaymentAnswerIsTakenOnce() {
        const qint64 id = makeEvent(QStringLiteral("Pollada"), "comida");
        const qint64 plate = addPlate(id, QStringLiteral("Pollada"), 0, QStringLiteral("25.00"));
        sell(id, plate, 2, QStringLiteral("Rosa Quispe"), 0);
        // Counts the entries of the book that all tests share. Just the difference between two
        // calls says something about this test.
        auto entries = [this] { return call("GET", "/api/transactions").json.value("items").toArray().size(); };
        const qsizetype entriesBefore = entries();
        FaultProxy relay(m_server->port());
        QVERIFY(relay.start());
        // Atomic, so that the policy may count on whatever thread the relay calls it while the
        // test reads the number on its own.
        std::atomic<int> payments{0};
        relay.setPolicy([&payments](const FaultProxy::Request &r) {
            const bool payment = r.method == "POST" && r.path.endsWith("/tickets/payment");
            // The counter moves for payments alone, because && stops before it for other requests.
            // The first payment reaches the server and loses its answer; later ones pass
            // untouched.
            return payment && payments++ == 0 ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::None;
        });
        const QString origin = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(relay.baseUrl());
        // A failed check returns from the test at once, so the address is restored by a guard. The
        // guard is declared after the relay and therefore runs before the relay is destroyed.
        const auto restore = qScopeGuard([&origin] { config::setBackendBaseUrlForTests(origin); });

        Host host(new QWidget);
        // The pointer turns null when the sheet is deleted, and a sheet closes after a payment
        // that went through. The loop and the final check take that as the sign of success.
        QPointer<TicketPurchaseSheet> sheet;
        const QList<Ticket> bought = storedTickets(id);
        TicketPurchaseSheet::show(AppSession::api(), host.navigator()->currentPage(), storedEvent(id), bought, nullptr,
                                  {});
        letLayoutsRun();
        sheet = host.navigator()->findChild<TicketPurchaseSheet *>();
        QVERIFY(sheet);
        QSignalSpy answered(sheet.data(), &TicketPurchaseSheet::answered);
        // If the network layer sends the request again by itself, the first round closes the sheet
        // and the loop ends. Otherwise the sheet stays with an error, and the second round
        // confirms the same payment as a person would.
        for (int attempt = 0; attempt < 2 && sheet; ++attempt) {
            click(sheet, "purchaseCollect");
            letLayoutsRun();
            auto *ask = host.navigator()->findChild<AskAmountDialog *>();
            QVERIFY(ask);
            auto *amount = ask->findChild<QLineEdit *>("amountPaid");
            amount->selectAll();
            QTest::keyClicks(amount, QStringLiteral("12,5"));
            const int before = answered.count();
            QTest::keyClick(amount, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!sheet || answered.count() > before, 30000);
            letLayoutsRun();
        }
        QVERIFY(!sheet);
        // Two payments at the relay prove that the lost answer really led to a second request;
        // without this check the test could pass with nothing having been repeated.
        QVERIFY(payments.load() >= 2);
        Cents paid;
        for (const Ticket &t : storedTickets(id))
            paid += t.paid;
        // Added over both tickets the payment is 12.50. Had the repeat been taken as a new
        // payment, the sum would be 25.00 and the book would have two more entries.
        QCOMPARE(paid, 12.5_money);
        QCOMPARE(entries(), entriesBefore + 1);
    }

    // An unsold number is a purchase of its own, sold from its sheet with
    // no name or phone; the list then reads it as sold, in the order chosen.
    void sellFromSheet() {
        const qint64 id = makeEvent(QStringLiteral("Rifa"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Bicicleta"), 6, QStringLiteral("5.00"));
        // Creates the six numbers as unsold tickets. Until this call the event has a product but
        // no tickets to list.
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), prize);
        QSignalSpy loaded(list, &TicketListScreen::loaded);
        Host host(list);
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(list->purchases().size(), 6);
        QVERIFY(list->findChild<QWidget *>("ticketsSearch")->isVisible());
        // Chosen before the sale, so that the last check of the test can show that the reload
        // keeps the order: #1 is then still the first purchase.
        list->setSort(TicketSort::Oldest);
        // Looks through the list's current purchases at each call, so after the sale it gives the
        // ticket as read again. An empty list means that the number is missing or shares its
        // purchase with others.
        auto purchaseOf = [&](qint64 number) {
            for (const QList<Ticket> &p : list->purchases())
                if (p.size() == 1 && p.first().number == number)
                    return p;
            return QList<Ticket>{};
        };
        list->openPurchase(purchaseOf(4));
        letLayoutsRun();
        auto *sheet = host.navigator()->findChild<TicketPurchaseSheet *>();
        QVERIFY(sheet && sheet->findChild<QWidget *>("ticketCard"));
        QCOMPARE(shown(sheet, "ticketState"), QStringLiteral("To hand over"));
        click(sheet, "purchaseSell");
        letLayoutsRun();
        const int loads = loaded.count();
        click(host.navigator(), "buyerSell");
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > loads, 5000);
        letLayoutsRun();
        QVERIFY(shownToasts(list).contains("Ticket sold"));
        const QList<Ticket> four = purchaseOf(4);
        QCOMPARE(four.size(), 1);
        QCOMPARE(four.first().status, QStringLiteral("issued"));
        QVERIFY(four.first().saleId);
        // The holder may come back as absent or as an empty text; both mean that nobody was named.
        QCOMPARE(four.first().holderName.value_or(QString()), QString());
        QCOMPARE(shown(list, "figureSold"), QStringLiteral("1"));
        QCOMPARE(numbersIn(list->purchases().first()), QList<qint64>{1});
    }

    // A long list shows the rows of the purchases its first tickets hold
    // whole while the rest is read, without the figures of all of them:
    // the rows the whole list then shows first, where they stood.
    void firstRowsBeforeTheWhole() {
        const qint64 id = makeEvent(QStringLiteral("Rifa grande"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Moto"), 300, QStringLiteral("5.00"));
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        const QList<Ticket> numbers = storedTickets(id);
        // Each sale joins a high number with low ones, so a purchase is complete only if its
        // tickets arrive together. An answer that came simply by number would bring 300 long
        // before 3.
        for (const QList<int> &sale : QList<QList<int>>{{300, 3}, {299, 298, 1}, {150, 2}}) {
            QJsonArray ids;
            for (const int n : sale)
                ids << numbers.at(n - 1).id;
            QCOMPARE(call("POST", eventPath(id, "/tickets/mark-sold"), {{"ticketIds", ids}, {"name", "Ana"}}).status,
                     200);
        }
        // Lowers the size from which a list is read in two steps, so that 300 tickets are enough
        // to see it. The guard puts the regular limit back, as the setting outlives the test.
        ApiService::setHeadFromForTests(1);
        const auto restore = qScopeGuard([] { ApiService::setHeadFromForTests(ApiService::kHeadFrom); });
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), prize);
        QSignalSpy loaded(list, &TicketListScreen::loaded);
        QList<QList<qint64>> first;
        // Both start with the value that fails the checks below, so the test also fails if
        // rowsShown does not come before the loading ends.
        bool readingRest = false, figures = true;
        int firstRowsTop = -1;
        connect(list, &TicketListScreen::rowsShown, list, [&] {
            // Only the first showing of rows counts; the signal also comes for later ones, when
            // the whole list is there and the state in question has passed.
            if (!first.isEmpty())
                return;
            readingRest = list->isReadingRest() && list->isLoading();
            first = numbersIn(list->shownPurchases());
            const auto *summary = list->findChild<QWidget *>("ticketsSummary");
            figures = summary && summary->isVisibleTo(list);
            // Runs the layouts already asked for, so the position noted is where the rows stand on
            // the screen and not where they were before the grid had its place.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            firstRowsTop = WindowInput::placeOf(list->grid()).top();
        });
        Host host(list);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 10000);
        QVERIFY(readingRest);
        QVERIFY(!figures);
        // The figures and the search come in the room kept for them: the rows stay where they were.
        letLayoutsRun();
        QVERIFY(list->findChild<QWidget *>("ticketsSummary")->isVisible());
        QVERIFY(list->findChild<QWidget *>("ticketsSearch")->isVisible());
        QCOMPARE(WindowInput::placeOf(list->grid()).top(), firstRowsTop);
        // The ten are the sales of 300 and of 299, followed by the single numbers 297 down to 290.
        // The sale of 150 and 2 lies further down.
        QCOMPARE(first.size(), 10);
        QCOMPARE(first.first(), (QList<qint64>{300, 3}));
        QCOMPARE(first.at(1), (QList<qint64>{299, 298, 1}));
        QVERIFY(!list->isReadingRest());
        QCOMPARE(numbersIn(list->shownPurchases()).mid(0, first.size()), first);
        // The three sales hold 2, 3 and 2 tickets and count as one purchase each, which takes 1 +
        // 2 + 1 = 4 from the 300.
        QCOMPARE(list->purchases().size(), 300 - 4);
    }

    // An event with no tickets at all, then one whose tickets are all of
    // another product: each says so in its own words, with no summary.
    void emptyTexts() {
        const qint64 id = makeEvent(QStringLiteral("Cena"), "comida");
        const qint64 sold = addPlate(id, QStringLiteral("Cena"), 0);
        const qint64 other = addPlate(id, QStringLiteral("Postre"), 0);
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), other);
        Host host(list);
        QTRY_VERIFY(!list->isLoading());
        letLayoutsRun();
        auto *empty = list->findChild<EmptyState *>();
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("You have not sold any yet"));
        // The sale is of the first product while the list shows the second: the event now has
        // tickets, the list still has none, and the text must change accordingly.
        sell(id, sold, 1, QStringLiteral("Ana"));
        // Created after the first load, so the wait below is for the reload that F5 starts. The
        // focus is set first because the key has to reach the page.
        QSignalSpy loaded(list, &TicketListScreen::loaded);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F5);
        QVERIFY(loaded.wait(5000));
        letLayoutsRun();
        QVERIFY(list->purchases().isEmpty());
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("None sold yet. Numbers nobody has taken are on the board."));
        // Asks that the summary was not even created, which is more than being hidden.
        QVERIFY(!list->findChild<QWidget *>("ticketsSummary"));
    }

    // A search that finds nothing says so under the figures and the search
    // row, which scroll with the list above the purchases.
    void searchFindingNothingSaysSo() {
        const qint64 id = makeEvent(QStringLiteral("Pollada grande"), "comida");
        const qint64 plate = addPlate(id, QStringLiteral("Pollada"), 0);
        // Six sales of one ticket make six tickets, enough for the search to appear; a list with
        // fewer than five does without it.
        for (int i = 0; i < 6; ++i)
            sell(id, plate, 1, QStringLiteral("Rosa"));
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), plate);
        Host host(list);
        QTRY_VERIFY(!list->isLoading());
        letLayoutsRun();
        auto *search = list->findChild<QWidget *>("ticketsSearch");
        auto *summary = list->findChild<QWidget *>("ticketsSummary");
        auto *content = list->findChild<QWidget *>("ticketsList");
        QVERIFY(search && search->isVisible() && summary && content);
        // Being inside the scrolled content is what makes the search and the figures move with the
        // list. Placed beside it, they would look the same until someone scrolled.
        QVERIFY(content->isAncestorOf(search) && content->isAncestorOf(summary));
        QVERIFY(WindowInput::placeOf(search).top() > WindowInput::placeOf(summary).bottom());
        auto *empty = list->findChild<EmptyState *>();
        QVERIFY(!empty->isVisible());
        WindowInput::click(search->findChild<QLineEdit *>());
        // A name nobody holds, with a space, which no ticket's random code holds.
        WindowInput::type(list->window(), QStringLiteral("Zoila Vargas"));
        QTRY_VERIFY(list->purchases().isEmpty());
        letLayoutsRun();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("No movement matches what you are looking for"));
        QVERIFY(content->isAncestorOf(empty));
        QVERIFY(summary->isVisible() && search->isVisible());
        QVERIFY(WindowInput::placeOf(empty).top() > WindowInput::placeOf(search).bottom());
    }

    // A search can show part of a purchase: each row shows just the tickets
    // found, never a row kept from the whole purchase or from another
    // search, and a search rubbed out brings back the very rows it hid.
    void searchNarrowsAndWidensBack() {
        const qint64 id = makeEvent(QStringLiteral("Rifa chica"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Moto"), 12, QStringLiteral("5.00"));
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        const QList<Ticket> numbers = storedTickets(id);
        // The twelve numbers become ten purchases: 1, 2 and 12 together, 5 by itself under a name,
        // and eight unsold ones. The purchase of three is the one a search can show in part.
        for (const auto &[sale, name] : {std::pair{QList<int>{1, 2, 12}, "Ana Rojas"}, std::pair{QList<int>{5}, "Luis"}}) {
            QJsonArray ids;
            for (const int n : sale)
                ids << numbers.at(n - 1).id;
            QCOMPARE(call("POST", eventPath(id, "/tickets/mark-sold"), {{"ticketIds", ids}, {"name", name}}).status, 200);
        }
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), prize);
        Host host(list);
        QTRY_VERIFY(!list->isLoading());
        letLayoutsRun();
        // What the rows on the grid say, read from the widgets. Its counterpart below works out
        // what they should say from the list's data, so a row kept from another search shows as a
        // difference.
        const auto drawn = [list] {
            QStringList out;
            for (QWidget *row : list->grid()->cards())
                out << row->findChild<FitText *>("purchaseNumbers")->text();
            return out;
        };
        const auto listed = [list] {
            QStringList out;
            for (const QList<Ticket> &p : list->purchases()) {
                QList<qint64> shown = TicketPurchase::numbersOf(p);
                // The tickets of a purchase come in the order of the list, so they are sorted for
                // the text. The result is then cut to the number of cards, because the grid fills
                // by pages and may hold fewer rows than there are purchases.
                std::sort(shown.begin(), shown.end());
                out << TicketPurchase::numbers(shown);
            }
            return out.mid(0, list->grid()->cards().size());
        };
        const QStringList all = drawn();
        QCOMPARE(all, listed());
        const QList<QWidget *> allRows = list->grid()->cards();

        QLineEdit *search = list->searchBar()->edit();
        WindowInput::click(search);
        const auto typeAndSee = [&](const QString &text) {
            // The old text is removed a letter at a time, so the searches in between run as they
            // would for a person typing. A failed comparison leaves just this lambda; the test
            // goes on, marked as failed.
            while (!search->text().isEmpty())
                QTest::keyClick(search, Qt::Key_Backspace);
            WindowInput::type(list->window(), text);
            letLayoutsRun();
            QCOMPARE(search->text(), text);
            QCOMPARE(drawn(), listed());
        };
        // Her name finds her whole purchase: the row on view before. Her
        // whole name, with its space: the tickets' random codes, which the
        // search reads too, now and then hold any three letters.
        const QString whole = TicketPurchase::numbers({1, 2, 12});
        typeAndSee(QStringLiteral("Ana Rojas"));
        // The row reads "#1 #2 +1", the form for a broken set of three.
        QCOMPARE(drawn(), QStringList{whole});
        QWidget *const wholeRow = list->grid()->cards().first();
        // Compared as addresses: a row made anew leaves the old one deleted.
        QVERIFY(wholeRow == allRows.at(all.indexOf(whole)));
        // One ticket's code finds that ticket alone: a row of its own.
        typeAndSee(numbers.at(11).code);
        // Position 11 is number 12. Its row must be a different widget from the one for the whole
        // purchase, since both belong to the same sale but hold different tickets.
        QCOMPARE(drawn(), QStringList{TicketPurchase::numbers({12})});
        QVERIFY(!allRows.contains(list->grid()->cards().first()));
        typeAndSee(QStringLiteral("Ana Rojas"));
        // The same widget must come back after the narrower search, which shows that it was put
        // aside and not deleted and rebuilt.
        QVERIFY(list->grid()->cards() == QList<QWidget *>{wholeRow});
        typeAndSee(QString());
        QCOMPARE(drawn(), all);
        QVERIFY(list->grid()->cards() == allRows);
    }

    // A search typed and rubbed out, then another order: the list fills its
    // view again by itself, with no turn of the wheel.
    void sortAfterASearchFillsTheView() {
        const qint64 id = makeEvent(QStringLiteral("Rifa llena"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Moto"), 36, QStringLiteral("5.00"));
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        auto *list = new TicketListScreen(AppSession::api(), storedEvent(id), prize);
        Host host(list);
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(list->purchaseCount(), 36);
        QLineEdit *search = list->searchBar()->edit();
        // Each order in turn: the rows of one order are kept for the next.
        for (const int sort : {1, 2, 0}) {
            WindowInput::click(search);
            WindowInput::type(list->window(), QStringLiteral("7"));
            // No exact count is asked for: 7, 17 and 27 match by number, but the random codes are
            // searched as well and may hold a 7.
            QTRY_VERIFY(list->purchaseCount() < 36);
            WindowInput::click(list->searchBar()->findChild<QWidget *>(QStringLiteral("searchClear")));
            QTRY_COMPARE(list->purchaseCount(), 36);
            list->searchBar()->sortMenu()->actions().at(sort)->trigger();
            // More cards than a first page holds, with no scrolling in between, means that the
            // list asked for its next page by itself after the new order was set.
            QTRY_VERIFY2(list->grid()->cards().size() > AutoPaging::kFirstPage,
                         qPrintable(list->searchBar()->sortMenu()->actions().at(sort)->text()));
        }
    }

    // Five tickets or more go two across in the purchase sheet, each tile
    // 1.45 times as wide as it is high.
    void sheetGridTilesKeepTheirShape() {
        const qint64 id = makeEvent(QStringLiteral("Pollada"), "comida");
        const qint64 plate = addPlate(id, QStringLiteral("Pollada"), 0);
        sell(id, plate, 6, QStringLiteral("Rosa"));
        Host host(new QWidget);
        TicketPurchaseSheet::show(AppSession::api(), host.navigator()->currentPage(), storedEvent(id),
                                  storedTickets(id), nullptr, {});
        QTRY_VERIFY(host.navigator()->findChild<TicketPurchaseSheet *>());
        letLayoutsRun();
        const QList<QWidget *> tiles = host.navigator()->findChild<TicketPurchaseSheet *>()->findChildren<QWidget *>(
            "miniTicket");
        QCOMPARE(tiles.size(), 6);
        for (const QWidget *tile : tiles) {
            const double shape = double(tile->width()) / tile->height();
            // Tiles have whole pixels, so the ratio cannot be exact: 200 by 138 gives 1.449. The
            // tolerance allows for that rounding and still catches a tile that is stretched.
            QVERIFY2(qAbs(shape - 1.45) < 0.02,
                     qPrintable(QStringLiteral("%1x%2").arg(tile->width()).arg(tile->height())));
        }
        QCOMPARE(tiles.at(0)->y(), tiles.at(1)->y());
        QVERIFY(tiles.at(1)->x() > tiles.at(0)->x());
    }

    // ---- The board ---------------------------------------------------------------------

    // A refused sale's red line comes above the board while the seller is on
    // it: the line keeps its room, so the numbers stay where they stood and
    // the next press picks the number it was aimed at.
    void boardRefusalMovesNothing() {
        const qint64 id = makeEvent(QStringLiteral("Rifa chica"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Radio"), 12, QStringLiteral("5.00"));
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        auto *board = new TicketBoardScreen(AppSession::api(), storedEvent(id), prize);
        Host host(board);
        QTRY_VERIFY(!board->isLoading());
        letLayoutsRun();
        auto ticketOf = [&](qint64 number) {
            // Gives the position in the board's list, which is also the index of the cell, or -1
            // if the number is not there.
            for (int i = 0; i < board->tickets().size(); ++i)
                if (board->tickets().at(i).number == number)
                    return i;
            return -1;
        };
        auto spotOf = [&](qint64 number) {
            return board->board()->mapTo(board->window(), board->board()->cellRect(ticketOf(number)).center());
        };
        // Both places are noted in window coordinates before the refusal. The later click goes to
        // the stored point for 3, as a finger already on its way would, and not to wherever the
        // number has moved.
        const QPoint ten = spotOf(10), three = spotOf(3);
        WindowInput::clickAt(board->window(), ten);
        QCOMPARE(board->selected(), QList<qint64>{board->tickets().at(ticketOf(10)).id});
        // Another device sells #10 meanwhile.
        QCOMPARE(call("POST", eventPath(id, "/tickets/mark-sold"),
                      {{"ticketIds", QJsonArray{board->tickets().at(ticketOf(10)).id}}, {"name", "Eva"}})
                     .status,
                 200);
        QSignalSpy answered(board, &TicketBoardScreen::answered);
        board->markSold(QStringLiteral("Rosa"), QString());
        QVERIFY(answered.wait(5000));
        letLayoutsRun();
        QVERIFY(board->findChild<QWidget *>("boardError")->isVisible());
        QCOMPARE(spotOf(3), three);
        WindowInput::clickAt(board->window(), three);
        // The refused #10 is still chosen, and the press adds #3 behind it. If the board had moved
        // down, the press would have hit another number or none.
        QCOMPARE(board->selected().size(), 2);
        QCOMPARE(board->selected().last(), board->tickets().at(ticketOf(3)).id);
    }

    // Charge with nothing counted says so above the plates, in the room its
    // line kept from the start: the plates stay where they were, and two
    // clicks where "+" stood both count.
    void chargeWithNothingCountedMovesNothing() {
        const qint64 id = makeEvent(QStringLiteral("Pollada del club"), "comida");
        addPlate(id, QStringLiteral("Pollada"), 40);
        addPlate(id, QStringLiteral("Chicha"), 40, QStringLiteral("3.00"));
        auto *sell = new TicketSellScreen(AppSession::api(), storedEvent(id));
        Host host(sell);
        auto plus = [sell] {
            QWidget *shown = nullptr;
            for (QWidget *w : sell->findChildren<QWidget *>(QStringLiteral("platePlus")))
                if (w->isVisible() && !shown)
                    shown = w;
            return shown;
        };
        QVERIFY(plus());
        // The place is taken before the error line appears and used again for the clicks below, so
        // those clicks would miss if anything had shifted.
        const QRect plusAt = WindowInput::placeOf(plus());
        WindowInput::click(sell->findChild<QWidget *>(QStringLiteral("sellCharge")));
        QVERIFY(WindowInput::settle());
        letLayoutsRun();
        QCOMPARE(shown(sell, QStringLiteral("sellError")), QStringLiteral("Choose how many you are selling"));
        QCOMPARE(WindowInput::placeOf(plus()), plusAt);
        // The first click takes the error away, which must not move the plates either; the second
        // click at the same point proves it.
        for (int i = 0; i < 2; ++i) {
            WindowInput::clickAt(sell->window(), plusAt.center());
            QVERIFY(WindowInput::settle());
            letLayoutsRun();
        }
        QCOMPARE(sell->basket().count(), 2);
        QVERIFY(!sell->error());
    }

    // Numbers chosen survive a reload (F5), also one that another device
    // sold meanwhile: the server then refuses the lot and the choice stays.
    // Without it, two numbers are sold and the sheet lists them ascending.
    void boardKeepsChoicesAcrossReload() {
        const qint64 id = makeEvent(QStringLiteral("Rifa del barrio"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Televisor"), 12, QStringLiteral("5.00"));
        // A second product with numbers of its own, so 1, 2 and 3 exist twice in the event. The
        // board has to show just those of the prize, and the later look at the stored tickets must
        // compare the product as well.
        const qint64 other = addPlate(id, QStringLiteral("Licuadora"), 3, QStringLiteral("2.00"));
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", other}}).status, 201);
        auto *board = new TicketBoardScreen(AppSession::api(), storedEvent(id), prize);
        QSignalSpy loaded(board, &TicketBoardScreen::loaded);
        Host host(board);
        QTRY_VERIFY(!board->isLoading());
        letLayoutsRun();
        // The board made the prize's numbers on its load, and shows only them.
        QCOMPARE(board->tickets().size(), 12);
        QVERIFY(!host.navigator()->findChild<QWidget *>("boardCharge")->isVisible());
        // Reads the variable board by reference, so after the second board is assigned to it the
        // same helper gives that board's cells. An unknown number gives a point outside the board,
        // where a click picks nothing.
        auto cellOf = [&](qint64 number) {
            for (int i = 0; i < board->tickets().size(); ++i)
                if (board->tickets().at(i).number == number)
                    return board->board()->cellRect(i).center();
            return QPoint(-1, -1);
        };
        auto idOf = [&](qint64 number) {
            for (const Ticket &t : board->tickets())
                if (t.number == number)
                    return t.id;
            return qint64(0);
        };
        for (qint64 n : {3, 1, 7})
            QTest::mouseClick(board->board(), Qt::LeftButton, {}, cellOf(n));
        // The choice keeps the order of the clicks, 3, 1, 7, and not the order of the numbers.
        QCOMPARE(board->selected(), (QList<qint64>{idOf(3), idOf(1), idOf(7)}));
        auto *charge = host.navigator()->findChild<QAbstractButton *>("boardCharge");
        // Three numbers at 5.00 make the 15.00.
        QCOMPARE(charge->text(), QStringLiteral("3 numbers · Charge S/15.00"));
        // Another board sells number 7.
        QCOMPARE(call("POST", eventPath(id, "/tickets/mark-sold"), {{"ticketIds", QJsonArray{idOf(7)}}, {"name", "Eva Luna"}}).status,
                 200);
        int loads = loaded.count();
        board->setFocus();
        QTest::keyClick(board, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > loads, 5000);
        // Number 7 is sold by now but still part of the choice: a reload refreshes the tickets and
        // leaves the selection alone.
        QCOMPARE(board->selected().size(), 3);
        for (const Ticket &t : board->tickets())
            QCOMPARE(t.isAvailable(), t.number != 7);
        // A sold number no longer reacts to a click.
        QTest::mouseClick(board->board(), Qt::LeftButton, {}, cellOf(7));
        QCOMPARE(board->selected().size(), 3);
        QSignalSpy answered(board, &TicketBoardScreen::answered);
        board->markSold(QStringLiteral("Rosa"), QString());
        QVERIFY(answered.wait(5000));
        letLayoutsRun();
        QVERIFY(board->error() && !board->error()->isEmpty());
        QVERIFY(board->findChild<QWidget *>("boardError")->isVisible());
        // The refusal covers the lot, so 3 and 1 are not sold either. The choice is kept and the
        // board is free again, which lets the seller change it and try once more.
        QCOMPARE(board->selected().size(), 3);
        QVERIFY(!board->isBusy());

        // Fresh board: two numbers chosen 3 then 1, a reload between, sold.
        auto *again = new TicketBoardScreen(AppSession::api(), storedEvent(id), prize);
        QSignalSpy againLoaded(again, &TicketBoardScreen::loaded);
        host.navigator()->push(again);
        QTRY_VERIFY(!again->isLoading());
        letLayoutsRun();
        // From here on cellOf and idOf look at the new board, as they go through this variable.
        board = again;
        QTest::mouseClick(again->board(), Qt::LeftButton, {}, cellOf(3));
        QTest::mouseClick(again->board(), Qt::LeftButton, {}, cellOf(1));
        // The first click chooses 5 and the second lets it go, so it must be missing after the
        // reload too.
        QTest::mouseClick(again->board(), Qt::LeftButton, {}, cellOf(5));
        QTest::mouseClick(again->board(), Qt::LeftButton, {}, cellOf(5));
        loads = againLoaded.count();
        again->setFocus();
        // Ctrl+R has to reload just as F5 did on the first board.
        QTest::keyClick(again, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(againLoaded.count() > loads, 5000);
        QCOMPARE(again->selected(), (QList<qint64>{idOf(3), idOf(1)}));
        click(again, "boardCharge");
        letLayoutsRun();
        auto *name = host.navigator()->findChild<QLineEdit *>("boardBuyerName");
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Rosa Quispe"));
        QSignalSpy sold(again, &TicketBoardScreen::answered);
        click(host.navigator(), "boardMarkSold");
        QTRY_COMPARE_WITH_TIMEOUT(sold.count(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(host.navigator()->findChild<TicketSoldSheet *>(), 5000);
        auto *sheet = host.navigator()->findChild<TicketSoldSheet *>();
        // Chosen as 3, then 1, yet listed from the lowest number up.
        QCOMPARE(shown(sheet, "soldNumbers"), QStringLiteral("#1 · #3"));
        QCOMPARE(shown(sheet, "soldCount"), QStringLiteral("2 tickets sold"));
        QVERIFY(again->selected().isEmpty());
        for (const Ticket &t : storedTickets(id))
            if (t.productId == prize && (t.number == 1 || t.number == 3)) {
                QCOMPARE(t.status, QStringLiteral("issued"));
                QCOMPARE(t.holderName.value_or(QString()), QStringLiteral("Rosa Quispe"));
            }
    }

    // Numbers marked sold whose answer is lost on the way back go again under
    // the same client id, from the board and from an unsold number's sheet:
    // each sale is made once, with one entry, and the app says sold rather
    // than "already sold".
    void lostMarkSoldAnswerIsSoldOnce() {
        const qint64 id = makeEvent(QStringLiteral("Rifa del club"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Radio"), 6, QStringLiteral("5.00"));
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        auto entries = [this] { return call("GET", "/api/transactions").json.value("items").toArray().size(); };
        const qsizetype entriesBefore = entries();
        FaultProxy relay(m_server->port());
        QVERIFY(relay.start());
        // exchange reads and clears the flag in one step, so exactly one answer is dropped even if
        // two requests overlap. Setting it again arms the next loss.
        std::atomic<bool> dropNext{true};
        std::atomic<int> marks{0};
        relay.setPolicy([&](const FaultProxy::Request &r) {
            if (r.method != "POST" || !r.path.endsWith("/tickets/mark-sold"))
                return FaultProxy::Fault::None;
            ++marks;
            return dropNext.exchange(false) ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::None;
        });
        const QString origin = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(relay.baseUrl());
        const auto restore = qScopeGuard([&origin] { config::setBackendBaseUrlForTests(origin); });
        // Asks the server at each call, so the ticket returned has its current status. A number
        // that does not exist gives a default ticket.
        auto ticketNumbered = [&](qint64 number) {
            for (const Ticket &t : storedTickets(id))
                if (t.number == number)
                    return t;
            return Ticket{};
        };

        {
            auto *board = new TicketBoardScreen(AppSession::api(), storedEvent(id), prize);
            Host host(board);
            QTRY_VERIFY(!board->isLoading());
            board->toggle(ticketNumbered(5).id);
            board->toggle(ticketNumbered(2).id);
            QSignalSpy answered(board, &TicketBoardScreen::answered);
            // Ends as soon as the sheet for a finished sale is there. The second round is needed
            // only when the first one ended in an error because nothing was sent again by itself.
            for (int attempt = 0; attempt < 2 && !host.navigator()->findChild<TicketSoldSheet *>(); ++attempt) {
                const int before = answered.count();
                board->markSold(QStringLiteral("Rosa"), QString());
                QTRY_VERIFY_WITH_TIMEOUT(answered.count() > before, 30000);
                QTRY_VERIFY_WITH_TIMEOUT(!board->isBusy(), 5000);
                letLayoutsRun();
            }
            QVERIFY(marks.load() >= 2);
            // The repeated request must be recognised as the same sale. Taken as a new one it
            // would find 2 and 5 sold already and leave that refusal here.
            QVERIFY2(!board->error(), qPrintable(board->error().value_or(QString())));
            auto *sheet = host.navigator()->findChild<TicketSoldSheet *>();
            QVERIFY(sheet);
            QCOMPARE(shown(sheet, "soldNumbers"), QStringLiteral("#2 · #5"));
        }

        // Arms the loss again and starts the count from zero for the second half, in which the
        // number is sold from its own sheet.
        dropNext = true;
        marks = 0;
        Host host(new QWidget);
        TicketPurchaseSheet::show(AppSession::api(), host.navigator()->currentPage(), storedEvent(id),
                                  {ticketNumbered(4)}, nullptr, {});
        letLayoutsRun();
        QPointer<TicketPurchaseSheet> sheet = host.navigator()->findChild<TicketPurchaseSheet *>();
        QVERIFY(sheet);
        QSignalSpy answered(sheet.data(), &TicketPurchaseSheet::answered);
        for (int attempt = 0; attempt < 2 && sheet; ++attempt) {
            click(sheet, "purchaseSell");
            letLayoutsRun();
            const int before = answered.count();
            click(host.navigator(), "buyerSell");
            QTRY_VERIFY_WITH_TIMEOUT(!sheet || answered.count() > before, 30000);
            letLayoutsRun();
        }
        QVERIFY(marks.load() >= 2);
        QVERIFY(!sheet);
        QList<qint64> sold;
        for (const Ticket &t : storedTickets(id))
            if (t.status == u"issued")
                sold << t.number;
        // storedTickets sorts by number, so the order is fixed: 2 and 5 from the board, 4 from the
        // sheet. Two sales were made, hence two entries, although one covers two numbers.
        QCOMPARE(sold, (QList<qint64>{2, 4, 5}));
        QCOMPARE(entries(), entriesBefore + 2);
    }

    // ---- The draw from the product's row -----------------------------------------------

    // A prize with numbers offers Board and Draw on one line, Tickets on the
    // next; a draw with nothing sold is refused on the page's error line;
    // after a draw the row names the winner and Draw is gone.
    void drawFromTheRow() {
        const qint64 id = makeEvent(QStringLiteral("Rifa escolar"), "rifa");
        const qint64 prize = addPlate(id, QStringLiteral("Bicicleta"), 5, QStringLiteral("5.00"));
        // A product with a quantity of 0 has no numbers, so its row must offer neither the board
        // nor a draw.
        addPlate(id, QStringLiteral("Sin números"), 0);
        QCOMPARE(call("POST", eventPath(id, "/tickets/print-sheet"), {{"productId", prize}}).status, 201);
        Gallery::Window window(Gallery::kDesktop);
        window.show(new QWidget);
        auto *page = new TicketEventPage(AppSession::api(), AppSession::session(), storedEvent(id), false);
        window.navigator()->push(page);
        letLayoutsRun(150);
        // The rows are drawn again after each change: the one on view.
        auto rowOf = [&](qint64 product) -> QWidget * {
            QWidget *found = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    // Rows are matched by their productId property, and the last visible one is
                    // kept. The pointer is good only until the page draws its rows again, which is
                    // why the test asks anew after each change.
                    for (QWidget *row : page->findChildren<QWidget *>("productRow"))
                        if (row->isVisible() && row->property("productId").toLongLong() == product)
                            found = row;
                    return found != nullptr;
                },
                3000);
            return found;
        };
        // Gives the height of a button within its row, or -1 when it is missing or hidden. Two
        // missing buttons would compare as equal, so the test first checks that the board's button
        // is at 0 or more.
        auto top = [](QWidget *row, const char *name) {
            auto *b = row->findChild<QWidget *>(name);
            return b && b->isVisible() ? b->mapTo(row, QPoint(0, 0)).y() : -1;
        };
        QWidget *row = rowOf(prize);
        QVERIFY(row);
        QVERIFY(top(row, "productBoard") >= 0);
        QCOMPARE(top(row, "productDraw"), top(row, "productBoard"));
        QVERIFY(top(row, "productTickets") > top(row, "productBoard"));
        QWidget *plain = rowOf(storedEvent(id).products.last().id);
        QVERIFY(plain && !plain->findChild<QWidget *>("productBoard") && !plain->findChild<QWidget *>("productDraw"));

        // Nothing sold: refused, shown on the page, Draw stays.
        click(row, "productDraw");
        letLayoutsRun();
        click(window.navigator(), "confirmYes");
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget *>("eventError")->isVisible(), 5000);
        QVERIFY(!shown(page, "eventError").isEmpty());
        // The refused draw must leave the button in place, so that the draw can be held once
        // something has been sold.
        QVERIFY(rowOf(prize) && rowOf(prize)->findChild<QWidget *>("productDraw"));

        // Cancelling asks nothing of the server.
        const QList<Ticket> numbers = storedTickets(id);
        // Exactly one number is sold, #2 at index 1. A draw picks among sold numbers, so the
        // winner is known in advance despite the chance involved.
        QCOMPARE(call("POST", eventPath(id, "/tickets/mark-sold"),
                      {{"ticketIds", QJsonArray{numbers.at(1).id}}, {"name", "Eva Luna"}, {"phone", ""}})
                     .status,
                 200);
        click(rowOf(prize), "productDraw");
        letLayoutsRun();
        click(window.navigator(), "confirmNo");
        letLayoutsRun(150);
        // The server's own copy of the event is asked, since the page could look unchanged even if
        // the draw had been held.
        QVERIFY(!storedEvent(id).products.first().winningNumber);

        click(rowOf(prize), "productDraw");
        letLayoutsRun();
        click(window.navigator(), "confirmYes");
        QTRY_VERIFY_WITH_TIMEOUT(window.navigator()->findChild<QWidget *>("winnerDialog"), 5000);
        auto *dialog = window.navigator()->findChild<QWidget *>("winnerDialog");
        QCOMPARE(shown(dialog, "winnerNumber"), QStringLiteral("#2"));
        QCOMPARE(shown(dialog, "winnerHolder"), QStringLiteral("Eva Luna"));
        click(dialog, "winnerClose");
        letLayoutsRun();
        row = rowOf(prize);
        QVERIFY(row);
        QCOMPARE(shown(row, "productWinner"), QStringLiteral("#2 won · Eva Luna"));
        QVERIFY(!row->findChild<QWidget *>("productDraw"));
        // With Draw gone there is room on the first line, and Tickets moves up beside Board.
        QCOMPARE(top(row, "productTickets"), top(row, "productBoard"));
    }

    // ---- The door ----------------------------------------------------------------------

    // Only a whole number above 0 is checked; blanks around it are fine.
    void doorTypedNumber() {
        Scripted s;
        s.script.on("POST", "/api/ticket-events/5/tickets/redeem", ScriptServer::reply(200, R"({"ok":true})"));
        // An event made by hand with nothing but its id, which is the part of it that the scripted
        // address contains.
        TicketEvent e;
        e.id = 5;
        auto *door = new TicketScanScreen(AppSession::api(), e);
        Host host(door);
        auto *field = door->findChild<QLineEdit *>("scanNumber");
        // Each text is tried with the button and with Enter, since both lead to a check. The wait
        // that follows gives a request sent by mistake time to arrive before the count is read.
        for (const QString &typed : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("12a"), QString()}) {
            field->setText(typed);
            click(door, "scanCheck");
            QTest::keyClick(field, Qt::Key_Return);
        }
        letLayoutsRun(150);
        QCOMPARE(s.script.count(), 0);
        field->setText(QStringLiteral(" 15 "));
        QSignalSpy checked(door, &TicketScanScreen::checked);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(checked.wait(5000));
        // The number goes out as a JSON number without the blanks. The text "15" would not be
        // equal to it here.
        QCOMPARE(QJsonDocument::fromJson(s.script.last().body).object(), (QJsonObject{{"number", 15}}));
    }

    // Let in once and counted; the second time red with the first time,
    // the count kept; a server that fails is red with its words.
    void doorAnswers() {
        const qint64 id = makeEvent(QStringLiteral("Fiesta"), "entrada");
        const qint64 entry = addPlate(id, QStringLiteral("Entrada"), 0, QStringLiteral("15.00"));
        const QJsonArray sold = sell(id, entry, 1, QStringLiteral("Ana Rojas"));
        QCOMPARE(sold.size(), 1);
        const qint64 number = sold.first().toObject().value("number").toInteger();
        auto *door = new TicketScanScreen(AppSession::api(), storedEvent(id));
        Host host(door);
        QSignalSpy checked(door, &TicketScanScreen::checked);
        // Types a number and waits for the one answer that follows. The count is taken before the
        // click, so an earlier answer cannot end the wait.
        auto typeAndCheck = [&](qint64 n) {
            door->findChild<QLineEdit *>("scanNumber")->setText(QString::number(n));
            const int before = int(checked.count());
            click(door, "scanCheck");
            QTRY_VERIFY_WITH_TIMEOUT(checked.count() > before, 5000);
            letLayoutsRun();
        };
        QVERIFY(!door->findChild<QWidget *>("scanCount")->isVisible());
        typeAndCheck(number);
        QCOMPARE(door->count(), 1);
        QCOMPARE(shown(door, "scanAnswerText"), QStringLiteral("Let them in"));
        QCOMPARE(shown(door, "scanCount"), QStringLiteral("1"));
        QStringList lines;
        for (TextLabel *l : door->findChildren<TextLabel *>("scanAnswerLine"))
            lines << l->text();
        QCOMPARE(lines, (QStringList{QStringLiteral("Ticket #%1").arg(number), "Entrada", "Ana Rojas"}));
        click(door, "scanAgain");
        QVERIFY(door->findChild<QLineEdit *>("scanNumber")->text().isEmpty());
        typeAndCheck(number);
        QCOMPARE(door->count(), 1);
        QCOMPARE(shown(door, "scanAnswerText"), QStringLiteral("This ticket has already been used"));
        QVERIFY(door->last() && door->last()->ticket && door->last()->ticket->redeemedAt);
        // The lines of the first answer may still exist without being on view, so hidden ones are
        // passed over. The last line carries the time of the first entry, and the expected text is
        // made from the answer itself, so the test does not depend on the clock.
        lines.clear();
        for (TextLabel *l : door->findChildren<TextLabel *>("scanAnswerLine"))
            if (l->isVisible())
                lines << l->text();
        QCOMPARE(lines.last(), QStringLiteral("Handed over %1").arg(DateText::time(*door->last()->ticket->redeemedAt)));
        click(door, "scanAgain");
        // No ticket of the event has this number. The answer is red and the count stays at 1, as
        // just the first check let somebody in.
        typeAndCheck(9999);
        QCOMPARE(shown(door, "scanAnswerText"), QStringLiteral("That ticket is not from this event"));
        QCOMPARE(door->count(), 1);

        // The page was opened against the other server. From here its requests go to the script,
        // which lets the same ticket meet a server that fails.
        Scripted s;
        s.script.on("POST", eventPath(id, "/tickets/redeem").toStdString(),
                    ScriptServer::reply(503, R"({"error":"unavailable","message":"The door list is being updated"})"));
        click(door, "scanAgain");
        typeAndCheck(number);
        QVERIFY(door->last() && !door->last()->ok);
        QCOMPARE(shown(door, "scanAnswerText"), QStringLiteral("The door list is being updated"));
        QCOMPARE(door->count(), 1);
    }

    // One check at a time: what the camera reads while a check runs or an
    // answer is on view is dropped.
    void doorIgnoresWhileBusy() {
        Scripted s;
        // The answer is kept back until release() is called, which gives the test time to look at
        // the page in the middle of a check.
        const auto check = s.script.hold();
        s.script.on(
            "POST", "/api/ticket-events/5/tickets/redeem",
            ScriptServer::held(
                check,
                ScriptServer::reply(
                    200,
                    R"({"ok":true,"ticket":{"id":1,"number":3,"code":"a","status":"redeemed","price":1,"paid":1}})")));
        TicketEvent e;
        e.id = 5;
        auto *door = new TicketScanScreen(AppSession::api(), e);
        Host host(door);
        QSignalSpy checked(door, &TicketScanScreen::checked);
        door->onScan({QStringLiteral("a")});
        QVERIFY(door->isBusy());
        QVERIFY(!door->findChild<QAbstractButton *>("scanCheck")->isEnabled());
        // The scanned "b" and the typed 3 arrive while "a" is under way. They are dropped, not
        // queued: the count below stays at one request even after the answer has come.
        door->onScan({QStringLiteral("b")});
        door->findChild<QLineEdit *>("scanNumber")->setText("3");
        door->checkTyped();
        check->release();
        QVERIFY(checked.wait(5000));
        letLayoutsRun();
        QVERIFY(door->last());
        door->onScan({QStringLiteral("c")});
        door->checkTyped();
        // Long enough for a wrongly sent check to reach the script, so the count that follows
        // would show it.
        letLayoutsRun(600);
        QCOMPARE(s.script.count(), 1);
        QCOMPARE(QJsonDocument::fromJson(s.script.last().body).object(), (QJsonObject{{"code", "a"}}));
        QCOMPARE(checked.count(), 1);
        // Puts the answer away and opens the door for the next code, so the same "c" that was
        // dropped before is now sent.
        door->again();
        door->onScan({QStringLiteral("c")});
        QVERIFY(checked.wait(5000));
        QCOMPARE(s.script.count(), 2);
    }

    // The door's camera reads a code once until another one is seen, and
    // "Scan another" does not make it read the same code again.
    void scannerReportsOnce() {
        // Replaces the setting made in init(), so that the page finds a camera which takes its
        // pictures from the test.
        CameraFeed::setStandIn(CameraFeed::StandIn::Camera);
        Scripted s;
        s.script.on("POST", "/api/ticket-events/5/tickets/redeem", ScriptServer::reply(200, R"({"ok":true})"));
        TicketEvent e;
        e.id = 5;
        auto *door = new TicketScanScreen(AppSession::api(), e);
        Host host(door);
        CameraFeed *feed = door->cameraView()->feed();
        QTRY_COMPARE(feed->state(), CameraFeed::State::Running);
        auto show = [&](const QString &code) {
            // The feed decodes at intervals, and a frame that comes too early could be skipped.
            // The 20 milliseconds more make sure that each frame is looked at.
            QTest::qWait(CameraFeed::kDecodeIntervalMs + 20);
            feed->feed(qrFrame(code));
            // Both waits are needed: first the frame must be read, then the check it may have
            // started must be answered. Calling again() before that would mix two codes.
            QTRY_VERIFY(!feed->isDecoding());
            QTRY_VERIFY(!door->isBusy());
            door->again();
        };
        // Of five frames three are sent. The second A and the second B repeat the code just read;
        // the last A counts because B was seen in between.
        for (const QString &code : {"A", "A", "B", "B", "A"})
            show(code);
        QStringList sent;
        for (const ScriptServer::Seen &seen : s.script.seen())
            sent << QJsonDocument::fromJson(seen.body).object().value("code").toString();
        QCOMPARE(sent, (QStringList{"A", "B", "A"}));
    }

    // A ticket's picture from the stand-in, opened without a camera, lets
    // its holder in once; "Scan another" brings the no-camera card back.
    void openPictureRedeems() {
        const qint64 id = makeEvent(QStringLiteral("Concierto"), "entrada");
        const qint64 entry = addPlate(id, QStringLiteral("Entrada general"), 0, QStringLiteral("20.00"));
        const QJsonObject sold = sell(id, entry, 1, QStringLiteral("Luis Paz")).first().toObject();
        // The picture is fetched from the address in the sale's answer, as a ticket holder would
        // open it, without the owner's token.
        const ServerFixture::Answer picture = m_server->call("GET", sold.value("imageUrl").toString());
        QCOMPARE(picture.status, 200);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ticket.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture.body);
        // Closing writes out what is still buffered, so the page finds the complete picture when
        // it opens the file.
        file.close();
        // Answers with the path at once in place of a file dialog, which would wait for a person.
        BarcodeScannerScreen::setPictureChooser([path](QWidget *) { return path; });
        auto *door = new TicketScanScreen(AppSession::api(), storedEvent(id));
        Host host(door);
        QVERIFY(door->findChild<QWidget *>("scanNoCamera")->isVisible());
        QCOMPARE(shown(door, "scanNoCamera"),
                 QStringLiteral("This screen needs a camera. If this computer has none, type the ticket number below."));
        QSignalSpy checked(door, &TicketScanScreen::checked);
        click(door, "scanOpenPicture");
        QVERIFY(checked.wait(10000));
        letLayoutsRun();
        QVERIFY(door->last() && door->last()->ok);
        QCOMPARE(shown(door, "scanAnswerText"), QStringLiteral("Let them in"));
        QCOMPARE(door->last()->ticket->holderName.value_or(QString()), QStringLiteral("Luis Paz"));
        // The event has the one ticket sold above, so the loop checks that the server has it as
        // redeemed, beyond what the page shows.
        for (const Ticket &t : storedTickets(id))
            QCOMPARE(t.status, QStringLiteral("redeemed"));
        click(door, "scanAgain");
        letLayoutsRun();
        QVERIFY(door->findChild<QWidget *>("cameraUnavailable")->isVisible());
        QVERIFY(door->findChild<QWidget *>("scanNoCamera")->isVisible());
    }
};

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The moc file has to be included after it because a class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TicketDeskTest)
#include "tst_ticket_desk.moc"
