// Pictures of the marketplace, orders and conversations, the invoices inbox and the products,
// written to the gallery folder so their look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/money_literal.h"
#include "support/receipt_files.h"
#include "support/script_server.h"
#include "support/scrolling.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/db.h"
#include "core/private_files.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "sales/sales_tax.h"
#include "screens/market/chat_screen.h"
#include "screens/market/conversations_screen.h"
#include "screens/market/inbox_accept_sheet.h"
#include "screens/market/inbox_screen.h"
#include "screens/market/market_routes.h"
#include "screens/market/marketplace_cart_screen.h"
#include "screens/market/marketplace_screen.h"
#include "screens/market/marketplace_settings_screen.h"
#include "screens/market/marketplace_shop_screen.h"
#include "screens/market/order_viewers.h"
#include "screens/market/orders_screen.h"
#include "screens/market/purchases_screen.h"
#include "screens/market/shop_map_sheet.h"
#include "screens/products/catalogue_ai_screen.h"
#include "screens/products/products_screen.h"
#include "ui/app_frame.h"
#include "ui/image_cache.h"
#include "ui/kit/list_page_body.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <httplib.h>

namespace {

// The invoices inbox over a blank page, once it has loaded and the previews of
// its files have come.
InboxScreen *openInbox(Gallery::Window &window) {
    window.show(new QWidget);
    auto *screen = new InboxScreen(AppSession::api(), AppSession::session());
    window.navigator()->push(screen);
    // QVERIFY holds a bare return, which won't compile in a function that returns a pointer, so
    // the failure is recorded with qFail instead. qFail doesn't leave the function either: after a
    // timeout of 8 seconds the steps below still run and the caller still gets the screen, with
    // the test already marked as failed.
    if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 8000))
        QTest::qFail("the picture's state never came", __FILE__, __LINE__);
    // Checked after loading has ended, as the files to preview are known by then. The broken ones
    // are joined into one message, so a single failed run names them all.
    const QStringList broken = GalleryCase::brokenPictures(screen);
    if (!broken.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("pictures not shown: ") + broken.join(QStringLiteral(", "))), __FILE__,
                     __LINE__);
    return screen;
}

// A stand-in that takes mail for its users' addresses; its intake is the test's to run.
standin::StandInOptions mailServerOptions() {
    // Starts from the fixture's defaults and changes the two mail settings alone, so this server
    // otherwise behaves like the one a plain ServerFixture gives. The first block of
    // inboxBeforeMail() uses such a plain one to show the inbox without a mail domain.
    standin::StandInOptions options = ServerFixture::defaultOptions();
    options.mailDomain = QStringLiteral("facturas.tarvik.test");
    // inbox() calls takeInboundMail() itself and compares the result with 6. Mail taken at some
    // other moment would be missing from that count.
    options.mailIntakeMs = 0;
    return options;
}

} // namespace

// Each private slot below, apart from initTestCase() and cleanup(), is a test that QtTest calls on
// its own. A test starts its own server, fills it through the API, signs the app in, and takes
// pictures of real screens. The session, the backend address, the shared image cache and the
// language belong to the whole process, so a test that changes one puts it back before the next
// test starts.
class TestGalleryMarket : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test function, so what start() prepares is there for
    // all of them.
    void initTestCase() { GalleryCase::start(); }
    // QtTest calls this after each test function, also when a QVERIFY has made the function return
    // early, so the palette is put back on that path too.
    void cleanup() { GalleryCase::resetPalette(); }

    // The marketplace of the demo's Peruvian shop: the shops around it, a
    // shop's map, a shop's page with a few items in the cart, the listing
    // settings with a problem, and the prompt of a book without a place.
    void marketplace() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.seedDemo = true;
        // The same password is given to signIn() below. The two literals have to stay equal, or
        // the demo user can't sign in and the test ends there.
        options.demoPassword = QStringLiteral("demo-pass-gallery");
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        QVERIFY(AppSession::signIn(server, QStringLiteral("demo@example.com"), QStringLiteral("demo-pass-gallery")));
        // The call answers through a callback, and await() turns that into a result the test can
        // check in place. It has to come before the loop below, which reads the session's list of
        // books and would find nothing to choose from if the list had not been fetched.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        Session &session = ApiService::instance().session();
        // Zero stands for "not found", and the QVERIFY after the loop stops the test if either id
        // is still zero. The listed check comes first, so a personal book that is also listed
        // counts as the shop and is not taken for the book without a place.
        qint64 shopBook = 0, personalBook = 0;
        for (const IssueToTrack &b : session.issuesToTrack()) {
            if (b.listed)
                shopBook = b.id;
            else if (b.kind == QStringLiteral("personal"))
                personalBook = b.id;
        }
        QVERIFY(shopBook && personalBook);
        // The screens below are built on this session and show the active book, so the book is
        // chosen before the first of them is made. The last block switches to the personal book in
        // the same way.
        session.setActiveIssueToTrack(shopBook);
        // The top bars with "My purchases", as the app shows them.
        MarketRoutes::set(MarketRoute::Purchases, [] { return new QWidget; });
        // The route table outlives this function, and a QVERIFY that fails returns early. The
        // guard clears the route on each way out, so later tests don't see a purchases page that
        // only this test set.
        const auto noPurchases = qScopeGuard([] { MarketRoutes::set(MarketRoute::Purchases, {}); });
        // Saves one picture in each language at 1200x800, named for example
        // marketplace_es_1200x800 and marketplace_en_1200x800. The same text is expected in both,
        // so callers must pass words that the app doesn't translate, such as a shop's description
        // or a product's name. Afterwards the language is Spanish and the window has its former
        // size, which the steps that follow count on.
        const auto inBothLanguages = [](Gallery::Window &window, const QString &name, const QString &text) {
            const QSize own = window.frame()->size();
            window.frame()->resize(1200, 800);
            for (const char *language : {"es", "en"}) {
                LocaleController::instance().setCode(QString::fromLatin1(language));
                // Lets the events queued by the resize and the language change be handled before
                // the picture is taken. Without this the picture could still show the layout of
                // the round before.
                QApplication::processEvents();
                verifyPicture(window.save(QStringLiteral("%1_%2_1200x800").arg(name, QLatin1String(language)), {text}),
                              QSize(1200, 800));
            }
            LocaleController::instance().setCode(QStringLiteral("es"));
            window.frame()->resize(own);
        };
        {
            Gallery::Window window;
            auto *screen = pushLoaded(window, new MarketplaceScreen(AppSession::api(), session));
            verifyPicture(window.save(QStringLiteral("marketplace_phone"),
                                      {QStringLiteral("Marketplace"), QStringLiteral("5 km")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("marketplace"), {QStringLiteral("Pan del día, tortas y bocaditos")});
            inBothLanguages(window, QStringLiteral("marketplace"), QStringLiteral("Pan del día, tortas y bocaditos"));
            // Stays a default value if no shop matches. The name is compared up to "Panader",
            // which stops just before the accented letter of "Panadería".
            MarketplaceShop bakery;
            for (const MarketplaceShop &s : screen->shops())
                if (s.name.startsWith(QStringLiteral("Panader")))
                    bakery = s;
            ShopMapSheet::show(screen, bakery.name, bakery.area, bakery.lat, bakery.lng);
            QTest::qWait(600);
            verifyAtEachSize(window, QStringLiteral("marketplace_map"), {QStringLiteral("Cómo llegar")});
            // Takes the map sheet off the navigator first. The marketplace is then on top again,
            // and the page that openShop() pushes is the one currentPage() returns below.
            window.navigator()->pop();
            screen->openShop(bakery);
            // openShop() hands back no page here, so the page is fetched from the navigator and
            // cast. The cast gives null if some other page is on top, and the QVERIFY then stops
            // the test before the pointer is used.
            auto *shop = qobject_cast<MarketplaceShopScreen *>(window.navigator()->currentPage());
            QVERIFY(shop);
            // The catalogue is read through a pointer in the loop below, so the shop has to finish
            // loading first.
            awaitState([shop] { return !shop->isLoading(); });
            // Fills the cart with one of each item that can be added as it stands. Items with
            // variants and items out of stock are passed over, so the demo shop needs at least one
            // plain item in stock for the cart pages to have something to show.
            for (const MarketplaceItem &item : shop->catalogue()->items)
                if (item.variants.isEmpty() && item.stock > 0)
                    shop->add(item);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_shop"), {QStringLiteral("Pan de yema")});
            inBothLanguages(window, QStringLiteral("marketplace_shop"), QStringLiteral("Pan de yema"));
            shop->openCart();
            auto *cart = qobject_cast<MarketplaceCartScreen *>(window.navigator()->currentPage());
            QVERIFY(cart);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_cart"),
                             {QStringLiteral("Recojo en la tienda")});
            // Up to here the cart showed pickup, which the picture above expects. Switching to
            // delivery brings up the address part that the next picture looks for.
            cart->chooseDelivery(true);
            // first() needs a list that isn't empty, so the demo's bakery must offer at least one
            // way to pay. The same holds for the refused cart further down.
            cart->choosePayment(shop->catalogue()->payments.first());
            // The test writes no file at this path. This cart is drawn with the attached name and
            // is not sent, so it serves for the picture alone.
            cart->setReceipt(QStringLiteral("/tmp/voucher-yape.pdf"), QStringLiteral("voucher-yape.pdf"), std::nullopt);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_cart_delivery"),
                             {QStringLiteral("Dirección de entrega")});
            // Place refused: the line in the room kept over the total and the button.
            for (const char *language : {"es", "en"}) {
                // The language is set before the cart is opened and sent, so the refusal is worded
                // in the language of this round. Each round opens a new cart page over the first
                // one and pops it again, which leaves the first cart on top for the next round and
                // for the two pops after the loop.
                LocaleController::instance().setCode(QString::fromLatin1(language));
                const QSize own = window.frame()->size();
                window.frame()->resize(1200, 800);
                shop->openCart();
                auto *refused = qobject_cast<MarketplaceCartScreen *>(window.navigator()->currentPage());
                // Being a cart page isn't enough: the first cart is still on the stack and would
                // pass the cast if openCart() had pushed nothing. Comparing with it shows that
                // this is a new page, without the delivery and the receipt set above.
                QVERIFY(refused && refused != cart);
                refused->choosePayment(shop->catalogue()->payments.first());
                // Only a payment has been chosen on this page, and send() is expected to refuse
                // and to leave its message in error(). The picture below reads that message
                // through the pointer-like result, so it must be set by then.
                refused->send();
                // The refusal stands where the user looks after Place: scrolled to
                // the button, the line over it in view.
                auto *place = refused->findChild<QWidget *>(QStringLiteral("cartPlace"));
                QVERIFY(scrollIntoView(refused->scrollArea(), place,
                                       {place, refused->findChild<QWidget *>(QStringLiteral("cartError"))}));
                // The expected text is taken from the screen's own error instead of being written
                // out here, so the one check serves both languages.
                verifyPicture(window.save(QStringLiteral("marketplace_cart_refused_%1_1200x800").arg(QLatin1String(language)),
                                          {*refused->error()}),
                              QSize(1200, 800));
                window.navigator()->pop();
                window.frame()->resize(own);
            }
            LocaleController::instance().setCode(QStringLiteral("es"));
            // The stack is marketplace, shop, cart at this point. One pop takes off the cart and
            // the next takes off the shop, and the marketplace screen is on top again when its
            // settings are opened.
            window.navigator()->pop();
            window.navigator()->pop();
            screen->openSettings();
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_settings"),
                             {QStringLiteral("Aparecer en el Marketplace"), QStringLiteral("DELIVERY")});
        }
        {
            // The book is switched before the new window and its screen are made. The earlier
            // window has gone with its block, so no screen built for the shop's book is still
            // open.
            session.setActiveIssueToTrack(personalBook);
            Gallery::Window window;
            window.show(new QWidget);
            window.navigator()->push(new MarketplaceScreen(AppSession::api(), session));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("marketplace_no_location"), {QStringLiteral("Poner mi ubicación")}),
                          Gallery::kPhone);
            // The listing settings of a book without a place, not listed and
            // then listed: the warning comes in the room kept under the switch.
            window.frame()->resize(1200, 800);
            // A new settings page is made for each language, because the inner loop clicks the
            // switch on the page it has. Reusing that page would start the second language from
            // the listed state, and its click would turn the listing off.
            for (const char *language : {"es", "en"}) {
                LocaleController::instance().setCode(QString::fromLatin1(language));
                auto *settings = new MarketplaceSettingsScreen(AppSession::api(), session);
                window.navigator()->push(settings);
                // The order matters: the first pass takes the picture untouched, the second clicks
                // the switch once and takes the warning. That gives four files, from
                // marketplace_settings_unlisted_es_1200x800 to
                // marketplace_settings_warning_en_1200x800.
                for (const bool listed : {false, true}) {
                    if (listed)
                        settings->findChild<QAbstractButton *>(QStringLiteral("listedSwitch"))->click();
                    QTest::qWait(100);
                    verifyPicture(
                        window.save(QStringLiteral("marketplace_settings_%1_%2_1200x800")
                                        .arg(QLatin1String(listed ? "warning" : "unlisted"), QLatin1String(language)),
                                    {listed ? tr2("Falta poner dónde está tu tienda.", "Your shop has no location set yet.")
                                            : tr2("Aparecer en el Marketplace", "Appear in the Marketplace")}),
                        QSize(1200, 800));
                }
                window.navigator()->pop();
            }
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // The session and the backend address are shared by the whole process, while the server
        // ends with this function. Both are cleared here, so the next test doesn't start signed in
        // or pointed at a server that is gone.
        session.logout();
        config::setBackendBaseUrlForTests({});
    }

    // A customer's order thread as the shop sees it: the customer's words on
    // the left, the shop's answer and a photo on the right, over two days.
    void chatThread() {
        ServerFixture server;
        const auto shop = server.signUp(QStringLiteral("Bodega Sol"), QStringLiteral("PEN"));
        // Gives the shop a place and lists it before any order comes in. The token says who is
        // calling and the book id says which of the caller's books is meant; the calls below made
        // as the shop pass both.
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"latitude", -12.08}, {"longitude", -77.03}, {"listed", true}}, shop.token, shop.bookId);
        const qint64 water = server
                                 .call("POST", QStringLiteral("/api/products"),
                                       {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 50}},
                                       shop.token, shop.bookId)
                                 .json.value("id")
                                 .toInteger();
        // Keeps what follows the last slash of the link: one ending in /m/catalog/abc gives abc.
        // The order form below is posted to a path built from it.
        const QString catalogue = server.call("POST", QStringLiteral("/api/products/catalog-link"), {}, shop.token, shop.bookId)
                                      .json.value("url")
                                      .toString()
                                      .section('/', -1);
        // Sends the order as the customer, so without a token. The field name carries the
        // product's id: for product 5 it would be qty_5 with the value 2. Two at 3.50 come to 7,
        // the total given to the chat screen further down.
        const auto placed = server.upload(QStringLiteral("/m/catalog/%1/order").arg(catalogue),
                                          {{"qty_" + QByteArray::number(water), {}, "2", {}},
                                           {"name", {}, "Luz Paredes", {}}});
        // Cuts the address of the customer's order page out of the returned HTML. The first
        // section drops everything up to the first href=", the second keeps what stands before the
        // closing quote. This counts on the first link in the reply being the order's page.
        const QString page = QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section('"', 0, 0);
        // The reply is a web page for the customer, so the id is read from the database. The
        // newest row is the right one because this server has been given a single order.
        const qint64 order = server.server().context()->db().scalar("SELECT MAX(id) FROM customer_orders");
        const QString thread = QStringLiteral("/api/orders/%1/messages").arg(order);
        // The body is form-encoded by hand: a plus is a space, and letters outside ASCII are
        // written as their UTF-8 bytes, so %C3%A1 is á. Customers write through their page and the
        // shop through the API path in thread, and both end up in one conversation.
        server.callRaw("POST", page + "/messages", "body=Hola%2C+%C2%BFya+est%C3%A1+listo+mi+pedido%3F",
                       "application/x-www-form-urlencoded");
        server.call("POST", thread, {{"body", "Sí, pasa cuando quieras. Te guardamos el agua helada."}}, shop.token,
                    shop.bookId);
        QImage photo(480, 360, QImage::Format_RGB32);
        photo.fill(QColor(0x3b, 0x82, 0xc4));
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the image is saved as PNG below.
            QPainter p(&photo);
            p.fillRect(QRect(0, 240, 480, 120), QColor(0xe8, 0xd8, 0xb0));
            p.setBrush(QColor(0xf0, 0xf0, 0xf0));
            p.drawRoundedRect(QRect(170, 90, 140, 200), 30, 30);
        }
        QByteArray png;
        // The buffer writes straight into the byte array, so the PNG is made in memory and no file
        // is needed for the upload.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        // Text and photo go in one upload and count as one message. With the customer's question,
        // the shop's answer and the customer's thanks below, the thread has four messages, the
        // number the chat is waited for.
        server.upload(thread, {{"body", {}, "Así quedó tu pedido 👇", {}}, {"file", "pedido.png", png, "image/png"}},
                      shop.token, shop.bookId);
        // The reply isn't used. The call stands for the customer opening the order's page after
        // the shop has written and before answering.
        server.call("GET", page);
        server.callRaw("POST", page + "/messages", "body=%C2%A1Gracias%21+Voy+en+10+minutos.",
                       "application/x-www-form-urlencoded");
        QVERIFY(AppSession::signIn(server, shop.email, shop.password));
        AppSession::session().setActiveIssueToTrack(shop.bookId);
        // The photo in the thread is fetched by the image cache, which needs the address and the
        // sign-in headers. The headers are given as a function, so they are read from the session
        // when it is called and not fixed at this point.
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        {
            Gallery::Window window;
            window.show(new QWidget);
            // The order is filled in by hand with just the fields this thread's picture needs. The
            // id has to be the real one, since the messages are loaded from the server with it;
            // the name is the one the picture looks for.
            CustomerOrder o;
            o.id = order;
            o.customerName = QStringLiteral("Luz Paredes");
            o.total = 7_money;
            auto *chat = new ChatScreen(AppSession::api(), ChatScreen::orderThread(o, QStringLiteral("PEN")));
            window.navigator()->push(chat);
            awaitState([chat] { return chat->messages().size() == 4; }, 700);
            verifyAtEachSize(window, QStringLiteral("chat"), {QStringLiteral("Luz Paredes"), QStringLiteral("Hoy")});
        }
        // The shared cache stays after this test, so it is given an empty address and no header
        // function. Otherwise it would keep pointing at this test's server.
        ImageCache::shared().setBackend({}, {});
        AppSession::session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The seller's incoming orders in each state (waiting with a delivery and a
    // voucher, a product gone, confirmed with a receipt and unread messages,
    // delivered, turned down, a sale cancelled), in English, at each size and
    // scrolled; the filed view empty; the voucher and the receipt viewers.
    void incomingOrders() {
        ServerFixture server;
        ServerFixture::Account account;
        // This server is there for signing in and for the new book. The orders themselves come
        // from the script server below, which answers with fixed data, so states and dates are the
        // same on each run.
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Bodega Sol"), QStringLiteral("PEN")));
        QImage proof(360, 640, QImage::Format_RGB32);
        proof.fill(QColor(0x6d, 0x28, 0xd9));
        {
            // The block ends the painter before the image is saved. The amount drawn is the total
            // of the first order below, 19.50, so the voucher fits the order it belongs to.
            QPainter p(&proof);
            p.fillRect(QRect(30, 120, 300, 400), QColor(0xff, 0xff, 0xff));
            p.setPen(QColor(0x1f, 0x29, 0x37));
            QFont f = p.font();
            f.setPixelSize(34);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(30, 180, 300, 60), Qt::AlignCenter, QStringLiteral("S/ 19.50"));
            // The font is a copy of the painter's, so changing it has no effect on the drawing
            // until it is set again.
            f.setPixelSize(20);
            f.setBold(false);
            p.setFont(f);
            p.drawText(QRect(30, 260, 300, 40), Qt::AlignCenter, QStringLiteral("Yape a Bodega Sol"));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        proof.save(&buffer, "PNG");
        // The position of the orders matters as well as their content: the test later opens the
        // voucher of the one at index 0 and the receipt of the one at index 2. The sums agree, for
        // example 10.50 and 9 make the 19.50 of the first order, and "pending" is 2 because orders
        // 1 and 2 wait. That 2 is what the heading "To confirm · 2" shows.
        const std::string orders = R"({"archived":2,"pending":2,"items":[
          {"id":1,"status":"pending","customerName":"Carmen Torres Vega","customerPhone":"+51 987 654 321",
           "note":"Tocar el timbre del segundo piso, por favor.","paidWith":"Yape","voucherUrl":"/api/orders/1/voucher",
           "voucherName":"yape.png","total":19.5,"createdAt":"2026-03-05T15:20:00Z","fulfilment":"delivery",
           "deliveryAddress":"Av. Petit Thouars 2650, Lince","deliveryLat":-12.0951,"deliveryLng":-77.0283,
           "unreadMessages":1,"messageCount":1,
           "items":[{"name":"Agua San Mateo 2.5 L","quantity":3,"lineTotal":10.5},{"name":"Polo","variant":"Rojo · M","quantity":1,"lineTotal":9}]},
          {"id":2,"status":"pending","customerName":"Rosa Quispe","customerPhone":"987 654","total":12,
           "createdAt":"2026-03-05T14:05:00Z","items":[{"name":"Queso fresco","quantity":1,"lineTotal":12,"productExists":false}]},
          {"id":3,"status":"confirmed","customerName":"Luis Huamán","paidWith":"Plin","receiptUrl":"/api/orders/3/receipt",
           "total":32,"saleId":31,"createdAt":"2026-03-05T12:40:00Z","unreadMessages":2,"messageCount":5,
           "items":[{"name":"Arroz Costeño 5 kg","quantity":1,"lineTotal":24},{"name":"Aceite Primor 1 L","quantity":1,"lineTotal":8}]},
          {"id":4,"status":"confirmed","customerName":"María Paredes","total":8.5,"saleId":30,
           "createdAt":"2026-03-04T18:10:00Z","deliveredAt":"2026-03-04T19:02:00Z","fulfilment":"delivery",
           "deliveryAddress":"Jr. Junín 200, Miraflores","messageCount":3,
           "items":[{"name":"Pan francés","quantity":10,"lineTotal":3.5},{"name":"Leche Gloria","quantity":1,"lineTotal":5}]},
          {"id":5,"status":"cancelled","customerName":"Jorge Salas","total":15,"createdAt":"2026-03-04T11:00:00Z",
           "items":[{"name":"Gaseosa 1.5 L","quantity":3,"lineTotal":15}]},
          {"id":6,"status":"confirmed","customerName":"Ana Flores","total":6,"saleId":28,"saleCancelled":true,
           "createdAt":"2026-03-03T09:30:00Z","items":[{"name":"Huevos","quantity":12,"lineTotal":6}]}]})";
        ScriptServer script;
        QVERIFY(script.start());
        // One handler serves both views and tells them apart by the "archived" parameter: with it
        // the list is empty, without it the six orders come. The text is captured by value, so the
        // handler has its own copy to answer from for as long as it is registered.
        script.on("GET", "/api/orders", [orders](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.has_param("archived") ? R"({"archived":0,"pending":2,"items":[]})" : orders,
                            "application/json");
        });
        // The voucher and the receipt are served from the same bytes, so one drawn image is enough
        // for both viewers.
        const std::string image = png.toStdString();
        for (const char *path : {"/api/orders/1/voucher", "/api/orders/3/receipt"})
            script.on("GET", path, [image](const httplib::Request &, httplib::Response &res) {
                res.set_content(image, "image/png");
            });
        // Comes after the sign-in, because the accounts are on the other server and the script
        // answers only the three paths registered above. From here on the app's requests go to the
        // script.
        config::setBackendBaseUrlForTests(script.baseUrl());
        // The cache gets a folder of its own, so a picture kept from another run can't stand in
        // for the one served here. The folder is declared before the cache and is therefore
        // removed after the cache has been destroyed.
        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setBackend(script.baseUrl(), [] { return AppSession::session().authHeaders(); });
        ImageCache::setShared(&cache);
        LocaleController::instance().setCode(QStringLiteral("en"));
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new OrdersScreen(AppSession::api(), AppSession::session()), 400);
        };
        {
            Gallery::Window window(QSize(1200, 800));
            OrdersScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("orders_1200"),
                                      {QStringLiteral("Orders"), QStringLiteral("To confirm · 2"),
                                       QStringLiteral("Send to the rider"), QStringLiteral("See the receipt")}),
                          QSize(1200, 800));
            // The pictures that follow are again checked against 1200x800, so they count on this
            // call leaving the window at the size it was opened with.
            verifyAtEachSize(window, QStringLiteral("orders"), {QStringLiteral("Carmen Torres Vega")});
            // The maximum is read at this moment, after the list has loaded and been laid out. The
            // order that was turned down is the fifth of six, so the list is moved to its end to
            // bring it into the picture.
            screen->listBody()->scrollArea()->verticalScrollBar()->setValue(
                screen->listBody()->scrollArea()->verticalScrollBar()->maximum());
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("orders_1200_scrolled"), {QStringLiteral("Turned down")}),
                          QSize(1200, 800));
            screen->openVoucher(screen->visible().at(0));
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("orders_voucher_1200")), QSize(1200, 800));
            // The first viewer is closed before the receipt is opened, so that the next picture
            // shows one viewer and the search further down is for the receipt's own.
            if (auto *viewer = screen->findChild<OrderProofViewer *>())
                viewer->dismiss();
            screen->openReceipt(screen->visible().at(2));
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("orders_receipt_1200"), {QStringLiteral("Open outside the app")}),
                          QSize(1200, 800));
            if (auto *viewer = screen->findChild<OrderProofViewer *>())
                viewer->dismiss();
            // Changing the filter makes the screen load again, this time with the "archived"
            // parameter, and the script answers with no orders. The picture has to wait for that
            // answer, or it would show the list from before.
            screen->setFilter(OrderFilter::Archived);
            awaitState([screen] { return !screen->isLoading(); }, 200);
            verifyPicture(window.save(QStringLiteral("orders_filed_empty_1200"),
                                      {QStringLiteral("You have not filed any orders yet")}),
                          QSize(1200, 800));
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        {
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("orders_phone_es"), {QStringLiteral("Por confirmar · 2")}),
                          Gallery::kPhone);
        }
        // The cache is a local variable, so it is taken out of the shared place before the
        // function ends. Left there, the shared pointer would outlive the object it points to.
        // Both windows have closed with their blocks by now.
        ImageCache::setShared(nullptr);
        AppSession::session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // A shop's messages and its own purchases: customers' orders (one
    // unread), a quote's thread and purchases in other shops, in the
    // conversations list; the purchases in both views; and a purchase's
    // thread as the buyer sees it.
    void conversationsAndPurchases() {
        ServerFixture server;
        const auto me = server.signUp(QStringLiteral("Bodega Sol"), QStringLiteral("PEN"));
        // Gives a shop its place, lists it and returns the last part of its catalogue link, which
        // orders and purchases need. The shops share a longitude and differ a little in latitude:
        // -12.08 against -12.09 is a hundredth of a degree, about 1.1 km.
        auto listShop = [&](const ServerFixture::Account &shop, double lat) {
            server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"latitude", lat}, {"longitude", -77.03}, {"listed", true}},
                        shop.token, shop.bookId);
            return server.call("POST", QStringLiteral("/api/products/catalog-link"), {}, shop.token, shop.bookId)
                .json.value("url")
                .toString()
                .section('/', -1);
        };
        // Adds a product to the given shop and returns its id, or 0 if the reply has none. The
        // cost is half the price, and the stock of 40 covers each single line ordered below, the
        // largest being 30 loaves.
        auto product = [&](const ServerFixture::Account &shop, const char *name, double price) {
            return server
                .call("POST", QStringLiteral("/api/products"),
                      {{"name", name}, {"salePrice", price}, {"costPrice", price / 2}, {"stockQty", 40}}, shop.token,
                      shop.bookId)
                .json.value("id")
                .toInteger();
        };
        const qint64 water = product(me, "Agua mineral", 3.5);
        const qint64 rice = product(me, "Arroz extra 5 kg", 24);
        const QString myCatalogue = listShop(me, -12.08);
        // Remembered so that the check after the web orders can tell a new order from an old one.
        // COALESCE turns the null that MAX gives on an empty table into 0.
        const qint64 lastOrderBefore = server.server().context()->db().scalar("SELECT COALESCE(MAX(id), 0) FROM customer_orders");
        // Customers without the app order on the web page and write there.
        auto webOrder = [&](const char *name, qint64 item, int qty, const QByteArray &words) {
            // Places an order as a customer, finds the order's page in the returned HTML, writes
            // one message there and returns the order's id. The id is the highest in the table,
            // which is right because the orders are made one after another. The words have to be
            // form-encoded by the caller.
            const auto placed = server.upload(QStringLiteral("/m/catalog/%1/order").arg(myCatalogue),
                                              {{"qty_" + QByteArray::number(item), {}, QByteArray::number(qty), {}},
                                               {"name", {}, name, {}}});
            const QString page = QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section('"', 0, 0);
            server.callRaw("POST", page + "/messages", "body=" + words, "application/x-www-form-urlencoded");
            return server.server().context()->db().scalar("SELECT MAX(id) FROM customer_orders");
        };
        const qint64 jorge = webOrder("Jorge Ramírez", rice, 2, "Buenas%2C+%C2%BFhacen+factura%3F");
        // Jorge's order is confirmed, its thread read and then answered by the shop. Luz's order
        // below is neither read nor answered, so the two rows look different in the conversations
        // list.
        server.call("POST", QStringLiteral("/api/orders/%1/confirm").arg(jorge), {}, me.token, me.bookId);
        server.call("GET", QStringLiteral("/api/orders/%1/messages").arg(jorge), {}, me.token, me.bookId);
        server.call("POST", QStringLiteral("/api/orders/%1/messages").arg(jorge), {{"body", "Sí, con RUC."}}, me.token,
                    me.bookId);
        const qint64 luz = webOrder("Luz Paredes", water, 6, "Hola%2C+%C2%BFya+est%C3%A1+listo+mi+pedido%3F");
        // webOrder() returns the highest id even if its form was not accepted. An id above the one
        // remembered earlier shows that orders really were added.
        QVERIFY(luz > lastOrderBefore);
        // A quote whose customer writes on its public page.
        const QJsonObject q{{"name", "Boda Díaz–Ramos"},       {"serviceLabel", "Boda"},
                            {"kind", "service"},               {"chargeExpenses", false},
                            {"serviceAmount", 1850},           {"currency", "PEN"},
                            {"exchangeRate", 1},               {"serviceMarginPct", QJsonValue()},
                            {"occurredAt", "2025-03-05"},      {"customerName", "Rosa Díaz"},
                            {"paymentInstalments", QJsonArray{}}, {"items", QJsonArray{}}};
        // The quote is a flat service of 1850 without items or instalments, as only its thread is
        // wanted. Its id is needed for the preview call below, which returns the public address.
        const qint64 quote = server.call("POST", QStringLiteral("/api/budgets"), q, me.token, me.bookId).json.value("id").toInteger();
        // Keeps everything after the first /m/ and so drops the host; the post below puts /m/ in
        // front again. Unlike the catalogue link, the rest is kept whole, even if it has more than
        // one part.
        const QString quotePage = server.call("POST", QStringLiteral("/api/budgets/%1/preview").arg(quote), {}, me.token, me.bookId)
                                      .json.value("publicUrl")
                                      .toString()
                                      .section(QStringLiteral("/m/"), 1);
        server.callRaw("POST", "/m/" + quotePage + "/messages", "body=%C2%BFIncluye+el+sonido%3F",
                       "application/x-www-form-urlencoded");
        // Purchases of the shop in two other shops.
        const auto bakery = server.signUp(QStringLiteral("Panadería Santa Rosa"), QStringLiteral("PEN"));
        const auto florist = server.signUp(QStringLiteral("Florería Lima"), QStringLiteral("PEN"));
        const qint64 bread = product(bakery, "Pan de yema", 0.5);
        const qint64 cake = product(bakery, "Torta de chocolate", 45);
        const qint64 roses = product(florist, "Ramo de rosas", 60);
        const QString bakeryCatalogue = listShop(bakery, -12.081);
        const QString floristCatalogue = listShop(florist, -12.09);
        // Switched on before the flowers are bought, since that purchase asks for delivery. The
        // bakery is left without it, and its purchases are all picked up.
        server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"delivers", true}}, florist.token, florist.bookId);
        // Buys in another shop as the signed-up user, from the user's own book. The address and
        // its position are added for a delivery only. The id returned serves both sides: the buyer
        // uses it under /api/purchases and the seller under /api/orders.
        auto buy = [&](const QString &catalogue, const QJsonArray &items, bool delivery) {
            QJsonObject body{{"token", catalogue}, {"items", items}, {"fulfilment", delivery ? "delivery" : "pickup"}};
            if (delivery) {
                body.insert("deliveryAddress", "Av. Petit Thouars 2650, Lince");
                body.insert("lat", -12.0951);
                body.insert("lng", -77.0283);
            }
            return server.call("POST", QStringLiteral("/api/purchases"), body, me.token, me.bookId).json.value("id").toInteger();
        };
        auto line = [](qint64 id, int qty) { return QJsonObject{{"productId", id}, {"quantity", qty}}; };
        // The seller turns this one down and the buyer then files it, so it is the one row in the
        // filed view. No message is written on it, which keeps it out of the count of
        // conversations below.
        const qint64 filed = buy(bakeryCatalogue, {line(bread, 10)}, false);
        server.call("POST", QStringLiteral("/api/orders/%1/cancel").arg(filed), {}, bakery.token, bakery.bookId);
        server.call("POST", QStringLiteral("/api/purchases/%1/archive").arg(filed), {{"archived", true}}, me.token, me.bookId);
        // Turned down as well but not filed, so it stays in the main view and gives the state
        // "Rechazado" that the picture looks for. It has no messages either.
        const qint64 turnedDown = buy(bakeryCatalogue, {line(cake, 1)}, false);
        server.call("POST", QStringLiteral("/api/orders/%1/cancel").arg(turnedDown), {}, bakery.token, bakery.bookId);
        const qint64 flowers = buy(floristCatalogue, {line(roses, 2)}, true);
        server.call("POST", QStringLiteral("/api/orders/%1/confirm").arg(flowers), {}, florist.token, florist.bookId);
        server.call("POST", QStringLiteral("/api/purchases/%1/messages").arg(flowers), {{"body", "¿Pueden entregar antes de las 6?"}},
                    me.token, me.bookId);
        server.call("POST", QStringLiteral("/api/orders/%1/messages").arg(flowers), {{"body", "Sí, salen a las 4."}},
                    florist.token, florist.bookId);
        // Thirty loaves at 0.50 and one cake at 45 make 60. The thread gets one message from the
        // buyer and two from the baker, three in all, the number the chat at the end is waited
        // for.
        const qint64 bag = buy(bakeryCatalogue, {line(bread, 30), line(cake, 1)}, false);
        const QString bagThread = QStringLiteral("/api/purchases/%1/messages").arg(bag);
        server.call("POST", bagThread, {{"body", "Hola, ¿la torta puede decir «Feliz día»?"}}, me.token, me.bookId);
        const QString bakerThread = QStringLiteral("/api/orders/%1/messages").arg(bag);
        server.call("POST", bakerThread, {{"body", "¡Claro! Sin costo extra."}}, bakery.token, bakery.bookId);
        server.call("POST", bakerThread, {{"body", "Estará lista a las 11 para recoger."}}, bakery.token, bakery.bookId);

        // The app signs in after all the calls above, so each screen finds the finished data at
        // its first load and doesn't have to be refreshed.
        QVERIFY(AppSession::signIn(server, me.email, me.password));
        AppSession::session().setActiveIssueToTrack(me.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *list = new ConversationsScreen(AppSession::api(), QStringLiteral("PEN"));
            window.navigator()->push(list);
            // Five threads have messages: the web orders of Jorge and Luz, the quote, the flowers
            // and the bakery order still open. Waiting for the number as well as for the end of
            // loading keeps a half-filled list out of the picture.
            awaitState([list] { return !list->isLoading() && list->conversations().size() == 5; }, 100);
            verifyAtEachSize(window, QStringLiteral("conversations"),
                             {QStringLiteral("Mensajes"), QStringLiteral("Luz Paredes"), QStringLiteral("Rosa Díaz"),
                              QStringLiteral("Panadería Santa Rosa")});
        }
        {
            Gallery::Window window;
            auto *purchases = pushLoaded(window, new PurchasesScreen(AppSession::api()));
            verifyAtEachSize(window, QStringLiteral("purchases"),
                             {QStringLiteral("Mis compras"), QStringLiteral("Florería Lima"), QStringLiteral("Rechazado"),
                              QStringLiteral("Escribir al vendedor")});
            // Goes to the filed purchases, and the same call further down goes back. The way back
            // is needed because the purchase whose chat is opened next isn't filed and has to be
            // found in the main view.
            purchases->switchView();
            awaitState([purchases] { return !purchases->isLoading(); }, 100);
            verifyAtEachSize(window, QStringLiteral("purchases_filed"),
                             {QStringLiteral("Archivadas"), QStringLiteral("Desarchivar")});
            purchases->switchView();
            awaitState([purchases] { return !purchases->isLoading(); });
            // Found by its id, since the bakery has three purchases here and the shop's name
            // wouldn't tell them apart. The chat is opened from the screen's own copy of the
            // purchase, as a tap on the row would have it.
            Purchase open;
            for (const Purchase &p : purchases->purchases())
                if (p.id == bag)
                    open = p;
            purchases->openChat(open);
            auto *chat = qobject_cast<ChatScreen *>(window.navigator()->currentPage());
            QVERIFY(chat);
            awaitState([chat] { return chat->messages().size() == 3; }, 300);
            verifyAtEachSize(window, QStringLiteral("chat_purchase"),
                             {QStringLiteral("Panadería Santa Rosa"), QStringLiteral("¡Claro! Sin costo extra.")});
        }
        AppSession::session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The products screen empty, on a phone and in two columns on wider
    // windows, and the product editor for a new product and for one sold by the pack.
    void products() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // Asked before any products screen is made. The server has the assistant switched on, and
        // the editor's "Redactar con IA" is expected in a picture below, so the app has to know
        // about it by then.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
                }).has_value());
        // Product photos come from the backend, as the shell wires them at start.
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new ProductsScreen(AppSession::api(), AppSession::session()), 600);
        };
        {
            // Taken before the products are added. The window closes with its block, and the ones
            // below make new screens that load the filled list.
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("products_empty"),
                                      {QStringLiteral("Aún no hay productos"), QStringLiteral("Nuevo producto")}),
                          Gallery::kPhone);
        }
        // A null sku means that none is sent, and a picture of 0 means that no photo is uploaded.
        // Other pictures are a colour with its alpha in the top byte, so even black would not be
        // mistaken for 0.
        struct Item {
            const char *name;
            double price;
            int stock;
            const char *sku;
            QRgb picture;
        };
        // The rows cover cases the layout has to bear: one without stock for "Sin stock", a very
        // long name, a stock of 999, accented letters, and products with and without a code or a
        // photo.
        const QList<Item> items{{"Agua de mesa sin gas 625 ml", 2.5, 48, "AG-625", 0xff2f80ed},
                                {"Galletas de vainilla 6 x 40 g", 4.2, 0, nullptr, 0xfff2994a},
                                {"Leche evaporada entera 400 g", 3.9, 120, "LE-400", 0},
                                {"Arroz extra 5 kg", 21.9, 7, nullptr, 0},
                                {"Aceite vegetal de girasol, botella familiar con asa de un litro", 11.5, 15, "AC-1L", 0xffe2b93b},
                                {"Café tostado en grano", 32, 3, nullptr, 0xff6d4c41},
                                {"Delivery a domicilio", 5, 999, nullptr, 0},
                                {"Jabón de tocador", 1.8, 60, nullptr, 0},
                                {"Ñoquis frescos", 9.5, 4, nullptr, 0}};
        for (const Item &item : items) {
            // The cost is derived as 70 percent of the price, so 10 would give 7. Names are read
            // as UTF-8 because some have accents, while the codes are plain ASCII.
            QJsonObject body{{QStringLiteral("name"), QString::fromUtf8(item.name)}, {QStringLiteral("salePrice"), item.price},
                             {QStringLiteral("costPrice"), item.price * 0.7}, {QStringLiteral("stockQty"), item.stock}};
            if (item.sku)
                body.insert(QStringLiteral("sku"), QString::fromLatin1(item.sku));
            const qint64 id = server.call("POST", QStringLiteral("/api/products"), body, account.token, account.bookId)
                                  .json.value(QStringLiteral("id"))
                                  .toInteger();
            // Skips the upload only; the product itself has been added by now. The upload needs
            // the id from that reply, which is why the two can't change places.
            if (!item.picture)
                continue;
            QImage photo(160, 160, QImage::Format_RGB32);
            photo.fill(QColor::fromRgb(item.picture));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "PNG");
            server.upload(QStringLiteral("/api/products/%1/image").arg(id), {{"image", "photo.png", png, "image/png"}},
                          account.token, account.bookId);
        }
        {
            Gallery::Window window;
            ProductsScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("products_phone"),
                                      {QStringLiteral("Productos"), QStringLiteral("Buscar por nombre, código o barras"),
                                       QStringLiteral("Sin stock"), QStringLiteral("Nuevo producto")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("products"), {QStringLiteral("Productos"), QStringLiteral("Sin stock")});
            // Without an argument the editor opens for a new product. With a product, as further
            // down, it opens for changing that one.
            screen->openEditor();
            verifyPicture(window.save(QStringLiteral("product_editor_new"),
                                      {QStringLiteral("Nuevo producto"), QStringLiteral("Redactar con IA"),
                                       QStringLiteral("Nombre del producto"), QStringLiteral("Precio de venta")}),
                          Gallery::kPhone);
            // The editor is popped after this, so that the list is on top again when the second
            // editor is opened over it.
            verifyAtEachSize(window, QStringLiteral("product_editor_new"), {QStringLiteral("Nuevo producto")});
            window.navigator()->pop();
            // A copy of the first product in the list, changed here and not saved, so the server's
            // product stays as it was. Twelve for 27 is 2.25 apiece. The list must have at least
            // one product, which the loop above has seen to.
            Product pack = screen->products().first();
            pack.packSize = 12;
            pack.packTotal = 27_money;
            pack.packLabel = QStringLiteral("Paquete");
            pack.category = QStringLiteral("Bebidas");
            screen->openEditor(pack);
            verifyPicture(window.save(QStringLiteral("product_editor_edit"),
                                      {QStringLiteral("Editar producto"), QStringLiteral("También se vende por caja")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("product_editor_edit"), {QStringLiteral("Editar producto")});
            window.navigator()->pop();
        }
        {
            // Set before the screen is made, so it is built in English from the start. It goes
            // back to Spanish before the block ends, for what runs after it.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(Gallery::kDesktop);
            open(window);
            verifyPicture(window.save(QStringLiteral("products_desktop_en"),
                                      {QStringLiteral("Products"), QStringLiteral("Out of stock"), QStringLiteral("New product")}),
                          Gallery::kDesktop);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The assistant's price list: its question form, rows arriving from a
    // paced stream, and the error that stops the stream above the add button.
    void catalogueAi() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        // The pause between the lines gives the test time to take a picture while rows are still
        // coming: it acts at the third row, and the stream breaks off after the fifth. Without a
        // pause the stream could be over before the first look.
        options.catalogueLinePacingMs = 250;
        options.catalogueFaults.errorAfterItems = 5;
        // The server sends this sentence and the screen shows it as it came, so the same words are
        // expected in the picture of the error below.
        options.catalogueFaults.errorText = QStringLiteral("El asistente se quedó sin tiempo.");
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Ferretería El Perno"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            // A QPointer turns null when the screen is deleted, whereas a plain pointer would go
            // on pointing at freed memory.
            QPointer<CatalogueAiScreen> screen = new CatalogueAiScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            screen->findChild<QLineEdit *>(QStringLiteral("businessType"))->setText(QStringLiteral("ferretería"));
            screen->findChild<QPlainTextEdit *>(QStringLiteral("brief"))->setPlainText(QStringLiteral("sin pinturas"));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("catalogue_ai_form"),
                                      {QStringLiteral("Llenar la lista de precios"), QStringLiteral("¿Qué vende la tienda?"),
                                       QStringLiteral("Proponer la lista")}),
                          Gallery::kPhone);
            // The next pictures are checked against the phone's size, so they count on this call
            // putting the window back to it.
            verifyAtEachSize(window, QStringLiteral("catalogue_ai_form"), {QStringLiteral("Cuántos artículos")});
            screen->propose();
            // rows() can be null at first, so it is tested before its size. Three is below the
            // five after which the stream fails, so the picture shows a list still growing. The
            // check is for at least three, as more than one row may come between two looks.
            QVERIFY(QTest::qWaitFor([&] { return screen->rows() && screen->rows()->size() >= 3; }, 10000));
            verifyPicture(window.save(QStringLiteral("catalogue_ai_arriving"), {QStringLiteral("Revisa la lista")}),
                          Gallery::kPhone);
            // The stream ends here through its error, not by completing. The five rows that came
            // before it are kept, and the button offers to add just those.
            QVERIFY(QTest::qWaitFor([&] { return !screen->isStreaming(); }, 10000));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("catalogue_ai_error"),
                                      {QStringLiteral("El asistente se quedó sin tiempo."), QStringLiteral("Agregar 5 productos")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("en"));
            verifyAtEachSize(window, QStringLiteral("catalogue_ai_error_en"),
                             {QStringLiteral("Review the list"), QStringLiteral("Add 5 products")});
            // The broken-off list's box and Add, and the form with no business
            // named, its refusal over "Propose the list", in the room kept.
            const QSize own = window.frame()->size();
            window.frame()->resize(1200, 800);
            // Each round takes the broken-off list first and then pushes a fresh form over it. The
            // pop at the end of the round removes that form, so the second language finds the same
            // list with its five rows underneath.
            for (const char *language : {"es", "en"}) {
                LocaleController::instance().setCode(QString::fromLatin1(language));
                QApplication::processEvents();
                verifyPicture(window.save(QStringLiteral("catalogue_ai_error_%1_1200x800").arg(QLatin1String(language)),
                                          {tr2("Agregar 5 productos", "Add 5 products")}),
                              QSize(1200, 800));
                auto *form = new CatalogueAiScreen(AppSession::api(), AppSession::session());
                window.navigator()->push(form);
                QTest::qWait(100);
                verifyPicture(window.save(QStringLiteral("catalogue_ai_form_%1_1200x800").arg(QLatin1String(language)),
                                          {tr2("Proponer la lista", "Propose the list")}),
                              QSize(1200, 800));
                // Emptied explicitly, so the refusal comes whatever the field held when the form
                // opened. propose() then has no business to ask about and is expected to leave its
                // message in error(), which the picture reads back in the current language.
                form->findChild<QLineEdit *>(QStringLiteral("businessType"))->clear();
                form->propose();
                QTest::qWait(100);
                verifyPicture(window.save(QStringLiteral("catalogue_ai_refused_%1_1200x800").arg(QLatin1String(language)),
                                          {*form->error()}),
                              QSize(1200, 800));
                window.navigator()->pop();
            }
            window.frame()->resize(own);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The invoices inbox before any mail: on a server that takes no mail, and
    // before the address is made.
    void inboxBeforeMail() {
        {
            // The block ends this server before the second one starts. The window is declared
            // after the server, so it is destroyed first and its screen doesn't outlive the
            // backend it loads from.
            ServerFixture server;
            const auto account = server.signUp(QStringLiteral("Bodega Rosita"), QStringLiteral("PEN"));
            QVERIFY(AppSession::signIn(server, account.email, account.password));
            ApiService::instance().session().setActiveIssueToTrack(account.bookId);
            Gallery::Window window;
            openInbox(window);
            verifyPicture(window.save(QStringLiteral("inbox_no_domain"), {QStringLiteral("Aún no está disponible")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_no_domain"));
        }
        // This server has a mail domain, but the test doesn't ask for an address, so the inbox
        // offers to make one. inbox() makes that call and goes on from there.
        ServerFixture server(mailServerOptions());
        const auto account = server.signUp(QStringLiteral("Bodega Rosita"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        {
            Gallery::Window window;
            openInbox(window);
            verifyPicture(window.save(QStringLiteral("inbox_no_address"),
                                      {QStringLiteral("Recibe tus facturas por correo"), QStringLiteral("Crear mi dirección")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_no_address"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The invoices inbox with invoices waiting and dealt with (a PDF, a
    // picture, one in dollars, one without an amount); the check sheet with
    // its currency note. Apart from the inbox before mail: the two together
    // ran past QtTest's time limit on a busy machine.
    void inbox() {
        ServerFixture server(mailServerOptions());
        const auto account = server.signUp(QStringLiteral("Bodega Rosita"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        // Several checks below can return early. The guard clears the shared cache on those ways
        // out too, and being declared after the server it runs while the server still exists.
        auto resetPictures = qScopeGuard([] { ImageCache::shared().setBackend({}, {}); });
        // Has to come before the mails, since drop() writes this address into their To line.
        const QString address = server.call("POST", QStringLiteral("/api/inbox/address"), {}, account.token, account.bookId)
                                    .json.value(QStringLiteral("address"))
                                    .toString();
        // Writes one mail by hand into the folder the server takes mail from. Without a file name
        // it is a plain text mail. With one it has two parts, the text and then the file in
        // base64, divided by the boundary b. Lines end in CRLF and an empty line parts the headers
        // from the body, as the mail format asks.
        auto drop = [&](const QString &name, const QByteArray &from, const QByteArray &subject, const QString &text,
                        const QByteArray &fileName = {}, const QByteArray &type = {}, const QByteArray &bytes = {}) {
            QByteArray m = "From: " + from + "\r\nTo: " + address.toUtf8() + "\r\nSubject: " + subject + "\r\n";
            if (fileName.isEmpty())
                m += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text.toUtf8() + "\r\n";
            else
                m += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                     text.toUtf8() + "\r\n--b\r\nContent-Type: " + type + "\r\nContent-Disposition: attachment; filename=\"" +
                     fileName + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + bytes.toBase64() + "\r\n--b--\r\n";
            // The file is closed when the lambda returns, so the mail is complete on disk before
            // the intake runs. The QVERIFY below leaves the lambda alone and not the test, but the
            // failure is recorded.
            QFile f(server.dataDir() + QStringLiteral("/inbound/") + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m);
        };
        drop(QStringLiteral("1.eml"), "Luz del Sur <recibos@luzdelsur.example>", "Recibo de luz diciembre",
             QStringLiteral("Total a pagar: S/ 186.40\nVence el 28."));
        drop(QStringLiteral("2.eml"), "Distribuidora Norte <ventas@dnorte.example>", "Fw: Factura F001-2231",
             QStringLiteral("Te reenvío la factura de las bebidas."), "F001-2231.pdf", "application/pdf",
             pdfOf({QStringLiteral("DISTRIBUIDORA NORTE SAC"), QStringLiteral("FACTURA ELECTRONICA F001-2231"),
                    QStringLiteral("GASEOSAS 24 UND        96.00"), QStringLiteral("TOTAL A PAGAR S/      96.00")}));
        drop(QStringLiteral("3.eml"), "billing@cloudhost.example", "Your invoice", QStringLiteral("Amount due: USD 120.00"));
        drop(QStringLiteral("4.eml"), "Panadería Sol <pedidos@pansol.example>", "Pedido de la semana",
             QStringLiteral("Adjunto la foto de la boleta."), "boleta.png", "image/png",
             pngOf(receiptImage({QStringLiteral("PANADERIA SOL"), QStringLiteral("PAN FRANCES 40 UND"),
                                 QStringLiteral("TOTAL S/ 24.00")})));
        drop(QStringLiteral("5.eml"), "ofertas@tienda.example", "Ofertas de temporada", QStringLiteral("Mira lo nuevo."));
        drop(QStringLiteral("6.eml"), "Agua Pura <cobros@aguapura.example>", "Bidones noviembre",
             QStringLiteral("Total a pagar S/ 40.00"));
        // All six have to be taken, as the counts below build on it: six documents, two of them
        // dealt with, four waiting.
        QCOMPARE(server.takeInboundMail(), 6);
        const ServerFixture::Answer listed = server.call("GET", QStringLiteral("/api/inbox"), {}, account.token, account.bookId);
        QCOMPARE(listed.status, 200);
        const QJsonArray documents = listed.json.value(QStringLiteral("documents")).toArray();
        QCOMPARE(documents.size(), 6);
        // The ids are looked up by subject, so the test doesn't depend on the order in which the
        // server lists the documents. The subjects have to match those of the mails above letter
        // for letter.
        qint64 offers = 0, water = 0, dollars = 0;
        for (const QJsonValue &d : documents) {
            const QString subject = d.toObject().value(QStringLiteral("subject")).toString();
            const qint64 id = d.toObject().value(QStringLiteral("id")).toInteger();
            if (subject == u"Ofertas de temporada")
                offers = id;
            else if (subject == u"Bidones noviembre")
                water = id;
            else if (subject == u"Your invoice")
                dollars = id;
        }
        // One mail is rejected and one accepted. That takes two of the six out of the waiting list
        // and leaves the four that the heading counts, and it fills the "Ya revisadas" part with
        // one of each kind.
        server.call("POST", QStringLiteral("/api/inbox/%1/reject").arg(offers), {}, account.token, account.bookId);
        // The amount of 40 is the total named in the mail. It is booked as an expense, the way the
        // check sheet would register it.
        server.call("POST", QStringLiteral("/api/inbox/%1/accept").arg(water),
                    {{QStringLiteral("type"), QStringLiteral("expense")}, {QStringLiteral("amount"), 40},
                     {QStringLiteral("description"), QStringLiteral("Bidones")}},
                    account.token, account.bookId);
        {
            Gallery::Window window;
            InboxScreen *screen = openInbox(window);
            verifyPicture(window.save(QStringLiteral("inbox_waiting"),
                                      {QStringLiteral("4 facturas esperando"), QStringLiteral("Tu dirección para facturas")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_waiting"));
            // The invoices dealt with stand below the waiting ones, so the list is moved to its
            // end for their picture. It goes back to the top before the sheet is opened.
            QScrollBar *scroll = screen->listBody()->scrollArea()->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            verifyPicture(window.save(QStringLiteral("inbox_settled"), {QStringLiteral("Ya revisadas")}), Gallery::kPhone);
            scroll->setValue(0);
            InboxDocument inDollars;
            // inbox() answers a copy: a loop over a member of it would read it once it is gone.
            const std::optional<Inbox> inbox = screen->inbox();
            // The optional is empty while no inbox has been loaded, and the loop below reads
            // through it.
            QVERIFY(inbox);
            for (const InboxDocument &d : inbox->documents)
                if (d.id == dollars)
                    inDollars = d;
            // The invoice is in dollars and the book in soles. That difference is what brings up
            // the sheet's currency note, so one of the other waiting invoices would not do here.
            InboxAcceptSheet::show(screen, inDollars, QStringLiteral("PEN"), screen, {});
            verifyPicture(window.save(QStringLiteral("inbox_accept_sheet"),
                                      {QStringLiteral("Revisa antes de registrar"), QStringLiteral("Registrar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_accept_sheet"));
        }
        {
            // As a laptop's window shows it.
            const QSize laptop(1200, 800);
            Gallery::Window window(laptop);
            InboxScreen *screen = openInbox(window);
            verifyPicture(window.save(QStringLiteral("inbox_waiting_laptop"), {QStringLiteral("4 facturas esperando")}), laptop);
            // Chained straight from the copy that inbox() returns: temporaries live until the end
            // of the whole statement, so the first invoice is still there while show() runs. It
            // needs at least one waiting invoice, and four are left.
            InboxAcceptSheet::show(screen, screen->inbox()->pending().first(), QStringLiteral("PEN"), screen, {});
            verifyPicture(window.save(QStringLiteral("inbox_accept_sheet_laptop"), {QStringLiteral("Revisa antes de registrar")}),
                          laptop);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

TARVIK_TEST_MAIN_SHARDED(TestGalleryMarket)
#include "tst_gallery_market.moc"
