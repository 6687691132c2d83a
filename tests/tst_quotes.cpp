// The quotes area: the quote builder and its pickers, the quotes list and the
// payments of a quote's instalments, and payment plans. Figures, roundings,
// orders, looks and action rows as tables; the real pages and sheets against
// the stand-in server, or a scripted one where the exact request, answer,
// failure or a late answer matters: lines, margin, totals, saving, loading,
// leaving, currency and rate, customer and event; the list, its sheets and the
// wiring from the home screen; the plan panel's sum rule, its plans and due
// dates, saving a split as a rule, the saved rules screen and its sheet, the
// templates catalogue and its sheet.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/plan_sum_cases.h"
#include "support/read_record.h"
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
#include "models/quotes.h"
#include "models/sales.h"
#include "platform/url_opener.h"
#include "screens/ledger/home_screen.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_calendar_screen.h"
#include "screens/quotes/budget_card.h"
#include "screens/quotes/budget_catalog_screen.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/budget_payment_panel.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/budgets_screen.h"
#include "screens/quotes/edit_payment_term_sheet.h"
#include "screens/quotes/edit_template_sheet.h"
#include "screens/quotes/expense_picker_sheet.h"
#include "screens/quotes/payment_plan.h"
#include "screens/quotes/payment_terms_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "screens/quotes/quote_routes.h"
#include "screens/quotes/service_picker_sheet.h"
#include "screens/routes/home_routes.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/catalog_photo_field.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/list_page_body.h"
#include "ui/date_picker_dialog.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/field_button.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/list_row.h"
#include "ui/kit/pill.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include "core/stand_in_server.h"

#include <httplib.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using budget_figures::Line;
using ListKind = BudgetBuilderScreen::ListKind;

namespace {

// Runs the event loop in three rounds, so that work queued by one round's events gets a later
// round to run in. The default of 60 gives waits of 60 / 3 + 1 = 21 ms, about 63 ms in all, and
// the + 1 keeps each wait above zero for a small ms. It waits for no condition, so a server's
// answer needs a signal spy or a QTRY check.
void settle(int ms = 60) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(ms / 3 + 1);
    }
}

// Finds the field by object name at any depth below root, hidden or not. It gives null when there
// is none, which text() and type() turn into a readable failure.
QLineEdit *edit(QWidget *root, const QString &name) { return root->findChild<QLineEdit *>(name); }

// A missing field comes back as a marker holding its name, so a comparison fails with that name in
// the output and does not crash on a null pointer.
QString text(QWidget *root, const QString &name) {
    QLineEdit *e = edit(root, name);
    return e ? e->text() : QStringLiteral("<missing %1>").arg(name);
}

// Types as a user does: the field's text replaced keystroke by keystroke.
void type(QWidget *root, const QString &name, const QString &value) {
    // Key events make the line edit emit textEdited as well as textChanged, which setText alone
    // would not do. Page logic tied to a person's typing, such as the repricing by margin,
    // therefore runs as it would in use.
    QLineEdit *e = edit(root, name);
    // A failed check records the failure and returns from this helper alone; the calling test goes
    // on with its next line.
    QVERIFY2(e, qPrintable(name));
    e->setFocus();
    e->selectAll();
    // With the old text selected, the first key replaces it. An empty value would send no key at
    // all and leave the old text, so Backspace removes the selection in that case.
    if (value.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, value);
}

// Gives the message of the first toast that is visible anywhere in the window, not just on the
// current page. With none showing it gives an empty string, which is how a test checks that
// nothing was said.
QString toastText(const Gallery::Window &window) {
    for (Toast *t : window.navigator()->window()->findChildren<Toast *>())
        if (t->isVisible())
            return t->message();
    return {};
}

// A label that does not exist and a label without text both give an empty string, so a check for
// emptiness here does not prove that the label is there.
QString labelText(QWidget *root, const QString &name) {
    auto *label = root->findChild<TextLabel *>(name);
    return label ? label->text() : QString();
}

// The texts of the question showing, joined by line breaks.
QString dialogText(const Gallery::Window &window) {
    // The question is looked up by object name under the navigator, and the texts come in the
    // order findChildren gives them. Tests therefore look for a sentence inside the result. It is
    // empty when no question is open.
    QStringList out;
    if (QWidget *dialog = window.navigator()->findChild<QWidget *>(QStringLiteral("confirmDialog")))
        for (TextLabel *label : dialog->findChildren<TextLabel *>())
            out << label->text();
    return out.join(u'\n');
}

// Addresses the app hands to the desktop, caught instead of opened.
struct UrlCatcher {
    // The addresses in the order they were launched, so first() and last() tell an earlier opening
    // from a later one.
    QList<QUrl> urls;
    // local: the backend runs on this computer, so its http pages may open.
    explicit UrlCatcher(bool local = false) {
        // Both settings are static and outlive a test, which is why the destructor puts them back.
        UrlOpener::setLocalBackend(local);
        // The launcher holds this object's address, so the catcher must live as long as the app
        // may open an address. Answering true reports the address as opened.
        UrlOpener::setLauncher([this](const QUrl &url) {
            urls.append(url);
            return true;
        });
    }
    // Puts back an empty launcher and a backend that is not local, whatever was set before the
    // catcher was made.
    ~UrlCatcher() {
        UrlOpener::setLauncher({});
        UrlOpener::setLocalBackend(false);
    }
};

// A line as the server's JSON has it: "amount" carries the unit cost and "price" the unit sale
// price. Swapping the two would still parse and would change the figures.
QJsonObject lineJson(const QString &label, const QString &kind, double cost, double price, int quantity = 1) {
    return {{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", quantity}};
}

// A complete body for creating a quote: soles at rate 1, costs not billed, no payment plan. Tests
// overwrite or add single keys afterwards, as loading() does with the currency, the rate and the
// margin.
QJsonObject quoteJson(const QString &name, const QJsonArray &items) {
    return {{"name", name},          {"serviceLabel", "Decoración"}, {"kind", "service"},
            {"chargeExpenses", false}, {"serviceAmount", 0},          {"currency", "PEN"},
            {"exchangeRate", 1},     {"occurredAt", "2025-03-05"},   {"paymentInstalments", QJsonArray{}},
            {"items", items}};
}

// A stored quote as the stand-in answers it, with whatever a test changes.
std::string scriptedQuote(const QJsonObject &changes) {
    // The id of 41 is the one in the scripted paths such as /api/budgets/41. A quote created
    // against the scripted server therefore gets 41, and its next save goes to that path.
    QJsonObject q{{"id", 41},          {"name", "Boda"}, {"serviceLabel", "Decoración"}, {"kind", "service"},
                  {"status", "draft"}, {"occurredAt", "2025-03-05"}, {"currency", "PEN"}, {"exchangeRate", 1},
                  {"items", QJsonArray{}}};
    // insert replaces a key that is already there, so a test's change wins over the default of the
    // same name.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        q.insert(it.key(), it.value());
    return QJsonDocument(q).toJson(QJsonDocument::Compact).toStdString();
}

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    ScriptServer script;
    // The base address in force before, read in the initialiser list and so ahead of the
    // constructor body that overrides it.
    QString before;
    Scripted() : before(config::backendBaseUrl()) {
        // The server is started before the client is pointed at it, so no request goes to an
        // address where nothing listens yet.
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // The destructor body runs before the members are destroyed, so the client has its old address
    // back by the time the scripted server goes away.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // Walks the whole record and keeps the last match, so it gives the newest request when there
    // were several. Without a match the object is empty and its values read as null, 0 or an empty
    // string, so tests check the save's result or a count as well.
    QJsonObject lastBody(const char *method, const char *path) const {
        QJsonObject out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == method && s.path == path)
                out = QJsonDocument::fromJson(s.body).object();
        return out;
    }
    // Adds 1 for each request whose method and path are equal to the given ones. The path must
    // match in full: "/api/budgets" does not count a request to "/api/budgets/41".
    int count(const char *method, const char *path) const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.method == method && s.path == path;
        return n;
    }
};

// The builder pushed over a blank page; closedWith records what it closed with.
struct Host {
    Gallery::Window window;
    // The blank page beneath the builder. It is also passed to open() as the widget to open from
    // and as the context of the callback.
    QWidget *base = new QWidget;
    BudgetBuilderScreen *screen = nullptr;
    // Empty while the builder is open, so "not closed yet" differs from "closed with false".
    std::optional<bool> closedWith;

    // Without an id the builder starts a new quote; with one it loads that quote first. The kind
    // is passed on as a plain text, "service" or "product" in these tests.
    explicit Host(std::optional<qint64> id = std::nullopt, const QString &kind = QStringLiteral("service"),
                  QSize size = Gallery::kPhone)
        : window(size) {
        window.show(base);
        // Opening through the static function, not by pushing a page made here, is what connects
        // the callback that fills closedWith.
        BudgetBuilderScreen::open(AppSession::api(), AppSession::session(), base, id, kind, base,
                                  [this](bool changed) { closedWith = changed; });
        screen = qobject_cast<BudgetBuilderScreen *>(window.navigator()->currentPage());
        // Loading ends after a failure as well as after a success, so a test can host a quote
        // whose request is scripted to fail and then look at the error.
        if (screen && id)
            QTRY_VERIFY_WITH_TIMEOUT(!screen->pageDraft().loading, 5000);
        settle();
    }
    // Saves and waits for the outcome. It gives false when the form is refused, when the request
    // fails and when nothing is reported within 5 seconds, so a false alone does not say which;
    // tests look at the messages or the requests sent.
    bool save(bool quiet = false) {
        QSignalSpy done(screen, &BudgetBuilderScreen::saveFinished);
        screen->save(quiet);
        // The spy exists before save() is called, because a form that fails its checks can finish
        // inside the call. The signal is then already recorded, and waiting for another would run
        // into the time limit.
        if (done.isEmpty() && !done.wait(5000))
            return false;
        return done.first().first().toBool();
    }
};

// A quote as the server lists it, with whatever a case changes.
QJsonObject listedQuote(qint64 id, const QJsonObject &changes = {}) {
    // The day is 10 + id % 18, so it runs from 10 to 27 and is valid for whatever positive id. Id
    // 7, for example, is dated 2026-03-17. Tests that depend on the order set their own dates.
    QJsonObject q{{"id", id},          {"name", QStringLiteral("Quote %1").arg(id)},
                  {"kind", "service"}, {"status", "draft"},
                  {"currency", "PEN"}, {"occurredAt", QStringLiteral("2026-03-%1").arg(10 + id % 18, 2, 10, QChar('0'))},
                  {"items", QJsonArray{}}};
    // As in scriptedQuote, a changed key replaces the default of the same name.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        q.insert(it.key(), it.value());
    return q;
}

// Goes through JSON text and Budget::fromJson, so a test's quote is read by the same code as a
// server's answer and gets the same defaults for missing keys.
Budget budgetOf(const QJsonObject &json) {
    const JsonDocument doc = JsonDocument::parse(QJsonDocument(json).toJson(QJsonDocument::Compact));
    return Budget::fromJson(JsonReader(doc.root()));
}

std::string compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// Builds count instalments of 100 each, of which the first ones up to paid carry a day and a way
// of payment. instalments(3, 1, true) gives one paid share at position 0 and two overdue ones at
// positions 1 and 2.
QJsonArray instalments(int count, int paid, bool overdue = false) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // Positions start at 0, as in the payment path of the server. The overdue mark goes to
        // unpaid shares alone, even when the flag is set.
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
struct ScriptedList {
    ScriptServer script;
    QString before;
    explicit ScriptedList(const QJsonArray &items = {}, int archived = 0) : before(config::backendBaseUrl()) {
        // The list's answer is in place before the server starts, so the screen's opening request
        // finds it.
        answer(items, archived);
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    ~ScriptedList() { config::setBackendBaseUrlForTests(before); }
    // Can be called again during a test: the new answer takes the place of the old one for the
    // requests that follow. duplicateJoinsTheList uses this to let a copy appear on the next
    // reload.
    void answer(const QJsonArray &items, int archived) {
        script.on("GET", "/api/budgets",
                  ScriptServer::reply(200, compact({{"archived", archived}, {"items", items}})));
    }
    // The number of GET requests for "/api/budgets" is how the tests tell whether the list was
    // read again after an action.
    int count(const char *method, const char *path) const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.method == method && s.path == path;
        return n;
    }
    // Gives the newest matching body, or an empty object when there is no match.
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

    // The list is pushed over the blank page and its first load awaited, so a test starts with the
    // cards in place and with one list request on the server's record.
    explicit ListHost(QSize size = Gallery::kPhone) : window(size) {
        window.show(base);
        screen = new BudgetsScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(screen, base);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
        settle();
    }
    // Gives null when the quote has no card, which tests use to check that a quote has joined the
    // list or stayed on it.
    BudgetCard *card(qint64 id) const {
        return screen->findChild<BudgetCard *>(QStringLiteral("budget_%1").arg(id));
    }
    // isVisibleTo asks whether a card would show if the screen did, so cards that were hidden but
    // not yet destroyed are left out of the count.
    QList<BudgetCard *> cards() const {
        QList<BudgetCard *> out;
        for (BudgetCard *c : screen->findChildren<BudgetCard *>())
            if (c->isVisibleTo(screen))
                out.append(c);
        return out;
    }
    QWidget *top() const { return window.navigator()->topRoute(); }
    // Waits for the question to come on top before pressing, since it may open after the event
    // loop has turned. Pressing "no" goes through the same path, so a test can close the question
    // without sending a request.
    void answerDialog(bool yes) {
        QTRY_COMPARE(top()->objectName(), QStringLiteral("confirmDialog"));
        QTest::mouseClick(top()->findChild<QPushButton *>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo")),
                          Qt::LeftButton);
    }
    // Waits up to 2 seconds for the question and takes the first label in it as its title. When
    // none opens, the marker text makes the comparison fail with a readable reason.
    QString dialogTitle() const {
        if (!QTest::qWaitFor([this] { return top()->objectName() == QStringLiteral("confirmDialog"); }, 2000))
            return QStringLiteral("<no dialog>");
        return top()->findChild<TextLabel *>()->text();
    }
};

// The payments sheet over a blank page; result records what it closed with.
struct SheetHost {
    Gallery::Window window;
    QWidget *base = new QWidget;
    QuotePaymentsSheet *sheet = nullptr;
    // Two layers: the outer one is empty until the sheet closes, the inner one is empty when it
    // closed without a changed quote. A dismissed sheet is thus a filled outer value with an empty
    // inner one.
    std::optional<std::optional<Budget>> result;

    // The sheet comes on top of the blank page, so topRoute() is the sheet itself. The cast gives
    // null if something else was opened.
    explicit SheetHost(const Budget &budget, QSize size = Gallery::kPhone) : window(size) {
        window.show(base);
        QuotePaymentsSheet::show(AppSession::api(), AppSession::session(), base, budget, base,
                                 [this](std::optional<Budget> b) { result = b; });
        sheet = qobject_cast<QuotePaymentsSheet *>(window.navigator()->topRoute());
        settle();
    }
    // Positions count from 0. The cast gives null when pay() opened no dialog, so callers check
    // the pointer before using it.
    PaymentDialog *openDialog(qint64 position) {
        sheet->pay(position);
        settle();
        return qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
    }
};

// Unlike type(), this clears the field with Backspace before typing, so the dialog also sees the
// empty state between the old and the new text.
void typeInto(QWidget *root, const QString &name, const QString &value) {
    auto *e = root->findChild<QLineEdit *>(name);
    QVERIFY2(e, qPrintable(name));
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!value.isEmpty())
        QTest::keyClicks(e, value);
}

// Finds the button by name alone and presses it with a mouse event, which a disabled widget does
// not react to.
void click(QWidget *root, const QString &name) {
    auto *b = root->findChild<QAbstractButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// A share without a due date, for building plans and for comparing whole plans by value.
PaymentInstalment share(double percent, const std::optional<QString> &note = std::nullopt) {
    PaymentInstalment p;
    p.percent = percent;
    p.note = note;
    return p;
}

QJsonObject ruleBody(const QString &label, const QList<std::pair<double, QString>> &shares) {
    QJsonArray list;
    for (const auto &[percent, note] : shares) {
        QJsonObject o{{QStringLiteral("percent"), percent}};
        // An empty note is left out of the object, not sent as an empty text, so the rule is
        // stored as having no note for that share.
        if (!note.isEmpty())
            o.insert(QStringLiteral("note"), note);
        list.append(o);
    }
    return {{QStringLiteral("label"), label}, {QStringLiteral("instalments"), list}};
}

// Takes the first widget of that name that is on screen together with its ancestors. A hidden
// widget with the same name is passed over, which a plain findChild would not do. It gives null
// when none is showing.
template <typename T>
T *visibleChild(QWidget *root, const QString &name) {
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// Measures visibility against root, so it also works while root itself is not on screen. The
// result follows the order of findChildren, and the plan tests use an index in it as the position
// of a share.
template <typename T>
QList<T *> visibleChildren(QWidget *root, const QString &name) {
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}

} // namespace

// All tests share one server and one owner's account, made in initTestCase(). Before each test
// init() sets English and the owner's book; after it cleanup() releases the clock and two routes.
// Tests that go through Scripted or ScriptedList point the client at a scripted server while that
// object lives. Plan tests switch to m_book instead, so what they count is not mixed with the
// quotes of the builder tests.
class QuotesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The token and book used for calls made straight to the server, apart from what the client's
    // own session holds.
    ServerFixture::Account m_owner;

    // Talks to the server without going through the client, in the owner's book. What it returns
    // is the server's own state, so it can confirm a save independently of what the page shows.
    ServerFixture::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const {
        return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
    }
    // Reads the quote back in the owner's book. A quote saved in a plan test's book needs a call
    // with m_book, as builderCarriesThePlan does.
    Budget stored(qint64 id) const {
        const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/budgets/%1").arg(id)).body);
        return Budget::fromJson(JsonReader(doc.root()));
    }

    // The plan tests work in books of their own, so the rules and templates they
    // count are only theirs; the book they last started.
    qint64 m_book = 0;

    ApiService &api() { return AppSession::api(); }

    // Starts an empty book and makes it the one the client works in. m_book keeps its id after the
    // test, so later plan tests that start no book of their own reuse it.
    void freshBook(const QString &name) {
        m_book = m_server->createBook(m_owner.token, name);
        QVERIFY(m_book);
        // The book was created on the server without the client, so the client's list of books is
        // read again before the new one is made active.
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshIssuesToTrack(x, cb);
                }).has_value());
        // This lasts until the next init(), which returns to the owner's book. Plan tests that
        // reuse m_book therefore select it again in their first line.
        api().session().setActiveIssueToTrack(m_book);
    }
    // Stores a rule directly on the server in the current plan book and gives its id, or 0 when
    // the answer has none. A panel or screen that is already open shows it after its next load.
    qint64 newRule(const QJsonObject &body) {
        return m_server->call("POST", QStringLiteral("/api/payment-terms"), body, m_owner.token, m_book)
            .json.value(QStringLiteral("id"))
            .toInteger();
    }

    struct Hosted {
        // Declared first and so destroyed last: the spy goes before the panel it watches, which
        // lives inside this window.
        std::unique_ptr<Gallery::Window> window;
        // A guarded pointer, because the page in the window owns the panel. It turns null when the
        // panel is deleted.
        QPointer<BudgetPaymentPanel> panel;
        std::unique_ptr<QSignalSpy> spy;
    };
    // The panel on a page of its own, as the builder will host it, with its rules loaded.
    Hosted host(const std::optional<QString> &label, const QList<PaymentInstalment> &shares, double total = 1000) {
        Hosted h{std::make_unique<Gallery::Window>(), nullptr, nullptr};
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        h.panel = new BudgetPaymentPanel(api(), label, shares, page);
        // The total is set before the page is shown, so the amounts of the shares have a base from
        // the start.
        h.panel->setTotal(total, QStringLiteral("PEN"));
        column->addWidget(h.panel);
        column->addStretch();
        // This spy is made before the page is shown, so a change reported while the panel loads
        // its rules would be counted. datesFollowPositions relies on that to check that loading
        // alone reports nothing.
        h.spy = std::make_unique<QSignalSpy>(h.panel.data(), &BudgetPaymentPanel::changed);
        // Also made ahead of showing the page, so the end of the load cannot slip by before anyone
        // listens.
        QSignalSpy loaded(h.panel.data(), &BudgetPaymentPanel::savedTermsLoaded);
        h.window->show(page);
        // QVERIFY expands to a bare return on failure, which a function returning a value cannot
        // contain. The small lambda returns nothing and so gives the macro a place to return from.
        [&] { QVERIFY(loaded.wait(10000)); }();
        return h;
    }
    // Presses the chip that is on screen. The names are fixed ones for the built-in plans and
    // "planSaved_" with an index for the saved rules.
    static void clickChip(BudgetPaymentPanel *panel, const QString &name) {
        auto *chip = visibleChild<Pill>(panel, name);
        QVERIFY2(chip, qPrintable(name));
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    // Joins the texts of the chosen chips with a bar, so two chips chosen at once would show up as
    // "A|B" and fail a comparison with one name. No choice gives an empty string.
    static QString chosenChips(BudgetPaymentPanel *panel) {
        QStringList out;
        for (Pill *p : panel->findChildren<Pill *>())
            if (p->isVisible() && p->isChosen())
                out << p->text();
        return out.join(QLatin1Char('|'));
    }
    // Reduces the shares to their days, with an empty entry for a share without one, so a whole
    // plan's dates compare in one step.
    static QList<std::optional<QDate>> dueDates(const QList<PaymentInstalment> &shares) {
        QList<std::optional<QDate>> out;
        for (const PaymentInstalment &s : shares)
            out << (s.dueDate ? std::optional<QDate>(s.dueDate->date()) : std::nullopt);
        return out;
    }
    // Picks day for share index through its date button and the day picker.
    static void pickDay(Gallery::Window &window, BudgetPaymentPanel *panel, int index, const QDate &day) {
        // The index counts the date buttons on screen, which stand in the order of the shares.
        const QList<FieldButton *> buttons = visibleChildren<FieldButton>(panel, QStringLiteral("planDate"));
        QVERIFY(index < buttons.size());
        QTest::mouseClick(buttons[index], Qt::LeftButton);
        auto *dialog = qobject_cast<DatePickerDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        dialog->calendar()->setSelectedDate(day);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("dayPickerOk")), Qt::LeftButton);
        // Waits until the picker has left the top, since the plan takes the day when the picker
        // closes. The pointer is compared and not used, so it does not matter whether the dialog
        // has been deleted.
        QTRY_VERIFY(window.navigator()->topRoute() != dialog);
    }

    // A quote that teaches the server these expenses (label and unit cost).
    void teachExpenses(const QList<std::pair<QString, double>> &lines) {
        // The server learns its expense templates from the costs lines of saved quotes, so saving
        // one quote is enough to fill the catalogue. Prices are 0, because the unit cost is what
        // the template gets as its amount.
        QJsonArray items;
        for (const auto &[label, cost] : lines)
            items.append(QJsonObject{{QStringLiteral("label"), label},
                                     {QStringLiteral("kind"), QStringLiteral("expense")},
                                     {QStringLiteral("amount"), cost},
                                     {QStringLiteral("price"), 0},
                                     {QStringLiteral("quantity"), 1}});
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Boda")},
                               {QStringLiteral("serviceLabel"), QStringLiteral("Boda")},
                               {QStringLiteral("kind"), QStringLiteral("service")},
                               {QStringLiteral("chargeExpenses"), false},
                               {QStringLiteral("serviceAmount"), 100},
                               {QStringLiteral("currency"), QStringLiteral("PEN")},
                               {QStringLiteral("exchangeRate"), 1},
                               {QStringLiteral("occurredAt"), QStringLiteral("2025-03-05")},
                               {QStringLiteral("paymentInstalments"), QJsonArray{}},
                               {QStringLiteral("items"), items}};
        // Stored in the plan book, not in the owner's, so the catalogue under test holds these
        // expenses and no others.
        const int status = m_server->call("POST", QStringLiteral("/api/budgets"), body, m_owner.token, m_book).status;
        QVERIFY2(status == 200 || status == 201, qPrintable(QString::number(status)));
    }
    // Looks the template up on the server, past whatever the screen shows. An unknown id gives a
    // default value.
    ServiceSuggestion serverExpense(qint64 id) {
        for (const ServiceSuggestion &s : serverExpenses())
            if (s.id == id)
                return s;
        return {};
    }
    // Asks for expense templates with the same limit of 80 as the catalogue screen, and reads each
    // entry with the model's own reader.
    QList<ServiceSuggestion> serverExpenses() {
        const QJsonArray items = m_server->call("GET", QStringLiteral("/api/budget-templates?kind=expense&limit=80"), {},
                                            m_owner.token, m_book)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        QList<ServiceSuggestion> out;
        for (const QJsonValue &v : items)
            out << read<ServiceSuggestion>(QJsonDocument(v.toObject()).toJson());
        return out;
    }
    // How many rows the shown tiles make.
    static int tileRows(QWidget *screen) {
        // Counts the different top edges of the tiles, measured in the screen's coordinates. Two
        // tiles side by side share one edge, so seven tiles in two columns give 4.
        QSet<int> tops;
        for (QWidget *label : visibleChildren<QWidget>(screen, QStringLiteral("templateLabel")))
            tops.insert(label->parentWidget()->mapTo(screen, QPoint(0, 0)).y());
        return int(tops.size());
    }
    // Gives the names in the order of the labels. The name comes from the tile's accessible name,
    // so it also checks what assistive tools are told.
    static QStringList shownLabels(QWidget *screen) {
        QStringList out;
        for (QWidget *tile : visibleChildren<QWidget>(screen, QStringLiteral("templateLabel")))
            out << tile->parentWidget()->accessibleName();
        return out;
    }

private slots:
    void initTestCase() {
        // Comes before the theme, the language and the sign-in, so that everything after it runs
        // in the isolated environment.
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        // The account is made on the server first; the client then signs in with its e-mail and
        // password as a user would.
        m_owner = m_server->signUp(QStringLiteral("Eventos Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        // Two checks in one: r is empty when no answer arrived, and ok() tells whether the answer
        // was a success.
        QVERIFY(r && r->ok());
        // Gives m_book a value before the first test, so a plan test that reuses the book also
        // works when it is run by itself.
        freshBook(QStringLiteral("Planes"));
    }
    void cleanupTestCase() { api().session().logout(); }

    // The builder and list tests work in the owner's book; a plan test picks its own.
    void init() {
        // A test may switch the language and end before switching back, so each one starts by
        // setting English. The expected texts in this class depend on it.
        LocaleController::instance().setCode(QStringLiteral("en"));
        ApiService::instance().session().setActiveIssueToTrack(m_owner.bookId);
    }
    void cleanup() {
        // Qt Test calls this after a failed test too, so a fixed clock or a registered route does
        // not carry over into the next one. The home route is not among these; the test that sets
        // it also clears it.
        Clock::setFixed(std::nullopt);
        QuoteRoutes::set(QuoteRoutes::Target::Chat, {});
        QuoteRoutes::set(QuoteRoutes::Target::ReceiptShare, {});
    }

    // The worked example: 100 × 2 at 30 % with a costs line of 50, billed or not.
    void figures_data() {
        // Worked through: the sale is 130 × 2 = 260 and its cost 100 × 2 = 200. The costs line
        // raises the cost to 250 in both rows. Billed, the customer also pays the 50, so 310 - 250
        // = 60 is earned; absorbed, 260 - 250 = 10.
        QTest::addColumn<bool>("billed");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("expenseTotal");
        QTest::addColumn<double>("earnings");
        QTest::newRow("costs billed") << true << 310.0 << 250.0 << 60.0;
        QTest::newRow("costs absorbed") << false << 260.0 << 250.0 << 10.0;
    }
    void figures() {
        QFETCH(bool, billed);
        QFETCH(double, total);
        QFETCH(double, expenseTotal);
        QFETCH(double, earnings);
        // repriced() gives an optional, which is empty when there is no usable cost or margin.
        // Here both are present, so it can be dereferenced.
        const Line item{QStringLiteral("Saxofonista"), QStringLiteral("100"),
                        *budget_figures::repriced(u"100", u"30"), QStringLiteral("2")};
        QCOMPARE(item.price, QStringLiteral("130.00"));
        QCOMPARE(budget_figures::saleOf({item}), 260.0);
        QCOMPARE(budget_figures::costOf({item}), 200.0);
        // This line has a cost and no price. When costs are billed it adds its 50 at cost, as the
        // 310 of the first row shows.
        const Line taxi{QStringLiteral("Taxi"), QStringLiteral("50"), QString(), QStringLiteral("1")};
        // The arguments are the items, the extras, the costs lines and whether the costs are
        // billed. The extras are empty here.
        const budget_figures::Totals t = budget_figures::totals({item}, {}, {taxi}, billed);
        QCOMPARE(t.quoteTotal, total);
        QCOMPARE(t.expenseTotal, expenseTotal);
        QCOMPARE(t.earnings, earnings);
    }

    // Unit prices by margin, rounded half away from zero, and what a blank or unreadable margin does.
    void repricing_data() {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("price"); // "-": left alone
        // 0.25 × 2.5 = 0.625, a tie that goes up to 0.63. The cost is written with a decimal
        // comma, which counts as a point.
        QTest::newRow("comma cost, half up") << "0,25" << "150" << "0.63";
        QTest::newRow("worked example") << "100" << "30" << "130.00";
        // A percent sign without a number reads as a margin of 0, so the price equals the cost.
        // Blanks read as no margin at all, and the price is then left alone.
        QTest::newRow("lone percent sign prices at cost") << "100" << "%" << "100.00";
        QTest::newRow("blank margin") << "100" << "  " << "-";
        QTest::newRow("no cost") << "" << "30" << "-";
        // A text with two separators is not taken as 1234.50 but as 0, and a line without a cost
        // gets no price, just as with an empty cost.
        QTest::newRow("two separators read as 0") << "1,234.50" << "30" << "-";
        // A margin below zero is accepted and sells under cost: 10 × 0.75 = 7.50.
        QTest::newRow("negative margin") << "10" << "-25" << "7.50";
    }
    void repricing() {
        QFETCH(QString, cost);
        QFETCH(QString, margin);
        QFETCH(QString, price);
        // The dash in the table stands for an empty optional, which means that the price field
        // keeps what it has.
        QCOMPARE(budget_figures::repriced(cost, margin).value_or(QStringLiteral("-")), price);
    }

    // Quantities that are not whole numbers above 0 count as 1 in every figure.
    void quantities_data() {
        // The price is 12.50 in every row. A quantity read as 1 gives 12.5, and the valid 3 gives
        // 3 × 12.5 = 37.5, so the sale shows which quantity was used.
        QTest::addColumn<QString>("qty");
        QTest::addColumn<double>("sale");
        for (const char *q : {"0", "-2", "1.5", "", "abc"})
            QTest::newRow(q) << QString::fromLatin1(q) << 12.5;
        QTest::newRow("3") << "3" << 37.5;
    }
    void quantities() {
        QFETCH(QString, qty);
        QFETCH(double, sale);
        QCOMPARE(budget_figures::lineSale({QStringLiteral("x"), QString(), QStringLiteral("12,50"), qty}), sale);
    }

    // Numbers written for a person: percentages and rates.
    void numberTexts_data() {
        // The first column picks the formatting function, so one table covers four of them. A word
        // other than trim, rate or loaded means the money format.
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole percent") << "trim" << 30.0 << "30";
        // Decimals are dropped together or not at all: a whole 30 loses both, while 12.5 keeps two
        // places and reads 12.50.
        QTest::newRow("half percent") << "trim" << 12.5 << "12.50";
        QTest::newRow("third percent") << "trim" << 100.0 / 3 << "33.33";
        QTest::newRow("whole rate keeps a decimal") << "rate" << 4.0 << "4.0";
        QTest::newRow("rate") << "rate" << 3.75 << "3.75";
        // A loaded rate of 1 is written "1", the same text the page sets for the book's own
        // currency. Other whole rates keep one decimal.
        QTest::newRow("loaded rate of 1") << "loaded" << 1.0 << "1";
        QTest::newRow("loaded whole rate") << "loaded" << 3.0 << "3.0";
        // 0.625 is exact in binary, so this is a true tie and really tests the rounding rule. A
        // value such as 0.615 would already sit to one side of it.
        QTest::newRow("money half away from zero") << "money" << 0.625 << "0.63";
        QTest::newRow("money of 12.5") << "money" << 12.5 << "12.50";
    }
    void numberTexts() {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString got = what == u"trim"     ? budget_figures::trimZeros(value)
                            : what == u"rate"   ? budget_figures::rateText(value)
                            : what == u"loaded" ? budget_figures::loadedRateText(value)
                                                : budget_figures::moneyText(value);
        QCOMPARE(got, text);
    }

    // The customer's contact checks.
    void contactChecks_data() {
        // Both contacts are optional, so blanks pass. The phone is judged by its digits: "+51 987
        // 654" has eight and passes, "12-34" has four and fails, and "call me" has none and
        // passes. The e-mail needs an at sign and a dot after it.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("phoneOk");
        QTest::addColumn<bool>("emailOk");
        QTest::newRow("blank") << "" << "  " << true << true;
        QTest::newRow("eight digits, good mail") << "+51 987 654" << "ana@mail.pe" << true << true;
        QTest::newRow("four digits, no dot") << "12-34" << "ana@mail" << false << false;
        QTest::newRow("letters, no at sign") << "call me" << "ana.mail.pe" << true << false;
    }
    void contactChecks() {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(bool, phoneOk);
        QFETCH(bool, emailOk);
        QCOMPARE(budget_figures::acceptablePhone(phone), phoneOk);
        QCOMPARE(budget_figures::acceptableEmail(email), emailOk);
    }

    // The currency chips: the book's, the quote's, then USD and EUR, three in all.
    void currencyChips() {
        // A currency that is both the book's and the quote's takes one chip, which leaves room for
        // USD and EUR. With a quote in CLP the third place goes to USD, and EUR moves to the
        // further choices.
        QCOMPARE(budget_figures::shownCurrencies("PEN", "PEN"), (QStringList{"PEN", "USD", "EUR"}));
        // The further choices leave out what is already shown: CLP is offered here and is gone
        // from the second list, where EUR takes its place.
        QCOMPARE(budget_figures::moreCurrencies({"PEN", "USD", "EUR"}), (QStringList{"MXN", "CLP", "COP"}));
        QCOMPARE(budget_figures::shownCurrencies("PEN", "CLP"), (QStringList{"PEN", "CLP", "USD"}));
        QCOMPARE(budget_figures::moreCurrencies({"PEN", "CLP", "USD"}), (QStringList{"EUR", "MXN", "COP"}));
    }

    // Typed lines, the margin and the bill switch give the worked example on the
    // page, and the server's figures for the saved quote equal the page's preview.
    void pageFiguresMatchTheServer() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Serenata");
        // The margin is typed before the cost, so it is the edit of the cost that prices the line:
        // 100 at 30 % gives 130.00.
        type(s, "budgetMargin", "30");
        type(s, "itemLabel0", "Saxofonista");
        type(s, "itemCost0", "100");
        type(s, "itemQty0", "2");
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("130.00"));
        type(s, "expenseLabel0", "Taxi");
        type(s, "expenseCost0", "50");
        // Costs are not billed on a new quote, so the total is 130 × 2 = 260, and after 200 + 50
        // of costs 10 is left.
        QCOMPARE(s->totals().quoteTotal, 260.0);
        QCOMPARE(s->totals().earnings, 10.0);
        // Billing adds the 50 to the total and leaves the costs at 250, so the earnings rise to
        // 310 - 250 = 60.
        s->setChargeExpenses(true);
        QCOMPARE(s->totals().quoteTotal, 310.0);
        QCOMPARE(s->totals().expenseTotal, 250.0);
        QCOMPARE(s->totals().earnings, 60.0);
        QCOMPARE(labelText(s, "summaryEarnings"), QStringLiteral("S/60.00"));
        QVERIFY(host.save());
        const Budget b = stored(*s->id());
        QCOMPARE(b.expenseTotal, s->totals().expenseTotal);
        // The server's margin here is the money earned, 60, and not the 30 % typed in the margin
        // field.
        QCOMPARE(b.margin, s->totals().earnings);
    }

    // Each margin keystroke reprices the costed items and extras, never the
    // costs lines nor a line without a cost; a cost edit reprices its own line
    // (a costs line only while billed); picks never reprice.
    void marginReprices() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // A new quote starts with one blank item line and one blank costs line, and with no
        // extras. The added item therefore has index 1 and the added extra index 0.
        s->addLine(ListKind::Items);
        s->addLine(ListKind::Extras);
        type(s, "itemCost0", "100");
        type(s, "itemPrice1", "70");
        type(s, "extraCost0", "10");
        type(s, "expenseCost0", "20");
        // The margin is typed in two keystrokes to show that both reprice, and from the cost, not
        // from the last price: "3" gives 103.00 and 10.30, and the "0" after it makes 30 and
        // 130.00.
        type(s, "budgetMargin", "3");
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("103.00"));
        QCOMPARE(text(s, "extraPrice0"), QStringLiteral("10.30"));
        QTest::keyClick(edit(s, "budgetMargin"), Qt::Key_0);
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("130.00"));
        // This line was given a price and no cost, so there is nothing to reprice from and the
        // typed text stays, without even being reformatted.
        QCOMPARE(text(s, "itemPrice1"), QStringLiteral("70"));
        QCOMPARE(text(s, "expensePrice0"), QString());
        // Emptying the margin leaves the last prices standing; it does not fall back to the cost.
        type(s, "budgetMargin", "");
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("130.00"));
        type(s, "budgetMargin", "50");
        // While costs are not billed, a costs line has no sale price, so editing its cost leaves
        // the price empty even with a margin of 50.
        type(s, "expenseCost0", "30");
        QCOMPARE(text(s, "expensePrice0"), QString());
        s->setChargeExpenses(true);
        // Now that costs are billed, the same kind of edit prices the line: 40 × 1.5 = 60.00.
        type(s, "expenseCost0", "40");
        QCOMPARE(text(s, "expensePrice0"), QStringLiteral("60.00"));
        ServiceSuggestion taxi;
        taxi.label = QStringLiteral("Movilidad");
        taxi.amount = 12.345;
        s->useExpense(ListKind::Items, 0, taxi);
        QCOMPARE(text(s, "itemLabel0"), QStringLiteral("Movilidad"));
        QCOMPARE(text(s, "itemCost0"), QStringLiteral("12.35"));
        // The price is still the 100 × 1.5 = 150.00 set by the margin, although the pick changed
        // the cost to 12.35. Picking sets the name and the cost and leaves the price to the user.
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("150.00"));
    }

    // What a save sends: filled lines only (a blank line is left out), items
    // then extras then costs; a blank customer name as null; an unreadable
    // foreign rate as 1.
    void saveBody() {
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
        // The rate request fails on purpose, so nothing but the test writes to the rate field.
        scripted.script.on("GET", "/api/budgets/exchange-rate", ScriptServer::reply(404, "{}"));
        Host host;
        BudgetBuilderScreen *s = host.screen;
        s->addLine(ListKind::Items);
        s->addLine(ListKind::Extras);
        s->addLine(ListKind::Expenses);
        type(s, "serviceLabel", " Serenata ");
        type(s, "itemLabel0", "Saxo");
        type(s, "itemPrice0", "200");
        type(s, "extraLabel0", "Brindis");
        type(s, "extraCost0", "5");
        type(s, "extraQty0", "4");
        type(s, "expenseLabel1", "Taxi");
        type(s, "expenseCost1", "25,5");
        s->setCurrency(QStringLiteral("USD"));
        // Waits for the rate request to end before typing, so its outcome cannot meet the typed
        // text halfway.
        QTRY_VERIFY(!s->pageDraft().fetchingRate);
        type(s, "exchangeRate", "abc");
        QVERIFY(host.save());
        const QJsonObject body = scripted.lastBody("POST", "/api/budgets");
        // The service amount is the sale of the priced lines: 200 × 1. The extra has a cost but no
        // price, as no margin was given, so it adds nothing.
        QCOMPARE(body.value("serviceAmount").toDouble(), 200.0);
        QCOMPARE(body.value("serviceLabel").toString(), QStringLiteral("Serenata"));
        QCOMPARE(body.value("currency").toString(), QStringLiteral("USD"));
        QCOMPARE(body.value("exchangeRate").toDouble(), 1.0);
        // Both halves matter: the key has to be present and its value null. A missing key would
        // also read as null.
        QVERIFY(body.contains("customerName") && body.value("customerName").isNull());
        // With the margin field blank, either a null or an absent key is accepted.
        QVERIFY(body.value("serviceMarginPct").isNull() || !body.contains("serviceMarginPct"));
        QStringList sent;
        // Each line is folded into kind, label, unit cost and quantity, so one comparison covers
        // the content and the order. The cost "25,5" arrives as 25.5, and the item without a cost
        // as 0.
        for (const QJsonValue &v : body.value("items").toArray())
            sent << v["kind"].toString() + ':' + v["label"].toString() + ':' + QString::number(v["amount"].toDouble()) +
                        ':' + QString::number(v["quantity"].toInt());
        QCOMPARE(sent, (QStringList{"item:Saxo:0:1", "extra:Brindis:5:4", "expense:Taxi:25.5:1"}));
    }

    // A line with an amount and no concept counts in the totals but would not
    // be stored: its concept field is marked and nothing is sent until it has one.
    void unnamedLineStopsTheSave_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("serviceAmount");
        // The columns give the list, the name stem of the new line with its index, and the field
        // that gets 35. A price counts in the service amount, 200 + 35 = 235; a cost without a
        // margin does not, so the other two rows stay at 200.
        QTest::newRow("item price") << int(ListKind::Items) << "item1"
                                    << "Price" << 235.0;
        QTest::newRow("extra cost") << int(ListKind::Extras) << "extra0"
                                    << "Cost" << 200.0;
        QTest::newRow("expense cost") << int(ListKind::Expenses) << "expense1"
                                      << "Cost" << 200.0;
    }
    void unnamedLineStopsTheSave() {
        QFETCH(int, list);
        QFETCH(QString, line);
        QFETCH(QString, amount);
        QFETCH(double, serviceAmount);
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Serenata");
        type(s, "itemLabel0", "Saxo");
        type(s, "itemPrice0", "200");
        // The new line comes after those the quote starts with, hence index 1 for items and costs
        // and index 0 for extras, as the table has it.
        s->addLine(ListKind(list));
        // Splits the stem into the parts of a field name: "item1" becomes "item" and "1", which
        // with "Price" makes "itemPrice1".
        const QString kind = line.chopped(1), index = line.right(1);
        type(s, kind + amount + index, "35");
        // The save has to fail before a request goes out. The POST is scripted to succeed, so the
        // count of 0 below can come from the page's own check alone.
        QVERIFY(!host.save());
        QCOMPARE(scripted.count("POST", "/api/budgets"), 0);
        auto *conceptField = s->findChild<TextField *>(kind + "Label" + index + "Field");
        QVERIFY(conceptField);
        QCOMPARE(conceptField->error(), QStringLiteral("Write the concept"));
        // Giving the line a concept clears the mark at once, before the next save is tried.
        type(s, kind + "Label" + index, "Brindis");
        QCOMPARE(conceptField->error(), QString());
        QVERIFY(host.save());
        const QJsonObject body = scripted.lastBody("POST", "/api/budgets");
        QCOMPARE(body.value("serviceAmount").toDouble(), serviceAmount);
        // The named line now travels along with the first one, so there are two.
        QCOMPARE(body.value("items").toArray().size(), 2);
    }

    // A product quote sends its name as the service and shows no extras.
    void productQuote() {
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({{"kind", "product"}})));
        Host host(std::nullopt, QStringLiteral("product"));
        BudgetBuilderScreen *s = host.screen;
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("extraLine0")));
        type(s, "budgetName", "Polos para la promo");
        // The field exists and takes text in a product quote too, but its text must not reach the
        // body: the service sent is the quote's name.
        type(s, "serviceLabel", "ignored");
        QVERIFY(host.save());
        QCOMPARE(scripted.lastBody("POST", "/api/budgets").value("serviceLabel").toString(),
                 QStringLiteral("Polos para la promo"));
    }

    // "Quote saved", then "Quote updated"; the automatic title leaves the form
    // unchanged; a half-filled costs line stops the save with the banner.
    void savingAndItsMessages() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // The automatic title is already in the field, yet the form does not count as changed, so
        // leaving an untouched quote needs no question.
        QVERIFY(text(s, "budgetName").startsWith(QStringLiteral("Quote · ")));
        QVERIFY(!s->isDirty());
        type(s, "serviceLabel", "Globos");
        // A concept without a cost makes this line half filled. That differs from a blank line,
        // which a save simply leaves out.
        type(s, "expenseLabel0", "Globos");
        // The recorder starts after the typing, so it holds the one light tap that goes with the
        // refusal and nothing from before.
        HapticsRecorder haptics;
        QVERIFY(!host.save());
        QCOMPARE(s->error(), std::optional<QString>(QStringLiteral("Fill in every item, or remove the empty ones")));
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Light});
        // Without an id the quote has not been stored, so the next save is still a creation.
        QVERIFY(!s->id());
        type(s, "expenseCost0", "15");
        QVERIFY(host.save());
        QCOMPARE(toastText(host.window), QStringLiteral("Quote saved"));
        QCOMPARE(s->appBar()->title(), QStringLiteral("Quote"));
        QVERIFY(!s->error());
        QVERIFY(!s->isDirty());
        type(s, "budgetName", "Cumple de Lucia");
        QVERIFY(s->isDirty());
        // The save here is started by a key press and not by Host::save(), so the test needs its
        // own spy. Checking its size before waiting covers a signal that has already come.
        QSignalSpy entered(s, &BudgetBuilderScreen::saveFinished);
        QTest::keyClick(edit(s, "itemQty0"), Qt::Key_Return);
        QVERIFY(entered.size() == 1 || entered.wait(5000));
        QCOMPARE(entered.first().first().toBool(), true);
        QCOMPARE(toastText(host.window), QStringLiteral("Quote updated"));
        // Read back from the server, to show that the second save updated the same quote and did
        // not just change the message.
        QCOMPARE(stored(*s->id()).name, QStringLiteral("Cumple de Lucia"));
    }

    // Back does nothing while a save runs; an untouched new quote closes at once
    // with false; typed edits ask first; a saved quote closes with true.
    void leaving() {
        {
            // This host lives in a block of its own, so its window is gone before the second
            // builder opens.
            Host host;
            host.screen->goBack();
            settle();
            QCOMPARE(host.closedWith, std::optional<bool>(false));
        }
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Globos");
        s->goBack();
        settle();
        // An empty closedWith means that the builder is still open, and the route on top of it is
        // the question.
        QVERIFY(!host.closedWith);
        QVERIFY(host.window.navigator()->topRoute() != s);
        // Answers the question with false, which keeps the builder and the typed text.
        host.window.navigator()->pop(false);
        settle();
        QSignalSpy done(s, &BudgetBuilderScreen::saveFinished);
        // Started without waiting, so the next lines run while the request is still out. The busy
        // flag has to be set by the call itself.
        s->save();
        QVERIFY(s->pageDraft().busy);
        s->goBack();
        // goBack() during the save neither closes the page nor asks; the builder stays on top.
        QCOMPARE(host.window.navigator()->topRoute(), s);
        QVERIFY(done.wait(5000));
        s->goBack();
        settle();
        // The result tells the page beneath whether something was stored. Here a save went
        // through, so it is true even though nothing was edited after it.
        QCOMPARE(host.closedWith, std::optional<bool>(true));
    }

    // A stored quote fills the form: a cost of 0 as an empty field, 12.5 with two
    // decimals, a whole rate with ".0", and no changes to save.
    void loading() {
        // The quote is created straight on the server, so the form is filled from a stored answer
        // and not from anything the page kept.
        QJsonObject body = quoteJson(QStringLiteral("Boda en Asia"),
                                     {lineJson("Arreglo", "item", 0, 80, 2), lineJson("Taxi", "expense", 12.5, 0)});
        body["currency"] = "USD";
        body["exchangeRate"] = 4;
        body["serviceMarginPct"] = 12.5;
        body["customerName"] = "Ana Rojas";
        const qint64 id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        // The host returns once loading has ended, so the fields can be read at once.
        Host host(id);
        BudgetBuilderScreen *s = host.screen;
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Boda en Asia"));
        // A cost of 0 shows as an empty field, which the figures treat as "no cost". A "0.00"
        // there would look like a figure someone had typed.
        QCOMPARE(text(s, "itemCost0"), QString());
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("80.00"));
        QCOMPARE(text(s, "itemQty0"), QStringLiteral("2"));
        QCOMPARE(text(s, "expenseCost0"), QStringLiteral("12.50"));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("4.0"));
        QCOMPARE(text(s, "budgetMargin"), QStringLiteral("12.50"));
        QCOMPARE(text(s, "customerName"), QStringLiteral("Ana Rojas"));
        QCOMPARE(s->pageDraft().date, QDate(2025, 3, 5));
        QCOMPARE(s->appBar()->title(), QStringLiteral("Quote"));
        // Filling the fields from code must not count as editing; otherwise leaving a quote that
        // was just opened would ask about changes.
        QVERIFY(!s->isDirty());
        // The form has as many lines as the quote: no blank one is added behind a stored item or a
        // stored costs line.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("itemLine1")));
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("expenseLine1")));
    }

    // One blank item line for a quote without items, unless it is posted.
    void loadedQuoteWithoutItems_data() {
        // A draft without items gets a line to type in. A posted quote cannot be edited, so an
        // empty line there would have no use.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("blankLine");
        QTest::newRow("draft") << "draft" << true;
        QTest::newRow("posted") << "posted" << false;
    }
    void loadedQuoteWithoutItems() {
        QFETCH(QString, status);
        QFETCH(bool, blankLine);
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({{"status", status}})));
        Host host(41);
        QCOMPARE(host.screen->findChild<QWidget *>(QStringLiteral("itemLine0")) != nullptr, blankLine);
        // The costs list stays empty for a loaded quote, unlike a new quote, which starts with one
        // blank costs line.
        QCOMPARE(host.screen->lines(ListKind::Expenses).size(), 0);
    }

    // An approved quote, or one on the books, is locked: its values show, nothing takes input, nothing is saved.
    void lockedQuote_data() {
        // Two separate reasons lock a quote: its status, or being on the books whatever its
        // status. The second row shows that a draft on the books is locked as well.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("onBooks");
        QTest::newRow("approved") << "approved" << false;
        QTest::newRow("on the books") << "draft" << true;
    }
    void lockedQuote() {
        QFETCH(QString, status);
        QFETCH(bool, onBooks);
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets/41",
                           ScriptServer::reply(200, scriptedQuote({{"status", status}, {"onBooks", onBooks}})));
        // The PUT would succeed if it were sent, so a count of 0 shows that the page itself holds
        // the save back.
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        QVERIFY(s->pageDraft().isLocked());
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Boda"));
        QVERIFY(!edit(s, "budgetName")->isEnabled());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("currencyChip1"))->isEnabled());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("saveQuote"))->isVisibleTo(s));
        // Called directly, past the disabled chip, to show that the lock is checked in the page's
        // logic and not just in its widgets.
        s->setCurrency(QStringLiteral("USD"));
        QCOMPARE(s->pageDraft().currency, QStringLiteral("PEN"));
        QVERIFY(!host.save());
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 0);
    }

    // After a failed load nothing can be saved over the quote; Retry loads it
    // and gives the actions back.
    void failedLoadBlocksSaving() {
        // The load fails with the server's message. The PUT is scripted to work, so whatever stops
        // a save here must be the page.
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(500, R"({"error":"Se cayó la base"})"));
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        QVERIFY(s->pageDraft().loadFailed);
        QVERIFY(s->error());
        auto *saveButton = s->findChild<Button *>(QStringLiteral("saveQuote"));
        auto *retry = s->findChild<Button *>(QStringLiteral("budgetRetry"));
        // The form is empty after a failed load. Saving it would replace the stored quote with
        // blanks, which is why the button is off.
        QVERIFY(!saveButton->isEnabled());
        QVERIFY(retry->isVisible());
        QVERIFY(!host.save());
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 0);
        // The status actions are held back the same way.
        for (const char *name : {"markSent", "sendToCustomer", "previewWeb", "previewPdf"})
            QVERIFY2(!s->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled(), name);
        // These calls go past the disabled buttons. Each must return at once, without opening a
        // question and without sending a request.
        s->markSent();
        s->sendToCustomer();
        s->preview(false);
        s->unmarkSent();
        settle();
        QVERIFY(!host.window.navigator()->findChild<QWidget *>(QStringLiteral("confirmDialog")));
        // The one request on record is the failed load itself.
        QCOMPARE(int(scripted.script.seen().size()), 1);

        // The new answer replaces the failing one, so Retry gets a quote with one item.
        scripted.script.on("GET", "/api/budgets/41",
                           ScriptServer::reply(200, scriptedQuote({{"items", QJsonArray{lineJson("Globos", "item", 2, 3)}}})));
        QSignalSpy loaded(s, &BudgetBuilderScreen::loadFinished);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(loaded.wait(5000));
        QVERIFY(!s->pageDraft().loadFailed);
        QVERIFY(!s->error());
        QVERIFY(saveButton->isEnabled());
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("markSent"))->isEnabled());
        QCOMPARE(text(s, "itemLabel0"), QStringLiteral("Globos"));
        // The id was known all along, so this save is an update with PUT and not a second quote.
        QVERIFY(host.save());
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 1);
    }

    // A foreign currency fetches its rate and its note; the book's own currency
    // puts back "1" and sends nothing; a late answer for a currency left is dropped.
    void currencyAndRate() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        QCOMPARE(s->shownCurrencies(), (QStringList{"PEN", "USD", "EUR"}));
        // The rate field exists from the start and is hidden while the quote is in the book's own
        // currency.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("exchangeRateField"))->isVisibleTo(s));
        QSignalSpy answered(s, &BudgetBuilderScreen::rateFinished);
        // CLP is not among the first chips; choosing it brings it to the second place and pushes
        // EUR out.
        s->setCurrency(QStringLiteral("CLP"));
        QCOMPARE(s->shownCurrencies(), (QStringList{"PEN", "CLP", "USD"}));
        QVERIFY(answered.wait(5000));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("exchangeRateField"))->isVisibleTo(s));
        s->setCurrency(QStringLiteral("USD"));
        QVERIFY(answered.wait(5000));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("3.75"));
        QVERIFY(s->pageDraft().rateNote);
        // One separator means that the note has two parts: where the rate comes from and its day.
        // Without a source the day stands alone, as lateRateIsDropped shows.
        QCOMPARE(s->pageDraft().rateNote->count(QStringLiteral(" · ")), 1);
        QCOMPARE(labelText(s, "summaryInBooks"), QStringLiteral("In your books: S/0.00"));
        // Going back to the book's currency needs no request. The rate becomes "1", the note goes,
        // and 300 ms without a signal show that nothing was asked for.
        s->setCurrency(QStringLiteral("PEN"));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("1"));
        QVERIFY(!s->pageDraft().rateNote);
        QVERIFY(!s->pageDraft().fetchingRate);
        QVERIFY(!answered.wait(300));
    }

    // Answers that come back in the other order: the first currency's late
    // answer never lands on the second currency's quote.
    void lateRateIsDropped() {
        Scripted scripted;
        // The handler holds back the USD answer for 600 ms and answers EUR at once, so the answers
        // arrive in the reverse of the order they were asked in.
        scripted.script.on("GET", "/api/budgets/exchange-rate", [](const httplib::Request &req, httplib::Response &res) {
            const bool usd = req.get_param_value("from") == "USD";
            if (usd)
                QThread::msleep(600);
            res.set_content(usd ? R"({"rate":3.75,"source":"SBS","date":"2025-03-05"})"
                                : R"({"rate":4.1,"source":"","date":"2025-03-05"})",
                            "application/json");
        });
        Host host;
        BudgetBuilderScreen *s = host.screen;
        QSignalSpy answered(s, &BudgetBuilderScreen::rateFinished);
        s->setCurrency(QStringLiteral("USD"));
        s->setCurrency(QStringLiteral("EUR"));
        // The first answer to be reported is the one for EUR, the currency now chosen.
        QVERIFY(answered.wait(5000));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("4.1"));
        QCOMPARE(s->pageDraft().rateNote, std::optional<QString>(QStringLiteral("2025-03-05")));
        // 900 ms is longer than the 600 ms delay, so by now the USD answer has come back. The
        // field keeps the EUR rate.
        QTest::qWait(900);
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("4.1"));
        // A dropped answer does not emit rateFinished either, so the count stays at 1.
        QCOMPARE(answered.size(), 1);
    }

    // A picked customer fills the fields and renames an automatic title (not a
    // typed one); typing in the name unlinks it and keeps the details.
    void pickedCustomer() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        Customer ana;
        ana.id = 9;
        ana.name = QStringLiteral("Ana Rojas");
        ana.phone = QStringLiteral("987 654 321");
        // The tax number consists of blanks, so it counts as missing and the document falls back
        // to the identity number, trimmed.
        ana.ruc = QStringLiteral("  ");
        ana.dni = QStringLiteral(" 44556677 ");
        s->useCustomer(ana);
        QCOMPARE(s->customerId(), std::optional<qint64>(9));
        QCOMPARE(text(s, "customerDocument"), QStringLiteral("44556677"));
        // The automatic title takes in the customer's name between its opening word and the
        // quote's date.
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Quote · Ana Rojas · ") + DateText::date(s->pageDraft().date));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("savedCustomerCard"))->isVisibleTo(s));
        Customer bare;
        bare.id = 10;
        bare.name = QStringLiteral("Luis");
        s->useCustomer(bare);
        // Luis has no document, so this field keeps the value from the customer picked before.
        QCOMPARE(text(s, "customerDocument"), QStringLiteral("44556677"));
        // The title is still an automatic one, so a second pick renames it again.
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Quote · Luis · ") + DateText::date(s->pageDraft().date));
        // From here on the title was typed by hand, and picking a customer leaves it alone.
        type(s, "budgetName", "Mi boda");
        s->useCustomer(ana);
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Mi boda"));
        // The Spanish automatic start is a typed title while the interface is English.
        edit(s, "budgetName")->setText(QStringLiteral("Cotización · Mía"));
        s->useCustomer(ana);
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Cotización · Mía"));
        // These keys are added to the name that is there. One edit is enough to drop the link to
        // the saved customer, and the card that showed it is hidden.
        QTest::keyClicks(edit(s, "customerName"), QStringLiteral(" R."));
        QVERIFY(!s->customerId());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("savedCustomerCard"))->isVisibleTo(s));
        QCOMPARE(text(s, "customerPhone"), QStringLiteral("987 654 321"));
    }

    // Both dates come from the day picker within five years either way; the
    // event date can be cleared, the quote's date cannot; each travels as its day.
    void dates() {
        // The fixed day decides the quote's own date and the limits of both pickers, so the
        // expected days can be written out.
        Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        Host host;
        BudgetBuilderScreen *s = host.screen;
        QCOMPARE(s->pageDraft().date, QDate(2026, 6, 15));
        // Takes the page's function as a member pointer, so both dates go through the same steps:
        // open, check the limits and the starting day, choose, confirm.
        auto pick = [&](void (BudgetBuilderScreen::*open)(), const QDate &selected, const QDate &day) {
            (s->*open)();
            auto *dialog = qobject_cast<DatePickerDialog *>(host.window.navigator()->topRoute());
            QVERIFY(dialog);
            // The limits are the first of January of the year five before and of the year five
            // after 2026. The last day offered is thus 1 January 2031, not the end of that year.
            QCOMPARE(dialog->calendar()->minimumDate(), QDate(2021, 1, 1));
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(2031, 1, 1));
            QCOMPARE(dialog->calendar()->selectedDate(), selected);
            dialog->calendar()->setSelectedDate(day);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dayPickerOk")), Qt::LeftButton);
            QTRY_COMPARE(host.window.navigator()->topRoute(), static_cast<QWidget *>(s));
        };
        // No event date is set yet, so the picker opens on 15 June, which here is both today and
        // the quote's date.
        pick(&BudgetBuilderScreen::pickEventDate, QDate(2026, 6, 15), QDate(2026, 7, 4));
        QCOMPARE(s->pageDraft().eventDate, std::optional<QDate>(QDate(2026, 7, 4)));
        QVERIFY(s->isDirty());
        // This picker opens on the quote's own date, unaffected by the event date chosen just
        // before.
        pick(&BudgetBuilderScreen::pickDate, QDate(2026, 6, 15), QDate(2026, 6, 1));
        // The clear button is a button inside the date field. The quote's date has none, as a
        // quote needs a date.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("budgetDate"))->findChild<QAbstractButton *>());
        type(s, "serviceLabel", "Globos");
        // The first save creates the quote, and the scripted answer gives it the id 41. The second
        // save below therefore goes out as a PUT to that id.
        QVERIFY(host.save());
        QJsonObject body = scripted.lastBody("POST", "/api/budgets");
        QCOMPARE(body.value("occurredAt").toString(), QStringLiteral("2026-06-01"));
        QCOMPARE(body.value("eventDate").toString(), QStringLiteral("2026-07-04"));
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("eventDateClear")), Qt::LeftButton);
        QVERIFY(!s->pageDraft().eventDate);
        QVERIFY(host.save());
        // Clearing the date has to reach the server as null, so that the stored day is removed.
        QVERIFY(scripted.lastBody("PUT", "/api/budgets/41").value("eventDate").isNull());
    }

    // The contact checks stop a save with their messages under the fields.
    void contactChecksStopASave() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Globos");
        // The phone and the e-mail sit in the part of the customer section that opens on demand,
        // so it is opened before typing.
        s->setMoreCustomerOpen(true);
        type(s, "customerPhone", "12-34");
        type(s, "customerEmail", "ana@mail");
        QVERIFY(!host.save());
        QCOMPARE(s->findChild<TextField *>(QStringLiteral("customerPhoneField"))->error(),
                 QStringLiteral("Enter a valid phone number with country code"));
        QCOMPARE(s->findChild<TextField *>(QStringLiteral("customerEmailField"))->error(),
                 QStringLiteral("Enter a valid email"));
        // Both messages show after one attempt, and without an id nothing was stored.
        QVERIFY(!s->id());
    }

    // The pickers search the templates the server learned: one request at
    // opening, none for a query typed and taken back within the pause, a pick
    // fills the builder (the service's margin repricing its lines).
    void pickers() {
        QJsonObject body = quoteJson(QStringLiteral("Boda"), {lineJson("Arreglo floral", "item", 40, 60, 2),
                                                              lineJson("Taxi", "expense", 25, 0)});
        body["serviceLabel"] = "Decoración floral";
        body["serviceMarginPct"] = 50;
        // Saving this quote is what gives the server its templates: the service with its margin of
        // 50, and the lines with their costs.
        QCOMPARE(call("POST", "/api/budgets", body).status, 201);
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // Typed while there is no margin, so the line has a cost and no price until the picked
        // service brings its margin.
        type(s, "itemCost0", "10");

        s->pickService();
        auto *services = qobject_cast<ServicePickerSheet *>(host.window.navigator()->topRoute());
        QVERIFY(services);
        // Made right after the sheet opens, before its first answer, so the opening search is the
        // one counted below.
        QSignalSpy searched(services, &TemplatePickerSheet::searched);
        QTRY_VERIFY_WITH_TIMEOUT(!services->isLoading(), 5000);
        // The pause is cut to 40 ms, so that the 200 ms wait further down is clearly longer than
        // it.
        services->setDebounceMs(40);
        QTest::keyClicks(services->searchEdit(), QStringLiteral("xy"));
        // The two Backspaces bring the query back to the empty text that was already answered.
        // When the pause ends there is nothing new to ask.
        QTest::keyClick(services->searchEdit(), Qt::Key_Backspace);
        QTest::keyClick(services->searchEdit(), Qt::Key_Backspace);
        QTest::qWait(200);
        QCOMPARE(searched.size(), 1);
        auto *row = services->findChild<ListRow *>(QStringLiteral("template_0"));
        QVERIFY(row);
        QCOMPARE(row->title(), QStringLiteral("Decoración floral"));
        bool marginShown = false;
        // The row shows the margin in one of its labels; which one does not matter, so all of them
        // are searched.
        for (QLabel *label : row->findChildren<QLabel *>())
            marginShown = marginShown || label->text() == u"50% margin";
        QVERIFY(marginShown);
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        QCOMPARE(text(s, "serviceLabel"), QStringLiteral("Decoración floral"));
        QCOMPARE(text(s, "budgetMargin"), QStringLiteral("50"));
        // The picked margin reprices the costed line: 10 × 1.5 = 15.00.
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("15.00"));

        s->pickExpenseFor(ListKind::Expenses, 0);
        auto *expenses = qobject_cast<ExpensePickerSheet *>(host.window.navigator()->topRoute());
        QVERIFY(expenses);
        QTRY_VERIFY_WITH_TIMEOUT(!expenses->isLoading(), 5000);
        // Both the item and the costs line of the saved quote were learned, so there are at least
        // two results. Quotes saved by earlier tests may add more, which is why the row is looked
        // up by its title.
        QVERIFY(expenses->results().size() >= 2);
        ListRow *taxi = nullptr;
        for (ListRow *r : expenses->findChildren<ListRow *>())
            if (r->title() == u"Taxi")
                taxi = r;
        QVERIFY(taxi);
        QTest::mouseClick(taxi, Qt::LeftButton);
        settle();
        QCOMPARE(text(s, "expenseLabel0"), QStringLiteral("Taxi"));
        QCOMPARE(text(s, "expenseCost0"), QStringLiteral("25.00"));
        // The cost is filled in and the price stays empty, even though the quote now has a margin
        // of 50.
        QCOMPARE(text(s, "expensePrice0"), QString());
    }

    // ---- Status actions -------------------------------------------------------------------

    void statusBannerAndActions_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("onBooks");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("block"); // "full", "record" or "none"
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("mark");
        QTest::newRow("draft") << "draft" << false << "" << "Price the service, list what it costs you, and Tarvik records the entries."
                               << "full" << "Send to the customer" << "Mark as sent";
        // A status the page does not know is treated like a draft, both in the banner and in the
        // actions.
        QTest::newRow("unknown status") << "whatever" << false << "" << "Price the service, list what it costs you, and Tarvik records the entries."
                                        << "full" << "Send to the customer" << "Mark as sent";
        QTest::newRow("sent") << "sent" << false << "" << "Sent for review — waiting on the customer to approve and sign."
                              << "full" << "Send the link again" << "Unmark as sent";
        QTest::newRow("declined") << "declined" << false << "" << "The customer declined this quote. Edit it and send again."
                                  << "full" << "Send to the customer" << "Mark as sent";
        // The signer's name is trimmed before it goes into the sentence.
        QTest::newRow("approved, signed") << "approved" << false << "  Ana Rojas " << "Approved and signed by Ana Rojas."
                                          << "record" << "" << "";
        // A name made of blanks counts as missing, and the sentence speaks of "the customer". An
        // approved quote that is on the books still shows the recording action.
        QTest::newRow("approved on the books, blank signer") << "approved" << true << "   " << "Approved and signed by the customer."
                                                             << "record" << "" << "";
        QTest::newRow("posted") << "posted" << true << "Ana" << "Approved and signed by Ana." << "none" << "" << "";
        // Being on the books removes the actions even for a draft, while the banner still goes by
        // the status.
        QTest::newRow("draft on the books") << "draft" << true << "" << "Price the service, list what it costs you, and Tarvik records the entries."
                                            << "none" << "" << "";
    }
    // Each status draws its banner and its own action block.
    void statusBannerAndActions() {
        QFETCH(QString, status);
        QFETCH(bool, onBooks);
        QFETCH(QString, signer);
        QFETCH(QString, block);
        Scripted scripted;
        QJsonObject changes{{"status", status}, {"onBooks", onBooks}};
        // An empty signer leaves the key out of the answer. The row with three blanks does send
        // it, so both kinds of missing name are covered.
        if (!signer.isEmpty())
            changes["signerName"] = signer;
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote(changes)));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        // QTEST compares with the table's column of that name, so the column needs no QFETCH of
        // its own.
        QTEST(labelText(s, "budgetStatusText"), "banner");
        auto *actions = s->findChild<QWidget *>(QStringLiteral("budgetActions"));
        QCOMPARE(actions->isVisibleTo(s), block != u"none");
        auto *post = s->findChild<Button *>(QStringLiteral("postQuote"));
        QCOMPARE(post->isVisibleTo(s), block == u"record");
        auto *save = s->findChild<Button *>(QStringLiteral("saveQuote"));
        QCOMPARE(save->isVisibleTo(s), block == u"full");
        // The captions are read in the full block alone, since the other blocks hide these
        // buttons.
        if (block == u"full") {
            QTEST(s->findChild<QAbstractButton *>(QStringLiteral("sendToCustomer"))->text(), "send");
            QTEST(s->findChild<QAbstractButton *>(QStringLiteral("markSent"))->text(), "mark");
            // Written as an equality of two conditions: the caption has to start this way when the
            // quote is sent and must not do so otherwise.
            QCOMPARE(labelText(s, "sendCaption").startsWith(u"The customer can sign it from the link"), status == u"sent");
        }
    }

    // Marking as sent asks naming the typed e-mail, sends it, and the mail drop
    // holds the quote's link; unmarking puts it back to draft without asking.
    void markAndUnmarkSent() {
        QJsonObject body = quoteJson(QStringLiteral("Boda Rojas"), {lineJson("Arreglo", "item", 10, 80)});
        body["customerName"] = "Ana";
        const qint64 id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        Host host(id);
        BudgetBuilderScreen *s = host.screen;
        // Typed and not saved. The question must name this address and not the one stored with the
        // quote, which has none.
        type(s, "customerEmail", "ana.boda@example.com");
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("markSent")), Qt::LeftButton);
        settle();
        QVERIFY2(dialogText(host.window).contains(u"we will email the link to ana.boda@example.com"), qPrintable(dialogText(host.window)));
        // The spy is made before the question is answered, because the work starts with that
        // press.
        QSignalSpy acted(s, &BudgetBuilderScreen::actionFinished);
        QTest::mouseClick(host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QVERIFY(acted.wait(5000));
        QCOMPARE(acted.first().first().toBool(), true);
        QCOMPARE(s->pageDraft().status, QStringLiteral("sent"));
        // Marking as sent also stored the edited form, so nothing is left to save and the server
        // has the typed address.
        QVERIFY(!s->isDirty());
        QCOMPARE(stored(id).customerEmail, std::optional<QString>("ana.boda@example.com"));
        QCOMPARE(toastText(host.window), QStringLiteral("Marked as sent"));
        const auto mail = m_server->server().latestMail(QStringLiteral("ana.boda@example.com"));
        QVERIFY(mail);
        QVERIFY2(mail->text.contains(u"/m/quotes/"), qPrintable(mail->text));
        QCOMPARE(labelText(s, "budgetStatusText"), QStringLiteral("Sent for review — waiting on the customer to approve and sign."));

        type(s, "budgetName", "Boda Rojas y Diaz");
        // The same button now takes the mark off. The busy flag right after the press shows that
        // the request went out without a question first.
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("markSent")), Qt::LeftButton);
        QVERIFY(s->pageDraft().busy);
        QVERIFY(acted.wait(5000));
        QCOMPARE(s->pageDraft().status, QStringLiteral("draft"));
        QCOMPARE(stored(id).status, QStringLiteral("draft"));
        QVERIFY(s->isDirty()); // the typed name stays, unsaved
        // Unlike marking, unmarking does not save the form, so the server still has the old name.
        QCOMPARE(stored(id).name, QStringLiteral("Boda Rojas"));
        QCOMPARE(toastText(host.window), QStringLiteral("No longer marked as sent"));
    }

    // Sending an edited new quote saves it quietly first, then offers its link in the share sheet.
    void sendSavesQuietlyFirst() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Fotografia");
        type(s, "itemLabel0", "Sesion");
        type(s, "itemPrice0", "300");
        type(s, "customerName", "Lucia");
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("sendToCustomer")), Qt::LeftButton);
        // The sheet comes up after two steps on the server, the save and the request for the link,
        // hence the longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<BudgetShareSheet *>(host.window.navigator()->topRoute()), 5000);
        QVERIFY(s->id());
        QVERIFY(!s->isDirty());
        QCOMPARE(stored(*s->id()).serviceAmount, 300.0);
        QCOMPARE(s->pageDraft().status, QStringLiteral("draft")); // handing the link over marks nothing
        const QString shown = labelText(host.window.navigator(), "budgetShareMessage");
        // The greeting uses the customer's name typed in the form, and the link starts with the
        // address of the server in use.
        QVERIFY2(shown.startsWith(QStringLiteral("Hello Lucia, here is your quote:\n") + m_server->baseUrl() + "/m/quotes/"), qPrintable(shown));
        QCOMPARE(toastText(host.window), QString()); // the quiet save says nothing
    }

    // The preview saves an edited quote quietly, keeps the link's own parameters and sets
    // "lang"; an invalid form sends nothing and says why; a failed call says so for longer.
    void preview() {
        // The scripted links are plain http addresses of this computer, so the catcher is told
        // that the backend is local.
        UrlCatcher opened(true);
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        // The PDF link already carries a "lang" and a parameter of its own. The first has to be
        // replaced and the second kept.
        scripted.script.on("POST", "/api/budgets/41/preview",
                           ScriptServer::reply(200, 
                               "{\"pdfUrl\":\"http://127.0.0.1:9/m/quotes/abc/pdf?v=2&lang=es\",\"publicUrl\":\"http://127.0.0.1:9/m/quotes/abc?v=2\"}"));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        // Without a service the form is invalid, so the preview must stop before it asks for a
        // link.
        type(s, "serviceLabel", "");
        s->preview(false);
        settle();
        QCOMPARE(toastText(host.window), QStringLiteral("Fix the highlighted fields before continuing."));
        QCOMPARE(scripted.count("POST", "/api/budgets/41/preview"), 0);

        type(s, "serviceLabel", "Decoracion floral");
        QSignalSpy acted(s, &BudgetBuilderScreen::actionFinished);
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("previewPdf")), Qt::LeftButton);
        QVERIFY(acted.wait(5000));
        // The corrected service was not saved yet, so the preview saves it first: one PUT, then
        // the request for the link.
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 1);
        QCOMPARE(opened.urls.size(), 1);
        const QUrlQuery query(opened.urls.first());
        QCOMPARE(query.queryItemValue("v"), QStringLiteral("2"));
        // Asking for all values of "lang" shows that "es" was replaced. Adding "en" behind it
        // would give two values.
        QCOMPARE(query.allQueryItemValues("lang"), QStringList{"en"});
        QCOMPARE(opened.urls.first().path(), QStringLiteral("/m/quotes/abc/pdf"));

        // The language is read at the moment of the call, so a change while the builder is open
        // takes effect in the next link.
        LocaleController::instance().setCode(QStringLiteral("es"));
        s->preview(false);
        QVERIFY(acted.wait(5000));
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 1); // nothing new to save
        QCOMPARE(QUrlQuery(opened.urls.last()).queryItemValue("lang"), QStringLiteral("es"));

        scripted.script.on("POST", "/api/budgets/41/preview", ScriptServer::reply(500, R"({"error":"Sin enlaces"})"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        s->preview(true);
        QVERIFY(acted.wait(5000));
        // The toast starts with the page's own sentence, and the failure's text follows on the
        // next line. The language was set back to English before the call for this comparison.
        QVERIFY2(toastText(host.window).startsWith(u"Could not open the preview\n"), qPrintable(toastText(host.window)));
        // The count stays at the two earlier links: a failed call opens nothing, and the page is
        // no longer busy afterwards.
        QCOMPARE(opened.urls.size(), 2);
        QVERIFY(!s->pageDraft().busy);
    }

    void postQuestion_data() {
        // With one share, or without a plan, recording creates the income entry at once. From two
        // shares on the income waits for the payments, so the question speaks of instalments to
        // collect and says that no money is recorded.
        QTest::addColumn<int>("shares");
        QTest::addColumn<int>("expenses");
        QTest::addColumn<QString>("start");
        QTest::newRow("1 share, 0 expenses") << 1 << 0 << "This creates 1 income entry and no expenses. It cannot be edited afterwards.\n\nIf you issue";
        QTest::newRow("1 share, 1 expense") << 1 << 1 << "This creates 1 income entry and 1 expense.";
        QTest::newRow("2 shares, 0 expenses") << 2 << 0 << "This records the quote and 2 instalments to collect.";
        QTest::newRow("3 shares, 2 expenses") << 3 << 2 << "This records 2 expenses and 3 instalments to collect. The income enters the ledger when you register each instalment's payment.";
    }
    // The question before recording counts the shares and the filled costs lines.
    void postQuestion() {
        QFETCH(int, shares);
        QFETCH(int, expenses);
        QFETCH(QString, start);
        const QString question = BudgetBuilderScreen::postQuestion(shares, expenses);
        QVERIFY2(question.startsWith(start), qPrintable(question));
        // The extra sentence must appear from two shares on and stay away below that, so the check
        // goes both ways.
        QCOMPARE(question.contains(u"No money is recorded"), shares >= 2);
    }

    void postedMessage_data() {
        // The message names the receipt when there is one, otherwise the number of pending
        // instalments, otherwise just says that the quote was recorded.
        QTest::addColumn<std::optional<QString>>("receipt");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<QString>("message");
        QTest::newRow("receipt") << std::optional<QString>("B001-42") << qint64(0) << "Recorded, receipt B001-42 issued";
        QTest::newRow("3 pending") << std::optional<QString>() << qint64(3) << "Recorded: 3 instalments to collect";
        QTest::newRow("neither") << std::optional<QString>() << qint64(0) << "Quote recorded in the ledger";
    }
    void postedMessage() {
        QFETCH(std::optional<QString>, receipt);
        QFETCH(qint64, pending);
        BudgetPosting posting;
        posting.receipt = receipt;
        posting.pending = pending;
        QTEST(BudgetBuilderScreen::postedMessage(posting), "message");
    }

    // Recording an approved quote asks with its three shares and two costs, closes
    // with true and tells the page beneath; a refusal (a plan not adding up) shows in
    // the banner and the builder stays.
    void recording() {
        // The three shares of 25 add up to 75 %, which the scripted server refuses. The page does
        // not check the sum itself here; it passes the request on and shows the answer.
        Scripted scripted;
        QJsonArray shares;
        for (int i = 0; i < 3; ++i)
            shares.append(QJsonObject{{"percent", 25}, {"note", "Cuota"}});
        // One item and two costs lines: the question counts the costs lines as expenses, so it
        // speaks of 2 expenses along with the 3 instalments.
        const QJsonObject approved{{"status", "approved"},
                                   {"paymentInstalments", shares},
                                   {"items", QJsonArray{lineJson("Arreglo", "item", 10, 80), lineJson("Taxi", "expense", 5, 0),
                                                        lineJson("Flores", "expense", 20, 0)}}};
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote(approved)));
        scripted.script.on("POST", "/api/budgets/41/post",
                           ScriptServer::reply(409, R"({"error":"The instalments add up to 75.00%: they must add up to 100% before it can be recorded.","code":"plan_not_100"})"));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("postQuote")), Qt::LeftButton);
        settle();
        QVERIFY2(dialogText(host.window).contains(u"This records 2 expenses and 3 instalments to collect."), qPrintable(dialogText(host.window)));
        QSignalSpy acted(s, &BudgetBuilderScreen::actionFinished);
        // Started after the question is open, so the one heavy tap it records belongs to the
        // refusal.
        HapticsRecorder haptics;
        QTest::mouseClick(host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QVERIFY(acted.wait(5000));
        QVERIFY2(s->error() && s->error()->contains(u"75.00%"), qPrintable(s->error().value_or("none")));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("budgetError"))->isVisible());
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Heavy});
        QVERIFY(!host.closedWith);
        // After a refusal the quote is as it was, still approved, so recording can be tried again.
        QCOMPARE(s->pageDraft().status, QStringLiteral("approved"));

        // The new answer replaces the refusal. Its three pending instalments supply the number in
        // the closing message.
        scripted.script.on("POST", "/api/budgets/41/post",
                           ScriptServer::reply(200, scriptedQuote({{"status", "posted"}, {"onBooks", true}, {"pendingInstalments", 3}})));
        s->post();
        settle();
        QTest::mouseClick(host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        // Success closes the builder with true by itself. The message is still showing afterwards,
        // over the page beneath.
        QTRY_COMPARE_WITH_TIMEOUT(host.closedWith, std::optional<bool>(true), 5000);
        QCOMPARE(toastText(host.window), QStringLiteral("Recorded: 3 instalments to collect"));
    }

    // The assistant's draft replaces the lines and fills what it names; a service amount
    // without item lines becomes one line; its notes are shown. The button goes once a line is filled.
    void assistantDraft() {
        // The button depends on this switch of the session. The session is shared by the tests, so
        // the last line turns it off again.
        AppSession::session().setAiEnabled(true);
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // Customer details do not take the button away; a filled line does, as the end of the test
        // shows. The draft names no phone, so this one has to survive it.
        type(s, "customerPhone", "987654321");
        QVERIFY(s->canDraft());
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("budgetDraft"))->isVisibleTo(s));
        BudgetDraft d;
        d.name = QStringLiteral("  Catering Ana ");
        d.serviceLabel = QStringLiteral("Catering");
        d.serviceAmount = 250;
        d.customerName = QStringLiteral("Ana");
        // A quantity of 0 in a draft becomes "1" in the form, and a cost of 0 an empty field. None
        // of the lines is of the kind "item", which is what makes the service amount turn into a
        // line.
        d.items = {BudgetDraftLine{QStringLiteral("Mozos"), QStringLiteral("expense"), 0, 0, 0},
                   BudgetDraftLine{QStringLiteral("Torta"), QStringLiteral("extra"), 12.5, 40, 2}};
        d.notes = QStringLiteral("80 personas a S/ 25.");
        s->applyDraft(d);
        settle();
        QVERIFY(s->isDirty());
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Catering Ana"));
        QCOMPARE(text(s, "customerName"), QStringLiteral("Ana"));
        QCOMPARE(text(s, "customerPhone"), QStringLiteral("987654321"));
        // The amount of 250 becomes one item named after the service, with quantity 1 and no cost.
        // Without it the service amount would not show up in the quote's lines.
        QCOMPARE(text(s, "itemLabel0"), QStringLiteral("Catering"));
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("250.00"));
        QCOMPARE(text(s, "itemQty0"), QStringLiteral("1"));
        QCOMPARE(text(s, "itemCost0"), QString());
        QCOMPARE(text(s, "extraLabel0"), QStringLiteral("Torta"));
        QCOMPARE(text(s, "extraCost0"), QStringLiteral("12.50"));
        QCOMPARE(text(s, "extraQty0"), QStringLiteral("2"));
        QCOMPARE(text(s, "expenseLabel0"), QStringLiteral("Mozos"));
        QCOMPARE(text(s, "expenseQty0"), QStringLiteral("1"));
        QCOMPARE(toastText(host.window), QStringLiteral("The assistant assumed: 80 personas a S/ 25."));
        QVERIFY(!s->canDraft());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("budgetDraft"))->isVisibleTo(s));
        AppSession::session().setAiEnabled(false);
    }

    // ---- Share sheet --------------------------------------------------------------------

    void whatsAppNumber_data() {
        // The plus sign, blanks, brackets and dashes are dropped. The middle row has text but no
        // digit and has to behave like the empty one.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("digits");
        QTest::newRow("symbols") << "+51 (987) 654-321" << "51987654321";
        QTest::newRow("letters only") << "no tiene" << "";
        QTest::newRow("none") << "" << "";
    }
    // Only the digits of the phone make the number; none at all counts as missing.
    void whatsAppNumber() {
        QFETCH(QString, phone);
        QFETCH(QString, digits);
        UrlCatcher opened;
        Budget b;
        b.name = QStringLiteral("Boda");
        b.customerPhone = phone;
        QCOMPARE(BudgetShareSheet::whatsAppNumber(b), digits);
        Gallery::Window window(Gallery::kPhone);
        auto *base = new QWidget;
        window.show(base);
        // Empty until the sheet closes; then true when something was sent and false when it was
        // dismissed.
        std::optional<bool> answered;
        BudgetShareSheet::show(AppSession::api(), base, b, QStringLiteral("https://tarvik.example/m/quotes/t1"), base,
                               [&answered](bool ran) { answered = ran; });
        settle();
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("budgetShareWhatsApp")), Qt::LeftButton);
        settle();
        // Without a number the sheet stays open and says what is missing. It reports false once it
        // is closed by hand.
        if (digits.isEmpty()) {
            QVERIFY(!answered);
            QVERIFY(opened.urls.isEmpty());
            QCOMPARE(toastText(window), QStringLiteral("Add a WhatsApp number first"));
            window.navigator()->pop(false);
            settle();
            QCOMPARE(answered, std::optional<bool>(false));
            return;
        }
        QCOMPARE(answered, std::optional<bool>(true));
        QCOMPARE(opened.urls.size(), 1);
        // The whole message goes into one parameter, so the line break, the colon and the slashes
        // of the link are percent-encoded. Unencoded, an ampersand in a link would cut the message
        // short.
        QCOMPARE(opened.urls.first().toString(QUrl::FullyEncoded),
                 "https://wa.me/" + digits + "?text=Hello%2C%20here%20is%20your%20quote%3A%0Ahttps%3A%2F%2Ftarvik.example%2Fm%2Fquotes%2Ft1");
    }

    // The e-mail link writes spaces as %20; a customer name opens the greeting; a blank
    // address is missing while its subtitle shows what is stored.
    void mailLink() {
        UrlCatcher opened;
        Budget b;
        b.name = QStringLiteral("Boda & fiesta");
        // The name and the address both have blanks around them, which must show neither in the
        // greeting nor in the link.
        b.customerName = QStringLiteral(" Ana ");
        b.customerEmail = QStringLiteral(" ana@example.com ");
        const QString link = QStringLiteral("https://tarvik.example/m/quotes/t1");
        QCOMPARE(BudgetShareSheet::message(b, link), QStringLiteral("Hello Ana, here is your quote:\n") + link);
        const QString mail = QString::fromLatin1(BudgetShareSheet::mailLink(b, link).toEncoded());
        // The ampersand in the quote's name is written %26. Left as it is, it would end the
        // subject and start another parameter.
        QVERIFY2(mail.startsWith(QStringLiteral("mailto:ana@example.com?subject=Quote%20%E2%80%94%20Boda%20%26%20fiesta&body=Hello%20Ana%2C%20here")),
                 qPrintable(mail));
        // A plus sign stands for a space in web forms but not in mailto links, where the reader
        // would see the plus itself.
        QVERIFY(!mail.contains(u'+'));

        Gallery::Window window(Gallery::kPhone);
        auto *base = new QWidget;
        window.show(base);
        b.customerEmail = QStringLiteral("   ");
        BudgetShareSheet::show(AppSession::api(), base, b, link, base);
        settle();
        auto *row = window.navigator()->findChild<ListRow *>(QStringLiteral("budgetShareEmail"));
        // The row is marked as unavailable but still reacts to a press, which is how it can say
        // what is missing. The sheet stays open and nothing is launched.
        QVERIFY(row->property("unavailable").toBool());
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        QCOMPARE(toastText(window), QStringLiteral("Add an email address first"));
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(window.navigator()->findChild<BudgetShareSheet *>());
    }

    void pdfName_data() {
        // Accents are folded to plain letters, and a run of other characters becomes one dash: " ·
        // " and ", " both turn into "-". A name made of symbols alone is left with a single dash.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("dated") << "Quote · Mar 5, 2025" << "Quote-Mar-5-2025.pdf";
        QTest::newRow("symbols only") << "¡¿ · !" << "-.pdf";
        QTest::newRow("accents fold") << "Boda Díaz" << "Boda-Diaz.pdf";
        QTest::newRow("a quote name") << "Instalación cafeteras" << "Instalacion-cafeteras.pdf";
    }
    void pdfName() {
        QFETCH(QString, name);
        QTEST(BudgetShareSheet::pdfName(name), "file");
    }

    // Copying closes with true and says so; the PDF is handed to the share sheet as a
    // copy under the quote's name, with the message.
    void copyAndPdf() {
        // A stored quote is needed, because the PDF is fetched from the server by the quote's id.
        // The name has characters that have to be changed for a file name.
        QJsonObject body = quoteJson(QStringLiteral("Quote · Mar 5, 2025"), {lineJson("Arreglo", "item", 10, 80)});
        const qint64 id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        Budget b = stored(id);
        Gallery::Window window(Gallery::kPhone);
        auto *base = new QWidget;
        window.show(base);
        std::optional<bool> answered;
        BudgetShareSheet::show(AppSession::api(), base, b, QStringLiteral("https://tarvik.example/m/quotes/t1"), base,
                               [&answered](bool ran) { answered = ran; });
        settle();
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("budgetShareCopy")), Qt::LeftButton);
        settle();
        QCOMPARE(answered, std::optional<bool>(true));
        // The quote has no customer name, so the greeting is just "Hello," followed by the link on
        // its own line.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello, here is your quote:\nhttps://tarvik.example/m/quotes/t1"));
        QCOMPARE(toastText(window), QStringLiteral("Quote copied"));

        // Cleared, so that the check after the second sheet cannot pass on the first one's answer.
        answered.reset();
        BudgetShareSheet::show(AppSession::api(), base, b, QStringLiteral("https://tarvik.example/m/quotes/t1"), base,
                               [&answered](bool ran) { answered = ran; });
        settle();
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("budgetSharePdf")), Qt::LeftButton);
        // The sheet answers within the press itself, before the file has arrived. The share sheet
        // follows once the download is done, hence the wait below.
        QCOMPARE(answered, std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(window.navigator()->findChild<ShareSheet *>(), 5000);
        QCOMPARE(labelText(window.navigator(), "shareFileName"), QStringLiteral("Quote-Mar-5-2025.pdf"));
        QVERIFY(labelText(window.navigator(), "shareFileName").size() > 0);
    }

    // ---- Calendar -----------------------------------------------------------------------

    void calendarGrid_data() {
        // The two century years separate the leap rule's exceptions: 1900 has 28 days in February
        // and 2000 has 29. The Monday and Sunday starts are the two ends of the blank cells, 0 and
        // 6.
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("days");
        QTest::newRow("February 2024") << QDate(2024, 2, 1) << 3 << 29;
        QTest::newRow("February 2023") << QDate(2023, 2, 1) << 2 << 28;
        QTest::newRow("February 1900") << QDate(1900, 2, 1) << 3 << 28;
        QTest::newRow("February 2000") << QDate(2000, 2, 1) << 1 << 29;
        QTest::newRow("starts on Monday") << QDate(2024, 4, 1) << 0 << 30;
        QTest::newRow("starts on Sunday") << QDate(2024, 9, 1) << 6 << 30;
        QTest::newRow("December") << QDate(2024, 12, 1) << 6 << 31;
    }
    // The grid has a blank per weekday before day 1 (Monday first) and a cell per day.
    void calendarGrid() {
        QFETCH(QDate, month);
        Gallery::Window window(Gallery::kPhone);
        auto *screen = new BudgetCalendarScreen(AppSession::api());
        window.show(screen);
        // quotes() is empty until the first load has succeeded, so this waits for the data and not
        // just for the page.
        QTRY_VERIFY_WITH_TIMEOUT(screen->quotes(), 5000);
        screen->showMonth(month);
        // Counted right after showMonth() without letting events run, so the cells of the month
        // shown before must already be gone and not just due for deletion.
        QTEST(int(screen->findChildren<QWidget *>(QStringLiteral("calendarBlank")).size()), "blanks");
        QFETCH(int, days);
        QCOMPARE(BudgetCalendarScreen::daysIn(month), days);
        // Day cells are named by their number. Finding the last day and not the one after it fixes
        // where the grid ends.
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("calendarDay%1").arg(days)));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("calendarDay%1").arg(days + 1)));
        QCOMPARE(labelText(screen, "calendarWeekday1"), QStringLiteral("MO"));
        QCOMPARE(labelText(screen, "calendarWeekday7"), QStringLiteral("SU"));
    }

    // Only approved quotes show: one a day is tinted without a count, three show 3;
    // a picked day lists alone until picked again; undated ones show in every month;
    // a dollar quote reads in dollars.
    void calendarQuotes() {
        Scripted scripted;
        // The amount is 100 times the id, so a row's figure tells which quote it belongs to. A
        // null event date leaves the key out of the quote.
        auto quote = [](int id, const QString &name, const QString &status, const QJsonValue &eventDate, const QString &currency = "PEN") {
            QJsonObject q = QJsonDocument::fromJson(QByteArray::fromStdString(scriptedQuote(
                                                        {{"id", id}, {"name", name}, {"status", status}, {"serviceAmount", 100 * id},
                                                         {"currency", currency}, {"customerName", " Ana "}})))
                                .object();
            if (!eventDate.isNull())
                q["eventDate"] = eventDate;
            return q;
        };
        const QJsonArray list{quote(1, "Boda", "approved", "2025-03-05"),
                              quote(2, "Cumple", "approved", "2025-03-12"),
                              quote(3, "Bautizo", "approved", "2025-03-12"),
                              quote(4, "Aniversario", "approved", "2025-03-12", "USD"),
                              quote(5, "Enviada", "sent", "2025-03-05"),
                              quote(6, "Registrada", "posted", "2025-03-05"),
                              quote(7, "Rechazada", "declined", "2025-03-05"),
                              quote(8, "Sin fecha", "approved", QJsonValue())};
        scripted.script.on("GET", "/api/budgets",
                           ScriptServer::reply(200, QJsonDocument(QJsonObject{{"items", list}}).toJson().toStdString()));
        // The fixed day opens the calendar on March 2025 and marks the 20th as today.
        Clock::setFixed(QDateTime(QDate(2025, 3, 20), QTime(10, 0)));
        Gallery::Window window(Gallery::kPhone);
        auto *screen = new BudgetCalendarScreen(AppSession::api());
        window.show(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->quotes(), 5000);
        // Five of the eight quotes are approved. The sent, posted and declined ones are left out
        // although they have dates in the same month.
        QCOMPARE(screen->quotes()->size(), 5);
        QCOMPARE(screen->month(), QDate(2025, 3, 1));
        auto cell = [screen](int day) { return screen->findChild<QWidget *>(QStringLiteral("calendarDay%1").arg(day)); };
        QCOMPARE(cell(5)->property("count").toInt(), 1);
        QVERIFY(cell(5)->property("tinted").toBool());
        // Days 5 and 12 are both tinted, but a count is kept for each: 1 and 3. Day 6 has none and
        // stays plain.
        QCOMPARE(cell(12)->property("count").toInt(), 3);
        QVERIFY(!cell(6)->property("tinted").toBool());
        QVERIFY(cell(20)->property("today").toBool());
        auto rows = [screen] {
            QStringList out;
            for (QWidget *row : screen->findChildren<QWidget *>(QStringLiteral("calendarRow")))
                out << row->findChild<ElidedText *>(QStringLiteral("calendarRowName"))->text() + " " +
                           row->findChild<TextLabel *>(QStringLiteral("calendarRowAmount"))->text();
            return out;
        };
        // Dated quotes come first, by day, and the undated one last. Each amount is in its quote's
        // own currency, so id 4 reads $400.00 among the soles.
        QCOMPARE(rows(), (QStringList{"Boda S/100.00", "Cumple S/200.00", "Bautizo S/300.00", "Aniversario $400.00", "Sin fecha S/800.00"}));

        QTest::mouseClick(cell(12), Qt::LeftButton);
        QCOMPARE(screen->selected(), std::optional<QDate>(QDate(2025, 3, 12)));
        QCOMPARE(rows().size(), 3);
        QVERIFY(cell(12)->property("picked").toBool());
        QTest::mouseClick(cell(12), Qt::LeftButton);
        QVERIFY(!screen->selected());
        QCOMPARE(rows().size(), 5);
        QTest::mouseClick(cell(12), Qt::LeftButton);
        // With day 12 picked, pressing a day without quotes clears the choice and does not pick
        // that day.
        QTest::mouseClick(cell(6), Qt::LeftButton);
        QVERIFY(!screen->selected());

        // January back to December of the year before; the undated quote stays, alone.
        screen->showMonth(QDate(2025, 1, 1));
        // One step back from January has to change the year as well, to December 2024.
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("calendarPrevious")), Qt::LeftButton);
        QCOMPARE(screen->month(), QDate(2024, 12, 1));
        QCOMPARE(rows(), QStringList{"Sin fecha S/800.00"});
        // The undated quote fills the list of a month that has no other, so the notice for an
        // empty month must not appear.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("calendarNothing")));
    }

    // A failed load shows the error with Retry in place of the month, also over a loaded list.
    void calendarFailure() {
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets", ScriptServer::reply(500, R"({"error":"Se cayó la base"})"));
        Gallery::Window window(Gallery::kPhone);
        auto *screen = new BudgetCalendarScreen(AppSession::api());
        window.show(screen);
        // error() is filled when the load has failed, so the wait ends with the outcome and not
        // with a fixed time.
        QTRY_VERIFY_WITH_TIMEOUT(screen->error(), 5000);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("calendarError"))->isVisible());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("calendarGrid"))->isVisible());
        // Replaces the failing answer by an empty list, so the reload succeeds and leads to the
        // notice for an empty month.
        scripted.script.on("GET", "/api/budgets", ScriptServer::reply(200, R"({"items":[]})"));
        QSignalSpy loaded(screen, &BudgetCalendarScreen::loadFinished);
        screen->load();
        QVERIFY(loaded.wait(5000));
        QVERIFY(!screen->error());
        // The notice may not exist until the month has been rebuilt, so it is looked up anew at
        // each try and its visibility is asked for after that.
        QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("calendarNothing")) &&
                    screen->findChild<QWidget *>(QStringLiteral("calendarNothing"))->isVisible());
    }

    // On the wire: one request with an empty query at opening; an older answer
    // arriving after a newer query went out never shown; a refresh asking the
    // same query again while the rows stay on view.
    void pickerRequests() {
        Scripted scripted;
        // Atomic, because the handler runs on the scripted server's threads while the test reads
        // it here.
        std::atomic<int> calls{0};
        scripted.script.on("GET", "/api/budget-templates", [&calls](const httplib::Request &req, httplib::Response &res) {
            const int n = ++calls;
            const std::string q = req.has_param("q") ? req.get_param_value("q") : std::string();
            // The opening query answers late; the refresh (fourth call) a little late.
            if (n == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            if (n == 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The number of the call goes into the label, so the row on screen shows which answer
            // it came from.
            const std::string label = q.empty() ? "Viejo" : "Nuevo " + std::to_string(n);
            res.set_content(R"({"items":[{"label":")" + label + R"(","amount":5}]})", "application/json");
        });
        Host host;
        host.screen->pickService();
        auto *sheet = qobject_cast<ServicePickerSheet *>(host.window.navigator()->topRoute());
        QVERIFY(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(scripted.count("GET", "/api/budget-templates"), 1, 300);
        // The opening request has no "q" at all, as opposed to an empty one.
        QVERIFY(!scripted.script.last().params.count("q"));
        QVERIFY(sheet->isLoading());

        // Without the pause, typing asks as soon as the events are handled, while the opening
        // request is still held back by its 600 ms.
        sheet->setDebounceMs(0);
        QTest::keyClicks(sheet->searchEdit(), QStringLiteral("ab"));
        // The two letters lead to one further request, so the count goes from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 2000);
        QTest::qWait(800); // the opening answer has come and gone
        QCOMPARE(sheet->results().size(), 1);
        // The opening answer carries "Viejo". Had it been applied when it came in last, it would
        // have replaced this row.
        QCOMPARE(sheet->results().first().label, QStringLiteral("Nuevo 2"));

        // Nothing new typed: the same query is not sent again ...
        sheet->search(QStringLiteral("ab"));
        // Read at once after search(): a query equal to the last one returns without a request.
        QCOMPARE(calls.load(), 2);
        // Set by hand, so that the refresh becomes the fourth call, which the handler delays by
        // 300 ms. That gives time to look at the sheet during the refresh.
        calls = 3;
        // ... but a refresh asks it again, with the rows kept meanwhile.
        QSignalSpy searched(sheet, &TemplatePickerSheet::searched);
        QTest::keyClick(sheet->searchEdit(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 4, 2000);
        QCOMPARE(scripted.script.last().param("q"), QStringLiteral("ab"));
        // During a refresh the sheet does not count as loading and the old row stays visible. The
        // new one takes its place when the answer arrives.
        QVERIFY(!sheet->isLoading());
        QVERIFY(sheet->findChild<ListRow *>(QStringLiteral("template_0"))->isVisible());
        QVERIFY(searched.wait(3000));
        QCOMPARE(sheet->results().first().label, QStringLiteral("Nuevo 4"));
    }

    // Each order over the same six quotes (ids in the order shown).
    void sorts_data() {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        // 1 posted owing, 2 sent, 3 approved (newer than 2), 4 draft, 5 posted paid, 6 cancelled
        QTest::newRow("by status, ties newest first") << int(BudgetSort::Status) << QString() << QList<qint64>{1, 3, 2, 4, 5, 6};
        // Quotes 4, 5 and 6 owe nothing and keep this order among themselves, which is not newest
        // first.
        QTest::newRow("outstanding highest first") << int(BudgetSort::Outstanding) << QString() << QList<qint64>{1, 2, 3, 4, 5, 6};
        // Case does not count: "bautizo" comes between "Almuerzo Rosa" and "Boda Ana", and "zeta"
        // after "Gala". Sorting by character code would put both lower-case names last.
        QTest::newRow("by name") << int(BudgetSort::Name) << QString() << QList<qint64>{5, 4, 1, 3, 6, 2};
        QTest::newRow("most recent first") << int(BudgetSort::Recent) << QString() << QList<qint64>{6, 5, 4, 3, 2, 1};
        QTest::newRow("search trimmed, any case, name or customer")
            << int(BudgetSort::Recent) << QStringLiteral("  ROSA ") << QList<qint64>{5, 2};
    }
    void sorts() {
        QFETCH(int, sort);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        QList<Budget> all;
        const QStringList names{"Boda Ana", "zeta", "Cena", "bautizo", "Almuerzo Rosa", "Gala"};
        // One quote for each status that matters to the order, with "posted" twice, since whether
        // money is owed decides where a posted quote goes.
        const QStringList statuses{"posted", "sent", "approved", "draft", "posted", "cancelled"};
        const QList<double> owing{300, 50, 40, 0, 0, 0};
        for (int i = 0; i < 6; ++i) {
            // The days run from the 1st to the 6th with the ids, so newest first means highest id
            // first.
            Budget b = budgetOf(listedQuote(i + 1, {{"name", names[i]}, {"status", statuses[i]}, {"outstanding", owing[i]},
                                                  {"occurredAt", QStringLiteral("2026-03-0%1").arg(i + 1)}}));
            // Quote 2 has the searched word in the customer's name alone, quote 5 in its own name,
            // so the search has to look at both.
            if (i == 1)
                b.customerName = QStringLiteral("Rosa Díaz");
            all.append(b);
        }
        QList<qint64> got;
        for (const Budget &b : BudgetsScreen::visibleOf(all, query, BudgetSort(sort)))
            got << b.id;
        QCOMPARE(got, ids);
    }

    // Pill, colour and tint of each status; only the white card is bordered.
    void looks_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("pillRole");
        QTest::addColumn<int>("tintRole");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("rank");
        using R = ColorRole;
        // A posted quote that is owed money takes its tint from the debt and goes to the top. Once
        // paid it turns green and falls behind the drafts.
        QTest::newRow("posted owing") << "posted" << 10.0 << false << "Recorded" << int(R::Income) << int(R::Warning) << 0.07 << 0;
        // Being overdue changes the tint; the pill and the place in the order stay the same.
        QTest::newRow("posted overdue") << "posted" << 10.0 << true << "Recorded" << int(R::Income) << int(R::Danger) << 0.06 << 0;
        QTest::newRow("posted paid") << "posted" << 0.0 << false << "Recorded" << int(R::Income) << int(R::Income) << 0.06 << 3;
        QTest::newRow("sent") << "sent" << 0.0 << false << "Sent" << int(R::Primary) << int(R::Primary) << 0.05 << 1;
        QTest::newRow("approved") << "approved" << 0.0 << false << "Approved" << int(R::Income) << int(R::Primary) << 0.05 << 1;
        QTest::newRow("draft") << "draft" << 0.0 << false << "Draft" << int(R::Muted) << int(R::Surface) << 0.0 << 2;
        QTest::newRow("abandoned") << "abandoned" << 10.0 << false << "Abandoned" << int(R::Warning) << int(R::Warning) << 0.10 << 4;
        QTest::newRow("declined") << "declined" << 0.0 << false << "Declined" << int(R::Danger) << int(R::Danger) << 0.05 << 5;
        QTest::newRow("cancelled") << "cancelled" << 0.0 << false << "Cancelled" << int(R::Danger) << int(R::Danger) << 0.07 << 6;
        // A status the app does not know gets the look of a draft but comes last in the order.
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
        // Two unpaid instalments go with every row. The overdue mark on them is what the second
        // row differs by.
        const Budget b = budgetOf(listedQuote(1, {{"status", status}, {"outstanding", outstanding},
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
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("line");
        // An abandoned quote says "Uncollected" in a faint colour, because the debt is no longer
        // being followed.
        QTest::newRow("abandoned") << "abandoned" << 200.0 << false << 1 << "" << "Uncollected: S/200.00"
                                   << int(ColorRole::Hint) << "1 of 3 instalments collected";
        QTest::newRow("overdue") << "posted" << 200.0 << true << 1 << "30/30/40" << "Outstanding: S/200.00"
                                 << int(ColorRole::Danger) << "30/30/40 · 1 of 3 instalments collected";
        // A plan name made of blanks counts as none, so the line starts with the number collected
        // and has no stray separator.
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
        const Budget b = budgetOf(listedQuote(1, {{"status", status}, {"outstanding", outstanding}, {"onBooks", true},
                                                {"paymentTermsLabel", terms},
                                                {"instalments", instalments(3, paid, overdue)}}));
        // Text and colour come from static functions, so they can be checked without a page around
        // the card.
        QCOMPARE(BudgetCard::collection(b, QStringLiteral("PEN")).text, state);
        QCOMPARE(int(BudgetCard::collection(b, QStringLiteral("PEN")).role), role);
        QCOMPARE(BudgetCard::collectionLine(b), line);
        BudgetCard card(b, QStringLiteral("PEN"), false);
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("budgetPayments")));
        // On the books but without instalments: there is nothing to count, so the row is missing
        // altogether.
        BudgetCard bare(budgetOf(listedQuote(2, {{"status", "posted"}, {"onBooks", true}})), QStringLiteral("PEN"), false);
        QVERIFY(!bare.findChild<QWidget *>(QStringLiteral("budgetPayments")));
    }

    // The sheet's rows, in order, by status; the last row names itself after the archive mark.
    void actionRows_data() {
        QTest::addColumn<QJsonObject>("quote");
        QTest::addColumn<QStringList>("words");
        // Delete is for a draft that is not on the books; a quote that went further is cancelled
        // instead.
        QTest::newRow("draft") << QJsonObject{{"status", "draft"}} << QStringList{"duplicate", "delete", "archive"};
        QTest::newRow("sent") << QJsonObject{{"status", "sent"}} << QStringList{"duplicate", "cancel", "archive"};
        // Abandoning needs money still owed. Once it is collected, as in the next row, the choice
        // is gone.
        QTest::newRow("posted owing")
            << QJsonObject{{"status", "posted"}, {"onBooks", true}, {"outstanding", 50}}
            << QStringList{"duplicate", "abandon", "cancel", "archive"};
        QTest::newRow("posted collected") << QJsonObject{{"status", "posted"}, {"onBooks", true}}
                                          << QStringList{"duplicate", "cancel", "archive"};
        QTest::newRow("abandoned") << QJsonObject{{"status", "abandoned"}, {"onBooks", true}, {"outstanding", 50}}
                                   << QStringList{"duplicate", "reactivate", "archive"};
        QTest::newRow("cancelled") << QJsonObject{{"status", "cancelled"}} << QStringList{"duplicate", "reactivate", "archive"};
        // On the books a draft can be neither deleted nor cancelled from here, so just duplicating
        // and archiving are left.
        QTest::newRow("draft on the books") << QJsonObject{{"status", "draft"}, {"onBooks", true}}
                                            << QStringList{"duplicate", "archive"};
    }
    void actionRows() {
        QFETCH(QJsonObject, quote);
        QFETCH(QStringList, words);
        QCOMPARE(BudgetsScreen::actionWords(budgetOf(listedQuote(1, quote))), words);
    }

    // Card i goes to column i mod 2: five quotes at 600 px, three left and
    // two right with no footer; at 599, one column.
    void twoColumns() {
        QJsonArray items;
        // The dates fall as the ids rise, from the 5th to the 1st, so the list shows the quotes in
        // the order 1 to 5.
        for (int i = 1; i <= 5; ++i)
            items.append(listedQuote(i, {{"occurredAt", QStringLiteral("2026-03-0%1").arg(6 - i)}}));
        ScriptedList scripted(items);
        // 600 is the first width with two columns; the last part of the test takes one pixel off.
        ListHost host(QSize(600, 900));
        QCOMPARE(host.screen->columns(), 2);
        QCOMPARE(host.cards().size(), 5);
        QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("budgetsFooter")));
        // The left edge of card 1 stands for the left column, and a card with another x belongs to
        // the right one.
        const int left = host.card(1)->mapTo(host.screen, QPoint()).x();
        QList<qint64> inLeft, inRight;
        for (qint64 id = 1; id <= 5; ++id)
            (host.card(id)->mapTo(host.screen, QPoint()).x() == left ? inLeft : inRight) << id;
        QCOMPARE(inLeft, (QList<qint64>{1, 3, 5}));
        QCOMPARE(inRight, (QList<qint64>{2, 4}));
        host.window.frame()->resize(599, 900);
        // The columns are worked out again after the resize, so the events have to run before the
        // count is read.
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
        ScriptedList scripted({listedQuote(7)});
        ListHost host;
        // The depth with the list on top. One more after the press means that the sheet has gone
        // and the new page lies directly over the list.
        const int depth = host.window.navigator()->depth();
        click(host.screen, QStringLiteral("budgetsMore"));
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        QStringList rows;
        for (QWidget *r : host.top()->findChildren<QAbstractButton *>())
            rows << r->objectName();
        // Compares the complete set of buttons, so an added row has to be entered here as well.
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
        // The four quotes cover the cases of the pill: sent without messages, with unread ones,
        // with read ones, and a draft with none.
        QJsonArray items{listedQuote(1, {{"status", "sent"}}),
                         listedQuote(2, {{"status", "posted"}, {"messageCount", 3}, {"unreadMessages", 2},
                                       {"customerName", "Ana"}}),
                         listedQuote(3, {{"messageCount", 3}}), listedQuote(4)};
        ScriptedList scripted(items);
        {
            // Built while no messages screen is registered, so even the quote with unread messages
            // has no pill.
            ListHost host;
            QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("budgetMessages")));
        }
        QVariant opened;
        QuoteRoutes::set(QuoteRoutes::Target::Chat, [&opened](QWidget *, const QVariant &arg, QObject *, Navigator::ResultFn) {
            opened = arg;
        });
        // A new list is made after the registration, so its cards are built with the route known.
        ListHost host;
        auto pill = [&](qint64 id) { return host.card(id)->findChild<Button *>(QStringLiteral("budgetMessages")); };
        // The pill shows the unread number when there is one, 2 here and not the total of 3. With
        // everything read it shows the total, and without messages a plain word.
        QCOMPARE(pill(1)->text(), QStringLiteral("Messages"));
        QCOMPARE(pill(2)->text(), QStringLiteral("2"));
        QCOMPARE(pill(2)->property("unread").toBool(), true);
        QCOMPARE(pill(3)->text(), QStringLiteral("3"));
        QCOMPARE(pill(3)->property("unread").toBool(), false);
        QVERIFY(!pill(4));
        QTest::mouseClick(pill(2), Qt::LeftButton);
        // The route gets the quote's id, the customer's name and the quote's name, in this order,
        // as a list.
        QCOMPARE(opened.toList(), (QVariantList{qint64(2), QStringLiteral("Ana"), QStringLiteral("Quote 2")}));
    }

    // Archiving takes the card out and raises the count without a reload;
    // taking out lowers it, never below 0.
    void archiveWithoutReload() {
        QJsonArray items{listedQuote(7), listedQuote(8)};
        ScriptedList scripted(items, 0);
        scripted.script.on("POST", "/api/budgets/7/archive", ScriptServer::reply(200, compact(listedQuote(7))));
        scripted.script.on("POST", "/api/budgets/8/archive", ScriptServer::reply(200, compact(listedQuote(8))));
        ListHost host;
        // With nothing archived the action for the archive is hidden. The same lookup below finds
        // it visible after the first quote is filed.
        QVERIFY(!host.screen->findChild<LabelledAction *>(QStringLiteral("budgetsArchive"))->isVisible());
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("archive"));
        QTRY_COMPARE(toastText(host.window), QStringLiteral("Archived"));
        QCOMPARE(host.screen->archivedCount(), 1);
        QCOMPARE(host.cards().size(), 1);
        // Still the one request from opening the list: the card and the count were changed from
        // the server's answer to the action.
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
        QCOMPARE(scripted.lastBody("POST", "/api/budgets/7/archive").value("archived").toBool(), true);
        auto *action = host.screen->findChild<LabelledAction *>(QStringLiteral("budgetsArchive"));
        QVERIFY(action->isVisible());
        QCOMPARE(action->label(), QStringLiteral("Archive 1"));

        // A copy of the quote that is marked as archived, as the archive would hand it over. The
        // same word then means taking it out.
        Budget filed = host.card(8)->budget();
        filed.archivedAt = QDateTime::currentDateTimeUtc();
        host.screen->runAction(filed, QStringLiteral("archive"));
        QTRY_COMPARE(toastText(host.window), QStringLiteral("Back on the list"));
        QCOMPARE(host.screen->archivedCount(), 0);
        // Taken out a second time with the count already at 0, to show that it does not go
        // negative.
        host.screen->runAction(filed, QStringLiteral("archive"));
        QTRY_COMPARE(scripted.count("POST", "/api/budgets/8/archive"), 2);
        settle();
        // The card leaves the page whichever way the quote was moved, so none is left.
        QVERIFY(host.cards().isEmpty());
        QCOMPARE(host.screen->archivedCount(), 0);
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
    }

    // The cancel snack bar by the server's voided count; a word the sheet
    // does not know runs cancel too.
    void cancelSnackBar_data() {
        // The message depends on the number of voided receipts. The answer also has three reversed
        // entries, which must not appear in it.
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
        QJsonObject answer = listedQuote(7, {{"status", "cancelled"}});
        answer.insert("reversedEntries", 3);
        answer.insert("voidedReceipts", voided);
        ScriptedList scripted({listedQuote(7, {{"status", "posted"}, {"onBooks", true}})});
        scripted.script.on("POST", "/api/budgets/7/cancel", ScriptServer::reply(200, compact(answer)));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        // The third row's word is none of the known ones, and the question that opens is the one
        // for cancelling.
        QCOMPARE(host.dialogTitle(), QStringLiteral("Cancel this quote?"));
        host.answerDialog(true);
        QTRY_COMPARE(toastText(host.window), message);
        // A cancelled quote may change its place and look, so the list is read again after the
        // success.
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // Each question's filled button is painted in its move's colour: green to
    // reactivate, amber to abandon, red to cancel or delete.
    void confirmColours_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QJsonObject>("quote");
        QTest::addColumn<int>("role");
        QTest::newRow("reactivate") << "reactivate" << QJsonObject{{"status", "cancelled"}} << int(ColorRole::Income);
        // Abandoning is tried with a quote that is on the books and still owed money, the case in
        // which the sheet offers it.
        QTest::newRow("abandon") << "abandon" << QJsonObject{{"status", "posted"}, {"onBooks", true}, {"outstanding", 50}}
                                 << int(ColorRole::Warning);
        QTest::newRow("cancel") << "cancel" << QJsonObject{{"status", "sent"}} << int(ColorRole::Danger);
        QTest::newRow("delete") << "delete" << QJsonObject{{"status", "draft"}} << int(ColorRole::Danger);
    }
    void confirmColours() {
        QFETCH(QString, word);
        QFETCH(QJsonObject, quote);
        QFETCH(int, role);
        ScriptedList scripted({listedQuote(7, quote)});
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("confirmDialog"));
        // Lets the dialog finish appearing before its button is grabbed, so the colour is the
        // final one.
        settle();
        auto *yes = host.top()->findChild<QPushButton *>(QStringLiteral("confirmYes"));
        const QImage face = yes->grab().toImage();
        // Above the caption, midway along: the button's fill and nothing else.
        QCOMPARE(face.pixelColor(face.width() / 2, face.height() / 6).name(), themeColor(ColorRole(role)).name());
        // Answers no, so no request goes out to a path that has no scripted answer.
        host.answerDialog(false);
    }

    // A refused move shows the failure's own text and reloads nothing; a
    // reactivation refused with "cancel_failed" says so in its own words.
    void refusedMoves_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // The answer's "error" is a code here and its "message" a detail for the records. The
        // toast shows the app's own sentence in place of both.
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
        // One quote serves all rows. runAction() takes the word as given, so deleting can be tried
        // even though the sheet would not offer it for this quote.
        ScriptedList scripted({listedQuote(7, {{"status", "abandoned"}, {"onBooks", true}, {"outstanding", 50}})});
        // Deleting uses the DELETE method on the quote's own path; the other moves are POSTs to a
        // path below it.
        scripted.script.on(word == u"delete" ? "DELETE" : "POST", path.toStdString(),
                           ScriptServer::reply(409, answer.toStdString()));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        host.answerDialog(true);
        QTRY_COMPARE(toastText(host.window), message);
        // Nothing changed on the server, so the list is not read again and the card stays.
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
        QVERIFY(host.card(7));
    }

    // A long press or a right click offers what the actions button offers:
    // no delete for a quote on the books; a draft's delete asks, then sends.
    void longPressOffersTheActions() {
        ScriptedList scripted({listedQuote(7, {{"status", "posted"}, {"onBooks", true}}), listedQuote(8)});
        scripted.script.on("DELETE", "/api/budgets/8", ScriptServer::reply(204, ""));
        ListHost host;
        // Collects the action rows by the start of their names, so other buttons in the sheet do
        // not disturb the comparison.
        auto rows = [&host] {
            QStringList out;
            for (QAbstractButton *r : host.top()->findChildren<QAbstractButton *>())
                if (r->objectName().startsWith(u"action_"))
                    out << r->objectName();
            return out;
        };
        BudgetCard *posted = host.card(7);
        QTest::mousePress(posted, Qt::LeftButton, {}, QPoint(20, 20));
        // The button is held for 700 ms, long enough to count as a long press. The release that
        // follows must not open the quote as a click would.
        QTest::qWait(700);
        QTest::mouseRelease(posted, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        // The quote on the books gets "cancel" where the draft further down gets "delete".
        QCOMPARE(rows(), (QStringList{"action_duplicate", "action_cancel", "action_archive"}));
        QTest::keyClick(host.top(), Qt::Key_Escape);
        QTRY_COMPARE(host.top(), host.screen);

        // The event is built and sent by hand, with a position in the card's coordinates and one
        // on the screen.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), host.card(8)->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(host.card(8), &menu);
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        QCOMPARE(rows(), (QStringList{"action_duplicate", "action_delete", "action_archive"}));
        click(host.top(), QStringLiteral("action_delete"));
        QCOMPARE(host.dialogTitle(), QStringLiteral("Delete this quote?"));
        host.answerDialog(true);
        QTRY_COMPARE(toastText(host.window), QStringLiteral("Quote deleted"));
        QCOMPARE(scripted.count("DELETE", "/api/budgets/8"), 1);
        QCOMPARE(scripted.count("DELETE", "/api/budgets/7"), 0);
        // The second request for the list is the reload after the deletion.
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // A long list shows its first cards before all its quotes are read, the
    // footer counting the whole; another order waits for the whole list and
    // then orders all of it; a bad record past the first ones still fails
    // the load.
    void longListReadsItsRestAside() {
        // More than twice the first read, so a real rest remains to be read after the first cards
        // are shown.
        const int count = int(BudgetsScreen::kFirstRead) * 2 + 5;
        QJsonArray items;
        // Ids and dates both fall, so the server's order is already newest first and "Quote 1"
        // comes last. Sorted by name it has to come first, which can work just when the whole list
        // has been read.
        for (int i = 0; i < count; ++i)
            items.append(listedQuote(count - i, {{"occurredAt", QDate(2026, 3, 1).addDays(-i).toString(Qt::ISODate)}}));
        for (const bool bad : {false, true}) {
            QJsonArray answer = items;
            // Index count - 3 holds the quote with id 3, far behind the first ones read. The first
            // cards can therefore be shown before the unreadable day is met.
            if (bad)
                answer[count - 3] = listedQuote(3, {{"occurredAt", "not a day"}});
            ScriptedList scripted(answer, 2);
            Gallery::Window window(Gallery::kPhone);
            window.show(new QWidget);
            auto *screen = new BudgetsScreen(AppSession::api(), AppSession::session());
            // This test does not use ListHost, because the spy and the connection below have to be
            // in place before the page is pushed and starts to load.
            QSignalSpy loaded(screen, &BudgetsScreen::loaded);
            // Starts at -1, so a signal that never came would not look like an empty list.
            qsizetype firstListed = -1;
            bool readingRest = false, waitsForWhole = false;
            QString footer;
            // Runs in the middle of the load, at the first showing. The values are copied out
            // here, since they have changed by the time the test goes on.
            connect(screen, &BudgetsScreen::shown, screen, [&] {
                firstListed = screen->visible().size();
                readingRest = screen->isReadingRest();
                if (auto *label = screen->findChild<TextLabel *>(QStringLiteral("showMoreCount")))
                    footer = label->text();
                // Asking for another order while the rest is unread has to put the list back to
                // loading: sorting just the first ones would show a wrong beginning.
                screen->setSort(BudgetSort::Name);
                waitsForWhole = screen->listBody()->state() == ListPageBody::State::Loading;
            });
            window.navigator()->push(screen);
            QVERIFY(loaded.wait(10000));
            QCOMPARE(firstListed, BudgetsScreen::kFirstRead);
            QVERIFY(readingRest);
            QVERIFY2(footer.contains(QString::number(count)), qPrintable(footer));
            QVERIFY(waitsForWhole);
            QVERIFY(!screen->isReadingRest());
            // The error replaces the list even though its first cards had already been on view.
            if (bad) {
                QVERIFY(screen->error().has_value());
                QCOMPARE(screen->listBody()->state(), ListPageBody::State::Error);
                continue;
            }
            QVERIFY(!screen->error());
            QCOMPARE(screen->visible().size(), count);
            // "Quote 1" comes first by name, and last from the server.
            QCOMPARE(screen->visible().first().name, QStringLiteral("Quote 1"));
            // The archived count comes from the same answer as the quotes and must survive the
            // reading in two parts.
            QCOMPARE(screen->archivedCount(), 2);
        }
    }

    // A duplicate opens in the builder; left unsaved, the list still reloads
    // (quietly, the cards stay on view) and shows the copy the server made.
    void duplicateJoinsTheList() {
        ScriptedList scripted({listedQuote(7)});
        // The server makes the copy, with the id 9, before the builder opens. It therefore exists
        // even if the builder is left without saving.
        scripted.script.on("POST", "/api/budgets/7/duplicate", ScriptServer::reply(201, compact(listedQuote(9))));
        scripted.script.on("GET", "/api/budgets/9", ScriptServer::reply(200, compact(listedQuote(9))));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("duplicate"));
        QTRY_VERIFY(qobject_cast<BudgetBuilderScreen *>(host.window.navigator()->currentPage()));
        auto *builder = qobject_cast<BudgetBuilderScreen *>(host.window.navigator()->currentPage());
        QTRY_VERIFY(!builder->pageDraft().loading);
        // The next answer includes the copy. It is set before going back, since that is when the
        // list asks again.
        scripted.answer({listedQuote(7), listedQuote(9)}, 0);
        builder->goBack();
        QTRY_COMPARE(host.window.navigator()->currentPage(), host.screen);
        // The reload is quiet: the list does not count as loading while it waits, so the card of
        // quote 7 stays on view.
        QVERIFY(!host.screen->isLoading());
        QTRY_VERIFY(host.card(9));
        QCOMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // A cancel whose answer comes after the list closed says nothing.
    void lateAnswerIsDropped() {
        ScriptedList scripted({listedQuote(7, {{"status", "sent"}})});
        scripted.script.on("POST", "/api/budgets/7/cancel", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content(compact(listedQuote(7, {{"status", "cancelled"}})), "application/json");
        });
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("cancel"));
        host.answerDialog(true);
        // The list is closed while the cancel request is still out, as its answer takes 300 ms.
        host.window.navigator()->finish(host.screen);
        // Twice the delay, so the answer has come by then. It must not produce a toast for a page
        // that no longer exists.
        QTest::qWait(600);
        QCOMPARE(toastText(host.window), QString());
    }

    // The home screen's Quote tile and its "instalments_overdue" alert row
    // open the list once the route is registered.
    void homeOpensTheList() {
        // A local version of call() that has the name call inside this test; it too works in the
        // owner's book.
        auto call = [this](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
        };
        const QJsonArray items{QJsonObject{{"label", "Flores"}, {"kind", "item"}, {"amount", 40}, {"price", 300}, {"quantity", 1}}};
        // The first half was due on a day long past, which is what makes the server report an
        // overdue instalment.
        const QJsonArray shares{QJsonObject{{"percent", 50}, {"dueDate", "2025-03-10"}}, QJsonObject{{"percent", 50}}};
        const qint64 id = call("POST", "/api/budgets",
                               {{"name", "Boda"}, {"serviceLabel", "Boda"}, {"kind", "service"}, {"serviceAmount", 0},
                                {"currency", "PEN"}, {"exchangeRate", 1}, {"occurredAt", "2025-03-05"},
                                {"paymentInstalments", shares}, {"items", items}})
                              .json.value("id")
                              .toInteger();
        QVERIFY(id > 0);
        const QString at = QStringLiteral("/api/budgets/%1").arg(id);
        // The alert needs a quote on the books, and the server gets it there in this order: sent,
        // approved by the customer, recorded.
        QCOMPARE(call("POST", at + "/send").status, 200);
        // The customer's page is reached by a token, which is the last part of the public address.
        const QString token = call("POST", at + "/preview").json.value("publicUrl").toString().section(u'/', -1);
        // The approval is posted as the customer's web form would do it, without the owner's
        // token. The form answers with a redirect, hence 303.
        QCOMPARE(m_server->callRaw("POST", QStringLiteral("/m/quotes/%1/approve").arg(token), "signerName=Ana",
                                   "application/x-www-form-urlencoded").status, 303);
        QCOMPARE(call("POST", at + "/post").status, 200);

        // Registered before the home screen is built, so its tile and its alert have somewhere to
        // lead.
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
        // The alerts arrive in the background, so the first opening of the bell may not list them
        // yet. Up to 20 tries are made, about 150 ms apart.
        for (int attempt = 0; attempt < 20 && !row; ++attempt) {
            QTest::mouseClick(bell, Qt::LeftButton);
            settle(150);
            row = window.navigator()->findChild<QWidget *>(QStringLiteral("alert_instalments_overdue"));
            // Closes what the bell opened before the next try, so that the next press reaches the
            // bell again.
            if (!row && window.navigator()->topRoute() != home)
                window.navigator()->pop();
        }
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BudgetsScreen *>(window.navigator()->currentPage()));
        // cleanup() does not touch the home routes, so this test removes its own.
        HomeRoutes::set(HomeRoutes::Target::Quotes, {});
    }

    // Three instalments with the first paid: a check mark, its day and how;
    // the others their numbers and each a Register payment button.
    void paymentsSheetRows() {
        // The paid total of 100 and the 200 outstanding match the three instalments of 100 with
        // one paid. The two totals at the end are read from these values.
        const Budget b = budgetOf(listedQuote(7, {{"status", "posted"}, {"onBooks", true}, {"paidTotal", 100},
                                                {"outstanding", 200}, {"instalments", instalments(3, 1)}}));
        SheetHost host(b);
        QVERIFY(host.sheet);
        QWidget *first = host.sheet->findChild<QWidget *>(QStringLiteral("instalment0"));
        QVERIFY(first->findChild<QWidget *>(QStringLiteral("instalmentPaidMark")));
        // A paid share offers no button, so it cannot be paid twice from here.
        QVERIFY(!first->findChild<QWidget *>(QStringLiteral("instalmentPay")));
        const QString subtitle = first->findChild<ElidedText *>(QStringLiteral("instalmentSubtitle"))->text();
        QCOMPARE(subtitle, QStringLiteral("Paid %1 · Yape").arg(DateText::date(*b.instalments[0].paidAt)));
        for (int i : {1, 2}) {
            QWidget *row = host.sheet->findChild<QWidget *>(QStringLiteral("instalment%1").arg(i));
            QVERIFY(row->findChild<QWidget *>(QStringLiteral("instalmentNumber")));
            QVERIFY(row->findChild<QWidget *>(QStringLiteral("instalmentPay")));
            // The rows are titled from 1, while their names and the server's positions count from
            // 0.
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
            SheetHost host(budgetOf(listedQuote(7, {{"status", "cancelled"}, {"instalments", instalments(2, 0)}})));
            QVERIFY(host.sheet->findChild<QWidget *>(QStringLiteral("paymentsCancelled")));
            QVERIFY(!host.sheet->findChild<QWidget *>(QStringLiteral("instalmentPay")));
            // Called directly, as there is no button to press. The sheet stays on top, so no
            // dialog was opened.
            host.sheet->pay(0);
            settle();
            QCOMPARE(host.window.navigator()->topRoute(), host.sheet);
        }
        SheetHost host(budgetOf(listedQuote(7, {{"status", "abandoned"}, {"instalments", instalments(2, 0)}})));
        QVERIFY(host.sheet->findChild<QWidget *>(QStringLiteral("paymentsAbandoned")));
        // An abandoned quote can still be paid, so both unpaid shares keep their buttons.
        QCOMPARE(host.sheet->findChildren<QWidget *>(QStringLiteral("instalmentPay")).size(), 2);
    }

    // The dialog's answers: a book without receipts sends only the day and,
    // when typed, how; a Peruvian book the receipt's type, treatment and the
    // document as typed; a factura without an 11-digit RUC stays in the dialog.
    void paymentDialog_data() {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("openType");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QJsonObject>("sent");
        // The book's day: the dialog opens on it.
        const QString today = AppSession::session().today().toString(Qt::ISODate);
        // Without anything typed, the way of payment is left out of the body altogether and not
        // sent as an empty text.
        QTest::newRow("no receipt, nothing typed") << false << "" << "" << QStringList{} << ""
                                                   << QJsonObject{{"paidAt", today}};
        // What is typed in lower case is sent with a capital first letter.
        QTest::newRow("no receipt, how typed") << false << "" << "" << QStringList{"paid:transfer"} << ""
                                               << QJsonObject{{"paidAt", today}, {"paidWith", "Transfer"}};
        // A document of eleven digits opens the dialog on the factura, type "01". Without such a
        // document it opens on the boleta, type "03".
        QTest::newRow("ruc opens on factura")
            << true << "20123456789" << "01" << QStringList{} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "01"}, {"affectation", "10"}, {"customerDoc", "20123456789"}};
        // Ten digits are too few for a factura, so registering is refused. As a boleta the same
        // document is accepted and is sent with its ten digits.
        QTest::newRow("shortened ruc refused, then boleta")
            << true << "20123456789" << "01" << QStringList{"doc:2012345678", "register", "factura", "boleta"}
            << "" << QJsonObject{{"paidAt", today}, {"documentType", "03"}, {"affectation", "10"}, {"customerDoc", "2012345678"}};
        // Without the dashes there are eleven digits, so a factura is possible. The document is
        // sent with its dashes, just without the blanks around it.
        QTest::newRow("dashes sent as typed")
            << true << "" << "03" << QStringList{"doc: 20-123456-789 ", "factura", "exempt"} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "01"}, {"affectation", "20"}, {"customerDoc", "20-123456-789"}};
        // An empty document leaves its key out, which the comparison of whole bodies would
        // otherwise notice.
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
        ScriptedList scripted;
        QJsonObject paid = listedQuote(7, {{"status", "posted"}, {"instalments", instalments(2, 1)}});
        scripted.script.on("POST", "/api/budgets/7/instalments/1/pay",
                           ScriptServer::reply(200, compact({{"budget", paid}})));
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        // Empty either when the dialog has not answered yet or when it was dismissed; done tells
        // the two apart.
        std::optional<InstalmentPayment> answer;
        bool done = false;
        PaymentDialog::ask(base, QStringLiteral("S/100.00"), receipt,
                           document.isEmpty() ? std::nullopt : std::optional<QString>(document),
                           AppSession::session().today(), base, [&](std::optional<InstalmentPayment> a) {
                               answer = a;
                               done = true;
                           });
        auto *dialog = qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        // Without receipts the dialog has no choice of type at all, so type() is looked at just
        // for the other rows.
        QCOMPARE(bool(dialog->findChild<QWidget *>(QStringLiteral("receiptFactura"))), receipt);
        if (receipt)
            QCOMPARE(dialog->type(), openType);
        // The steps are a small script: a prefix up to the colon names a field and the rest is the
        // text for it, while a bare word presses a button.
        for (const QString &step : steps) {
            if (step.startsWith(u"paid:"))
                typeInto(dialog, QStringLiteral("paidWith"), step.mid(5));
            else if (step.startsWith(u"doc:"))
                typeInto(dialog, QStringLiteral("customerDoc"), step.mid(4));
            else if (step == u"register") {
                // This step stands for a refused attempt: the dialog stays open with its message
                // and keeps the type that was chosen.
                click(dialog, QStringLiteral("paymentRegister"));
                QCOMPARE(dialog->error(), QStringLiteral("A factura needs the customer's RUC: 11 digits."));
                QCOMPARE(dialog->type(), QStringLiteral("01"));
            } else if (step == u"factura")
                click(dialog, QStringLiteral("receiptFactura"));
            else if (step == u"boleta") {
                click(dialog, QStringLiteral("receiptBoleta"));
                QCOMPARE(dialog->error(), QString());
                // With too short a document the factura cannot be chosen again once the boleta is
                // selected.
                QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("receiptFactura"))->isEnabled());
            } else if (step == u"exempt")
                click(dialog, QStringLiteral("affectation20"));
        }
        click(dialog, QStringLiteral("paymentRegister"));
        QTRY_VERIFY(done);
        QVERIFY(answer);
        // What the client sends for it.
        auto r = AppSession::await<InstalmentPaid>([&](QObject *ctx, Callback<InstalmentPaid> cb) {
            // The dialog just hands back an answer. Sending that through the client's own call
            // shows what it becomes on the wire.
            return ApiService::instance().quotes().payInstalment(7, 1, *answer, ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        // Compares the whole object, so an extra key fails the test as well as a missing or
        // changed one.
        QCOMPARE(scripted.lastBody("POST", "/api/budgets/7/instalments/1/pay"), sent);
    }

    // The payment's day is the book's: at 03:30 UTC on 11 March it is still
    // 10 March in Lima, wherever the computer is. The picker runs from
    // 1 January three years back to that day and offers no later one.
    void paymentDayBounds() {
        // 03:30 UTC is 22:30 of the day before in Lima, five hours behind. A day taken from UTC
        // would be the 11th.
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(3, 30), Qt::UTC));
        const QDate today(2026, 3, 10);
        SheetHost host(budgetOf(listedQuote(7, {{"status", "posted"}, {"instalments", instalments(2, 0)}})));
        PaymentDialog *dialog = host.openDialog(0);
        QVERIFY(dialog);
        QCOMPARE(dialog->date(), today);
        QCOMPARE(dialog->firstDay(), QDate(2023, 1, 1));
        QCOMPARE(dialog->lastDay(), today);
        // A day after the last one is ignored and the date stays. The same goes for one before the
        // first day below: it is not moved to the nearest allowed day.
        dialog->setDate(today.addDays(1));
        QCOMPARE(dialog->date(), today);
        dialog->setDate(QDate(2022, 12, 31));
        QCOMPARE(dialog->date(), today);
        // The first day itself is allowed.
        dialog->setDate(QDate(2023, 1, 1));
        QCOMPARE(dialog->date(), QDate(2023, 1, 1));
        dialog->pickDate();
        auto *picker = qobject_cast<DatePickerDialog *>(host.window.navigator()->topRoute());
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2023, 1, 1));
        // The calendar gets the same limits as setDate(), so it cannot offer a day that would then
        // be ignored.
        QCOMPARE(picker->calendar()->maximumDate(), today);
    }

    // A new quote is dated the book's day, as the server dates its copies.
    void newQuoteTakesTheBooksDay() {
        // The same moment as in paymentDayBounds: the 11th in UTC and still the 10th in Lima.
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(3, 30), Qt::UTC));
        Host host;
        QCOMPARE(host.screen->pageDraft().date, QDate(2026, 3, 10));
    }

    // A registered payment, then Close, hands back the server's quote; a
    // dismissed sheet hands back nothing; a refusal keeps the sheet as it was.
    void closeAndDismiss() {
        ScriptedList scripted;
        // The state after the payment as the server gives it, with the second share paid. The
        // sheet takes its figures from here and does not add them up itself.
        QJsonObject after = listedQuote(7, {{"status", "posted"}, {"paidTotal", 200}, {"outstanding", 100},
                                          {"instalments", instalments(3, 2)}});
        scripted.script.on("POST", "/api/budgets/7/instalments/1/pay",
                           ScriptServer::reply(200, compact({{"budget", after}})));
        // The third share is refused, so one sheet goes through a success and then a failure.
        scripted.script.on("POST", "/api/budgets/7/instalments/2/pay",
                           ScriptServer::reply(400, R"({"error":"The day cannot be after today"})"));
        const Budget before = budgetOf(listedQuote(7, {{"status", "posted"}, {"paidTotal", 100}, {"outstanding", 200},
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
            // After the refusal the sheet accepts input again, and its total is still the 200 from
            // the payment before.
            QVERIFY(!host.sheet->isBusy());
            QCOMPARE(host.sheet->budget().paidTotal, 200.0);
            click(host.sheet, QStringLiteral("paymentsClose"));
            QTRY_VERIFY(host.result.has_value());
            QVERIFY(host.result->has_value());
            // Closing hands back the quote of the last successful payment, so the page beneath can
            // update without asking the server.
            QCOMPARE((*host.result)->paidTotal, 200.0);
        }
        SheetHost host(before);
        QTest::keyClick(host.sheet, Qt::Key_Escape);
        QTRY_VERIFY(host.result.has_value());
        // Dismissed: the outer value is there, as the sheet has closed, and the inner one is
        // empty.
        QVERIFY(!host.result->has_value());
    }

    // The sum rule is the server's table: the sum line, its colour and "Save for reuse" follow it.
    void sumRule_data() {
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<bool>("addsUp");
        QTest::addColumn<QString>("sumText");
        // The cases come from a shared header, so the panel is held to the same table as the
        // server.
        for (const PlanSumCase &c : planSumCases())
            QTest::newRow(c.name) << c.percents << c.addsUp << c.sumText;
    }
    void sumRule() {
        // init() has just selected the owner's book, so the plan book has to be chosen again
        // before the panel loads its rules.
        api().session().setActiveIssueToTrack(m_book);
        QFETCH(QList<double>, percents);
        QFETCH(bool, addsUp);
        QFETCH(QString, sumText);
        QList<PaymentInstalment> shares;
        for (double p : percents)
            shares << share(p);
        QCOMPARE(planAddsUp(shares), addsUp);
        Hosted h = host(std::nullopt, shares);
        // The line with the sum belongs to the custom split, so that is opened first. It starts
        // from the shares given to the panel.
        clickChip(h.panel, QStringLiteral("planCustom"));
        auto *sum = h.panel->findChild<TextLabel *>(QStringLiteral("planSum"));
        QVERIFY(sum->isVisible());
        // The hint is added when the sum is off, and it is also then that the line turns red and
        // the button is disabled.
        const QString expected =
            QStringLiteral("They add up to %1%").arg(sumText) +
            (addsUp ? QString() : QStringLiteral(" · The instalments must add up to 100% before this can be saved."));
        QCOMPARE(sum->text(), expected);
        QCOMPARE(sum->colorRole(), addsUp ? ColorRole::Income : ColorRole::Danger);
        QCOMPARE(h.panel->findChild<QWidget *>(QStringLiteral("planSaveRule"))->isEnabled(), addsUp);
    }

    // Dates stay with their position across plans and are dropped where the new plan has no share.
    void datesFollowPositions() {
        api().session().setActiveIssueToTrack(m_book);
        Hosted h = host(std::nullopt, {});
        QCOMPARE(chosenChips(h.panel), QStringLiteral("Not set"));
        QVERIFY(!h.panel->findChild<QWidget *>(QStringLiteral("planShare")));
        // Loading the rules is not a change of the plan, so the builder would not see its quote
        // marked as edited.
        QCOMPARE(h.spy->count(), 0);

        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        pickDay(*h.window, h.panel, 0, QDate(2026, 3, 1));
        clickChip(h.panel, QStringLiteral("planFiftyFifty"));
        // The date stays on the first share when the plan goes from one share to two; the new
        // second share has none.
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), std::nullopt}));
        pickDay(*h.window, h.panel, 1, QDate(2026, 6, 1));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), QDate(2026, 6, 1)}));
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1)}));
        clickChip(h.panel, QStringLiteral("planFiftyFifty"));
        // The second date was dropped when the plan had one share, and it does not come back with
        // the second share.
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), std::nullopt}));

        // Every change was reported, the last with the plan's name and shares.
        const QList<QVariant> last = h.spy->last();
        // The signal carries the plan's name as an optional text and then the shares, both read
        // back from the variant by type.
        QCOMPARE(last[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("50-50")));
        QCOMPARE(last[1].value<QList<PaymentInstalment>>(), h.panel->instalments());
        QCOMPARE(h.panel->instalments()[1].note, std::optional<QString>(QStringLiteral("On delivery")));
        QCOMPARE(visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[0]->value(),
                 QStringLiteral("Mar 1, 2026"));
        QCOMPARE(visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[1]->value(), QString());

        // Back to no plan: no shares, no name.
        clickChip(h.panel, QStringLiteral("planNotSet"));
        // Without a plan the name is reported as empty, not as the caption of the chip.
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::nullopt);
        QVERIFY(h.panel->instalments().isEmpty());
    }

    // "Paid in full" is named in the language shown when it was chosen; the other language does not select it.
    void paidInFullFollowsTheLanguage() {
        api().session().setActiveIssueToTrack(m_book);
        // Set before the panel is made and the chip pressed, so the name and the note are stored
        // in Spanish.
        LocaleController::instance().setCode(QStringLiteral("es"));
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("Al contado")));
        QCOMPARE(h.panel->instalments()[0].note, std::optional<QString>(QStringLiteral("A la firma")));
        LocaleController::instance().setCode(QStringLiteral("en"));
        // The chip goes by comparing the stored name with its caption in the current language.
        // After the switch they differ, so none is chosen.
        QCOMPARE(chosenChips(h.panel), QString());
        Hosted reopened = host(QStringLiteral("Al contado"), {share(100)});
        QCOMPARE(chosenChips(reopened.panel), QString());
        // The shares are shown as fixed text although no chip matches: a plan with an unknown name
        // keeps its split and is not opened for editing.
        QCOMPARE(visibleChildren<TextLabel>(reopened.panel, QStringLiteral("planPercentText"))[0]->text(),
                 QStringLiteral("100%"));
    }

    // Custom starts from 50-50 when empty and from the shares otherwise; percents read commas; one share stays.
    void customSplit() {
        api().session().setActiveIssueToTrack(m_book);
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planCustom"));
        QCOMPARE(h.panel->instalments(), (QList<PaymentInstalment>{share(50, QStringLiteral("On signing")),
                                                                   share(50, QStringLiteral("On delivery"))}));
        // A custom split has no name until it is saved as a rule.
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(chosenChips(h.panel), QStringLiteral("Custom"));

        QLineEdit *first = visibleChildren<QLineEdit>(h.panel, QStringLiteral("planPercent"))[0];
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("12,5"));
        // The share is updated with each key, and the text in the field stays as typed, comma
        // included.
        QCOMPARE(h.panel->instalments()[0].percent, 12.5);
        QCOMPARE(first->text(), QStringLiteral("12,5"));
        // 12.5 + 50 = 62.50. The first 23 characters reach up to the separator, so the hint after
        // it is left out of the comparison.
        QCOMPARE(h.panel->findChild<TextLabel *>(QStringLiteral("planSum"))->text().left(23),
                 QStringLiteral("They add up to 62.50% ·"));
        // 12.5 % of the total of 1000 is 125.
        QCOMPARE(visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount"))[0]->text(),
                 QStringLiteral("S/125.00"));
        // Amounts follow the quote's total and currency; the percentages stay.
        h.panel->setTotal(2000, QStringLiteral("USD"));
        QCOMPARE(visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount"))[0]->text(), QStringLiteral("$250.00"));
        first->clear();
        QTest::keyClicks(first, QStringLiteral("ab"));
        // Text that is no number counts as 0 percent, so the plan stops adding up and cannot be
        // saved as a rule.
        QCOMPARE(h.panel->instalments()[0].percent, 0.0);

        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planAddShare")), Qt::LeftButton);
        QCOMPARE(h.panel->instalments().size(), 3);
        // A new share starts with no percentage, no note and no date.
        QCOMPARE(h.panel->instalments()[2], PaymentInstalment{});
        QTest::keyClicks(visibleChildren<TextField>(h.panel, QStringLiteral("planNoteField"))[2]->edit(),
                         QStringLiteral("  Day before  "));
        QCOMPARE(h.panel->instalments()[2].note, std::optional<QString>(QStringLiteral("Day before")));
        QCOMPARE(visibleChildren<QWidget>(h.panel, QStringLiteral("planRemoveShare")).size(), 3);
        QTest::mouseClick(visibleChildren<QAbstractButton>(h.panel, QStringLiteral("planRemoveShare"))[0],
                          Qt::LeftButton);
        QCOMPARE(h.panel->instalments().size(), 2);
        // With the first share removed the others move up, so the note typed for the third is now
        // on the second.
        QCOMPARE(h.panel->instalments()[1].note, std::optional<QString>(QStringLiteral("Day before")));

        // From "Paid in full": the one share, date and all, that cannot be removed.
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        pickDay(*h.window, h.panel, 0, QDate(2026, 2, 2));
        clickChip(h.panel, QStringLiteral("planCustom"));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 2, 2)}));
        // With one share left there is no remove button, and calling removeRow() directly does not
        // remove it either.
        QVERIFY(visibleChildren<QWidget>(h.panel, QStringLiteral("planRemoveShare")).isEmpty());
        h.panel->removeRow(0);
        QCOMPARE(h.panel->instalments().size(), 1);
        // Custom again changes nothing but reports again.
        const int reports = h.spy->count();
        clickChip(h.panel, QStringLiteral("planCustom"));
        // Listeners may get a report without a difference, so a handler of this signal must not
        // assume that something changed.
        QCOMPARE(h.spy->count(), reports + 1);
        QCOMPARE(h.panel->instalments().size(), 1);
    }

    // A rule saved under a name the book has: the server's rule shows once, first and chosen, and names the plan.
    void savingARuleKeepsOneChip() {
        freshBook(QStringLiteral("Reglas del panel"));
        // Two rules exist before the panel opens. The name of the second is the one the test saves
        // under again.
        newRule(ruleBody(QStringLiteral("Señal"), {{40, {}}, {60, {}}}));
        const qint64 existing = newRule(
            ruleBody(QStringLiteral("30-40-30"), {{30, QStringLiteral("On signing")}, {40, {}}, {30, {}}}));
        // These shares match neither rule, so no saved chip is chosen at first.
        Hosted h = host(std::nullopt, {share(20), share(80)});
        QCOMPARE(h.panel->savedTerms().size(), 2);
        QVERIFY(visibleChild<Pill>(h.panel, QStringLiteral("planSaved_1")));
        clickChip(h.panel, QStringLiteral("planCustom"));
        pickDay(*h.window, h.panel, 1, QDate(2026, 5, 5));

        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planSaveRule")), Qt::LeftButton);
        QWidget *dialog = h.window->navigator()->topRoute();
        QCOMPARE(dialog->objectName(), QStringLiteral("ruleName"));
        // A name of blanks does nothing.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("ruleNameInput")), QStringLiteral("   "));
        // With just blanks as the name the dialog closes, no rule is sent, and the panel stays on
        // the custom split.
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ruleNameConfirm")), Qt::LeftButton);
        QTRY_VERIFY(h.window->navigator()->topRoute() != dialog);
        QVERIFY(h.panel->isCustom());

        // Made for the second attempt alone. The first one sent nothing, so it has no outcome to
        // wait for.
        QSignalSpy ended(h.panel.data(), &BudgetPaymentPanel::ruleSaveEnded);
        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planSaveRule")), Qt::LeftButton);
        dialog = h.window->navigator()->topRoute();
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("ruleNameInput")), QStringLiteral(" 30-40-30 "));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ruleNameConfirm")), Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.last()[0].toBool(), true);
        // Still two: the rule that comes back has the id of the existing one and takes its place
        // in the list, and does not join it as a third.
        QCOMPARE(h.panel->savedTerms().size(), 2);
        QCOMPARE(h.panel->savedTerms()[0].id, std::optional<qint64>(existing));
        QCOMPARE(h.panel->savedTerms()[1].label, QStringLiteral("Señal"));
        QCOMPARE(chosenChips(h.panel), QStringLiteral("30-40-30"));
        QCOMPARE(visibleChild<Pill>(h.panel, QStringLiteral("planSaved_0"))->text(), QStringLiteral("30-40-30"));
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("30-40-30")));
        // The shares stay as they were, dates included; the server keeps the split without dates.
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{std::nullopt, QDate(2026, 5, 5)}));
        QCOMPARE(toastText(*h.window), QStringLiteral("Rule saved"));
        const QJsonArray stored = m_server->call("GET", QStringLiteral("/api/payment-terms"), {}, m_owner.token, m_book)
                                      .json.value(QStringLiteral("items"))
                                      .toArray();
        QCOMPARE(stored.size(), 2);

        // Locked: the chosen chip still shows, nothing can be clicked.
        h.panel->setEnabled(false);
        // Disabling the panel keeps the choice visible, which is how a locked quote can still show
        // its plan.
        QCOMPARE(chosenChips(h.panel), QStringLiteral("30-40-30"));
        QVERIFY(!visibleChild<Pill>(h.panel, QStringLiteral("planCustom"))->isEnabled());
        QVERIFY(!visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[0]->isEnabled());
    }

    // A refused rule save shows the failure's own text; the split stays custom.
    void refusedRuleKeepsTheSplit() {
        api().session().setActiveIssueToTrack(m_book);
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planCustom"));
        QSignalSpy ended(h.panel.data(), &BudgetPaymentPanel::ruleSaveEnded);
        // Skips the dialog and gives a name of 120 characters, which the server refuses.
        h.panel->saveRuleAs(QString(120, QLatin1Char('x')));
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.last()[0].toBool(), false);
        QVERIFY(h.panel->isCustom());
        QVERIFY(!toastText(*h.window).isEmpty());
        // The toast has to be there and must not be the one for success. The exact words are the
        // server's and are not fixed here.
        QVERIFY(toastText(*h.window) != QStringLiteral("Rule saved"));
    }
    // The builder's payment section hosts the panel: amounts follow the quote's total, a change marks the
    // quote, the save sends the shares as last reported, and the reopened quote shows its plan.
    void builderCarriesThePlan() {
        freshBook(QStringLiteral("Plan del presupuesto"));
        Gallery::Window window;
        window.show(new QWidget);
        // Made by hand and not through Host, because the spy on the panel's rules has to exist
        // before the page is pushed.
        auto *builder = new BudgetBuilderScreen(api(), api().session(), std::nullopt, QStringLiteral("service"));
        BudgetPaymentPanel *panel = builder->paymentPanel();
        QVERIFY(panel);
        QSignalSpy rules(panel, &BudgetPaymentPanel::savedTermsLoaded);
        window.navigator()->push(builder);
        QVERIFY(rules.wait(10000));
        QVERIFY(visibleChild<QWidget>(builder, QStringLiteral("budgetPaymentPanel")));
        bool titled = false;
        for (TextLabel *l : builder->findChildren<TextLabel *>())
            titled = titled || (l->isVisible() && l->text() == QStringLiteral("Payment"));
        QVERIFY(titled);
        // Sets the texts directly, not key by key. It stands in for the file's type() inside this
        // test and looks for the visible field alone.
        const auto type = [builder](const char *name, const QString &text) {
            QLineEdit *edit = visibleChild<QLineEdit>(builder, QString::fromLatin1(name));
            QVERIFY2(edit, name);
            edit->setText(text);
        };
        type("serviceLabel", QStringLiteral("Serenata"));
        type("itemLabel0", QStringLiteral("Saxofonista"));
        type("itemPrice0", QStringLiteral("400"));
        QVERIFY(builder->isDirty());
        clickChip(panel, QStringLiteral("planFiftyFifty"));
        QCOMPARE(builder->form().paymentTermsLabel, std::optional<QString>(QStringLiteral("50-50")));
        // Half of the 400 typed as the price. Raising the price to 500 below moves the share to
        // 250 without touching the plan.
        QCOMPARE(visibleChildren<TextLabel>(panel, QStringLiteral("planAmount"))[1]->text(), QStringLiteral("S/200.00"));
        type("itemPrice0", QStringLiteral("500"));
        QCOMPARE(visibleChildren<TextLabel>(panel, QStringLiteral("planAmount"))[1]->text(), QStringLiteral("S/250.00"));
        pickDay(window, panel, 1, QDate(2026, 7, 1));
        // The form has to hold the same shares as the panel, dates included, since the save takes
        // them from the form.
        QCOMPARE(builder->form().paymentInstalments, panel->instalments());

        QSignalSpy saved(builder, &BudgetBuilderScreen::saveFinished);
        builder->save(true);
        QVERIFY(saved.wait(10000));
        QVERIFY(saved.first().first().toBool());
        const qint64 id = *builder->id();
        // Read with the plan book's id. The helper stored() would look in the owner's book and not
        // find the quote.
        const Budget stored = read<Budget>(
            m_server->call("GET", QStringLiteral("/api/budgets/%1").arg(id), {}, m_owner.token, m_book).body);
        QCOMPARE(stored.paymentTermsLabel, std::optional<QString>(QStringLiteral("50-50")));
        QCOMPARE(stored.paymentInstalments.size(), 2);
        QCOMPARE(stored.paymentInstalments[0].note, std::optional<QString>(QStringLiteral("On signing")));
        QCOMPARE(stored.paymentInstalments[1].dueDate->date(), QDate(2026, 7, 1));

        // A second builder is pushed over the first and loads the quote from the server, so its
        // plan can come from nowhere else.
        auto *reopened = new BudgetBuilderScreen(api(), api().session(), id, QStringLiteral("service"));
        QSignalSpy loaded(reopened, &BudgetBuilderScreen::loadFinished);
        window.navigator()->push(reopened);
        QVERIFY(loaded.wait(10000));
        QVERIFY(reopened->paymentPanel());
        QCOMPARE(chosenChips(reopened->paymentPanel()), QStringLiteral("50-50"));
        QCOMPARE(dueDates(reopened->paymentPanel()->instalments()),
                 (QList<std::optional<QDate>>{std::nullopt, QDate(2026, 7, 1)}));
        QCOMPARE(visibleChildren<TextLabel>(reopened->paymentPanel(), QStringLiteral("planAmount"))[0]->text(),
                 QStringLiteral("S/250.00"));
        // Giving the loaded plan to the panel must not mark the quote as edited.
        QVERIFY(!reopened->isDirty());
    }

    // The builder at the keyboard: "Add item" hands it to the new line's concept, the customer picker opens on its
    // search, and "Save for reuse" leaves the page where it was with the keyboard on the plan, not on the name.
    void builderKeepsTheKeyboard() {
        freshBook(QStringLiteral("Teclado del presupuesto"));
        // Wide but not tall, so the page has to scroll to reach the payment section. The scroll
        // position is checked further down.
        Gallery::Window window(QSize(1200, 800));
        window.show(new QWidget);
        auto *builder = new BudgetBuilderScreen(api(), api().session(), std::nullopt, QStringLiteral("service"));
        BudgetPaymentPanel *panel = builder->paymentPanel();
        QSignalSpy rules(panel, &BudgetPaymentPanel::savedTermsLoaded);
        window.navigator()->push(builder);
        QVERIFY(rules.wait(10000));
        settle();

        QTest::mouseClick(visibleChild<QAbstractButton>(builder, QStringLiteral("addItem")), Qt::LeftButton);
        settle();
        // The quote starts with item 0, so the added line has index 1.
        QLineEdit *conceptEdit = edit(builder, QStringLiteral("itemLabel1"));
        QVERIFY(conceptEdit);
        QCOMPARE(QApplication::focusWidget(), conceptEdit);
        // An empty visible region would mean that the field has the keyboard but is scrolled out
        // of sight.
        QVERIFY(!conceptEdit->visibleRegion().isEmpty());

        // Typed through, the line shows its margin; the ring of its history button is whole and clear of that text.
        QTest::keyClicks(conceptEdit, QStringLiteral("Sillas"));
        // Tab goes from the concept to the cost and then to the price. With 10 and 15 typed, the
        // line earns 5.00.
        QTest::keyClick(conceptEdit, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15"));
        auto *reuse = visibleChild<QAbstractButton>(builder, QStringLiteral("itemReuse1"));
        // The reason matters: the ring is for focus that came by keyboard, so the button is told
        // that it came with Tab.
        reuse->setFocus(Qt::TabFocusReason);
        settle();
        FocusRing *ring = FocusRing::current();
        QVERIFY(ring);
        QCOMPARE(ring->target(), reuse);
        auto *margin = reuse->parentWidget()->findChild<TextLabel *>();
        QVERIFY(margin->text().contains(QStringLiteral("5.00")));
        // A ring larger than its parent would be clipped, so its whole rectangle has to lie within
        // it.
        QVERIFY2(ring->parentWidget()->rect().contains(ring->geometry()), "the ring is cut by the line's footer");
        // The ring's rectangle is extended to the left by kSpace4, so touching the text counts as
        // a failure too, not just covering it.
        QVERIFY2(!ring->geometry().adjusted(-Metrics::kSpace4, 0, 0, 0).intersects(margin->geometry()),
                 "the ring sits on the margin text");

        QTest::mouseClick(visibleChild<QAbstractButton>(builder, QStringLiteral("pickCustomer")), Qt::LeftButton);
        settle();
        QWidget *picker = window.navigator()->topRoute();
        QCOMPARE(picker->objectName(), QStringLiteral("customerPickerSheet"));
        QCOMPARE(QApplication::focusWidget(), picker->findChild<SearchSortBar *>(QStringLiteral("pickerSearch"))->edit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(window.navigator()->topRoute(), builder);

        clickChip(panel, QStringLiteral("planFiftyFifty"));
        // Starting from 50-50 gives a split that adds up, so the button for saving a rule is
        // enabled.
        clickChip(panel, QStringLiteral("planCustom"));
        auto *saveRule = visibleChild<QAbstractButton>(panel, QStringLiteral("planSaveRule"));
        QScrollBar *bar = builder->scrollArea()->verticalScrollBar();
        builder->scrollArea()->ensureWidgetVisible(saveRule);
        // The position before the dialog, to compare with afterwards. It has to be above 0,
        // otherwise a jump to the top would go unnoticed.
        const int at = bar->value();
        QVERIFY(at > 0);
        saveRule->setFocus(Qt::TabFocusReason);
        QTest::keyClick(saveRule, Qt::Key_Space);
        QCOMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("ruleName"));
        settle();
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ruleNameInput"));
        QSignalSpy ended(panel, &BudgetPaymentPanel::ruleSaveEnded);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mitades"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(window.navigator()->topRoute(), builder);
        QVERIFY(ended.wait(10000));
        QVERIFY(ended.last()[0].toBool());
        settle();
        // The button that was pressed goes with the custom view, so the keyboard moves to the chip
        // of the rule just saved. The first saved chip is the new one.
        QCOMPARE(QApplication::focusWidget(), visibleChild<Pill>(panel, QStringLiteral("planSaved_0")));
        // The plan changes its height when the custom fields go, so a small shift is allowed: the
        // height of the button plus one gap.
        QVERIFY2(qAbs(bar->value() - at) <= saveRule->height() + Metrics::kSpace16,
                 qPrintable(QStringLiteral("%1 -> %2").arg(at).arg(bar->value())));
    }

    // The rules screen: the empty view, each rule's summary, and a failed reload that wins over the list.
    void rulesScreenViews() {
        freshBook(QStringLiteral("Reglas de la pantalla"));
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new PaymentTermsScreen(api());
        // Counts the loads. Each reload below is followed by a wait, so the rows are read after
        // the answer.
        QSignalSpy loaded(screen, &PaymentTermsScreen::loaded);
        window.navigator()->push(screen);
        QVERIFY(loaded.wait(10000));
        QVERIFY(screen->findChild<EmptyState *>(QStringLiteral("paymentTermsEmpty"))->isVisible());

        newRule(ruleBody(QStringLiteral("30-40-30"),
                         {{30, QStringLiteral("On signing")}, {40, {}}, {30, QStringLiteral("On delivery")}}));
        newRule(ruleBody(QStringLiteral("Mitad y algo"), {{12.5, {}}, {87.5, {}}}));
        screen->load();
        QVERIFY(loaded.wait(10000));
        QStringList summaries;
        for (ElidedText *t : visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")))
            summaries << t->text();
        // Whole percentages have no decimals, others have two. A share without a note shows its
        // number alone, and the rules come in the order they were stored.
        QCOMPARE(summaries, (QStringList{QStringLiteral("30% On signing  ·  40%  ·  30% On delivery"),
                                         QStringLiteral("12.50%  ·  87.50%")}));

        // A book the user is not in: the error view replaces the rules until a retry succeeds.
        api().session().setActiveIssueToTrack(m_book + 100000);
        // The reload fails because the user has no access to that book. The rows from before must
        // go and not stand next to the error.
        screen->load();
        QVERIFY(loaded.wait(10000));
        auto *error = screen->findChild<ErrorState *>(QStringLiteral("paymentTermsError"));
        QVERIFY(error->isVisible());
        QVERIFY(!error->message().isEmpty());
        QVERIFY(visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")).isEmpty());
        // The proper book is set again before Retry is pressed, so the same screen recovers.
        api().session().setActiveIssueToTrack(m_book);
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!error->isVisible());
        QCOMPARE(visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")).size(), 2);
    }

    // The rule sheet saves only a named split that adds up; a save and a delete reload the list.
    void ruleSheetSavesAndDeletes() {
        freshBook(QStringLiteral("Reglas del sheet"));
        const qint64 id = newRule(ruleBody(QStringLiteral("Mitades"), {{50, QStringLiteral("On signing")}, {50, {}}}));
        // A second rule that is not touched until the end. It shows that the deletion takes out
        // just the one chosen.
        newRule(ruleBody(QStringLiteral("Al contado"), {{100, {}}}));
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new PaymentTermsScreen(api());
        QSignalSpy loaded(screen, &PaymentTermsScreen::loaded);
        window.navigator()->push(screen);
        QVERIFY(loaded.wait(10000));
        QTest::mouseClick(visibleChild<QWidget>(screen, QStringLiteral("term_%1").arg(id)), Qt::LeftButton);
        auto *sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        auto *save = sheet->findChild<QAbstractButton *>(QStringLiteral("saveTerm"));
        auto *sentence = sheet->findChild<QWidget *>(QStringLiteral("termSentence"));
        // An unchanged rule can be saved at once; the sentence about the sum appears when it is
        // off.
        QVERIFY(save->isEnabled());
        QVERIFY(!sentence->isVisible());

        QLineEdit *name = sheet->findChild<QLineEdit *>(QStringLiteral("termName"));
        name->setText(QStringLiteral("   "));
        // A name of blanks is no name, even though the shares still add up.
        QVERIFY(!save->isEnabled());
        name->setText(QStringLiteral("50-40-10"));
        QList<QLineEdit *> percents = visibleChildren<QLineEdit>(sheet, QStringLiteral("termPercent"));
        percents[1]->setText(QStringLiteral("40"));
        // 50 + 40 = 90, so saving is off although the name is now valid.
        QVERIFY(!save->isEnabled());
        QVERIFY(sentence->isVisible());
        QCOMPARE(sheet->findChild<TextLabel *>(QStringLiteral("termSum"))->colorRole(), ColorRole::Danger);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("termAddShare")), Qt::LeftButton);
        // Read again, since the added share has brought a third field that the earlier list does
        // not contain.
        percents = visibleChildren<QLineEdit>(sheet, QStringLiteral("termPercent"));
        QCOMPARE(percents.size(), 3);
        percents[2]->setText(QStringLiteral("letters"));
        QCOMPARE(sheet->rows()[2].percent, 0.0);
        percents[2]->setText(QStringLiteral("9,5"));
        // A comma is read as a decimal point. 50 + 40 + 9.5 = 99.5 is not enough, and 10 in the
        // last field makes 100.
        QCOMPARE(sheet->rows()[2].percent, 9.5);
        QVERIFY(!save->isEnabled());
        percents[2]->setText(QStringLiteral("10"));
        QVERIFY(save->isEnabled());
        QCOMPARE(sheet->findChild<TextLabel *>(QStringLiteral("termSum"))->text(), QStringLiteral("They add up to 100%"));
        QCOMPARE(visibleChildren<QWidget>(sheet, QStringLiteral("termRemoveShare")).size(), 3);

        // Enter in the name saves, as the button does.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(loaded.wait(10000));
        QTRY_COMPARE(toastText(window), QStringLiteral("Rule saved"));
        QCOMPARE(screen->terms()->size(), 2);
        const PaymentTerm saved = screen->terms()->at(0);
        QCOMPARE(saved.label, QStringLiteral("50-40-10"));
        QCOMPARE(saved.instalments.size(), 3);
        // The note was not touched in the sheet and has to come through the save along with the
        // changed percentages.
        QCOMPARE(saved.instalments[0].note, std::optional<QString>(QStringLiteral("On signing")));

        // Delete: Cancel keeps the rule, Delete removes it and the list reloads.
        screen->edit(saved);
        sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTerm")), Qt::LeftButton);
        QWidget *ask = window.navigator()->topRoute();
        QVERIFY(ask != sheet);
        // Closing the question without an answer counts as Cancel: the sheet is on top again and
        // is not busy.
        window.navigator()->pop();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QVERIFY(!sheet->isSaving());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTerm")), Qt::LeftButton);
        ask = window.navigator()->topRoute();
        QAbstractButton *yes = nullptr;
        // The button is found by its caption. A pointer that stays null fails the check below and
        // is not clicked.
        for (QAbstractButton *b : ask->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Delete"))
                yes = b;
        QVERIFY(yes);
        QTest::mouseClick(yes, Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QTRY_COMPARE(toastText(window), QStringLiteral("Rule deleted"));
        QCOMPARE(screen->terms()->size(), 1);
        QCOMPARE(screen->terms()->at(0).label, QStringLiteral("Al contado"));

        // A single share offers no remove button; a refused save keeps the sheet open with its input.
        screen->edit(screen->terms()->at(0));
        sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QVERIFY(visibleChildren<QWidget>(sheet, QStringLiteral("termRemoveShare")).isEmpty());
        // Too long a name for the server. The sheet lets it through, so the refusal comes with the
        // answer.
        sheet->findChild<QLineEdit *>(QStringLiteral("termName"))->setText(QString(120, QLatin1Char('x')));
        QSignalSpy failed(sheet, &EditPaymentTermSheet::failed);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("saveTerm")), Qt::LeftButton);
        QVERIFY(failed.wait(10000));
        // The sheet stays open with what was typed and can be used again, so the name can be
        // shortened.
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QVERIFY(!sheet->isSaving());
        QVERIFY(!toastText(window).isEmpty());
    }

    // The catalogue asks for 80, waits for the typing to stop, and applies only the newest query's answer.
    void catalogueSearchIsDebounced() {
        ScriptServer script;
        script.on("GET", "/api/budget-templates", [](const httplib::Request &rq, httplib::Response &rp) {
            const std::string q = rq.has_param("q") ? rq.get_param_value("q") : std::string();
            // The older query answers last.
            if (q == "old")
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
            rp.set_content(R"({"items":[{"id":1,"label":")" + (q.empty() ? std::string("Todo") : q) + R"(","amount":5}]})",
                           "application/json");
        });
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        // The guard also runs when a failed check returns early. It is declared after the server,
        // so the client has its old address back before the server is destroyed.
        auto restore = qScopeGuard([before] { config::setBackendBaseUrlForTests(before); });

        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        // Both spies are made before the page is pushed. The start and the end of a fetch are
        // counted separately, since a search held back by the pause would have neither.
        QSignalSpy started(screen, &BudgetCatalogScreen::fetchStarted);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.last().param("limit"), QStringLiteral("80"));
        QCOMPARE(script.last().param("kind"), QStringLiteral("expense"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("Todo")});

        // A letter typed and taken back, or only blanks: nothing goes out.
        QLineEdit *field = screen->findChild<SearchSortBar *>(QStringLiteral("catalogSearch"))->edit();
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("   "));
        // 500 ms is enough for a pause in the typing to end. The opening fetch is not in started,
        // so the count is still 0.
        QTest::qWait(500);
        QCOMPARE(started.count(), 0);
        QCOMPARE(script.count(), 1);

        // Two overlapping searches: the newer answer stays.
        field->clear();
        screen->search(QStringLiteral("old"));
        screen->search(QStringLiteral("new"));
        // Three requests in all: the opening one and the two searches. Both of these really go
        // out; it is the answer that is sorted out later.
        QTRY_COMPARE_WITH_TIMEOUT(script.count(), 3, 5000);
        // Longer than the 700 ms the older answer is held back, so it has arrived by now and was
        // ignored.
        QTest::qWait(1000);
        QCOMPARE(screen->lastQuery(), QStringLiteral("new"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("new")});
    }

    // Tiles in two columns on a wide window, the three orders, and the empty lines.
    void catalogueOrdersAndViews() {
        freshBook(QStringLiteral("Plantillas"));
        Gallery::Window window(QSize(900, 700));
        window.show(new QWidget);
        auto *empty = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy emptyEnded(empty, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(empty);
        QVERIFY(emptyEnded.wait(10000));
        // This text is for a catalogue without templates. A search without a result has a
        // different one, checked at the end.
        QCOMPARE(empty->findChild<EmptyState *>(QStringLiteral("catalogEmpty"))->title(),
                 QStringLiteral("No expenses recorded yet"));
        window.navigator()->pop();

        // Seven names with one in lower case. By name "taxi" has to stand between "Mozo" and
        // "Vajilla", so case must not count.
        teachExpenses({{QStringLiteral("taxi"), 25},
                       {QStringLiteral("Hielo"), 10},
                       {QStringLiteral("Bocaditos"), 80},
                       {QStringLiteral("Mozo"), 60},
                       {QStringLiteral("Alquiler de sillas"), 150},
                       {QStringLiteral("Flores"), 45},
                       {QStringLiteral("Vajilla"), 30}});
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        QCOMPARE(screen->columns(), 2);
        QCOMPARE(shownLabels(screen),
                 (QStringList{QStringLiteral("Alquiler de sillas"), QStringLiteral("Bocaditos"),
                              QStringLiteral("Flores"), QStringLiteral("Hielo"), QStringLiteral("Mozo"),
                              QStringLiteral("taxi"), QStringLiteral("Vajilla")}));
        // Seven tiles make four rows, the last with one tile.
        QTRY_COMPARE(tileRows(screen), 4);
        screen->setSort(BudgetCatalogScreen::Sort::PriceHigh);
        QCOMPARE(shownLabels(screen).first(), QStringLiteral("Alquiler de sillas"));
        QCOMPARE(shownLabels(screen).last(), QStringLiteral("Hielo"));
        screen->setSort(BudgetCatalogScreen::Sort::PriceLow);
        QCOMPARE(shownLabels(screen).first(), QStringLiteral("Hielo"));
        // Resizing the window takes the layout below the width for two columns, so the seven tiles
        // then make seven rows.
        window.frame()->window()->resize(500, 700);
        QTRY_COMPARE(screen->columns(), 1);
        QTRY_COMPARE(tileRows(screen), 7);

        QTest::keyClicks(screen->findChild<SearchSortBar *>(QStringLiteral("catalogSearch"))->edit(),
                         QStringLiteral("zzz"));
        QVERIFY(ended.wait(10000));
        auto *noMatch = screen->findChild<EmptyState *>(QStringLiteral("catalogEmpty"));
        QCOMPARE(noMatch->title(), QStringLiteral("No products match"));
        QVERIFY(noMatch->isVisible());
    }

    // The sheet: a price read with a comma, Save kept off by a bad name or price, a photo stored at once, delete asked first.
    void templateSheetEdits() {
        freshBook(QStringLiteral("Plantilla editada"));
        teachExpenses({{QStringLiteral("Hielo"), 10}, {QStringLiteral("Taxi"), 25}});
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        // Counted to show further down that a save leads to exactly one new fetch.
        QSignalSpy started(screen, &BudgetCatalogScreen::fetchStarted);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        const ServiceSuggestion ice = screen->ordered().first();
        QTest::mouseClick(visibleChild<QWidget>(screen, QStringLiteral("template_%1").arg(*ice.id)), Qt::LeftButton);
        auto *sheet = qobject_cast<EditTemplateSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        QLineEdit *name = sheet->findChild<QLineEdit *>(QStringLiteral("templateName"));
        QLineEdit *price = sheet->findChild<QLineEdit *>(QStringLiteral("templatePrice"));
        auto *save = sheet->findChild<QAbstractButton *>(QStringLiteral("saveTemplate"));
        QCOMPARE(price->text(), QStringLiteral("10.00"));
        // A price of 0, no price, and a text with two separators are all refused. The last is not
        // read as 1200.50.
        for (const QString &bad : {QStringLiteral("0"), QString(), QStringLiteral("1,200.50")}) {
            price->setText(bad);
            QVERIFY2(!save->isEnabled(), qPrintable(bad));
        }
        price->setText(QStringLiteral("12,5"));
        QCOMPARE(sheet->parsedPrice(), 12.5);
        // The price is valid at this point, so it is the blank name alone that turns the button
        // off.
        name->setText(QStringLiteral("  "));
        QVERIFY(!save->isEnabled());
        name->setText(QStringLiteral("Hielo en bolsa"));
        QVERIFY(save->isEnabled());

        // The photo goes up and comes off at once, before and without Save.
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("p.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(png));
        QSignalSpy photo(sheet, &EditTemplateSheet::photoDone);
        // The upload starts with this call, so the sheet is busy at once and the test waits for
        // photoDone.
        sheet->usePhoto(png);
        QVERIFY(sheet->isPhotoBusy());
        QVERIFY(photo.wait(10000));
        QVERIFY(sheet->imageUrl());
        // The preview shows the picture as the server has it, not the local file that was chosen.
        QCOMPARE(sheet->findChild<CatalogPhotoField *>(QStringLiteral("templatePhoto"))->preview(),
                 CatalogPhotoField::Preview::Server);
        // The server already has the picture although Save was not pressed. The check after
        // removePhoto() shows the same for taking it off.
        QVERIFY(serverExpense(*ice.id).imageUrl);
        sheet->removePhoto();
        QVERIFY(photo.wait(10000));
        QVERIFY(!sheet->imageUrl());
        QVERIFY(!serverExpense(*ice.id).imageUrl);
        // Uploaded once more, so there is a picture that the save has to leave in place.
        sheet->usePhoto(png);
        QVERIFY(photo.wait(10000));

        // Saving closes the sheet and fetches the same query again, with the spinner.
        const int fetches = started.count();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(started.count(), fetches + 1);
        QTRY_COMPARE(toastText(window), QStringLiteral("Saved"));
        QCOMPARE(shownLabels(screen), (QStringList{QStringLiteral("Hielo en bolsa"), QStringLiteral("Taxi")}));
        const ServiceSuggestion stored = serverExpense(*ice.id);
        QCOMPARE(stored.amount, 12.5);
        // The save sends the name and the price and must not drop the picture that was stored
        // before it.
        QVERIFY(stored.imageUrl);

        // Delete asks with the name; Cancel keeps it, Delete removes it.
        screen->edit(screen->ordered().first());
        sheet = qobject_cast<EditTemplateSheet *>(window.navigator()->topRoute());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTemplate")), Qt::LeftButton);
        QWidget *ask = window.navigator()->topRoute();
        bool titled = false;
        for (QLabel *l : ask->findChildren<QLabel *>())
            titled = titled || l->text() == QStringLiteral("Hielo en bolsa");
        QVERIFY(titled);
        // Closing the question keeps the template and returns to the sheet, from which the
        // deletion is asked for again.
        window.navigator()->pop();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTemplate")), Qt::LeftButton);
        ask = window.navigator()->topRoute();
        // The button is found by its caption among those of the question, not those of the sheet
        // beneath.
        for (QAbstractButton *b : ask->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Delete"))
                QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QTRY_COMPARE(toastText(window), QStringLiteral("Removed from catalog"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("Taxi")});
    }
};

// Makes the main function with a QApplication, which the widgets need. The include after it brings
// in the generated meta-object code, since the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(QuotesTest)
#include "tst_quotes.moc"
