#include "core/clock.h"
#include "core/iso_time.h"
#include "models/debts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Parses JSON text and reads it as one record.
template <typename T>
T read(const QByteArray &json) {
    const JsonDocument doc = JsonDocument::parse(json);
    return T::fromJson(doc.root().toObject());
}

template <typename T>
bool readFails(const QByteArray &json) {
    try {
        read<T>(json);
        return false;
    } catch (const JsonReadError &) {
        return true;
    }
}

// Fixes the clock at a local wall-clock time in the zone the test runs in.
void fixClock(const QDate &date, const QTime &time = QTime(12, 0)) {
    Clock::setFixed(localDateTime(date, time));
}

std::optional<QDate> dateOf(const std::optional<QDateTime> &dt) {
    return dt ? std::optional<QDate>(dt->date()) : std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QDate>)

class TestModelsBusiness : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::setFixed(std::nullopt); }

    // ---- debts

    // A bare debt takes the documented defaults; totalDue falls back to amount.
    void debtDefaults() {
        fixClock(QDate(2025, 3, 10));
        const auto d = read<Debt>(R"({"id":4,"amount":120.5,"dueAt":"soon"})");
        QCOMPARE(d.id, 4);
        QCOMPARE(d.direction, QStringLiteral("receivable"));
        QVERIFY(!d.owedByUs());
        QVERIFY(d.canDelete);
        QCOMPARE(d.totalDue, 120.5);
        QCOMPARE(d.issuedAt, Clock::now());
        QVERIFY(!d.dueAt); // a malformed due date is simply absent
        QVERIFY(!d.partyId && !d.currency);
        QCOMPARE(read<Debt>(R"({"id":4,"amount":120.5,"totalDue":0})").totalDue, 0.0);
        QVERIFY(read<Debt>(R"({"id":4,"direction":"payable"})").owedByUs());
    }

    // One bad debt, instalment or movement fails the whole page.
    void debtFailures_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id 12.0") << QByteArray(R"({"items":[{"id":12.0}]})");
        QTest::newRow("partyId text") << QByteArray(R"({"items":[{"id":1},{"id":2,"partyId":"9"}]})");
        QTest::newRow("instalment without id") << QByteArray(R"({"items":[{"id":1,"instalments":[{"position":1}]}]})");
        QTest::newRow("movement not object") << QByteArray(R"({"items":[{"id":1,"payments":[3]}]})");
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
        QCOMPARE(p.owedToUs, 50.0);
        QCOMPARE(p.owedByUs, 7.5);
        p = read<DebtPage>("{}");
        QVERIFY(p.items.isEmpty());
        QCOMPARE(p.owedToUs, 0.0);
    }

    // A movement without type is income; only exactly "income" is income otherwise.
    void debtMovementType_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<TxnType>("type");
        QTest::newRow("absent") << QByteArray(R"({"id":1})") << TxnType::Income;
        QTest::newRow("null") << QByteArray(R"({"id":1,"type":null})") << TxnType::Income;
        QTest::newRow("income") << QByteArray(R"({"id":1,"type":"income"})") << TxnType::Income;
        QTest::newRow("expense") << QByteArray(R"({"id":1,"type":"expense"})") << TxnType::Expense;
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
        const QString day = QStringLiteral("2025-03-10");
        QTest::newRow("day before") << day << QDate(2025, 3, 9) << QTime(12, 0) << false << false;
        QTest::newRow("due day start") << day << QDate(2025, 3, 10) << QTime(0, 0) << false << true;
        QTest::newRow("due day end") << day << QDate(2025, 3, 10) << QTime(23, 59, 59) << false << true;
        QTest::newRow("next midnight exactly") << day << QDate(2025, 3, 11) << QTime(0, 0) << false << true;
        QTest::newRow("just after") << day << QDate(2025, 3, 11) << QTime(0, 0, 1) << true << true;
        const QString utc = QStringLiteral("2025-03-10T23:30:00Z");
        QTest::newRow("zoned, due day local") << utc << QDate(2025, 3, 10) << QTime(23, 0) << false << false;
        QTest::newRow("zoned, after") << utc << QDate(2025, 3, 11) << QTime(0, 0, 1) << true << true;
        const QString afternoon = QStringLiteral("2025-03-10T15:00:00");
        QTest::newRow("today 15:00") << afternoon << QDate(2025, 3, 10) << QTime(12, 0) << false << false;
        QTest::newRow("year end") << QStringLiteral("2024-12-31") << QDate(2025, 1, 1) << QTime(0, 0, 1) << true << true;
    }
    void debtDueDates() {
        QFETCH(QString, dueAt);
        QFETCH(QDate, nowDate);
        QFETCH(QTime, nowTime);
        QFETCH(bool, overdue);
        QFETCH(bool, canGiveTime);
        fixClock(nowDate, nowTime);
        const QByteArray json = QStringLiteral(R"({"id":1,"outstanding":10,"dueAt":"%1"})").arg(dueAt).toUtf8();
        const auto d = read<Debt>(json);
        QCOMPARE(d.overdue(), overdue);
        QCOMPARE(d.canGiveTime(), canGiveTime);
        QCOMPARE(d.nextDue(), d.dueAt);
    }

    // Closed or fully paid debts are never overdue nor open to more time; an open
    // debt without a date may always be given time.
    void debtOpenStates() {
        fixClock(QDate(2025, 6, 1));
        const auto open = read<Debt>(R"({"id":1,"outstanding":10})");
        QVERIFY(!open.overdue());
        QVERIFY(open.canGiveTime());
        QVERIFY(!open.nextDue());
        QVERIFY(!open.nextInstalment());
        const auto zero = read<Debt>(R"({"id":1,"outstanding":0,"dueAt":"2020-01-01"})");
        QVERIFY(!zero.overdue() && !zero.canGiveTime());
        const auto settled = read<Debt>(R"({"id":1,"outstanding":5,"settled":true,"dueAt":"2020-01-01"})");
        QVERIFY(!settled.overdue() && !settled.canGiveTime());
    }

    // The plan: next instalment in list order, paid count, sums through a position.
    void debtInstalments() {
        fixClock(QDate(2025, 3, 10));
        const auto d = read<Debt>(R"({"id":1,"outstanding":80.01,"dueAt":"2030-01-01","instalments":[
            {"id":11,"position":3,"outstanding":0,"dueAt":"2025-03-01"},
            {"id":12,"position":1,"outstanding":0.01,"paid":29.99,"dueAt":"2025-03-10"},
            {"id":13,"position":2,"outstanding":50,"dueAt":"2025-04-10","daysLate":0}]})");
        QVERIFY(d.inInstalments());
        QCOMPARE(d.nextInstalment()->id, 12);
        QCOMPARE(d.instalmentsPaid(), 1);
        QCOMPARE(d.nextDue(), parseIsoInstant(u"2025-03-10"));
        QVERIFY(d.nextInstalment()->partial());
        QVERIFY(d.nextInstalment()->dueNow());
        QVERIFY(d.canGiveTime());
        QVERIFY(!d.overdue()); // no instalment counted late by the server
        QCOMPARE(d.outstandingThrough(0), 0.0);
        QCOMPARE(d.outstandingThrough(1), 0.01);
        QCOMPARE(d.outstandingThrough(3), 50.01);

        const auto all = read<Debt>(R"({"id":1,"outstanding":60,"instalments":[
            {"id":1,"position":1,"outstanding":0},{"id":2,"position":2,"outstanding":30,"dueAt":"2025-04-01"},
            {"id":3,"position":3,"outstanding":30,"daysLate":2}]})");
        QCOMPARE(all.outstandingThrough(2), 30.0);
        QCOMPARE(all.outstandingThrough(3), 60.0);
        QVERIFY(all.overdue());
        QVERIFY(!all.canGiveTime()); // the next instalment falls due later
    }

    // Lateness of an instalment is the server's count, not the clock.
    void debtInstalmentStates() {
        fixClock(QDate(2025, 3, 10));
        const auto paidLate = read<DebtInstalment>(R"({"id":1,"daysLate":3,"outstanding":0})");
        QVERIFY(!paidLate.overdue() && !paidLate.dueNow() && !paidLate.partial());
        const auto past = read<DebtInstalment>(R"({"id":1,"daysLate":0,"outstanding":5,"dueAt":"2025-01-01"})");
        QVERIFY(!past.overdue());
        QVERIFY(past.dueNow());
        const auto future = read<DebtInstalment>(R"({"id":1,"outstanding":5,"dueAt":"2025-03-10T00:00:01"})");
        QVERIFY(!future.dueNow());
    }

    // The assistant's due date: a span of days, else the next named weekday.
    void debtDraftDue_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<std::optional<QDate>>("due");
        const QDate friday(2025, 3, 14);
        QTest::newRow("Friday on a Friday") << QByteArray(R"({"dueWeekday":"  Friday ","dueInDays":0})") << friday
                                            << std::optional<QDate>(QDate(2025, 3, 21));
        QTest::newRow("friday on a Saturday") << QByteArray(R"({"dueWeekday":"friday"})") << friday.addDays(1)
                                              << std::optional<QDate>(QDate(2025, 3, 21));
        QTest::newRow("Spanish weekday") << QByteArray(R"({"dueWeekday":"viernes"})") << friday
                                         << std::optional<QDate>();
        QTest::newRow("nothing named") << QByteArray("{}") << friday << std::optional<QDate>();
        QTest::newRow("2.7 days") << QByteArray(R"({"dueInDays":2.7,"dueWeekday":"monday"})") << friday
                                  << std::optional<QDate>(QDate(2025, 3, 16));
        QTest::newRow("-1 days uses weekday") << QByteArray(R"({"dueInDays":-1,"dueWeekday":"monday"})") << friday
                                              << std::optional<QDate>(QDate(2025, 3, 17));
        QTest::newRow("sunday from monday") << QByteArray(R"({"dueWeekday":"sunday"})") << QDate(2025, 3, 10)
                                            << std::optional<QDate>(QDate(2025, 3, 16));
        // Days when clocks go back in New York and Santiago: still the next date.
        QTest::newRow("New York fall back") << QByteArray(R"({"dueInDays":1})") << QDate(2025, 11, 2)
                                            << std::optional<QDate>(QDate(2025, 11, 3));
        QTest::newRow("Santiago fall back") << QByteArray(R"({"dueInDays":1})") << QDate(2025, 4, 5)
                                            << std::optional<QDate>(QDate(2025, 4, 6));
        QTest::newRow("absurd span") << QByteArray(R"({"dueInDays":1e18})") << friday << std::optional<QDate>();
    }
    void debtDraftDue() {
        QFETCH(QByteArray, json);
        QFETCH(QDate, today);
        QFETCH(std::optional<QDate>, due);
        fixClock(today, QTime(18, 30));
        const auto resolved = read<DebtDraft>(json).resolvedDue();
        QCOMPARE(dateOf(resolved), due);
        if (resolved)
            QCOMPARE(*resolved, resolved->date().startOfDay());
    }

    // Draft texts are trimmed; the direction is kept as sent and compared exactly.
    void debtDraftTexts() {
        const auto d = read<DebtDraft>(R"({"direction":"Payable","partyName":"  Ana ","description":" pan ","notes":"x"})");
        QVERIFY(d.isReceivable());
        QCOMPARE(d.partyName, QStringLiteral("Ana"));
        QCOMPARE(d.description, QStringLiteral("pan"));
        QVERIFY(!read<DebtDraft>(R"({"direction":"payable"})").isReceivable());
        QVERIFY(read<DebtDraft>(R"({"direction":""})").isReceivable());
        QVERIFY(readFails<DebtDraft>(R"({"notes":5})"));
    }
};

QTEST_GUILESS_MAIN(TestModelsBusiness)
#include "tst_models_business.moc"
