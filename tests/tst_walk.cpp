// A walk through the app on its own route table, against the stand-in seeded
// with the demo account: the visual tour from the sign-in help, a sign-up to
// the home screen, then every entry of the home screen's hub for the demo
// account (admin of its books and super administrator) and for a plain
// member: each screen loads without an error view and its closing gives the
// home screen's follow-up, read from the requests the stand-in saw.
#include "support/walk.h"

#include "core/money.h"
#include "screens/ledger/home_screen.h"
#include "screens/routes/book_routes.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/otp_verification_screen.h"
#include "ui/elided_text.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include <algorithm>

using Walk::After;

namespace {

ApiService &api() { return AppSession::api(); }
Session &session() { return AppSession::session(); }

// The demo sign-in, the member sign-in and the lookup of m_shopId all go by this name, so it has
// to equal the name of the seeded book.
const QString kShop = QStringLiteral("Bodega Santa Rosa");
// A marker written over the greeting before a screen is closed. A redraw of the home screen
// replaces it and an untouched screen keeps it, so it has to differ from the name of every account
// used here.
const QString kStale = QStringLiteral("(drawn before)");

QLineEdit *edit(const QWidget *root, const char *name) {
    return root->findChild<QLineEdit *>(QString::fromLatin1(name));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one stage and one
// app session. demoSignsIn fills m_shopId, which every member sign-in needs, and hubEntry,
// headerSheetsAndCounts and shelfButton use the demo session left by the slots before them. Moving
// a slot can therefore change the account another one runs under. Each test that needs a home
// screen builds its own window through openHome, then compares request counts from before and
// after an action.
class TestWalk : public QObject {
    Q_OBJECT

    Walk::Stage m_stage;

    // The home screen of the active book over a plain page, loaded.
    struct Home {
        Walk::Window w;
        // Becomes null when the screen is deleted, which hubEntry uses to prove that the home
        // screen is gone before it closes the screen above it.
        QPointer<HomeScreen> home;
    };
    // With overBase the home screen is opened over the window's plain page, so the depth is 2 and
    // there is something to go back to; without it the home screen is the only page. A failed
    // opening leaves `home` null, which callers test with QVERIFY, because that macro returns
    // nothing and can't be used in a function with a result.
    std::unique_ptr<Home> openHome(bool overBase = true) {
        auto h = std::make_unique<Home>();
        if (overBase) {
            BookRoutes::open(BookRoutes::Target::Home, h->w.nav());
            h->home = qobject_cast<HomeScreen *>(h->w.nav()->currentPage());
        } else {
            h->home = new HomeScreen(api(), session());
            h->w.window->show(h->home);
        }
        // A load that takes longer than 10 seconds doesn't fail here; the test goes on and its own
        // checks have to show it.
        if (h->home)
            (void)QTest::qWaitFor([&h] { return !h->home->isLoading(); }, 10000);
        // The requests of the opening have to end first, or they would be counted as the follow-up
        // of whatever the test does next.
        m_stage.waitForNoRequests();
        return h;
    }
    static ElidedText *greeting(QWidget *home) { return home->findChild<ElidedText *>(QStringLiteral("greetingName")); }

    // The follow-up requests of the home screen: its reload, its alerts, its unread count.
    struct Counts {
        int summary, alerts, conversations;
    };
    // These are running totals, so one reading says little. Tests take a reading before an action
    // and compare it with one after: a larger number means a new request, an equal one means none.
    Counts counts() const {
        return {m_stage.count("GET", QStringLiteral("/api/transactions/summary")),
                m_stage.count("GET", QStringLiteral("/api/alerts")),
                m_stage.count("GET", QStringLiteral("/api/conversations"))};
    }

private slots:
    void initTestCase() { QVERIFY(m_stage.start()); }
    void cleanupTestCase() { config::setBackendBaseUrlForTests({}); }

    // "See visual tour" closes the help sheet and shows the tour over the
    // sign-in screen; leaving the tour comes back to the sign-in screen.
    void visualTourFromTheHelpSheet() {
        Walk::Window w;
        w.window->show(new LoginScreen(api(), session()));
        QVERIFY(Walk::activate(w, QStringLiteral("signInHelp")));
        QTRY_VERIFY(Walk::screenIn(w.top(), "SignInHelpSheet"));
        QVERIFY(Walk::activate(w, QStringLiteral("helpTour")));
        QTRY_VERIFY(Walk::screenIn(w.top(), "WalkthroughScreen"));
        QCOMPARE(w.nav()->depth(), 2);
        QVERIFY(Walk::activate(w, QStringLiteral("tourClose")));
        QTRY_COMPARE(w.nav()->depth(), 1);
        QVERIFY(qobject_cast<LoginScreen *>(w.nav()->currentPage()));
    }

    // A new user signs up with the code from the mail drop, lands on the book
    // chooser alone, and opens the book made with the account.
    void signUpToTheHomeScreen() {
        session().logout();
        LocaleController::instance().setCode(QStringLiteral("en"));
        Walk::Window w;
        w.window->show(new LoginScreen(api(), session()));
        auto *login = qobject_cast<LoginScreen *>(w.nav()->currentPage());
        QVERIFY(Walk::activate(w, QStringLiteral("modeSignUp")));
        // The process id keeps the address apart from that of another run: process 4242 signs up
        // as walker.4242.
        const QString email = QStringLiteral("walker.%1@example.com").arg(QCoreApplication::applicationPid());
        QTest::keyClicks(edit(login, "signUpIssueToTrackName"), QStringLiteral("Walk shop"));
        QTest::keyClicks(edit(login, "signUpFirstName"), QStringLiteral("Wanda"));
        QTest::keyClicks(edit(login, "signUpLastName"), QStringLiteral("Walker"));
        QTest::keyClicks(edit(login, "loginEmail"), email);
        QTest::keyClicks(edit(login, "loginPassword"), QStringLiteral("walk-pass-123"));
        // The availability answer for the typed email arrives later than the typing, so the form
        // is submitted only once it is in.
        QTRY_COMPARE(login->emailStatus(), LoginScreen::EmailStatus::Available);
        QVERIFY(Walk::activate(w, QStringLiteral("loginSubmit")));
        OtpVerificationScreen *otp = nullptr;
        // The assignment is repeated on each poll, so otp holds the screen as soon as it is the
        // current page.
        QTRY_VERIFY((otp = qobject_cast<OtpVerificationScreen *>(w.nav()->currentPage())));
        // The code reaches the mail drop some time after the screen appears. Copying at once could
        // put an empty text on the clipboard, and the paste happens only once.
        QTRY_VERIFY(!m_stage.fx->latestCode(email).isEmpty());
        QApplication::clipboard()->setText(m_stage.fx->latestCode(email));
        otp->box(0)->setFocus();
        // The whole code is pasted into the first box and no button is pressed after it, so
        // reaching the book chooser also shows that the paste alone sends the code.
        QTest::keyClick(otp->box(0), Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(Walk::screenIn(w.nav()->currentPage(), "IssuesToTrackScreen"));
        // A depth of 1 means that neither the sign-in screen nor the code screen is left
        // underneath to go back to.
        QCOMPARE(w.nav()->depth(), 1);
        QVERIFY(session().isSignedIn());
        const std::optional<IssueToTrack> book = session().activeIssueToTrack();
        // Ends the test when there is no active book, so book->id below is read only from a filled
        // optional.
        QVERIFY(book && book->name == u"Walk shop");
        QVERIFY(Walk::activate(w, QStringLiteral("bookCard_%1").arg(book->id)));
        QTRY_VERIFY(qobject_cast<HomeScreen *>(w.nav()->currentPage()));
        auto *home = qobject_cast<HomeScreen *>(w.nav()->currentPage());
        QTRY_VERIFY(!home->isLoading());
        QCOMPARE(greeting(home)->text(), QStringLiteral("Wanda Walker"));
        QVERIFY(Walk::errorViews(home).isEmpty());
    }

    // Later slots depend on this one: it leaves the demo account signed in with the shop active,
    // and stores the shop's id for signInAsMember.
    void demoSignsIn() {
        QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), kShop));
        QVERIFY(session().isSuperAdmin());
        QVERIFY(session().isAdmin());
        m_shopId = m_stage.bookId(kShop);
    }

    // One row for each way into a screen: the widgets to activate, joined by ">" in the order they
    // are pressed, the class that must appear, and the follow-up of its closing. For example,
    // "quickMore>moreCategories" presses the tile, then the row in the sheet it opens. The
    // follow-up travels as an int and hubEntry casts it back.
    void hubEntry_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("after");
        const auto row = [](const char *name, const char *path, const char *screen, After after) {
            QTest::newRow(name) << QString::fromLatin1(path) << QString::fromLatin1(screen) << int(after);
        };
        row("avatar", "avatarButton", "ProfileScreen", After::Rebuild);
        row("tune button", "tuneButton", "IssueToTrackSettingsScreen", After::RebuildOnTrue);
        row("debts tile", "quickDebts", "DebtsScreen", After::Reload);
        row("debts row", "owedRow", "DebtsScreen", After::Reload);
        row("sell tile", "quickSell", "SaleScreen", After::Reload);
        row("quote tile", "quickQuote", "BudgetsScreen", After::Reload);
        row("invoices tile", "quickInvoices", "SalesScreen", After::Reload);
        row("tickets tile", "quickTickets", "TicketEventsScreen", After::ReloadOnTrue);
        row("more tile", "quickMore", "OptionsSheet", After::Nothing);
        row("more: customers", "quickMore>moreCustomers", "CustomersScreen", After::Nothing);
        row("more: categories", "quickMore>moreCategories", "CategoriesScreen", After::Reload);
        row("more: report", "quickMore>moreReport", "DownloadReportSheet", After::Nothing);
        row("account button", "accountButton", "OptionsSheet", After::Nothing);
        row("menu: marketplace", "accountButton>menuMarketplace", "MarketplaceScreen", After::Nothing);
        row("menu: profile", "accountButton>menuProfile", "ProfileScreen", After::Rebuild);
        row("menu: members", "accountButton>menuMembers", "MembersScreen", After::Nothing);
        row("menu: messages", "accountButton>menuMessages", "InboxScreen", After::ReloadOnTrue);
        row("menu: settings", "accountButton>menuSettings", "IssueToTrackSettingsScreen", After::RebuildOnTrue);
        row("menu: platform", "accountButton>menuPlatform", "PlatformScreen", After::Nothing);
        row("menu: about", "accountButton>menuAbout", "AboutScreen", After::Nothing);
    }
    // Each entry opens its screen, which loads without an error view; its
    // closing gives the named follow-up (with true and with false where only
    // true counts), and nothing once the home screen has gone.
    void hubEntry() {
        QFETCH(QString, path);
        QFETCH(QString, screen);
        QFETCH(int, after);
        const After follow = After(after);
        auto h = openHome();
        QVERIFY(h->home);
        // Keeps the bytes alive for as long as openIt polls with a pointer into them.
        const QByteArray cls = screen.toLatin1();

        // Opens the screen and waits for its requests to end. Null means that the path could not
        // be followed or that the class did not appear within 5 seconds. It returns the page on
        // top, since that is what finish() is given; `opened` only serves the wait.
        const auto openIt = [&]() -> QWidget * {
            if (!Walk::activate(h->w, path))
                return nullptr;
            QWidget *opened = nullptr;
            if (!QTest::qWaitFor([&] { return (opened = Walk::screenIn(h->w.top(), cls.constData())) != nullptr; }, 5000))
                return nullptr;
            m_stage.waitForNoRequests();
            return h->w.top();
        };

        QList<QVariant> closings;
        // This case has to come first: the menu rows are also marked Nothing and would otherwise
        // be closed with true.
        if (screen == u"OptionsSheet")
            closings = {QVariant()}; // a menu closes with the row picked, or dismissed
        else if (Walk::onTrueOnly(follow))
            closings = {true, false};
        else if (follow == After::Nothing)
            closings = {true};
        else
            closings = {false};
        // Each result needs a fresh opening, but the home screen underneath stays the same. A row
        // with an "on true" follow-up goes round twice, first with true, then with false.
        for (const QVariant &result : closings) {
            QWidget *route = openIt();
            QVERIFY2(route, qPrintable(path));
            QVERIFY2(Walk::errorViews(route).isEmpty(), qPrintable(Walk::errorViews(route).join(u'\n')));
            // Written after the screen has opened and before it closes, so only the closing can
            // account for a change of the text.
            greeting(h->home)->setText(kStale);
            const Counts before = counts();
            QVERIFY(h->w.nav()->finish(route, result));
            QTRY_VERIFY(h->w.top() == h->home);
            // A reload also redraws, so `reloads` implies `rebuilds`. ReloadOnTrue closed with
            // true expects both, and with false neither; RebuildOnTrue closed with true expects a
            // new greeting but no new summary request.
            const bool reloads = follow == After::Reload || (follow == After::ReloadOnTrue && result.toBool());
            const bool rebuilds = reloads || follow == After::Rebuild ||
                                  (follow == After::RebuildOnTrue && result.toBool());
            // A request that must come can be polled for. One that must not come can't, so the
            // other branch leaves 300 ms for a stray one to start before the totals are compared.
            if (reloads)
                QTRY_VERIFY(counts().summary > before.summary);
            else
                QTest::qWait(300);
            m_stage.waitForNoRequests();
            if (!reloads)
                QCOMPARE(counts().summary, before.summary);
            // Holds for every row, reloading or not: closing a hub screen doesn't fetch the alerts
            // again.
            QCOMPARE(counts().alerts, before.alerts);
            // Checks both directions: the marker must be gone after a rebuild and must still be
            // there without one.
            QCOMPARE(greeting(h->home)->text() != kStale, rebuilds);
        }

        if (follow == After::Nothing)
            return;
        // The home screen closes under the opened screen: its closing runs nothing.
        QWidget *route = openIt();
        QVERIFY(route);
        // Takes the home screen out from under the open screen. The deferred deletion has to be
        // run by hand here so that `home` is null before the closing.
        QVERIFY(h->w.nav()->removeRoute(h->home));
        Walk::flushDeletes();
        QVERIFY(!h->home);
        const Counts before = counts();
        // Closed with true because that also triggers the "on true" follow-ups; with false, those
        // rows would stay quiet even with the home screen alive.
        QVERIFY(h->w.nav()->finish(route, true));
        QTest::qWait(300);
        QCOMPARE(counts().summary, before.summary);
        QCOMPARE(h->w.top(), h->w.base.data());
    }

    // An event set to selling and a ticket sold from its page, each left by
    // Back: the events list shows the event selling with its money, and the
    // home screen reloads (with its spinner) to the sale's entry and balance.
    void ticketSaleReachesTheListAndTheHome() {
        // Signs in by itself, so the starting account and book don't depend on the tests before
        // it.
        QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), kShop));
        auto h = openHome();
        QVERIFY(h->home);
        const Cents incomeBefore = h->home->summary().income;
        // The ids from before the sale tell its entry apart from an older income of the same
        // amount.
        QSet<qint64> entriesBefore;
        for (const Transaction &t : h->home->entries())
            entriesBefore.insert(t.id);
        QVERIFY(Walk::activate(h->w, QStringLiteral("quickTickets")));
        QWidget *list = nullptr;
        QTRY_VERIFY((list = Walk::screenIn(h->w.top(), "TicketEventsScreen")));
        m_stage.waitForNoRequests();
        // Looks the card up again on each call, by the event's name, because a reload of the list
        // may replace its cards and a kept pointer would then be stale. Null when no card has that
        // name.
        const auto card = [&list]() -> QWidget * {
            for (QWidget *c : list->findChildren<QWidget *>(QStringLiteral("eventCard")))
                if (c->findChild<ElidedText *>(QStringLiteral("eventCardName"))->text() == u"Fiesta de aniversario")
                    return c;
            return nullptr;
        };
        // Expects both the card and the named label to exist; the QVERIFY on card() comes before
        // the first use.
        const auto cardText = [&card](const char *name) {
            return card()->findChild<QLabel *>(QString::fromLatin1(name))->text();
        };
        QVERIFY(card());
        QCOMPARE(cardText("eventStatusChip"), QStringLiteral("DRAFT"));
        QTest::mouseClick(card(), Qt::LeftButton);
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "TicketEventPage"));
        m_stage.waitForNoRequests();

        QVERIFY(Walk::activate(h->w, QStringLiteral("eventEdit")));
        QTRY_VERIFY(Walk::visibleIn(h->w.top(), QStringLiteral("eventStatusPicker")));
        // The choice named "active" is the one the list later shows as SELLING. Its requests are
        // waited for before Back, so that the page is left with the change stored.
        QVERIFY(Walk::activate(h->w, QStringLiteral("eventStatusPicker>choice_active")));
        m_stage.waitForNoRequests();
        QVERIFY(Walk::activate(h->w, QStringLiteral("back")));
        QTRY_VERIFY(Walk::visibleIn(h->w.top(), QStringLiteral("eventSell")));
        m_stage.waitForNoRequests();
        QVERIFY(Walk::activate(h->w, QStringLiteral("eventSell")));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "TicketSellScreen"));
        // One press of platePlus, then charge and confirm. This single sale is the source of every
        // amount checked below: 35 in PEN on the card, 3500 cents in the home screen's income and
        // entries.
        QVERIFY(Walk::activate(h->w, QStringLiteral("platePlus>sellCharge>confirmYes")));
        QVERIFY(Walk::activate(h->w, QStringLiteral("soldClose")));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "TicketEventPage"));
        m_stage.waitForNoRequests();

        // Read before Back, so that the wait below sees a new fetch of the list. Without that wait
        // the card could still be read with its old DRAFT chip.
        const int listLoads = m_stage.count("GET", QStringLiteral("/api/ticket-events"));
        QVERIFY(Walk::activate(h->w, QStringLiteral("back")));
        // The same list widget comes back on top, which keeps the pointer used by card() valid.
        QTRY_COMPARE(h->w.top(), list);
        QTRY_VERIFY(m_stage.count("GET", QStringLiteral("/api/ticket-events")) > listLoads);
        m_stage.waitForNoRequests();
        QCOMPARE(cardText("eventStatusChip"), QStringLiteral("SELLING"));
        QCOMPARE(cardText("eventCardRaised"), money(35, QStringLiteral("PEN")));

        const int summaries = counts().summary;
        QVERIFY(Walk::activate(h->w, QStringLiteral("back")));
        QTRY_COMPARE(h->w.top(), h->home.data());
        // Checked without waiting: the reload must already be running when the home screen comes
        // back on top.
        QVERIFY(h->home->isLoading());
        QTRY_VERIFY(!h->home->isLoading());
        QVERIFY(counts().summary > summaries);
        // Compared with the income read at the start, so the seeded entries don't matter: the
        // total must have grown by exactly the one sale.
        QCOMPARE(h->home->summary().income, incomeBefore + Cents(3500));
        QVERIFY(std::any_of(h->home->entries().begin(), h->home->entries().end(), [&](const Transaction &t) {
            return !entriesBefore.contains(t.id) && t.type == TxnType::Income && t.amount == Cents(3500);
        }));
    }

    // The inbox button reloads the unread count, the bell the alerts (and the
    // count after them); the book bar's switcher changes the book only on true.
    void headerSheetsAndCounts() {
        auto h = openHome();
        QVERIFY(h->home);
        QVERIFY(Walk::activate(h->w, QStringLiteral("inboxButton")));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "ConversationsScreen"));
        m_stage.waitForNoRequests();
        QVERIFY(Walk::errorViews(h->w.top()).isEmpty());
        // Taken once the screen's own requests have ended, so that a later rise in conversations
        // comes from its closing.
        Counts before = counts();
        QVERIFY(h->w.nav()->finish(h->w.top(), true));
        QTRY_VERIFY(counts().conversations > before.conversations);
        m_stage.waitForNoRequests();
        QCOMPARE(counts().summary, before.summary);
        QCOMPARE(counts().alerts, before.alerts);

        QVERIFY(Walk::activate(h->w, QStringLiteral("bellButton")));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "AlertsSheet"));
        before = counts();
        QVERIFY(h->w.nav()->finish(h->w.top()));
        // Both totals sit in one wait, because the unread count is fetched only after the alerts
        // and may still be missing when they are in.
        QTRY_VERIFY(counts().alerts > before.alerts && counts().conversations > before.conversations);
        m_stage.waitForNoRequests();
        QCOMPARE(counts().summary, before.summary);

        // No book is picked in the sheet: the result given to finish() alone decides whether the
        // home screen loads again. False runs first, against a home screen that hasn't been
        // reloaded by a switch.
        for (const bool changed : {false, true}) {
            QVERIFY(Walk::activate(h->w, QStringLiteral("bookBar")));
            QTRY_VERIFY(Walk::screenIn(h->w.top(), "IssueToTrackSwitcherSheet"));
            m_stage.waitForNoRequests();
            QVERIFY(Walk::errorViews(h->w.top()).isEmpty());
            before = counts();
            QVERIFY(h->w.nav()->finish(h->w.top(), changed));
            if (changed)
                QTRY_VERIFY(counts().summary > before.summary && counts().alerts > before.alerts);
            else
                QTest::qWait(300);
            m_stage.waitForNoRequests();
            QCOMPARE(counts().summary > before.summary, changed);
        }
    }

    // The shelf goes back to what lies under the home screen; with nothing
    // under it, it shows the book chooser, and nothing runs when that closes.
    void shelfButton() {
        {
            // The inner block destroys this window before the second home screen is opened. The
            // depth goes from 2 to 1, with the plain page on top.
            auto h = openHome();
            QVERIFY(Walk::activate(h->w, QStringLiteral("shelfButton")));
            QTRY_COMPARE(h->w.nav()->depth(), 1);
            QCOMPARE(h->w.top(), h->w.base.data());
        }
        auto h = openHome(false);
        QVERIFY(Walk::activate(h->w, QStringLiteral("shelfButton")));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "IssuesToTrackScreen"));
        m_stage.waitForNoRequests();
        QVERIFY(Walk::errorViews(h->w.top()).isEmpty());
        // The marker and the summary total together show that nothing ran: a reload would raise
        // the total, and a redraw alone would replace the marker.
        greeting(h->home)->setText(kStale);
        const Counts before = counts();
        QVERIFY(h->w.nav()->finish(h->w.top(), true));
        QTest::qWait(300);
        QCOMPARE(counts().summary, before.summary);
        QCOMPARE(greeting(h->home)->text(), kStale);
    }

    // The rows are compared as an ordered list, dividers included, so a moved row fails as well as
    // a missing one. The super administrator gets 5 admin rows, a divider with the platform row,
    // and the 3 of the tail, 10 in all; an admin gets 8 and a plain member 5. The member row comes
    // last and leaves the session that memberEntry goes on with.
    void accountMenu_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("rows");
        const QStringList tail{QStringLiteral("—"), QStringLiteral("menuAbout"), QStringLiteral("menuSignOut")};
        const QStringList admin{QStringLiteral("menuMarketplace"), QStringLiteral("menuProfile"),
                                QStringLiteral("menuMembers"), QStringLiteral("menuMessages"),
                                QStringLiteral("menuSettings")};
        QTest::newRow("super administrator")
            << "super" << admin + QStringList{QStringLiteral("—"), QStringLiteral("menuPlatform")} + tail;
        QTest::newRow("admin") << "admin" << admin + tail;
        QTest::newRow("plain member") << "member"
                                      << QStringList{QStringLiteral("menuMarketplace"), QStringLiteral("menuProfile")} +
                                             tail;
    }
    // The account menu's rows and dividers for each role, and the settings
    // button of the book bar for admins only.
    void accountMenu() {
        QFETCH(QString, who);
        QFETCH(QStringList, rows);
        if (who == u"super")
            QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), kShop));
        else
            QVERIFY(signInAsMember(who == u"admin" ? QStringLiteral("Own book") : kShop));
        QCOMPARE(session().isAdmin(), who != u"member");
        auto h = openHome();
        QVERIFY(h->home);
        // The pointer is turned into a bool so that one comparison covers both cases: the button
        // must be visible for admins and absent for the plain member.
        QCOMPARE(Walk::visibleIn(h->home, QStringLiteral("tuneButton")) != nullptr, who != u"member");
        QVERIFY(Walk::activate(h->w, QStringLiteral("accountButton")));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), "OptionsSheet"));
        QCOMPARE(Walk::menuRows(h->w.top()), rows);
    }

    void memberEntry_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("screen");
        const auto row = [](const char *path, const char *screen) {
            QTest::newRow(path) << QString::fromLatin1(path) << QString::fromLatin1(screen);
        };
        row("avatarButton", "ProfileScreen");
        row("inboxButton", "ConversationsScreen");
        row("bellButton", "AlertsSheet");
        row("bookBar", "IssueToTrackSwitcherSheet");
        row("quickDebts", "DebtsScreen");
        row("quickSell", "SaleScreen");
        row("quickQuote", "BudgetsScreen");
        row("quickInvoices", "SalesScreen");
        row("quickTickets", "TicketEventsScreen");
        row("quickMore>moreCustomers", "CustomersScreen");
        row("quickMore>moreCategories", "CategoriesScreen");
        row("quickMore>moreReport", "DownloadReportSheet");
        row("accountButton>menuMarketplace", "MarketplaceScreen");
        row("accountButton>menuAbout", "AboutScreen");
    }
    // A plain member of the demo shop reaches every entry offered to members,
    // and each loads without an error view.
    void memberEntry() {
        QFETCH(QString, path);
        QFETCH(QString, screen);
        // Signs in only when the current session isn't already a plain member in the shop, which
        // spares a sign-in for each row. The order matters: the active book is tested for presence
        // before its name is read.
        if (!session().isSignedIn() || session().isAdmin() || !session().activeIssueToTrack() ||
            session().activeIssueToTrack()->name != kShop)
            QVERIFY(signInAsMember(kShop));
        auto h = openHome();
        QVERIFY(h->home);
        QVERIFY(Walk::activate(h->w, path));
        QTRY_VERIFY(Walk::screenIn(h->w.top(), screen.toLatin1().constData()));
        m_stage.waitForNoRequests();
        QVERIFY2(Walk::errorViews(h->w.top()).isEmpty(), qPrintable(Walk::errorViews(h->w.top()).join(u'\n')));
    }

    // Signing out puts the sign-in screen in the home screen's place; what
    // lies under the home screen stays.
    void signOut() {
        // The member rows leave a plain member signed in, so the demo account has to sign in
        // again.
        QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), kShop));
        auto h = openHome();
        QVERIFY(Walk::activate(h->w, QStringLiteral("accountButton>menuSignOut")));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(h->w.nav()->currentPage()));
        // The plain page and the sign-in screen make 2. A depth of 3 would mean that the home
        // screen was still underneath, and 1 that the plain page had been lost.
        QCOMPARE(h->w.nav()->depth(), 2);
        QVERIFY(!session().isSignedIn());
    }

private:
    // A plain member of the demo shop, admin of a book of its own; signed in
    // with `book` active.
    bool signInAsMember(const QString &book) {
        // Static, so the account is signed up and added to the shop on the first call and then
        // shared by all later rows of the run.
        static ServerFixture::Account account;
        if (account.email.isEmpty()) {
            account = m_stage.fx->signUp(QStringLiteral("Own book"));
            // Without a token the sign-up has failed, and without m_shopId there is no shop to
            // join, so demoSignsIn must have run before. The false result fails the caller's
            // QVERIFY.
            if (account.token.isEmpty() || !m_shopId)
                return false;
            m_stage.fx->addMember(m_shopId, account.userId, false);
        }
        return m_stage.signInTo(account.email, account.password, book);
    }

    // Zero until demoSignsIn has looked the shop up; signInAsMember reads zero as "not known yet".
    qint64 m_shopId = 0;
};

// Provides main(), with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWalk)
#include "tst_walk.moc"
