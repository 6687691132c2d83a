// The debts list, the new-debt sheet and the debt sheet with its actions,
// driven as real widgets against the stand-in server: the plan's preview,
// the list's order and filters, creating with and without a plan, paying
// with and without a receipt, an instalment's choices, more time, settling,
// writing off, deleting, the payer's standing and the WhatsApp reminder.
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/read_record.h"
#include "support/screen_host.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/idempotency_key.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/debts/debt_card.h"
#include "screens/debts/debt_detail_sheet.h"
#include "screens/debts/debt_form_sheet.h"
#include "screens/debts/debt_look.h"
#include "screens/debts/debts_screen.h"
#include "screens/debts/give_time_sheet.h"
#include "screens/debts/instalment_choice_sheet.h"
#include "screens/debts/suggest_field.h"
#include "screens/debts/write_off_dialog.h"
#include "ui/app_frame.h"
#include "ui/date_picker_dialog.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_field.h"
#include "ui/kit/tick_box.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <atomic>
#include <ctime>

namespace {

QString dayText(const QDate &d) { return d.toString(Qt::ISODate); }

// A debt as the stand-in answers it, or one made on the device for the tables.
Debt debtOf(qint64 id, bool settled, double outstanding, const QString &name = QStringLiteral("Ana"),
            std::optional<QDate> due = std::nullopt, QDate issued = QDate(2025, 1, 1)) {
    Debt d;
    d.id = id;
    d.partyName = name;
    d.settled = settled;
    d.outstanding = centsOf(outstanding);
    d.totalDue = d.outstanding;
    d.issuedAt = issued.startOfDay();
    if (due)
        d.dueAt = due->startOfDay();
    return d;
}

QStringList namesOf(const QList<Debt> &list) {
    QStringList out;
    for (const Debt &d : list)
        out << d.partyName;
    return out;
}

bool showsText(const QWidget *root, const QString &text) {
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    for (const QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(root) && (b->text() == text || b->accessibleName() == text))
            return true;
    return false;
}

QString receiptLabel(const QWidget *sheet) {
    auto *label = sheet->findChild<ElidedText *>(QStringLiteral("debtReceiptLabel"));
    return label ? label->text() : QString();
}

template <typename T>
T *top(const Gallery::Window &window) {
    return qobject_cast<T *>(window.navigator()->topRoute());
}

void click(QWidget *root, const QString &name) {
    auto *w = root->findChild<QAbstractButton *>(name);
    QVERIFY2(w, qPrintable(name));
    QTest::mouseClick(w, Qt::LeftButton);
}

void type(QWidget *root, const char *name, const QString &text) {
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

class DebtsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_owner;
    QTemporaryDir m_files;

    ServerFixture::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
    }
    QDate serverToday() const {
        return m_server->server().context()->now().toTimeZone(QTimeZone("America/Lima")).date();
    }
    // A debt made through the stand-in's own route; the app reads it back as it would.
    Debt make(QJsonObject body) {
        for (const auto &[key, value] : {std::pair{"direction", QJsonValue("receivable")},
                                         {"partyName", QJsonValue("Nilda")},
                                         {"issuedAt", QJsonValue(dayText(serverToday()))},
                                         {"currency", QJsonValue("PEN")},
                                         {"withCash", QJsonValue(false)}})
            if (!body.contains(QLatin1String(key)))
                body.insert(QLatin1String(key), value);
        const auto answer = call("POST", QStringLiteral("/api/debts"), body);
        if (answer.status != 201)
            qWarning("make answered %d: %s", answer.status, answer.body.constData());
        return read<Debt>(answer.body);
    }
    Debt fetched(qint64 id) {
        for (const Debt &d : read<DebtPage>(call("GET", QStringLiteral("/api/debts")).body).items)
            if (d.id == id)
                return d;
        return {};
    }
    int entries() { return int(call("GET", QStringLiteral("/api/transactions")).json.value("items").toArray().size()); }
    qint64 customer(const QString &name, const QString &phone = {}) {
        QJsonObject body{{"name", name}};
        if (!phone.isEmpty())
            body.insert("phone", phone);
        return call("POST", QStringLiteral("/api/customers"), body).json.value("id").toInteger();
    }
    // The debt's sheet over a blank page; changed records what it closed with.
    DebtDetailSheet *openSheet(Gallery::Window &window, const Debt &debt, std::optional<bool> *changed = nullptr) {
        auto *base = new QWidget;
        window.show(base);
        DebtDetailSheet::show(AppSession::api(), AppSession::session(), base, debt, base, [changed](bool c) {
            if (changed)
                *changed = c;
        });
        letLayoutsRun();
        return top<DebtDetailSheet>(window);
    }
    DebtFormSheet *openForm(Gallery::Window &window, const QList<Debt> &debts, std::optional<bool> *saved) {
        auto *base = new QWidget;
        window.show(base);
        DebtFormSheet::show(AppSession::api(), AppSession::session(), base, debts, base, [saved](bool s) { *saved = s; });
        letLayoutsRun();
        return top<DebtFormSheet>(window);
    }
    QString picture() {
        const QString path = m_files.filePath(QStringLiteral("recibo.png"));
        QImage image(60, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(path);
        return path;
    }

private slots:
    void initTestCase() {
        // One zone for the whole run: the book's, Lima's.
        qputenv("TZ", "America/Lima");
        tzset();
        LocalZone::instance().check();
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Bodega"));
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
        ApiService::instance().session().setActiveIssueToTrack(m_owner.bookId);
    }
    void init() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        for (const QJsonValue &v : call("GET", QStringLiteral("/api/debts")).json.value("items").toArray())
            call("DELETE", QStringLiteral("/api/debts/%1").arg(v.toObject().value("id").toInteger()));
    }
    void cleanup() {
        Clock::setFixed(std::nullopt);
        UrlOpener::setLauncher({});
    }

    void previewIsOnWholeCents_data();
    void previewIsOnWholeCents();
    void listOrder_data();
    void listOrder();
    void suggestionsContainTheText_data();
    void suggestionsContainTheText();
    void paymentReadings_data();
    void paymentReadings();
    void moneyFields_data();
    void moneyFields();
    void dayCounts_data();
    void dayCounts();
    void typedDaysRefusedAtTheField_data();
    void typedDaysRefusedAtTheField();
    void reminderLinkCarriesDigitsAndTheMessage();
    void createWithAndWithoutPlan();
    void formAsksBeforeLosingTyping();
    void contactLinkAndDraft();
    void whoWithPickedByClick();
    void linkedLineKeepsItsRoom();
    void requiredKeepsItsRoom();
    void listTotalsFilterSearchAndEmptyTexts();
    void payWithAndWithoutReceipt();
    void instalmentChoicesAndMoreTime();
    void settleReopenWriteOffDelete();
    void writtenOffInstalmentsAreNotPaid();
    void standingAndDollarDebt();
    void datesAreTheBooksDay();
    void repeatedPaymentUnderOneKey();
    void lostAnswerRecordsOnce();
};

void DebtsTest::previewIsOnWholeCents_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("each");
    QTest::addColumn<double>("total");
    QTest::newRow("1000 at 5 % in 4") << 1000.0 << 5.0 << 4 << 300.0 << 1200.0;
    QTest::newRow("100 at 0 % in 3") << 100.0 << 0.0 << 3 << 33.33 << 100.0;
    // Cut down on cents: a binary double would give 18.89.
    QTest::newRow("70 at 2 % in 4") << 70.0 << 2.0 << 4 << 18.9 << 75.6;
    QTest::newRow("odd cent of interest") << 0.5 << 1.0 << 3 << 0.17 << 0.52;
    QTest::newRow("nothing typed") << 0.0 << 5.0 << 3 << 0.0 << 0.0;
}

// The form's preview is the stand-in's plan: whole cents, one rounding rule.
void DebtsTest::previewIsOnWholeCents() {
    QFETCH(double, amount);
    QFETCH(double, rate);
    QFETCH(int, count);
    QFETCH(double, each);
    QFETCH(double, total);
    const DebtPlanPreview p = debtPlanPreview(centsOf(amount), rate, count);
    QCOMPARE(p.each, each);
    QCOMPARE(p.total, total);
    if (amount <= 0)
        return;
    const Debt d = make(
        {{"amount", amount}, {"instalments", count}, {"frequency", "monthly"}, {"interestRate", rate}, {"lateFeeRate", 0}});
    QCOMPARE(d.instalments.first().amount, p.each);
    QCOMPARE(d.totalDue, p.total);
}

void DebtsTest::listOrder_data() {
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("order");
    // Open before closed whatever the sort; "Zoe" is closed, "Eva" has nothing outstanding.
    QTest::newRow("recent") << int(DebtSort::Recent) << QStringList{"Dan", "Cid", "Bea", "Ada", "Eva", "Zoe"};
    QTest::newRow("due") << int(DebtSort::Due) << QStringList{"Cid", "Bea", "Ada", "Dan", "Zoe", "Eva"};
    QTest::newRow("amount") << int(DebtSort::Amount) << QStringList{"Bea", "Dan", "Ada", "Cid", "Zoe", "Eva"};
    QTest::newRow("name") << int(DebtSort::Name) << QStringList{"Ada", "Bea", "Cid", "Dan", "Eva", "Zoe"};
}

// The list's order, its filter and its search.
void DebtsTest::listOrder() {
    QFETCH(int, sort);
    QList<Debt> debts{
        debtOf(1, false, 30, "Ada", std::nullopt, QDate(2025, 1, 1)),
        debtOf(2, false, 90, "Bea", QDate(2025, 3, 1)),
        debtOf(3, false, 10, "Cid", QDate(2025, 2, 1)),
        debtOf(4, false, 50, "Dan", std::nullopt, QDate(2025, 1, 2)),
        debtOf(5, true, 40, "Zoe", QDate(2025, 1, 5)),
        debtOf(6, false, 0, "eva", std::nullopt),
    };
    debts[5].partyName = QStringLiteral("Eva");
    // The next instalment's day does not decide: the debt's own due day does.
    debts[1].instalments = {
        DebtInstalment{.id = 9, .position = 1, .dueAt = QDate(2024, 1, 1).startOfDay(), .outstanding = 90_money}};
    QTEST(namesOf(DebtsScreen::matching(debts, QString(), QString(), DebtSort(sort))), "order");
    debts[2].direction = QStringLiteral("payable");
    debts[0].description = QStringLiteral("Cemento");
    QCOMPARE(namesOf(DebtsScreen::matching(debts, QString(), QStringLiteral("payable"), DebtSort(sort))),
             QStringList{"Cid"});
    QCOMPARE(namesOf(DebtsScreen::matching(debts, QStringLiteral(" cEMen "), QString(), DebtSort(sort))),
             QStringList{"Ada"});
    QCOMPARE(DebtsScreen::matching(debts, QStringLiteral("   "), QString(), DebtSort(sort)).size(), 6);
}

void DebtsTest::suggestionsContainTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Ana",     "ana maría", "Anabel", "Bruno",   "Juana",
                          "Mariana", "Rosana",    "Susana", "Tatiana", "Viviana"};
    QTest::newRow("empty: the first eight") << "" << all.mid(0, 8);
    QTest::newRow("contains, ignoring case")
        << "NA" << QStringList{"Ana", "ana maría", "Anabel", "Juana", "Mariana", "Rosana", "Susana", "Tatiana"};
    QTest::newRow("equal is left out") << "ana" << QStringList{"ana maría", "Anabel", "Juana",   "Mariana",
                                                               "Rosana",    "Susana", "Tatiana", "Viviana"};
    QTest::newRow("nothing") << "xyz" << QStringList{};
}

void DebtsTest::suggestionsContainTheText() {
    QFETCH(QString, text);
    const QStringList all{"Ana",     "ana maría", "Anabel", "Bruno",   "Juana",
                          "Mariana", "Rosana",    "Susana", "Tatiana", "Viviana"};
    QTEST(SuggestField::matching(all, text), "shown");
}

void DebtsTest::paymentReadings_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<double>("amount");
    QTest::newRow("decimal comma") << "12,5" << false << 12.5;
    QTest::newRow("blanks around") << "  40 " << false << 40.0;
    QTest::newRow("letters") << "abc" << true << 0.0;
    QTest::newRow("zero pays nothing") << "0" << false << 0.0;
    QTest::newRow("a sign is no amount") << "-5" << true << 0.0;
    QTest::newRow("blank: the next instalment") << "" << false << 33.34;
}

void DebtsTest::paymentReadings() {
    QFETCH(QString, typed);
    Debt d = debtOf(1, false, 66.67);
    d.instalments = {DebtInstalment{.id = 1, .position = 1, .outstanding = 0_money},
                     DebtInstalment{.id = 2, .position = 2, .outstanding = 33.34_money},
                     DebtInstalment{.id = 3, .position = 3, .outstanding = 33.33_money}};
    const DebtDetailSheet::PayReading r = DebtDetailSheet::readPayment(typed, d);
    QFETCH(double, amount);
    QTEST(r.invalid, "invalid");
    QCOMPARE(r.amount, amount);
}

// The new debt's amount and the payment read money by the one rule: an
// amount is sent whole, text that is no amount gets the field's own error.
void DebtsTest::moneyFields_data() { typedMoneyRows(); }

void DebtsTest::moneyFields() {
    QFETCH(QString, typed);
    QFETCH(qint64, cents);
    Gallery::Window window;
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {}, &saved);
    type(form, "debtAmount", typed);
    click(form, QStringLiteral("debtSave")); // no name: nothing is sent
    const QString error = form->findChild<TextField *>(QStringLiteral("debtAmountField"))->error();
    QCOMPARE(error, cents < 0 ? AppLocalizations::current().unreadableAmount() : QString());
    if (cents >= 0)
        QCOMPARE(form->request().amount.hundredths(), cents);

    const Debt d = make({{"amount", 2000}});
    Gallery::Window payWindow;
    std::optional<bool> changed;
    DebtDetailSheet *sheet = openSheet(payWindow, d, &changed);
    type(sheet, "debtPayAmount", typed);
    click(sheet, QStringLiteral("debtPay"));
    if (cents < 0) {
        QCOMPARE(payWindow.toastText(), QStringLiteral("Enter a valid amount."));
        QVERIFY(!changed);
        QCOMPARE(fetched(d.id).paid, 0.0_money);
        return;
    }
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(fetched(d.id).paid.hundredths(), cents);
}

void DebtsTest::dayCounts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("days"); // 0: not taken
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("a year") << "365" << 365;
    QTest::newRow("past a year") << "366" << 0;
    QTest::newRow("a fraction") << "2.5" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("blanks around") << " 30 " << 30;
}

void DebtsTest::dayCounts() {
    QFETCH(QString, typed);
    QFETCH(int, days);
    QCOMPARE(GiveTimeSheet::readDays(typed).value_or(0), days);
}

// The typed count at its edges, clicked as a user does: 1 to 365 closes the
// sheet with it; anything else is refused under the field, the typing kept,
// and nothing on the sheet moves under the pointer.
void DebtsTest::typedDaysRefusedAtTheField_data() { dayCounts_data(); }

void DebtsTest::typedDaysRefusedAtTheField() {
    QFETCH(QString, typed);
    QFETCH(int, days);
    for (const auto &[language, refusal] :
         {std::pair{"en", "Between 1 and 365 days."}, std::pair{"es", "Entre 1 y 365 días."}}) {
        LocaleController::instance().setCode(QString::fromLatin1(language));
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        window.show(base);
        std::optional<std::optional<int>> closed;
        GiveTimeSheet::ask(base, std::nullopt, base, [&closed](std::optional<int> d) { closed = d; });
        letLayoutsRun();
        auto *time = top<GiveTimeSheet>(window);
        QVERIFY(time);
        auto *field = time->findChild<TextField *>(QStringLiteral("giveTimeDaysField"));
        QWidget *go = time->findChild<QWidget *>(QStringLiteral("giveTimeGo"));
        QWidget *date = time->findChild<QWidget *>(QStringLiteral("giveTimeDate"));
        WindowInput::click(field->edit());
        WindowInput::type(window.frame(), typed);
        const QList<QRect> before{WindowInput::placeOf(field), WindowInput::placeOf(go), WindowInput::placeOf(date)};
        WindowInput::click(go);
        letLayoutsRun();
        if (days) {
            QTRY_COMPARE(closed, std::optional(std::optional(days)));
            continue;
        }
        QCOMPARE(top<GiveTimeSheet>(window), time);
        QVERIFY(!closed);
        QCOMPARE(field->error(), QString::fromUtf8(refusal));
        QCOMPARE(field->text(), typed);
        QCOMPARE((QList<QRect>{WindowInput::placeOf(field), WindowInput::placeOf(go), WindowInput::placeOf(date)}),
                 before);
        // Mending the count takes the refusal away, and the mended count goes.
        WindowInput::click(field->edit());
        WindowInput::key(window.frame(), Qt::Key_End);
        for (qsizetype i = 0; i < typed.size(); ++i)
            WindowInput::key(window.frame(), Qt::Key_Backspace);
        WindowInput::type(window.frame(), QStringLiteral("30"));
        QVERIFY(field->error().isEmpty());
        WindowInput::key(window.frame(), Qt::Key_Return);
        QTRY_COMPARE(closed, std::optional(std::optional(30)));
    }
}

// The reminder's path holds the phone's digits alone and its query the whole
// message, so a name with "&" cannot cut it short or add a parameter.
void DebtsTest::reminderLinkCarriesDigitsAndTheMessage() {
    Debt d = debtOf(1, false, 1000, QStringLiteral("Pérez & Hijos"));
    d.currency = QStringLiteral("USD");
    PayerStanding s;
    s.phone = QStringLiteral("+51 (999) 888-777");
    const std::optional<QUrl> link = DebtLook::reminderLink(d, s, QStringLiteral("PEN"));
    QVERIFY(link);
    QCOMPARE(link->scheme(), QStringLiteral("https"));
    QCOMPARE(link->path(), QStringLiteral("/51999888777"));
    QVERIFY(link->toEncoded().contains("%26"));
    const QString text = QUrlQuery(*link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    QCOMPARE(text, QStringLiteral("Hi Pérez & Hijos, a reminder about the %1 still outstanding. Thank you!")
                       .arg(money(1000, QStringLiteral("USD"))));
    QCOMPARE(QUrlQuery(*link).queryItems().size(), 1);
    s.phone = QStringLiteral("no digits");
    QVERIFY(!DebtLook::reminderLink(d, s, QStringLiteral("PEN")));
    QVERIFY(!DebtLook::reminderLink(d, std::nullopt, QStringLiteral("PEN")));
}

// Saving sends what the form holds: no plan unless the switch is on, no due
// day unless one was picked, and the local day it was saved on.
void DebtsTest::createWithAndWithoutPlan() {
    // 21:30 in Lima is already tomorrow in UTC: the debt still starts today.
    const QDate day(2025, 3, 10);
    Clock::setFixed(QDateTime(day, QTime(21, 30), QTimeZone("America/Lima")));
    Gallery::Window window;
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {}, &saved);
    QVERIFY(form);
    QCOMPARE(form->issued(), day);
    click(form, QStringLiteral("debtSave"));
    QVERIFY(form->findChild<TextField *>(QStringLiteral("debtNameField"))->error() == QStringLiteral("Required"));
    QVERIFY(form->findChild<TextField *>(QStringLiteral("debtAmountField"))->error() == QStringLiteral("Required"));
    type(form, "debtName", QStringLiteral("Nilda"));
    type(form, "debtAmount", QStringLiteral("150,5"));
    form->setCount(5);
    NewDebt sent = form->request();
    QCOMPARE(sent.instalments, 0);
    QVERIFY(!sent.dueAt && !sent.firstDueAt);
    QCOMPARE(sent.issuedAt, day);
    QCOMPARE(sent.amount, 150.5);
    click(form, QStringLiteral("debtSave"));
    QTRY_COMPARE(saved, std::optional<bool>(true));
    QList<Debt> debts = read<DebtPage>(call("GET", QStringLiteral("/api/debts")).body).items;
    QCOMPARE(debts.size(), 1);
    QVERIFY(debts[0].instalments.isEmpty());
    QVERIFY(!debts[0].dueAt);
    QCOMPARE(debts[0].issuedAt.date(), day);

    // With the plan on and no due day: the count and the frequency go, the first due day does not.
    saved.reset();
    form = openForm(window, debts, &saved);
    type(form, "debtName", QStringLiteral("Rosa"));
    type(form, "debtAmount", QStringLiteral("70"));
    form->setPlan(true);
    form->setCount(4);
    form->setFrequency(QStringLiteral("weekly"));
    type(form, "debtInterest", QStringLiteral("2"));
    letLayoutsRun();
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("debtPreviewEach"))->text(),
             QStringLiteral("4 instalments of S/18.90"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("debtPreviewTotal"))->text(),
             QStringLiteral("Total to pay: S/75.60"));
    sent = form->request();
    QCOMPARE(sent.instalments, 4);
    QVERIFY(!sent.firstDueAt);
    click(form, QStringLiteral("debtSave"));
    QTRY_COMPARE(saved, std::optional<bool>(true));
    debts = read<DebtPage>(call("GET", QStringLiteral("/api/debts")).body).items;
    QCOMPARE(debts[0].instalments.size(), 4);
    QCOMPARE(debts[0].instalments[0].dueAt.date(), day.addDays(7));
    QCOMPARE(debts[0].totalDue, 75.6_money);
}

// Escape closes an untouched form at once; with a name typed it asks first,
// and "Cancel" keeps the form and the name.
void DebtsTest::formAsksBeforeLosingTyping() {
    Gallery::Window window;
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {}, &saved);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    letLayoutsRun();
    QCOMPARE(saved, std::optional<bool>(false));
    saved.reset();
    form = openForm(window, {}, &saved);
    type(form, "debtName", QStringLiteral("Nilda"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    letLayoutsRun();
    QCOMPARE(leaveQuestionShown(window.navigator()), QStringLiteral("Discard this debt?"));
    answerLeaveQuestion(window.navigator(), false);
    letLayoutsRun();
    QVERIFY(!saved);
    QCOMPARE(top<DebtFormSheet>(window), form);
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("debtName"))->text(), QStringLiteral("Nilda"));
    // The sheet's close button asks the same.
    click(form, QStringLiteral("debtFormClose"));
    letLayoutsRun();
    answerLeaveQuestion(window.navigator(), true);
    letLayoutsRun();
    QCOMPARE(saved, std::optional<bool>(false));
}

// Picking a suggested name links its contact, typing unlinks it; a blocked
// contact is warned about only for money lent; a draft fills the form and
// unlinks; a dollar debt previews in dollars.
void DebtsTest::contactLinkAndDraft() {
    const qint64 rosa = customer(QStringLiteral("Rosa Chávez"));
    call("POST", QStringLiteral("/api/customers/%1/lending").arg(rosa), {{"blocked", true}});
    Gallery::Window window;
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {debtOf(1, false, 5, QStringLiteral("Luis"))}, &saved);
    QTRY_VERIFY(!form->contacts().isEmpty());
    auto *name = form->findChild<SuggestField *>();
    name->field()->edit()->setFocus();
    QTest::keyClicks(name->field()->edit(), QStringLiteral("ros"));
    QCOMPARE(name->shown(), QStringList{"Rosa Chávez"});
    QTest::keyClick(name->field()->edit(), Qt::Key_Return);
    QCOMPARE(form->contactId(), std::optional<qint64>(rosa));
    QVERIFY(form->findChild<QWidget *>(QStringLiteral("debtLinked"))->isVisibleTo(form));
    QCOMPARE(window.toastText(), QStringLiteral("This contact is blocked from taking credit."));
    QTest::keyClicks(name->field()->edit(), QStringLiteral("x"));
    QVERIFY(!form->contactId());
    QVERIFY(!form->findChild<QWidget *>(QStringLiteral("debtLinked"))->isVisibleTo(form));

    DebtDraft draft;
    draft.direction = QStringLiteral("payable");
    draft.partyName = QStringLiteral("Juan");
    draft.amount = 200_money;
    draft.dueInDays = 3;
    form->applyDraft(draft);
    QCOMPARE(form->direction(), QStringLiteral("payable"));
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("debtAmount"))->text(), QStringLiteral("200.00"));
    QCOMPARE(form->due(), std::optional<QDate>(Clock::todayDate().addDays(3)));
    QCOMPARE(form->request().partyName, QStringLiteral("Juan"));

    // The currency chips share their line; the currency chosen here is the preview's, not the book's.
    QCOMPARE(form->findChild<QWidget *>(QStringLiteral("debtCurrency_PEN"))->y(),
             form->findChild<QWidget *>(QStringLiteral("debtCurrency_USD"))->y());
    click(form, QStringLiteral("debtCurrency_USD"));
    form->setPlan(true);
    type(form, "debtAmount", QStringLiteral("1000"));
    QCOMPARE(form->currency(), QStringLiteral("USD"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("debtPreviewEach"))->text(),
             QStringLiteral("3 instalments of ") + money(333.33, QStringLiteral("USD")));
    QCOMPARE(form->request().currency, QStringLiteral("USD"));
}

// "Who with?" in the sheet, clicked as a mouse does: the press on a name in
// the list keeps the field's focus and the list open, so the click picks it
// and links its contact.
void DebtsTest::whoWithPickedByClick() {
    const qint64 roxana = customer(QStringLiteral("Roxana Díaz"));
    Gallery::Window window;
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {debtOf(1, false, 5, QStringLiteral("Roxy"))}, &saved);
    QTRY_VERIFY(!form->contacts().isEmpty());
    auto *name = form->findChild<SuggestField *>();
    WindowInput::click(name->field()->edit());
    QTest::keyClicks(name->field()->edit(), QStringLiteral("rox"));
    letLayoutsRun(); // the rows of "r" and "ro" go once the events run, as between real keystrokes
    QCOMPARE(name->shown().size(), 2);
    auto *list = form->findChild<QWidget *>(QStringLiteral("debtNameSuggestions"));
    QVERIFY(list && list->isVisible());
    QAbstractButton *row = nullptr;
    for (QAbstractButton *b : list->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Roxana Díaz"))
            row = b;
    QVERIFY(row && row->isVisible());
    QWindow *handle = row->window()->windowHandle();
    const QPoint at = row->mapTo(row->window(), row->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QVERIFY(name->isListOpen());
    QVERIFY(row->isVisible());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    QCOMPARE(name->text(), QStringLiteral("Roxana Díaz"));
    QCOMPARE(form->contactId(), std::optional<qint64>(roxana));
    QVERIFY(!name->isListOpen());
    QVERIFY(name->field()->edit()->hasFocus());
}

// A suggestion picked links the contact as the user moves on to the amount,
// and typing unlinks it: the "Linked contact" line comes and goes in its own
// room, and the amount stays under the pointer.
void DebtsTest::linkedLineKeepsItsRoom() {
    customer(QStringLiteral("Rosa Chavez"));
    Gallery::Window window(QSize(1200, 800));
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {}, &saved);
    QTRY_VERIFY(!form->contacts().isEmpty());
    QWidget *frame = window.frame();
    QWidget *amount = form->findChild<QWidget *>(QStringLiteral("debtAmountField"));
    auto *name = form->findChild<SuggestField *>();
    WindowInput::click(name->field()->edit());
    WindowInput::type(frame, QStringLiteral("ros"));
    letLayoutsRun();
    const QRect before = WindowInput::placeOf(amount);
    const QPoint aim = WindowInput::placeOf(form->findChild<QLineEdit *>(QStringLiteral("debtAmount"))).center();
    WindowInput::key(frame, Qt::Key_Return);
    QVERIFY(form->contactId());
    letLayoutsRun();
    QVERIFY(form->findChild<QWidget *>(QStringLiteral("debtLinked"))->isVisible());
    QCOMPARE(WindowInput::placeOf(amount), before);
    WindowInput::type(frame, QStringLiteral("x"));
    QVERIFY(!form->contactId());
    letLayoutsRun();
    QCOMPARE(WindowInput::placeOf(amount), before);
    WindowInput::clickAt(frame, aim);
    WindowInput::type(frame, QStringLiteral("150"));
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("debtAmount"))->text(), QStringLiteral("150"));
}

// Save on an empty form says "Required" under the name and the amount, and
// typing takes it away: the fields below keep their place all along, and the
// contact button stays beside the name's box.
void DebtsTest::requiredKeepsItsRoom() {
    Gallery::Window window(QSize(1200, 800));
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {}, &saved);
    QVERIFY(form);
    letLayoutsRun();
    QWidget *frame = window.frame();
    const QStringList below{QStringLiteral("debtAmountField"), QStringLiteral("debtConceptField"),
                            QStringLiteral("debtSave")};
    auto places = [&] {
        QList<QRect> out;
        for (const QString &name : below)
            out << WindowInput::placeOf(form->findChild<QWidget *>(name));
        return out;
    };
    const QList<QRect> before = places();
    auto *name = form->findChild<SuggestField *>();
    QWidget *pick = form->findChild<QWidget *>(QStringLiteral("debtPickContact"));
    QVERIFY(qAbs(WindowInput::placeOf(pick).center().y() - WindowInput::placeOf(name->field()->edit()).center().y()) <= 2);
    click(form, QStringLiteral("debtSave"));
    letLayoutsRun();
    QCOMPARE(name->field()->error(), QStringLiteral("Required"));
    QCOMPARE(places(), before);
    WindowInput::click(name->field()->edit());
    WindowInput::type(frame, QStringLiteral("Nilda"));
    letLayoutsRun();
    QVERIFY(name->field()->error().isEmpty());
    QCOMPARE(places(), before);
    QVERIFY(qAbs(WindowInput::placeOf(pick).center().y() - WindowInput::placeOf(name->field()->edit()).center().y()) <= 2);
    QVERIFY(!saved);
}

// The totals are the server's; the filter, the search and their empty texts.
void DebtsTest::listTotalsFilterSearchAndEmptyTexts() {
    Gallery::Window window;
    auto *screen = new DebtsScreen(AppSession::api(), AppSession::session());
    window.show(screen);
    QTRY_VERIFY(!screen->isLoading());
    QVERIFY(showsText(screen,
                      QStringLiteral("No debts written down. This is where what you are owed and what you owe live.")));

    make({{"amount", 120}, {"description", "Cemento"}});
    make({{"amount", 80}, {"partyName", "Tienda"}});
    make({{"amount", 10}, {"currency", "USD"}, {"partyName", "Carlos"}});
    make({{"direction", "payable"}, {"amount", 45.5}, {"partyName", "Proveedor"}});
    screen->load();
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("debtsOwedToUs"))->text(), QStringLiteral("S/237.50"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("debtsOwedByUs"))->text(), QStringLiteral("S/45.50"));
    QCOMPARE(screen->shown().size(), 4);
    const auto cards = screen->findChildren<DebtCard *>();
    const auto dollars = std::find_if(cards.begin(), cards.end(),
                                      [](DebtCard *c) { return c->debt().currency == "USD"; });
    QCOMPARE((*dollars)->amountText(), money(10, QStringLiteral("USD")));

    click(screen, QStringLiteral("debtsFilterByUs"));
    QCOMPARE(namesOf(screen->shown()), QStringList{"Proveedor"});
    auto *search = screen->findChild<SearchSortBar *>()->edit();
    auto clearSearch = [search] {
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
    };
    QTest::keyClicks(search, QStringLiteral("cemento"));
    QTRY_VERIFY(showsText(screen, QStringLiteral("Nothing matches that search.")));
    click(screen, QStringLiteral("debtsFilterAll"));
    QCOMPARE(namesOf(screen->shown()), QStringList{"Nilda"});
    clearSearch();
    QTest::keyClicks(search, QStringLiteral("   "));
    QCOMPARE(screen->shown().size(), 4);
    // Owed by the book alone: the no-debts words, though receivables exist.
    clearSearch();
    click(screen, QStringLiteral("debtsFilterByUs"));
    call("DELETE", QStringLiteral("/api/debts/%1").arg(screen->shown().first().id));
    screen->load();
    QTRY_VERIFY(!screen->isLoading());
    QVERIFY(showsText(screen,
                      QStringLiteral("No debts written down. This is where what you are owed and what you owe live.")));
}

// A payment goes as JSON without a receipt and as a form with one; either
// closes the sheet with true.
void DebtsTest::payWithAndWithoutReceipt() {
    const Debt d = make({{"amount", 100}});
    Gallery::Window window;
    std::optional<bool> changed;
    DebtDetailSheet *sheet = openSheet(window, d, &changed);
    QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("debtPayAmount"))->text(), QStringLiteral("100.00"));
    type(sheet, "debtPayAmount", QStringLiteral("abc"));
    click(sheet, QStringLiteral("debtPay"));
    QCOMPARE(window.toastText(), QStringLiteral("Enter a valid amount."));
    type(sheet, "debtPayAmount", QStringLiteral("30,5"));
    click(sheet, QStringLiteral("debtPay"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(window.toastText(), QStringLiteral("Payment recorded"));
    Debt now = fetched(d.id);
    QCOMPARE(now.paid, 30.5_money);
    QCOMPARE(now.payments.size(), 1);

    changed.reset();
    sheet = openSheet(window, now, &changed);
    sheet->attachReceipt(picture(), false);
    QVERIFY(sheet->hasReceiptPicture());
    QCOMPARE(receiptLabel(sheet), QStringLiteral("Photo of the receipt"));
    click(sheet, QStringLiteral("debtPay"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(window.toastText(), QStringLiteral("Debt settled"));
    const QJsonObject last = call("GET", QStringLiteral("/api/debts")).json.value("items")[0]["payments"][1].toObject();
    QCOMPARE(last.value("attachmentName").toString(), QStringLiteral("recibo.png"));
    QVERIFY(call("GET", last.value("photoUrl").toString()).body.startsWith("\x89PNG"));

    // A picture Qt cannot decode goes as a file, with its document icon and name.
    const QString heic = m_files.filePath(QStringLiteral("IMG_0001.HEIC"));
    QFile f(heic);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\0\0\0\x18"
            "ftypheic not really a picture",
            32);
    f.close();
    sheet = openSheet(window, make({{"amount", 5}}));
    sheet->attachReceipt(heic, true);
    QVERIFY(!sheet->hasReceiptPicture());
    QCOMPARE(sheet->receiptName(), QStringLiteral("IMG_0001.HEIC"));
    QCOMPARE(receiptLabel(sheet), QStringLiteral("IMG_0001.HEIC"));
}

// An instalment's sheet pays it ("one") or every instalment up to it
// ("ahead"); more time from an instalment opens the picker on the day after
// its due day, within a year of it.
void DebtsTest::instalmentChoicesAndMoreTime() {
    const QDate today = serverToday();
    const Debt d = make({{"amount", 100},
                         {"instalments", 4},
                         {"frequency", "monthly"},
                         {"interestRate", 0},
                         {"lateFeeRate", 0},
                         {"firstDueAt", dayText(today.addDays(-1))}});
    Gallery::Window window;
    std::optional<bool> changed;
    DebtDetailSheet *sheet = openSheet(window, d, &changed);
    QVERIFY(showsText(sheet, QStringLiteral("Collect instalment 1")));

    // A later instalment offers only paying through it, with the sum up to it.
    click(sheet, QStringLiteral("instalment_3"));
    letLayoutsRun();
    auto *choices = top<InstalmentChoiceSheet>(window);
    QVERIFY(choices);
    // The sheet opens tall enough to show its one choice whole, on a phone and on a desktop.
    for (const QSize size : {Gallery::kPhone, QSize(1200, 800)}) {
        window.frame()->resize(size);
        letLayoutsRun();
        QWidget *only = choices->findChild<QWidget *>(QStringLiteral("choice_ahead"));
        QCOMPARE(only->visibleRegion().boundingRect(), only->rect());
    }
    QVERIFY(!choices->findChild<QWidget *>(QStringLiteral("choice_one")));
    QVERIFY(!choices->findChild<QWidget *>(QStringLiteral("choice_time")));
    QCOMPARE(choices->findChild<QWidget *>(QStringLiteral("choice_ahead"))
                 ->findChild<QLabel *>(QStringLiteral("choiceAmount"))
                 ->text(),
             QStringLiteral("S/75.00"));
    click(choices, QStringLiteral("choice_ahead"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    Debt now = fetched(d.id);
    QCOMPARE(now.instalmentsPaid(), 3);

    // The first unpaid one, not yet due: "one", and no more time.
    changed.reset();
    sheet = openSheet(window, now, &changed);
    click(sheet, QStringLiteral("instalment_4"));
    letLayoutsRun();
    choices = top<InstalmentChoiceSheet>(window);
    QVERIFY(!choices->findChild<QWidget *>(QStringLiteral("choice_time")));
    click(choices, QStringLiteral("choice_one"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(window.toastText(), QStringLiteral("Debt settled"));
    QVERIFY(fetched(d.id).settled);

    // Due now: more time through a picked date.
    const Debt due = make({{"amount", 20},
                           {"instalments", 2},
                           {"frequency", "monthly"},
                           {"interestRate", 0},
                           {"lateFeeRate", 0},
                           {"firstDueAt", dayText(today)}});
    changed.reset();
    sheet = openSheet(window, due, &changed);
    click(sheet, QStringLiteral("instalment_1"));
    letLayoutsRun();
    click(top<InstalmentChoiceSheet>(window), QStringLiteral("choice_time"));
    letLayoutsRun();
    auto *time = top<GiveTimeSheet>(window);
    QVERIFY(time);
    type(time, "giveTimeDays", QStringLiteral("366"));
    click(time, QStringLiteral("giveTimeGo"));
    letLayoutsRun();
    QCOMPARE(top<GiveTimeSheet>(window), time);
    click(time, QStringLiteral("giveTimeDate"));
    letLayoutsRun();
    auto *picker = top<DatePickerDialog>(window);
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->minimumDate(), today);
    QCOMPARE(picker->calendar()->maximumDate(), today.addDays(365));
    QCOMPARE(picker->calendar()->selectedDate(), today.addDays(1));
    picker->calendar()->setSelectedDate(today.addDays(20));
    click(picker, QStringLiteral("dayPickerOk"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(window.toastText(), QStringLiteral("New date: ") + DebtLook::day(today.addDays(20).startOfDay()));
    const Debt moved = fetched(due.id);
    QCOMPARE(moved.instalments[0].dueAt.date(), today.addDays(20));
    QCOMPARE(moved.instalments[0].originalDueAt->date(), today);
}

// A part payment's row shows what went to the instalment and, apart, to its
// late fee, so its figures add up; once the debt is written off only an
// instalment paid in full counts as paid, the others grey with no way in.
void DebtsTest::writtenOffInstalmentsAreNotPaid() {
    const QDate today = serverToday();
    const Debt d = make({{"amount", 300},
                         {"instalments", 3},
                         {"frequency", "monthly"},
                         {"interestRate", 0},
                         {"lateFeeRate", 1},
                         {"firstDueAt", dayText(today.addDays(-3))}});
    // 3 days late at 1 % of 100: 3.00 of the 50 goes to the fee, 47.00 to the instalment.
    call("POST", QStringLiteral("/api/debts/%1/payments").arg(d.id), {{"amount", 50}});
    call("POST", QStringLiteral("/api/debts/%1/extend").arg(d.id), {{"instalment", d.instalments[0].id}, {"days", 10}});
    Gallery::Window window;
    DebtDetailSheet *sheet = openSheet(window, fetched(d.id));
    QWidget *first = sheet->findChild<QWidget *>(QStringLiteral("instalment_1"));
    QCOMPARE(first->findChild<QLabel *>(QStringLiteral("instalmentPaid"))->text(),
             QStringLiteral("S/47.00 / S/100.00 · S/3.00 to the late fee"));
    QCOMPARE(first->findChild<QLabel *>(QStringLiteral("instalmentAmount"))->text(), QStringLiteral("S/53.00"));

    QCOMPARE(call("POST", QStringLiteral("/api/debts/%1/settle").arg(d.id), {{"lost", true}}).status, 200);
    const Debt lost = fetched(d.id);
    QCOMPARE(lost.instalmentsPaid(), 0);
    DebtCard card(lost, QStringLiteral("PEN"), DebtLook::bookNow(QStringLiteral("America/Lima")));
    QVERIFY2(card.chipTexts().contains(QStringLiteral("0 of 3 instalments paid")),
             qPrintable(card.chipTexts().join('|')));
    sheet = openSheet(window, lost);
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("debtInstalmentsPaid"))->text(),
             QStringLiteral("0 of 3 instalments paid"));
    for (int position = 1; position <= 3; ++position) {
        auto *row = sheet->findChild<QAbstractButton *>(QStringLiteral("instalment_%1").arg(position));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("instalmentClosed"))->text(), QStringLiteral("Written off"));
        QVERIFY(row->testAttribute(Qt::WA_TransparentForMouseEvents));
        for (IconView *icon : row->findChildren<IconView *>())
            QVERIFY(icon->name() != QStringLiteral("chevron_right"));
    }
    QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("instalment_1"))
                 ->findChild<QLabel *>(QStringLiteral("instalmentAmount"))
                 ->text(),
             QStringLiteral("S/53.00"));
}

// Settling and reopening keep the sheet open on the answered debt; a
// write-off may block the contact's credit; deleting asks only when till
// movements go with it, and their entries leave the ledger.
void DebtsTest::settleReopenWriteOffDelete() {
    const qint64 ana = customer(QStringLiteral("Ana"));
    const Debt d = make({{"amount", 60}, {"partyId", ana}, {"partyName", "Ana"}});
    Gallery::Window window;
    std::optional<bool> changed;
    DebtDetailSheet *sheet = openSheet(window, d, &changed);
    sheet->settle(false);
    QTRY_VERIFY(sheet->debt().settled);
    QVERIFY(!changed);
    QVERIFY(showsText(sheet, QStringLiteral("Settled")));
    QVERIFY(showsText(sheet, QStringLiteral("Open again")));
    click(sheet, QStringLiteral("debtAction"));
    QTRY_VERIFY(!sheet->debt().settled);
    QCOMPARE(sheet->debt().outstanding, 60.0_money);

    // Written off without the credit block: the contact stays free.
    sheet->markLost();
    letLayoutsRun();
    auto *dialog = top<WriteOffDialog>(window);
    QVERIFY(dialog);
    auto *block = dialog->findChild<TickBox *>(QStringLiteral("writeOffBlock"));
    QVERIFY(block->isChecked());
    block->setChecked(false);
    click(dialog, QStringLiteral("writeOffConfirm"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QVERIFY(fetched(d.id).lost);
    QVERIFY(!read<PayerStanding>(call("GET", QStringLiteral("/api/customers/%1/standing").arg(ana)).body).lendingBlocked);

    // With it, the contact gets no more credit.
    changed.reset();
    sheet = openSheet(window, make({{"amount", 10}, {"partyId", ana}, {"partyName", "Ana"}}), &changed);
    sheet->markLost();
    letLayoutsRun();
    click(top<WriteOffDialog>(window), QStringLiteral("writeOffConfirm"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QVERIFY(read<PayerStanding>(call("GET", QStringLiteral("/api/customers/%1/standing").arg(ana)).body).lendingBlocked);

    // A debt without a contact shows no box.
    sheet = openSheet(window, make({{"amount", 10}}));
    sheet->markLost();
    letLayoutsRun();
    QVERIFY(!top<WriteOffDialog>(window)->findChild<TickBox *>());
    window.navigator()->pop();
    letLayoutsRun();

    // Without movements: gone at once.
    changed.reset();
    const Debt plain = make({{"amount", 5}});
    sheet = openSheet(window, plain, &changed);
    sheet->remove();
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(call("DELETE", QStringLiteral("/api/debts/%1").arg(plain.id)).status, 404);

    // With them: the question names their net, and their entries go too.
    const Debt lent = make({{"amount", 50}, {"withCash", true}});
    call("POST", QStringLiteral("/api/debts/%1/payments").arg(lent.id), {{"amount", 20}});
    const int before = entries();
    changed.reset();
    sheet = openSheet(window, fetched(lent.id), &changed);
    sheet->remove();
    letLayoutsRun();
    // The amount is one run however the message wraps.
    QVERIFY(showsText(
        window.navigator()->topRoute(),
        QStringLiteral("This also removes 2 till movement(s), worth %1. The balance will change.").arg(moneyInText(Cents(3000)))));
    click(window.navigator()->topRoute(), QStringLiteral("confirmYes"));
    QTRY_COMPARE(changed, std::optional<bool>(true));
    QCOMPARE(entries(), before - 2);
}

// The payer's standing shows as its badge; a dollar debt in a soles book is
// shown and reminded in dollars.
void DebtsTest::standingAndDollarDebt() {
    const qint64 rosa = customer(QStringLiteral("Rosa"), QStringLiteral("+51 (999) 888-777"));
    const Debt paid = make({{"amount", 10}, {"partyId", rosa}, {"partyName", "Rosa"}});
    call("POST", QStringLiteral("/api/debts/%1/payments").arg(paid.id), {{"amount", 10}});
    const Debt d = make(
        {{"amount", 1000}, {"partyId", rosa}, {"partyName", "Rosa"}, {"currency", "USD"}, {"dueAt", "2031-05-10"}});
    QList<QUrl> opened;
    UrlOpener::setLauncher([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    Gallery::Window window;
    DebtDetailSheet *sheet = openSheet(window, d);
    QTRY_VERIFY(sheet->standing());
    letLayoutsRun();
    QVERIFY(showsText(sheet, QStringLiteral("Good payer")));
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("debtFigureOwed"))->text(), money(1000, QStringLiteral("USD")));
    click(sheet, QStringLiteral("debtWhatsApp"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].path(), QStringLiteral("/51999888777"));
    QVERIFY(QUrlQuery(opened[0])
                .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                .contains(money(1000, QStringLiteral("USD"))));

    // A contact without a phone: no button, and the reminder says why.
    UrlOpener::setLauncher([](const QUrl &) { return false; });
    sheet->whatsapp();
    QCOMPARE(window.toastText(), QStringLiteral("This contact has no phone number saved."));
}

// A computer on UTC at 03:30 on 11 March, a book in Lima still on 10 March:
// the new debt is lent on the book's day, its pickers stop and start there,
// the assistant's "in one day" counts from it, and more time on a debt
// without a due day starts from it.
void DebtsTest::datesAreTheBooksDay() {
    qputenv("TZ", "UTC");
    tzset();
    LocalZone::instance().check();
    const auto restore = qScopeGuard([] {
        qputenv("TZ", "America/Lima");
        tzset();
        LocalZone::instance().check();
    });
    Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(3, 30), Qt::UTC));
    const QDate bookDay(2026, 3, 10);
    QCOMPARE(Clock::now().toUTC().date(), bookDay.addDays(1)); // the computer's day

    Gallery::Window window;
    std::optional<bool> saved;
    DebtFormSheet *form = openForm(window, {}, &saved);
    QVERIFY(form);
    QCOMPARE(form->issued(), bookDay);
    QCOMPARE(form->request().issuedAt, bookDay);
    form->pickIssued();
    letLayoutsRun();
    auto *picker = top<DatePickerDialog>(window);
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->maximumDate(), bookDay);
    QCOMPARE(picker->calendar()->selectedDate(), bookDay);
    click(picker, QStringLiteral("dayPickerCancel"));
    letLayoutsRun();
    QVERIFY(top<DatePickerDialog>(window) != picker);
    DebtDraft draft;
    draft.dueInDays = 1;
    form->applyDraft(draft);
    QCOMPARE(form->due(), std::optional<QDate>(bookDay.addDays(1)));

    const Debt open = make({{"amount", 30}});
    DebtDetailSheet *sheet = openSheet(window, open);
    QVERIFY(sheet);
    sheet->giveTime(std::nullopt);
    letLayoutsRun();
    auto *time = top<GiveTimeSheet>(window);
    QVERIFY(time);
    click(time, QStringLiteral("giveTimeDate"));
    letLayoutsRun();
    picker = top<DatePickerDialog>(window);
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->minimumDate(), bookDay);
    QCOMPARE(picker->calendar()->selectedDate(), bookDay.addDays(1));
    click(picker, QStringLiteral("dayPickerCancel"));
    letLayoutsRun();

    // Late and due by the book's day: the computer's 11 March is still the
    // 10th in the book, so a debt due the 10th is due, not late, and a plan
    // whose first instalment falls on the 11th cannot be given time yet.
    const QString issued = dayText(bookDay.addDays(-9));
    const Debt dueToday = make({{"amount", 40}, {"partyName", "Hoy"}, {"issuedAt", issued}, {"dueAt", dayText(bookDay)}});
    const Debt plan = make({{"amount", 40},
                            {"partyName", "Plan"},
                            {"issuedAt", issued},
                            {"instalments", 2},
                            {"frequency", "daily"},
                            {"interestRate", 0},
                            {"lateFeeRate", 0},
                            {"firstDueAt", dayText(bookDay.addDays(1))}});
    auto *screen = new DebtsScreen(AppSession::api(), AppSession::session());
    window.show(screen);
    QTRY_VERIFY(!screen->isLoading());
    // The card of the debt without a plan: a plan's lateness is the
    // stand-in's count of days, by its own clock.
    const auto cards = screen->findChildren<DebtCard *>();
    const auto card = std::find_if(cards.begin(), cards.end(), [&](DebtCard *c) { return c->debt().id == dueToday.id; });
    QVERIFY(card != cards.end());
    QVERIFY(!(*card)->chipTexts().contains(QStringLiteral("Overdue")));
    sheet = openSheet(window, dueToday);
    QVERIFY(showsText(sheet, QStringLiteral("Give more time")));
    sheet = openSheet(window, plan);
    QVERIFY(!showsText(sheet, QStringLiteral("Give more time")));
}

// The app's payment sent twice under one client key, as JSON and as a form
// with its receipt, is recorded once: one movement, one till entry.
void DebtsTest::repeatedPaymentUnderOneKey() {
    for (const bool withReceipt : {false, true}) {
        const Debt d = make({{"amount", 100}});
        const int before = entries();
        std::optional<DebtReceiptPhoto> receipt;
        if (withReceipt)
            receipt = DebtReceiptPhoto{picture(), QStringLiteral("recibo.png")};
        const QString key = IdempotencyKey::mint();
        for (int i = 0; i < 2; ++i) {
            std::optional<Result<Debt>> answer;
            AppSession::api().debts().payDebt(d.id, 40_money, receipt, key, this,
                                              [&answer](Result<Debt> r) { answer = std::move(r); });
            QTRY_VERIFY(answer);
            QVERIFY(answer->ok());
            QCOMPARE(answer->value().paid, 40.0_money);
        }
        const Debt now = fetched(d.id);
        QCOMPARE(now.payments.size(), 1);
        QCOMPARE(now.outstanding, 60.0_money);
        QCOMPARE(entries(), before + 1);
    }
}

// A payment, more time and a new debt whose answers are lost on the way back
// are sent again under the same client id (by Qt's own resend on the closed
// connection or by a second click): the stand-in gives back what it
// recorded, so each is recorded once, the till moves once and the due day
// moves once.
void DebtsTest::lostAnswerRecordsOnce() {
    const Debt d = make({{"amount", 100}});
    const int before = entries();
    FaultProxy relay(m_server->port());
    QVERIFY(relay.start());
    std::atomic<int> payments{0};
    std::atomic<int> creates{0};
    std::atomic<int> extensions{0};
    relay.setPolicy([&payments, &creates, &extensions](const FaultProxy::Request &r) {
        std::atomic<int> *seen = nullptr;
        if (r.method == "POST" && r.path == "/api/debts")
            seen = &creates;
        else if (r.method == "POST" && r.path.endsWith("/payments"))
            seen = &payments;
        else if (r.method == "POST" && r.path.endsWith("/extend"))
            seen = &extensions;
        return seen && (*seen)++ == 0 ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::None;
    });
    const QString origin = config::backendBaseUrl();
    config::setBackendBaseUrlForTests(relay.baseUrl());
    const auto restore = qScopeGuard([&origin] { config::setBackendBaseUrlForTests(origin); });

    Gallery::Window window;
    std::optional<bool> changed;
    QPointer<DebtDetailSheet> sheet = openSheet(window, d, &changed);
    QVERIFY(sheet);
    type(sheet, "debtPayAmount", QStringLiteral("40"));
    for (int attempt = 0; attempt < 2 && !changed; ++attempt) {
        click(sheet, QStringLiteral("debtPay"));
        QTRY_VERIFY_WITH_TIMEOUT(changed || (sheet && !sheet->isBusy()), 30000);
    }
    QCOMPARE(changed, std::optional<bool>(true));
    QVERIFY(payments.load() >= 2);
    const Debt paid = fetched(d.id);
    QCOMPARE(paid.payments.size(), 1);
    QCOMPARE(paid.outstanding, 60.0_money);

    const QDate due = serverToday().addDays(5);
    const Debt later = make({{"amount", 30}, {"partyName", "Más tiempo"}, {"dueAt", dayText(due)}});
    changed.reset();
    sheet = openSheet(window, later, &changed);
    for (int attempt = 0; attempt < 2 && !changed; ++attempt) {
        sheet->giveTime(std::nullopt);
        letLayoutsRun();
        auto *time = top<GiveTimeSheet>(window);
        QVERIFY(time);
        type(time, "giveTimeDays", QStringLiteral("15"));
        click(time, QStringLiteral("giveTimeGo"));
        QTRY_VERIFY_WITH_TIMEOUT(changed || (sheet && !sheet->isBusy()), 30000);
    }
    QCOMPARE(changed, std::optional<bool>(true));
    QVERIFY(extensions.load() >= 2);
    QCOMPARE(fetched(later.id).dueAt->date(), due.addDays(15));

    std::optional<bool> saved;
    QPointer<DebtFormSheet> form = openForm(window, {}, &saved);
    QVERIFY(form);
    type(form, "debtName", QStringLiteral("Respuesta perdida"));
    type(form, "debtAmount", QStringLiteral("25"));
    form->findChild<QAbstractButton *>(QStringLiteral("debtCashSwitch"))->setChecked(true);
    for (int attempt = 0; attempt < 2 && !saved; ++attempt) {
        click(form, QStringLiteral("debtSave"));
        QTRY_VERIFY_WITH_TIMEOUT(saved || (form && !form->isSaving()), 30000);
    }
    QCOMPARE(saved, std::optional<bool>(true));
    QVERIFY(creates.load() >= 2);
    int made = 0;
    for (const Debt &debt : read<DebtPage>(call("GET", QStringLiteral("/api/debts")).body).items)
        made += debt.partyName == QStringLiteral("Respuesta perdida");
    QCOMPARE(made, 1);
    // The payment's entry and the new debt's cash.
    QCOMPARE(entries(), before + 2);
}

QTEST_MAIN(DebtsTest)
#include "tst_debts.moc"
