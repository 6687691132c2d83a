// Every form and sheet whose Save (or Record, Register, Place, Issue) checks
// what was typed, walked once with a check that fails, at 1200x800 with the
// button reached by scrolling: an error line never moves the button, nothing
// moves when the first refused field is in view, and the form scrolls it into
// view when it is not, the one move allowed.
#include "support/app_session.h"
#include "support/failed_check.h"
#include "support/gallery.h"
#include "support/screen_host.h"
#include "support/server_fixture.h"

#include "screens/account/add_member_sheet.h"
#include "screens/debts/debt_form_sheet.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/products/product_editor.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "l10n/locale_controller.h"
#include "shell/customer_editor.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

// One form: how it opens over a blank page, what makes its check fail, the
// button pressed, and the field refused first (none when the refusal is a
// line of its own).
struct Row {
    const char *name;
    std::function<void(QWidget *base)> open;
    std::function<void(QWidget *form)> fail;
    const char *button;
    const char *firstFailing;
};

// Typed as a user does, into the field of that name.
void type(QWidget *form, const char *name, const QString &text) {
    auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

ApiService &api() { return AppSession::api(); }
Session &session() { return AppSession::session(); }

const QList<Row> &rows() {
    static const QList<Row> all{
        {"product editor, nothing typed",
         [](QWidget *base) { ProductEditor::open(api(), session(), base, std::nullopt, std::nullopt, base, {}); },
         [](QWidget *) {}, "saveProduct", "productNameField"},
        {"quote, a costs line without its cost",
         [](QWidget *base) {
             Navigator::of(base)->push(
                 new BudgetBuilderScreen(api(), session(), std::nullopt, QStringLiteral("service")), base, {});
         },
         [](QWidget *form) {
             type(form, "budgetName", QStringLiteral("Boda Rosa"));
             type(form, "serviceLabel", QStringLiteral("Serenata"));
             type(form, "itemLabel0", QStringLiteral("Saxo"));
             type(form, "itemPrice0", QStringLiteral("900"));
             type(form, "expenseLabel0", QStringLiteral("Movilidad"));
         },
         "saveQuote", "expenseCost0Field"},
        {"quote payment, a factura with a RUC one digit short",
         [](QWidget *base) {
             PaymentDialog::ask(base, QStringLiteral("S/100.00"), true, QStringLiteral("20123456789"),
                                session().today(), base, {});
         },
         [](QWidget *form) { type(form, "customerDoc", QStringLiteral("2012345678")); }, "paymentRegister", nullptr},
        {"debt, nothing typed",
         [](QWidget *base) { DebtFormSheet::show(api(), session(), base, {}, base, {}); }, [](QWidget *) {},
         "debtSave", "debtNameField"},
        {"customer, no name",
         [](QWidget *base) { CustomerEditor::edit(api(), session(), base, std::nullopt, base, {}); },
         [](QWidget *) {}, "customerSave", "customerNameField"},
        {"team member, nothing typed", [](QWidget *base) { AddMemberSheet::show(api(), base, base, {}); },
         [](QWidget *) {}, "createMember", "newMemberFirstNameField"},
        {"entry, no amount",
         [](QWidget *base) {
             Navigator::of(base)->push(new AddTransactionScreen(api(), session(), AddTransactionArgs{}), base, {});
         },
         [](QWidget *) {}, "saveButton", "amountInput"},
    };
    return all;
}

} // namespace

class FormChecksTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServerFixture> m_server;

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(*m_server, account, QStringLiteral("Eventos Rosa")));
    }

    // A failed check moves nothing under the pointer but the scroll that
    // brings its first refused field into view.
    void failedCheckMovesOnlyTheView_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("language");
        for (const char *language : {"es", "en"})
            for (int i = 0; i < rows().size(); ++i)
                QTest::addRow("%s, %s", rows()[i].name, language) << i << QString::fromLatin1(language);
    }
    void failedCheckMovesOnlyTheView() {
        QFETCH(int, row);
        QFETCH(QString, language);
        LocaleController::instance().setCode(language);
        const Row &r = rows()[row];
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        window.show(base);
        r.open(base);
        QWidget *form = window.navigator()->topRoute();
        QVERIFY(form && form != base);
        letLayoutsRun();
        r.fail(form);
        letLayoutsRun();
        auto *button = form->findChild<QWidget *>(QString::fromLatin1(r.button));
        QVERIFY2(button, r.button);
        QWidget *failing = r.firstFailing ? form->findChild<QWidget *>(QString::fromLatin1(r.firstFailing)) : nullptr;
        QVERIFY2(!r.firstFailing || failing, r.firstFailing);
        const QStringList moved = FailedCheck::clickAndSeeWhatMoved(button, failing);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
        // The check failed: the form is still there, pictured as it shows the refusal.
        QCOMPARE(window.navigator()->topRoute(), form);
        Gallery::verify(window.save(QStringLiteral("form_check_%1_%2").arg(row).arg(language)));
    }

    void cleanupTestCase() {
        AppSession::session().logout();
        m_server.reset();
    }
};

QTEST_MAIN(FormChecksTest)
#include "tst_form_checks.moc"
