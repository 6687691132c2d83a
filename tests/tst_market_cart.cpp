// The marketplace cart against a scripted backend: the steppers and their
// limits, the three checks and what clears them, the order's body, a proof
// that fails to upload, and the shop page's cart after the cart closes.
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/read_record.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/db.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "screens/market/marketplace_cart_screen.h"
#include "screens/market/marketplace_shop_screen.h"
#include "shell/api_place_lookups.h"
#include "ui/address_field.h"
#include "ui/kit/button.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The answer to a placed order and to an accepted receipt. Its id of 41 is also part of the
// receipt route below and is what the cart is expected to close with, so the three change
// together.
const char *kPurchase = R"({"id":41,"status":"pending","shop":"Polos","currency":"PEN","total":7,"items":[]})";

MarketplaceItem item(qint64 id, qint64 stock, double price = 3.5) {
    MarketplaceItem i;
    i.id = id;
    i.name = QStringLiteral("Agua");
    i.price = centsOf(price);
    i.stock = stock;
    return i;
}

// A shop with one item, id 1 and stock 10, and at most one way to pay. The option's id of 5 ends
// the names of its widgets, such as "paymentNumber_5". Calling this again gives an equal copy,
// which is how tests get hold of the option to choose.
MarketplaceCatalog catalogue(bool delivers, bool payments) {
    MarketplaceCatalog c;
    c.name = QStringLiteral("Polos");
    c.token = QStringLiteral("tok");
    c.delivers = delivers;
    c.items = {item(1, 10)};
    if (payments) {
        PaymentOption yape;
        yape.id = 5;
        yape.kind = QStringLiteral("qr");
        yape.label = QStringLiteral("Yape");
        yape.accountNumber = QStringLiteral("987 654 321");
        c.payments = {yape};
    }
    return c;
}

struct Scripted {
    ScriptServer script;
    QString before;
    // Placing an order succeeds with 201 unless a test sets that route anew. The argument decides
    // only the receipt's upload, so 500 gives an order that exists and a receipt that failed.
    explicit Scripted(int voucherStatus = 200) : before(config::backendBaseUrl()) {
        script.on("POST", "/api/purchases", ScriptServer::reply(201, kPurchase));
        script.on("POST", "/api/purchases/41/voucher",
                  ScriptServer::reply(voucherStatus, voucherStatus == 200 ? kPurchase : R"({"error":"server_error"})"));
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // Runs before the script member is destroyed, so the client is off this address by the time
    // the server goes.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // The body of the first order sent, or an empty object if there was none. The path is compared
    // whole, so the receipt upload under the same prefix is not taken for an order.
    QJsonObject placed() const {
        for (const ScriptServer::Seen &s : script.seen())
            if (s.path == "/api/purchases")
                return QJsonDocument::fromJson(s.body).object();
        return {};
    }
};

struct Cart {
    Gallery::Window window;
    MarketplaceCartScreen *screen = nullptr;
    // The outer optional says whether the cart has closed, the inner one whether it closed with a
    // purchase. Leaving without an order would set the outer and leave the inner empty, so tests
    // check the outer before reading further.
    std::optional<std::optional<Purchase>> closedWith;
    // Opens the cart as the shop page does, over a blank page and with a callback for its closing.
    // The callback keeps a pointer to this object, so a Cart must stay where it was built. The
    // screen is picked up from the navigator after the layouts have run, as open() is not asked
    // for it.
    Cart(const MarketplaceCatalog &c, const QList<CartLine> &lines, QSize size = Gallery::kPhone) : window(size) {
        window.show(new QWidget);
        MarketplaceCartScreen::open(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), c,
                                    lines, window.navigator(), [this](std::optional<Purchase> p) { closedWith = p; });
        letLayoutsRun();
        screen = qobject_cast<MarketplaceCartScreen *>(window.navigator()->currentPage());
    }
};

// The shop page of "Polos" over a blank page, loaded from the backend the
// client talks to.
MarketplaceShopScreen *polosPage() {
    // The link ends in "tok", the token that the scripted shop route answers for.
    MarketplaceShop shop;
    shop.name = QStringLiteral("Polos");
    shop.url = QStringLiteral("/m/catalog/tok");
    return new MarketplaceShopScreen(AppSession::api(), AppSession::session(), shop);
}

// Loads the catalogue before the constructor returns, so the script has to be running already;
// tests can then read the page's items straight away.
struct ShopPage : ScreenHost<MarketplaceShopScreen> {
    ShopPage() : ScreenHost(polosPage()) { waitLoaded(); }
};

} // namespace

class MarketCartTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of a real image file, written once in initTestCase() and used as the receipt wherever
    // one is attached.
    QString m_proof;
    std::unique_ptr<ServerFixture> m_server;

private slots:
    void initTestCase() {
        qRegisterMetaType<Purchase>();
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        // The client is signed in as the buyer for the whole run. Sellers made by later tests act
        // through direct calls to the fixture and never replace this session.
        const ServerFixture::Account buyer = m_server->signUp(QStringLiteral("Comprador"));
        QVERIFY(AppSession::signIn(*m_server, buyer.email, buyer.password));
        m_proof = m_dir.filePath(QStringLiteral("yape.png"));
        // The pixels are left unset: the tests need an image file that can be read and uploaded,
        // not a particular picture. The temporary directory removes it at the end.
        QImage(8, 8, QImage::Format_RGB32).save(m_proof);
    }

    // The wanted column is the quantity asked for, not a step: minus at 5 asks for 4.
    void stepper_data() {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("after"); // 0: the line is gone
        QTest::newRow("minus at 1 removes") << 5 << 1 << 0 << 0;
        QTest::newRow("plus within stock") << 5 << 2 << 3 << 3;
        // Asking for 4 with a stock of 3 leaves 3, so plus at the limit changes nothing.
        QTest::newRow("plus at the limit") << 3 << 3 << 4 << 3;
        // After the stock fell to 2, minus at 5 asks for 4 and lands on 2, going down to the limit
        // in one press instead of three.
        QTest::newRow("stock lowered to 2") << 2 << 5 << 4 << 2;
        // With no stock left the limit counts as 1: asking for 4 gives 1, and the line goes only
        // with the next minus, as the last row shows.
        QTest::newRow("stock lowered to 0") << 0 << 5 << 4 << 1;
        QTest::newRow("stock 0, at 1") << 0 << 1 << 0 << 0;
    }

    // Quantities stay within 1..the line's limit; a limit below 1 never
    // clamps upside down: minus goes to 1, then removes the line.
    void stepper() {
        QFETCH(int, stock);
        QFETCH(int, quantity);
        QFETCH(int, wanted);
        QFETCH(int, after);
        const QList<CartLine> lines{CartLine{item(1, stock), std::nullopt, quantity}};
        const QList<CartLine> out = MarketplaceCartScreen::withQuantity(lines, 0, wanted);
        // A removed line leaves an empty list, which is read as 0 to fit the rows.
        QCOMPARE(out.isEmpty() ? 0 : out.first().quantity, after);
    }

    // A refresh takes the fresh stock without clamping; on screen, plus stays off.
    void refreshKeepsQuantities() {
        MarketplaceCatalog fresh = catalogue(false, false);
        // The fresh catalogue no longer has item 9 but the cart does; that line must come back
        // unchanged, not dropped.
        fresh.items = {item(1, 2)};
        const QList<CartLine> lines{CartLine{item(1, 10), std::nullopt, 5}, CartLine{item(9, 4), std::nullopt, 1}};
        const QList<CartLine> out = MarketplaceCartScreen::refreshed(lines, fresh);
        QCOMPARE(out.size(), 2);
        // The quantity of 5 now exceeds the stock of 2 and is still kept, so the buyer sees what
        // was chosen and lowers it by hand.
        QCOMPARE(out.at(0).quantity, 5);
        QCOMPARE(out.at(0).item.stock, 2);
        QCOMPARE(out.at(1), lines.at(1));
        Cart cart(fresh, out);
        QVERIFY(!cart.screen->findChild<IconButton *>(QStringLiteral("cartPlus_0"))->isEnabled());
        // One minus from 5 asks for 4, which withQuantity() brings down to the new stock of 2.
        QTest::mouseClick(cart.screen->findChild<IconButton *>(QStringLiteral("cartMinus_0")), Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(cart.screen->lines().first().quantity, 2);
    }

    // Address, then option, then receipt: only the first failure shows, and
    // only choosing clears it (removing the receipt or a quantity does not).
    void checksInTheirOrder() {
        Scripted scripted;
        Cart cart(catalogue(true, true), {CartLine{item(1, 10), std::nullopt, 2}});
        MarketplaceCartScreen *s = cart.screen;
        // Delivery is chosen without an address, a payment or a receipt, so all three checks would
        // fail and the address has to be the one reported.
        s->chooseDelivery(true);
        s->send();
        QCOMPARE(s->error(), std::optional<QString>(QStringLiteral("Enter the address where you want it delivered.")));
        // Going back to pickup clears the message, as the address is no longer needed. The next
        // send then gets as far as the payment.
        s->chooseDelivery(false);
        QVERIFY(!s->error());
        s->send();
        QCOMPARE(s->error(),
                 std::optional<QString>(QStringLiteral("Pick how you paid so the seller knows where to look for it.")));
        // Lowering the quantity does not answer the complaint about the payment, so the message
        // stays until an option is chosen.
        s->setQuantity(0, 1);
        QVERIFY(s->error());
        s->choosePayment(catalogue(true, true).payments.first());
        QVERIFY(!s->error());
        s->send();
        QCOMPARE(s->error(),
                 std::optional<QString>(QStringLiteral("Attach the payment receipt so the seller can check it.")));
        s->setReceipt(m_proof, std::nullopt, QByteArray());
        QVERIFY(!s->error());
        // Removing the receipt brings no message by itself; the send that follows does. Removing
        // it once more must leave that message standing.
        s->clearReceipt();
        s->send();
        QVERIFY(s->error());
        s->clearReceipt();
        QVERIFY(s->error());
        // The refusals all came from the screen itself: none of these sends reached the server.
        QCOMPARE(scripted.script.count(), 0);
    }

    // Each refusal of Place shows over the total and the button in the room
    // kept for it: Place stays under the pointer for the next click.
    void refusalKeepsPlaceStill_data() {
        // Names what the order lacks. With "nothing" the order passes the screen's own checks and
        // is refused by the server instead.
        QTest::addColumn<QString>("missing");
        for (const char *missing : {"address", "payment", "receipt", "nothing"})
            QTest::newRow(missing) << QString::fromLatin1(missing);
    }
    void refusalKeepsPlaceStill() {
        QFETCH(QString, missing);
        Scripted scripted;
        // Takes the place of the accepting answer that the constructor set for the same route, so
        // a complete order is refused with 409.
        scripted.script.on("POST", "/api/purchases",
                           ScriptServer::reply(409, R"({"error":"out_of_stock","message":"Out of stock"})"));
        const MarketplaceCatalog shop = catalogue(true, true);
        Cart cart(shop, {CartLine{item(1, 10), std::nullopt, 2}}, QSize(1200, 800));
        MarketplaceCartScreen *s = cart.screen;
        s->chooseDelivery(missing == u"address");
        // The checks run in order, so the address row needs neither payment nor receipt, the
        // payment row stops at the payment, and the receipt row gets an option but no file.
        if (missing != u"payment" && missing != u"address")
            s->choosePayment(shop.payments.first());
        if (missing == u"nothing")
            s->setReceipt(m_proof, std::nullopt, QByteArray());
        letLayoutsRun();
        QWidget *place = s->findChild<QWidget *>(QStringLiteral("cartPlace"));
        // Scrolled to the button, as the buyer does to reach it.
        for (QWidget *w = place; w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(place);
                break;
            }
        letLayoutsRun();
        const QRect before = WindowInput::placeOf(place);
        // The whole button has to be inside the window before the click. If it were partly
        // outside, the click could miss it and an unchanged position would prove nothing.
        QVERIFY(QRect(QPoint(), place->window()->size()).contains(before));
        WindowInput::click(place);
        // Polled because the server's refusal arrives later, while the screen's own refusals may
        // be there at once.
        QTRY_VERIFY(s->error());
        letLayoutsRun();
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("cartError"))->isVisible());
        // The same rectangle before and after means that a second click at that spot still meets
        // the button.
        QCOMPARE(WindowInput::placeOf(place), before);
    }

    // Pickup sends the address and the point as null even after one was typed;
    // a blank note is null; the way to pay goes by its label.
    void pickupBody() {
        Scripted scripted;
        Cart cart(catalogue(true, true), {CartLine{item(1, 10), std::nullopt, 2}});
        MarketplaceCartScreen *s = cart.screen;
        // The address is typed while delivery is chosen and pickup is picked afterwards, so the
        // screen holds a text that the order must not carry.
        s->chooseDelivery(true);
        cart.screen->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Av. Arequipa 1"));
        s->chooseDelivery(false);
        s->findChild<QLineEdit *>(QStringLiteral("cartNote"))->setText(QStringLiteral("   "));
        s->choosePayment(catalogue(true, true).payments.first());
        s->setReceipt(m_proof, std::nullopt, QByteArray());
        s->send();
        QTRY_VERIFY(cart.closedWith.has_value());
        const QJsonObject body = scripted.placed();
        QCOMPARE(body.value("fulfilment").toString(), QStringLiteral("pickup"));
        // value() gives Undefined for a key that is not there, and isNull() is false for that. The
        // four keys must therefore be present with a null; leaving them out would fail.
        for (const char *key : {"note", "deliveryAddress", "lat", "lng"})
            QVERIFY2(body.value(QLatin1String(key)).isNull(), key);
        QCOMPARE(body.value("paidWith").toString(), QStringLiteral("Yape"));
        // The callback received the purchase built from the server's answer, whose id is 41.
        QCOMPARE(cart.closedWith->value().id, 41);
    }

    // A payment option's number and CCI stand inside its card, on a phone
    // and on a large window; a click on the number copies it and chooses nothing.
    void paymentNumbersInTheirCard_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << Gallery::kPhone;
        QTest::newRow("1200x800") << QSize(1200, 800);
    }
    // Adds a second option with both an account number and a CCI, the latter with spaces around
    // it, next to the one with a number only.
    void paymentNumbersInTheirCard() {
        QFETCH(QSize, size);
        MarketplaceCatalog c = catalogue(false, true);
        PaymentOption bank;
        bank.id = 6;
        bank.label = QStringLiteral("BCP");
        bank.bankName = QStringLiteral("BCP");
        bank.holder = QStringLiteral("Rosa Quispe");
        bank.accountNumber = QStringLiteral("191-1234567-0-12");
        bank.cci = QStringLiteral(" 00219100123456701255 ");
        c.payments.append(bank);
        Cart cart(c, {CartLine{item(1, 10), std::nullopt, 1}}, size);
        // A widget's rectangle in window coordinates, so a label and its card can be compared
        // whatever their parents are. One that is hidden or not found gives an empty rectangle.
        const auto rectOf = [&cart](const QString &name) {
            auto *w = cart.screen->findChild<QWidget *>(name);
            return w && w->isVisible() ? QRect(w->mapTo(w->window(), QPoint()), w->size()) : QRect();
        };
        for (const QString &part : {QStringLiteral("paymentNumber_5"), QStringLiteral("paymentNumber_6"),
                                    QStringLiteral("paymentCci_6")}) {
            // The card's name is made from the id after the underscore: "paymentCci_6" belongs to
            // "payment_6".
            const QRect card = rectOf(QStringLiteral("payment_") + part.section(u'_', 1));
            // Comes first so that the next check works on a real rectangle and not on one standing
            // for a hidden label.
            QVERIFY2(!rectOf(part).isEmpty(), qPrintable(part));
            QVERIFY2(card.contains(rectOf(part)), qPrintable(part));
        }
        auto *number = cart.screen->findChild<Button *>(QStringLiteral("paymentNumber_6"));
        // The click goes to the label's own position, so it is scrolled into view first.
        cart.screen->scrollArea()->ensureWidgetVisible(number);
        letLayoutsRun();
        QTest::mouseClick(number, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("191-1234567-0-12"));
        // The number lies inside the card, so its click could easily count as choosing the option;
        // copying must not do that.
        QVERIFY(!cart.screen->findChild<ChoiceTile *>(QStringLiteral("payment_6"))->isChosen());
    }

    // A proof that fails to upload still closes the cart with the placed
    // purchase, after telling the buyer for six seconds.
    void failedUploadKeepsTheOrder() {
        Scripted scripted(500);
        Cart cart(catalogue(false, true), {CartLine{item(1, 10), std::nullopt, 2}});
        cart.screen->choosePayment(catalogue(false, true).payments.first());
        cart.screen->setReceipt(m_proof, std::nullopt, QByteArray());
        // The window is fetched before sending, because the cart's screen may be gone by the time
        // the toasts are searched.
        QWidget *window = cart.window.navigator()->window();
        cart.screen->send();
        QTRY_VERIFY(cart.closedWith.has_value());
        // Closing alone is not enough: the order was accepted before the upload failed, so a
        // purchase has to come with it.
        QVERIFY(cart.closedWith->has_value());
        QCOMPARE(cart.closedWith->value().id, 41);
        bool told = false;
        // Looks at all the toasts in the window, hidden ones included, because only the fact that
        // the buyer was told matters here.
        for (Toast *t : window->findChildren<Toast *>())
            told = told || t->message().startsWith(QStringLiteral("Your order went through"));
        QVERIFY(told);
    }

    // The order's answer is lost and the buyer presses again: the stand-in
    // places one order, the one the cart closes with.
    void lostAnswerPlacesOneOrder() {
        const ServerFixture::Account seller = m_server->signUp(QStringLiteral("Vendedor"));
        // Calls the fixture directly with the seller's token and book, leaving the client signed
        // in as the buyer.
        auto as = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return m_server->call(method, path, body, seller.token, seller.bookId);
        };
        as("PATCH", QStringLiteral("/api/issue-to-track"),
           {{"latitude", -12.0867}, {"longitude", -77.0347}, {"listed", true}});
        as("POST", QStringLiteral("/api/products"),
           {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 5}, {"taxable", true}});
        // The answer holds a whole link; section() with -1 takes what follows the last slash,
        // which is the shop's token.
        const QString token = as("POST", QStringLiteral("/api/products/catalog-link"))
                                  .json.value("url")
                                  .toString()
                                  .section(QLatin1Char('/'), -1);
        // The catalogue is read from the real server's answer, so the cart holds an item id that
        // the server will accept in an order.
        const auto shop = read<MarketplaceCatalog>(m_server->call("GET", QStringLiteral("/m/shop/") + token).body);
        QCOMPARE(shop.items.size(), 1);

        // Stands between the client and the fixture, so the server handles the order while the
        // client can lose the answer to it.
        FaultProxy relay(m_server->port());
        QVERIFY(relay.start());
        std::atomic<int> sent{0};
        relay.setPolicy([&sent](const FaultProxy::Request &r) {
            // The counter goes up only for orders, because && stops before it on any other
            // request. The first order finds 0 and loses its answer; the second finds 1 and passes
            // untouched.
            return r.method == "POST" && r.path == "/api/purchases" && sent++ == 0 ? FaultProxy::Fault::DropAnswer
                                                                                   : FaultProxy::Fault::None;
        });
        const QString origin = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(relay.baseUrl());
        // Declared after the relay, so on leaving the test the client is turned away from the
        // relay before the relay is destroyed.
        const auto restore = qScopeGuard([&origin] { config::setBackendBaseUrlForTests(origin); });

        Cart cart(shop, {CartLine{shop.items.first(), std::nullopt, 2}});
        // Presses at most twice and stops early if the cart closes. Each round waits until the
        // attempt is over, which shows as the cart closing or the screen no longer being busy, so
        // the second press is not made during the first.
        for (int attempt = 0; attempt < 2 && !cart.closedWith; ++attempt) {
            cart.screen->send();
            QTRY_VERIFY_WITH_TIMEOUT(cart.closedWith || !cart.screen->isBusy(), 30000);
        }
        QVERIFY(cart.closedWith && cart.closedWith->has_value());
        // Both requests went out, so the single order below comes from the server recognising the
        // repeat and not from the client holding it back.
        QCOMPARE(sent.load(), 2);
        standin::Db &db = m_server->server().context()->db();
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders WHERE issue_to_track_id = ?", {seller.bookId}), 1);
        QCOMPARE(db.scalar("SELECT id FROM customer_orders WHERE issue_to_track_id = ?", {seller.bookId}),
                 cart.closedWith->value().id);
    }

    // The delivery address picked from the stand-in's suggestions by a click
    // through the window, as a mouse does: the order reaches the stand-in
    // with the place's point.
    void deliveryPointPickedByClick() {
        const ServerFixture::Account seller = m_server->signUp(QStringLiteral("Reparto"));
        auto as = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return m_server->call(method, path, body, seller.token, seller.bookId);
        };
        // The status is checked because delivery depends on this change; a refused one would only
        // show up later as a choice the cart does not offer.
        QCOMPARE(as("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"latitude", -12.0867}, {"longitude", -77.0347}, {"listed", true}, {"delivers", true}})
                     .status,
                 200);
        as("POST", QStringLiteral("/api/products"),
           {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 5}, {"taxable", true}});
        const QString token = as("POST", QStringLiteral("/api/products/catalog-link"))
                                  .json.value("url")
                                  .toString()
                                  .section(QLatin1Char('/'), -1);
        const auto shop = read<MarketplaceCatalog>(m_server->call("GET", QStringLiteral("/m/shop/") + token).body);
        QVERIFY(shop.delivers);
        const PlaceLookups before = PlaceLookups::shared();
        // Address fields take their suggestions from this shared object. It is pointed at the
        // client's API for this test, and the guard puts back a copy taken beforehand.
        PlaceLookups::shared() = apiPlaceLookups(AppSession::api());
        const auto restore = qScopeGuard([before] { PlaceLookups::shared() = before; });

        Cart cart(shop, {CartLine{shop.items.first(), std::nullopt, 1}});
        // The address belongs to delivery, so that is chosen and laid out before the field is
        // looked up and clicked.
        cart.screen->chooseDelivery(true);
        letLayoutsRun();
        auto *address = cart.screen->findChild<AddressField *>(QStringLiteral("cartAddress"));
        WindowInput::bringIntoView(address->edit());
        letLayoutsRun();
        WindowInput::click(address->edit());
        QTest::keyClicks(address->edit(), QStringLiteral("Larco 345"));
        QAbstractButton *first = nullptr;
        // The assignment sits inside the polled condition, so the button is looked up afresh on
        // each try until the suggestions arrive and the first one is showing.
        QTRY_VERIFY((first = address->findChild<QAbstractButton *>(QStringLiteral("suggestion_0"))) && first->isVisible());
        WindowInput::bringIntoView(first);
        letLayoutsRun();
        WindowInput::click(first);
        // The field changes from the typed words to the suggestion's full text. Waiting for that
        // before sending makes sure the pick has been taken in.
        QTRY_VERIFY(address->text().startsWith(QStringLiteral("Av. José Larco 345")));
        cart.screen->send();
        QTRY_VERIFY_WITH_TIMEOUT(cart.closedWith.has_value(), 10000);
        QVERIFY(cart.closedWith->has_value());
        const std::optional<standin::DbRow> order = m_server->server().context()->db().queryOne(
            "SELECT delivery_lat, delivery_lng FROM customer_orders WHERE id = ?", {cart.closedWith->value().id});
        QVERIFY(order);
        // These are the picked place's coordinates, which differ from the shop's own set above, so
        // the order did not simply take over the seller's point.
        QCOMPARE(order->real("delivery_lat"), -12.1219);
        QCOMPARE(order->real("delivery_lng"), -77.0297);
    }

    // After a proof that did not upload, the shop page under the closed cart
    // shows the cart's warning first and "Order sent" only once it has gone.
    void shopPageWaitsForTheWarning() {
        // The order is accepted and the upload fails, as in the cart's own test; here the cart is
        // opened from a real shop page, which has a message of its own to show.
        Scripted scripted(500);
        scripted.script.on(
            "GET", "/m/shop/tok",
            ScriptServer::reply(200, R"({"name":"Polos","token":"tok","items":[{"id":1,"name":"Agua",)"
                                     R"("price":2,"stock":3}],"payments":[{"id":5,"kind":"qr","label":"Yape"}]})"));
        ShopPage shop;
        Gallery::Window &window = shop.window;
        MarketplaceShopScreen *page = shop.screen;
        // The page's cart is filled directly, since the add button has its own test.
        page->add(page->catalogue()->items.first());
        page->openCart();
        letLayoutsRun();
        auto *cart = qobject_cast<MarketplaceCartScreen *>(window.navigator()->currentPage());
        QVERIFY(cart);
        cart->choosePayment(page->catalogue()->payments.first());
        cart->setReceipt(m_proof, std::nullopt, QByteArray());
        cart->send();
        // The shop page being current again is the sign that the cart has closed, so its pointer
        // is not used after this.
        QTRY_COMPARE(window.navigator()->currentPage(), static_cast<QWidget *>(page));
        // The messages a user can read now. A bar on its way out is skipped, or the moment of
        // change would look like two at once.
        auto onView = [&window] {
            QStringList out;
            for (Toast *t : window.navigator()->window()->findChildren<Toast *>(QStringLiteral("snackBar")))
                if (t->isVisible() && !t->isLeaving())
                    out << t->message();
            return out;
        };
        letLayoutsRun();
        // Exactly one: the page's own message has to wait and must not appear beside the warning.
        QCOMPARE(onView().size(), 1);
        QVERIFY2(onView().first().startsWith(QStringLiteral("Your order went through, but the receipt did not upload")),
                 qPrintable(onView().join('|')));
        // The wait covers the whole time the warning stays plus two seconds for the change.
        // Comparing the full list means the warning must have gone, not merely that the second
        // message has come.
        QTRY_COMPARE_WITH_TIMEOUT(onView(), QStringList{QStringLiteral("Order sent. The seller will get back to you.")},
                                  MarketplaceCartScreen::kUploadFailedMs + 2000);
    }

    // Back from the cart keeps the shop page's cart; a placed order empties it.
    void shopPageAfterTheCart() {
        // This script answers the shop route alone, as no order is sent: the closing is played by
        // a direct call further down.
        ScriptServer script;
        script.on("GET", "/m/shop/tok",
                  ScriptServer::reply(
                      200, R"({"name":"Polos","token":"tok","items":[{"id":1,"name":"Agua","price":2,"stock":3}]})"));
        script.start();
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        ShopPage shop;
        Gallery::Window &window = shop.window;
        MarketplaceShopScreen *page = shop.screen;
        page->add(page->catalogue()->items.first());
        page->add(page->catalogue()->items.first());
        page->openCart();
        letLayoutsRun();
        auto *cart = qobject_cast<MarketplaceCartScreen *>(window.navigator()->currentPage());
        QVERIFY(cart);
        // Takes the only line out of the cart screen. The screen works on its own lines, so after
        // going back the page still counts the 2 it had.
        cart->setQuantity(0, 0);
        window.navigator()->back();
        letLayoutsRun();
        QCOMPARE(page->cartCount(), 2);
        // The requests made so far, so that the check below sees just the ones the closing causes.
        const int loads = script.count();
        // Any purchase handed to the page counts as a placed order, so an empty one is enough here
        // to empty the cart and fetch the catalogue once more.
        page->cartClosed(Purchase());
        QCOMPARE(page->cartCount(), 0);
        QTRY_COMPARE(script.count(), loads + 1);
        config::setBackendBaseUrlForTests(before);
    }
};

QTEST_MAIN(MarketCartTest)
#include "tst_market_cart.moc"
