// Pictures of the customers and the debts, written to the gallery folder so their look can be
// checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/money_literal.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/debts_api.h"
#include "core/db.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "sales/sales_tax.h"
#include "screens/customers/customers_screen.h"
#include "screens/debts/debt_detail_sheet.h"
#include "screens/debts/debt_form_sheet.h"
#include "screens/debts/debts_screen.h"
#include "shell/customer_editor.h"
#include "shell/customer_picker_sheet.h"
#include "ui/search_sort_bar.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

// Puts real customer and debt screens on test windows, feeds them from a server started inside the
// test, and saves named pictures along with texts that belong in them. A slot first fills the
// server through HTTP calls, demo data or the app's own API, then signs the app in and stacks
// screens, sheets and dialogs on a window's navigator. What lies on top is popped before the next
// step on the same window, because later lines read the top route or the current page. The
// session, language and backend address are process-wide, so both picture slots put them back at
// their end.
class TestGalleryDebts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the first picture slot.
    void initTestCase() { GalleryCase::start(); }
    // Qt Test runs this after a test function even when a check in it has failed, so a palette
    // change cannot leak into the next one. It does not touch the language, which the slots set
    // back themselves.
    void cleanup() { GalleryCase::resetPalette(); }

    // The customers screen of a Peruvian shop, its editor there and in a
    // United States book (a new customer in both languages; one with its
    // exemption on, expired, no certificate), and the picker, at each window size.
    void customers() {
        // Declared first in the slot, so it is destroyed last: the windows in the blocks below are
        // gone before the server they talk to stops.
        ServerFixture server;
        // QVERIFY returns from the slot when it fails, so no sign-up is tried against a server
        // that did not start.
        QVERIFY(server.isRunning());
        // The account brings its first book with it, in soles; account.bookId below means that
        // Peruvian book.
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        // A second book under the same account, so one sign-in serves both countries and the
        // switch further down is just a change of active book.
        const qint64 usBook = server.createBook(account.token, QStringLiteral("Sunny Side Café"), QStringLiteral("USD"));
        // The last argument picks the book, so the Peruvian one keeps its settings. This runs
        // before the sign-in, so whatever book data the sign-in reads already has the country and
        // the tax state.
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"country", "US"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}}, account.token, usBook);
        // The mix covers the ways a row can be filled: a company with a tax number, a person with
        // document and phone, one with a document alone and one with a phone alone. The numbers
        // expected in the pictures below come from here.
        const QList<QJsonObject> people{
            {{"name", "Distribuidora Los Andes S.A.C."},
             {"isCompany", true},
             {"taxId", "20512345678"},
             {"legalName", "Distribuidora Los Andes S.A.C."}},
            {{"name", "María Quispe Rojas"}, {"documentId", "44556677"}, {"phone", "987 654 321"}},
            {{"name", "José Huamán"}, {"documentId", "40123456"}},
            {{"name", "Rosa Mamani"}, {"phone", "956 112 233"}},
            {{"name", "Comercial Vargas E.I.R.L."}, {"isCompany", true}, {"taxId", "20601234567"}}};
        // Five customers are made, which the index 2 used on the shown order below relies on; with
        // fewer than three that lookup would be out of range.
        for (const QJsonObject &p : people)
            server.call("POST", QStringLiteral("/api/customers"), p, account.token, account.bookId);
        QVERIFY(AppSession::signInToBook(server, account));
        // Builds a fresh screen on the given window. The returned pointer is used just within the
        // block that owns the window.
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new CustomersScreen(AppSession::api(), AppSession::session()));
        };
        {
            // No size is given here, and the pictures taken straight from such a window are
            // checked against the phone size.
            Gallery::Window window;
            CustomersScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("customers_phone"),
                                      {QStringLiteral("Clientes"), QStringLiteral("Buscar clientes…"),
                                       QStringLiteral("DNI 44556677"), QStringLiteral("RUC 20512345678"),
                                       QStringLiteral("Nuevo cliente")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("customers"), {QStringLiteral("María Quispe Rojas")});
            // Index 2 is the third customer in the order the screen shows, which need not be the
            // order in which they were created.
            screen->openEditor(screen->shownOrder().at(2));
            verifyAtEachSize(window, QStringLiteral("customers_editor_pe"),
                             {QStringLiteral("Editar cliente"), QStringLiteral("RUC"), QStringLiteral("DNI"),
                              QStringLiteral("Guardar")});
            // Closes the editor, so that the delete dialog is pictured over the list and not over
            // the editor.
            window.navigator()->pop();
            // This just asks: the dialog is pictured and then popped without its button being
            // pressed, so the customer stays for the picker below.
            screen->confirmDelete(screen->shownOrder().first());
            verifyPicture(window.save(QStringLiteral("customers_delete_dialog"),
                                      {QStringLiteral("¿Eliminar este cliente?"), QStringLiteral("Eliminar")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            // The empty last argument means that nobody waits for the choice; the sheet is opened
            // for its look alone.
            CustomerPickerSheet::pick(AppSession::api(), AppSession::session(), screen, screen, {});
            // The call above hands nothing back here, so the sheet is taken from the top of the
            // navigator, where it has just been pushed.
            auto *picker = qobject_cast<CustomerPickerSheet *>(window.navigator()->topRoute());
            // The sheet loads its customers from the server, so a picture taken at once could show
            // it still loading.
            awaitState([picker] { return !picker->isLoading(); });
            // The second text is María's line, with her phone first and her document after it,
            // joined by a dot.
            verifyAtEachSize(window, QStringLiteral("customers_picker"),
                             {QStringLiteral("Nuevo cliente"), QStringLiteral("987 654 321 · DNI 44556677")});
        }
        {
            // Set before the window and the screen are built, so that their texts are in English
            // from the start.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            CustomersScreen *screen = open(window);
            screen->setSort(CustomerSort::Recent);
            // Without a customer the editor opens for a new one, hence the title "New customer" in
            // the picture.
            screen->openEditor();
            verifyAtEachSize(window, QStringLiteral("customers_editor_new_en"),
                             {QStringLiteral("New customer"), QStringLiteral("Full name"), QStringLiteral("Person"),
                              QStringLiteral("Company"), QStringLiteral("Save")});
            // The editor has to go first: the next line types into the first line edit found in
            // the top route, which must be the list with its search box.
            window.navigator()->pop();
            QTest::keyClicks(window.navigator()->topRoute()->findChild<QLineEdit *>(), QStringLiteral("zzz"));
            // The search answers later, so the test waits for its result. The first half guards
            // the dereference for the time when the screen has no list at all; the second needs a
            // list that is loaded and empty.
            awaitState([screen] { return screen->customers() && screen->customers()->isEmpty(); });
            verifyPicture(window.save(QStringLiteral("customers_no_match_en"), {QStringLiteral("No products match")}),
                          Gallery::kPhone);
        }
        // A new customer on a US book reads as its stored ones, in either language.
        ApiService::instance().session().setActiveIssueToTrack(usBook);
        // The language goes into the file name, giving customers_editor_new_us_en and
        // customers_editor_new_us_es. The expected labels are the same for both, since they follow
        // the book's country and not the language.
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("es")}) {
            LocaleController::instance().setCode(language);
            Gallery::Window window(QSize(1200, 800));
            // An empty page is enough here: the editor needs a current page to open over, and the
            // list is not part of this picture.
            window.show(new QWidget);
            // The nullopt in the customer's place makes this a new customer, so the labels cannot
            // come from a stored one.
            CustomerEditor::edit(AppSession::api(), AppSession::session(), window.navigator()->currentPage(),
                                 std::nullopt, nullptr, {});
            verifyPicture(window.save(QStringLiteral("customers_editor_new_us_") + language,
                                      {QStringLiteral("EIN"), QStringLiteral("ID")}),
                          QSize(1200, 800));
        }
        // The loop above ends in Spanish, while the texts expected next are English.
        LocaleController::instance().setCode(QStringLiteral("en"));
        {
            // The customer as the server keeps it: a US book's document labels come with it.
            const QByteArray made = server
                                        .call("POST", QStringLiteral("/api/customers"),
                                              {{"name", "Green Leaf Co-op"},
                                               {"isCompany", true},
                                               {"taxExempt", true},
                                               {"exemptionReason", "resale"},
                                               {"exemptionNumber", "TX-01-552190"},
                                               {"exemptionState", "TX"},
                                               {"exemptionExpiresAt", "2025-12-31"}},
                                              account.token, usBook)
                                        .body;
            // Reading the server's reply brings along the fields that the server adds itself,
            // among them the document labels; a Customer built by hand would lack them.
            Customer sunny = Customer::fromJson(JsonReader(JsonDocument::parse(made).root()));
            // The visible fields are then set in the code, with the same values as in the request,
            // so the picture does not depend on how the reply words them.
            sunny.name = QStringLiteral("Green Leaf Co-op");
            sunny.isCompany = true;
            sunny.taxExempt = true;
            sunny.exemptionReason = QStringLiteral("resale");
            sunny.exemptionNumber = QStringLiteral("TX-01-552190");
            sunny.exemptionState = QStringLiteral("TX");
            // Local midnight at the start of 31 December 2025. The notice about an expired
            // certificate expected below needs this day to lie in the past on the clock of the
            // machine.
            sunny.exemptionExpiresAt = localDateTime(QDate(2025, 12, 31), QTime(0, 0));
            Gallery::Window window;
            window.show(new QWidget);
            // Passing a customer opens the editor for changing it, hence "Edit customer" in the
            // next picture.
            CustomerEditor::edit(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), sunny,
                                 nullptr, {});
            auto *editor = qobject_cast<CustomerEditor *>(window.navigator()->topRoute());
            // The cast gives null if something else is on top, and the editor is dereferenced
            // below.
            QVERIFY(editor);
            verifyAtEachSize(window, QStringLiteral("customers_editor_us_en"),
                             {QStringLiteral("Edit customer"), QStringLiteral("EIN"), QStringLiteral("Save")});
            // Gives the layout time to settle after the size changes. A scroll bar clamps its
            // value to its current range, so scrolling before the range is known could leave the
            // page at the top.
            QTest::qWait(100);
            // The value is meant to be past the end: the scroll bar clamps it to its maximum,
            // which brings the exemption part at the bottom into view.
            editor->findChild<QScrollArea *>()->verticalScrollBar()->setValue(10000);
            verifyPicture(window.save(QStringLiteral("customers_editor_us_en_exemption"),
                                      {QStringLiteral("Buys without sales tax"), QStringLiteral("Resale"),
                                       QStringLiteral("The certificate has expired: new sales are taxed again."),
                                       QStringLiteral("Attach certificate")}),
                          Gallery::kPhone);
            // Back to Spanish, because the language outlives this slot and cleanup() resets just
            // the palette.
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        // The server stops when this slot returns, so its address must not stay behind for the
        // next slot.
        config::setBackendBaseUrlForTests({});
    }

    // The debts list with the demo book's debts (open, overdue, in
    // instalments, settled, written off, in dollars), the new-debt sheet with
    // and without a plan, each kind of debt's sheet, and the small sheets and
    // dialogs of its actions.
    void debts() {
        // Starts from the usual options and changes just the demo data and its password, so that
        // the sign-in below knows the password to use.
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.seedDemo = true;
        options.demoPassword = QStringLiteral("demo-pass-gallery");
        ServerFixture server(options);
        QVERIFY(AppSession::signIn(server, QStringLiteral("demo@example.com"), QStringLiteral("demo-pass-gallery")));
        // await turns the callback into a wait. has_value() tells that an answer came, not that it
        // was a success: the calls further down check ok() as well for that.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        // The book is looked up by name in the server's own database, because its id is given out
        // while the demo data is written and is not known here.
        const qint64 book = server.server().context()->db().scalar(
            "SELECT id FROM issues_to_track WHERE name = 'Bodega Santa Rosa'");
        // Comes after the refresh, so that the session already holds the list of books when one of
        // them is made active.
        ApiService::instance().session().setActiveIssueToTrack(book);
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new DebtsScreen(AppSession::api(), AppSession::session()));
        };
        // Finds the first debt on the screen whose party name begins with the given text, and
        // returns a copy. When none matches, it returns an empty Debt, so the names used below
        // must exist in the demo data or be created first.
        auto named = [](DebtsScreen *screen, const QString &name) {
            for (const Debt &d : screen->debts())
                if (d.partyName.startsWith(name))
                    return d;
            return Debt();
        };
        // Waits a moment for the sheet to open and returns it, or null if the top route is
        // something else. That is why callers wrap it in QVERIFY right after opening a debt; later
        // calls on the same sheet wait again.
        auto sheet = [](Gallery::Window &window) {
            QTest::qWait(150);
            return qobject_cast<DebtDetailSheet *>(window.navigator()->topRoute());
        };
        // A plan written off after a part payment, 3.00 of it to a late fee:
        // no instalment paid in full, each one grey as written off.
        {
            ApiService &api = ApiService::instance();
            // With 300 in 3 instalments, one is about 100. Of the 50 paid below, 3 go to the late
            // fee and 47 to the plan, which is less than one instalment, so the sheet reads 0 of 3
            // paid.
            NewDebt plan;
            plan.partyName = QStringLiteral("Pedro Salas");
            plan.amount = 300_money;
            plan.currency = QStringLiteral("PEN");
            // Counted back from the session's today, so the plan is three days old on whatever day
            // the test runs.
            plan.issuedAt = api.session().today().addDays(-3);
            plan.instalments = 3;
            plan.lateFeeRate = 1;
            // The first instalment falls due on the day of issue and is therefore already late,
            // without which no late fee would arise.
            plan.firstDueAt = plan.issuedAt;
            // Capturing by reference is fine because await returns only after the wait, while plan
            // and api are still alive.
            const auto made = AppSession::await<Debt>([&](QObject *ctx, Callback<Debt> cb) {
                return api.debts().createDebt(plan, QStringLiteral("gallery-plan"), ctx, std::move(cb));
            });
            // Two steps: the first asks whether an answer came, the second whether it was a
            // success. value() below needs both.
            QVERIFY(made && made->ok());
            const qint64 id = made->value().id;
            // The payment has to come before the write-off, since the picture is about a debt lost
            // after part of it was paid.
            QVERIFY(AppSession::await<Debt>([&](QObject *ctx, Callback<Debt> cb) {
                        return api.debts().payDebt(id, 50_money, std::nullopt, QStringLiteral("gallery-pay"), ctx,
                                                   std::move(cb));
                    })->ok());
            // Closes the debt as lost and not as settled, which is what gives the grey
            // instalments.
            QVERIFY(AppSession::await<Debt>([&](QObject *ctx, Callback<Debt> cb) {
                        return api.debts().settleDebt(id, false, true, ctx, std::move(cb));
                    })->ok());
        }
        {
            // The window and its screen stay open through the whole Spanish part, so the steps
            // below must leave the list on top before they open the next debt.
            Gallery::Window window;
            DebtsScreen *screen = open(window);
            verifyAtEachSize(window, QStringLiteral("debts_list"),
                             {QStringLiteral("Deudas"), QStringLiteral("Me deben"), QStringLiteral("Vencida"),
                              QStringLiteral("Anotar una deuda")});
            screen->create();
            verifyAtEachSize(window, QStringLiteral("debts_new"),
                             {QStringLiteral("Anotar una deuda"), QStringLiteral("Dilo y yo lo anoto"),
                              QStringLiteral("¿Con quién?"), QStringLiteral("Guardar")});
            auto *form = qobject_cast<DebtFormSheet *>(window.navigator()->topRoute());
            QVERIFY(form);
            // The expected total of 1,150.00 is 1000 plus 150, and 150 is three times 5 % of 1000.
            form->findChild<QLineEdit *>(QStringLiteral("debtAmount"))->setText(QStringLiteral("1000"));
            form->findChild<QLineEdit *>(QStringLiteral("debtInterest"))->setText(QStringLiteral("5"));
            // Turns the form into an instalment plan, which brings the number of instalments and
            // the preview into play.
            form->setPlan(true);
            form->findChild<QLineEdit *>(QStringLiteral("debtInterest"))->setFocus();
            // The form grows when the plan is switched on; the wait lets it lay itself out before
            // the preview's position is used for scrolling.
            QTest::qWait(100);
            form->findChild<QScrollArea *>(QStringLiteral("debtFormScroll"))
                ->ensureWidgetVisible(form->findChild<QWidget *>(QStringLiteral("debtPreview")));
            verifyPicture(window.save(QStringLiteral("debts_new_plan"),
                                      {QStringLiteral("Número de cuotas"), QStringLiteral("Total a pagar: S/1,150.00")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            // Save on an empty form: "Required" in the room kept under the name and the amount.
            for (const char *language : {"es", "en"}) {
                // Set before the wide window is built, and read again by tr2 below, which picks
                // the expected word in the current language.
                LocaleController::instance().setCode(QString::fromLatin1(language));
                // A second window beside the first one, which keeps its list and is used again
                // after the loop.
                Gallery::Window wide(QSize(1200, 800));
                open(wide)->create();
                auto *empty = qobject_cast<DebtFormSheet *>(wide.navigator()->topRoute());
                QVERIFY(empty);
                // Nothing has been typed, so the form stays open and marks its missing fields
                // instead of saving.
                QTest::mouseClick(empty->findChild<QWidget *>(QStringLiteral("debtSave")), Qt::LeftButton);
                QTest::qWait(100);
                verifyPicture(wide.save(QStringLiteral("debts_new_required_%1_1200x800").arg(QLatin1String(language)),
                                        {tr2(QStringLiteral("Obligatorio"), QStringLiteral("Required"))}),
                              QSize(1200, 800));
            }
            // The first window goes on below with Spanish texts expected.
            LocaleController::instance().setCode(QStringLiteral("es"));

            screen->open(named(screen, QStringLiteral("María")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_instalments"),
                             {QStringLiteral("Cuotas"), QStringLiteral("Paga con demora")});
            // Kept in a variable because it is used while other sheets lie above it, when
            // sheet(window) would look at those. It stays valid until the last of the pops below.
            DebtDetailSheet *instalments = sheet(window);
            // A QScrollArea puts its widget inside a viewport, so the area is the parent of the
            // sheet's parent. The large value is clamped to the end of the scroll range.
            qobject_cast<QScrollArea *>(instalments->parentWidget()->parentWidget())->verticalScrollBar()->setValue(10000);
            verifyPicture(window.save(QStringLiteral("debts_sheet_instalments_end"),
                                      {QStringLiteral("Cobrar la cuota 2"), QStringLiteral("Adjuntar comprobante")}),
                          Gallery::kPhone);
            // The list counts from zero, so at(2) is the third instalment, matching "hasta la
            // cuota 3" in the picture.
            instalments->instalmentActions(instalments->debt().instalments.at(2));
            verifyAtEachSize(window, QStringLiteral("debts_instalment_choices"),
                             {QStringLiteral("Pagar hasta la cuota 3")});
            window.navigator()->pop();
            // The next instalment is the second one, as the title "Cuota 2" below shows.
            instalments->giveTime(instalments->debt().nextInstalment());
            verifyAtEachSize(window, QStringLiteral("debts_give_time"),
                             {QStringLiteral("Dar plazo · Cuota 2"), QStringLiteral("Elegir otra fecha")});
            // The first pop closes the sheet for giving time, the second the debt's own sheet.
            window.navigator()->pop();
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Jorge")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_overdue"),
                             {QStringLiteral("Movimientos"), QStringLiteral("Dar plazo")});
            // Opens the question whether to write the debt off. It is popped without an answer, so
            // the same debt can still be used for the delete question.
            sheet(window)->markLost();
            verifyAtEachSize(window, QStringLiteral("debts_write_off"),
                             {QStringLiteral("No permitir más préstamos a este contacto")});
            window.navigator()->pop();
            sheet(window)->remove();
            verifyAtEachSize(window, QStringLiteral("debts_delete"), {QStringLiteral("Borrar la deuda")});
            // Again two layers: the delete question, left unanswered, and then the debt's sheet.
            window.navigator()->pop();
            window.navigator()->pop();

            // A debt in dollars inside a book in soles: the amount has to show the debt's own
            // currency.
            screen->open(named(screen, QStringLiteral("Carlos")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_dollars"), {QStringLiteral("$250.00")});
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Luis")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_settled"),
                             {QStringLiteral("Saldada"), QStringLiteral("Volver a abrir")});
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Carmen")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_written_off"), {QStringLiteral("Perdida")});
            window.navigator()->pop();

            // Not from the demo data: this is the plan made at the start of the slot, before the
            // screen loaded its list.
            screen->open(named(screen, QStringLiteral("Pedro")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_written_off_plan"),
                             {QStringLiteral("0 de 3 cuotas pagadas"), QStringLiteral("S/3.00 a la mora")});
            window.navigator()->pop();
        }
        {
            // The Spanish window is closed by now, and the screen is built anew after the switch.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            DebtsScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("debts_list_en"),
                                      {QStringLiteral("Debts"), QStringLiteral("Owed to me"), QStringLiteral("I owe")}),
                          Gallery::kPhone);
            // A debt the shop owes, so its texts speak of paying where the others speak of
            // collecting.
            screen->open(named(screen, QStringLiteral("Distribuidora")));
            QVERIFY(sheet(window));
            verifyPicture(window.save(QStringLiteral("debts_sheet_payable_en"),
                                      {QStringLiteral("Total to pay"), QStringLiteral("Pay instalment 1")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            screen->open(named(screen, QStringLiteral("Pedro")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_written_off_plan_en"),
                             {QStringLiteral("0 of 3 instalments paid"), QStringLiteral("S/3.00 to the late fee")});
            window.navigator()->pop();
            // The sheet had to be popped first, so that the search is typed into the visible list.
            QTest::keyClicks(screen->findChild<SearchSortBar *>()->edit(), QStringLiteral("zzz"));
            // Leaves time for the typed text to reach the list before the picture is taken.
            QTest::qWait(100);
            verifyPicture(
                window.save(QStringLiteral("debts_no_match_en"), {QStringLiteral("Nothing matches that search.")}),
                Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // Leaves no signed-in session for a slot that runs later in the same process.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated moc file included after the
// class, which is what the next line does. Without it the test's meta-object would be missing when
// linking.
TARVIK_TEST_MAIN_SHARDED(TestGalleryDebts)
#include "tst_gallery_debts.moc"
