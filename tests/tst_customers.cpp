// The customers screen, the customer editor and the customer picker against
// the stand-in server (and, where the exact request matters, a scripted one):
// searching, sorting, columns, deleting, the editor's request bodies and
// rules, the exemption's dates and certificate, and picking.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/leave_question.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/snack_bars.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "l10n/locale_controller.h"
#include "screens/customers/customers_screen.h"
#include "screens/ledger/home_screen.h"
#include "screens/quotes/budget_builder_screen.h"
#include "shell/customer_editor.h"
#include "shell/customer_picker_sheet.h"
#include "shell/sale_customer_sheet.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/customer_row.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// Pause in milliseconds given to the screen and the picker through setDebounceMs. Tests that
// expect no request wait four times as long, 160 ms, so a wrongly started search would have gone
// out before they count.
constexpr int kShortDebounce = 40;

// Any visible label of root that shows exactly text.
bool showsText(const QWidget *root, const QString &text) {
    // findChildren searches the whole tree below root, hidden labels included, hence the
    // visibility test. isVisibleTo(root) asks whether the label would show if root did, so a label
    // on a hidden branch does not count. The match is on the full text, so a negated check also
    // passes when the wording differs by a single character.
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return false;
}

// A missing line edit gives a text such as "(no customerPhone)" instead of a null dereference, so
// the comparison in the test fails with the name of the field it could not find.
QString placeholderOf(const QWidget *root, const char *name) {
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    return edit ? edit->placeholderText() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// The field's object name is the line edit's with "Field" added: "customerRuc" leads to
// "customerRucField", and the label is the first TextLabel inside it. An unknown field gives a
// null string.
QString fieldLabel(const QWidget *root, const char *fieldName) {
    auto *field = root->findChild<TextField *>(QString::fromLatin1(fieldName) + QStringLiteral("Field"));
    return field ? field->findChild<TextLabel *>()->text() : QString();
}

// Replaces the field's text by real key events, so slots that react to user edits run, which
// setText would not trigger for textEdited. A failed QVERIFY2 here returns from this helper alone:
// the test is marked failed, but its remaining lines still run.
void type(QWidget *root, const char *name, const QString &text) {
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Both the POST and the PUT of the scripted server answer with this one, and its id matches the
// "/api/customers/7" path used by the tests that edit.
const char *kCustomerAnswer = R"({"id":7,"name":"Ana","isCompany":false,"isCustomer":true})";

// How often a widget came into view (a loud reload shows the spinner).
struct ShowCounter : QObject {
    int shown = 0;
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    // Hide and show are counted from the event stream, so a spinner that came and went between two
    // checks is still noticed; looking at isVisible() afterwards would miss it.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show)
            ++shown;
        // Returning false lets the event go on to the widget, which behaves as if nobody were
        // watching.
        return false;
    }
};

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    // Create this before any Host or editor: a Host loads in its constructor, and that first
    // request has to reach the script. As a local declared earlier it is also destroyed later, so
    // the screen is gone before the address changes back.
    ScriptServer script;
    QString before;
    Scripted() : before(config::backendBaseUrl()) {
        // The same single row comes back for every search text, so tests on this server judge
        // searching by the requests sent and not by the rows shown.
        script.on("GET", "/api/customers",
                  ScriptServer::reply(200, R"({"items":[{"id":7,"name":"Ana","dni":"44556677"}]})"));
        script.on("POST", "/api/customers", ScriptServer::reply(201, kCustomerAnswer));
        script.on("PUT", "/api/customers/7", ScriptServer::reply(200, kCustomerAnswer));
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // The address is restored in the destructor's body, which runs before the members are
    // destroyed, so the client is never left pointing at a script server that is already gone.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // Saves, deletions and certificate calls also land in seen(), so this filter keeps them out of
    // the count of searches. The result is a copy taken at the time of the call; polling macros
    // have to call it again for each try.
    QList<ScriptServer::Seen> lists() const {
        QList<ScriptServer::Seen> out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == "GET" && s.path == "/api/customers")
                out.append(s);
        return out;
    }
};

// The customers screen over a blank page, in a window of the given size.
CustomersScreen *quickCustomers() {
    // The short pause is set before the screen goes into its window, so no search can start with
    // the ordinary one.
    auto *screen = new CustomersScreen(AppSession::api(), AppSession::session());
    screen->setDebounceMs(kShortDebounce);
    return screen;
}

struct Host : ScreenHost<CustomersScreen> {
    // The constructor returns after the first load is over. A QSignalSpy made after it therefore
    // counts later loads alone, and a test expecting one reload can compare with 1. The phone size
    // gives a single column.
    explicit Host(QSize size = Gallery::kPhone) : ScreenHost(quickCustomers(), size) { waitLoaded(); }
    // findChildren returns rows in the order of the object tree, which says nothing about where
    // they appear, and includes hidden ones. Visible rows are therefore collected first and then
    // sorted by position.
    QList<CustomerRow *> cards() const {
        QList<CustomerRow *> out;
        for (CustomerRow *row : screen->findChildren<CustomerRow *>())
            if (row->isVisibleTo(screen))
                out.append(row);
        // In reading order: rows top to bottom, cards left to right.
        std::sort(out.begin(), out.end(), [this](CustomerRow *a, CustomerRow *b) {
            // Positions are taken in the screen's coordinates, because pos() is relative to each
            // row's own parent. With cards at (0,0), (300,0) and (0,90), comparing y first and x
            // second yields exactly that order.
            const QPoint pa = a->mapTo(screen, QPoint()), pb = b->mapTo(screen, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return out;
    }
    QStringList names() const {
        QStringList out;
        for (CustomerRow *row : cards())
            out << row->customer().name;
        return out;
    }
    // Typing over a selection replaces the old search. An empty text has no keys to send, so
    // Backspace deletes the selected text instead, which the screen sees as an ordinary edit.
    void search(const QString &text) {
        auto *edit = screen->findChild<SearchSortBar *>(QStringLiteral("customerSearch"))->edit();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
};

} // namespace

// One server and one signed-in account serve the whole run, while init() empties the books and
// resets the active book and language before each test. Tests either arrange data on that server
// with addCustomer and drive the app, or put a Scripted in between to examine requests and force
// failures.
class CustomersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The account used by the app and by the direct server calls alike. Its own first book is the
    // Peruvian one that tests get unless they switch.
    ServerFixture::Account m_owner;
    // Set up in initTestCase with country US and sales tax on for Texas. Tests of the exemption
    // fields switch to it, because those keys are sent for this book and not for the Peruvian one.
    qint64 m_usBook = 0;
    qint64 m_otherBook = 0; // a country with no labels of its own

    // Writes to the server directly, behind the app's back, so an open screen shows the customer
    // only after a reload. A book of 0 means the owner's first book. If the answer carries no id,
    // the result is 0.
    qint64 addCustomer(const QJsonObject &body, qint64 book = 0) {
        const auto a = m_server->call("POST", QStringLiteral("/api/customers"), body, m_owner.token,
                                      book ? book : m_owner.bookId);
        return a.json.value(QStringLiteral("id")).toInteger();
    }
    // Looks the customer up in the book's full list of up to 500 and gives an empty object when it
    // is not there. That makes isEmpty() the check that a deletion really reached the server.
    QJsonObject serverCustomer(qint64 id, qint64 book) {
        const auto a = m_server->call("GET", QStringLiteral("/api/customers?all=1&limit=500"), {}, m_owner.token, book);
        for (const QJsonValue &v : a.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject();
        return {};
    }
    // Deletes one by one whatever the list returns, up to 500 customers, which is far above the 55
    // that the largest test adds.
    void clearBook(qint64 book) {
        const auto a = m_server->call("GET", QStringLiteral("/api/customers?all=1&limit=500"), {}, m_owner.token, book);
        for (const QJsonValue &v : a.json.value(QStringLiteral("items")).toArray())
            m_server->call("DELETE",
                           QStringLiteral("/api/customers/%1").arg(v.toObject().value(QStringLiteral("id")).toInteger()),
                           {}, m_owner.token, book);
    }
    // Changes the session's active book for the whole process. The tests call it before they build
    // a screen or an editor, so labels and fields are drawn for the right book; init() switches
    // back.
    static void useBook(qint64 book) { ApiService::instance().session().setActiveIssueToTrack(book); }
    // A customer as the stand-in answers it for the app.
    Customer fetched(qint64 id, qint64 book) {
        // The JSON object is written out as text and parsed again, since Customer::fromJson reads
        // from the app's own JsonDocument. Both locals stay alive until the customer has been
        // built.
        const QByteArray json = QJsonDocument(serverCustomer(id, book)).toJson();
        const JsonDocument doc = JsonDocument::parse(json);
        return Customer::fromJson(JsonReader(doc.root()));
    }
    // The editor as a sheet over a blank page; done records what it closed with.
    CustomerEditor *openEditor(Gallery::Window &window, const std::optional<Customer> &customer,
                               std::optional<std::optional<Customer>> *closedWith = nullptr) {
        // The blank page gives the sheet something to lie on, so popping the editor leaves a page
        // below it.
        auto *base = new QWidget;
        window.show(base);
        CustomerEditor::edit(AppSession::api(), AppSession::session(), base, customer, base,
                             [closedWith](std::optional<Customer> saved) {
                                 // The nested optional separates three outcomes. Outer empty: the
                                 // editor has not closed. Outer set with inner empty: it closed
                                 // without a customer. Both set: it closed with the saved
                                 // customer. Checking the outer one alone does not prove a save.
                                 if (closedWith)
                                     *closedWith = saved;
                             });
        letLayoutsRun();
        // Gives null when the route on top is not an editor, so tests can verify the pointer
        // before using it.
        return qobject_cast<CustomerEditor *>(window.navigator()->topRoute());
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Bodega"));
        m_usBook = m_server->createBook(m_owner.token, QStringLiteral("Cafe"), QStringLiteral("USD"));
        // The last argument says which book the change applies to; without the matching id the
        // country would not land on the new book.
        m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                       {{"country", "US"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}}, m_owner.token, m_usBook);
        m_otherBook = m_server->createBook(m_owner.token, QStringLiteral("Tienda"), QStringLiteral("MXN"));
        m_server->call("PATCH", QStringLiteral("/api/issue-to-track"), {{"country", "MX"}}, m_owner.token, m_otherBook);
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        // The books' countries were changed by direct calls, so the app reads the books again
        // before any test relies on their labels. The call is asynchronous and await turns it into
        // a result that can be checked here.
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        // An empty r means no result arrived, which has to fail just like an error answer; testing
        // r first also keeps r->ok() from being called on nothing.
        QVERIFY(r && r->ok());
    }

    // Qt Test runs this before each test function and before each data row, so rows of the same
    // test do not see each other's customers. It also undoes useBook and setCode, which is why
    // tests change those two without restoring them.
    void init() {
        clearBook(m_owner.bookId);
        clearBook(m_usBook);
        clearBook(m_otherBook);
        useBook(m_owner.bookId);
        LocaleController::instance().setCode(QStringLiteral("en"));
    }

    // Runs even when a test stopped at a failed check, so a clock fixed by one test cannot shift
    // the dates seen by the next.
    void cleanup() { Clock::setFixed(std::nullopt); }

    // The document line prefers the DNI, then the tax ID under the customer's label; the picker's
    // line joins the phone and the DNI and never shows the tax ID.
    void rowLines_data() {
        // An empty cell in the first three columns means the field is left unset on the customer;
        // an empty cell in the last two means no line is expected.
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("screenLine");
        QTest::addColumn<QString>("pickerLine");
        QTest::newRow("both documents") << "44556677"
                                        << "20123456789"
                                        << ""
                                        << "DNI 44556677"
                                        << "DNI 44556677";
        QTest::newRow("ruc only") << ""
                                  << "20123456789"
                                  << ""
                                  << "RUC 20123456789"
                                  << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("phone and dni") << "1234"
                                       << ""
                                       << "987 654 321"
                                       << "DNI 1234"
                                       << "987 654 321 · DNI 1234";
        // Two spaces are not an empty string, so they are really assigned to the customer. The row
        // therefore checks that the line builders themselves treat a blank document as missing and
        // move on to "RUC 20111".
        QTest::newRow("blank dni") << "  "
                                   << "20111"
                                   << "555"
                                   << "RUC 20111"
                                   << "555";
        // Outside Peru the tax ID goes by the customer's own label.
        QTest::newRow("an EIN") << ""
                                << "74-2345678"
                                << ""
                                << "ID fiscal 74-2345678"
                                << "";
    }
    void rowLines() {
        QFETCH(QString, dni);
        QFETCH(QString, ruc);
        QFETCH(QString, phone);
        QFETCH(QString, screenLine);
        QFETCH(QString, pickerLine);
        Customer c;
        c.name = QStringLiteral("Ana");
        // The number's form selects the labels: "20123456789" has no dash and gets the pair DNI
        // and RUC, while "74-2345678" keeps the customer's defaults. An empty number has no dash
        // either, so those rows are Peruvian too.
        if (!ruc.contains(u'-'))
            c.documentLabels = {QStringLiteral("DNI"), QStringLiteral("RUC")}; // as the server sends a Peruvian book's
        if (!dni.isEmpty())
            c.dni = dni;
        if (!ruc.isEmpty())
            c.ruc = ruc;
        if (!phone.isEmpty())
            c.phone = phone;
        // Both line builders are called on the class, with no screen, sheet or server, so the rows
        // test the text alone.
        QCOMPARE(CustomersScreen::documentLine(c), screenLine);
        QCOMPARE(CustomerPickerSheet::detailLine(c), pickerLine);
    }

    // The list from the server: name order ignoring case, newest first by id,
    // a sort that keeps the rows shown, and two columns from 600 pixels on
    // with an odd last card on its own.
    void listSortsAndColumns() {
        // The order of adding is deliberately neither sort order: carla, Bruno, Dora, Ana. By
        // name, ignoring case, that becomes Ana, Bruno, carla, Dora; a case-sensitive sort would
        // put "carla" last. Newest first is simply the reverse of adding.
        const qint64 carla = addCustomer({{"name", "carla"}});
        const qint64 bruno = addCustomer({{"name", "Bruno SAC"}, {"isCompany", true}, {"taxId", "20123456789"}});
        const qint64 dora = addCustomer({{"name", "Dora"}, {"documentId", "44556677"}, {"taxId", "10445566771"}});
        addCustomer({{"name", "Ana"}});
        Host host;
        QCOMPARE(host.names(), (QStringList{"Ana", "Bruno SAC", "carla", "Dora"}));
        auto card = [&](qint64 id) {
            return host.screen->findChild<CustomerRow *>(QStringLiteral("customer_%1").arg(id));
        };
        // The three cards cover the cases of the detail line: a tax ID alone, both documents where
        // the DNI wins, and neither, which leaves the line empty.
        QCOMPARE(card(bruno)->detail(), QStringLiteral("RUC 20123456789"));
        QCOMPARE(card(dora)->detail(), QStringLiteral("DNI 44556677"));
        QCOMPARE(card(carla)->detail(), QString());
        host.screen->setSort(CustomerSort::Recent);
        letLayoutsRun();
        QCOMPARE(host.names(), (QStringList{"Ana", "Dora", "Bruno SAC", "carla"}));
        QCOMPARE(host.screen->columns(), 1);

        // The widths cross the limit in both directions: from the phone's single column to two at
        // 600, back to one at 599, and to two again at 601. A layout that could only gain columns
        // would fail at 599.
        for (int width : {600, 599, 601}) {
            host.window.frame()->resize(width, 800);
            letLayoutsRun();
            QCOMPARE(host.screen->columns(), width >= 600 ? 2 : 1);
        }
        host.window.frame()->resize(600, 800);
        letLayoutsRun();
        addCustomer({{"name", "Eva"}});
        // The new customer was added on the server, so the list has to be fetched again. The
        // answer comes later, hence the polling until five cards are there.
        host.screen->refresh();
        QTRY_COMPARE(host.cards().size(), 5);
        // Five cards in three rows; the last row's second cell is empty.
        const QList<CustomerRow *> cards = host.cards();
        // Equal y for the first two cards proves they share a row, and the fifth lying below the
        // fourth proves it starts a new one.
        QCOMPARE(cards.at(0)->mapTo(host.screen, QPoint()).y(), cards.at(1)->mapTo(host.screen, QPoint()).y());
        QVERIFY(cards.at(4)->mapTo(host.screen, QPoint()).y() > cards.at(3)->mapTo(host.screen, QPoint()).y());
        // At 600 pixels the last card must be narrower than 300, so it keeps its column's width
        // and does not stretch over the empty cell beside it.
        QVERIFY(cards.at(4)->width() < host.screen->width() / 2);
    }

    // Sorting keeps the rows revealed; a new load starts again at 10; the
    // answer holds at most 50 and the footer counts out of them.
    void pagingKeepsRowsOnSortAndResetsOnLoad() {
        // Fifty-five is five more than the answer holds, so the limit shows. The number is padded
        // to two digits, as in "Cliente 07", which makes the order by name the same as the order
        // by number.
        for (int i = 0; i < 55; ++i)
            addCustomer({{"name", QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0'))}});
        Host host;
        QCOMPARE(host.screen->customers()->size(), 50);
        // The test does not scroll: the limit rises above the first 10 by itself while the screen
        // settles, so it is polled.
        QTRY_VERIFY(host.screen->paging()->pageLimit() > 10);
        const int shown = host.screen->paging()->pageLimit();
        host.screen->setSort(CustomerSort::Recent);
        letLayoutsRun();
        // An equal limit before and after shows that sorting reorders the rows already held
        // instead of starting the paging over.
        QCOMPARE(host.screen->paging()->pageLimit(), shown);
        QCOMPARE(host.screen->paging()->pagedTotal(), 50);
        // The spy is made here so that it sees the coming load alone and not the one Host waited
        // for.
        QSignalSpy loaded(host.screen, &CustomersScreen::loaded);
        host.screen->load();
        QTRY_COMPARE(loaded.size(), 1);
        // Fewer than 50 is as much as can be asked here, because the paging may already have begun
        // to grow again after starting over.
        QVERIFY(host.screen->paging()->shownCount() < 50);
    }

    // Typing searches once after the pause, with the trimmed text; blanks
    // around the same text fetch nothing; F5 fetches again without the spinner.
    void searchDebouncesAndSkipsUnchangedQuery() {
        Scripted scripted;
        Host host;
        // The Host constructor has already waited for its load, so exactly one request is on
        // record and its parameters can be read at once.
        QCOMPARE(scripted.lists().size(), 1);
        QCOMPARE(scripted.lists().first().param("limit"), QStringLiteral("50"));
        // An empty search leaves the parameter out altogether instead of sending an empty one,
        // which is why presence is tested and not the value.
        QVERIFY(!scripted.lists().first().params.count("q"));
        host.search(QStringLiteral("ana"));
        // Checked directly after the last key, while the pause is still running. Together with the
        // next line it proves that three keystrokes lead to one request and not to three.
        QCOMPARE(scripted.lists().size(), 1);
        QTRY_COMPARE(scripted.lists().size(), 2);
        QCOMPARE(scripted.lists().last().param("q"), QStringLiteral("ana"));
        QVERIFY(!scripted.lists().last().params.count("all"));
        auto *edit = host.screen->findChild<SearchSortBar *>(QStringLiteral("customerSearch"))->edit();
        QTest::keyClicks(edit, QStringLiteral("  "));
        // The field now holds "ana" and two spaces, which trims to the text already searched. The
        // wait is long enough for the pause to run out, so the unchanged count means the search
        // was skipped and not merely delayed.
        QTest::qWait(kShortDebounce * 4);
        QCOMPARE(scripted.lists().size(), 2);
        QTest::keyClick(edit, Qt::Key_F5);
        // Checked before the answer can arrive: a refresh by key leaves the loading state off, so
        // the rows stay on view during the request.
        QVERIFY(!host.screen->isLoading());
        QTRY_COMPARE(scripted.lists().size(), 3);
        QCOMPARE(scripted.lists().last().param("q"), QStringLiteral("ana"));
    }

    // An empty book explains itself; a search without results says only that nothing matches.
    void emptyAndNoMatch() {
        Host host;
        // The same widget serves both messages, so the pointer is kept and its labels are read
        // again after each load.
        auto *empty = host.screen->findChild<EmptyState *>(QStringLiteral("customersEmpty"));
        QVERIFY(empty->isVisibleTo(host.screen));
        QVERIFY(showsText(empty, QStringLiteral("No customers yet")));
        QVERIFY(showsText(empty, QStringLiteral("Add the people and businesses you sell to, or they build up as you "
                                                "record sales.")));
        // With a customer in the book, the empty list that follows can come only from the search
        // text. The screen does not know about Ana until its next request.
        addCustomer({{"name", "Ana"}});
        QSignalSpy loaded(host.screen, &CustomersScreen::loaded);
        host.search(QStringLiteral("zzz"));
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(empty->isVisibleTo(host.screen));
        QVERIFY(showsText(empty, QStringLiteral("No products match")));
        QVERIFY(!showsText(empty, QStringLiteral("No customers yet")));
        // Clearing the search fetches again, and this is the first time Ana appears, which shows
        // that the full list was loaded and not an old one put back.
        host.search(QString());
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(host.names(), QStringList{"Ana"});
    }

    // Cancel keeps the customer; "Delete" removes it on the server, says so
    // and reloads; a long press asks the same question.
    void deleteFlow() {
        const qint64 ana = addCustomer({{"name", "Ana"}});
        addCustomer({{"name", "Bruno"}});
        Host host;
        auto *card = host.screen->findChild<CustomerRow *>(QStringLiteral("customer_%1").arg(ana));
        // The button is held down for 700 ms so that the press counts as a long one; a quick click
        // on the same card opens the editor instead.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(700);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("confirmDialog"));
        QVERIFY(showsText(host.top(), QStringLiteral("Delete this customer?")));
        QVERIFY(showsText(host.top(),
                          QStringLiteral("Past sales keep their record. The customer is removed from your list.")));
        QTest::mouseClick(host.top()->findChild<QPushButton *>(QStringLiteral("confirmNo")), Qt::LeftButton);
        // The dialog may take a moment to go, so the test waits until the screen itself is on top
        // before it counts the names.
        QTRY_COMPARE(host.top(), static_cast<QWidget *>(host.screen));
        QCOMPARE(host.names().size(), 2);

        QSignalSpy loaded(host.screen, &CustomersScreen::loaded);
        // The second round calls the method directly, since the long press is already covered. The
        // card pointer is still good because cancelling did not reload the list.
        host.screen->confirmDelete(card->customer());
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("confirmDialog"));
        QTest::mouseClick(host.top()->findChild<QPushButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(host.window.toastText(), QStringLiteral("Customer deleted"));
        QCOMPARE(host.names(), QStringList{"Bruno"});
        // The missing row on the screen could be a local removal, so the server is asked as well;
        // an empty object means it no longer lists the customer.
        QVERIFY(serverCustomer(ana, m_owner.bookId).isEmpty());
    }

    // A delete the server refuses shows the failure's own text and changes nothing.
    void failedDeleteShowsItsOwnText() {
        Scripted scripted;
        // The refusal is added to a server that is already running. Host still loads normally from
        // the list answer set up by Scripted.
        scripted.script.on("DELETE", "/api/customers/7",
                           ScriptServer::reply(409, R"({"error":"El cliente tiene deudas abiertas"})"));
        Host host;
        QSignalSpy loaded(host.screen, &CustomersScreen::loaded);
        host.screen->confirmDelete(host.cards().first()->customer());
        QTest::mouseClick(host.top()->findChild<QPushButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("El cliente tiene deudas abiertas"));
        // No loaded signal means the screen did not fetch again after the refusal, and the name
        // below shows that it did not drop the row on its own either.
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(host.names(), QStringList{"Ana"});
    }

    // A click opens the editor on that customer with the book's labels;
    // dismissing it reloads nothing; saving a new customer reloads with the spinner.
    void editorFromTheScreen() {
        const qint64 ana = addCustomer({{"name", "Ana"}, {"documentId", "44556677"}});
        Host host;
        QTest::mouseClick(host.screen->findChild<CustomerRow *>(QStringLiteral("customer_%1").arg(ana)), Qt::LeftButton);
        auto *editor = qobject_cast<CustomerEditor *>(host.top());
        QVERIFY(editor);
        QVERIFY(showsText(editor, QStringLiteral("Edit customer")));
        // The value sent to the server as documentId comes back in the customerDni field, while
        // taxId belongs to customerRuc.
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("customerDni"))->text(), QStringLiteral("44556677"));
        // A Peruvian book: the left field is the RUC, the right one the DNI.
        QCOMPARE(fieldLabel(editor, "customerRuc"), QStringLiteral("RUC"));
        QCOMPARE(fieldLabel(editor, "customerDni"), QStringLiteral("DNI"));
        QSignalSpy loaded(host.screen, &CustomersScreen::loaded);
        // Popping the route stands for dismissing the editor without saving. The 150 ms after it
        // give an unwanted reload time to show up in the spy.
        host.window.navigator()->pop();
        letLayoutsRun(150);
        QCOMPARE(loaded.size(), 0);

        QTest::mouseClick(host.screen->findChild<Button *>(QStringLiteral("newCustomer")), Qt::LeftButton);
        editor = qobject_cast<CustomerEditor *>(host.top());
        QVERIFY(editor && showsText(editor, QStringLiteral("New customer")));
        type(editor, "customerName", QStringLiteral("Bruno"));
        // Attached just before the save, so showings of the spinner during the first load or the
        // earlier steps are not counted.
        ShowCounter spinner(host.screen->findChild<QWidget *>(QStringLiteral("customersSpinner")));
        QTest::mouseClick(editor->findChild<Button *>(QStringLiteral("customerSave")), Qt::LeftButton);
        QTRY_COMPARE(loaded.size(), 1);
        // One showing tells this load apart from a quiet refresh, which would have ended with the
        // same rows and the same signal.
        QCOMPARE(spinner.shown, 1);
        QCOMPARE(host.window.toastText(), QStringLiteral("Customer saved"));
        QCOMPARE(host.names(), (QStringList{"Ana", "Bruno"}));
    }

    // Without a connection, Save says so in a snack bar that leaves the
    // dialog's Save clear, for the next click once the connection is back.
    void offlineSnackClearOfSave_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("said");
        const QString en = QStringLiteral("No internet connection. Check your connection and try again.");
        QTest::newRow("en, 1200x800") << "en" << QSize(1200, 800) << en;
        QTest::newRow("es, 1200x800") << "es" << QSize(1200, 800)
                                      << QStringLiteral(
                                             "Sin conexión a internet. Revisa tu conexión e inténtalo de nuevo.");
        QTest::newRow("en, phone") << "en" << Gallery::kPhone << en;
    }
    void offlineSnackClearOfSave() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, said);
        // The app's language and the one its calls answer in.
        LocaleController::instance().setCode(language);
        // Two settings carry the language: the controller for the app's texts and the session for
        // its calls. init() resets the first alone, so the second is saved here and put back by
        // the guard, even if a check below ends the test early.
        const QString wasLocale = AppSession::session().locale();
        AppSession::session().setLocaleLocal(language);
        const auto locale = qScopeGuard([wasLocale] { AppSession::session().setLocaleLocal(wasLocale); });
        Gallery::Window window(size);
        CustomerEditor *editor = openEditor(window, std::nullopt);
        QVERIFY(editor);
        type(editor, "customerName", QStringLiteral("Bruno"));
        const QString before = config::backendBaseUrl();
        // Nothing is expected to listen at this local address, so the request fails to connect
        // without touching the machine's real network. It is set after the editor has opened, so
        // that the save is what meets the failure.
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        const auto restore = qScopeGuard([before] { config::setBackendBaseUrlForTests(before); });
        auto *save = editor->findChild<QWidget *>(QStringLiteral("customerSave"));
        // On the phone size the sheet can be taller than the window, and a click at window
        // coordinates needs the button to be in sight.
        WindowInput::bringIntoView(save);
        letLayoutsRun();
        WindowInput::click(save);
        // The usual polling limit is five seconds; a failed connection may take longer to be
        // reported on some systems.
        QTRY_COMPARE_WITH_TIMEOUT(window.toastText(), said, 10000);
        // Whatever is still moving comes to rest first, since the check for overlap below compares
        // positions on the screen.
        QVERIFY(WindowInput::settle());
        QCOMPARE(window.navigator()->topRoute(), editor);
        // covered() lists the given widgets that a snack bar lies over, so an empty list means
        // Save can be clicked again right away.
        QCOMPARE(SnackBars::covered({save}), QStringList());
        // The picture's name carries the language and size, for example
        // "customer_editor_offline_en_1200x800", so the three rows do not overwrite one another.
        Gallery::verify(window.save(
            QStringLiteral("customer_editor_offline_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()),
            {said}));
    }

    // What a save sends, key for key.
    void editorRequestBody_data() {
        // The scene number selects everything the test does: the book, whether an existing
        // customer is opened, and what is typed. Scenes 1 and 5 use the US book, and scenes from 4
        // up edit customer 7.
        QTest::addColumn<int>("scene");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        // The body shows two treatments of blanks: legalName and birthDate are sent as empty
        // strings, while phone, email, address and the document numbers are left out when empty.
        QTest::newRow("person with only a name")
            << 0 << QByteArray("/api/customers") << QByteArray(R"({"name":"Ana","isCompany":false,"isCustomer":true,
                                                     "legalName":"","birthDate":""})");
        QTest::newRow("the same in a US book")
            << 1 << QByteArray("/api/customers")
            << QByteArray(R"({"name":"Ana","isCompany":false,"isCustomer":true,"legalName":"","birthDate":"",
                 "taxExempt":false,"exemptionReason":"","exemptionNumber":"","exemptionState":"","exemptionExpiresAt":""})");
        // The first and last names typed before the switch to company are absent here, and the
        // legal name has lost the spaces it was typed with.
        QTest::newRow("company, person names typed first")
            << 2 << QByteArray("/api/customers")
            << QByteArray(R"({"name":"Bodega Rosa","isCompany":true,"isCustomer":true,"legalName":"Bodega Rosa SAC",
                 "taxId":"20123456789","birthDate":""})");
        QTest::newRow("person with everything, trimmed")
            << 3 << QByteArray("/api/customers")
            << QByteArray(R"({"name":"Ana Pérez","firstName":"Ana","lastName":"Pérez","taxId":"10445566771",
                 "documentId":"44556677","isCompany":false,"isCustomer":true,"legalName":"","email":"ana@mail.pe",
                 "phone":"987 654 321","address":"Jr. Lima 123","birthDate":"1990-05-04"})");
        // The emptied phone disappears from the body instead of being sent as "". The customer
        // also carries exemption values, but this book is Peruvian, so none of those keys are
        // sent, and isCustomer stays false as it was.
        QTest::newRow("existing customer, phone emptied")
            << 4 << QByteArray("/api/customers/7")
            << QByteArray(R"({"name":"Ana","isCompany":false,"isCustomer":false,"legalName":"","birthDate":""})");
        // Reason "agriculture" and state "ZZ" come back unchanged although the app has no entry
        // for them, so merely saving a customer does not erase them. The number " TX-9 " is still
        // trimmed.
        QTest::newRow("US values the app does not list are kept")
            << 5 << QByteArray("/api/customers/7")
            << QByteArray(R"({"name":"Ana","isCompany":false,"isCustomer":true,"legalName":"","birthDate":"",
                 "phone":"555 1234","taxExempt":true,"exemptionReason":"agriculture","exemptionNumber":"TX-9","exemptionState":"ZZ",
                 "exemptionExpiresAt":"2031-02-03"})");
    }
    void editorRequestBody() {
        QFETCH(int, scene);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);
        // The switch comes before the editor is built, as the book decides whether the exemption
        // keys belong to the body.
        if (scene == 1 || scene == 5)
            useBook(m_usBook);
        Scripted scripted;
        Customer existing;
        existing.id = 7;
        existing.name = QStringLiteral("Ana");
        existing.phone = QStringLiteral("555 1234");
        existing.isCustomer = scene != 4;
        existing.taxExempt = true;
        existing.exemptionReason = QStringLiteral("agriculture");
        existing.exemptionNumber = QStringLiteral(" TX-9 ");
        existing.exemptionState = QStringLiteral("ZZ");
        // The date is built as local midnight so that the day sent is again 2031-02-03.
        existing.exemptionExpiresAt = localDateTime(QDate(2031, 2, 3), QTime(0, 0));
        Gallery::Window window;
        CustomerEditor *editor = openEditor(window, scene >= 4 ? std::optional<Customer>(existing) : std::nullopt);
        QVERIFY(editor);
        switch (scene) {
        case 0:
        case 1: type(editor, "customerName", QStringLiteral("Ana")); break;
        // The order matters in this scene: the person's names have to be in place before the
        // company switch is clicked, to show that they are dropped from the body afterwards.
        case 2:
            type(editor, "customerName", QStringLiteral("Bodega Rosa"));
            type(editor, "customerFirstName", QStringLiteral("Rosa"));
            type(editor, "customerLastName", QStringLiteral("Quispe"));
            QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("customerCompany")), Qt::LeftButton);
            type(editor, "customerLegalName", QStringLiteral(" Bodega Rosa SAC "));
            type(editor, "customerRuc", QStringLiteral("20123456789"));
            break;
        case 3:
            editor->findChild<QLineEdit *>(QStringLiteral("customerName"))->setText(QStringLiteral(" Ana Pérez "));
            editor->findChild<QLineEdit *>(QStringLiteral("customerLastName"))->setText(QStringLiteral("Pérez "));
            type(editor, "customerFirstName", QStringLiteral(" Ana"));
            type(editor, "customerRuc", QStringLiteral("10445566771"));
            type(editor, "customerDni", QStringLiteral("44556677 "));
            type(editor, "customerEmail", QStringLiteral("ana@mail.pe"));
            type(editor, "customerPhone", QStringLiteral("987 654 321"));
            type(editor, "customerAddress", QStringLiteral("Jr. Lima 123"));
            editor->pickBirthDate();
            // Selecting a day in the calendar does not hand it to the editor yet; the OK button
            // does. The next wait makes sure the sheet is back on top before Save is clicked.
            qobject_cast<DatePickerDialog *>(window.navigator()->topRoute())->calendar()->setSelectedDate(QDate(1990, 5, 4));
            QTest::mouseClick(window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("dayPickerOk")),
                              Qt::LeftButton);
            QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(editor));
            break;
        case 4: editor->findChild<QLineEdit *>(QStringLiteral("customerPhone"))->clear(); break;
        default: break;
        }
        QTest::mouseClick(editor->findChild<Button *>(QStringLiteral("customerSave")), Qt::LeftButton);
        // The editor lies over a blank page that makes no requests, so the save is the only one
        // expected and last() is sure to be it.
        QTRY_COMPARE(scripted.script.count(), 1);
        const ScriptServer::Seen sent = scripted.script.last();
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.method, QByteArray(scene >= 4 ? "PUT" : "POST"));
        // Both sides are compared as parsed objects, so spacing and key order in the table do not
        // matter, but a missing, extra or differently typed value fails.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), QJsonDocument::fromJson(expected).object());
    }

    // Without a name, or with an e-mail lacking "@" or ".", nothing is sent:
    // the messages show under the fields and a light tap is felt.
    void emailRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("emailError");
        const QString noName = QStringLiteral("Enter the customer's name");
        const QString badEmail = QStringLiteral("Enter a valid email");
        QTest::newRow("blank name") << "   "
                                    << "" << noName << "";
        QTest::newRow("no at sign") << "Ana"
                                    << "ana.mail.pe"
                                    << "" << badEmail;
        QTest::newRow("no dot") << "Ana"
                                << "ana@mailpe"
                                << "" << badEmail;
        // "@." holds both characters the rule looks for, so it passes as an e-mail and the missing
        // name is the single error.
        QTest::newRow("both missing") << ""
                                      << "@." << noName << "";
        // The rule asks that both characters occur, not where: "a.b@c" has its dot before the sign
        // and is sent.
        QTest::newRow("dot before the at sign is enough") << "Ana"
                                                          << "a.b@c"
                                                          << ""
                                                          << "";
        QTest::newRow("blank e-mail is optional") << "Ana"
                                                  << "   "
                                                  << ""
                                                  << "";
    }
    void emailRule() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, nameError);
        QFETCH(QString, emailError);
        Scripted scripted;
        Gallery::Window window;
        CustomerEditor *editor = openEditor(window, std::nullopt);
        editor->findChild<QLineEdit *>(QStringLiteral("customerName"))->setText(name);
        editor->findChild<QLineEdit *>(QStringLiteral("customerEmail"))->setText(email);
        // Recording starts after the editor is open and filled, so the list holds just what save()
        // causes.
        HapticsRecorder haptics;
        editor->save();
        const bool valid = nameError.isEmpty() && emailError.isEmpty();
        // The errors are read straight after save() without waiting, because the check happens
        // inside the call, before any request.
        QCOMPARE(editor->findChild<TextField *>(QStringLiteral("customerNameField"))->error(), nameError);
        QCOMPARE(editor->findChild<TextField *>(QStringLiteral("customerEmailField"))->error(), emailError);
        if (valid) {
            QTRY_COMPARE(scripted.script.count(), 1);
        } else {
            QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Light});
            // A short wait lets a request sent by mistake arrive, so a count of 0 means something.
            QTest::qWait(100);
            QCOMPARE(scripted.script.count(), 0);
        }
    }

    // Save refused (an e-mail without a dot), pressed through the window: the
    // fields let go of the keyboard, but the sheet keeps it, so Escape at once
    // asks the sheet's question, and "Cancel" keeps the typing.
    void escapeAfterARefusedSaveAsks() {
        Scripted scripted;
        Gallery::Window window(QSize(1200, 800));
        CustomerEditor *editor = openEditor(window, std::nullopt);
        QWidget *top = editor->window();
        // The keys go to whichever widget has the focus on opening. The name check at the end
        // thereby also proves that the editor starts in its name field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ana Ruiz"));
        auto *email = editor->findChild<QLineEdit *>(QStringLiteral("customerEmail"));
        // The click is delivered to the window at translated coordinates, so focus moves the way
        // it does for a user. Calling save() directly would leave the focus where it was and miss
        // the situation under test.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, email->mapTo(top, email->rect().center()));
        QTest::keyClicks(email, QStringLiteral("ana@mailpe"));
        auto *save = editor->findChild<QWidget *>(QStringLiteral("customerSave"));
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, save->mapTo(top, save->rect().center()));
        letLayoutsRun();
        QCOMPARE(editor->findChild<TextField *>(QStringLiteral("customerEmailField"))->error(),
                 QStringLiteral("Enter a valid email"));
        // Escape is sent to the window and not to a chosen widget, so it takes effect only if
        // something inside the sheet still holds the keyboard.
        QTest::keyClick(top->windowHandle(), Qt::Key_Escape);
        letLayoutsRun();
        QCOMPARE(leaveQuestionShown(window.navigator()), QStringLiteral("Discard this customer?"));
        // False answers the question with staying, so the editor must still be on top, and the
        // name still typed in.
        answerLeaveQuestion(window.navigator(), false);
        letLayoutsRun();
        QCOMPARE(window.navigator()->topRoute(), editor);
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("customerName"))->text(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(scripted.script.count(), 0);
    }

    // The left field carries the last label and the right one the first; a single label names both.
    void documentLabels_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // With labels DNI and RUC the left field takes the last, RUC, and the right one the first,
        // DNI. In a list of one, first and last are the same entry, so both fields read NIT.
        QTest::newRow("peru") << QStringList{"DNI", "RUC"} << "RUC"
                              << "DNI";
        QTest::newRow("one label") << QStringList{"NIT"} << "NIT"
                                   << "NIT";
    }
    void documentLabels() {
        QFETCH(QStringList, labels);
        QFETCH(QString, left);
        QFETCH(QString, right);
        Customer customer;
        customer.id = 3;
        customer.name = QStringLiteral("Ana");
        customer.documentLabels = labels;
        // The app is put in Spanish to show that labels stored on the customer are used as they
        // are.
        LocaleController::instance().setCode(QStringLiteral("es"));
        // Built without a window or sheet, as the labels are there once the constructor has run.
        CustomerEditor editor(AppSession::api(), AppSession::session(), customer);
        QCOMPARE(fieldLabel(&editor, "customerRuc"), left);
        QCOMPARE(fieldLabel(&editor, "customerDni"), right);
    }

    // A new customer reads as its book's stored ones do, in either language: the labels of the
    // book's country, the default pair where it has none; saved, it keeps them.
    void newCustomerTakesItsBooksLabels_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("United States, English") << "US"
                                                << "en"
                                                << "EIN"
                                                << "ID";
        QTest::newRow("United States, Spanish") << "US"
                                                << "es"
                                                << "EIN"
                                                << "ID";
        QTest::newRow("Peru") << "PE"
                              << "en"
                              << "RUC"
                              << "DNI";
        QTest::newRow("another country") << "MX"
                                         << "en"
                                         << "ID fiscal"
                                         << "Documento";
    }
    void newCustomerTakesItsBooksLabels() {
        QFETCH(QString, country);
        QFETCH(QString, language);
        QFETCH(QString, left);
        QFETCH(QString, right);
        // Each country stands for one of the three books made in initTestCase; anything but US or
        // MX falls to the owner's own.
        useBook(country == u"US" ? m_usBook : country == u"MX" ? m_otherBook : m_owner.bookId);
        LocaleController::instance().setCode(language);
        Gallery::Window window;
        std::optional<std::optional<Customer>> closed;
        CustomerEditor *editor = openEditor(window, std::nullopt, &closed);
        QVERIFY(editor);
        QCOMPARE(fieldLabel(editor, "customerRuc"), left);
        QCOMPARE(fieldLabel(editor, "customerDni"), right);
        type(editor, "customerName", QStringLiteral("Ana"));
        QTest::mouseClick(editor->findChild<Button *>(QStringLiteral("customerSave")), Qt::LeftButton);
        // Both levels are tested, because a set outer value alone would also be true of an editor
        // closed without saving.
        QTRY_VERIFY(closed.has_value() && closed->has_value());
        // The stored list runs opposite to the fields on screen: the right field's label comes
        // first. For the US book that is "ID" and then "EIN".
        QCOMPARE(closed->value().documentLabels, (QStringList{right, left}));
        // Opening the saved customer takes the labels from its stored list and no longer from the
        // book, so equal labels prove that both ways agree.
        CustomerEditor *again = openEditor(window, closed->value());
        QCOMPARE(fieldLabel(again, "customerRuc"), left);
        QCOMPARE(fieldLabel(again, "customerDni"), right);
    }

    // A phone field's example is written as the book's country writes a
    // number, in each form that asks for a customer's: the editor, "Who is
    // buying?" and the quote's WhatsApp number; a neutral one elsewhere.
    void phoneExampleFollowsTheBook_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("example");
        QTest::newRow("Peru") << "PE"
                              << "en"
                              << "+51 987 654 321";
        QTest::newRow("United States, English") << "US"
                                                << "en"
                                                << "+1 (212) 555-0123";
        QTest::newRow("United States, Spanish") << "US"
                                                << "es"
                                                << "+1 (212) 555-0123";
        QTest::newRow("another country, English") << "MX"
                                                  << "en"
                                                  << "+ country code and number";
        QTest::newRow("another country, Spanish") << "MX"
                                                  << "es"
                                                  << "+ código de país y número";
    }
    void phoneExampleFollowsTheBook() {
        QFETCH(QString, country);
        QFETCH(QString, language);
        QFETCH(QString, example);
        useBook(country == u"US" ? m_usBook : country == u"MX" ? m_otherBook : m_owner.bookId);
        LocaleController::instance().setCode(language);
        Gallery::Window window;
        QCOMPARE(placeholderOf(openEditor(window, std::nullopt), "customerPhone"), example);

        // Each form gets a window and navigator of its own, so the route on top is certainly the
        // form being examined.
        Gallery::Window buying;
        auto *base = new QWidget;
        buying.show(base);
        SaleCustomerSheet::show(AppSession::api(), AppSession::session(), base, SaleConfirmText(QStringLiteral("OK")),
                                base, {});
        letLayoutsRun();
        QCOMPARE(placeholderOf(buying.navigator()->topRoute(), "saleCustomerPhone"), example);

        Gallery::Window quote;
        auto *builder = new BudgetBuilderScreen(AppSession::api(), AppSession::session(), std::nullopt,
                                                QStringLiteral("service"));
        quote.show(builder);
        // The quote screen is a page and not a sheet, so it is searched directly. Its field has
        // the same object name as the editor's, which the separate roots keep apart.
        QCOMPARE(placeholderOf(builder, "customerPhone"), example);
    }

    // The day pickers open within their ranges; an expiry set to today shows
    // the expired line at once, a later one does not.
    void datePickersAndExpiry() {
        useBook(m_usBook);
        // All the dates expected below are counted from this day. The afternoon hour matters for
        // the expiry, which is judged by day and not by the time of day. cleanup() releases the
        // clock.
        Clock::setFixed(localDateTime(QDate(2026, 6, 15), QTime(15, 30)));
        Customer c;
        c.id = 3;
        c.name = QStringLiteral("Ana");
        c.taxExempt = true;
        Gallery::Window window;
        CustomerEditor *editor = openEditor(window, c);
        QVERIFY(editor->findChild<QWidget *>(QStringLiteral("customerExemption"))->isVisibleTo(editor));
        // Looked up anew for each use, since every picker opened is another dialog. It gives null
        // while the route on top is something else.
        auto calendar = [&window] {
            auto *dialog = qobject_cast<DatePickerDialog *>(window.navigator()->topRoute());
            return dialog ? dialog->calendar() : nullptr;
        };

        editor->pickBirthDate();
        QVERIFY(calendar());
        // The range starts on 1 January 120 years back, 2026 - 120 = 1906, and ends today, so no
        // birth date can lie in the future. With no date set, the picker opens 25 years back, on 1
        // January 2001.
        QCOMPARE(calendar()->minimumDate(), QDate(1906, 1, 1));
        QCOMPARE(calendar()->maximumDate(), QDate(2026, 6, 15));
        QCOMPARE(calendar()->selectedDate(), QDate(2001, 1, 1));
        // Leaving the picker without OK must not store the suggested day, which the check on
        // birthDate() confirms.
        window.navigator()->pop();
        QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(editor));
        QVERIFY(!editor->birthDate());

        auto *expired = editor->findChild<QWidget *>(QStringLiteral("customerExemptExpired"));
        // Tomorrow comes first and today second, so the expired line is seen hidden and then
        // appearing while the same editor stays open.
        for (const QDate &day : {QDate(2026, 6, 16), QDate(2026, 6, 15)}) {
            editor->pickExpiry();
            QVERIFY(calendar());
            // The range runs from 1 January five years back to 1 January twenty years ahead: 2021
            // to 2046. Days already past are allowed, unlike in a list of future dates only.
            QCOMPARE(calendar()->minimumDate(), QDate(2021, 1, 1));
            QCOMPARE(calendar()->maximumDate(), QDate(2046, 1, 1));
            // True in the first round alone, when no expiry is set: the picker then suggests one
            // year from today. In the second round it already has a date to open on.
            if (!editor->exemptionExpires())
                QCOMPARE(calendar()->selectedDate(), QDate(2027, 6, 15));
            calendar()->setSelectedDate(day);
            QTest::mouseClick(window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("dayPickerOk")),
                              Qt::LeftButton);
            QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(editor));
            QCOMPARE(editor->exemptionExpires(), day);
            // The day itself counts as expired: 16 June is still valid on 15 June, and 15 June is
            // not.
            QCOMPARE(expired->isVisibleTo(editor), day == QDate(2026, 6, 15));
        }
        QVERIFY(showsText(editor, QStringLiteral("The certificate has expired: new sales are taxed again.")));
    }

    // A save the server refuses shows the failure's own text, buzzes hard and
    // keeps the sheet with what was typed, ready to save again.
    void failedSaveKeepsTheSheet() {
        Scripted scripted;
        // Setting the same method and path again replaces the successful answer that Scripted put
        // there.
        scripted.script.on("POST", "/api/customers", ScriptServer::reply(409, R"({"error":"Ese DNI ya existe"})"));
        Gallery::Window window;
        std::optional<std::optional<Customer>> closed;
        CustomerEditor *editor = openEditor(window, std::nullopt, &closed);
        type(editor, "customerName", QStringLiteral("Ana"));
        HapticsRecorder haptics;
        editor->save();
        // The saving state is on as soon as save() returns, so the wait that follows really lasts
        // until the answer and does not end before it began.
        QVERIFY(editor->isSaving());
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(window.toastText(), QStringLiteral("Ese DNI ya existe"));
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Heavy});
        QCOMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(editor));
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("customerName"))->text(), QStringLiteral("Ana"));
        // The outer optional is still empty, so the callback has not been called at all, not even
        // with nothing.
        QVERIFY(!closed);
        // The same editor saves again after the answer changes, which shows that the failure left
        // it usable and not stuck in its saving state.
        scripted.script.on("POST", "/api/customers", ScriptServer::reply(201, kCustomerAnswer));
        editor->save();
        QTRY_VERIFY(closed.has_value());
        QCOMPARE(closed->value().id, 7);
    }

    // A certificate picked from the user's folders is stored at once, a
    // dismissed editor then returns nothing, and the delete button removes it.
    void certificateAttachAndRemove() {
        useBook(m_usBook);
        const qint64 id = addCustomer({{"name", "Sunny Foods"}, {"taxExempt", true}}, m_usBook);
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("cert.png"));
        // A real picture is written, so the upload handles an actual image file; the temporary
        // folder removes it when the test ends.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(picture));
        Gallery::Window window;
        std::optional<std::optional<Customer>> closed;
        // The customer is read back from the server, so the editor starts from the stored
        // exemption and file state.
        CustomerEditor *editor = openEditor(window, fetched(id, m_usBook), &closed);
        QVERIFY(showsText(editor, QStringLiteral("No certificate on file. Without it the tax comes out of your pocket.")));
        QVERIFY(!editor->findChild<QWidget *>(QStringLiteral("customerDeleteCertificate"))->isVisibleTo(editor));
        QTest::mouseClick(editor->findChild<Button *>(QStringLiteral("customerAttachCertificate")), Qt::LeftButton);
        QFileDialog *dialog = nullptr;
        // The assignment inside the macro is repeated on each try until the dialog exists as a
        // child of the editor; the extra parentheses mark it as intended.
        QTRY_VERIFY((dialog = editor->findChild<QFileDialog *>()));
        dialog->selectFile(picture);
        // accept is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
        // Two waits are needed. Going straight to "not busy" could succeed before the upload has
        // begun; this one first waits until it is under way or already finished.
        QTRY_VERIFY(editor->isCertificateBusy() || editor->hasCertificate());
        QTRY_VERIFY(!editor->isCertificateBusy());
        QVERIFY(editor->hasCertificate());
        // The server has the file although Save was never clicked, so attaching is a step of its
        // own and not part of the customer's save.
        QVERIFY(serverCustomer(id, m_usBook).value(QStringLiteral("hasExemptionFile")).toBool());

        QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("customerDeleteCertificate")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isCertificateBusy());
        QVERIFY(!editor->hasCertificate());
        QVERIFY(!serverCustomer(id, m_usBook).value(QStringLiteral("hasExemptionFile")).toBool());

        window.navigator()->pop();
        QTRY_VERIFY(closed.has_value());
        // The editor did close, but with no customer: the certificate changes are already stored
        // and do not count as a save of the form.
        QVERIFY(!closed->has_value());
    }

    // A refused upload shows the failure's own text and a refused removal
    // nothing; either way the certificate shown stays as it was.
    void certificateFailuresKeepTheState() {
        useBook(m_usBook);
        Scripted scripted;
        scripted.script.on("POST", "/api/customers/7/exemption-certificate",
                           ScriptServer::reply(413, R"({"error":"El archivo pesa demasiado"})"));
        scripted.script.on("DELETE", "/api/customers/7/exemption-certificate",
                           ScriptServer::reply(500, R"({"error":"No se pudo borrar"})"));
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("cert.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(picture));
        Customer c;
        c.id = 7;
        c.name = QStringLiteral("Ana");
        c.taxExempt = true;
        // One round for each failure: without a file the upload is refused, with one the removal
        // is. A new window each time keeps the first round's toast out of the second round's
        // check.
        for (const bool onFile : {false, true}) {
            c.hasExemptionFile = onFile;
            Gallery::Window window;
            CustomerEditor *editor = openEditor(window, c);
            if (!onFile) {
                editor->attachCertificate();
                QFileDialog *dialog = nullptr;
                QTRY_VERIFY((dialog = editor->findChild<QFileDialog *>()));
                dialog->selectFile(picture);
                QMetaObject::invokeMethod(dialog, "accept");
                QTRY_COMPARE(window.toastText(), QStringLiteral("El archivo pesa demasiado"));
            } else {
                QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("customerDeleteCertificate")),
                                  Qt::LeftButton);
                QTRY_VERIFY(!editor->isCertificateBusy());
                // The extra wait gives a late message the chance to appear, so the empty toast
                // text really means silence.
                QTest::qWait(100);
                QCOMPARE(window.toastText(), QString());
            }
            QVERIFY(!editor->isCertificateBusy());
            // The refused upload must leave the editor without a certificate, and the refused
            // removal must leave it with one; both are the state the round began with.
            QCOMPARE(editor->hasCertificate(), onFile);
        }
    }

    // Picking for everybody asks for every contact on every search, the first
    // included; blanks around the same text fetch nothing.
    void pickerSearches_data() {
        QTest::addColumn<bool>("everybody");
        QTest::newRow("customers") << false;
        QTest::newRow("everybody") << true;
    }
    void pickerSearches() {
        QFETCH(bool, everybody);
        Scripted scripted;
        Gallery::Window window;
        window.show(new QWidget);
        CustomerPickerSheet::pick(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), nullptr,
                                  {}, everybody);
        auto *sheet = qobject_cast<CustomerPickerSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        // The sheet starts its first search on opening, before this line, so the short pause
        // affects typed searches alone.
        sheet->setDebounceMs(kShortDebounce);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(scripted.lists().size(), 1);
        QCOMPARE(scripted.lists().first().param("limit"), QStringLiteral("40"));
        auto *edit = sheet->findChild<SearchSortBar *>(QStringLiteral("pickerSearch"))->edit();
        // The search box has the keyboard from the start, so a user can type at once without
        // clicking it.
        QCOMPARE(edit->hasFocus(), true);
        // The leading space is trimmed from the request, so " an" is sent as "an".
        QTest::keyClicks(edit, QStringLiteral(" an"));
        QTRY_COMPARE(scripted.lists().size(), 2);
        QCOMPARE(scripted.lists().last().param("q"), QStringLiteral("an"));
        QTest::keyClicks(edit, QStringLiteral("  "));
        QTest::qWait(kShortDebounce * 4);
        QCOMPARE(scripted.lists().size(), 2);
        QTest::keyClick(edit, Qt::Key_F5);
        QTRY_COMPARE(scripted.lists().size(), 3);
        // Checks the first load, the typed search and the F5 refresh alike. When the parameter is
        // expected to be absent, the comparison is with an empty string.
        for (const ScriptServer::Seen &s : scripted.lists())
            QCOMPARE(s.param("all"), everybody ? QStringLiteral("1") : QString());
    }

    // A click on a row picks it; "New customer" returns the saved customer at
    // once, closing the picker without searching again.
    void pickerPicksAndCreates() {
        const qint64 ana = addCustomer({{"name", "Ana"}, {"phone", "987 654 321"}, {"documentId", "44556677"}});
        Gallery::Window window;
        window.show(new QWidget);
        std::optional<Customer> picked;
        bool answered = false;
        // Resets the flag so that a second opening cannot pass on the first one's answer, then
        // waits up to five seconds for the rows. The wait's own result is dropped: if it runs out,
        // the lookup of the row finds nothing.
        auto open = [&] {
            answered = false;
            CustomerPickerSheet::pick(AppSession::api(), AppSession::session(), window.navigator()->currentPage(),
                                      nullptr, [&](std::optional<Customer> c) {
                                          answered = true;
                                          picked = c;
                                      });
            auto *sheet = qobject_cast<CustomerPickerSheet *>(window.navigator()->topRoute());
            if (sheet)
                (void)QTest::qWaitFor([sheet] { return !sheet->isLoading(); }, 5000);
            return sheet;
        };
        CustomerPickerSheet *sheet = open();
        auto *row = sheet->findChild<CustomerRow *>(QStringLiteral("pick_%1").arg(ana));
        QCOMPARE(row->detail(), QStringLiteral("987 654 321 · DNI 44556677"));
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(answered);
        QCOMPARE(picked->id, ana);

        sheet = open();
        // The first search is over when open() returns, so the spy would count nothing but a
        // search made after the new customer was saved.
        QSignalSpy searched(sheet, &CustomerPickerSheet::searched);
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("pickerNewCustomer")), Qt::LeftButton);
        auto *editor = qobject_cast<CustomerEditor *>(window.navigator()->topRoute());
        QVERIFY(editor);
        type(editor, "customerName", QStringLiteral("Bruno"));
        QTest::mouseClick(editor->findChild<Button *>(QStringLiteral("customerSave")), Qt::LeftButton);
        QTRY_VERIFY(answered);
        QCOMPARE(picked->name, QStringLiteral("Bruno"));
        // A higher id than Ana's shows that the picker returns the customer as the server stored
        // it, with its new id, and not just the typed form.
        QVERIFY(picked->id > ana);
        QCOMPARE(searched.size(), 0);
        // A depth of 1 leaves the blank page alone: the editor and the picker below it have both
        // gone.
        QTRY_COMPARE(window.navigator()->depth(), 1);
    }

    // The home screen's "More options" sheet offers Customers once the route
    // is registered, and opens this screen.
    void openedFromHome() {
        // The route is set before the home screen is built. It lives in shared state outside this
        // test's objects, so the last line empties it again.
        HomeRoutes::set(HomeRoutes::Target::Customers,
                        CustomersScreen::homeOpener(AppSession::api(), AppSession::session()));
        Gallery::Window window;
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000);
        letLayoutsRun();
        QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("quickMore")), Qt::LeftButton);
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("moreCustomers")), Qt::LeftButton);
        // The customers screen opens as a page and not as a sheet, so the current page is asked
        // for and polled until the change is done.
        QTRY_VERIFY(qobject_cast<CustomersScreen *>(window.navigator()->currentPage()));
        HomeRoutes::set(HomeRoutes::Target::Customers, {});
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(CustomersTest)
#include "tst_customers.moc"
