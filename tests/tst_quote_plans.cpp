// Payment plans against the stand-in server over HTTP: the plan panel's sum
// rule, its plans and due dates, saving a split as a rule; the saved rules
// screen and its sheet; the templates catalogue and its sheet.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/plan_sum_cases.h"
#include "support/read_record.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "models/quotes.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_catalog_screen.h"
#include "screens/quotes/budget_payment_panel.h"
#include "screens/quotes/edit_payment_term_sheet.h"
#include "screens/quotes/edit_template_sheet.h"
#include "screens/quotes/payment_terms_screen.h"
#include "screens/quotes/payment_plan.h"
#include "ui/app_frame.h"
#include "ui/catalog_photo_field.h"
#include "ui/date_picker_dialog.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/field_button.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QCalendarWidget>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// Builds one undated instalment. The note is left unset when none is given, which matters because
// the panel's shares are compared with these as whole values, so an unset note and an empty one
// need not be equal.
PaymentInstalment share(double percent, const std::optional<QString> &note = std::nullopt) {
    PaymentInstalment p;
    p.percent = percent;
    p.note = note;
    return p;
}

// Looks through the toasts under the navigator's window and returns the message of the first one
// showing. With no toast showing the result is an empty string, so a comparison with an expected
// message fails normally and no null pointer is touched.
QString toastText(const Gallery::Window &window) {
    for (Toast *t : window.navigator()->window()->findChildren<Toast *>())
        if (t->isVisible())
            return t->message();
    return {};
}

// Builds the JSON body that newRule() posts. The percentages are sent as given, with no check that
// they reach 100, so the caller picks shares the server will accept.
QJsonObject ruleBody(const QString &label, const QList<std::pair<double, QString>> &shares) {
    QJsonArray list;
    for (const auto &[percent, note] : shares) {
        QJsonObject o{{QStringLiteral("percent"), percent}};
        // An empty note leaves the key out altogether, so the server gets a share without a note
        // and not one whose note is an empty string.
        if (!note.isEmpty())
            o.insert(QStringLiteral("note"), note);
        list.append(o);
    }
    return {{QStringLiteral("label"), label}, {QStringLiteral("instalments"), list}};
}

// Finds the first widget of this type and object name that is really on screen, which in Qt also
// requires all its ancestors to be shown. Gives null when there is none, so check the result
// before using it where the widget may be hidden.
template <typename T>
T *visibleChild(QWidget *root, const QString &name) {
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// Collects matches that would be visible if root were, whether or not root itself is on screen.
// Callers index the result by share or tile position, so it depends on the child order matching
// the displayed order. Take the list again after shares are added or removed, since the row
// widgets may have changed.
template <typename T>
QList<T *> visibleChildren(QWidget *root, const QString &name) {
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one server, one
// account and one signed-in session. A slot that needs known rules or templates calls freshBook()
// first; the others run in whichever book the slot before them left active. Screens reach the
// server through api(), while the helpers based on m_fx->call() go to it directly, so a test can
// prepare or check stored data without going through the screen it tests.
class TestQuotePlans : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_fx;
    ServerFixture::Account m_account;
    // The book that direct server calls are made in. It has to agree with the session's active
    // book, or rules and templates created through the helpers would not appear on the screens
    // under test.
    qint64 m_book = 0;

    ApiService &api() { return AppSession::api(); }

    // Gives a test an empty book and makes it the active one, so rules and templates from earlier
    // slots cannot change its counts. A failed check here returns only from this helper; the
    // calling test carries on with its next line.
    void freshBook(const QString &name) {
        m_book = m_fx->createBook(m_account.token, name);
        QVERIFY(m_book);
        // The book was created by a direct call that the client knows nothing of, so the client's
        // own list is fetched before the new id is made active.
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshIssuesToTrack(x, cb);
                }).has_value());
        api().session().setActiveIssueToTrack(m_book);
    }
    // Posts the rule straight to the server in m_book and returns its id, or 0 if the reply
    // carries none. A screen or panel that is already loaded does not learn of the rule until it
    // loads again.
    qint64 newRule(const QJsonObject &body) {
        return m_fx->call("POST", QStringLiteral("/api/payment-terms"), body, m_account.token, m_book)
            .json.value(QStringLiteral("id"))
            .toInteger();
    }

    // Keeps together what a panel test needs for its whole run. Members are destroyed in reverse
    // order, so the spy goes before the window that shows the panel, and the QPointer turns null
    // if the panel is deleted earlier.
    struct Hosted {
        std::unique_ptr<Gallery::Window> window;
        QPointer<BudgetPaymentPanel> panel;
        std::unique_ptr<QSignalSpy> spy;
    };
    // The panel on a page of its own, as the builder will host it, with its rules loaded.
    Hosted host(const std::optional<QString> &label, const QList<PaymentInstalment> &shares, double total = 1000) {
        Hosted h{std::make_unique<Gallery::Window>(), nullptr, nullptr};
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        h.panel = new BudgetPaymentPanel(api(), label, shares, page);
        h.panel->setTotal(total, QStringLiteral("PEN"));
        column->addWidget(h.panel);
        column->addStretch();
        // Attached after setTotal() and before the page is shown. Reports made while the panel was
        // being set up are not counted, but any made while the rules load would be, and
        // datesFollowPositions() expects none.
        h.spy = std::make_unique<QSignalSpy>(h.panel.data(), &BudgetPaymentPanel::changed);
        // Created before the page is shown, so the signal cannot be missed if loading starts as
        // soon as the panel appears.
        QSignalSpy loaded(h.panel.data(), &BudgetPaymentPanel::savedTermsLoaded);
        h.window->show(page);
        // QVERIFY expands to a plain return, which would not compile in a function that returns a
        // value, so it is wrapped in a lambda. On a timeout the failure is recorded and host()
        // still returns the panel.
        [&] { QVERIFY(loaded.wait(10000)); }();
        return h;
    }
    // Clicks a chip by object name. A missing or hidden chip is reported by that name, and the
    // check returns before the click could use a null pointer.
    static void clickChip(BudgetPaymentPanel *panel, const QString &name) {
        auto *chip = visibleChild<Pill>(panel, name);
        QVERIFY2(chip, qPrintable(name));
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    // Joins the texts of all chosen chips, so one comparison checks both which chip is chosen and
    // that no second one is. An empty string means that no chip is chosen.
    static QString chosenChips(BudgetPaymentPanel *panel) {
        QStringList out;
        for (Pill *p : panel->findChildren<Pill *>())
            if (p->isVisible() && p->isChosen())
                out << p->text();
        return out.join(QLatin1Char('|'));
    }
    // Reduces shares to their calendar days, leaving out the time part. An undated share keeps its
    // place as nullopt, so a date that moved to another position makes the comparison fail.
    static QList<std::optional<QDate>> dates(const QList<PaymentInstalment> &shares) {
        QList<std::optional<QDate>> out;
        for (const PaymentInstalment &s : shares)
            out << (s.dueDate ? std::optional<QDate>(s.dueDate->date()) : std::nullopt);
        return out;
    }
    // Picks day for share index through its date button and the day picker.
    static void pickDay(Gallery::Window &window, BudgetPaymentPanel *panel, int index, const QDate &day) {
        // The index counts the date buttons on show, one for each share, so it is the same as the
        // share's position in the panel's instalments.
        const QList<FieldButton *> buttons = visibleChildren<FieldButton>(panel, QStringLiteral("planDate"));
        QVERIFY(index < buttons.size());
        QTest::mouseClick(buttons[index], Qt::LeftButton);
        // The picker is looked up right after the click, so it has to be the top route by then.
        // The cast gives null if another route is on top, which the next check catches.
        auto *dialog = qobject_cast<DatePickerDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        dialog->calendar()->setSelectedDate(day);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("dayPickerOk")), Qt::LeftButton);
        // Closing may take a turn of the event loop, so this waits. The pointer is only compared
        // and never followed, because the dialog may already have been deleted.
        QTRY_VERIFY(window.navigator()->topRoute() != dialog);
    }

    // A quote that teaches the server these expenses (label and unit cost).
    void teachExpenses(const QList<std::pair<QString, double>> &lines) {
        // The cost goes into "amount" and "price" stays 0, since it is the cost that the catalogue
        // tests later read back as the template's amount, for example 10 for Hielo.
        QJsonArray items;
        for (const auto &[label, cost] : lines)
            items.append(QJsonObject{{QStringLiteral("label"), label},
                                     {QStringLiteral("kind"), QStringLiteral("expense")},
                                     {QStringLiteral("amount"), cost},
                                     {QStringLiteral("price"), 0},
                                     {QStringLiteral("quantity"), 1}});
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Boda")},
                               {QStringLiteral("serviceLabel"), QStringLiteral("Boda")},
                               {QStringLiteral("kind"), QStringLiteral("service")},
                               {QStringLiteral("chargeExpenses"), false},
                               {QStringLiteral("serviceAmount"), 100},
                               {QStringLiteral("currency"), QStringLiteral("PEN")},
                               {QStringLiteral("exchangeRate"), 1},
                               {QStringLiteral("occurredAt"), QStringLiteral("2025-03-05")},
                               {QStringLiteral("paymentInstalments"), QJsonArray{}},
                               {QStringLiteral("items"), items}};
        // Either success status will do. Any other status is printed as the failure message, which
        // helps when a change to the body makes the server refuse it.
        const int status = m_fx->call("POST", QStringLiteral("/api/budgets"), body, m_account.token, m_book).status;
        QVERIFY2(status == 200 || status == 201, qPrintable(QString::number(status)));
    }
    // Fetches the list anew on each call, so the answer reflects what the server holds at that
    // moment. An id that is not listed gives a default-constructed record.
    ServiceSuggestion serverExpense(qint64 id) {
        for (const ServiceSuggestion &s : serverExpenses())
            if (s.id == id)
                return s;
        return {};
    }
    // Reads the expense templates directly from the server in m_book, past the catalogue screen
    // and anything it may still be holding. Each item is turned back into JSON text because read()
    // parses a document, not a QJsonObject.
    QList<ServiceSuggestion> serverExpenses() {
        const QJsonArray items = m_fx->call("GET", QStringLiteral("/api/budget-templates?kind=expense&limit=80"), {},
                                            m_account.token, m_book)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        QList<ServiceSuggestion> out;
        for (const QJsonValue &v : items)
            out << read<ServiceSuggestion>(QJsonDocument(v.toObject()).toJson());
        return out;
    }
    // How many rows the shown tiles make.
    static int tileRows(QWidget *screen) {
        // Collects the distinct top edges of the tiles, measured in the screen's own coordinates
        // so tiles with different parents can be compared. Tiles side by side share a top edge and
        // count once: seven tiles in two columns give 4, in one column 7.
        QSet<int> tops;
        for (QWidget *label : visibleChildren<QWidget>(screen, QStringLiteral("templateLabel")))
            tops.insert(label->parentWidget()->mapTo(screen, QPoint(0, 0)).y());
        return int(tops.size());
    }
    // Takes each tile's accessible name, the tile being the label's parent, and returns the names
    // in child order. The sorting checks therefore rely on the child order following the sort
    // order.
    static QStringList shownLabels(QWidget *screen) {
        QStringList out;
        for (QWidget *tile : visibleChildren<QWidget>(screen, QStringLiteral("templateLabel")))
            out << tile->parentWidget()->accessibleName();
        return out;
    }

private slots:
    // The order matters: the session is isolated before anything uses it, the server must be
    // running before the account is made, and the sign-in must succeed before freshBook() can
    // fetch the account's books. A failed check here makes Qt Test skip all the test slots.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_fx = std::make_unique<ServerFixture>();
        QVERIFY(m_fx->isRunning());
        m_account = m_fx->signUp(QStringLiteral("Eventos Rosa"));
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        LocaleController::instance().setCode(QStringLiteral("en"));
        freshBook(QStringLiteral("Planes"));
    }
    void cleanupTestCase() { api().session().logout(); }
    // Runs before each test function and each data row. It puts English back after a test that
    // switched to Spanish, even one that stopped halfway, because most expected texts here are
    // English.
    void init() { LocaleController::instance().setCode(QStringLiteral("en")); }

    // The sum rule is the server's table: the sum line, its colour and "Save for reuse" follow it.
    void sumRule_data() {
        // Each row carries the shares, whether they are accepted as a full split, and the sum as
        // it is printed without the percent sign. The rows come from a shared table, so a case
        // added there is tested here with no further change.
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<bool>("addsUp");
        QTest::addColumn<QString>("sumText");
        for (const PlanSumCase &c : planSumCases())
            QTest::newRow(c.name) << c.percents << c.addsUp << c.sumText;
    }
    void sumRule() {
        QFETCH(QList<double>, percents);
        QFETCH(bool, addsUp);
        QFETCH(QString, sumText);
        QList<PaymentInstalment> shares;
        for (double p : percents)
            shares << share(p);
        // Checks the bare rule before any widget exists, so a failure here points to the
        // arithmetic and a later one to how the panel shows it.
        QCOMPARE(planAddsUp(shares), addsUp);
        Hosted h = host(std::nullopt, shares);
        // The sum line is checked in custom mode. Switching to it keeps the shares handed to
        // host(), so the row's percentages are still the ones being added up.
        clickChip(h.panel, QStringLiteral("planCustom"));
        auto *sum = h.panel->findChild<TextLabel *>(QStringLiteral("planSum"));
        QVERIFY(sum->isVisible());
        // The sum is shown in both cases; the warning is appended only when the split is off. The
        // whole line is compared, separator included, so a change to the wording must be made here
        // too.
        const QString expected =
            QStringLiteral("They add up to %1%").arg(sumText) +
            (addsUp ? QString() : QStringLiteral(" · The instalments must add up to 100% before this can be saved."));
        QCOMPARE(sum->text(), expected);
        QCOMPARE(sum->colorRole(), addsUp ? ColorRole::Income : ColorRole::Danger);
        QCOMPARE(h.panel->findChild<QWidget *>(QStringLiteral("planSaveRule"))->isEnabled(), addsUp);
    }

    // Dates stay with their position across plans and are dropped where the new plan has no share.
    void datesFollowPositions() {
        Hosted h = host(std::nullopt, {});
        QCOMPARE(chosenChips(h.panel), QStringLiteral("Not set"));
        QVERIFY(!h.panel->findChild<QWidget *>(QStringLiteral("planShare")));
        // Showing the panel and loading its rules is not a change by the user. A report here would
        // make a quote look edited as soon as it was opened.
        QCOMPARE(h.spy->count(), 0);

        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        pickDay(*h.window, h.panel, 0, QDate(2026, 3, 1));
        clickChip(h.panel, QStringLiteral("planFiftyFifty"));
        // The single share dated March 1 becomes the first of two, and the new second share starts
        // undated.
        QCOMPARE(dates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), std::nullopt}));
        pickDay(*h.window, h.panel, 1, QDate(2026, 6, 1));
        QCOMPARE(dates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), QDate(2026, 6, 1)}));
        // Going down to one share drops the second date for good: after returning to 50-50 below,
        // June 1 is not restored and only March 1 remains.
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        QCOMPARE(dates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1)}));
        clickChip(h.panel, QStringLiteral("planFiftyFifty"));
        QCOMPARE(dates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 3, 1), std::nullopt}));

        // Every change was reported, the last with the plan's name and shares.
        const QList<QVariant> last = h.spy->last();
        // The signal's first argument is the plan's name and its second the shares. The shares
        // must equal what instalments() returns, so a listener can store the signal's values
        // without asking the panel again.
        QCOMPARE(last[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("50-50")));
        QCOMPARE(last[1].value<QList<PaymentInstalment>>(), h.panel->instalments());
        QCOMPARE(h.panel->instalments()[1].note, std::optional<QString>(QStringLiteral("On delivery")));
        QCOMPARE(visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[0]->value(),
                 QStringLiteral("Mar 1, 2026"));
        // A share without a date leaves its button's value empty, not a placeholder date.
        QCOMPARE(visibleChildren<FieldButton>(h.panel, QStringLiteral("planDate"))[1]->value(), QString());

        // Back to no plan: no shares, no name.
        clickChip(h.panel, QStringLiteral("planNotSet"));
        // The earlier dates go with the shares, and the name is reported as unset, not as the text
        // of the "Not set" chip.
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::nullopt);
        QVERIFY(h.panel->instalments().isEmpty());
    }

    // "Paid in full" is named in the language shown when it was chosen; the other language does not select it.
    void paidInFullFollowsTheLanguage() {
        LocaleController::instance().setCode(QStringLiteral("es"));
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        // The stored name is the translated text itself, not a key that stays the same in all
        // languages, and the share's note is translated in the same way.
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("Al contado")));
        QCOMPARE(h.panel->instalments()[0].note, std::optional<QString>(QStringLiteral("A la firma")));
        LocaleController::instance().setCode(QStringLiteral("en"));
        // The panel keeps the name "Al contado", which no longer equals the English chip's name,
        // so nothing is chosen. The plan is not treated as "Not set" or "Custom" either.
        QCOMPARE(chosenChips(h.panel), QString());
        // The same holds for a plan opened with the Spanish name already stored: no chip claims
        // it, yet its share is still listed as read-only text.
        Hosted reopened = host(QStringLiteral("Al contado"), {share(100)});
        QCOMPARE(chosenChips(reopened.panel), QString());
        QCOMPARE(visibleChildren<TextLabel>(reopened.panel, QStringLiteral("planPercentText"))[0]->text(),
                 QStringLiteral("100%"));
    }

    // Custom starts from 50-50 when empty and from the shares otherwise; percents read commas; one share stays.
    void customSplit() {
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planCustom"));
        QCOMPARE(h.panel->instalments(), (QList<PaymentInstalment>{share(50, QStringLiteral("On signing")),
                                                                   share(50, QStringLiteral("On delivery"))}));
        // A custom split has no name, so the quote carries shares with an unset label even though
        // these match the 50-50 plan, notes included.
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(chosenChips(h.panel), QStringLiteral("Custom"));

        QLineEdit *first = visibleChildren<QLineEdit>(h.panel, QStringLiteral("planPercent"))[0];
        // Selecting the text makes the first key replace the 50 that is already there instead of
        // adding to it.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("12,5"));
        QCOMPARE(h.panel->instalments()[0].percent, 12.5);
        // The model holds 12.5 while the field still shows the comma. Rewriting the text during
        // typing would move the cursor and disturb the keys that follow.
        QCOMPARE(first->text(), QStringLiteral("12,5"));
        // The shares are now 12.5 and 50, which make 62.50%. The first 23 characters end at the
        // separator dot, so the warning that follows is left out of this comparison.
        QCOMPARE(h.panel->findChild<TextLabel *>(QStringLiteral("planSum"))->text().left(23),
                 QStringLiteral("They add up to 62.50% ·"));
        // 12.5% of the total of 1000 set in host() is 125.00, shown with the sign for PEN.
        QCOMPARE(visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount"))[0]->text(),
                 QStringLiteral("S/125.00"));
        // Amounts follow the quote's total and currency; the percentages stay.
        h.panel->setTotal(2000, QStringLiteral("USD"));
        // The same 12.5% of 2000 is 250.00, now with the dollar sign. Only the displayed amount is
        // worked out again.
        QCOMPARE(visibleChildren<TextLabel>(h.panel, QStringLiteral("planAmount"))[0]->text(), QStringLiteral("$250.00"));
        first->clear();
        QTest::keyClicks(first, QStringLiteral("ab"));
        // Text that is not a number has to count as 0 and must not leave the earlier 12.5 in
        // place, or the sum would include a percentage that is no longer on screen.
        QCOMPARE(h.panel->instalments()[0].percent, 0.0);

        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planAddShare")), Qt::LeftButton);
        // The new share goes at the end and is completely blank: no percentage, note or date. The
        // existing shares are not spread again to make room for it.
        QCOMPARE(h.panel->instalments().size(), 3);
        QCOMPARE(h.panel->instalments()[2], PaymentInstalment{});
        QTest::keyClicks(visibleChildren<TextField>(h.panel, QStringLiteral("planNoteField"))[2]->edit(),
                         QStringLiteral("  Day before  "));
        // Blanks around the note are trimmed in the stored share, as they are for rule names.
        QCOMPARE(h.panel->instalments()[2].note, std::optional<QString>(QStringLiteral("Day before")));
        QCOMPARE(visibleChildren<QWidget>(h.panel, QStringLiteral("planRemoveShare")).size(), 3);
        // Removing the first share moves the others up one place, so the note typed into index 2
        // is expected at index 1 afterwards.
        QTest::mouseClick(visibleChildren<QAbstractButton>(h.panel, QStringLiteral("planRemoveShare"))[0],
                          Qt::LeftButton);
        QCOMPARE(h.panel->instalments().size(), 2);
        QCOMPARE(h.panel->instalments()[1].note, std::optional<QString>(QStringLiteral("Day before")));

        // From "Paid in full": the one share, date and all, that cannot be removed.
        clickChip(h.panel, QStringLiteral("planPaidInFull"));
        pickDay(*h.window, h.panel, 0, QDate(2026, 2, 2));
        clickChip(h.panel, QStringLiteral("planCustom"));
        QCOMPARE(dates(h.panel->instalments()), (QList<std::optional<QDate>>{QDate(2026, 2, 2)}));
        QVERIFY(visibleChildren<QWidget>(h.panel, QStringLiteral("planRemoveShare")).isEmpty());
        // Besides hiding the button, the panel must refuse the removal itself: a direct call on
        // the last remaining share leaves it in place.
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
        // Both rules are on the server before the panel is hosted, so the panel's first load
        // already lists them, "Señal" first and "30-40-30" second.
        newRule(ruleBody(QStringLiteral("Señal"), {{40, {}}, {60, {}}}));
        const qint64 existing = newRule(
            ruleBody(QStringLiteral("30-40-30"), {{30, QStringLiteral("On signing")}, {40, {}}, {30, {}}}));
        Hosted h = host(std::nullopt, {share(20), share(80)});
        QCOMPARE(h.panel->savedTerms().size(), 2);
        // The number in the object name is the rule's position in the list, not its id. The same
        // rule can have another name after a reload, as planSaved_0 shows further down.
        QVERIFY(visibleChild<Pill>(h.panel, QStringLiteral("planSaved_1")));
        clickChip(h.panel, QStringLiteral("planCustom"));
        // Dates the second share so that the checks after the save can tell whether the panel kept
        // its own shares or took over the server's undated copy.
        pickDay(*h.window, h.panel, 1, QDate(2026, 5, 5));

        // The button can be used because 20 and 80 add up to 100; with any other sum it would be
        // disabled and no dialog would open.
        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planSaveRule")), Qt::LeftButton);
        QWidget *dialog = h.window->navigator()->topRoute();
        QCOMPARE(dialog->objectName(), QStringLiteral("ruleNameDialog"));
        // A name of blanks does nothing.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("ruleNameInput")), QStringLiteral("   "));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ruleNameSave")), Qt::LeftButton);
        // The dialog closes without saving and the panel stays on its unnamed custom split, so a
        // blank name ends in the same state as giving up.
        QTRY_VERIFY(h.window->navigator()->topRoute() != dialog);
        QVERIFY(h.panel->isCustom());

        // Attached only after the blank attempt, so what it records belongs to the real save
        // below.
        QSignalSpy ended(h.panel.data(), &BudgetPaymentPanel::ruleSaveEnded);
        QTest::mouseClick(h.panel->findChild<QAbstractButton *>(QStringLiteral("planSaveRule")), Qt::LeftButton);
        dialog = h.window->navigator()->topRoute();
        // The name is typed with blanks around it. Unless it is trimmed it would not match the
        // existing rule, and a third rule would appear.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("ruleNameInput")), QStringLiteral(" 30-40-30 "));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ruleNameSave")), Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.last()[0].toBool(), true);
        QCOMPARE(h.panel->savedTerms().size(), 2);
        // The id is unchanged, so the server updated the rule with that name and did not add
        // another. The panel moves it to the front, which pushes "Señal" to position 1.
        QCOMPARE(h.panel->savedTerms()[0].id, std::optional<qint64>(existing));
        QCOMPARE(h.panel->savedTerms()[1].label, QStringLiteral("Señal"));
        // The chip is chosen by the rule's name: the shares are now 20 and 80, not the 30, 40 and
        // 30 that the name suggests.
        QCOMPARE(chosenChips(h.panel), QStringLiteral("30-40-30"));
        QCOMPARE(visibleChild<Pill>(h.panel, QStringLiteral("planSaved_0"))->text(), QStringLiteral("30-40-30"));
        QCOMPARE(h.spy->last()[0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("30-40-30")));
        // The shares stay as they were, dates included; the server keeps the split without dates.
        QCOMPARE(dates(h.panel->instalments()), (QList<std::optional<QDate>>{std::nullopt, QDate(2026, 5, 5)}));
        QCOMPARE(toastText(*h.window), QStringLiteral("Rule saved"));
        // Asks the server directly, so a duplicate that the panel's own list was hiding would
        // still be found.
        const QJsonArray stored = m_fx->call("GET", QStringLiteral("/api/payment-terms"), {}, m_account.token, m_book)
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
        Hosted h = host(std::nullopt, {});
        clickChip(h.panel, QStringLiteral("planCustom"));
        QSignalSpy ended(h.panel.data(), &BudgetPaymentPanel::ruleSaveEnded);
        // Calls the save directly, without the name dialog. The split is the default 50-50, which
        // adds up, so the 120-character name is what gets refused.
        h.panel->saveRuleAs(QString(120, QLatin1Char('x')));
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.last()[0].toBool(), false);
        QVERIFY(h.panel->isCustom());
        // The refusal's text is not fixed here, so it is only required to exist and to differ from
        // the success message.
        QVERIFY(!toastText(*h.window).isEmpty());
        QVERIFY(toastText(*h.window) != QStringLiteral("Rule saved"));
    }
    // The builder's payment section hosts the panel: amounts follow the quote's total, a change marks the
    // quote, the save sends the shares as last reported, and the reopened quote shows its plan.
    void builderCarriesThePlan() {
        freshBook(QStringLiteral("Plan del presupuesto"));
        Gallery::Window window;
        // An empty page is shown first, so the builder is pushed on top of something, as a screen
        // opened from another one would be.
        window.show(new QWidget);
        auto *builder = new BudgetBuilderScreen(api(), api().session(), std::nullopt, QStringLiteral("service"));
        BudgetPaymentPanel *panel = builder->paymentPanel();
        QVERIFY(panel);
        // The spy is attached before the builder is pushed, since the panel may begin loading its
        // rules as soon as it is shown.
        QSignalSpy rules(panel, &BudgetPaymentPanel::savedTermsLoaded);
        window.navigator()->push(builder);
        QVERIFY(rules.wait(10000));
        QVERIFY(visibleChild<QWidget>(builder, QStringLiteral("budgetPaymentPanel")));
        bool titled = false;
        for (TextLabel *l : builder->findChildren<TextLabel *>())
            titled = titled || (l->isVisible() && l->text() == QStringLiteral("Payment"));
        QVERIFY(titled);
        // Fills a visible field by its object name with setText(), which replaces the old text in
        // one step. A missing field is reported by name, but the check returns only from the
        // lambda and the test goes on.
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
        // Half of the single item's price of 400 is 200.00. After the price changes to 500 the
        // panel must show 250.00 without the plan being chosen again.
        QCOMPARE(visibleChildren<TextLabel>(panel, QStringLiteral("planAmount"))[1]->text(), QStringLiteral("S/200.00"));
        type("itemPrice0", QStringLiteral("500"));
        QCOMPARE(visibleChildren<TextLabel>(panel, QStringLiteral("planAmount"))[1]->text(), QStringLiteral("S/250.00"));
        pickDay(window, panel, 1, QDate(2026, 7, 1));
        // The form must already hold the date just picked, because the save sends the form's copy
        // and not the panel's widgets.
        QCOMPARE(builder->form().paymentInstalments, panel->instalments());

        QSignalSpy saved(builder, &BudgetBuilderScreen::saveFinished);
        builder->save(true);
        QVERIFY(saved.wait(10000));
        // The signal is also a way to report failure, so its first argument has to be checked
        // before the id is read on the next line.
        QVERIFY(saved.first().first().toBool());
        const qint64 id = *builder->id();
        // Reads the quote back from the server and not from the builder, so this shows what was
        // really stored.
        const Budget stored = read<Budget>(
            m_fx->call("GET", QStringLiteral("/api/budgets/%1").arg(id), {}, m_account.token, m_book).body);
        QCOMPARE(stored.paymentTermsLabel, std::optional<QString>(QStringLiteral("50-50")));
        QCOMPARE(stored.paymentInstalments.size(), 2);
        QCOMPARE(stored.paymentInstalments[0].note, std::optional<QString>(QStringLiteral("On signing")));
        QCOMPARE(stored.paymentInstalments[1].dueDate->date(), QDate(2026, 7, 1));

        // A second builder with the stored id starts with nothing but what the server returns, so
        // plan, dates and amounts cannot come from the first one's memory.
        auto *reopened = new BudgetBuilderScreen(api(), api().session(), id, QStringLiteral("service"));
        QSignalSpy loaded(reopened, &BudgetBuilderScreen::loadFinished);
        window.navigator()->push(reopened);
        QVERIFY(loaded.wait(10000));
        QVERIFY(reopened->paymentPanel());
        QCOMPARE(chosenChips(reopened->paymentPanel()), QStringLiteral("50-50"));
        QCOMPARE(dates(reopened->paymentPanel()->instalments()),
                 (QList<std::optional<QDate>>{std::nullopt, QDate(2026, 7, 1)}));
        QCOMPARE(visibleChildren<TextLabel>(reopened->paymentPanel(), QStringLiteral("planAmount"))[0]->text(),
                 QStringLiteral("S/250.00"));
        // Filling in the form from the server must not count as an edit, though it sets the same
        // plan and total that mark a quote when the user changes them.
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
        // The rules were posted past the screen, so it has to be told to load again before it can
        // list them.
        screen->load();
        QVERIFY(loaded.wait(10000));
        QStringList summaries;
        for (ElidedText *t : visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")))
            summaries << t->text();
        // Whole percentages are printed without decimals and others with two, so 12.5 becomes
        // 12.50%. A share without a note shows its percentage alone, with no gap left for the
        // missing text.
        QCOMPARE(summaries, (QStringList{QStringLiteral("30% On signing  ·  40%  ·  30% On delivery"),
                                         QStringLiteral("12.50%  ·  87.50%")}));

        // A book the user is not in: the error view replaces the rules until a retry succeeds.
        api().session().setActiveIssueToTrack(m_book + 100000);
        screen->load();
        QVERIFY(loaded.wait(10000));
        auto *error = screen->findChild<ErrorState *>(QStringLiteral("paymentTermsError"));
        QVERIFY(error->isVisible());
        QVERIFY(!error->message().isEmpty());
        // The two rules loaded earlier must be hidden as well. Leaving them under the error would
        // show rules of one book while another is active.
        QVERIFY(visibleChildren<ElidedText>(screen, QStringLiteral("termSummary")).isEmpty());
        // The right book has to be active again before the retry, which otherwise would ask for
        // the wrong one again. Later code in this class also relies on the session and m_book
        // agreeing.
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
        QTest::mouseClick(visibleChild<QWidget>(screen, QStringLiteral("term_%1").arg(id)), Qt::LeftButton);
        auto *sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        auto *save = sheet->findChild<QAbstractButton *>(QStringLiteral("saveTerm"));
        auto *sentence = sheet->findChild<QWidget *>(QStringLiteral("termSentence"));
        // An unchanged rule that is valid can be saved straight away; the button does not wait for
        // an edit.
        QVERIFY(save->isEnabled());
        QVERIFY(!sentence->isVisible());

        QLineEdit *name = sheet->findChild<QLineEdit *>(QStringLiteral("termName"));
        name->setText(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        name->setText(QStringLiteral("50-40-10"));
        QList<QLineEdit *> percents = visibleChildren<QLineEdit>(sheet, QStringLiteral("termPercent"));
        // Leaves 50 and 40, which is 90. The name is valid by now, so the sum alone keeps the
        // button off.
        percents[1]->setText(QStringLiteral("40"));
        QVERIFY(!save->isEnabled());
        QVERIFY(sentence->isVisible());
        QCOMPARE(sheet->findChild<TextLabel *>(QStringLiteral("termSum"))->colorRole(), ColorRole::Danger);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("termAddShare")), Qt::LeftButton);
        // The earlier list holds only the two old fields, so it is taken again to reach the new
        // row.
        percents = visibleChildren<QLineEdit>(sheet, QStringLiteral("termPercent"));
        QCOMPARE(percents.size(), 3);
        percents[2]->setText(QStringLiteral("letters"));
        QCOMPARE(sheet->rows()[2].percent, 0.0);
        percents[2]->setText(QStringLiteral("9,5"));
        // The comma is read as a decimal point. 50, 40 and 9.5 make 99.5, so the button stays off
        // until the last share becomes 10.
        QCOMPARE(sheet->rows()[2].percent, 9.5);
        QVERIFY(!save->isEnabled());
        percents[2]->setText(QStringLiteral("10"));
        QVERIFY(save->isEnabled());
        QCOMPARE(sheet->findChild<TextLabel *>(QStringLiteral("termSum"))->text(), QStringLiteral("They add up to 100%"));
        QCOMPARE(visibleChildren<QWidget>(sheet, QStringLiteral("termRemoveShare")).size(), 3);

        // Enter in the name saves, as the button does.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(loaded.wait(10000));
        // The toast may come a moment after the reload is done, so this check repeats until it
        // matches instead of looking once.
        QTRY_COMPARE(toastText(window), QStringLiteral("Rule saved"));
        QCOMPARE(screen->terms()->size(), 2);
        // Taken as a copy, because the list it comes from is replaced at the next reload while
        // this rule is still needed to open the sheet again.
        const PaymentTerm saved = screen->terms()->at(0);
        QCOMPARE(saved.label, QStringLiteral("50-40-10"));
        QCOMPARE(saved.instalments.size(), 3);
        // The note of the first share was never touched in the sheet, so it has to survive the
        // edit of the name and the other shares.
        QCOMPARE(saved.instalments[0].note, std::optional<QString>(QStringLiteral("On signing")));

        // Delete: Cancel keeps the rule, Delete removes it and the list reloads.
        screen->edit(saved);
        sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTerm")), Qt::LeftButton);
        QWidget *ask = window.navigator()->topRoute();
        QVERIFY(ask != sheet);
        // Closing the question without an answer counts as Cancel. The sheet must be on top again
        // and not left in its saving state, or its buttons could not be used for the second try.
        window.navigator()->pop();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QVERIFY(!sheet->isSaving());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTerm")), Qt::LeftButton);
        ask = window.navigator()->topRoute();
        QAbstractButton *yes = nullptr;
        for (QAbstractButton *b : ask->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Delete"))
                yes = b;
        QVERIFY(yes);
        QTest::mouseClick(yes, Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QTRY_COMPARE(toastText(window), QStringLiteral("Rule deleted"));
        QCOMPARE(screen->terms()->size(), 1);
        QCOMPARE(screen->terms()->at(0).label, QStringLiteral("Al contado"));

        // A single share offers no remove button; a refused save keeps the sheet open with its input.
        screen->edit(screen->terms()->at(0));
        sheet = qobject_cast<EditPaymentTermSheet *>(window.navigator()->topRoute());
        QVERIFY(visibleChildren<QWidget>(sheet, QStringLiteral("termRemoveShare")).isEmpty());
        // The single 100% share is valid and the name is not blank, so the sheet lets the save go
        // out, and the refusal comes from the server.
        sheet->findChild<QLineEdit *>(QStringLiteral("termName"))->setText(QString(120, QLatin1Char('x')));
        QSignalSpy failed(sheet, &EditPaymentTermSheet::failed);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("saveTerm")), Qt::LeftButton);
        QVERIFY(failed.wait(10000));
        QCOMPARE(window.navigator()->topRoute(), sheet);
        // After a failure the sheet must leave its saving state, so that the user can correct the
        // name and try again.
        QVERIFY(!sheet->isSaving());
        QVERIFY(!toastText(window).isEmpty());
    }

    // The catalogue asks for 80, waits for the typing to stop, and applies only the newest query's answer.
    void catalogueSearchIsDebounced() {
        ScriptServer script;
        script.on("GET", "/api/budget-templates", [](const httplib::Request &rq, httplib::Response &rp) {
            const std::string q = rq.has_param("q") ? rq.get_param_value("q") : std::string();
            // The older query answers last.
            if (q == "old")
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
            rp.set_content(R"({"items":[{"id":1,"label":")" + (q.empty() ? std::string("Todo") : q) + R"(","amount":5}]})",
                           "application/json");
        });
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Restores the address on any way out of the test, including the early return of a failed
        // check. Without it the later tests would send their requests to a script server that no
        // longer exists.
        auto restore = qScopeGuard([before] { config::setBackendBaseUrlForTests(before); });

        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy started(screen, &BudgetCatalogScreen::fetchStarted);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.last().param("limit"), QStringLiteral("80"));
        QCOMPARE(script.last().param("kind"), QStringLiteral("expense"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("Todo")});

        // A letter typed and taken back, or only blanks: nothing goes out.
        QLineEdit *field = screen->findChild<SearchSortBar *>(QStringLiteral("catalogSearch"))->edit();
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("   "));
        // The pause must be longer than the delay the search waits after the last key. If that
        // delay were raised beyond this, a wrongly sent request would go out after the checks and
        // be missed.
        QTest::qWait(500);
        // This spy was attached after the screen was built and does not count the first fetch,
        // which only the script server's count of 1 shows.
        QCOMPARE(started.count(), 0);
        QCOMPARE(script.count(), 1);

        // Two overlapping searches: the newer answer stays.
        field->clear();
        // Two direct searches in a row, each of which sends its own request: with the opening
        // fetch that makes the 3 requests awaited below.
        screen->search(QStringLiteral("old"));
        screen->search(QStringLiteral("new"));
        QTRY_COMPARE_WITH_TIMEOUT(script.count(), 3, 5000);
        // The answer to "old" is held back for 700 ms, so after a full second it has arrived too.
        // Checking earlier would pass even if the late answer were about to replace the new one.
        QTest::qWait(1000);
        QCOMPARE(screen->lastQuery(), QStringLiteral("new"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("new")});
    }

    // Tiles in two columns on a wide window, the three orders, and the empty lines.
    void catalogueOrdersAndViews() {
        freshBook(QStringLiteral("Plantillas"));
        Gallery::Window window(QSize(900, 700));
        window.show(new QWidget);
        auto *empty = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy emptyEnded(empty, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(empty);
        QVERIFY(emptyEnded.wait(10000));
        // With no search text, an empty list says that nothing has been recorded. The search for
        // "zzz" at the end expects a different title for the same widget.
        QCOMPARE(empty->findChild<EmptyState *>(QStringLiteral("catalogEmpty"))->title(),
                 QStringLiteral("No expenses recorded yet"));
        window.navigator()->pop();

        // The order is deliberately unsorted and "taxi" starts in lower case: a plain comparison
        // by character code would put it after "Vajilla", so the expected list shows that case is
        // ignored.
        teachExpenses({{QStringLiteral("taxi"), 25},
                       {QStringLiteral("Hielo"), 10},
                       {QStringLiteral("Bocaditos"), 80},
                       {QStringLiteral("Mozo"), 60},
                       {QStringLiteral("Alquiler de sillas"), 150},
                       {QStringLiteral("Flores"), 45},
                       {QStringLiteral("Vajilla"), 30}});
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        QCOMPARE(screen->columns(), 2);
        QCOMPARE(shownLabels(screen),
                 (QStringList{QStringLiteral("Alquiler de sillas"), QStringLiteral("Bocaditos"),
                              QStringLiteral("Flores"), QStringLiteral("Hielo"), QStringLiteral("Mozo"),
                              QStringLiteral("taxi"), QStringLiteral("Vajilla")}));
        // Seven tiles make four rows, the last with one tile.
        QTRY_COMPARE(tileRows(screen), 4);
        // Changing the order takes effect at once on the items already loaded, so no fetch is
        // awaited. The costs run from 150 down to 10, which puts Hielo last here and first in the
        // opposite order.
        screen->setSort(BudgetCatalogScreen::Sort::PriceHigh);
        QCOMPARE(shownLabels(screen).first(), QStringLiteral("Alquiler de sillas"));
        QCOMPARE(shownLabels(screen).last(), QStringLiteral("Hielo"));
        screen->setSort(BudgetCatalogScreen::Sort::PriceLow);
        QCOMPARE(shownLabels(screen).first(), QStringLiteral("Hielo"));
        // Narrowing the window has to bring the layout down to one column. The new size reaches
        // the screen through the event loop, hence the repeated checks below.
        window.frame()->window()->resize(500, 700);
        QTRY_COMPARE(screen->columns(), 1);
        QTRY_COMPARE(tileRows(screen), 7);

        // Typed as real keys, so this search goes through the typing delay before the fetch that
        // the next line waits for.
        QTest::keyClicks(screen->findChild<SearchSortBar *>(QStringLiteral("catalogSearch"))->edit(),
                         QStringLiteral("zzz"));
        QVERIFY(ended.wait(10000));
        auto *noMatch = screen->findChild<EmptyState *>(QStringLiteral("catalogEmpty"));
        QCOMPARE(noMatch->title(), QStringLiteral("No products match"));
        QVERIFY(noMatch->isVisible());
    }

    // The sheet: a price read with a comma, Save kept off by a bad name or price, a photo stored at once, delete asked first.
    void templateSheetEdits() {
        freshBook(QStringLiteral("Plantilla editada"));
        teachExpenses({{QStringLiteral("Hielo"), 10}, {QStringLiteral("Taxi"), 25}});
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy started(screen, &BudgetCatalogScreen::fetchStarted);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        // By name Hielo comes before Taxi. The copy keeps the id for the server checks made after
        // the list has been fetched again.
        const ServiceSuggestion ice = screen->ordered().first();
        QTest::mouseClick(visibleChild<QWidget>(screen, QStringLiteral("template_%1").arg(*ice.id)), Qt::LeftButton);
        auto *sheet = qobject_cast<EditTemplateSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        QLineEdit *name = sheet->findChild<QLineEdit *>(QStringLiteral("templateName"));
        QLineEdit *price = sheet->findChild<QLineEdit *>(QStringLiteral("templatePrice"));
        auto *save = sheet->findChild<QAbstractButton *>(QStringLiteral("saveTemplate"));
        QCOMPARE(price->text(), QStringLiteral("10.00"));
        // Zero, nothing at all, and a number with both a comma and a point are all turned down.
        // The last is refused and not guessed at, since the comma is read as a decimal sign.
        for (const QString &bad : {QStringLiteral("0"), QString(), QStringLiteral("1,200.50")}) {
            price->setText(bad);
            QVERIFY2(!save->isEnabled(), qPrintable(bad));
        }
        price->setText(QStringLiteral("12,5"));
        QCOMPARE(sheet->parsedPrice(), 12.5);
        name->setText(QStringLiteral("  "));
        QVERIFY(!save->isEnabled());
        name->setText(QStringLiteral("Hielo en bolsa"));
        QVERIFY(save->isEnabled());

        // The photo goes up and comes off at once, before and without Save.
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("p.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(png));
        QSignalSpy photo(sheet, &EditTemplateSheet::photoDone);
        sheet->usePhoto(png);
        // The busy state must already be on when usePhoto() returns, before any answer can have
        // arrived.
        QVERIFY(sheet->isPhotoBusy());
        QVERIFY(photo.wait(10000));
        QVERIFY(sheet->imageUrl());
        QCOMPARE(sheet->findChild<CatalogPhotoField *>(QStringLiteral("templatePhoto"))->preview(),
                 CatalogPhotoField::Preview::Server);
        // Save has not been clicked, yet the server already lists the picture, so the upload does
        // not depend on the rest of the form.
        QVERIFY(serverExpense(*ice.id).imageUrl);
        sheet->removePhoto();
        QVERIFY(photo.wait(10000));
        QVERIFY(!sheet->imageUrl());
        QVERIFY(!serverExpense(*ice.id).imageUrl);
        // Puts the picture back so that the save below is made with one in place; the last check
        // of that step shows that saving name and price does not drop it.
        sheet->usePhoto(png);
        QVERIFY(photo.wait(10000));

        // Saving closes the sheet and fetches the same query again, with the spinner.
        const int fetches = started.count();
        // The fetch count is taken just before this click, so the comparison after it shows that
        // one save leads to exactly one reload.
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(started.count(), fetches + 1);
        QTRY_COMPARE(toastText(window), QStringLiteral("Saved"));
        QCOMPARE(shownLabels(screen), (QStringList{QStringLiteral("Hielo en bolsa"), QStringLiteral("Taxi")}));
        const ServiceSuggestion stored = serverExpense(*ice.id);
        QCOMPARE(stored.amount, 12.5);
        QVERIFY(stored.imageUrl);

        // Delete asks with the name; Cancel keeps it, Delete removes it.
        screen->edit(screen->ordered().first());
        sheet = qobject_cast<EditTemplateSheet *>(window.navigator()->topRoute());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTemplate")), Qt::LeftButton);
        QWidget *ask = window.navigator()->topRoute();
        bool titled = false;
        // The question must carry the new name, which shows that the sheet was opened from the
        // reloaded list and not from the item as first fetched.
        for (QLabel *l : ask->findChildren<QLabel *>())
            titled = titled || l->text() == QStringLiteral("Hielo en bolsa");
        QVERIFY(titled);
        window.navigator()->pop();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTemplate")), Qt::LeftButton);
        ask = window.navigator()->topRoute();
        for (QAbstractButton *b : ask->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Delete"))
                QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QTRY_COMPARE(toastText(window), QStringLiteral("Removed from catalog"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("Taxi")});
    }
};

// Supplies main() with the Qt application object and runs the slots above. The moc file is
// included after it because a class with Q_OBJECT that is defined in a .cpp file needs its
// generated code in the same file.
QTEST_MAIN(TestQuotePlans)
#include "tst_quote_plans.moc"
