// The whole app against the demo data: every screen and sheet the home screen
// opens, the point of sale, the book settings and the sign-in help, each
// opened through its own entry, in two palettes at a laptop's window. A screen
// the demo leaves empty, a text cut short or a colour lost on one palette
// shows up at a glance, and the gallery's checks run on every picture.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/server_fixture.h"

#include "app/app_routes.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/home_screen.h"
#include "screens/signin/login_screen.h"
#include "shell/outbox.h"
#include "ui/image_cache.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include "screens/ledger/entry_card.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

constexpr QSize kLaptop{1200, 800};

// The demo account's password in these pictures.
const QString kDemoPassword = QStringLiteral("demo-pass-gallery-app");
const QString kShop = QStringLiteral("Bodega Santa Rosa");

// Waits until the app's client has had no call in flight for a moment (a
// screen that loads in steps asks again as each answer lands); false when it
// never went quiet.
bool waitForCallsAnswered(int quietMs = 250, int timeoutMs = 8000) {
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    while (total.elapsed() < timeoutMs) {
        if (!answersRead())
            quiet.restart();
        else if (quiet.elapsed() >= quietMs)
            return true;
        QTest::qWait(20);
    }
    return false;
}

using Opener = std::function<bool(HomeScreen *home, Navigator *navigator)>;

// One picture: how to reach it from the home screen, a text of the demo's
// shop it must show there (so an area its seed leaves empty fails), and the
// books that offer that way (all when unset).
struct Shot {
    QString name;
    Opener open;
    QString shopText = {};
    std::function<bool(const IssueToTrack &)> offered = {};
};

// Clicks the named control inside root; false when there is none to click.
bool click(QWidget *root, const char *name) {
    QWidget *w = root ? root->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    if (!w || !w->isVisible())
        return false;
    QTest::mouseClick(w, Qt::LeftButton);
    return true;
}

// Clicks a control of the home screen, then one of what it opened.
Opener via(const char *first, const char *second = nullptr) {
    return [first, second](HomeScreen *home, Navigator *navigator) {
        if (!click(home, first))
            return false;
        if (!second)
            return true;
        waitForCallsAnswered();
        return click(navigator->topRoute(), second);
    };
}

} // namespace

class TestGalleryApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppSession::isolate();
        // As main sets it: the about page shows the installed version.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("es"));
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.seedDemo = true;
        options.demoPassword = kDemoPassword;
        // As scripts/run starts it: the demo account is the platform's super
        // administrator, and invoices forwarded by e-mail have a domain.
        options.superAdmins = {options.demoEmail};
        options.mailDomain = QStringLiteral("inbox.localhost");
        m_server = std::make_unique<ServerFixture>(options);
        QVERIFY(m_server->isRunning());
        ApiService &api = AppSession::api();
        // As main wires it: backend pictures (QR codes, logos) come with the session's headers.
        ImageCache::shared().setBackend(m_server->baseUrl(), [] { return AppSession::session().authHeaders(); });
        registerAppRoutes(api, api.session());
        QVERIFY(AppSession::signIn(*m_server, options.demoEmail, kDemoPassword));
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        Outbox::instance().load();
    }

    void cleanupTestCase() {
        AppSession::session().logout();
        ImageCache::shared().setBackend({}, {});
        config::setBackendBaseUrlForTests({});
        m_server.reset();
    }

    // The Peruvian shop and the US café in the book's own palette and in the
    // palette of the lightest brand colour, where white on the brand colour is
    // weakest: a row for each picture the book offers. One row is one screen's
    // work, as each picture's is on its own: the whole tour in one case took
    // past QtTest's time limit on a busy machine.
    void hub_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<int>("shot");
        const struct {
            const char *look;
            QString book;
            QString palette;
        } looks[] = {{"shop_blue", kShop, QStringLiteral("blue")},
                     {"shop_yellow", kShop, QStringLiteral("yellow")},
                     {"cafe_purple", QStringLiteral("Sunny Side Café"), QStringLiteral("purple")}};
        const QList<Shot> shots = hubShots();
        for (const auto &look : looks) {
            const std::optional<IssueToTrack> book = bookNamed(look.book);
            QVERIFY(book);
            for (int i = 0; i < shots.size(); ++i)
                if (!shots[i].offered || shots[i].offered(*book))
                    QTest::addRow("%s_%02d_%s", look.look, i + 1, qPrintable(shots[i].name))
                        << look.book << look.palette << i;
        }
    }
    void hub() {
        QFETCH(QString, book);
        QFETCH(QString, palette);
        QFETCH(int, shot);
        Session &session = AppSession::session();
        const std::optional<IssueToTrack> opened = bookNamed(book);
        QVERIFY(opened);
        session.setActiveIssueToTrack(opened->id);
        Theme::instance().applyPalette(palette);

        const Shot s = hubShots().at(shot);
        Gallery::Window window(kLaptop);
        auto *home = new HomeScreen(AppSession::api(), session);
        window.show(home);
        // Its calls start once the waiting entries are sent, which a slow machine may take longer than the
        // quiet that waitForCallsAnswered() waits for.
        QVERIFY2(QTest::qWaitFor([home] { return !home->isLoading(); }, 10000), "the home screen never loaded");
        QVERIFY2(waitForCallsAnswered(), "the home's calls never ended");
        Theme::instance().applyPalette(palette);
        QVERIFY2(s.open(home, window.navigator()), "its entry is not offered");
        QStringList problems;
        if (!waitForCallsAnswered())
            problems << QStringLiteral("its calls never ended");
        for (const QString &path : GalleryCase::brokenPictures(window.navigator()))
            problems << QStringLiteral("the picture %1 does not load").arg(path);
        QStringList texts;
        if (book == kShop && !s.shopText.isEmpty())
            texts << s.shopText;
        const Gallery::Picture picture = window.save(
            QStringLiteral("app_") + QString::fromLatin1(QTest::currentDataTag()), texts);
        problems << picture.problems;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The sign-in help, opened from the sign-in screen.
    void signInHelp() {
        // Before any book is open the app wears its own green.
        Theme::instance().applyPalette(QStringLiteral("green"));
        Gallery::Window window(kLaptop);
        auto *login = new LoginScreen(AppSession::api(), AppSession::session());
        window.show(login);
        QVERIFY(click(login, "signInHelp"));
        Gallery::verify(window.save(QStringLiteral("app_signin_help"), {QStringLiteral("Cómo funciona Tarvik")}));
    }

private:
    static std::optional<IssueToTrack> bookNamed(const QString &name) {
        for (const IssueToTrack &b : AppSession::session().issuesToTrack())
            if (b.name == name)
                return b;
        return std::nullopt;
    }

    static QList<Shot> hubShots() {
        // The home draws its cards after its calls have ended (it reads them
        // aside), so the first one may come a moment after the calls are quiet.
        auto firstEntry = [](HomeScreen *home, Navigator *) {
            EntryCard *entry = nullptr;
            if (!QTest::qWaitFor([&] { return (entry = home->findChildren<EntryCard *>().value(0)) != nullptr; }, 5000))
                return false;
            QTest::mouseClick(entry, Qt::LeftButton);
            return true;
        };
        return {
            {QStringLiteral("home"), [](HomeScreen *, Navigator *) { return true; }, QStringLiteral("Me deben")},
            {QStringLiteral("profile"), via("avatarButton"), QStringLiteral("demo@example.com")},
            {QStringLiteral("books"), via("shelfButton"), QStringLiteral("Sunny Side Café")},
            {QStringLiteral("conversations"), via("inboxButton"), QStringLiteral("Rosa Quispe")},
            {QStringLiteral("alerts"), via("bellButton"), QStringLiteral("pedidos esperando respuesta")},
            {QStringLiteral("book_switcher"), via("bookBar"), QStringLiteral("Casa")},
            {QStringLiteral("settings"), via("tuneButton"), QStringLiteral("20601234565")},
            {QStringLiteral("add"), via("addButton")},
            {QStringLiteral("entry"), firstEntry, QStringLiteral("Ana Demo")},
            {QStringLiteral("debts"), via("quickDebts"), QStringLiteral("María Quispe Huamán")},
            {QStringLiteral("sale"), via("quickSell"), QStringLiteral("Arroz extra 5 kg")},
            {QStringLiteral("quotes"), via("quickQuote"), QStringLiteral("Catering matrimonio Rojas Díaz")},
            {QStringLiteral("invoices"), via("quickInvoices"), QStringLiteral("B001-00000005")},
            {QStringLiteral("tickets"), via("quickTickets"), QStringLiteral("Pollada pro fondos")},
            {QStringLiteral("more"), via("quickMore")},
            {QStringLiteral("customers"), via("quickMore", "moreCustomers"), QStringLiteral("Distribuidora El Sol")},
            {QStringLiteral("categories"), via("quickMore", "moreCategories"), QStringLiteral("Mercadería")},
            {QStringLiteral("report"), via("quickMore", "moreReport")},
            {QStringLiteral("account_menu"), via("accountButton")},
            {QStringLiteral("marketplace"), via("accountButton", "menuMarketplace"), QStringLiteral("Panadería La Espiga")},
            {QStringLiteral("members"), via("accountButton", "menuMembers"), QStringLiteral("Marco Ccori")},
            {QStringLiteral("email_inbox"), via("accountButton", "menuMessages")},
            {QStringLiteral("platform"), via("accountButton", "menuPlatform"), QStringLiteral("Frutería Don Lucho")},
            {QStringLiteral("about"), via("accountButton", "menuAbout"), QStringLiteral("Valeria Huamán Soto")},
            {QStringLiteral("sale_orders"), via("quickSell", "saleOrdersAction"), QStringLiteral("Av. Petit Thouars")},
            {QStringLiteral("sale_products"), via("quickSell", "saleProductsAction"), QStringLiteral("Leche evaporada")},
            {QStringLiteral("settings_payments"), via("tuneButton", "paymentMethodsCard"), QStringLiteral("BCP soles")},
            {QStringLiteral("settings_sunat"), via("tuneButton", "sunatCard"), QStringLiteral("Bodega Santa Rosa S.A.C."),
             &IssueToTrack::isPeru},
            {QStringLiteral("settings_sales_tax"), via("tuneButton", "salesTaxCard"), {}, &IssueToTrack::isUnitedStates},
        };
    }

    std::unique_ptr<ServerFixture> m_server;
};

QTEST_MAIN(TestGalleryApp)
#include "tst_gallery_app.moc"
