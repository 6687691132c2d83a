// The categories screen against the stand-in server: adding, renaming and
// deleting with their totals, search, sort and paging, what a plain member
// sees, and the assistant's proposals created one by one.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/config.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/categories_ai_sheet.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/category_name_dialog.h"
#include "screens/ledger/home_screen.h"
#include "ui/auto_paging.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/toast.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Takes soles as decimals and stores cents. The balance comes from the two amounts, so a row
// cannot contradict itself: cat(4, "Catering", 100, 900) gets the cents of -800.
Category cat(qint64 id, const QString &name, double income, double expense) {
    return Category{id, name, centsOf(income), centsOf(expense), centsOf(income - expense)};
}

// The open screen over a blank page, in a window of the given size.
struct Host : ScreenHost<CategoriesScreen> {
    // The first load is waited for in the constructor. Whatever the screen should find, such as
    // categories, the business type or the signed-in user, must therefore be in place before a
    // Host is made, and a spy set up afterwards counts reloads alone.
    explicit Host(QSize size = Gallery::kPhone)
        : ScreenHost(new CategoriesScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    // Types into the open name dialog and confirms it.
    void answer(const QString &text) {
        // The name dialog must be on top already. The business type question is the same dialog
        // class, so this answers that too.
        auto *dialog = qobject_cast<CategoryNameDialog *>(top());
        QVERIFY(dialog);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("categoryNameInput"));
        // With everything selected, the new text replaces a prefilled name, both for typed keys
        // and for insert(). Without it a rename would add to the old name.
        edit->selectAll();
        // keyClicks types ASCII only.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
        // Returns straight after the click. The request and the reload are still under way, so
        // callers wait for their effect themselves.
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("categoryNameConfirm")), Qt::LeftButton);
    }
    // Goes by the object name's prefix with its underscore, so parts of a card such as
    // categoryMore or categoryBalance do not count. Hidden cards are left out, which makes the
    // size the number of rows the current page shows.
    QList<QWidget *> cards() const {
        QList<QWidget *> out;
        for (QWidget *w : screen->findChildren<QWidget *>())
            if (w->objectName().startsWith(QStringLiteral("category_")) && w->isVisibleTo(screen))
                out.append(w);
        return out;
    }
    QWidget *card(qint64 id) const { return screen->findChild<QWidget *>(QStringLiteral("category_%1").arg(id)); }
    // False both for a widget that does not exist and for one that is hidden, so a negated check
    // accepts either. Being scrolled out of view does not make it false.
    bool shown(const char *name) const {
        auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(screen);
    }
    // The snack bar's or toast's text, empty when none shows.
};

} // namespace

// Qt Test runs the private slots: initTestCase once, init before each test and each data row, and
// a slot ending in _data to supply the rows of its namesake. The server and both accounts live
// through the whole run, so a test may rely on what init resets and on nothing else being empty.
class CategoriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Its book is the one all tests work on, and its token serves the helpers' direct requests,
    // whoever is signed in to the app.
    ServerFixture::Account m_admin;
    // Joined to the admin's book without admin rights. Its requests are made with its own token
    // but the admin's bookId.
    ServerFixture::Account m_member;

    // Asks the server directly, past the app's session and the screen, so a test can tell what was
    // stored from what is displayed. It always reads as the admin, also while the member is signed
    // in.
    QList<Category> serverCategories() {
        const auto a = m_server->call("GET", QStringLiteral("/api/categories"), {}, m_admin.token, m_admin.bookId);
        QList<Category> out;
        for (const QJsonValue &v : a.json.value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = v.toObject();
            // The server sends decimal amounts and Category holds cents, hence centsOf on all
            // three. A field missing from the JSON reads as 0 or an empty string.
            out.append(Category{o.value(QStringLiteral("id")).toInteger(), o.value(QStringLiteral("name")).toString(),
                                centsOf(o.value(QStringLiteral("income")).toDouble()),
                                centsOf(o.value(QStringLiteral("expense")).toDouble()),
                                centsOf(o.value(QStringLiteral("balance")).toDouble())});
        }
        return out;
    }
    // Creates behind the screen's back: an open screen does not learn of it until it loads again.
    // Returns the new id, or 0 when the answer carries none.
    qint64 addCategory(const QString &name) {
        return m_server->call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), name}}, m_admin.token,
                              m_admin.bookId)
            .json.value(QStringLiteral("id"))
            .toInteger();
    }
    // The amount stays text all the way, so "10.01" reaches the server exactly as written and no
    // floating-point rounding can shift a total by a cent. The form is sent as parts, not as JSON.
    void addEntry(const char *type, const char *amount, qint64 categoryId) {
        auto part = [](const char *n, const QString &v) { return ServerFixture::Part{n, {}, v.toUtf8(), {}}; };
        QCOMPARE(m_server->upload(QStringLiteral("/api/transactions"),
                                  {part("type", QString::fromLatin1(type)), part("amount", QString::fromLatin1(amount)),
                                   part("categoryId", QString::number(categoryId))},
                                  m_admin.token, m_admin.bookId)
                     .status,
                 201);
    }
    // Changes the book on the server and then refreshes the app's copy of it. The second half
    // matters: the screen decides from the session whether to ask for the business type, and would
    // go by the old value otherwise. An empty string clears the type.
    void setBusinessType(const QString &type) {
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("businessType"), type}},
                                m_admin.token, m_admin.bookId)
                     .status,
                 200);
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
    }
    // The steps build on one another: the refresh needs the signed-in user, and the active book is
    // picked from what it fetched. The book is set explicitly to the admin's for the member as
    // well, because the tests look at that shared book.
    void signInAs(const ServerFixture::Account &a) {
        QVERIFY(AppSession::signIn(*m_server, a.email, a.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(m_admin.bookId);
        auto ai = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
        });
        QVERIFY(ai && ai->ok());
        // The server words its sentences and proposals in the user's language.
        auto locale = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            // This is the account's language on the server. The app's own texts follow
            // LocaleController, which initTestCase sets separately, and the expected sentences in
            // the tests need both to be English.
            return ApiService::instance().account().updateLocale(QStringLiteral("en"), ctx, std::move(cb));
        });
        QVERIFY(locale && locale->ok());
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        standin::StandInOptions options = ServerFixture::defaultOptions();
        // Has to be set before the fixture is built from these options. init checks that the
        // session then reports the assistant as enabled; without it the proposal tests would have
        // no action to press.
        options.aiEnabled = true;
        m_server = std::make_unique<ServerFixture>(options);
        m_admin = m_server->signUp(QStringLiteral("Feria"));
        m_member = m_server->signUp(QStringLiteral("Casa"));
        // Needs the ids of both sign-ups, so it comes last. The false leaves the member without
        // admin rights, which memberCannotRenameOrPropose confirms through the session.
        m_server->addMember(m_admin.bookId, m_member.userId, false);
    }

    // Every test starts as the admin, on a book without categories or business type.
    void init() {
        // The clean-up uses the admin's token directly, so it works even if the previous test left
        // the member signed in. Deleting a category keeps its entries, so transactions pile up
        // over the run and tests must not assume a fixed number of them.
        for (const Category &c : serverCategories())
            m_server->call("DELETE", QStringLiteral("/api/categories/%1").arg(c.id), {}, m_admin.token, m_admin.bookId);
        // Signing in comes before the business type, since setBusinessType refreshes the app's
        // session and that needs a signed-in user.
        signInAs(m_admin);
        setBusinessType(QString());
        QVERIFY(ApiService::instance().session().isAdmin() && ApiService::instance().session().aiEnabled());
    }

    // Search ignores case and blanks around the text; each order puts the right category first.
    void visibleOf_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("expected");
        // A plain character comparison would put alquiler last, as lower-case letters sort after
        // upper-case ones. Expecting it first proves that case is ignored.
        QTest::newRow("name a-z, case ignored") << "" << int(CategorySort::Name)
                                               << QStringList{"alquiler", "Catering", "Entradas", "Zapatos"};
        // The balances in the sample are Entradas 500, Zapatos 10 - 10 = 0, alquiler 0 - 300 =
        // -300 and Catering 100 - 900 = -800, so negative balances come after zero.
        QTest::newRow("balance high") << "" << int(CategorySort::BalanceHigh)
                                      << QStringList{"Entradas", "Zapatos", "alquiler", "Catering"};
        // Goes by the expense alone: 900, 300, 10, 0. Catering leads here and is last by balance,
        // so the two orders cannot be mistaken for each other.
        QTest::newRow("spent high") << "" << int(CategorySort::SpentHigh)
                                    << QStringList{"Catering", "alquiler", "Zapatos", "Entradas"};
        // Trimmed and compared without case this is "tra", found in the middle of "Entradas". A
        // match on the beginning of the name would not find it.
        QTest::newRow("search other case, blanks") << "  TRA " << int(CategorySort::Name) << QStringList{"Entradas"};
        QTest::newRow("search no match") << "xyz" << int(CategorySort::Name) << QStringList{};
    }
    void visibleOf() {
        QFETCH(QString, query);
        QFETCH(int, sort);
        QFETCH(QStringList, expected);
        const QList<Category> all{cat(1, "Zapatos", 10, 10), cat(2, "Entradas", 500, 0), cat(3, "alquiler", 0, 300),
                                  cat(4, "Catering", 100, 900)};
        QStringList names;
        // visibleOf is static and works on the list it is given, so filter and order are tested
        // here without a screen or a request.
        for (const Category &c : CategoriesScreen::visibleOf(all, query, CategorySort(sort)))
            names << c.name;
        QCOMPARE(names, expected);
    }

    // An empty book shows the empty state and the add button but no search bar;
    // adding through the dialog creates the category on the server and shows it.
    void emptyBookThenAdd() {
        Host host;
        QVERIFY(host.shown("categoriesEmpty"));
        QVERIFY(!host.shown("categorySearch"));
        QVERIFY(host.shown("newCategory"));
        // Set up after Host has waited for the first load, so a count of 1 below means the reload
        // that follows the creation.
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        QTest::mouseClick(host.screen->findChild<Button *>(QStringLiteral("newCategory")), Qt::LeftButton);
        // The blanks around the name are there on purpose: the server must end up with "Entradas"
        // without them.
        host.answer(QStringLiteral("  Entradas  "));
        QTRY_COMPARE(reloads.size(), 1);
        QCOMPARE(serverCategories().size(), 1);
        QCOMPARE(serverCategories().first().name, QStringLiteral("Entradas"));
        QCOMPARE(host.cards().size(), 1);
        QVERIFY(host.shown("categorySearch"));
        QVERIFY(!host.shown("categoriesEmpty"));

        // Enter in the field confirms as the button does.
        host.screen->addOrRename();
        // addOrRename without a category opens the dialog for a new one, so the field starts empty
        // and needs no selecting before typing.
        auto *edit = host.top()->findChild<QLineEdit *>(QStringLiteral("categoryNameInput"));
        QTest::keyClicks(edit, QStringLiteral("Catering"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(reloads.size(), 2);
        // The dialog's close and the new list settle on the event loop.
        QTRY_COMPARE(host.cards().size(), 2);
    }

    // The home screen's "more" sheet opens this screen, and the home screen reloads when it closes.
    void openedFromHome() {
        // The route has to be registered before the sheet is used, because the home screen opens
        // the categories through it. It is global state, so the end of the test sets it back to an
        // empty opener.
        HomeRoutes::set(HomeRoutes::Target::Categories, CategoriesScreen::homeOpener(AppSession::api(), AppSession::session()));
        Gallery::Window window;
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000);
        letLayoutsRun();
        QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("quickMore")), Qt::LeftButton);
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("moreCategories")), Qt::LeftButton);
        auto *screen = qobject_cast<CategoriesScreen *>(window.navigator()->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(!screen->isLoading());
        window.navigator()->pop();
        // The page under the popped one becomes current through the event loop, so this is polled.
        // The next line then checks at once that home is loading: waiting for the end of loading
        // alone would also pass if no reload had started.
        QTRY_COMPARE(window.navigator()->currentPage(), home);
        QVERIFY(home->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000);
        HomeRoutes::set(HomeRoutes::Target::Categories, {});
    }

    // Blanks only, Cancel and a dismissed dialog send nothing.
    void nameDialogWithoutNameSendsNothing_data() {
        QTest::addColumn<int>("how"); // 0 blanks, 1 cancel, 2 dismissed
        QTest::newRow("blanks") << 0;
        QTest::newRow("cancel") << 1;
        QTest::newRow("dismissed") << 2;
    }
    // All three ways must end alike: the dialog closed, the screen on top, no reload and an empty
    // server. Confirming blanks therefore closes the dialog as Cancel does, and does not keep it
    // open for another try.
    void nameDialogWithoutNameSendsNothing() {
        QFETCH(int, how);
        Host host;
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        host.screen->addOrRename();
        auto *dialog = qobject_cast<CategoryNameDialog *>(host.top());
        QVERIFY(dialog);
        if (how == 0)
            host.answer(QStringLiteral("   "));
        else if (how == 1)
            QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("categoryNameCancel")), Qt::LeftButton);
        else
            host.window.navigator()->pop();
        // Nothing can be waited for when nothing should happen, so the event loop runs for a while
        // to let an unwanted request or reload show itself before the checks.
        letLayoutsRun(200);
        QCOMPARE(host.top(), host.screen);
        QCOMPARE(reloads.size(), 0);
        QVERIFY(serverCategories().isEmpty());
    }

    // In a 1200x800 window, a menu opened by a control at the window's right
    // or bottom edge opens within the window, kSpace8 inside the edge it would
    // cross and off the list's scroll bar: the list's sort menu and the
    // lowest rightmost card's menu. The window stands with its right edge
    // 100 px short of the screen's, as on a wider desktop, so that only the
    // window keeps a menu in, not the screen.
    void menusOpenWithinTheWindow() {
        // Gives Gasto 00 to Gasto 39, enough rows for the list to scroll at this height. The check
        // that the scroll bar is visible guards that assumption.
        for (int i = 0; i < 40; ++i)
            addCategory(QStringLiteral("Gasto %1").arg(i, 2, 10, QLatin1Char('0')));
        Host host(QSize(1200, 800));
        QWidget *window = host.screen->window();
        // QRect::right() is left + width - 1, hence the + 1. On a screen 1920 wide starting at 0
        // this gives 1919 + 1 - 100 - 1200 = 620, so the window ends at 1820, 100 short of the
        // screen's edge.
        window->move(window->screen()->geometry().right() + 1 - 100 - window->width(), 0);
        letLayoutsRun();
        // A menu is a window of its own and its geometry is in global coordinates, so the window,
        // the inset area and the scroll bar are all brought to global coordinates before they are
        // compared with it.
        const QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect inside = shown.adjusted(Metrics::kSpace8, Metrics::kSpace8, -Metrics::kSpace8, -Metrics::kSpace8);
        QScrollBar *bar = host.screen->findChild<QScrollArea *>()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        const QRect barShown(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        // Null until the menu exists and is visible, which lets QTRY_VERIFY poll it and keep the
        // pointer from the successful try.
        auto opened = [&](const QString &name) {
            auto *menu = host.screen->findChild<QMenu *>(name);
            return menu && menu->isVisible() ? menu : nullptr;
        };
        auto where = [&](const QMenu *menu) {
            return qPrintable(QStringLiteral("menu at %1,%2 %3x%4 in the %5x%6 window")
                                  .arg(menu->x() - shown.x()).arg(menu->y() - shown.y())
                                  .arg(menu->width()).arg(menu->height()).arg(shown.width()).arg(shown.height()));
        };

        auto *sort = host.screen->findChild<QAbstractButton *>(QStringLiteral("sortButton"));
        QVERIFY(sort && sort->isVisible());
        // A premise, not a result: the button has to end in the last 100 px of the 1200, near
        // enough to the right edge to put the menu's placement to the test.
        QVERIFY(sort->mapTo(window, QPoint(sort->width(), 0)).x() > 1100);
        WindowInput::click(sort);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = opened(QStringLiteral("sortMenu"))));
        QVERIFY2(inside.contains(menu->geometry()), where(menu));
        // Stricter than lying inside: the menu must be pushed left just as far as needed, ending
        // flush with the inset edge. Both values come from QRect::right(), so its off-by-one
        // cancels out.
        QCOMPARE(menu->geometry().right(), inside.right());
        QVERIFY2(!menu->geometry().intersects(barShown), where(menu));
        menu->close();
        letLayoutsRun();

        // A card's menu low enough that it would cross the window's bottom:
        // the list scrolled until a card of the right column has its menu
        // there, on view and clear of the floating button.
        const auto lowMore = [&]() -> QWidget * {
            // The limits pick the right column (x over 1100 of 1200) and the bottom strip (y over
            // 700 of 800). childAt must find the button itself or something within it, so one
            // covered by the floating button is passed over; a centre outside the window gives
            // null and fails as well.
            for (QWidget *w : host.screen->findChildren<QWidget *>(QStringLiteral("categoryMore"))) {
                const QPoint at = w->mapTo(window, w->rect().center());
                QWidget *under = window->childAt(at);
                if (w->isVisible() && at.x() > 1100 && at.y() > 700 && (under == w || w->isAncestorOf(under)))
                    return w;
            }
            return nullptr;
        };
        QWidget *more = nullptr;
        // Scrolls in small steps so as not to jump past a position that fits. The bar is moved at
        // the start of a round only, so when a button is found the loop ends with the list still
        // standing where it was found.
        for (int value = 0; !more && value <= bar->maximum(); value += Metrics::kSpace8) {
            bar->setValue(value);
            // The cards take their new positions when pending layout work is done; measuring
            // before that would test the previous scroll step.
            letLayoutsRun(0);
            more = lowMore();
        }
        QVERIFY(more);
        WindowInput::click(more);
        QTRY_VERIFY((menu = opened(QStringLiteral("categoryMenu"))));
        QVERIFY2(inside.contains(menu->geometry()), where(menu));
        QCOMPARE(menu->geometry().right(), inside.right());
        // This menu hits both edges at once, so it must sit in the corner of the inset area, flush
        // right and flush bottom.
        QCOMPARE(menu->geometry().bottom(), inside.bottom());
        QVERIFY2(!menu->geometry().intersects(barShown), where(menu));
        menu->close();
    }

    // Rename goes through the card's menu; the own name is still sent and reloads, a new one shows.
    void renameFromTheMenu() {
        // The id is kept to show at the end that the rename changed this category and did not
        // replace it with a new one.
        const qint64 id = addCategory(QStringLiteral("Ventas"));
        Host host;
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        QWidget *more = host.card(id)->findChild<QWidget *>(QStringLiteral("categoryMore"));
        QVERIFY(more);
        QTest::mouseClick(more, Qt::LeftButton);
        auto *menu = host.screen->findChild<QMenu *>(QStringLiteral("categoryMenu"));
        QVERIFY(menu);
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        // The order matters as well as the texts, since the next line triggers Rename by its
        // position.
        QCOMPARE(items, (QStringList{"Rename", "Delete"}));
        menu->actions().at(0)->trigger();
        auto *dialog = qobject_cast<CategoryNameDialog *>(host.top());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("categoryNameInput"))->text(), QStringLiteral("Ventas"));
        QCOMPARE(dialog->findChild<TextLabel *>(QStringLiteral("categoryNameTitle"))->text(), QStringLiteral("Rename category"));
        QCOMPARE(dialog->findChild<Button *>(QStringLiteral("categoryNameConfirm"))->text(), QStringLiteral("Save"));
        // Confirms the prefilled name untouched. The single reload awaited next shows that an
        // unchanged name is not treated as a cancelled dialog.
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("categoryNameConfirm")), Qt::LeftButton);
        QTRY_COMPARE(reloads.size(), 1);

        // Taken from the screen's list as it stands after the reload. The accented name that
        // follows goes through the insert() branch of answer, as keyClicks cannot type it.
        host.screen->addOrRename(host.screen->categories().first());
        host.answer(QStringLiteral("Ventas del día"));
        QTRY_COMPARE(reloads.size(), 2);
        QCOMPARE(host.screen->categories().first().name, QStringLiteral("Ventas del día"));
        QCOMPARE(host.screen->categories().first().id, id);
    }

    // A refused change (a name already taken) shows the server's sentence and keeps the list.
    void refusedChangeShowsTheError() {
        addCategory(QStringLiteral("Ventas"));
        const qint64 other = addCategory(QStringLiteral("Compras"));
        Host host;
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        host.screen->addOrRename();
        // Differs from the existing "Ventas" in case alone, so the refusal also shows that the
        // server compares names without regard to case.
        host.answer(QStringLiteral("ventas"));
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("A category with that name already exists."));
        host.screen->addOrRename(host.screen->visible().at(0));
        // Makes sure the rename is aimed at Compras, which the name order puts before Ventas.
        // Renaming Ventas to "VENTAS" would be a change to its own name and no clash.
        QCOMPARE(host.screen->visible().at(0).id, other);
        host.answer(QStringLiteral("VENTAS"));
        // The toast may still hold the first refusal's sentence, so it cannot tell when the second
        // answer came. Time is given instead, and the unchanged counts are what is judged.
        letLayoutsRun(300);
        QCOMPARE(reloads.size(), 0);
        QCOMPARE(serverCategories().size(), 2);
        QCOMPARE(host.cards().size(), 2);
    }

    // Cards show the server's totals; a zero balance is green, a negative one red.
    void totalsAndBalanceColours() {
        // Two edge cases: 50.00 - 50.00 = 0.00 must still take the income colour, and 10.00 -
        // 10.01 = -0.01 must already take the expense colour. The minus goes before the currency
        // sign, as in "-S/0.01".
        const qint64 even = addCategory(QStringLiteral("Caja"));
        addEntry("income", "50.00", even);
        addEntry("expense", "50.00", even);
        const qint64 minus = addCategory(QStringLiteral("Gas"));
        addEntry("income", "10.00", minus);
        addEntry("expense", "10.01", minus);
        Host host;
        // The labels have the same object names on every card, so the search starts at the card
        // and not at the screen.
        auto label = [&](qint64 id, const char *name) {
            return host.card(id)->findChild<TextLabel *>(QString::fromLatin1(name));
        };
        QCOMPARE(label(even, "categoryBalance")->text(), QStringLiteral("S/0.00"));
        QCOMPARE(label(even, "categoryBalance")->colorRole(), ColorRole::Income);
        QCOMPARE(label(even, "categoryIncome")->text(), QStringLiteral("S/50.00"));
        QCOMPARE(label(even, "categoryExpense")->text(), QStringLiteral("S/50.00"));
        QCOMPARE(label(minus, "categoryBalance")->colorRole(), ColorRole::Expense);
        QCOMPARE(label(minus, "categoryBalance")->text(), QStringLiteral("-S/0.01"));
    }

    // Delete asks first; dismissing deletes nothing; confirming deletes and the entries stay, without category.
    void deleteAsksFirst() {
        const qint64 id = addCategory(QStringLiteral("Catering"));
        addEntry("expense", "30.00", id);
        auto entryCount = [&] {
            return m_server->call("GET", QStringLiteral("/api/transactions"), {}, m_admin.token, m_admin.bookId)
                .json.value(QStringLiteral("items"))
                .toArray()
                .size();
        };
        // Compared with the count after the deletion instead of a fixed number, because entries of
        // earlier tests stay in the book: init removes categories only.
        const qsizetype before = entryCount();
        Host host;
        host.screen->confirmDelete(host.screen->categories().first());
        QWidget *dialog = host.top();
        QVERIFY(dialog != host.screen);
        QVERIFY(dialog->findChild<QLabel *>() );
        QStringList texts;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Delete \"Catering\"?")));
        // Pops the question without an answer, which must count as a no. The category is still in
        // the screen's list afterwards, so the second half can ask about it again.
        host.window.navigator()->pop();
        letLayoutsRun(200);
        QCOMPARE(serverCategories().size(), 1);

        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        host.screen->confirmDelete(host.screen->categories().first());
        QTest::mouseClick(host.top()->findChild<QPushButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QTRY_COMPARE(reloads.size(), 1);
        QVERIFY(serverCategories().isEmpty());
        QVERIFY(host.shown("categoriesEmpty"));
        // The category is gone by now while the number of entries is unchanged, so deleting it did
        // not take its entry along.
        QCOMPARE(entryCount(), before);
    }

    // A search without a match shows the no-match line; clearing it brings back 10 rows.
    void searchAndPaging() {
        // Cat 01 to Cat 25 make two full pages and a rest: 10 rows at first, 20 after the first
        // scroll to the end, 25 after the second.
        for (int i = 1; i <= 25; ++i)
            addCategory(QStringLiteral("Cat %1").arg(i, 2, 10, QLatin1Char('0')));
        Host host;
        auto *scroll = host.screen->findChild<QScrollArea *>(QStringLiteral("categoriesScroll"));
        // Returns the footer while it shows and null otherwise; it is used as a yes or no and not
        // as a number.
        auto footerCount = [&] {
            auto *f = host.screen->findChild<ShowMoreFooter *>();
            return f && f->isVisibleTo(host.screen) ? f : nullptr;
        };
        QCOMPARE(host.cards().size(), 10);
        QVERIFY(footerCount());
        // Layouts run first because the bar's maximum grows only once new cards are laid out, and
        // again afterwards so that paging can react to the new position.
        auto toEnd = [&] {
            letLayoutsRun();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            letLayoutsRun();
        };
        toEnd();
        QTRY_COMPARE(host.cards().size(), 20);

        // A new order keeps the 20 rows.
        host.screen->setSort(CategorySort::SpentHigh);
        letLayoutsRun();
        QCOMPARE(host.cards().size(), 20);
        toEnd();
        QTRY_COMPARE(host.cards().size(), 25);
        // With all 25 rows on view there is nothing more to load, so the footer has to disappear.
        QVERIFY(!footerCount());

        QLineEdit *search = host.screen->findChild<SearchSortBar *>()->edit();
        QTest::keyClicks(search, QStringLiteral("zzz"));
        letLayoutsRun();
        QVERIFY(host.shown("categoriesEmpty"));
        // The same widget serves the empty book and the search without a match, so its presence
        // alone does not tell them apart; its title does.
        QCOMPARE(host.screen->findChild<EmptyState *>(QStringLiteral("categoriesEmpty"))->title(), QStringLiteral("No products match"));
        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(search, Qt::Key_Backspace);
        letLayoutsRun();
        QVERIFY(!host.shown("categoriesEmpty"));
        // Unlike a new order, a changed search starts paging over: all 25 categories match again,
        // yet the limit is back to 10 and 10 cards show.
        QCOMPARE(host.screen->paging()->pageLimit(), 10);
        QCOMPARE(host.cards().size(), 10);
    }

    // At 600 wide the cards sit two to a row, at 599 one.
    void twoColumnsFrom600_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("600") << 600 << true;
        QTest::newRow("599") << 599 << false;
    }
    void twoColumnsFrom600() {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        const qint64 a = addCategory(QStringLiteral("Alfa"));
        const qint64 b = addCategory(QStringLiteral("Beta"));
        const qint64 c = addCategory(QStringLiteral("Gamma"));
        Host host(QSize(width, 800));
        // The test is about a single pixel, so it first makes sure the screen really got the
        // requested width.
        QCOMPARE(host.screen->width(), width);
        const QPoint pa = host.card(a)->mapTo(host.screen, QPoint());
        const QPoint pb = host.card(b)->mapTo(host.screen, QPoint());
        const QPoint pc = host.card(c)->mapTo(host.screen, QPoint());
        // Comparing with sideBySide checks both directions in one line: equal tops at 600,
        // different ones at 599. The third card is below the first either way, as the start of the
        // second row or as the third row.
        QCOMPARE(pa.y() == pb.y(), sideBySide);
        QVERIFY(pc.y() > pa.y());
        // An odd last card keeps its half width.
        if (sideBySide)
            QCOMPARE(host.card(c)->width(), host.card(a)->width());
    }

    // A plain member sees no card menu and no assistant action, but adds categories.
    void memberCannotRenameOrPropose() {
        addCategory(QStringLiteral("Ventas"));
        // Signs in before the Host is made, since the screen is built for the current session. The
        // category above could be added earlier because addCategory uses the admin's token.
        signInAs(m_member);
        QVERIFY(!ApiService::instance().session().isAdmin());
        Host host;
        QCOMPARE(host.cards().size(), 1);
        // The button must not exist at all on a member's card, which is stricter than being
        // hidden.
        QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("categoryMore")));
        QVERIFY(!host.shown("proposeCategories"));
        host.screen->addOrRename();
        host.answer(QStringLiteral("Compras"));
        QTRY_COMPARE(host.screen->categories().size(), 2);
        // The server holds the line too.
        const qint64 id = host.screen->categories().first().id;
        // Sent directly with the member's token, as the screen offers no way to delete here. The
        // 403 shows that the rule does not depend on the missing menu.
        QCOMPARE(m_server->call("DELETE", QStringLiteral("/api/categories/%1").arg(id), {}, m_member.token, m_admin.bookId).status, 403);
    }

    // A failed load shows the sentence and Retry; Retry loads again.
    void failedLoadRetries() {
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/categories", ScriptServer::reply(500, R"({"error":"Base caída"})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new CategoriesScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(screen);
        QTRY_VERIFY(screen->error().has_value());
        // The text of the answer's error field is shown word for word, not replaced by a general
        // sentence.
        QCOMPARE(*screen->error(), QStringLiteral("Base caída"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("categoriesRetry"))->isVisibleTo(screen));
        // Takes the place of the failing answer for the same path, so the load started by Retry
        // succeeds.
        script.on("GET", "/api/categories", ScriptServer::reply(200, R"({"items":[{"id":1,"name":"Caja","income":1,"expense":0}]})"));
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("categoriesRetry")), Qt::LeftButton);
        QTRY_COMPARE(screen->categories().size(), 1);
        QVERIFY(!screen->error());
        config::setBackendBaseUrlForTests(m_server->baseUrl());
    }

    // A screen closed while its list is on the way ignores the late answer.
    void closedScreenIgnoresLateAnswer() {
        ScriptServer script;
        QVERIFY(script.start());
        const auto late = script.hold();
        // The answer is ready but kept back until late is released, which lets the test decide
        // that the screen goes first.
        script.on("GET", "/api/categories", ScriptServer::held(late, ScriptServer::reply(200, R"({"items":[]})")));
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            Gallery::Window window;
            window.show(new QWidget);
            QPointer<CategoriesScreen> screen = new CategoriesScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            // The request must have reached the server before the screen is popped; otherwise
            // there would be no answer on its way to come late.
            QTRY_COMPARE(script.count(), 1);
            window.navigator()->pop();
            // The QPointer turns null when the screen is really deleted, not merely taken off the
            // navigator. Only then is the release below a test of an answer without a receiver.
            QTRY_VERIFY(!screen);
        }
        late->release();
        // Waits until the app has read the answer. Ending earlier would pass without the late
        // answer ever having been handled; there is nothing else to compare, as getting past this
        // point is the result.
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
    }

    // A book with a business type goes straight to the sheet; creating the
    // ticked proposals reloads the screen; one the server refuses is skipped.
    void proposalsWithKnownBusinessType() {
        setBusinessType(QStringLiteral("restaurant"));
        Host host;
        QVERIFY(host.shown("proposeCategories"));
        QTest::mouseClick(host.screen->findChild<LabelledAction *>(QStringLiteral("proposeCategories")), Qt::LeftButton);
        CategoriesAiSheet *sheet = nullptr;
        // The sheet opens before its proposals arrive, so both are polled. While something else is
        // on top the cast gives null and the second half is not evaluated.
        QTRY_VERIFY((sheet = qobject_cast<CategoriesAiSheet *>(host.top())) && sheet->proposals());
        const QList<CategoryDraft> proposals = *sheet->proposals();
        QCOMPARE(proposals.size(), 12);
        QCOMPARE(proposals.first().name, QStringLiteral("Dine-in sales"));
        QCOMPARE(sheet->picked().size(), 12);

        // Keep three: untick the rest by tapping their rows or boxes.
        for (int i = 3; i < proposals.size(); ++i) {
            // Rows 3 to 11 are unticked, the odd ones by a click on the row and the even ones
            // through the check box, so both ways are covered. Rows 0, 1 and 2 stay picked.
            auto *row = sheet->findChild<QAbstractButton *>(QStringLiteral("proposal_%1").arg(i));
            if (i % 2)
                QTest::mouseClick(row, Qt::LeftButton);
            else
                row->findChild<QCheckBox *>()->click();
        }
        QCOMPARE(sheet->picked().size(), 3);
        auto *create = sheet->findChild<Button *>(QStringLiteral("createProposals"));
        QCOMPARE(create->text(), QStringLiteral("Create 3 categories"));
        // The second one appears on the server meanwhile, so its creation fails.
        addCategory(proposals.at(1).name);
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(host.top(), host.screen);
        // Three were sent and the one added directly a moment ago was refused, which leaves two
        // created. One refusal neither stops the others nor appears as an error.
        QCOMPARE(host.window.toastText(), QStringLiteral("2 categories created."));
        QTRY_COMPARE(reloads.size(), 1);
        // The two created here plus the one added directly: the reload brings in that one as well.
        QCOMPARE(host.screen->categories().size(), 3);
        QVERIFY(!host.screen->isProposing());
    }

    // A sheet dismissed while it creates lets every creation finish, says nothing and does not reload.
    void dismissedWhileCreating() {
        setBusinessType(QStringLiteral("hardware"));
        Host host;
        host.screen->proposeWithAi();
        CategoriesAiSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = qobject_cast<CategoriesAiSheet *>(host.top())) && sheet->proposals());
        const QList<CategoryDraft> proposals = *sheet->proposals();
        // Unticks all but the first three by name, without going through the rows.
        for (int i = 3; i < proposals.size(); ++i)
            sheet->toggle(proposals.at(i).name);
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        sheet->create();
        // create() returns while its requests are still running. This is checked so that the pop
        // below really hits a sheet at work.
        QVERIFY(sheet->isBusy());
        host.window.navigator()->pop();
        // All three arrive although the sheet is gone, so the sequence of creations must not
        // depend on the sheet's life.
        QTRY_COMPARE(serverCategories().size(), 3);
        letLayoutsRun(300);
        QCOMPARE(reloads.size(), 0);
        QVERIFY(host.window.toastText().isEmpty());
        QVERIFY(!host.screen->isProposing());
    }

    // Without a business type the question comes first: a blank answer or
    // Cancel ends everything; a typed one is trimmed, saved and used.
    void proposalsAskTheBusinessType() {
        Host host;
        host.screen->proposeWithAi();
        // init has cleared the business type, so the question opens first. It reuses the name
        // dialog with its own title and button text, which is why answer() works on it.
        auto *question = qobject_cast<CategoryNameDialog *>(host.top());
        QVERIFY(question);
        QCOMPARE(question->findChild<TextLabel *>(QStringLiteral("categoryNameTitle"))->text(), QStringLiteral("What does the shop sell?"));
        QCOMPARE(question->findChild<Button *>(QStringLiteral("categoryNameConfirm"))->text(), QStringLiteral("Draft it"));
        host.answer(QStringLiteral("   "));
        letLayoutsRun(200);
        QCOMPARE(host.top(), host.screen);
        // The flag has to be down again after a blank answer, for the next call must be able to
        // start over.
        QVERIFY(!host.screen->isProposing());

        host.screen->proposeWithAi();
        QTest::mouseClick(qobject_cast<CategoryNameDialog *>(host.top())->findChild<Button *>(QStringLiteral("categoryNameCancel")),
                          Qt::LeftButton);
        letLayoutsRun(200);
        QCOMPARE(host.top(), host.screen);

        host.screen->proposeWithAi();
        host.answer(QStringLiteral("  pharmacy  "));
        CategoriesAiSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = qobject_cast<CategoriesAiSheet *>(host.top())) && sheet->proposals());
        QCOMPARE(sheet->proposals()->first().name, QStringLiteral("Sales"));
        // Read from the session, so the trimmed answer was saved for the book and not just passed
        // to the sheet. The next proposal would find it there.
        QCOMPARE(ApiService::instance().session().activeIssueToTrack()->businessType, std::optional<QString>(QStringLiteral("pharmacy")));
        // Dismissed: nothing created, no reload.
        QSignalSpy reloads(host.screen, &CategoriesScreen::loaded);
        host.window.navigator()->pop();
        letLayoutsRun(200);
        QCOMPARE(reloads.size(), 0);
        QVERIFY(serverCategories().isEmpty());
        QVERIFY(!host.screen->isProposing());
    }

    // Nothing new shows its line and no button; unticking all disables the
    // button at 0; twin names tick together and both are sent; all refused
    // counts 0 and does not reload; a failed request shows its sentence.
    void proposalSheetStates() {
        ScriptServer script;
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        // Scripts the answer before showing the sheet, because showing it sends the request. The
        // empty last argument leaves out the result callback, which these two cases do not look
        // at.
        auto open = [&](const std::string &answer, int status = 200) {
            script.on("POST", "/api/ai/categories", ScriptServer::reply(status, answer));
            CategoriesAiSheet::show(AppSession::api(), base, QStringLiteral("tienda"), base, {});
            return qobject_cast<CategoriesAiSheet *>(window.navigator()->topRoute());
        };
        {
            CategoriesAiSheet *sheet = open(R"({"items":[]})");
            QTRY_VERIFY(sheet->proposals());
            QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("proposalsNothingNew")));
            QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("createProposals"))->isVisibleTo(sheet));
            window.navigator()->pop();
        }
        {
            CategoriesAiSheet *sheet = open(R"({"error":"El asistente no responde"})", 503);
            QTRY_VERIFY(sheet->error());
            QCOMPARE(*sheet->error(), QStringLiteral("El asistente no responde"));
            QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("createProposals"))->isVisibleTo(sheet));
            window.navigator()->pop();
        }
        // Two rows share the name Caja, and one of them has no purpose. Picks go by name, so three
        // rows count as two categories on the button.
        script.on("POST", "/api/ai/categories",
                  ScriptServer::reply(200, R"({"items":[{"name":"Caja","purpose":"a"},{"name":"Caja"},{"name":"Gas","purpose":""}]})"));
        // The outer optional tells whether the callback has run at all, the inner one is what it
        // was given. A plain optional could not tell "not called yet" from "called without a
        // number".
        std::optional<std::optional<int>> result;
        CategoriesAiSheet::show(AppSession::api(), base, QStringLiteral("tienda"), base, [&result](std::optional<int> r) { result = r; });
        auto *sheet = qobject_cast<CategoriesAiSheet *>(window.navigator()->topRoute());
        QTRY_VERIFY(sheet->proposals());
        auto *create = sheet->findChild<Button *>(QStringLiteral("createProposals"));
        QCOMPARE(create->text(), QStringLiteral("Create 2 categories"));
        // Unticking the second Caja must untick the first too, leaving Gas. Unticking Gas brings
        // the count to 0, and ticking the first Caja then ticks its twin again.
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("proposal_1")), Qt::LeftButton);
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("proposal_0"))->findChild<QCheckBox *>()->isChecked());
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("proposal_2")), Qt::LeftButton);
        QCOMPARE(create->text(), QStringLiteral("Create 0 categories"));
        QVERIFY(!create->isEnabled());
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("proposal_0")), Qt::LeftButton);
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("proposal_1"))->findChild<QCheckBox *>()->isChecked());
        script.on("POST", "/api/categories", ScriptServer::reply(409, R"({"message":"taken"})"));
        // Forgets the proposal requests so far, so that the loop below sees what the create button
        // sends.
        script.clearSeen();
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        // Zero and not empty: the creations were tried and all refused, and the sheet reports that
        // as a count.
        QCOMPARE(*result, std::optional<int>(0));
        int sent = 0;
        for (const auto &s : script.seen())
            if (s.path == "/api/categories") {
                ++sent;
                // The body holds the name and nothing else; the purpose a proposal came with is
                // not sent.
                QCOMPARE(s.body, QByteArray(R"({"name":"Caja"})"));
            }
        // One name is picked but two rows carry it, and each row is sent. The button counts names,
        // the requests count rows.
        QCOMPARE(sent, 2);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
    }

    // The assistant's refusal, as long as the server words one, comes in the
    // room the wait kept for the proposals: the sheet keeps its place and size.
    void proposalRefusalKeepsTheSheet_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("es") << QStringLiteral("es")
                            << QStringLiteral("El asistente no pudo proponer categorías para este negocio: se quedó sin "
                                              "tiempo. Vuelve a intentarlo en un rato.");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("We ran out of time while drawing up categories for this business: the AI "
                                              "took too long. Please try again.");
    }
    void proposalRefusalKeepsTheSheet() {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        LocaleController::instance().setCode(language);
        ScriptServer script;
        QVERIFY(script.start());
        const auto late = script.hold();
        script.on(
            "POST", "/api/ai/categories",
            ScriptServer::held(
                late,
                ScriptServer::reply(
                    503, QJsonDocument(QJsonObject{{"error", refusal}}).toJson(QJsonDocument::Compact).toStdString())));
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Puts back the address and the language even when a failed check leaves the test early.
        // It is declared before the window, so the window is destroyed first and the guard runs
        // after it.
        const auto back = qScopeGuard([this] {
            config::setBackendBaseUrlForTests(m_server->baseUrl());
            LocaleController::instance().setCode(QStringLiteral("en"));
        });
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        window.show(base);
        CategoriesAiSheet::show(AppSession::api(), base, QStringLiteral("tienda"), base, {});
        auto *sheet = qobject_cast<CategoriesAiSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        // The request has arrived and is held, so the sheet is certain to be in its waiting state
        // when it is measured.
        QTRY_COMPARE(late->waiting(), 1);
        QVERIFY(WindowInput::settle());
        // Measured after settling, as a sheet still moving into place would give a rectangle that
        // no later one could match.
        const QRect waiting = WindowInput::placeOf(sheet);
        late->release();
        QTRY_VERIFY(sheet->error());
        QCOMPARE(*sheet->error(), refusal);
        QVERIFY(WindowInput::settle());
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("proposalsError"))->isVisible());
        const QRect refused = WindowInput::placeOf(sheet);
        // The comparison covers position and size in both directions; the message names y and
        // height, where a longer or shorter text would show.
        QVERIFY2(refused == waiting, qPrintable(QStringLiteral("the sheet went from y %1, %2 px tall to y %3, %4 px tall")
                                                    .arg(waiting.y())
                                                    .arg(waiting.height())
                                                    .arg(refused.y())
                                                    .arg(refused.height())));
    }

    // Manage on the new-entry screen opens this screen; on its close the
    // entry's list is read again and a category deleted there is let go.
    void manageFromTheNewEntryScreen() {
        const qint64 gone = addCategory(QStringLiteral("Gas"));
        addCategory(QStringLiteral("Caja"));
        Gallery::Window window;
        window.show(new QWidget);
        AddTransactionArgs args;
        // The entry starts with this category chosen, so there is a choice to lose once it is
        // deleted.
        args.categoryId = gone;
        auto *entry = new AddTransactionScreen(AppSession::api(), AppSession::session(), args);
        window.navigator()->push(entry);
        QTRY_COMPARE(entry->categories().size(), 2);
        QTest::mouseClick(entry->findChild<QWidget *>(QStringLiteral("manageCategories")), Qt::LeftButton);
        auto *screen = qobject_cast<CategoriesScreen *>(window.navigator()->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(!screen->isLoading());
        // Changed on the server while the categories screen is open, without that screen taking
        // part. The entry can learn of it only by reading the list again.
        m_server->call("DELETE", QStringLiteral("/api/categories/%1").arg(gone), {}, m_admin.token, m_admin.bookId);
        addCategory(QStringLiteral("Luz"));
        QSignalSpy reloaded(entry, &AddTransactionScreen::categoriesLoaded);
        window.navigator()->pop();
        QTRY_COMPARE(reloaded.size(), 1);
        // Two before (Gas, Caja) and two after (Caja, Luz), so the size alone proves little; the
        // last name shows that the list is the new one.
        QCOMPARE(entry->categories().size(), 2);
        QCOMPARE(entry->categories().last().name, QStringLiteral("Luz"));
        // The chosen id is no longer in the list, so the choice becomes empty and does not move on
        // to another category.
        QCOMPARE(entry->categoryId(), std::optional<qint64>());
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(CategoriesTest)
#include "tst_categories.moc"
