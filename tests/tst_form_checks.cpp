// Every button whose click can be refused (an error under a field, a field
// marked failing, a refusal line, box or snack bar), clicked once so that it
// is, at 1200x800 with the button reached by scrolling: the refusal comes,
// and every field and button of the form stands where it stood, but for the
// scroll that brings the first refusal into view when it was not.
#include "support/app_session.h"
#include "support/failed_check.h"
#include "support/gallery.h"
#include "support/screen_host.h"
#include "support/server_fixture.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "l10n/locale_controller.h"
#include "platform/device_location.h"
#include "screens/account/add_member_sheet.h"
#include "screens/account/edit_member_dialog.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/books/issue_to_track_delete_sheet.h"
#include "screens/books/issue_to_track_settings_screen.h"
#include "screens/debts/debt_detail_sheet.h"
#include "screens/debts/debt_form_sheet.h"
#include "screens/debts/give_time_sheet.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/edit_transaction_screen.h"
#include "screens/market/inbox_accept_sheet.h"
#include "screens/market/marketplace_cart_screen.h"
#include "screens/products/catalogue_ai_screen.h"
#include "screens/products/product_editor.h"
#include "screens/products/product_variants_screen.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "screens/signin/login_screen.h"
#include "screens/tax/invoice_form_screen.h"
#include "screens/tax/sunat_screen.h"
#include "screens/tickets/ask_amount_dialog.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_product_sheet.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "screens/tickets/ticket_send.h"
#include "shell/ai_draft_sheet.h"
#include "shell/customer_editor.h"
#include "shell/sale_customer_sheet.h"
#include "ui/barcode_scanner_screen.h"
#include "ui/kit/text_field.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// One refusal: how its form opens over a blank page, what makes its check
// fail (what it opens over the form is the form then), the button pressed,
// and the field refused first (none when the refusal is a line, a box or a
// snack bar of its own); what shows this refusal, where the field does not.
struct Row {
    // Becomes part of the test row's tag and, slugged, of its picture's file name, so two rows
    // need names that still differ once punctuation has become underscores.
    const char *name;
    // Called with the blank page already shown in the window. It must leave another route on top:
    // the test stops if the top route is still the page.
    std::function<void(QWidget *base)> open;
    // Gets the route that `open` left on top. The button and the field are looked up after it
    // returns, so it may create them or open another route that holds them.
    std::function<void(QWidget *form)> fail;
    // An object name, searched for in whatever route is on top once `fail` is done. Not finding it
    // fails the row.
    const char *button;
    // The object name of the field's whole widget, such as "productNameField", where typing goes
    // to the line edit inside, "productName". The field must exist before the click, even if its
    // error does not show yet.
    const char *firstFailing;
    // Asked with the form that was on top at the click. Left empty, a null function goes to the
    // click helper, and the row relies on the helper's own way of seeing a refusal.
    std::function<bool(QWidget *form)> refused = {};
};

// A form that reads what it shows from the server: its button stands once
// it has.
std::function<void(QWidget *)> loaded(const char *button, std::function<void(QWidget *)> then = {}) {
    // Built for a row's `fail` step. The name is captured as a bare pointer, which holds because
    // the callers pass string literals. A check that fails inside the lambda leaves the lambda
    // alone: the failure is recorded, but the caller goes on to its next line.
    return [button, then](QWidget *form) {
        // The button is looked up afresh at each poll, since it may be created only when the
        // answer arrives. The first half of the test keeps a missing button from being
        // dereferenced. Ten seconds without it fails the row.
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QWidget *>(QString::fromLatin1(button)) &&
                                     form->findChild<QWidget *>(QString::fromLatin1(button))->isVisible(),
                                 10000);
        // The form has just changed shape with its data, so it settles before `then` types into
        // it.
        letLayoutsRun();
        if (then)
            then(form);
    };
}

// The refusal said in a snack bar over the window.
bool snackShows(QWidget *form) {
    // Searched from the window down, because the snack bar lies over the window and need not be a
    // child of the form. One visible toast is enough, whatever its text, and hidden ones are
    // passed over.
    for (Toast *t : form->window()->findChildren<Toast *>())
        if (t->isVisible())
            return true;
    return false;
}

// The refusal said on the form's line of that name.
std::function<bool(QWidget *)> lineShows(const char *name) {
    // The line is looked up when the question is asked, not when the row is built, so a line that
    // the refusal itself creates is found too. A line inside a hidden parent counts as not shown.
    return [name](QWidget *form) {
        auto *line = form->findChild<QWidget *>(QString::fromLatin1(name));
        return line && line->isVisible();
    };
}

// The refusal said on the line under the field of that name: a check made
// here that says nothing is no refusal.
std::function<bool(QWidget *)> fieldSays(const char *name) {
    // The name must be that of a `TextField`, the one with the "Field" ending in these rows.
    // Naming its inner line edit would find nothing and read as no refusal.
    return [name](QWidget *form) {
        auto *field = form->findChild<TextField *>(QString::fromLatin1(name));
        return field && !field->error().isEmpty();
    };
}

// Typed as a user does, into the field of that name.
void type(QWidget *form, const char *name, const QString &text) {
    // Keys are sent one by one, so the edit's validators and its edited signals act as they would
    // for a user. Selecting all first makes the first key replace the old text: "2012345678" typed
    // over "20123456789" leaves ten digits, not twenty-one. Empty text sends no key and leaves the
    // old text standing, which is why `retype` exists.
    auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Typed over what the field holds, emptying it when text is empty.
void retype(QWidget *form, const char *name, const QString &text) {
    auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setFocus();
    edit->selectAll();
    // Everything is selected by now, so one Backspace empties the field. It goes through the key
    // handling, so the edit reports it as a user's change, which `setText` would not do.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// For the steps that lead up to a refusal; the refused click itself is made by `FailedCheck` in
// the test. The widget is scrolled to first, and layouts run before the click so that it lands
// where the widget ended up. They run again after it, so that whatever the click opened is in
// place for the next step.
void click(QWidget *form, const char *name) {
    auto *w = form->findChild<QWidget *>(QString::fromLatin1(name));
    QVERIFY2(w, name);
    WindowInput::bringIntoView(w);
    letLayoutsRun();
    WindowInput::click(w);
    letLayoutsRun();
}

// Shared by all rows: the session signed in by `initTestCase` is the one that each form is given,
// and a change a row makes to it stays for the rows after.
ApiService &api() { return AppSession::api(); }
Session &session() { return AppSession::session(); }

// An event on sale with one plate, as the ticket desk opens it; checks made
// here refuse before anything is sent.
TicketEvent sellingEvent() {
    // Built by hand and not created on the server, which is enough for rows refused before
    // sending. The plate costs 2500 cents, 25.00, so counting one gives the desk something to
    // charge.
    TicketEvent event;
    event.id = 987654;
    event.name = QStringLiteral("Pollada");
    event.status = QStringLiteral("active");
    TicketEventProduct plate;
    plate.id = 987655;
    plate.name = QStringLiteral("Pollada");
    plate.price = Cents(2500);
    event.products = {plate};
    return event;
}

// The computer's location switched off: "Use my location" is refused.
class LocationOff : public DeviceLocation {
public:
    void currentPosition(QObject *context, Done done) override {
        // The context may be destroyed before the answer comes, and the guard then turns null and
        // `done` is not called.
        QPointer<QObject> guard(context);
        // Answers on a later turn of the event loop, not inside the call, so the form sees the
        // refusal arrive as a real lookup's would, after the click has been handled.
        QTimer::singleShot(0, [guard, done] {
            if (guard)
                done(Result{std::nullopt, Failure::ServicesOff});
        });
    }
};

// A picture with no barcode in it, as the user may pick one.
QString blankPicture() {
    // Static, so the folder outlives this call and is removed when the program ends. The picture
    // is written on the first call, and later rows, in both languages, are given the same path.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blank.png"));
    if (!QFile::exists(path)) {
        QImage blank(320, 240, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so without the fill the picture could be noise
        // and differ between runs.
        blank.fill(Qt::white);
        blank.save(path);
    }
    return path;
}

// A new quote, of a service.
void openNewQuote(QWidget *base) {
    // Shared by the rows that spoil a quote in different ways. The empty braces are the callback
    // for the form's result, which a refused form has no use for.
    Navigator::of(base)->push(new BudgetBuilderScreen(api(), session(), std::nullopt, QStringLiteral("service")), base,
                              {});
}

// A quote named, with its service and one priced item: what its check asks.
void typeQuoteWithAnItem(QWidget *form) {
    // The ending 0 is the first item line. Rows add one fault on top of this, so the first refusal
    // is the fault they name and not a field left empty.
    type(form, "budgetName", QStringLiteral("Boda Rosa"));
    type(form, "serviceLabel", QStringLiteral("Serenata"));
    type(form, "itemLabel0", QStringLiteral("Saxo"));
    type(form, "itemPrice0", QStringLiteral("900"));
}

// The customer's details opened, and an e-mail that is no address typed there.
void typeQuoteWithABadEmail(QWidget *form) {
    // The rest of the quote is filled first, so that the e-mail is what gets refused. "rosa@"
    // stops at the sign, with no domain after it.
    typeQuoteWithAnItem(form);
    type(form, "customerName", QStringLiteral("Rosa"));
    click(form, "moreCustomerDetails");
    type(form, "customerEmail", QStringLiteral("rosa@"));
}

// The share sheet of a quote whose customer left neither a phone nor an e-mail.
void openShareOfAQuoteWithNoContact(QWidget *base) {
    // Only the id and the name are set, and the customer's contact is left at its default. The
    // link is passed in ready made, so the sheet has something to share and the missing contact is
    // what stops it.
    Budget quote;
    quote.id = 987654;
    quote.name = QStringLiteral("Boda Rosa");
    BudgetShareSheet::show(api(), base, quote, QStringLiteral("https://example.com/q/1"), base, {});
}

// "Who is buying?", its confirm button in the picture's language, as the
// counter passes it.
void openWhoIsBuying(QWidget *base) {
    // `tr2` is called when the sheet opens, by which time the test has set the row's language.
    SaleCustomerSheet::show(api(), session(), base, SaleConfirmText(tr2("Confirmar venta", "Confirm sale")), base, {});
}

// Two rows start here, one charging with nothing counted and one with a bad part payment.
void openSellTickets(QWidget *base) { TicketSellScreen::open(api(), base, sellingEvent(), base, {}); }

// Opened over a session that is already signed in, so the rows after these still have their
// account as long as the sign-in is refused.
void openSignIn(QWidget *base) { Navigator::of(base)->push(new LoginScreen(api(), session()), base, {}); }

// Built once, on the first call, and kept for the whole run: the data function stores indexes into
// it and the test holds a reference to one row. Text that depends on the language must be made
// inside the lambdas, as the rows with `tr2` do. Made while the list is built, it would keep the
// first language for both passes.
const QList<Row> &rows() {
    static const QList<Row> all{
        {"product editor, nothing typed",
         [](QWidget *base) { ProductEditor::open(api(), session(), base, std::nullopt, std::nullopt, base, {}); },
         [](QWidget *) {}, "saveProduct", "productNameField"},
        {"quote, a costs line without its cost", openNewQuote,
         [](QWidget *form) {
             // The quote is complete before a costs line gets its label. A label without a cost is
             // then the one thing to refuse, and the refusal falls on the cost, not on the label
             // typed.
             typeQuoteWithAnItem(form);
             type(form, "expenseLabel0", QStringLiteral("Movilidad"));
         },
         "saveQuote", "expenseCost0Field"},
        {"quote payment, a factura with a RUC one digit short",
         [](QWidget *base) {
             // The dialog opens with a RUC of 11 digits, and the next step types 10 over it. This
             // row names neither a field nor a check of its own, so the helper gets null for both.
             PaymentDialog::ask(base, QStringLiteral("S/100.00"), true, QStringLiteral("20123456789"),
                                session().today(), base, {});
         },
         [](QWidget *form) { type(form, "customerDoc", QStringLiteral("2012345678")); }, "paymentRegister", nullptr},
        {"debt, nothing typed", [](QWidget *base) { DebtFormSheet::show(api(), session(), base, {}, base, {}); },
         [](QWidget *) {}, "debtSave", "debtNameField"},
        {"customer, no name", [](QWidget *base) { CustomerEditor::edit(api(), session(), base, std::nullopt, base, {}); },
         [](QWidget *) {}, "customerSave", "customerNameField"},
        {"team member, nothing typed", [](QWidget *base) { AddMemberSheet::show(api(), base, base, {}); },
         [](QWidget *) {}, "createMember", "newMemberFirstNameField"},
        {"entry, no amount",
         [](QWidget *base) {
             Navigator::of(base)->push(new AddTransactionScreen(api(), session(), AddTransactionArgs{}), base, {});
         },
         [](QWidget *) {}, "saveButton", "amountInput"},
        {"market cart, delivery with no address",
         [](QWidget *base) {
             // Two waters at 350 cents make 7.00, and the stock of 10 covers them, so quantity is
             // no reason to refuse. `delivers` is set because the next step picks delivery, which
             // is what calls for an address.
             MarketplaceItem water;
             water.id = 1;
             water.name = QStringLiteral("Agua");
             water.price = Cents(350);
             water.stock = 10;
             MarketplaceCatalog shop;
             shop.name = QStringLiteral("Polos");
             shop.token = QStringLiteral("tok");
             shop.delivers = true;
             shop.items = {water};
             MarketplaceCartScreen::open(api(), session(), base, shop, {CartLine{water, std::nullopt, 2}}, base, {});
         },
         [](QWidget *form) { click(form, "cartDelivery"); }, "cartPlace", nullptr},
        {"invoice, nobody billed",
         [](QWidget *base) { Navigator::of(base)->push(new InvoiceFormScreen(api(), session()), base, {}); },
         loaded("invoiceIssue",
                [](QWidget *form) {
                    // The first line has its concept and its price of 500, which leaves the
                    // missing customer as the reason for the refusal.
                    type(form, "invoiceConcept_0", QStringLiteral("Catering"));
                    type(form, "invoicePrice_0", QStringLiteral("500"));
                }),
         "invoiceIssue", nullptr, snackShows},
        {"electronic receipts, a RUC whose check digit is wrong",
         [](QWidget *base) { Navigator::of(base)->push(new SunatScreen(api(), session()), base, {}); },
         loaded("sunatSave", [](QWidget *form) { retype(form, "sunatRuc", QStringLiteral("20601234567")); }),
         "sunatSave", "sunatRucField", snackShows},
        {"book settings, no name",
         [](QWidget *base) { Navigator::of(base)->push(new IssueToTrackSettingsScreen(api(), session()), base, {}); },
         loaded("saveButton", [](QWidget *form) { retype(form, "nameEdit", {}); }), "saveButton", "nameEditField"},
        {"edit entry, refused by the server",
         [](QWidget *base) {
             // An entry that was not created on the server. Its amount of 15.00 and its
             // description are filled in, so the form sends it, and the refusal comes back in the
             // answer and shows on the `saveError` line.
             Transaction gone;
             gone.id = 987654;
             gone.amount = Cents(1500);
             gone.description = QStringLiteral("Taxi");
             gone.occurredAt = QDateTime::currentDateTime();
             EditTransactionScreen::open(api(), base, gone, base, {});
         },
         [](QWidget *) {}, "saveButton", nullptr, lineShows("saveError")},
        {"ticket item, a price that is no amount",
         [](QWidget *base) {
             TicketEvent event;
             event.id = 987654;
             event.name = QStringLiteral("Pollada");
             TicketProductSheet::show(api(), base, event, std::nullopt, std::nullopt, base, {});
         },
         [](QWidget *form) {
             // The name is filled so that the price is the first field refused. "1.2.3" has two
             // decimal points and cannot be read as an amount.
             type(form, "productName", QStringLiteral("Pollo"));
             type(form, "productPrice", QStringLiteral("1.2.3"));
         },
         "productSave", "productPriceField"},
        {"ticket item, no name",
         [](QWidget *base) {
             // The counterpart of the row before: here the price, 12, is good and the name is
             // missing.
             TicketEvent event;
             event.id = 987654;
             event.name = QStringLiteral("Pollada");
             TicketProductSheet::show(api(), base, event, std::nullopt, std::nullopt, base, {});
         },
         [](QWidget *form) { type(form, "productPrice", QStringLiteral("12")); }, "productSave", "productNameField",
         fieldSays("productNameField")},
        {"new book, no name", [](QWidget *base) { CreateIssueToTrackDialog::show(api(), base, base, {}); },
         [](QWidget *) {}, "createSave", "bookNameField", fieldSays("bookNameField")},
        {"event, nothing typed",
         [](QWidget *base) {
             Navigator::of(base)->push(new TicketEventPage(api(), session(), std::nullopt, false), base, {});
         },
         [](QWidget *) {}, "eventSave", "eventNameField"},
        {"debt payment, an amount that is no number",
         [](QWidget *base) {
             Debt debt;
             debt.id = 987654;
             debt.partyName = QStringLiteral("Rosa");
             // All three sums are 10000 cents, 100.00, so the debt is wholly unpaid and there is
             // something to pay.
             debt.amount = debt.outstanding = debt.totalDue = Cents(10000);
             debt.issuedAt = QDateTime::currentDateTime();
             DebtDetailSheet::show(api(), session(), base, debt, base, {});
         },
         [](QWidget *form) { type(form, "debtPayAmount", QStringLiteral("abc")); }, "debtPay", nullptr, snackShows},
        {"more time, a day count past a year", [](QWidget *base) { GiveTimeSheet::ask(base, std::nullopt, base, {}); },
         [](QWidget *form) { type(form, "giveTimeDays", QStringLiteral("366")); }, "giveTimeGo", "giveTimeDaysField",
         fieldSays("giveTimeDaysField")},
        {"inbox invoice, no amount",
         [](QWidget *base) {
             // Sender and subject are set and the amount is left unset, so the sheet opens with
             // nothing to put in it.
             InboxDocument mail;
             mail.id = 987654;
             mail.sender = QStringLiteral("facturas@luz.pe");
             mail.subject = QStringLiteral("Recibo de luz");
             InboxAcceptSheet::show(base, mail, QStringLiteral("PEN"), base, {});
         },
         [](QWidget *) {}, "inboxRecord", "inboxAmountField"},
        {"sale, no buyer named", openWhoIsBuying, [](QWidget *) {}, "saleCustomerConfirm", "saleCustomerNameField"},
        {"sale, a factura whose RUC was cut short", openWhoIsBuying,
         [](QWidget *form) {
             // Factura is chosen once the RUC is whole; it stays chosen when a digit goes.
             type(form, "saleCustomerName", QStringLiteral("Rosa Quispe"));
             type(form, "saleCustomerRuc", QStringLiteral("20123456789"));
             click(form, "saleDocFactura");
             // `type` replaces the whole text, so the field goes from eleven digits through one
             // and ends at ten, with factura still chosen.
             type(form, "saleCustomerRuc", QStringLiteral("2012345678"));
         },
         "saleCustomerConfirm", nullptr, snackShows},
        {"colours and sizes, refused by the server",
         [](QWidget *base) {
             // Not created on the server, like the entry above. With nothing changed in the form,
             // the refusal comes from the server's answer, on the `variantsError` line.
             Product gone;
             gone.id = 987654;
             gone.name = QStringLiteral("Polo");
             ProductVariantsScreen::open(api(), base, gone, base, {});
         },
         [](QWidget *) {}, "variantsSave", nullptr, lineShows("variantsError")},
        {"colours and sizes, a row's price that is no amount",
         [](QWidget *base) {
             Product shirt;
             shirt.id = 987654;
             shirt.name = QStringLiteral("Polo");
             ProductVariantsScreen::open(api(), base, shirt, base, {});
         },
         [](QWidget *form) {
             // A price can be set once there is a row to carry it, so a colour is added first,
             // through a prompt that opens as a route of its own.
             click(form, "addColour");
             QWidget *prompt = Navigator::of(form)->topRoute();
             type(prompt, "promptField", QStringLiteral("Rojo"));
             click(prompt, "promptConfirm");
             // The prompt closes in its own time. Without this wait the next click would be aimed
             // at a form still covered by it.
             QTRY_COMPARE(Navigator::of(form)->topRoute(), form);
             letLayoutsRun();
             click(form, "variantPrice");
             // This second prompt is left open on purpose: it is on top when the test looks for
             // `promptConfirm`, so the prompt becomes the form under check, not the variants
             // screen.
             type(Navigator::of(form)->topRoute(), "promptField", QStringLiteral("1.2.3"));
         },
         "promptConfirm", "promptFieldField"},
        {"ticket buyer's payment, nothing typed",
         [](QWidget *base) { AskAmountDialog::ask(base, Cents(5000), QStringLiteral("PEN"), base, {}); },
         [](QWidget *form) { retype(form, "amountPaid", {}); }, "amountRecord", "amountPaidField"},
        {"assistant's catalogue, prices that are no amount",
         [](QWidget *base) {
             // The pointer is kept because the later steps act on the screen itself, not on what
             // the navigator shows.
             auto *ai = new CatalogueAiScreen(api(), session());
             Navigator::of(base)->push(ai, base, {});
             letLayoutsRun();
             ai->findChild<QLineEdit *>(QStringLiteral("businessType"))->setText(QStringLiteral("ferretería"));
             click(ai, "count25");
             // The spy has to exist before the click, or a stream that ends during the click would
             // go unseen.
             QSignalSpy ended(ai, &CatalogueAiScreen::streamEnded);
             click(ai, "propose");
             // If the end has already been counted, waiting for another would run out the ten
             // seconds, so the count is asked first and the wait is for the case where it has not
             // come.
             QVERIFY(ended.count() == 1 || ended.wait(10000));
             // Opens the prices of the first proposed product. That form is on top when `open`
             // returns, so it is the one the next step types into.
             ai->editPrices(0);
         },
         [](QWidget *form) {
             // Both prices are bad, so the row also holds the order of refusal: the cost is the
             // field that comes first.
             type(form, "priceCost", QStringLiteral("1.2.3"));
             type(form, "priceSale", QStringLiteral("4..5"));
         },
         "priceConfirm", "priceCostField"},
        {"member, no names",
         [](QWidget *base) {
             EditMemberArgs args;
             args.title = QStringLiteral("Rosa");
             args.email = QStringLiteral("rosa@example.com");
             // Answers with success at once, so this callback cannot be the source of a refusal.
             // It has to come from the dialog's own check of the names, which the arguments leave
             // out.
             args.save = [](const MemberEditValues &, QObject *, Callback<void> done) { done(Result<void>()); };
             EditMemberDialog::show(api(), base, args, base, {});
         },
         [](QWidget *) {}, "memberSave", "memberFirstNameField"},
        {"sign-in, a short password", openSignIn,
         [](QWidget *form) {
             // The address is well formed, so the three-letter password is the field refused.
             type(form, "loginEmail", QStringLiteral("rosa@example.com"));
             type(form, "loginPassword", QStringLiteral("abc"));
         },
         "loginSubmit", "loginPasswordField"},
        {"sign-up, nothing typed", openSignIn, [](QWidget *form) { click(form, "modeSignUp"); }, "loginSubmit",
         "signUpIssueToTrackNameField"},
        {"sign-in, a wrong password", openSignIn,
         [](QWidget *form) {
             // Both fields pass the form's own check this time: the password has ten characters,
             // against three in the short one. The refusal is the server's, and it shows on a line
             // of the form, not under a field.
             type(form, "loginEmail", QStringLiteral("nadie@example.com"));
             type(form, "loginPassword", QStringLiteral("secreto123"));
         },
         "loginSubmit", nullptr, lineShows("loginError")},
        {"sell tickets, nothing counted", openSellTickets, [](QWidget *) {}, "sellCharge", nullptr,
         lineShows("sellError")},
        {"sell tickets, a part payment that is no amount", openSellTickets,
         [](QWidget *form) {
             // One plate is counted first, 25.00 to pay, or the desk would refuse for nothing
             // counted as in the row before. Paid in full is then switched, so that a part payment
             // can be typed.
             click(form, "platePlus");
             click(form, "sellPaidInFull");
             type(form, "sellPaid", QStringLiteral("1.2.3"));
         },
         "sellCharge", "sellPaidField"},
        {"hand tickets to a seller, nothing counted",
         [](QWidget *base) { TicketAssignScreen::open(api(), base, sellingEvent(), base, {}); }, [](QWidget *) {},
         "assignHandOver", nullptr, lineShows("assignError")},
        {"send tickets by e-mail, no address", [](QWidget *base) { AskEmailDialog::ask(base, base, {}); },
         [](QWidget *) {}, "emailSend", "emailToField"},
        {"assistant's draft, nothing written",
         [](QWidget *base) {
             AiDraftSheet::showErased(
                 api(), base,
                 [](const QString &, const std::optional<QString> &, QObject *, auto) { return CallHandle(); },
                 tr2("ej. Cena de aniversario", "e.g. Anniversary dinner"),
                 tr2("Crearlo con la IA", "Draft it with AI"), base, false, {});
         },
         [](QWidget *) {}, "aiDraftGo", nullptr, lineShows("aiDraftError")},
        {"assistant's catalogue, no business named",
         [](QWidget *base) { Navigator::of(base)->push(new CatalogueAiScreen(api(), session()), base, {}); },
         [](QWidget *form) { retype(form, "businessType", {}); }, "propose", nullptr, lineShows("formError")},
        {"quote, an e-mail that is no address", openNewQuote, typeQuoteWithABadEmail, "saveQuote", "customerEmailField"},
        // Save opens the group again, to show why: what is in view holds while it opens.
        {"quote, the customer's details closed over an e-mail that is no address", openNewQuote,
         [](QWidget *form) {
             // The shared step leaves the details open, and this second click on the same button
             // closes them with the bad e-mail still inside.
             typeQuoteWithABadEmail(form);
             click(form, "moreCustomerDetails");
         },
         "saveQuote", "customerEmailField"},
        {"customer, an e-mail that is no address",
         [](QWidget *base) { CustomerEditor::edit(api(), session(), base, std::nullopt, base, {}); },
         [](QWidget *form) {
             // The name is filled, so the e-mail is the first field refused and not the name, as
             // in the row with nothing typed.
             type(form, "customerName", QStringLiteral("Rosa Quispe"));
             type(form, "customerEmail", QStringLiteral("rosa@"));
         },
         "customerSave", "customerEmailField"},
        {"quote's share, WhatsApp with no phone", openShareOfAQuoteWithNoContact, [](QWidget *) {},
         "budgetShareWhatsApp", nullptr, snackShows},
        {"quote's share, e-mail with no address", openShareOfAQuoteWithNoContact, [](QWidget *) {}, "budgetShareEmail",
         nullptr, snackShows},
        {"electronic receipts, issuing turned on before it is set up",
         [](QWidget *base) { Navigator::of(base)->push(new SunatScreen(api(), session()), base, {}); },
         loaded("sunatIssuing"), "sunatIssuing", nullptr, snackShows},
        {"barcode, too few digits typed",
         [](QWidget *base) { Navigator::of(base)->push(new BarcodeScannerScreen, base, {}); },
         [](QWidget *form) { type(form, "scanTyped", QStringLiteral("123")); }, "scanUseCode", "scanTypedField"},
        {"barcode, a picture with no code",
         [](QWidget *base) { Navigator::of(base)->push(new BarcodeScannerScreen, base, {}); }, [](QWidget *) {},
         "scanOpenPicture", nullptr, lineShows("scanPictureError")},
        {"event, the location switched off",
         [](QWidget *base) {
             // The refusal comes from `LocationOff`, set as the shared location in `initTestCase`,
             // and so arrives after the click has returned. The row names no field and no check of
             // its own.
             Navigator::of(base)->push(new TicketEventPage(api(), session(), std::nullopt, false), base, {});
         },
         [](QWidget *) {}, "useMyLocation", nullptr},
        {"book settings, the location switched off",
         [](QWidget *base) { Navigator::of(base)->push(new IssueToTrackSettingsScreen(api(), session()), base, {}); },
         loaded("locationButton"), "locationButton", nullptr, snackShows},
        {"delete the book, a code too short",
         [](QWidget *base) { IssueToTrackDeleteSheet::show(api(), base, QStringLiteral("Eventos Rosa"), base, {}); },
         [](QWidget *form) {
             // The name typed has to match the one the sheet was opened with before a code can be
             // asked for.
             type(form, "deleteBookConfirmName", QStringLiteral("Eventos Rosa"));
             click(form, "deleteBookSendCode");
             auto *sheet = qobject_cast<IssueToTrackDeleteSheet *>(form);
             // The code is asked of the server, so the step changes only when the answer comes.
             // The cast gives null if another route was on top, and the check then fails without
             // reading a step from it.
             QTRY_VERIFY_WITH_TIMEOUT(sheet && sheet->step() == IssueToTrackDeleteSheet::Step::Code, 10000);
             letLayoutsRun();
             // Three digits, typed once the code step is laid out. The book itself stays, so the
             // rows after this one, and the second language, still have it.
             type(form, "deleteBookCode", QStringLiteral("123"));
         },
         "deleteBookConfirm", nullptr, lineShows("deleteBookError")},
    };
    return all;
}

} // namespace

class FormChecksTest : public QObject {
    Q_OBJECT

private:
    // Created in `initTestCase` and released in `cleanupTestCase`, not left to the destructor, so
    // that it stops after the session has logged out.
    std::unique_ptr<ServerFixture> m_server;
    // Lent by address to `DeviceLocation`, so it must live as long as it is set there. As a member
    // it lasts for all rows, and the cleanup withdraws it before the object goes.
    LocationOff m_locationOff;

private slots:
    void initTestCase() {
        // Comes before anything else touches the session, so that the run works on its own state.
        // The server has to be running before the sign-in, which fills `account` with the token
        // used below. A check that fails here makes Qt Test skip the rows.
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(*m_server, account, QStringLiteral("Eventos Rosa")));
        // A second book, so the first may be asked for its deletion code.
        QCOMPARE(m_server->call("POST", QStringLiteral("/api/issues-to-track"), {{"name", "Taller"}}, account.token).status,
                 201);
        // Both replacements are global and are read when a form asks for a position or a picture,
        // so one setting serves all rows. The chooser returns a path at once, where a real file
        // dialog would wait for a user.
        DeviceLocation::setShared(&m_locationOff);
        BarcodeScannerScreen::setPictureChooser([](QWidget *) { return blankPicture(); });
    }

    // A refused click is refused, and moves nothing under the pointer but
    // the scroll that brings its first refusal into view.
    void failedCheckMovesOnlyTheView_data() {
        // The row travels as an index, so `Row` needs no registration with Qt's type system.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("language");
        // The language is the outer loop: all forms in Spanish, then all in English. The session's
        // language is then changed on the server where the pass changes, not between every two
        // rows.
        for (const char *language : {"es", "en"})
            for (int i = 0; i < rows().size(); ++i)
                QTest::addRow("%s, %s", rows()[i].name, language) << i << QString::fromLatin1(language);
    }
    void failedCheckMovesOnlyTheView() {
        QFETCH(int, row);
        QFETCH(QString, language);
        // Set before the form is built, since its texts are made as it opens.
        LocaleController::instance().setCode(language);
        // The session speaks it too, as a change in the profile makes it: the
        // stand-in's refusals come in the user's language.
        if (session().locale() != language) {
            // Set only by an answer that is a success, so a refused change runs into the timeout
            // and fails the row. Declared before the context and the call handle, it outlives
            // both, which matters as the callback writes to it by reference.
            bool told = false;
            QObject ctx;
            const CallHandle call =
                api().account().updateLocale(language, &ctx, [&told](Result<void> r) { told = r.ok(); });
            QTRY_VERIFY_WITH_TIMEOUT(told, 10000);
        }
        const Row &r = rows()[row];
        // A new window for each row, destroyed at its end with the forms in it, so no scroll
        // position, typed text or snack bar carries over to the next.
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        window.show(base);
        r.open(base);
        QWidget *form = window.navigator()->topRoute();
        // Tells a form that did not open from one whose button is missing: with the page still on
        // top, there is nothing to check.
        QVERIFY(form && form != base);
        letLayoutsRun();
        r.fail(form);
        letLayoutsRun();
        // What it asked may have opened over it: the form checked is the one on top.
        form = window.navigator()->topRoute();
        // Looked up after `fail`, which may have rebuilt the form or covered it with another.
        auto *button = form->findChild<QWidget *>(QString::fromLatin1(r.button));
        QVERIFY2(button, r.button);
        // Null when the row names no field. A name that is given but not found is an error in the
        // row and fails it, so it cannot pass for a row without a field.
        QWidget *failing = r.firstFailing ? form->findChild<QWidget *>(QString::fromLatin1(r.firstFailing)) : nullptr;
        QVERIFY2(!r.firstFailing || failing, r.firstFailing);
        // The refused click happens in here. The row's question is bound to the form now on top,
        // so the helper can ask it without knowing the row. Anything in the list returned fails
        // the row, and the entries become its message.
        const QStringList moved = FailedCheck::clickAndSeeWhatMoved(
            button, failing, r.refused ? std::function<bool()>([&r, form] { return r.refused(form); }) : nullptr);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
        // A refusal said in a snack bar leaves the button it answers clear,
        // for the click after the mend.
        if (FailedCheck::inView(button))
            for (Toast *t : form->window()->findChildren<Toast *>())
                QVERIFY2(!t->isVisible() || !WindowInput::placeOf(t).intersects(WindowInput::placeOf(button)),
                         qPrintable(t->message()));
        // The check failed: the form is still there, pictured as it shows the refusal.
        QCOMPARE(window.navigator()->topRoute(), form);
        // Named by its row, so a picture tells which form it shows.
        QString slug = QString::fromLatin1(r.name).toLower();
        // Lower case comes first, since the pattern turns whatever is not a to z or a digit into
        // an underscore. "sign-in, a short password" gives sign_in_a_short_password, and its
        // Spanish picture is form_check_sign_in_a_short_password_es.
        slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
        Gallery::verify(window.save(QStringLiteral("form_check_%1_%2").arg(slug).arg(language)));
    }

    void cleanupTestCase() {
        // The replacements are taken back while the member and the function behind them still
        // exist. The logout comes before the reset, so the server is still there if the session
        // has something to tell it.
        DeviceLocation::setShared(nullptr);
        BarcodeScannerScreen::setPictureChooser({});
        AppSession::session().logout();
        m_server.reset();
    }
};

// Supplies the `main` with the application object that widgets need. The moc file is included
// below it because the test class, with its `Q_OBJECT`, is declared in this source file and not in
// a header.
QTEST_MAIN(FormChecksTest)
#include "tst_form_checks.moc"
