/*
 * Reads business records (debts, tax receipts, team members, tickets, shops, orders and the
 * assistant's drafts) from short JSON texts and checks both what is stored and what the records
 * work out from it. Texts to be accepted go through read<T>, texts to be refused through
 * readFails<T> or an expected JsonReadError, and many slots take their cases from a table in the
 * matching _data slot. The boundary between the two matters most here: a wrong JSON type tends to
 * fail the read, while unreadable wording inside a right type may be tolerated, depending on the
 * field. The one state the slots share is the fixed clock, which a slot sets before reading and
 * cleanup() releases afterwards. Dates are built as local wall-clock times, so the expectations
 * are tied to days and not to one zone.
 */
#include "core/clock.h"
#include "core/iso_time.h"
#include "models/debts.h"
#include "models/marketplace.h"
#include "models/quotes.h"
#include "models/tax.h"
#include "models/team.h"
#include "models/tickets.h"

#include "support/money_literal.h"
#include "support/read_record.h"
#include <QJsonArray>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Fixes the clock at a local wall-clock time in the zone the test runs in.
void fixClock(const QDate &date, const QTime &time = QTime(12, 0)) {
    // The fixed time stays in force until cleanup() runs, so a slot that calls this needs no
    // teardown, and a slot that depends on the time must call it before it reads its record.
    Clock::setFixed(localDateTime(date, time));
}

// Drops the hour so that a resolved moment can be compared with the plain date of a table row. An
// empty input stays empty, which lets a row expect "no date" with the same comparison.
std::optional<QDate> dateOf(const std::optional<QDateTime> &dt) {
    return dt ? std::optional<QDate>(dt->date()) : std::nullopt;
}

// Whether two records read in turn from the same text hold the text
// `field` gives as one QString, as a long list's records should.
template <typename T, typename Field>
bool heldOnce(const QByteArray &json, Field field) {
    // Both records must come from separate reads and be alive together. Copying one record would
    // share its texts anyway and prove nothing.
    const T a = read<T>(json), b = read<T>(json);
    // Equality would pass for two separate buffers with the same letters, so the check asks
    // whether the buffers are the same one. Returning the text by value from `field` does no harm,
    // since a QString copy shares its data.
    return field(a).isSharedWith(field(b));
}

} // namespace

// Table columns and QFETCH carry their values through Qt's meta-type system, and these lines make
// the optional types known to it. The macro has to stand at global scope, outside the unnamed
// namespace above.
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<quint32>)

class TestModelsBusiness : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and after each table row, also when a check
    // failed and left the slot early. Without it a time fixed by one slot would leak into the
    // next.
    void cleanup() { Clock::setFixed(std::nullopt); }

    // ---- debts

    // A bare debt takes the documented defaults; totalDue falls back to amount.
    void debtDefaults() {
        // The clock must stand still before the read: the record takes its missing issuedAt from
        // the clock, and a running clock would have moved on by the time the two are compared
        // below.
        fixClock(QDate(2025, 3, 10));
        const auto d = read<Debt>(R"({"id":4,"amount":120.5,"dueAt":"soon"})");
        QCOMPARE(d.id, 4);
        QCOMPARE(d.direction, QStringLiteral("receivable"));
        QVERIFY(!d.owedByUs());
        QVERIFY(d.canDelete);
        QCOMPARE(d.totalDue, 120.5_money);
        QCOMPARE(d.issuedAt, Clock::now());
        QVERIFY(!d.dueAt); // a malformed due date is simply absent
        QVERIFY(!d.partyId && !d.currency);
        // A zero that was sent is kept. The fallback to amount is for a missing totalDue only, so
        // a fully paid debt of 120.5 does not turn back into one that owes 120.5.
        QCOMPARE(read<Debt>(R"({"id":4,"amount":120.5,"totalDue":0})").totalDue, 0.0_money);
        QVERIFY(read<Debt>(R"({"id":4,"direction":"payable"})").owedByUs());
    }

    // One bad debt, instalment or movement fails the whole page.
    void debtFailures_data() {
        QTest::addColumn<QByteArray>("json");
        // The id is judged by how the number is written: 12.0 is whole in value but still refused.
        // The console records in platformAdmins() are looser and read 12.0 as 12.
        QTest::newRow("id 12.0") << QByteArray(R"({"items":[{"id":12.0}]})");
        // The first debt is good, so this row shows that the second one takes the whole page down
        // with it and no shortened list comes back.
        QTest::newRow("partyId text") << QByteArray(R"({"items":[{"id":1},{"id":2,"partyId":"9"}]})");
        QTest::newRow("instalment without id") << QByteArray(R"({"items":[{"id":1,"instalments":[{"position":1}]}]})");
        QTest::newRow("movement not object") << QByteArray(R"({"items":[{"id":1,"payments":[3]}]})");
        // The type of dueAt is checked even though its wording is not: the text "soon" in
        // debtDefaults() reads as no date, but a number in the same place fails.
        QTest::newRow("dueAt number") << QByteArray(R"({"items":[{"id":1,"dueAt":20250310}]})");
        QTest::newRow("checked lateFeeRate") << QByteArray(R"({"items":[{"id":1,"lateFeeRate":"2%"}]})");
        QTest::newRow("totals text") << QByteArray(R"({"items":[],"totals":"0"})");
        QTest::newRow("items object") << QByteArray(R"({"items":{}})");
    }
    void debtFailures() {
        QFETCH(QByteArray, json);
        QVERIFY(readFails<DebtPage>(json));
    }

    // The page's totals come from the nested object; absent totals are 0.
    void debtPage() {
        auto p = read<DebtPage>(R"({"items":[{"id":1},{"id":2}],"totals":{"owedToUs":50,"owedByUs":7.5}})");
        QCOMPARE(p.items.size(), 2);
        QCOMPARE(p.owedToUs, 50.0_money);
        QCOMPARE(p.owedByUs, 7.5_money);
        // An empty object is a valid page, with neither items nor totals required. AuditLogPage is
        // stricter and fails without its items.
        p = read<DebtPage>("{}");
        QVERIFY(p.items.isEmpty());
        QCOMPARE(p.owedToUs, 0.0_money);
    }

    // A movement without type is income; only exactly "income" is income otherwise.
    void debtMovementType_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<TxnType>("type");
        QTest::newRow("absent") << QByteArray(R"({"id":1})") << TxnType::Income;
        QTest::newRow("null") << QByteArray(R"({"id":1,"type":null})") << TxnType::Income;
        QTest::newRow("income") << QByteArray(R"({"id":1,"type":"income"})") << TxnType::Income;
        QTest::newRow("expense") << QByteArray(R"({"id":1,"type":"expense"})") << TxnType::Expense;
        // The word is compared with its case, and a word that is present but not recognised lands
        // on expense. Only a missing or null type gets the income default, so "Income" and a
        // missing type give opposite answers.
        QTest::newRow("Income") << QByteArray(R"({"id":1,"type":"Income"})") << TxnType::Expense;
        QTest::newRow("other") << QByteArray(R"({"id":1,"type":"refund"})") << TxnType::Expense;
    }
    void debtMovementType() {
        QFETCH(QByteArray, json);
        QFETCH(TxnType, type);
        QCOMPARE(read<DebtMovement>(json).type, type);
    }

    // Overdue starts strictly after the midnight that ends the due day; more time
    // may be given from the due day's start on.
    void debtDueDates_data() {
        QTest::addColumn<QString>("dueAt");
        QTest::addColumn<QDate>("nowDate");
        QTest::addColumn<QTime>("nowTime");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<bool>("canGiveTime");
        // A bare date is read as the start of that day, which is why the due day counts in full
        // for it: it ends at 2025-03-11 00:00, the bound the rows below step over.
        const QString day = QStringLiteral("2025-03-10");
        QTest::newRow("day before") << day << QDate(2025, 3, 9) << QTime(12, 0) << false << false;
        QTest::newRow("due day start") << day << QDate(2025, 3, 10) << QTime(0, 0) << false << true;
        QTest::newRow("due day end") << day << QDate(2025, 3, 10) << QTime(23, 59, 59) << false << true;
        // Pins the strict comparison. At exactly 00:00:00 on the 11th the debt is not yet overdue;
        // one second later, in the next row, it is.
        QTest::newRow("next midnight exactly") << day << QDate(2025, 3, 11) << QTime(0, 0) << false << true;
        QTest::newRow("just after") << day << QDate(2025, 3, 11) << QTime(0, 0, 1) << true << true;
        const QString utc = QStringLiteral("2025-03-10T23:30:00Z");
        // The due text carries a clock time here, so the debt is not open to more time on its due
        // day, unlike a bare date, which is open from the first second of the day.
        QTest::newRow("zoned, due day local") << utc << QDate(2025, 3, 10) << QTime(23, 0) << false << false;
        QTest::newRow("zoned, after") << utc << QDate(2025, 3, 11) << QTime(0, 0, 1) << true << true;
        const QString afternoon = QStringLiteral("2025-03-10T15:00:00");
        // Same day and noon, but the answer differs from that for a bare "2025-03-10": with 15:00
        // in the due text, more time cannot yet be given at 12:00.
        QTest::newRow("today 15:00") << afternoon << QDate(2025, 3, 10) << QTime(12, 0) << false << false;
        // The end of the due day has to roll over month and year: 31 December 2024 ends at
        // 2025-01-01 00:00, and the row stands one second past it.
        QTest::newRow("year end") << QStringLiteral("2024-12-31") << QDate(2025, 1, 1) << QTime(0, 0, 1) << true << true;
        // Santiago skips this midnight: the due day starts at 01:00 there, and is due all day.
        QTest::newRow("midnight skipped")
            << QStringLiteral("2026-09-06") << QDate(2026, 9, 6) << QTime(12, 0) << false << true;
    }
    void debtDueDates() {
        QFETCH(QString, dueAt);
        QFETCH(QDate, nowDate);
        QFETCH(QTime, nowTime);
        QFETCH(bool, overdue);
        QFETCH(bool, canGiveTime);
        // The debt's methods take the present moment as an argument, so this slot passes its own
        // and leaves the clock alone.
        const QDateTime now = localDateTime(nowDate, nowTime);
        // The outstanding amount is needed: with nothing left to pay, both answers would be false
        // whatever the dates, as debtOpenStates() shows.
        const QByteArray json = QStringLiteral(R"({"id":1,"outstanding":10,"dueAt":"%1"})").arg(dueAt).toUtf8();
        const auto d = read<Debt>(json);
        QCOMPARE(d.overdue(now), overdue);
        QCOMPARE(d.canGiveTime(now), canGiveTime);
        // A debt without instalments has no other date to offer, so its next due moment is its own
        // dueAt. With a plan, the next instalment's date takes over, as in debtInstalments().
        QCOMPARE(d.nextDue(), d.dueAt);
    }

    // Late, due and open to more time by the book's day, whatever the
    // computer's zone (this test runs under several): at 03:30 UTC on 11
    // March it is still the 10th in Lima and already midday in Tokyo.
    void debtDueByTheBooksDay_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("dueAt");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<bool>("canGiveTime");
        // At the fixed instant it is 22:30 on 10 March in Lima, still inside the due day: not
        // late, but open to more time.
        QTest::newRow("Lima, due its today") << "America/Lima"
                                             << "2026-03-10" << false << true;
        QTest::newRow("Lima, due its tomorrow") << "America/Lima"
                                                << "2026-03-11" << false << false;
        // In UTC the 10th ended at midnight, three and a half hours before the fixed instant, so
        // the same due date that is on time in Lima is late here.
        QTest::newRow("UTC, due yesterday") << "UTC"
                                            << "2026-03-10" << true << true;
        QTest::newRow("UTC, due today") << "UTC"
                                        << "2026-03-11" << false << true;
        QTest::newRow("Tokyo, due yesterday") << "Asia/Tokyo"
                                              << "2026-03-10" << true << true;
        // It is 12:30 on the 11th in Tokyo, so the 12th has not begun and the debt is neither late
        // nor open to more time.
        QTest::newRow("Tokyo, due tomorrow") << "Asia/Tokyo"
                                             << "2026-03-12" << false << false;
    }
    void debtDueByTheBooksDay() {
        QFETCH(QString, zone);
        QFETCH(QString, dueAt);
        QFETCH(bool, overdue);
        QFETCH(bool, canGiveTime);
        // Fixed as a UTC instant and not through fixClock(), whose local time would be a different
        // instant in each zone the test runs in and would shift every row.
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(3, 30), Qt::UTC));
        // The book's wall clock, as the debt screens take it.
        const QDateTime bookNow = Clock::inZone(Clock::now(), zone);
        const auto d = read<Debt>(QStringLiteral(R"({"id":1,"outstanding":10,"dueAt":"%1"})").arg(dueAt).toUtf8());
        QCOMPARE(d.overdue(bookNow), overdue);
        QCOMPARE(d.canGiveTime(bookNow), canGiveTime);
        // A plan's next instalment is due by the same day; its lateness stays the server's count.
        const auto plan = read<Debt>(
            QStringLiteral(
                R"({"id":1,"outstanding":10,"instalments":[{"id":2,"position":1,"outstanding":10,"dueAt":"%1"}]})")
                .arg(dueAt)
                .toUtf8());
        // The plan has no dueAt of its own, so its answer can only come from the next instalment.
        // Both must therefore agree with what the plain debt said for the same date.
        QCOMPARE(plan.nextInstalment()->dueNow(bookNow), canGiveTime);
        QCOMPARE(plan.canGiveTime(bookNow), canGiveTime);
        // The instalment carries no daysLate, so the plan is not overdue even in the rows where
        // the plain debt is, such as UTC with yesterday's date.
        QVERIFY(!plan.overdue(bookNow));
    }

    // Closed or fully paid debts are never overdue nor open to more time; an open
    // debt without a date may always be given time.
    void debtOpenStates() {
        const QDateTime now = localDateTime(QDate(2025, 6, 1), QTime(12, 0));
        // With no date there is nothing to be late for, yet more time can still be given. Both
        // follow-up getters come back empty, so a caller has to test them before using the result.
        const auto open = read<Debt>(R"({"id":1,"outstanding":10})");
        QVERIFY(!open.overdue(now));
        QVERIFY(open.canGiveTime(now));
        QVERIFY(!open.nextDue());
        QVERIFY(!open.nextInstalment());
        // A due date five years in the past makes the point: once nothing is outstanding, the date
        // no longer counts.
        const auto zero = read<Debt>(R"({"id":1,"outstanding":0,"dueAt":"2020-01-01"})");
        QVERIFY(!zero.overdue(now) && !zero.canGiveTime(now));
        // The settled flag decides by itself. There are still 5 outstanding and the date is long
        // past, but the debt is closed.
        const auto settled = read<Debt>(R"({"id":1,"outstanding":5,"settled":true,"dueAt":"2020-01-01"})");
        QVERIFY(!settled.overdue(now) && !settled.canGiveTime(now));
    }

    // The plan: next instalment in list order, paid count, sums through a position.
    void debtInstalments() {
        const QDateTime now = localDateTime(QDate(2025, 3, 10), QTime(12, 0));
        // The figures are chosen to pull apart: the debt's own date is 2030 while an instalment is
        // due today, its outstanding 80.01 differs from the instalments' sum of 50.01, and the
        // positions do not follow the list order.
        const auto d = read<Debt>(R"({"id":1,"outstanding":80.01,"dueAt":"2030-01-01","instalments":[
            {"id":11,"position":3,"outstanding":0,"dueAt":"2025-03-01"},
            {"id":12,"position":1,"outstanding":0.01,"paid":29.99,"dueAt":"2025-03-10"},
            {"id":13,"position":2,"outstanding":50,"dueAt":"2025-04-10","daysLate":0}]})");
        QVERIFY(d.inInstalments());
        // Instalment 11 comes first in the list but has nothing outstanding, so it is passed over
        // and counted as the one that is paid. Instalment 12 still lacks 0.01, and that single
        // cent is enough to make it the next.
        QCOMPARE(d.nextInstalment()->id, 12);
        QCOMPARE(d.instalmentsPaid(), 1);
        // The instalment's date replaces the debt's own dueAt of 2030-01-01 once there is a plan.
        QCOMPARE(d.nextDue(), parseIsoInstant(u"2025-03-10"));
        // Partial means that something was paid and something is left: 29.99 against 0.01. An
        // instalment with nothing outstanding is not partial, as debtInstalmentStates() checks.
        QVERIFY(d.nextInstalment()->partial());
        QVERIFY(d.nextInstalment()->dueNow(now));
        QVERIFY(d.canGiveTime(now));
        QVERIFY(!d.overdue(now)); // no instalment counted late by the server
        // Sums go by the position number and not by the place in the list. Position 0 takes in
        // nothing, position 1 takes instalment 12 with 0.01, and position 3 takes all three: 0 +
        // 0.01 + 50 = 50.01.
        QCOMPARE(d.outstandingThrough(0), 0.0);
        QCOMPARE(d.outstandingThrough(1), 0.01);
        QCOMPARE(d.outstandingThrough(3), 50.01);

        const auto all = read<Debt>(R"({"id":1,"outstanding":60,"instalments":[
            {"id":1,"position":1,"outstanding":0},{"id":2,"position":2,"outstanding":30,"dueAt":"2025-04-01"},
            {"id":3,"position":3,"outstanding":30,"daysLate":2}]})");
        // Position 1 is paid and adds 0, position 2 adds 30, and position 3 brings the sum to 60.
        QCOMPARE(all.outstandingThrough(2), 30.0);
        QCOMPARE(all.outstandingThrough(3), 60.0);
        // Instalment 3 has a late count of 2, which makes the debt overdue although instalment 2
        // is the next to pay. Lateness looks through the plan, while giving more time looks at the
        // next instalment, so the two answers can differ.
        QVERIFY(all.overdue(now));
        QVERIFY(!all.canGiveTime(now)); // the next instalment falls due later
    }

    // Lateness of an instalment is the server's count, not the clock.
    void debtInstalmentStates() {
        const QDateTime now = localDateTime(QDate(2025, 3, 10), QTime(12, 0));
        // A late count of 3 no longer matters once nothing is outstanding: payment clears
        // lateness, dueness and partial payment together.
        const auto paidLate = read<DebtInstalment>(R"({"id":1,"daysLate":3,"outstanding":0})");
        QVERIFY(!paidLate.overdue() && !paidLate.dueNow(now) && !paidLate.partial());
        // The date is more than two months past, but overdue() takes no moment at all and follows
        // the count of 0. Only dueNow() looks at the date.
        const auto past = read<DebtInstalment>(R"({"id":1,"daysLate":0,"outstanding":5,"dueAt":"2025-01-01"})");
        QVERIFY(!past.overdue());
        QVERIFY(past.dueNow(now));
        // This due time is earlier than noon on the same day and still does not count as due. The
        // answer fits a comparison with the start of the present day, which 00:00:01 misses by one
        // second; the bare date of instalment 12 above does count on its day.
        const auto future = read<DebtInstalment>(R"({"id":1,"outstanding":5,"dueAt":"2025-03-10T00:00:01"})");
        QVERIFY(!future.dueNow(now));
    }

    // The assistant's due date: a span of days, else the next named weekday.
    void debtDraftDue_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<std::optional<QDate>>("due");
        const QDate friday(2025, 3, 14);
        // A weekday named on that same weekday means a week later, never today: 14 March gives 21
        // March. The 0 days do not count as a span, so the weekday is used, after trimming and
        // without regard to case.
        QTest::newRow("Friday on a Friday") << QByteArray(R"({"dueWeekday":"  Friday ","dueInDays":0})") << friday
                                            << std::optional<QDate>(QDate(2025, 3, 21));
        QTest::newRow("friday on a Saturday") << QByteArray(R"({"dueWeekday":"friday"})") << friday.addDays(1)
                                              << std::optional<QDate>(QDate(2025, 3, 21));
        // Only English weekday names are understood. Another language gives no date and does not
        // fail the read.
        QTest::newRow("Spanish weekday") << QByteArray(R"({"dueWeekday":"viernes"})") << friday
                                         << std::optional<QDate>();
        QTest::newRow("nothing named") << QByteArray("{}") << friday << std::optional<QDate>();
        // The fraction is cut off, not rounded: 2.7 becomes 2 days and gives 16 March. It also
        // shows that a usable span beats the weekday, which would have given the 17th.
        QTest::newRow("2.7 days") << QByteArray(R"({"dueInDays":2.7,"dueWeekday":"monday"})") << friday
                                  << std::optional<QDate>(QDate(2025, 3, 16));
        // A negative span is passed over like a missing one, and Monday after Friday the 14th is
        // the 17th.
        QTest::newRow("-1 days uses weekday") << QByteArray(R"({"dueInDays":-1,"dueWeekday":"monday"})") << friday
                                              << std::optional<QDate>(QDate(2025, 3, 17));
        QTest::newRow("sunday from monday") << QByteArray(R"({"dueWeekday":"sunday"})") << QDate(2025, 3, 10)
                                            << std::optional<QDate>(QDate(2025, 3, 16));
        // Days when clocks go back in New York and Santiago: still the next date.
        QTest::newRow("New York fall back") << QByteArray(R"({"dueInDays":1})") << QDate(2025, 11, 2)
                                            << std::optional<QDate>(QDate(2025, 11, 3));
        // This day lasts 25 hours in Santiago, so adding 24 hours to its start would stop at 23:00
        // on the same date. Only counting in calendar days reaches 6 April.
        QTest::newRow("Santiago fall back") << QByteArray(R"({"dueInDays":1})") << QDate(2025, 4, 5)
                                            << std::optional<QDate>(QDate(2025, 4, 6));
        // The span is a valid JSON number but leads far beyond any date that can be held. The
        // result has to be no date, not one that has wrapped around.
        QTest::newRow("absurd span") << QByteArray(R"({"dueInDays":1e18})") << friday << std::optional<QDate>();
    }
    void debtDraftDue() {
        QFETCH(QByteArray, json);
        QFETCH(QDate, today);
        QFETCH(std::optional<QDate>, due);
        // An evening hour is fixed on purpose: the resolved due moment must be the start of its
        // day and carry nothing of 18:30.
        fixClock(today, QTime(18, 30));
        const auto resolved = read<DebtDraft>(json).resolvedDue(today);
        QCOMPARE(dateOf(resolved), due);
        // Compared with startOfDay() and not with 00:00, because in some zones a day that begins
        // with a clock change has no midnight.
        if (resolved)
            QCOMPARE(*resolved, resolved->date().startOfDay());
    }

    // Draft texts are trimmed; the direction is kept as sent and compared exactly.
    void debtDraftTexts() {
        // "Payable" with a capital is not the exact word, so the draft counts as receivable. So
        // does an empty direction; only "payable" turns it round.
        const auto d = read<DebtDraft>(R"({"direction":"Payable","partyName":"  Ana ","description":" pan ","notes":"x"})");
        QVERIFY(d.isReceivable());
        QCOMPARE(d.partyName, QStringLiteral("Ana"));
        QCOMPARE(d.description, QStringLiteral("pan"));
        QVERIFY(!read<DebtDraft>(R"({"direction":"payable"})").isReceivable());
        QVERIFY(read<DebtDraft>(R"({"direction":""})").isReceivable());
        // The draft is forgiving about wording, not about types: a number in a text field still
        // fails it.
        QVERIFY(readFails<DebtDraft>(R"({"notes":5})"));
    }
    // ---- tax and e-invoicing

    // A bare receipt is a pending boleta; the issue instant is required and strict.
    void taxDocumentDefaults() {
        const auto d = read<TaxDocument>(R"({"id":9,"issuedAt":"2025-03-10T15:00:00Z"})");
        QCOMPARE(d.type, QStringLiteral("03"));
        QCOMPARE(d.status, QStringLiteral("pending"));
        QCOMPARE(d.number, QString());
        // Two checks are needed because QDateTime equality compares instants and ignores the zone.
        // This one shows that the value was moved to local time, the next that the move did not
        // change the moment.
        QVERIFY(onLocalClock(d.issuedAt));
        QCOMPARE(d.issuedAt, QDateTime(QDate(2025, 3, 10), QTime(15, 0), Qt::UTC));
        QVERIFY(!d.voidInfo && !d.voidPending() && !d.voidRefused());
    }

    // Missing or malformed issue instants, or a bad void, fail the whole list.
    void taxDocumentFailures_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no issuedAt") << QByteArray(R"({"id":1})");
        // A debt would read a malformed date as absent, but here the issue instant is required, so
        // text that is no real date fails the receipt.
        QTest::newRow("month 13") << QByteArray(R"({"id":1,"issuedAt":"2025-13-01"})");
        QTest::newRow("id 1.0") << QByteArray(R"({"id":1.0,"issuedAt":"2025-03-01"})");
        QTest::newRow("void text") << QByteArray(R"({"id":1,"issuedAt":"2025-03-01","void":"yes"})");
        QTest::newRow("void attempts text")
            << QByteArray(R"({"id":1,"issuedAt":"2025-03-01","void":{"attempts":"2"}})");
    }
    void taxDocumentFailures() {
        QFETCH(QByteArray, json);
        // A good receipt is put in front of the row's bad one, so the read has to get past the
        // first and then fail on the second.
        const QByteArray list = "{\"items\":[{\"id\":2,\"issuedAt\":\"2025-03-01\"}," + json + "]}";
        const JsonDocument doc = JsonDocument::parse(list);
        // The exact exception type is asked for: a bad receipt must surface as a read error that
        // the caller can catch, never as a list that is one receipt short.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader(doc.root()).list<TaxDocument>("items"));
    }

    // A voided receipt hides its void's state; otherwise the void's state shows.
    void taxVoidStates_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("voidJson");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("refused");
        QTest::newRow("voided, void rejected") << "voided" << R"({"status":"rejected"})" << false << false;
        QTest::newRow("accepted, void rejected") << "accepted" << R"({"status":"rejected"})" << false << true;
        QTest::newRow("accepted, void error") << "accepted" << R"({"status":"error"})" << false << true;
        // A void that is there but says nothing about its status counts as still under way.
        QTest::newRow("void without status") << "accepted" << "{}" << true << false;
        QTest::newRow("void sent") << "accepted" << R"({"status":"sent"})" << true << false;
        // The void's words are compared exactly. One that is not known is neither pending nor
        // refused, so both answers can be false although a void exists.
        QTest::newRow("unknown void word") << "accepted" << R"({"status":"Rejected"})" << false << false;
        QTest::newRow("no void") << "accepted" << "null" << false << false;
    }
    void taxVoidStates() {
        QFETCH(QString, status);
        QFETCH(QString, voidJson);
        QFETCH(bool, pending);
        QFETCH(bool, refused);
        // The second placeholder stands outside quotes so that a row can supply a whole object or
        // a bare null. Both are filled in one call, so text put in for the first is not searched
        // again for placeholders.
        const auto d = read<TaxDocument>(
            QStringLiteral(R"({"id":1,"issuedAt":"2025-03-01","status":"%1","void":%2})").arg(status, voidJson).toUtf8());
        QCOMPARE(d.voidPending(), pending);
        QCOMPARE(d.voidRefused(), refused);
    }

    // The refusal sentence: SUNAT's code and trimmed wording, else the last error.
    void taxVoidProblem_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("problem");
        // The code leads, followed by a middle dot and the trimmed description.
        QTest::newRow("code and description") << QByteArray(R"({"cdrCode":"2324","cdrDescription":"  Ya anulado "})")
                                              << std::optional<QString>(QStringLiteral("2324 · Ya anulado"));
        QTest::newRow("description only") << QByteArray(R"({"cdrDescription":"Ya anulado"})")
                                          << std::optional<QString>(QStringLiteral("Ya anulado"));
        // With a blank description the code is dropped too: the answer is "timeout", not "1 ·
        // timeout".
        QTest::newRow("blank description, error") << QByteArray(R"({"cdrCode":"1","cdrDescription":"  ","lastError":" timeout "})")
                                                  << std::optional<QString>(QStringLiteral("timeout"));
        // A code alone is not shown as a problem. With no wording to go with it, the result is
        // empty and not a bare "1".
        QTest::newRow("nothing") << QByteArray(R"({"cdrCode":"1","lastError":"  "})") << std::optional<QString>();
    }
    void taxVoidProblem() {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, problem);
        QCOMPARE(read<TaxVoid>(json).problem(), problem);
    }

    // Sharing keeps every field and only sets the public link.
    void taxDocumentWithPublicUrl() {
        // The text fills fields of several kinds (amounts, a nested void, a link), so a copy that
        // lost one of them would be noticed in the comparison below.
        const auto d = read<TaxDocument>(
            R"({"id":1,"issuedAt":"2025-03-01","total":118,"igv":18,"void":{"status":"sent"},"pdfUrl":"/p.pdf"})");
        const auto shared = d.withPublicUrl(QStringLiteral("https://x.test/r/abc"));
        QCOMPARE(shared.publicUrl, std::optional<QString>(QStringLiteral("https://x.test/r/abc")));
        // The call returns a changed copy and leaves the receipt it was called on as it was.
        QVERIFY(!d.publicUrl);
        // Taking the link away again must give back the original. Comparing whole records this way
        // covers the other fields without listing them.
        auto back = shared;
        back.publicUrl.reset();
        QCOMPARE(back, d);
    }

    // Issuer series default; a malformed certificate expiry fails the answer.
    void sunatIssuer() {
        const auto s = read<SunatIssuer>(R"({"ruc":"20123456789"})");
        QCOMPARE(s.serieFactura, QStringLiteral("F001"));
        QCOMPARE(s.serieBoleta, QStringLiteral("B001"));
        QVERIFY(!s.certExpiresAt && !s.enabled && !s.hasCertificate);
        // The expiry may be left out, and a bare date is enough. Text that is no date fails, since
        // an expiry read as absent would look like a certificate without one.
        QVERIFY(read<SunatIssuer>(R"({"certExpiresAt":"2026-01-31"})").certExpiresAt);
        QVERIFY(readFails<SunatIssuer>(R"({"certExpiresAt":"next year"})"));
        // Flags must be JSON true or false; the number 1 is not taken for true.
        QVERIFY(readFails<SunatIssuer>(R"({"enabled":1})"));
    }

    // Readiness is unknown without a sunat object, false with an empty one.
    void invoiceContext() {
        // Three states have to stay apart: not told, told as not ready, and ready. A plain flag
        // would merge the first two.
        auto c = read<InvoiceContext>("{}");
        QVERIFY(!c.ready.has_value());
        QVERIFY(c.isPeru());
        QCOMPARE(c.currency, QStringLiteral("PEN"));
        // The country code is matched with its case, so "pe" is not Peru, while a missing country
        // is taken as Peru, as the empty object above shows.
        c = read<InvoiceContext>(R"({"sunat":{},"currencies":["PEN","USD"],"country":"pe"})");
        QCOMPARE(c.ready, std::optional<bool>(false));
        QCOMPARE(c.currencies, QStringList({"PEN", "USD"}));
        QVERIFY(!c.isPeru());
        QCOMPARE(read<InvoiceContext>(R"({"sunat":{"ready":true}})").ready, std::optional<bool>(true));
        // One entry of the wrong type fails the list of currencies. Other text lists are looser:
        // lookupFreeStates in salesTaxSettings() turns the number 7 into "7".
        QVERIFY(readFails<InvoiceContext>(R"({"currencies":["PEN",5]})"));
        QVERIFY(readFails<InvoiceContext>(R"({"sunat":true})"));
        // The fields inside the nested object are type-checked too, even when readiness is all the
        // caller is after.
        QVERIFY(readFails<InvoiceContext>(R"({"sunat":{"serieBoleta":3}})"));
    }

    // A line is complete with a real concept and a positive price; it writes
    // the price as text with two decimals.
    void invoiceLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<qint64>("price"); // hundredths
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("priceText");
        QTest::newRow("blank concept") << "   " << 1 << 500LL << false << "5.00";
        QTest::newRow("zero price") << "Pan" << 1 << 0LL << false << "0.00";
        // The quantity plays no part in completeness: a line with quantity 0 still counts as
        // complete, so a caller that needs at least one has to look at the quantity itself.
        QTest::newRow("zero quantity") << "Pan" << 0 << 500LL << true << "5.00";
        QTest::newRow("rounded") << " Pan " << 2 << 1250LL << true << "12.50";
        // One hundredth is the smallest price that counts as positive, and the text must keep its
        // leading zeros: 1 becomes "0.01".
        QTest::newRow("one cent") << "Pan" << 2 << 1LL << true << "0.01";
        // The price is held as whole hundredths, so all fifteen digits must come through to the
        // text with none rounded away.
        QTest::newRow("the largest a field allows") << "Pan" << 1 << 999999999999999LL << true << "9999999999999.99";
    }
    void invoiceLine() {
        QFETCH(QString, text);
        QFETCH(int, quantity);
        QFETCH(qint64, price);
        QFETCH(bool, complete);
        QFETCH(QString, priceText);
        InvoiceLine line;
        // The defaults are checked on the fresh line, before the row's values overwrite the
        // quantity.
        QCOMPARE(line.quantity, 1);
        QCOMPARE(line.affectation, QStringLiteral("10"));
        line.conceptText = text;
        line.quantity = quantity;
        line.unitPrice = Cents(price);
        QCOMPARE(line.isComplete(), complete);
        const QJsonObject json = line.toJson();
        // QJsonObject lists its keys in alphabetical order, so the expected list is sorted.
        // Comparing the whole list also catches a key that should not be sent.
        QCOMPARE(json.keys(), QStringList({"affectation", "concept", "quantity", "unitPrice"}));
        QCOMPARE(json.value("concept").toString(), text.trimmed());
        // toString() gives an empty text for a JSON number, so this fails if the price is ever
        // written as a number instead of text.
        QCOMPARE(json.value("unitPrice").toString(), priceText);
        QCOMPARE(json.value("quantity").toInteger(), quantity);
    }

    // Sales-tax settings: nested address, rates that must all be numbers.
    void salesTaxSettings() {
        const auto s = read<SalesTaxSettings>(R"({"collecting":true,"homeState":"TX",
            "items":[{"state":"TX","rate":8.25}],"lookupFreeStates":["CA",7],
            "address":{"street":"1 Main St","postalCode":"78701"},"baseRates":{"TX":6.25,"CA":7}})");
        QCOMPARE(s.items.size(), 1);
        QCOMPARE(s.items.first().rate, 8.25);
        // A number in this list is turned into text and does not fail the read, unlike the rates
        // further down, where a wrong type is refused.
        QCOMPARE(s.lookupFreeStates, QStringList({"CA", "7"}));
        // The address arrives as a nested object but is stored flat on the settings. A part that
        // was not sent stays absent, as the city does.
        QCOMPARE(s.street, std::optional<QString>(QStringLiteral("1 Main St")));
        QVERIFY(!s.city);
        QCOMPARE(s.baseRates.value("CA"), 7.0);
        QCOMPARE(s.baseRates.size(), 2);
        // A null rate is not skipped. Dropping it would leave the state without a rate and nobody
        // would be told.
        QVERIFY(readFails<SalesTaxSettings>(R"({"baseRates":{"TX":null}})"));
        QVERIFY(readFails<SalesTaxSettings>(R"({"baseRates":{"TX":"6"}})"));
        QVERIFY(readFails<SalesTaxSettings>(R"({"address":"Austin"})"));
        QVERIFY(readFails<SalesTaxSettings>(R"({"items":["TX"]})"));
        QVERIFY(read<SalesTaxSettings>("{}").baseRates.isEmpty());
    }

    // A lookup is exact unless the server says otherwise; report totals are nested.
    void salesTaxLookupAndReport() {
        QVERIFY(read<SalesTaxLookupResult>(R"({"state":"TX","rate":8.25})").exact);
        QVERIFY(!read<SalesTaxLookupResult>(R"({"exact":false})").exact);
        // The breakdown has to be a list; an empty object is not accepted as an empty one.
        QVERIFY(readFails<SalesTaxLookupResult>(R"({"breakdown":{}})"));
        const auto r = read<SalesTaxReport>(R"({"items":[{"state":"—","grossSales":10,"sales":2.0}],
            "totals":{"grossSales":10,"taxCollected":0.83,"sales":3.9}})");
        QCOMPARE(r.items.first().state, QStringLiteral("—"));
        // Counts are read loosely and cut down: the total 3.9 becomes 3. It comes from the totals
        // object and is not added up from the items, whose only row has 2 sales.
        QCOMPARE(r.sales, 3);
        QCOMPARE(r.taxCollected, 0.83_money);
        QCOMPARE(read<SalesTaxReport>("{}").sales, 0);
        QVERIFY(readFails<SalesTaxReport>(R"({"items":[{"certificateSales":"1"}]})"));
    }
    // ---- team and administration

    // Members need a JSON-integer id and an e-mail; one bad member fails the list.
    void memberReads() {
        const auto m = read<Member>(R"({"id":5,"email":"a@b.pe"})");
        QVERIFY(!m.isAdmin);
        QVERIFY(!m.firstName);
        QVERIFY(readFails<Member>(R"({"id":5})"));
        // The same address with id 5 is accepted above, so it is the written form 5.0 alone that
        // fails here.
        QVERIFY(readFails<Member>(R"({"id":5.0,"email":"a@b.pe"})"));
        // The members arrive as a bare array at the top level, hence readList on the root. The
        // good first member shows that the second one's text id fails the entire list.
        const JsonDocument doc = JsonDocument::parse(R"([{"id":1,"email":"a@b.pe"},{"id":"2","email":"c@d.pe"}])");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readList<Member>(doc.root()));
        QVERIFY(readFails<KnownPerson>(R"({"id":5,"email":"a@b.pe","photoUrl":3})"));
    }

    // The display name never carries a stray space and is absent when blank.
    void knownPersonDisplayName_data() {
        // The column holds a piece of an object, without braces, which the slot below puts after
        // the fixed id and e-mail.
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<std::optional<QString>>("display");
        QTest::newRow("both") << QByteArray(R"("firstName":" Ana ","lastName":"Soto")")
                              << std::optional<QString>(QStringLiteral("Ana Soto"));
        // Each part is trimmed first and the space goes in only between two parts that have
        // something left, so a blank last name leaves "Ana" with no space after it.
        QTest::newRow("blank last") << QByteArray(R"("firstName":"Ana","lastName":"  ")")
                                    << std::optional<QString>(QStringLiteral("Ana"));
        QTest::newRow("only last") << QByteArray(R"("lastName":"Soto")") << std::optional<QString>(QStringLiteral("Soto"));
        QTest::newRow("both blank") << QByteArray(R"("firstName":" ","lastName":"")") << std::optional<QString>();
        QTest::newRow("absent") << QByteArray(R"("firstName":null)") << std::optional<QString>();
    }
    void knownPersonDisplayName() {
        QFETCH(QByteArray, names);
        QFETCH(std::optional<QString>, display);
        const auto p = read<KnownPerson>("{\"id\":1,\"email\":\"a@b.pe\"," + names + "}");
        QCOMPARE(p.displayName(), display);
    }

    // Console records read loosely: whole-number ids, lenient dates, summed members.
    void platformAdmins() {
        // Both values would fail or matter elsewhere: a Member refuses the id 12.0 and a receipt
        // refuses an unreadable date. Here the first reads as 12 and the second as absent.
        auto a = read<PlatformAdminAccount>(R"({"id":12.0,"createdAt":"ayer"})");
        QCOMPARE(a.id, 12);
        QVERIFY(!a.createdAt);
        QCOMPARE(a.memberCount(), 0);
        // The members are added up over the activities, 2 + 3 = 5. The second activity has no id
        // and no kind, which is accepted, and an id of 7.9 is cut to 7.
        a = read<PlatformAdminAccount>(R"({"id":3,"activities":[{"id":7.9,"memberCount":2,"kind":"company"},{"memberCount":3}]})");
        QCOMPARE(a.memberCount(), 5);
        QCOMPARE(a.activities.first().id, 7);
        QVERIFY(a.activities.first().isCompany());
        // Without a kind the activity is not a company: the word has to be sent.
        QVERIFY(!a.activities.last().isCompany());
        QCOMPARE(a.activities.last().currency, QStringLiteral("PEN"));
        QCOMPARE(a.activities.last().themeColor, QString());
        const auto t = read<PlatformTotals>(R"({"activities":4,"adminAccounts":2.0})");
        QCOMPARE(t.adminAccounts, 2);
        QCOMPARE(t.memberships, 0);
    }

    // Audit pages: required items and creation instants, total defaulting to the count.
    void auditLog_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("total");
        const QByteArray ok = R"({"id":1,"action":"debt.paid","createdAt":"2025-03-10T15:00:00Z"})";
        QTest::newRow("no total") << QByteArray("{\"items\":[" + ok + "," + ok + "]}") << false << qint64(2);
        // The total sent is kept although the page holds a single entry: it counts the whole log
        // and not this page, so it must not be replaced by the item count.
        QTest::newRow("total") << QByteArray("{\"items\":[" + ok + "],\"total\":40,\"limit\":50}") << false << qint64(40);
        QTest::newRow("no items") << QByteArray(R"({"total":3})") << true << qint64(0);
        // The total may be missing, but when it is sent it must be written as an integer. 4.0
        // fails, unlike the loose counts in PlatformTotals.
        QTest::newRow("total 4.0") << QByteArray("{\"items\":[],\"total\":4.0}") << true << qint64(0);
        QTest::newRow("no action") << QByteArray(R"({"items":[{"id":1,"createdAt":"2025-03-10"}]})") << true << qint64(0);
        QTest::newRow("no createdAt") << QByteArray(R"({"items":[{"id":1,"action":"x"}]})") << true << qint64(0);
        // 30 February has the right shape but does not exist, so the date itself is checked and
        // not only its pattern.
        QTest::newRow("bad createdAt") << QByteArray(R"({"items":[{"id":1,"action":"x","createdAt":"2025-02-30"}]})")
                                       << true << qint64(0);
        // The context may be left out, but a list in its place fails even when it is empty.
        QTest::newRow("context list") << QByteArray(R"({"items":[{"id":1,"action":"x","createdAt":"2025-03-10","context":[]}]})")
                                      << true << qint64(0);
        QTest::newRow("entityId text") << QByteArray(R"({"items":[{"id":1,"action":"x","createdAt":"2025-03-10","entityId":"4"}]})")
                                       << true << qint64(0);
    }
    void auditLog() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(qint64, total);
        QCOMPARE(readFails<AuditLogPage>(json), fails);
        // The total is compared only for rows that can be read, since a second read of a bad one
        // would throw. The 0 in those rows is a filler.
        if (!fails)
            QCOMPARE(read<AuditLogPage>(json).total, total);
    }

    // Audit instants keep the zone they were written in; context keeps its values.
    void auditEntry() {
        auto e = read<AuditLogEntry>(R"({"id":1,"action":"debt.extended","createdAt":"2025-03-10T15:00:00Z",
            "context":{"party":"Ana","amount":12.5,"movementsRemoved":2,"until":null,"extra":{"a":[1,"b"]}}})");
        // Receipts and orders are moved to local time when read; an audit entry is not, so both
        // the zone and the written hour of 15:00 must survive.
        QCOMPARE(e.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(e.createdAt.time(), QTime(15, 0));
        QVERIFY(e.context);
        QCOMPARE(e.context->value("party").toString(), QStringLiteral("Ana"));
        QCOMPARE(e.context->value("amount").toDouble(), 12.5);
        QCOMPARE(e.context->value("movementsRemoved").toInteger(), 2);
        // A null inside the context stays there as a value, so a reader can tell it from a key
        // that was not sent.
        QVERIFY(e.context->value("until").isNull());
        QCOMPARE(e.context->value("extra").toObject().value("a").toArray().at(1).toString(), QStringLiteral("b"));
        e = read<AuditLogEntry>(R"({"id":1,"action":"auth.login","createdAt":"2025-03-10T15:00:00"})");
        // Text without a zone is taken as local time, with the hour as written.
        QCOMPARE(e.createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(e.createdAt.time(), QTime(15, 0));
        QVERIFY(!e.context);
    }
    // ---- tickets

    // "paid" falls back to the price, reads numbers and numeric text, and never fails.
    void ticketPaid_data() {
        QTest::addColumn<QByteArray>("paid");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("paidUp");
        // The price is 10 in every row. With no figure sent, the ticket counts as paid in full, so
        // the absent and null rows are both paid up.
        QTest::newRow("absent") << QByteArray() << 10.0 << true;
        QTest::newRow("null") << QByteArray(R"(,"paid":null)") << 10.0 << true;
        // Numeric text is trimmed and read. 12.5 is more than the price, which still counts as
        // paid up.
        QTest::newRow("text 12.50") << QByteArray(R"(,"paid":" 12.50 ")") << 12.5 << true;
        // Text that is no number reads as 0, not as the price: the fallback is for a missing or
        // null figure only. Otherwise a garbled payment would pass for a full one.
        QTest::newRow("letters") << QByteArray(R"(,"paid":"abc")") << 0.0 << false;
        QTest::newRow("number 7") << QByteArray(R"(,"paid":7)") << 7.0 << false;
        QTest::newRow("flag") << QByteArray(R"(,"paid":true)") << 0.0 << false;
        QTest::newRow("object") << QByteArray(R"(,"paid":{})") << 0.0 << false;
        // Qt's number parser accepts "nan" as a value, and comparisons with such a value are
        // false, so it has to be turned into 0 before the figure is used.
        QTest::newRow("text nan") << QByteArray(R"(,"paid":"nan")") << 0.0 << false;
        // A sub-cent figure is read to the hundredth, half away from zero.
        QTest::newRow("9.995") << QByteArray(R"(,"paid":9.995)") << 10.0 << true;
        // 9.994 goes down to 9.99, which leaves one cent owed, so the ticket is not paid up. The
        // row above goes up to 10.00 and owes nothing.
        QTest::newRow("9.994") << QByteArray(R"(,"paid":9.994)") << 9.99 << false;
    }
    void ticketPaid() {
        QFETCH(QByteArray, paid);
        QFETCH(double, value);
        QFETCH(bool, paidUp);
        // A row's piece begins with its own comma, so the empty piece of the "absent" row still
        // leaves valid JSON.
        const auto t = read<Ticket>("{\"id\":1,\"price\":10" + paid + "}");
        QCOMPARE(t.paid, value);
        QCOMPARE(t.isPaidUp(), paidUp);
        // The two answers must never contradict each other: owed is zero exactly when the ticket
        // is paid up.
        QCOMPARE(t.owed() == 0.0, paidUp);
    }

    // Owed is the plain difference from one cent up; overpaid tickets owe nothing.
    void ticketOwed() {
        QCOMPARE(read<Ticket>(R"({"id":1,"price":10,"paid":9.98})").owed(), 10 - 9.98);
        // The extra 2 do not become a negative debt, which would lower the sum if amounts owed
        // were added up over many tickets.
        QCOMPARE(read<Ticket>(R"({"id":1,"price":10,"paid":12})").owed(), 0.0);
        QVERIFY(read<Ticket>(R"({"id":1,"price":10,"paid":12})").isPaidUp());
    }

    // Only available, assigned and refunded tickets are out of collection.
    void ticketCollectable_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("collectable");
        // A null QString in this table means that the status key is left out altogether, which the
        // slot below tests with isNull().
        QTest::newRow("default issued") << QString() << true;
        QTest::newRow("redeemed") << "redeemed" << true;
        // Collection is ruled out by a list of words, not ruled in, so a status nobody knows, or
        // one in the wrong case, leaves the ticket collectable.
        QTest::newRow("unknown") << "lost" << true;
        QTest::newRow("available") << "available" << false;
        QTest::newRow("assigned") << "assigned" << false;
        QTest::newRow("refunded") << "refunded" << false;
        QTest::newRow("Refunded") << "Refunded" << true;
    }
    void ticketCollectable() {
        QFETCH(QString, status);
        QFETCH(bool, collectable);
        const QByteArray json = status.isNull() ? QByteArray(R"({"id":1})")
                                                : QStringLiteral(R"({"id":1,"status":"%1"})").arg(status).toUtf8();
        const auto t = read<Ticket>(json);
        QCOMPARE(t.isCollectable(), collectable);
        if (status.isNull())
            QCOMPARE(t.status, QStringLiteral("issued"));
    }

    // Checked-only keys still fail a ticket, and with it the answer.
    void ticketFailures() {
        // Extras must be objects with well-typed values although they serve only as a check on the
        // ticket.
        QVERIFY(readFails<Ticket>(R"({"id":1,"extras":["x"]})"));
        QVERIFY(readFails<Ticket>(R"({"id":1,"extras":[{"qty":"2"}]})"));
        QVERIFY(readFails<Ticket>(R"({"id":1,"soldAt":5})"));
        QVERIFY(readFails<Ticket>(R"({"id":1.0})"));
        // The counterpart to the failures above: soldAt is text as required, and that it is no
        // date does no harm.
        QVERIFY(!readFails<Ticket>(R"({"id":1,"extras":[{"id":2,"qty":1}],"soldAt":"luego"})"));
        const auto list = JsonDocument::parse(R"([{"id":1},{"id":2,"extras":"x"}])");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readList<Ticket>(list.root()));
    }

    // Status and format words, raised money and the sold fraction.
    void ticketEventDerived() {
        auto e = read<TicketEvent>(R"({"id":1})");
        QCOMPARE(e.status, QStringLiteral("draft"));
        QCOMPARE(e.format, QStringLiteral("consumo"));
        QVERIFY(!e.isArchived() && !e.isSelling() && !e.isRaffle() && !e.isEntry());
        // Without a number on offer there is nothing to divide by, so the fraction is absent and
        // not 0. The days to the event are absent in the same way without a date.
        QVERIFY(!e.soldFraction());
        QVERIFY(!e.daysAway(QDate(2025, 3, 14)));
        QVERIFY(read<TicketEvent>(R"({"id":1,"status":"done"})").isArchived());
        QVERIFY(read<TicketEvent>(R"({"id":1,"status":"cancelled"})").isArchived());
        QVERIFY(read<TicketEvent>(R"({"id":1,"status":"active","format":"rifa"})").isSelling());
        // More sold than on offer, a number among the texts, and one product without a kind: the
        // record has to cope with all three.
        e = read<TicketEvent>(R"({"id":1,"onOffer":10,"sold":12,"format":"entrada","howToPay":["Yape",987],
            "products":[{"id":1,"price":10,"sold":3},{"id":2,"kind":"extra","price":2,"sold":5.0,"parentId":1}]})");
        // Raised is price times sold over the products, extras included: 10 × 3 + 2 × 5 = 40. The
        // event's own sold figure of 12 takes no part in it.
        QCOMPARE(e.raised(), 40.0);
        // 12 sold of 10 on offer would be 1.2, so the fraction is capped at 1.
        QCOMPARE(e.soldFraction(), std::optional<double>(1.0));
        QVERIFY(e.isEntry());
        QCOMPARE(e.howToPay, QStringList({"Yape", "987"}));
        // The first product names no kind and counts as a plate.
        QVERIFY(e.products[0].isPlate() && e.products[1].isExtra());
        QCOMPARE(read<TicketEvent>(R"({"id":1,"onOffer":4,"sold":1})").soldFraction(), std::optional<double>(0.25));
        QVERIFY(readFails<TicketEvent>(R"({"id":1,"drawnAt":3})"));
        // A product without an id fails its event, even though it has a name.
        QVERIFY(readFails<TicketEvent>(R"({"id":1,"products":[{"name":"x"}]})"));
    }

    // Days to the event in calendar days, whatever the hour, across clock changes.
    void ticketEventDaysAway_data() {
        QTest::addColumn<QString>("heldOn");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<qint64>("days");
        // Half an hour before midnight is still today: the answer is a difference of dates and not
        // of hours.
        QTest::newRow("today late") << "2025-03-14T23:30:00" << QDate(2025, 3, 14) << qint64(0);
        QTest::newRow("yesterday") << "2025-03-13" << QDate(2025, 3, 14) << qint64(-1);
        QTest::newRow("tomorrow") << "2025-03-15" << QDate(2025, 3, 14) << qint64(1);
        // West of Greenwich this instant still falls on the evening of the 14th. The expected 1
        // follows the date as written in the text, not the date it becomes after conversion.
        QTest::newRow("zoned text, its own day") << "2025-03-15T02:00:00Z" << QDate(2025, 3, 14) << qint64(1);
        // 9 March lasts only 23 hours in New York. Dividing elapsed hours by 24 would give 0 for
        // tomorrow, so the days must be counted on the calendar.
        QTest::newRow("New York spring forward") << "2025-03-10" << QDate(2025, 3, 9) << qint64(1);
        // In Santiago the clocks skip midnight at the start of 7 September, so the bare date names
        // a time that does not exist there and must still count as that day.
        QTest::newRow("Santiago spring forward") << "2025-09-07" << QDate(2025, 9, 6) << qint64(1);
        QTest::newRow("back over it") << "2025-09-06" << QDate(2025, 9, 7) << qint64(-1);
    }
    void ticketEventDaysAway() {
        QFETCH(QString, heldOn);
        QFETCH(QDate, today);
        QFETCH(qint64, days);
        const auto e = read<TicketEvent>(QStringLiteral(R"({"id":1,"heldOn":"%1"})").arg(heldOn).toUtf8());
        QCOMPARE(e.daysAway(today), std::optional<qint64>(days));
    }

    // Order lines write extras only when there are some, and extras never nest.
    void ticketOrderLine() {
        TicketOrderLine plain{3, 2, {}};
        QJsonObject json = plain.toJson();
        // With no extras the key is left out, not sent as an empty list. The keys come back in
        // alphabetical order.
        QCOMPARE(json.keys(), QStringList({"productId", "quantity"}));
        QCOMPARE(json.value("productId").toInteger(), 3);
        // The extras are lines of the same type as the order line that holds them, so the same
        // writer serves both levels, and an extra's own empty list leaves no key behind.
        TicketOrderLine withExtras{3, 2, {{8, 1, {}}, {9, 2, {}}}};
        json = withExtras.toJson();
        const QJsonArray extras = json.value("extras").toArray();
        QCOMPARE(extras.size(), 2);
        QCOMPARE(extras.at(1).toObject().value("quantity").toInteger(), 2);
        QVERIFY(!extras.at(0).toObject().contains("extras"));
    }

    // The door check: only JSON true lets in; a non-object ticket is ignored.
    void ticketScan() {
        // Without an ok the answer is no entry. A door check must not let someone in because a key
        // was missing.
        auto s = read<TicketScan>(R"({"reason":"already"})");
        QVERIFY(!s.ok);
        QCOMPARE(s.reason, std::optional<QString>(QStringLiteral("already")));
        // The text "true" neither lets in nor fails the read; it counts as a refusal. The reason
        // is stricter, and a number there fails the answer.
        QVERIFY(!read<TicketScan>(R"({"ok":"true"})").ok);
        QVERIFY(!read<TicketScan>(R"({"ok":true,"ticket":"T-1"})").ticket);
        // A list is skipped like the plain text above it, so a caller can have ok set and still no
        // ticket to show.
        QVERIFY(!read<TicketScan>(R"({"ok":true,"ticket":[]})").ticket);
        s = read<TicketScan>(R"({"ok":true,"ticket":{"id":4,"code":"abc"}})");
        QVERIFY(s.ok);
        QCOMPARE(s.ticket->code, QStringLiteral("abc"));
        QVERIFY(readFails<TicketScan>(R"({"ok":true,"reason":3})"));
    }

    // The assistant's event: an explicit date wins, else the next named weekday.
    void ticketEventDraft_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<std::optional<QDate>>("date");
        const QDate friday(2025, 3, 14);
        // The weekday follows the same rule as a debt's: named on its own day, it means a week
        // later.
        QTest::newRow("Friday on a Friday") << QByteArray(R"({"weekday":" Friday "})") << friday
                                            << std::optional<QDate>(QDate(2025, 3, 21));
        QTest::newRow("Spanish weekday") << QByteArray(R"({"weekday":"sábado"})") << friday << std::optional<QDate>();
        // The date is trimmed before it is read and beats the weekday, which would have given 17
        // March.
        QTest::newRow("explicit date") << QByteArray(R"({"heldOn":" 2025-04-02 ","weekday":"monday"})") << friday
                                       << std::optional<QDate>(QDate(2025, 4, 2));
        // A date that does not exist is passed over in favour of the weekday and does not fail the
        // draft.
        QTest::newRow("month 13 uses weekday") << QByteArray(R"({"heldOn":"2025-13-02","weekday":"monday"})") << friday
                                               << std::optional<QDate>(QDate(2025, 3, 17));
        QTest::newRow("blank date") << QByteArray(R"({"heldOn":"  "})") << friday << std::optional<QDate>();
        QTest::newRow("Santiago fall back") << QByteArray(R"({"weekday":"sunday"})") << QDate(2025, 4, 5)
                                            << std::optional<QDate>(QDate(2025, 4, 6));
    }
    void ticketEventDraft() {
        QFETCH(QByteArray, json);
        QFETCH(QDate, today);
        QFETCH(std::optional<QDate>, date);
        // resolvedDate() takes no argument and counts from the clock, unlike the debt draft's
        // resolvedDue(today), so the day has to be fixed before the call.
        fixClock(today, QTime(9, 0));
        QCOMPARE(dateOf(read<TicketEventDraft>(json).resolvedDate()), date);
    }

    // Draft texts: the kind defaults to "comida" untrimmed, product texts trimmed.
    void ticketEventDraftTexts() {
        const auto d = read<TicketEventDraft>(R"({"name":" Pollada ","from":" 12:00 ",
            "products":[{"name":" Chicha ","kind":"extra","parent":" Pollo ","quantity":20.5}]})");
        QCOMPARE(d.kind, QStringLiteral("comida"));
        // The event's name keeps its blanks while the start time and the product texts lose
        // theirs, so whoever shows the name has to trim it.
        QCOMPARE(d.name, QStringLiteral(" Pollada "));
        QCOMPARE(d.from, QStringLiteral("12:00"));
        QCOMPARE(d.products.first().name, QStringLiteral("Chicha"));
        QCOMPARE(d.products.first().parent, QStringLiteral("Pollo"));
        // A fractional quantity is cut down: 20.5 becomes 20.
        QCOMPARE(d.products.first().quantity, 20);
        QCOMPARE(read<TicketProductDraft>("{}").kind, QStringLiteral("plato"));
    }
    // ---- marketplace, orders and messages

    // A shop's colour is six hex digits once hashes and blanks are dropped; else the palette's.
    void shopColour_data() {
        QTest::addColumn<QByteArray>("colour");
        QTest::addColumn<std::optional<quint32>>("rgb");
        // The column holds the raw JSON value, quotes included. The six digits fill the lower 24
        // bits and the top byte is set to FF.
        QTest::newRow("hash") << QByteArray("\"#1A2B3C\"") << std::optional<quint32>(0xFF1A2B3Cu);
        QTest::newRow("blanks, lower") << QByteArray(R"(" 1a2b3c ")") << std::optional<quint32>(0xFF1A2B3Cu);
        // Hashes are removed wherever they stand, not only in front, and the digits are counted
        // after that.
        QTest::newRow("hash inside") << QByteArray("\"1a#2b3c\"") << std::optional<quint32>(0xFF1A2B3Cu);
        QTest::newRow("three digits") << QByteArray("\"#FFF\"") << std::optional<quint32>();
        QTest::newRow("not hex") << QByteArray(R"("GGGGGG")") << std::optional<quint32>();
        // Six characters, like the plus sign in the next row, but not six digits. Lenient number
        // parsing could accept a prefix or a sign, so the characters themselves must be checked.
        QTest::newRow("0x prefix") << QByteArray(R"("0x1a2b")") << std::optional<quint32>();
        QTest::newRow("plus sign") << QByteArray(R"("+1a2b3")") << std::optional<quint32>();
        QTest::newRow("absent") << QByteArray("null") << std::optional<quint32>();
    }
    void shopColour() {
        QFETCH(QByteArray, colour);
        QFETCH(std::optional<quint32>, rgb);
        QCOMPARE(read<MarketplaceShop>("{\"colour\":" + colour + "}").colour, rgb);
    }

    // Shop defaults, the token from its address, and failures on wrong types.
    void shopReads() {
        const auto s = read<MarketplaceShop>(
            "{\"name\":\"Bodega\",\"url\":\"https://x.test/m/shop/ab12\","
            R"("matches":[{"name":"Pan","price":0.5}],"products":3.0})");
        QCOMPARE(s.initials, QStringLiteral("?"));
        QCOMPARE(s.currency, QStringLiteral("PEN"));
        // The token is the last piece of the shop's address.
        QCOMPARE(s.token(), QStringLiteral("ab12"));
        QCOMPARE(s.products, 3);
        QCOMPARE(s.matches.first().price, 0.5_money);
        // A colour that cannot be read as text gives none, but a colour sent as a number fails the
        // shop, even though 123456 has six digits.
        QVERIFY(readFails<MarketplaceShop>(R"({"colour":123456})"));
        QVERIFY(readFails<MarketplaceShop>(R"({"matches":["Pan"]})"));
        QVERIFY(readFails<MarketplaceCatalog>(R"({"url":5})"));
        QVERIFY(readFails<MarketplaceCatalog>(R"({"items":[{"description":1}]})"));
    }

    // Cart lines price by the variant when one is chosen and write only its ids.
    void cartLine() {
        const auto catalog = read<MarketplaceCatalog>(
            R"({"token":"ab12","items":[{"id":7,"name":"Polo","price":12.5,"variants":[{"id":70,"label":"M rojo","price":10}]}]})");
        const MarketplaceItem item = catalog.items.first();
        // The item costs 12.5 and the variant 10, so three of them tell which price was used: 30
        // with the variant, 37.5 without.
        const CartLine withVariant{item, item.variants.first(), 3};
        QCOMPARE(withVariant.total(), 30.0_money);
        QCOMPARE(withVariant.label(), QStringLiteral("Polo · M rojo"));
        QJsonObject json = withVariant.toJson();
        QCOMPARE(json.value("productId").toInteger(), 7);
        QCOMPARE(json.value("variantId").toInteger(), 70);
        QCOMPARE(json.value("quantity").toInteger(), 3);
        const CartLine plain{item, std::nullopt, 3};
        QCOMPARE(plain.total(), 37.5_money);
        QCOMPARE(plain.label(), QStringLiteral("Polo"));
        // With no variant the key is left out altogether, not sent as null.
        QVERIFY(!plain.toJson().contains("variantId"));
        // Returns a new line and leaves the old one with its quantity of 3.
        const CartLine more = plain.withQuantity(5);
        QCOMPARE(more.quantity, 5);
        QCOMPARE(plain.quantity, 3);
        QCOMPARE(more.item, plain.item);
    }

    // Payment options: blank parts drop out of the subtitle and the number.
    void paymentOption() {
        // Blank parts are treated as missing and the rest are trimmed. With only the holder left
        // there is no separator, and a number made of blanks counts as none.
        auto p = read<PaymentOption>(R"({"bankName":"  ","holder":"  Ana Soto ","accountNumber":"   "})");
        QCOMPARE(p.kind, QStringLiteral("bank"));
        QCOMPARE(p.subtitle(), QStringLiteral("Ana Soto"));
        QVERIFY(!p.number());
        QVERIFY(!p.isQr());
        p = read<PaymentOption>(R"({"kind":"qr","bankName":"BCP","holder":"Ana","accountNumber":" 987 "})");
        QCOMPARE(p.subtitle(), QStringLiteral("BCP · Ana"));
        QCOMPARE(p.number(), std::optional<QString>(QStringLiteral("987")));
        QVERIFY(p.isQr());
        // With neither bank nor holder the subtitle is an empty text, while the number above is
        // absent, so the two are tested differently.
        QCOMPARE(read<PaymentOption>("{}").subtitle(), QString());
    }

    // The map query: both coordinates in shortest form, else a non-blank address.
    void orderMapQuery_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<std::optional<QString>>("query");
        QTest::newRow("coordinates") << QByteArray(R"("deliveryLat":-12.05,"deliveryLng":-77.04,"deliveryAddress":"Av. Lima")")
                                     << std::optional<QString>(QStringLiteral("-12.05,-77.04"));
        // A whole coordinate is written with one decimal, so -12 becomes "-12.0".
        QTest::newRow("whole values") << QByteArray(R"("deliveryLat":-12,"deliveryLng":77)")
                                      << std::optional<QString>(QStringLiteral("-12.0,77.0"));
        // The digits have to come back as sent. A fixed number of decimals would cut -77.0427934
        // short and move the pin.
        QTest::newRow("long fraction") << QByteArray(R"("deliveryLat":-12.046374,"deliveryLng":-77.0427934)")
                                       << std::optional<QString>(QStringLiteral("-12.046374,-77.0427934"));
        // Half a coordinate pair is useless and is dropped; the blank address cannot stand in for
        // it, so there is no query.
        QTest::newRow("one coordinate, blank address") << QByteArray(R"("deliveryLat":-12.05,"deliveryAddress":"  ")")
                                                       << std::optional<QString>();
        // Blanks are ignored only when deciding whether there is an address. The text handed on
        // keeps them.
        QTest::newRow("address kept as typed") << QByteArray(R"("deliveryAddress":" Av. Lima 123 ")")
                                               << std::optional<QString>(QStringLiteral(" Av. Lima 123 "));
        QTest::newRow("nothing") << QByteArray(R"("note":"x")") << std::optional<QString>();
    }
    void orderMapQuery() {
        QFETCH(QByteArray, fields);
        QFETCH(std::optional<QString>, query);
        // The piece follows a comma, so a row must supply at least one field. That is why the
        // "nothing" row carries a note that plays no part in the query.
        const auto o = read<CustomerOrder>("{\"id\":1,\"createdAt\":\"2025-03-10T10:00:00Z\"," + fields + "}");
        QCOMPARE(o.mapQuery(), query);
    }

    // Awaiting delivery: confirmed, its sale standing, not yet delivered.
    void orderStates_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("awaiting");
        QTest::newRow("confirmed") << QByteArray(R"("status":"confirmed")") << true;
        // A confirmed order whose sale was cancelled has nothing left to deliver, so the status
        // alone is not enough.
        QTest::newRow("sale cancelled") << QByteArray(R"("status":"confirmed","saleCancelled":true)") << false;
        QTest::newRow("delivered") << QByteArray(R"("status":"confirmed","deliveredAt":"2025-03-11T09:00:00Z")") << false;
        // The status is missing here, which makes the order pending; asking for delivery does not
        // by itself make it wait for one.
        QTest::newRow("pending") << QByteArray(R"("fulfilment":"delivery")") << false;
        QTest::newRow("Confirmed") << QByteArray(R"("status":"Confirmed")") << false;
    }
    void orderStates() {
        QFETCH(QByteArray, fields);
        QFETCH(bool, awaiting);
        const auto o = read<CustomerOrder>("{\"id\":1,\"createdAt\":\"2025-03-10T10:00:00Z\"," + fields + "}");
        QCOMPARE(o.awaitingDelivery(), awaiting);
    }

    // Order defaults; a missing creation or malformed answer instant fails the list.
    void orderReads() {
        const auto o = read<CustomerOrder>(R"({"id":1,"createdAt":"2025-03-10T10:00:00Z","items":[{"name":"Pan","quantity":2.0}]})");
        QVERIFY(o.isPending() && !o.isForDelivery());
        QCOMPARE(o.fulfilment, QStringLiteral("pickup"));
        QVERIFY(onLocalClock(o.createdAt));
        // A line that does not say whether its product still exists is taken to have one.
        QVERIFY(o.items.first().productExists);
        QCOMPARE(o.items.first().quantity, 2);
        // The answer instant may be left out, as the first order shows, but once sent it has to be
        // a real date. "ayer" therefore fails the second order and the list with it.
        const auto list = JsonDocument::parse(
            R"([{"id":1,"createdAt":"2025-03-10"},{"id":2,"createdAt":"2025-03-10","answeredAt":"ayer"}])");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readList<CustomerOrder>(list.root()));
        QVERIFY(readFails<CustomerOrder>(R"({"id":1})"));
        QVERIFY(readFails<CustomerOrder>(R"({"id":1,"createdAt":"2025-03-10","archivedAt":"nunca"})"));
        QVERIFY(readFails<CustomerOrder>(R"({"id":1,"createdAt":"2025-03-10","items":[{"unitPrice":"2"}]})"));
    }

    // Purchases: lenient checked dates, and labels that keep the variant whole.
    void purchases() {
        // placedAt tolerates text that is no date, while archivedAt, checked at the end of this
        // slot, fails on the same word.
        const auto p = read<Purchase>(R"({"id":3,"fulfilment":"delivery","placedAt":"ayer","items":[
            {"name":"Polo","variant":"M · rojo"},{"name":"Pan"},{"name":"Té","variant":""}]})");
        QVERIFY(p.isForDelivery());
        QCOMPARE(p.currency, QStringLiteral("PEN"));
        // The variant contains the separator itself and is added whole, not split or shortened.
        QCOMPARE(p.items[0].label(), QStringLiteral("Polo · M · rojo"));
        QCOMPARE(p.items[1].label(), QStringLiteral("Pan"));
        // An empty variant is not the same as a missing one: the separator is still written and
        // the label ends in a blank.
        QCOMPARE(p.items[2].label(), QStringLiteral("Té · "));
        QVERIFY(readFails<Purchase>(R"({"placedAt":5})"));
        QVERIFY(readFails<Purchase>(R"({"archivedAt":"ayer"})"));
    }

    // Messages: unread without readAt, image attachments by media type.
    void chatMessages() {
        auto m = read<ChatMessage>(R"({"id":4,"createdAt":"2025-03-10T10:00:00Z","attachmentType":"image/png"})");
        QVERIFY(!m.readAt);
        QVERIFY(m.isImage());
        QVERIFY(!m.fromCustomer);
        // No attachment type means no image. This message also has no id and is accepted; the
        // creation instant is what a message cannot do without.
        QVERIFY(!read<ChatMessage>(R"({"createdAt":"2025-03-10"})").isImage());
        // The media type is matched with its case, so a capital letter is enough to make it no
        // image.
        QVERIFY(!read<ChatMessage>(R"({"createdAt":"2025-03-10","attachmentType":"Image/png"})").isImage());
        QVERIFY(readFails<ChatMessage>(R"({"id":4})"));
        QVERIFY(readFails<ChatMessage>(R"({"createdAt":"2025-03-10","author":1})"));
    }

    // Conversations: malformed times read as none, and the time shows locally.
    void conversations() {
        // 30 February reads as no time instead of failing the conversation, so one bad time does
        // not lose the entry. A number in its place still fails.
        auto c = read<Conversation>(R"({"id":9,"lastAt":"2025-02-30T10:00:00"})");
        QCOMPARE(c.kind, QStringLiteral("order"));
        QVERIFY(!c.lastAt);
        QVERIFY(!c.total);
        c = read<Conversation>(R"({"kind":"quote","lastAt":"2025-03-10T15:00:00Z","total":0})");
        QCOMPARE(c.lastAt->timeSpec(), Qt::LocalTime);
        QCOMPARE(*c.lastAt, QDateTime(QDate(2025, 3, 10), QTime(15, 0), Qt::UTC));
        // A total of 0 is a real figure and must stay apart from no total, which the first
        // conversation has.
        QCOMPARE(c.total, std::optional<double>(0.0));
        QVERIFY(readFails<Conversation>(R"({"lastAt":1})"));
    }

    // What repeats from record to record in a long list (a status, a
    // customer, a purchase's holder, a line's label) is held once.
    void repeatedTextsHeldOnce() {
        // Covers texts at three depths: a plain field, an optional one, which the field function
        // unwraps, and the label of a line inside the record.
        const QByteArray quote = R"({"id":1,"name":"Boda","status":"sent","customerName":"Ana Ríos",
            "occurredAt":"2025-03-10","items":[{"label":"Movilidad","kind":"expense"}]})";
        QVERIFY(heldOnce<Budget>(quote, [](const Budget &b) { return b.status; }));
        QVERIFY(heldOnce<Budget>(quote, [](const Budget &b) { return *b.customerName; }));
        QVERIFY(heldOnce<Budget>(quote, [](const Budget &b) { return b.items.first().label; }));
        const QByteArray ticket = R"({"id":1,"status":"sold","productName":"Rifa","holderName":"Rosa Quispe"})";
        QVERIFY(heldOnce<Ticket>(ticket, [](const Ticket &t) { return *t.holderName; }));
        QVERIFY(heldOnce<Ticket>(ticket, [](const Ticket &t) { return t.productName; }));
        const QByteArray order = R"({"id":1,"createdAt":"2025-03-10","customerName":"Ana Ríos","items":[{"name":"Pan"}]})";
        QVERIFY(heldOnce<CustomerOrder>(order, [](const CustomerOrder &o) { return o.customerName; }));
        QVERIFY(heldOnce<CustomerOrder>(order, [](const CustomerOrder &o) { return o.items.first().name; }));
        QVERIFY(heldOnce<Debt>(R"({"id":1,"partyName":"Ana Ríos"})", [](const Debt &d) { return d.partyName; }));
    }

    // Address lookup records.
    void places() {
        const auto s = read<PlaceSuggestion>(R"({"id":"p1","text":"Av. Lima 1, Lima","main":"Av. Lima 1"})");
        QCOMPARE(s.main, std::optional<QString>(QStringLiteral("Av. Lima 1")));
        QVERIFY(!s.secondary);
        const auto d = read<PlaceDetail>(R"({"address":"Av. Lima 1","lat":-12.05})");
        QCOMPARE(d.lat, std::optional<double>(-12.05));
        // The coordinates are independent: one may be present without the other, so a caller has
        // to test both before placing a pin.
        QVERIFY(!d.lng);
        QVERIFY(readFails<PlaceSuggestion>(R"({"id":12})"));
    }
};

// Builds a main() with a core application only, so the tests need no display. The class is
// declared in a source file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestModelsBusiness)
#include "tst_models_business.moc"
