// The quotes list and the payments of a quote's instalments: orders, looks and
// action rows as tables; the real list and sheets against a scripted server
// where the exact answer (a voided count, a failure, a request's body)
// matters, and against the stand-in for the wiring from the home screen.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/json.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/home_routes.h"
#include "screens/ledger/home_screen.h"
#include "screens/quotes/budget_card.h"
#include "screens/quotes/budgets_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "screens/quotes/quote_routes.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// Runs the event loop in three short stretches, so that work queued by one stretch, such as a
// layout or a deferred delete, gets its turn in the next. The default 60 waits 21 ms three times,
// and settle(150) waits 51 ms three times.
void settle(int ms = 60) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(ms / 3 + 1);
    }
}

// Searches the whole window under the navigator and returns the message of the first visible
// toast, or an empty string when none is showing. Callers poll it with QTRY_COMPARE, because a
// toast appears some time after the click or the answer that causes it.
QString toastText(const Gallery::Window &window) {
    for (Toast *t : window.navigator()->window()->findChildren<Toast *>())
        if (t->isVisible())
            return t->message();
    return {};
}

// A quote as the server lists it, with whatever a case changes.
QJsonObject quoteJson(qint64 id, const QJsonObject &changes = {}) {
    // The day is 10 plus the id modulo 18, padded to two digits, so it stays between 10 and 27 and
    // is a real March date whatever positive id is asked for: id 7 gives 2026-03-17, id 18 gives
    // 2026-03-10.
    QJsonObject q{{"id", id},          {"name", QStringLiteral("Quote %1").arg(id)},
                  {"kind", "service"}, {"status", "draft"},
                  {"currency", "PEN"}, {"occurredAt", QStringLiteral("2026-03-%1").arg(10 + id % 18, 2, 10, QChar('0'))},
                  {"items", QJsonArray{}}};
    // Inserting under a key that is already there replaces its value, so a case can override a
    // default such as the status as well as add a key the default quote lacks, such as "onBooks".
    for (auto it = changes.begin(); it != changes.end(); ++it)
        q.insert(it.key(), it.value());
    return q;
}

// Takes the quote through text and Budget::fromJson instead of setting fields by hand, so a table
// case is read from the same kind of JSON that the scripted server sends to the list.
Budget budgetOf(const QJsonObject &json) {
    const JsonDocument doc = JsonDocument::parse(QJsonDocument(json).toJson(QJsonDocument::Compact));
    return Budget::fromJson(JsonReader(doc.root()));
}

// Gives the one-line JSON as a std::string, the form in which the scripted replies are built here.
std::string compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// Positions count from 0 and the first `paid` of them carry a day and a means of payment.
// instalments(3, 1) gives position 0 paid on 2026-03-20 with Yape, and positions 1 and 2 unpaid.
QJsonArray instalments(int count, int paid, bool overdue = false) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // A paid instalment is not marked overdue even when the flag is on: with paid = 1,
        // position 0 gets false and position 1 gets true.
        QJsonObject s{{"position", i}, {"amount", 100}, {"dueDate", "2026-04-01"}, {"overdue", overdue && i >= paid}};
        if (i < paid) {
            s.insert("paidAt", "2026-03-20");
            s.insert("paidWith", "Yape");
        }
        out.append(s);
    }
    return out;
}

// The client talks to a scripted server answering the list for as long as it lives.
struct Scripted {
    // Construct this before any window or screen that talks to the server. The screen then finds
    // the scripted address from its first request, and, since locals are destroyed in reverse
    // order, it is gone before the address is put back and the server ends.
    ScriptServer script;
    QString before;
    explicit Scripted(const QJsonArray &items = {}, int archived = 0) : before(config::backendBaseUrl()) {
        // The list's answer is registered before the server starts and before the client is
        // pointed at it, so no request can arrive ahead of its answer.
        answer(items, archived);
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // Puts back the address saved on construction, which is how the tests that need the real
    // server still reach it afterwards. The body runs before `script` is destroyed, so the client
    // is not left pointing at a server that has ended.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // The body is written out once, at this call. A reload therefore gets the same quotes again,
    // whatever moves a test has made since, and tests tell a reload by counting requests and not
    // by looking at the cards.
    void answer(const QJsonArray &items, int archived) {
        script.on("GET", "/api/budgets",
                  ScriptServer::reply(200, compact({{"archived", archived}, {"items", items}})));
    }
    // Counts the requests whose method and path both match exactly; each comparison adds 0 or 1.
    // For the list's own path, 1 means the first load alone and 2 means one more read after it.
    int count(const char *method, const char *path) const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.method == method && s.path == path;
        return n;
    }
    // Each match overwrites the one before, so the latest request wins. The result is an empty
    // object when nothing matched or when the body was not a JSON object.
    QJsonObject lastBody(const char *method, const char *path) const {
        QJsonObject out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == method && s.path == path)
                out = QJsonDocument::fromJson(s.body).object();
        return out;
    }
};

// The list over a blank page.
struct ListHost {
    Gallery::Window window;
    QWidget *base = new QWidget;
    BudgetsScreen *screen = nullptr;

    // Returns with the list loaded and laid out, so a test can look for cards at once. The screen
    // uses the shared client, so the scripted address has to be in place before this runs.
    explicit ListHost(QSize size = Gallery::kPhone) : window(size) {
        window.show(base);
        screen = new BudgetsScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(screen, base);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
        settle();
    }
    // Finds a card by the object name built from its quote's id, and gives null when there is no
    // such card; archived quotes and typing mistakes in an id look the same here.
    BudgetCard *card(qint64 id) const {
        return screen->findChild<BudgetCard *>(QStringLiteral("budget_%1").arg(id));
    }
    // Visibility is judged relative to the screen, so a card that has been hidden but not yet
    // deleted is left out, while a card does not drop out because something above the screen is
    // hidden.
    QList<BudgetCard *> cards() const {
        QList<BudgetCard *> out;
        for (BudgetCard *c : screen->findChildren<BudgetCard *>())
            if (c->isVisibleTo(screen))
                out.append(c);
        return out;
    }
    QWidget *top() const { return window.navigator()->topRoute(); }
    // Waits for the confirmation to become the top route before clicking, since it may open a
    // moment after the action that asks. Call it after the action; with no question coming, the
    // wait times out and the test fails.
    void answerDialog(bool yes) {
        QTRY_COMPARE(top()->objectName(), QStringLiteral("confirmDialog"));
        QTest::mouseClick(top()->findChild<QPushButton *>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo")),
                          Qt::LeftButton);
    }
    QString dialogTitle() const {
        // The QTRY macros leave a function with a bare return, which a function returning a string
        // cannot have, so the wait is written out. On timeout a text that matches no expected
        // title is returned, and the caller's comparison fails with a readable message.
        if (!QTest::qWaitFor([this] { return top()->objectName() == QStringLiteral("confirmDialog"); }, 2000))
            return QStringLiteral("<no dialog>");
        // Relies on the title being the first label found in the dialog; a label created ahead of
        // it would be returned instead.
        return top()->findChild<TextLabel *>()->text();
    }
};

// The payments sheet over a blank page; result records what it closed with.
struct SheetHost {
    Gallery::Window window;
    QWidget *base = new QWidget;
    QuotePaymentsSheet *sheet = nullptr;
    // Two levels tell two things apart. The outer one is empty until the sheet reports back at
    // all; the inner one is empty when it reported that there is no changed quote to hand over.
    std::optional<std::optional<Budget>> result;

    explicit SheetHost(const Budget &budget, QSize size = Gallery::kPhone) : window(size) {
        window.show(base);
        // The callback keeps a pointer to this host and writes into `result`, so the host must
        // stay where it was built and must not be copied or moved.
        QuotePaymentsSheet::show(AppSession::api(), AppSession::session(), base, budget, base,
                                 [this](std::optional<Budget> b) { result = b; });
        // show() does its own pushing, so the sheet is picked up from the top of the navigator.
        // The cast gives null if something else is on top.
        sheet = qobject_cast<QuotePaymentsSheet *>(window.navigator()->topRoute());
        settle();
    }
    // The position counts from 0, as in the JSON. The result is null when pay() opened no dialog,
    // which callers have to check before using it.
    PaymentDialog *openDialog(qint64 position) {
        sheet->pay(position);
        settle();
        return qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
    }
};

// Works through the keyboard, so the field reacts as it would to a person typing, which setting
// the text directly would not bring about. The old text is selected and erased first; an empty
// value therefore just clears the field.
void typeInto(QWidget *root, const QString &name, const QString &value) {
    auto *e = root->findChild<QLineEdit *>(name);
    QVERIFY2(e, qPrintable(name));
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!value.isEmpty())
        QTest::keyClicks(e, value);
}

// Looks the button up by object name and reports that name if it is missing. The click goes
// through the mouse, so a disabled button does not react to it.
void click(QWidget *root, const QString &name) {
    auto *b = root->findChild<QAbstractButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// One real server and one signed-in account serve every case. The cases that need exact answers
// point the client elsewhere for their own duration through Scripted; homeOpensTheList uses the
// real server. Each function ending in _data fills the table for the function of the same name
// without that ending, which then runs once per row.
class QuoteListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Its email and password sign the client in, its bookId picks the active book, and its token
    // lets homeOpensTheList prepare a quote by direct calls outside the client.
    ServerFixture::Account m_owner;

private slots:
    // The order matters: the session is isolated before anything signs in, and the active book is
    // set after the refresh has come back well. Qt Test runs none of the cases if a check in here
    // fails.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Eventos Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(m_owner.bookId);
    }

    // Runs before every row. The expected pills, toasts and titles are English texts, so a
    // language left over from an earlier case would break them.
    void init() { LocaleController::instance().setCode(QStringLiteral("en")); }
    // Runs after every row, also a failed one. It releases a clock fixed by paymentDayBounds and
    // drops the routes; the Chat opener set in messagesPill refers to a local variable of that
    // test and must not be called once it has returned.
    void cleanup() {
        Clock::setFixed(std::nullopt);
        QuoteRoutes::set(QuoteRoutes::Target::Chat, {});
        QuoteRoutes::set(QuoteRoutes::Target::ReceiptShare, {});
    }

    // Each order over the same six quotes (ids in the order shown).
    void sorts_data() {
        // The sort travels as an int and is cast back to BudgetSort in the test. The first row
        // covers a tie: quotes 2 and 3 share a status rank, and 3 comes first because it is dated
        // 3 March against 2 March.
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        // 1 posted owing, 2 sent, 3 approved (newer than 2), 4 draft, 5 posted paid, 6 cancelled
        QTest::newRow("by status, ties newest first") << int(BudgetSort::Status) << QString() << QList<qint64>{1, 3, 2, 4, 5, 6};
        // 300, 50 and 40 lead, then the three that owe nothing in the order 4, 5, 6, which is not
        // newest first as it is for ties in the status order.
        QTest::newRow("outstanding highest first") << int(BudgetSort::Outstanding) << QString() << QList<qint64>{1, 2, 3, 4, 5, 6};
        // Capitals make no difference: "bautizo" stands between "Almuerzo Rosa" and "Boda Ana",
        // where a plain comparison of character codes would place it after "Gala".
        QTest::newRow("by name") << int(BudgetSort::Name) << QString() << QList<qint64>{5, 4, 1, 3, 6, 2};
        QTest::newRow("most recent first") << int(BudgetSort::Recent) << QString() << QList<qint64>{6, 5, 4, 3, 2, 1};
        // Quote 5 matches through its name, "Almuerzo Rosa", and quote 2 through its customer,
        // "Rosa Díaz". The blanks around the query would keep both from matching if they were not
        // trimmed.
        QTest::newRow("search trimmed, any case, name or customer")
            << int(BudgetSort::Recent) << QStringLiteral("  ROSA ") << QList<qint64>{5, 2};
    }
    void sorts() {
        QFETCH(int, sort);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        QList<Budget> all;
        const QStringList names{"Boda Ana", "zeta", "Cena", "bautizo", "Almuerzo Rosa", "Gala"};
        const QStringList statuses{"posted", "sent", "approved", "draft", "posted", "cancelled"};
        const QList<double> owing{300, 50, 40, 0, 0, 0};
        for (int i = 0; i < 6; ++i) {
            // Dates rise with the id, from 1 March for quote 1 to 6 March for quote 6, so the
            // newest-first order is simply the ids backwards.
            Budget b = budgetOf(quoteJson(i + 1, {{"name", names[i]}, {"status", statuses[i]}, {"outstanding", owing[i]},
                                                  {"occurredAt", QStringLiteral("2026-03-0%1").arg(i + 1)}}));
            // Quote 2 is the one with a customer, and its own name "zeta" does not contain the
            // query, so it can be found through the customer alone.
            if (i == 1)
                b.customerName = QStringLiteral("Rosa Díaz");
            all.append(b);
        }
        QList<qint64> got;
        // The filter and the order are worked out from a plain list, so no screen or server is
        // needed here.
        for (const Budget &b : BudgetsScreen::visibleOf(all, query, BudgetSort(sort)))
            got << b.id;
        QCOMPARE(got, ids);
    }

    // Pill, colour and tint of each status; only the white card is bordered.
    void looks_data() {
        // The rank column is the place in the status order, lowest first: owing quotes 0, sent and
        // approved 1, draft 2, paid 3, then abandoned, declined and cancelled. Changing a rank
        // moves cards in the list sorted by status.
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("pillRole");
        QTest::addColumn<int>("tintRole");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("rank");
        using R = ColorRole;
        QTest::newRow("posted owing") << "posted" << 10.0 << false << "Recorded" << int(R::Income) << int(R::Warning) << 0.07 << 0;
        // Being overdue changes the tint from amber to red but leaves the pill and the rank alone,
        // so overdue quotes are not sorted ahead of the others that owe.
        QTest::newRow("posted overdue") << "posted" << 10.0 << true << "Recorded" << int(R::Income) << int(R::Danger) << 0.06 << 0;
        QTest::newRow("posted paid") << "posted" << 0.0 << false << "Recorded" << int(R::Income) << int(R::Income) << 0.06 << 3;
        QTest::newRow("sent") << "sent" << 0.0 << false << "Sent" << int(R::Primary) << int(R::Primary) << 0.05 << 1;
        QTest::newRow("approved") << "approved" << 0.0 << false << "Approved" << int(R::Income) << int(R::Primary) << 0.05 << 1;
        QTest::newRow("draft") << "draft" << 0.0 << false << "Draft" << int(R::Muted) << int(R::Surface) << 0.0 << 2;
        // An abandoned quote still carries an outstanding amount, yet it ranks 4 and not 0: the
        // amount lifts a quote to the top only while it is posted.
        QTest::newRow("abandoned") << "abandoned" << 10.0 << false << "Abandoned" << int(R::Warning) << int(R::Warning) << 0.10 << 4;
        QTest::newRow("declined") << "declined" << 0.0 << false << "Declined" << int(R::Danger) << int(R::Danger) << 0.05 << 5;
        QTest::newRow("cancelled") << "cancelled" << 0.0 << false << "Cancelled" << int(R::Danger) << int(R::Danger) << 0.07 << 6;
        // A status the client does not know is drawn like a draft but ranked 7, behind everything
        // else, so it does not mix with the real drafts at rank 2.
        QTest::newRow("unknown") << "archived?" << 0.0 << false << "Draft" << int(R::Muted) << int(R::Surface) << 0.0 << 7;
    }
    void looks() {
        QFETCH(QString, status);
        QFETCH(double, outstanding);
        QFETCH(bool, overdue);
        QFETCH(QString, pill);
        QFETCH(int, pillRole);
        QFETCH(int, tintRole);
        QFETCH(double, alpha);
        QFETCH(int, rank);
        // The overdue mark is given on the instalments, both unpaid here, and not on the quote
        // itself, so the look has to derive it from them.
        const Budget b = budgetOf(quoteJson(1, {{"status", status}, {"outstanding", outstanding},
                                                {"instalments", instalments(2, 0, overdue)}}));
        const BudgetLook look = BudgetCard::look(b);
        QCOMPARE(look.pill, pill);
        QCOMPARE(int(look.pillRole), pillRole);
        QCOMPARE(int(look.tintRole), tintRole);
        QCOMPARE(look.tintAlpha, alpha);
        QCOMPARE(BudgetsScreen::statusRank(b), rank);
    }

    // The payments row's two lines, and no row at all without instalments.
    void paymentsRow_data() {
        // `role` is the colour of the state text, and `line` is the second line, made of the
        // payment terms, when there are any, and the count of instalments collected.
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("line");
        QTest::newRow("abandoned") << "abandoned" << 200.0 << false << 1 << "" << "Uncollected: S/200.00"
                                   << int(ColorRole::Hint) << "1 of 3 instalments collected";
        QTest::newRow("overdue") << "posted" << 200.0 << true << 1 << "30/30/40" << "Outstanding: S/200.00"
                                 << int(ColorRole::Danger) << "30/30/40 · 1 of 3 instalments collected";
        // Terms made of blanks count as no terms: the line starts straight with the count, without
        // a separator in front of it.
        QTest::newRow("owing, on time") << "posted" << 200.0 << false << 1 << "  " << "Outstanding: S/200.00"
                                        << int(ColorRole::Muted) << "1 of 3 instalments collected";
        QTest::newRow("collected") << "posted" << 0.0 << false << 3 << "" << "Fully collected" << int(ColorRole::Income)
                                   << "3 of 3 instalments collected";
    }
    void paymentsRow() {
        QFETCH(QString, status);
        QFETCH(double, outstanding);
        QFETCH(bool, overdue);
        QFETCH(int, paid);
        QFETCH(QString, terms);
        QFETCH(QString, state);
        QFETCH(int, role);
        QFETCH(QString, line);
        const Budget b = budgetOf(quoteJson(1, {{"status", status}, {"outstanding", outstanding}, {"onBooks", true},
                                                {"paymentTermsLabel", terms},
                                                {"instalments", instalments(3, paid, overdue)}}));
        QCOMPARE(BudgetCard::collection(b, QStringLiteral("PEN")).text, state);
        QCOMPARE(int(BudgetCard::collection(b, QStringLiteral("PEN")).role), role);
        QCOMPARE(BudgetCard::collectionLine(b), line);
        BudgetCard card(b, QStringLiteral("PEN"), false);
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("budgetPayments")));
        // This quote is posted and on the books like the others but has no instalments, which
        // shows that the instalments alone decide whether the row is built.
        BudgetCard bare(budgetOf(quoteJson(2, {{"status", "posted"}, {"onBooks", true}})), QStringLiteral("PEN"), false);
        QVERIFY(!bare.findChild<QWidget *>(QStringLiteral("budgetPayments")));
    }

    // The sheet's rows, in order, by status; the last row names itself after the archive mark.
    void actionRows_data() {
        // The words are the ones runAction() takes, listed from top to bottom as the sheet shows
        // them.
        QTest::addColumn<QJsonObject>("quote");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("draft") << QJsonObject{{"status", "draft"}} << QStringList{"duplicate", "delete", "archive"};
        QTest::newRow("sent") << QJsonObject{{"status", "sent"}} << QStringList{"duplicate", "cancel", "archive"};
        // "abandon" depends on something being owed: with 50 outstanding it is offered, and the
        // collected quote in the next row, equal in all else, does not get it.
        QTest::newRow("posted owing")
            << QJsonObject{{"status", "posted"}, {"onBooks", true}, {"outstanding", 50}}
            << QStringList{"duplicate", "abandon", "cancel", "archive"};
        QTest::newRow("posted collected") << QJsonObject{{"status", "posted"}, {"onBooks", true}}
                                          << QStringList{"duplicate", "cancel", "archive"};
        QTest::newRow("abandoned") << QJsonObject{{"status", "abandoned"}, {"onBooks", true}, {"outstanding", 50}}
                                   << QStringList{"duplicate", "reactivate", "archive"};
        QTest::newRow("cancelled") << QJsonObject{{"status", "cancelled"}} << QStringList{"duplicate", "reactivate", "archive"};
        // Being on the books takes "delete" away from a draft, and no "cancel" comes in its place,
        // so duplicate and archive are what remains.
        QTest::newRow("draft on the books") << QJsonObject{{"status", "draft"}, {"onBooks", true}}
                                            << QStringList{"duplicate", "archive"};
    }
    void actionRows() {
        QFETCH(QJsonObject, quote);
        QFETCH(QStringList, words);
        QCOMPARE(BudgetsScreen::actionWords(budgetOf(quoteJson(1, quote))), words);
    }

    // Card i goes to column i mod 2: five quotes at 600 px, three left and
    // two right with no footer; at 599, one column.
    void twoColumns() {
        QJsonArray items;
        // Dates fall as the ids rise, from 5 March for quote 1 to 1 March for quote 5, and all are
        // drafts. Newest first and status order both give 1 to 5, so the expected columns can be
        // written as ids.
        for (int i = 1; i <= 5; ++i)
            items.append(quoteJson(i, {{"occurredAt", QStringLiteral("2026-03-0%1").arg(6 - i)}}));
        Scripted scripted(items);
        ListHost host(QSize(600, 900));
        QCOMPARE(host.screen->columns(), 2);
        QCOMPARE(host.cards().size(), 5);
        QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("budgetsFooter")));
        // Quote 1 is first and so defines the left edge; a card with the same x belongs to the
        // left column and any other x counts as the right one.
        const int left = host.card(1)->mapTo(host.screen, QPoint()).x();
        QList<qint64> inLeft, inRight;
        for (qint64 id = 1; id <= 5; ++id)
            (host.card(id)->mapTo(host.screen, QPoint()).x() == left ? inLeft : inRight) << id;
        QCOMPARE(inLeft, (QList<qint64>{1, 3, 5}));
        QCOMPARE(inRight, (QList<qint64>{2, 4}));
        // One pixel below the limit. The resize reaches the list through the event loop, so
        // settle() has to run before the columns are read.
        host.window.frame()->resize(599, 900);
        settle();
        QCOMPARE(host.screen->columns(), 1);
    }

    // Each row of the More sheet closes the sheet, then opens its screen over
    // the list; coming back reloads nothing.
    void moreSheetRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("calendar") << "moreCalendar" << "budgetCalendar";
        QTest::newRow("payment rules") << "morePaymentRules" << "paymentTermsScreen";
    }
    void moreSheetRows() {
        QFETCH(QString, row);
        QFETCH(QString, page);
        Scripted scripted({quoteJson(7)});
        ListHost host;
        // Taken before the sheet opens. Depth + 1 after the tap then means the new page sits
        // directly on the list; a sheet left open underneath would make it depth + 2.
        const int depth = host.window.navigator()->depth();
        click(host.screen, QStringLiteral("budgetsMore"));
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        // Every button in the sheet is collected, in the order of creation, so an added row fails
        // the comparison even if the two known ones still work.
        QStringList rows;
        for (QWidget *r : host.top()->findChildren<QAbstractButton *>())
            rows << r->objectName();
        QCOMPARE(rows, (QStringList{"moreCalendar", "morePaymentRules"}));
        click(host.top(), row);
        QTRY_COMPARE(host.top()->objectName(), page);
        QCOMPARE(host.window.navigator()->depth(), depth + 1);
        settle();
        host.window.navigator()->pop();
        QTRY_COMPARE(host.top(), host.screen);
        settle();
        // The calendar reads the quotes for itself; the list's one load stays one.
        QCOMPARE(scripted.count("GET", "/api/budgets"), page == u"budgetCalendar" ? 2 : 1);
    }

    // The messages pill shows only once the messages screen is registered,
    // with its count; tapping it opens that screen for the quote.
    void messagesPill() {
        // The four quotes cover the four cases: sent without messages shows the word, unread
        // messages show their number (2 of 3), read ones show the total (3), and a draft without
        // messages has no pill.
        QJsonArray items{quoteJson(1, {{"status", "sent"}}),
                         quoteJson(2, {{"status", "posted"}, {"messageCount", 3}, {"unreadMessages", 2},
                                       {"customerName", "Ana"}}),
                         quoteJson(3, {{"messageCount", 3}}), quoteJson(4)};
        Scripted scripted(items);
        {
            // This list is built and destroyed before the route is registered. The second list is
            // built afterwards, so its cards are created with the messages screen already known.
            ListHost host;
            QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("budgetMessages")));
        }
        QVariant opened;
        QuoteRoutes::set(QuoteRoutes::Target::Chat, [&opened](QWidget *, const QVariant &arg, QObject *, Navigator::ResultFn) {
            opened = arg;
        });
        ListHost host;
        auto pill = [&](qint64 id) { return host.card(id)->findChild<Button *>(QStringLiteral("budgetMessages")); };
        QCOMPARE(pill(1)->text(), QStringLiteral("Messages"));
        QCOMPARE(pill(2)->text(), QStringLiteral("2"));
        QCOMPARE(pill(2)->property("unread").toBool(), true);
        QCOMPARE(pill(3)->text(), QStringLiteral("3"));
        QCOMPARE(pill(3)->property("unread").toBool(), false);
        QVERIFY(!pill(4));
        QTest::mouseClick(pill(2), Qt::LeftButton);
        QCOMPARE(opened.toList(), (QVariantList{qint64(2), QStringLiteral("Ana"), QStringLiteral("Quote 2")}));
    }

    // Archiving takes the card out and raises the count without a reload;
    // taking out lowers it, never below 0.
    void archiveWithoutReload() {
        // Both scripted answers are plain quotes without an archive mark, so the two different
        // toasts must come from what was asked and not from what the server returned.
        QJsonArray items{quoteJson(7), quoteJson(8)};
        Scripted scripted(items, 0);
        scripted.script.on("POST", "/api/budgets/7/archive", ScriptServer::reply(200, compact(quoteJson(7))));
        scripted.script.on("POST", "/api/budgets/8/archive", ScriptServer::reply(200, compact(quoteJson(8))));
        ListHost host;
        // The button exists from the start but is hidden while the count is 0; it is read again
        // after the first archiving, with its label.
        QVERIFY(!host.screen->findChild<LabelledAction *>(QStringLiteral("budgetsArchive"))->isVisible());
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("archive"));
        QTRY_COMPARE(toastText(host.window), QStringLiteral("Archived"));
        QCOMPARE(host.screen->archivedCount(), 1);
        QCOMPARE(host.cards().size(), 1);
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
        QCOMPARE(scripted.lastBody("POST", "/api/budgets/7/archive").value("archived").toBool(), true);
        auto *action = host.screen->findChild<LabelledAction *>(QStringLiteral("budgetsArchive"));
        QVERIFY(action->isVisible());
        QCOMPARE(action->label(), QStringLiteral("Archive 1"));

        // A copy of quote 8 marked as archived. The word passed to runAction() is the same for
        // both directions, and the mark on the quote decides which way it goes.
        Budget filed = host.card(8)->budget();
        filed.archivedAt = QDateTime::currentDateTimeUtc();
        host.screen->runAction(filed, QStringLiteral("archive"));
        QTRY_COMPARE(toastText(host.window), QStringLiteral("Back on the list"));
        QCOMPARE(host.screen->archivedCount(), 0);
        // Repeats the move with the count already at 0, to show that it stops there and does not
        // reach -1.
        host.screen->runAction(filed, QStringLiteral("archive"));
        // The toast may still show the same text from the move before, so it cannot tell that the
        // second answer came; the number of requests can.
        QTRY_COMPARE(scripted.count("POST", "/api/budgets/8/archive"), 2);
        settle();
        QVERIFY(host.cards().isEmpty());
        QCOMPARE(host.screen->archivedCount(), 0);
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
    }

    // The cancel snack bar by the server's voided count; a word the sheet
    // does not know runs cancel too.
    void cancelSnackBar_data() {
        // The word is what is handed to runAction(), the number goes into the scripted answer as
        // "voidedReceipts", and the message must follow from that number.
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("voided");
        QTest::addColumn<QString>("message");
        QTest::newRow("none voided") << "cancel" << 0 << "Quote cancelled";
        QTest::newRow("two voided") << "cancel" << 2 << "Cancelled · 2 receipts being voided";
        QTest::newRow("unknown word") << "refund" << 0 << "Quote cancelled";
    }
    void cancelSnackBar() {
        QFETCH(QString, word);
        QFETCH(int, voided);
        QFETCH(QString, message);
        // The two counts lie beside the quote's own fields in one object. "reversedEntries" is 3
        // in every row and appears in no message, so a client that read the wrong count would be
        // noticed.
        QJsonObject answer = quoteJson(7, {{"status", "cancelled"}});
        answer.insert("reversedEntries", 3);
        answer.insert("voidedReceipts", voided);
        Scripted scripted({quoteJson(7, {{"status", "posted"}, {"onBooks", true}})});
        scripted.script.on("POST", "/api/budgets/7/cancel", ScriptServer::reply(200, compact(answer)));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        QCOMPARE(host.dialogTitle(), QStringLiteral("Cancel this quote?"));
        host.answerDialog(true);
        QTRY_COMPARE(toastText(host.window), message);
        // The first load and one reload. Unlike archiving, a cancel fetches the list again.
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // Each question's filled button is painted in its move's colour: green to
    // reactivate, amber to abandon, red to cancel or delete.
    void confirmColours_data() {
        // The role is the theme colour expected as the button's fill. Each quote is in a status in
        // which the sheet offers that word, apart from the colours being the point here.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QJsonObject>("quote");
        QTest::addColumn<int>("role");
        QTest::newRow("reactivate") << "reactivate" << QJsonObject{{"status", "cancelled"}} << int(ColorRole::Income);
        QTest::newRow("abandon") << "abandon" << QJsonObject{{"status", "posted"}, {"onBooks", true}, {"outstanding", 50}}
                                 << int(ColorRole::Warning);
        QTest::newRow("cancel") << "cancel" << QJsonObject{{"status", "sent"}} << int(ColorRole::Danger);
        QTest::newRow("delete") << "delete" << QJsonObject{{"status", "draft"}} << int(ColorRole::Danger);
    }
    void confirmColours() {
        QFETCH(QString, word);
        QFETCH(QJsonObject, quote);
        QFETCH(int, role);
        Scripted scripted({quoteJson(7, quote)});
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("confirmDialog"));
        settle();
        auto *yes = host.top()->findChild<QPushButton *>(QStringLiteral("confirmYes"));
        // Grabs the button as painted, so a style that fails to apply is caught where reading a
        // property would miss it. The sample point is a fraction of the image's own size and so
        // holds at any screen scale.
        const QImage face = yes->grab().toImage();
        // Above the caption, midway along: the button's fill and nothing else.
        QCOMPARE(face.pixelColor(face.width() / 2, face.height() / 6).name(), themeColor(ColorRole(role)).name());
        // Answers no, so no move is sent; the scripted server has no answer registered for one.
        host.answerDialog(false);
    }

    // A refused move shows the failure's own text and reloads nothing; a
    // reactivation refused with "cancel_failed" says so in its own words.
    void refusedMoves_data() {
        // Besides the word, each row gives the path its request must go to and the refusal's body;
        // the message is the text expected in the toast.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // Here "error" is a code and "message" a text, and the toast shows neither:
        // "cancel_failed" is turned into a fixed sentence. In the other rows "error" is itself the
        // sentence and is shown unchanged.
        QTest::newRow("reactivate cancel_failed")
            << "reactivate" << "/api/budgets/7/reactivate"
            << QByteArray(R"({"error":"cancel_failed","message":"Receipt F001-9 could not be voided"})")
            << "The quote could not be cancelled. Try again, and tell us if it keeps failing.";
        QTest::newRow("reactivate other")
            << "reactivate" << "/api/budgets/7/reactivate" << QByteArray(R"({"error":"Ya es un borrador"})")
            << "Ya es un borrador";
        QTest::newRow("abandon") << "abandon" << "/api/budgets/7/abandon"
                                 << QByteArray(R"({"error":"Nothing is outstanding"})") << "Nothing is outstanding";
        QTest::newRow("delete") << "delete" << "/api/budgets/7" << QByteArray(R"({"error":"No se pudo borrar"})")
                                << "No se pudo borrar";
    }
    void refusedMoves() {
        QFETCH(QString, word);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        // The same abandoned quote serves all the words, although its sheet would not offer
        // "abandon" or "delete". runAction() takes the word it is given without checking it
        // against actionWords().
        Scripted scripted({quoteJson(7, {{"status", "abandoned"}, {"onBooks", true}, {"outstanding", 50}})});
        // Deleting uses the DELETE method on the quote's own path; the other moves are POSTs to a
        // path ending in their word.
        scripted.script.on(word == u"delete" ? "DELETE" : "POST", path.toStdString(),
                           ScriptServer::reply(409, answer.toStdString()));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        host.answerDialog(true);
        QTRY_COMPARE(toastText(host.window), message);
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
        QVERIFY(host.card(7));
    }

    // A long press on a posted quote asks to delete it; yes sends the delete
    // and reloads, no sends nothing.
    void longPressDeletes() {
        Scripted scripted({quoteJson(7, {{"status", "posted"}, {"onBooks", true}})});
        scripted.script.on("DELETE", "/api/budgets/7", ScriptServer::reply(204, ""));
        ListHost host;
        BudgetCard *card = host.card(7);
        // The press is held for 700 ms with the event loop running, so the card's hold timer can
        // fire. A blocking sleep would hold that timer back until the release.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(700);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(host.dialogTitle(), QStringLiteral("Delete this quote?"));
        host.answerDialog(false);
        settle();
        QCOMPARE(scripted.count("DELETE", "/api/budgets/7"), 0);
        QCOMPARE(host.window.navigator()->topRoute(), host.screen);
        // The second question is opened directly, since the hold has been shown to work and this
        // half is about what a yes sends.
        host.screen->askDelete(host.card(7)->budget());
        host.answerDialog(true);
        QTRY_COMPARE(toastText(host.window), QStringLiteral("Quote deleted"));
        QCOMPARE(scripted.count("DELETE", "/api/budgets/7"), 1);
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // A cancel whose answer comes after the list closed says nothing.
    void lateAnswerIsDropped() {
        Scripted scripted({quoteJson(7, {{"status", "sent"}})});
        // The answer is held back 300 ms on the server's side, while the interface goes on and the
        // list is closed.
        scripted.script.on("POST", "/api/budgets/7/cancel", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content(compact(quoteJson(7, {{"status", "cancelled"}})), "application/json");
        });
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("cancel"));
        host.answerDialog(true);
        // Closes the list while its request is still under way. The wait after it is twice the
        // server's delay, so the empty toast is read after the answer has had time to arrive and
        // not before.
        host.window.navigator()->finish(host.screen);
        QTest::qWait(600);
        QCOMPARE(toastText(host.window), QString());
    }

    // The home screen's Quote tile and its "instalments_overdue" alert row
    // open the list once the route is registered.
    void homeOpensTheList() {
        // Direct calls to the real server as the account's owner, for preparing a quote without
        // going through the screens.
        auto call = [this](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
        };
        const QJsonArray items{QJsonObject{{"label", "Flores"}, {"kind", "item"}, {"amount", 40}, {"price", 300}, {"quantity", 1}}};
        // Two halves. The first fell due on 2025-03-10, which is in the past and makes the quote
        // raise the overdue alert; the second has no day of its own.
        const QJsonArray shares{QJsonObject{{"percent", 50}, {"dueDate", "2025-03-10"}}, QJsonObject{{"percent", 50}}};
        // If the server refuses the quote there is no "id" in the answer, the conversion gives 0,
        // and the check that follows stops the test here instead of at a later step.
        const qint64 id = call("POST", "/api/budgets",
                               {{"name", "Boda"}, {"serviceLabel", "Boda"}, {"kind", "service"}, {"serviceAmount", 0},
                                {"currency", "PEN"}, {"exchangeRate", 1}, {"occurredAt", "2025-03-05"},
                                {"paymentInstalments", shares}, {"items", items}})
                              .json.value("id")
                              .toInteger();
        QVERIFY(id > 0);
        // The quote is moved step by step to the state the alert needs: sent, approved by the
        // customer, posted. Each step's status is checked, so a refusal shows up at the step where
        // it happens.
        const QString at = QStringLiteral("/api/budgets/%1").arg(id);
        QCOMPARE(call("POST", at + "/send").status, 200);
        // The token is whatever follows the last slash of the public link. The approval is then
        // sent as a web form without the owner's token, the way a customer's browser would, and
        // success is a 303 redirect.
        const QString token = call("POST", at + "/preview").json.value("publicUrl").toString().section(u'/', -1);
        QCOMPARE(m_server->callRaw("POST", QStringLiteral("/m/quotes/%1/approve").arg(token), "signerName=Ana",
                                   "application/x-www-form-urlencoded").status, 303);
        QCOMPARE(call("POST", at + "/post").status, 200);

        // Registered before the home screen is built, so the screen finds the route when it
        // appears.
        HomeRoutes::set(HomeRoutes::Target::Quotes, BudgetsScreen::homeOpener(AppSession::api(), AppSession::session()));
        Gallery::Window window;
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget *>(QStringLiteral("quickQuote")), 5000);
        QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("quickQuote")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BudgetsScreen *>(window.navigator()->currentPage()));
        window.navigator()->pop();
        QTRY_COMPARE(window.navigator()->currentPage(), home);

        auto *bell = home->findChild<QWidget *>(QStringLiteral("bellButton"));
        QTRY_VERIFY_WITH_TIMEOUT(bell && bell->isVisible(), 5000);
        QWidget *row = nullptr;
        // The alert may not have arrived when the bell is first tapped, so the panel is opened
        // again up to 20 times, about 150 ms each. Whatever opened is popped between tries, but
        // the home screen itself is never popped.
        for (int attempt = 0; attempt < 20 && !row; ++attempt) {
            QTest::mouseClick(bell, Qt::LeftButton);
            settle(150);
            row = window.navigator()->findChild<QWidget *>(QStringLiteral("alert_instalments_overdue"));
            if (!row && window.navigator()->topRoute() != home)
                window.navigator()->pop();
        }
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BudgetsScreen *>(window.navigator()->currentPage()));
        // cleanup() resets only the quote routes, so this test removes the home route it
        // registered itself.
        HomeRoutes::set(HomeRoutes::Target::Quotes, {});
    }

    // Three instalments with the first paid: a check mark, its day and how;
    // the others their numbers and each a Register payment button.
    void paymentsSheetRows() {
        // The amounts agree with the instalments: one of three at 100 is paid, which leaves 200.
        // The two totals checked at the end are these.
        const Budget b = budgetOf(quoteJson(7, {{"status", "posted"}, {"onBooks", true}, {"paidTotal", 100},
                                                {"outstanding", 200}, {"instalments", instalments(3, 1)}}));
        SheetHost host(b);
        QVERIFY(host.sheet);
        QWidget *first = host.sheet->findChild<QWidget *>(QStringLiteral("instalment0"));
        QVERIFY(first->findChild<QWidget *>(QStringLiteral("instalmentPaidMark")));
        QVERIFY(!first->findChild<QWidget *>(QStringLiteral("instalmentPay")));
        const QString subtitle = first->findChild<ElidedText *>(QStringLiteral("instalmentSubtitle"))->text();
        // The expected day goes through the app's own date formatting, so the check is about which
        // day is shown and does not depend on the format.
        QCOMPARE(subtitle, QStringLiteral("Paid %1 · Yape").arg(DateText::date(*b.instalments[0].paidAt)));
        // Object names count from 0 and titles from 1: "instalment1" is titled "Instalment 2".
        for (int i : {1, 2}) {
            QWidget *row = host.sheet->findChild<QWidget *>(QStringLiteral("instalment%1").arg(i));
            QVERIFY(row->findChild<QWidget *>(QStringLiteral("instalmentNumber")));
            QVERIFY(row->findChild<QWidget *>(QStringLiteral("instalmentPay")));
            QCOMPARE(row->findChild<ElidedText *>(QStringLiteral("instalmentTitle"))->text(),
                     QStringLiteral("Instalment %1").arg(i + 1));
        }
        QCOMPARE(host.sheet->findChild<TextLabel *>(QStringLiteral("paymentsCollected"))->text(), QStringLiteral("S/100.00"));
        QCOMPARE(host.sheet->findChild<TextLabel *>(QStringLiteral("paymentsOutstanding"))->text(), QStringLiteral("S/200.00"));
    }

    // A cancelled quote: the red notice and no buttons; an abandoned one:
    // the amber notice and the buttons.
    void closedQuoteNotices() {
        {
            SheetHost host(budgetOf(quoteJson(7, {{"status", "cancelled"}, {"instalments", instalments(2, 0)}})));
            QVERIFY(host.sheet->findChild<QWidget *>(QStringLiteral("paymentsCancelled")));
            QVERIFY(!host.sheet->findChild<QWidget *>(QStringLiteral("instalmentPay")));
            // Calls pay() past the missing button. The sheet itself must refuse for a cancelled
            // quote, so it is still the top route afterwards and no dialog has opened.
            host.sheet->pay(0);
            settle();
            QCOMPARE(host.window.navigator()->topRoute(), host.sheet);
        }
        SheetHost host(budgetOf(quoteJson(7, {{"status", "abandoned"}, {"instalments", instalments(2, 0)}})));
        QVERIFY(host.sheet->findChild<QWidget *>(QStringLiteral("paymentsAbandoned")));
        // Both instalments are unpaid and both keep their button: money can still be registered on
        // an abandoned quote.
        QCOMPARE(host.sheet->findChildren<QWidget *>(QStringLiteral("instalmentPay")).size(), 2);
    }

    // The dialog's answers: a book without receipts sends only the day and,
    // when typed, how; a Peruvian book the receipt's type, treatment and the
    // document as typed; a factura without an 11-digit RUC stays in the dialog.
    void paymentDialog_data() {
        // `steps` is a small script run in order: "paid:" and "doc:" type the rest of the word
        // into a field, "register" expects a refusal, and the others click a choice. `sent` is the
        // exact body the client must send at the end.
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("openType");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QJsonObject>("sent");
        const QString today = Clock::todayDate().toString(Qt::ISODate);
        QTest::newRow("no receipt, nothing typed") << false << "" << "" << QStringList{} << ""
                                                   << QJsonObject{{"paidAt", today}};
        // The typed "transfer" is sent as "Transfer", with a capital first letter.
        QTest::newRow("no receipt, how typed") << false << "" << "" << QStringList{"paid:transfer"} << ""
                                               << QJsonObject{{"paidAt", today}, {"paidWith", "Transfer"}};
        QTest::newRow("ruc opens on factura")
            << true << "20123456789" << "01" << QStringList{} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "01"}, {"affectation", "10"}, {"customerDoc", "20123456789"}};
        // The RUC loses its last digit and has 10 left, so registering as a factura is refused.
        // Choosing a boleta, type "03", lets the same short document through as typed.
        QTest::newRow("shortened ruc refused, then boleta")
            << true << "20123456789" << "01" << QStringList{"doc:2012345678", "register", "factura", "boleta"}
            << "" << QJsonObject{{"paidAt", today}, {"documentType", "03"}, {"affectation", "10"}, {"customerDoc", "2012345678"}};
        // The outer blanks are dropped and the dashes kept. The digits number 2 + 6 + 3 = 11, so
        // the factura is accepted although the text itself is longer.
        QTest::newRow("dashes sent as typed")
            << true << "" << "03" << QStringList{"doc: 20-123456-789 ", "factura", "exempt"} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "01"}, {"affectation", "20"}, {"customerDoc", "20-123456-789"}};
        QTest::newRow("empty document sends none")
            << true << "" << "03" << QStringList{} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "03"}, {"affectation", "10"}};
    }
    void paymentDialog() {
        QFETCH(bool, receipt);
        QFETCH(QString, document);
        QFETCH(QString, openType);
        QFETCH(QStringList, steps);
        QFETCH(QJsonObject, sent);
        Scripted scripted;
        // The answer must hold a quote under "budget" for the client to read the payment as done;
        // its contents do not matter to this test.
        QJsonObject paid = quoteJson(7, {{"status", "posted"}, {"instalments", instalments(2, 1)}});
        scripted.script.on("POST", "/api/budgets/7/instalments/1/pay",
                           ScriptServer::reply(200, compact({{"budget", paid}})));
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        std::optional<InstalmentPayment> answer;
        bool done = false;
        // An empty document in the table becomes no document at all, which is what a quote without
        // a customer's document would give.
        PaymentDialog::ask(base, QStringLiteral("S/100.00"), receipt,
                           document.isEmpty() ? std::nullopt : std::optional<QString>(document), base,
                           [&](std::optional<InstalmentPayment> a) {
                               answer = a;
                               done = true;
                           });
        auto *dialog = qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        // The receipt choices are not built at all for a book without receipts, so their absence
        // is checked and not their being hidden.
        QCOMPARE(bool(dialog->findChild<QWidget *>(QStringLiteral("receiptFactura"))), receipt);
        if (receipt)
            QCOMPARE(dialog->type(), openType);
        for (const QString &step : steps) {
            if (step.startsWith(u"paid:"))
                typeInto(dialog, QStringLiteral("paidWith"), step.mid(5));
            else if (step.startsWith(u"doc:"))
                typeInto(dialog, QStringLiteral("customerDoc"), step.mid(4));
            else if (step == u"register") {
                // After the refusal the dialog is still open and keeps the factura chosen, so the
                // following steps can go on with the same dialog.
                click(dialog, QStringLiteral("paymentRegister"));
                QCOMPARE(dialog->error(), QStringLiteral("A factura needs the customer's RUC: 11 digits."));
                QCOMPARE(dialog->type(), QStringLiteral("01"));
            } else if (step == u"factura")
                click(dialog, QStringLiteral("receiptFactura"));
            else if (step == u"boleta") {
                // Choosing the boleta clears the error, and the factura can no longer be chosen
                // while the document has 10 digits.
                click(dialog, QStringLiteral("receiptBoleta"));
                QCOMPARE(dialog->error(), QString());
                QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("receiptFactura"))->isEnabled());
            } else if (step == u"exempt")
                click(dialog, QStringLiteral("affectation20"));
        }
        click(dialog, QStringLiteral("paymentRegister"));
        QTRY_VERIFY(done);
        QVERIFY(answer);
        // What the client sends for it.
        auto r = AppSession::await<InstalmentPaid>([&](QObject *ctx, Callback<InstalmentPaid> cb) {
            return ApiService::instance().quotes().payInstalment(7, 1, *answer, ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        // Whole objects are compared, so a key sent without need, such as an empty "customerDoc",
        // fails the row just as a missing one does.
        QCOMPARE(scripted.lastBody("POST", "/api/budgets/7/instalments/1/pay"), sent);
    }

    // The day's picker runs from 1 January three years back to today; a
    // later or earlier day is not taken.
    void paymentDayBounds() {
        // With the clock at 15 March 2026 the first day is 1 January 2023: the year less three,
        // whatever the month. cleanup() releases the clock.
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC));
        QCOMPARE(PaymentDialog::firstDay(), QDate(2023, 1, 1));
        QCOMPARE(PaymentDialog::lastDay(), Clock::todayDate());
        PaymentDialog dialog(QStringLiteral("S/1.00"), false, std::nullopt);
        QCOMPARE(dialog.date(), Clock::todayDate());
        // A day out of range is ignored, not moved to the nearest bound: after 31 December 2022
        // the dialog still shows today and not 1 January 2023. The first day itself is accepted.
        dialog.setDate(Clock::todayDate().addDays(1));
        QCOMPARE(dialog.date(), Clock::todayDate());
        dialog.setDate(QDate(2022, 12, 31));
        QCOMPARE(dialog.date(), Clock::todayDate());
        dialog.setDate(QDate(2023, 1, 1));
        QCOMPARE(dialog.date(), QDate(2023, 1, 1));
    }

    // A registered payment, then Close, hands back the server's quote; a
    // dismissed sheet hands back nothing; a refusal keeps the sheet as it was.
    void closeAndDismiss() {
        Scripted scripted;
        // The server's state after the payment: two of three paid, 200 collected. The sheet must
        // show these figures, which differ from the 100 it opened with.
        QJsonObject after = quoteJson(7, {{"status", "posted"}, {"paidTotal", 200}, {"outstanding", 100},
                                          {"instalments", instalments(3, 2)}});
        scripted.script.on("POST", "/api/budgets/7/instalments/1/pay",
                           ScriptServer::reply(200, compact({{"budget", after}})));
        // Position 2 is the instalment still open after the first payment, and its payment is
        // refused, so one sheet goes through a success and then a failure.
        scripted.script.on("POST", "/api/budgets/7/instalments/2/pay",
                           ScriptServer::reply(400, R"({"error":"The day cannot be after today"})"));
        const Budget before = budgetOf(quoteJson(7, {{"status", "posted"}, {"paidTotal", 100}, {"outstanding", 200},
                                                     {"instalments", instalments(3, 1)}}));
        {
            SheetHost host(before);
            PaymentDialog *dialog = host.openDialog(1);
            QVERIFY(dialog);
            click(dialog, QStringLiteral("paymentRegister"));
            QTRY_COMPARE(toastText(host.window), QStringLiteral("Payment registered"));
            QCOMPARE(host.sheet->budget().paidTotal, 200.0);
            dialog = host.openDialog(2);
            click(dialog, QStringLiteral("paymentRegister"));
            QTRY_COMPARE(toastText(host.window), QStringLiteral("The day cannot be after today"));
            // After the refusal the sheet is no longer waiting and still holds the 200 of the
            // earlier success, so Close can hand that over.
            QVERIFY(!host.sheet->isBusy());
            QCOMPARE(host.sheet->budget().paidTotal, 200.0);
            click(host.sheet, QStringLiteral("paymentsClose"));
            QTRY_VERIFY(host.result.has_value());
            QVERIFY(host.result->has_value());
            QCOMPARE((*host.result)->paidTotal, 200.0);
        }
        // A fresh sheet with no payment made. Escape must still report back, with the outer
        // optional filled and the inner one empty.
        SheetHost host(before);
        QTest::keyClick(host.sheet, Qt::Key_Escape);
        QTRY_VERIFY(host.result.has_value());
        QVERIFY(!host.result->has_value());
    }
};

// Supplies main() with an application object and runs the private slots. The class with Q_OBJECT
// is defined in this .cpp, so its moc file has to be included after it for the meta-object code to
// be built.
QTEST_MAIN(QuoteListTest)
#include "tst_quote_list.moc"
