// The quote builder: figures, roundings and number texts as tables; the real
// page against the stand-in, or a scripted server where the exact request,
// answer, failure or a late answer matters: lines, margin, totals, saving,
// loading, leaving, currency and rate, customer and dates, the template
// pickers, the status actions, the assistant's draft and the share sheet.

#include "api/quotes_api.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "models/sales.h"
#include "platform/url_opener.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/budget_status_flows.h"
#include "screens/quotes/expense_picker_sheet.h"
#include "screens/quotes/service_picker_sheet.h"
#include "support/answers_read.h"
#include "support/failed_check.h"
#include "support/haptics_recorder.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/quote_fixture.h"
#include "support/snack_bars.h"
#include "support/typed_money_cases.h"
#include "ui/app_frame.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/list_row.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/metrics.h"
#include "ui/search_sort_bar.h"
#include "ui/share_sheet.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <httplib.h>
#include <thread>

using namespace QuoteFixture;
using budget_figures::Line;
using ListKind = BudgetBuilderScreen::ListKind;

namespace {

// Returns null when no line edit below root has that object name. text() and type() check for
// that; a caller that uses the result directly, such as the margin keystroke in marginReprices(),
// relies on the field being on the page.
QLineEdit *edit(QWidget *root, const QString &name) { return root->findChild<QLineEdit *>(name); }

// A field that isn't there gives the marker text "<missing name>", so a comparison fails with the
// field's name in its message instead of crashing on a null pointer.
QString text(QWidget *root, const QString &name) {
    QLineEdit *e = edit(root, name);
    return e ? e->text() : QStringLiteral("<missing %1>").arg(name);
}

// Types as a user does: the field's text replaced keystroke by keystroke.
void type(QWidget *root, const QString &name, const QString &value) {
    QLineEdit *e = edit(root, name);
    // QVERIFY2 returns from this helper alone. The case is marked as failed, but the calling test
    // function goes on with its next line.
    QVERIFY2(e, qPrintable(name));
    e->setFocus();
    // Selecting everything first makes the first key replace the old text. The field's edit
    // handlers then run once per key, so typing "30" passes through "3", and a margin reprices the
    // lines twice.
    e->selectAll();
    // keyClicks() with an empty string sends no key at all, so the old text would stay. Backspace
    // on the selection is what empties the field and still counts as an edit by the user.
    if (value.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, value);
}

// The texts of the question showing, joined by line breaks.
QString dialogText(const Gallery::Window &window) {
    // With no question open the list stays empty and the result is an empty string, so a
    // contains() check on it fails rather than crashes.
    QStringList out;
    if (QWidget *dialog = window.navigator()->findChild<QWidget *>(QStringLiteral("confirmDialog")))
        for (TextLabel *label : dialog->findChildren<TextLabel *>())
            out << label->text();
    return out.join(u'\n');
}

// Addresses the app hands to the desktop, caught instead of opened.
struct UrlCatcher {
    // In the order they were launched; tests count the entries to prove that a refused or failed
    // action opened nothing.
    QList<QUrl> urls;
    // local: the backend runs on this computer, so its http pages may open.
    explicit UrlCatcher(bool local = false) {
        UrlOpener::setLocalBackend(local);
        // The launcher keeps a pointer to this catcher, so the catcher must stay where it is and
        // must outlive each launch made through it.
        UrlOpener::setLauncher([this](const QUrl &url) {
            urls.append(url);
            return true;
        });
    }
    ~UrlCatcher() {
        // The launcher is global and points into this object, so it has to be taken out before the
        // object goes. Otherwise a later launch would write into a dead list.
        UrlOpener::setLauncher({});
        UrlOpener::setLocalBackend(false);
    }
};

// The cost travels under "amount" and the sale price under "price", both per unit. A costs line
// such as a taxi is written with price 0, and the quantity is 1 unless given.
QJsonObject lineJson(const QString &label, const QString &kind, double cost, double price, int quantity = 1) {
    return {{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", quantity}};
}

// A draft in the book's currency with rate 1, dated 5 March 2025 and with no payment plan. Tests
// overwrite single keys afterwards; loading() relies on the fixed date when it checks the form.
QJsonObject quoteJson(const QString &name, const QJsonArray &items) {
    return {{"name", name},          {"serviceLabel", "Decoración"}, {"kind", "service"},
            {"chargeExpenses", false}, {"serviceAmount", 0},          {"currency", "PEN"},
            {"exchangeRate", 1},     {"occurredAt", "2025-03-05"},   {"paymentInstalments", QJsonArray{}},
            {"items", items}};
}

// A press as the window system delivers it: to the window, at the control's place in it.
void clickInWindow(QWidget *control) {
    QWidget *top = control->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
}

// Whether w shows whole in the page's scrolled view.
bool inView(const QScrollArea *area, const QWidget *w) {
    // The widget's rectangle is moved into viewport coordinates and has to fit there completely,
    // so a line cut by one pixel counts as out of view. A null widget gives false instead of a
    // crash.
    return w && w->isVisible() &&
           area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size()));
}

// The service and its first item named, as a save needs them.
void nameQuote(QWidget *builder) {
    // lineMoneyFields() uses this so that the amount under test is the one thing that can stop the
    // save; a line with an amount and no concept would be refused for another reason.
    type(builder, "serviceLabel", "Serenata");
    type(builder, "itemLabel0", "Saxo");
}

// The builder pushed over a blank page; closedWith records what it closed with.
struct Host {
    // Holds the navigator and the toast that tests read through host.window. The screen pointer is
    // looked up from this navigator, so it must not be used once the builder has closed.
    Gallery::Window window;
    QWidget *base = new QWidget;
    // Stays null if the page on top after opening isn't a builder, because the cast in the
    // constructor then fails.
    BudgetBuilderScreen *screen = nullptr;
    // Has three states: empty while the builder is still open, false when it closed with nothing
    // changed, true when something was stored. Tests use the empty state to show that the page
    // stayed.
    std::optional<bool> closedWith;

    // Without an id the builder starts a new quote of the given kind. With one it loads that
    // quote, and the kind passed here is just the starting value. The size matters to the tests
    // that check scrolling or what covers what.
    explicit Host(std::optional<qint64> id = std::nullopt, const QString &kind = QStringLiteral("service"),
                  QSize size = Gallery::kPhone)
        : window(size) {
        window.show(base);
        BudgetBuilderScreen::open(AppSession::api(), AppSession::session(), base, id, kind, base,
                                  [this](bool changed) { closedWith = changed; });
        // open() hands no page back, so the builder is fetched from the navigator as its current
        // page.
        screen = qobject_cast<BudgetBuilderScreen *>(window.navigator()->currentPage());
        // Loading runs over HTTP and ends later, so the form can be read only after the flag
        // drops. A failed load drops it too, which is how failedLoadBlocksSaving() gets past this
        // line.
        if (screen && id)
            QTRY_VERIFY_WITH_TIMEOUT(!screen->pageDraft().loading, 5000);
        // Field positions and visibility are settled only after pending layout work has run;
        // without it, early clicks and view checks could use old geometry.
        letLayoutsRun();
    }
    // Calls the page's save directly, not through the button, so it also tests that the page
    // itself refuses when the button is disabled or hidden. False covers a refusal by the checks,
    // a failed request and no answer within five seconds.
    bool save(bool quiet = false) {
        // The spy must exist before save() is called, because a save refused by the form's checks
        // can report its end before save() returns.
        QSignalSpy done(screen, &BudgetBuilderScreen::saveFinished);
        screen->save(quiet);
        // Waiting without looking first would run into the timeout when the signal has already
        // come, since wait() counts only signals that arrive after it is called.
        if (done.isEmpty() && !done.wait(5000))
            return false;
        return done.first().first().toBool();
    }
};

} // namespace

// Test slots run in the order they are declared. For a slot with a matching _data function, Qt
// Test calls it once per row, with init() before and cleanup() after each row.
class QuotesBuilderTest : public QObject, public QuoteBook {
    Q_OBJECT

private slots:
    // The owner is started once for the whole class, while startCase() runs before each case and
    // each data row. What a test leaves behind in the owner's state is therefore seen by the next
    // unless endCase() or startCase() puts it back.
    void initTestCase() { startOwner(); }
    void cleanupTestCase() { stopOwner(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // The worked example: 100 × 2 at 30 % with a costs line of 50, billed or not.
    void figures_data() {
        // By hand: the item sells for 130 × 2 = 260 and costs 100 × 2 = 200, and the taxi adds 50
        // to the costs, giving 250. Billed, the total is 260 + 50 = 310 and 60 is left; absorbed,
        // it stays 260 and 10 is left.
        QTest::addColumn<bool>("billed");
        QTest::addColumn<Cents>("total");
        QTest::addColumn<Cents>("expenseTotal");
        QTest::addColumn<Cents>("earnings");
        QTest::newRow("costs billed") << true << 310_money << 250_money << 60_money;
        QTest::newRow("costs absorbed") << false << 260_money << 250_money << 10_money;
    }
    void figures() {
        QFETCH(bool, billed);
        QFETCH(Cents, total);
        QFETCH(Cents, expenseTotal);
        QFETCH(Cents, earnings);
        // The fields are label, unit cost, unit price and quantity, all as typed text. The price
        // comes from repriced(), dereferenced directly because cost 100 and margin 30 are both
        // readable.
        const Line item{QStringLiteral("Saxofonista"), QStringLiteral("100"),
                        *budget_figures::repriced(u"100", u"30"), QStringLiteral("2")};
        QCOMPARE(item.price, QStringLiteral("130.00"));
        // Sale and cost are per line, unit times quantity, and exclude the costs list, which
        // enters only in totals().
        QCOMPARE(budget_figures::saleOf({item}), 260_money);
        QCOMPARE(budget_figures::costOf({item}), 200_money);
        // The taxi has no price of its own. When costs are billed it is charged at its cost, which
        // is why the billed total rises by exactly 50.
        const Line taxi{QStringLiteral("Taxi"), QStringLiteral("50"), QString(), QStringLiteral("1")};
        const budget_figures::Totals t = budget_figures::totals({item}, {}, {taxi}, billed);
        QCOMPARE(t.quoteTotal, total);
        QCOMPARE(t.expenseTotal, expenseTotal);
        QCOMPARE(t.earnings, earnings);
    }

    // Unit prices by margin, rounded half away from zero, and what a blank or unreadable margin does.
    void repricing_data() {
        // The formula is cost × (1 + margin / 100), rounded to the hundredth: 0.25 × 2.5 = 0.625
        // becomes 0.63, and 1234.50 × 1.3 = 1604.85.
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("price"); // "-": left alone
        QTest::newRow("comma cost, half up") << "0,25" << "150" << "0.63";
        QTest::newRow("worked example") << "100" << "30" << "130.00";
        // A percent sign alone reads as a margin of 0, not as a blank one, so a price is written.
        // The blank row below leaves the price untouched.
        QTest::newRow("lone percent sign prices at cost") << "100" << "%" << "100.00";
        QTest::newRow("blank margin") << "100" << "  " << "-";
        QTest::newRow("no cost") << "" << "30" << "-";
        QTest::newRow("grouped cost") << "1,234.50"
                                      << "30"
                                      << "1604.85";
        // Commas in these places fit neither grouping nor decimals, so the cost is unreadable and
        // no price is derived from a guess at it.
        QTest::newRow("cost that is no amount") << "1,2,3"
                                                << "30"
                                                << "-";
        // A negative margin is accepted and gives a price below cost: 10 × 0.75 = 7.50.
        QTest::newRow("negative margin") << "10" << "-25" << "7.50";
    }
    void repricing() {
        QFETCH(QString, cost);
        QFETCH(QString, margin);
        QFETCH(QString, price);
        // An empty result means "leave the price field as it is". It is turned into "-" here so
        // that one text column can hold both outcomes.
        QCOMPARE(budget_figures::repriced(cost, margin).value_or(QStringLiteral("-")), price);
    }

    // Quantities that are not whole numbers above 0 count as 1 in every figure.
    void quantities_data() {
        // At a unit price of 12.50, a quantity that counts as 1 gives 12.50 again, and 3 gives
        // 37.50.
        QTest::addColumn<QString>("qty");
        QTest::addColumn<Cents>("sale");
        // Each text is both the row's name and its input. "1.5" falls back to 1 rather than being
        // cut or rounded, and an empty field does the same.
        for (const char *q : {"0", "-2", "1.5", "", "abc"})
            QTest::newRow(q) << QString::fromLatin1(q) << 12.5_money;
        QTest::newRow("3") << "3" << 37.5_money;
    }
    void quantities() {
        QFETCH(QString, qty);
        QFETCH(Cents, sale);
        // The price is typed with a decimal comma and the cost is blank: a sale needs the price
        // and the quantity and no cost.
        QCOMPARE(budget_figures::lineSale({QStringLiteral("x"), QString(), QStringLiteral("12,50"), qty}), sale);
    }

    // Numbers written for a person: percentages and rates.
    void numberTexts_data() {
        // Names the formatter to run, so four small functions share one table. The row names say
        // which rule each value tests.
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole percent") << "trim" << 30.0 << "30";
        // Percentages have either no decimals or two: 12.5 is written "12.50", not "12.5".
        // loading() expects the same text in the margin field.
        QTest::newRow("half percent") << "trim" << 12.5 << "12.50";
        QTest::newRow("third percent") << "trim" << 100.0 / 3 << "33.33";
        // rateText() keeps a decimal on a whole number, so 4 is "4.0". loadedRateText() differs
        // for exactly 1, which it writes as a bare "1", the text the rate field also has for the
        // book's own currency.
        QTest::newRow("whole rate keeps a decimal") << "rate" << 4.0 << "4.0";
        QTest::newRow("rate") << "rate" << 3.75 << "3.75";
        QTest::newRow("loaded rate of 1") << "loaded" << 1.0 << "1";
        QTest::newRow("loaded whole rate") << "loaded" << 3.0 << "3.0";
        QTest::newRow("money of 12.5") << "money" << 12.5 << "12.50";
        QTest::newRow("money of a cent") << "money" << 0.01 << "0.01";
    }
    void numberTexts() {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(QString, text);
        // Names other than the first three fall through to moneyText(), so a mistyped name in a
        // new row would be formatted as money.
        const QString got = what == u"trim"     ? budget_figures::trimZeros(value)
                            : what == u"rate"   ? budget_figures::rateText(value)
                            : what == u"loaded" ? budget_figures::loadedRateText(value)
                                                : budget_figures::moneyText(centsOf(value));
        QCOMPARE(got, text);
    }

    // The customer's contact checks.
    void contactChecks_data() {
        // Both details are optional, so a blank one passes, and so does one of spaces alone.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("phoneOk");
        QTest::addColumn<bool>("emailOk");
        QTest::newRow("blank") << "" << "  " << true << true;
        // The phone is judged by its digits: this one has 2 + 3 + 3 = 8 and passes, while "12-34"
        // in the next row has 4 and is refused. The address there fails because nothing with a dot
        // follows the at sign.
        QTest::newRow("eight digits, good mail") << "+51 987 654" << "ana@mail.pe" << true << true;
        QTest::newRow("four digits, no dot") << "12-34" << "ana@mail" << false << false;
        // Text without a single digit is accepted as a phone, so a note such as "call me" doesn't
        // block a save. whatsAppNumber() later treats such a text as having no number.
        QTest::newRow("letters, no at sign") << "call me" << "ana.mail.pe" << true << false;
    }
    void contactChecks() {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(bool, phoneOk);
        QFETCH(bool, emailOk);
        QCOMPARE(budget_figures::acceptablePhone(phone), phoneOk);
        QCOMPARE(budget_figures::acceptableEmail(email), emailOk);
    }

    // The currency chips: the book's, the quote's, then USD and EUR, three in all.
    void currencyChips() {
        // The first argument is the book's currency and the second the quote's. When they are the
        // same it is listed once, which leaves room for both USD and EUR.
        QCOMPARE(budget_figures::shownCurrencies("PEN", "PEN"), (QStringList{"PEN", "USD", "EUR"}));
        QCOMPARE(budget_figures::moreCurrencies({"PEN", "USD", "EUR"}), (QStringList{"MXN", "CLP", "COP"}));
        // CLP takes the second chip, so EUR no longer fits among the three and moves to the list
        // of further currencies, ahead of MXN and COP.
        QCOMPARE(budget_figures::shownCurrencies("PEN", "CLP"), (QStringList{"PEN", "CLP", "USD"}));
        QCOMPARE(budget_figures::moreCurrencies({"PEN", "CLP", "USD"}), (QStringList{"EUR", "MXN", "COP"}));
    }

    // Typed lines, the margin and the bill switch give the worked example on the
    // page, and the server's figures for the saved quote equal the page's preview.
    void pageFiguresMatchTheServer() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Serenata");
        // The margin goes in before the cost, so the price isn't typed anywhere in this test: the
        // cost edits derive it, ending at 100 × 1.3 = 130.00.
        type(s, "budgetMargin", "30");
        type(s, "itemLabel0", "Saxofonista");
        type(s, "itemCost0", "100");
        type(s, "itemQty0", "2");
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("130.00"));
        type(s, "expenseLabel0", "Taxi");
        type(s, "expenseCost0", "50");
        // The switch starts off for a new quote, so the taxi lowers the earnings to 260 − 250 = 10
        // without raising the total.
        QCOMPARE(s->totals().quoteTotal, 260_money);
        QCOMPARE(s->totals().earnings, 10_money);
        // The switch changes the total and the earnings by the same 50. The costs stay at 250,
        // since the business pays them either way.
        s->setChargeExpenses(true);
        QCOMPARE(s->totals().quoteTotal, 310_money);
        QCOMPARE(s->totals().expenseTotal, 250.0_money);
        QCOMPARE(s->totals().earnings, 60_money);
        QCOMPARE(labelText(s, "summaryEarnings"), QStringLiteral("S/60.00"));
        QVERIFY(host.save());
        // The quote is read back from the server, so the next two checks compare its own sums with
        // the page's and not the page with itself.
        const Budget b = stored(*s->id());
        QCOMPARE(b.expenseTotal, s->totals().expenseTotal);
        QCOMPARE(b.margin, s->totals().earnings);
    }

    // The page's figures are the stand-in's for the same typed lines, to the
    // hundredth: sums a double would not add exactly and large amounts too.
    void previewIsTheRecordedQuote_data() {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("expense");
        QTest::addColumn<bool>("billed");
        // Total 0.30 + 0.20 = 0.50, costs the same, earnings 0. Added as doubles, three times 0.1
        // isn't exactly 0.3, so a sum in doubles could miss by a hundredth in cases like this.
        QTest::newRow("0.10 x 3 and 0.20 billed") << "0.10"
                                                  << "0.10"
                                                  << "3"
                                                  << "0.20" << true;
        // 4.35 × 9 = 39.15, plus the billed 4.35 makes 43.50. The costs are 10.35 + 4.35 = 14.70,
        // which leaves 28.80. The row also mixes decimal commas and points in one quote.
        QTest::newRow("1.15 x 9 and 4.35 billed") << "1,15"
                                                  << "4.35"
                                                  << "9"
                                                  << "4,35" << true;
        // 19.99 × 7 = 139.93 against costs of 84.07 + 0.07 = 84.14 leaves 55.79. The costs line
        // changes the earnings and not the total.
        QTest::newRow("19.99 x 7, costs absorbed") << "12.01"
                                                   << "19.99"
                                                   << "7"
                                                   << "0.07" << false;
        // 9.99 × 3 = 29.97 against 30.00 + 0.01 gives earnings of −0.04, so the sign has to
        // survive both on the page and in the answer.
        QTest::newRow("a loss") << "10"
                                << "9.99"
                                << "3"
                                << "0.01" << false;
        // The two amounts use opposite grouping styles. The total is 4,999,999,999.95 +
        // 1,234,567.89 = 5,001,234,567.84, far more hundredths than 32 bits can hold, and the
        // earnings are just 0.05.
        QTest::newRow("large amounts") << "999,999,999.98"
                                       << "999.999.999,99"
                                       << "5"
                                       << "1234567.89" << true;
    }
    void previewIsTheRecordedQuote() {
        QFETCH(QString, cost);
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, expense);
        QFETCH(bool, billed);
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Serenata");
        type(s, "itemLabel0", "Saxofonista");
        // The margin is blank here, so typing the cost derives no price, and the price typed next
        // is the one that counts.
        type(s, "itemCost0", cost);
        type(s, "itemPrice0", price);
        type(s, "itemQty0", qty);
        type(s, "expenseLabel0", "Taxi");
        type(s, "expenseCost0", expense);
        s->setChargeExpenses(billed);
        // Taken before the save, so these are the page's own figures and can't have been replaced
        // by anything the answer brings back.
        const budget_figures::Totals t = s->totals();
        QVERIFY(host.save());
        // The answer is fetched raw instead of through stored(), because quoteTotal is read
        // straight from the JSON below.
        const QByteArray answer = call("GET", QStringLiteral("/api/budgets/%1").arg(*s->id())).body;
        const JsonDocument doc = JsonDocument::parse(answer);
        const Budget b = Budget::fromJson(JsonReader(doc.root()));
        // Both sides are compared as whole hundredths, so a difference of one hundredth fails and
        // no tolerance for doubles is involved.
        QCOMPARE(t.quoteTotal.hundredths(), JsonReader(doc.root()).requiredCents("quoteTotal").hundredths());
        QCOMPARE(t.servicePrice.hundredths(), b.serviceAmount.hundredths());
        QCOMPARE(t.expenseTotal.hundredths(), b.expenseTotal.hundredths());
        QCOMPARE(t.earnings.hundredths(), b.margin.hundredths());
    }

    // Each margin keystroke reprices the costed items and extras, never the
    // costs lines nor a line without a cost; a cost edit reprices its own line
    // (a costs line only while billed); picks never reprice.
    void marginReprices() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        s->addLine(ListKind::Items);
        s->addLine(ListKind::Extras);
        type(s, "itemCost0", "100");
        // This line has a price and no cost. A margin has nothing to work on there, so its 70 must
        // survive the repricing below.
        type(s, "itemPrice1", "70");
        type(s, "extraCost0", "10");
        type(s, "expenseCost0", "20");
        // One keystroke is enough to reprice: 100 × 1.03 = 103.00 and 10 × 1.03 = 10.30.
        type(s, "budgetMargin", "3");
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("103.00"));
        QCOMPARE(text(s, "extraPrice0"), QStringLiteral("10.30"));
        // Sent to the field without selecting its text, so the key is appended and turns "3" into
        // "30".
        QTest::keyClick(edit(s, "budgetMargin"), Qt::Key_0);
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("130.00"));
        QCOMPARE(text(s, "itemPrice1"), QStringLiteral("70"));
        QCOMPARE(text(s, "expensePrice0"), QString());
        // Clearing the margin leaves the last derived prices in place. It neither blanks them nor
        // puts them back to cost.
        type(s, "budgetMargin", "");
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("130.00"));
        type(s, "budgetMargin", "50");
        // Costs are not billed at this point, so even with a margin of 50 the new cost gives the
        // costs line no price.
        type(s, "expenseCost0", "30");
        QCOMPARE(text(s, "expensePrice0"), QString());
        s->setChargeExpenses(true);
        // Billed now, so the same kind of edit does derive a price: 40 × 1.5 = 60.00. The switch
        // alone isn't what fills it; the cost edit after it is.
        type(s, "expenseCost0", "40");
        QCOMPARE(text(s, "expensePrice0"), QStringLiteral("60.00"));
        ServiceSuggestion taxi;
        taxi.label = QStringLiteral("Movilidad");
        taxi.amount = 12.345_money;
        // The pick overwrites a line that already has a label of its own choice, cost and price.
        // The cost becomes 12.35, but the price stays at the 150.00 that the margin of 50 gave to
        // the earlier cost of 100.
        s->useExpense(ListKind::Items, 0, taxi);
        QCOMPARE(text(s, "itemLabel0"), QStringLiteral("Movilidad"));
        QCOMPARE(text(s, "itemCost0"), QStringLiteral("12.35"));
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("150.00"));
    }

    // What a save sends: filled lines only (a blank line is left out), items
    // then extras then costs; a blank customer name as null; an unreadable
    // foreign rate as 1.
    void saveBody() {
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
        // The rate lookup is made to fail, so the field isn't filled by an answer and the typed
        // text below decides what is sent.
        scripted.script.on("GET", "/api/budgets/exchange-rate", ScriptServer::reply(404, "{}"));
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // Leaves a second item line blank. With the first costs line, also left blank, it shows
        // that lines without content are dropped wherever they stand in their list.
        s->addLine(ListKind::Items);
        s->addLine(ListKind::Extras);
        s->addLine(ListKind::Expenses);
        type(s, "serviceLabel", " Serenata ");
        type(s, "itemLabel0", "Saxo");
        type(s, "itemPrice0", "200");
        type(s, "extraLabel0", "Brindis");
        type(s, "extraCost0", "5");
        type(s, "extraQty0", "4");
        type(s, "expenseLabel1", "Taxi");
        type(s, "expenseCost1", "25,5");
        s->setCurrency(QStringLiteral("USD"));
        // The lookup must have ended before the rate is typed, or a late result could still touch
        // the field. It also shows that a 404 clears the flag.
        QTRY_VERIFY(!s->pageDraft().fetchingRate);
        type(s, "exchangeRate", "abc");
        QVERIFY(host.save());
        const QJsonObject body = scripted.lastBody("POST", "/api/budgets");
        // One saxophone line at 200. The extra has a cost and no price, so it adds nothing to the
        // sale, and the taxi isn't part of the service amount.
        QCOMPARE(body.value("serviceAmount").toDouble(), 200.0);
        QCOMPARE(body.value("serviceLabel").toString(), QStringLiteral("Serenata"));
        QCOMPARE(body.value("currency").toString(), QStringLiteral("USD"));
        QCOMPARE(body.value("exchangeRate").toDouble(), 1.0);
        // The key has to be present and null. In Qt a key that is absent reads as undefined, not
        // null, so contains() makes a failure here easier to tell apart.
        QVERIFY(body.contains("customerName") && body.value("customerName").isNull());
        // A blank margin may travel as null or not at all; both forms are accepted.
        QVERIFY(body.value("serviceMarginPct").isNull() || !body.contains("serviceMarginPct"));
        QStringList sent;
        // Each sent line is flattened to kind:label:amount:quantity, so one comparison checks the
        // content, the order and what was left out. The typed "25,5" has to arrive as the number
        // 25.5.
        for (const QJsonValue &v : body.value("items").toArray())
            sent << v["kind"].toString() + ':' + v["label"].toString() + ':' + QString::number(v["amount"].toDouble()) +
                        ':' + QString::number(v["quantity"].toInt());
        QCOMPARE(sent, (QStringList{"item:Saxo:0:1", "extra:Brindis:5:4", "expense:Taxi:25.5:1"}));
    }

    // A line's cost and price read money by the one rule: an amount is sent
    // whole, text that is no amount is marked on its field and nothing is sent.
    void lineMoneyFields_data() { typedMoneyRows(); }
    void lineMoneyFields() {
        QFETCH(QString, typed);
        // A negative value marks text that is no amount; otherwise it is the expected amount in
        // hundredths.
        QFETCH(qint64, cents);
        // Cost and price run through the same steps, with a fresh server script and a fresh page
        // for each, so request counts and field messages from one don't leak into the other.
        for (const char *field : {"itemCost0", "itemPrice0"}) {
            Scripted scripted;
            scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
            Host host;
            BudgetBuilderScreen *s = host.screen;
            nameQuote(s);
            type(s, QString::fromLatin1(field), typed);
            // The outcome of the save is itself the check: it succeeds exactly when the row's text
            // is an amount.
            QCOMPARE(host.save(), cents >= 0);
            // The object name of the surrounding field is the line edit's name plus "Field". The
            // field carries the message, the line edit just the text.
            QCOMPARE(s->findChild<TextField *>(QLatin1String(field) + QStringLiteral("Field"))->error(),
                     cents < 0 ? AppLocalizations::current().unreadableAmount() : QString());
            if (cents < 0) {
                // The refusal has to come before the request: not one POST may have reached the
                // server.
                QCOMPARE(scripted.count("POST", "/api/budgets"), 0);
                continue;
            }
            const QJsonObject item = scripted.lastBody("POST", "/api/budgets").value("items").toArray().first().toObject();
            const bool cost = QByteArray(field) == "itemCost0";
            // The JSON number is turned back into hundredths before comparing, so the test doesn't
            // depend on how a double prints or compares.
            QCOMPARE(centsOf(item.value(cost ? "amount" : "price").toDouble()).hundredths(), cents);
        }
    }

    // A line with an amount and no concept counts in the totals but would not
    // be stored: its concept field is marked and nothing is sent until it has one.
    void unnamedLineStopsTheSave_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("serviceAmount");
        // The item's price of 35 joins the 200 of the first line, so the service amount is 235. In
        // the other two rows the 35 is a cost and the service amount stays 200.
        QTest::newRow("item price") << int(ListKind::Items) << "item1"
                                    << "Price" << 235.0;
        QTest::newRow("extra cost") << int(ListKind::Extras) << "extra0"
                                    << "Cost" << 200.0;
        QTest::newRow("expense cost") << int(ListKind::Expenses) << "expense1"
                                      << "Cost" << 200.0;
    }
    void unnamedLineStopsTheSave() {
        QFETCH(int, list);
        QFETCH(QString, line);
        QFETCH(QString, amount);
        QFETCH(double, serviceAmount);
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
        Host host;
        BudgetBuilderScreen *s = host.screen;
        nameQuote(s);
        type(s, "itemPrice0", "200");
        s->addLine(ListKind(list));
        // Splits "item1" into "item" and "1". Adding "Price" between them gives the field name
        // itemPrice1, and "Label" gives itemLabel1. This works for one-digit indexes.
        const QString kind = line.chopped(1), index = line.right(1);
        type(s, kind + amount + index, "35");
        QVERIFY(!host.save());
        QCOMPARE(scripted.count("POST", "/api/budgets"), 0);
        auto *conceptField = s->findChild<TextField *>(kind + "Label" + index + "Field");
        QVERIFY(conceptField);
        QCOMPARE(conceptField->error(), QStringLiteral("Write the concept"));
        // The message has to go as soon as a concept is typed, without another try at saving.
        type(s, kind + "Label" + index, "Brindis");
        QCOMPARE(conceptField->error(), QString());
        QVERIFY(host.save());
        const QJsonObject body = scripted.lastBody("POST", "/api/budgets");
        QCOMPARE(body.value("serviceAmount").toDouble(), serviceAmount);
        // The named first item and the line under test: once it has a concept, the line that
        // stopped the save is stored too.
        QCOMPARE(body.value("items").toArray().size(), 2);
    }

    // A product quote sends its name as the service and shows no extras.
    void productQuote() {
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({{"kind", "product"}})));
        // No id, so this is a new quote, and the second argument is what makes it a product quote.
        Host host(std::nullopt, QStringLiteral("product"));
        BudgetBuilderScreen *s = host.screen;
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("extraLine0")));
        type(s, "budgetName", "Polos para la promo");
        // Text in the service field must not reach the request for this kind. The value sent is
        // the quote's name typed just above.
        type(s, "serviceLabel", "ignored");
        QVERIFY(host.save());
        QCOMPARE(scripted.lastBody("POST", "/api/budgets").value("serviceLabel").toString(),
                 QStringLiteral("Polos para la promo"));
    }

    // "Quote saved", then "Quote updated"; the automatic title leaves the form
    // unchanged; a half-filled costs line stops the save with the banner.
    void savingAndItsMessages() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // A new quote gets an automatic title, and that title must not count as a change, or
        // leaving an untouched form would ask for confirmation.
        QVERIFY(text(s, "budgetName").startsWith(QStringLiteral("Quote · ")));
        QVERIFY(!s->isDirty());
        type(s, "serviceLabel", "Globos");
        // A label without a cost makes this line half filled. A completely blank costs line would
        // have been dropped and the save would have gone through.
        type(s, "expenseLabel0", "Globos");
        // Recording starts after the typing, so the list holds just what the refused save
        // triggers: a single light tap.
        HapticsRecorder haptics;
        QVERIFY(!host.save());
        QCOMPARE(s->error(), std::optional<QString>(QStringLiteral("Fill in every item, or remove the empty ones")));
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Light});
        // Still no id: the refusal left the quote new, so the next successful save creates it
        // instead of updating it.
        QVERIFY(!s->id());
        type(s, "expenseCost0", "15");
        QVERIFY(host.save());
        QCOMPARE(host.window.toastText(), QStringLiteral("Quote saved"));
        QCOMPARE(s->appBar()->title(), QStringLiteral("Quotes"));
        // The earlier banner has to disappear once a save succeeds.
        QVERIFY(!s->error());
        QVERIFY(!s->isDirty());
        type(s, "budgetName", "Cumple de Lucia");
        QVERIFY(s->isDirty());
        // Host::save() can't be used here because this save is started by Enter in a field. The
        // spy is therefore set up by hand, before the key, as the save may end at once or later.
        QSignalSpy entered(s, &BudgetBuilderScreen::saveFinished);
        QTest::keyClick(edit(s, "itemQty0"), Qt::Key_Return);
        QVERIFY(entered.size() == 1 || entered.wait(5000));
        QCOMPARE(entered.first().first().toBool(), true);
        // The second save finds an id on the page, so it updates the same quote and says so with a
        // different message.
        QCOMPARE(host.window.toastText(), QStringLiteral("Quote updated"));
        QCOMPARE(stored(*s->id()).name, QStringLiteral("Cumple de Lucia"));
    }

    // Back does nothing while a save runs; an untouched new quote closes at once
    // with false; typed edits ask first; a saved quote closes with true.
    void leaving() {
        {
            // The first builder lives in its own block, so its window is gone before the second
            // one is opened.
            Host host;
            host.screen->goBack();
            letLayoutsRun();
            QCOMPARE(host.closedWith, std::optional<bool>(false));
        }
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Globos");
        s->goBack();
        letLayoutsRun();
        QVERIFY(!host.closedWith);
        // The question is a route of its own on top of the builder, so the top route is no longer
        // the builder while closedWith stays empty.
        QVERIFY(host.window.navigator()->topRoute() != s);
        // Closing the question with false means "stay", and the typed text is kept for the save
        // that follows.
        host.window.navigator()->pop(false);
        letLayoutsRun();
        QSignalSpy done(s, &BudgetBuilderScreen::saveFinished);
        s->save();
        // The busy flag is up as soon as save() returns, before the event loop has run, so there
        // is no gap in which Back could get through.
        QVERIFY(s->pageDraft().busy);
        s->goBack();
        // Neither closed nor asking: the builder itself is still the top route.
        QCOMPARE(host.window.navigator()->topRoute(), s);
        QVERIFY(done.wait(5000));
        s->goBack();
        letLayoutsRun();
        // No question this time, because the save made the form unchanged. True tells the page
        // beneath that there is something new to show.
        QCOMPARE(host.closedWith, std::optional<bool>(true));
    }

    // A save refused by its checks (Enter in a field, through the window): the
    // field lets go of the keyboard, but the page keeps it, so Escape at once
    // asks before the typing is dropped.
    void escapeAfterARefusedSaveAsks() {
        Host host(std::nullopt, QStringLiteral("service"), QSize(1200, 800));
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Globos");
        // The same half-filled costs line as in savingAndItsMessages(), so the save is refused on
        // the page without a request.
        type(s, "expenseLabel0", "Globos");
        // Keys go to the window and not to a widget, so Qt delivers them to whatever has the
        // focus. A key sent straight to a field would hide a lost focus, which is what this test
        // looks for.
        QWindow *handle = s->window()->windowHandle();
        QSignalSpy done(s, &BudgetBuilderScreen::saveFinished);
        QTest::keyClick(handle, Qt::Key_Return);
        QVERIFY(done.size() == 1 || done.wait(5000));
        QCOMPARE(done.first().first().toBool(), false);
        // Sent straight after the refusal, with no click in between that could give the focus back
        // to the page.
        QTest::keyClick(handle, Qt::Key_Escape);
        letLayoutsRun();
        QCOMPARE(leaveQuestionShown(host.window.navigator()), QStringLiteral("Discard this quote?"));
        // Answering false keeps the page open, and the checks below make sure the typed text is
        // still in its field.
        answerLeaveQuestion(host.window.navigator(), false);
        letLayoutsRun();
        QVERIFY(!host.closedWith);
        QCOMPARE(text(s, "expenseLabel0"), QStringLiteral("Globos"));
    }

    // A stored quote fills the form: a cost of 0 as an empty field, 12.5 with two
    // decimals, a whole rate with ".0", and no changes to save.
    void loading() {
        // The item has cost 0 and price 80, the costs line cost 12.5 and price 0, so both ways of
        // showing a zero and a fraction are covered.
        QJsonObject body = quoteJson(QStringLiteral("Boda en Asia"),
                                     {lineJson("Arreglo", "item", 0, 80, 2), lineJson("Taxi", "expense", 12.5, 0)});
        body["currency"] = "USD";
        // Sent as a whole number to test the text form: the rate field must read "4.0".
        body["exchangeRate"] = 4;
        body["serviceMarginPct"] = 12.5;
        body["customerName"] = "Ana Rojas";
        // The quote is made through the server and not typed in, so the form is filled by the load
        // alone.
        const qint64 id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        Host host(id);
        BudgetBuilderScreen *s = host.screen;
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Boda en Asia"));
        QCOMPARE(text(s, "itemCost0"), QString());
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("80.00"));
        QCOMPARE(text(s, "itemQty0"), QStringLiteral("2"));
        QCOMPARE(text(s, "expenseCost0"), QStringLiteral("12.50"));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("4.0"));
        QCOMPARE(text(s, "budgetMargin"), QStringLiteral("12.50"));
        QCOMPARE(text(s, "customerName"), QStringLiteral("Ana Rojas"));
        QCOMPARE(s->pageDraft().date, QDate(2025, 3, 5));
        QCOMPARE(s->appBar()->title(), QStringLiteral("Quotes"));
        // Filling the fields from the answer must not count as editing, although texts such as
        // "80.00" and "4.0" differ from the JSON numbers.
        QVERIFY(!s->isDirty());
        // A loaded quote shows exactly its own lines: no blank one is added after the last, unlike
        // the blank lines a new quote starts with.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("itemLine1")));
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("expenseLine1")));
    }

    // One blank item line for a quote without items, unless it is posted.
    void loadedQuoteWithoutItems_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("blankLine");
        QTest::newRow("draft") << "draft" << true;
        QTest::newRow("posted") << "posted" << false;
    }
    void loadedQuoteWithoutItems() {
        QFETCH(QString, status);
        QFETCH(bool, blankLine);
        Scripted scripted;
        // scriptedQuote() is given no items here, so the blank line in the draft row has to come
        // from the page.
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({{"status", status}})));
        Host host(41);
        QCOMPARE(host.screen->findChild<QWidget *>(QStringLiteral("itemLine0")) != nullptr, blankLine);
        // The blank starting line is for items alone; the costs list stays empty in both rows.
        QCOMPARE(host.screen->lines(ListKind::Expenses).size(), 0);
    }

    // An approved quote, or one on the books, is locked: its values show, nothing takes input, nothing is saved.
    void lockedQuote_data() {
        QTest::addColumn<QString>("status");
        // Being on the books locks a quote by itself: the second row has status "draft" and must
        // be just as closed as an approved one.
        QTest::addColumn<bool>("onBooks");
        QTest::newRow("approved") << "approved" << false;
        QTest::newRow("on the books") << "draft" << true;
    }
    void lockedQuote() {
        QFETCH(QString, status);
        QFETCH(bool, onBooks);
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets/41",
                           ScriptServer::reply(200, scriptedQuote({{"status", status}, {"onBooks", onBooks}})));
        // An update is given an answer that would succeed, so if the page did send one, the count
        // below would show it plainly.
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        QVERIFY(s->pageDraft().isLocked());
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Boda"));
        QVERIFY(!edit(s, "budgetName")->isEnabled());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("currencyChip1"))->isEnabled());
        // Visibility is asked relative to the builder, so the answer doesn't depend on whether the
        // window around it is showing.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("saveQuote"))->isVisibleTo(s));
        // Calls the page directly, past the disabled chip. The lock has to be in the method as
        // well as in the controls.
        s->setCurrency(QStringLiteral("USD"));
        QCOMPARE(s->pageDraft().currency, QStringLiteral("PEN"));
        QVERIFY(!host.save());
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 0);
    }

    // After a failed load nothing can be saved over the quote; Retry loads it
    // and gives the actions back.
    void failedLoadBlocksSaving() {
        Scripted scripted;
        // The load fails with an error text from the server, so the form holds no real data of
        // quote 41. Saving it would overwrite the stored quote with an empty one.
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(500, R"({"error":"Se cayó la base"})"));
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        QVERIFY(s->pageDraft().loadFailed);
        QVERIFY(s->error());
        auto *saveButton = s->findChild<Button *>(QStringLiteral("saveQuote"));
        auto *retry = s->findChild<Button *>(QStringLiteral("budgetRetry"));
        QVERIFY(!saveButton->isEnabled());
        QVERIFY(retry->isVisible());
        // The button is disabled, so the save is called directly here to show that the page
        // refuses by itself.
        QVERIFY(!host.save());
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 0);
        // The status actions are held back the same way.
        for (const char *name : {"markSent", "sendToCustomer", "previewWeb", "previewPdf"})
            QVERIFY2(!s->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled(), name);
        // These calls go past the disabled buttons too. Each action has to see the failed load on
        // its own, without a question and without a request.
        s->flows()->markSent();
        s->flows()->sendToCustomer();
        s->flows()->preview(false);
        s->flows()->unmarkSent();
        letLayoutsRun();
        QVERIFY(!host.window.navigator()->findChild<QWidget *>(QStringLiteral("confirmDialog")));
        // Counts the requests to every route: the one seen is the failed load, so no action has
        // sent anything.
        QCOMPARE(int(scripted.script.seen().size()), 1);

        // Replaces the answer for the same address, so the retry succeeds where the first load
        // failed.
        scripted.script.on("GET", "/api/budgets/41",
                           ScriptServer::reply(200, scriptedQuote({{"items", QJsonArray{lineJson("Globos", "item", 2, 3)}}})));
        // The page was loaded once already, so the spy is set up just before the click and sees
        // the end of the retry alone.
        QSignalSpy loaded(s, &BudgetBuilderScreen::loadFinished);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(loaded.wait(5000));
        QVERIFY(!s->pageDraft().loadFailed);
        QVERIFY(!s->error());
        QVERIFY(saveButton->isEnabled());
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("markSent"))->isEnabled());
        QCOMPARE(text(s, "itemLabel0"), QStringLiteral("Globos"));
        // The same call that was refused above now goes through, and the count proves it with
        // exactly one PUT.
        QVERIFY(host.save());
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 1);
    }

    // A foreign currency fetches its rate and its note; the book's own currency
    // puts back "1" and sends nothing; a late answer for a currency left is dropped.
    void currencyAndRate() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        QCOMPARE(s->shownCurrencies(), (QStringList{"PEN", "USD", "EUR"}));
        // The quote is in the book's currency, where the rate is fixed at 1, so there is nothing
        // to type and the field is hidden.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("exchangeRateField"))->isVisibleTo(s));
        QSignalSpy answered(s, &BudgetBuilderScreen::rateFinished);
        s->setCurrency(QStringLiteral("CLP"));
        // The chips are rearranged at once, without waiting for the rate.
        QCOMPARE(s->shownCurrencies(), (QStringList{"PEN", "CLP", "USD"}));
        QVERIFY(answered.wait(5000));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("exchangeRateField"))->isVisibleTo(s));
        s->setCurrency(QStringLiteral("USD"));
        QVERIFY(answered.wait(5000));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("3.75"));
        QVERIFY(s->pageDraft().rateNote);
        // One separator means two parts. lateRateIsDropped() shows the other form: with an empty
        // source the note is the date alone.
        QCOMPARE(s->pageDraft().rateNote->count(QStringLiteral(" · ")), 1);
        // No line has a price yet, so the amount in the book's currency is zero; the line is there
        // because the quote is foreign.
        QCOMPARE(labelText(s, "summaryInBooks"), QStringLiteral("In your books: S/0.00"));
        s->setCurrency(QStringLiteral("PEN"));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("1"));
        QVERIFY(!s->pageDraft().rateNote);
        QVERIFY(!s->pageDraft().fetchingRate);
        // Waits 300 ms for a rateFinished that must not come: returning to the book's currency has
        // no lookup behind it.
        QVERIFY(!answered.wait(300));
    }

    // Answers that come back in the other order: the first currency's late
    // answer never lands on the second currency's quote.
    void lateRateIsDropped() {
        Scripted scripted;
        // A gate that keeps the server's dollar answer back until release() is called, which makes
        // the reversed order certain and not a matter of timing.
        const auto dollarsLate = scripted.script.hold();
        scripted.script.on("GET", "/api/budgets/exchange-rate",
                           [dollarsLate](const httplib::Request &req, httplib::Response &res) {
                               // Both currencies use the same address, so the handler tells them
                               // apart by the "from" parameter and holds back just the dollar
                               // request.
                               const bool usd = req.get_param_value("from") == "USD";
                               if (usd)
                                   dollarsLate->wait();
                               res.set_content(usd ? R"({"rate":3.75,"source":"SBS","date":"2025-03-05"})"
                                                   : R"({"rate":4.1,"source":"","date":"2025-03-05"})",
                                               "application/json");
                           });
        Host host;
        BudgetBuilderScreen *s = host.screen;
        QSignalSpy answered(s, &BudgetBuilderScreen::rateFinished);
        s->setCurrency(QStringLiteral("USD"));
        // Switched before the dollar answer can arrive, so two requests are under way and the
        // first now belongs to a currency no longer chosen.
        s->setCurrency(QStringLiteral("EUR"));
        QVERIFY(answered.wait(5000));
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("4.1"));
        // The euro answer has an empty source, so the note is the bare date with no separator in
        // front of it.
        QCOMPARE(s->pageDraft().rateNote, std::optional<QString>(QStringLiteral("2025-03-05")));
        dollarsLate->release();
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000); // the dollar's late answer too
        QCOMPARE(text(s, "exchangeRate"), QStringLiteral("4.1"));
        // The dropped answer doesn't count as a finished lookup either: the one signal is the
        // euro's.
        QCOMPARE(answered.size(), 1);
    }

    // A picked customer fills the fields and renames an automatic title (not a
    // typed one); typing in the name unlinks it and keeps the details.
    void pickedCustomer() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        Customer ana;
        ana.id = 9;
        ana.name = QStringLiteral("Ana Rojas");
        ana.phone = QStringLiteral("987 654 321");
        // A first document number of spaces counts as none, so the second one is taken, without
        // the spaces around it.
        ana.ruc = QStringLiteral("  ");
        ana.dni = QStringLiteral(" 44556677 ");
        s->useCustomer(ana);
        QCOMPARE(s->customerId(), std::optional<qint64>(9));
        QCOMPARE(text(s, "customerDocument"), QStringLiteral("44556677"));
        // The new title has the customer's name between the automatic start and the quote's own
        // date, which is read from the page and not from the clock.
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Quote · Ana Rojas · ") + DateText::date(s->pageDraft().date));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("savedCustomerCard"))->isVisibleTo(s));
        Customer bare;
        bare.id = 10;
        bare.name = QStringLiteral("Luis");
        s->useCustomer(bare);
        QCOMPARE(text(s, "customerDocument"), QStringLiteral("44556677"));
        // The title made for the first customer is still recognised as automatic, so a second pick
        // renames it again.
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Quote · Luis · ") + DateText::date(s->pageDraft().date));
        // From here on the title is the user's. The same pick that renamed it before must now
        // leave it alone.
        type(s, "budgetName", "Mi boda");
        s->useCustomer(ana);
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Mi boda"));
        // The Spanish automatic start is a typed title while the interface is English.
        edit(s, "budgetName")->setText(QStringLiteral("Cotización · Mía"));
        s->useCustomer(ana);
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Cotización · Mía"));
        // The keys are appended to the picked name. Any such edit may mean another person, so the
        // link to the saved customer goes, while the phone and other details stay as plain text.
        QTest::keyClicks(edit(s, "customerName"), QStringLiteral(" R."));
        QVERIFY(!s->customerId());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("savedCustomerCard"))->isVisibleTo(s));
        QCOMPARE(text(s, "customerPhone"), QStringLiteral("987 654 321"));
    }

    // Both dates come from the day picker within five years either way; the
    // event date can be cleared, the quote's date cannot; each travels as its day.
    void dates() {
        // Fixed before the builder is opened, because a new quote takes its date from the clock
        // when it is made.
        Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        Scripted scripted;
        scripted.script.on("POST", "/api/budgets", ScriptServer::reply(201, scriptedQuote({})));
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        Host host;
        BudgetBuilderScreen *s = host.screen;
        QCOMPARE(s->pageDraft().date, QDate(2026, 6, 15));
        // Takes the page method that opens the picker, the day it should open on and the day to
        // choose. A failed check inside returns from the lambda alone; the case is still marked as
        // failed.
        auto pick = [&](void (BudgetBuilderScreen::*open)(), const QDate &selected, const QDate &day) {
            (s->*open)();
            auto *dialog = qobject_cast<DatePickerDialog *>(host.window.navigator()->topRoute());
            QVERIFY(dialog);
            // The range goes by calendar years: with 2026 as the year it runs from 1 January 2021
            // to 1 January 2031, whatever the day of the month.
            QCOMPARE(dialog->calendar()->minimumDate(), QDate(2021, 1, 1));
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(2031, 1, 1));
            QCOMPARE(dialog->calendar()->selectedDate(), selected);
            dialog->calendar()->setSelectedDate(day);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dayPickerOk")), Qt::LeftButton);
            // The picker may close a little after the click, so the top route is tried until the
            // builder is back; the next pick must not start over an open dialog.
            QTRY_COMPARE(host.window.navigator()->topRoute(), static_cast<QWidget *>(s));
        };
        // No event date is set yet, so the picker has to open on 15 June, the same day the quote
        // is dated.
        pick(&BudgetBuilderScreen::pickEventDate, QDate(2026, 6, 15), QDate(2026, 7, 4));
        QCOMPARE(s->pageDraft().eventDate, std::optional<QDate>(QDate(2026, 7, 4)));
        QVERIFY(s->isDirty());
        pick(&BudgetBuilderScreen::pickDate, QDate(2026, 6, 15), QDate(2026, 6, 1));
        // The quote's date field holds no button at all, so there is nothing to clear it with,
        // whereas the event date has one.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("budgetDate"))->findChild<QAbstractButton *>());
        type(s, "serviceLabel", "Globos");
        QVERIFY(host.save());
        QJsonObject body = scripted.lastBody("POST", "/api/budgets");
        // The days travel as plain dates without a time, so no time zone can move them to a
        // neighbouring day.
        QCOMPARE(body.value("occurredAt").toString(), QStringLiteral("2026-06-01"));
        QCOMPARE(body.value("eventDate").toString(), QStringLiteral("2026-07-04"));
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("eventDateClear")), Qt::LeftButton);
        QVERIFY(!s->pageDraft().eventDate);
        // The first save gave the page the id from the answer, so this one goes out as a PUT to
        // quote 41.
        QVERIFY(host.save());
        // A cleared date must be sent as an explicit null. If the key were left out, Qt would read
        // it as undefined and this check would fail.
        QVERIFY(scripted.lastBody("PUT", "/api/budgets/41").value("eventDate").isNull());
    }

    // A check that fails under the pointer at the foot of a long quote shows there what is wrong: the first field
    // with a message comes into view, or the first incomplete costs line with its empty cost marked (its words are
    // the banner's, which stays at the top), whichever action asked.
    void failedCheckShowsTheProblem_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("shown");
        // Whether the failing line is in view before the click. If so, nothing needs to be
        // scrolled and the page should stay where it is.
        QTest::addColumn<bool>("seen");
        // An incomplete costs line comes into view whole, its concept with its cost.
        QTest::newRow("save, an incomplete costs line") << "saveQuote"
                                                        << "cost"
                                                        << "expenseLine4" << false;
        QTest::newRow("mark as sent, an incomplete costs line") << "markSent"
                                                                << "cost"
                                                                << "expenseLine4" << false;
        QTest::newRow("send, an incomplete costs line") << "sendToCustomer"
                                                        << "cost"
                                                        << "expenseLine4" << false;
        QTest::newRow("save, an incomplete costs line in view") << "saveQuote"
                                                                << "cost"
                                                                << "expenseLine4" << true;
        QTest::newRow("save, no quote name") << "saveQuote"
                                             << "name"
                                             << "budgetNameField" << false;
        // Two things are wrong at once. The name stands higher on the page, so that field comes
        // into view, while the banner for the costs line still has to appear.
        QTest::newRow("save, no quote name and an incomplete costs line") << "saveQuote"
                                                                          << "name, cost"
                                                                          << "budgetNameField" << false;
        // This line has a cost and no concept, so its own field carries the message; the checks on
        // the banner further down are left out for it.
        QTest::newRow("mark as sent, a line without its concept") << "markSent"
                                                                  << "concept"
                                                                  << "expenseLine2" << false;
        QTest::newRow("send, no quote name") << "sendToCustomer"
                                             << "name"
                                             << "budgetNameField" << false;
    }
    void failedCheckShowsTheProblem() {
        QFETCH(QString, action);
        QFETCH(QString, problem);
        QFETCH(QString, shown);
        QFETCH(bool, seen);
        // A window tall enough to show the line with the buttons below it.
        Host host(std::nullopt, QStringLiteral("service"), QSize(1200, seen ? 1000 : 800));
        BudgetBuilderScreen *s = host.screen;
        nameQuote(s);
        type(s, "itemPrice0", "900");
        // Five costs lines make the form longer than the window, so the foot and the failing field
        // can't both show in most rows. All are complete at first, and one is then spoiled.
        const QStringList costs = {"Movilidad", "Ayudante", "Sillas", "Manteles", "Hielo"};
        for (int i = 0; i < costs.size(); ++i) {
            // The first costs line is there from the start; only the other four have to be added.
            if (i > 0)
                s->addLine(ListKind::Expenses);
            type(s, QStringLiteral("expenseLabel%1").arg(i), costs[i]);
            type(s, QStringLiteral("expenseCost%1").arg(i), "40");
        }
        // The problem column is searched for words, so "name, cost" spoils both fields. The
        // concept row is matched as a whole.
        if (problem.contains(u"cost"))
            type(s, "expenseCost4", "");
        if (problem.contains(u"name"))
            type(s, "budgetName", "");
        if (problem == u"concept")
            type(s, "expenseLabel2", "");
        letLayoutsRun();
        QScrollArea *area = s->scrollArea();
        auto *button = s->findChild<QWidget *>(action);
        // The user stands at the foot of the page with the button under the pointer, which is
        // where the failing field is out of sight.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        letLayoutsRun();
        QVERIFY(inView(area, button));
        auto *failing = s->findChild<QWidget *>(shown);
        if (seen) {
            // Scrolled up until the line shows too: nothing is to come into view.
            QScrollBar *bar = area->verticalScrollBar();
            // The line's distance from the top of the view, less a small gap, is how far to
            // scroll. From the bottom of the page that distance is negative when the line lies
            // above, so the bar moves up and the line ends just below the edge.
            bar->setValue(bar->value() + failing->mapTo(area->viewport(), QPoint()).y() - Metrics::kSpace8);
            letLayoutsRun();
            QVERIFY(inView(area, button));
        }
        // Checks the starting position, not the result: without it a row could pass although the
        // field had been in view all along.
        QCOMPARE(inView(area, failing), seen);
        // The click and the watching are done together by this helper. It returns a list of
        // complaints, and an empty list means the page behaved as the row expects.
        const QStringList moved = FailedCheck::clickAndSeeWhatMoved(button, failing);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
        // No question or share sheet may open over a form that failed its checks, whichever button
        // was clicked.
        QCOMPARE(host.window.navigator()->topRoute(), s);
        QVERIFY(!s->id());
        // The incomplete line's empty cost is marked, its concept is not; the banner says why, at the top,
        // whatever else was refused.
        const auto top = [s](const char *name) { return s->findChild<QWidget *>(name)->mapTo(s, QPoint()).y(); };
        if (problem.contains(u"cost")) {
            // The field is marked without words of its own, so isFailing() is asked and not
            // error(): the explanation stands in the banner.
            QVERIFY(s->findChild<TextField *>(QStringLiteral("expenseCost4Field"))->isFailing());
            QVERIFY(!s->findChild<TextField *>(QStringLiteral("expenseLabel4Field"))->isFailing());
            auto *banner = s->findChild<NoticeBox *>(QStringLiteral("budgetError"));
            QVERIFY(banner->isVisible());
            QCOMPARE(banner->text(), QStringLiteral("Fill in every item, or remove the empty ones"));
            // Compares positions inside the builder, so the banner has to lie above the first
            // field even if the page is scrolled down.
            QVERIFY(top("budgetError") < top("budgetNameField"));
        }
    }

    // The contact checks stop a save with their messages under the fields.
    void contactChecksStopASave() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Globos");
        // The phone and e-mail fields belong to a part of the form that can be folded away, so it
        // is opened before they are typed in.
        s->setMoreCustomerOpen(true);
        type(s, "customerPhone", "12-34");
        type(s, "customerEmail", "ana@mail");
        QVERIFY(!host.save());
        // Both messages have to show after one try: the first failed check must not hide the
        // second.
        QCOMPARE(s->findChild<TextField *>(QStringLiteral("customerPhoneField"))->error(),
                 QStringLiteral("Enter a valid phone number with country code"));
        QCOMPARE(s->findChild<TextField *>(QStringLiteral("customerEmailField"))->error(),
                 QStringLiteral("Enter a valid email"));
        QVERIFY(!s->id());
    }

    // The pickers search the templates the server learned: one request at
    // opening, none for a query typed and taken back within the pause, a pick
    // fills the builder (the service's margin repricing its lines).
    void pickers() {
        // Storing a quote is what fills the server's templates. Its service and both its lines are
        // found in the pickers below.
        QJsonObject body = quoteJson(QStringLiteral("Boda"), {lineJson("Arreglo floral", "item", 40, 60, 2),
                                                              lineJson("Taxi", "expense", 25, 0)});
        body["serviceLabel"] = "Decoración floral";
        body["serviceMarginPct"] = 50;
        QCOMPARE(call("POST", "/api/budgets", body).status, 201);
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // A cost without a price, waiting for a margin. The service picked below brings one and so
        // has to price this line.
        type(s, "itemCost0", "10");

        s->pickService();
        auto *services = qobject_cast<ServicePickerSheet *>(host.window.navigator()->topRoute());
        QVERIFY(services);
        // The spy is set before the opening search has been answered, so the final count of 1 is
        // that search alone.
        QSignalSpy searched(services, &TemplatePickerSheet::searched);
        QTRY_VERIFY_WITH_TIMEOUT(!services->isLoading(), 5000);
        services->setDebounceMs(40);
        // Two letters and two Backspaces bring the query back to empty before the pause of 40 ms
        // ends, so there is nothing new to ask.
        QTest::keyClicks(services->searchEdit(), QStringLiteral("xy"));
        QTest::keyClick(services->searchEdit(), Qt::Key_Backspace);
        QTest::keyClick(services->searchEdit(), Qt::Key_Backspace);
        // Five times the pause, long enough for a wrongly started search to have gone out.
        QTest::qWait(200);
        QCOMPARE(searched.size(), 1);
        auto *row = services->findChild<ListRow *>(QStringLiteral("template_0"));
        QVERIFY(row);
        QCOMPARE(row->title(), QStringLiteral("Decoración floral"));
        // The margin is shown in one of the row's labels, which have no names to look up, so they
        // are all read.
        bool marginShown = false;
        for (QLabel *label : row->findChildren<QLabel *>())
            marginShown = marginShown || label->text() == u"50% margin";
        QVERIFY(marginShown);
        QTest::mouseClick(row, Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(text(s, "serviceLabel"), QStringLiteral("Decoración floral"));
        QCOMPARE(text(s, "budgetMargin"), QStringLiteral("50"));
        // The picked margin of 50 works on the cost typed earlier: 10 × 1.5 = 15.00.
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("15.00"));

        s->pickExpenseFor(ListKind::Expenses, 0);
        auto *expenses = qobject_cast<ExpensePickerSheet *>(host.window.navigator()->topRoute());
        QVERIFY(expenses);
        QTRY_VERIFY_WITH_TIMEOUT(!expenses->isLoading(), 5000);
        // The stored quote taught two line templates, the flowers and the taxi. Others may be
        // there too, so this is a lower bound and the taxi is looked up by its title.
        QVERIFY(expenses->results().size() >= 2);
        ListRow *taxi = nullptr;
        for (ListRow *r : expenses->findChildren<ListRow *>())
            if (r->title() == u"Taxi")
                taxi = r;
        QVERIFY(taxi);
        QTest::mouseClick(taxi, Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(text(s, "expenseLabel0"), QStringLiteral("Taxi"));
        QCOMPARE(text(s, "expenseCost0"), QStringLiteral("25.00"));
        // Costs aren't billed, and a pick doesn't reprice anyway, so the price stays empty despite
        // the margin of 50 now on the page.
        QCOMPARE(text(s, "expensePrice0"), QString());
    }

    // ---- Status actions -------------------------------------------------------------------

    void statusBannerAndActions_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("onBooks");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("block"); // "full", "record" or "none"
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("mark");
        QTest::newRow("draft") << "draft" << false << "" << "Price the service, list what it costs you, and Tarvik records the entries."
                               << "full" << "Send to the customer" << "Mark as sent";
        // A status the program doesn't know falls back to the look and the actions of a draft, so
        // the quote can still be edited and sent.
        QTest::newRow("unknown status") << "whatever" << false << "" << "Price the service, list what it costs you, and Tarvik records the entries."
                                        << "full" << "Send to the customer" << "Mark as sent";
        QTest::newRow("sent") << "sent" << false << "" << "Sent for review — waiting on the customer to approve and sign."
                              << "full" << "Send the link again" << "Unmark as sent";
        QTest::newRow("declined") << "declined" << false << "" << "The customer declined this quote. Edit it and send again."
                                  << "full" << "Send to the customer" << "Mark as sent";
        // The signer's name is trimmed for the banner. In the next row it is just spaces, and "the
        // customer" stands in for it.
        QTest::newRow("approved, signed") << "approved" << false << "  Ana Rojas " << "Approved and signed by Ana Rojas."
                                          << "record" << "" << "";
        // On the books and still offering to record: for an approved quote the status decides the
        // block, unlike the draft on the books in the last row, which gets none.
        QTest::newRow("approved on the books, blank signer") << "approved" << true << "   " << "Approved and signed by the customer."
                                                             << "record" << "" << "";
        QTest::newRow("posted") << "posted" << true << "Ana" << "Approved and signed by Ana." << "none" << "" << "";
        QTest::newRow("draft on the books") << "draft" << true << "" << "Price the service, list what it costs you, and Tarvik records the entries."
                                            << "none" << "" << "";
    }
    // Each status draws its banner and its own action block.
    void statusBannerAndActions() {
        QFETCH(QString, status);
        QFETCH(bool, onBooks);
        QFETCH(QString, signer);
        QFETCH(QString, block);
        Scripted scripted;
        QJsonObject changes{{"status", status}, {"onBooks", onBooks}};
        // The rows with an empty signer leave the key out of the answer, so they test an absent
        // name, while the row of spaces tests a blank one.
        if (!signer.isEmpty())
            changes["signerName"] = signer;
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote(changes)));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        // QTEST compares with the value in the current row's column of that name, so banner, send
        // and mark need no QFETCH.
        QTEST(labelText(s, "budgetStatusText"), "banner");
        auto *actions = s->findChild<QWidget *>(QStringLiteral("budgetActions"));
        // The whole block is hidden for "none". The next checks then hold for the single buttons,
        // because each is asked relative to the page and hidden along with its block.
        QCOMPARE(actions->isVisibleTo(s), block != u"none");
        auto *post = s->findChild<Button *>(QStringLiteral("postQuote"));
        QCOMPARE(post->isVisibleTo(s), block == u"record");
        auto *save = s->findChild<Button *>(QStringLiteral("saveQuote"));
        QCOMPARE(save->isVisibleTo(s), block == u"full");
        if (block == u"full") {
            // These texts change with the status: a sent quote offers to send the link again and
            // to take the mark back.
            QTEST(s->findChild<QAbstractButton *>(QStringLiteral("sendToCustomer"))->text(), "send");
            QTEST(s->findChild<QAbstractButton *>(QStringLiteral("markSent"))->text(), "mark");
            QCOMPARE(labelText(s, "sendCaption").startsWith(u"The customer can sign it from the link"), status == u"sent");
        }
    }

    // A success said in a snack bar leaves the builder's foot clear: the
    // actions at the end of the form the user just clicked among, on a
    // large window where they stand at the window's foot.
    void successSnackClearOfTheFoot_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("said");
        QTest::newRow("Quote saved") << "en"
                                     << "saveQuote"
                                     << "Quote saved";
        QTest::newRow("Presupuesto guardado") << "es"
                                              << "saveQuote"
                                              << "Presupuesto guardado";
        QTest::newRow("Marked as sent") << "en"
                                        << "markSent"
                                        << "Marked as sent";
        QTest::newRow("Marcada como enviada") << "es"
                                              << "markSent"
                                              << "Marcada como enviada";
    }
    void successSnackClearOfTheFoot() {
        QFETCH(QString, language);
        QFETCH(QString, clicked);
        QFETCH(QString, said);
        // Set before the page is built, so its texts and the snack bar are in the row's language
        // from the start.
        LocaleController::instance().setCode(language);
        std::optional<qint64> id;
        // Marking is tested on a stored quote, saving on a new one. From here on, a set id is what
        // tells the two paths apart.
        if (clicked == u"markSent") {
            QJsonObject body = quoteJson(QStringLiteral("Boda Rojas"), {lineJson("Arreglo", "item", 10, 80)});
            body["customerName"] = "Ana";
            id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        }
        Host host(id, QStringLiteral("service"), QSize(1200, 800));
        BudgetBuilderScreen *s = host.screen;
        if (id)
            type(s, "customerEmail", "ana.boda@example.com");
        else
            type(s, "serviceLabel", "Globos");
        auto *button = s->findChild<QWidget *>(clicked);
        WindowInput::bringIntoView(button);
        letLayoutsRun();
        // Both spies are made before the click, since either action may end soon after it. Which
        // one is waited for depends on the path.
        QSignalSpy saved(s, &BudgetBuilderScreen::saveFinished);
        QSignalSpy acted(s->flows(), &BudgetStatusFlows::actionFinished);
        WindowInput::click(button);
        if (id) {
            // Marking asks first, so the work starts with the second click; the saving path has no
            // question.
            QTRY_VERIFY(host.window.navigator()->findChild<QWidget *>(QStringLiteral("confirmYes")));
            WindowInput::click(host.window.navigator()->findChild<QWidget *>(QStringLiteral("confirmYes")));
            QVERIFY(acted.wait(5000));
        } else {
            QVERIFY(saved.wait(5000));
        }
        // The snack bar slides in and the layout may still move; positions are compared once both
        // have come to rest.
        QVERIFY(WindowInput::settle());
        QCOMPARE(host.window.toastText(), said);
        QList<QWidget *> foot;
        // The buttons at the end of the form, the clicked one among them. covered() names those
        // the snack bar lies over, and an empty list is the goal.
        for (const char *name : {"previewWeb", "previewPdf", "saveQuote", "sendToCustomer", "markSent"})
            foot << s->findChild<QWidget *>(QString::fromLatin1(name));
        // Makes sure the bar is really on view first; an absent bar would cover nothing and pass
        // the next check without proving anything.
        QVERIFY(SnackBars::onView(host.window.frame()));
        QCOMPARE(SnackBars::covered(foot), QStringList());
        // The button and the language are part of the picture's name, so the four rows don't write
        // over each other.
        Gallery::verify(host.window.save(QStringLiteral("quote_builder_snack_%1_%2").arg(clicked, language), {said}));
    }

    // Marking as sent asks naming the typed e-mail, sends it, and the mail drop
    // holds the quote's link; unmarking puts it back to draft without asking.
    void markAndUnmarkSent() {
        QJsonObject body = quoteJson(QStringLiteral("Boda Rojas"), {lineJson("Arreglo", "item", 10, 80)});
        body["customerName"] = "Ana";
        const qint64 id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        Host host(id);
        BudgetBuilderScreen *s = host.screen;
        // Typed after loading and not saved, so the mark has to store the address before it can
        // use it. The checks below find it on the server and the form unchanged.
        type(s, "customerEmail", "ana.boda@example.com");
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("markSent")), Qt::LeftButton);
        letLayoutsRun();
        // The question names the address from the field, not the one stored with the quote, which
        // has none yet.
        QVERIFY2(dialogText(host.window).contains(u"we will email the link to ana.boda@example.com"), qPrintable(dialogText(host.window)));
        QSignalSpy acted(s->flows(), &BudgetStatusFlows::actionFinished);
        QTest::mouseClick(host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QVERIFY(acted.wait(5000));
        QCOMPARE(acted.first().first().toBool(), true);
        QCOMPARE(s->pageDraft().status, QStringLiteral("sent"));
        QVERIFY(!s->isDirty());
        QCOMPARE(stored(id).customerEmail, std::optional<QString>("ana.boda@example.com"));
        QCOMPARE(host.window.toastText(), QStringLiteral("Marked as sent"));
        // The mail is read from the test server itself, by address, to show that a message went
        // out with a link in it.
        const auto mail = m_server->server().latestMail(QStringLiteral("ana.boda@example.com"));
        QVERIFY(mail);
        QVERIFY2(mail->text.contains(u"/m/quotes/"), qPrintable(mail->text));
        QCOMPARE(labelText(s, "budgetStatusText"), QStringLiteral("Sent for review — waiting on the customer to approve and sign."));

        type(s, "budgetName", "Boda Rojas y Diaz");
        // The same button as before. The quote is sent by now, so it takes the mark back, and this
        // time it starts at once without a question, as the busy flag on the next line shows.
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("markSent")), Qt::LeftButton);
        QVERIFY(s->pageDraft().busy);
        QVERIFY(acted.wait(5000));
        // The status changes on the page and on the server, but unlike the mark this action
        // doesn't store the other edits.
        QCOMPARE(s->pageDraft().status, QStringLiteral("draft"));
        QCOMPARE(stored(id).status, QStringLiteral("draft"));
        QVERIFY(s->isDirty()); // the typed name stays, unsaved
        // The server still has the old name, so the rename is left for the user to save or drop.
        QCOMPARE(stored(id).name, QStringLiteral("Boda Rojas"));
        QCOMPARE(host.window.toastText(), QStringLiteral("No longer marked as sent"));
    }

    // Sending an edited new quote saves it quietly first, then offers its link in the share sheet.
    void sendSavesQuietlyFirst() {
        Host host;
        BudgetBuilderScreen *s = host.screen;
        type(s, "serviceLabel", "Fotografia");
        type(s, "itemLabel0", "Sesion");
        type(s, "itemPrice0", "300");
        type(s, "customerName", "Lucia");
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("sendToCustomer")), Qt::LeftButton);
        // Saving, fetching the link and opening the sheet follow each other over HTTP, so the top
        // route is tried until the sheet is there.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<BudgetShareSheet *>(host.window.navigator()->topRoute()), 5000);
        QVERIFY(s->id());
        // The whole form was stored before the link was made, so the customer opens the figures
        // that are on the page.
        QVERIFY(!s->isDirty());
        QCOMPARE(stored(*s->id()).serviceAmount, 300.0_money);
        QCOMPARE(s->pageDraft().status, QStringLiteral("draft")); // handing the link over marks nothing
        const QString shown = labelText(host.window.navigator(), "budgetShareMessage");
        // The greeting uses the typed name, and the link starts with the address of the running
        // test server.
        QVERIFY2(shown.startsWith(QStringLiteral("Hello Lucia, here is your quote:\n") + m_server->baseUrl() + "/m/quotes/"), qPrintable(shown));
        QCOMPARE(host.window.toastText(), QString()); // the quiet save says nothing
    }

    // The preview saves an edited quote quietly, keeps the link's own parameters and sets
    // "lang"; an invalid form sends nothing and says why; a failed call says so for longer.
    void preview() {
        // The scripted links are plain http on this computer, so the catcher is told that the
        // backend is local; without that they would not be opened.
        UrlCatcher opened(true);
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        scripted.script.on("PUT", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote({})));
        // Both links carry a parameter of their own, and the PDF link already has a language, so
        // the test can tell a replaced "lang" from one added a second time.
        scripted.script.on("POST", "/api/budgets/41/preview",
                           ScriptServer::reply(200, 
                               "{\"pdfUrl\":\"http://127.0.0.1:9/m/quotes/abc/pdf?v=2&lang=es\",\"publicUrl\":\"http://127.0.0.1:9/m/quotes/abc?v=2\"}"));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        // An empty service name makes the form fail its checks, so the preview stops before either
        // the save or the preview request.
        type(s, "serviceLabel", "");
        s->flows()->preview(false);
        letLayoutsRun();
        QCOMPARE(host.window.toastText(), QStringLiteral("Fix the highlighted fields before continuing."));
        QCOMPARE(scripted.count("POST", "/api/budgets/41/preview"), 0);

        type(s, "serviceLabel", "Decoracion floral");
        QSignalSpy acted(s->flows(), &BudgetStatusFlows::actionFinished);
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("previewPdf")), Qt::LeftButton);
        QVERIFY(acted.wait(5000));
        // The corrected name is an edit, so exactly one save comes before the preview.
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 1);
        QCOMPARE(opened.urls.size(), 1);
        const QUrlQuery query(opened.urls.first());
        QCOMPARE(query.queryItemValue("v"), QStringLiteral("2"));
        // All values of the key are compared: the link's "es" has to be gone, not followed by a
        // second "lang".
        QCOMPARE(query.allQueryItemValues("lang"), QStringList{"en"});
        QCOMPARE(opened.urls.first().path(), QStringLiteral("/m/quotes/abc/pdf"));

        // The language is read when a link is opened, so a switch takes effect at the next preview
        // without reloading the page.
        LocaleController::instance().setCode(QStringLiteral("es"));
        s->flows()->preview(false);
        QVERIFY(acted.wait(5000));
        QCOMPARE(scripted.count("PUT", "/api/budgets/41"), 1); // nothing new to save
        QCOMPARE(QUrlQuery(opened.urls.last()).queryItemValue("lang"), QStringLiteral("es"));

        // From now on the server refuses the preview, while loading and saving still work.
        scripted.script.on("POST", "/api/budgets/41/preview", ScriptServer::reply(500, R"({"error":"Sin enlaces"})"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        s->flows()->preview(true);
        QVERIFY(acted.wait(5000));
        // The app's own sentence comes first and the reason starts on the next line.
        QVERIFY2(host.window.toastText().startsWith(u"Could not open the preview\n"), qPrintable(host.window.toastText()));
        // Still the two links opened before: a failed call must not open an old or empty address.
        QCOMPARE(opened.urls.size(), 2);
        // The flag has to drop after a failure as well, or the page would stay shut for further
        // actions.
        QVERIFY(!s->pageDraft().busy);
    }

    void postQuestion_data() {
        QTest::addColumn<int>("shares");
        QTest::addColumn<int>("expenses");
        QTest::addColumn<QString>("start");
        // The expected text runs on to the start of the next paragraph, so the break between the
        // two is checked as well.
        QTest::newRow("1 share, 0 expenses") << 1 << 0 << "This creates 1 income entry and no expenses. It cannot be edited afterwards.\n\nIf you issue";
        QTest::newRow("1 share, 1 expense") << 1 << 1 << "This creates 1 income entry and 1 expense.";
        // From two shares on the wording changes from income entries to instalments to collect.
        // With no costs, the sentence speaks of the quote itself instead of "0 expenses".
        QTest::newRow("2 shares, 0 expenses") << 2 << 0 << "This records the quote and 2 instalments to collect.";
        QTest::newRow("3 shares, 2 expenses") << 3 << 2 << "This records 2 expenses and 3 instalments to collect. The income enters the ledger when you register each instalment's payment.";
    }
    // The question before recording counts the shares and the filled costs lines.
    void postQuestion() {
        QFETCH(int, shares);
        QFETCH(int, expenses);
        QFETCH(QString, start);
        // The text is built from the two counts alone, so no page or server is needed; recording()
        // checks that the page passes the right counts.
        const QString question = BudgetStatusFlows::postQuestion(shares, expenses);
        QVERIFY2(question.startsWith(start), qPrintable(question));
        // The remark that no money is recorded belongs to quotes paid in instalments; with a
        // single share the income is entered at once.
        QCOMPARE(question.contains(u"No money is recorded"), shares >= 2);
    }

    void postedMessage_data() {
        // An empty optional stands for an answer without a receipt, which differs from a receipt
        // with empty text.
        QTest::addColumn<std::optional<QString>>("receipt");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<QString>("message");
        QTest::newRow("receipt") << std::optional<QString>("B001-42") << qint64(0) << "Recorded, receipt B001-42 issued";
        QTest::newRow("3 pending") << std::optional<QString>() << qint64(3) << "Recorded: 3 instalments to collect";
        QTest::newRow("neither") << std::optional<QString>() << qint64(0) << "Quote recorded in the ledger";
    }
    void postedMessage() {
        QFETCH(std::optional<QString>, receipt);
        QFETCH(qint64, pending);
        BudgetPosting posting;
        posting.receipt = receipt;
        posting.pending = pending;
        QTEST(BudgetStatusFlows::postedMessage(posting), "message");
    }

    // Recording an approved quote asks with its three shares and two costs, closes
    // with true and tells the page beneath; a refusal (a plan not adding up) shows in
    // the banner and the builder stays.
    void recording() {
        Scripted scripted;
        // Three shares of 25 make 75 percent, which is the sum the scripted refusal quotes.
        QJsonArray shares;
        for (int i = 0; i < 3; ++i)
            shares.append(QJsonObject{{"percent", 25}, {"note", "Cuota"}});
        // Two costs lines and one item: the question has to count 2 expenses and must not count
        // the item among them.
        const QJsonObject approved{{"status", "approved"},
                                   {"paymentInstalments", shares},
                                   {"items", QJsonArray{lineJson("Arreglo", "item", 10, 80), lineJson("Taxi", "expense", 5, 0),
                                                        lineJson("Flores", "expense", 20, 0)}}};
        scripted.script.on("GET", "/api/budgets/41", ScriptServer::reply(200, scriptedQuote(approved)));
        // The app asks and sends although the plan adds up to 75 percent: the refusal comes from
        // the server, and its text is what the banner must show.
        scripted.script.on("POST", "/api/budgets/41/post",
                           ScriptServer::reply(409, R"({"error":"The instalments add up to 75.00%: they must add up to 100% before it can be recorded.","code":"plan_not_100"})"));
        Host host(41);
        BudgetBuilderScreen *s = host.screen;
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("postQuote")), Qt::LeftButton);
        letLayoutsRun();
        QVERIFY2(dialogText(host.window).contains(u"This records 2 expenses and 3 instalments to collect."), qPrintable(dialogText(host.window)));
        QSignalSpy acted(s->flows(), &BudgetStatusFlows::actionFinished);
        // Created after the first click, so it records just what follows the confirmation, and the
        // one heavy tap is that of the refusal.
        HapticsRecorder haptics;
        QTest::mouseClick(host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        QVERIFY(acted.wait(5000));
        QVERIFY2(s->error() && s->error()->contains(u"75.00%"), qPrintable(s->error().value_or("none")));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("budgetError"))->isVisible());
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Heavy});
        QVERIFY(!host.closedWith);
        // After a refusal the quote stays approved, so recording can be tried again from the same
        // page, as happens next.
        QCOMPARE(s->pageDraft().status, QStringLiteral("approved"));

        // The second try is accepted. The pending count in this answer, and not the plan on the
        // page, is where the message takes its 3 from.
        scripted.script.on("POST", "/api/budgets/41/post",
                           ScriptServer::reply(200, scriptedQuote({{"status", "posted"}, {"onBooks", true}, {"pendingInstalments", 3}})));
        // Started directly this time, but the question still comes up and has to be confirmed
        // again.
        s->flows()->post();
        letLayoutsRun();
        QTest::mouseClick(host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        // The page closes when the answer has come, some time after the click, so the value is
        // tried until it is set.
        QTRY_COMPARE_WITH_TIMEOUT(host.closedWith, std::optional<bool>(true), 5000);
        QCOMPARE(host.window.toastText(), QStringLiteral("Recorded: 3 instalments to collect"));
    }

    // The assistant's draft replaces the lines and fills what it names; a service amount
    // without item lines becomes one line; its notes are shown. The button goes once a line is filled.
    void assistantDraft() {
        // The draft button depends on this switch, so it is on before the page is built.
        AppSession::session().setAiEnabled(true);
        Host host;
        BudgetBuilderScreen *s = host.screen;
        // A customer detail isn't a line, so the button stays available. The draft names no phone,
        // and this number must still be there afterwards.
        type(s, "customerPhone", "987654321");
        QVERIFY(s->flows()->canDraft());
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("budgetDraft"))->isVisibleTo(s));
        BudgetDraft d;
        // Sent with spaces around it, to show that the title is trimmed on its way into the field.
        d.name = QStringLiteral("  Catering Ana ");
        d.serviceLabel = QStringLiteral("Catering");
        // No draft line has the kind "item", so this amount would have nowhere to go. The page
        // makes an item line from the service: its name, price 250.00, quantity 1 and an empty
        // cost.
        d.serviceAmount = 250_money;
        d.customerName = QStringLiteral("Ana");
        // The costs line has quantity 0, which isn't a usable quantity and must show as 1. The
        // extra keeps its own 2. The lines also come in another order than the lists on the page.
        d.items = {BudgetDraftLine{QStringLiteral("Mozos"), QStringLiteral("expense"), 0_money, 0_money, 0},
                   BudgetDraftLine{QStringLiteral("Torta"), QStringLiteral("extra"), 12.5_money, 40_money, 2}};
        d.notes = QStringLiteral("80 personas a S/ 25.");
        s->applyDraft(d);
        letLayoutsRun();
        QVERIFY(s->isDirty());
        QCOMPARE(text(s, "budgetName"), QStringLiteral("Catering Ana"));
        QCOMPARE(text(s, "customerName"), QStringLiteral("Ana"));
        QCOMPARE(text(s, "customerPhone"), QStringLiteral("987654321"));
        QCOMPARE(text(s, "itemLabel0"), QStringLiteral("Catering"));
        QCOMPARE(text(s, "itemPrice0"), QStringLiteral("250.00"));
        QCOMPARE(text(s, "itemQty0"), QStringLiteral("1"));
        // The assistant gave a price and no cost for the service, so the cost stays empty rather
        // than showing 0.00.
        QCOMPARE(text(s, "itemCost0"), QString());
        QCOMPARE(text(s, "extraLabel0"), QStringLiteral("Torta"));
        QCOMPARE(text(s, "extraCost0"), QStringLiteral("12.50"));
        QCOMPARE(text(s, "extraQty0"), QStringLiteral("2"));
        QCOMPARE(text(s, "expenseLabel0"), QStringLiteral("Mozos"));
        QCOMPARE(text(s, "expenseQty0"), QStringLiteral("1"));
        QCOMPARE(host.window.toastText(), QStringLiteral("The assistant assumed: 80 personas a S/ 25."));
        // Both the rule and the button are checked: with lines filled, another draft would replace
        // the user's work.
        QVERIFY(!s->flows()->canDraft());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("budgetDraft"))->isVisibleTo(s));
        // The session is shared by the cases, so the switch is put back for those that follow.
        AppSession::session().setAiEnabled(false);
    }

    // ---- Share sheet --------------------------------------------------------------------

    void whatsAppNumber_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("digits");
        // Plus sign, brackets, spaces and hyphen all go, while the country code stays as part of
        // the number.
        QTest::newRow("symbols") << "+51 (987) 654-321" << "51987654321";
        QTest::newRow("letters only") << "no tiene" << "";
        QTest::newRow("none") << "" << "";
    }
    // Only the digits of the phone make the number; none at all counts as missing.
    void whatsAppNumber() {
        QFETCH(QString, phone);
        QFETCH(QString, digits);
        UrlCatcher opened;
        Budget b;
        b.name = QStringLiteral("Boda");
        b.customerPhone = phone;
        QCOMPARE(BudgetShareSheet::whatsAppNumber(b), digits);
        Gallery::Window window(Gallery::kPhone);
        auto *base = new QWidget;
        window.show(base);
        // Empty as long as the sheet is open, so the test can tell "still showing" from "closed
        // with false".
        std::optional<bool> answered;
        BudgetShareSheet::show(AppSession::api(), base, b, QStringLiteral("https://tarvik.example/m/quotes/t1"), base,
                               [&answered](bool ran) { answered = ran; });
        letLayoutsRun();
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("budgetShareWhatsApp")), Qt::LeftButton);
        letLayoutsRun();
        if (digits.isEmpty()) {
            // Without a number the sheet stays open for another way of sharing, and the message
            // says what is needed.
            QVERIFY(!answered);
            QVERIFY(opened.urls.isEmpty());
            QCOMPARE(window.toastText(), QStringLiteral("Add a WhatsApp number first"));
            // Closing the sheet by hand reports false: nothing was shared.
            window.navigator()->pop(false);
            letLayoutsRun();
            QCOMPARE(answered, std::optional<bool>(false));
            return;
        }
        QCOMPARE(answered, std::optional<bool>(true));
        QCOMPARE(opened.urls.size(), 1);
        // The whole message is one parameter, so its comma, colon, line break and slashes have to
        // be encoded: %2C, %3A, %0A and %2F. With no customer name the greeting is "Hello"
        // followed directly by the comma.
        QCOMPARE(opened.urls.first().toString(QUrl::FullyEncoded),
                 "https://wa.me/" + digits + "?text=Hello%2C%20here%20is%20your%20quote%3A%0Ahttps%3A%2F%2Ftarvik.example%2Fm%2Fquotes%2Ft1");
    }

    // The e-mail link writes spaces as %20; a customer name opens the greeting; a blank
    // address is missing while its subtitle shows what is stored.
    void mailLink() {
        UrlCatcher opened;
        Budget b;
        // The ampersand is here on purpose: left as it is, it would end the subject and start a
        // new parameter, so it has to travel as %26.
        b.name = QStringLiteral("Boda & fiesta");
        b.customerName = QStringLiteral(" Ana ");
        b.customerEmail = QStringLiteral(" ana@example.com ");
        const QString link = QStringLiteral("https://tarvik.example/m/quotes/t1");
        QCOMPARE(BudgetShareSheet::message(b, link), QStringLiteral("Hello Ana, here is your quote:\n") + link);
        const QString mail = QString::fromLatin1(BudgetShareSheet::mailLink(b, link).toEncoded());
        QVERIFY2(mail.startsWith(QStringLiteral("mailto:ana@example.com?subject=Quote%20%E2%80%94%20Boda%20%26%20fiesta&body=Hello%20Ana%2C%20here")),
                 qPrintable(mail));
        // Mail programs show a plus sign in a mailto link as a plus and not as a space, so none
        // may appear in place of %20.
        QVERIFY(!mail.contains(u'+'));

        Gallery::Window window(Gallery::kPhone);
        auto *base = new QWidget;
        window.show(base);
        // Spaces alone aren't an address, so the row is marked as unavailable in the sheet opened
        // next.
        b.customerEmail = QStringLiteral("   ");
        BudgetShareSheet::show(AppSession::api(), base, b, link, base);
        letLayoutsRun();
        auto *row = window.navigator()->findChild<ListRow *>(QStringLiteral("budgetShareEmail"));
        QVERIFY(row->property("unavailable").toBool());
        // The unavailable row can still be clicked. That is how the user learns what is needed
        // instead of meeting a dead row.
        QTest::mouseClick(row, Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(window.toastText(), QStringLiteral("Add an email address first"));
        QVERIFY(opened.urls.isEmpty());
        // The sheet is still there after the refusal, as with a phone that has no digits.
        QVERIFY(window.navigator()->findChild<BudgetShareSheet *>());
    }

    void pdfName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // A run of characters that are neither letters nor digits becomes one hyphen: the spaces
        // and dot after "Quote" make one, and so do the comma and space before the year.
        QTest::newRow("dated") << "Quote · Mar 5, 2025" << "Quote-Mar-5-2025.pdf";
        // With no letter or digit the whole name is one such run, which leaves a single hyphen, so
        // the file name isn't empty before ".pdf".
        QTest::newRow("symbols only") << "¡¿ · !" << "-.pdf";
        // An accented letter is turned into its plain form and not treated as a symbol, so "í"
        // gives "i" and no hyphen.
        QTest::newRow("accents fold") << "Boda Díaz" << "Boda-Diaz.pdf";
        QTest::newRow("a quote name") << "Instalación cafeteras" << "Instalacion-cafeteras.pdf";
    }
    void pdfName() {
        QFETCH(QString, name);
        QTEST(BudgetShareSheet::pdfName(name), "file");
    }

    // Copying closes with true and says so; the PDF is handed to the share sheet as a
    // copy under the quote's name, with the message.
    void copyAndPdf() {
        QJsonObject body = quoteJson(QStringLiteral("Quote · Mar 5, 2025"), {lineJson("Arreglo", "item", 10, 80)});
        // The PDF is fetched from the server later on, so the quote has to exist there; a made-up
        // Budget as in the tests above wouldn't do.
        const qint64 id = call("POST", "/api/budgets", body).json.value("id").toInteger();
        Budget b = stored(id);
        Gallery::Window window(Gallery::kPhone);
        auto *base = new QWidget;
        window.show(base);
        std::optional<bool> answered;
        BudgetShareSheet::show(AppSession::api(), base, b, QStringLiteral("https://tarvik.example/m/quotes/t1"), base,
                               [&answered](bool ran) { answered = ran; });
        letLayoutsRun();
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("budgetShareCopy")), Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(answered, std::optional<bool>(true));
        // The clipboard gets the same message that the other ways of sharing use, link included.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello, here is your quote:\nhttps://tarvik.example/m/quotes/t1"));
        QCOMPARE(window.toastText(), QStringLiteral("Quote copied"));

        // Emptied before the second sheet, or the true left by the first one would satisfy the
        // check below.
        answered.reset();
        BudgetShareSheet::show(AppSession::api(), base, b, QStringLiteral("https://tarvik.example/m/quotes/t1"), base,
                               [&answered](bool ran) { answered = ran; });
        letLayoutsRun();
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("budgetSharePdf")), Qt::LeftButton);
        // True is reported with the click itself, before the file has come; the share sheet for
        // the file appears later and is waited for.
        QCOMPARE(answered, std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(window.navigator()->findChild<ShareSheet *>(), 5000);
        // The file has the quote's name after the rule in pdfName(), and not the server's name for
        // it.
        QCOMPARE(labelText(window.navigator(), "shareFileName"), QStringLiteral("Quote-Mar-5-2025.pdf"));
        QVERIFY(labelText(window.navigator(), "shareFileName").size() > 0);
    }

    // On the wire: one request with an empty query at opening; an older answer
    // arriving after a newer query went out never shown; a refresh asking the
    // same query again while the rows stay on view.
    void pickerRequests() {
        Scripted scripted;
        // The handler runs on the server's threads while the test reads and sets the counter on
        // its own, so it has to be atomic.
        std::atomic<int> calls{0};
        // The opening query answers after the typed one; the refresh (fourth call) once the test has seen the rows kept.
        const auto opening = scripted.script.hold();
        const auto refresh = scripted.script.hold();
        scripted.script.on("GET", "/api/budget-templates",
                           [&calls, opening, refresh](const httplib::Request &req, httplib::Response &res) {
                               // The number of this request decides whether it is held back, and
                               // it becomes part of the label, so a result shows which request it
                               // came from.
                               const int n = ++calls;
                               const std::string q = req.has_param("q") ? req.get_param_value("q") : std::string();
                               if (n == 1)
                                   opening->wait();
                               if (n == 4)
                                   refresh->wait();
                               const std::string label = q.empty() ? "Viejo" : "Nuevo " + std::to_string(n);
                               res.set_content(R"({"items":[{"label":")" + label + R"(","amount":5}]})",
                                               "application/json");
                           });
        Host host;
        host.screen->pickService();
        auto *sheet = qobject_cast<ServicePickerSheet *>(host.window.navigator()->topRoute());
        QVERIFY(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(scripted.count("GET", "/api/budget-templates"), 1, 5000);
        // An empty query is sent by leaving "q" out, not as an empty parameter.
        QVERIFY(!scripted.script.last().params.count("q"));
        QVERIFY(sheet->isLoading());

        // With no pause the search goes out as soon as the event loop runs. The test expects a
        // single request for the two keys, which is the second one counted.
        sheet->setDebounceMs(0);
        QTest::keyClicks(sheet->searchEdit(), QStringLiteral("ab"));
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 2000);
        // Released after the newer rows are on view, so the old answer arrives last. If it were
        // used, the label would turn into "Viejo".
        opening->release();
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000); // the opening answer has come and gone
        QCOMPARE(sheet->results().size(), 1);
        QCOMPARE(sheet->results().first().label, QStringLiteral("Nuevo 2"));

        // Nothing new typed: the same query is not sent again ...
        sheet->search(QStringLiteral("ab"));
        QCOMPARE(calls.load(), 2);
        // The handler adds one before it compares, so with 3 set here the next request is number
        // 4, the one that waits at the second gate.
        calls = 3;
        // ... but a refresh asks it again, with the rows kept meanwhile.
        QSignalSpy searched(sheet, &TemplatePickerSheet::searched);
        // F5 in the search field asks for a refresh, which skips the rule that an unchanged query
        // isn't sent again.
        QTest::keyClick(sheet->searchEdit(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 4, 2000);
        QCOMPARE(scripted.script.last().param("q"), QStringLiteral("ab"));
        // A refresh doesn't count as loading, so the rows aren't swapped for a waiting display;
        // the next line checks that the first one still shows.
        QVERIFY(!sheet->isLoading());
        QVERIFY(sheet->findChild<ListRow *>(QStringLiteral("template_0"))->isVisible());
        refresh->release();
        QVERIFY(searched.wait(3000));
        // The number in the label proves that the rows now come from the refresh and not from the
        // earlier answer.
        QCOMPARE(sheet->results().first().label, QStringLiteral("Nuevo 4"));
    }

    // A new quote is dated the book's day, as the server dates its copies.
    void newQuoteTakesTheBooksDay() {
        // At 03:30 UTC on 11 March it is still the evening of the 10th where clocks are five hours
        // behind. The expected date is the 10th, so the UTC day would fail here.
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(3, 30), Qt::UTC));
        Host host;
        QCOMPARE(host.screen->pageDraft().date, QDate(2026, 3, 10));
    }

    // The builder at the keyboard: "Add item" hands it to the new line's concept, the customer picker opens on its
    // search, and "Save for reuse" leaves the page where it was with the keyboard on the plan, not on the name.
    void builderKeepsTheKeyboard() {
        freshBook(QStringLiteral("Teclado del presupuesto"));
        Gallery::Window window(QSize(1200, 800));
        window.show(new QWidget);
        // Built by hand and not through Host, because the spy on the payment panel has to be in
        // place before the page is pushed and its saved rules start to arrive.
        auto *builder = new BudgetBuilderScreen(api(), api().session(), std::nullopt, QStringLiteral("service"));
        BudgetPaymentPanel *panel = builder->paymentPanel();
        QSignalSpy rules(panel, &BudgetPaymentPanel::savedTermsLoaded);
        window.navigator()->push(builder);
        // Waiting for the saved rules first keeps their arrival from moving the layout or the
        // focus in the middle of the checks below.
        QVERIFY(rules.wait(10000));
        letLayoutsRun();

        QTest::mouseClick(visibleChild<QAbstractButton>(builder, QStringLiteral("addItem")), Qt::LeftButton);
        letLayoutsRun();
        QLineEdit *conceptEdit = edit(builder, QStringLiteral("itemLabel1"));
        QVERIFY(conceptEdit);
        QCOMPARE(QApplication::focusWidget(), conceptEdit);
        // Having the focus isn't enough: part of the field must really be on screen, so a line
        // added below the edge has to be scrolled to.
        QVERIFY(!conceptEdit->visibleRegion().isEmpty());

        // Typed through, the line shows its margin; the ring of its history button is whole and clear of that text.
        QTest::keyClicks(conceptEdit, QStringLiteral("Sillas"));
        // Tab moves on to the cost and then to the price, and the keys go to whatever has the
        // focus, so the order of the fields is tested too. The margin is 15 − 10 = 5.00.
        QTest::keyClick(conceptEdit, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15"));
        auto *reuse = visibleChild<QAbstractButton>(builder, QStringLiteral("itemReuse1"));
        // The reason matters: the ring is for focus reached by keyboard, so the button is focused
        // as Tab would do it.
        reuse->setFocus(Qt::TabFocusReason);
        letLayoutsRun();
        FocusRing *ring = FocusRing::current();
        QVERIFY(ring);
        QCOMPARE(ring->target(), reuse);
        auto *margin = reuse->parentWidget()->findChild<TextLabel *>();
        QVERIFY(margin->text().contains(QStringLiteral("5.00")));
        // The ring is drawn inside a parent widget, which cuts off what lies outside it, so its
        // whole rectangle has to fit in there.
        QVERIFY2(ring->parentWidget()->rect().contains(ring->geometry()), "the ring is cut by the line's footer");
        // The ring is widened to the left by a small step before the test, so it must keep that
        // much distance from the text and not merely miss it.
        QVERIFY2(!ring->geometry().adjusted(-Metrics::kSpace4, 0, 0, 0).intersects(margin->geometry()),
                 "the ring sits on the margin text");

        QTest::mouseClick(visibleChild<QAbstractButton>(builder, QStringLiteral("pickCustomer")), Qt::LeftButton);
        letLayoutsRun();
        QWidget *picker = window.navigator()->topRoute();
        QCOMPARE(picker->objectName(), QStringLiteral("customerPickerSheet"));
        // The user can type a name at once, without a click into the search field first.
        QCOMPARE(QApplication::focusWidget(), picker->findChild<SearchSortBar *>(QStringLiteral("pickerSearch"))->edit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(window.navigator()->topRoute(), builder);

        // The ready-made plan gives the custom one its shares to start from, so there is something
        // to store as a rule.
        clickChip(panel, QStringLiteral("planFiftyFifty"));
        clickChip(panel, QStringLiteral("planCustom"));
        auto *saveRule = visibleChild<QAbstractButton>(panel, QStringLiteral("planSaveRule"));
        QScrollBar *bar = builder->scrollArea()->verticalScrollBar();
        builder->scrollArea()->ensureWidgetVisible(saveRule);
        const int at = bar->value();
        // The page must be scrolled down at this point; at position 0 a jump to the top would go
        // unnoticed by the last check.
        QVERIFY(at > 0);
        // Focused as by Tab and pressed with Space, so the whole way to the naming dialog works
        // without the mouse.
        saveRule->setFocus(Qt::TabFocusReason);
        QTest::keyClick(saveRule, Qt::Key_Space);
        QCOMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("ruleName"));
        letLayoutsRun();
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ruleNameInput"));
        // Set up before Enter, because the save may end at any time after the dialog closes.
        QSignalSpy ended(panel, &BudgetPaymentPanel::ruleSaveEnded);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mitades"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog closes first and the rule is stored after that, so the two are waited for one
        // after the other.
        QTRY_COMPARE(window.navigator()->topRoute(), builder);
        QVERIFY(ended.wait(10000));
        QVERIFY(ended.last()[0].toBool());
        letLayoutsRun();
        // The button that had the focus may be gone once the rule is stored, so the focus moves to
        // the pill of the new rule, the nearest thing to it.
        QCOMPARE(QApplication::focusWidget(), visibleChild<Pill>(panel, QStringLiteral("planSaved_0")));
        // A small shift is allowed, the button's height and a gap, as the panel changes size when
        // the rule is stored. A jump to the top of the page would be far larger.
        QVERIFY2(qAbs(bar->value() - at) <= saveRule->height() + Metrics::kSpace16,
                 qPrintable(QStringLiteral("%1 -> %2").arg(at).arg(bar->value())));
    }
};

// Writes the main function, with the application object that widgets need. The include after it is
// required because the class has Q_OBJECT and is declared in a source file and not in a header.
QTEST_MAIN(QuotesBuilderTest)
#include "tst_quotes_builder.moc"
