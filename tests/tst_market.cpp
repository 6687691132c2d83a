// The marketplace screens against the stand-in server (and, where the exact
// request matters, a scripted one): the nearby search and its radius, the
// cards in one or two columns, the map sheet's links, the shop page's cart
// rules and the listing settings.
#include "support/app_session.h"
#include "support/failed_check.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "models/decimal_text.h"
#include "platform/url_opener.h"
#include "screens/market/marketplace_screen.h"
#include "screens/market/marketplace_settings_screen.h"
#include "screens/market/market_routes.h"
#include "screens/market/marketplace_shop_screen.h"
#include "screens/market/shop_map_sheet.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/switch.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/motion.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/snack_bar.h"
#include "ui/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

namespace {

// The point that init() gives the owner's book before each test. Its digits reappear as text in
// the expected search parameters and map links, so a change here means changing those strings too.
constexpr double kLat = -12.0867;
constexpr double kLng = -77.0347;

QByteArray shopsJson(int count) {
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"name", QStringLiteral("Tienda %1").arg(i)},
                                 {"km", 0.1 * (i + 1)},
                                 {"url", QStringLiteral("/m/catalog/tok%1").arg(i)},
                                 {"products", i},
                                 {"currency", "PEN"},
                                 {"initials", "T"},
                                 {"matches", QJsonArray()}});
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    ScriptServer script;
    // The address in force before the script took over. The initialiser list reads it before the
    // constructor body replaces it.
    QString before;
    // The route is set and the server started before the client is pointed at it, so the first
    // request already finds its answer. Create this before the screen under test, whose opening
    // search would otherwise go to the real fixture.
    explicit Scripted(int shops = 2) : before(config::backendBaseUrl()) {
        script.on("GET", "/m/search", ScriptServer::reply(200, shopsJson(shops).toStdString()));
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // The address goes back while the script is still alive, because members are destroyed only
    // after this body has run.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // Keeps only the search requests, in the order they are listed by the script, so the counts in
    // the tests are not upset by other requests a screen may send.
    QList<ScriptServer::Seen> searches() const {
        QList<ScriptServer::Seen> out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.path == "/m/search")
                out.append(s);
        return out;
    }
};

// The marketplace screen in a window, already loaded when the constructor returns. Tests can
// therefore compare the first search's results at once, and need QTRY only for what they trigger
// later.
struct Host : ScreenHost<MarketplaceScreen> {
    explicit Host(QSize size = Gallery::kPhone)
        : ScreenHost(new MarketplaceScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    // Counts a card only if it would show with the screen. isVisibleTo() leaves aside whether the
    // window itself is shown, while cards hidden inside the screen are left out.
    QList<Card *> cards() const {
        QList<Card *> out;
        for (Card *c : screen->findChildren<Card *>(QStringLiteral("shopCard")))
            if (c->isVisibleTo(screen))
                out.append(c);
        return out;
    }
    // Types over the old words and presses Return, as a user would. Selecting everything first
    // makes the first key replace the previous text. It does not wait for the answer, so callers
    // poll the number of searches.
    void search(const QString &text) {
        auto *edit = screen->findChild<SearchSortBar *>(QStringLiteral("marketSearch"))->edit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// The links handed to the launcher that initTestCase() installs. The list is a single static one
// that outlives each test and data row, so a test that counts links clears it just before its
// click.
QList<QUrl> &opened() {
    static QList<QUrl> urls;
    return urls;
}

// Looks through the whole window rather than only under root, since a toast need not be a child of
// the sheet that caused it. With no visible toast it returns an empty string.
QString snackText(QWidget *root) {
    for (Toast *t : root->window()->findChildren<Toast *>())
        if (t->isVisible())
            return t->message();
    return {};
}

// An item at a fixed price of 2. Its stock is given apart from the variants' stocks and is not
// summed from them, so a test can make the two agree or differ.
MarketplaceItem item(qint64 id, qint64 stock, QList<MarketplaceVariant> variants = {}) {
    MarketplaceItem i;
    i.id = id;
    i.name = QStringLiteral("Item %1").arg(id);
    i.price = 2_money;
    i.stock = stock;
    i.variants = variants;
    return i;
}

} // namespace

class MarketTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The account the client is signed in with. Its token and book id also let a test change the
    // book directly on the server, past the client.
    ServerFixture::Account m_owner;

    // Changes the book on the fixture server, then has the client fetch its books again and select
    // this one, since the client would otherwise go on with its old copy. A JSON null in the body
    // is how a test takes a coordinate away. The refresh uses the client's current address, so
    // call this before a scripted server takes over.
    void placeBook(const QJsonObject &body) {
        m_server->call("PATCH", QStringLiteral("/api/issue-to-track"), body, m_owner.token, m_owner.bookId);
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        AppSession::session().setActiveIssueToTrack(m_owner.bookId);
    }

private slots:
    // Runs once, with isolation set up before anyone signs in. English is fixed here because many
    // checks compare whole texts; a test that switches language has to switch back.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Bodega"));
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        // Stands in for the desktop: links are recorded, not opened. A link containing "refuse" is
        // reported as not taken, so a test picks the failure simply by naming its shop that way.
        UrlOpener::setLauncher([](const QUrl &url) {
            opened().append(url);
            return !url.toString().contains(QStringLiteral("refuse"));
        });
    }
    // Replaces the recording launcher with an empty one once the last test is done.
    void cleanupTestCase() { UrlOpener::setLauncher({}); }
    // Qt Test runs this before every test function and again before every data row. It puts back
    // the location that an earlier test may have cleared, so no test depends on the order they run
    // in.
    void init() { placeBook({{"latitude", kLat}, {"longitude", kLng}}); }

    // The search is public and exact: no session headers, the radius with a
    // point, words sent as typed and none for a blank field.
    void searchSendsThePublicRequest() {
        Scripted scripted;
        Host host;
        // The host waited for its load, so a plain comparison is enough: opening the screen sends
        // one search, not two.
        QCOMPARE(scripted.searches().size(), 1);
        const ScriptServer::Seen first = scripted.searches().first();
        QVERIFY(!first.hasHeader("Authorization"));
        QVERIFY(!first.hasHeader("X-Issue-To-Track-Id"));
        // The default radius is 5 and travels with one decimal, so the text is compared and "5"
        // would not do.
        QCOMPARE(first.param("km"), QStringLiteral("5.0"));
        QCOMPARE(first.param("lat"), QStringLiteral("-12.0867"));
        QCOMPARE(first.param("lng"), QStringLiteral("-77.0347"));
        // Looks the key up in the parameters, because the rule is that q is left out altogether,
        // which an empty value would break.
        QVERIFY(first.params.find("q") == first.params.end());
        // The ampersand tests the encoding: sent raw, it would end the parameter, and the server
        // would read only the part before it as the words.
        host.search(QStringLiteral("pan & agua"));
        QTRY_COMPARE(scripted.searches().size(), 2);
        QCOMPARE(scripted.searches().last().param("q"), QStringLiteral("pan & agua"));
        // Three spaces still cause a new search, the third, but it carries no words, just like the
        // opening one.
        host.search(QStringLiteral("   "));
        QTRY_COMPARE(scripted.searches().size(), 3);
        const ScriptServer::Seen blank = scripted.searches().last();
        QVERIFY(blank.params.find("q") == blank.params.end());
    }

    // A book with a latitude but no longitude gets the prompt, and nothing is sent.
    void halfALocationSendsNothing() {
        // This comes before the scripted server because the refresh inside placeBook() must reach
        // the fixture; the script has an answer only for the search.
        placeBook({{"latitude", kLat}, {"longitude", QJsonValue::Null}});
        Scripted scripted;
        Host host;
        QCOMPARE(scripted.searches().size(), 0);
        // Half a point counts as no origin at all; the latitude alone is not kept.
        QVERIFY(!host.screen->origin());
        auto *locate = host.screen->findChild<Button *>(QStringLiteral("marketSetLocation"));
        QVERIFY(locate && locate->isVisibleTo(host.screen));
    }

    // Each row gives the typed text, the radius in force afterwards and whether the dialog closes.
    // The radius starts at 5, so 5 in the second column means the entry changed nothing.
    void radiusDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("closes");
        QTest::newRow("half a km") << "0.5" << 1.0 << true;
        QTest::newRow("past the limit") << "800" << 500.0 << true;
        QTest::newRow("a fraction") << "7.5" << 7.5 << true;
        // Zero and negative numbers are not raised to 1 as 0.5 is: the dialog closes and the
        // radius stays at 5.
        QTest::newRow("zero") << "0" << 5.0 << true;
        QTest::newRow("negative") << "-3" << 5.0 << true;
        QTest::newRow("words") << "abc" << 5.0 << false;
        QTest::newRow("nan") << "nan" << 5.0 << false;
        QTest::newRow("inf") << "inf" << 5.0 << false;
    }

    // The typed radius is clamped to 1..500 km; nothing else changes it, and
    // what is no finite number keeps the dialog open without a request.
    void radiusDialog() {
        QFETCH(QString, typed);
        QFETCH(double, radius);
        QFETCH(bool, closes);
        Scripted scripted;
        Host host;
        host.screen->askRadius();
        letLayoutsRun();
        auto *edit = host.window.navigator()->topRoute()->findChild<QLineEdit *>(QStringLiteral("radiusInput"));
        QVERIFY(edit);
        // The field starts with the current radius in its shortest form, "5", unlike the "5.0"
        // that goes to the server.
        QCOMPARE(edit->text(), QStringLiteral("5"));
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        letLayoutsRun();
        // The route on top tells whether the dialog is still open; once it has closed, another
        // route with another name is there.
        const bool open = host.window.navigator()->topRoute()->objectName() == QStringLiteral("radiusDialog");
        QCOMPARE(open, !closes);
        QCOMPARE(host.screen->radius(), radius);
        // One search comes from opening the screen, and a second only from a changed radius.
        // Typing 800 gives 500 and two searches; typing 0 leaves 5 and just the first. Comparing
        // doubles exactly is sound here, as 1, 5, 7.5 and 500 have exact binary forms.
        QCOMPARE(scripted.searches().size(), radius != 5.0 ? 2 : 1);
        if (radius != 5.0)
            QCOMPARE(scripted.searches().last().param("km"), shortestDecimalText(radius));
    }

    // The menu lists 2, 5, 10, 25 and the current radius once, truncated.
    void radiusMenuLabels() {
        QStringList labels;
        // 7.5 is not one of the fixed choices, so it is slotted in between 5 and 10, and its label
        // drops the fraction to read 7, where rounding would give 8.
        for (double km : MarketplaceScreen::radiusChoices(7.5))
            labels << MarketplaceScreen::radiusLabel(km);
        QCOMPARE(labels, QStringList({"2 km", "5 km", "7 km", "10 km", "25 km"}));
        // 5 is already a fixed choice, so the menu keeps four entries instead of listing it twice.
        QCOMPARE(MarketplaceScreen::radiusChoices(5).size(), 4);
    }

    // Ten cards and the footer until the list is scrolled; two columns from
    // 600 pixels, dealt in turn.
    void cardsPageAndShareColumns() {
        // Eleven shops are one more than the ten cards shown at first, the smallest number that
        // leaves something to page in.
        Scripted scripted(11);
        {
            Host host({390, 560});
            QCOMPARE(host.screen->columns(), 1);
            // Accepts either state the list may be in: the footer is there, or paging has already
            // brought in all eleven cards. The count of ten below is therefore checked only while
            // more remain.
            QTRY_VERIFY(host.screen->findChild<ShowMoreFooter *>(QStringLiteral("marketFooter")) ||
                        host.cards().size() == 11);
            if (host.screen->paging()->hasMore())
                QCOMPARE(host.cards().size(), 10);
        }
        // The first host has gone out of scope by now, and this one runs its own search against
        // the same script.
        Host wide({1200, 800});
        QCOMPARE(wide.screen->columns(), 2);
        QTRY_VERIFY(wide.cards().size() >= 2);
        // Finds a card by its shop's name, as the order of findChildren() says nothing about the
        // columns. The position is mapped to the screen so that cards under different column
        // widgets can be compared; -1 means no such card.
        auto x = [&](int i) {
            for (Card *c : wide.cards())
                if (c->accessibleName() == QStringLiteral("Tienda %1").arg(i))
                    return c->mapTo(wide.screen, QPoint()).x();
            return -1;
        };
        // Dealing in turn puts shops 0 and 2 on the left and 1 and 3 on the right. Filling one
        // column before the other would put 0 and 1 at the same x.
        QVERIFY(x(0) < x(1));
        QCOMPARE(x(0), x(2));
        QCOMPARE(x(1), x(3));
    }

    void mapLinks_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QString>("query");
        // The area is given here as well, yet the expected query has only the point: coordinates
        // win over the text.
        QTest::newRow("coordinates") << "Lince" << true << "-12.0867,-77.0347";
        // The name and area are joined by a comma and a space, which become %2C%20. The ampersand
        // has to become %26, or the link's query would be cut short there.
        QTest::newRow("area only") << "Av. Arequipa & 2" << false << "Bodega%2C%20Av.%20Arequipa%20%26%202";
        // With no area the separator still follows the name, so the query ends in an encoded comma
        // and space.
        QTest::newRow("nothing") << QString() << false << "Bodega%2C%20";
    }

    // The map and directions links carry the point, else the encoded name and area.
    void mapLinks() {
        QFETCH(QString, area);
        QFETCH(bool, placed);
        QFETCH(QString, query);
        const auto lat = placed ? std::optional<double>(kLat) : std::nullopt;
        const auto lng = placed ? std::optional<double>(kLng) : std::nullopt;
        // A null string in the row stands for no area at all, which is not the same as an area
        // that is empty text.
        const std::optional<QString> a = area.isNull() ? std::nullopt : std::optional<QString>(area);
        const QString origin = config::mapsOrigin();
        // Compared fully encoded, since Qt's other forms can show some escapes decoded and would
        // hide an encoding mistake.
        QCOMPARE(ShopMapSheet::mapUrl(QStringLiteral("Bodega"), a, lat, lng).toString(QUrl::FullyEncoded),
                 origin + QStringLiteral("/maps/search/?api=1&query=") + query);
        QCOMPARE(ShopMapSheet::directionsUrl(QStringLiteral("Bodega"), a, lat, lng).toString(QUrl::FullyEncoded),
                 origin + QStringLiteral("/maps/dir/?api=1&destination=") + query);

        Gallery::Window window;
        // The blank page is there only to give the sheet a page to open over.
        window.show(new QWidget);
        ShopMapSheet::show(window.navigator()->currentPage(), QStringLiteral("Bodega"), a, lat, lng);
        letLayoutsRun();
        QWidget *sheet = window.navigator()->topRoute();
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("shopMapPicture")) != nullptr, placed);
        // The picture is a 16:9 box across the sheet's column, a target worth clicking.
        for (const QSize size : {Gallery::kPhone, QSize(1200, 800)}) {
            if (!placed)
                break;
            // The sheet stays open while the frame changes size, so this also checks that the
            // picture follows a resize and does not keep its first width.
            window.frame()->resize(size);
            letLayoutsRun();
            const QWidget *picture = sheet->findChild<QWidget *>(QStringLiteral("shopMapPicture"));
            QCOMPARE(picture->width(), sheet->width() - 2 * Metrics::kSpace20);
            // The division drops the fraction, so one pixel of difference is allowed: a width of
            // 350 gives 196 here, while rounding 196.875 would give 197.
            QVERIFY2(qAbs(picture->height() - picture->width() * 9 / 16) <= 1,
                     qPrintable(QStringLiteral("%1x%2").arg(picture->width()).arg(picture->height())));
        }
        // The list still holds links from earlier rows, and the count below is meant for this
        // click only.
        opened().clear();
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("shopMapDirections")), Qt::LeftButton);
        QCOMPARE(opened().size(), 1);
        QVERIFY(opened().first().toString(QUrl::FullyEncoded).endsWith(query));
    }

    // A link the desktop does not take says so, and the sheet stays.
    void mapThatCannotOpen() {
        Gallery::Window window;
        window.show(new QWidget);
        // The name alone selects the failure: with no coordinates it goes into the link's query,
        // where the launcher finds "refuse" and returns false.
        ShopMapSheet::show(window.navigator()->currentPage(), QStringLiteral("refuse"), std::nullopt, std::nullopt,
                           std::nullopt);
        letLayoutsRun();
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("shopMapSee")), Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(snackText(sheet), QStringLiteral("Could not open the map."));
        QCOMPARE(window.navigator()->topRoute(), sheet);
    }

    // On a large window the top bar's "My purchases" reads whole in both
    // languages, on the marketplace and on a shop's page.
    void purchasesActionReadsWhole_data() {
        QTest::addColumn<bool>("shopPage");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "es"}) {
            QTest::addRow("marketplace %s", language) << false << QString::fromLatin1(language);
            QTest::addRow("shop page %s", language) << true << QString::fromLatin1(language);
        }
    }
    // The two pages hold the same action under different object names, so the row decides both
    // which page is built and which name is looked up.
    void purchasesActionReadsWhole() {
        QFETCH(bool, shopPage);
        QFETCH(QString, language);
        Scripted scripted;
        MarketRoutes::set(MarketRoute::Purchases, [] { return new QWidget; });
        LocaleController::instance().setCode(language);
        // A failed check returns from the test at once, so the route and the language are put back
        // by a guard. It is declared before the host and after the script: the window goes first,
        // then the settings, then the server's address.
        const auto restore = qScopeGuard([] {
            MarketRoutes::set(MarketRoute::Purchases, {});
            LocaleController::instance().setCode(QStringLiteral("en"));
        });
        MarketplaceShop shop;
        shop.name = QStringLiteral("Polos");
        shop.url = QStringLiteral("/m/catalog/tok");
        // The cast gives both branches a common type; the conditional operator does not look for a
        // shared base of two different pointer types.
        QWidget *page = shopPage ? static_cast<QWidget *>(new MarketplaceShopScreen(AppSession::api(), AppSession::session(), shop))
                                 : new MarketplaceScreen(AppSession::api(), AppSession::session());
        ScreenHost<QWidget> host(page, QSize(1200, 800));
        letLayoutsRun();
        auto *action = page->findChild<LabelledAction *>(shopPage ? QStringLiteral("shopPurchases")
                                                                  : QStringLiteral("marketPurchases"));
        QVERIFY(action && action->isVisible());
        QCOMPARE(action->label(), language == QStringLiteral("en") ? QStringLiteral("My purchases") : QStringLiteral("Mis compras"));
        // label() is the full text and shownLabel() what is drawn, so their being equal means
        // nothing was shortened to fit.
        QCOMPARE(action->shownLabel(), action->label());
    }

    // The cart keeps each line within the stock kept in it; an item counts all its variants.
    void cartAddRules() {
        // The last number of each variant is its own stock: 0, 5 and 1. They add up to the 6 given
        // to the shirt below.
        const MarketplaceVariant a{1, QStringLiteral("A"), 2_money, 0}, b{2, QStringLiteral("B"), 2_money, 5},
            c{3, QStringLiteral("C"), 2_money, 1};
        const MarketplaceItem three = item(10, 3);
        QList<CartLine> cart;
        // Four adds against a stock of 3: the fourth returns the cart as it was, with one line of
        // quantity 3.
        for (int i = 0; i < 4; ++i)
            cart = MarketplaceShopScreen::added(cart, three, std::nullopt);
        QCOMPARE(cart.size(), 1);
        QCOMPARE(cart.first().quantity, 3);
        // Each picked variant gets a line of its own, limited by the variant's stock: two of b fit
        // within 5, while the second c is refused at 1. With the line of item 10 that makes three
        // lines, and inCart() sums the shirt's two as 2 + 1 = 3.
        const MarketplaceItem shirt = item(11, 6, {a, b, c});
        cart = MarketplaceShopScreen::added(cart, shirt, b);
        cart = MarketplaceShopScreen::added(cart, shirt, b);
        cart = MarketplaceShopScreen::added(cart, shirt, c);
        cart = MarketplaceShopScreen::added(cart, shirt, c);
        QCOMPARE(cart.size(), 3);
        QCOMPARE(cart.at(1).quantity, 2);
        QCOMPARE(cart.at(2).quantity, 1);
        QCOMPARE(MarketplaceShopScreen::inCart(cart, shirt.id), 3);
        QCOMPARE(MarketplaceShopScreen::tokenOf(QStringLiteral("/m/catalog/abc")), QStringLiteral("abc"));
        // A link that ends at the slash has no token, and the result is an empty string, not the
        // segment before it.
        QCOMPARE(MarketplaceShopScreen::tokenOf(QStringLiteral("/m/catalog/")), QString());
    }

    // On the page: the add button counts up to the stock; an item whose own
    // stock is 0 has none; an out-of-stock variant cannot be picked.
    void shopPageAddsWithinStock() {
        // Three cases in one answer: item 1 has no variants, item 2 has a stock of 0 although its
        // variant has 4, and item 3 mixes a variant that has run out with one that is available.
        const QByteArray catalogue = R"({"name":"Polos","currency":"PEN","delivers":true,"deliveryArea":"Lince",
            "token":"tok","items":[
             {"id":1,"name":"Agua","price":2,"stock":3,"variants":[]},
             {"id":2,"name":"Polo","price":25,"stock":0,"variants":[{"id":7,"label":"Rojo","price":25,"stock":4}]},
             {"id":3,"name":"Gorra","price":15,"stock":6,"variants":[{"id":8,"label":"Azul","price":15,"stock":0},
                                                                   {"id":9,"label":"Verde","price":16,"stock":5}]}],
            "payments":[]})";
        ScriptServer script;
        script.on("GET", "/m/shop/tok", ScriptServer::reply(200, catalogue.toStdString()));
        script.start();
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        MarketplaceShop shop;
        shop.name = QStringLiteral("Polos");
        shop.url = QStringLiteral("/m/catalog/tok");
        Gallery::Window window;
        window.show(new QWidget);
        auto *page = new MarketplaceShopScreen(AppSession::api(), AppSession::session(), shop);
        window.navigator()->push(page);
        QTRY_VERIFY(!page->isLoading());
        letLayoutsRun();
        // Compact rows as tall as what they hold, the price over its 28 px
        // add button inside the row, on a phone and on a large window.
        for (const QSize size : {Gallery::kPhone, QSize(1200, 800)}) {
            window.frame()->resize(size);
            letLayoutsRun();
            // Item 2 is left out because its stock of 0 gives it no add button to measure.
            for (const QString id : {QStringLiteral("1"), QStringLiteral("3")}) {
                auto *row = page->findChild<QWidget *>(QStringLiteral("item_") + id);
                auto *add = page->findChild<Button *>(QStringLiteral("add_") + id);
                // naturalHeight() is asked for the row's present width, since wrapped text can
                // need another height at another width.
                QCOMPARE(row->height(), naturalHeight(row, row->width()));
                QCOMPARE(add->height(), 28);
                QVERIFY(row->rect().contains(QRect(add->mapTo(row, QPoint()), add->size())));
            }
        }
        auto *order = page->findChild<Button *>(QStringLiteral("shopOrder"));
        // Motion is switched on for one click below, and the guard switches it off again even if a
        // check fails in between.
        const auto motionOff = qScopeGuard([] { Motion::setEnabled(false); });
        // Four clicks against a stock of 3 take the total through 2, 4, 6 and 6; the last click
        // changes nothing. The button is found by name on each turn, so the test does not rely on
        // the same object surviving an add.
        for (int i = 0; i < 4; ++i) {
            // The second add changes a total already shown: it cross-fades.
            Motion::setEnabled(i == 1);
            QTest::mouseClick(page->findChild<Button *>(QStringLiteral("add_1")), Qt::LeftButton);
            QCOMPARE(order->text(), QStringLiteral("Order from this shop · ") + money(2.0 * qMin(i + 1, 3), "PEN"));
            const auto fading = [order] { return order->findChild<QWidget *>(QStringLiteral("crossFade")) != nullptr; };
            QCOMPARE(fading(), i == 1);
            // Waits for the fade to finish before the next click, so what one turn leaves running
            // is not mistaken for the next turn's fade.
            QTRY_VERIFY(!fading());
            letLayoutsRun(20);
        }
        Motion::setEnabled(false);
        QCOMPARE(page->findChild<Button *>(QStringLiteral("add_1"))->text().trimmed(), QStringLiteral("3"));
        QVERIFY(!page->findChild<Button *>(QStringLiteral("add_2")));
        // An item with variants is not added straight away: its button opens the sheet where one
        // is picked.
        QTest::mouseClick(page->findChild<Button *>(QStringLiteral("add_3")), Qt::LeftButton);
        letLayoutsRun();
        QWidget *sheet = window.navigator()->topRoute();
        QCOMPARE(sheet->objectName(), QStringLiteral("variantSheet"));
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("variant_8"))->isEnabled());
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("variant_9")), Qt::LeftButton);
        letLayoutsRun();
        // Three of item 1 and one variant make 4. The total is 3 × 2 + 16 = 22, using the
        // variant's price of 16 and not the 15 of its item.
        QCOMPARE(page->cartCount(), 4);
        QCOMPARE(page->cartTotal(), 3 * 2.0 + 16.0);
        config::setBackendBaseUrlForTests(before);
    }

    // The listing save sends exactly the five keys, texts trimmed, the
    // delivery texts even with delivery off.
    void listingSaveSendsFiveKeys() {
        ScriptServer script;
        script.on("PATCH", "/api/issue-to-track", ScriptServer::reply(200, R"({"id":1,"name":"Bodega"})"));
        script.start();
        const QString before = config::backendBaseUrl();
        Gallery::Window window;
        window.show(new QWidget);
        auto *page = new MarketplaceSettingsScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(page);
        letLayoutsRun();
        // The script takes over only after the page has opened, so anything the page asks for on
        // opening goes to the fixture and the script counts the save alone.
        config::setBackendBaseUrlForTests(script.baseUrl());
        page->findChild<QLineEdit *>(QStringLiteral("listingBlurb"))->setText(QStringLiteral("   "));
        page->findChild<Switch *>(QStringLiteral("listedSwitch"))->click();
        // Delivery is switched on to enter the area and off again before saving, to show that the
        // text is sent even when it is not in use.
        page->findChild<Switch *>(QStringLiteral("deliversSwitch"))->click();
        page->findChild<QLineEdit *>(QStringLiteral("deliveryArea"))->setText(QStringLiteral(" Lince "));
        page->findChild<Switch *>(QStringLiteral("deliversSwitch"))->click();
        page->save();
        QTRY_COMPARE(script.count(), 1);
        config::setBackendBaseUrlForTests(before);
        const QJsonObject body = QJsonDocument::fromJson(script.last().body).object();
        // QJsonObject keeps its keys sorted, so this list is alphabetical whatever order the
        // screen wrote them in. An extra key fails the check just as a dropped one does.
        QCOMPARE(body.keys(), QStringList({"delivers", "deliveryArea", "deliveryNote", "listed", "listingBlurb"}));
        // The three spaces were trimmed away. toString() gives an empty string for a JSON null
        // too, so this line does not tell the two apart.
        QCOMPARE(body.value("listingBlurb").toString(), QString());
        QCOMPARE(body.value("deliveryArea").toString(), QStringLiteral("Lince"));
        QCOMPARE(body.value("delivers").toBool(), false);
        QCOMPARE(body.value("listed").toBool(), true);
    }

    // Switching the listing on may bring its warning under the switch, with
    // either of its texts: it comes in room kept for it, so the fields and
    // buttons below stay where the user saw them.
    void listingWarningMovesNothing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("placed");
        for (const char *language : {"es", "en"}) {
            QTest::addRow("no location, %s", language) << QString::fromLatin1(language) << false;
            QTest::addRow("price list not published, %s", language) << QString::fromLatin1(language) << true;
        }
    }
    // Both causes start with the listing off. Without a location the place text is expected; with
    // the location from init() it is the price list text, as no test here publishes one for this
    // owner.
    void listingWarningMovesNothing() {
        QFETCH(QString, language);
        QFETCH(bool, placed);
        if (!placed)
            placeBook({{"latitude", QJsonValue::Null}, {"longitude", QJsonValue::Null}});
        LocaleController::instance().setCode(language);
        const auto english = qScopeGuard([] { LocaleController::instance().setCode(QStringLiteral("en")); });
        Gallery::Window window(QSize(1200, 800));
        window.show(new QWidget);
        auto *page = new MarketplaceSettingsScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(page);
        letLayoutsRun();
        // Nothing is reported while the listing is off, so the warning does not yet show when the
        // positions are recorded.
        QVERIFY(!page->problem());
        auto *listed = page->findChild<Switch *>(QStringLiteral("listedSwitch"));
        QVERIFY(!listed->isChecked());
        // Movement still under way from opening the page would otherwise be blamed on the click.
        // The wait after the click serves the same end: positions are compared only once the
        // warning has come in fully.
        QVERIFY(WindowInput::settle());
        const FailedCheck::Snapshot before = FailedCheck::snapshot(page);
        WindowInput::click(listed);
        QVERIFY(page->problem());
        QVERIFY(WindowInput::settle());
        auto *warning = page->findChild<QWidget *>(QStringLiteral("listingProblem"));
        QVERIFY(warning->isVisible());
        const QStringList moved = FailedCheck::movedBetween(before);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
    }

    // The four flags and the code describe a book, and the last column is the warning expected for
    // it, with an empty string for none.
    void listingProblem_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("hasBook");
        QTest::addColumn<bool>("lat");
        QTest::addColumn<bool>("lng");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("problem");
        const QString noPlace = QStringLiteral("Your shop has no location set yet.");
        const QString noList = QStringLiteral(
            "Your price list is not published yet: without it the listing leads nowhere.");
        // Nearly everything is wrong with this book, yet there is no warning, because being listed
        // is asked first.
        QTest::newRow("not listed") << false << true << false << false << "catalog_missing" << QString();
        QTest::newRow("no book") << true << false << false << false << QString() << noPlace;
        QTest::newRow("longitude only") << true << true << false << true << QString() << noPlace;
        QTest::newRow("latitude only") << true << true << true << false << QString() << QString();
        QTest::newRow("price list") << true << true << true << true << "catalog_missing" << noList;
        // A code other than the one about the price list gives no text, even though the server
        // reported a problem.
        QTest::newRow("other code") << true << true << true << true << "location_missing" << QString();
    }

    // Only the latitude decides the location; only "catalog_missing" is read.
    void listingProblem() {
        QFETCH(bool, listed);
        QFETCH(bool, hasBook);
        QFETCH(bool, lat);
        QFETCH(bool, lng);
        QFETCH(QString, code);
        QFETCH(QString, problem);
        std::optional<IssueToTrack> book;
        // Without a book the optional stays empty, which is a different input from a book whose
        // fields are all unset. An empty code likewise leaves the book's own field unset.
        if (hasBook) {
            book = IssueToTrack();
            if (lat)
                book->latitude = kLat;
            if (lng)
                book->longitude = kLng;
            if (!code.isEmpty())
                book->listingProblem = code;
        }
        // No problem comes back as an empty optional; value_or() turns it into the empty string
        // the rows use for none.
        QCOMPARE(MarketplaceSettingsScreen::problemText(listed, book).value_or(QString()), problem);
    }
};

QTEST_MAIN(MarketTest)
#include "tst_market.moc"
