// The products screen and the product editor against the stand-in server,
// through a relay that sees every request: stock steps gathered per product,
// search, sort, columns, scanning, deletion, and what the editor sends.
#include "support/app_session.h"
#include "support/failed_check.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/money_literal.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"
#include "support/window_input.h"

#include "api/config.h"
#include "api/products_api.h"
#include "core/money.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"
#include "core/typed_number.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/products/catalogue_ai_screen.h"
#include "screens/products/product_editor.h"
#include "screens/products/products_screen.h"
#include "screens/products/stock_stepper.h"
#include "screens/products/stock_steps.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/catalog_photo_field.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/text_field.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The requests the app sent through the relay, as "METHOD /path".
struct Seen {
    // Guards requests: the relay's policy appends to the list while a test body reads it. It is
    // mutable so that the const readers can take it too.
    mutable QMutex lock;
    QStringList requests;
    void add(const FaultProxy::Request &r) {
        QMutexLocker l(&lock);
        // One entry reads like "POST /api/products/7/stock", with a single space between method
        // and path. The tests search these strings, so a change to the format changes what their
        // patterns find.
        requests << QString::fromLatin1(r.method + ' ' + r.path);
    }
    // Keeps the entries that contain the part anywhere, so "POST /api/products" also finds "POST
    // /api/products/7/stock", and an id at the end of the part also finds longer ids that begin
    // with it. Where the path must match exactly, use count with an anchored expression. The
    // result is a copy, so it can be read after the lock is gone.
    QStringList matching(const QString &part) const {
        QMutexLocker l(&lock);
        return requests.filter(part);
    }
    // The expression can be anchored: "^POST /api/products$" counts creations and leaves out "POST
    // /api/products/7/image", which a search by plain text would take in.
    int count(const QRegularExpression &re) const {
        QMutexLocker l(&lock);
        return int(requests.filter(re).size());
    }
    void clear() {
        QMutexLocker l(&lock);
        requests.clear();
    }
};

// Several widgets under the root may share a name while some of them are hidden, so the first
// visible one is taken. A widget counts as visible only while its ancestors are visible too, which
// lets the tests use a null result as proof that something is not shown.
QWidget *visibleChild(QWidget *root, const QString &name) {
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

QString fieldText(QWidget *root, const char *name) {
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    return edit ? edit->text() : QStringLiteral("<none>");
}

// Replaces the text of a line edit. A visible field gets real key presses, so whatever reacts to
// typing runs for each character; a hidden one, or one in an editor that was never shown, gets the
// text in one step. A missing field fails the test, but the check returns only from this helper
// and the caller runs on.
void type(QWidget *root, const char *name, const QString &text) {
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->clear();
    // A hidden field (the pack's while it is off) keeps what it is given.
    if (edit->isVisible())
        QTest::keyClicks(edit, text);
    else
        edit->setText(text);
}

} // namespace

class TestProducts : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_fx;
    // Declared after m_fx, so it is destroyed before the server it relays to.
    std::unique_ptr<FaultProxy> m_proxy;
    // Shared, because the relay's policy keeps its own reference to the log besides this one.
    std::shared_ptr<Seen> m_seen = std::make_shared<Seen>();
    // A test sets this to n to have the next n stock changes delayed; the policy takes one off for
    // each. At 0 stock changes pass straight through.
    std::atomic<int> m_delayStock{0}; // how many stock answers the relay still holds back
    std::atomic<int> m_creations{0};  // new products the relay has seen
    // While set, each new product is delayed in the relay, which gives a test time to act with a
    // creation still under way.
    std::atomic<bool> m_slowCreations{false};
    ServerFixture::Account m_account;
    // The book that direct calls to the main server name. It is 0 until the first freshBook, so
    // newProduct, serverProduct and serverNames need freshBook to have run.
    qint64 m_book = 0;

    ApiService &api() { return AppSession::api(); }

    // Creates a product straight on the server, past the relay and unknown to the app, so it has
    // to be called before the screen loads. It returns the new id, or 0 when the answer holds
    // none.
    qint64 newProduct(const QString &name, double price, qint64 stock, const QJsonObject &extra = {}) {
        QJsonObject body{{QStringLiteral("name"), name},
                         {QStringLiteral("salePrice"), price},
                         {QStringLiteral("costPrice"), 0},
                         {QStringLiteral("stockQty"), stock}};
        // Inserting replaces a key that is already there, so a value in extra wins over the
        // default above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const auto a = m_fx->call("POST", QStringLiteral("/api/products"), body, m_account.token, m_book);
        return a.json.value(QStringLiteral("id")).toInteger();
    }
    // Reads the book's product list from the server and picks the product by id, so it shows what
    // was stored and not what the screen believes. An unknown id gives an empty object, which
    // serverStock then reads as 0.
    QJsonObject serverProduct(qint64 id) {
        const auto a = m_fx->call("GET", QStringLiteral("/api/products"), {}, m_account.token, m_book);
        for (const QJsonValue &v : a.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject();
        return {};
    }
    qint64 serverStock(qint64 id) { return serverProduct(id).value(QStringLiteral("stockQty")).toInteger(); }
    // A fresh book, made active, so each test starts from its own catalogue.
    void freshBook(const QString &name) {
        // The book is made directly on the server, so the app has to refresh its own list before
        // the new book becomes the active one. The checks here return only from this helper; a
        // failure is recorded and the calling test carries on.
        m_book = m_fx->createBook(m_account.token, name);
        QVERIFY(m_book);
        // An await that ends without a result is turned into a failed Result, so a missing answer
        // and a refused one both fail this check.
        QVERIFY(
            AppSession::await<void>([this](QObject *x, Callback<void> cb) { return api().refreshIssuesToTrack(x, cb); })
                .value_or(Result<void>(CallError(CallError::Kind::Other, {})))
                .ok());
        api().session().setActiveIssueToTrack(m_book);
    }

    // The window and the screen shown in it. The screen is a guarded pointer because the navigator
    // destroys it when it is popped, and tests wait for it to become null. StockSteps is handed
    // over by plain pointer, so declare it before the Opened: locals are destroyed in reverse
    // order, and the screen then goes first.
    struct Opened {
        std::unique_ptr<Gallery::Window> window;
        QPointer<ProductsScreen> screen;
    };
    // Opens the products screen above an empty page, so popping it leaves a page underneath. It
    // returns after the first load has ended and the event loop has had 50 ms to lay out the
    // cards.
    Opened open(StockSteps *steps, QSize size = Gallery::kPhone) {
        Opened o{std::make_unique<Gallery::Window>(size), nullptr};
        o.window->show(new QWidget);
        o.screen = new ProductsScreen(api(), api().session(), steps);
        o.window->navigator()->push(o.screen);
        // The QTRY macros contain a bare return, which would not compile in a function that
        // returns a value. Inside this lambda a timeout records the failure and ends only the
        // lambda, so open still returns its window.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!o.screen->isLoading(), 10000); }();
        QTest::qWait(50);
        return o;
    }
    // Gives null while the cards are being redrawn, and also for a product beyond the page now
    // shown.
    static QWidget *card(ProductsScreen *screen, qint64 id) {
        return visibleChild(screen, QStringLiteral("product_%1").arg(id));
    }
    // Looks the card up anew for each tap, because a card kept from an earlier tap may have been
    // replaced by the redraw. A failed check ends this helper and not the test that called it.
    static void click(ProductsScreen *screen, qint64 id, const char *button) {
        // Each click redraws the cards; the new ones show once the event loop has run.
        QTRY_VERIFY(card(screen, id));
        QWidget *c = card(screen, id);
        QVERIFY2(c, "no card on view");
        QAbstractButton *b = nullptr;
        // Buttons with this name that are hidden are passed over; among visible ones the last
        // found is clicked.
        for (auto *candidate : c->findChildren<QAbstractButton *>(QString::fromLatin1(button)))
            if (candidate->isVisible())
                b = candidate;
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The count on the product's card; empty while the card is being redrawn.
    static QString shownCount(ProductsScreen *screen, qint64 id) {
        QWidget *c = card(screen, id);
        auto *label = c ? c->findChild<QLabel *>(QStringLiteral("stockCount")) : nullptr;
        return label ? label->text() : QString();
    }
    // Reads the count from the screen's own list, without waiting for a label to be redrawn. A
    // product that is not there gives -999, which cannot be mistaken for a real count below zero
    // such as the -2 used here.
    static qint64 localStock(ProductsScreen *screen, qint64 id) {
        for (const Product &p : screen->products())
            if (p.id == id)
                return p.stockQty;
        return -999;
    }
    // The assistant's price list from the products screen's AI action.
    QPointer<CatalogueAiScreen> openAi(Opened &o) {
        // Returns null when the action is missing or hidden, so a caller's check on the pointer
        // also covers the button. Otherwise the guarded pointer follows the screen and becomes
        // null when it is closed.
        auto *action = o.screen->findChild<QAbstractButton *>(QStringLiteral("catalogueAi"));
        if (!action || !action->isVisible())
            return nullptr;
        QTest::mouseClick(action, Qt::LeftButton);
        // The cast gives null if the click put some other page on top.
        return qobject_cast<CatalogueAiScreen *>(o.window->navigator()->topRoute());
    }
    // Asks for 25 articles of that trade and waits for the stream's end.
    static bool proposeAndWait(CatalogueAiScreen *ai, const QString &trade) {
        // The trade is set and not appended, since the field may already hold the one stored for
        // the book.
        auto *edit = ai->findChild<QLineEdit *>(QStringLiteral("businessType"));
        edit->setText(trade);
        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("count25")), Qt::LeftButton);
        // The spy has to exist before the click on "propose", or a stream that ends at once would
        // go unseen.
        QSignalSpy ended(ai, &CatalogueAiScreen::streamEnded);
        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("propose")), Qt::LeftButton);
        // wait reports only signals that arrive while it runs. If the stream ended during the
        // click itself, wait gives false after its 10 seconds and the count still shows that the
        // signal came.
        return ended.wait(10000) || ended.count() == 1;
    }
    // Returns the message of the last bottom toast found, or an empty string when there is none.
    // The tests use the empty string to show that nothing was announced.
    static QString snackText(QWidget *frame) {
        QString text;
        for (Toast *toast : frame->findChildren<Toast *>())
            if (toast->placement() == Toast::Placement::Bottom)
                text = toast->message();
        return text;
    }
    static QString rowPrices(CatalogueAiScreen *ai, int index) {
        QWidget *row = ai->findChild<QWidget *>(QStringLiteral("row_%1").arg(index));
        auto *label = row ? row->findChild<QLabel *>(QStringLiteral("rowPrices")) : nullptr;
        return label ? label->text() : QString();
    }
    // The click flips the tick, so the result depends on the row's state: on a freshly proposed
    // row it unticks, and after "None" it ticks.
    static void tick(CatalogueAiScreen *ai, int index) {
        QWidget *row = ai->findChild<QWidget *>(QStringLiteral("row_%1").arg(index));
        QVERIFY(row);
        row->findChild<QCheckBox *>(QStringLiteral("rowTick"))->click();
    }
    // Sorts the names by id, which stands for the order of creation as long as the server numbers
    // products upwards. That is how a test can tell in which order the products were sent.
    QStringList serverNames() {
        const auto a = m_fx->call("GET", QStringLiteral("/api/products"), {}, m_account.token, m_book);
        QList<std::pair<qint64, QString>> byId;
        for (const QJsonValue &v : a.json.value(QStringLiteral("items")).toArray())
            byId.append({v.toObject().value(QStringLiteral("id")).toInteger(),
                         v.toObject().value(QStringLiteral("name")).toString()});
        std::sort(byId.begin(), byId.end());
        QStringList names;
        for (const auto &p : byId)
            names << p.second;
        return names;
    }
    // Gives null when the top page is not an editor. A wait for !topEditor therefore means that
    // the sheet has closed, or that another page covers it.
    ProductEditor *topEditor(Gallery::Window &w) { return qobject_cast<ProductEditor *>(w.navigator()->topRoute()); }
    // Waits until the relay has nothing under way, then 60 ms more so that the app can handle the
    // last answer. Checks on what the screen shows after a request belong after this call.
    void waitQuiet() {
        QTRY_COMPARE_WITH_TIMEOUT(m_proxy->inFlight(), 0, 5000);
        QTest::qWait(60);
    }

private slots:
    // The order matters. The account is made and signed in while the app talks to the server
    // directly; then the relay starts, and the app is pointed at it. Requests from before that
    // switch are not logged.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        standin::StandInOptions options = ServerFixture::defaultOptions();
        // Without this the AI status fetched at the end of this set-up would be off, and the tests
        // of the draft and the price list have the AI action on screen as their starting point.
        options.aiEnabled = true;
        m_fx = std::make_unique<ServerFixture>(options);
        QVERIFY(m_fx->isRunning());
        m_account = m_fx->signUp(QStringLiteral("Bodega"));
        QVERIFY(!m_account.token.isEmpty());
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        m_proxy = std::make_unique<FaultProxy>(m_fx->port());
        auto seen = m_seen;
        // Half a second is long beside the 100 ms interval the tests set for stock steps, so there
        // is time to tap again before a delayed answer comes.
        m_proxy->setDelay(std::chrono::milliseconds(500));
        // Runs for each request the relay receives. It logs the request first, so a test that sees
        // the entry knows the request has left the app even though its answer may still be held.
        m_proxy->setPolicy([seen, this](const FaultProxy::Request &r) {
            seen->add(r);
            // The path is compared whole, so pictures and stock changes, which lie below this
            // path, do not count as creations.
            if (r.method == "POST" && r.path == "/api/products") {
                ++m_creations;
                if (m_slowCreations)
                    return FaultProxy::Fault::Delay;
            }
            // The counter goes down with each delayed change, so with a value of 1 the first stock
            // change is held and the second passes at once.
            if (r.method == "POST" && r.path.endsWith("/stock") && m_delayStock > 0) {
                --m_delayStock;
                return FaultProxy::Fault::Delay;
            }
            return FaultProxy::Fault::None;
        });
        QVERIFY(m_proxy->start());
        // From here on the app's requests pass through the relay. Only the address changes; the
        // session from the sign-in above stays in use.
        config::setBackendBaseUrlForTests(m_proxy->baseUrl());
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshAiStatus(x, cb);
                }).has_value());
        // Many checks compare texts word for word, "Out of stock" for example, so the language is
        // fixed. A test that changes it has to set it back.
        LocaleController::instance().setCode(QStringLiteral("en"));
    }
    // Qt Test calls this before each test function and also before each data row, so delays and
    // counters left by one row do not reach the next.
    void init() {
        m_seen->clear();
        m_delayStock = 0;
        m_creations = 0;
        m_slowCreations = false;
    }
    void cleanupTestCase() {
        api().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // Margins and rates as typed: commas are points, anything unreadable is 0.
    void typedNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("comma decimal") << QStringLiteral("12,5") << 12.5;
        QTest::newRow("thousands with a comma decimal") << QStringLiteral("1200,50") << 1200.5;
        // With the comma read as a point this becomes "1.200.50", which has two points and so is
        // not a number.
        QTest::newRow("grouped with a point") << QStringLiteral("1,200.50") << 0.0;
        QTest::newRow("zero with a comma") << QStringLiteral("0,00") << 0.0;
        QTest::newRow("spaces around") << QStringLiteral("  7.25 ") << 7.25;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
        // Qt's own conversion to double accepts "inf", and it would read the "1e3" below as 1000.
        // These rows hold typedNumber to plain digits, one point and a sign.
        QTest::newRow("infinite") << QStringLiteral("inf") << 0.0;
        QTest::newRow("exponent") << QStringLiteral("1e3") << 0.0;
        QTest::newRow("exponent with a sign") << QStringLiteral("2.5E+6") << 0.0;
        QTest::newRow("hexadecimal") << QStringLiteral("0x10") << 0.0;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << 0.0;
        QTest::newRow("space inside") << QStringLiteral("1 000") << 0.0;
        QTest::newRow("negative") << QStringLiteral("-4,5") << -4.5;
        QTest::newRow("point first") << QStringLiteral(".5") << 0.5;
        QTest::newRow("point last") << QStringLiteral("12.") << 12.0;
        QTest::newRow("a sign alone") << QStringLiteral("-") << 0.0;
    }
    void typedNumbers() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a tiny relative difference. Against 0.0 that tolerance shrinks
        // to nothing, so the unreadable texts must give exactly zero.
        QCOMPARE(typedNumber(text), value);
    }

    // The product sheet's three money fields read by the money rule: an
    // amount goes into the form whole, text that is no amount gets the
    // field's error and stops the save.
    void editorMoneyFields_data() { typedMoneyRows(); }
    // In the shared rows a negative cents value marks a text that is not an amount. Each readable
    // row gives the exact number of hundredths that the form must carry.
    void editorMoneyFields() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        Product p;
        p.id = 7;
        p.salePrice = 1_money;
        // A pack size above 1 makes the editor open with its pack switched on; with the pack off
        // the form would hold no pack price to compare.
        p.packSize = 25;
        p.packTotal = 20_money;
        for (const char *name : {"salePrice", "costPrice", "packPrice"}) {
            // A new editor for each field, so the text and the error from one field cannot affect
            // the check of the next.
            ProductEditor editor(api(), api().session(), p, std::nullopt);
            type(&editor, name, typed);
            editor.save(); // the product has no name: never sent
            QVERIFY(!editor.isSaving());
            const QString error = editor.findChild<TextField *>(QLatin1String(name) + QStringLiteral("Field"))->error();
            if (cents < 0) {
                QCOMPARE(error, AppLocalizations::current().unreadableAmount());
                continue;
            }
            QVERIFY2(error.isEmpty(), name);
            const ProductForm f = editor.form();
            // Picks the form's value that belongs to the field typed into. A form without a pack
            // price yields a negative amount here, and that matches no readable row, because the
            // negative ones have already left the loop.
            const Cents value = QByteArray(name) == "salePrice"   ? f.salePrice
                                : QByteArray(name) == "costPrice" ? f.costPrice
                                                                  : f.packPrice.value_or(Cents(-100));
            QCOMPARE(value.hundredths(), cents);
        }
    }

    // Taps on one product gather into one relative change sent after the
    // interval; a plus and a minus cancel out; two products send two changes.
    void stockStepsGatherPerProduct() {
        freshBook(QStringLiteral("Pasos"));
        const qint64 a = newProduct(QStringLiteral("Agua"), 2, 10);
        const qint64 b = newProduct(QStringLiteral("Bizcocho"), 5, 3);
        StockSteps steps(api());
        // Short enough to keep the test quick, yet it leaves room for the taps to be seen on the
        // card before anything is sent.
        steps.setInterval(150);
        Opened o = open(&steps);
        HapticsRecorder haptics;

        for (int i = 0; i < 5; ++i)
            click(o.screen, a, "stockPlus");
        QTRY_COMPARE(shownCount(o.screen, a), QStringLiteral("15"));
        // The feedback comes with each tap, five in all, although the taps travel as one request.
        QCOMPARE(haptics.kinds.count(Haptics::Kind::SelectionClick), 5);
        // The card already shows 15 while nothing has been sent: the count on screen runs ahead of
        // the server until the interval ends.
        QVERIFY(m_seen->matching(QStringLiteral("/stock")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_seen->matching(QStringLiteral("/stock")).size(), 1, 3000);
        waitQuiet();
        // The server started at 10, so 15 after a single request means that the request carried
        // the sum of the five taps.
        QCOMPARE(serverStock(a), 15);
        QCOMPARE(m_seen->matching(QStringLiteral("/stock")).size(), 1);

        m_seen->clear();
        click(o.screen, a, "stockPlus");
        click(o.screen, a, "stockMinus");
        QTRY_COMPARE(shownCount(o.screen, a), QStringLiteral("15"));
        // Waits well beyond the 150 ms interval. The plus and the minus add up to 0, and a change
        // of 0 must not be sent even then.
        QTest::qWait(400);
        QVERIFY(m_seen->matching(QStringLiteral("/stock")).isEmpty());

        // One change for each product: 15 - 1 = 14 for the first and 3 + 1 = 4 for the second.
        click(o.screen, a, "stockMinus");
        click(o.screen, b, "stockPlus");
        QTRY_COMPARE_WITH_TIMEOUT(m_seen->matching(QStringLiteral("/stock")).size(), 2, 3000);
        waitQuiet();
        QCOMPARE(serverStock(a), 14);
        QCOMPARE(serverStock(b), 4);
    }

    // The page closed 200 ms after a tap: the change still reaches the backend.
    void closingStillSends() {
        freshBook(QStringLiteral("Cierre"));
        const qint64 a = newProduct(QStringLiteral("Arroz"), 4, 2);
        StockSteps steps(api()); // the default 600 ms
        Opened o = open(&steps);
        click(o.screen, a, "stockPlus");
        // 200 ms lies inside the default 600 ms, so the change is still waiting when the page is
        // closed.
        QTest::qWait(200);
        o.window->navigator()->pop();
        QTRY_VERIFY(!o.screen);
        // Closing the page has to hand the waiting change over at once. The steps object lives on
        // in this test, so nothing pending means that the change left with the page and not with
        // the object.
        QVERIFY(!steps.hasPending(a));
        QTRY_COMPARE_WITH_TIMEOUT(serverStock(a), qint64(3), 3000);
        QCOMPARE(m_seen->matching(QStringLiteral("/stock")).size(), 1);
    }

    // An answer that comes while newer taps wait is dropped, so the card keeps
    // every tap; a failed change undoes only its own taps.
    void answersAndFailuresWithNewerTaps() {
        freshBook(QStringLiteral("Vuelo"));
        const qint64 a = newProduct(QStringLiteral("Azúcar"), 3, 5);
        StockSteps steps(api());
        steps.setInterval(100);
        Opened o = open(&steps);

        // The first change is delayed in the relay, so a newer tap can come between the request
        // and its answer.
        m_delayStock = 1;
        click(o.screen, a, "stockPlus");
        click(o.screen, a, "stockPlus");
        QTRY_COMPARE_WITH_TIMEOUT(m_seen->matching(QStringLiteral("/stock")).size(), 1, 3000);
        // Raised so that the next tap cannot go out by itself while the first answer is held; it
        // has to be still waiting when that answer arrives.
        steps.setInterval(5000);
        click(o.screen, a, "stockPlus"); // pending while the first change is held
        waitQuiet();
        // The server had 5 and got the two taps as one change, which gives 7. The card had gone on
        // to 8 with the third tap, and taking over the answer would have set it back to 7 and lost
        // that tap on screen.
        QCOMPARE(serverStock(a), 7);
        QCOMPARE(localStock(o.screen, a), 8); // the answer (7) was dropped
        QCOMPARE(steps.pending(a), 1);
        steps.setInterval(100);
        // This plus and minus cancel out, so the waiting sum stays at 1 and goes out after the
        // short interval. The second request therefore takes the server from 7 to 8, which the
        // card already shows.
        click(o.screen, a, "stockPlus");
        click(o.screen, a, "stockMinus");
        QTRY_COMPARE_WITH_TIMEOUT(m_seen->matching(QStringLiteral("/stock")).size(), 2, 3000);
        waitQuiet();
        QCOMPARE(serverStock(a), 8);
        QCOMPARE(localStock(o.screen, a), 8);

        // A product counted by colour and size refuses plain steps.
        QJsonObject variant{{QStringLiteral("colour"), QStringLiteral("Rojo")}, {QStringLiteral("stockQty"), 4}};
        const auto put = m_fx->call("PUT", QStringLiteral("/api/products/%1/variants").arg(a),
                                    {{QStringLiteral("variants"), QJsonArray{variant}}}, m_account.token, m_book);
        QCOMPARE(put.status, 200);
        // The variants were stored behind the app's back, so the list has to be loaded again
        // before its count can serve as the starting point.
        o.screen->load();
        QTRY_VERIFY(!o.screen->isLoading());
        const qint64 before = localStock(o.screen, a);
        m_seen->clear();
        m_delayStock = 1;
        for (int i = 0; i < 3; ++i)
            click(o.screen, a, "stockPlus");
        QTRY_COMPARE_WITH_TIMEOUT(m_seen->matching(QStringLiteral("/stock")).size(), 1, 3000);
        steps.setInterval(5000);
        click(o.screen, a, "stockPlus");
        waitQuiet();
        // Four taps were made: three went out in the refused change and one still waits. Taking
        // back only the refused three leaves before + 4 - 3 = before + 1.
        QCOMPARE(localStock(o.screen, a), before + 1);
        QVERIFY(visibleChild(o.window->frame(), QStringLiteral("snackBar")));
        // Sends the waiting tap now instead of after 5 seconds, so no change is left pending when
        // the test ends.
        steps.sendNow();
        QTRY_COMPARE(m_seen->matching(QStringLiteral("/stock")).size(), 2);
        waitQuiet();
    }

    // Counts at or below 0: minus is off and the caption warns; at -2 every tap is ignored.
    void countsBelowZero() {
        freshBook(QStringLiteral("Bajo cero"));
        const qint64 zero = newProduct(QStringLiteral("Cero"), 1, 0);
        const qint64 minus1 = newProduct(QStringLiteral("Menos uno"), 1, 1);
        const qint64 minus2 = newProduct(QStringLiteral("Menos dos"), 1, 1);
        // Both products are created with a count of 1 and then lowered on the server: 1 - 2 = -1
        // here and 1 - 3 = -2 below.
        m_fx->call("POST", QStringLiteral("/api/products/%1/stock").arg(minus1), {{QStringLiteral("delta"), -2}},
                   m_account.token, m_book);
        m_fx->call("POST", QStringLiteral("/api/products/%1/stock").arg(minus2), {{QStringLiteral("delta"), -3}},
                   m_account.token, m_book);
        StockSteps steps(api());
        steps.setInterval(100);
        Opened o = open(&steps);
        for (qint64 id : {zero, minus1, minus2}) {
            QTRY_VERIFY(card(o.screen, id));
            QWidget *c = card(o.screen, id);
            QVERIFY(!c->findChild<QAbstractButton *>(QStringLiteral("stockMinus"))->isEnabled());
            QCOMPARE(c->findChild<QLabel *>(QStringLiteral("stockCaption"))->text(), QStringLiteral("Out of stock"));
        }
        HapticsRecorder haptics;
        // At -2 the tap has to be dropped entirely: no change of the count and no haptic feedback,
        // which would tell the user that the tap had counted.
        click(o.screen, minus2, "stockPlus");
        QCOMPARE(localStock(o.screen, minus2), -2);
        QVERIFY(haptics.kinds.isEmpty());
        // At -1 plus still works and brings the count to 0. This is the boundary beside the
        // ignored tap at -2.
        click(o.screen, minus1, "stockPlus");
        QCOMPARE(localStock(o.screen, minus1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(serverStock(minus1), qint64(0), 3000);
        // The one request is the tap on the -1 product. The two changes that set up the counts
        // went straight to the server and are not in the log.
        QCOMPARE(m_seen->matching(QStringLiteral("/stock")).size(), 1);
    }

    // A product renamed elsewhere comes back with a stock step's answer: the
    // search finds it by its new name, never by the old one, and the order
    // by name puts it where the new name goes.
    void stockStepFollowsARename() {
        freshBook(QStringLiteral("Renombrado"));
        newProduct(QStringLiteral("Agua"), 1, 5);
        const qint64 renamed = newProduct(QStringLiteral("Gaseosa"), 3, 5);
        newProduct(QStringLiteral("Pan"), 1, 5);
        StockSteps steps(api());
        steps.setInterval(100);
        Opened o = open(&steps);
        QLineEdit *search = o.screen->searchBar()->edit();
        // Reads the list after search and order have been applied, so one helper shows both what
        // the search finds and where a product is placed.
        const auto names = [&o] {
            QStringList out;
            for (const Product &p : o.screen->visible())
                out << p.name;
            return out;
        };
        // The search texts are made, and a search for the old name kept.
        QTest::keyClicks(search, QStringLiteral("gaseosa"));
        QCOMPARE(names(), QStringList{QStringLiteral("Gaseosa")});
        QTest::mouseClick(o.screen->searchBar()->findChild<QAbstractButton *>(QStringLiteral("searchClear")),
                          Qt::LeftButton);
        QCOMPARE(names().size(), 3);

        // Renames the product straight on the server, so the app still holds "Gaseosa" until the
        // answer to the stock step brings the new name.
        QCOMPARE(m_fx->call("PUT", QStringLiteral("/api/products/%1").arg(renamed),
                            {{QStringLiteral("name"), QStringLiteral("Zanahoria")},
                             {QStringLiteral("salePrice"), 3},
                             {QStringLiteral("costPrice"), 0}},
                            m_account.token, m_book)
                     .status,
                 200);
        click(o.screen, renamed, "stockPlus");
        // The answer carries the new name.
        QTRY_COMPARE_WITH_TIMEOUT(names().last(), QStringLiteral("Zanahoria"), 5000);
        // As "Gaseosa" the product stood between the other two; as "Zanahoria" it belongs at the
        // end. An order kept from before the answer would fail here.
        QCOMPARE(names(), (QStringList{QStringLiteral("Agua"), QStringLiteral("Pan"), QStringLiteral("Zanahoria")}));
        QTest::keyClicks(search, QStringLiteral("gaseosa"));
        QVERIFY(names().isEmpty());
        // The field still holds "gaseosa"; with the text selected, the first key replaces it.
        search->selectAll();
        QTest::keyClicks(search, QStringLiteral("zanah"));
        QCOMPARE(names(), QStringList{QStringLiteral("Zanahoria")});
    }

    // The visible list: a search in capitals finds lower case in name, code
    // or barcode; blanks alone show everything; each order.
    void visibleList_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("names");
        // Case does not decide the order. By plain character codes the capital B would come before
        // the small a, and "Bizcocho" would be first.
        QTest::newRow("name A-Z") << QString() << int(ProductSort::Name) << QStringList{"agua", "Bizcocho", "Café"};
        QTest::newRow("blanks") << QStringLiteral("   ") << int(ProductSort::Name)
                                << QStringList{"agua", "Bizcocho", "Café"};
        // The counts are -1, 5 and 9, so a count below zero comes before the low ones.
        QTest::newRow("lowest stock") << QString() << int(ProductSort::StockLow)
                                      << QStringList{"Café", "agua", "Bizcocho"};
        QTest::newRow("highest price") << QString() << int(ProductSort::PriceHigh)
                                       << QStringList{"Café", "Bizcocho", "agua"};
        QTest::newRow("lowest price") << QString() << int(ProductSort::PriceLow)
                                      << QStringList{"agua", "Bizcocho", "Café"};
        QTest::newRow("capitals find a name") << QStringLiteral("AGU") << int(ProductSort::Name) << QStringList{"agua"};
        QTest::newRow("code") << QStringLiteral("SKU-B") << int(ProductSort::Name) << QStringList{"Bizcocho"};
        // Part of a barcode is enough: "7751" finds the product whose code is "77510".
        QTest::newRow("barcode") << QStringLiteral("7751") << int(ProductSort::Name) << QStringList{"Café"};
        QTest::newRow("nothing") << QStringLiteral("zz") << int(ProductSort::Name) << QStringList{};
    }
    void visibleList() {
        QFETCH(QString, query);
        QFETCH(int, sort);
        QFETCH(QStringList, names);
        Product a, b, c;
        a.id = 1, a.name = QStringLiteral("agua"), a.salePrice = 1_money, a.stockQty = 5;
        b.id = 2, b.name = QStringLiteral("Bizcocho"), b.salePrice = 4_money, b.stockQty = 9,
        b.sku = QStringLiteral("sku-b");
        c.id = 3, c.name = QStringLiteral("Café"), c.salePrice = 12_money, c.stockQty = -1,
        c.barcode = QStringLiteral("77510");
        QStringList got;
        // The products go in as c, a, b, which is none of the expected orders, so a list left
        // unsorted fails every row that expects three names. The function is static and needs
        // neither a screen nor the server.
        for (const Product &p : ProductsScreen::visibleOf({c, a, b}, query, ProductSort(sort)))
            got << p.name;
        QCOMPARE(got, names);
    }

    // Categories for the editor: distinct, trimmed, in code-unit order; suggestions follow the typed text.
    void categories() {
        Product a, b, c, d;
        a.category = QStringLiteral(" bebidas ");
        b.category = QStringLiteral("Abarrotes");
        c.category = QStringLiteral("bebidas");
        d.category = QStringLiteral("  ");
        const QStringList known = ProductsScreen::categoriesOf({a, b, c, d, Product{}});
        // " bebidas " and "bebidas" are one category once trimmed, while the blank one and the
        // product without a category add nothing. "Abarrotes" comes first because in code units
        // capitals stand before small letters.
        QCOMPARE(known, (QStringList{"Abarrotes", "bebidas"}));
        // A typed text of blanks counts as no text, so all categories are offered.
        QCOMPARE(ProductEditor::categorySuggestions(known, QStringLiteral("  ")), known);
        QCOMPARE(ProductEditor::categorySuggestions(known, QStringLiteral("BEB")), QStringList{"bebidas"});
    }

    // Two cards a row from 600 pixels; 11 products at 10 a page give 5 rows
    // and the footer; a sort keeps the rows shown, a search goes back to 10.
    void columnsPagingAndSearch() {
        freshBook(QStringLiteral("Columnas"));
        // The number is padded to two digits, so the order by name is the order by number; without
        // the zero "Producto 10" would come before "Producto 2". Prices run from 10 to 20, and the
        // last product is the dearest.
        for (int i = 0; i < 11; ++i)
            newProduct(QStringLiteral("Producto %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i, i);
        StockSteps steps(api());
        // Short enough that ten rows reach well below the view, so the list stays at its first page.
        for (int width : {600, 599}) {
            Opened o = open(&steps, QSize(width, 300));
            // Cards in one row share a top edge, so the number of different y values is the number
            // of rows: 10 cards give 5 rows at 600 pixels and 10 rows at 599. Cards scrolled out
            // of sight count as well, because they are still visible widgets.
            QSet<int> rows;
            int cards = 0;
            for (QWidget *w : o.screen->findChildren<QWidget *>())
                if (w->objectName().startsWith(u"product_") && w->isVisible()) {
                    ++cards;
                    rows.insert(w->mapTo(o.screen, QPoint()).y());
                }
            QCOMPARE(cards, 10);
            QCOMPARE(rows.size(), width >= 600 ? 5 : 10);
            QVERIFY(visibleChild(o.screen, QStringLiteral("productsFooter")));
        }
        Opened o = open(&steps, QSize(420, 500));
        QScrollBar *bar = o.screen->findChild<QScrollArea *>(QStringLiteral("productsScroll"))->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Reaching the foot of the list adds the next page, so the eleventh product appears
        // without a click.
        QTRY_COMPARE(o.screen->paging()->shownCount(), 11);
        QMenu *menu = o.screen->searchBar()->sortMenu();
        // The entry is chosen by its place in the menu, so a change in the order of the sort
        // entries has to be made here as well.
        menu->actions().at(2)->trigger();
        QCOMPARE(o.screen->sort(), ProductSort::PriceHigh);
        QCOMPARE(o.screen->paging()->shownCount(), 11);
        QCOMPARE(o.screen->visible().first().name, QStringLiteral("Producto 10"));
        // Matches "Producto 00" to "Producto 09", ten of the eleven, and leaves out "Producto 10".
        QTest::keyClicks(o.screen->searchBar()->edit(), QStringLiteral("PRODUCTO 0"));
        QCOMPARE(o.screen->paging()->pageLimit(), AutoPaging::kFirstPage);
        QCOMPARE(o.screen->visible().size(), 10);
        QVERIFY(!visibleChild(o.screen, QStringLiteral("productScan"))); // the scan button gives way to the query
        // These keys are added to the text already there, so the search becomes "PRODUCTO 0zz" and
        // finds nothing.
        QTest::keyClicks(o.screen->searchBar()->edit(), QStringLiteral("zz"));
        auto *noMatch = qobject_cast<EmptyState *>(visibleChild(o.screen, QStringLiteral("productsEmpty")));
        QVERIFY(noMatch);
        QCOMPARE(noMatch->title(), QStringLiteral("No products match"));
    }

    // A scanned code opens its product; an unknown one says so and starts a
    // new product holding it, filled from the server's barcode list.
    void scanToOpen() {
        freshBook(QStringLiteral("Escaner"));
        const qint64 a = newProduct(QStringLiteral("Leche"), 4, 2,
                                    {{QStringLiteral("barcode"), QStringLiteral("12345678")}});
        StockSteps steps(api());
        Opened o = open(&steps);
        o.screen->scanToOpen(QStringLiteral("12345678"));
        QTRY_VERIFY(topEditor(*o.window));
        ProductEditor *editor = topEditor(*o.window);
        QCOMPARE(editor->targetId(), std::optional<qint64>(a));
        QCOMPARE(fieldText(editor, "productName"), QStringLiteral("Leche"));
        o.window->navigator()->pop();

        o.screen->scanToOpen(QStringLiteral("2007751000011"));
        QTRY_VERIFY(topEditor(*o.window));
        editor = topEditor(*o.window);
        QVERIFY(editor->isNew());
        QCOMPARE(fieldText(editor, "productBarcode"), QStringLiteral("2007751000011"));
        // The editor opens with the code at once, and the name follows when the barcode lookup has
        // answered, hence the wait. The description is checked right after it without another
        // wait.
        QTRY_COMPARE(fieldText(editor, "productName"), QStringLiteral("Agua de mesa sin gas 625 ml"));
        QCOMPARE(fieldText(editor, "productDescription"), QStringLiteral("Santa Rosa"));
        // The editor keeps the barcode whose listed picture it can ask for once the product has
        // been stored.
        QCOMPARE(editor->photoBarcode(), std::optional<QString>(QStringLiteral("2007751000011")));
    }

    // A long press asks, and "Delete" removes the product from the list (the server keeps its record).
    void longPressDeletes() {
        freshBook(QStringLiteral("Borrar"));
        const qint64 a = newProduct(QStringLiteral("Pan"), 1, 1);
        newProduct(QStringLiteral("Queso"), 9, 1);
        StockSteps steps(api());
        Opened o = open(&steps);
        QWidget *c = card(o.screen, a);
        // Only a press without a release, so the wait below lets the hold run out and the question
        // appear while the button is still down.
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(o.window->navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!topEditor(*o.window)); // the hold's release opened nothing
        auto *yes = o.window->navigator()->topRoute()->findChild<QAbstractButton *>(QStringLiteral("confirmYes"));
        QTest::mouseClick(yes, Qt::LeftButton);
        QTRY_COMPARE(o.screen->products().size(), 1);
        QVERIFY(!m_seen->matching(QStringLiteral("DELETE /api/products/%1").arg(a)).isEmpty());
    }

    // What the editor sends for the pack, and that a pack of 1 reopens as no pack.
    void packMapping_data() {
        // The sent columns are optional, so that a value left out differs from one that is sent as
        // zero.
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<qint64>>("sentSize");
        QTest::addColumn<std::optional<Cents>>("sentPrice");
        QTest::addColumn<std::optional<QString>>("sentLabel");
        QTest::newRow("off keeps texts but sends none")
            << false << "25"
            << "20"
            << "Caja" << std::optional<qint64>() << std::optional<Cents>() << std::optional<QString>();
        // With the pack on, an empty price is sent as zero, while an empty size and an empty label
        // are left out.
        QTest::newRow("on with empty fields")
            << true << ""
            << ""
            << "" << std::optional<qint64>() << std::optional<Cents>(Cents()) << std::optional<QString>();
        QTest::newRow("on and filled") << true << "25"
                                       << "20,5"
                                       << " Caja " << std::optional<qint64>(25) << std::optional<Cents>(20.5_money)
                                       << std::optional<QString>("Caja");
    }
    void packMapping() {
        QFETCH(bool, on);
        QFETCH(QString, size);
        QFETCH(QString, price);
        QFETCH(QString, label);
        Product p;
        p.id = 7;
        p.name = QStringLiteral("Galleta");
        p.salePrice = 1_money;
        p.packSize = 25;
        p.packTotal = 20_money;
        p.packLabel = QStringLiteral("Caja");
        ProductEditor editor(api(), api().session(), p, std::nullopt);
        QCOMPARE(editor.hasPack(), true);
        // The product's size of 25 opens the editor with its pack on, so the row is clicked only
        // when the case wants it off.
        auto *row = editor.findChild<LabelledRow *>(QStringLiteral("packSwitch"));
        if (!on)
            row->click();
        QCOMPARE(editor.hasPack(), on);
        type(&editor, "packSize", size);
        type(&editor, "packPrice", price);
        type(&editor, "packLabel", label);
        const ProductForm f = editor.form();
        // QTEST compares with the data column of that name, so an empty optional in the row means
        // that the form must leave the value out.
        QTEST(f.packSize, "sentSize");
        QTEST(f.packPrice, "sentPrice");
        QTEST(f.packLabel, "sentLabel");
        QCOMPARE(f.id, std::optional<qint64>(7));
        // A size of 1 is no pack at all, so a new editor for the same product opens with the
        // switch off although a pack price is still stored.
        p.packSize = 1;
        QVERIFY(!ProductEditor(api(), api().session(), p, std::nullopt).hasPack());
    }

    // The form's checks on Save, and that an edit never sends the stock.
    void checksAndEditing() {
        freshBook(QStringLiteral("Formulario"));
        StockSteps steps(api());
        Opened o = open(&steps);
        o.screen->openEditor();
        ProductEditor *editor = topEditor(*o.window);
        QVERIFY(editor);
        // This reads as an amount, but one of zero, and so gets the error about the price. The
        // "1,2,3" further down is not an amount and gets the other error.
        type(editor, "salePrice", QStringLiteral("0,00"));
        HapticsRecorder haptics;
        editor->save();
        QCOMPARE(editor->findChild<TextField *>(QStringLiteral("productNameField"))->error(),
                 QStringLiteral("Name the product"));
        QCOMPARE(editor->findChild<TextField *>(QStringLiteral("salePriceField"))->error(),
                 QStringLiteral("Enter a price greater than 0"));
        // Two fields fail, yet the failed save gives a single light tick.
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Light});
        type(editor, "salePrice", QStringLiteral("1,2,3"));
        type(editor, "productName", QStringLiteral("Mesa"));
        editor->save();
        QVERIFY(!editor->isSaving());
        QCOMPARE(editor->findChild<TextField *>(QStringLiteral("salePriceField"))->error(),
                 AppLocalizations::current().unreadableAmount());
        QVERIFY(m_seen->matching(QStringLiteral("POST /api/products")).isEmpty());

        // Here the point groups the thousands and the comma marks the decimals, so the text is
        // read as 1200.50.
        type(editor, "salePrice", QStringLiteral("1.200,50"));
        type(editor, "initialStock", QStringLiteral("4"));
        editor->save();
        QTRY_VERIFY(!topEditor(*o.window));
        QTRY_COMPARE(o.screen->products().size(), 1);
        const Product saved = o.screen->products().first();
        QCOMPARE(saved.salePrice, 1200.5_money);
        QCOMPARE(saved.stockQty, 4);
        QVERIFY(saved.taxable); // outside a US book the switch is not shown and the product pays tax

        // The stock rises from 4 to 7 on the server while the app's copy still says 4. If the edit
        // below sent its stock, the server would fall back to 4 and the sale of other devices'
        // changes would be undone.
        m_fx->call("POST", QStringLiteral("/api/products/%1/stock").arg(saved.id), {{QStringLiteral("delta"), 3}},
                   m_account.token, m_book);
        o.screen->openEditor(saved);
        editor = topEditor(*o.window);
        QVERIFY(!visibleChild(editor, QStringLiteral("initialStockField")));
        QVERIFY(!visibleChild(editor, QStringLiteral("taxSwitch")));
        type(editor, "productName", QStringLiteral("Mesa grande"));
        editor->save();
        QTRY_VERIFY(!topEditor(*o.window));
        QTRY_COMPARE(serverProduct(saved.id).value(QStringLiteral("name")).toString(), QStringLiteral("Mesa grande"));
        QCOMPARE(serverStock(saved.id), 7);
    }

    // Save with every field empty, clicked at the foot of the sheet: the errors
    // under the name and the price keep their room, so Save stays under the
    // pointer, and the name, out of view, comes into view.
    void emptySaveShowsTheNameAndKeepsSave() {
        freshBook(QStringLiteral("Vacio"));
        StockSteps steps(api());
        Opened o = open(&steps, QSize(1200, 800));
        o.screen->openEditor();
        ProductEditor *editor = topEditor(*o.window);
        QVERIFY(editor);
        letLayoutsRun();
        auto *name = editor->findChild<TextField *>(QStringLiteral("productNameField"));
        auto *save = editor->findChild<QWidget *>(QStringLiteral("saveProduct"));
        WindowInput::bringIntoView(save);
        // The starting point the test depends on: if the name were already in view, its coming
        // into view would prove nothing.
        QVERIFY(!FailedCheck::inView(name));
        // The click is a real one on the button where it stands. The returned list names what
        // moved, so an empty list means that the room for the errors was there beforehand.
        const QStringList moved = FailedCheck::clickAndSeeWhatMoved(save, name);
        QCOMPARE(name->error(), QStringLiteral("Name the product"));
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
    }

    // The form is checked on Save only, and its errors stay until the next
    // Save: a field edited after them keeps its error, nothing below it moves,
    // and a quick press on the next field lands in that field.
    void errorsStayUntilTheNextSave_data() {
        // Each row names a field that fails on an empty form and a second field further on, whose
        // place is watched while the first is being edited.
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("nextTyped");
        QTest::newRow("name") << "productName"
                              << "Mesa"
                              << "Name the product"
                              << "productSku"
                              << "M1";
        QTest::newRow("sale price") << "salePrice"
                                    << "12"
                                    << "Enter a price greater than 0"
                                    << "productBarcode"
                                    << "775";
    }
    void errorsStayUntilTheNextSave() {
        QFETCH(QString, edited);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, next);
        QFETCH(QString, nextTyped);
        freshBook(QStringLiteral("Errores"));
        StockSteps steps(api());
        Opened o = open(&steps, QSize(1200, 800));
        o.screen->openEditor();
        ProductEditor *editor = topEditor(*o.window);
        QVERIFY(editor);
        QTest::qWait(100);
        QWidget *frame = o.window->frame();
        auto *save = editor->findChild<QWidget *>(QStringLiteral("saveProduct"));
        WindowInput::bringIntoView(save);
        WindowInput::click(save);
        auto *field = editor->findChild<TextField *>(edited + QStringLiteral("Field"));
        QCOMPARE(field->error(), error);
        auto *edit = editor->findChild<QLineEdit *>(edited);
        WindowInput::bringIntoView(edit);
        QVERIFY(WindowInput::settle());
        QWidget *below = editor->findChild<QWidget *>(next + QStringLiteral("Field"));
        const QRect before = WindowInput::placeOf(below);
        // The point is taken before anything is typed. The later click goes to this point and not
        // to the field's position at that time, as a user's would who had already aimed.
        const QPoint aim = WindowInput::placeOf(editor->findChild<QLineEdit *>(next)).center();
        WindowInput::click(edit);
        WindowInput::type(frame, typed);
        QVERIFY(WindowInput::settle());
        QCOMPARE(field->error(), error);
        QCOMPARE(WindowInput::placeOf(below), before);
        WindowInput::clickAt(frame, aim);
        WindowInput::type(frame, nextTyped);
        // The text arrives in the intended field only if it still stands where it was when the aim
        // was taken.
        QCOMPARE(editor->findChild<QLineEdit *>(next)->text(), nextTyped);
        // The next Save checks again.
        WindowInput::bringIntoView(save);
        WindowInput::click(save);
        // The corrected field loses its error. The save is still refused, because the other
        // required field is empty in both rows, so the editor stays open and the field can still
        // be read.
        QVERIFY(field->error().isEmpty());
    }

    // The barcode lookup: a scan with a name typed only sets the code; an
    // unknown code says so; a known one replaces the name and fills an empty description.
    void lookupFillRules() {
        freshBook(QStringLiteral("Consulta"));
        ProductEditor editor(api(), api().session(), std::nullopt, std::nullopt);
        type(&editor, "productName", QStringLiteral("Mi agua"));
        editor.scannedIntoForm(QStringLiteral("2007751000028"));
        // A fixed wait, since there is no signal to wait for when nothing is supposed to happen.
        // It gives an unwanted lookup time to overwrite the name.
        QTest::qWait(200);
        QCOMPARE(fieldText(&editor, "productBarcode"), QStringLiteral("2007751000028"));
        QCOMPARE(fieldText(&editor, "productName"), QStringLiteral("Mi agua"));

        QSignalSpy looked(&editor, &ProductEditor::lookedUp);
        // The lookup reports its end through lookedUp for an unknown code as well, so the test can
        // wait for it and then see that the name was left alone.
        editor.fillFromCatalogue(QStringLiteral("99999999"));
        QVERIFY(looked.wait());
        QCOMPARE(fieldText(&editor, "productName"), QStringLiteral("Mi agua"));

        type(&editor, "productDescription", QStringLiteral("Mía"));
        editor.fillFromCatalogue(QStringLiteral("2007751000042"));
        // The same spy serves again: wait looks for a further signal, so the one from the first
        // lookup does not satisfy it.
        QVERIFY(looked.wait());
        QCOMPARE(fieldText(&editor, "productName"), QStringLiteral("Arroz extra 5 kg"));
        QCOMPARE(fieldText(&editor, "productDescription"), QStringLiteral("Mía"));
        QCOMPARE(editor.photoBarcode(), std::nullopt); // the list has no picture of it
    }

    // The assistant's draft fills only empty fields, and the stock only over "0".
    void draftFillsEmptyFields() {
        freshBook(QStringLiteral("Borrador"));
        // A condition for what follows, set up by the AI status fetched in initTestCase. Tests
        // that sign in to another server fetch the status again before they end.
        QVERIFY(api().session().aiEnabled());
        StockSteps steps(api());
        Opened o = open(&steps);
        o.screen->openEditor();
        ProductEditor *editor = topEditor(*o.window);
        QVERIFY(visibleChild(editor, QStringLiteral("productDraft")));
        type(editor, "productName", QStringLiteral("Mi polo"));
        editor->draft();
        QWidget *sheet = o.window->navigator()->topRoute();
        QCOMPARE(sheet->objectName(), QStringLiteral("aiDraftSheet"));
        QVERIFY(sheet->findChild<QAbstractButton *>(QStringLiteral("aiDraftPhoto")));
        // The brief states a cost of 15, a sale price of 25 and a stock of 6. Those are the
        // figures expected in the form below, with the prices written with two decimals.
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("aiDraftBrief")),
                         QStringLiteral("polo azul talla M, me cuesta 15 y lo vendo a 25, tengo 6"));
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("aiDraftGo")), Qt::LeftButton);
        // The draft sheet lies above the editor, so the same editor on top again means that the
        // sheet has closed by itself.
        QTRY_COMPARE_WITH_TIMEOUT(topEditor(*o.window), editor, 10000);
        QTRY_COMPARE(fieldText(editor, "costPrice"), QStringLiteral("15.00"));
        QCOMPARE(fieldText(editor, "salePrice"), QStringLiteral("25.00"));
        QCOMPARE(fieldText(editor, "productName"), QStringLiteral("Mi polo"));
        QCOMPARE(fieldText(editor, "initialStock"), QStringLiteral("6"));
    }

    // After the product is stored only one picture step runs: a picked photo,
    // else a removal, else the barcode list's picture.
    void photoStepPrecedence_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("lookup");
        QTest::addColumn<QString>("step");
        // The %1 stands for the product's id, which is known only after the save and is filled in
        // at the final comparison.
        QTest::newRow("picked photo") << false << true << false << false << "POST /api/products/%1/image";
        QTest::newRow("picked wins over the barcode picture")
            << false << true << false << true << "POST /api/products/%1/image";
        QTest::newRow("barcode picture") << false << false << false << true << "POST /api/products/%1/photo-from-barcode";
        QTest::newRow("stored photo removed") << true << false << true << false << "DELETE /api/products/%1/image";
        // An empty step means no picture request at all: the picked photo is gone before the save,
        // and the server has none to delete.
        QTest::newRow("picked then removed, none stored") << false << true << true << false << "";
    }
    void photoStepPrecedence() {
        QFETCH(bool, stored);
        QFETCH(bool, pick);
        QFETCH(bool, remove);
        QFETCH(bool, lookup);
        QFETCH(QString, step);
        freshBook(QStringLiteral("Fotos"));
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("p.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(png));
        // The product and its picture are stored directly on the server before the screen opens,
        // so the first load already brings the picture's address.
        if (stored) {
            const qint64 id = newProduct(QStringLiteral("Con foto"), 2, 1);
            QFile file(png);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const auto up = m_fx->upload(QStringLiteral("/api/products/%1/image").arg(id),
                                         {{"image", "p.png", file.readAll(), "image/png"}}, m_account.token, m_book);
            QCOMPARE(up.status, 200);
        }
        StockSteps steps(api());
        Opened o = open(&steps);
        std::optional<Product> product;
        if (stored) {
            QCOMPARE(o.screen->products().size(), 1);
            product = o.screen->products().first();
            QVERIFY(product->imageUrl);
        }
        o.screen->openEditor(product);
        ProductEditor *editor = topEditor(*o.window);
        if (!stored) {
            type(editor, "productName", QStringLiteral("Nuevo"));
            type(editor, "salePrice", QStringLiteral("3"));
        }
        if (lookup) {
            QSignalSpy looked(editor, &ProductEditor::lookedUp);
            editor->fillFromCatalogue(QStringLiteral("2007751000011"));
            QVERIFY(looked.wait());
        }
        // Picking comes before removing, and the last data row depends on it: the removal has to
        // undo the pick.
        if (pick)
            editor->usePhoto(png);
        if (remove)
            editor->removePhoto();
        // Empties the log so that the barcode lookup and the loading of the list stay out; what
        // follows comes from the save and the reload after it.
        m_seen->clear();
        editor->save();
        QTRY_VERIFY(!topEditor(*o.window));
        waitQuiet();
        QTRY_COMPARE(o.screen->products().size(), 1);
        const qint64 id = o.screen->products().first().id;
        // First the requests below one product, then those whose path ends in a picture step. The
        // update of the product itself ends in its id and drops out. The whole list is compared,
        // so a second picture request would also fail.
        const QStringList sent = m_seen->matching(QStringLiteral("/api/products/"))
                                     .filter(QRegularExpression(QStringLiteral("/(image|photo-from-barcode)$")));
        if (step.isEmpty())
            QVERIFY2(sent.isEmpty(), qPrintable(sent.join(u',')));
        else
            QCOMPARE(sent, QStringList{step.arg(id)});
    }

    // A new product whose picture step fails was still stored: Save again
    // updates that product instead of creating a second one.
    void failedPhotoStepKeepsTheStoredId() {
        freshBook(QStringLiteral("Reintento"));
        StockSteps steps(api());
        Opened o = open(&steps);
        o.screen->openEditor();
        ProductEditor *editor = topEditor(*o.window);
        type(editor, "productName", QStringLiteral("Único"));
        type(editor, "salePrice", QStringLiteral("8"));
        type(editor, "initialStock", QStringLiteral("3"));
        // The file does not exist, so the product itself is stored and only the picture step after
        // it fails.
        editor->usePhoto(QStringLiteral("/nonexistent/photo.png"));
        QSignalSpy failed(editor, &ProductEditor::saveFailed);
        HapticsRecorder haptics;
        editor->save();
        QVERIFY(failed.wait());
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Heavy});
        QCOMPARE(topEditor(*o.window), editor);
        QVERIFY(!editor->isSaving());
        // The new product's id must already be kept after the failure, since it is what turns the
        // next save into an update.
        QVERIFY(editor->targetId());
        const qint64 id = *editor->targetId();
        // Drops the photo that cannot be read; with it still picked the second save would fail in
        // the same way.
        editor->removePhoto();
        editor->save();
        QTRY_VERIFY(!topEditor(*o.window));
        QVERIFY(!m_seen->matching(QStringLiteral("PUT /api/products/%1").arg(id)).isEmpty());
        // The anchored expression counts creations alone. Two here would mean that the retry had
        // made a second product.
        QCOMPARE(m_seen->count(QRegularExpression(QStringLiteral("^POST /api/products$"))), 1);
        QTRY_COMPARE(o.screen->products().size(), 1);
        QCOMPARE(serverStock(id), 3);
    }

    // In a US book the tax switch shows and its answer is sent.
    void usBookSendsTheTaxSwitch() {
        freshBook(QStringLiteral("Sunny"));
        QCOMPARE(m_fx->call("PATCH", QStringLiteral("/api/issue-to-track"),
                            {{QStringLiteral("country"), QStringLiteral("US")}}, m_account.token, m_book)
                     .status,
                 200);
        // The country was changed on the server only. The app has to fetch its books again before
        // an editor can know that this is a US book.
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshIssuesToTrack(x, cb);
                }).has_value());
        ProductEditor editor(api(), api().session(), std::nullopt, std::nullopt);
        // The editor has to be shown, because a row inside a hidden parent never counts as
        // visible.
        editor.show();
        auto *row = editor.findChild<LabelledRow *>(QStringLiteral("taxSwitch"));
        QVERIFY(row->isVisible());
        // The switch starts on, so a single click has to turn the form's value to false.
        QVERIFY(editor.taxable());
        row->click();
        QVERIFY(!editor.form().taxable);
    }

    // Prices from a margin keep whole cents; margins show whole per cent; typed numbers read commas.
    void marginNumbers_data() {
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("margin");
        QTest::addColumn<QString>("price");
        QTest::newRow("40 on 10") << 10.0 << 40.0 << QStringLiteral("14.00");
        // 3.33 x 1.20 = 3.996, which rounds to 4.00. The row for 1.99 gives 1.99 x 1.33 = 2.6467
        // and so 2.65.
        QTest::newRow("20 on 3.33 rounds up to 4") << 3.33 << 20.0 << QStringLiteral("4.00");
        QTest::newRow("40 on 5") << 5.0 << 40.0 << QStringLiteral("7.00");
        QTest::newRow("33 on 1.99") << 1.99 << 33.0 << QStringLiteral("2.65");
        QTest::newRow("0 keeps the cost") << 2.5 << 0.0 << QStringLiteral("2.50");
    }
    void marginNumbers() {
        QFETCH(double, cost);
        QFETCH(double, margin);
        QFETCH(QString, price);
        QCOMPARE(CatalogueAiScreen::withMargin(centsOf(cost), margin).fixedText(), price);
    }
    void marginTexts() {
        // The margin is taken on the cost: (12 - 8) / 8 = 50 %. For 9.99 on 3 it is 6.99 / 3 = 233
        // %. With a cost of zero or less there is no percentage, and the text is empty.
        QCOMPARE(CatalogueAiScreen::marginOf(12_money, 8_money), QStringLiteral("50"));
        QCOMPARE(CatalogueAiScreen::marginOf(10_money, 8_money), QStringLiteral("25"));
        QCOMPARE(CatalogueAiScreen::marginOf(9.99_money, 3_money), QStringLiteral("233"));
        QCOMPARE(CatalogueAiScreen::marginOf(5_money, Cents()), QString());
        QCOMPARE(CatalogueAiScreen::marginOf(5_money, -1_money), QString());
        QCOMPARE(CatalogueAiScreen::parseNumber(QStringLiteral(" 12,5 "), -1), 12.5);
        // The second argument is the answer for an unreadable or empty text. A typed "-5" is a
        // number and comes back as it is, so refusing a negative margin is up to the caller.
        QCOMPARE(CatalogueAiScreen::parseNumber(QStringLiteral("-5"), -1), -5.0);
        QCOMPARE(CatalogueAiScreen::parseNumber(QStringLiteral("abc"), -1), -1.0);
        QCOMPARE(CatalogueAiScreen::parseNumber(QString(), 7), 7.0);
    }

    // The AI action opens the price list; a blank trade asks first and sends
    // nothing; the streamed rows arrive ticked with the notes, skipping what
    // the book already sells; the trade is stored only when remembered and changed.
    void proposalStreamsTickedRows() {
        freshBook(QStringLiteral("Ferretería"));
        newProduct(QStringLiteral("martillo de uña 16 oz"), 25, 1);
        StockSteps steps(api());
        Opened o = open(&steps);
        QPointer<CatalogueAiScreen> ai = openAi(o);
        QVERIFY(ai);
        QCOMPARE(ai->appBar()->title(), QStringLiteral("Stock the price list"));
        QCOMPARE(ai->count(), 50);

        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("propose")), Qt::LeftButton);
        QCOMPARE(ai->error().value_or(QString()),
                 QStringLiteral("Say what the shop sells — a grocer's list in a hardware shop is no use."));
        QVERIFY(visibleChild(ai, QStringLiteral("formError")));
        // No rows means that no list has come yet. That differs from a list that came back empty,
        // which nothingNewCameBack checks.
        QVERIFY(!ai->rows());

        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        QCOMPARE(m_seen->matching(QStringLiteral("/api/ai/catalogue/stream")).size(), 1);
        // The trade is new for this book and the box to remember it is ticked, so it is stored
        // once along with the request for the list.
        QCOMPARE(m_seen->matching(QStringLiteral("PATCH /api/issue-to-track")).size(), 1);
        QVERIFY(!ai->error());
        QCOMPARE(ai->appBar()->title(), QStringLiteral("Review the list"));
        QVERIFY(ai->rows());
        QCOMPARE(ai->rows()->size(), 25);
        QStringList names;
        for (const auto &r : *ai->rows()) {
            QVERIFY(r.ticked);
            // Each row starts with the draft's own prices; a margin or the price dialog changes
            // the row's price later.
            QCOMPARE(r.price, r.draft.salePrice);
            QCOMPARE(r.cost, r.draft.costPrice);
            names << r.draft.name;
        }
        QVERIFY(!names.contains(QStringLiteral("Martillo de uña 16 oz")));
        QCOMPARE(names.first(), QStringLiteral("Destornillador plano"));
        QVERIFY(!ai->notes().isEmpty());
        QVERIFY(visibleChild(ai, QStringLiteral("notes")));
        QCOMPARE(ai->findChild<QLabel *>(QStringLiteral("selectedCount"))->text(), QStringLiteral("25 of 25 selected"));
        auto *add = ai->findChild<QAbstractButton *>(QStringLiteral("addProducts"));
        QCOMPARE(add->text(), QStringLiteral("Add 25 products"));
        QVERIFY(add->isEnabled());
        const auto first = ai->rows()->first();
        QVERIFY(first.cost > 0);
        QVERIFY(rowPrices(ai, 0).endsWith(CatalogueAiScreen::marginOf(first.price, first.cost) + QStringLiteral("%")));

        // "None" disables the add button, "All" ticks every row again.
        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("tickNone")), Qt::LeftButton);
        QVERIFY(!add->isEnabled());
        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("tickAll")), Qt::LeftButton);
        QCOMPARE(ai->tickedCount(), 25);

        // The stored trade fills the form next time; the same trade is not sent again,
        // nor a new one when it is not to be remembered.
        o.window->navigator()->pop();
        QTRY_VERIFY(!ai);
        // From here the log covers two more proposals: the same trade again, and a new trade with
        // the remember box unticked. Neither may store the trade.
        m_seen->clear();
        ai = openAi(o);
        QCOMPARE(fieldText(ai, "businessType"), QStringLiteral("ferretería"));
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        o.window->navigator()->pop();
        ai = openAi(o);
        ai->findChild<QCheckBox *>(QStringLiteral("rememberType"))->click();
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería y pinturas")));
        QCOMPARE(m_seen->matching(QStringLiteral("/api/ai/catalogue/stream")).size(), 2);
        QVERIFY(m_seen->matching(QStringLiteral("PATCH /api/issue-to-track")).isEmpty());
    }

    // "Margin on all" over the ticked rows with a cost; refused margins change
    // nothing. The price dialog's fields follow each other and only "Save" keeps them.
    void marginsAndPriceDialog() {
        freshBook(QStringLiteral("Margenes"));
        StockSteps steps(api());
        Opened o = open(&steps);
        QPointer<CatalogueAiScreen> ai = openAi(o);
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        // A copy, so it keeps the proposed prices while the screen's rows change.
        const QList<CatalogueAiScreen::Row> before = *ai->rows();
        tick(ai, 1); // unticked: keeps its price
        // Opens the dialog, checks that it offers 40, enters the text and confirms. It then waits
        // for the list to be on top again, so the checks after each call see the rows as the
        // dialog left them.
        auto applyMargin = [&](const QString &text) {
            QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("marginAll")), Qt::LeftButton);
            QWidget *dialog = o.window->navigator()->topRoute();
            QCOMPARE(dialog->objectName(), QStringLiteral("marginAllDialog"));
            QCOMPARE(fieldText(dialog, "marginAllInput"), QStringLiteral("40"));
            dialog->findChild<QLineEdit *>(QStringLiteral("marginAllInput"))->setText(text);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("marginAllConfirm")), Qt::LeftButton);
            QTRY_COMPARE(o.window->navigator()->topRoute(), static_cast<QWidget *>(ai));
        };
        // One margin below zero and one that is no number. For both the dialog closes, no margin
        // is kept, the price stays and no message appears.
        for (const QString &refused : {QStringLiteral("-5"), QStringLiteral("abc")}) {
            applyMargin(refused);
            QVERIFY(!ai->bulkMargin());
            QCOMPARE(ai->rows()->at(0).price, before.at(0).price);
            QCOMPARE(snackText(o.window->frame()), QString());
        }
        applyMargin(QStringLiteral("40"));
        QCOMPARE(ai->bulkMargin(), std::optional<double>(40));
        int counted = 0;
        for (int i = 0; i < before.size(); ++i) {
            const auto &r = ai->rows()->at(i);
            // Two kinds of row keep their price: the unticked one, and those without a cost, from
            // which no margin can be worked out.
            const bool recalculated = i != 1 && r.cost > 0;
            counted += recalculated ? 1 : 0;
            QCOMPARE(r.price, recalculated ? CatalogueAiScreen::withMargin(r.cost, 40) : before.at(i).price);
        }
        QTRY_COMPARE(snackText(o.window->frame()), QStringLiteral("%1 prices recalculated").arg(counted));

        ai->editPrices(0);
        QWidget *dialog = o.window->navigator()->topRoute();
        QCOMPARE(dialog->objectName(), QStringLiteral("priceDialog"));
        type(dialog, "priceCost", QStringLiteral("8"));
        type(dialog, "priceMargin", QStringLiteral("50"));
        // Cost 8 with a margin of 50 gives 8 x 1.5 = 12.00. A sale price of 10 then gives (10 - 8)
        // / 8 = 25, so the field typed last decides and the other follows.
        QCOMPARE(fieldText(dialog, "priceSale"), QStringLiteral("12.00"));
        type(dialog, "priceSale", QStringLiteral("10"));
        QCOMPARE(fieldText(dialog, "priceMargin"), QStringLiteral("25"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("priceConfirm")), Qt::LeftButton);
        QTRY_COMPARE(o.window->navigator()->topRoute(), static_cast<QWidget *>(ai));
        QCOMPARE(ai->rows()->at(0).cost, 8.0);
        QCOMPARE(ai->rows()->at(0).price, 10.0);
        QVERIFY(rowPrices(ai, 0).endsWith(QStringLiteral(" · 25%")));

        ai->editPrices(0);
        dialog = o.window->navigator()->topRoute();
        type(dialog, "priceCost", QStringLiteral("0"));
        type(dialog, "priceSale", QStringLiteral("3"));
        // With a cost of 0 no margin exists, so its field goes empty. The cancel below has to
        // discard both typed prices and leave the row at 8 and 10.
        QCOMPARE(fieldText(dialog, "priceMargin"), QString());
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("priceCancel")), Qt::LeftButton);
        QTRY_COMPARE(o.window->navigator()->topRoute(), static_cast<QWidget *>(ai));
        QCOMPARE(ai->rows()->at(0).cost, 8.0);
        QCOMPARE(ai->rows()->at(0).price, 10.0);
        o.window->navigator()->pop();
    }

    // The price dialog reads both prices by the money rule: an amount becomes
    // the row's, text that is no amount keeps the dialog open with its error.
    void priceDialogMoney() {
        freshBook(QStringLiteral("Precios tecleados"));
        StockSteps steps(api());
        Opened o = open(&steps);
        QPointer<CatalogueAiScreen> ai = openAi(o);
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        for (const char *name : {"priceCost", "priceSale"}) {
            for (const TypedMoneyCase &c : typedMoneyCases()) {
                // Taken again for each case, because a readable amount changes the row and the
                // next case starts from there.
                const CatalogueAiScreen::Row before = ai->rows()->at(0);
                ai->editPrices(0);
                QWidget *dialog = o.window->navigator()->topRoute();
                type(dialog, name, c.typed);
                QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("priceConfirm")), Qt::LeftButton);
                const CatalogueAiScreen::Row after = ai->rows()->at(0);
                const bool cost = QByteArray(name) == "priceCost";
                if (c.cents < 0) {
                    QCOMPARE(o.window->navigator()->topRoute(), dialog);
                    QCOMPARE(dialog->findChild<TextField *>(QLatin1String(name) + QStringLiteral("Field"))->error(),
                             AppLocalizations::current().unreadableAmount());
                    QCOMPARE(after.cost, before.cost);
                    QCOMPARE(after.price, before.price);
                    // After an unreadable text the dialog is still open and has to be closed here,
                    // so that the next case finds the list on top.
                    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("priceCancel")),
                                      Qt::LeftButton);
                } else {
                    QCOMPARE((cost ? after.cost : after.price).hundredths(), c.cents);
                }
                QTRY_COMPARE(o.window->navigator()->topRoute(), static_cast<QWidget *>(ai));
            }
        }
        o.window->navigator()->pop();
    }

    // The ticked rows become products one after another, in list order; a
    // product the server refuses (a price past its largest) is counted, and the
    // products screen reloads. When every creation fails the screen still
    // closes and the list does not reload.
    void addingTheTickedRows_data() {
        // The refused column holds row positions in the list, and each of them gets a price that
        // the server will not take.
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QString>("report");
        QTest::newRow("one refused") << QList<int>{2} << QStringLiteral("2 added, 1 could not be saved.");
        QTest::newRow("all saved") << QList<int>{} << QStringLiteral("3 products added.");
        QTest::newRow("all refused") << QList<int>{0, 2, 4} << QStringLiteral("0 added, 3 could not be saved.");
    }
    void addingTheTickedRows() {
        QFETCH(QList<int>, refused);
        QFETCH(QString, report);
        // The number of refused rows differs in each data row, which gives each its own book name.
        freshBook(QStringLiteral("Lista %1").arg(refused.size()));
        StockSteps steps(api());
        Opened o = open(&steps);
        QPointer<CatalogueAiScreen> ai = openAi(o);
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("tickNone")), Qt::LeftButton);
        // Ticked in the order 4, 0, 2 on purpose: the products must still be created in list
        // order, as the expected names 0, 2, 4 below require.
        for (int i : {4, 0, 2})
            tick(ai, i);
        for (int i : refused) {
            ai->editPrices(i);
            QWidget *dialog = o.window->navigator()->topRoute();
            type(dialog, "priceSale", QStringLiteral("9999999999999")); // past what the server takes
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("priceConfirm")), Qt::LeftButton);
            QTRY_COMPARE(o.window->navigator()->topRoute(), static_cast<QWidget *>(ai));
        }
        // Collected now because the screen, and its rows with it, is gone once the adding has
        // ended.
        QStringList expected;
        for (int i : {0, 2, 4})
            if (!refused.contains(i))
                expected << ai->rows()->at(i).draft.name;
        auto *add = ai->findChild<QAbstractButton *>(QStringLiteral("addProducts"));
        QCOMPARE(add->text(), QStringLiteral("Add 3 products"));
        // Made after the screen's first load, so it counts only the reloads caused by adding.
        QSignalSpy reloaded(o.screen.data(), &ProductsScreen::loaded);
        m_creations = 0;
        QTest::mouseClick(add, Qt::LeftButton);
        // Read straight after the click, before the event loop can deliver an answer, so the count
        // is still 0.
        QCOMPARE(add->text(), QStringLiteral("Adding 0 of 3…"));
        QTRY_VERIFY_WITH_TIMEOUT(!ai, 10000);
        QCOMPARE(snackText(o.window->frame()), report);
        // A refused creation does not stop the loop: the relay sees three requests in each data
        // row.
        QCOMPARE(int(m_creations), 3);
        QCOMPARE(serverNames(), expected);
        if (!expected.isEmpty()) {
            QTRY_COMPARE(reloaded.count(), 1);
            QCOMPARE(o.screen->products().size(), expected.size());
        } else {
            // Gives a reload that should not happen the time to show up before the count is
            // checked.
            QTest::qWait(300);
            QCOMPARE(reloaded.count(), 0);
        }
        waitQuiet();
    }

    // A brief that rules out every article of the trade ends with nothing new.
    void nothingNewCameBack() {
        freshBook(QStringLiteral("Nada"));
        StockSteps steps(api());
        Opened o = open(&steps);
        QPointer<CatalogueAiScreen> ai = openAi(o);
        ai->findChild<QPlainTextEdit *>(QStringLiteral("brief"))
            ->setPlainText(QStringLiteral("sin herramientas, sin cerrajería, sin construcción, sin electricidad, "
                                          "sin fijaciones, sin gasfitería, sin pinturas, sin seguridad"));
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        QVERIFY(ai->rows());
        // The list is there but empty, and there is no error: a finished stream with nothing to
        // add is a result of its own, with its own text and without an add button.
        QVERIFY(ai->rows()->isEmpty());
        QVERIFY(!ai->error());
        auto *nothing = qobject_cast<QLabel *>(visibleChild(ai, QStringLiteral("nothingNew")));
        QVERIFY(nothing);
        QCOMPARE(nothing->text(), QStringLiteral("Nothing new came back — everything proposed is already in your list."));
        QVERIFY(!visibleChild(ai, QStringLiteral("addProducts")));
    }

    // The assistant's list refused or broken off says why over the button the
    // user aims at next: with no row yet over "Propose the list", after some
    // over "Add n products". It comes in room kept for it, as long as a
    // sentence the server words, so nothing the user aims at moves.
    void streamRefusalMovesNothing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("rows");
        // Each language is tried with 0 rows, where the refusal belongs to the form, and with 12,
        // where it belongs above the add button.
        for (const char *language : {"es", "en"})
            for (int rows : {0, 12})
                QTest::addRow("%s, after %d rows", language, rows) << QString::fromLatin1(language) << rows;
    }
    void streamRefusalMovesNothing() {
        QFETCH(QString, language);
        QFETCH(int, rows);
        LocaleController::instance().setCode(language);
        const QString refusal =
            language == u"es"
                ? QStringLiteral("El asistente no pudo terminar la lista de precios: se quedó sin tiempo buscando "
                                 "artículos. Inténtalo de nuevo en un rato.")
                : QStringLiteral("We ran out of time while drawing up your whole price list: the AI took too long. "
                                 "Would you wait a moment and try again?");
        // The scripted answer is one JSON object per line: first the items, then the error.
        QByteArray lines;
        for (int i = 0; i < rows; ++i)
            lines += QJsonDocument(QJsonObject{{"type", "item"},
                                               {"item", QJsonObject{{"name", QStringLiteral("Martillo %1").arg(i)},
                                                                    {"salePrice", 25.5},
                                                                    {"costPrice", 18}}}})
                         .toJson(QJsonDocument::Compact) +
                     '\n';
        // The length of the item lines alone, before the error line is added. The script sends
        // that much and holds the rest until it is released; with no rows the cut is 0 and the
        // whole body waits.
        const size_t cut = size_t(lines.size());
        lines += QJsonDocument(QJsonObject{{"type", "error"}, {"error", refusal}}).toJson(QJsonDocument::Compact) + '\n';
        ScriptServer script;
        const auto late = script.hold();
        script.on("POST", "/api/ai/catalogue/stream", ScriptServer::heldReply(lines.toStdString(), cut, late));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Restores the relay's address and English even when a check ends the test early, so the
        // tests after this one do not talk to the scripted server.
        const auto back = qScopeGuard([this] {
            config::setBackendBaseUrlForTests(m_proxy->baseUrl());
            LocaleController::instance().setCode(QStringLiteral("en"));
        });
        Gallery::Window window(QSize(1200, 800));
        window.show(new QWidget);
        auto *ai = new CatalogueAiScreen(api(), api().session());
        window.navigator()->push(ai);
        letLayoutsRun();
        ai->findChild<QLineEdit *>(QStringLiteral("businessType"))->setText(QStringLiteral("ferretería"));
        // Not stored: only the list is asked of the scripted server.
        WindowInput::click(ai->findChild<QWidget *>(QStringLiteral("rememberType")));
        // Where the fields and buttons stand, and which show whole: none of
        // them may go under the refusal either.
        FailedCheck::Snapshot before;
        QList<FailedCheck::Snapshot::Place> shown;
        int view = 0;
        // Records where everything stands, which parts can be seen and how high the view is. It is
        // called again once rows have arrived, because the form has then given way to the list and
        // the first record no longer fits.
        const auto look = [&] {
            QVERIFY(WindowInput::settle());
            before = FailedCheck::snapshot(ai);
            view = ai->scrollArea()->viewport()->height();
            shown.clear();
            for (const FailedCheck::Snapshot::Place &p : before.places)
                if (FailedCheck::inView(p.widget))
                    shown << p;
        };
        look();
        WindowInput::click(ai->findChild<QWidget *>(QStringLiteral("propose")));
        if (rows > 0) {
            // The rows in, the rest of the answer held: what the user sees and aims at now.
            QTRY_VERIFY_WITH_TIMEOUT(ai->rows() && ai->rows()->size() == rows, 10000);
            look();
        }
        late->release();
        QTRY_VERIFY_WITH_TIMEOUT(ai->error(), 10000);
        QCOMPARE(*ai->error(), refusal);
        QVERIFY(WindowInput::settle());
        QVERIFY(visibleChild(ai, QString::fromLatin1(rows > 0 ? "saveError" : "formError")));
        QStringList moved = FailedCheck::movedBetween(before);
        // Something can keep its place and still be covered or pushed out of sight, so what was in
        // view before is checked separately from what moved.
        for (const FailedCheck::Snapshot::Place &p : shown)
            if (p.widget && !FailedCheck::inView(p.widget))
                moved << QStringLiteral("%1 went out of view").arg(p.key);
        // A message placed below the list could also take its room from the view itself, which
        // shows as a smaller viewport height.
        if (const int lost = view - ai->scrollArea()->viewport()->height())
            moved << QStringLiteral("the view lost %1 px at its foot").arg(lost);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
    }

    // The stream's failures, from a server made to misbehave: after some rows
    // they stay with the error above the add button; before any row the form
    // comes back with the error.
    void streamFailures_data() {
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The error column is the text expected on screen. An empty one, as in the row with the
        // failed status, means that some error must show but its wording is not compared.
        QTest::newRow("error line after three") << 3 << QStringLiteral("Out of time.") << 0 << QStringLiteral("Out of time.");
        // An error line without a text still has to tell the user something, so the app's own
        // sentence is expected.
        QTest::newRow("error line before any item, no text")
            << 0 << QString() << 0 << QStringLiteral("The assistant stopped.");
        QTest::newRow("failed status") << -1 << QString() << 503 << QString();
    }
    void streamFailures() {
        QFETCH(int, after);
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(QString, error);
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        options.catalogueFaults.errorAfterItems = after;
        options.catalogueFaults.errorText = text;
        options.catalogueFaults.noiseLines = true;
        options.catalogueFaults.refuseStatus = status;
        options.catalogueFaults.refuseBody = QByteArrayLiteral("{\"error\":\"busy\"}");
        // A second server just for this row, so its faults do not reach the shared one.
        ServerFixture faulty(options);
        QVERIFY(faulty.isRunning());
        const auto account = faulty.signUp(QStringLiteral("Ferretería"));
        QVERIFY(AppSession::signIn(faulty, account.email, account.password));
        api().session().setActiveIssueToTrack(account.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            QPointer<CatalogueAiScreen> ai = new CatalogueAiScreen(api(), api().session());
            window.navigator()->push(ai);
            QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
            QVERIFY(ai->error());
            if (!error.isEmpty())
                QCOMPARE(*ai->error(), error);
            // Rows that arrived before the error are kept and can still be added. Without any, the
            // screen returns to the form, where the list can be asked for again.
            if (after > 0) {
                QCOMPARE(ai->rows()->size(), after);
                auto *box = visibleChild(ai, QStringLiteral("saveError"));
                QVERIFY(box);
                QVERIFY(box->findChildren<QLabel *>().size() > 0);
                auto *add = ai->findChild<QAbstractButton *>(QStringLiteral("addProducts"));
                QVERIFY(add->isEnabled());
                QCOMPARE(add->text(), QStringLiteral("Add 3 products"));
            } else {
                QVERIFY(!ai->rows());
                QVERIFY(visibleChild(ai, QStringLiteral("formError")));
                QVERIFY(visibleChild(ai, QStringLiteral("propose")));
            }
        }
        // Puts the app back on the shared account, then on the relay's address, and fetches the AI
        // status again. The tests that follow rely on all three.
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        config::setBackendBaseUrlForTests(m_proxy->baseUrl());
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshAiStatus(x, cb);
                }).has_value());
    }

    // While the list still arrives, a margin for all reaches the later rows;
    // leaving then closes the stream: the server sees the client go and its
    // producer ends, rather than writing to nobody.
    void whileTheListArrives() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        // At 300 ms a line, 25 articles take more than 7 seconds, which leaves time to set a
        // margin while rows are still coming.
        options.catalogueLinePacingMs = 300;
        ServerFixture slow(options);
        QVERIFY(slow.isRunning());
        const auto account = slow.signUp(QStringLiteral("Ferretería"));
        QVERIFY(AppSession::signIn(slow, account.email, account.password));
        api().session().setActiveIssueToTrack(account.bookId);
        standin::ServerContext *ctx = slow.server().context();
        {
            Gallery::Window window;
            window.show(new QWidget);
            QPointer<CatalogueAiScreen> ai = new CatalogueAiScreen(api(), api().session());
            window.navigator()->push(ai);
            // The steps of proposeAndWait are written out here because that helper returns only
            // when the stream has ended.
            ai->findChild<QLineEdit *>(QStringLiteral("businessType"))->setText(QStringLiteral("ferretería"));
            QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("count25")), Qt::LeftButton);
            QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("propose")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(ai->rows() && !ai->rows()->isEmpty(), 10000);
            QCOMPARE(ctx->openStreams(), 1);
            // A margin set for all while rows still arrive applies to the later rows too.
            QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("marginAll")), Qt::LeftButton);
            QWidget *dialog = window.navigator()->topRoute();
            QCOMPARE(dialog->objectName(), QStringLiteral("marginAllDialog"));
            dialog->findChild<QLineEdit *>(QStringLiteral("marginAllInput"))->setText(QStringLiteral("40"));
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("marginAllConfirm")), Qt::LeftButton);
            QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(ai));
            const qsizetype seen = ai->rows()->size();
            QTRY_VERIFY_WITH_TIMEOUT(ai->rows()->size() > seen, 5000);
            // Rows are added at the end, so the old row count is the index of the first one to
            // arrive after the margin was set. With 3 rows seen, this is the row at index 3, the
            // fourth.
            const CatalogueAiScreen::Row later = ai->rows()->at(seen);
            QVERIFY(later.cost > 0);
            QCOMPARE(later.price, CatalogueAiScreen::withMargin(later.cost, 40));
            QVERIFY(window.navigator()->finish(ai));
            QTRY_VERIFY(!ai);
            // The server's own count of open streams must fall to 0. A screen that merely
            // disappeared while its request ran on would leave it at 1.
            QTRY_COMPARE_WITH_TIMEOUT(ctx->openStreams(), 0, 5000);
        }
        // The shared account, the relay's address and the AI status are set again, in that order,
        // for the tests that follow.
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        config::setBackendBaseUrlForTests(m_proxy->baseUrl());
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshAiStatus(x, cb);
                }).has_value());
    }

    // Leaving while products are being created stops the loop: the rest is never sent.
    void closingStopsTheCreations() {
        freshBook(QStringLiteral("Cerrar"));
        StockSteps steps(api());
        Opened o = open(&steps);
        QPointer<CatalogueAiScreen> ai = openAi(o);
        QVERIFY(proposeAndWait(ai, QStringLiteral("ferretería")));
        m_creations = 0;
        // Holds the first creation for the relay's delay, so the screen can be closed before the
        // loop gets its answer and goes on to the second.
        m_slowCreations = true;
        QTest::mouseClick(ai->findChild<QAbstractButton *>(QStringLiteral("addProducts")), Qt::LeftButton);
        QTRY_COMPARE(int(m_creations), 1);
        QVERIFY(o.window->navigator()->finish(ai));
        QTRY_VERIFY(!ai);
        waitQuiet();
        // Time in which a second creation would show up if the loop were still running.
        QTest::qWait(300);
        QCOMPARE(int(m_creations), 1);
        // The product already sent when the screen closed is still stored; closing prevents the
        // later ones and does not take this one back.
        QCOMPARE(serverNames().size(), 1);
    }
};

QTEST_MAIN(TestProducts)
#include "tst_products.moc"
