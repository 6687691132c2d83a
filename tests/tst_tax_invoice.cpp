// The invoice form: its preview figures, the document that follows the
// customer, its three checks, the rate of the currency chosen last, and an
// invoice issued against the stand-in reaching the sales book with its receipt.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/sales/sale_card.h"
#include "screens/sales/sales_routes.h"
#include "screens/sales/sales_screen.h"
#include "screens/tax/invoice_form_screen.h"
#include "shell/sale_customer_sheet.h"
#include "tax/sunat_issuer.h"
#include "ui/app_frame.h"
#include "ui/focus_order.h"
#include "ui/kit/button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <httplib.h>

#include <atomic>

namespace {

using Line = InvoiceFormScreen::FormLine;

Line line(int quantity, double price, const QString &what = QStringLiteral("x")) {
    Line l;
    l.line.conceptText = what;
    l.line.quantity = quantity;
    l.line.unitPrice = centsOf(price);
    return l;
}

SaleCustomer customer(const QString &name, const std::optional<QString> &ruc, const std::optional<QString> &dni = {}) {
    SaleCustomer c;
    c.name = name;
    c.ruc = ruc;
    c.dni = dni;
    return c;
}

// A scripted backend for the form; the client talks to it while it lives.
struct Scripted {
    ScriptServer script;
    QString before;
    explicit Scripted(const std::string &context) : before(config::backendBaseUrl()) {
        script.on("GET", "/api/invoices/context", ScriptServer::reply(200, context));
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
};

// The form over a blank page, loaded.
struct Host : ScreenHost<InvoiceFormScreen> {
    explicit Host(QSize size = Gallery::kDesktop)
        : ScreenHost(new InvoiceFormScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    QWidget *widget(const QString &name) const { return screen->findChild<QWidget *>(name); }
    bool shows(const QString &name) const {
        QWidget *w = widget(name);
        return w && w->isVisibleTo(screen);
    }
    void type(const QString &name, const QString &text) {
        auto *edit = screen->findChild<QLineEdit *>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

const char *const kPeruContext =
    R"({"country":"PE","currency":"PEN","currencies":["PEN","USD","EUR"],"sunat":{"ready":false}})";

} // namespace

class TaxInvoiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_owner;

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(AppSession::signInToNewBook(*m_server, m_owner, QStringLiteral("Bodega")));
    }

    void init() { LocaleController::instance().setCode(QStringLiteral("en")); }

    // The preview: IGV taken out of each unit's price to the cent, an untaxed treatment all net.
    void breakdown_data() {
        QTest::addColumn<QList<double>>("figures"); // quantity, price, quantity, price...
        QTest::addColumn<bool>("taxed");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("igv");
        QTest::newRow("1 × 100.00") << QList<double>{1, 100} << true << 84.75 << 15.25;
        QTest::newRow("3 × 10.00") << QList<double>{3, 10} << true << 25.41 << 4.59;
        QTest::newRow("two lines") << QList<double>{1, 100, 3, 10} << true << 110.16 << 19.84;
        QTest::newRow("exempt") << QList<double>{1, 100} << false << 100.0 << 0.0;
    }
    void breakdown() {
        QFETCH(QList<double>, figures);
        QFETCH(bool, taxed);
        QFETCH(double, net);
        QFETCH(double, igv);
        QList<Line> lines;
        for (int i = 0; i + 1 < figures.size(); i += 2)
            lines << line(int(figures.at(i)), figures.at(i + 1));
        const auto [gotIgv, gotNet] = InvoiceFormScreen::breakdown(lines, taxed);
        QCOMPARE(gotNet, centsOf(net));
        QCOMPARE(gotIgv, centsOf(igv));
    }

    // The form's total, net and IGV are what the stand-in records for the same
    // lines, to the hundredth: IGV out of each unit's price, halves away from
    // zero, and sums a double would not add exactly.
    void previewIsTheRecordedInvoice_data() {
        QTest::addColumn<QStringList>("lines"); // quantity, price, quantity, price...
        QTest::addColumn<QString>("treatment");
        QTest::newRow("1 x 100.00") << QStringList{"1", "100"} << "10";
        QTest::newRow("3 x 10.00") << QStringList{"3", "10"} << "10";
        QTest::newRow("0.10 x 3 and 0.20") << QStringList{"3", "0.10", "1", "0.20"} << "10";
        QTest::newRow("19.99 x 7 and 1.15 x 3") << QStringList{"7", "19.99", "3", "1,15"} << "10";
        QTest::newRow("a large price") << QStringList{"2", "999,999,999.99"} << "10";
        QTest::newRow("untaxed") << QStringList{"3", "0.10", "1", "0.20"} << "20";
    }
    void previewIsTheRecordedInvoice() {
        QFETCH(QStringList, lines);
        QFETCH(QString, treatment);
        Host host;
        host.screen->setCustomer(customer("El Sol S.A.C.", QStringLiteral("20123456789")));
        letLayoutsRun();
        host.screen->chooseAffectation(treatment);
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            const int at = i / 2;
            if (at > 0)
                host.screen->addLine();
            host.type(QStringLiteral("invoiceConcept_%1").arg(at), "Catering");
            host.type(QStringLiteral("invoicePrice_%1").arg(at), lines.at(i + 1));
            for (int n = 1; n < lines.at(i).toInt(); ++n)
                QTest::mouseClick(host.widget(QStringLiteral("invoicePlus_%1").arg(at)), Qt::LeftButton);
        }
        const Cents total = InvoiceFormScreen::total(host.screen->lines());
        const auto [igv, net] = InvoiceFormScreen::breakdown(host.screen->lines(), treatment == u"10", "PEN");
        host.screen->issue();
        QTRY_VERIFY_WITH_TIMEOUT(host.closedWith.has_value(), 5000);
        const Sale sale = host.closedWith->value<Sale>();
        QCOMPARE(sale.total.hundredths(), total.hundredths());
        QCOMPARE(sale.igv.hundredths(), igv.hundredths());
        QCOMPARE(sale.net.hundredths(), net.hundredths());
    }

    // A line's price reads money by the one rule: an amount makes the total,
    // text that is no amount is said under the line and stops the issuing.
    void priceField_data() { typedMoneyRows(); }
    void priceField() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        Scripted scripted(kPeruContext);
        Host host;
        host.screen->setCustomer(customer("Ana", std::nullopt, QStringLiteral("41234567")));
        host.type("invoiceConcept_0", "Consulting");
        host.type("invoicePrice_0", typed);
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceTotal")->text(),
                 money(centsAmount(std::max<qint64>(cents, 0))));
        if (cents >= 0)
            return;
        QTest::keyClick(host.screen->findChild<QLineEdit *>("invoicePrice_0"), Qt::Key_Return);
        QTRY_COMPARE(host.window.toastText(), AppLocalizations::current().unreadableAmount());
        QVERIFY(!host.screen->isIssuing());
        host.screen->findChild<QLineEdit *>("invoiceConcept_0")->setFocus();
        auto *amount = host.screen->findChild<QLabel *>("invoiceLineAmount_0");
        QTRY_VERIFY(amount->isVisible());
        QCOMPARE(amount->text(), AppLocalizations::current().unreadableAmount());
    }

    // Typed lines make the totals, a blank concept included; a factura shows net and IGV unless the treatment is untaxed.
    void totalsFollowTheTyping() {
        Scripted scripted(kPeruContext);
        Host host;
        QVERIFY(!host.widget("invoiceIssue")->isEnabled());
        host.type("invoicePrice_0", "100");
        QVERIFY(host.widget("invoiceIssue")->isEnabled());
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceTotal")->text(), QStringLiteral("S/100.00"));
        QVERIFY(!host.shows("invoiceNet"));
        host.screen->setCustomer(customer("El Sol S.A.C.", QStringLiteral("20123456789")));
        letLayoutsRun();
        QVERIFY(host.shows("invoiceNet"));
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceNet")->text(), QStringLiteral("S/84.75"));
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceIgv")->text(), QStringLiteral("S/15.25"));
        // The figures' captions follow the language as it changes.
        auto caption = [&](const char *name) { return host.screen->findChild<QLabel *>(name)->text(); };
        QCOMPARE(caption("invoiceNetCaption"), QStringLiteral("Net amount"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(caption("invoiceNetCaption"), QStringLiteral("Valor de venta"));
        QCOMPARE(caption("invoiceIgvCaption"), QStringLiteral("IGV 18%"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        QTest::mouseClick(host.widget("invoiceTreatment_20"), Qt::LeftButton);
        QVERIFY(!host.shows("invoiceNet"));
        QVERIFY(host.shows("invoiceNotFiling"));
    }

    // A customer picked through the who-is-buying sheet, and the first figure
    // of a price, leave the lines where the user saw them: the customer's
    // document line and the document's hint keep their room, and so does the
    // line's amount above "Add a line".
    void linesStayUnderThePointer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<QString>("dni");
        QTest::newRow("with a RUC") << "El Sol SAC"
                                    << "20123456789"
                                    << "";
        QTest::newRow("with a DNI") << "Ana Flores"
                                    << ""
                                    << "41234567";
        QTest::newRow("with no document") << "Luis Paz"
                                          << ""
                                          << "";
    }
    void linesStayUnderThePointer() {
        QFETCH(QString, name);
        QFETCH(QString, ruc);
        QFETCH(QString, dni);
        Scripted scripted(kPeruContext);
        Host host(QSize(1200, 800));
        QWidget *frame = host.window.frame();
        auto places = [&host] {
            QList<QRect> out;
            for (const char *below : {"invoiceLine_0", "invoiceAddLine"})
                out << WindowInput::placeOf(host.widget(QString::fromLatin1(below)));
            return out;
        };
        const QList<QRect> before = places();

        WindowInput::click(host.widget("invoiceCustomer"));
        QTRY_VERIFY(qobject_cast<SaleCustomerSheet *>(host.top()));
        QWidget *sheet = host.top();
        letLayoutsRun();
        WindowInput::click(sheet->findChild<QLineEdit *>("saleCustomerName"));
        WindowInput::type(frame, name);
        for (const auto &[field, text] : {std::pair{"saleCustomerRuc", ruc}, std::pair{"saleCustomerDni", dni}})
            if (!text.isEmpty()) {
                WindowInput::click(sheet->findChild<QLineEdit *>(QString::fromLatin1(field)));
                WindowInput::type(frame, text);
            }
        WindowInput::click(sheet->findChild<QWidget *>("saleCustomerConfirm"));
        QTRY_VERIFY(host.top() == host.screen);
        QCOMPARE(host.screen->findChild<LabelledRow *>("invoiceCustomer")->titleLabel()->text(), name);
        letLayoutsRun();
        QCOMPARE(places(), before);

        // Down to the line, as the user scrolls to it.
        auto *price = host.screen->findChild<QLineEdit *>("invoicePrice_0");
        WindowInput::bringIntoView(host.widget("invoiceAddLine"));
        letLayoutsRun();
        const QList<QRect> scrolled = places();
        WindowInput::click(price);
        WindowInput::type(frame, QStringLiteral("25"));
        QVERIFY(host.shows("invoiceLineAmount_0"));
        letLayoutsRun();
        QCOMPARE(places(), scrolled);
        WindowInput::click(host.widget("invoiceAddLine"));
        QVERIFY(host.shows("invoiceLine_1"));
    }

    // An 11-character RUC picks and allows the factura; a customer with only a DNI turns it back to a boleta.
    void documentFollowsTheCustomer() {
        Scripted scripted(kPeruContext);
        Host host;
        auto *picker = host.screen->findChild<SegmentedControl *>("invoiceDocument");
        QVERIFY(!picker->segment(1)->isEnabled());
        host.screen->setCustomer(customer("El Sol S.A.C.", QStringLiteral("20123456789")));
        letLayoutsRun();
        QCOMPARE(host.screen->documentType(), QStringLiteral("01"));
        QVERIFY(picker->segment(1)->isEnabled());
        QCOMPARE(picker->currentIndex(), 1);
        host.screen->setCustomer(customer("Ana", std::nullopt, QStringLiteral("41234567")));
        letLayoutsRun();
        QCOMPARE(host.screen->documentType(), QStringLiteral("03"));
        QVERIFY(!picker->segment(1)->isEnabled());
    }

    // The checks, each said and nothing sent; outside Peru a RUC still turns the document to a factura with its
    // net and IGV shown, and no document type of the form's own is sent.
    void checksBeforeIssuing() {
        Scripted scripted(R"({"country":"US","currency":"USD","currencies":["USD"]})");
        scripted.script.on("POST", "/api/invoices",
                           ScriptServer::reply(201, R"({"id":9,"total":100,"occurredAt":"2025-05-15T15:00:00.000Z",)"
                                                    R"("document":{"number":9,"label":"Sales receipt 000009"}})"));
        Host host;
        QVERIFY(!host.shows("invoiceDocumentCard"));
        QVERIFY(!host.shows("invoiceCurrencyCard"));
        host.type("invoicePrice_0", "100");
        host.screen->issue();
        QCOMPARE(host.window.toastText(), QStringLiteral("Choose who you are billing"));
        host.screen->setCustomer(customer("Acme", QStringLiteral("20123456789")));
        host.screen->issue();
        QCOMPARE(host.window.toastText(), QStringLiteral("Write at least one line with an amount"));
        QCOMPARE(scripted.script.count(), 1);
        host.type("invoiceConcept_0", "Catering");
        QVERIFY(host.shows("invoiceNet"));
        host.screen->issue();
        QTRY_VERIFY(host.closedWith.has_value());
        const QJsonObject body = QJsonDocument::fromJson(scripted.script.last().body).object();
        QVERIFY(!body.contains("documentType"));
        QCOMPARE(body.value("customerDocument").toString(), QStringLiteral("20123456789"));
        QCOMPARE(body.value("items").toArray().first().toObject().value("unitPrice").toString(),
                 QStringLiteral("100.00"));
        QCOMPARE(host.closedWith->value<Sale>().id, 9);
    }

    // The keyboard reads the lines as the eye does: concept, the quantity as
    // one stop that Up, Down, "+" and "-" change, price, then the next line;
    // a line's delete button is never a stop. A filled invoice asks before
    // Escape drops it.
    void keyboardWalksTheLines() {
        Scripted scripted(kPeruContext);
        Host host;
        host.screen->addLine();
        letLayoutsRun();
        auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
            letLayoutsRun(10);
        };
        QWidget *concept0 = host.widget("invoiceConcept_0");
        concept0->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(concept0, QStringLiteral("Consultoria"));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), host.widget("invoiceStepper_0"));
        for (int key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Plus, Qt::Key_Down, Qt::Key_Minus, Qt::Key_Up})
            press(key);
        QCOMPARE(host.screen->lines().at(0).line.quantity, 3);
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceQuantity_0")->text(), QStringLiteral("3"));
        // At 1 a step down does nothing.
        for (int i = 0; i < 4; ++i)
            press(Qt::Key_Down);
        QCOMPARE(host.screen->lines().at(0).line.quantity, 1);
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), host.widget("invoiceStepper_0"));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), host.widget("invoicePrice_0"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceTotal")->text(), QStringLiteral("S/100.00"));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), host.widget("invoiceConcept_1"));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), host.widget("invoicePrice_0"));
        QVERIFY(!FocusOrder::tabStops(host.screen).contains(host.widget("invoiceRemoveLine_0")));

        press(Qt::Key_Escape);
        QCOMPARE(leaveQuestionShown(host.window.navigator()), QStringLiteral("Discard this invoice?"));
        answerLeaveQuestion(host.window.navigator(), false);
        letLayoutsRun();
        QVERIFY(!host.closedWith);
        QCOMPARE(host.screen->lines().at(0).line.conceptText, QStringLiteral("Consultoria"));
        host.window.navigator()->back();
        letLayoutsRun();
        answerLeaveQuestion(host.window.navigator(), true);
        letLayoutsRun();
        QVERIFY(host.closedWith && !host.closedWith->isValid());
    }

    // Without an 11-character RUC the factura cannot be chosen, and the hint says why in amber.
    void facturaNeedsARuc() {
        Scripted scripted(kPeruContext);
        Host host;
        host.type("invoiceConcept_0", "Catering");
        host.type("invoicePrice_0", "50");
        host.screen->setCustomer(customer("El Sol", QStringLiteral("20123456789")));
        SaleCustomer noRuc = customer("El Sol", QStringLiteral("2012345"));
        noRuc.documentType = QStringLiteral("01");
        host.screen->setCustomer(noRuc);
        QCOMPARE(host.screen->documentType(), QStringLiteral("03"));
        host.screen->chooseDocument(QStringLiteral("01"));
        QCOMPARE(host.screen->documentType(), QStringLiteral("03"));
        auto *hint = host.screen->findChild<TextLabel *>("invoiceDocumentHint");
        QCOMPARE(hint->text(), QStringLiteral("A factura needs the customer's RUC"));
        QCOMPARE(hint->colorRole(), ColorRole::Warning);
    }

    // Two currencies chosen quickly, their rates answered in the wrong order: the rate kept is the last currency's.
    void rateOfTheLatestCurrency() {
        Scripted scripted(kPeruContext);
        const auto dollarsLate = scripted.script.hold();
        scripted.script.on("GET", "/api/invoices/rate",
                           [dollarsLate](const httplib::Request &req, httplib::Response &res) {
                               const bool dollars = req.get_param_value("from") == "USD";
                               if (dollars)
                                   dollarsLate->wait();
                               res.set_content(dollars ? R"({"rate":3.75})" : R"({"rate":4.08})", "application/json");
                           });
        Host host;
        host.type("invoicePrice_0", "10");
        host.screen->chooseCurrency(QStringLiteral("USD"));
        host.screen->chooseCurrency(QStringLiteral("EUR"));
        QTRY_COMPARE(host.screen->rate(), std::optional<double>(4.08));
        dollarsLate->release();
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000); // the dollar's late answer too
        QCOMPARE(host.screen->rate(), std::optional<double>(4.08));
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceInBooks")->text(), QStringLiteral("In your books: ≈ S/40.80"));
        host.screen->chooseCurrency(QStringLiteral("PEN"));
        QVERIFY(!host.screen->rate());
        QVERIFY(!host.shows("invoiceInBooks"));
    }

    // The rate of another currency comes after its chip is clicked: the line
    // "In your books" shows in the room kept from the click on, and Issue
    // stays under the pointer.
    void rateLineKeepsIssueStill() {
        Scripted scripted(kPeruContext);
        const auto rate = scripted.script.hold();
        scripted.script.on("GET", "/api/invoices/rate",
                           ScriptServer::held(rate, ScriptServer::reply(200, R"({"rate":3.75})")));
        Host host(QSize(1200, 800));
        host.type("invoicePrice_0", "10");
        WindowInput::click(host.widget("invoiceCurrency_USD"));
        letLayoutsRun();
        QVERIFY(!host.shows("invoiceInBooks"));
        const QRect issue = WindowInput::placeOf(host.widget("invoiceIssue"));
        rate->release();
        QTRY_VERIFY(host.screen->rate());
        letLayoutsRun();
        QVERIFY(host.shows("invoiceInBooks"));
        QCOMPARE(WindowInput::placeOf(host.widget("invoiceIssue")), issue);
    }

    // A currency outside the table reads by its code in its chip, its lines
    // and its totals, never with the book's symbol; the book's own stays in soles.
    void currencyOutsideTheTable() {
        Scripted scripted(R"({"country":"PE","currency":"PEN","currencies":["PEN","USD","JPY"],"sunat":{"ready":false}})");
        scripted.script.on("GET", "/api/invoices/rate", ScriptServer::reply(200, R"({"rate":0.025})"));
        Host host;
        QCOMPARE(qobject_cast<QAbstractButton *>(host.widget("invoiceCurrency_PEN"))->text(), QStringLiteral("S/ PEN"));
        QCOMPARE(qobject_cast<QAbstractButton *>(host.widget("invoiceCurrency_JPY"))->text(), QStringLiteral("JPY"));
        host.screen->chooseCurrency(QStringLiteral("JPY"));
        host.type("invoicePrice_0", "1000");
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceLineAmount_0")->text(), QStringLiteral("JPY 1,000.00"));
        QCOMPARE(host.screen->findChild<QLabel *>("invoiceTotal")->text(), QStringLiteral("JPY 1,000.00"));
        QTRY_COMPARE(host.screen->findChild<QLabel *>("invoiceInBooks")->text(),
                     QStringLiteral("In your books: ≈ S/25.00"));
        QStringList marks;
        for (QLabel *l : host.widget("invoiceLine_0")->findChildren<QLabel *>())
            marks << l->text();
        QVERIFY2(marks.contains(QStringLiteral("JPY")) && !marks.contains(QStringLiteral("S/")),
                 qPrintable(marks.join('|')));
    }

    // From the sales book to the stand-in and back: the invoice shows first, and a ready Peruvian book gives it its receipt.
    void issuedInvoiceReachesTheSalesBook() {
        m_server->call("PUT", "/api/sunat",
                       {{"ruc", "20601234565"},
                        {"razonSocial", "Bodega S.A.C."},
                        {"direccion", "Av. Lima 1"},
                        {"ubigeo", "150140"},
                        {"solUser", "FACTURA1"},
                        {"solPass", "sol"}},
                       m_owner.token, m_owner.bookId);
        const auto cert = standin::sunat::makeCertificate("B", QDateTime::currentDateTimeUtc().addDays(30), "k");
        m_server->upload("/api/sunat/certificate", {{"password", {}, "k", {}}, {"certificate", "c.pfx", cert.pkcs12, {}}},
                         m_owner.token, m_owner.bookId);
        m_server->call("PUT", "/api/sunat", {{"enabled", true}}, m_owner.token, m_owner.bookId);
        SalesRoutes::set(SalesRoutes::Target::InvoiceForm,
                         [](QWidget *from, const QVariant &, QObject *context, Navigator::ResultFn done) {
                             Navigator::of(from)->push(new InvoiceFormScreen(AppSession::api(), AppSession::session()),
                                                       context, std::move(done));
                         });
        const auto reset = qScopeGuard([] { SalesRoutes::set(SalesRoutes::Target::InvoiceForm, {}); });
        Gallery::Window window(Gallery::kDesktop);
        window.show(new QWidget);
        auto *sales = new SalesScreen(AppSession::api(), AppSession::session(), true);
        window.navigator()->push(sales);
        QTRY_VERIFY_WITH_TIMEOUT(!sales->isLoading(), 5000);
        QTest::mouseClick(sales->findChild<QWidget *>("newInvoice"), Qt::LeftButton);
        InvoiceFormScreen *form = nullptr;
        QTRY_VERIFY((form = qobject_cast<InvoiceFormScreen *>(window.navigator()->currentPage())));
        QTRY_VERIFY_WITH_TIMEOUT(!form->isLoading(), 5000);
        QCOMPARE(form->context()->ready, std::optional<bool>(true));
        form->setCustomer(customer("Distribuidora El Sol S.A.C.", QStringLiteral("20512345678")));
        letLayoutsRun();
        QTest::keyClicks(form->findChild<QLineEdit *>("invoiceConcept_0"), "Catering de evento");
        QTest::keyClicks(form->findChild<QLineEdit *>("invoicePrice_0"), "1180");
        QTest::mouseClick(form->findChild<QWidget *>("invoiceIssue"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.navigator()->currentPage(), static_cast<QWidget *>(sales), 5000);
        QTRY_COMPARE(window.toastText(), QStringLiteral("Invoice issued"));
        SaleCard *card = nullptr;
        QTRY_VERIFY((card = sales->findChild<SaleCard *>()));
        QVERIFY(card->sale().receipt);
        QCOMPARE(card->sale().receipt->number, QStringLiteral("F001-00000001"));
        QCOMPARE(card->sale().total, 1180.0_money);
    }

    // An invoice whose answer is lost on the way back is sent again under the same client id, by Qt's own resend
    // or by a second click on Issue: the stand-in gives back the invoice it recorded, so there is one sale.
    void lostAnswerIssuesTheInvoiceOnce() {
        FaultProxy relay(m_server->port());
        QVERIFY(relay.start());
        std::atomic<int> posts{0};
        relay.setPolicy([&posts](const FaultProxy::Request &r) {
            const bool invoice = r.method == "POST" && r.path == "/api/invoices";
            return invoice && posts++ == 0 ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::None;
        });
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(relay.baseUrl());
        const auto restore = qScopeGuard([&before] { config::setBackendBaseUrlForTests(before); });
        Host host;
        host.screen->setCustomer(customer("Respuesta perdida", std::nullopt, QStringLiteral("41234567")));
        host.type("invoiceConcept_0", "Asesoria legal");
        host.type("invoicePrice_0", "250");
        for (int attempt = 0; attempt < 2 && !host.closedWith; ++attempt) {
            host.screen->issue();
            // A failure keeps the form for another click.
            QTRY_VERIFY_WITH_TIMEOUT(host.closedWith || host.widget("invoiceIssue")->isEnabled(), 30000);
        }
        QVERIFY(host.closedWith.has_value());
        QVERIFY(posts.load() >= 2);
        int issued = 0;
        const QJsonArray invoices =
            m_server->call("GET", QStringLiteral("/api/sales?source=invoice"), {}, m_owner.token, m_owner.bookId)
                .json.value(QStringLiteral("items"))
                .toArray();
        for (const QJsonValue &v : invoices)
            issued += v.toObject().value(QStringLiteral("customerName")).toString() == QStringLiteral("Respuesta perdida");
        QCOMPARE(issued, 1);
        QCOMPARE(host.closedWith->value<Sale>().total, 250.0_money);
    }
};

QTEST_MAIN(TaxInvoiceTest)
#include "tst_tax_invoice.moc"
