// The seller's incoming orders against the stand-in (answers and their
// refusals, filing, the delivery switch, the point of sale's badge), against
// a scripted server where timing matters (overlapping loads, no connection),
// and the tables of the list's filters, chips and links.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/db.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/ledger/home_screen.h"
#include "screens/market/delivery_row.h"
#include "screens/market/order_card.h"
#include "screens/market/order_viewers.h"
#include "screens/market/orders_screen.h"
#include "screens/routes/home_routes.h"
#include "screens/sales/sale_screen.h"
#include "ui/app_frame.h"
#include "ui/elided_text.h"
#include "ui/image_cache.h"
#include "ui/kit/button.h"
#include "ui/navigator.h"
#include "ui/photo_zoom_view.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>
#include <QWindow>

#include <atomic>

namespace {

using Account = ServerFixture::Account;

// Returns the message of a visible toast at the bottom of the frame, or an empty string when there
// is none. Toasts in other places are passed over. If several qualify, the last one found wins.
QString snackText(QWidget *frame) {
    QString text;
    for (Toast *toast : frame->findChildren<Toast *>())
        if (toast->placement() == Toast::Placement::Bottom && toast->isVisible())
            text = toast->message();
    return text;
}

// Builds an order in memory with a single line, without asking a server. All orders share the same
// date and hour, so the minute alone decides which is newer.
CustomerOrder orderOf(qint64 id, const QString &status, const QString &customer, const QString &line, double total,
                      int minute) {
    CustomerOrder o;
    o.id = id;
    o.status = status;
    o.customerName = customer;
    // The total arrives as a double for short test rows and is turned into exact cents here. The
    // single line takes the same value, so the line and the order agree.
    o.total = centsOf(total);
    o.createdAt = QDateTime(QDate(2026, 3, 5), QTime(10, minute), Qt::UTC);
    CustomerOrderLine l;
    l.name = line;
    l.quantity = 1;
    l.lineTotal = o.total;
    o.items = {l};
    // A confirmed order carries the id of its sale, so it gets one here: order 2 has sale 20. The
    // other states stay without a sale.
    if (status == u"confirmed")
        o.saleId = id * 10;
    return o;
}

// A pending order, one to deliver (pickup), one delivered, one turned down.
QList<CustomerOrder> sampleOrders() {
    // The values are chosen to tell the filters and sorts apart. Ids rise with the time, so newest
    // first is 4, 3, 2, 1, while the totals 10, 30, 5 and 20 give a different order. "ana" occurs
    // in upper case in a customer and inside the product name "Banana".
    QList<CustomerOrder> orders{orderOf(1, "pending", "ANA Torres", "Agua", 10, 1),
                                orderOf(2, "confirmed", "Luis Huamán", "Banana", 30, 2),
                                orderOf(3, "confirmed", "Rosa Quispe", "Pan", 5, 3),
                                orderOf(4, "cancelled", "Marta Díaz", "Leche", 20, 4)};
    // Index 2 is order 3. Being delivered already, it drops out of the orders to deliver and
    // leaves order 2 as the only one there.
    orders[2].deliveredAt = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    return orders;
}

// Keeps the order of the list, so comparing the ids checks the sorting as well as the selection.
QList<qint64> idsOf(const QList<CustomerOrder> &orders) {
    QList<qint64> ids;
    for (const CustomerOrder &o : orders)
        ids << o.id;
    return ids;
}

// The orders screen pushed on a window of its own.
struct Host : ScreenHost<OrdersScreen> {
    // By default the constructor returns once the first list has loaded, so tests can look for
    // cards at once. A test that holds back the first answer passes false, because waiting for it
    // here would block the steps that come before its release.
    explicit Host(QSize size = Gallery::kDesktop, bool wait = true)
        : ScreenHost(new OrdersScreen(AppSession::api(), AppSession::session()), size) {
        if (wait)
            waitLoaded();
    }
    // Cards are found by an object name made from the order's id. A null result means that no such
    // card exists on the screen, and tests use that to see that an order has left the list.
    OrderCard *card(qint64 id) const { return screen->findChild<OrderCard *>(QStringLiteral("order_%1").arg(id)); }
    // Gives null both when the card is missing and when the card has no button of that name, so
    // one check covers both cases.
    QAbstractButton *button(qint64 id, const char *name) const {
        OrderCard *c = card(id);
        return c ? c->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    }
    // Clicks the card's button and answers its question with yes.
    void answer(qint64 id, const char *name) {
        // A failed check in this helper ends the helper, not the test that called it. Disabled
        // buttons are refused here because click() on one would do nothing and the wait for the
        // dialog would hide the reason.
        QAbstractButton *b = button(id, name);
        QVERIFY2(b && b->isEnabled(), name);
        // The spy must exist before the click, otherwise it could miss the signal.
        QSignalSpy answered(screen, &OrdersScreen::answered);
        b->click();
        QTRY_COMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
        window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes"))->click();
        // wait() reports only a signal that arrives while it is waiting. The count covers an
        // answer that came in before that, during the click on the dialog.
        QVERIFY(answered.wait(5000) || answered.count() == 1);
        letLayoutsRun();
    }
    QString snack() const { return snackText(window.frame()); }
    void back() { screen->goBack(); }
    // The cards on view as the eye reads them, row by row, and each one's
    // customer and status as drawn.
    QList<OrderCard *> onView() const {
        // findChildren() follows the object tree, which says nothing about where a card is drawn.
        // The cards are therefore sorted by their position, and hidden ones are left out.
        QList<OrderCard *> cards;
        for (OrderCard *c : screen->findChildren<OrderCard *>())
            if (c->isVisible())
                cards << c;
        // Positions are mapped to the screen so that cards with different parents can be compared.
        // The pair puts y before x, which sorts by row first and from left to right within a row.
        const auto place = [this](const OrderCard *c) {
            const QPoint p = c->mapTo(screen, QPoint(0, 0));
            return std::pair(p.y(), p.x());
        };
        std::sort(cards.begin(), cards.end(), [&](auto *a, auto *b) { return place(a) < place(b); });
        return cards;
    }
    // Reads the labels of the cards and not the orders behind them, so a card that still shows old
    // data is noticed. One entry looks like "Luis 24|Confirmed".
    QStringList drawn() const {
        QStringList out;
        for (OrderCard *c : onView())
            out << c->findChild<ElidedText *>(QStringLiteral("orderCustomer"))->text() + u'|' +
                       c->findChild<QLabel *>(QStringLiteral("orderStatusWord"))->text();
        return out;
    }
};

} // namespace

class OrdersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The seller is the account signed in to the application, and the orders screen shows this
    // account's orders. The buyer acts only through direct calls to the server.
    Account m_seller;
    Account m_buyer;
    // The last part of the seller's catalog link. Purchases send it along, which is how a buyer's
    // order reaches this seller.
    QString m_token;
    // The id of the product most orders are placed for. It is 0 until initTestCase() has created
    // the product.
    qint64 m_water = 0;

    // Calls the server directly with the seller's token and book, past the application. Tests use
    // it to prepare data or to change something behind the screen's back.
    ServerFixture::Answer asSeller(const char *method, const QString &path, const QJsonObject &body = {}) {
        return m_server->call(method, path, body, m_seller.token, m_seller.bookId);
    }
    // A product starts with 100 units, enough for the orders of all the tests together. The cost
    // price of 1 matters too: a sale then also records a cost, which the test of the home screen
    // counts.
    qint64 addProduct(const QString &name, double price) {
        return asSeller("POST", QStringLiteral("/api/products"),
                        {{"name", name}, {"salePrice", price}, {"costPrice", 1}, {"stockQty", 100}})
            .json.value("id")
            .toInteger();
    }
    // Places an order as the buyer and returns its id. The seller's screen is not told, so a
    // screen that is already open shows the order only after it loads again.
    qint64 place(qint64 product, qint64 quantity = 1, bool delivery = false) {
        QJsonObject body{{"token", m_token},
                         {"items", QJsonArray{QJsonObject{{"productId", product}, {"quantity", quantity}}}}};
        if (delivery) {
            body.insert("fulfilment", "delivery");
            body.insert("deliveryAddress", "Av. Arequipa 1450, Lince");
        }
        return m_server->call("POST", "/api/purchases", body, m_buyer.token, m_buyer.bookId).json.value("id").toInteger();
    }
    // Reads the stock straight from the server's database, so the check does not depend on
    // anything the application has loaded or kept.
    qint64 stockOf(qint64 product) {
        return m_server->server().context()->db().scalar("SELECT stock_qty FROM products WHERE id = ?", {product});
    }

private slots:
    // Prepares what the later tests share, and the order counts: the server must run before the
    // accounts are made, the catalog link supplies the token for purchases, and the application
    // signs in only after the seller's data is ready. The language is English because the expected
    // texts are.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_seller = m_server->signUp(QStringLiteral("Bodega Sol"));
        asSeller("PATCH", "/api/issue-to-track", {{"latitude", -12.08}, {"longitude", -77.03}, {"listed", true},
                                                  {"delivers", true}});
        m_water = addProduct(QStringLiteral("Agua"), 3.5);
        // section() with -1 takes what follows the last slash, so only the token is kept from the
        // whole link.
        m_token = asSeller("POST", "/api/products/catalog-link").json.value("url").toString().section('/', -1);
        m_buyer = m_server->signUp(QStringLiteral("Casa de Ana"));
        // The server's refusals come in the seller's own language.
        m_server->call("PATCH", QStringLiteral("/api/profile"), {{"locale", "en"}}, m_seller.token);
        QVERIFY(AppSession::signIn(*m_server, m_seller.email, m_seller.password));
        // Loads the seller's books and waits for the result. This comes before one of them is made
        // the active one by its id.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        AppSession::session().setActiveIssueToTrack(m_seller.bookId);
    }
    // Two tests install a launcher that writes to a local list by reference. Removing it here,
    // which also happens after a failed test, keeps a later link from being written to a list that
    // no longer exists.
    void cleanup() { UrlOpener::setLauncher({}); }

    // Chips keep their orders, the search looks at customers and line names in
    // any case, and each sort orders the rest.
    void visibleList_data() {
        QTest::addColumn<OrderFilter>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<OrderSort>("sort");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("all, newest first") << OrderFilter::All << "" << OrderSort::Recent << QList<qint64>{4, 3, 2, 1};
        QTest::newRow("oldest first") << OrderFilter::All << "" << OrderSort::Oldest << QList<qint64>{1, 2, 3, 4};
        // The totals are 30, 20, 10 and 5 for orders 2, 4, 1 and 3. Neither sort by date gives
        // this sequence, so a mix-up of the sorts cannot pass.
        QTest::newRow("highest") << OrderFilter::All << "" << OrderSort::Highest << QList<qint64>{2, 4, 1, 3};
        QTest::newRow("lowest") << OrderFilter::All << "" << OrderSort::Lowest << QList<qint64>{3, 1, 4, 2};
        QTest::newRow("to confirm") << OrderFilter::Pending << "" << OrderSort::Recent << QList<qint64>{1};
        // Order 1 is still pending, order 3 has been delivered and order 4 was cancelled, so one
        // order remains. Order 2 is a pickup, which shows that the filter is not limited to orders
        // sent to an address.
        QTest::newRow("to deliver: confirmed pickup, not delivered")
            << OrderFilter::ToDeliver << "" << OrderSort::Recent << QList<qint64>{2};
        // None of the sample orders has a filing date, and still all four stay. The filter leaves
        // the choice to whoever loaded the list: the filed orders are requested from the server as
        // a list of their own.
        QTest::newRow("filed view keeps all") << OrderFilter::Archived << "" << OrderSort::Recent
                                              << QList<qint64>{4, 3, 2, 1};
        QTest::newRow("customer or line, any case") << OrderFilter::All << "ana" << OrderSort::Recent
                                                    << QList<qint64>{2, 1};
        QTest::newRow("no match") << OrderFilter::All << "zzz" << OrderSort::Recent << QList<qint64>{};
    }
    void visibleList() {
        QFETCH(OrderFilter, filter);
        QFETCH(QString, query);
        QFETCH(OrderSort, sort);
        QFETCH(QList<qint64>, ids);
        // visibleOf() takes all it needs as arguments, so the rules can be tested without a window
        // or a server.
        QCOMPARE(idsOf(OrdersScreen::visibleOf(sampleOrders(), filter, query, sort)), ids);
    }

    // The counts come from the whole loaded list; the filed count only when not 0.
    void chipLabels() {
        // The filed count is a separate argument because the filed orders are not part of the
        // loaded list and cannot be counted from it.
        const QList<CustomerOrder> orders = sampleOrders();
        QCOMPARE(OrdersScreen::chipLabel(OrderFilter::All, orders, 0), QStringLiteral("All"));
        QCOMPARE(OrdersScreen::chipLabel(OrderFilter::Pending, orders, 0), QStringLiteral("To confirm · 1"));
        QCOMPARE(OrdersScreen::chipLabel(OrderFilter::ToDeliver, orders, 0), QStringLiteral("To deliver · 1"));
        QCOMPARE(OrdersScreen::chipLabel(OrderFilter::Archived, orders, 0), QStringLiteral("Filed"));
        QCOMPARE(OrdersScreen::chipLabel(OrderFilter::Archived, orders, 3), QStringLiteral("Filed · 3"));
        // An empty list still shows a zero behind "To confirm", unlike the filed chip, which drops
        // the number at zero.
        QCOMPARE(OrdersScreen::chipLabel(OrderFilter::Pending, {}, 0), QStringLiteral("To confirm · 0"));
    }

    // Only the digits of a phone number are kept, and at least ten are needed. "+51 987 654 321"
    // gives 11 digits and passes; the same number without its country code has 9 and gives an
    // empty text, as does a text without digits.
    void dialable_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("digits");
        QTest::newRow("plus, code and spaces: 11 digits") << "+51 987 654 321" << "51987654321";
        QTest::newRow("10 digits") << "(01) 234-567-89" << "0123456789";
        QTest::newRow("9 digits") << "987 654 321" << "";
        QTest::newRow("letters only") << "call me" << "";
    }
    void dialable() {
        QFETCH(QString, phone);
        QFETCH(QString, digits);
        QCOMPARE(OrderCard::dialable(phone), digits);
    }

    // The rider's lines, the map link at both ends, the customer's phone as stored.
    void riderMessageAndMapLink() {
        // The order has both an address and a position. The link is built from the position, while
        // the address appears as text with the spaces around it removed.
        CustomerOrder o = orderOf(7, "confirmed", "Ana Torres", "Agua", 10, 1);
        o.fulfilment = QStringLiteral("delivery");
        o.deliveryAddress = QStringLiteral("  Av. Arequipa 1450  ");
        // The whole number must appear as "-12.0" in the link, with its decimal. The comma between
        // the two values is encoded as %2C.
        o.deliveryLat = -12.0;
        o.deliveryLng = -77.0283;
        o.customerPhone = QStringLiteral("+51 987 654 321");
        const QString link = config::mapsOrigin() + QStringLiteral("/maps/search/?api=1&query=-12.0%2C-77.0283");
        QCOMPARE(DeliveryRow::mapLink(*o.mapQuery()).toString(QUrl::FullyEncoded), link);
        QCOMPARE(DeliveryRow::riderMessage(o), QStringLiteral("Delivery for Ana Torres:\nAv. Arequipa 1450\n") + link +
                                                   QStringLiteral("\nCustomer: +51 987 654 321"));
        // The longitude stays set on purpose: half a position must not produce a link. With the
        // address and the phone gone as well, only the heading is left, and no line break may
        // follow it.
        o.deliveryAddress.reset();
        o.deliveryLat.reset();
        o.customerPhone.reset();
        QCOMPARE(DeliveryRow::riderMessage(o), QStringLiteral("Delivery for Ana Torres:"));

        // The block's buttons hand WhatsApp the message, to no number, and the map its link.
        o = orderOf(8, "confirmed", "Ana Torres", "Agua", 10, 1);
        o.fulfilment = QStringLiteral("delivery");
        o.deliveryAddress = QStringLiteral("Jr. Junín 200");
        QList<QUrl> opened;
        // Collects the links instead of opening a browser. Returning true tells the caller that
        // the link was opened.
        UrlOpener::setLauncher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        Gallery::Window window;
        auto *row = new DeliveryRow(o);
        window.show(row);
        row->findChild<QAbstractButton *>(QStringLiteral("deliverySendToRider"))->click();
        row->findChild<QAbstractButton *>(QStringLiteral("deliveryOpenMap"))->click();
        // The links are in the order of the clicks: first the message to the rider, then the map.
        // This order has no position, so both use the address for the map link.
        QCOMPARE(opened.size(), 2);
        // A path of a single slash leaves no room for a phone number, so the user picks the
        // recipient.
        QCOMPARE(opened[0].path(), QStringLiteral("/"));
        QCOMPARE(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("Delivery for Ana Torres:\nJr. Junín 200\n") +
                     DeliveryRow::mapLink(QStringLiteral("Jr. Junín 200")).toString(QUrl::FullyEncoded));
        QCOMPARE(opened[1], DeliveryRow::mapLink(QStringLiteral("Jr. Junín 200")));
        row->findChild<QAbstractButton *>(QStringLiteral("deliveryCopy"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Jr. Junín 200"));
        // A pickup order takes no room.
        DeliveryRow pickup(orderOf(9, "pending", "Ana", "Agua", 1, 1));
        QVERIFY(pickup.isHidden());
        // Either way of giving up the space is accepted: a preferred height of zero or a maximum
        // height of zero.
        QCOMPARE(pickup.sizeHint().height() <= 0 || pickup.maximumHeight() == 0, true);
    }

    // One column below 600 pixels, two from 600 on.
    void columnsFollowTheWidth() {
        // Makes sure that the list is not empty when the columns are checked.
        place(m_water);
        // The two widths lie directly on either side of the limit, so a comparison that is off by
        // one pixel fails in one of them.
        for (const int width : {599, 600}) {
            Host host(QSize(width, 800));
            QCOMPARE(host.screen->columns(), width < 600 ? 1 : 2);
        }
    }

    // A confirm the server refuses (its product deleted since the list came)
    // shows the refusal's own words and changes nothing; a card whose product is
    // gone offers Turn down but not Confirm and says why.
    void refusedConfirmAndGoneProduct() {
        // The two products differ in when they are deleted. "Queso" goes before the screen loads,
        // so its card knows about it; "Yogur" goes afterwards, so its card still offers Confirm
        // and only the server can refuse.
        const qint64 doomed = addProduct(QStringLiteral("Yogur"), 4);
        const qint64 gone = addProduct(QStringLiteral("Queso"), 9);
        const qint64 refused = place(doomed);
        const qint64 shown = place(gone);
        asSeller("DELETE", QStringLiteral("/api/products/%1").arg(gone));
        Host host;
        QVERIFY(host.card(shown)->findChild<QWidget *>(QStringLiteral("orderProductGone")));
        QVERIFY(!host.button(shown, "orderConfirm")->isEnabled());
        QVERIFY(host.button(shown, "orderTurnDown")->isEnabled());

        // The screen is already open and is not told of this. The button therefore stays enabled,
        // which answer() requires, and the click really reaches the server.
        asSeller("DELETE", QStringLiteral("/api/products/%1").arg(doomed));
        host.answer(refused, "orderConfirm");
        // The text comes from the server and is in English because the seller's profile was set to
        // English during the preparation.
        QCOMPARE(host.snack(), QStringLiteral("One of this order's products no longer exists."));
        QVERIFY(host.screen->orders()->at(0).isPending() || host.card(refused));
        // A refused answer must not count as a change, or the screen that opened this one would
        // reload for nothing. Going back then hands over false.
        QVERIFY(!Navigator::hasChanged(host.screen));
        host.back();
        QTRY_VERIFY(host.closedWith.has_value());
        QCOMPARE(host.closedWith->toBool(), false);
    }

    // Confirming records the sale (stock drawn) and the answer redraws the
    // card; leaving then gives true. Filing away and marking deliveries alone
    // give false; the filed count follows, never below 0.
    void answersFilingAndTheResult() {
        const qint64 id = place(m_water, 2);
        // The stock is read after the order was placed and before it is confirmed, so the two
        // units missing later come from the confirmation alone.
        const qint64 before = stockOf(m_water);
        {
            // This first screen lives only inside the block. The second one starts without a
            // recorded change, and that is what allows the later check that filing and delivering
            // do not set it.
            Host host;
            host.answer(id, "orderConfirm");
            QCOMPARE(host.snack(), QStringLiteral("Sale recorded"));
            QCOMPARE(stockOf(m_water), before - 2);
            QVERIFY(host.card(id)->findChild<QWidget *>(QStringLiteral("orderDeliverySwitch")));
            QVERIFY(Navigator::hasChanged(host.screen));
            host.back();
            QTRY_VERIFY(host.closedWith.has_value());
            QCOMPARE(host.closedWith->toBool(), true);
        }
        Host host;
        // Other tests may have filed orders on the same server, so the later counts are compared
        // with this value and not with fixed numbers.
        const qint64 filedBefore = host.screen->archivedCount();
        auto *sw = host.card(id)->findChild<QWidget *>(QStringLiteral("orderDeliverySwitch"));
        QSignalSpy answered(host.screen, &OrdersScreen::answered);
        // Three quarters of the width lies in the right half of the switch, the side that marks
        // the order as delivered. A click in the middle could land on the border between the two
        // sides.
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(sw->width() * 3 / 4, sw->height() / 2));
        QTRY_COMPARE(host.window.navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
        host.window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes"))->click();
        QVERIFY(answered.wait(5000));
        letLayoutsRun();
        QVERIFY(host.card(id)->findChild<QWidget *>(QStringLiteral("orderDeliveredAt")));

        host.answer(id, "orderFile");
        QCOMPARE(host.snack(), QStringLiteral("Order filed away"));
        QVERIFY(!host.card(id));
        QCOMPARE(host.screen->archivedCount(), filedBefore + 1);
        // The filed orders come from the server in a list of their own, so the test has to wait
        // for a load before it looks for the card.
        host.screen->chip(OrderFilter::Archived)->click();
        host.waitLoaded();
        QVERIFY(host.card(id));
        QCOMPARE(host.screen->chip(OrderFilter::Archived)->text(), QStringLiteral("Filed · %1").arg(filedBefore + 1));
        // Unfiling asks nothing.
        QSignalSpy unfiled(host.screen, &OrdersScreen::answered);
        // The button is clicked directly because answer() waits for a question, and no dialog
        // appears here. The same button files an order away or brings it back, depending on the
        // list it is in.
        host.button(id, "orderFile")->click();
        QVERIFY(unfiled.wait(5000));
        letLayoutsRun();
        QCOMPARE(host.snack(), QStringLiteral("Order back in the list"));
        QVERIFY(!host.card(id));
        QCOMPARE(host.screen->archivedCount(), filedBefore);
        // Delivering, filing and unfiling have all happened on this screen by now, and none of
        // them may have marked it as changed.
        QVERIFY(!Navigator::hasChanged(host.screen));
        host.back();
        QTRY_VERIFY(host.closedWith.has_value());
        QCOMPARE(host.closedWith->toBool(), false);
    }

    // An order confirmed from the bell (bell, its orders row, Confirm): back
    // on the home, the sale is on the list and the bell counts what still
    // waits; F5 reads the bell again when another order comes in.
    void bellOrderConfirmedShowsOnTheHome() {
        HomeRoutes::set(HomeRoutes::Target::Orders, OrdersScreen::homeOpener(AppSession::api(), AppSession::session()));
        // The opener is shared by the whole process. The guard removes it on every way out,
        // including the early return of a failed check.
        const auto unset = qScopeGuard([] { HomeRoutes::set(HomeRoutes::Target::Orders, {}); });
        const qint64 id = place(m_water, 1);
        Gallery::Window window(Gallery::kDesktop);
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        // Loading the entries and reading the bell are separate, so the test waits for both. The
        // order placed above guarantees a count above zero.
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading() && home->alertTotal() > 0, 10000);
        const qint64 waiting = home->alertTotal();
        const qsizetype rows = home->entries().size();
        QWidget *top = home->window();
        // Sends the click to the window at the middle of the widget, so it reaches whatever is on
        // top at that point. A button covered by something else would not react, unlike with
        // click(), which ignores what is in front of it.
        auto press = [top](QWidget *w) {
            QVERIFY(w);
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
            letLayoutsRun();
        };
        press(home->findChild<QWidget *>(QStringLiteral("bellButton")));
        press(window.navigator()->topRoute()->findChild<QWidget *>(QStringLiteral("alert_orders_pending")));
        OrdersScreen *orders = nullptr;
        // The assignment is part of the condition, so the page is fetched again on each try until
        // it is an orders screen. The outer brackets keep the macro from misreading the
        // expression.
        QTRY_VERIFY((orders = qobject_cast<OrdersScreen *>(window.navigator()->currentPage())));
        QTRY_VERIFY_WITH_TIMEOUT(
            !orders->isLoading() && orders->findChild<OrderCard *>(QStringLiteral("order_%1").arg(id)), 10000);
        letLayoutsRun();
        QSignalSpy answered(orders, &OrdersScreen::answered);
        press(orders->findChild<OrderCard *>(QStringLiteral("order_%1").arg(id))
                  ->findChild<QAbstractButton *>(QStringLiteral("orderConfirm")));
        QTRY_COMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
        press(window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes")));
        // The count is checked first because press() lets events run, and the answer may have
        // arrived during that.
        QVERIFY(answered.count() == 1 || answered.wait(5000));
        QCOMPARE(snackText(window.frame()), QStringLiteral("Sale recorded"));
        QTest::keyClick(top->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(window.navigator()->currentPage(), home);
        // The sale and its cost.
        QTRY_COMPARE_WITH_TIMEOUT(home->entries().size(), rows + 2, 10000);
        // The newest entry comes first and must be the sale. A cost in that place would mean that
        // the pair was recorded or sorted the other way round.
        QCOMPARE(home->entries().first().origin.value_or(TransactionOrigin()).kind, QStringLiteral("sale"));
        QTRY_COMPARE_WITH_TIMEOUT(home->alertTotal(), waiting - 1, 10000);

        place(m_water, 1);
        // The key goes to whichever widget has the focus, so the home screen takes it before F5 is
        // pressed. The new order makes up for the confirmed one, so the bell returns to its first
        // count.
        home->setFocus();
        QTest::keyClick(top->windowHandle(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(home->alertTotal(), waiting, 10000);
    }

    // The delivery switch refused by the server and without a connection, each
    // with its words; the unfiled count stays at 0 when the server sent none.
    void deliveryRefusedOfflineAndFiledCountAtZero() {
        ScriptServer script;
        // The order is confirmed, has a sale and is filed at the same time. It therefore shows the
        // delivery switch and can also be taken out of the filed orders, which lets one order
        // serve both checks.
        const std::string order = R"({"id":5,"status":"confirmed","customerName":"Ana","total":7,"saleId":50,)"
                                  R"("createdAt":"2026-03-05T10:00:00Z","archivedAt":"2026-03-05T11:00:00Z",)"
                                  R"("items":[{"name":"Agua","quantity":2,"lineTotal":7}]})";
        // The list claims zero filed orders although the order in it is filed. That puts the count
        // at its lower limit before the order is unfiled.
        script.on("GET", "/api/orders", ScriptServer::reply(200, R"({"archived":0,"pending":0,"items":[)" + order + "]}"));
        script.on("POST", "/api/orders/5/delivery",
                  ScriptServer::reply(409, R"({"code":"not_deliverable","message":"No."})"));
        script.on("POST", "/api/orders/5/archive", ScriptServer::reply(200, order));
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto restore = qScopeGuard([before] { config::setBackendBaseUrlForTests(before); });
        Host host;
        auto pickDelivered = [&host] {
            auto *sw = host.card(5)->findChild<QWidget *>(QStringLiteral("orderDeliverySwitch"));
            QSignalSpy answered(host.screen, &OrdersScreen::answered);
            QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(sw->width() * 3 / 4, sw->height() / 2));
            QTRY_COMPARE(host.window.navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
            host.window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes"))->click();
            QVERIFY(answered.wait(5000));
            letLayoutsRun();
        };
        pickDelivered();
        // The script's own message is "No.", but the screen shows its general text for a delivery
        // that could not be changed. The card must still be there afterwards.
        QCOMPARE(host.snack(), QStringLiteral("Could not change the delivery."));
        QVERIFY(host.card(5));

        QSignalSpy unfiled(host.screen, &OrdersScreen::answered);
        host.button(5, "orderFile")->click();
        QVERIFY(unfiled.wait(5000));
        // Unfiling takes one off the count, which would give -1 here if it were not held at zero.
        QCOMPARE(host.screen->archivedCount(), 0);

        QSignalSpy loaded(host.screen, &OrdersScreen::loaded);
        // Unfiling has just taken the card off the screen. Loading again brings it back, because
        // the script still sends the same list, and the switch is needed once more.
        host.screen->load(true); // the list again, then the server goes away
        QVERIFY(loaded.wait(5000));
        letLayoutsRun();
        QVERIFY(host.card(5));
        // From here on the connection itself fails, so the message is the one for a missing
        // connection and not the one for a refused change.
        script.stop();
        pickDelivered();
        QCOMPARE(host.snack(), QStringLiteral("No internet connection. Check your connection and try again."));
    }

    // A search narrows the cards to those it finds and widens back to the
    // same cards, in the list's order, each drawing its own order; an order
    // answered and another language make its cards again with what changed.
    void searchNarrowsAndWidensBack() {
        ScriptServer script;
        std::string items;
        // Every third order belongs to Luis, the others to Ana, and the minute equals the id.
        // Order 24 is therefore the newest, and each name with its number occurs only once, as in
        // "Luis 24".
        for (int id = 1; id <= 24; ++id)
            items += (id > 1 ? "," : "") + QStringLiteral(R"({"id":%1,"status":"pending","customerName":"%2 %1",)"
                                                          R"("total":%1,"createdAt":"2026-03-05T10:%3:00Z",)"
                                                          R"("items":[{"name":"Agua","quantity":1,"lineTotal":%1}]})")
                                               .arg(id)
                                               .arg(id % 3 == 0 ? "Luis" : "Ana")
                                               .arg(id, 2, 10, QLatin1Char('0'))
                                               .toStdString();
        script.on("GET", "/api/orders",
                  ScriptServer::reply(200, R"({"archived":0,"pending":24,"items":[)" + items + "]}"));
        const std::string confirmed = R"({"id":24,"status":"confirmed","customerName":"Luis 24","total":24,"saleId":9,)"
                                      R"("createdAt":"2026-03-05T10:24:00Z",)"
                                      R"("items":[{"name":"Agua","quantity":1,"lineTotal":24}]})";
        script.on("POST", "/api/orders/24/confirm", ScriptServer::reply(200, confirmed));
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        // The test ends in Spanish, so the guard also sets the language back to English for the
        // texts the other tests expect.
        auto restore = qScopeGuard([before] {
            config::setBackendBaseUrlForTests(before);
            LocaleController::instance().setCode(QStringLiteral("en"));
        });
        Host host;
        const auto names = [](std::initializer_list<int> ids) {
            QStringList out;
            for (const int id : ids)
                out << QStringLiteral("%1 %2|To review").arg(id % 3 == 0 ? "Luis" : "Ana").arg(id);
            return out;
        };
        // Of the 24 orders, ten cards are on view at first, from 24 down to 15.
        const QStringList all = names({24, 23, 22, 21, 20, 19, 18, 17, 16, 15});
        QCOMPARE(host.drawn(), all);
        // The pointers are kept to find out later whether the same card objects come back, which
        // equal texts alone could not show.
        const QList<OrderCard *> first = host.onView();

        QLineEdit *search = host.screen->searchBar()->edit();
        QTest::keyClicks(search, QStringLiteral("luis"));
        letLayoutsRun();
        QCOMPARE(host.drawn(), names({24, 21, 18, 15, 12, 9, 6, 3}));
        // Removing the last letter and typing "s 1" turns the search into "luis 1". It finds Luis
        // 18, 15 and 12, but not Luis 21, where a 2 follows the space.
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, QStringLiteral("s 1"));
        letLayoutsRun();
        QCOMPARE(host.drawn(), names({18, 15, 12}));
        // Erases the text one key at a time, so the list is widened in steps and passes through
        // several searches on the way.
        while (!search->text().isEmpty())
            QTest::keyClick(search, Qt::Key_Backspace);
        letLayoutsRun();
        QCOMPARE(host.drawn(), all);
        // Compares the card objects themselves. A search that built new cards would draw the same
        // texts and still fail here.
        QCOMPARE(host.onView(), first);

        host.answer(24, "orderConfirm");
        QCOMPARE(host.drawn().value(0), QStringLiteral("Luis 24|Confirmed"));
        // Only the confirmed order may change; the other nine cards on view must read as before.
        QCOMPARE(host.drawn().mid(1), all.mid(1));

        LocaleController::instance().setCode(QStringLiteral("es"));
        letLayoutsRun();
        QCOMPARE(host.drawn().mid(0, 2),
                 QStringList({QStringLiteral("Luis 24|Confirmado"), QStringLiteral("Ana 23|Por revisar")}));
    }

    // The Filed chip chosen and left again before the first load answers: the
    // list shown is the one of the chip chosen last, never the late answer.
    void overlappingLoadsEndOnTheChosenChip() {
        ScriptServer script;
        const std::string main = R"({"archived":1,"pending":1,"items":[{"id":1,"status":"pending","customerName":"Main",)"
                                 R"("total":1,"createdAt":"2026-03-05T10:00:00Z"}]})";
        const std::string filed = R"({"archived":1,"pending":1,"items":[{"id":2,"status":"cancelled",)"
                                  R"("customerName":"Filed","total":1,"createdAt":"2026-03-05T10:00:00Z",)"
                                  R"("archivedAt":"2026-03-05T11:00:00Z"}]})";
        // The counter is atomic because the handler runs on the script server's threads and not on
        // the test's own.
        std::atomic<int> calls{0};
        // The first answer of the main list comes after the Filed one.
        const auto firstMain = script.hold();
        script.on("GET", "/api/orders", [&](const httplib::Request &req, httplib::Response &res) {
            const bool archived = req.has_param("archived");
            // The order of the two conditions matters: a request for the filed list does not touch
            // the counter. Only the very first request for the main list waits, and later ones are
            // answered at once.
            if (!archived && calls++ == 0)
                firstMain->wait();
            res.set_content(archived ? filed : main, "application/json");
        });
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto restore = qScopeGuard([before] { config::setBackendBaseUrlForTests(before); });
        // The first load is being held on the server, so the constructor must not wait for it.
        Host host(Gallery::kDesktop, false);
        host.screen->setFilter(OrderFilter::Archived);
        host.waitLoaded();
        QCOMPARE(idsOf(host.screen->visible()), QList<qint64>{2});
        firstMain->release();
        // Waits until the late answer has really been read. Checking right after the release could
        // pass simply because the answer had not arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000); // the slow first answer has come and gone
        letLayoutsRun();
        QCOMPARE(idsOf(host.screen->visible()), QList<qint64>{2});
        QCOMPARE(host.screen->filter(), OrderFilter::Archived);
    }

    // The point of sale's badge counts the pending orders; closing the orders
    // after a confirm brings the badge and the stock up to date.
    void pointOfSaleBadgeAndReload() {
        // The button in the point of sale opens the orders through this route, so it has to be set
        // before the click.
        HomeRoutes::set(HomeRoutes::Target::Orders, OrdersScreen::homeOpener(AppSession::api(), AppSession::session()));
        const qint64 id = place(m_water);
        Gallery::Window window(Gallery::kDesktop);
        // An empty page serves as the root, and the point of sale is pushed on top of it, as it
        // would be in the application.
        window.show(new QWidget);
        auto *sale = new SaleScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(sale);
        QTRY_VERIFY_WITH_TIMEOUT(sale->pendingOrders() > 0, 5000);
        // Orders left over from other tests are counted too, so the badge is later compared with
        // this number less one.
        const int pending = sale->pendingOrders();
        auto *action = sale->findChild<QAbstractButton *>(QStringLiteral("saleOrdersAction"));
        QVERIFY(action && action->isVisibleTo(sale));
        action->click();
        auto *orders = qobject_cast<OrdersScreen *>(window.navigator()->currentPage());
        QVERIFY(orders);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 5000);
        letLayoutsRun();
        auto *confirm = orders->findChild<OrderCard *>(QStringLiteral("order_%1").arg(id))
                            ->findChild<QAbstractButton *>(QStringLiteral("orderConfirm"));
        QSignalSpy answered(orders, &OrdersScreen::answered);
        confirm->click();
        QTRY_COMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
        window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes"))->click();
        QVERIFY(answered.wait(5000));
        // The badge is read again when the orders close after a change. Confirming alone does not
        // bring the point of sale up to date, so going back is part of the check.
        orders->goBack();
        QTRY_COMPARE_WITH_TIMEOUT(sale->pendingOrders(), pending - 1, 5000);
    }

    // The voucher opens over the list and a click closes it; the receipt's
    // "Open outside the app" hands the desktop a private copy, never an address.
    void proofViewers() {
        QList<QUrl> opened;
        UrlOpener::setLauncher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        const qint64 id = place(m_water);
        // A small picture made in memory gives known bytes, which are compared with what the
        // server returns and with the copy handed to the desktop.
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QCOMPARE(m_server->upload(QStringLiteral("/api/purchases/%1/voucher").arg(id),
                                  {{"voucher", "yape.png", png, "image/png"}}, m_buyer.token, m_buyer.bookId)
                     .status,
                 200);
        // Uses the uploaded voucher as the receipt too, directly in the database. The order then
        // offers both viewers after a single upload.
        m_server->server().context()->db().exec("UPDATE customer_orders SET receipt_file_id = voucher_file_id WHERE id = ?",
                                                {id});
        // Checks first that the server returns the picture unchanged. If the viewer fails later,
        // the cause is on the side of the application.
        const auto proof = asSeller("GET", QStringLiteral("/api/orders/%1/voucher").arg(id));
        QCOMPARE(proof.status, 200);
        QCOMPARE(proof.body, png);
        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setBackend(m_server->baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        // The shared cache is a plain pointer to a local object. The guard is declared after the
        // cache and the screen after the guard, so at the end the screen goes first, then the
        // pointer is cleared, and only then does the cache disappear.
        ImageCache::setShared(&cache);
        auto unshare = qScopeGuard([] { ImageCache::setShared(nullptr); });
        Host host;
        host.button(id, "orderVoucher")->click();
        OrderProofViewer *voucher = nullptr;
        QTRY_VERIFY((voucher = host.screen->findChild<OrderProofViewer *>(QStringLiteral("orderVoucherViewer"))));
        QVERIFY(voucher->zoomView());
        // The two viewers allow different magnifications: up to 4 for the voucher and up to 5 for
        // the receipt.
        QCOMPARE(voucher->zoomView()->maxZoom(), 4.0);
        QTest::mouseClick(voucher->zoomView(), Qt::LeftButton);
        QTRY_VERIFY(!host.screen->findChild<OrderProofViewer *>(QStringLiteral("orderVoucherViewer")));

        host.button(id, "orderViewReceipt")->click();
        OrderProofViewer *receipt = nullptr;
        QTRY_VERIFY((receipt = host.screen->findChild<OrderProofViewer *>(QStringLiteral("orderReceiptViewer"))));
        QCOMPARE(receipt->zoomView()->maxZoom(), 5.0);
        receipt->findChild<QAbstractButton *>(QStringLiteral("receiptOpenOutside"))->click();
        QTRY_COMPARE(opened.size(), 1);
        // The desktop must receive a file on this computer. An address on the server would open
        // outside the signed-in session or would have to carry a token, which the next line rules
        // out.
        QVERIFY(opened[0].isLocalFile());
        QVERIFY(!opened[0].toString().contains(QStringLiteral("token")));
        QFile copy(opened[0].toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), png);
        // Handing over the copy also closes the receipt viewer, without a further click.
        QTRY_VERIFY(!host.screen->findChild<OrderProofViewer *>(QStringLiteral("orderReceiptViewer")));
    }
};

// Starts a full widget application, which the windows, dialogs and clipboard in these tests need.
QTEST_MAIN(OrdersTest)
#include "tst_orders.moc"
