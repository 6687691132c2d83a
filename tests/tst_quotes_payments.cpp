// A quote's payments: the payments sheet and the payment dialog, with the
// book's day; the plan panel's sum rule, its plans and due dates, saving a
// split as a rule, the builder carrying the plan, the saved rules screen and
// its sheet. The plan tests work in books of their own.

#include "api/quotes_api.h"
#include "l10n/date_text.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/edit_payment_term_sheet.h"
#include "screens/quotes/payment_plan.h"
#include "screens/quotes/payment_terms_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "support/failed_check.h"
#include "support/money_literal.h"
#include "support/plan_sum_cases.h"
#include "support/quote_fixture.h"
#include "support/read_record.h"
#include "ui/date_picker_dialog.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/field_button.h"
#include "ui/kit/text_field.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace QuoteFixture;

namespace {

// The payments sheet over a blank page; result records what it closed with.
struct SheetHost {
    Gallery::Window window;
    QWidget *base = new QWidget;
    QuotePaymentsSheet *sheet = nullptr;
    // Two levels of optional tell three endings apart. The outer one is empty until the sheet
    // calls back, the inner one is empty when the sheet closed with no payment, and a full inner
    // one holds the quote handed back.
    std::optional<std::optional<Budget>> result;

    // The sheet is fetched back as the navigator's top route, and the cast leaves it null if
    // something else is on top, so a test should check it before use. The callback writes through
    // this, so the host has to stay where it was built while the sheet is open.
    explicit SheetHost(const Budget &budget, QSize size = Gallery::kPhone) : window(size) {
        window.show(base);
        QuotePaymentsSheet::show(AppSession::api(), AppSession::session(), base, budget, base,
                                 [this](std::optional<Budget> b) { result = b; });
        sheet = qobject_cast<QuotePaymentsSheet *>(window.navigator()->topRoute());
        letLayoutsRun();
    }
    // Goes through the sheet's own pay() instead of a button, which lets a test ask for a position
    // directly. The answer is null when pay() opened no payment dialog. Positions count from 0, so
    // openDialog(1) is the second instalment.
    PaymentDialog *openDialog(qint64 position) {
        sheet->pay(position);
        letLayoutsRun();
        return qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
    }
};

// Replaces a field's text with real key presses, so the code behind the field reacts as it would
// to a user. A missing field marks the test failed, but QVERIFY2 returns from this helper alone
// and the caller carries on.
void typeInto(QWidget *root, const QString &name, const QString &value) {
    auto *e = root->findChild<QLineEdit *>(name);
    QVERIFY2(e, qPrintable(name));
    e->setFocus();
    e->selectAll();
    // Deletes the selected text before typing. Without it an empty value would send no keys at all
    // and leave the old text in place.
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!value.isEmpty())
        QTest::keyClicks(e, value);
}

// Sets the percent and the note and leaves the rest of the instalment at its defaults. Tests use
// it both to feed the panel and as the expected value.
PaymentInstalment share(double percent, const std::optional<QString> &note = std::nullopt) {
    PaymentInstalment p;
    p.percent = percent;
    p.note = note;
    return p;
}

// Builds the body for creating a rule from percent and note pairs. An empty note leaves its key
// out, so a pair such as {40, {}} becomes an object holding just the percent.
QJsonObject ruleBody(const QString &label, const QList<std::pair<double, QString>> &shares) {
    QJsonArray list;
    for (const auto &[percent, note] : shares) {
        QJsonObject o{{QStringLiteral("percent"), percent}};
        if (!note.isEmpty())
            o.insert(QStringLiteral("note"), note);
        list.append(o);
    }
    return {{QStringLiteral("label"), label}, {QStringLiteral("instalments"), list}};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around
// each. The tests that add rules through newRule call freshBook first, because they check exact
// numbers of rules and would be upset by those of another test.
class QuotesPaymentsTest : public QObject, public QuoteBook {
    Q_OBJECT

    qint64 newRule(const QJsonObject &body) {
        // Posts straight to the server as the owner, past the panel and the screens, so a test can
        // have rules in place that the widgets did not create. toInteger gives 0 when the answer
        // carries no id.
        return m_server->call("POST", QStringLiteral("/api/payment-terms"), body, m_owner.token, m_book)
            .json.value(QStringLiteral("id"))
            .toInteger();
    }

    // Members are destroyed from last to first, so the spy goes before the window that holds the
    // panel. The QPointer turns null by itself when the panel is deleted. The spy sits on the heap
    // because the struct is returned by value and a QSignalSpy can be neither copied nor moved.
    struct Hosted {
        std::unique_ptr<Gallery::Window> window;
        QPointer<BudgetPaymentPanel> panel;
        std::unique_ptr<QSignalSpy> spy;
    };
    // The panel on a page of its own, as the builder will host it, with its rules loaded.
    Hosted host(const std::optional<QString> &label, const QList<PaymentInstalment> &shares, Cents total = 1000_money) {
        Hosted h{std::make_unique<Gallery::Window>(), nullptr, nullptr};
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        h.panel = new BudgetPaymentPanel(api(), label, shares, page);
        // The total is set before the spy on changed exists, so nothing this call may report ends
        // up in the counts that tests read.
        h.panel->setTotal(total, QStringLiteral("PEN"));
        column->addWidget(h.panel);
        column->addStretch();
        // Attached before the page is shown and the rules arrive. A count of 0 after host()
        // therefore shows that loading the saved rules does not itself report a change to the
        // plan.
        h.spy = std::make_unique<QSignalSpy>(h.panel.data(), &BudgetPaymentPanel::changed);
        // A spy records just the signals sent after it is made, so it has to exist before the page
        // is shown, or the loaded signal could be missed.
        QSignalSpy loaded(h.panel.data(), &BudgetPaymentPanel::savedTermsLoaded);
        h.window->show(page);
        // QVERIFY expands to a plain return, which does not compile in a function that returns a
        // value. The lambda returns void and takes that return. On a timeout the failure is
        // recorded and h is still handed back.
        [&] { QVERIFY(loaded.wait(10000)); }();
        return h;
    }
    // Joins the texts of the visible chosen chips with a bar. Two chips chosen at once would read
    // like "50-50|Custom" and fail a comparison with one name, and an empty string means that no
    // chip is chosen.
    static QString chosenChips(BudgetPaymentPanel *panel) {
        QStringList out;
        for (Pill *p : panel->findChildren<Pill *>())
            if (p->isVisible() && p->isChosen())
                out << p->text();
        return out.join(QLatin1Char('|'));
    }
    // Reduces each share to its calendar day, dropping the time of dueDate, and keeps an empty
    // entry for a share without a date, so that positions can be compared as well as days.
    static QList<std::optional<QDate>> dueDates(const QList<PaymentInstalment> &shares) {
        QList<std::optional<QDate>> out;
        for (const PaymentInstalment &s : shares)
            out << (s.dueDate ? std::optional<QDate>(s.dueDate->date()) : std::nullopt);
        return out;
    }
    // Picks day for share index through its date button and the day picker.
    static void pickDay(Gallery::Window &window, BudgetPaymentPanel *panel, int index, const QDate &day) {
        // The index counts the date buttons that are visible now, in the order they are found. The
        // list is read afresh on each call because choosing a plan or adding a share changes which
        // rows there are.
        const QList<FieldButton *> buttons = visibleChildren<FieldButton>(panel, QStringLiteral("planDate"));
        QVERIFY(index < buttons.size());
        QTest::mouseClick(buttons[index], Qt::LeftButton);
        auto *dialog = qobject_cast<DatePickerDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        // The day is set on the calendar directly instead of clicking a cell, so the test does not
        // depend on which month is shown. The OK button then confirms it the way a user would.
        dialog->calendar()->setSelectedDate(day);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("dayPickerOk")), Qt::LeftButton);
        // Waits until the picker has left the top of the navigator, so the caller reads the panel
        // after the day was handed over. The dialog pointer is just compared here, never followed,
        // since the dialog may already be gone.
        QTRY_VERIFY(window.navigator()->topRoute() != dialog);
    }


private slots:
    void initTestCase() {
        startOwner();
        freshBook(QStringLiteral("Planes"));
    }
    void cleanupTestCase() { stopOwner(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // Three instalments with the first paid: a check mark, its day and how;
    // the others their numbers and each a Register payment button.
    void paymentsSheetRows() {
        // instalments(3, 1) gives three instalments with the first one paid. That is why the
        // totals are 100 collected and 200 outstanding, and why row 0 is checked for the paid mark
        // and rows 1 and 2 for the button.
        const Budget b = budgetOf(listedQuote(7, {{"status", "posted"}, {"onBooks", true}, {"paidTotal", 100},
                                                {"outstanding", 200}, {"instalments", instalments(3, 1)}}));
        SheetHost host(b);
        QVERIFY(host.sheet);
        QWidget *first = host.sheet->findChild<QWidget *>(QStringLiteral("instalment0"));
        QVERIFY(first->findChild<QWidget *>(QStringLiteral("instalmentPaidMark")));
        QVERIFY(!first->findChild<QWidget *>(QStringLiteral("instalmentPay")));
        const QString subtitle = first->findChild<ElidedText *>(QStringLiteral("instalmentSubtitle"))->text();
        // The expected day is formatted from the budget's own paidAt with the same DateText call,
        // so the check holds whatever day the fixture puts there.
        QCOMPARE(subtitle, QStringLiteral("Paid %1 · Yape").arg(DateText::date(*b.instalments[0].paidAt)));
        // Row names count from 0 while titles count from 1, so the row instalment1 reads
        // "Instalment 2" and instalment2 reads "Instalment 3".
        for (int i : {1, 2}) {
            QWidget *row = host.sheet->findChild<QWidget *>(QStringLiteral("instalment%1").arg(i));
            QVERIFY(row->findChild<QWidget *>(QStringLiteral("instalmentNumber")));
            QVERIFY(row->findChild<QWidget *>(QStringLiteral("instalmentPay")));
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
            // The inner block destroys the first window before the second is built, so the two
            // hosts are never open together.
            SheetHost host(budgetOf(listedQuote(7, {{"status", "cancelled"}, {"instalments", instalments(2, 0)}})));
            QVERIFY(host.sheet->findChild<QWidget *>(QStringLiteral("paymentsCancelled")));
            QVERIFY(!host.sheet->findChild<QWidget *>(QStringLiteral("instalmentPay")));
            // Calls pay() although no button leads to it here. The sheet must still be the top
            // route afterwards, which shows that pay() itself refuses a cancelled quote and does
            // not rely on the missing buttons.
            host.sheet->pay(0);
            letLayoutsRun();
            QCOMPARE(host.window.navigator()->topRoute(), host.sheet);
        }
        SheetHost host(budgetOf(listedQuote(7, {{"status", "abandoned"}, {"instalments", instalments(2, 0)}})));
        QVERIFY(host.sheet->findChild<QWidget *>(QStringLiteral("paymentsAbandoned")));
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
        QTest::newRow("no receipt, nothing typed") << false << "" << "" << QStringList{} << ""
                                                   << QJsonObject{{"paidAt", today}};
        // The word is typed in lower case and sent as "Transfer", so the expected body also pins
        // that the first letter is raised.
        QTest::newRow("no receipt, how typed") << false << "" << "" << QStringList{"paid:transfer"} << ""
                                               << QJsonObject{{"paidAt", today}, {"paidWith", "Transfer"}};
        // A document of 11 digits makes the dialog open on type 01, the factura, while the rows
        // without a document open on 03, the boleta. No step chooses a treatment, so affectation
        // 10 is what the dialog starts with.
        QTest::newRow("ruc opens on factura")
            << true << "20123456789" << "01" << QStringList{} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "01"}, {"affectation", "10"}, {"customerDoc", "20123456789"}};
        // Cutting the number to 10 digits makes Register refuse while the type stays 01. Choosing
        // boleta then clears the error, and the last Register sends type 03 with the same 10
        // digits. Boleta has to be the last step, because the factura button is disabled once
        // boleta is chosen with such a number.
        QTest::newRow("shortened ruc refused, then boleta")
            << true << "20123456789" << "01" << QStringList{"doc:2012345678", "register", "factura", "boleta"}
            << "" << QJsonObject{{"paidAt", today}, {"documentType", "03"}, {"affectation", "10"}, {"customerDoc", "2012345678"}};
        // The digits are counted without the dashes: 2 + 6 + 3 makes 11, so a factura is accepted.
        // The blanks around the text are dropped, but the dashes go to the server as they were
        // typed.
        QTest::newRow("dashes sent as typed")
            << true << "" << "03" << QStringList{"doc: 20-123456-789 ", "factura", "exempt"} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "01"}, {"affectation", "20"}, {"customerDoc", "20-123456-789"}};
        // With nothing typed the customerDoc key is absent from the body, not sent as an empty
        // string. The whole object is compared, so an extra key would fail the row.
        QTest::newRow("empty document sends none")
            << true << "" << "03" << QStringList{} << ""
            << QJsonObject{{"paidAt", today}, {"documentType", "03"}, {"affectation", "10"}};
    }
    // Runs one row in two halves. The dialog is driven by the row's steps until it hands back an
    // answer, and that answer is then sent through the real client to a scripted server, so the
    // comparison is on the JSON body and not on the dialog's fields.
    void paymentDialog() {
        QFETCH(bool, receipt);
        QFETCH(QString, document);
        QFETCH(QString, openType);
        QFETCH(QStringList, steps);
        QFETCH(QJsonObject, sent);
        ScriptedList scripted;
        QJsonObject paid = listedQuote(7, {{"status", "posted"}, {"instalments", instalments(2, 1)}});
        // The path fixes quote 7 and position 1, and the payInstalment call further down has to
        // use the same two numbers to meet this reply.
        scripted.script.on("POST", "/api/budgets/7/instalments/1/pay",
                           ScriptServer::reply(200, compact({{"budget", paid}})));
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        std::optional<InstalmentPayment> answer;
        // Kept apart from answer, because the callback may also deliver an empty optional. Waiting
        // on done proves that the dialog called back, and the check on answer after it proves that
        // it called back with a payment.
        bool done = false;
        PaymentDialog::ask(base, QStringLiteral("S/100.00"), receipt,
                           document.isEmpty() ? std::nullopt : std::optional<QString>(document),
                           AppSession::session().today(), base, [&](std::optional<InstalmentPayment> a) {
                               answer = a;
                               done = true;
                           });
        auto *dialog = qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        // Without receipts the factura button must not exist at all. The bool on the left is
        // whether the button was found, so one comparison covers both kinds of book.
        QCOMPARE(bool(dialog->findChild<QWidget *>(QStringLiteral("receiptFactura"))), receipt);
        if (receipt)
            QCOMPARE(dialog->type(), openType);
        for (const QString &step : steps) {
            if (step.startsWith(u"paid:"))
                typeInto(dialog, QStringLiteral("paidWith"), step.mid(5));
            else if (step.startsWith(u"doc:"))
                typeInto(dialog, QStringLiteral("customerDoc"), step.mid(4));
            else if (step == u"register") {
                // This step is the press that must be refused, so the error and the unchanged type
                // are checked here. The press that must succeed comes once, after the loop, for
                // each row.
                click(dialog, QStringLiteral("paymentRegister"));
                QCOMPARE(dialog->error(), QStringLiteral("A factura needs the customer's RUC: 11 digits."));
                QCOMPARE(dialog->type(), QStringLiteral("01"));
            } else if (step == u"factura")
                click(dialog, QStringLiteral("receiptFactura"));
            else if (step == u"boleta") {
                click(dialog, QStringLiteral("receiptBoleta"));
                QCOMPARE(dialog->error(), QString());
                // After the switch to boleta the factura button is disabled, since the shortened
                // number cannot support one. The error left by the refused press must be gone too,
                // as it no longer applies.
                QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("receiptFactura"))->isEnabled());
            } else if (step == u"exempt")
                click(dialog, QStringLiteral("affectation20"));
        }
        click(dialog, QStringLiteral("paymentRegister"));
        QTRY_VERIFY(done);
        QVERIFY(answer);
        // What the client sends for it.
        auto r = AppSession::await<InstalmentPaid>([&](QObject *ctx, Callback<InstalmentPaid> cb) {
            return ApiService::instance().quotes().payInstalment(7, 1, *answer, ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        // Reads the last body the scripted server received for the path. Both sides are JSON
        // objects, so the order of the keys does not matter, but a missing, extra or changed one
        // does.
        QCOMPARE(scripted.lastBody("POST", "/api/budgets/7/instalments/1/pay"), sent);
    }

    // A factura refused for a RUC one digit short says so in the line over the
    // buttons, in the room that line keeps: Cancel and Register stay where the
    // pointer is, and the dialog stays open.
    void refusedFacturaKeepsTheButtons() {
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        window.show(base);
        PaymentDialog::ask(base, QStringLiteral("S/100.00"), true, QStringLiteral("20123456789"),
                           AppSession::session().today(), base, [](std::optional<InstalmentPayment>) {});
        auto *dialog = qobject_cast<PaymentDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        // One digit is dropped from the 11 the dialog opened with. The dialog therefore still
        // stands on factura, and Register runs into the refusal.
        typeInto(dialog, QStringLiteral("customerDoc"), QStringLiteral("2012345678"));
        letLayoutsRun();
        QWidget *cancel = dialog->findChild<QWidget *>(QStringLiteral("paymentCancel"));
        // Cancel's place is taken before the press, so it can be compared with the place after it.
        // The helper's list has to be empty as well, and on a failure its entries are printed to
        // show what shifted.
        const QRect cancelAt = WindowInput::placeOf(cancel);
        const QStringList moved =
            FailedCheck::clickAndSeeWhatMoved(dialog->findChild<QWidget *>(QStringLiteral("paymentRegister")), nullptr);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
        QCOMPARE(dialog->error(), QStringLiteral("A factura needs the customer's RUC: 11 digits."));
        QCOMPARE(WindowInput::placeOf(cancel), cancelAt);
        QCOMPARE(window.navigator()->topRoute(), dialog);
    }

    // The payment's day is the book's: at 03:30 UTC on 11 March it is still
    // 10 March in Lima, wherever the computer is. The picker runs from
    // 1 January three years back to that day and offers no later one.
    void paymentDayBounds() {
        // Lima is five hours behind UTC, so 03:30 on 11 March is 22:30 on 10 March there. The
        // clock has to be fixed before the sheet is built, because the dialog takes its day and
        // its bounds from it.
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(3, 30), Qt::UTC));
        const QDate today(2026, 3, 10);
        SheetHost host(budgetOf(listedQuote(7, {{"status", "posted"}, {"instalments", instalments(2, 0)}})));
        PaymentDialog *dialog = host.openDialog(0);
        QVERIFY(dialog);
        QCOMPARE(dialog->date(), today);
        QCOMPARE(dialog->firstDay(), QDate(2023, 1, 1));
        QCOMPARE(dialog->lastDay(), today);
        dialog->setDate(today.addDays(1));
        QCOMPARE(dialog->date(), today);
        // A day outside the range is ignored, not moved to the nearest bound. With clamping, 31
        // December 2022 would give 1 January 2023, but the date stays on 10 March. The bound
        // itself is accepted, as the next step shows.
        dialog->setDate(QDate(2022, 12, 31));
        QCOMPARE(dialog->date(), today);
        dialog->setDate(QDate(2023, 1, 1));
        QCOMPARE(dialog->date(), QDate(2023, 1, 1));
        dialog->pickDate();
        auto *picker = qobject_cast<DatePickerDialog *>(host.window.navigator()->topRoute());
        QVERIFY(picker);
        // The calendar gets the same two bounds as the dialog, so a day that setDate would refuse
        // cannot be picked there in the first place.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2023, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), today);
    }

    // A registered payment, then Close or Escape, hands back the server's
    // quote; a sheet dismissed with no payment hands back nothing; a refusal
    // keeps the sheet as it was.
    void closeAndDismiss() {
        ScriptedList scripted;
        // This is the server's quote after the payment, with two of three instalments paid. Its
        // total of 200 differs from the 100 the sheet starts with, so the checks can tell whether
        // the sheet took over the server's answer or kept its own copy.
        QJsonObject after = listedQuote(7, {{"status", "posted"}, {"paidTotal", 200}, {"outstanding", 100},
                                          {"instalments", instalments(3, 2)}});
        scripted.script.on("POST", "/api/budgets/7/instalments/1/pay",
                           ScriptServer::reply(200, compact({{"budget", after}})));
        // Position 2 is answered with a refusal, so one host can go through a payment that works
        // and then one that does not.
        scripted.script.on("POST", "/api/budgets/7/instalments/2/pay",
                           ScriptServer::reply(400, R"({"error":"The day cannot be after today"})"));
        const Budget before = budgetOf(listedQuote(7, {{"status", "posted"}, {"paidTotal", 100}, {"outstanding", 200},
                                                     {"instalments", instalments(3, 1)}}));
        {
            SheetHost host(before);
            PaymentDialog *dialog = host.openDialog(1);
            QVERIFY(dialog);
            click(dialog, QStringLiteral("paymentRegister"));
            QTRY_COMPARE(host.window.toastText(), QStringLiteral("Payment registered"));
            QCOMPARE(host.sheet->budget().paidTotal, 200.0_money);
            // The first toast was awaited before this, so the sheet already holds the server's
            // quote, in which position 2 is the one instalment still unpaid.
            dialog = host.openDialog(2);
            click(dialog, QStringLiteral("paymentRegister"));
            QTRY_COMPARE(host.window.toastText(), QStringLiteral("The day cannot be after today"));
            // After a refusal the sheet has to be usable again, with the total still at the 200 of
            // the last accepted payment. The toast shows the server's own message.
            QVERIFY(!host.sheet->isBusy());
            QCOMPARE(host.sheet->budget().paidTotal, 200.0_money);
            click(host.sheet, QStringLiteral("paymentsClose"));
            QTRY_VERIFY(host.result.has_value());
            QVERIFY(host.result->has_value());
            QCOMPARE((*host.result)->paidTotal, 200.0);
        }
        {
            SheetHost host(before);
            click(host.openDialog(1), QStringLiteral("paymentRegister"));
            QTRY_COMPARE(host.window.toastText(), QStringLiteral("Payment registered"));
            // Escape is also the way to dismiss the sheet without paying. Once a payment has been
            // registered it must still hand back the new quote, or the page below would go on
            // showing the old totals.
            QTest::keyClick(host.sheet, Qt::Key_Escape);
            QTRY_VERIFY(host.result.has_value());
            QVERIFY(host.result->has_value());
            QCOMPARE((*host.result)->paidTotal, 200.0);
        }
        SheetHost host(before);
        QTest::keyClick(host.sheet, Qt::Key_Escape);
        QTRY_VERIFY(host.result.has_value());
        // The callback did run, as the wait before this shows, but with an empty inner optional:
        // nothing was paid, so there is no new quote to take over.
        QVERIFY(!host.result->has_value());
    }

    // The sum rule is the server's table: the sum line, its colour and "Save for reuse" follow it.
    void sumRule_data() {
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<bool>("addsUp");
        QTest::addColumn<QString>("sumText");
        // The rows come from a shared table, so a case added there is checked here without any
        // change to this test.
        for (const PlanSumCase &c : planSumCases())
            QTest::newRow(c.name) << c.percents << c.addsUp << c.sumText;
    }
    void sumRule() {
        // The panel loads the rules of the session's current book, so the session is pointed at
        // the test's book before host() waits for them.
        api().session().setActiveIssueToTrack(m_book);
        QFETCH(QList<double>, percents);
        QFETCH(bool, addsUp);
        QFETCH(QString, sumText);
        QList<PaymentInstalment> shares;
        for (double p : percents)
            shares << share(p);
        // The plain function is checked before the widget. If it is wrong the test stops here, and
        // a later failure then points at the panel's display and not at the sum.
        QCOMPARE(planAddsUp(shares), addsUp);
        Hosted h = host(std::nullopt, shares);
        // The shares come in without a plan name, and choosing Custom keeps them as they are, so
        // the sum line and the save button are about exactly the row's percents.
        clickChip(h.panel, QStringLiteral("planCustom"));
        auto *sum = h.panel->findChild<TextLabel *>(QStringLiteral("planSum"));
        QVERIFY(sum->isVisible());
        const QString expected =
            QStringLiteral("They add up to %1%").arg(sumText) +
            (addsUp ? QString() : QStringLiteral(" · The instalments must add up to 100% before this can be saved."));
        QCOMPARE(sum->text(), expected);
        QCOMPARE(sum->colorRole(), addsUp ? ColorRole::Income : ColorRole::Danger);
        QCOMPARE(h.panel->findChild<QWidget *>(QStringLiteral("planSaveRule"))->isEnabled(), addsUp);
    }

    // What each share comes to: the server's cut (the last share takes what is left) only while the split adds
    // up; otherwise each share is its own percent of the total, so a share just added reads 0.
    void shareAmounts_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<bool>("addOne");
        QTest::addColumn<QStringList>("amounts");
        // 30% of 6,125.00 is 1,837.50 and 40% is 2,450.00. With the new share at 0 the sum is 70,
        // so the last share does not take the 1,837.50 that is left and reads 0.00.
        QTest::newRow("a share added after 30 and 40")
            << 612500LL << "USD" << QList<double>{30, 40} << true << QStringList{"$1,837.50", "$2,450.00", "$0.00"};
        QTest::newRow("30 40 30 adds up") << 612500LL << "USD" << QList<double>{30, 40, 30} << false
                                          << QStringList{"$1,837.50", "$2,450.00", "$1,837.50"};
        // 33.33% of 1,293.75 is 431.206875, which rounds to 431.21. The two make 66.66%, so the
        // second is worked out like the first and is not given the remaining 862.54.
        QTest::newRow("two of 33.33 are equal")
            << 129375LL << "PEN" << QList<double>{33.33, 33.33} << false << QStringList{"S/431.21", "S/431.21"};
        // The sum is 99.999, which still counts as adding up. The first two shares are 333.33
        // each, and the last takes 1,000.00 - 666.66 = 333.34, so no cent is lost.
        QTest::newRow("three of 33.333 leave the rest to the last")
            << 100000LL << "PEN" << QList<double>{33.333, 33.333, 33.333} << false
            << QStringList{"S/333.33", "S/333.33", "S/333.34"};
        // Half of 10.01 is 5.005, which rounds up to 5.01 for the first share. The last one gets
        // the remaining 5.00, so the total stays at 10.01 where rounding both would give 10.02.
        QTest::newRow("halves of an odd cent")
            << 1001LL << "PEN" << QList<double>{50, 50} << false << QStringList{"S/5.01", "S/5.00"};
        // The split makes 120%, so it does not add up and both shares show their own 60%. Giving
        // the last one what is left would show 400.00 and hide the mistake from the user.
        QTest::newRow("over 100 is not cut down")
            << 100000LL << "PEN" << QList<double>{60, 60} << false << QStringList{"S/600.00", "S/600.00"};
    }
    void shareAmounts() {
        api().session().setActiveIssueToTrack(m_book);
        QFETCH(qint64, total);
        QFETCH(QString, currency);
        QFETCH(QList<double>, percents);
        QFETCH(bool, addOne);
        QFETCH(QStringList, amounts);
        QList<PaymentInstalment> shares;
        for (double p : percents)
            shares << share(p);
        Hosted h = host(std::nullopt, shares);
        // Replaces the total and currency that host() set by default. The total is in cents, so
        // 612500 stands for 6,125.00.
        h.panel->setTotal(Cents(total), currency);
        clickChip(h.panel, QStringLiteral("planCustom"));
        // The extra share is added through the panel's own button instead of being passed in, so
        // the row checks what a user sees right after adding one.
        if (addOne)
            QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planAddShare")), Qt::LeftButton);
        QStringList shown;
        for (TextLabel *amount : visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount")))
            shown << amount->text();
        QCOMPARE(shown, amounts);
    }

    // Dates stay with their position across plans and are dropped where the new plan has no share.
    void datesFollowPositions() {
        api().session().setActiveIssueToTrack(m_book);
        Hosted h = host(std::nullopt, {});
        QCOMPARE(chosenChips(h.panel), QStringLiteral("Not set"));
        QVERIFY(!h.panel->findChild<QWidget *>(QStringLiteral("planShare")));
        // Neither opening the panel nor loading its rules may report a change, or a quote would
        // count as edited just by being looked at.
        QCOMPARE(h.spy->count(), 0);

        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        pickDay(*h.window, h.panel, 0, QDate(2026, 3, 1));
        clickChip(h.panel, QStringLiteral("planFiftyFifty"));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), std::nullopt}));
        pickDay(*h.window, h.panel, 1, QDate(2026, 6, 1));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), QDate(2026, 6, 1)}));
        // Going down to one share drops the date of position 1 for good. When 50-50 is chosen
        // again, position 0 still has its day but position 1 comes back empty, so the panel does
        // not remember dates of shares that went away.
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1)}));
        clickChip(h.panel, QStringLiteral("planFiftyFifty"));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), std::nullopt}));

        // Every change was reported, the last with the plan's name and shares.
        const QList<QVariant> last = h.spy->last();
        // The first argument of changed is the plan's name and the second its shares. The name is
        // optional, and an empty one stands for no plan or a custom split.
        QCOMPARE(last[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("50-50")));
        QCOMPARE(last[1].value<QList<PaymentInstalment>>(), h.panel->instalments());
        QCOMPARE(h.panel->instalments()[1].note, std::optional<QString>(QStringLiteral("On delivery")));
        QCOMPARE(visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[0]->value(),
                 QStringLiteral("Mar 1, 2026"));
        QCOMPARE(visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[1]->value(), QString());

        // Back to no plan: no shares, no name.
        clickChip(h.panel, QStringLiteral("planNotSet"));
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::nullopt);
        QVERIFY(h.panel->instalments().isEmpty());
    }

    // "Paid in full" is named in the language shown when it was chosen; the other language does not select it.
    void paidInFullFollowsTheLanguage() {
        api().session().setActiveIssueToTrack(m_book);
        // Set before the chip is clicked, because the name and the note stored with the plan are
        // the texts of the language shown at that moment.
        LocaleController::instance().setCode(QStringLiteral("es"));
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("Al contado")));
        QCOMPARE(h.panel->instalments()[0].note, std::optional<QString>(QStringLiteral("A la firma")));
        LocaleController::instance().setCode(QStringLiteral("en"));
        // The stored name is still "Al contado", which matches no chip now that the texts are
        // English. No chip is chosen at all, not even Custom.
        QCOMPARE(chosenChips(h.panel), QString());
        Hosted reopened = host(QStringLiteral("Al contado"), {share(100)});
        QCOMPARE(chosenChips(reopened.panel), QString());
        // Although no chip is chosen, the share of the reopened plan is still listed, with its
        // percent as plain text and not in an input field.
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
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(chosenChips(h.panel), QStringLiteral("Custom"));

        QLineEdit *first = visibleChildren<QLineEdit>(h.panel, QStringLiteral("planPercent"))[0];
        // The old text is selected so that typing replaces it. The comma is read as a decimal
        // point for the value, while the field keeps what the user typed.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("12,5"));
        QCOMPARE(h.panel->instalments()[0].percent, 12.5);
        QCOMPARE(first->text(), QStringLiteral("12,5"));
        // The sum is 12.5 + 50 = 62.5, shown with two decimals because it is not whole. The first
        // 23 characters end just after the dot, so the check covers the number and the start of
        // the warning without repeating its sentence.
        QCOMPARE(h.panel->findChild<TextLabel *>(QStringLiteral("planSum"))->text().left(23),
                 QStringLiteral("They add up to 62.50% ·"));
        QCOMPARE(visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount"))[0]->text(),
                 QStringLiteral("S/125.00"));
        // Amounts follow the quote's total and currency; the percentages stay.
        h.panel->setTotal(2000_money, QStringLiteral("USD"));
        QCOMPARE(visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount"))[0]->text(), QStringLiteral("$250.00"));
        first->clear();
        // Letters count as 0 and do not leave the earlier 12.5 behind in the share.
        QTest::keyClicks(first, QStringLiteral("ab"));
        QCOMPARE(h.panel->instalments()[0].percent, 0.0);

        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planAddShare")), Qt::LeftButton);
        QCOMPARE(h.panel->instalments().size(), 3);
        QCOMPARE(h.panel->instalments()[2], PaymentInstalment{});
        // The note is trimmed before it is stored. The text then also marks the third share, so it
        // can be followed when another one is removed.
        QTest::keyClicks(visibleChildren<TextField>(h.panel, QStringLiteral("planNoteField"))[2]->edit(),
                         QStringLiteral("  Day before  "));
        QCOMPARE(h.panel->instalments()[2].note, std::optional<QString>(QStringLiteral("Day before")));
        QCOMPARE(visibleChildren<QWidget>(h.panel, QStringLiteral("planRemoveShare")).size(), 3);
        // Removing the first of three moves the others up by one, so the share with the note "Day
        // before" goes from index 2 to index 1.
        QTest::mouseClick(visibleChildren<QAbstractButton>(h.panel, QStringLiteral("planRemoveShare"))[0],
                          Qt::LeftButton);
        QCOMPARE(h.panel->instalments().size(), 2);
        QCOMPARE(h.panel->instalments()[1].note, std::optional<QString>(QStringLiteral("Day before")));

        // From "Paid in full": the one share, date and all, that cannot be removed.
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        pickDay(*h.window, h.panel, 0, QDate(2026, 2, 2));
        clickChip(h.panel, QStringLiteral("planCustom"));
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 2, 2)}));
        QVERIFY(visibleChildren<QWidget>(h.panel, QStringLiteral("planRemoveShare")).isEmpty());
        // There is no button for this, so removeRow is called directly to show that the method
        // itself keeps the last share.
        h.panel->removeRow(0);
        QCOMPARE(h.panel->instalments().size(), 1);
        // Custom again changes nothing but reports again.
        const int reports = h.spy->count();
        clickChip(h.panel, QStringLiteral("planCustom"));
        QCOMPARE(h.spy->count(), reports + 1);
        QCOMPARE(h.panel->instalments().size(), 1);
    }

    // A rule saved under a name the book has: the server's rule shows once, first and chosen, and names the plan.
    void savingARuleKeepsOneChip() {
        freshBook(QStringLiteral("Reglas del panel"));
        // "Señal" is created first and "30-40-30" second. The later checks expect the second rule
        // to move to the front, which would prove nothing if it had been there from the start.
        newRule(ruleBody(QStringLiteral("Señal"), {{40, {}}, {60, {}}}));
        const qint64 existing = newRule(
            ruleBody(QStringLiteral("30-40-30"), {{30, QStringLiteral("On signing")}, {40, {}}, {30, {}}}));
        Hosted h = host(std::nullopt, {share(20), share(80)});
        QCOMPARE(h.panel->savedTerms().size(), 2);
        QVERIFY(visibleChild<Pill>(h.panel, QStringLiteral("planSaved_1")));
        clickChip(h.panel, QStringLiteral("planCustom"));
        // A date is put on the second share so the test can show later that saving the split as a
        // rule does not touch the dates of the quote.
        pickDay(*h.window, h.panel, 1, QDate(2026, 5, 5));

        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planSaveRule")), Qt::LeftButton);
        QWidget *dialog = h.window->navigator()->topRoute();
        QCOMPARE(dialog->objectName(), QStringLiteral("ruleName"));
        // A name of blanks does nothing.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("ruleNameInput")), QStringLiteral("   "));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ruleNameConfirm")), Qt::LeftButton);
        // The dialog closes on a name of blanks, but no rule comes of it and the split stays
        // custom.
        QTRY_VERIFY(h.window->navigator()->topRoute() != dialog);
        QVERIFY(h.panel->isCustom());

        // Made after the blank name was dealt with and before the second try, so the one result it
        // waits for belongs to the save under a real name.
        QSignalSpy ended(h.panel.data(), &BudgetPaymentPanel::ruleSaveEnded);
        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planSaveRule")), Qt::LeftButton);
        dialog = h.window->navigator()->topRoute();
        // The blanks around the name are dropped, so it matches the name of the rule that the book
        // already has.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("ruleNameInput")), QStringLiteral(" 30-40-30 "));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ruleNameConfirm")), Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.last()[0].toBool(), true);
        // The count stays at 2 and the first rule has the id of the existing one: the panel puts
        // the server's answer in place of its old entry and moves it to the front, instead of
        // adding a second chip with the same name.
        QCOMPARE(h.panel->savedTerms().size(), 2);
        QCOMPARE(h.panel->savedTerms()[0].id, std::optional<qint64>(existing));
        QCOMPARE(h.panel->savedTerms()[1].label, QStringLiteral("Señal"));
        QCOMPARE(chosenChips(h.panel), QStringLiteral("30-40-30"));
        QCOMPARE(visibleChild<Pill>(h.panel, QStringLiteral("planSaved_0"))->text(), QStringLiteral("30-40-30"));
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("30-40-30")));
        // The shares stay as they were, dates included; the server keeps the split without dates.
        QCOMPARE(dueDates(h.panel->instalments()), (QList<std::optional<QDate>>{std::nullopt, QDate(2026, 5, 5)}));
        QCOMPARE(h.window->toastText(), QStringLiteral("Rule saved"));
        // Asks the server directly, because a panel showing two chips would not by itself prove
        // that no duplicate was stored.
        const QJsonArray stored = m_server->call("GET", QStringLiteral("/api/payment-terms"), {}, m_owner.token, m_book)
                                      .json.value(QStringLiteral("items"))
                                      .toArray();
        QCOMPARE(stored.size(), 2);

        // Locked: the chosen chip still shows, nothing can be clicked.
        h.panel->setEnabled(false);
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
        // Skips the name dialog and sends a name of 120 characters. The split is the default
        // 50-50, which adds up, so the refusal can only be about the name.
        h.panel->saveRuleAs(QString(120, QLatin1Char('x')));
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.last()[0].toBool(), false);
        QVERIFY(h.panel->isCustom());
        QVERIFY(!h.window->toastText().isEmpty());
        QVERIFY(h.window->toastText() != QStringLiteral("Rule saved"));
    }
    // The builder's payment section hosts the panel: amounts follow the quote's total, a change marks the
    // quote, the save sends the shares as last reported, and the reopened quote shows its plan.
    void builderCarriesThePlan() {
        freshBook(QStringLiteral("Plan del presupuesto"));
        Gallery::Window window;
        window.show(new QWidget);
        auto *builder = new BudgetBuilderScreen(api(), api().session(), std::nullopt, QStringLiteral("service"));
        // The panel is taken and its spy made before the screen is pushed, so that the signal for
        // the loaded rules is not missed.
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
        // Finds the visible field anew on each call and sets its text in one go. A missing field
        // fails inside the lambda, and the test itself goes on.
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
        QCOMPARE(visibleChildren<TextLabel>(panel, QStringLiteral("planAmount"))[1]->text(), QStringLiteral("S/200.00"));
        // The second share goes from half of 400 to half of 500 with no touch of the panel, which
        // shows that the builder passes on the quote's new total whenever a price changes.
        type("itemPrice0", QStringLiteral("500"));
        QCOMPARE(visibleChildren<TextLabel>(panel, QStringLiteral("planAmount"))[1]->text(), QStringLiteral("S/250.00"));
        pickDay(window, panel, 1, QDate(2026, 7, 1));
        // The form must hold the same shares as the panel, date included, because the save is
        // built from the form.
        QCOMPARE(builder->form().paymentInstalments, panel->instalments());

        QSignalSpy saved(builder, &BudgetBuilderScreen::saveFinished);
        builder->save(true);
        QVERIFY(saved.wait(10000));
        QVERIFY(saved.first().first().toBool());
        const qint64 id = *builder->id();
        // Reads the quote from the server and not from the builder, so the checks cover what was
        // stored and not what the screen still remembers.
        const Budget stored = read<Budget>(
            m_server->call("GET", QStringLiteral("/api/budgets/%1").arg(id), {}, m_owner.token, m_book).body);
        QCOMPARE(stored.paymentTermsLabel, std::optional<QString>(QStringLiteral("50-50")));
        QCOMPARE(stored.paymentInstalments.size(), 2);
        QCOMPARE(stored.paymentInstalments[0].note, std::optional<QString>(QStringLiteral("On signing")));
        QCOMPARE(stored.paymentInstalments[1].dueDate->date(), QDate(2026, 7, 1));

        // A second builder opened with the id starts from the stored quote alone. Filling the
        // panel while loading must not count as an edit, which the final check on isDirty pins.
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
        QVERIFY(!reopened->isDirty());
    }

    // The rules screen: the empty view, each rule's summary, and a failed reload that wins over the list.
    void rulesScreenViews() {
        freshBook(QStringLiteral("Reglas de la pantalla"));
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new PaymentTermsScreen(api());
        QSignalSpy loaded(screen, &PaymentTermsScreen::loaded);
        window.navigator()->push(screen);
        QVERIFY(loaded.wait(10000));
        QVERIFY(screen->findChild<EmptyState *>(QStringLiteral("paymentTermsEmpty"))->isVisible());

        newRule(ruleBody(QStringLiteral("30-40-30"),
                         {{30, QStringLiteral("On signing")}, {40, {}}, {30, QStringLiteral("On delivery")}}));
        newRule(ruleBody(QStringLiteral("Mitad y algo"), {{12.5, {}}, {87.5, {}}}));
        // The two rules were posted behind the screen's back, so it has to be told to load again
        // before it can show them.
        screen->load();
        QVERIFY(loaded.wait(10000));
        QStringList summaries;
        for (ElidedText *t : visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")))
            summaries << t->text();
        // Whole percents have no decimals and others have two, so 12.5 reads "12.50%". A share
        // without a note shows just its percent.
        QCOMPARE(summaries, (QStringList{QStringLiteral("30% On signing  ·  40%  ·  30% On delivery"),
                                         QStringLiteral("12.50%  ·  87.50%")}));

        // A book the user is not in: the error view replaces the rules until a retry succeeds.
        api().session().setActiveIssueToTrack(m_book + 100000);
        screen->load();
        QVERIFY(loaded.wait(10000));
        auto *error = screen->findChild<ErrorState *>(QStringLiteral("paymentTermsError"));
        QVERIFY(error->isVisible());
        QVERIFY(!error->message().isEmpty());
        QVERIFY(visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")).isEmpty());
        // The right book is put back before Retry is pressed, because the retry loads whatever
        // book the session points at. The same two rules must then be listed again.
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
        newRule(ruleBody(QStringLiteral("Al contado"), {{100, {}}}));
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new PaymentTermsScreen(api());
        QSignalSpy loaded(screen, &PaymentTermsScreen::loaded);
        window.navigator()->push(screen);
        QVERIFY(loaded.wait(10000));
        // The row is found by the rule's server id, not by its place in the list, so the test
        // opens the right rule whatever the order is.
        QTest::mouseClick(visibleChild<QWidget>(screen, QStringLiteral("term_%1").arg(id)), Qt::LeftButton);
        auto *sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        auto *save = sheet->findChild<QAbstractButton *>(QStringLiteral("saveTerm"));
        auto *sentence = sheet->findChild<QWidget *>(QStringLiteral("termSentence"));
        QVERIFY(save->isEnabled());
        QVERIFY(!sentence->isVisible());

        QLineEdit *name = sheet->findChild<QLineEdit *>(QStringLiteral("termName"));
        // The split still adds up to 100 here, so the blank name alone is what disables Save.
        name->setText(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        name->setText(QStringLiteral("50-40-10"));
        QList<QLineEdit *> percents = visibleChildren<QLineEdit>(sheet, QStringLiteral("termPercent"));
        // 50 + 40 makes 90, so the name is valid now and the sum is what blocks saving. The
        // explaining sentence appears for this case.
        percents[1]->setText(QStringLiteral("40"));
        QVERIFY(!save->isEnabled());
        QVERIFY(sentence->isVisible());
        QCOMPARE(sheet->findChild<TextLabel *>(QStringLiteral("termSum"))->colorRole(), ColorRole::Danger);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("termAddShare")), Qt::LeftButton);
        // The fields are looked up again because the list taken earlier does not contain the one
        // for the new share.
        percents = visibleChildren<QLineEdit>(sheet, QStringLiteral("termPercent"));
        QCOMPARE(percents.size(), 3);
        percents[2]->setText(QStringLiteral("letters"));
        QCOMPARE(sheet->rows()[2].percent, 0.0);
        // 50 + 40 + 9.5 makes 99.5. The comma is read as a decimal point, and half a percent short
        // is still too far from 100 to be saved.
        percents[2]->setText(QStringLiteral("9,5"));
        QCOMPARE(sheet->rows()[2].percent, 9.5);
        QVERIFY(!save->isEnabled());
        percents[2]->setText(QStringLiteral("10"));
        QVERIFY(save->isEnabled());
        QCOMPARE(sheet->findChild<TextLabel *>(QStringLiteral("termSum"))->text(), QStringLiteral("They add up to 100%"));
        QCOMPARE(visibleChildren<QWidget>(sheet, QStringLiteral("termRemoveShare")).size(), 3);

        // Enter in the name saves, as the button does.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(loaded.wait(10000));
        QTRY_COMPARE(window.toastText(), QStringLiteral("Rule saved"));
        // The book still has two rules, so saving changed the opened rule and did not add a third
        // one under the new name.
        QCOMPARE(screen->terms()->size(), 2);
        const PaymentTerm saved = screen->terms()->at(0);
        QCOMPARE(saved.label, QStringLiteral("50-40-10"));
        QCOMPARE(saved.instalments.size(), 3);
        QCOMPARE(saved.instalments[0].note, std::optional<QString>(QStringLiteral("On signing")));

        // Delete: Cancel keeps the rule, Delete removes it and the list reloads.
        screen->edit(saved);
        sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTerm")), Qt::LeftButton);
        QWidget *ask = window.navigator()->topRoute();
        QVERIFY(ask != sheet);
        // Closing the question through the navigator stands in for Cancel. The sheet must be on
        // top again and not marked as saving, or Delete could not be pressed a second time.
        window.navigator()->pop();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QVERIFY(!sheet->isSaving());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTerm")), Qt::LeftButton);
        ask = window.navigator()->topRoute();
        // The confirm button is found by its text among the buttons of the question. The check
        // below stops the test if none matches, before the pointer is used.
        QAbstractButton *yes = nullptr;
        for (QAbstractButton *b : ask->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Delete"))
                yes = b;
        QVERIFY(yes);
        QTest::mouseClick(yes, Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QTRY_COMPARE(window.toastText(), QStringLiteral("Rule deleted"));
        QCOMPARE(screen->terms()->size(), 1);
        QCOMPARE(screen->terms()->at(0).label, QStringLiteral("Al contado"));

        // A single share offers no remove button; a refused save keeps the sheet open with its input.
        screen->edit(screen->terms()->at(0));
        sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QVERIFY(visibleChildren<QWidget>(sheet, QStringLiteral("termRemoveShare")).isEmpty());
        // The single share of 100% adds up and the name is not blank, so the sheet itself lets the
        // save through and the refusal has to come back from the server.
        sheet->findChild<QLineEdit *>(QStringLiteral("termName"))->setText(QString(120, QLatin1Char('x')));
        QSignalSpy failed(sheet, &EditPaymentTermSheet::failed);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("saveTerm")), Qt::LeftButton);
        QVERIFY(failed.wait(10000));
        // The sheet stays open and is no longer saving, so the user can shorten the name and try
        // again without entering the split anew.
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QVERIFY(!sheet->isSaving());
        QVERIFY(!window.toastText().isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// declared in a .cpp file, so its moc output has to be included after it, or the program would not
// link.
QTEST_MAIN(QuotesPaymentsTest)
#include "tst_quotes_payments.moc"
