// The super administrator's two screens: the audit log (its filters, the two
// layers of paging, the end rules, the rows' texts, one request at a time)
// and the platform console (its totals, the accounts' search and orders,
// the layouts and Retry), against the stand-in server, and against a
// scripted one where an answer's shape or timing matters.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "audit/audit_trail.h"
#include "core/clock.h"
#include "core/db.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "screens/account/audit_filter_sheet.h"
#include "screens/account/audit_log_model.h"
#include "screens/account/audit_log_screen.h"
#include "screens/account/platform_accounts.h"
#include "screens/account/platform_overview_view.h"
#include "screens/account/platform_screen.h"
#include "ui/audit_palette.h"
#include "ui/auto_paging.h"
#include "ui/kit/button.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <httplib.h>

namespace {

// A missing label and an empty one both read as an empty string, so a comparison with some text
// also proves that the label is there, while a comparison with "" would prove nothing.
QString textOf(QWidget *root, const QString &name) {
    auto *label = root->findChild<TextLabel *>(name);
    return label ? label->text() : QString();
}

// Sets just the two fields that the summaries under test are built from; who acted, when and in
// which book stay at their defaults.
AuditLogEntry debtEntry(const QString &action, const QJsonObject &context) {
    AuditLogEntry e;
    e.action = action;
    e.context = context;
    return e;
}

// A null name or date stands for an account that has none. Both cases matter to platformMatching:
// an undated account has its own place in the orders, and a nameless one is shown by its e-mail.
PlatformAdminAccount account(qint64 id, const QString &email, std::optional<QString> name,
                             std::optional<QDateTime> createdAt, QList<PlatformAdminActivity> books = {}) {
    PlatformAdminAccount a;
    a.id = id;
    a.email = email;
    a.name = std::move(name);
    a.createdAt = std::move(createdAt);
    a.activities = std::move(books);
    return a;
}

PlatformAdminActivity book(qint64 id, const QString &name, std::optional<QString> business = {}, qint64 members = 1) {
    PlatformAdminActivity b;
    b.id = id;
    b.name = name;
    b.businessName = std::move(business);
    b.memberCount = members;
    return b;
}

// Keeps the order of the list, so one comparison of ids checks which accounts matched, how they
// were sorted and that none came twice.
QList<qint64> idsOf(const QList<PlatformAdminAccount> &accounts) {
    QList<qint64> ids;
    for (const PlatformAdminAccount &a : accounts)
        ids << a.id;
    return ids;
}

// Noon UTC in one fixed month, so two accounts differ by their day number alone and at(5) is later
// than at(3).
QDateTime at(int day) { return QDateTime(QDate(2024, 1, day), QTime(12, 0), Qt::UTC); }

// A scripted page of n entries of one action, and its total ("" leaves it out).
std::string scriptedPage(int n, const std::string &total, const std::string &action = "x.page") {
    // Ids start again at 1 on each call, so two scripted pages share ids: endRules gets ids 1 to
    // 100, then 1 to 10, and expects 110 rows, which holds only while the screen does not merge
    // rows by id.
    std::string items;
    for (int i = 0; i < n; ++i)
        items += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) + R"(,"action":")" + action +
                 R"(","createdAt":"2025-01-01T10:00:00.000Z"})";
    // The total is pasted in as bare JSON, not as a quoted text: scriptedPage(0, "500") gives
    // {"items":[],"total":500}, and with "" the key is left out altogether.
    return "{\"items\":[" + items + "]" + (total.empty() ? "" : ",\"total\":" + total) + "}";
}

// A screen pushed in a window of its own.
template <typename Screen>
struct Host : ScreenHost<Screen> {
    // Layouts run before the constructor returns, so a test can measure or click at once. The
    // screen's first load may still be on its way then, which is why the tests wait on isLoading()
    // themselves.
    explicit Host(Screen *page, QSize size = Gallery::kDesktop) : ScreenHost<Screen>(page, size) { letLayoutsRun(); }
};

// Scrolls the log's list to its end until every loaded row is on view.
void showEveryRow(AuditLogScreen *screen) {
    QScrollBar *bar = screen->listBody()->scrollArea()->verticalScrollBar();
    // The cap of 40 rounds makes a list that never finishes fail the caller's check instead of
    // hanging the test. hasMore() speaks of loaded rows still hidden, not of pages left on the
    // server.
    for (int i = 0; i < 40 && screen->paging()->hasMore(); ++i) {
        // The maximum is read again in each round, since rows shown by the last scroll make the
        // list longer and move its end.
        bar->setValue(bar->maximum());
        letLayoutsRun(30);
    }
}

// isVisibleTo asks whether the button would show if the screen did, so the answer depends on the
// hiding done inside the screen and not on the window. A button that was not created counts as not
// shown.
bool footerButtonShown(AuditLogScreen *screen) {
    auto *more = screen->findChild<Button *>(QStringLiteral("auditLogLoadMore"));
    return more && more->isVisibleTo(screen);
}

}  // namespace

// The slots share one server, one signed-in root and one set of seeded rows, made once in
// initTestCase. A test that points the client at a scripted server must call signInRoot() before
// it ends, or the tests after it would talk to a server that is gone.
class SuperAdminTest : public QObject {
    Q_OBJECT

private:
    // Owned here and kept for the whole run: the seeded rows and the root account live in it.
    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_root;

    // n rows of one action, written as the trail writes them, a minute apart.
    void seedRows(const QString &action, int n, const QString &email = QStringLiteral("ana@x.com")) {
        // Writes straight to the server's database instead of through its API, so the action
        // codes, the people and the times are the test's own choice.
        standin::ServerContext &ctx = *m_server->server().context();
        // Two days back leaves room for the minutes added below: row 129 of 130 falls 2 hours 9
        // minutes after the start, still well in the past by the server's clock.
        const QDateTime start = ctx.now().addDays(-2);
        // One transaction for the whole batch, so the rows are stored together and not committed
        // one at a time.
        ctx.db().transaction([&] {
            for (int i = 0; i < n; ++i) {
                standin::audit::Row row;
                row.action = action;
                row.userEmail = email;
                row.userName = QStringLiteral("Ana Pérez");
                row.bookName = QStringLiteral("Bodega");
                row.ipAddress = QStringLiteral("127.0.0.1");
                // A time of its own for each row gives newest first a single right answer; with
                // equal times the order check in logPagesAndFilters would mean nothing.
                row.createdAt = start.addSecs(60 * i).toString(Qt::ISODateWithMs);
                standin::audit::write(ctx.db(), row);
            }
        });
    }
    // Sets the address before signing in, because the client sends its requests to whichever base
    // URL is configured. A failed QVERIFY here leaves just this helper; the failure is recorded,
    // but the calling test runs on.
    void signInRoot() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        QVERIFY(AppSession::signIn(*m_server, m_root.email, m_root.password));
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        // Language and currency are fixed before a screen is built, because the expected texts
        // below are written out in English and the amounts go through money().
        LocaleController::instance().setCode(QStringLiteral("en"));
        setDefaultCurrency(QStringLiteral("PEN"));
        m_server = std::make_unique<ServerFixture>();
        m_root = m_server->signUp(QStringLiteral("Raíz"));
        // The role is granted before signInRoot(), so the session the screens use starts as that
        // of a super administrator.
        QVERIFY(m_server->server().setSuperAdmin(m_root.email, true));
        seedRows(QStringLiteral("x.page"), 130);
        // Three rows of another action and another person give the filter something to leave out:
        // filtering on x.page must count 130, not 133.
        seedRows(QStringLiteral("x.other"), 3, QStringLiteral("luis@x.com"));
        signInRoot();
    }

    // The first family whose prefix the code starts with, case counting; debts and the rest get the grey default.
    void paletteByPrefix_data() {
        // The last rows mark the limits of a match: "Auth.login" fails on its capital, and
        // "transactions" fails because the dot belongs to the prefix.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("icon");
        QTest::newRow("sign-in") << "auth.login" << "login";
        QTest::newRow("entries") << "transaction.created" << "receipt_long";
        QTest::newRow("members") << "member.removed" << "groups";
        QTest::newRow("categories") << "category.renamed" << "category";
        QTest::newRow("books") << "activity.deleted" << "track_changes";
        QTest::newRow("profile") << "profile.updated" << "person";
        QTest::newRow("account") << "account.deleted" << "delete_forever";
        QTest::newRow("reports") << "report.generated" << "picture_as_pdf";
        QTest::newRow("the log") << "audit_log.viewed" << "visibility";
        QTest::newRow("debts") << "debt.paid" << "circle_notifications";
        QTest::newRow("capitals") << "Auth.login" << "circle_notifications";
        QTest::newRow("no dot") << "transactions" << "circle_notifications";
    }
    // QTEST compares with the column of that name in the current row. The two colours are checked
    // for the entries' family alone; the other rows are told apart by their icon.
    void paletteByPrefix() {
        QFETCH(QString, action);
        QTEST(auditPaletteFor(action).icon, "icon");
        if (action.startsWith(QLatin1String("transaction."))) {
            QCOMPARE(auditPaletteFor(action).foreground, QColor(0x2563EB));
            QCOMPARE(auditPaletteFor(action).background, QColor(0xE0EAF8));
        }
    }

    // A debt entry's line: the trimmed party, the amount read from a number
    // or a numeric text, what is still owed and the cash movements removed.
    void debtSummaries_data() {
        // The rows differ in which context keys are present, as each part of the line appears
        // under its own condition. Expected amounts are built with money(), so the test settles
        // which number is used and not how currency is written.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("context");
        QTest::addColumn<QString>("summary");
        const QString s = QStringLiteral(" · ");
        QTest::newRow("created, numeric text") << "debt.created" << QJsonObject{{"party", "  Nilda  "}, {"amount", "120.5"}}
                                               << "Nilda" + s + money(120.5);
        // An amount that cannot be read counts as 0 and is still written. Without a party the line
        // starts at the amount, with no separator before it.
        QTest::newRow("created, unreadable amount") << "debt.created" << QJsonObject{{"amount", "lots"}} << money(0);
        // For a payment, a missing outstanding is read as 0 and still said, unlike the deletion
        // below, where an outstanding of 0 drops that part.
        QTest::newRow("paid without outstanding")
            << "debt.paid" << QJsonObject{{"party", "Nilda"}, {"amount", 20}} << "Nilda" + s + money(20) + s + "still owed " + money(0);
        // With both totalDue 150 and amount 100 present, the deletion shows 150. The next row has
        // no totalDue and falls back to its amount, 80.
        QTest::newRow("deleted, one movement, nothing owed")
            << "debt.deleted" << QJsonObject{{"party", "Nilda"}, {"totalDue", 150}, {"amount", 100}, {"movementsRemoved", 1}, {"outstanding", 0}}
            << "Nilda" + s + money(150) + s + "1 cash movement removed";
        QTest::newRow("deleted, several, still owed")
            << "debt.deleted" << QJsonObject{{"amount", 80}, {"movementsRemoved", 3}, {"outstanding", "12.5"}}
            << money(80) + s + "3 cash movements removed" + s + "still owed " + money(12.5);
        // 1.5 is not a whole count, so the part about movements is left out instead of being
        // rounded to 1 or 2.
        QTest::newRow("deleted, a fraction of movements") << "debt.deleted" << QJsonObject{{"amount", 5}, {"movementsRemoved", 1.5}}
                                                          << money(5);
        QTest::newRow("extended") << "debt.extended" << QJsonObject{{"party", "Nilda"}, {"until", "2025-03-01"}}
                                  << "Nilda" + s + "2025-03-01";
        // Actions other than created, paid, deleted and extended show the party alone, even when
        // an amount is there; without a party the line is empty.
        QTest::newRow("other debt action, party only") << "debt.settled" << QJsonObject{{"party", "Nilda"}, {"amount", 5}} << "Nilda";
        QTest::newRow("other debt action, no party") << "debt.reopened" << QJsonObject{{"amount", 5}} << "";
        QTest::newRow("not a debt") << "transaction.created" << QJsonObject{{"party", "Nilda"}} << "";
    }
    void debtSummaries() {
        QFETCH(QString, action);
        QFETCH(QJsonObject, context);
        QTEST(audit_log::debtSummary(debtEntry(action, context)), "summary");
    }

    // Two blanks a level, nothing for an empty or absent context; who acted with its separators.
    void rowTexts() {
        // The inner object proves that the indent grows with the depth: "a" and "b" stand two
        // blanks in, "c" four. QJsonObject keeps its keys sorted, so the expected text does not
        // hang on the order of insertion.
        const QJsonObject nested{{"a", 1}, {"b", QJsonObject{{"c", "x"}}}};
        QCOMPARE(audit_log::contextText(nested), QStringLiteral("{\n  \"a\": 1,\n  \"b\": {\n    \"c\": \"x\"\n  }\n}"));
        QCOMPARE(audit_log::contextText(QJsonObject{}), QString());
        QCOMPARE(audit_log::contextText(std::nullopt), QString());
        AuditLogEntry e;
        // The same entry is filled step by step: nobody gives a dash, a name alone keeps its
        // trailing separator, and a name of blanks counts as no name, which leaves the e-mail
        // without a separator.
        QCOMPARE(audit_log::actorText(e), QStringLiteral("—"));
        e.userName = QStringLiteral("Ana");
        QCOMPARE(audit_log::actorText(e), QStringLiteral("Ana  ·  "));
        e.userEmail = QStringLiteral("ana@x.com");
        QCOMPARE(audit_log::actorText(e), QStringLiteral("Ana  ·  ana@x.com"));
        e.userName = QStringLiteral("  ");
        QCOMPARE(audit_log::actorText(e), QStringLiteral("ana@x.com"));
        QCOMPARE(audit_log::countText(0, 0), QStringLiteral("0 entries"));
        QCOMPARE(audit_log::countText(20, 340), QStringLiteral("Showing 20 of 340"));
    }

    // Filters on the real log: the count line and chips, ten rows then more
    // as the list scrolls, "Load more" once all hundred are on view, the end,
    // and a chip's close mark clearing its filter.
    void logPagesAndFilters() {
        // One screen goes through the whole story, and each step starts from the state the last
        // one left: the action filter set first is still on when the search is added and later
        // cleared.
        Host<AuditLogScreen> host(new AuditLogScreen(AppSession::api()));
        AuditLogScreen *screen = host.screen;
        // Idle alone would also be true of a load that failed or brought nothing, so the wait asks
        // for rows as well.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && !screen->entries().isEmpty(), 5000);
        // The action codes come from a request of their own, so they can arrive after the rows and
        // need their own wait.
        QTRY_VERIFY_WITH_TIMEOUT(screen->actionOptions().has_value(), 5000);
        QVERIFY(screen->actionOptions()->contains(QStringLiteral("x.page")));

        AuditFilters filters;
        filters.action = QStringLiteral("x.page");
        screen->applyFilters(filters);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
        // A page holds 100 entries, so 130 take two requests: 100 now and 30 after "Load more".
        QCOMPARE(screen->entries().size(), 100);
        QCOMPARE(screen->total(), 130);
        QCOMPARE(textOf(screen, QStringLiteral("auditLogCount")), QStringLiteral("Showing 100 of 130"));
        QVERIFY(screen->findChild<Button *>(QStringLiteral("auditLogChip0")));
        QCOMPARE(screen->findChild<Button *>(QStringLiteral("auditLogChip0"))->text(), QStringLiteral("Action: x.page"));
        // Ten rows and more only as far as the view needs: far from the hundred loaded.
        QVERIFY(screen->paging()->shownCount() >= 10 && screen->paging()->shownCount() < 100);
        QVERIFY(!footerButtonShown(screen));  // rows are still hidden

        showEveryRow(screen);
        QCOMPARE(screen->paging()->shownCount(), 100);
        // The button needs both conditions: no loaded row is hidden any more, and the server still
        // has 30 to give.
        QVERIFY(footerButtonShown(screen));
        QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("auditLogLoadMore")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && screen->entries().size() == 130, 5000);
        QVERIFY(screen->reachedEnd());
        QCOMPARE(textOf(screen, QStringLiteral("auditLogCount")), QStringLiteral("Showing 130 of 130"));
        // Newest first across both pages.
        QVERIFY(screen->entries().first().createdAt > screen->entries().last().createdAt);
        // The 30 new rows start out hidden as well. They must be shown first, or the missing
        // button would prove only that rows are hidden and not that the log has ended.
        showEveryRow(screen);
        QVERIFY(!footerButtonShown(screen));

        // A search that finds nothing: the count and the empty state.
        filters.search = QStringLiteral("nobody-here");
        // The action stays set beside the search, so there are two chips: chip 0 for the action
        // and chip 1 for the search.
        screen->applyFilters(filters);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
        QCOMPARE(textOf(screen, QStringLiteral("auditLogCount")), QStringLiteral("0 entries"));
        QCOMPARE(screen->listBody()->state(), ListPageBody::State::Empty);
        QVERIFY(screen->findChild<Button *>(QStringLiteral("auditLogChip1")));
        // Clearing the search must leave the action alone: the total comes back as 130, the count
        // for x.page, and not as that of the whole log.
        QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("auditLogChip1")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && screen->total() == 130, 5000);
        QVERIFY(!screen->filters().search);
        QCOMPARE(screen->filters().action, QStringLiteral("x.page"));
    }

    // The end of the log when the answer has no total, comes back empty, or
    // gives a total below what is loaded; and a page that fails keeps the list.
    void endRules_data() {
        // Each row gives the second answer, the entries held after it and whether the log then
        // counts as ended. The first page has 100 entries and a total of 500, so 10 more give 110,
        // and an empty page or a failure leaves 100.
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("end");
        QTest::newRow("empty page, total says more") << QByteArray(scriptedPage(0, "500").c_str()) << 100 << true;
        QTest::newRow("total below the loaded") << QByteArray(scriptedPage(10, "50").c_str()) << 110 << true;
        // "500" is no page but a mark: the handler in endRules compares with it and answers with
        // that status.
        QTest::newRow("failure") << QByteArray("500") << 100 << false;
    }
    void endRules() {
        QFETCH(QByteArray, second);
        QFETCH(int, loaded);
        QFETCH(bool, end);
        ScriptServer script;
        script.on("GET", "/api/audit-logs/actions", ScriptServer::reply(200, R"({"items":["x.page"]})"));
        // The offset tells the pages apart: "0" gets the full first page, and a later one gets the
        // row's answer. The handler holds a reference to second, which is declared before the
        // server and so outlives it.
        script.on("GET", "/api/audit-logs", [&second](const httplib::Request &rq, httplib::Response &rp) {
            const bool first = rq.get_param_value("offset") == "0";
            if (!first && second == "500") {
                rp.status = 500;
                rp.set_content(R"({"error":"boom","message":"Down for a moment"})", "application/json");
                return;
            }
            rp.set_content(first ? scriptedPage(100, "500") : second.toStdString(), "application/json");
        });
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            // The inner block destroys the screen while its scripted server still runs, before
            // signInRoot() moves the client elsewhere.
            Host<AuditLogScreen> host(new AuditLogScreen(AppSession::api()));
            AuditLogScreen *screen = host.screen;
            QTRY_VERIFY_WITH_TIMEOUT(screen->entries().size() == 100 && !screen->isLoading(), 5000);
            // Called directly, as the button shows only once the loaded rows are on view; this
            // test is about the answer, not about the scrolling.
            screen->loadMore();
            QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
            QCOMPARE(screen->entries().size(), loaded);
            QCOMPARE(screen->reachedEnd(), end);
            // In these rows the log stays open only when the page failed, so "has an error" and
            // "has not ended" must agree.
            QCOMPARE(screen->error().has_value(), !end);
            showEveryRow(screen);
            // After a failure the button has to come back, since it is the way to ask for that
            // page again.
            QCOMPARE(footerButtonShown(screen), !end);
            QCOMPARE(screen->listBody()->state(), ListPageBody::State::Content);
        }
        signInRoot();
    }

    // An answer without a total ends the log after its page.
    void answerWithoutTotalEnds() {
        ScriptServer script;
        script.on("GET", "/api/audit-logs", ScriptServer::reply(200, scriptedPage(3, "")));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            Host<AuditLogScreen> host(new AuditLogScreen(AppSession::api()));
            QTRY_VERIFY_WITH_TIMEOUT(host.screen->entries().size() == 3, 5000);
            // Without a total in the answer, the entries loaded so far serve as the total: 3.
            QCOMPARE(host.screen->total(), 3);
            QVERIFY(host.screen->reachedEnd());
            // The action codes failed (404): the filter offers "All" alone.
            QVERIFY(!host.screen->actionOptions());
        }
        signInRoot();
    }

    // A filter change while a page is on its way drops that page: the list
    // holds the new filter's entries only, in the server's order.
    void filterChangeDropsTheLoadOnItsWay() {
        ScriptServer script;
        // The unfiltered page comes once the filtered one is on view.
        const auto older = script.hold();
        // Tells the two requests apart by the action parameter: the filtered one is answered at
        // once, the unfiltered one waits on the hold. That forces the older answer to arrive last,
        // whatever the speed of the machine.
        script.on("GET", "/api/audit-logs", [older](const httplib::Request &rq, httplib::Response &rp) {
            if (rq.has_param("action")) {
                rp.set_content(scriptedPage(2, "2", "x.new"), "application/json");
                return;
            }
            older->wait();
            rp.set_content(scriptedPage(5, "5", "x.old"), "application/json");
        });
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            Host<AuditLogScreen> host(new AuditLogScreen(AppSession::api()));
            AuditLogScreen *screen = host.screen;
            // Confirms that the first page really is still on its way; had it already landed, the
            // filter change would have nothing to drop.
            QVERIFY(screen->isLoading());
            AuditFilters filters;
            filters.action = QStringLiteral("x.new");
            screen->applyFilters(filters);
            // Loading must end with the filtered answer while the old request is still held, so
            // the screen follows its newest request and not the number of answers outstanding.
            QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
            older->release();
            QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000); // the old page has arrived, or never will
            QCOMPARE(screen->entries().size(), 2);
            for (const AuditLogEntry &e : screen->entries())
                QCOMPARE(e.action, QStringLiteral("x.new"));
            // The old answer must not leak its total either: 5 here would mean that the rows were
            // dropped but the count was taken.
            QCOMPARE(screen->total(), 2);
        }
        signInRoot();
    }

    // The sheet: the server's codes after "All", a blank search sets no
    // filter, Clear gives none, dismissing changes nothing; the days run
    // from 1 January five years back to 1 January next year.
    void filterSheet() {
        Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC));
        // On 15 June 2026, five years back gives 2021 and next year 2027, both on 1 January,
        // wherever in the year today falls.
        QCOMPARE(AuditFilterSheet::firstDay(), QDate(2021, 1, 1));
        QCOMPARE(AuditFilterSheet::lastDay(), QDate(2027, 1, 1));
        // Back to the real clock before the sheet and the screen below are built.
        Clock::setFixed(std::nullopt);

        AuditFilters current;
        current.action = QStringLiteral("x.page");
        current.from = QDate(2025, 1, 2);
        AuditFilterSheet sheet(current, {QStringLiteral("auth.login"), QStringLiteral("x.page")});
        auto *action = sheet.findChild<QComboBox *>(QStringLiteral("auditFilterAction"));
        // Two codes and "All" in front of them; the current action is found by its text and
        // selected, not left at the first entry.
        QCOMPARE(action->count(), 3);
        QCOMPARE(action->itemText(0), QStringLiteral("All"));
        QCOMPARE(action->currentText(), QStringLiteral("x.page"));
        sheet.findChild<QLineEdit *>()->setText(QStringLiteral("   "));
        AuditFilters chosen = sheet.chosen();
        QVERIFY(!chosen.search);
        // The date given in the current filters passes through untouched, and the one not given
        // stays unset instead of turning into a limit of the range.
        QCOMPARE(chosen.from, QDate(2025, 1, 2));
        QVERIFY(!chosen.to);
        // Index 0 is "All", which must come out as no action and not as a filter on the word
        // "All".
        action->setCurrentIndex(0);
        sheet.findChild<QLineEdit *>()->setText(QStringLiteral("  ana  "));
        chosen = sheet.chosen();
        QVERIFY(!chosen.action);
        QCOMPARE(chosen.search, QStringLiteral("ana"));

        // Through the screen: dismissing keeps the filters and loads nothing; Apply reloads even unchanged.
        Host<AuditLogScreen> host(new AuditLogScreen(AppSession::api()));
        QTRY_VERIFY_WITH_TIMEOUT(!host.screen->isLoading(), 5000);
        QTest::mouseClick(host.screen->findChild<QAbstractButton *>(QStringLiteral("auditLogFilters")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(host.top() && host.top()->objectName() == u"auditFilterSheet", 5000);
        // Popping the sheet closes it without a choice, as dismissing it does.
        host.window.navigator()->pop();
        letLayoutsRun();
        QVERIFY(host.screen->filters().isEmpty());
        // A reload started by the dismissal would show here as loading.
        QVERIFY(!host.screen->isLoading());
        QTest::mouseClick(host.screen->findChild<QAbstractButton *>(QStringLiteral("auditLogFilters")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(host.top() && host.top()->objectName() == u"auditFilterSheet", 5000);
        QTest::mouseClick(host.top()->findChild<QAbstractButton *>(QStringLiteral("auditFilterApply")), Qt::LeftButton);
        QTRY_VERIFY(host.top() == host.screen);
        // The filters applied are the empty ones already in force, so the load seen here comes
        // from Apply itself and not from a difference between filters.
        QVERIFY(host.screen->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!host.screen->isLoading(), 5000);
    }

    // The console's list: the search over name, e-mail, book name and
    // business name; the orders with undated accounts last, then first.
    void platformMatching() {
        // The accounts are given out of date order, with the undated 2 and 4 among the dated ones,
        // so none of the expected orders is simply the order of the list.
        const QList<PlatformAdminAccount> accounts{
            account(1, "ana.perez@x.com", std::nullopt, at(3), {book(10, "Casa", "Bodega El Sol SAC")}),
            account(2, "luis@x.com", QStringLiteral("Luis Soto"), std::nullopt, {book(11, "Panadería")}),
            account(3, "rosa@x.com", QStringLiteral("Rosa"), at(5)),
            account(4, "zoe@x.com", std::nullopt, std::nullopt),
            account(5, "mia@x.com", QStringLiteral("Mía"), at(1)),
        };
        using platform_accounts::matching;
        const auto recent = PlatformAccountSort::Recent;
        // Days 5, 3 and 1 give 3, 1, 5, then the undated. Under Oldest the undated lead, still as
        // 2, 4 and not 4, 2: equal accounts keep their given order, which a plain reversal of
        // Recent would break.
        QCOMPARE(idsOf(matching(accounts, {}, recent)), (QList<qint64>{3, 1, 5, 2, 4}));
        QCOMPARE(idsOf(matching(accounts, {}, PlatformAccountSort::Oldest)), (QList<qint64>{2, 4, 5, 1, 3}));
        // Each search can match in one place only: the business name, the book, the person's name,
        // then the e-mail. The first also shows that outer blanks and letter case do not count.
        QCOMPARE(idsOf(matching(accounts, QStringLiteral("  EL SOL "), recent)), (QList<qint64>{1}));
        QCOMPARE(idsOf(matching(accounts, QStringLiteral("panad"), recent)), (QList<qint64>{2}));
        QCOMPARE(idsOf(matching(accounts, QStringLiteral("soto"), recent)), (QList<qint64>{2}));
        QCOMPARE(idsOf(matching(accounts, QStringLiteral("ROSA@"), recent)), (QList<qint64>{3}));
        QCOMPARE(idsOf(matching(accounts, QStringLiteral("nobody"), recent)), QList<qint64>());
        QCOMPARE(platform_accounts::displayName(accounts.at(0)), QStringLiteral("ana.perez@x.com"));
    }

    void platformInitials_data() {
        // At most two initials are taken, the first letters of the first two words, in capitals.
        // Dots, underscores and dashes part words as blanks do, and a leading one makes no empty
        // word: "_x-y" gives XY. With no word at all the mark is "?".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("e-mail of two words") << "ana.perez@x.com" << "AP";
        QTest::newRow("one word") << "rosa" << "R";
        QTest::newRow("three words") << "ana maría lópez" << "AM";
        QTest::newRow("cuts") << "_x-y" << "XY";
        QTest::newRow("blank") << "   " << "?";
        QTest::newRow("empty") << "" << "?";
    }
    void platformInitials() {
        QFETCH(QString, text);
        QTEST(platform_accounts::initials(text), "initials");
    }

    // On the real platform: the totals, the accounts and their books, the
    // search box's effect on the header's count, and the two layouts.
    void platformConsole() {
        const auto shop = m_server->signUp(QStringLiteral("Bodega Sol"), QStringLiteral("PEN"), QStringLiteral("sol@x.com"));
        // Gives the shop's book a business name that differs from the book's own, so the search
        // below can reach it through that name, and turns it into a company for its icon.
        m_server->call("PATCH", QStringLiteral("/api/issue-to-track"), {{"kind", "company"}, {"businessName", "Sol SAC"}},
                       shop.token, shop.bookId);
        Host<PlatformScreen> host(new PlatformScreen(AppSession::api()), QSize(1200, 800));
        PlatformScreen *screen = host.screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && screen->view(), 5000);
        PlatformOverviewView *view = screen->view();
        // Both counts of 2 rest on who has signed up on the shared server: the root and this shop.
        QCOMPARE(textOf(view, QStringLiteral("platformCustomers")), QStringLiteral("2"));
        QVERIFY(view->isTwoColumns());
        QCOMPARE(textOf(view, QStringLiteral("platformAccountsCount")), QStringLiteral("2"));
        QTest::keyClicks(view->searchBar()->edit(), QStringLiteral(" SOL sac "));
        letLayoutsRun();
        QCOMPARE(textOf(view, QStringLiteral("platformAccountsCount")), QStringLiteral("1"));
        QVERIFY(view->findChild<QWidget *>(QStringLiteral("platformBookIcon_business")));
        // Selecting the old text first makes the typing replace it; otherwise "zzz" would be added
        // to " SOL sac ".
        view->searchBar()->edit()->selectAll();
        QTest::keyClicks(view->searchBar()->edit(), QStringLiteral("zzz"));
        letLayoutsRun();
        QCOMPARE(textOf(view, QStringLiteral("platformAccountsCount")), QStringLiteral("0"));
        QCOMPARE(textOf(view, QStringLiteral("platformNoAccounts")), QStringLiteral("No accounts match"));
        // The search bar has to stay when nothing matches, or the search could not be undone. With
        // no accounts at all, as in the view below, it is hidden.
        QVERIFY(view->searchBar()->isVisibleTo(view));

        // 600 pixels wide is two columns, 599 one list.
        PlatformOverviewView alone(PlatformTotals{}, {});
        alone.resize(600, 800);
        alone.show();
        letLayoutsRun();
        QVERIFY(alone.isTwoColumns());
        alone.resize(599, 800);
        letLayoutsRun();
        QVERIFY(!alone.isTwoColumns());
        QCOMPARE(textOf(&alone, QStringLiteral("platformNoAccounts")), QStringLiteral("No admin accounts yet"));
        QVERIFY(!alone.searchBar()->isVisibleTo(&alone));
    }

    // A failed load shows the error with Retry, also after a quiet reload;
    // the next success starts a fresh view: empty search, newest first.
    void platformRetry() {
        ScriptServer script;
        bool fail = false;
        script.on("GET", "/api/platform/overview",
                  ScriptServer::reply(200, R"({"totals":{"activities":3,"userAccounts":4,"memberships":5,"adminAccounts":1}})"));
        // Only the accounts' answer fails while the totals go on succeeding, so the test also
        // shows that one failure of the two is enough for the error.
        script.on("GET", "/api/platform/admins", [&fail](const httplib::Request &, httplib::Response &rp) {
            if (fail) {
                rp.status = 500;
                rp.set_content(R"({"error":"boom","message":"Down for a moment"})", "application/json");
                return;
            }
            rp.set_content(R"({"items":[{"id":1,"email":"ana@x.com","activities":[{"id":2,"name":"Casa","memberCount":2}]}]})",
                           "application/json");
        });
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            Host<PlatformScreen> host(new PlatformScreen(AppSession::api()));
            PlatformScreen *screen = host.screen;
            QTRY_VERIFY_WITH_TIMEOUT(screen->view(), 5000);
            QTest::keyClicks(screen->view()->searchBar()->edit(), QStringLiteral("ana"));
            // Both the search and the order are moved off their defaults, so that the view after
            // Retry can be told from the one shown now.
            screen->view()->setSort(PlatformAccountSort::Oldest);
            QCOMPARE(screen->view()->query(), QStringLiteral("ana"));
            fail = true;
            screen->load(true);
            QTRY_VERIFY_WITH_TIMEOUT(screen->error().has_value(), 5000);
            // The view is gone and not merely covered: the error takes its place even though older
            // data had been on screen.
            QVERIFY(!screen->view());
            auto *retry = screen->findChild<QAbstractButton *>(QStringLiteral("platformRetry"));
            QVERIFY(retry && retry->isVisibleTo(screen));
            fail = false;
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(screen->view() && !screen->isLoading(), 5000);
            QCOMPARE(screen->view()->query(), QString());
            QCOMPARE(screen->view()->sort(), PlatformAccountSort::Recent);
            // 3 comes from the totals; the one account listed has a single book, so a count made
            // from the list would give 1.
            QCOMPARE(textOf(screen->view(), QStringLiteral("platformBooks")), QStringLiteral("3"));
        }
        signInRoot();
    }
};

// The test class carries Q_OBJECT in a .cpp file, so the moc output has to be included here, after
// the class is complete.
QTEST_MAIN(SuperAdminTest)
#include "tst_superadmin.moc"
