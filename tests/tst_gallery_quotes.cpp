// Pictures of the quote builder, its statuses, the quotes list and payment plans, written to the
// gallery folder so their look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/money_literal.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/clock.h"
#include "core/json.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_calendar_screen.h"
#include "screens/quotes/budget_catalog_screen.h"
#include "screens/quotes/budget_payment_panel.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/budgets_screen.h"
#include "screens/quotes/expense_picker_sheet.h"
#include "screens/quotes/payment_terms_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "screens/quotes/service_picker_sheet.h"
#include "ui/kit/card.h"
#include "ui/kit/page.h"
#include "ui/kit/pill.h"
#include "ui/metrics.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <httplib.h>

namespace {

// The builder over a blank page, once it shows all it will: the quote read and
// the answer about the saved payment rules in.
BudgetBuilderScreen *openBuilder(Gallery::Window &window, std::optional<qint64> id,
                                 const QString &kind = QStringLiteral("service")) {
    // The blank widget gives the navigator a current page, which open takes as its third argument;
    // after open the builder itself is the current page.
    window.show(new QWidget);
    BudgetBuilderScreen::open(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), id, kind,
                              nullptr, {});
    // The current page is read again, since open has changed it. The cast gives null if the page
    // now on top is of another type.
    auto *screen = qobject_cast<BudgetBuilderScreen *>(window.navigator()->currentPage());
    // The null test stands first, so a failed cast is not dereferenced by the tests after it. The
    // panel's own flag is needed besides the draft's, as the saved rules come with a separate
    // answer and would otherwise change the page after the wait.
    awaitState([screen] {
        return screen && !screen->pageDraft().loading && screen->paymentPanel() &&
               !screen->paymentPanel()->isLoadingSavedTerms();
    });
    return screen;
}

// Scrolls the builder to its foot as the picture will lay it out: its layouts
// settled first, and again after the scroll, which holds only once they no
// longer move the foot.
bool scrolledToFoot(Gallery::Window &window, BudgetBuilderScreen *screen) {
    // Meant to be called again until it returns true, as QTRY_VERIFY does in quoteStatuses; each
    // call settles, scrolls and settles anew, so a later try starts from the layout the earlier
    // one left.
    QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
    window.settle();
    // The maximum follows the height of the content, so it is read after the first settle; before
    // that it could belong to an unfinished layout.
    bar->setValue(bar->maximum());
    window.settle();
    // If the second settle made the content taller, the maximum has moved on and the bar is short
    // of it: with the bar put at 900 and a maximum now at 960 this is false, and the next try
    // scrolls to 960.
    return bar->value() == bar->maximum();
}

} // namespace

// Each test slot starts a server of its own, signs in to a new book, fills it, photographs the
// screens and then logs out and resets the base URL. The session, base URL, language and fixed
// clock belong to the whole process, so a test that changes one puts it back before it ends. Texts
// are looked for in Spanish unless a block switches to English. Windows live in inner blocks, so
// one is gone before the next scene begins.
class TestGalleryQuotes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the first test slot.
    void initTestCase() { GalleryCase::start(); }
    // Qt Test runs this after each test slot, also after one that failed, so a palette changed by
    // one test does not colour the pictures of the next.
    void cleanup() { GalleryCase::resetPalette(); }

    // The quote builder with a loaded service quote (a phone, and each window
    // size), a product quote in dollars, a failed save's banner, and the two
    // template pickers.
    void quoteBuilder() {
        // The server is a local of the test and has to outlive the windows below, whose screens
        // load from it.
        ServerFixture server;
        ServerFixture::Account account;
        // The account is filled in here; its token and book id are what the direct server calls
        // below sign with, so none of them may come before this line.
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Eventos Santa Rosa"), QStringLiteral("PEN")));
        // Builds one line of a quote. The cost travels under the key "amount", while what the
        // customer is asked for goes under "price".
        auto line = [](const char *label, const char *kind, double cost, double price, int qty) {
            return QJsonObject{{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", qty}};
        };
        // The figures agree with each other: the two "item" lines give 12 × 78 + 1 × 624 = 1560,
        // the serviceAmount, and a 30% margin turns the costs 60, 480 and 40 into the prices 78,
        // 624 and 52. The "extra" and "expense" lines stay outside the 1560. One expense has a
        // price and the other has 0, so both kinds of expense are in the picture.
        QJsonObject wedding{{"name", "Cotización · Boda Quispe · 14 feb 2026"},
                            {"serviceLabel", "Decoración floral para boda"},
                            {"kind", "service"},
                            {"chargeExpenses", true},
                            {"serviceAmount", 1560},
                            {"currency", "PEN"},
                            {"exchangeRate", 1},
                            {"serviceMarginPct", 30},
                            {"occurredAt", "2026-01-10"},
                            {"eventDate", "2026-02-14"},
                            {"eventLocation", "Hacienda Los Ficus, Pachacámac"},
                            {"customerName", "María Quispe Rojas"},
                            {"customerPhone", "+51 987 654 321"},
                            {"customerEmail", "maria.quispe@correo.pe"},
                            {"paymentInstalments", QJsonArray{}},
                            {"items", QJsonArray{line("Arreglos de mesa", "item", 60, 78, 12),
                                                 line("Arco de flores", "item", 480, 624, 1),
                                                 line("Pétalos para la entrada", "extra", 40, 52, 1),
                                                 line("Movilidad", "expense", 80, 0, 1),
                                                 line("Ayudante", "expense", 120, 150, 1)}}};
        // The quote is saved through the server and opened by its id, so the builder shows it as
        // read back. An answer without an id would give 0 here.
        const qint64 weddingId =
            server.call("POST", QStringLiteral("/api/budgets"), wedding, account.token, account.bookId).json.value("id").toInteger();
        // A copy, so the wedding quote stays as it was. Fields not overwritten below, such as the
        // customer and the event date, carry over.
        QJsonObject shirts = wedding;
        shirts["name"] = "Polos para la promo";
        shirts["kind"] = "product";
        shirts["currency"] = "USD";
        // The book is in PEN, so a quote in another currency needs a rate other than 1.
        shirts["exchangeRate"] = 3.75;
        shirts["chargeExpenses"] = false;
        // Replaces the whole list of lines; the flowers of the copied quote must not turn up among
        // the shirts.
        shirts["items"] = QJsonArray{line("Polo algodón talla M", "item", 6, 9, 40), line("Estampado", "expense", 35, 0, 1)};
        const qint64 shirtsId =
            server.call("POST", QStringLiteral("/api/budgets"), shirts, account.token, account.bookId).json.value("id").toInteger();

        {
            // With no size given the window is phone-sized, as the checks against kPhone below
            // expect.
            Gallery::Window window;
            BudgetBuilderScreen *screen = openBuilder(window, weddingId);
            verifyPicture(window.save(QStringLiteral("quote_builder_phone"),
                                      {QStringLiteral("Presupuestos"), QStringLiteral("Nombre del presupuesto"),
                                       QStringLiteral("Moneda de la cotización")}),
                          Gallery::kPhone);
            auto *scroll = screen->findChild<QScrollArea *>();
            // Half of the maximum brings the middle of the page into view, where the lines stand
            // between the customer's data and the summary.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            verifyPicture(window.save(QStringLiteral("quote_builder_phone_lines")), Gallery::kPhone);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("quote_builder_phone_summary"),
                                      {QStringLiteral("Guardar presupuesto")}),
                          Gallery::kPhone);
            // Back to the top, so the series of sizes does not start from the foot where the last
            // picture left the page.
            scroll->verticalScrollBar()->setValue(0);
            verifyAtEachSize(window, QStringLiteral("quote_builder"), {QStringLiteral("Cliente")});
            // The picker opens as a route over the builder, so it is found as the navigator's top
            // route; the cast is null if something else is on top.
            screen->pickService();
            auto *services = qobject_cast<ServicePickerSheet *>(window.navigator()->topRoute());
            QVERIFY(services);
            // Waits up to five seconds for the templates, as a picture taken sooner would show the
            // sheet still loading.
            QVERIFY(QTest::qWaitFor([services] { return !services->isLoading(); }, 5000));
            // Both texts go back to the wedding quote saved above: its serviceLabel and its
            // serviceMarginPct of 30.
            verifyAtEachSize(window, QStringLiteral("quote_service_picker"),
                             {QStringLiteral("Decoración floral para boda"), QStringLiteral("Margen 30%")});
            // The service picker has to go before the next sheet opens, so that the builder is
            // again what lies beneath it.
            window.navigator()->pop();
            // Opens the picker for the first line of the expenses, index 0, which in this quote is
            // "Movilidad".
            screen->pickExpenseFor(BudgetBuilderScreen::ListKind::Expenses, 0);
            auto *expenses = qobject_cast<ExpensePickerSheet *>(window.navigator()->topRoute());
            QVERIFY(expenses);
            QVERIFY(QTest::qWaitFor([expenses] { return !expenses->isLoading(); }, 5000));
            verifyAtEachSize(window, QStringLiteral("quote_expense_picker"), {QStringLiteral("Movilidad")});
            window.navigator()->pop();
            // A cost that is no amount says so under its own narrow field.
            screen->findChild<QLineEdit *>(QStringLiteral("itemCost0"))->setText(QStringLiteral("1,2,3"));
            // The save is tried with the unreadable text in place, so the builder goes through its
            // checks and marks the field.
            screen->save();
            // The target is the whole field, itemCost0Field, and not just its line edit, because
            // the message stands under the edit. The 160 is a vertical margin that keeps some of
            // the surroundings in view; the 0 asks for no sideways margin.
            screen->findChild<QScrollArea *>()->ensureWidgetVisible(
                screen->findChild<QWidget *>(QStringLiteral("itemCost0Field")), 0, 160);
            verifyPicture(window.save(QStringLiteral("quote_builder_unreadable_cost"),
                                      {QStringLiteral("No es un monto válido (ej. 1250.50)")}),
                          Gallery::kPhone);
        }
        {
            // The language is switched before the window is made, so the builder is put together
            // with English texts from the start.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(Gallery::kDesktop);
            // The kind is given as "product" to match the stored quote, since openBuilder would
            // otherwise pass "service".
            openBuilder(window, shirtsId, QStringLiteral("product"));
            verifyPicture(window.save(QStringLiteral("quote_builder_desktop_product_usd_en"),
                                      {QStringLiteral("Quotes"), QStringLiteral("Quote currency"),
                                       QStringLiteral("Exchange rate")}),
                          Gallery::kDesktop);
            // A second window, phone-sized, opened while the desktop one still exists; the
            // pictures from here on are taken from this one.
            Gallery::Window fresh;
            // No id means a new quote, so there is nothing stored to fill the fields, and the kind
            // stays at openBuilder's "service".
            BudgetBuilderScreen *screen = openBuilder(fresh, std::nullopt);
            // The service has a name and the first expense a label, but no cost is typed. That
            // makes the expense line half filled, which the save must refuse.
            screen->findChild<QLineEdit *>(QStringLiteral("serviceLabel"))->setText(QStringLiteral("Birthday balloons"));
            screen->findChild<QLineEdit *>(QStringLiteral("expenseLabel0"))->setText(QStringLiteral("Taxi"));
            screen->save();
            // The costs line without its cost comes into view with its cost marked; the banner says why, at the top.
            verifyPicture(fresh.save(QStringLiteral("quote_builder_incomplete_line_en"), {QStringLiteral("Taxi")}),
                          Gallery::kPhone);
            // The refused save has scrolled down to the faulty line, so the page is taken back up
            // to show the banner.
            screen->scrollArea()->verticalScrollBar()->setValue(0);
            verifyPicture(fresh.save(QStringLiteral("quote_builder_new_error_en"),
                                     {QStringLiteral("New quote"), QStringLiteral("Fill in every item, or remove the empty ones")}),
                          Gallery::kPhone);
            // Three decimals are not an amount here, though the text is a number; the message's
            // own example, 1250.50, has two. The cost field above was tried with repeated commas,
            // so the two pictures cover different unreadable texts.
            screen->findChild<QLineEdit *>(QStringLiteral("itemPrice0"))->setText(QStringLiteral("0.125"));
            screen->save();
            // Aims at the price's whole field for the same reason as with the cost: the message is
            // under the edit.
            screen->findChild<QScrollArea *>()->ensureWidgetVisible(
                screen->findChild<QWidget *>(QStringLiteral("itemPrice0Field")), 0, 160);
            verifyPicture(fresh.save(QStringLiteral("quote_builder_unreadable_price_en"),
                                     {QStringLiteral("Not a valid amount (e.g. 1250.50)")}),
                          Gallery::kPhone);
            // The language is shared by the whole process, and the tests that follow look for
            // Spanish texts.
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // Logs out while the base URL still names this test's server, then drops that URL, as the
        // server ends with the function and the next test starts another.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The quote builder in each status (its banner at the top, its actions at
    // the bottom), the sheet that hands a quote over, and the calendar of
    // approved work.
    void quoteStatuses() {
        // The quotes below reach their status through the server's own steps (send, approve,
        // decline, post), not by a status written into the JSON.
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Eventos Santa Rosa"), QStringLiteral("PEN")));
        // Signs every direct call with the new account's token and book. The body is empty unless
        // given, which suits the GET and the bare POST actions.
        auto call = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return server.call(method, path, body, account.token, account.bookId);
        };
        auto line = [](const char *label, const char *kind, double cost, double price, int qty) {
            return QJsonObject{{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", qty}};
        };
        // Saves a quote and returns its id. The amount of 936 is the 12 table arrangements at 78;
        // the transport cost of 80 has no price and chargeExpenses is false, so it adds nothing to
        // what the customer pays. The rate is 1 for PEN and 3.75 for the other currency.
        auto make = [&](const QString &name, const QString &customer, const QString &eventDate, const QString &currency = "PEN") {
            QJsonObject q{{"name", name},
                          {"serviceLabel", "Decoración floral"},
                          {"kind", "service"},
                          {"chargeExpenses", false},
                          {"serviceAmount", 936},
                          {"currency", currency},
                          {"exchangeRate", currency == u"PEN" ? 1 : 3.75},
                          {"occurredAt", "2026-01-10"},
                          {"customerName", customer},
                          {"customerPhone", "+51 987 654 321"},
                          {"customerEmail", "maria.quispe@correo.pe"},
                          {"paymentInstalments", QJsonArray{}},
                          {"items", QJsonArray{line("Arreglos de mesa", "item", 60, 78, 12), line("Movilidad", "expense", 80, 0, 1)}}};
            // With no date the key is left out altogether, not sent as an empty string. The
            // undated quote made this way is what the calendar lists under "Sin fecha".
            if (!eventDate.isEmpty())
                q["eventDate"] = eventDate;
            return call("POST", QStringLiteral("/api/budgets"), q).json.value("id").toInteger();
        };
        // Plays the customer's side: the quote is sent, its public page is looked up, and the
        // answer is posted there as a web form. The lambda must return nothing, because QVERIFY
        // leaves a failed check with a bare return.
        auto answer = [&](qint64 id, const QByteArray &action, const QByteArray &form) {
            QVERIFY(call("POST", QStringLiteral("/api/budgets/%1/send").arg(id)).status == 200);
            // The public address is taken from the preview's answer, so the test need not know how
            // the server builds it.
            const QString page = call("POST", QStringLiteral("/api/budgets/%1/preview").arg(id)).json.value("publicUrl").toString();
            // Just the path of the public address is used, with the action added as its last part,
            // so the post goes to the test's server whatever host the address names. Neither token
            // nor book is passed: the customer has no account.
            server.callRaw("POST", QUrl(page).path() + "/" + action, form, "application/x-www-form-urlencoded");
        };
        // Stays a draft, since no send follows.
        const qint64 draft = make(QStringLiteral("Boda Quispe"), QStringLiteral("María Quispe"), QStringLiteral("2026-02-14"));
        const qint64 sent = make(QStringLiteral("Cumple de Lucía"), QStringLiteral("Lucía Díaz"), QStringLiteral("2026-02-20"));
        // Sent but not answered, which keeps it at "sent"; the share sheet below uses this quote
        // too.
        QVERIFY(call("POST", QStringLiteral("/api/budgets/%1/send").arg(sent)).status == 200);
        // This and the next two approved quotes fall on the same day, 14 February, so the calendar
        // has a day with several jobs, one of them in dollars. The draft has that date as well but
        // was never approved.
        const qint64 approved = make(QStringLiteral("Aniversario Torres"), QStringLiteral("Rosa Torres"), QStringLiteral("2026-02-14"));
        // In a form body a plus stands for a space, so the signer's first and last name arrive as
        // two words, as the posted quote's banner shows them further down.
        answer(approved, "approve", "signerName=Rosa+Torres");
        const qint64 dollars = make(QStringLiteral("Congreso de ventas"), QStringLiteral("Andes SAC"), QStringLiteral("2026-02-14"), "USD");
        answer(dollars, "approve", "signerName=Luis+Prado");
        const qint64 party = make(QStringLiteral("Pedida de mano"), QStringLiteral("Jorge Salas"), QStringLiteral("2026-02-14"));
        answer(party, "approve", "signerName=Jorge+Salas");
        // Neither customer nor event date: an approved job that the calendar cannot put on a day.
        const qint64 undated = make(QStringLiteral("Bautizo Mendoza"), QString(), QString());
        answer(undated, "approve", "signerName=Ana");
        const qint64 declined = make(QStringLiteral("Fiesta de promoción"), QStringLiteral("Colegio Santa Ana"), QString());
        // A refusal carries no signer, so the form is empty.
        answer(declined, "decline", {});

        // The name does double duty: it is the status expected from the server and part of the
        // picture's file name.
        const std::pair<qint64, const char *> statuses[] = {{draft, "draft"}, {sent, "sent"}, {approved, "approved"}, {declined, "declined"}};
        for (const auto &[id, name] : statuses) {
            // A new window for each status, so the scroll position of one does not reach the next.
            Gallery::Window window;
            BudgetBuilderScreen *screen = openBuilder(window, id);
            // Checked before the picture is taken, so a quote that failed to reach its status
            // cannot be saved under the wrong name.
            QCOMPARE(screen->pageDraft().status, QString::fromLatin1(name));
            verifyPicture(window.save(QStringLiteral("quote_status_%1_top").arg(name)), Gallery::kPhone);
            // The status decides which actions stand at the foot and so how tall the page is; the
            // try is repeated until the foot stays put.
            QTRY_VERIFY(scrolledToFoot(window, screen));
            verifyPicture(window.save(QStringLiteral("quote_status_%1_actions").arg(name)), Gallery::kPhone);
        }
        // On a desktop window each pair of tinted actions stands side by side.
        for (const QString lang : {QStringLiteral("es"), QStringLiteral("en")}) {
            // Set before the window is made, as the width of the labels in each language decides
            // whether a pair fits on one line.
            LocaleController::instance().setCode(lang);
            Gallery::Window window(QSize(1200, 800));
            BudgetBuilderScreen *screen = openBuilder(window, draft);
            QTRY_VERIFY(scrolledToFoot(window, screen));
            QWidget *mark = screen->findChild<QWidget *>(QStringLiteral("markSent"));
            // The visible region is clipped by the scroll area around the button, so it equals the
            // button's own rectangle only when no edge is cut off. A button 40 high with its last
            // 10 below the fold would give a height of 30 and fail.
            QCOMPARE(mark->visibleRegion().boundingRect(), mark->rect());
            const QStringList texts = lang == u"es" ? QStringList{"Presupuestos", "Ver como el cliente", "Ver el PDF",
                                                                  "Enviar al cliente", "Marcar como enviada"}
                                                    : QStringList{"Quotes", "See it as the customer", "See the PDF",
                                                                  "Send to the customer", "Mark as sent"};
            verifyPicture(window.save(QStringLiteral("quote_status_draft_actions_desktop_%1").arg(lang), texts),
                          QSize(1200, 800));
            // Heights are measured from the builder's top edge, which makes buttons comparable
            // even if they sit in different containers.
            const auto top = [screen](const char *name) {
                return screen->findChild<QWidget *>(QString::fromLatin1(name))->mapTo(screen, QPoint()).y();
            };
            // Equal heights mean the pair shares a row; had the second button wrapped below the
            // first, its value would be larger.
            QCOMPARE(top("previewPdf"), top("previewWeb"));
            QCOMPARE(top("markSent"), top("sendToCustomer"));
        }
        // The pictures that follow look for Spanish texts again.
        LocaleController::instance().setCode(QStringLiteral("es"));
        // Done after the loop over the statuses, which needs this quote to be still "approved".
        // Once posted, it must go on showing who signed it.
        QVERIFY(call("POST", QStringLiteral("/api/budgets/%1/post").arg(approved)).status == 200);
        {
            Gallery::Window window;
            openBuilder(window, approved);
            verifyPicture(window.save(QStringLiteral("quote_status_posted"), {QStringLiteral("Aprobado y firmado por Rosa Torres.")}),
                          Gallery::kPhone);
        }
        {
            Gallery::Window window;
            // The sheet needs a page to lie over; a blank one keeps the picture to the sheet
            // alone.
            window.show(new QWidget);
            // The quote is read back from the server, so the sheet gets the customer's name as
            // stored; that name is in the greeting looked for below.
            const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/budgets/%1").arg(sent)).body);
            // The link is fixed text and not the one the server made for this quote, so it reads
            // the same in every run.
            BudgetShareSheet::show(AppSession::api(), window.navigator()->currentPage(), Budget::fromJson(JsonReader(doc.root())),
                                   QStringLiteral("https://tarvik.app/m/quotes/3hQk2Lr9XwZ1pT7mVb0c4A"), nullptr);
            // Runs the event loop for a moment, so the sheet can finish appearing before it is
            // photographed.
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("quote_share_sheet"),
                             {QStringLiteral("Enviar esta cotización"), QStringLiteral("Hola Lucía Díaz, esta es tu cotización:")});
        }
        {
            // The clock is fixed before the calendar is made, at four days before the shared event
            // date. On the real date the calendar could open on another month, without these
            // quotes.
            Clock::setFixed(QDateTime(QDate(2026, 2, 10), QTime(10, 0)));
            Gallery::Window window;
            auto *calendar = new BudgetCalendarScreen(AppSession::api());
            window.show(calendar);
            // The quotes are an optional that is empty until the answer is in, so having a value,
            // and not having entries, is the sign that loading is over.
            QVERIFY(QTest::qWaitFor([calendar] { return calendar->quotes().has_value(); }, 5000));
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("quote_calendar"), {QStringLiteral("Calendario"), QStringLiteral("Sin fecha")});
            // Picks the day on which the approved quotes coincide; the text looked for is the name
            // of the one in dollars.
            calendar->tapDay(QDate(2026, 2, 14));
            verifyPicture(window.save(QStringLiteral("quote_calendar_day"), {QStringLiteral("Congreso de ventas")}), Gallery::kPhone);
            // Lets the clock run again, as it is shared with the tests that follow.
            Clock::setFixed(std::nullopt);
        }
        // The same closing order as in quoteBuilder: log out first, then drop the base URL.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The quotes list (two columns on the wide sizes, one on the narrow, a
    // name too long for two lines), its More sheet, its archive, and the
    // payments of a recorded quote over it.
    void quotesList() {
        // This server serves for signing in; the list itself is answered further down by a
        // scripted one, which can give states and dates that would take many steps to bring about.
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Eventos Rosa"), QStringLiteral("PEN")));
        // The instalments follow the 30/30/40 of the quote below: of 4500 they are 1350, 1350 and
        // 1800. One is paid, one is overdue and one is still to come, so the three looks of a row
        // are in one plan.
        const std::string plan = R"([{"position":0,"amount":1350,"note":"Adelanto","dueDate":"2026-02-20","paidAt":"2026-02-19","paidWith":"Yape"},
             {"position":1,"amount":1350,"dueDate":"2026-03-01","overdue":true},
             {"position":2,"amount":1800,"dueDate":"2026-04-15"}])";
        // Kept apart from the list because the payments sheet and the actions menu are later
        // opened with this same quote. Its totals fit the plan: 1350 paid and 3150 outstanding
        // make 4500, and 4500 less 2950 of expenses is the margin of 1550.
        const std::string posted = R"({"id":1,"name":"Boda Quispe Rojas – decoración y mobiliario","kind":"service","status":"posted","onBooks":true,
            "customerName":"Lucía Quispe","occurredAt":"2026-03-04","currency":"PEN","serviceAmount":4500,"expenseTotal":2950,"margin":1550,
            "paidTotal":1350,"outstanding":3150,"paymentTermsLabel":"30/30/40","messageCount":3,"unreadMessages":2,"instalments":)" + plan + "}";
        // In each entry the margin is the amount less the expenses, and the third comes out as a
        // loss: 800 − 950 = −150. The fourth is paid in full (450 + 450 = 900, nothing
        // outstanding), and the fifth was abandoned with 600 of its 2000 paid. Together they show
        // five different statuses.
        const std::string list = "[" + posted + R"(,
          {"id":2,"name":"Quinceañero Flores","kind":"product","status":"sent","customerName":"Marco Flores","occurredAt":"2026-03-03",
           "currency":"USD","serviceAmount":1200,"expenseTotal":700,"margin":500},
          {"id":3,"name":"Cena de fin de año de la empresa Agroexportadora del Sur con show, buffet criollo, barra libre y traslado de los invitados","kind":"service","status":"draft","occurredAt":"2026-03-02","currency":"PEN",
           "serviceAmount":800,"expenseTotal":950,"margin":-150},
          {"id":4,"name":"Bautizo Huamán","kind":"service","status":"posted","onBooks":true,"customerName":"Rosa Huamán","occurredAt":"2026-02-20",
           "currency":"PEN","serviceAmount":900,"expenseTotal":500,"margin":400,"paidTotal":900,"outstanding":0,
           "instalments":[{"position":0,"amount":450,"paidAt":"2026-02-10"},{"position":1,"amount":450,"paidAt":"2026-02-18"}]},
          {"id":5,"name":"Aniversario Torres","kind":"service","status":"abandoned","onBooks":true,"occurredAt":"2026-01-15","currency":"PEN",
           "serviceAmount":2000,"expenseTotal":1200,"margin":800,"paidTotal":600,"outstanding":1400,
           "instalments":[{"position":0,"amount":600,"paidAt":"2026-01-20"},{"position":1,"amount":1400,"dueDate":"2026-02-15"}]},
          {"id":6,"name":"Graduación Ramos","kind":"service","status":"cancelled","occurredAt":"2026-01-10","currency":"PEN",
           "serviceAmount":1500,"expenseTotal":900,"margin":600}])";
        ScriptServer script;
        QVERIFY(script.start());
        // One handler answers for both the current list and the archive. It holds its own copy of
        // the list text, so it does not depend on the test's local variable when a request comes
        // in.
        script.on("GET", "/api/budgets", [list](const httplib::Request &req, httplib::Response &res) {
            // A request without the "archived" parameter, or with "0" in it, gets the current
            // list; another value gets the archive.
            const bool filed = req.has_param("archived") && req.get_param_value("archived") != "0";
            // Both answers give an archived count of 2, which matches the two entries of the
            // archive.
            res.set_content(filed ? R"({"archived":2,"items":[{"id":9,"name":"Feria escolar","kind":"product","status":"approved",
                                     "customerName":"Colegio San José","occurredAt":"2025-11-10","currency":"PEN","serviceAmount":3000,
                                     "expenseTotal":2100,"margin":900,"archivedAt":"2025-12-01T10:00:00Z"},
                                     {"id":10,"name":"Cumpleaños Vega","kind":"service","status":"declined","occurredAt":"2025-10-02",
                                     "currency":"PEN","serviceAmount":600,"expenseTotal":350,"margin":250,"archivedAt":"2025-10-20T10:00:00Z"}]})"
                                  : R"({"archived":2,"items":)" + list + "}",
                            "application/json");
        });
        // From here the app's requests go to the scripted server, while the session stays the one
        // opened on the real one. That is why this comes after the sign-in.
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Used after the first load and again after the switch to the archive, since both fetch a
        // list.
        auto waitFor = [](BudgetsScreen *screen) {
            awaitState([screen] { return !screen->isLoading(); }, 100);
        };
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new BudgetsScreen(AppSession::api(), AppSession::session());
            // The list is pushed over the blank page, so it is not the first route and there is a
            // page beneath it.
            window.navigator()->push(screen);
            waitFor(screen);
            verifyAtEachSize(window, QStringLiteral("quotes_list"),
                             {QStringLiteral("Presupuestos"), QStringLiteral("Registrado"), QStringLiteral("Borrador"),
                              QStringLiteral("Cobros"), QStringLiteral("Nuevo presupuesto")});
            screen->openMore();
            verifyAtEachSize(window, QStringLiteral("quotes_more"),
                             {QStringLiteral("Calendario"), QStringLiteral("Reglas de pago")});
            // Closes the More sheet, so that the payments sheet opens over the list itself.
            window.navigator()->pop();
            // Parsed from the text that also went into the list, so the sheet and the card behind
            // it tell the same about the quote.
            const JsonDocument doc = JsonDocument::parse(QByteArray::fromStdString(posted));
            QuotePaymentsSheet::show(AppSession::api(), AppSession::session(), screen,
                                     Budget::fromJson(JsonReader(doc.root())), screen, {});
            verifyAtEachSize(window, QStringLiteral("quotes_payments"),
                             {QStringLiteral("Cobros de la cotización"), QStringLiteral("Registrar pago")});
            window.navigator()->pop();
            // Switching the view makes the screen ask again; the wait after it keeps the picture
            // from showing the list that was there before.
            screen->setArchivedView(true);
            waitFor(screen);
            verifyAtEachSize(window, QStringLiteral("quotes_archived"), {QStringLiteral("Archivados")});
        }
        {
            // In English, where the rows' texts are longest: a card's actions
            // from the card at the window's right edge, and the payment dialog
            // of a Peruvian book with its IGV treatments.
            LocaleController::instance().setCode(QStringLiteral("en"));
            // Wide enough for two columns, which is what puts a card at the right edge of the
            // window.
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *screen = new BudgetsScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            waitFor(screen);
            const JsonDocument doc = JsonDocument::parse(QByteArray::fromStdString(posted));
            const Budget budget = Budget::fromJson(JsonReader(doc.root()));
            // Cards are named after the quote's id, so this is the posted quote with id 1, the one
            // parsed just above.
            QWidget *card = screen->findChild<QWidget *>(QStringLiteral("budget_1"));
            QVERIFY(card);
            // The actions button is searched for inside the card, not in the whole screen, so the
            // menu hangs from the button of this very quote.
            screen->openActions(budget, card->findChild<QWidget *>(QStringLiteral("budgetActions")));
            verifyPicture(window.save(QStringLiteral("quotes_actions_en"),
                                      {QStringLiteral("Cancel quote"), QStringLiteral("out of the ledger")}),
                          QSize(1200, 800));
            // The menu is closed first, or it would still be there when the dialog is
            // photographed.
            window.navigator()->pop();
            // The amount is handed over as finished text and equals one of the plan's 1350
            // instalments; the date is the session's idea of today.
            PaymentDialog::ask(screen, QStringLiteral("S/1,350.00"), true, QStringLiteral("20512345678"),
                               ApiService::instance().session().today(), screen, {});
            verifyPicture(window.save(QStringLiteral("quote_payment_dialog_en"),
                                      {QStringLiteral("IGV treatment"), QStringLiteral("Out of scope"),
                                       QStringLiteral("Export")}),
                          QSize(1200, 800));
            // Back to Spanish for the tests that follow.
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // Payment plans: the plan panel in a page of its own (a custom split and a
    // preset), the saved rules with a rule's sheet, and the services catalogue
    // with a template's sheet.
    void quotePlans() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        // Signing up and signing in are separate steps here, so the book has to be made the active
        // one by hand: setActiveIssueToTrack gets the same book id that the direct calls below
        // pass.
        const auto account = server.signUp(QStringLiteral("Eventos Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // Saves a payment rule in the book, as a label and its list of shares.
        const auto rule = [&](const QString &label, const QJsonArray &shares) {
            server.call("POST", QStringLiteral("/api/payment-terms"),
                        {{QStringLiteral("label"), label}, {QStringLiteral("instalments"), shares}}, account.token,
                        account.bookId);
        };
        // A share without a note leaves the key out, so the rules cover rows with and without one.
        const auto share = [](double percent, const QString &note) {
            QJsonObject o{{QStringLiteral("percent"), percent}};
            if (!note.isEmpty())
                o.insert(QStringLiteral("note"), note);
            return o;
        };
        // The order of the two rules matters: the builder part below takes the first saved rule
        // and expects "30-40-30", and the rule sheet opens the second one. The shares of each add
        // up to 100.
        rule(QStringLiteral("30-40-30"),
             {share(30, QStringLiteral("A la firma")), share(40, QStringLiteral("Al iniciar el montaje")),
              share(30, QStringLiteral("Contra entrega"))});
        rule(QStringLiteral("Señal y saldo"), {share(20, QStringLiteral("Reserva de fecha")), share(80, QString())});
        // Five quotes with five different service names, which fill the services catalogue shown
        // at the end. One name is long on purpose of the layout: it has to fit in a phone's row.
        for (const auto &[service, amount] : QList<std::pair<QString, double>>{
                 {QStringLiteral("Decoración floral para boda"), 1800},
                 {QStringLiteral("Saxofonista"), 650},
                 {QStringLiteral("Barra de tragos con bartender y cristalería completa"), 2400},
                 {QStringLiteral("Fotografía"), 1200},
                 {QStringLiteral("Mesa de dulces"), 480}}) {
            // The list of items is empty, so the amount stands on its own and the catalogue's
            // price, such as 650, comes straight from it.
            const QJsonObject body{{QStringLiteral("name"), service},
                                   {QStringLiteral("serviceLabel"), service},
                                   {QStringLiteral("kind"), QStringLiteral("service")},
                                   {QStringLiteral("chargeExpenses"), false},
                                   {QStringLiteral("serviceAmount"), amount},
                                   {QStringLiteral("currency"), QStringLiteral("PEN")},
                                   {QStringLiteral("exchangeRate"), 1},
                                   {QStringLiteral("occurredAt"), QStringLiteral("2025-03-05")},
                                   {QStringLiteral("paymentInstalments"), QJsonArray{}},
                                   {QStringLiteral("items"), QJsonArray{}}};
            server.call("POST", QStringLiteral("/api/budgets"), body, account.token, account.bookId);
        }
        {
            // The panel is shown outside the builder, in a card on a plain page, so nothing else
            // has to load and its total can be set directly.
            Gallery::Window window(Gallery::kDesktop);
            auto *page = new Page(QStringLiteral("Forma de pago"));
            auto *section = new Card(page);
            section->body()->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding,
                                                Metrics::kCardPadding);
            // The three shares make 40 + 35 + 25 = 100 and match neither saved rule, so the plan
            // is a custom one. The first has a note and a date, the second a note, the third just
            // its percentage, which gives three different rows.
            PaymentInstalment first;
            first.percent = 40;
            first.note = QStringLiteral("A la firma");
            first.dueDate = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
            PaymentInstalment second;
            second.percent = 35;
            second.note = QStringLiteral("Al iniciar el montaje");
            PaymentInstalment third;
            third.percent = 25;
            auto *panel = new BudgetPaymentPanel(AppSession::api(), std::nullopt, {first, second, third}, section);
            // The panel works out the instalments from this total: 40% of 4850 is 1940.00, 35% is
            // 1697.50 and 25% is 1212.50, which add up to the whole.
            panel->setTotal(4850_money, QStringLiteral("PEN"));
            section->body()->addWidget(panel);
            page->body()->addWidget(section);
            page->body()->addStretch();
            // The spy is attached before the page is shown, because a signal sent before it
            // existed would go unrecorded. The wait runs the event loop and gives up after five
            // seconds.
            QSignalSpy loaded(panel, &BudgetPaymentPanel::savedTermsLoaded);
            window.show(page);
            QVERIFY(loaded.wait(5000));
            // Called after the saved rules are in, so their chips are already beside the custom
            // one in the picture.
            panel->startCustom();
            verifyPicture(window.save(QStringLiteral("budget_payment_panel"),
                                      {QStringLiteral("Personalizada"), QStringLiteral("30-40-30"),
                                       QStringLiteral("Agregar cuota"), QStringLiteral("Guardar para reusar"),
                                       QStringLiteral("2 mar 2026")}),
                          Gallery::kDesktop);
            // Chooses a rule by its label and hands over the instalments to go with it, which here
            // are still the three built above. Those without a date offer to pick one.
            panel->choose(QStringLiteral("30-40-30"), {first, second, third});
            verifyPicture(window.save(QStringLiteral("budget_payment_panel_rule"),
                                      {QStringLiteral("Al contado"), QStringLiteral("Elegir fecha")}),
                          Gallery::kDesktop);
        }
        // The same scene in both languages; the labels change while the rule's name and the amount
        // stay the same.
        for (const QString lang : {QStringLiteral("es"), QStringLiteral("en")}) {
            // The panel in its place in the builder, a saved rule chosen (its chip filled with the palette's
            // colour, in white), the amounts of the quote's total.
            LocaleController::instance().setCode(lang);
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            // Made directly and not through openBuilder, because the panel must be reachable
            // before the screen is pushed and begins to load.
            auto *builder = new BudgetBuilderScreen(AppSession::api(), AppSession::session(), std::nullopt,
                                                    QStringLiteral("service"));
            BudgetPaymentPanel *panel = builder->paymentPanel();
            QVERIFY(panel);
            // Attached before the push for the same reason as in the panel's own page: the signal
            // must not come before the spy.
            QSignalSpy loaded(panel, &BudgetPaymentPanel::savedTermsLoaded);
            window.navigator()->push(builder);
            QVERIFY(loaded.wait(5000));
            // Sets the text in all fields of that name, and does nothing if there are none.
            const auto type = [builder](const char *name, const QString &text) {
                for (QLineEdit *e : builder->findChildren<QLineEdit *>(QString::fromLatin1(name)))
                    e->setText(text);
            };
            type("serviceLabel", QStringLiteral("Decoración floral para boda"));
            type("itemLabel0", QStringLiteral("Arreglos de mesa"));
            // The single priced line makes the quote's total 4850, and 30% of it is the S/1,455.00
            // looked for below. A change to this price must be carried over to those texts.
            type("itemPrice0", QStringLiteral("4850"));
            // The first saved rule is "30-40-30", as it was saved first; the check on the chosen
            // chip further down depends on it.
            const PaymentTerm rule = panel->savedTerms().first();
            panel->choose(rule.label, rule.instalments);
            // Lets the panel lay out the rows of the chosen rule before the scroll, which goes by
            // the panel's size and place at that moment.
            QApplication::processEvents();
            // Brings the panel into view with 160 pixels of margin above and below, so its place
            // among its neighbours can be seen.
            builder->scrollArea()->ensureWidgetVisible(panel, 0, 160);
            const QStringList texts = lang == u"es"
                                          ? QStringList{"Forma de pago", "30-40-30", "S/1,455.00", "Elegir fecha"}
                                          : QStringList{"Payment", "30-40-30", "S/1,455.00", "Pick a date"};
            verifyPicture(window.save(QStringLiteral("budget_builder_payment_%1").arg(lang), texts), QSize(1200, 800));
            // Stays null if no chip is chosen, which the check after the loop catches before the
            // pointer is used.
            Pill *chosen = nullptr;
            for (Pill *chip : panel->findChildren<Pill *>())
                if (chip->isChosen())
                    chosen = chip;
            QVERIFY(chosen);
            QCOMPARE(chosen->text(), QStringLiteral("30-40-30"));
            // Draws the chip by itself into an image, so the colour can be read without knowing
            // where it stands in the window.
            const QImage chip = chosen->grab().toImage();
            // The point lies a little in from the left edge at half height, to meet the chip's
            // fill and not its white letters or its outline. It is compared with the theme's
            // colour, so a new palette does not break the check.
            QCOMPARE(chip.pixelColor(Metrics::kSpace8, chip.height() / 2), themeColor(ColorRole::Primary));
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new PaymentTermsScreen(AppSession::api());
            window.navigator()->push(screen);
            // The terms are an optional that stays empty until the answer is in.
            awaitState([screen] { return screen->terms().has_value(); });
            verifyPicture(window.save(QStringLiteral("payment_terms"),
                                      {QStringLiteral("Reglas de pago"), QStringLiteral("30-40-30"),
                                       QStringLiteral("Señal y saldo")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("payment_terms"), {QStringLiteral("Reglas de pago")});
            // Opens the second rule, "Señal y saldo", with its shares of 20 and 80.
            screen->edit(screen->terms()->at(1));
            // The sheet has one termPercent field for each share, and this is the second. value()
            // gives null where the list is too short, so the check below fails cleanly where at()
            // would stop the program.
            auto *percent =
                window.navigator()->topRoute()->findChildren<QLineEdit *>(QStringLiteral("termPercent")).value(1);
            QVERIFY(percent);
            // Lowering 80 to 70 leaves 20 + 70 = 90, so the sheet has to say that the shares make
            // 90% and not 100.
            percent->setText(QStringLiteral("70"));
            verifyPicture(window.save(QStringLiteral("payment_term_sheet"),
                                      {QStringLiteral("Editar regla"), QStringLiteral("Suman 90%"),
                                       QStringLiteral("Agregar cuota")}),
                          Gallery::kPhone);
        }
        {
            Gallery::Window window;
            window.show(new QWidget);
            // Lists the services of the quotes saved at the start of this test; the price looked
            // for, S/650.00, is the amount of one of them.
            auto *screen = new BudgetCatalogScreen(AppSession::api(), BudgetCatalogKind::Service);
            window.navigator()->push(screen);
            awaitState([screen] { return !screen->isLoading(); });
            verifyPicture(
                window.save(QStringLiteral("budget_catalog_services"),
                            {QStringLiteral("Servicios"), QStringLiteral("Saxofonista"), QStringLiteral("S/650.00")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("budget_catalog_services"), {QStringLiteral("Servicios")});
            // Opens whichever service the screen puts first. The texts looked for are the sheet's
            // own labels, so the order does not matter to the check.
            screen->edit(screen->ordered().first());
            verifyPicture(window.save(QStringLiteral("template_sheet"),
                                      {QStringLiteral("Editar servicio"), QStringLiteral("Guardar cambios"),
                                       QStringLiteral("Eliminar")}),
                          Gallery::kPhone);
        }
        // The language is already Spanish again here, so just the session and the base URL are
        // left to undo.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

// The class is declared in a source file, so the moc output is included after it; without that
// include its slots and meta-object would be missing.
TARVIK_TEST_MAIN_SHARDED(TestGalleryQuotes)
#include "tst_gallery_quotes.moc"
