// The counter against the stand-in server (catalogue searches, cart limits,
// scans, the who-is-buying sheet) and a scripted one (totals with a United
// States book's tax, the recorded sale's request, a refused sale).
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/wheel.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/db.h"
#include "core/json.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "sales/sales_tax.h"
#include "screens/products/products_screen.h"
#include "screens/routes/home_routes.h"
#include "screens/sales/sale_checkout_bar.h"
#include "screens/sales/sale_screen.h"
#include "screens/sales/sales_screen.h"
#include "shell/sale_customer_sheet.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/list_row.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/modal_layer.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>

namespace {

constexpr int kQuickDebounce = 40;

Product product(qint64 id, const QString &name, double price, qint64 stock, std::optional<qint64> packSize = {}) {
    Product p;
    p.id = id;
    p.name = name;
    p.salePrice = centsOf(price);
    p.stockQty = stock;
    p.packSize = packSize;
    return p;
}

// The counter, searching after a short pause.
SaleScreen *quickCounter() {
    auto *screen = new SaleScreen(AppSession::api(), AppSession::session());
    screen->setDebounceMs(kQuickDebounce);
    return screen;
}

// The counter over a blank page that stands for the home screen.
struct Counter : ScreenHost<SaleScreen> {
    explicit Counter(QSize size = Gallery::kPhone) : ScreenHost(quickCounter(), size) { waitLoaded(); }
    // The one on view: rows drawn before the last change may still wait for their deletion.
    template <typename T = QWidget>
    T *find(const QString &name) const {
        // Rows added to a shown list show once the event loop has run.
        QApplication::processEvents();
        const QList<T *> all = window.navigator()->window()->findChildren<T *>(name);
        for (T *w : all)
            if (w->isVisible())
                return w;
        return all.value(0);
    }
    QLineEdit *searchEdit() const { return screen->findChild<SearchSortBar *>(QStringLiteral("saleSearch"))->edit(); }
    QStringList shownNames() const {
        QStringList out;
        for (const Product &p : screen->shown())
            out << p.name;
        return out;
    }
};

// A scripted backend for the counter's calls; the client talks to it while it lives.
struct Scripted {
    ScriptServer script;
    QString before;
    explicit Scripted(const QByteArray &products = R"({"items":[{"id":8,"name":"Pan","salePrice":1,"stockQty":9}]})")
        : before(config::backendBaseUrl()) {
        script.on("GET", "/api/products", ScriptServer::reply(200, products.toStdString()));
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    int count(const QByteArray &method, const QByteArray &path) const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.method == method && s.path == path;
        return n;
    }
};

// The who-is-buying sheet over a blank page of `window`, as the counter
// opens it; null when it did not open.
SaleCustomerSheet *showBuyerSheet(Gallery::Window &window,
                                  std::function<void(std::optional<SaleCustomer>)> done = {}) {
    window.show(new QWidget);
    SaleCustomerSheet::show(AppSession::api(), AppSession::session(), window.navigator()->currentPage(),
                            QStringLiteral("Confirm"), window.navigator(), std::move(done));
    return qobject_cast<SaleCustomerSheet *>(window.navigator()->topRoute());
}

} // namespace

class SaleCounterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_owner;
    qint64 m_emptyBook = 0;
    QHash<QString, qint64> m_ids;

    qint64 addProduct(const QJsonObject &body) {
        const qint64 id = m_server->call("POST", QStringLiteral("/api/products"), body, m_owner.token, m_owner.bookId)
                              .json.value(QStringLiteral("id"))
                              .toInteger();
        m_ids.insert(body.value(QStringLiteral("name")).toString(), id);
        return id;
    }
    void useBook(qint64 id, std::optional<IssueToTrack> changed = {}) {
        Session &session = AppSession::session();
        session.setActiveIssueToTrack(id);
        if (changed) {
            session.replaceIssueToTrack(*changed);
            setDefaultCurrency(changed->currency);
        }
    }
    IssueToTrack ownBook() const { return *AppSession::session().activeIssueToTrack(); }
    // A new United States book of the owner charging Texas sales tax at rate
    // (ten-thousandths of a percent), made the app's active book.
    qint64 texasBook(qint64 rate) {
        const qint64 book = m_server->createBook(m_owner.token, QStringLiteral("Texas %1").arg(rate), QStringLiteral("USD"));
        m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                       {{"country", "US"}, {"timezone", "America/Chicago"}, {"collectsSalesTax", true},
                        {"salesTaxState", "TX"}},
                       m_owner.token, book);
        standin::ServerContext &ctx = *m_server->server().context();
        standin::sales::setStateRate(ctx.db(), book, QStringLiteral("TX"), rate, QString(), ctx.nowText());
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        if (!r || !r->ok())
            return 0;
        useBook(book);
        return book;
    }
    Product productIn(qint64 book, const QString &name, double price, bool taxable = true) {
        const QJsonObject body{{"name", name}, {"salePrice", price}, {"stockQty", 100}, {"taxable", taxable}};
        const QByteArray answer = m_server->call("POST", QStringLiteral("/api/products"), body, m_owner.token, book).body;
        return Product::fromJson(JsonReader(JsonDocument::parse(answer).root()));
    }
    // What recording through the who-is-buying sheet showed: the confirm
    // button's text and the exemption note as it was clicked, and the snack bar after.
    struct Recorded {
        QString clicked;
        QString exemptNote;
        QString snack;
    };
    // Records the counter's cart for buyer, picking the saved customer pick when given.
    Recorded recordAt(Counter &c, const QString &buyer, std::optional<qint64> pick = {}) {
        c.screen->record();
        if (!QTest::qWaitFor([&] { return c.top()->objectName() == QLatin1String("saleCustomerSheet"); }, 5000))
            return {};
        auto *sheet = qobject_cast<SaleCustomerSheet *>(c.top());
        sheet->setDebounceMs(kQuickDebounce);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), buyer);
        if (pick) {
            const QString row = QStringLiteral("saleMatch_%1").arg(*pick);
            if (!QTest::qWaitFor([&] { return sheet->findChild<QWidget *>(row) != nullptr; }, 5000))
                return {};
            letLayoutsRun();
            QTest::mouseClick(sheet->findChild<QWidget *>(row), Qt::LeftButton);
        }
        auto *confirm = sheet->findChild<Button *>(QStringLiteral("saleCustomerConfirm"));
        auto *note = sheet->findChild<QLabel *>(QStringLiteral("saleCustomerExempt"));
        Recorded r{confirm->text(), note->isVisibleTo(sheet) ? note->text() : QString(), QString()};
        QTest::mouseClick(confirm, Qt::LeftButton);
        if (QTest::qWaitFor([&] { return qobject_cast<SalesScreen *>(c.window.navigator()->currentPage()); }, 10000))
            r.snack = c.window.toastText();
        return r;
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        // The counter opens the products screen through its route, as the app wires it.
        HomeRoutes::set(HomeRoutes::Target::Products,
                        ProductsScreen::homeOpener(AppSession::api(), AppSession::session()));
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Bodega"));
        m_emptyBook = m_server->createBook(m_owner.token, QStringLiteral("Vacía"));
        addProduct({{"name", "Agua San Luis"}, {"salePrice", 2}, {"stockQty", 3}, {"barcode", "7750001"}});
        addProduct({{"name", "Abarrote surtido"}, {"salePrice", 5}, {"stockQty", 9}});
        addProduct({{"name", "Abc galletas"}, {"salePrice", 1}, {"stockQty", 9}});
        addProduct({{"name", "Sin stock"}, {"salePrice", 1}, {"stockQty", 0}});
        const qint64 shirt = addProduct({{"name", "Polo"}, {"salePrice", 30}, {"stockQty", 0}});
        m_server->call(
            "PUT", QStringLiteral("/api/products/%1/variants").arg(shirt),
            {{"variants",
              QJsonArray{QJsonObject{{"colour", "Rojo"}, {"size", "M"}, {"stockQty", 2}, {"barcode", "7750099"}},
                         QJsonObject{{"colour", "Azul"}, {"size", "S"}, {"stockQty", 5}}}}},
            m_owner.token, m_owner.bookId);
        m_server->call("POST", QStringLiteral("/api/products"),
                       {{"name", "Inactivo"}, {"salePrice", 1}, {"active", false}}, m_owner.token, m_owner.bookId);
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
    }

    void init() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        useBook(m_owner.bookId);
    }

    // "ab" then "abc" inside the pause fetches once, for "abc"; a move of the
    // cursor fetches nothing; of two searches in flight only the last one's answer shows.
    // Until the answer the list stays as it was: a keystroke draws no card again.
    void searchWaitsAndKeepsTheLastQuery() {
        Counter c;
        QSignalSpy asked(c.screen, &SaleScreen::catalogueRequested);
        c.screen->setDebounceMs(SaleScreen::kDebounceMs);
        const QPointer<QWidget> card = c.find(
            QStringLiteral("saleProduct_%1").arg(m_ids.value(QStringLiteral("Abarrote surtido"))));
        QVERIFY(card);
        QTest::keyClicks(c.searchEdit(), QStringLiteral("ab"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card);
        QTest::qWait(100);
        QTest::keyClick(c.searchEdit(), Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 2000);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("abc"));
        QTRY_COMPARE(c.shownNames(), QStringList{QStringLiteral("Abc galletas")});
        QTest::keyClick(c.searchEdit(), Qt::Key_Left);
        QTest::qWait(SaleScreen::kDebounceMs * 2);
        QCOMPARE(asked.size(), 1);

        QSignalSpy loaded(c.screen, &SaleScreen::loaded);
        c.screen->search(QStringLiteral("a"));
        c.screen->search(QStringLiteral("abar"));
        QTRY_COMPARE(loaded.size(), 1);
        QTest::qWait(200);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(c.shownNames(), QStringList{QStringLiteral("Abarrote surtido")});
    }

    // Only active products are asked for, at most 100 of them.
    void catalogueIsActiveOnly() {
        Counter c;
        QVERIFY(!c.shownNames().contains(QStringLiteral("Inactivo")));
        QCOMPARE(c.shownNames().first(), QStringLiteral("Abarrote surtido"));
        // Out of stock shows, faint and inert.
        auto *none = c.find(QStringLiteral("saleProduct_%1").arg(m_ids.value(QStringLiteral("Sin stock"))));
        QVERIFY(none);
        QTest::mouseClick(none, Qt::LeftButton);
        QVERIFY(c.screen->cart().isEmpty());
    }

    // A book without products offers the products screen, and coming back fetches again.
    void emptyCatalogueLeadsToProducts() {
        useBook(m_emptyBook);
        Counter c;
        auto *empty = c.find(QStringLiteral("saleEmpty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(!c.find(QStringLiteral("saleSearch"))->isVisible());
        QSignalSpy asked(c.screen, &SaleScreen::catalogueRequested);
        QTest::mouseClick(c.find(QStringLiteral("saleNewProduct")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ProductsScreen *>(c.window.navigator()->currentPage()));
        QCOMPARE(asked.size(), 0);
        c.window.navigator()->pop();
        QTRY_COMPARE(asked.size(), 1);
    }

    // A product without variants leaves the catalogue while in the cart and
    // comes back when its line goes; a product with variants stays.
    void cartLinesAndTheCatalogue() {
        Counter c;
        HapticsRecorder haptics;
        const qint64 water = m_ids.value(QStringLiteral("Agua San Luis"));
        QTest::mouseClick(c.find(QStringLiteral("saleProduct_%1").arg(water)), Qt::LeftButton);
        QCOMPARE(c.screen->cart().size(), 1);
        QVERIFY(!c.shownNames().contains(QStringLiteral("Agua San Luis")));
        QVERIFY(c.find(QStringLiteral("saleLine_p%1").arg(water)));
        QVERIFY(c.screen->checkout()->isVisible());
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::SelectionClick});
        // Plus stops at the stock: 3.
        auto *line = c.find(QStringLiteral("saleLine_p%1").arg(water));
        QTest::mouseClick(line->findChild<QWidget *>(QStringLiteral("saleLinePlus")), Qt::LeftButton);
        line = c.find(QStringLiteral("saleLine_p%1").arg(water));
        QTest::mouseClick(line->findChild<QWidget *>(QStringLiteral("saleLinePlus")), Qt::LeftButton);
        line = c.find(QStringLiteral("saleLine_p%1").arg(water));
        QCOMPARE(c.screen->cart().first().quantity, 3);
        QVERIFY(!line->findChild<QWidget *>(QStringLiteral("saleLinePlus"))->isEnabled());
        c.screen->decrement(c.screen->cart().first().key());
        c.screen->decrement(c.screen->cart().first().key());
        c.screen->decrement(c.screen->cart().first().key());
        QVERIFY(c.screen->cart().isEmpty());
        QVERIFY(c.shownNames().contains(QStringLiteral("Agua San Luis")));
        QVERIFY(!c.screen->checkout()->isVisible());
    }

    // On a desktop the pointer rests where it clicked and goes on to the next
    // card: clicks there each add that product, as nothing in the catalogue
    // moves while the pointer is on it (a scroll included). Once the pointer
    // leaves the catalogue, or a search is typed, the products added leave it.
    void clicksOnTheNextCardEachAdd() {
        Counter c(QSize(1200, 800));
        QWidget *top = c.window.frame()->window();
        const auto cardName = [this](const char *product) {
            return QStringLiteral("saleProduct_%1").arg(m_ids.value(QString::fromUtf8(product)));
        };
        const auto onCard = [&](const QPoint &spot, const QString &name) {
            for (QWidget *w = top->childAt(top->mapFromGlobal(spot)); w; w = w->parentWidget())
                if (w->objectName() == name)
                    return true;
            return false;
        };
        const auto spotOf = [&](const QString &name) {
            QWidget *card = c.find(name);
            return card->mapToGlobal(card->rect().center());
        };
        // Pointer over the spot first, as a hand moves it, then the press through the window.
        const auto clickAt = [&](const QPoint &spot) {
            QTest::mouseMove(top, top->mapFromGlobal(spot));
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, top->mapFromGlobal(spot));
        };
        const auto quantities = [&] {
            QStringList out;
            for (const SaleLine &line : c.screen->cart())
                out << line.product.name + QLatin1Char('=') + QString::number(line.quantity);
            return out;
        };

        // The counter's next look at where the pointer is, and the layout
        // that follows it: were the catalogue to move under the pointer, it
        // has moved by then.
        const auto afterNextLook = [&] {
            auto *look = c.screen->findChild<QTimer *>(QStringLiteral("saleStayCheck"));
            if (!look)
                return false;
            QSignalSpy looked(look, &QTimer::timeout);
            if (!QTest::qWaitFor([&] { return !looked.isEmpty() || !look->isActive(); }, 5000))
                return false;
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return true;
        };

        const QString first = cardName("Abarrote surtido");
        const QString next = cardName("Abc galletas");
        clickAt(spotOf(first));
        QCOMPARE(quantities(), QStringList{"Abarrote surtido=1"});
        letLayoutsRun();
        const QPoint spot = spotOf(next);
        QTest::mouseMove(top, top->mapFromGlobal(spot));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(afterNextLook());
            QVERIFY2(onCard(spot, next), qPrintable(QStringLiteral("click %1").arg(i)));
            clickAt(spot);
            QCOMPARE(quantities(), (QStringList{"Abarrote surtido=1", "Abc galletas=" + QString::number(i)}));
        }
        Wheel::turn(c.find(next), -2);
        QVERIFY(afterNextLook());
        QVERIFY(c.shownNames().contains(QStringLiteral("Abarrote surtido")));
        QVERIFY(c.shownNames().contains(QStringLiteral("Abc galletas")));

        QTest::mouseMove(top, top->mapFromGlobal(c.searchEdit()->mapToGlobal(c.searchEdit()->rect().center())));
        QTRY_VERIFY(!c.shownNames().contains(QStringLiteral("Abarrote surtido")));
        QVERIFY(!c.shownNames().contains(QStringLiteral("Abc galletas")));
        QCOMPARE(quantities(), (QStringList{"Abarrote surtido=1", "Abc galletas=3"}));

        // A search typed with the pointer still on the catalogue.
        const QPoint water = spotOf(cardName("Agua San Luis"));
        clickAt(water);
        QVERIFY(c.shownNames().contains(QStringLiteral("Agua San Luis")));
        QTest::keyClicks(c.searchEdit(), QStringLiteral("a"));
        QTRY_VERIFY(!c.shownNames().contains(QStringLiteral("Agua San Luis")));
    }

    // What the cart may hold of one article: its stock in units (a
    // variant's own), counted over all its lines, a pack line by its pack
    // size; units first, then packs, then units again until the stock is used.
    void cartLimits_data() {
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<qint64>("packSize");
        QTest::addColumn<bool>("variant");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<qint64>("moreUnits");
        QTest::newRow("units") << qint64(3) << qint64(0) << false << qint64(3) << qint64(0) << qint64(0);
        QTest::newRow("packs of 12 in 30") << qint64(30) << qint64(12) << false << qint64(0) << qint64(2) << qint64(6);
        QTest::newRow("packs of 12 in 11") << qint64(11) << qint64(12) << false << qint64(0) << qint64(0) << qint64(11);
        QTest::newRow("no pack beside 12 units") << qint64(12) << qint64(6) << false << qint64(12) << qint64(0) << qint64(0);
        QTest::newRow("no unit beside 2 packs") << qint64(12) << qint64(6) << false << qint64(0) << qint64(2) << qint64(0);
        QTest::newRow("half and half") << qint64(12) << qint64(6) << false << qint64(6) << qint64(1) << qint64(0);
        QTest::newRow("a variant's own stock") << qint64(8) << qint64(4) << true << qint64(5) << qint64(0) << qint64(3);
    }
    void cartLimits() {
        QFETCH(qint64, stock);
        QFETCH(qint64, packSize);
        QFETCH(bool, variant);
        QFETCH(qint64, units);
        QFETCH(qint64, packs);
        QFETCH(qint64, moreUnits);
        Product p = product(900, QStringLiteral("Gaseosa"), 2, variant ? 100 : stock,
                            packSize ? std::optional<qint64>(packSize) : std::nullopt);
        std::optional<ProductVariant> v;
        if (variant) {
            ProductVariant red;
            red.id = 77;
            red.colour = QStringLiteral("Roja");
            red.stockQty = stock;
            red.salePrice = 2_money;
            p.variants = {red};
            v = red;
        }
        Counter c;
        HapticsRecorder haptics;
        auto refused = [&](bool asPack) {
            haptics.kinds.clear();
            if (c.screen->addLine(p, v, asPack))
                return false;
            return haptics.kinds == QList<Haptics::Kind>{Haptics::Kind::Light} &&
                   c.window.toastText() == QStringLiteral("Not enough stock for ") + SaleLine(p, v, asPack).label();
        };
        for (qint64 i = 0; i < units; ++i)
            QVERIFY(c.screen->addLine(p, v, false));
        if (packSize) {
            for (qint64 i = 0; i < packs; ++i)
                QVERIFY(c.screen->addLine(p, v, true));
            QVERIFY(refused(true));
        }
        for (qint64 i = 0; i < moreUnits; ++i)
            QVERIFY(c.screen->addLine(p, v, false));
        QVERIFY(refused(false));
        // The plus buttons say the same: none is enabled once the stock is used.
        for (const SaleLine &line : c.screen->cart()) {
            auto *row = c.find(QStringLiteral("saleLine_") + line.key());
            QVERIFY(row);
            QVERIFY(!row->findChild<QWidget *>(QStringLiteral("saleLinePlus"))->isEnabled());
        }
    }

    // The pack-or-unit question: packs available from the whole stock, the
    // pack tile inert without a whole pack, and the pack price worked out.
    void packOrUnit_data() {
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<QString>("packLine");
        QTest::addColumn<bool>("packEnabled");
        QTest::newRow("30 in stock") << qint64(30) << "S/24.00 · 2 available" << true;
        QTest::newRow("11 in stock") << qint64(11) << "S/24.00 · 0 available" << false;
    }
    void packOrUnit() {
        QFETCH(qint64, stock);
        QFETCH(QString, packLine);
        QFETCH(bool, packEnabled);
        Counter c;
        c.screen->add(product(901, QStringLiteral("Gaseosa"), 2, stock, 12));
        QTRY_COMPARE(c.top()->objectName(), QStringLiteral("saleChoiceSheet"));
        auto *pack = c.top()->findChild<QPushButton *>(QStringLiteral("saleChoosePack"));
        QCOMPARE(pack->isEnabled(), packEnabled);
        QCOMPARE(pack->findChild<QLabel *>(QStringLiteral("saleChoiceSubtitle"))->text(), packLine);
        QVERIFY(c.top()->findChild<QLabel *>(QStringLiteral("saleChoiceTitle"))->text() == QStringLiteral("Gaseosa"));
        QTest::mouseClick(c.top()->findChild<QPushButton *>(QStringLiteral("saleChooseUnit")), Qt::LeftButton);
        QTRY_COMPARE(c.screen->cart().size(), 1);
        QVERIFY(!c.screen->cart().first().asPack);
    }

    // A scan naming a variant adds that variant at once and says so; a
    // product scanned past its stock is refused by the stock rule.
    void scans() {
        Counter c;
        HapticsRecorder haptics;
        QSignalSpy handled(c.screen, &SaleScreen::scanHandled);
        c.screen->scanned(QStringLiteral("7750099"));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(c.screen->cart().size(), 1);
        QCOMPARE(c.screen->cart().first().variant->label(), QStringLiteral("Rojo · M"));
        QCOMPARE(c.window.toastText(), QStringLiteral("Polo · Rojo · M added"));
        QCOMPARE(haptics.kinds, (QList<Haptics::Kind>{Haptics::Kind::Medium, Haptics::Kind::SelectionClick}));
        // The variant stays listed and is marked as in the cart.
        auto *shirt = c.find(QStringLiteral("saleProduct_%1").arg(m_ids.value(QStringLiteral("Polo"))));
        QVERIFY(shirt && shirt->property("chosen").toBool());

        for (int i = 0; i < 4; ++i)
            c.screen->scanned(QStringLiteral("7750001"));
        QTRY_COMPARE(handled.size(), 5);
        QCOMPARE(c.screen->cart().last().quantity, 3);
        QCOMPARE(c.window.toastText(), QStringLiteral("Not enough stock for Agua San Luis"));

        c.screen->scanned(QStringLiteral("000"));
        QTRY_COMPARE(handled.size(), 6);
        QCOMPARE(c.window.toastText(), QStringLiteral("No product with that code. Add it? · 000"));
    }

    // The variant question offers what is left of each variant after its
    // cart line; a variant whose stock is all in the cart takes no click.
    void variantsLeftAfterTheCart() {
        Counter c;
        const qint64 shirtId = m_ids.value(QStringLiteral("Polo"));
        Product shirt;
        for (const Product &p : c.screen->shown())
            if (p.id == shirtId)
                shirt = p;
        QCOMPARE(shirt.variants.size(), 2);
        const ProductVariant red = shirt.variants.first().label() == QStringLiteral("Rojo · M") ? shirt.variants.at(0)
                                                                                                : shirt.variants.at(1);
        QVERIFY(c.screen->addLine(shirt, red));
        QVERIFY(c.screen->addLine(shirt, red));
        c.screen->add(shirt);
        QTRY_COMPARE(c.top()->objectName(), QStringLiteral("saleChoiceSheet"));
        auto *redTile = c.top()->findChild<QPushButton *>(QStringLiteral("saleVariant_%1").arg(*red.id));
        QVERIFY(!redTile->isEnabled());
        QCOMPARE(redTile->findChild<QLabel *>(QStringLiteral("saleChoiceSubtitle"))->text(),
                 QStringLiteral("Out of stock"));
        QPushButton *blue = nullptr;
        for (QPushButton *b : c.top()->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QStringLiteral("saleVariant_")) && b != redTile)
                blue = b;
        QCOMPARE(blue->findChild<QLabel *>(QStringLiteral("saleChoiceSubtitle"))->text(),
                 QStringLiteral("S/30.00 · 5 in stock"));
        QTest::mouseClick(blue, Qt::LeftButton);
        QTRY_COMPARE(c.screen->cart().size(), 2);
        QCOMPARE(c.screen->cart().last().variant->label(), QStringLiteral("Azul · S"));
    }

    // Wide windows show Products and Share QR in the bar; narrow ones keep them in the shortcuts,
    // which open as the kit's sheet (a popover under "More" on a wide window, whole within it).
    void appBarFollowsTheWidth_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("narrow") << Gallery::kPhone
                                << QStringList{"Products",        "PRICE LIST", "Share link",   "Copy link",
                                               "Share catalogue", "—",          "Share QR code"};
        QTest::newRow("wide") << QSize(1024, 700)
                              << QStringList{"PRICE LIST", "Share link", "Copy link", "Share catalogue"};
        QTest::newRow("wide at the window's edge")
            << QSize(1200, 800) << QStringList{"PRICE LIST", "Share link", "Copy link", "Share catalogue"};
    }
    void appBarFollowsTheWidth() {
        QFETCH(QSize, size);
        QFETCH(QStringList, menu);
        Counter c(size);
        const bool wide = size.width() >= 600;
        QCOMPARE(c.find(QStringLiteral("saleProductsAction"))->isVisible(), wide);
        QCOMPARE(c.find(QStringLiteral("saleQrAction"))->isVisible(), wide);
        QVERIFY(c.find(QStringLiteral("saleSalesAction"))->isVisible());
        QTest::mouseClick(c.find(QStringLiteral("saleMoreAction")), Qt::LeftButton);
        letLayoutsRun();
        auto *layer = qobject_cast<ModalLayer *>(c.top()->parentWidget());
        for (QWidget *w = c.top(); w && !layer; w = w->parentWidget())
            layer = qobject_cast<ModalLayer *>(w);
        QVERIFY(layer);
        QCOMPARE(layer->presentation(),
                 wide ? ModalLayer::Presentation::Popover : ModalLayer::Presentation::BottomSheet);
        const QRect panel(layer->panel()->mapTo(c.window.frame(), QPoint()), layer->panel()->size());
        QVERIFY(c.window.frame()->rect().contains(panel));
        QStringList entries;
        const QList<QWidget *> children = c.top()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *w : children) {
            if (auto *row = qobject_cast<ListRow *>(w))
                entries << row->title();
            else if (qobject_cast<DividerLine *>(w))
                entries << QStringLiteral("—");
            else if (auto *label = w->findChild<QLabel *>())
                entries << label->text();
        }
        QCOMPARE(entries, menu);
        QVERIFY(!c.window.frame()->findChild<QMenu *>());
    }

    // The totals with a United States book's home-state rate: the tax is on
    // the taxable lines only.
    void totals_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("taxable");
        QTest::addColumn<double>("untaxed");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("taxLine");
        QTest::newRow("7.25") << 7.25 << 100.0 << 50.0 << "$157.25"
                              << "Subtotal $150.00 · Sales tax TX 7.25% $7.25";
        QTest::newRow("6.25") << 6.25 << 80.0 << 20.0 << "$105.00"
                              << "Subtotal $100.00 · Sales tax TX 6.25% $5.00";
        QTest::newRow("7") << 7.0 << 10.0 << 0.0 << "$10.70"
                           << "Subtotal $10.00 · Sales tax TX 7% $0.70";
        QTest::newRow("only untaxed") << 7.25 << 0.0 << 20.0 << "$20.00"
                                      << "";
    }
    void totals() {
        QFETCH(double, rate);
        QFETCH(double, taxable);
        QFETCH(double, untaxed);
        QFETCH(QString, amount);
        QFETCH(QString, taxLine);
        IssueToTrack us = ownBook();
        us.country = QStringLiteral("US");
        us.currency = QStringLiteral("USD");
        us.collectsSalesTax = true;
        useBook(us.id, us);
        Scripted scripted;
        scripted.script.on(
            "GET", "/api/issue-to-track/sales-tax",
            ScriptServer::reply(
                200,
                QStringLiteral(
                    R"({"collecting":true,"homeState":"TX","items":[{"state":"CA","rate":9},{"state":"TX","rate":%1}]})")
                    .arg(rate)
                    .toStdString()));
        Counter c;
        QTRY_VERIFY(c.screen->taxRate().has_value());
        Product a = product(1, QStringLiteral("Taxed"), taxable, 5);
        Product b = product(2, QStringLiteral("Untaxed"), untaxed, 5);
        b.taxable = false;
        if (taxable > 0)
            c.screen->addLine(a, std::nullopt);
        if (untaxed > 0)
            c.screen->addLine(b, std::nullopt);
        QCOMPARE(c.find<QLabel>(QStringLiteral("checkoutTotal"))->text(), amount);
        auto *line = c.find<QLabel>(QStringLiteral("checkoutTaxLine"));
        QCOMPARE(line->isVisible() ? line->text() : QString(), taxLine);
        useBook(us.id, ownBookAs(us, QStringLiteral("PE"), QStringLiteral("PEN"), false));
    }

    // The counter's preview is the sale the stand-in records, to the cent: the
    // tax works on exact cents and a half cent rounds away from zero, as the
    // server rounds it, not on the binary double (6.00 at 8.25 % is 0.50).
    void previewIsTheRecordedSale_data() {
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("untaxed");
        QTest::addColumn<QString>("amount");
        QTest::newRow("7% of 1.50") << qint64(70000) << 1.5 << 1 << 0.0 << "$1.61";
        QTest::newRow("7.25% of 6.00") << qint64(72500) << 6.0 << 1 << 0.0 << "$6.44";
        QTest::newRow("6.625% of 2 x 2.00") << qint64(66250) << 2.0 << 2 << 0.0 << "$4.27";
        QTest::newRow("8.25% of 6.00 beside 50.00 untaxed") << qint64(82500) << 6.0 << 1 << 50.0 << "$56.50";
        QTest::newRow("8.25% of 10.00") << qint64(82500) << 10.0 << 1 << 0.0 << "$10.83";
        QTest::newRow("8.25% of 3 x 0.10") << qint64(82500) << 0.1 << 3 << 0.0 << "$0.32";
        QTest::newRow("7% of 0.50, the half cent") << qint64(70000) << 0.5 << 1 << 0.0 << "$0.54";
        QTest::newRow("6.625% of 12.00, the half cent") << qint64(66250) << 12.0 << 1 << 0.0 << "$12.80";
        QTest::newRow("7.25% of 2.00 beside 0.30 untaxed") << qint64(72500) << 2.0 << 1 << 0.3 << "$2.45";
        QTest::newRow("the largest price") << qint64(82500) << 999999999.99 << 1 << 0.0 << "$1,082,499,999.99";
    }
    void previewIsTheRecordedSale() {
        QFETCH(qint64, rate);
        QFETCH(double, price);
        QFETCH(int, quantity);
        QFETCH(double, untaxed);
        QFETCH(QString, amount);
        const qint64 book = texasBook(rate);
        QVERIFY(book);
        const Product taxed = productIn(book, QStringLiteral("Taxed"), price);
        Counter c;
        QTRY_VERIFY(c.screen->taxRate().has_value());
        for (int i = 0; i < quantity; ++i)
            QVERIFY(c.screen->addLine(taxed, std::nullopt));
        if (untaxed > 0)
            QVERIFY(c.screen->addLine(productIn(book, QStringLiteral("Untaxed"), untaxed, false), std::nullopt));
        QCOMPARE(c.find<QLabel>(QStringLiteral("checkoutTotal"))->text(), amount);
        const Cents preview = c.screen->grandTotal();
        const Cents previewTax = c.screen->tax();
        const Recorded r = recordAt(c, QStringLiteral("Ana"));
        QCOMPARE(r.clicked, QStringLiteral("Confirm sale · ") + amount);
        QCOMPARE(r.snack, QStringLiteral("Sale recorded — ") + amount);
        standin::Db &db = m_server->server().context()->db();
        const char *const last = " FROM sales WHERE issue_to_track_id = ? ORDER BY id DESC LIMIT 1";
        QCOMPARE(preview.hundredths(), db.scalar(std::string("SELECT total_cents") + last, {book}));
        QCOMPARE(previewTax.hundredths(), db.scalar(std::string("SELECT tax_cents") + last, {book}));
    }

    // Picking a buyer exempt from the home state's tax (not expired) drops the
    // tax from the button and says so, and the stand-in records that amount;
    // an exemption for another state, or an expired one, keeps the tax.
    void exemptBuyerSeesTheUntaxedTotal_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<QString>("amount");
        QTest::newRow("exempt in TX") << "TX" << "" << "$80.00";
        QTest::newRow("exempt in any state") << "" << "2999-12-31" << "$80.00";
        QTest::newRow("exempt in CA") << "CA" << "" << "$86.60";
        QTest::newRow("expired") << "TX" << "2020-01-31" << "$86.60";
    }
    void exemptBuyerSeesTheUntaxedTotal() {
        QFETCH(QString, state);
        QFETCH(QString, expires);
        QFETCH(QString, amount);
        const qint64 book = texasBook(82500);
        QVERIFY(book);
        const Customer buyer = Customer::fromJson(JsonReader(
            JsonDocument::parse(m_server
                                    ->call("POST", QStringLiteral("/api/customers"),
                                           {{"name", "Hill Country Catering"}, {"isCustomer", true}, {"taxExempt", true},
                                            {"exemptionReason", "Resale"}, {"exemptionNumber", "R-1"},
                                            {"exemptionState", state}, {"exemptionExpiresAt", expires}},
                                           m_owner.token, book)
                                    .body)
                .root()));
        QVERIFY(buyer.taxExempt);
        Counter c;
        QTRY_VERIFY(c.screen->taxRate().has_value());
        QVERIFY(c.screen->addLine(productIn(book, QStringLiteral("Catering tray"), 80), std::nullopt));
        QCOMPARE(c.find<QLabel>(QStringLiteral("checkoutTotal"))->text(), QStringLiteral("$86.60"));
        const Recorded r = recordAt(c, QStringLiteral("Hill"), buyer.id);
        QCOMPARE(r.clicked, QStringLiteral("Confirm sale · ") + amount);
        QCOMPARE(r.exemptNote.isEmpty(), amount != QLatin1String("$80.00"));
        QCOMPARE(r.snack, QStringLiteral("Sale recorded — ") + amount);
    }

    // Outside the United States, or without collecting, the tax settings are never asked for.
    void noTaxOutsideTheUnitedStates_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("collects");
        QTest::newRow("Peru") << "PE" << true;
        QTest::newRow("US, not collecting") << "US" << false;
    }
    void noTaxOutsideTheUnitedStates() {
        QFETCH(QString, country);
        QFETCH(bool, collects);
        const IssueToTrack own = ownBook();
        useBook(own.id, ownBookAs(own, country, QStringLiteral("USD"), collects));
        Scripted scripted;
        scripted.script.on("GET", "/api/issue-to-track/sales-tax",
                           ScriptServer::reply(200, R"({"homeState":"TX","items":[{"state":"TX","rate":7}]})"));
        Counter c;
        c.screen->addLine(product(1, QStringLiteral("Pan"), 10, 5), std::nullopt);
        QTest::qWait(100);
        QCOMPARE(scripted.count("GET", "/api/issue-to-track/sales-tax"), 0);
        QCOMPARE(c.screen->tax(), 0.0);
        useBook(own.id, ownBookAs(own, QStringLiteral("PE"), QStringLiteral("PEN"), false));
    }

    // The cost counts the units of a pack line; a cost above the total shows a red, negative profit.
    void costAndProfit() {
        Counter c;
        Product cola = product(3, QStringLiteral("Cola"), 5, 24, 6);
        cola.costPrice = 1.5_money;
        cola.packTotal = 12_money;
        c.screen->addLine(cola, std::nullopt, true);
        c.screen->addLine(cola, std::nullopt, true);
        QCOMPARE(c.screen->cost(), 18.0);
        QCOMPARE(c.screen->profit(), 6.0);
        Product dear = product(4, QStringLiteral("Dear"), 1, 5);
        dear.costPrice = 30_money;
        c.screen->addLine(dear, std::nullopt);
        QCOMPARE(c.screen->profit(), -23.0);
        auto *profit = c.find<TextLabel>(QStringLiteral("checkoutProfitAmount"));
        QCOMPARE(profit->text(), QStringLiteral("-S/23.00"));
        QCOMPARE(profit->colorRole(), ColorRole::Danger);
    }

    // The rate reads in its shortest form.
    void rateLabel_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 7.0 << "7";
        QTest::newRow("two places") << 7.25 << "7.25";
        QTest::newRow("three places") << 6.625 << "6.625";
        QTest::newRow("none") << 0.0 << "0";
    }
    void rateLabel() {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(SaleScreen::rateLabel(rate), text);
    }

    // The one-row checkout follows the window's height below 500, not its width; items count packs as they are.
    void checkoutLayout_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("499 high") << QSize(1000, 499) << true;
        QTest::newRow("500 high") << QSize(390, 500) << false;
    }
    void checkoutLayout() {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        Counter c(size);
        c.screen->addLine(product(5, QStringLiteral("Pan"), 1, 9), std::nullopt);
        letLayoutsRun();
        QCOMPARE(c.screen->checkout()->isCompact(), compact);
        QCOMPARE(c.screen->checkout()->recordButton()->height(), compact ? 44 : 54);
    }
    void itemCount() {
        Counter c;
        const Product cola = product(6, QStringLiteral("Cola"), 5, 40, 6);
        for (int i = 0; i < 3; ++i)
            c.screen->addLine(cola, std::nullopt);
        c.screen->addLine(cola, std::nullopt, true);
        c.screen->addLine(cola, std::nullopt, true);
        QCOMPARE(c.find<QLabel>(QStringLiteral("checkoutCaption"))->text(), QStringLiteral("Total · 5 items"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(c.find<QLabel>(QStringLiteral("checkoutCaption"))->text(), QStringLiteral("Total · 5 ítems"));
        QCOMPARE(SaleCheckoutBar::itemsText(1), QStringLiteral("1 ítem"));
    }

    // Recording sends the lines in cart order with no price, and the name
    // always; the sales book takes the counter's place with the server's
    // total, and Back leads to the screen that opened the counter.
    void recordReplacesTheCounter() {
        Scripted scripted;
        scripted.script.on("POST", "/api/sales",
                           ScriptServer::reply(201, R"({"id":5,"total":12.3,"occurredAt":"2026-03-04T15:00:00Z"})"));
        scripted.script.on("GET", "/api/sales", ScriptServer::reply(200, R"({"archived":0,"items":[]})"));
        scripted.script.on("GET", "/api/customers", ScriptServer::reply(200, R"({"items":[]})"));
        Counter c;
        Product cola = product(7, QStringLiteral("Cola"), 5, 40, 6);
        c.screen->addLine(product(8, QStringLiteral("Pan"), 1, 9), std::nullopt);
        c.screen->addLine(cola, std::nullopt, true);
        c.screen->addLine(cola, std::nullopt);
        QTest::mouseClick(c.screen->checkout()->recordButton(), Qt::LeftButton);
        QTRY_COMPARE(c.top()->objectName(), QStringLiteral("saleCustomerSheet"));
        QCOMPARE(c.top()->findChild<Button *>(QStringLiteral("saleCustomerConfirm"))->text(),
                 QStringLiteral("Confirm sale · S/36.00"));
        QTest::keyClicks(c.top()->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), QStringLiteral("  Ana  "));
        QTest::mouseClick(c.top()->findChild<QPushButton *>(QStringLiteral("saleCustomerConfirm")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SalesScreen *>(c.window.navigator()->currentPage()));
        auto *book = qobject_cast<SalesScreen *>(c.window.navigator()->currentPage());
        QVERIFY(!book->invoiceMode());
        QCOMPARE(c.window.toastText(), QStringLiteral("Sale recorded — S/12.30"));
        QCOMPARE(c.window.navigator()->depth(), 2);

        ScriptServer::Seen sent;
        for (const ScriptServer::Seen &s : scripted.script.seen())
            if (s.method == "POST" && s.path == "/api/sales")
                sent = s;
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(body.keys(), (QStringList{QStringLiteral("affectation"), QStringLiteral("customerName"),
                                           QStringLiteral("documentType"), QStringLiteral("items")}));
        QCOMPARE(body.value(QStringLiteral("customerName")).toString(), QStringLiteral("Ana"));
        const QJsonArray items = body.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toObject(), (QJsonObject{{"productId", 8}, {"quantity", 1}}));
        QCOMPARE(items.at(1).toObject(), (QJsonObject{{"productId", 7}, {"pack", true}, {"quantity", 1}}));
        QCOMPARE(items.at(2).toObject(), (QJsonObject{{"productId", 7}, {"quantity", 1}}));

        QCOMPARE(c.closings, 0);
        c.window.navigator()->back();
        QTRY_COMPARE(c.window.navigator()->currentPage(), c.base);
        QCOMPARE(c.closings, 1);
    }

    // A refused sale keeps the cart, gives the button back and says the server's own words.
    void refusedSaleKeepsTheCart() {
        Scripted scripted;
        scripted.script.on("POST", "/api/sales",
                           ScriptServer::reply(409, R"({"error":"out_of_stock","message":"Only 2 left of Pan"})"));
        scripted.script.on("GET", "/api/customers", ScriptServer::reply(200, R"({"items":[]})"));
        Counter c;
        HapticsRecorder haptics;
        c.screen->addLine(product(8, QStringLiteral("Pan"), 1, 9), std::nullopt);
        c.screen->record();
        QTRY_COMPARE(c.top()->objectName(), QStringLiteral("saleCustomerSheet"));
        QTest::keyClicks(c.top()->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), QStringLiteral("Ana"));
        QTest::mouseClick(c.top()->findChild<QPushButton *>(QStringLiteral("saleCustomerConfirm")), Qt::LeftButton);
        QTRY_VERIFY(haptics.kinds.contains(Haptics::Kind::Heavy));
        QVERIFY(!c.screen->isBusy());
        QVERIFY(c.screen->checkout()->recordButton()->isEnabled());
        QCOMPARE(c.screen->cart().size(), 1);
        QCOMPARE(c.window.navigator()->currentPage(), c.screen);
        QCOMPARE(c.window.toastText(), QStringLiteral("Only 2 left of Pan"));
        c.screen->record();
        QTRY_COMPARE(c.top()->objectName(), QStringLiteral("saleCustomerSheet"));
    }

    // A sale whose answer is lost on the way back is sent again with the same
    // client id, by Qt's own resend on the closed connection or by a second
    // click on Record: the server gives back the sale it recorded, so there is
    // one sale and the stock is taken once.
    void lostAnswerRecordsTheSaleOnce() {
        const qint64 bread = addProduct({{"name", "Pan de yema"}, {"salePrice", 3}, {"stockQty", 5}});
        FaultProxy relay(m_server->port());
        QVERIFY(relay.start());
        std::atomic<int> salePosts{0};
        relay.setPolicy([&salePosts](const FaultProxy::Request &r) {
            const bool sale = r.method == "POST" && r.path == "/api/sales";
            return sale && salePosts++ == 0 ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::None;
        });
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(relay.baseUrl());
        const auto restore = qScopeGuard([&before] { config::setBackendBaseUrlForTests(before); });
        {
            Counter c;
            QPointer<SaleScreen> screen = c.screen;
            c.screen->search(QStringLiteral("Pan de yema"));
            QTRY_VERIFY(c.find(QStringLiteral("saleProduct_%1").arg(bread)));
            QTest::mouseClick(c.find(QStringLiteral("saleProduct_%1").arg(bread)), Qt::LeftButton);
            c.screen->addLine(c.screen->cart().first().product, std::nullopt);
            auto recorded = [&c] { return qobject_cast<SalesScreen *>(c.window.navigator()->currentPage()) != nullptr; };
            for (int attempt = 0; attempt < 2 && !recorded(); ++attempt) {
                screen->record();
                QTRY_COMPARE(c.top()->objectName(), QStringLiteral("saleCustomerSheet"));
                QTest::keyClicks(c.top()->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")),
                                 QStringLiteral("Respuesta perdida"));
                QTest::mouseClick(c.top()->findChild<QPushButton *>(QStringLiteral("saleCustomerConfirm")),
                                  Qt::LeftButton);
                // A failure keeps the cart for another click.
                QTRY_VERIFY_WITH_TIMEOUT(recorded() || (screen && !screen->isBusy() && screen->cart().size() == 1),
                                         30000);
            }
            QVERIFY(recorded());
            QVERIFY(salePosts.load() >= 2);
        }
        int sold = 0;
        const QJsonArray sales = m_server->call("GET", QStringLiteral("/api/sales"), {}, m_owner.token, m_owner.bookId)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        for (const QJsonValue &v : sales)
            sold += v.toObject().value(QStringLiteral("customerName")).toString() == QStringLiteral("Respuesta perdida");
        QCOMPARE(sold, 1);
        const QJsonArray products =
            m_server->call("GET", QStringLiteral("/api/products?q=yema"), {}, m_owner.token, m_owner.bookId)
                .json.value(QStringLiteral("items"))
                .toArray();
        QCOMPARE(products.size(), 1);
        QCOMPARE(products.first().toObject().value(QStringLiteral("stockQty")).toInteger(), 3);
    }

    // The Orders action shows only while someone can open the orders.
    void ordersActionFollowsItsOpener() {
        {
            Counter c;
            QVERIFY(!c.find(QStringLiteral("saleOrdersAction"))->isVisible());
        }
        int opened = 0;
        HomeRoutes::set(HomeRoutes::Target::Orders,
                        [&opened](QWidget *, const QVariant &, QObject *, Navigator::ResultFn) { ++opened; });
        {
            Counter c;
            auto *orders = c.find<LabelledAction>(QStringLiteral("saleOrdersAction"));
            QVERIFY(orders->isVisible());
            QTest::mouseClick(orders, Qt::LeftButton);
            QCOMPARE(opened, 1);
        }
        HomeRoutes::set(HomeRoutes::Target::Orders, {});
    }

    // ---- Who is buying ----

    // The RUC proposes the receipt until a tile is clicked; a factura with a
    // short RUC is greyed yet stays chosen, and confirming it is refused.
    void receiptFollowsTheRuc() {
        Counter c;
        HapticsRecorder haptics;
        auto *sheet = new SaleCustomerSheet(AppSession::api(), AppSession::session(), QStringLiteral("Confirm"));
        c.window.navigator()->showSheet(sheet);
        QVERIFY(sheet->asksDocument());
        auto *ruc = sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerRuc"));
        QTest::keyClicks(ruc, QStringLiteral("20512345678"));
        QCOMPARE(sheet->docType(), QStringLiteral("01"));
        QTest::keyClick(ruc, Qt::Key_Backspace);
        QCOMPARE(sheet->docType(), QStringLiteral("03"));
        QVERIFY(!sheet->findChild<QPushButton *>(QStringLiteral("saleDocFactura"))->isEnabled());
        QTest::keyClick(ruc, Qt::Key_8);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("saleDocFactura")), Qt::LeftButton);
        QTest::keyClick(ruc, Qt::Key_Backspace);
        QCOMPARE(sheet->docType(), QStringLiteral("01"));
        QVERIFY(!sheet->findChild<QPushButton *>(QStringLiteral("saleDocFactura"))->isEnabled());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), QStringLiteral("Ana"));
        sheet->confirm();
        QCOMPARE(c.top(), sheet);
        QCOMPARE(c.window.toastText(), QStringLiteral("A factura needs the customer's RUC: 11 digits."));
        QCOMPARE(haptics.kinds.last(), Haptics::Kind::Light);
        // A blank name is refused under the field.
        sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName"))->setText(QStringLiteral("   "));
        sheet->confirm();
        QCOMPARE(sheet->findChild<TextField *>(QStringLiteral("saleCustomerNameField"))->error(),
                 QStringLiteral("Enter the customer's name"));
    }

    // Picking a saved customer links it; a move of the cursor in the name unlinks it.
    // Seven matches show six lines and "…".
    void savedCustomers() {
        QStringList zoilas;
        for (int i = 1; i <= 7; ++i) {
            const QJsonObject body{{"name", QStringLiteral("Zoila Ramos %1").arg(i)}, {"taxId", "20512345678"}};
            const auto made = m_server->call("POST", QStringLiteral("/api/customers"), body, m_owner.token,
                                             m_owner.bookId);
            zoilas << QStringLiteral("saleMatch_%1").arg(made.json.value(QStringLiteral("id")).toInteger());
        }
        Counter c;
        std::optional<SaleCustomer> answer;
        bool answered = false;
        SaleCustomerSheet::show(AppSession::api(), AppSession::session(), c.screen, QStringLiteral("Confirm"), c.screen,
                                [&](std::optional<SaleCustomer> r) {
                                    answer = r;
                                    answered = true;
                                });
        auto *sheet = qobject_cast<SaleCustomerSheet *>(c.top());
        sheet->setDebounceMs(kQuickDebounce);
        auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName"));
        QTest::keyClicks(name, QStringLiteral("Zoila"));
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("saleCustomerMore")));
        // The lines of a shorter query typed on the way may show first; those of the whole name
        // show once its answer is in and the event loop has run.
        const auto shownLines = [sheet] {
            QList<QWidget *> shown;
            for (QWidget *w : sheet->findChildren<QWidget *>())
                if (w->objectName().startsWith(QStringLiteral("saleMatch_")) && w->isVisibleTo(sheet))
                    shown << w;
            return shown;
        };
        const auto sixZoilas = [&zoilas](const QList<QWidget *> &lines) {
            return lines.size() == 6 && std::all_of(lines.cbegin(), lines.cend(),
                                                    [&](QWidget *w) { return zoilas.contains(w->objectName()); });
        };
        QTRY_VERIFY(sixZoilas(shownLines()));
        const QList<QWidget *> lines = shownLines();
        const QList<QWidget *> more = sheet->findChildren<QWidget *>(QStringLiteral("saleCustomerMore"));
        QVERIFY(std::any_of(more.cbegin(), more.cend(), [sheet](QWidget *w) { return w->isVisibleTo(sheet); }));
        QTest::mouseClick(lines.first(), Qt::LeftButton);
        QVERIFY(sheet->pickedId().has_value());
        QCOMPARE(sheet->docType(), QStringLiteral("01"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerRuc"))->text(), QStringLiteral("20512345678"));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Home);
        QVERIFY(!sheet->pickedId().has_value());
        sheet->confirm();
        QTRY_VERIFY(answered);
        QVERIFY(answer && !answer->id);
        QCOMPARE(answer->documentType, std::optional<QString>(QStringLiteral("01")));
    }

    // A saved customer picked by a click through the window: the name field
    // lets go of the keyboard, but the sheet keeps it, so Escape at once asks
    // the sheet's question ("Cancel" keeps the sheet, "Discard" closes it).
    void escapeAfterAPickAsks() {
        m_server->call("POST", QStringLiteral("/api/customers"), {{"name", "Quintana Paz Eulalia"}, {"phone", "987"}},
                       m_owner.token, m_owner.bookId);
        Gallery::Window window(QSize(1200, 800));
        bool answered = false;
        auto *sheet = showBuyerSheet(window, [&](std::optional<SaleCustomer>) { answered = true; });
        QVERIFY(sheet);
        sheet->setDebounceMs(kQuickDebounce);
        letLayoutsRun();
        QWindow *handle = sheet->window()->windowHandle();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Quintana"));
        const auto match = [sheet]() -> QWidget * {
            for (QWidget *w : sheet->findChildren<QWidget *>())
                if (w->objectName().startsWith(QStringLiteral("saleMatch_")) && w->isVisible())
                    return w;
            return nullptr;
        };
        QTRY_VERIFY(match());
        // The lines of a shorter query typed on the way give way to the whole name's.
        letLayoutsRun();
        QWidget *line = match();
        QVERIFY(line);
        WindowInput::click(line);
        QVERIFY(sheet->pickedId().has_value());
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerPhone"))->text(), QStringLiteral("987"));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && !qobject_cast<QLineEdit *>(focus));
        QCOMPARE(window.navigator()->routeIndexOf(sheet), window.navigator()->depth() - 1);
        QTest::keyClick(handle, Qt::Key_Escape);
        letLayoutsRun();
        QCOMPARE(leaveQuestionShown(window.navigator()), QStringLiteral("Discard the customer's details?"));
        answerLeaveQuestion(window.navigator(), false);
        letLayoutsRun();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QTest::keyClick(handle, Qt::Key_Escape);
        letLayoutsRun();
        answerLeaveQuestion(window.navigator(), true);
        QTRY_VERIFY(answered);
        QCOMPARE(window.navigator()->depth(), 1);
    }

    // A saved customer pressed on the lines a shorter query left on view
    // while the whole name's answer comes in: the row stays under the press,
    // and the release picks the customer pressed.
    void pressedMatchOutlivesANewerAnswer() {
        const auto made = m_server->call("POST", QStringLiteral("/api/customers"),
                                         {{"name", "Abad Quispe Teodora"}, {"phone", "654"}}, m_owner.token,
                                         m_owner.bookId);
        QCOMPARE(made.status, 201);
        const qint64 id = made.json.value("id").toInteger();
        Gallery::Window window(QSize(1200, 800));
        auto *sheet = showBuyerSheet(window, [](std::optional<SaleCustomer>) {});
        QVERIFY(sheet);
        // The name's search waits until the row is pressed.
        sheet->setDebounceMs(600000);
        QSignalSpy searched(sheet, &SaleCustomerSheet::searched);
        // The opening answer (every saved customer) is in before the typing.
        QTRY_VERIFY(searched.size() >= 1);
        const int opening = int(searched.size());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Abad"));
        auto *row = sheet->findChild<QWidget *>(QStringLiteral("saleMatch_%1").arg(id));
        QVERIFY(row);
        QVERIFY(WindowInput::settle());
        QVERIFY(row->isVisible());
        QVERIFY(searched.size() == opening); // still the opening answer's lines
        const QPoint at = WindowInput::placeOf(row).center();
        QTest::mousePress(window.frame()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        sheet->setDebounceMs(kQuickDebounce); // restarts the waiting search's timer
        QTRY_VERIFY(searched.size() > opening); // the whole name's answer, while pressed
        QVERIFY(WindowInput::settle());
        QTest::mouseRelease(window.frame()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(sheet->pickedId(), std::optional<qint64>(id));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerPhone"))->text(), QStringLiteral("654"));
    }

    // Nothing under the name moves while the user is on the way to the
    // fields below it: the error of a missing name as it comes and goes, the
    // saved customers matching what is typed (over the fields, put away by
    // Escape or a move to another field), and the line of a customer picked.
    void fieldsUnderTheNameStay() {
        useBook(m_owner.bookId);
        for (const char *name : {"Quilla Mamani", "Quilla Rojas"})
            m_server->call("POST", QStringLiteral("/api/customers"), {{"name", name}, {"taxId", "10456789012"}},
                           m_owner.token, m_owner.bookId);
        Gallery::Window window(QSize(1200, 800));
        auto *sheet = showBuyerSheet(window);
        QVERIFY(sheet);
        sheet->setDebounceMs(kQuickDebounce);
        QSignalSpy searched(sheet, &SaleCustomerSheet::searched);
        QVERIFY(searched.wait(5000));
        letLayoutsRun();
        QWidget *frame = window.frame();
        auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName"));
        auto *nameField = sheet->findChild<TextField *>(QStringLiteral("saleCustomerNameField"));
        auto places = [sheet] {
            QList<QRect> out;
            for (const char *below : {"saleCustomerRucField", "saleCustomerPhoneField"})
                out << WindowInput::placeOf(sheet->findChild<QWidget *>(QString::fromLatin1(below)));
            return out;
        };
        const QList<QRect> before = places();
        const QPoint aim =
            WindowInput::placeOf(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerPhone"))).center();
        auto matches = [sheet] { return sheet->findChild<QWidget *>(QStringLiteral("saleCustomerMatches")); };

        WindowInput::click(sheet->findChild<QWidget *>(QStringLiteral("saleCustomerConfirm")));
        QCOMPARE(nameField->error(), QStringLiteral("Enter the customer's name"));
        letLayoutsRun();
        QCOMPARE(places(), before);

        WindowInput::click(name);
        WindowInput::type(frame, QStringLiteral("Quilla"));
        QVERIFY(nameField->error().isEmpty());
        QTRY_VERIFY(matches()->isVisible());
        letLayoutsRun();
        QCOMPARE(places(), before);
        // Over the fields, not among them.
        QWidget *firstName = sheet->findChild<QWidget *>(QStringLiteral("saleCustomerFirstNameField"));
        QVERIFY(matches()->geometry().intersects(QRect(firstName->mapTo(sheet, QPoint()), firstName->size())));
        WindowInput::key(frame, Qt::Key_Escape);
        QVERIFY(!matches()->isVisible());
        QCOMPARE(window.navigator()->topRoute(), sheet);
        WindowInput::key(frame, Qt::Key_Left); // on in the name: the matches again
        QVERIFY(matches()->isVisible());

        QWidget *first = nullptr;
        for (QWidget *w : matches()->findChildren<QWidget *>())
            if (w->objectName().startsWith(QStringLiteral("saleMatch_")) && w->isVisible())
                first = first ? first : w;
        QVERIFY(first);
        WindowInput::click(first);
        QVERIFY(sheet->pickedId());
        QVERIFY(!matches()->isVisible());
        letLayoutsRun();
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("saleCustomerLinked"))->isVisible());
        QCOMPARE(places(), before);

        WindowInput::click(name);
        WindowInput::type(frame, QStringLiteral("x"));
        QVERIFY(!sheet->pickedId());
        QTest::qWait(kQuickDebounce * 3);
        letLayoutsRun();
        QCOMPARE(places(), before);

        // The matches of a name typed go as the user moves to another field, and the press lands there.
        WindowInput::key(frame, Qt::Key_Backspace);
        QTRY_VERIFY(matches()->isVisible());
        WindowInput::clickAt(frame, aim);
        QVERIFY(!matches()->isVisible());
        WindowInput::type(frame, QStringLiteral("987"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerPhone"))->text(), QStringLiteral("987"));
    }

    // With no saved customers the note shows under the name; typing a name
    // hides it but keeps its room, so the fields below stay under the pointer.
    void noteKeepsItsRoom() {
        useBook(m_emptyBook);
        Gallery::Window window(QSize(1200, 800));
        auto *sheet = showBuyerSheet(window);
        QVERIFY(sheet);
        sheet->setDebounceMs(kQuickDebounce);
        auto note = [sheet]() -> QWidget * {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet->findChild<QWidget *>(QStringLiteral("saleCustomerNote"));
        };
        QTRY_VERIFY(note() && note()->isVisible());
        letLayoutsRun();
        auto *first = sheet->findChild<QWidget *>(QStringLiteral("saleCustomerFirstNameField"));
        QVERIFY(first);
        const int before = first->mapTo(sheet, QPoint()).y();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), QStringLiteral("Ana"));
        QTest::qWait(kQuickDebounce * 3);
        letLayoutsRun();
        QVERIFY(!note() || !note()->isVisible());
        QCOMPARE(first->mapTo(sheet, QPoint()).y(), before);
    }

    // Without the document questions (asked not to, or outside Peru) there are
    // no tiles or chips and the answer carries no document, whatever the RUC.
    // Outside Peru the two documents take what the customer editor takes, under its labels: those
    // of the book's country from the start, the default pair where the country has none.
    void noDocumentQuestions_data() {
        QTest::addColumn<bool>("askDocument");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("taxId");      // kept of "74-2345678"
        QTest::addColumn<QStringList>("labels"); // the tax ID's and the other document's
        QTest::newRow("not asked") << false << "PE"
                                   << "742345678" << QStringList{"RUC (optional)", "DNI (optional)"};
        QTest::newRow("United States") << true << "US"
                                       << "74-2345678" << QStringList{"EIN", "ID"};
        QTest::newRow("another country") << true << "MX"
                                         << "74-2345678" << QStringList{"ID fiscal", "Documento"};
    }
    void noDocumentQuestions() {
        QFETCH(bool, askDocument);
        QFETCH(QString, country);
        const IssueToTrack own = ownBook();
        useBook(own.id, ownBookAs(own, country, QStringLiteral("PEN"), false));
        Gallery::Window window;
        window.show(new QWidget);
        std::optional<SaleCustomer> answer;
        SaleCustomerSheet::show(
            AppSession::api(), AppSession::session(), window.navigator()->currentPage(),
            QStringLiteral("Use this customer"), window.navigator(), [&](std::optional<SaleCustomer> r) { answer = r; },
            askDocument);
        auto *sheet = qobject_cast<SaleCustomerSheet *>(window.navigator()->topRoute());
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("saleCustomerDocuments"))->isVisibleTo(sheet));
        auto labelled = [sheet](const char *field, const QString &label) {
            const QList<TextLabel *> texts =
                sheet->findChild<TextField *>(QString::fromLatin1(field))->findChildren<TextLabel *>();
            return std::any_of(texts.begin(), texts.end(), [&](TextLabel *t) { return t->text() == label; });
        };
        QFETCH(QStringList, labels);
        QVERIFY(labelled("saleCustomerRucField", labels.first()));
        QVERIFY(labelled("saleCustomerDniField", labels.last()));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), QStringLiteral(" Ana Ruiz "));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerRuc")), QStringLiteral("74-2345678"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerDni")), QString(40, u'x'));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerPhone")), QStringLiteral("   "));
        sheet->confirm();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->name, QStringLiteral("Ana Ruiz"));
        QTEST(answer->ruc.value_or(QString()), "taxId");
        QCOMPARE(answer->dni.value_or(QString()).size(), country == u"PE" ? 0 : 32);
        QVERIFY(!answer->documentType && !answer->affectation && !answer->phone);
        useBook(own.id, ownBookAs(own, QStringLiteral("PE"), QStringLiteral("PEN"), false));
    }

    // Outside Peru the two documents are labelled as the book's saved
    // customers carry them: a US book's are "EIN" and "ID".
    void usBookLabelsTheDocumentsAsItsCustomers() {
        const qint64 book = texasBook(82500);
        QVERIFY(book > 0);
        QCOMPARE(m_server
                     ->call("POST", QStringLiteral("/api/customers"), {{"name", "Ana Ruiz"}, {"isCustomer", true}},
                            m_owner.token, book)
                     .status,
                 201);
        Gallery::Window window;
        auto *sheet = showBuyerSheet(window);
        QVERIFY(sheet);
        auto labelled = [sheet](const char *field, const QString &label) {
            const QList<TextLabel *> texts =
                sheet->findChild<TextField *>(QString::fromLatin1(field))->findChildren<TextLabel *>();
            return std::any_of(texts.begin(), texts.end(), [&](TextLabel *t) { return t->text() == label; });
        };
        QTRY_VERIFY(labelled("saleCustomerRucField", QStringLiteral("EIN")));
        QVERIFY(labelled("saleCustomerDniField", QStringLiteral("ID")));
    }

    // The close button answers nothing.
    void closeAnswersNothing() {
        Counter c;
        bool answered = false;
        std::optional<SaleCustomer> answer{SaleCustomer{}};
        SaleCustomerSheet::show(AppSession::api(), AppSession::session(), c.screen, QStringLiteral("Confirm"), c.screen,
                                [&](std::optional<SaleCustomer> r) {
                                    answer = r;
                                    answered = true;
                                });
        QTest::mouseClick(c.top()->findChild<QWidget *>(QStringLiteral("saleCustomerClose")), Qt::LeftButton);
        QTRY_VERIFY(answered);
        QVERIFY(!answer);
    }

private:
    static IssueToTrack ownBookAs(IssueToTrack book, const QString &country, const QString &currency, bool collects) {
        book.country = country;
        book.currency = currency;
        book.collectsSalesTax = collects;
        return book;
    }
};

QTEST_MAIN(SaleCounterTest)
#include "tst_sale_counter.moc"
