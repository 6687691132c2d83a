/*
 * Runs the debt routes from creation to deletion and checks amounts, due days, the cash ledger and
 * the payer's standing against figures worked out by hand. A DebtBook pairs one signed-up account
 * with the server it lives on and wraps the calls, so a test reads as create, pay, then look at
 * the page, the entries or the summary. Time is the server's own clock, moved on by advanceClock,
 * and days are reckoned from it in the book's zone. Nearly all tests start a fresh server, so
 * clock moves and ids stay inside them; the assistant's rows share one.
 */
#include "support/money_literal.h"
#include "support/old_schema.h"
#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/debts.h"
#include "models/ledger.h"
#include "models/sales.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

#include <numeric>

using standin::ServerContext;

namespace {

using Answer = ServerFixture::Answer;
using Account = ServerFixture::Account;

// Serves as a receipt and is compared byte for byte when it is fetched; padded with 5000 more
// bytes it is also the upload that passes the size cap.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944"
                                            "4154789c6360000002000001e221bc330000000049454e44ae426082");

// The tail brings its own slash: debtPath(7, "/extend") gives /api/debts/7/extend, and without a
// tail the path names the debt itself.
QString debtPath(qint64 id, const char *tail = "") {
    return QStringLiteral("/api/debts/%1%2").arg(id).arg(QLatin1String(tail));
}

QString dayText(const QDate &d) { return d.toString(Qt::ISODate); }

// One account and its soles book, with the calls the tests repeat.
struct DebtBook {
    // A reference, so the fixture has to outlive each DebtBook made on it.
    ServerFixture &f;
    Account a;

    // Signs up a new account each time, which is how two DebtBooks on one fixture become strangers
    // to each other.
    explicit DebtBook(ServerFixture &fixture) : f(fixture), a(fixture.signUp(QStringLiteral("Bodega"))) {}

    // As long as the app waits for that call: the assistant's drafts pass kAssistantTimeout.
    Answer call(const QByteArray &method, const QString &p, const QJsonObject &body = {},
                std::chrono::milliseconds timeout = kNormalTimeout) const {
        return f.call(method, p, body, a.token, a.bookId, {}, timeout);
    }
    // The same under a client key, as the app sends an act it may send again.
    Answer callOnce(const QByteArray &key, const QString &p, const QJsonObject &body) const {
        // Takes the same arguments apart from the key, so a test repeats an act by making the very
        // same call again.
        return f.call("POST", p, body, a.token, a.bookId, {{"Idempotency-Key", key}});
    }
    // The book's wall clock and day, by the stand-in's clock.
    QDateTime now() const { return f.server().context()->now().toTimeZone(QTimeZone("America/Lima")); }
    // Follows the server's clock: after advanceClock this day has moved too, so a test that needs
    // the earlier day must keep it in a variable first.
    QDate today() const { return now().date(); }
    // A new debt as the app's form sends it; answers the created debt.
    Debt create(QJsonObject body) const {
        // Each default goes in only where the test left the key out, so a test can override any of
        // them. The body is taken by value, which keeps the caller's object unchanged.
        if (!body.contains("direction"))
            body.insert("direction", "receivable");
        if (!body.contains("partyName"))
            body.insert("partyName", "Nilda");
        // The book's own today, because a debt issued in the future is refused.
        if (!body.contains("issuedAt"))
            body.insert("issuedAt", dayText(today()));
        if (!body.contains("currency"))
            body.insert("currency", "PEN");
        // No till money unless asked for, so a debt made with the defaults adds nothing to the
        // ledger or to its own movements.
        if (!body.contains("withCash"))
            body.insert("withCash", false);
        const Answer answer = call("POST", "/api/debts", body);
        // The record is returned whatever the status was; the warning puts the server's reason
        // next to the comparison that then fails. Tests of refused debts use call instead.
        if (answer.status != 201)
            qWarning("create answered %d: %s", answer.status, answer.body.constData());
        return read<Debt>(answer.body);
    }
    // Returns the debt as the payment left it, so the new balance can be checked without another
    // read. The status is dropped, so refusals are tested with call.
    Debt pay(qint64 id, double amount) const {
        return read<Debt>(call("POST", debtPath(id, "/payments"), {{"amount", amount}}).body);
    }
    DebtPage page() const { return read<DebtPage>(call("GET", "/api/debts").body); }
    // Left as raw JSON: the tests pick single figures out of it and hold them against the debts
    // page.
    QJsonObject summary() const { return call("GET", "/api/transactions/summary").json; }
    // The book's whole cash ledger. Its size shows whether an act moved money once, twice or not
    // at all.
    QList<Transaction> entries() const {
        const JsonDocument doc = JsonDocument::parse(call("GET", "/api/transactions").body);
        return JsonReader(doc.root()).list<Transaction>("items");
    }
    qint64 customer(const QString &name, const QString &phone = {}) const {
        QJsonObject body{{"name", name}};
        // Sends the key only when there is a phone, so a contact without one is created with no
        // phone field at all.
        if (!phone.isEmpty())
            body.insert("phone", phone);
        return call("POST", "/api/customers", body).json.value("id").toInteger();
    }
    PayerStanding standing(qint64 customerId) const {
        return read<PayerStanding>(call("GET", QStringLiteral("/api/customers/%1/standing").arg(customerId)).body);
    }
};

// Gives the amounts as doubles in plan order, so a sum of them needs rounding to whole cents
// before it is compared.
QList<double> amountsOf(const Debt &d) {
    QList<double> out;
    for (const DebtInstalment &i : d.instalments)
        out << i.amount.units();
    return out;
}

// Takes the day as the server wrote it, in the time's own zone. Converting to another zone first
// could shift a time near midnight to the neighbouring day.
QDate dueDay(const QDateTime &t) { return t.date(); }

// A payment with its receipt as a form, written out with the boundary given.
QByteArray paymentForm(const QByteArray &boundary, const QByteArray &amount) {
    // Builds the multipart body by hand so that the boundary can change while the fields stay the
    // same. Lines end in CR LF, an empty line parts headers from content, and the closing boundary
    // has two more dashes. The boundary must not occur in the content.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"amount\"\r\n\r\n" + amount + "\r\n--" +
           boundary +
           "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"recibo.png\"\r\n"
           "Content-Type: image/png\r\n\r\n" +
           kPng + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// A new test has to be declared among these private slots for Qt Test to run it; a slot ending in
// _data only supplies the rows of its namesake.
class ServerDebtsTest : public QObject {
    Q_OBJECT

private slots:
    void instalmentsAddUpToTheTotal_data();
    void instalmentsAddUpToTheTotal();
    void dueDatesStepFromTheFirst_data();
    void dueDatesStepFromTheFirst();
    void badDebtsAreRefused_data();
    void badDebtsAreRefused();
    void tillMoneyIsTheFirstMovement();
    void lateFeesGrowWithTheClock();
    void paymentsStopAtWhatIsOwed();
    void repeatsUnderOneKeyAreRecordedOnce();
    void keyWithAnotherRequestRecordsNothing();
    void receiptIsKeptForMembersOnly();
    void moreTime();
    void settleReopenWriteOffDelete();
    void deletedIdsAreNeverGivenAgain();
    void anotherBooksIdsAreRefused();
    void standingRatesThePayer();
    void totalsAgreeWithTheSummary();
    void assistantReadsTheSentence_data();
    void assistantReadsTheSentence();
    void demoDebtsComeThroughTheRoutes();
};

// "each" is the first instalment and "last" the final one, which takes up whatever the cut to
// whole cents left over.
void ServerDebtsTest::instalmentsAddUpToTheTotal_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("each");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("total");
    // The rate counts once per instalment: 1000 × 5 % × 4 is 200 of interest, and 1200 / 4 is 300.
    QTest::newRow("1000 at 5 % in 4") << 1000.0 << 5.0 << 4 << 300.0 << 300.0 << 1200.0;
    // 100 / 3 is cut to 33.33, and the last is 100 - 2 × 33.33 = 33.34.
    QTest::newRow("100 at 0 % in 3") << 100.0 << 0.0 << 3 << 33.33 << 33.34 << 100.0;
    // On cents, not on a binary double: 75.60 / 4 is 18.90, not 18.89.
    QTest::newRow("70 at 2 % in 4") << 70.0 << 2.0 << 4 << 18.9 << 18.9 << 75.6;
    // 100.01 / 7 is 14.287 and is cut to 14.28, not rounded up; six of those make 85.68, which
    // leaves 14.33.
    QTest::newRow("odd cents in 7") << 100.01 << 0.0 << 7 << 14.28 << 14.33 << 100.01;
    // 1 % of 50 cents three times is 1.5 cents: rounded once, half away from zero.
    QTest::newRow("interest rounded once") << 0.5 << 1.0 << 3 << 0.17 << 0.18 << 0.52;
    // The longest plan allowed, where the remainder grows most: 1000 × 0.25 % × 120 is 300, 1300 /
    // 120 is cut to 10.83, and 119 of those leave 11.23.
    QTest::newRow("120 instalments") << 1000.0 << 0.25 << 120 << 10.83 << 11.23 << 1300.0;
}

// The plan's instalments are whole cents, the last takes the remainder, and
// they add up to the total due.
void ServerDebtsTest::instalmentsAddUpToTheTotal() {
    QFETCH(double, amount);
    QFETCH(double, rate);
    QFETCH(int, count);
    ServerFixture f;
    const DebtBook b(f);
    const Debt d = b.create(
        {{"amount", amount}, {"instalments", count}, {"frequency", "monthly"}, {"interestRate", rate}, {"lateFeeRate", 0}});
    // Has to come first: it leaves the test on a wrong count, before first(), last() and the loop
    // reach for instalments that may not be there.
    QCOMPARE(d.instalments.size(), count);
    QTEST(d.totalDue, "total");
    QTEST(d.instalments.first().amount, "each");
    QTEST(d.instalments.last().amount, "last");
    const QList<double> amounts = amountsOf(d);
    // Adding doubles can miss the exact sum by a tiny amount, so the total is rounded to whole
    // cents and compared as an integer.
    QCOMPARE(qRound64(std::accumulate(amounts.begin(), amounts.end(), 0.0) * 100), d.totalDue.hundredths());
    // Nothing is paid or late yet, so what is owed equals the total with interest.
    QCOMPARE(d.outstanding, d.totalDue);
    // Positions count from 1 while the list counts from 0.
    for (int i = 0; i < count; ++i)
        QCOMPARE(d.instalments[i].position, i + 1);
}

void ServerDebtsTest::dueDatesStepFromTheFirst_data() {
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("dues");
    // Each day is counted from the first one and not from the one before: February shortens the
    // 31st to the 28th, yet March is back on the 31st.
    QTest::newRow("monthly from the 31st") << "monthly"
                                           << "2030-01-31" << QStringList{"2030-01-31", "2030-02-28", "2030-03-31"};
    // Steps over the end of the year: 27 December and seven days is 3 January.
    QTest::newRow("weekly") << "weekly"
                            << "2030-12-27" << QStringList{"2030-12-27", "2031-01-03", "2031-01-10"};
    // 2030 is no leap year, so 28 February is followed by 1 March.
    QTest::newRow("daily") << "daily"
                           << "2030-02-27" << QStringList{"2030-02-27", "2030-02-28", "2030-03-01"};
    // Without a first day, one period after the issue day.
    QTest::newRow("no first day") << "weekly"
                                  << "" << QStringList{"+7", "+14", "+21"};
}

void ServerDebtsTest::dueDatesStepFromTheFirst() {
    QFETCH(QString, frequency);
    QFETCH(QString, first);
    QFETCH(QStringList, dues);
    ServerFixture f;
    const DebtBook b(f);
    QJsonObject body{
        {"amount", 90}, {"instalments", 3}, {"frequency", frequency}, {"interestRate", 0}, {"lateFeeRate", 0}};
    // The key is left out, not sent empty, so the server has to choose the first day itself.
    if (!first.isEmpty())
        body.insert("firstDueAt", first);
    const Debt d = b.create(body);
    for (int i = 0; i < 3; ++i) {
        // A leading "+" means days after the book's today: "+14" becomes today and 14 days. Rows
        // need this form because the book and its clock exist only once the test runs.
        const QString want = dues[i].startsWith('+') ? dayText(b.today().addDays(dues[i].mid(1).toInt())) : dues[i];
        QCOMPARE(dayText(dueDay(d.instalments[i].dueAt)), want);
    }
}

// Each row is a change laid over an otherwise good debt, so the key in detail can come only from
// that change.
void ServerDebtsTest::badDebtsAreRefused_data() {
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    QTest::newRow("blank name") << QJsonObject{{"partyName", "   "}} << 400 << "partyName";
    QTest::newRow("amount 0") << QJsonObject{{"amount", 0}} << 400 << "amount";
    QTest::newRow("negative amount") << QJsonObject{{"amount", -5}} << 400 << "amount";
    QTest::newRow("unknown direction") << QJsonObject{{"direction", "lent"}} << 400 << "direction";
    // A plan has from 2 to 120 instalments; this row and the next lie one step outside each end.
    QTest::newRow("one instalment") << QJsonObject{{"instalments", 1}} << 400 << "instalments";
    QTest::newRow("121 instalments") << QJsonObject{{"instalments", 121}} << 400 << "instalments";
    QTest::newRow("yearly") << QJsonObject{{"instalments", 3}, {"frequency", "yearly"}} << 400 << "frequency";
    QTest::newRow("negative interest") << QJsonObject{{"instalments", 3}, {"interestRate", -1}} << 400 << "interestRate";
    QTest::newRow("negative late fee") << QJsonObject{{"instalments", 3}, {"lateFeeRate", -0.5}} << 400 << "lateFeeRate";
    QTest::newRow("lower-case currency") << QJsonObject{{"currency", "usd"}} << 400 << "currency";
    // Well formed, unlike "usd", but the exchange table has no rate for it, so it could not be
    // added to totals in soles.
    QTest::newRow("currency without a rate") << QJsonObject{{"currency", "XYZ"}} << 400 << "currency";
    // "+7" is turned into a real day, a week from the book's today, when the test runs.
    QTest::newRow("starts next week") << QJsonObject{{"issuedAt", "+7"}} << 400 << "issuedAt";
    QTest::newRow("malformed due day") << QJsonObject{{"dueAt", "soon"}} << 400 << "dueAt";
    // An id must be a JSON number; digits inside a text are not converted.
    QTest::newRow("contact id as text") << QJsonObject{{"partyId", "12"}} << 400 << "partyId";
}

// Bad input gets a clear error, in the caller's language, and records nothing.
void ServerDebtsTest::badDebtsAreRefused() {
    QFETCH(QJsonObject, change);
    ServerFixture f;
    const DebtBook b(f);
    // Asks for till money, so a debt recorded in spite of the error would also leave a ledger
    // entry for the last check to find.
    QJsonObject body{{"direction", "receivable"},      {"partyName", "Nilda"}, {"amount", 100},
                     {"issuedAt", dayText(b.today())}, {"currency", "PEN"},    {"withCash", true}};
    for (auto it = change.begin(); it != change.end(); ++it)
        body.insert(it.key(), it.value() == QJsonValue("+7") ? QJsonValue(dayText(b.today().addDays(7))) : it.value());
    // Adds a valid frequency to the rows that only set a number of instalments, so the plan is
    // wrong in one place; the "yearly" row keeps its own bad one.
    if (body.contains("instalments") && !body.contains("frequency"))
        body.insert("frequency", "monthly");
    // Uses call and not create, which would add defaults and warn about the refusal that is wanted
    // here.
    const Answer answer = b.call("POST", "/api/debts", body);
    QTEST(answer.status, "status");
    QTEST(answer.json.value("detail").toString(), "detail");
    QVERIFY(!answer.json.value("message").toString().isEmpty());
    QCOMPARE(b.page().items.size(), 0);
    QCOMPARE(b.entries().size(), 0);
}

// Money lent from the till leaves it as one entry of origin "debt", kept as
// the debt's first movement; money borrowed comes in.
void ServerDebtsTest::tillMoneyIsTheFirstMovement() {
    ServerFixture f;
    const DebtBook b(f);
    const Debt lent = b.create({{"amount", 250}, {"withCash", true}, {"description", "Para su negocio"}});
    QCOMPARE(lent.payments.size(), 1);
    // The direction is seen from the till: lending is an expense, borrowing is income.
    QCOMPARE(lent.payments[0].type, TxnType::Expense);
    QCOMPARE(lent.payments[0].amount, 250.0_money);
    // The money handed over is listed among the payments but pays nothing back: paid stays 0 and
    // the whole 250 is owed.
    QCOMPARE(lent.paid, 0.0_money);
    QCOMPARE(lent.outstanding, 250.0_money);
    QVERIFY(lent.instalments.isEmpty());
    const Debt borrowed = b.create({{"direction", "payable"}, {"partyName", "Juan"}, {"amount", 80}, {"withCash", true}});
    QCOMPARE(borrowed.payments[0].type, TxnType::Income);
    // Made without till money, so it has no movement and adds no entry: the ledger below holds two
    // entries for three debts.
    const Debt plain = b.create({{"amount", 10}});
    QVERIFY(plain.payments.isEmpty());

    const QList<Transaction> entries = b.entries();
    QCOMPARE(entries.size(), 2);
    for (const Transaction &t : entries) {
        QCOMPARE(t.origin->kind, QStringLiteral("debt"));
        // An entry points back to its debt by id, which lets the loop tell the lent 250 from the
        // borrowed 80 without relying on the order of the entries.
        QVERIFY(t.origin->id == lent.id || t.origin->id == borrowed.id);
        QCOMPARE(t.type, t.origin->id == lent.id ? TxnType::Expense : TxnType::Income);
    }
    const QJsonObject summary = b.summary();
    QCOMPARE(summary.value("expense").toDouble(), 250.0);
    QCOMPARE(summary.value("income").toDouble(), 80.0);
}

// Late fees are worked out when read: rate × what the instalment still owes ×
// days late; a payment keeps what was charged and pays it before the
// instalment, so paying an instalment's outstanding clears it exactly.
void ServerDebtsTest::lateFeesGrowWithTheClock() {
    ServerFixture f;
    const DebtBook b(f);
    // Two instalments of 500 without interest, the first due today. The clock moves 15 days in
    // all, less than a month, so the second never falls due and charges no fee.
    const Debt d = b.create({{"amount", 1000},
                             {"instalments", 2},
                             {"frequency", "monthly"},
                             {"interestRate", 0},
                             {"lateFeeRate", 1},
                             {"firstDueAt", dayText(b.today())}});
    QCOMPARE(d.lateFees, 0.0_money);
    // The due day itself is not late; the first fee comes the day after.
    QVERIFY(!d.overdue(b.now()));

    f.server().advanceClock(3 * 24 * 3600);
    Debt late = b.page().items[0];
    QCOMPARE(late.instalments[0].daysLate, 3);
    QCOMPARE(late.instalments[0].lateFee, 15.0_money); // 1 % × 500 × 3
    QCOMPARE(late.instalments[0].outstanding, 515.0_money);
    QCOMPARE(late.lateFees, 15.0_money);
    // 515 on the first instalment and the untouched 500 of the second.
    QCOMPARE(late.outstanding, 1015.0_money);
    QVERIFY(late.overdue(b.now()));
    QCOMPARE(b.summary().value("owedToUs").toDouble(), 1015.0);

    // 215 pays the fee and 200 of the instalment; 300 is left to run at 1 % a day.
    late = b.pay(d.id, 215);
    QCOMPARE(late.instalments[0].outstanding, 300.0_money);
    // paid counts all that was put towards the instalment, 200 of it and the fee of 15;
    // lateFeePaid tells the two apart.
    QCOMPARE(late.instalments[0].paid, 215.0_money);
    QCOMPARE(late.instalments[0].lateFeePaid, 15.0_money); // what went to the fee, apart
    QCOMPARE(late.instalments[1].lateFeePaid, 0.0_money);
    f.server().advanceClock(2 * 24 * 3600);
    late = b.page().items[0];
    QCOMPARE(late.instalments[0].lateFee, 21.0_money); // 15 kept + 1 % × 300 × 2
    QCOMPARE(late.instalments[0].outstanding, 306.0_money);
    // Pays exactly the figure read a moment ago, 306, with the clock standing still in between; a
    // day more would add another 3 of fee and leave that unpaid.
    late = b.pay(d.id, late.instalments[0].outstanding.units());
    QCOMPARE(late.instalments[0].outstanding, 0.0_money);
    QCOMPARE(late.instalments[1].outstanding, 500.0_money);
    QCOMPARE(late.instalmentsPaid(), 1);
    // The second instalment's 500 is still open, so one cleared instalment does not close the
    // debt.
    QVERIFY(!late.settled);

    // Paid, it charges no more however long the clock runs.
    f.server().advanceClock(10 * 24 * 3600);
    QCOMPARE(b.page().items[0].instalments[0].lateFee, 21.0_money);
}

// An overpayment is refused with a readable message; the last cent settles the debt.
void ServerDebtsTest::paymentsStopAtWhatIsOwed() {
    ServerFixture f;
    const DebtBook b(f);
    const Debt d = b.create({{"amount", 100}});
    // One cent too much is refused outright and not cut down to what fits.
    const Answer over = b.call("POST", debtPath(d.id, "/payments"), {{"amount", 100.01}});
    QCOMPARE(over.status, 422);
    QCOMPARE(over.json.value("code").toString(), QStringLiteral("amount_too_large"));
    // The message names the sum still owed, so the payer can see what would be accepted.
    QVERIFY(over.json.value("message").toString().contains("100.00"));
    // A zero or unreadable amount is a malformed request, 400; a proper amount that is too high
    // gets 422.
    QCOMPARE(b.call("POST", debtPath(d.id, "/payments"), {{"amount", 0}}).status, 400);
    QCOMPARE(b.call("POST", debtPath(d.id, "/payments"), {{"amount", "abc"}}).status, 400);

    Debt paid = b.pay(d.id, 40);
    QCOMPARE(paid.paid, 40.0_money);
    QCOMPARE(paid.outstanding, 60.0_money);
    QVERIFY(!paid.settled);
    paid = b.pay(d.id, 60);
    QVERIFY(paid.settled);
    QCOMPARE(paid.outstanding, 0.0_money);
    // Just the 40 and the 60: the three refused attempts left no trace.
    QCOMPARE(paid.payments.size(), 2);
    // A closed debt answers 409, a clash with its state, and not the 422 of an overpayment.
    QCOMPARE(b.call("POST", debtPath(d.id, "/payments"), {{"amount", 1}}).status, 409);
    // Each payment is one income entry labelled with the party.
    const QList<Transaction> entries = b.entries();
    QCOMPARE(entries.size(), 2);
    // The ledger entry's text names the party, so it can be understood without opening the debt.
    QVERIFY(entries[0].description->contains("Nilda"));
    QCOMPARE(b.summary().value("income").toDouble(), 100.0);
}

// A new debt, a payment or more time sent again under the same client key
// (its answer was lost) is recorded once: the repeat gets the debt as it
// stands, even when that payment settled it; the till moves once, the due day
// once; another key is another act.
void ServerDebtsTest::repeatsUnderOneKeyAreRecordedOnce() {
    ServerFixture f;
    const DebtBook b(f);
    // Includes till money, so a debt recorded twice would also show as a second ledger entry.
    const QJsonObject lent{{"direction", "receivable"},      {"partyName", "Nilda"}, {"amount", 100},
                           {"issuedAt", dayText(b.today())}, {"currency", "PEN"},    {"withCash", true}};
    const Answer first = b.callOnce("debt-1", "/api/debts", lent);
    QCOMPARE(first.status, 201);
    const Answer again = b.callOnce("debt-1", "/api/debts", lent);
    // 201 says that something was created, 200 that it was there already; the body is the same
    // both times.
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json, first.json);
    QCOMPARE(b.page().items.size(), 1);
    QCOMPARE(b.entries().size(), 1);
    const qint64 id = first.json.value("id").toInteger();

    // The debt has no due day, so the first call sets it to today and 15 days; a repeat that
    // counted would move it to 30.
    for (int i = 0; i < 2; ++i) {
        const Answer moved = b.callOnce("time-1", debtPath(id, "/extend"), {{"days", 15}});
        QCOMPARE(moved.status, 200);
        QCOMPARE(dueDay(*read<Debt>(moved.body).dueAt), b.today().addDays(15));
    }
    // The same request under a new key is a new act and adds to the first: 15 and 15 are 30 days.
    QCOMPARE(dueDay(*read<Debt>(b.callOnce("time-2", debtPath(id, "/extend"), {{"days", 15}}).body).dueAt),
             b.today().addDays(30));

    const QString pay = debtPath(id, "/payments");
    // 100 less 40 leaves 60 after both rounds; paying twice would leave 20.
    for (int i = 0; i < 2; ++i) {
        const Answer paid = b.callOnce("pay-1", pay, {{"amount", 40}});
        QCOMPARE(paid.status, 200);
        QCOMPARE(read<Debt>(paid.body).outstanding, 60.0_money);
    }
    // The rest settles the debt; its repeat is not refused as a payment on a closed debt.
    for (int i = 0; i < 2; ++i) {
        const Answer paid = b.callOnce("pay-2", pay, {{"amount", 60}});
        QCOMPARE(paid.status, 200);
        QVERIFY(read<Debt>(paid.body).settled);
    }
    const Debt d = b.page().items.first();
    QCOMPARE(d.payments.size(), 3); // the cash lent, then two payments
    // Only what came back counts, 40 and 60. The 100 lent is the third movement and is not part of
    // paid.
    QCOMPARE(d.paid, 100.0_money);
    QCOMPARE(b.entries().size(), 3);

    // Another key is another debt.
    QCOMPARE(b.callOnce("debt-2", "/api/debts", lent).status, 201);
    QCOMPARE(b.page().items.size(), 2);
}

// A client key sent with another request is a mistake of the client, not a
// repeat: 422 "idempotency_key_reused", and nothing is paid. The same form
// with a new boundary is the same request. A key kept before requests were
// told apart matches as it did.
void ServerDebtsTest::keyWithAnotherRequestRecordsNothing() {
    ServerFixture f;
    const DebtBook b(f);
    // Two debts of the same size, so a payment that landed on the wrong one could not be refused
    // for its amount.
    const Debt first = b.create({{"amount", 100}, {"partyName", "Ana"}});
    const Debt second = b.create({{"amount", 100}, {"partyName", "Rosa"}});
    QCOMPARE(b.callOnce("pay-a", debtPath(first.id, "/payments"), {{"amount", 40}}).status, 200);
    // The two ways to misuse the key: the same amount for another debt, and another amount for the
    // same debt.
    for (const auto &[path, amount] :
         {std::pair{debtPath(second.id, "/payments"), 40}, std::pair{debtPath(first.id, "/payments"), 30}}) {
        const Answer reused = b.callOnce("pay-a", path, {{"amount", amount}});
        QCOMPARE(reused.status, 422);
        QCOMPARE(reused.json.value("code").toString(), QStringLiteral("idempotency_key_reused"));
        QVERIFY(!reused.json.value("message").toString().isEmpty());
    }
    QCOMPARE(b.page().items.size(), 2);
    // Binding to a member of the temporary page keeps the whole page alive while the loop runs.
    for (const Debt &d : b.page().items)
        QCOMPARE(d.paid, d.id == first.id ? 40.0 : 0.0);

    // A payment with its receipt sent twice: a new boundary each time, the same fields and bytes.
    for (const QByteArray boundary : {"first-boundary", "second-boundary"})
        QCOMPARE(f.callRaw("POST", debtPath(second.id, "/payments"), paymentForm(boundary, "12.50"),
                           "multipart/form-data; boundary=" + boundary, b.a.token, b.a.bookId,
                           {{"Idempotency-Key", "pay-r"}})
                     .status,
                 200);
    // The amount equals the one in the form, but the receipt is missing, so this is a different
    // request and the key may not be used for it.
    QCOMPARE(b.callOnce("pay-r", debtPath(second.id, "/payments"), {{"amount", 12.5}}).status, 422);

    // Empties the stored digest, which leaves the key like one saved without any.
    f.server().context()->db().exec("UPDATE idempotency_keys SET request_digest = NULL WHERE key = 'pay-a'");
    // With no digest to compare, the key alone decides: this counts as a repeat and answers 200,
    // although it names the other debt.
    QCOMPARE(b.callOnce("pay-a", debtPath(second.id, "/payments"), {{"amount", 40}}).status, 200);
    // The second debt holds only the 12.50 of the form: it was paid once for two sendings, and the
    // 40 just sent added nothing.
    for (const Debt &d : b.page().items)
        QCOMPARE(d.paid, d.id == first.id ? 40.0 : 12.5);
}

// A receipt goes into the file store under a generated name, within the size
// cap, as the payment entry's attachment, served to the book's members alone.
void ServerDebtsTest::receiptIsKeptForMembersOnly() {
    standin::StandInOptions options = ServerFixture::defaultOptions();
    // Set before the fixture is built, since the server gets its options when it starts. 4096
    // bytes lets the plain image through and stops the padded one.
    options.maxUploadBytes = 4096;
    ServerFixture f(options);
    const DebtBook b(f);
    // A second account on the same server, with a valid token and a book of its own.
    const DebtBook stranger(f);
    const Debt d = b.create({{"amount", 50}, {"direction", "payable"}});
    const QString path = debtPath(d.id, "/payments");

    // The amount travels as a form field without a file name or type, next to the photo.
    const Answer big = f.upload(
        path, {{"amount", {}, "10.00", {}}, {"photo", "big.png", kPng + QByteArray(5000, 'x'), "image/png"}}, b.a.token,
        b.a.bookId);
    QCOMPARE(big.status, 413);
    // The amount in the same form was fine, but form and receipt stand or fall together: no
    // payment, no file row.
    QCOMPARE(b.page().items[0].paid, 0.0_money);
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files"), 0);

    const Answer ok = f.upload(path, {{"amount", {}, "12.50", {}}, {"photo", "recibo.png", kPng, "image/png"}},
                               b.a.token, b.a.bookId);
    QCOMPARE(ok.status, 200);
    // The debt was made without till money, so the first movement is this payment.
    const QJsonObject move = ok.json.value("payments").toArray()[0].toObject();
    QCOMPARE(move.value("amount").toDouble(), 12.5);
    // The debt is payable, so paying it takes money out of the till.
    QCOMPARE(move.value("type").toString(), QStringLiteral("expense"));
    QCOMPARE(move.value("attachmentName").toString(), QStringLiteral("recibo.png"));
    const QString url = move.value("photoUrl").toString();
    QCOMPARE(b.call("GET", url).body, kPng);
    // With the stranger's own book the receipt does not exist, 404; with this book's id the
    // stranger is turned away as no member, 403.
    QCOMPARE(f.call("GET", url, {}, stranger.a.token, stranger.a.bookId).status, 404);
    QCOMPARE(f.call("GET", url, {}, stranger.a.token, b.a.bookId).status, 403);
    ServerContext &ctx = *f.server().context();
    // The only row in the table at this point, since the upload over the cap left none.
    const QString stored = ctx.db().queryOne("SELECT stored_name FROM files")->text("stored_name");
    QVERIFY(!stored.contains("recibo"));
    QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM files"), 1);
}

// More time: days from the due day (or today once it passed), a date not
// before the current one, on the debt or one of its instalments; the first
// due day is kept.
void ServerDebtsTest::moreTime() {
    ServerFixture f;
    const DebtBook b(f);
    const QDate today = b.today();
    // Without a due day the days count from today, and there is no first day to keep, so
    // originalDueAt stays empty.
    const Debt undated = b.create({{"amount", 20}});
    Debt moved = read<Debt>(b.call("POST", debtPath(undated.id, "/extend"), {{"days", 15}}).body);
    QCOMPARE(dueDay(*moved.dueAt), today.addDays(15));
    QVERIFY(!moved.originalDueAt);

    const Debt dated = b.create({{"amount", 20}, {"dueAt", dayText(today.addDays(3))}});
    // Due in 3 days and given 7 more makes 10: the days are added to the due day as long as it has
    // not passed.
    moved = read<Debt>(b.call("POST", debtPath(dated.id, "/extend"), {{"days", 7}}).body);
    QCOMPARE(dueDay(*moved.dueAt), today.addDays(10));
    moved = read<Debt>(b.call("POST", debtPath(dated.id, "/extend"), {{"dueAt", dayText(today.addDays(40))}}).body);
    QCOMPARE(dueDay(*moved.dueAt), today.addDays(40));
    // After two moves it still holds the very first day, not the one in between.
    QCOMPARE(dueDay(*moved.originalDueAt), today.addDays(3));
    // Just outside each rule: 0 and 366 days lie beyond 1 to 365, 2.5 is not whole, day 39 comes
    // before the current day 40, and a request must carry either days or a date, not neither and
    // not both.
    for (const QJsonObject &bad : {QJsonObject{{"days", 0}}, QJsonObject{{"days", 366}}, QJsonObject{{"days", 2.5}},
                                   QJsonObject{{"dueAt", dayText(today.addDays(39))}}, QJsonObject{},
                                   QJsonObject{{"days", 3}, {"dueAt", dayText(today.addDays(50))}}}) {
        const Answer refused = b.call("POST", debtPath(dated.id, "/extend"), bad);
        QCOMPARE(refused.status, 400);
        QVERIFY(!refused.json.value("message").toString().isEmpty());
    }
    // A count out of range, however far, is refused with the range in words
    // and moves nothing.
    for (const int days : {0, 366, -5, 100000}) {
        const QString said =
            b.call("POST", debtPath(dated.id, "/extend"), {{"days", days}}).json.value("message").toString();
        QVERIFY2(said.contains("1") && said.contains("365"), qPrintable(said));
    }
    // The page holds the undated debt as well, so the one to check is picked by its id and not by
    // its place.
    for (const Debt &d : b.page().items)
        if (d.id == dated.id)
            QCOMPARE(dueDay(*d.dueAt), today.addDays(40));

    // The first instalment fell due two days ago, so the days have to count from today: 3 more
    // give today and 3, where counting from the due day would give tomorrow.
    const Debt plan = b.create({{"amount", 300},
                                {"instalments", 3},
                                {"frequency", "monthly"},
                                {"interestRate", 0},
                                {"lateFeeRate", 0},
                                {"firstDueAt", dayText(today.addDays(-2))}});
    // Kept to show that moving one instalment leaves the next with the same id: a plan made anew
    // would give out new ones.
    const qint64 second = plan.instalments[1].id;
    moved = read<Debt>(
        b.call("POST", debtPath(plan.id, "/extend"), {{"instalment", plan.instalments[0].id}, {"days", 3}}).body);
    QCOMPARE(dueDay(moved.instalments[0].dueAt), today.addDays(3));
    QCOMPARE(dueDay(*moved.instalments[0].originalDueAt), today.addDays(-2));
    QCOMPARE(moved.instalments[1].id, second);
    // A debt paid in instalments needs to be told which one to move; without it the request is
    // refused.
    QCOMPARE(b.call("POST", debtPath(plan.id, "/extend"), {{"days", 3}}).status, 400);
    QCOMPARE(b.call("POST", debtPath(plan.id, "/extend"), {{"instalment", dated.id}, {"days", 3}}).status, 404);
}

// Settling, reopening and writing off answer the debt; deleting takes its
// movements, their ledger entries and their receipts with it.
void ServerDebtsTest::settleReopenWriteOffDelete() {
    ServerFixture f;
    const DebtBook b(f);
    // The debt is tied to a stored contact, because a standing is asked for by customer id.
    const qint64 nilda = b.customer("Nilda");
    const Debt d = b.create({{"amount", 100}, {"partyId", nilda}, {"withCash", true}});
    b.pay(d.id, 30);
    // Both flags are sent each time: neither closes the debt as settled, lost writes it off,
    // reopen opens it again, and the two together make no sense and answer 400.
    auto settle = [&](bool reopen, bool lost) {
        return b.call("POST", debtPath(d.id, "/settle"), {{"reopen", reopen}, {"lost", lost}});
    };
    Debt now = read<Debt>(settle(false, false).body);
    QVERIFY(now.settled && !now.lost);
    QCOMPARE(now.outstanding, 0.0_money);
    // Settling what is closed, like reopening what is open, answers 409 and changes nothing.
    QCOMPARE(settle(false, false).status, 409);
    QCOMPARE(b.page().owedToUs, 0.0_money);
    now = read<Debt>(settle(true, false).body);
    QVERIFY(!now.settled);
    // Reopening brings back what was owed before: 100 less the 30 paid. Settling had not recorded
    // the rest as paid.
    QCOMPARE(now.outstanding, 70.0_money);
    QCOMPARE(settle(true, false).status, 409);
    QCOMPARE(settle(true, true).status, 400);

    now = read<Debt>(settle(false, true).body);
    QVERIFY(now.settled && now.lost);
    QCOMPARE(now.outstanding, 0.0_money);
    const PayerStanding standing = b.standing(nilda);
    QCOMPARE(standing.lost, 1);
    // What counts as lost is the 70 still owed when the debt was given up, not the 100 lent.
    QCOMPARE(b.call("GET", QStringLiteral("/api/customers/%1/standing").arg(nilda)).json.value("lostAmount").toDouble(),
             70.0);
    const Debt owed = b.create({{"direction", "payable"}, {"amount", 10}});
    // Only money owed to the book can be written off; a debt the book itself owes is refused.
    QCOMPARE(b.call("POST", debtPath(owed.id, "/settle"), {{"reopen", false}, {"lost", true}}).status, 409);

    f.upload(debtPath(owed.id, "/payments"), {{"amount", {}, "4.00", {}}, {"photo", "r.png", kPng, "image/png"}},
             b.a.token, b.a.bookId);
    // The 100 lent, the 30 paid back and the 4.00 paid out. Settling, reopening and writing off
    // moved no money and added no entries.
    QCOMPARE(b.entries().size(), 3);
    QCOMPARE(b.call("DELETE", debtPath(d.id)).status, 200);
    // Deleting the first debt removes its two entries and must leave the other debt's payment
    // alone.
    QCOMPARE(b.entries().size(), 1);
    QCOMPARE(b.call("DELETE", debtPath(owed.id)).status, 200);
    QCOMPARE(b.entries().size(), 0);
    // The receipt went with the payment it belonged to.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files"), 0);
    QCOMPARE(b.page().items.size(), 0);
    QCOMPARE(b.call("DELETE", debtPath(d.id)).status, 404);
}

// A debt, instalment or contact of another book answers as if it did not exist.
// A deleted debt's id never names the next debt, nor does any deleted id the
// app shows or keeps, in a database made before ids were kept unique too:
// each such table is made again at start with its rows.
void ServerDebtsTest::deletedIdsAreNeverGivenAgain() {
    // The tables whose ids must not be reused. A table added here is both put back to its earlier
    // form and checked after the restart.
    static const char *const kKeptIds[] = {
        "users",         "issues_to_track", "files",        "categories",       "transactions",
        "sales",         "payment_methods", "quotes",       "budget_templates", "payment_terms",
        "customers",     "products",        "debts",        "debt_parts",       "debt_movements",
        "ticket_events", "ticket_products", "ticket_sales", "tickets",          "ticket_extras"};
    ServerFixture f;
    DebtBook b(f);
    // Has instalments, so the comparison at the end also covers rows in a second table.
    const Debt kept = b.create({{"amount", 50}, {"instalments", 2}, {"frequency", "monthly"}, {"interestRate", 0}});
    // Made last and so has the highest id, the one SQLite would give out again.
    const Debt newest = b.create({{"amount", 80}});
    // The server must let go of the database before the test opens the same file and rebuilds its
    // tables.
    f.stop();
    {
        // Lives only inside this block, so this connection is gone before the server starts on the
        // file again.
        standin::Db db;
        db.open(f.dataDir() + QStringLiteral("/tarvik.sqlite3"));
        for (const char *table : kKeptIds)
            QVERIFY2(dropAutoIncrement(db, QString::fromLatin1(table)), table);
    }
    QVERIFY(f.restart() != 0);
    // Fetched after the restart: a reference taken before it would belong to the server that was
    // stopped.
    standin::Db &db = f.server().context()->db();
    // SQLite keeps the text of each CREATE TABLE in sqlite_master, so the word shows there whether
    // the table was really made again; the table's name is printed when it was not.
    for (const char *table : kKeptIds)
        QVERIFY2(
            db.queryOne("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {QString::fromLatin1(table)})
                ->text("sql")
                .contains(QStringLiteral(" AUTOINCREMENT")),
            table);
    // Asks with the token and book id from before the stop, so the account must have come through
    // the rebuild along with its debts.
    const QList<Debt> debts = b.page().items;
    QCOMPARE(debts.size(), 2);
    QVERIFY(std::any_of(debts.begin(), debts.end(),
                        [&](const Debt &d) { return d.id == kept.id && d.instalments == kept.instalments; }));

    // Without AUTOINCREMENT, SQLite gives a new row the highest id present plus one: with debts 1
    // and 2, deleting 2 would make the next debt 2 again. With it the next is 3.
    QCOMPARE(b.call("DELETE", debtPath(newest.id)).status, 200);
    const Debt next = b.create({{"amount", 20}});
    QVERIFY2(next.id > newest.id, qPrintable(QStringLiteral("%1 after %2").arg(next.id).arg(newest.id)));
}

// mine sends its own token and its own book id with ids taken from theirs. Each route has to look
// the id up within the book: 404 gives nothing away about whether it exists elsewhere.
void ServerDebtsTest::anotherBooksIdsAreRefused() {
    ServerFixture f;
    const DebtBook mine(f);
    const DebtBook theirs(f);
    const qint64 contact = theirs.customer("Rosa");
    const Debt d = theirs.create({{"amount", 50}, {"partyId", contact}});
    QCOMPARE(mine.call("POST", debtPath(d.id, "/payments"), {{"amount", 1}}).status, 404);
    QCOMPARE(mine.call("POST", debtPath(d.id, "/extend"), {{"days", 1}}).status, 404);
    QCOMPARE(mine.call("POST", debtPath(d.id, "/settle"), {{"reopen", false}, {"lost", false}}).status, 404);
    QCOMPARE(mine.call("DELETE", debtPath(d.id)).status, 404);
    QCOMPARE(mine.call("GET", QStringLiteral("/api/customers/%1/standing").arg(contact)).status, 404);
    QCOMPARE(mine.call("POST", QStringLiteral("/api/customers/%1/lending").arg(contact), {{"blocked", true}}).status,
             404);
    // Here the foreign id stands in the body and not in the path, so the answer is 400 with the
    // field's name, as for any other bad value.
    const Answer linked = mine.call("POST", "/api/debts",
                                    {{"direction", "receivable"},
                                     {"partyName", "Rosa"},
                                     {"amount", 5},
                                     {"partyId", contact},
                                     {"issuedAt", dayText(mine.today())},
                                     {"currency", "PEN"},
                                     {"withCash", false}});
    QCOMPARE(linked.status, 400);
    QCOMPARE(linked.json.value("detail").toString(), QStringLiteral("partyId"));
    // Nothing paid, settled or deleted: the other book's debt is as it was.
    QCOMPARE(theirs.page().items[0].outstanding, 50.0_money);
}

// The standing counts the contact's debts in this book and rates them; the
// credit block is set once and never lifted.
void ServerDebtsTest::standingRatesThePayer() {
    ServerFixture f;
    const DebtBook b(f);
    const qint64 rosa = b.customer("Rosa", "+51 (999) 888-777");
    // A contact without debts can be asked for as well and is "unknown", which is not the same as
    // good.
    PayerStanding s = b.standing(rosa);
    QCOMPARE(s.rating, QStringLiteral("unknown"));
    QCOMPARE(s.total, 0_money);
    // The phone comes back as it was typed, with its brackets and spaces.
    QCOMPARE(*s.phone, QStringLiteral("+51 (999) 888-777"));

    const Debt onTime = b.create({{"amount", 10}, {"partyId", rosa}, {"dueAt", dayText(b.today().addDays(1))}});
    // An open debt that is not due yet says nothing about the payer, so the rating waits until it
    // is paid.
    QCOMPARE(b.standing(rosa).rating, QStringLiteral("unknown"));
    b.pay(onTime.id, 10);
    s = b.standing(rosa);
    QCOMPARE(s.rating, QStringLiteral("good"));
    QCOMPARE(s.settled, 1);

    // Paid a day after it fell due: one late of two, then one of four.
    const Debt slow = b.create({{"amount", 10}, {"partyId", rosa}, {"dueAt", dayText(b.today())}});
    // One day on, the debt due today is late. The first debt is closed already, so the clock no
    // longer affects it.
    f.server().advanceClock(24 * 3600);
    b.pay(slow.id, 10);
    s = b.standing(rosa);
    QCOMPARE(s.late, 1);
    QCOMPARE(s.rating, QStringLiteral("slow"));
    // Each line makes a debt and pays it at once, which adds punctual ones: one late in two was
    // "slow", one late in four is "mostly_good".
    b.pay(b.create({{"amount", 1}, {"partyId", rosa}}).id, 1);
    b.pay(b.create({{"amount", 1}, {"partyId", rosa}}).id, 1);
    QCOMPARE(b.standing(rosa).rating, QStringLiteral("mostly_good"));
    const Debt lost = b.create({{"amount", 5}, {"partyId", rosa}});
    // A single debt given up as lost makes the rating "bad", whatever the four repaid ones say.
    b.call("POST", debtPath(lost.id, "/settle"), {{"reopen", false}, {"lost", true}});
    s = b.standing(rosa);
    QCOMPARE(s.rating, QStringLiteral("bad"));
    QCOMPARE(s.total, 5_money);
    QCOMPARE(s.lost, 1);

    QVERIFY(!s.lendingBlocked);
    const Answer blocked = b.call("POST", QStringLiteral("/api/customers/%1/lending").arg(rosa), {{"blocked", true}});
    QCOMPARE(blocked.status, 200);
    QVERIFY(read<Customer>(blocked.body).lendingBlocked);
    // Asked again through the standing, so the block is known to be stored and not just echoed in
    // the answer.
    QVERIFY(b.standing(rosa).lendingBlocked);
    // A request to lift the block is refused, and the check after it shows that the block still
    // holds.
    QCOMPARE(b.call("POST", QStringLiteral("/api/customers/%1/lending").arg(rosa), {{"blocked", false}}).status, 400);
    QVERIFY(b.standing(rosa).lendingBlocked);
}

// The debts page's totals and the balance card's owed figures are one sum:
// open debts only, another currency at the exchange table's rate.
void ServerDebtsTest::totalsAgreeWithTheSummary() {
    ServerFixture f;
    const DebtBook b(f);
    b.create({{"amount", 100}});
    b.create({{"amount", 100}, {"currency", "USD"}});
    b.create({{"direction", "payable"}, {"amount", 40.5}});
    // Large enough that counting a closed debt by mistake could not be missed in the total.
    const Debt closed = b.create({{"amount", 1000}});
    b.call("POST", debtPath(closed.id, "/settle"), {{"reopen", false}, {"lost", false}});
    // Two instalments of 3.50, due today and tomorrow, at 10 % a day. After two days the first is
    // two days late and the second one day, so the total has to include fees that grew with the
    // clock.
    b.create({{"amount", 7},
              {"instalments", 2},
              {"frequency", "daily"},
              {"interestRate", 0},
              {"lateFeeRate", 10},
              {"firstDueAt", dayText(b.today())}});
    f.server().advanceClock(2 * 24 * 3600);

    const DebtPage page = b.page();
    // 100 + US$100 at 3.75 + 7 with late fees: 0.35 × 2 days on the first 3.50, 0.35 × 1 on the second.
    QCOMPARE(page.owedToUs, 100 + 375 + 7 + 0.7 + 0.35);
    // The two directions are added up apart; what the book owes is not taken off what it is owed.
    QCOMPARE(page.owedByUs, 40.5_money);
    const QJsonObject summary = b.summary();
    // The summary is held against the page's own figure, so two separate calculations could not
    // drift apart unseen.
    QCOMPARE(summary.value("owedToUs").toDouble(), page.owedToUs);
    QCOMPARE(summary.value("owedByUs").toDouble(), page.owedByUs);
    const auto usd = std::find_if(page.items.begin(), page.items.end(),
                                  [](const Debt &d) { return d.currency == "USD"; });
    // Only the totals are converted to soles; the debt itself stays at 100 in its own currency.
    QCOMPARE(usd->outstanding, 100.0);
}

// A draft lists exactly the keys the answer must have; a key missing from a row means that the
// sentence does not say it and the reader must not make it up.
void ServerDebtsTest::assistantReadsTheSentence_data() {
    QTest::addColumn<QString>("said");
    QTest::addColumn<QJsonObject>("draft");
    // "para" is dropped and the purpose starts with a capital. The weekday comes back as an
    // English word whatever the language of the sentence, not as a date.
    QTest::newRow("lent, Spanish") << QString("le presté 200 soles a Nilda para su negocio, me paga el viernes")
                                   << QJsonObject{{"direction", "receivable"},
                                                  {"partyName", "Nilda"},
                                                  {"amount", 200},
                                                  {"description", "Su negocio"},
                                                  {"dueWeekday", "friday"}};
    // Two numbers in one sentence: 35.50 is the amount and 15 the days. The name keeps both its
    // words.
    QTest::newRow("owes me, Spanish") << QString("María Quispe me debe 35.50 en 15 días")
                                      << QJsonObject{{"direction", "receivable"},
                                                     {"partyName", "María Quispe"},
                                                     {"amount", 35.5},
                                                     {"dueInDays", 15}};
    // "le debo" turns the direction round, and with no time named the draft has no due key.
    QTest::newRow("I owe, Spanish") << QString("le debo 80 a Juan por el gas")
                                    << QJsonObject{{"direction", "payable"},
                                                   {"partyName", "Juan"},
                                                   {"amount", 80},
                                                   {"description", "El gas"}};
    QTest::newRow("lent, English") << QString("I lent Nilda 200 for her business, she pays me Friday")
                                   << QJsonObject{{"direction", "receivable"},
                                                  {"partyName", "Nilda"},
                                                  {"amount", 200},
                                                  {"description", "Her business"},
                                                  {"dueWeekday", "friday"}};
    QTest::newRow("I owe, English") << QString("I owe Tom 45 in 10 days")
                                    << QJsonObject{{"direction", "payable"},
                                                   {"partyName", "Tom"},
                                                   {"amount", 45},
                                                   {"dueInDays", 10}};
    QTest::newRow("owes me, English") << QString("Sam owes me 12")
                                      << QJsonObject{{"direction", "receivable"}, {"partyName", "Sam"}, {"amount", 12}};
    // Finding nothing is a normal answer, 200 with an empty draft, and not an error.
    QTest::newRow("nothing to read") << QString("hola") << QJsonObject{};
}

// The reader answers only what the sentence holds.
void ServerDebtsTest::assistantReadsTheSentence() {
    QFETCH(QString, said);
    QFETCH(QJsonObject, draft);
    // Static, so all rows share one server. b refers to f and so has to be declared after it.
    static ServerFixture f;
    static const DebtBook b(f);
    const Answer answer = b.call("POST", "/api/ai/debt", {{"said", said}}, kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    QJsonObject got = answer.json;
    // Notes are allowed but not compared. Everything else must match exactly, so one extra key
    // fails the row.
    got.remove("notes");
    QCOMPARE(got, draft);
    // The variable already hides the function of the same name inside its own initialiser, so the
    // leading colons are needed to reach the function.
    const DebtDraft read = ::read<DebtDraft>(answer.body);
    // A draft without a direction, as in the "hola" row, reads as receivable; only "payable" makes
    // it the other kind.
    QCOMPARE(read.isReceivable(), draft.value("direction").toString() != "payable");
    QCOMPARE(b.call("POST", "/api/ai/debt", {{"said", "  "}}, kAssistantTimeout).status, 400);
}

// The demo books' debts are made by the same paths as the app's, in every state.
void ServerDebtsTest::demoDebtsComeThroughTheRoutes() {
    // Signs in to the ready-made books instead of signing up, so there is no DebtBook here and
    // each call names the book itself.
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    const qint64 book = f.bookNamed(QStringLiteral("Bodega Santa Rosa"));
    const DebtPage page = read<DebtPage>(f.call("GET", "/api/debts", {}, token, book).body);
    // One flag for each state that the demo has to show. The loop only ever turns them on, so the
    // states may be spread over different debts.
    bool overdue = false, instalments = false, settled = false, lost = false, dollars = false, partly = false,
         payable = false, receipt = false;
    for (const Debt &d : page.items) {
        overdue |= d.overdue(f.server().context()->now().toTimeZone(QTimeZone("America/Lima")));
        // A plan under way: exactly one instalment is paid, so neither a new plan nor one further
        // along counts.
        instalments |= d.inInstalments() && d.instalmentsPaid() == 1;
        settled |= d.settled && !d.lost;
        lost |= d.lost;
        dollars |= d.currency == "USD";
        // A debt in one piece that is partly paid: something has come in and something is still
        // owed.
        partly |= !d.inInstalments() && d.paid > 0 && d.outstanding > 0;
        payable |= d.owedByUs() && d.interest > 0;
        receipt |= !d.payments.isEmpty();
    }
    QVERIFY(overdue && instalments && settled && lost && dollars && partly && payable && receipt);
    const QJsonObject summary = f.call("GET", "/api/transactions/summary", {}, token, book).json;
    QCOMPARE(summary.value("owedToUs").toDouble(), page.owedToUs);
    QVERIFY(page.owedByUs > 0);
}

// Supplies main for this test program; the generated .moc has to follow because the Q_OBJECT class
// lives in this source file and not in a header.
QTEST_MAIN(ServerDebtsTest)
#include "tst_server_debts.moc"
