// The walk's second half, on the app's own route table against the stand-in
// seeded with the demo account: the alerts sheet's rows, the book settings'
// link cards, the book chooser's account sheet, the point of sale's Orders,
// the sales book's New invoice, and the quotes list's messages and receipt
// pills. Each screen loads without an error view, and its closing gives the
// opener's follow-up (a reload the stand-in sees, a redraw, or nothing), and
// nothing once the opener has gone.
#include "support/answers_read.h"
#include "support/walk.h"

#include "core/db.h"
#include "ledger/ledger_store.h"
#include "screens/books/issues_to_track_screen.h"
#include "screens/ledger/home_screen.h"
#include "screens/routes/book_routes.h"
#include "screens/routes/home_routes.h"
#include "screens/sales/sale_card.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/toast.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

ApiService &api() { return AppSession::api(); }
Session &session() { return AppSession::session(); }

const QString kShop = QStringLiteral("Bodega Santa Rosa");
const QString kCafe = QStringLiteral("Sunny Side Café");
const QString kStale = QStringLiteral("(drawn before)");
const QString kUnknownKind = QStringLiteral("walk_unknown_kind");

} // namespace

class TestWalkAreas : public QObject {
    Q_OBJECT

    Walk::Stage m_stage;

    // Waits for a screen of the class on top, loaded; null when none came.
    QWidget *opened(Walk::Window &w, const char *className) {
        QWidget *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = Walk::screenIn(w.top(), className)) != nullptr; }, 5000))
            return nullptr;
        m_stage.waitForNoRequests();
        return w.top();
    }
    // A page of the app pushed over the walk's base page by the app's own opener.
    QWidget *openPage(Walk::Window &w, HomeRoute target, const char *className) {
        HomeRoutes::open(target, w.base, {}, nullptr);
        return opened(w, className);
    }
    int gets(const QString &path) const { return m_stage.count("GET", path); }

private slots:
    void initTestCase() {
        QVERIFY(m_stage.start());
        QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), kShop));
        // A kind the sheet does not name, counted for the demo shop only.
        const qint64 shop = m_stage.bookId(kShop);
        standin::ledger::setAlertSource(
            kUnknownKind, [shop](standin::Db &, qint64 book, bool) -> std::optional<standin::ledger::AlertCount> {
                if (book != shop)
                    return std::nullopt;
                return standin::ledger::AlertCount{2, {}};
            });
        // The demo has no unanswered messages: a customer orders from the
        // shop's web page and writes on the order, and another writes on a
        // quote sent to them, as customers do.
        standin::Db &db = m_stage.fx->server().context()->db();
        const auto catalogue = db.queryOne("SELECT token FROM catalog_links WHERE issue_to_track_id = ?", {shop});
        const auto quote = db.queryOne("SELECT public_token FROM quotes WHERE issue_to_track_id = ? "
                                       "AND public_token IS NOT NULL AND status = 'sent' ORDER BY id LIMIT 1",
                                       {shop});
        QVERIFY(catalogue && quote);
        const QString shopPage = QStringLiteral("/m/catalog/%1/order").arg(catalogue->text("token"));
        const ServerFixture::Answer form = m_stage.fx->call("GET", shopPage);
        const QRegularExpression quantity(QStringLiteral("type=\"number\" min=\"0\" name=\"([^\"]+)\""));
        const auto post = [this](const QString &path, const QByteArray &body) {
            return m_stage.fx->callRaw("POST", path, body, "application/x-www-form-urlencoded");
        };
        // The first line the shop has in stock.
        QString access;
        for (QRegularExpressionMatchIterator it = quantity.globalMatch(QString::fromUtf8(form.body));
             it.hasNext() && access.isEmpty();) {
            const ServerFixture::Answer placed = post(shopPage, it.next().captured(1).toLatin1() +
                                                                    "=1&name=Walk+customer&fulfilment=pickup");
            const QRegularExpressionMatch order =
                QRegularExpression(QStringLiteral("/m/orders/([A-Za-z0-9_-]+)")).match(QString::fromUtf8(placed.body));
            if (placed.status == 303 && order.hasMatch())
                access = order.captured(1);
        }
        QVERIFY2(!access.isEmpty(), "no web order could be placed");
        QCOMPARE(post(QStringLiteral("/m/orders/%1/messages").arg(access), "body=Is+it+ready%3F").status, 303);
        QCOMPARE(
            post(QStringLiteral("/m/quotes/%1/messages").arg(quote->text("public_token")), "body=Can+we+talk%3F").status,
            303);
    }
    void init() { QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), kShop)); }
    void cleanupTestCase() { config::setBackendBaseUrlForTests({}); }

    void alertRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("changed"); // what that screen closes with
        QTest::newRow("orders waiting") << "orders_pending"
                                        << "OrdersScreen" << true;
        QTest::newRow("messages on orders") << "order_messages"
                                            << "OrdersScreen" << false;
        QTest::newRow("messages on quotes") << "quote_messages"
                                            << "BudgetsScreen" << true;
        QTest::newRow("overdue instalments") << "instalments_overdue"
                                             << "BudgetsScreen" << false;
        QTest::newRow("out of stock") << "stock_out"
                                      << "ProductsScreen" << true;
        QTest::newRow("a kind of no row") << kUnknownKind << "" << false;
    }
    // The demo shop has an alert of every kind. A row closes the sheet and
    // shows its screen: the alerts load again at once; when that screen
    // closes with true (something was done there) the list and the alerts
    // load again, and otherwise nothing runs. A kind the sheet does not name
    // only closes it.
    void alertRow() {
        QFETCH(QString, kind);
        QFETCH(QString, screen);
        QFETCH(bool, changed);
        Walk::Window w;
        BookRoutes::open(BookRoutes::Target::Home, w.nav());
        QPointer<HomeScreen> home = qobject_cast<HomeScreen *>(w.nav()->currentPage());
        QVERIFY(home);
        QTRY_VERIFY(home->alertTotal() > 0);
        m_stage.waitForNoRequests();
        QVERIFY(Walk::activate(w, QStringLiteral("bellButton")));
        QWidget *sheet = opened(w, "AlertsSheet");
        QVERIFY(sheet);
        QVERIFY2(Walk::visibleIn(sheet, QStringLiteral("alert_") + kind),
                 qPrintable(QStringLiteral("no row for %1").arg(kind)));
        const int alertsBefore = gets(QStringLiteral("/api/alerts"));
        QVERIFY(Walk::activate(w, QStringLiteral("alert_") + kind));
        QTRY_VERIFY(gets(QStringLiteral("/api/alerts")) > alertsBefore);
        if (screen.isEmpty()) {
            QTRY_COMPARE(w.top(), static_cast<QWidget *>(home.data()));
            return;
        }
        QWidget *route = opened(w, screen.toLatin1().constData());
        QVERIFY(route);
        QVERIFY2(Walk::errorViews(route).isEmpty(), qPrintable(Walk::errorViews(route).join(u'\n')));
        // The home draws its header again once it has read the alerts and then its conversations.
        QTRY_VERIFY(answersRead());
        home->findChild<ElidedText *>(QStringLiteral("greetingName"))->setText(kStale);
        const int summary = gets(QStringLiteral("/api/transactions/summary"));
        const int alerts = gets(QStringLiteral("/api/alerts"));
        QVERIFY(w.nav()->finish(route, changed));
        if (changed) {
            QTRY_VERIFY(gets(QStringLiteral("/api/transactions/summary")) > summary);
            QTRY_VERIFY(gets(QStringLiteral("/api/alerts")) > alerts);
            return;
        }
        QTest::qWait(300);
        m_stage.waitForNoRequests();
        QCOMPARE(gets(QStringLiteral("/api/transactions/summary")), summary);
        QCOMPARE(gets(QStringLiteral("/api/alerts")), alerts);
        QCOMPARE(home->findChild<ElidedText *>(QStringLiteral("greetingName"))->text(), kStale);
    }

    void linkCard_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("redraws");
        QTest::newRow("ways to get paid") << kShop << "paymentMethodsCard"
                                          << "PaymentMethodsScreen" << false;
        QTest::newRow("electronic receipts") << kShop << "sunatCard"
                                             << "SunatScreen" << false;
        QTest::newRow("sales tax") << kCafe << "salesTaxCard"
                                   << "SalesTaxScreen" << true;
    }
    // The book settings' link cards open their screens; only the sales tax
    // redraws the settings when it closes, and a closed settings screen hears nothing.
    void linkCard() {
        QFETCH(QString, book);
        QFETCH(QString, card);
        QFETCH(QString, screen);
        QFETCH(bool, redraws);
        QVERIFY(m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), book));
        Walk::Window w;
        BookRoutes::open(BookRoutes::Target::Settings, w.nav());
        QPointer<QWidget> settings = opened(w, "IssueToTrackSettingsScreen");
        QVERIFY(settings);
        QVERIFY(Walk::errorViews(settings).isEmpty());
        auto *logo = settings->findChild<QAbstractButton *>(QStringLiteral("logoButton"));
        QVERIFY(logo);
        for (const QVariant result : {QVariant(true), QVariant(false)}) {
            QVERIFY(Walk::activate(w, card));
            QWidget *route = opened(w, screen.toLatin1().constData());
            QVERIFY(route);
            QVERIFY2(Walk::errorViews(route).isEmpty(), qPrintable(Walk::errorViews(route).join(u'\n')));
            logo->setText(kStale);
            const qsizetype asked = m_stage.fx->requests().size();
            QVERIFY(w.nav()->finish(route, result));
            QTRY_COMPARE(w.top(), settings.data());
            if (redraws)
                QTRY_VERIFY(logo->text() != kStale);
            QTest::qWait(100); // time for a redraw, or a call, that should not come
            QCOMPARE(logo->text() != kStale, redraws);
            // A redraw asks the server nothing.
            QCOMPARE(m_stage.fx->requests().size(), asked);
        }
        QVERIFY(Walk::activate(w, card));
        QWidget *route = opened(w, screen.toLatin1().constData());
        QVERIFY(route);
        QVERIFY(w.nav()->removeRoute(settings));
        Walk::flushDeletes();
        QVERIFY(!settings);
        QVERIFY(w.nav()->finish(route, true));
        QTRY_COMPARE(w.top(), w.base.data());
    }

    // The cards follow the country chosen on screen, saved or not.
    void linkCardsFollowTheCountry() {
        Walk::Window w;
        BookRoutes::open(BookRoutes::Target::Settings, w.nav());
        QWidget *settings = opened(w, "IssueToTrackSettingsScreen");
        QVERIFY(settings);
        const auto shown = [settings] {
            QStringList cards;
            for (const char *name : {"paymentMethodsCard", "sunatCard", "salesTaxCard"})
                if (Walk::visibleIn(settings, QString::fromLatin1(name)))
                    cards << QString::fromLatin1(name);
            return cards.join(u' ');
        };
        QCOMPARE(shown(), QStringLiteral("paymentMethodsCard sunatCard"));
        QVERIFY(Walk::activate(w, QStringLiteral("country_US")));
        QTRY_COMPARE(shown(), QStringLiteral("paymentMethodsCard salesTaxCard"));
        QVERIFY(Walk::activate(w, QStringLiteral("country_XX")));
        QTRY_COMPARE(shown(), QStringLiteral("paymentMethodsCard"));
    }

    // The chooser's account sheet: Profile and About, then a divider and Sign
    // out; the profile redraws the chooser when it closes, About does not.
    void chooserAccountSheet() {
        Walk::Window w;
        w.nav()->push(new IssuesToTrackScreen(api(), session()));
        QPointer<QWidget> chooser = opened(w, "IssuesToTrackScreen");
        QVERIFY(chooser);
        auto *name = chooser->findChild<ElidedText *>(QStringLiteral("greetingName"));
        QVERIFY(name);
        const QString shownName = name->text();
        QVERIFY(Walk::activate(w, QStringLiteral("accountChip")));
        QWidget *sheet = opened(w, "OptionsSheet");
        QVERIFY(sheet);
        QCOMPARE(Walk::menuRows(sheet), (QStringList{QStringLiteral("accountProfile"), QStringLiteral("accountAbout"),
                                                     QStringLiteral("—"), QStringLiteral("accountSignOut")}));
        QVERIFY(w.nav()->finish(sheet));
        const struct {
            const char *row, *screen;
            bool redraws;
        } rows[] = {{"accountProfile", "ProfileScreen", true}, {"accountAbout", "AboutScreen", false}};
        for (const auto &row : rows) {
            QVERIFY(Walk::activate(w, QStringLiteral("accountChip>") + QLatin1String(row.row)));
            QWidget *route = opened(w, row.screen);
            QVERIFY2(route, row.screen);
            QVERIFY2(Walk::errorViews(route).isEmpty(), qPrintable(Walk::errorViews(route).join(u'\n')));
            name->setText(kStale);
            QVERIFY(w.nav()->finish(route, false));
            QTRY_COMPARE(w.top(), chooser.data());
            if (row.redraws)
                QTRY_COMPARE(name->text(), shownName);
            QTest::qWait(100); // time for a redraw that should not come
            QCOMPARE(name->text(), row.redraws ? shownName : kStale);
        }
    }

    // The point of sale's Orders: the orders screen loads; its closing
    // fetches the catalogue and the pending count again, and nothing once the
    // point of sale has gone.
    void pointOfSaleOrders() {
        Walk::Window w;
        QPointer<QWidget> sale = openPage(w, HomeRoute::Sell, "SaleScreen");
        QVERIFY(sale);
        QVERIFY(Walk::errorViews(sale).isEmpty());
        const auto pending = [this] {
            int n = 0;
            for (const standin::LoggedRequest &r : m_stage.fx->requests())
                n += r.method == "GET" && r.path == u"/api/orders" && r.query.contains(QStringLiteral("status=pending"));
            return n;
        };
        QVERIFY(Walk::activate(w, QStringLiteral("saleOrdersAction")));
        QWidget *orders = opened(w, "OrdersScreen");
        QVERIFY(orders);
        QVERIFY2(Walk::errorViews(orders).isEmpty(), qPrintable(Walk::errorViews(orders).join(u'\n')));
        int products = gets(QStringLiteral("/api/products"));
        int counted = pending();
        QVERIFY(w.nav()->finish(orders, false));
        QTRY_VERIFY(gets(QStringLiteral("/api/products")) > products && pending() > counted);

        QVERIFY(Walk::activate(w, QStringLiteral("saleOrdersAction")));
        orders = opened(w, "OrdersScreen");
        QVERIFY(orders);
        QVERIFY(w.nav()->removeRoute(sale));
        Walk::flushDeletes();
        QVERIFY(!sale);
        products = gets(QStringLiteral("/api/products"));
        counted = pending();
        QVERIFY(w.nav()->finish(orders, true));
        QTest::qWait(300);
        QCOMPARE(gets(QStringLiteral("/api/products")), products);
        QCOMPARE(pending(), counted);
    }

    // The sales book's New invoice: the form loads; an issued invoice comes
    // first in the list with "Invoice issued", closing with nothing changes nothing.
    void salesBookNewInvoice() {
        Walk::Window w;
        QPointer<QWidget> sales = openPage(w, HomeRoute::Invoices, "SalesScreen");
        QVERIFY(sales);
        QVERIFY(Walk::errorViews(sales).isEmpty());
        const auto firstCard = [&sales]() -> SaleCard * {
            const QList<SaleCard *> cards = sales->findChildren<SaleCard *>();
            SaleCard *top = nullptr;
            for (SaleCard *c : cards)
                if (c->isVisibleTo(sales) && (!top || c->mapTo(sales, QPoint()).y() < top->mapTo(sales, QPoint()).y()))
                    top = c;
            return top;
        };
        QVERIFY(firstCard());
        Sale issued = firstCard()->sale();
        issued.id = 9900001;
        issued.customerName = QStringLiteral("Walk customer");

        for (const QVariant result : {QVariant(), QVariant::fromValue(issued)}) {
            QVERIFY(Walk::activate(w, QStringLiteral("newInvoice")));
            QWidget *form = opened(w, "InvoiceFormScreen");
            QVERIFY(form);
            QVERIFY2(Walk::errorViews(form).isEmpty(), qPrintable(Walk::errorViews(form).join(u'\n')));
            const qsizetype asked = m_stage.fx->requests().size();
            QVERIFY(w.nav()->finish(form, result));
            QTRY_COMPARE(w.top(), sales.data());
            QTest::qWait(100);
            QCOMPARE(m_stage.fx->requests().size(), asked);
            const bool added = result.isValid();
            QCOMPARE(firstCard()->sale().id == issued.id, added);
            bool told = false;
            for (Toast *toast : w.window->frame()->findChildren<Toast *>())
                told = told || toast->message() == u"Invoice issued";
            QCOMPARE(told, added);
        }

        QVERIFY(Walk::activate(w, QStringLiteral("newInvoice")));
        QWidget *form = opened(w, "InvoiceFormScreen");
        QVERIFY(form);
        QVERIFY(w.nav()->removeRoute(sales));
        Walk::flushDeletes();
        QVERIFY(!sales);
        QVERIFY(w.nav()->finish(form, QVariant::fromValue(issued)));
        QTRY_COMPARE(w.top(), w.base.data());
    }

    // The quotes list's messages pill opens the quote's chat: a sent message
    // reloads the list when the chat closes, none does not, and nothing runs
    // once the list has gone. The receipt pill of a collected instalment
    // shares its receipt, and nothing runs after it.
    void quotePills() {
        Walk::Window w;
        QPointer<QWidget> quotes = openPage(w, HomeRoute::Quotes, "BudgetsScreen");
        QVERIFY(quotes);
        QVERIFY(Walk::errorViews(quotes).isEmpty());
        // The requests end before the cards that show their answers are made.
        QTRY_VERIFY2(Walk::visibleIn(quotes, QStringLiteral("budgetMessages")), "no quote of the demo can talk");
        for (const bool send : {false, true}) {
            QVERIFY(Walk::activate(w, QStringLiteral("budgetMessages")));
            QWidget *chat = opened(w, "ChatScreen");
            QVERIFY(chat);
            QVERIFY2(Walk::errorViews(chat).isEmpty(), qPrintable(Walk::errorViews(chat).join(u'\n')));
            if (send) {
                const int posts = m_stage.count("POST", QStringLiteral("/api/*"));
                QTest::keyClicks(chat->findChild<QLineEdit *>(QStringLiteral("chatField")), QStringLiteral("On our way"));
                QVERIFY(Walk::activate(w, QStringLiteral("chatSend")));
                QTRY_VERIFY(m_stage.count("POST", QStringLiteral("/api/*")) > posts);
                m_stage.waitForNoRequests();
            }
            const int lists = gets(QStringLiteral("/api/budgets"));
            QVERIFY(Walk::activate(w, QStringLiteral("back")));
            QTRY_COMPARE(w.top(), quotes.data());
            if (send)
                QTRY_VERIFY(gets(QStringLiteral("/api/budgets")) > lists);
            QTest::qWait(300);
            if (!send)
                QCOMPARE(gets(QStringLiteral("/api/budgets")), lists);
        }

        QVERIFY(Walk::activate(w, QStringLiteral("budgetMessages")));
        QWidget *chat = opened(w, "ChatScreen");
        QVERIFY(chat);
        QVERIFY(w.nav()->removeRoute(quotes));
        Walk::flushDeletes();
        QVERIFY(!quotes);
        const int lists = gets(QStringLiteral("/api/budgets"));
        QVERIFY(w.nav()->finish(chat, true));
        QTest::qWait(300);
        QCOMPARE(gets(QStringLiteral("/api/budgets")), lists);
    }

    void receiptPill() {
        // An instalment collected with a boleta now that the shop files with SUNAT.
        const qint64 shop = m_stage.bookId(kShop);
        standin::Db &db = m_stage.fx->server().context()->db();
        const auto due = db.queryOne("SELECT q.id, i.position FROM quotes q JOIN quote_instalments i ON i.quote_id = q.id "
                                     "WHERE q.issue_to_track_id = ? AND q.status = 'posted' AND i.paid_on IS NULL "
                                     "ORDER BY q.id, i.position LIMIT 1",
                                     {shop});
        QVERIFY(due);
        const QString token = m_stage.fx->signIn(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"));
        const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/Lima")).date();
        const auto paid = m_stage.fx->call(
            "POST",
            QStringLiteral("/api/budgets/%1/instalments/%2/pay").arg(due->integer("id")).arg(due->integer("position")),
            QJsonObject{{QStringLiteral("paidAt"), today.toString(Qt::ISODate)},
                        {QStringLiteral("paidWith"), QStringLiteral("Cash")},
                        {QStringLiteral("documentType"), QStringLiteral("03")}},
            token, shop);
        QVERIFY2(paid.status == 200 && paid.json.value(QStringLiteral("receiptNumber")).isString(),
                 paid.body.constData());

        Walk::Window w;
        QPointer<QWidget> quotes = openPage(w, HomeRoute::Quotes, "BudgetsScreen");
        QVERIFY(quotes);
        // The first quote whose payments hold a receipt that can be shared.
        bool found = false;
        // The list draws its cards once the answer is read, which on a slow machine is well after it was sent.
        QWidget *card = nullptr;
        QTRY_VERIFY((card = quotes->findChild<QWidget *>(QStringLiteral("budget_%1").arg(due->integer("id")))));
        for (QAbstractButton *payments : card->findChildren<QAbstractButton *>(QStringLiteral("budgetPayments"))) {
            payments->click();
            QWidget *sheet = opened(w, "QuotePaymentsSheet");
            QVERIFY(sheet);
            QWidget *pill = Walk::visibleIn(sheet, QStringLiteral("instalmentReceipt"));
            if (pill && pill->isEnabled()) {
                found = true;
                QVERIFY2(Walk::errorViews(sheet).isEmpty(), qPrintable(Walk::errorViews(sheet).join(u'\n')));
                static_cast<QAbstractButton *>(pill)->click();
                QWidget *share = opened(w, "ReceiptShareSheet");
                QVERIFY(share);
                QVERIFY2(Walk::errorViews(share).isEmpty(), qPrintable(Walk::errorViews(share).join(u'\n')));
                const qsizetype asked = m_stage.fx->requests().size();
                QVERIFY(w.nav()->finish(share, true));
                QTRY_COMPARE(w.top(), sheet);
                QTest::qWait(300);
                QCOMPARE(m_stage.fx->requests().size(), asked);
                break;
            }
            QVERIFY(w.nav()->finish(sheet));
            QTRY_COMPARE(w.top(), quotes.data());
        }
        QVERIFY2(found, "no instalment of the demo quotes has a receipt to share");
    }
};

QTEST_MAIN(TestWalkAreas)
#include "tst_walk_areas.moc"
