// Pictures of the sales book, SUNAT, the invoice form, sales tax and the counter, written to the
// gallery folder so their look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/db.h"
#include "core/json.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "sales/sales_tax.h"
#include "screens/sales/sale_screen.h"
#include "screens/sales/sales_screen.h"
#include "screens/tax/invoice_form_screen.h"
#include "screens/tax/receipt_share_sheet.h"
#include "screens/tax/sales_tax_report_screen.h"
#include "screens/tax/sales_tax_screen.h"
#include "screens/tax/sunat_screen.h"
#include "shell/sale_customer_sheet.h"
#include "ui/app_frame.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <httplib.h>

// Drives real app screens offscreen through their loading, typing and dialogs, saves a picture of
// each stage and checks its size and, for nearly all of them, texts it must show. Data comes
// either from a ScriptServer with canned JSON, which fixes the amounts and states on view, or from
// a ServerFixture filled through its API. A test prepares the server, points the app at it, pushes
// a screen, waits for loading to end and then takes pictures. Backend address, session, language
// and default currency outlive a single test, so tests that change them put them back; the Spanish
// texts expected at the start of a test depend on that.
class TestGallerySales : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first picture test, so the gallery set-up is shared by
    // the whole run.
    void initTestCase() { GalleryCase::start(); }
    // Qt Test calls this after each test function, failed ones included, so a palette changed
    // while taking pictures does not carry over into the next test.
    void cleanup() { GalleryCase::resetPalette(); }

    // The sales book in its invoice mode (each kind of document and receipt
    // state, a cancelled sale), its counter mode and its filed view.
    void salesBook() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN")));
        // The amounts agree with each other because they are drawn as they stand: sale 1 is 50 net
        // plus 9 igv, which is 18%, giving 59, and sale 4 is 100 plus 6.25 tax in USD inside a PEN
        // book. The optional fields vary on purpose of coverage: sale 3 is cancelled and has no
        // receipt, and sale 5 has neither customer nor document, so the rows are also drawn
        // without them.
        const std::string sales = R"([
          {"id":1,"total":59,"igv":9,"net":50,"customerName":"Distribuidora Los Andes S.A.C.","occurredAt":"2026-03-04T15:20:00Z",
           "receipt":{"id":11,"number":"F001-00027","type":"01","status":"accepted"},"document":{"number":31,"label":"Venta 31"},
           "items":[{"name":"Arroz Costeño 5 kg","quantity":4},{"name":"Aceite Primor 1 L","quantity":6},{"name":"Azúcar rubia 1 kg","quantity":10}]},
          {"id":2,"total":12.5,"customerName":"María Quispe Rojas","occurredAt":"2026-03-04T14:05:00Z",
           "receipt":{"id":12,"number":"B001-00145","type":"03","status":"pending"},"document":{"number":30,"label":"Venta 30"},
           "items":[{"name":"Pan francés","quantity":10},{"name":"Leche Gloria","quantity":1}]},
          {"id":3,"total":8,"customerName":"José Huamán","occurredAt":"2026-03-03T18:40:00Z","status":"cancelled",
           "document":{"number":29,"label":"Venta 29"},"items":[{"name":"Gaseosa 1.5 L","quantity":2}]},
          {"id":4,"total":106.25,"taxTotal":6.25,"taxState":"TX","currency":"USD","customerName":"Green Leaf Co-op",
           "occurredAt":"2026-03-02T16:00:00Z","items":[{"name":"Coffee beans","quantity":5}]},
          {"id":5,"total":3.5,"occurredAt":"2026-03-01T09:10:00Z","items":[{"name":"Chicle","quantity":7}]}])";
        ScriptServer script;
        QVERIFY(script.start());
        // One route serves both views: the presence of the archived parameter, whatever its value,
        // selects the filed list. The other branch wraps the sales array into the same object
        // shape, so both answers carry an archived count of 2 and an items array. The handler
        // captures its own copy of the text, so it does not depend on the local string while it
        // answers requests.
        script.on("GET", "/api/sales", [sales](const httplib::Request &req, httplib::Response &res) {
            const bool filed = req.has_param("archived");
            res.set_content(filed ? R"({"archived":2,"items":[{"id":9,"total":20,"customerName":"Rosa Mamani",
                                     "occurredAt":"2026-02-10T10:00:00Z","archivedAt":"2026-02-12T10:00:00Z",
                                     "document":{"number":3,"label":"Venta 3"},"items":[{"name":"Huevos","quantity":30}]}]})"
                                  : R"({"archived":2,"items":)" + sales + "}",
                            "application/json");
        });
        // Sign-in had to come first, against the ServerFixture, because the scripted server is
        // given only the sales route. From here on the app's requests go to the script while the
        // session opened above stays in use.
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto open = [](Gallery::Window &window, bool invoices) {
            return pushLoaded(window, new SalesScreen(AppSession::api(), AppSession::session(), invoices));
        };
        {
            Gallery::Window window;
            SalesScreen *screen = open(window, true);
            verifyAtEachSize(
                window, QStringLiteral("sales_invoices"),
                {QStringLiteral("Facturas"), QStringLiteral("FACTURA  F001-00027"), QStringLiteral("Aceptado")});
            // Switching the view on the same screen asks for the list again, this time for the
            // filed sales, so the picture has to wait until loading ends. Taken earlier, it could
            // miss the "Desarchivar" action that belongs to a filed row.
            screen->setArchivedView(true);
            awaitState([screen] { return !screen->isLoading(); });
            verifyAtEachSize(window, QStringLiteral("sales_filed"),
                             {QStringLiteral("Archivadas"), QStringLiteral("Desarchivar")});
        }
        {
            // The language is set before the window and screen are built, so their texts are made
            // in English from the start. It goes back to Spanish below, which the tests that
            // follow expect without setting it themselves.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            open(window, false);
            verifyAtEachSize(window, QStringLiteral("sales_counter_en"),
                             {QStringLiteral("Sales"), QStringLiteral("BOLETA  B001-00145"), QStringLiteral("To send")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // The session ends before the backend address is changed. The scripted server is a local
        // of this test and goes away with it, so its address must not remain set for the next one.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The SUNAT screen of a book without an issuer, then of one set up with a
    // receipt in each state (a withdrawal pending and one refused), and the
    // share sheet of one of them.
    void sunat() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN")));
        ScriptServer script;
        QVERIFY(script.start());
        // First state: no issuer and no documents, which gives the set-up form and the empty list.
        // Both routes are registered again further down with fuller answers, and the second window
        // relies on those taking over from these.
        script.on("GET", "/api/sunat", ScriptServer::reply(200, R"({"counts":{},"issuer":null})"));
        script.on("GET", "/api/sunat/documents", ScriptServer::reply(200, R"({"items":[]})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new SunatScreen(AppSession::api(), AppSession::session()));
        };
        const QSize desk(1200, 800);
        // The list may still be laid out again after a resize: scroll until its end stays put.
        auto bottom = [](SunatScreen *screen) {
            // Three repeats of the same maximum are needed before the wait ends, so it takes at
            // least four polls. With maxima of 900, 900, 1100, 1100, 1100, 1100 the count runs 0,
            // 1, 0, 1, 2, 3 and stops at 1100. Starting from -1 keeps the first poll from counting
            // as a repeat, and moving the bar on each poll leaves the view at the newest end.
            QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
            int last = -1, steady = 0;
            awaitState([&] {
                steady = bar->maximum() == last ? steady + 1 : 0;
                last = bar->maximum();
                bar->setValue(last);
                return steady >= 3;
            });
        };
        {
            Gallery::Window window(desk);
            SunatScreen *screen = open(window);
            verifyAtEachSize(window, QStringLiteral("sunat_empty"),
                             {QStringLiteral("Facturación electrónica"), QStringLiteral("Emitir comprobantes"),
                              QStringLiteral("Pruebas")});
            // The set-up form is taller than the window, so the certificate button and the empty
            // list message need a second picture from the end of the page.
            bottom(screen);
            verifyPicture(window.save(QStringLiteral("sunat_empty_end"), {QStringLiteral("Elegir archivo .pfx o .pem"),
                                                                          QStringLiteral("Todavía no hay comprobantes")}),
                          desk);
        }
        // Replaces the answer for a book without an issuer by a complete one, in production and
        // with a certificate. The counts are a summary of their own and are not derived from the
        // list below: they say 12 accepted, while the list holds three documents with that status.
        script.on("GET", "/api/sunat",
                  ScriptServer::reply(200, R"({"counts":{"accepted":12,"pending":1,"sent":1,"error":1,"rejected":1,"voided":2},
            "issuer":{"ruc":"20601234565","razonSocial":"Bodega Santa Rosa S.A.C.","nombreComercial":"Bodega Santa Rosa",
            "direccion":"Av. Los Próceres 245","distrito":"Santiago de Surco","provincia":"Lima","departamento":"Lima",
            "ubigeo":"150140","solUser":"FACTURA1","enabled":true,"production":true,"configured":true,"hasSolPass":true,
            "hasCertificate":true,"certExpiresAt":"2027-01-31T05:00:00Z"}})"));
        // Builds one receipt as JSON. The total follows from the id, 40 + id × 3.5, so id 7 gives
        // 64.5 and id 2 gives 47, which makes rows easy to tell apart; igv stays at 9. The three
        // texts are filled in by a single arg call, so a percent sign in one is not taken for a
        // marker of another. The extra text goes in last and just before the closing brace, so it
        // must start with a comma and hold valid JSON members.
        const auto doc = [](int id, const char *number, const char *status, const char *name, const char *extra) {
            return QStringLiteral(R"({"id":%1,"number":"%2","status":"%3","issuedAt":"2026-03-04T10:00:00-05:00",)"
                                  R"("customerName":"%4","total":%5,"igv":9%6})")
                .arg(id)
                .arg(QLatin1String(number), QLatin1String(status), QString::fromUtf8(name))
                .arg(40 + id * 3.5)
                .arg(QString::fromUtf8(extra));
        };
        // Newest first, with each status present at least once. A withdrawal is separate from the
        // status: receipts 4 and 3 are still "accepted" and carry a void object, sent in one and
        // rejected in the other, while receipt 2 has reached "voided". The expected texts below
        // rest on this mix, "Anulación rechazada" on receipt 3 and "Anulado" on receipt 2.
        const QStringList items{
            doc(9, "B001-00000152", "pending", "Carmen Flores", R"(,"pdfUrl":"/api/sunat/documents/9/pdf")"),
            doc(8, "B001-00000151", "sent", "Cliente Varios", R"(,"pdfUrl":"/api/sunat/documents/8/pdf")"),
            doc(7, "F001-00000034", "accepted", "Distribuidora El Sol S.A.C.",
                R"(,"customerDoc":"20512345678","currency":"USD","cdrCode":"SIM-0","cdrDescription":"La factura F001-00000034 fue aceptada por el simulador local de SUNAT. Simulación local: nada se envió a SUNAT.")"),
            doc(6, "B001-00000150", "error", "Jorge Ramírez",
                R"(,"lastError":"El simulador local de SUNAT no responde (está configurado como inalcanzable).")"),
            doc(5, "F001-00000033", "rejected", "Comercial Vargas E.I.R.L.",
                R"(,"customerDoc":"20601234565","cdrDescription":"El simulador local de SUNAT rechazó la factura F001-00000033.")"),
            doc(4, "B001-00000149", "accepted", "María Quispe Huamán",
                R"(,"customerDoc":"41234567","void":{"status":"sent"})"),
            doc(3, "B001-00000148", "accepted", "Rosa Chávez",
                R"(,"void":{"status":"rejected","cdrCode":"SIM-2002","cdrDescription":"El simulador local de SUNAT rechazó la baja."})"),
            doc(2, "B001-00000147", "voided", "Luis Paredes",
                R"(,"cdrDescription":"El simulador local de SUNAT aceptó la baja.")")};
        // The receipts are already complete JSON objects, so joining them with commas is enough to
        // form the array. They are put in by one arg call, after which nothing scans their text
        // for markers again.
        script.on("GET", "/api/sunat/documents",
                  ScriptServer::reply(200, QStringLiteral(R"({"items":[%1]})").arg(items.join(',')).toStdString()));
        {
            Gallery::Window window(desk);
            SunatScreen *screen = open(window);
            verifyAtEachSize(
                window, QStringLiteral("sunat_receipts"),
                {QStringLiteral("Producción"), QStringLiteral("Los comprobantes son reales y quedan en SUNAT.")});
            // The widget is found by its object name, so renaming "sunatSave" in the screen breaks
            // this step. Bringing the save button into view also brings up the certificate part of
            // the form that the picture checks.
            screen->scrollArea()->ensureWidgetVisible(screen->findChild<QWidget *>(QStringLiteral("sunatSave")));
            verifyPicture(window.save(QStringLiteral("sunat_certificate"),
                                      {QStringLiteral("Certificado cargado"), QStringLiteral("Reemplazar certificado")}),
                          desk);
            // Several receipts may offer a retry; findChild returns a single match, and scrolling
            // to it brings a failed receipt into the picture with its "Reintentar" button.
            screen->scrollArea()->ensureWidgetVisible(screen->findChild<QWidget *>(QStringLiteral("receiptRetry")));
            verifyPicture(window.save(QStringLiteral("sunat_receipts_failed"),
                                      {QStringLiteral("Falló el envío"), QStringLiteral("Reintentar")}),
                          desk);
            bottom(screen);
            verifyPicture(window.save(QStringLiteral("sunat_receipts_list"),
                                      {QStringLiteral("Anulación rechazada"), QStringLiteral("Anulado")}),
                          desk);
            // At 420 pixels the rows are laid out anew and the page can change height, so the
            // earlier scroll position no longer marks the end. The short wait lets the resize take
            // effect before the end is looked for again, and the desktop size is put back before
            // the share sheet opens.
            window.frame()->resize(420, 800);
            QTest::qWait(100);
            bottom(screen);
            verifyPicture(window.save(QStringLiteral("sunat_receipts_list_narrow"), {QStringLiteral("Anulado")}),
                          QSize(420, 800));
            window.frame()->resize(desk);
            // The document is filled in by hand rather than read from the list. It repeats the id,
            // number and customer of receipt 7 and adds a phone, which the scripted receipt does
            // not have, so that the sheet has a number to show.
            TaxDocument shared;
            shared.id = 7;
            shared.number = QStringLiteral("F001-00000034");
            shared.customerName = QStringLiteral("Distribuidora El Sol S.A.C.");
            shared.customerPhone = QStringLiteral("+51 987 654 321");
            ReceiptShareSheet::show(AppSession::api(), screen, shared, screen);
            verifyAtEachSize(window, QStringLiteral("receipt_share"),
                             {QStringLiteral("Enviar F001-00000034"), QStringLiteral("+51 987 654 321"),
                              QStringLiteral("Te preguntamos a qué correo")});
        }
        // Same closing order as in the sales book: end the session first, then let go of the
        // address of a server that is about to be destroyed.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The invoice form of a Peruvian book that does not file yet (a factura,
    // two lines, a currency outside the table, read by its code) and of a
    // United States book.
    void invoiceForm() {
        ScriptServer script;
        QVERIFY(script.start());
        // The form learns its country, currencies and filing state from this answer, so no book is
        // created or signed in to here. With ready false the Peruvian form is drawn for a book
        // that cannot file yet.
        script.on(
            "GET", "/api/invoices/context",
            ScriptServer::reply(
                200,
                R"({"country":"PE","currency":"PEN","currencies":["PEN","USD","EUR","JPY"],"sunat":{"ready":false}})"));
        // The same rate answers for whichever currency is asked, so USD and JPY both convert at
        // 0.03 to the book's soles.
        script.on("GET", "/api/invoices/rate", ScriptServer::reply(200, R"({"rate":0.03})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new InvoiceFormScreen(AppSession::api(), AppSession::session()));
        };
        // Fills a buyer and two concepts. The form already starts with one line, so a single
        // addLine gives the two that the loop reaches by their index in the object names. The
        // prices add up to 1180 + 59 = 1239, the figure checked later. The text is inserted into
        // what a field already holds, so this is meant for a freshly opened form.
        auto fill = [](InvoiceFormScreen *screen) {
            SaleCustomer buyer;
            buyer.name = QStringLiteral("Distribuidora El Sol S.A.C.");
            buyer.ruc = QStringLiteral("20512345678");
            screen->setCustomer(buyer);
            screen->addLine();
            const QStringList concepts{QStringLiteral("Consultoría de sistemas — agosto"),
                                       QStringLiteral("Soporte remoto")};
            const QStringList prices{QStringLiteral("1180"), QStringLiteral("59")};
            for (int i = 0; i < 2; ++i) {
                // As typed: insert() tells the form the way a keystroke does, accents included.
                screen->findChild<QLineEdit *>(QStringLiteral("invoiceConcept_%1").arg(i))->insert(concepts.at(i));
                screen->findChild<QLineEdit *>(QStringLiteral("invoicePrice_%1").arg(i))->insert(prices.at(i));
            }
        };
        {
            Gallery::Window window(QSize(1200, 800));
            InvoiceFormScreen *screen = open(window);
            fill(screen);
            verifyAtEachSize(window, QStringLiteral("invoice_form_pe"),
                             {QStringLiteral("Nueva factura"), QStringLiteral("Distribuidora El Sol S.A.C."),
                              QStringLiteral("Total a facturar"), QStringLiteral("Emitir")});
            // Another currency: "In your books" in the room kept for it from the pick on.
            for (const char *language : {"es", "en"}) {
                // The screen stays open while the language changes, so this also shows that its
                // texts follow the switch. The wait for the rate is capped at five seconds, since
                // the converted amount cannot be drawn before the answer arrives. Returning to PEN
                // at the end of a pass makes the next one a real change of currency instead of a
                // repeat of USD.
                LocaleController::instance().setCode(QString::fromLatin1(language));
                screen->chooseCurrency(QStringLiteral("USD"));
                QVERIFY(QTest::qWaitFor([screen] { return screen->rate().has_value(); }, 5000));
                QTest::qWait(100);
                verifyPicture(window.save(QStringLiteral("invoice_form_usd_%1_1200x800").arg(QLatin1String(language)),
                                          {tr2(QStringLiteral("Emitir"), QStringLiteral("Issue"))}),
                              QSize(1200, 800));
                screen->chooseCurrency(QStringLiteral("PEN"));
            }
            LocaleController::instance().setCode(QStringLiteral("es"));
            // The lines total 1239, shown after the code as "JPY 1,239.00" with two decimals, and
            // 1239 × 0.03 = 37.17 gives the soles expected in the book line. The pause gives the
            // rate time to arrive and the layout time to settle before the scroll range is read; a
            // maximum read too early would stop short of the last lines.
            screen->chooseCurrency(QStringLiteral("JPY"));
            QTest::qWait(200);
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("invoice_form_pe_lines"),
                                      {QStringLiteral("Agregar concepto"), QStringLiteral("JPY 1,239.00"),
                                       QStringLiteral("En tu libro: ≈ S/37.17")}),
                          QSize(1200, 800));
        }
        // The context is read when a form opens, so the new answer shows only in the form pushed
        // into the next window. With a single currency offered there is nothing to convert.
        script.on("GET", "/api/invoices/context",
                  ScriptServer::reply(200, R"({"country":"US","currency":"USD","currencies":["USD"]})"));
        {
            // This form is left unfilled, so the picture shows the "Choose a customer" prompt
            // instead of a buyer.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(QSize(1200, 800));
            open(window);
            verifyAtEachSize(
                window, QStringLiteral("invoice_form_us"),
                {QStringLiteral("New invoice"), QStringLiteral("Choose a customer"), QStringLiteral("Lines")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        config::setBackendBaseUrlForTests({});
    }

    // A United States book's sales tax: its rates with the counter's state and
    // the address card, the state picker, the rate dialog, and the report
    // empty and full with its range dialog.
    void salesTax() {
        ScriptServer script;
        QVERIFY(script.start());
        // The order and values matter to the steps below: TX is third in items and is opened
        // through index 2, NY's 8.875 shows that three decimals survive formatting, and AZ appears
        // only among the base rates, so the state picker can offer it with "Base 5.6%".
        script.on("GET", "/api/issue-to-track/sales-tax", ScriptServer::reply(200, R"({"collecting":true,"homeState":"TX",
            "items":[{"state":"CA","rate":7.25,"note":"Statewide base rate"},{"state":"NY","rate":8.875,"note":"New York City"},
                     {"state":"TX","rate":8.25,"note":"Austin: 6.25% state + 2% local"}],
            "baseRates":{"AZ":5.6,"CA":7.25,"FL":6,"NY":4,"OR":0,"TX":6.25,"WA":6.5},"lookupAvailable":true,
            "address":{"street":"210 Congress Ave","city":"Austin","postalCode":"78701"}})"));
        // The figures add up as a real report would. For TX, 1840.5 less 120 exempt leaves 1720.5,
        // and at 8.25% that is 141.94; for CA, 310 at 7.25% is 22.48. The totals are the sums of
        // the rows, 2245.5 and 164.42. The row whose state is a dash is the one drawn as "No
        // state".
        script.on("GET", "/api/reports/sales-tax", ScriptServer::reply(200, R"({"items":[
            {"state":"TX","grossSales":1840.5,"exemptSales":120,"taxableSales":1720.5,"taxCollected":141.94},
            {"state":"CA","grossSales":310,"exemptSales":0,"taxableSales":310,"taxCollected":22.48},
            {"state":"—","grossSales":95,"exemptSales":95,"taxableSales":0,"taxCollected":0}],
            "totals":{"grossSales":2245.5,"taxCollected":164.42,"sales":57}})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        LocaleController::instance().setCode(QStringLiteral("en"));
        // A United States book's amounts, as its active book would make them.
        const QString currency = defaultCurrency();
        setDefaultCurrency(QStringLiteral("USD"));
        {
            Gallery::Window window(QSize(1200, 800));
            // A blank widget lies at the bottom of the navigator, and the screen is pushed over it
            // as it would be over another screen in the app.
            window.show(new QWidget);
            auto *screen = new SalesTaxScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000));
            verifyAtEachSize(
                window, QStringLiteral("sales_tax"),
                {QStringLiteral("Sales tax"), QStringLiteral("Charge sales tax"), QStringLiteral("Add a state")});
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(
                window.save(QStringLiteral("sales_tax_rates"), {QStringLiteral("Counter"), QStringLiteral("8.875%")}),
                QSize(1200, 800));
            // Called without a rate, this opens the state picker for adding one; called with an
            // existing rate further down, it opens the dialog for that state. The picker is popped
            // in between so that the second dialog is not stacked on top of it.
            screen->editRate();
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("sales_tax_states"),
                                      {QStringLiteral("Add a state"), QStringLiteral("Base 5.6%")}),
                          QSize(1200, 800));
            window.navigator()->pop();
            QTest::qWait(100);
            // Index 2 is TX in the scripted answer, which the "TX · Rate" title confirms. The
            // index is valid only once the settings have loaded with at least three states, and
            // the wait after the push ensures the loading part.
            screen->editRate(screen->settings()->items.at(2));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("sales_tax_rate"),
                                      {QStringLiteral("TX · Rate"), QStringLiteral("What it is made of")}),
                          QSize(1200, 800));
        }
        {
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *report = new SalesTaxReportScreen(AppSession::api());
            window.navigator()->push(report);
            QVERIFY(QTest::qWaitFor([report] { return !report->isLoading(); }, 5000));
            verifyAtEachSize(
                window, QStringLiteral("sales_tax_report"),
                {QStringLiteral("Sales tax report"), QStringLiteral("Tax collected"), QStringLiteral("No state")});
            // Opens the range dialog over the loaded report. Its picture is saved without a list
            // of texts to look for, so only the size is stated as an expectation here.
            report->pickRange();
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("sales_tax_range")), QSize(1200, 800));
        }
        // From here the report route answers with no rows and zero totals. The screen already open
        // has its data, so a new one is pushed in a new window to load the empty period.
        script.on("GET", "/api/reports/sales-tax",
                  ScriptServer::reply(200, R"({"items":[],"totals":{"grossSales":0,"taxCollected":0,"sales":0}})"));
        {
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *report = new SalesTaxReportScreen(AppSession::api());
            window.navigator()->push(report);
            QVERIFY(QTest::qWaitFor([report] { return !report->isLoading(); }, 5000));
            verifyAtEachSize(window, QStringLiteral("sales_tax_report_empty"),
                             {QStringLiteral("No sales in this period.")});
        }
        // No state yet: the counter's state keeps its room in the first card.
        script.on("GET", "/api/issue-to-track/sales-tax", ScriptServer::reply(200, R"({"collecting":true,"items":[],
            "baseRates":{"TX":6.25,"WA":6.5},"lookupAvailable":true,"address":{}})"));
        // A new window and screen are built in each language, after the switch, and both read the
        // answer without states, home state or address. The language code goes into the picture
        // name so that the second pass does not overwrite the first.
        for (const char *language : {"es", "en"}) {
            LocaleController::instance().setCode(QString::fromLatin1(language));
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *screen = new SalesTaxScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000));
            verifyPicture(window.save(QStringLiteral("sales_tax_no_states_%1_1200x800").arg(QLatin1String(language)),
                                      {tr2(QStringLiteral("Aún no has agregado ningún estado."),
                                           QStringLiteral("No states added yet."))}),
                          QSize(1200, 800));
        }
        // Puts back the currency read at the start, then the language and the backend address, so
        // the counter test begins from the same state as if this one had not run.
        setDefaultCurrency(currency);
        LocaleController::instance().setCode(QStringLiteral("es"));
        config::setBackendBaseUrlForTests({});
    }

    // The counter with a cart in a Peruvian shop (narrow, two rows of
    // checkout) and in a Texas café (wide, with its tax line; and on a short
    // window, the one-row checkout), and the who-is-buying sheet in each book.
    void saleCounter() {
        // Unlike the scripted tests, this one works against the ServerFixture throughout, so
        // products, tax and customers are created through its API and come back as the server
        // stores them. One account owns three books: a Peruvian shop, a United States café and a
        // book left empty for the first picture.
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        const qint64 usBook = server.createBook(account.token, QStringLiteral("Sunny Side Café"), QStringLiteral("USD"));
        const qint64 emptyBook = server.createBook(account.token, QStringLiteral("Feria"), QStringLiteral("PEN"));
        // The café's country, tax collection and state are set before sign-in, so the app reads
        // them as part of the book. The rate itself is a separate record, written next.
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"country", "US"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}}, account.token, usBook);
        standin::ServerContext &ctx = *server.server().context();
        // Written straight into the server's database rather than through a request. The rate is a
        // whole number in ten-thousandths of a percent: 82500 is the 8.25% that the checkout line
        // shows.
        standin::sales::setStateRate(ctx.db(), usBook, QStringLiteral("TX"), 82500, QStringLiteral("Austin"),
                                     ctx.nowText());
        // Creates the products one request at a time and returns their ids in the order given, so
        // pe[2] is the third product listed. An answer without an id would add 0 to the list,
        // keeping the positions but matching no product of the catalogue.
        auto seed = [&](qint64 book, const QList<QJsonObject> &products) {
            QList<qint64> ids;
            for (const QJsonObject &p : products)
                ids << server.call("POST", QStringLiteral("/api/products"), p, account.token, book)
                           .json.value(QStringLiteral("id"))
                           .toInteger();
            return ids;
        };
        // The cart below uses the first three by position. Inca Kola has both a unit price of 2.5
        // and a box of 12 at 27, less than the 30 that twelve units cost, and Leche Gloria has no
        // stock, which shows how the catalogue draws a product that has run out.
        const QList<qint64> pe = seed(
            account.bookId, {{{"name", "Arroz Costeño 5 kg"}, {"salePrice", 24.5}, {"costPrice", 19}, {"stockQty", 30}},
                             {{"name", "Aceite Primor 1 L"}, {"salePrice", 11.9}, {"costPrice", 9.4}, {"stockQty", 12}},
                             {{"name", "Inca Kola 500 ml"},
                              {"salePrice", 2.5},
                              {"costPrice", 1.6},
                              {"stockQty", 48},
                              {"packSize", 12},
                              {"packPrice", 27},
                              {"packLabel", "Caja"}},
                             {{"name", "Leche Gloria tarro"}, {"salePrice", 4.2}, {"stockQty", 0}},
                             {{"name", "Azúcar rubia 1 kg"}, {"salePrice", 4.8}, {"stockQty", 25}},
                             {{"name", "Fideos Don Vittorio"}, {"salePrice", 3.6}, {"stockQty", 40}}});
        // Oat milk is marked as not taxable, so the tax in the cart is not simply a share of the
        // subtotal. Reordering the list changes what us[0] to us[2] stand for, and with it the
        // amounts checked below.
        const QList<qint64> us = seed(
            usBook, {{{"name", "Coffee beans 1 lb"}, {"salePrice", 14}, {"costPrice", 8}, {"stockQty", 20}},
                     {{"name", "Oat milk"}, {"salePrice", 4.5}, {"costPrice", 2.5}, {"stockQty", 12}, {"taxable", false}},
                     {{"name", "Blueberry muffin"}, {"salePrice", 3.25}, {"costPrice", 1}, {"stockQty", 18}},
                     {{"name", "Cold brew"}, {"salePrice", 5}, {"costPrice", 1.5}, {"stockQty", 30}},
                     {{"name", "Bagel"}, {"salePrice", 2.75}, {"stockQty", 0}}});
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        // The book list is fetched again and awaited before a book is made active. The ctx in this
        // lambda is the QObject handed in for the callback and hides the ServerContext declared
        // above. A failed request ends the test here rather than in a less clear picture check.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new SaleScreen(AppSession::api(), AppSession::session()));
        };
        // Looked up before anything is added: a product without variants leaves the catalogue once in the cart.
        auto find = [](SaleScreen *screen, qint64 id) {
            // The table is static, so it remembers products between calls: the first lookup stores
            // all that is shown, and asking for the same id again still works after the product
            // has gone from the catalogue. Products on view are stored again on each call, which
            // refreshes older entries. An id never seen gives a default Product, not an error.
            static QHash<qint64, Product> seen;
            for (const Product &p : screen->shown())
                seen.insert(p.id, p);
            return seen.value(id);
        };
        // The active book is chosen before the screen is built, because the screen loads the
        // catalogue of the book active at that time. The same order is kept for the other two
        // books.
        ApiService::instance().session().setActiveIssueToTrack(emptyBook);
        {
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("sale_counter_empty"),
                                      {QStringLiteral("Primero agrega productos para poder venderlos"),
                                       QStringLiteral("Nuevo producto")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        {
            Gallery::Window window;
            SaleScreen *screen = open(window);
            // Two bags of rice at 24.50, one box of Inca Kola at 27 and one bottle of oil at 11.90
            // make 49 + 27 + 11.90 = 87.90. The last argument of the third call sells the pack,
            // which counts as one item however many units it holds, hence "Total · 4 ítems" and
            // the "Caja ×12" line.
            screen->addLine(find(screen, pe[0]), std::nullopt);
            screen->addLine(find(screen, pe[0]), std::nullopt);
            screen->addLine(find(screen, pe[2]), std::nullopt, true);
            screen->addLine(find(screen, pe[1]), std::nullopt);
            verifyPicture(window.save(QStringLiteral("sale_counter_phone"),
                                      {QStringLiteral("Nueva venta"), QStringLiteral("VENTA"),
                                       QStringLiteral("Inca Kola 500 ml · Caja ×12"), QStringLiteral("Total · 4 ítems"),
                                       QStringLiteral("S/87.90"), QStringLiteral("Registrar venta")}),
                          Gallery::kPhone);
            // Recording does not complete the sale yet: it opens the sheet that asks who is
            // buying, with the total repeated on its confirm button. The test stops there, so no
            // sale is confirmed.
            screen->record();
            QTest::qWait(150);
            verifyPicture(
                window.save(QStringLiteral("sale_customer_pe"),
                            {QStringLiteral("¿Quién compra?"), QStringLiteral("Boleta"), QStringLiteral("Factura"),
                             QStringLiteral("Gravado 18%"), QStringLiteral("Confirmar venta · S/87.90")}),
                Gallery::kPhone);
        }
        LocaleController::instance().setCode(QStringLiteral("en"));
        ApiService::instance().session().setActiveIssueToTrack(usBook);
        for (const QSize size : {QSize(1400, 900), QSize(1024, 480)}) {
            Gallery::Window window(size);
            SaleScreen *screen = open(window);
            // The rate arrives separately from the catalogue, so it is awaited before the cart is
            // filled; without it the checkout could be pictured with no tax line and a total of
            // $35.75.
            awaitState([screen] { return screen->taxRate().has_value(); });
            // Two coffees at 14, an oat milk at 4.50 and a muffin at 3.25 give a subtotal of
            // 35.75. Tax applies to 31.25, the oat milk being left out, and 31.25 × 8.25% = 2.578,
            // rounded to 2.58. The total is therefore 38.33.
            screen->addLine(find(screen, us[0]), std::nullopt);
            screen->addLine(find(screen, us[0]), std::nullopt);
            screen->addLine(find(screen, us[1]), std::nullopt);
            screen->addLine(find(screen, us[2]), std::nullopt);
            // Of the two sizes only 1024 × 480 falls under 500 in height. The flag picks the
            // picture's name and keeps the menu and buyer sheet steps to the 1400 × 900 window.
            const bool compact = size.height() < 500;
            verifyPicture(
                window.save(compact ? QStringLiteral("sale_counter_short") : QStringLiteral("sale_counter_wide"),
                            {QStringLiteral("New sale"), QStringLiteral("Share QR"), QStringLiteral("$38.33"),
                             QStringLiteral("Subtotal $35.75 · Sales tax TX 8.25% $2.58"), QStringLiteral("Record sale")}),
                size);
            if (!compact) {
                // The shortcuts under "More", at the window's right edge.
                QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("saleMoreAction")), Qt::LeftButton);
                QTest::qWait(100);
                verifyPicture(window.save(QStringLiteral("sale_counter_more"),
                                          {QStringLiteral("PRICE LIST"), QStringLiteral("Share catalogue")}),
                              size);
                // A buyer exempt from Texas sales tax, saved before the sheet opens.
                const QByteArray exempt =
                    server
                        .call("POST", QStringLiteral("/api/customers"),
                              {{"name", "Hill Country Catering"}, {"isCustomer", true}, {"taxExempt", true},
                               {"exemptionReason", "Resale"}, {"exemptionNumber", "TX-88120"}, {"exemptionState", "TX"}},
                              account.token, usBook)
                        .body;
                // Closes the "More" menu first, so that the sheet opened by record is the top
                // route. The cast gives null if anything else is on top, and the check after it
                // stops the test before the pointer is used.
                window.navigator()->pop();
                screen->record();
                auto *sheet = qobject_cast<SaleCustomerSheet *>(window.navigator()->topRoute());
                QVERIFY(sheet);
                // The book's document labels, as its saved customers carry them, not Peru's RUC and DNI.
                const auto einShown = [sheet] {
                    const QList<QLabel *> texts =
                        sheet->findChild<QWidget *>(QStringLiteral("saleCustomerRucField"))->findChildren<QLabel *>();
                    return std::any_of(texts.begin(), texts.end(),
                                       [](const QLabel *l) { return l->text() == QLatin1String("EIN"); });
                };
                // Polled rather than checked once, because the labels may change to the book's own
                // after the sheet is already on screen. The field keeps its "Ruc" object name even
                // where its label reads "EIN".
                QTRY_VERIFY(einShown());
                QTest::qWait(150);
                verifyPicture(
                    window.save(QStringLiteral("sale_customer_us"),
                                {QStringLiteral("Who is buying?"), QStringLiteral("Customer full name"),
                                 QStringLiteral("EIN"), QStringLiteral("ID"), QStringLiteral("Confirm sale · $38.33")}),
                    size);
                // The saved customers matching the name float over the fields below it.
                sheet->setDebounceMs(0);
                auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("saleCustomerName"));
                // Focus goes to the name field before the keys are sent, as it would for someone
                // typing. The four letters match the customer saved above, and the list is then
                // polled until visible because the search answers later.
                name->setFocus();
                QTest::keyClicks(name, QStringLiteral("Hill"));
                QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("saleCustomerMatches"))->isVisible());
                QTest::qWait(100);
                verifyPicture(
                    window.save(QStringLiteral("sale_customer_matches"), {QStringLiteral("Hill Country Catering")}),
                    size);
                // The exempt buyer picked: the button leaves the tax out and says why.
                sheet->pick(Customer::fromJson(JsonReader(JsonDocument::parse(exempt).root())));
                // With the exempt buyer the tax of 2.58 is dropped, so the button goes from $38.33
                // to the plain subtotal of $35.75. The exemption is for TX, the same state the
                // book collects for. The wait lets the sheet redraw after the pick.
                QTest::qWait(150);
                verifyPicture(window.save(QStringLiteral("sale_customer_exempt"),
                                          {QStringLiteral("Customer exempt from TX sales tax: the sale carries no tax."),
                                           QStringLiteral("Confirm sale · $35.75")}),
                              size);
            }
        }
        // The café pictures switched the app to English; Spanish is restored before the session
        // ends, as in the other tests.
        LocaleController::instance().setCode(QStringLiteral("es"));
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

// Supplies the program's main for the class, with its test functions split into shards. The moc
// include has to follow in this same source file, because a class with Q_OBJECT is declared here
// and not in a header.
TARVIK_TEST_MAIN_SHARDED(TestGallerySales)
#include "tst_gallery_sales.moc"
