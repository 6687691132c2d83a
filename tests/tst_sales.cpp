// The sales book against the stand-in server (cancelling, filing away,
// opening a sale's document) and a scripted one (each receipt state, the
// sources asked for, refusals with their own words): its two modes, the filed
// view, search, cards and closing result.
#include "support/app_session.h"
#include "support/desktop_helper.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/sales/sale_card.h"
#include "screens/sales/sales_routes.h"
#include "screens/sales/sales_screen.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// A label that is missing and one that is hidden both read as an empty string, so a row expecting
// "" covers either. Visibility is asked relative to root, which leaves out whether root itself is
// on screen.
QString labelText(const QWidget *root, const char *name) {
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// Needs a saleTaxChips holder on the card even when the sale has no chips; an empty holder then
// gives the empty list that the "own document" row expects.
QStringList chipTexts(const QWidget *card) {
    QStringList out;
    for (StatusPill *pill : card->findChild<QWidget *>(QStringLiteral("saleTaxChips"))->findChildren<StatusPill *>())
        out << pill->text();
    return out;
}

// Goes through JSON rather than setting fields, so a test can write a sale in the form a list
// answer has. doc is a named local so that the parsed document outlives the reader over its root.
Sale saleFrom(const QByteArray &json) {
    const JsonDocument doc = JsonDocument::parse(json);
    return Sale::fromJson(JsonReader(doc.root()));
}

// A scripted backend answering GET /api/sales with the given items; the client talks to it while it lives.
struct Scripted {
    ScriptServer script;
    // The address in force before this object was built, which the destructor puts back.
    QString before;
    // The list answer is registered before the server starts, and the base URL is taken only once
    // it runs. Build this before a Host, whose constructor already loads the list.
    explicit Scripted(const QByteArray &items = "[]", int archived = 0) : before(config::backendBaseUrl()) {
        answer(items, archived);
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // The body of a destructor runs before members are destroyed, so the client is pointed
    // elsewhere while the scripted server still exists.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // The count fills %1 first and the items fill %2 last, so a percent sign inside the items is
    // never taken for a placeholder. With "[]" and 3 the body is {"archived":3,"items":[]}.
    void answer(const QByteArray &items, int archived) {
        script.on(
            "GET", "/api/sales",
            ScriptServer::reply(
                200,
                QStringLiteral(R"({"archived":%1,"items":%2})").arg(archived).arg(QString::fromUtf8(items)).toStdString()));
    }
    // Keeps the list loads in the order they were seen, so last() is the newest and size() counts
    // reloads. The path is compared without its query, which is read through param().
    QList<ScriptServer::Seen> lists() const {
        QList<ScriptServer::Seen> out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == "GET" && s.path == "/api/sales")
                out.append(s);
        return out;
    }
};

// The sales book over a blank page; closedWith records its result.
struct Host : ScreenHost<SalesScreen> {
    // Waits for the first load, so cards can be looked up as soon as the constructor returns.
    // Scripted answers and registered routes therefore have to be in place before a Host is made.
    explicit Host(bool invoiceMode, QSize size = Gallery::kPhone)
        : ScreenHost(new SalesScreen(AppSession::api(), AppSession::session(), invoiceMode), size) {
        waitLoaded();
    }
    // Cards are found by object name, "sale_7" for id 7. The result is null when there is none,
    // and it may be a hidden card, so visibility is a separate question.
    SaleCard *card(qint64 id) const { return screen->findChild<SaleCard *>(QStringLiteral("sale_%1").arg(id)); }
    // findChildren() also returns hidden widgets, so cards not visible within the screen are
    // dropped and the count is what a user would see.
    QList<SaleCard *> cards() const {
        QList<SaleCard *> out;
        for (SaleCard *c : screen->findChildren<SaleCard *>())
            if (c->isVisibleTo(screen))
                out.append(c);
        return out;
    }
    QString title() const { return screen->findChild<AppBar *>()->title(); }
    LabelledAction *filed() const { return screen->findChild<LabelledAction *>(QStringLiteral("salesFiled")); }
    void back() { QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("back")), Qt::LeftButton); }
    // The dialog has to be the top route before its button is looked up, so the wait comes first
    // and lets the event loop run.
    void confirm() {
        QTRY_COMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("confirmDialog"));
        QTest::mouseClick(window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes")),
                          Qt::LeftButton);
    }
};

} // namespace

// One server and one signed-in owner serve the whole class, so a sale made by one test is still
// there for the next. Tests on that server look at their own sale by id; those needing an exact
// list put a Scripted backend in its place.
class SalesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Signs the app in and also authorises the direct server calls, so what sell() makes lands in
    // the book the screens show.
    ServerFixture::Account m_owner;
    qint64 m_bread = 0;

    // Sells over HTTP without the app knowing, so a Host has to be opened afterwards to show the
    // card. A refused sale has no id in its answer and gives 0.
    qint64 sell(const QString &customer, int quantity = 1) {
        const auto a = m_server->call("POST", QStringLiteral("/api/sales"),
                                      {{"items", QJsonArray{QJsonObject{{"productId", m_bread}, {"quantity", quantity}}}},
                                       {"customerName", customer}},
                                      m_owner.token, m_owner.bookId);
        return a.json.value(QStringLiteral("id")).toInteger();
    }

private slots:
    // Each step feeds the next: the sign-up gives the token and book for the product, the app then
    // signs in, and the list of books is fetched before one of them is made active.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Bodega"));
        // A stock of 500 leaves plenty of room for the single-unit sales the tests make through
        // sell().
        m_bread = m_server
                      ->call("POST", QStringLiteral("/api/products"),
                             {{"name", "Pan francés"}, {"salePrice", 2.5}, {"stockQty", 500}}, m_owner.token,
                             m_owner.bookId)
                      .json.value(QStringLiteral("id"))
                      .toInteger();
        // A refused product would read as id 0 and make every later sale fail for a reason far
        // from here.
        QVERIFY(m_bread > 0);
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        // The refresh reports through a callback; await() turns that into a value, and r is tested
        // for presence before its ok().
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(m_owner.bookId);
    }

    // Qt Test runs this before each test function and each data row, so the English texts compared
    // below hold whatever language was set in between.
    void init() { LocaleController::instance().setCode(QStringLiteral("en")); }

    // Each mode has its title and asks for its sources; the filed view asks
    // for the filed sales of the same source and Back leaves it before
    // closing the screen with nothing changed.
    void modesAndFiledView_data() {
        QTest::addColumn<bool>("invoiceMode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::newRow("invoices") << true << "Invoices"
                                  << "";
        QTest::newRow("counter") << false << "Sales"
                                 << "counter";
    }
    void modesAndFiledView() {
        QFETCH(bool, invoiceMode);
        QFETCH(QString, title);
        QFETCH(QString, source);
        // No items but 3 filed sales: the badge has to come from the answer's archived number, not
        // from counting what was listed.
        Scripted scripted("[]", 3);
        Host host(invoiceMode);
        QCOMPARE(host.title(), title);
        QCOMPARE(scripted.lists().last().param("source"), source);
        // Asks for presence rather than value, so an empty or zero archived parameter would fail
        // as well.
        QVERIFY(!scripted.lists().last().params.count("archived"));
        QCOMPARE(host.filed()->badge(), 3);

        QTest::mouseClick(host.filed(), Qt::LeftButton);
        QTRY_VERIFY(!host.screen->isLoading());
        QCOMPARE(host.title(), QStringLiteral("Filed"));
        QCOMPARE(host.filed()->label(), QStringLiteral("All"));
        // The scripted answer still says 3 here, so 0 means that the filed view hides the count.
        QCOMPARE(host.filed()->badge(), 0);
        QCOMPARE(scripted.lists().last().param("archived"), QStringLiteral("1"));
        QCOMPARE(scripted.lists().last().param("source"), source);

        host.back();
        QTRY_VERIFY(!host.screen->isLoading());
        QVERIFY(!host.screen->isArchivedView());
        QCOMPARE(host.title(), title);
        // One load on opening, one on entering the filed view and one on leaving it.
        QCOMPARE(scripted.lists().size(), 3);
        QVERIFY(!host.closedWith);
        host.back();
        QTRY_VERIFY(host.closedWith.has_value());
        QCOMPARE(host.closedWith->toBool(), false);
    }

    // The search keeps a sale whose customer or one of whose items holds the
    // text in any case; blanks alone keep everything.
    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("expected");
        // "ana" finds sale 1 by its customer, ANA TORRES, and sale 2 by its item, Banana; sale 3
        // has it in neither.
        QTest::newRow("customer or item") << "ana" << QList<qint64>{1, 2};
        QTest::newRow("blanks") << "   " << QList<qint64>{1, 2, 3};
        QTest::newRow("no match") << "zzz" << QList<qint64>{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, expected);
        auto sale = [](qint64 id, const char *customer, const char *item) {
            Sale s;
            s.id = id;
            s.customerName = QString::fromUtf8(customer);
            s.items = {SaleItemLine{QString::fromUtf8(item), 1}};
            // Each sale is one second later than the one before, so Oldest lists them as 1, 2, 3
            // and the ids can be compared in order.
            s.occurredAt = QDateTime::fromSecsSinceEpoch(1700000000 + id);
            return s;
        };
        const QList<Sale> sales{sale(1, "ANA TORRES", "Pan"), sale(2, "Luis", "Banana"), sale(3, "Rosa", "Leche")};
        QList<qint64> ids;
        // visibleOf() works on a plain list, so filtering and sorting are checked without a screen
        // or a server.
        for (const Sale &s : SalesScreen::visibleOf(sales, query, SaleSort::Oldest))
            ids << s.id;
        QCOMPARE(ids, expected);
    }

    // What each card says about its document, its receipt and its taxes, as the server answers them.
    void cards_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("stripStatus");
        QTest::addColumn<QString>("receiptPill");
        QTest::addColumn<QStringList>("chips");
        // Shared by all rows: one line of quantity 2, hence the "2 items" that cards() expects,
        // and one instant, 15:00 UTC, which is 10:00 AM in Lima.
        const QByteArray base =
            R"("occurredAt":"2026-03-04T15:00:00Z","currency":"PEN","items":[{"name":"Pan","quantity":2}])";
        // fields holds members without braces; base is appended after a comma to make one whole
        // sale object.
        auto row = [&](const char *name, const QByteArray &fields, const char *strip, const char *status,
                       const char *pill, const QStringList &chips) {
            QTest::newRow(name) << QByteArray("{" + fields + "," + base + "}") << QString::fromUtf8(strip)
                                << QString::fromUtf8(status) << QString::fromUtf8(pill) << chips;
        };
        row("boleta accepted, no IGV",
            R"("id":1,"total":5,"receipt":{"id":9,"number":"B001-45","type":"03","status":"accepted"})",
            "BOLETA  B001-45", "Accepted", "Accepted", {"No IGV"});
        // 18% of the net 10 is 1.8, which makes the total 11.8. A sale with IGV has two chips, net
        // first, where the others have a single "No IGV".
        row("factura rejected, with IGV",
            R"("id":2,"total":11.8,"igv":1.8,"net":10,"receipt":{"id":9,"number":"F001-7","type":"01","status":"rejected"})",
            "FACTURA  F001-7", "Rejected", "Rejected", {"Net S/10.00", "IGV 18% S/1.80"});
        row("sending failed", R"("id":3,"total":5,"receipt":{"id":9,"number":"B001-1","type":"03","status":"error"})",
            "BOLETA  B001-1", "Sending failed", "Sending failed", {"No IGV"});
        row("sent", R"("id":4,"total":5,"receipt":{"id":9,"number":"B001-2","type":"03","status":"sent"})",
            "BOLETA  B001-2", "Sent", "Sent", {"No IGV"});
        row("voided", R"("id":5,"total":5,"receipt":{"id":9,"number":"B001-3","type":"03","status":"voided"})",
            "BOLETA  B001-3", "Voided", "Voided", {"No IGV"});
        row("pending", R"("id":6,"total":5,"receipt":{"id":9,"number":"B001-4","type":"03","status":"pending"})",
            "BOLETA  B001-4", "To send", "To send", {"No IGV"});
        // The label is shown in capitals. With no receipt both status labels stay empty, and there
        // is no tax chip.
        row("own document", R"("id":7,"total":5,"document":{"number":12,"label":"Nota de venta 12"})",
            "NOTA DE VENTA 12", "", "", {});
        // Differs from the row above by its documentType, and that alone brings the "No IGV" chip
        // although no receipt exists.
        row("boleta asked, none issued",
            R"("id":9,"total":5,"documentType":"03","document":{"number":13,"label":"Sales receipt 13"})",
            "SALES RECEIPT 13", "", "", {"No IGV"});
        // With neither receipt nor document the strip falls back to a fixed text, and the chip
        // names the state beside the tax, 6.25 of the 106.25.
        row("united states tax", R"("id":8,"total":106.25,"taxTotal":6.25,"taxState":"TX","currency":"USD")",
            "NO TAX DOCUMENT", "", "", {"TX tax $6.25"});
    }
    void cards() {
        QFETCH(QByteArray, json);
        QFETCH(QString, strip);
        QFETCH(QString, stripStatus);
        QFETCH(QString, receiptPill);
        QFETCH(QStringList, chips);
        Scripted scripted("[" + json + "]");
        Host host(true);
        QList<SaleCard *> cards = host.cards();
        QCOMPARE(cards.size(), 1);
        SaleCard *card = cards.first();
        QCOMPARE(labelText(card, "saleDocumentText"), strip);
        QCOMPARE(labelText(card, "saleDocumentStatus"), stripStatus);
        QCOMPARE(labelText(card, "saleReceiptStatus"), receiptPill);
        QCOMPARE(chipTexts(card), chips);
        QCOMPARE(labelText(card, "saleCount"), QStringLiteral("2 items"));
        // On the book's clock (Lima), as the sale's document dates it, whatever the computer's zone.
        QCOMPARE(card->findChild<ElidedText *>(QStringLiteral("saleWhen"))->text(),
                 QStringLiteral("Mar 4, 2026 10:00 AM"));
        // Only a sale with a document of its own opens one from its strip.
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("saleDocument"))->isEnabled(),
                 card->sale().number.has_value());
    }

    // At exactly 600 pixels two cards share a row: 11 sales with 10 shown
    // make 5 rows of cards and the footer; one pixel less, one card a row.
    void twoColumnsFrom600() {
        // %1 is the comma that all but the first item need, and %2 fills both id and total at
        // once. For i = 2 the piece begins ,{"id":2,"total":2.
        QByteArray items = "[";
        for (int i = 1; i <= 11; ++i)
            items += QStringLiteral(R"(%1{"id":%2,"total":%2,"occurredAt":"2026-03-04T15:00:00Z","items":[]})")
                         .arg(i > 1 ? "," : "")
                         .arg(i)
                         .toUtf8();
        Scripted scripted(items + "]");
        Host host(true, QSize(600, 700));
        QCOMPARE(host.screen->columns(), 2);
        QCOMPARE(host.screen->paging()->pagedTotal(), 11);
        QCOMPARE(host.screen->paging()->shownCount(), 10);
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("salesFooter")));
        // Cards side by side have the same y, so the distinct values count the rows: (10 + 1) / 2
        // is 5 in whole numbers.
        QSet<int> rows;
        for (SaleCard *card : host.cards())
            rows.insert(card->mapTo(host.screen, QPoint()).y());
        QCOMPARE(host.cards().size(), host.screen->paging()->shownCount());
        QCOMPARE(rows.size(), (host.screen->paging()->shownCount() + 1) / 2);
        // The new width reaches the screen through the layouts, so they have to run before
        // columns() is read again.
        host.window.frame()->resize(599, 700);
        letLayoutsRun();
        QCOMPARE(host.screen->columns(), 1);
    }

    // The initials of a name's first two words, "—" without a name, and a
    // colour that depends on the name alone: fixed here, so a run with
    // another hash seed would fail.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<int>("role");
        // A single word gives its first two letters, so "kiosk" becomes "KI" rather than "K".
        QTest::newRow("one word") << "kiosk"
                                  << "KI" << int(ColorRole::AccentBlue);
        QTest::newRow("three words") << "green corner market"
                                     << "GC" << int(ColorRole::AccentCyan);
        QTest::newRow("no name") << "   "
                                 << "—" << int(ColorRole::AccentBlue);
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QFETCH(int, role);
        QCOMPARE(SaleCard::initials(name), initials);
        // Blanks around a name must not change its colour: "  kiosk " has the same role as
        // "kiosk".
        QCOMPARE(int(SaleCard::initialsRole(QStringLiteral("  ") + name + QStringLiteral(" "))), role);
    }

    // Cancelling asks first, the server undoes the sale, the card turns to
    // "Cancelled" and the screen closes with true.
    void cancelOnTheServer() {
        const qint64 id = sell(QStringLiteral("Ana"));
        Host host(false);
        // Calls the screen directly with the card's own sale; the question it asks is then
        // answered by confirm().
        host.screen->cancel(host.card(id)->sale());
        host.confirm();
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Sale cancelled"));
        // The card is looked up again on every pass, so the wait also covers a moment when the
        // list has no such card.
        QTRY_VERIFY(host.card(id) && host.card(id)->sale().isCancelled());
        QVERIFY(host.card(id)->findChild<QWidget *>(QStringLiteral("saleCancelled")));
        // A cancelled sale offers no second cancelling.
        QVERIFY(!host.card(id)->findChild<QWidget *>(QStringLiteral("saleCancel")));
        host.back();
        QTRY_VERIFY(host.closedWith.has_value());
        QCOMPARE(host.closedWith->toBool(), true);
    }

    // A refused cancellation shows the failure's own text; a sale whose
    // receipt is still with SUNAT cannot be filed and says so.
    void refusals_data() {
        QTest::addColumn<bool>("filing");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // Here "error" is a sentence and is shown as it came. In the row below it is a code, and
        // the screen's own wording wins over the message sent along with it.
        QTest::newRow("cancel") << false << QByteArray(R"({"error":"La venta ya fue anulada"})")
                                << "La venta ya fue anulada";
        QTest::newRow("file while with SUNAT")
            << true << QByteArray(R"({"error":"document_unfinished","message":"Receipt still processing"})")
            << "It cannot be filed until SUNAT has finished with the comprobante";
    }
    void refusals() {
        QFETCH(bool, filing);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        Scripted scripted(R"([{"id":7,"total":5,"occurredAt":"2026-03-04T15:00:00Z","items":[]}])", 0);
        scripted.script.on("POST", filing ? "/api/sales/7/archive" : "/api/sales/7/cancel",
                           ScriptServer::reply(409, answer.toStdString()));
        Host host(true);
        filing ? host.screen->archive(host.card(7)->sale()) : host.screen->cancel(host.card(7)->sale());
        host.confirm();
        QTRY_COMPARE(host.window.toastText(), message);
        QVERIFY(host.card(7));
        // The refused call changed nothing, so the page below must not be told to refresh.
        QVERIFY(!Navigator::hasChanged(host.screen));
    }

    // Filing away takes the card out at once and raises the count; bringing
    // it back from the filed view lowers it, never below 0.
    void fileAndBringBack() {
        const qint64 id = sell(QStringLiteral("Luis"));
        Host host(true);
        // Taken as found: the server is shared by the class, so the count need not start at 0.
        const int filedBefore = host.filed()->badge();
        host.screen->archive(host.card(id)->sale());
        host.confirm();
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Filed away"));
        // Either outcome is accepted, a card that is gone or one that is only hidden.
        QVERIFY(!host.card(id) || !host.card(id)->isVisibleTo(host.screen));
        QCOMPARE(host.filed()->badge(), filedBefore + 1);

        host.screen->setArchivedView(true);
        QTRY_VERIFY(!host.screen->isLoading());
        QTRY_VERIFY(host.card(id));
        // Reads the screen's own number, because the badge shows 0 in the filed view.
        const qint64 count = host.screen->archivedCount();
        // Bringing a sale back asks nothing, so no confirm() follows the click.
        QTest::mouseClick(host.card(id)->findChild<QWidget *>(QStringLiteral("saleFile")), Qt::LeftButton);
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Back in the list"));
        QCOMPARE(host.screen->archivedCount(), qMax<qint64>(0, count - 1));
    }

    // The strip fetches the sale's document with the session into the
    // private folder and hands the desktop that file, never an address with a token.
    void documentOpensAsALocalFile() {
        const qint64 id = sell(QStringLiteral("Rosa"));
        QList<QUrl> opened;
        // Takes the desktop's place and records each address. The lambda refers to the local list,
        // so it is taken out again once the signal has come.
        UrlOpener::setLauncher([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        Host host(true);
        // The spy exists before the click, so the signal cannot slip past it.
        QSignalSpy done(host.screen, &SalesScreen::documentOpened);
        QTest::mouseClick(host.card(id)->findChild<QWidget *>(QStringLiteral("saleDocument")), Qt::LeftButton);
        QTRY_COMPARE(done.size(), 1);
        UrlOpener::setLauncher({});
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().isLocalFile());
        QFile file(opened.first().toLocalFile());
        // The file has to be there still after the signal and hold the PDF itself, not an error
        // body saved under its name.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
    }

    // The receipt chip fetches the receipt's PDF the same way; a sale without
    // a document of its own has a strip that fetches nothing.
    void receiptOpensAsALocalFile() {
        Scripted scripted(R"([{"id":7,"total":5,"occurredAt":"2026-03-04T15:00:00Z","items":[],
                              "receipt":{"id":9,"number":"B001-4","type":"03","status":"accepted"}}])");
        scripted.script.on("GET", "/api/sunat/documents/9/pdf",
                           ScriptServer::reply(200, "%PDF-1.4\n%%EOF\n", "application/pdf"));
        QList<QUrl> opened;
        UrlOpener::setLauncher([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        Host host(true);
        QSignalSpy done(host.screen, &SalesScreen::documentOpened);
        // Both are clicked, the strip first. A single signal and a single opened address show that
        // only the receipt chip fetched something.
        QTest::mouseClick(host.card(7)->findChild<QWidget *>(QStringLiteral("saleDocument")), Qt::LeftButton);
        QTest::mouseClick(host.card(7)->findChild<QWidget *>(QStringLiteral("saleReceipt")), Qt::LeftButton);
        QTRY_COMPARE(done.size(), 1);
        UrlOpener::setLauncher({});
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().isLocalFile());
        QCOMPARE(scripted.script.last().path, QByteArray("/api/sunat/documents/9/pdf"));
    }

    // A document that cannot be fetched, and one the desktop finds no program
    // for (its opener starts, then answers with an error), each say so.
    void documentFailuresAreTold() {
        Scripted scripted(R"([{"id":7,"total":5,"occurredAt":"2026-03-04T15:00:00Z","items":[],
                              "document":{"number":12,"type":"sale"},
                              "receipt":{"id":9,"number":"B001-4","type":"03","status":"accepted"}}])");
        scripted.script.on("GET", "/api/sunat/documents/9/pdf", ScriptServer::reply(500, R"({"message":"down"})"));
        scripted.script.on("GET", "/api/sales/7/document",
                           ScriptServer::reply(200, "%PDF-1.4\n%%EOF\n", "application/pdf"));
        Host host(true);
        QTest::mouseClick(host.card(7)->findChild<QWidget *>(QStringLiteral("saleReceipt")), Qt::LeftButton);
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Could not open the PDF."));
        // Both failures use the same words, so the first toast is removed; left there, it would
        // satisfy the last check by itself.
        for (Toast *t : host.window.navigator()->window()->findChildren<Toast *>())
            delete t;

        const DesktopHelper opener(QStringLiteral("xdg-open"), 3);
        QSignalSpy done(host.screen, &SalesScreen::documentOpened);
        QTest::mouseClick(host.card(7)->findChild<QWidget *>(QStringLiteral("saleDocument")), Qt::LeftButton);
        // The signal comes even though the opener fails, so the toast is waited for on its own.
        QTRY_COMPARE(done.size(), 1);
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Could not open the PDF."));
    }

    // "New invoice" shows only once the invoice form is registered, and an
    // issued invoice joins the list and makes the screen close with true.
    void newInvoiceThroughItsRoute() {
        Scripted scripted;
        {
            // The block destroys this first screen before the route is registered; the second one
            // is built with the route in place.
            Host host(true);
            QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("newInvoice"))->isVisibleTo(host.screen));
        }
        // Plays the form by calling done at once with a finished sale, without opening a page.
        SalesRoutes::set(
            SalesRoutes::Target::InvoiceForm, [](QWidget *, const QVariant &, QObject *, Navigator::ResultFn done) {
                done(QVariant::fromValue(
                    saleFrom(R"({"id":40,"total":9,"occurredAt":"2026-03-04T15:00:00Z","customerName":"Nuevo"})")));
            });
        Host host(true);
        auto *button = host.screen->findChild<Button *>(QStringLiteral("newInvoice"));
        QVERIFY(button->isVisibleTo(host.screen));
        QTest::mouseClick(button, Qt::LeftButton);
        // The scripted list is empty, so sale 40 can only have come from the form's result.
        QTRY_VERIFY(host.card(40));
        QCOMPARE(host.window.toastText(), QStringLiteral("Invoice issued"));
        QVERIFY(Navigator::hasChanged(host.screen));
        // The registration outlives the screens, so it is taken back here.
        SalesRoutes::set(SalesRoutes::Target::InvoiceForm, {});
    }
};

// The tests create widgets, so the application has to be the one QTEST_MAIN sets up for them.
QTEST_MAIN(SalesTest)
#include "tst_sales.moc"
