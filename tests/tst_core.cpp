#include "core/clock.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "core/json_list.h"
#include "core/local_zone.h"
#include "core/private_files.h"
#include "support/read_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdio>
#include <ctime>

#include <functional>

namespace {

JsonReader readerOf(const JsonDocument &doc) {
    return doc.root().toObject();
}

// Runs one rule on {"k": <json>} and tells whether it threw a read error.
template <typename F>
bool fails(const QByteArray &json, F rule) {
    const JsonDocument doc = JsonDocument::parse("{\"k\":" + json + "}");
    try {
        rule(readerOf(doc));
        return false;
    } catch (const JsonReadError &) {
        return true;
    }
}

} // namespace

class TestCore : public QObject {
    Q_OBJECT
private slots:
    // The integer rule tells 5 from 5.0 and 5e0; the whole-number rule truncates toward zero.
    void numbers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("integerFails");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("wholeFails");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("5") << QByteArray("5") << false << qint64(5) << false << qint64(5);
        QTest::newRow("5.0") << QByteArray("5.0") << true << qint64(0) << false << qint64(5);
        QTest::newRow("5e0") << QByteArray("5e0") << true << qint64(0) << false << qint64(5);
        QTest::newRow("2.9") << QByteArray("2.9") << true << qint64(0) << false << qint64(2);
        QTest::newRow("-2.9") << QByteArray("-2.9") << true << qint64(0) << false << qint64(-2);
        QTest::newRow("text") << QByteArray("\"5\"") << true << qint64(0) << true << qint64(0);
        QTest::newRow("bool") << QByteArray("true") << true << qint64(0) << true << qint64(0);
        QTest::newRow("absent") << QByteArray("null") << false << qint64(-1) << false << qint64(-1);
        QTest::newRow("max int64") << QByteArray("9223372036854775807") << false
                                   << qint64(9223372036854775807LL) << false << qint64(9223372036854775807LL);
        QTest::newRow("beyond int64") << QByteArray("9223372036854775808") << true << qint64(0) << true << qint64(0);
    }
    void numbers() {
        QFETCH(QByteArray, json);
        QFETCH(bool, integerFails);
        QFETCH(qint64, integer);
        QFETCH(bool, wholeFails);
        QFETCH(qint64, whole);
        qint64 got = 0;
        QCOMPARE(fails(json, [&](const JsonReader &r) { got = r.integer("k", -1); }), integerFails);
        if (!integerFails)
            QCOMPARE(got, integer);
        QCOMPARE(fails(json, [&](const JsonReader &r) { got = r.whole("k", -1); }), wholeFails);
        if (!wholeFails)
            QCOMPARE(got, whole);
    }

    // Absent means missing or null; every typed rule refuses a value of another type.
    void typedRules() {
        const JsonDocument doc = JsonDocument::parse(
            R"({"t":" hi ","n":3,"f":false,"nul":null,"l":["TX",5,2.5],"o":{"a":1},"amt":2.5})");
        const JsonReader r = readerOf(doc);
        QCOMPARE(r.text("t"), QStringLiteral(" hi "));
        QCOMPARE(r.trimmed("t"), QStringLiteral("hi"));
        QCOMPARE(r.text("missing", "PEN"), QStringLiteral("PEN"));
        QCOMPARE(r.text("nul", "PEN"), QStringLiteral("PEN"));
        QVERIFY(!r.textOpt("nul").has_value());
        QCOMPARE(r.amount("amt"), 2.5);
        QCOMPARE(r.amount("n"), 3.0);
        QCOMPARE(r.flag("f", true), false);
        QCOMPARE(r.flag("missing", true), true);
        QCOMPARE(r.texts("l"), QStringList({"TX", "5", "2.5"}));
        QVERIFY(r.texts("nul").isEmpty());
        QCOMPARE(r.objectOpt("o")->integer("a"), 1);
        QVERIFY(!r.exactTrue("f"));
        QVERIFY(!r.exactTrue("t"));

        QVERIFY(fails("5", [](const JsonReader &r) { r.text("k"); }));
        QVERIFY(fails("\"x\"", [](const JsonReader &r) { r.amount("k"); }));
        QVERIFY(fails("1", [](const JsonReader &r) { r.flag("k"); }));
        QVERIFY(fails("{}", [](const JsonReader &r) { r.texts("k"); }));
        QVERIFY(fails("[true]", [](const JsonReader &r) { r.texts("k"); }));
        QVERIFY(fails("[]", [](const JsonReader &r) { r.objectOpt("k"); }));
        QVERIFY(fails("null", [](const JsonReader &r) { r.requiredText("k"); }));
        QVERIFY(!fails("\"yes\"", [](const JsonReader &r) { r.exactTrue("k"); }));
    }

    // A number in a list of texts becomes its plain decimal form, never exponent form.
    void numbersInListOfTexts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("100") << "100";
        QTest::newRow("integer as 1e2") << QByteArray("1e2") << "100";
        QTest::newRow("large") << QByteArray("1e20") << "100000000000000000000";
        QTest::newRow("small") << QByteArray("1.5e-7") << "0.00000015";
        QTest::newRow("whole double") << QByteArray("5.0") << "5";
        QTest::newRow("fraction") << QByteArray("0.1") << "0.1";
        QTest::newRow("negative") << QByteArray("-2.5e3") << "-2500";
        QTest::newRow("beyond int64") << QByteArray("18446744073709551615") << "18446744073709551615";
    }
    void numbersInListOfTexts() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        const JsonDocument doc = JsonDocument::parse("{\"l\":[" + json + "]}");
        QCOMPARE(readerOf(doc).texts("l"), QStringList{text});
    }

    // One bad element fails the whole list.
    void listOfRecords() {
        struct Item {
            qint64 id;
            static Item fromJson(const JsonReader &r) { return {r.requiredInteger("id")}; }
        };
        QVERIFY(!fails("[{\"id\":1},{\"id\":2}]", [](const JsonReader &r) { QCOMPARE(r.list<Item>("k").size(), 2); }));
        QVERIFY(fails("[{\"id\":1},{\"id\":2.0}]", [](const JsonReader &r) { r.list<Item>("k"); }));
        QVERIFY(fails("[{\"id\":1},3]", [](const JsonReader &r) { r.list<Item>("k"); }));
        QVERIFY(fails("{\"id\":1}", [](const JsonReader &r) { r.list<Item>("k"); }));
    }

    // Object members keep the server's key order.
    void keyOrder() {
        const JsonDocument doc = JsonDocument::parse(R"({"z":1,"a":2,"m":3})");
        QStringList keys;
        for (const auto &[k, v] : doc.root().members())
            keys << k;
        QCOMPARE(keys, QStringList({"z", "a", "m"}));
    }

    void malformedDocument() {
        QVERIFY(!JsonDocument::tryParse("{\"a\":").has_value());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonDocument::parse("<html>"));
    }

    // Bytes with spare room after them are parsed where they lie: whatever the
    // room holds, only the bytes themselves are read.
    void sparePastTheEnd_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read"); // the value of "a", or "" when the text must fail
        QTest::newRow("whole") << QByteArray("{\"a\":\"x\"}") << "x";
        QTest::newRow("cut in a string") << QByteArray("{\"a\":\"x") << "";
        QTest::newRow("cut after a number") << QByteArray("{\"a\":1") << "";
        QTest::newRow("cut after a key") << QByteArray("{\"a\"") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void sparePastTheEnd() {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        const QByteArray tail = "2\",\"b\":\"y\"}]}  ";
        QByteArray bytes;
        bytes.reserve(text.size() + tail.size() + JsonDocument::kSpareCapacity + 1);
        bytes.append(text).append(tail);
        bytes.resize(text.size()); // the tail stays in the spare room
        QVERIFY(bytes.capacity() - bytes.size() > JsonDocument::kSpareCapacity);
        const auto doc = JsonDocument::tryParse(bytes);
        if (read.isEmpty()) {
            QVERIFY(!doc);
        } else {
            QVERIFY(doc);
            QCOMPARE(JsonReader(doc->root()).text("a"), read);
        }
    }

    // Accepted ISO-8601 forms and the malformed ones that must not slip through.
    void isoForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("zoned");
        QTest::newRow("date") << "2024-05-01" << true << false;
        QTest::newRow("minutes") << "2024-05-01T10:30" << true << false;
        QTest::newRow("seconds") << "2024-05-01T10:30:15" << true << false;
        QTest::newRow("fraction") << "2024-05-01T10:30:15.123456" << true << false;
        QTest::newRow("Z") << "2024-05-01T10:30:15Z" << true << true;
        QTest::newRow("offset") << "2024-05-01T10:30:15-05:00" << true << true;
        QTest::newRow("offset compact") << "2024-05-01T10:30:15+0530" << true << true;
        QTest::newRow("space") << "2024-05-01 10:30:15" << true << false;
        QTest::newRow("month 13") << "2024-13-01" << false << false;
        QTest::newRow("feb 30") << "2024-02-30" << false << false;
        QTest::newRow("24:00") << "2024-05-01T24:00:00" << false << false;
        QTest::newRow("minute 60") << "2024-05-01T10:60" << false << false;
        QTest::newRow("empty fraction") << "2024-05-01T10:30:15." << false << false;
        QTest::newRow("trailing") << "2024-05-01T10:30:15Zx" << false << false;
        QTest::newRow("short year") << "24-05-01" << false << false;
        QTest::newRow("words") << "yesterday" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void isoForms() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, zoned);
        const auto dt = parseIsoInstant(text);
        QCOMPARE(dt.has_value(), valid);
        if (valid) {
            QVERIFY(dt->isValid());
            QCOMPARE(dt->timeSpec() == Qt::UTC, zoned);
        }
    }

    // Offsets give the same instant; strict converts to local time, zone-kept stays UTC.
    void instantRules() {
        const JsonDocument doc = JsonDocument::parse(
            R"({"z":"2024-05-01T15:30:00Z","o":"2024-05-01T10:30:00-05:00","bad":"2024-13-01","d":"2024-05-01"})");
        const JsonReader r = readerOf(doc);
        const QDateTime utc(QDate(2024, 5, 1), QTime(15, 30), QTimeZone::utc());
        QCOMPARE(r.zoneKeptInstant("z")->timeSpec(), Qt::UTC);
        QCOMPARE(*r.zoneKeptInstant("o"), utc);
        QCOMPARE(r.lenientInstant("z")->timeSpec(), Qt::UTC);
        const QDateTime strict = *r.strictInstant("z");
        QVERIFY(onLocalClock(strict));
        QCOMPARE(strict.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
        QVERIFY(!r.lenientInstant("bad").has_value());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, r.strictInstant("bad"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, r.zoneKeptInstant("bad"));
        // A plain date is local midnight, whatever the zone.
        const QDateTime day = *r.strictInstant("d");
        QCOMPARE(day.date(), QDate(2024, 5, 1));
        QCOMPARE(day, QDate(2024, 5, 1).startOfDay());
    }

    // Instants are read from the document's own bytes; an escaped, non-ASCII or very long text reads as its text would.
    void instantsInPlace_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("\"2024-05-01T15:30:00.000Z\"") << "2024-05-01T15:30:00.000Z";
        QTest::newRow("escaped") << QByteArray("\"2024-05-01T15:30:00\\u005a\"") << "2024-05-01T15:30:00Z";
        QTest::newRow("long fraction") << QByteArray("\"2024-05-01T15:30:00.12345678901234567890123456789012345678Z\"")
                                       << "2024-05-01T15:30:00.12345678901234567890123456789012345678Z";
        QTest::newRow("non-ASCII") << QByteArray("\"2024-05-01T15:30:00\xEF\xBC\xBA\"") << QString::fromUtf8("2024-05-01T15:30:00\xEF\xBC\xBA");
        QTest::newRow("day") << QByteArray("\"2024-05-01\"") << "2024-05-01";
        QTest::newRow("bad") << QByteArray("\"2024-02-30\"") << "2024-02-30";
        // The server's own form, "2024-05-01T15:30:00.000Z", and texts of its length that are not quite it.
        for (const char *text : {"2024-02-29T23:59:59.999Z", "2023-02-29T12:00:00.000Z", "2100-02-29T12:00:00.000Z",
                                 "2000-02-29T00:00:00.000Z", "2024-04-31T12:00:00.000Z", "2024-12-31T23:59:59.999Z",
                                 "2025-01-01T00:00:00.000Z", "1969-12-31T23:59:59.999Z", "1900-03-01T00:00:00.001Z",
                                 "0001-01-01T00:00:00.000Z", "0000-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z",
                                 "2024-00-10T12:00:00.000Z", "2024-13-10T12:00:00.000Z", "2024-05-00T12:00:00.000Z",
                                 "2024-05-01T24:00:00.000Z", "2024-05-01T23:60:00.000Z", "2024-05-01T23:59:60.000Z",
                                 "2024-05-0xT12:00:00.000Z", "2024-05-01T12:00:0:.000Z", "2024-05-01T12:00:00.00/Z",
                                 "2024/05/01T12:00:00.000Z", "2024-05-01 12:00:00.000Z", "2024-05-01t12:00:00.000z",
                                 "2024-05-01T12:00:00,125Z", "2024-05-01T12:00:00.1250", "2024-05-01T12:00:00+0500",
                                 "2024-05-01T12:00:00.000+", "+024-05-01T12:00:00.000Z", "2024-05-01T12:00:00.000Z "})
            QTest::newRow(text) << '"' + QByteArray(text) + '"' << QString::fromLatin1(text);
    }
    void instantsInPlace() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        const JsonDocument doc = JsonDocument::parse("{\"k\":" + json + "}");
        const JsonReader r = readerOf(doc);
        QCOMPARE(r.lenientInstant("k"), parseIsoInstant(text));
        const bool valid = parseIsoInstant(text).has_value();
        QCOMPARE(fails(json, [](const JsonReader &r) { r.zoneKeptInstant("k"); }), !valid);
        QCOMPARE(fails(json, [](const JsonReader &r) { r.strictInstant("k"); }), !valid);
        if (valid) {
            // The same instant on the same clock: its zone and offset too.
            const QDateTime kept = *r.zoneKeptInstant("k");
            QCOMPARE(kept, *parseIsoInstant(text));
            QCOMPARE(kept.timeSpec(), parseIsoInstant(text)->timeSpec());
            QCOMPARE(kept.offsetFromUtc(), parseIsoInstant(text)->offsetFromUtc());
            const QDateTime strict = *r.strictInstant("k");
            QCOMPARE(strict, *parseIsoLocal(text));
            QCOMPARE(strict.timeSpec(), parseIsoLocal(text)->timeSpec());
            QCOMPARE(strict.offsetFromUtc(), parseIsoLocal(text)->offsetFromUtc());
            QCOMPARE(strict.date(), parseIsoLocal(text)->date());
            QCOMPARE(strict.time(), parseIsoLocal(text)->time());
        }
        QVERIFY(fails("5", [](const JsonReader &r) { r.strictInstant("k"); }));
    }

    // Texts that repeat from record to record share one QString; every text still reads as itself.
    void sharedTexts() {
        QByteArray json = "{\"a\":\"Comida\",\"b\":\"Comida\",\"c\":\"Mercader\xC3\xAD" "a\",\"n\":null,\"num\":5,\"long\":\"";
        json += QByteArray(100, 'x') + "\",\"list\":[";
        for (int i = 0; i < 3000; ++i)
            json += (i ? ",\"" : "\"") + QByteArray::number(i % 1500) + '"';
        json += "]}";
        const JsonDocument doc = JsonDocument::parse(json);
        const JsonReader r = readerOf(doc);
        QCOMPARE(*r.sharedTextOpt("a"), QStringLiteral("Comida"));
        QCOMPARE(r.sharedTextOpt("a")->constData(), r.sharedTextOpt("b")->constData());
        QCOMPARE(r.sharedText("c"), QStringLiteral("Mercadería"));
        QCOMPARE(r.sharedText("long"), QString(100, u'x'));
        QVERIFY(!r.sharedTextOpt("n").has_value());
        QCOMPARE(r.sharedText("missing", QStringLiteral("manual")), QStringLiteral("manual"));
        QVERIFY(fails("5", [](const JsonReader &r) { r.sharedTextOpt("k"); }));
        // More distinct texts than are kept: each one still reads right.
        const QList<JsonValue> items = *r.arrayOpt("list");
        for (int i = 0; i < items.size(); ++i) {
            const JsonDocument one = JsonDocument::parse("{\"k\":\"" + QByteArray::number(i % 1500) + "\"}");
            QCOMPARE(readerOf(one).sharedText("k"), QString::number(i % 1500));
            QCOMPARE(items[i].toText(), QString::number(i % 1500));
        }
    }

    // A local time inside a daylight-saving gap still gives a valid instant, moved forward.
    void daylightGap() {
        // New York springs forward 2024-03-10 at 02:00; Santiago 2024-09-08 at 00:00.
        for (const QString &text : {QStringLiteral("2024-03-10T02:30:00"), QStringLiteral("2024-09-08T00:30:00"),
                                    QStringLiteral("2024-09-08")}) {
            const auto dt = parseIsoInstant(text);
            QVERIFY2(dt && dt->isValid(), qPrintable(text));
            const auto parts = parseIsoParts(text);
            QVERIFY(dt->date() == parts->date);
            QVERIFY(dt->time() >= parts->time);
        }
    }

    // Instants around the daylight-saving changes of New York, Santiago and Lima, and far
    // from the zone's table, read on the same local clock as the C library gives.
    void localClock_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("New York spring, before") << "2024-03-10T06:59:59Z";
        QTest::newRow("New York spring, after") << "2024-03-10T07:00:00Z";
        QTest::newRow("New York fall, before") << "2024-11-03T05:59:59.999Z";
        QTest::newRow("New York fall, after") << "2024-11-03T06:00:00Z";
        QTest::newRow("New York fall, second 1:30") << "2024-11-03T06:30:00Z";
        QTest::newRow("Santiago autumn, before") << "2024-04-07T02:59:59Z";
        QTest::newRow("Santiago autumn, after") << "2024-04-07T03:00:00Z";
        QTest::newRow("Santiago spring, before") << "2024-09-08T03:59:59Z";
        QTest::newRow("Santiago spring, after") << "2024-09-08T04:00:00Z";
        QTest::newRow("Lima summer time 1994, start") << "1994-01-01T05:00:00Z";
        QTest::newRow("Lima summer time 1994, end") << "1994-04-01T04:00:00Z";
        QTest::newRow("offset text") << "2024-03-10T01:59:59-05:00";
        QTest::newRow("before 1970, with a fraction") << "1960-05-01T12:00:00.250Z";
        QTest::newRow("local mean time") << "1850-06-01T12:00:00Z";
        QTest::newRow("beyond the listed changes, summer") << "2061-07-01T12:00:00Z";
        QTest::newRow("beyond the listed changes, winter") << "2061-01-01T12:00:00Z";
    }
    void localClock() {
        QFETCH(QString, text);
        const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
        const QDateTime libc = instant.toLocalTime();
        const QDateTime ours = LocalZone::toLocal(instant);
        QCOMPARE(ours, instant);
        QCOMPARE(ours.date(), libc.date());
        QCOMPARE(ours.time(), libc.time());
        QCOMPARE(ours.offsetFromUtc(), libc.offsetFromUtc());
        const JsonDocument doc = JsonDocument::parse(QStringLiteral("{\"at\":\"%1\"}").arg(text).toUtf8());
        const QDateTime strict = *readerOf(doc).strictInstant("at");
        QCOMPARE(strict, instant);
        QCOMPARE(strict.date(), libc.date());
        QCOMPARE(strict.time(), libc.time());
        // The same instant as the server writes it ("…T06:59:59.000Z").
        const JsonDocument server = JsonDocument::parse("{\"at\":\"" + utcInstantText(instant).toUtf8() + "\"}");
        const QDateTime read = *readerOf(server).strictInstant("at");
        QCOMPARE(read, instant);
        QCOMPARE(read.date(), libc.date());
        QCOMPARE(read.time(), libc.time());
        QCOMPARE(read.offsetFromUtc(), libc.offsetFromUtc());
    }

    // The server's instants on a book's clock, around its daylight-saving changes and read
    // so that each offset follows the other: each with the offset then in force.
    void serverFormOnABooksClock() {
        const auto unset = qScopeGuard([] { LocalZone::setBookZone(QString()); });
        const char *const texts[] = {
            "2024-03-10T06:59:59.999Z", "2024-03-10T07:00:00.000Z", "2024-03-10T06:59:59.999Z",
            "2024-11-03T05:59:59.999Z", "2024-11-03T06:00:00.000Z", "2024-11-03T06:30:00.000Z",
            "2024-04-07T02:59:59.999Z", "2024-04-07T03:00:00.000Z", "2024-09-08T03:59:59.999Z",
            "2024-09-08T04:00:00.000Z", "2024-09-08T03:59:59.999Z", "1850-06-01T12:00:00.000Z"};
        for (const char *zone : {"America/New_York", "America/Santiago", "America/Lima", "UTC"}) {
            LocalZone::setBookZone(QString::fromLatin1(zone));
            const QTimeZone book(zone);
            for (const char *text : texts) {
                const QDateTime expected =
                    QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toTimeZone(book);
                const JsonDocument doc = JsonDocument::parse("{\"at\":\"" + QByteArray(text) + "\"}");
                const QDateTime read = *readerOf(doc).strictInstant("at");
                const QByteArray where = QByteArray(zone) + ' ' + text;
                QVERIFY2(read == expected, where);
                QVERIFY2(read.date() == expected.date() && read.time() == expected.time(), where);
                QVERIFY2(read.offsetFromUtc() == expected.offsetFromUtc(), where);
                QVERIFY2(read.timeSpec() == (expected.offsetFromUtc() ? Qt::OffsetFromUTC : Qt::UTC), where);
            }
        }
    }

    // A change of TZ while the app runs: dates read afterwards, and those read before
    // when shown again, are on the new clock; no change means no signal.
    void zoneChangeByTz() {
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        LocalZone &zone = LocalZone::instance();
        zone.check();
        QSignalSpy changed(&zone, &LocalZone::changed);
        const QByteArray other = LocalZone::id() == "America/Santiago" ? "America/New_York" : "America/Santiago";
        const QDateTime before = *parseIsoLocal(u"2024-07-01T12:00:00Z");

        qputenv("TZ", other);
        QVERIFY(zone.check());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(LocalZone::id(), other);
        const QDateTime after = *parseIsoLocal(u"2024-07-01T12:00:00Z");
        QCOMPARE(after, before);
        QCOMPARE(after.time(), QTime(8, 0)); // both zones are four hours behind UTC in July
        QCOMPARE(after.offsetFromUtc(), -4 * 3600);
        QVERIFY(onLocalClock(after));
        const QDateTime winter = *parseIsoLocal(u"2024-01-15T12:00:00Z");
        QCOMPARE(winter.offsetFromUtc(), other == "America/Santiago" ? -3 * 3600 : -5 * 3600);
        QVERIFY(onLocalClock(LocalZone::toLocal(before)));
        QVERIFY(!zone.check());
        QCOMPARE(changed.size(), 1);

        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        QVERIFY(zone.check());
        QVERIFY(onLocalClock(*parseIsoLocal(u"2024-07-01T12:00:00Z")));
    }

    // A wall-clock day read again after TZ changed is on the new clock, not
    // the instant it had under the old one.
    void wallClockAfterTzChange() {
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        const QDate day(2024, 7, 1);
        qputenv("TZ", "America/Lima");
        tzset();
        QCOMPARE(localDateTime(day, QTime(0, 0)).toUTC(), QDateTime(day, QTime(5, 0), QTimeZone::utc()));
        QCOMPARE(localDateTime(day, QTime(0, 0)).toUTC(), QDateTime(day, QTime(5, 0), QTimeZone::utc()));
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QCOMPARE(localDateTime(day, QTime(0, 0)).toUTC(), QDateTime(day.addDays(-1), QTime(15, 0), QTimeZone::utc()));
        QCOMPARE(localDateTime(day, QTime(0, 0)).timeSpec(), Qt::LocalTime);
        QCOMPARE(parseIsoLocal(u"2024-07-01")->toUTC(), QDateTime(day.addDays(-1), QTime(15, 0), QTimeZone::utc()));
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
        LocalZone::instance().check();
    }

    // Each way TZ can name a zone reads on the C library's clock: a name, with a colon, a
    // path, empty (UTC), and rules of its own, where "UTC+3" is three hours behind UTC.
    void zoneFromTzForms_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("name") << QByteArray("America/Santiago");
        QTest::newRow("colon") << QByteArray(":America/New_York");
        QTest::newRow("path") << QByteArray("/usr/share/zoneinfo/America/Lima");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("rule, behind") << QByteArray("UTC+3");
        QTest::newRow("rule, quoted name") << QByteArray("<-03>3");
        QTest::newRow("rule with daylight saving") << QByteArray("AAA5BBB,M3.2.0,M11.1.0");
        QTest::newRow("unknown name") << QByteArray("Nowhere/Atlantis");
    }
    void zoneFromTzForms() {
        QFETCH(QByteArray, tz);
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", tz);
        LocalZone::instance().check();
        for (const char *text : {"2024-01-15T12:00:00Z", "2024-03-10T06:59:59Z", "2024-03-10T07:00:00Z",
                                 "2024-07-01T03:30:00Z", "2024-11-03T05:59:59Z", "2024-11-03T06:00:00Z"}) {
            const QDateTime instant = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
            const QDateTime ours = LocalZone::toLocal(instant);
            QVERIFY2(onLocalClock(ours), text);
            QCOMPARE(ours, instant);
        }
        if (tz == "UTC+3")
            QCOMPARE(LocalZone::offsetAt(QDateTime::currentSecsSinceEpoch()), -3 * 3600);
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        LocalZone::instance().check();
    }

    // Setting the system's zone replaces the zone link by a new one: the watch notices
    // without being asked, and dates then read on the new zone.
    void zoneChangeByLink() {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("localtime"));
        const QString zoneinfo = QStringLiteral("/usr/share/zoneinfo/");
        if (!QFile::exists(zoneinfo + QStringLiteral("America/Lima")))
            QSKIP("no zoneinfo folder");
        QVERIFY(QFile::link(zoneinfo + QStringLiteral("America/Lima"), link));
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        qunsetenv("TZ");
        LocalZone &zone = LocalZone::instance();
        zone.setZoneFileForTests(link);
        QCOMPARE(LocalZone::id(), QByteArray("America/Lima"));
        const qint64 july = QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        QCOMPARE(LocalZone::offsetAt(july), -5 * 3600);

        QSignalSpy changed(&zone, &LocalZone::changed);
        const QString fresh = dir.filePath(QStringLiteral("localtime.new"));
        QVERIFY(QFile::link(zoneinfo + QStringLiteral("America/New_York"), fresh));
        QCOMPARE(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(LocalZone::id(), QByteArray("America/New_York"));
        QCOMPARE(LocalZone::offsetAt(july), -4 * 3600);

        zone.setZoneFileForTests({});
        if (wasSet)
            qputenv("TZ", saved);
        zone.check();
    }

    // A parser is reused once a document is gone; a document still held keeps its values
    // while others are parsed, and records keep nothing of either.
    void parserReuse() {
        const auto textOf = [](const JsonDocument &d) { return readerOf(d).text("name"); };
        std::optional<JsonDocument> first = JsonDocument::parse(R"({"name":"Primera","list":[1,2,3]})");
        const JsonReader held = readerOf(*first);
        const JsonDocument second = JsonDocument::parse(R"({"name":"Segunda","list":[4,5,6,7]})");
        QCOMPARE(held.text("name"), QStringLiteral("Primera"));
        QCOMPARE(textOf(second), QStringLiteral("Segunda"));
        const QString kept = held.text("name");
        first.reset();
        const JsonDocument third = JsonDocument::parse(R"({"name":"Tercera","list":[]})");
        QCOMPARE(kept, QStringLiteral("Primera"));
        QCOMPARE(textOf(second), QStringLiteral("Segunda"));
        QCOMPARE(textOf(third), QStringLiteral("Tercera"));
    }

    // A long list split into its elements and read a piece at a time: the
    // same elements a whole parse finds, and every broken text refused,
    // either at the split (the whole parse then says why) or when read.
    void jsonListText() {
        struct Case {
            QByteArray json;
            qsizetype elements;  // -1: not split
            const char *outside; // the other members; "!" when they are no JSON
            bool readFails = false;
        };
        const Case cases[] = {
            // brackets, commas, quotes and backslashes inside texts part nothing
            {"{\"archived\":2,\"items\":[{\"a\":\"x],}\\\"{\"},{\"a\":[1,{\"b\":\"\\\\\"}]},\"\\\\\\\"\",3]}", 4, "archived,items"},
            // a list of the same name inside an earlier member is passed over
            {"{\"meta\":{\"items\":[1,2,3]},\"items\":[7,[8,9]]}", 2, "meta,items"},
            // spaced out, members after the list, an empty list
            {"{ \"n\" : 1 ,\n \"items\" : [ 1 ,\n\t\"2\" , null ] , \"m\":[] }", 3, "n,items,m"},
            {"{\"items\":[]}", 0, "items"},
            {"{\"items\":[ ]}", 0, "items"},
            // not laid out so: the whole parse reads these
            {"{\"archived\":2}", -1, nullptr},
            {"{\"items\":{\"a\":1}}", -1, nullptr},
            {"[{\"items\":[1,2,3]}]", -1, nullptr},
            {"{\"it\\u0065ms\":[1],\"items\":[2]}", -1, nullptr},
            {"\xEF\xBB\xBF{\"items\":[1]}", -1, nullptr},
            // broken: at the split, in an element, between elements, around the list
            {"{\"items\":[\"x", -1, nullptr},
            {"{\"items\":[1,2", -1, nullptr},
            {"{\"items\":[1,,2]}", -1, nullptr},
            {"{\"items\":[1,]}", -1, nullptr},
            {"{\"items\":[1}}", -1, nullptr},
            {"{\"items\":[{\"a\":},{\"b\":1}]}", 2, "items", true},
            {"{\"items\":[1 2,3]}", 2, "items", true},
            {"{\"items\":[{\"a\":[1}]]}", 1, "items", true},
            {"{\"items\":[\"\\x\"]}", 1, "items", true},
            {"{\"items\":[1],\"n\":}", 1, "!"},
            {"{\"items\":[1]} x", 1, "!"},
        };
        for (const Case &c : cases) {
            const std::optional<JsonListText> list = JsonListText::split(c.json, "items");
            QVERIFY2(list.has_value() == (c.elements >= 0), c.json.constData());
            if (!list)
                continue;
            QCOMPARE(list->size(), c.elements);
            if (QByteArrayView(c.outside) == "!") {
                QVERIFY_THROWS_EXCEPTION(JsonReadError, list->outside());
            } else {
                const JsonDocument outside = list->outside();
                QStringList members;
                for (const auto &member : outside.root().members())
                    members.append(member.first);
                QCOMPARE(members.join(u','), QString::fromUtf8(c.outside));
                QCOMPARE(readerOf(outside).arrayOpt("items")->size(), qsizetype(0));
            }
            qsizetype seen = 0;
            const auto readAll = [&] { list->each(0, list->size(), [&](const JsonValue &) { ++seen; }); };
            if (c.readFails) {
                QVERIFY_THROWS_EXCEPTION(JsonReadError, readAll());
            } else {
                readAll();
                QCOMPARE(seen, c.elements);
            }
        }
        const std::optional<JsonListText> tricky = JsonListText::split(cases[0].json, "items");
        QStringList texts;
        tricky->each(0, 4, [&](const JsonValue &v) {
            const std::optional<JsonValue> a = v.isObject() ? v.toObject().value("a") : v;
            texts.append(a->isArray() ? QStringLiteral("[list]") : a->toTextForm());
        });
        QCOMPARE(texts, (QStringList{QStringLiteral("x],}\"{"), QStringLiteral("[list]"), QStringLiteral("\\\""),
                                     QStringLiteral("3")}));

        // A list of several pieces, with texts across every place of the
        // 64-byte blocks it is read in, reads as the whole parse reads it.
        QByteArray longText = "{\"items\":[";
        for (int i = 0; i < 40000; ++i) {
            const QByteArray pad(i % 97, i % 3 ? 'x' : '\\');
            longText += (i ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"t\":\"" +
                        (i % 3 ? pad : pad + pad) + "\\\"]\"}";
        }
        longText += "]}";
        QVERIFY(longText.size() > 2 * JsonListText::kPieceBytes);
        const std::optional<JsonListText> pieces = JsonListText::split(longText, "items");
        QVERIFY(pieces);
        const JsonDocument whole = JsonDocument::parse(longText);
        const QList<JsonValue> expected = readerOf(whole).arrayOpt("items").value();
        QCOMPARE(pieces->size(), expected.size());
        qint64 at = 7;
        pieces->each(7, pieces->size(), [&](const JsonValue &v) {
            QCOMPARE(v.toObject().integer("id"), at);
            QCOMPARE(v.toObject().text("t"), expected.at(at).toObject().text("t"));
            ++at;
        });
        QCOMPARE(at, qint64(pieces->size()));
    }

    // The head of a list in a text still arriving: none until its first
    // elements are all in (with the separator or the list's end after the
    // last), then exactly those, read as the whole text reads them.
    void jsonListHead() {
        const QByteArray first = "{\"a\":\"x],}\\\"{\"}", second = "{\"a\":[1,{\"b\":\"\\\\\"}]}";
        const QByteArray text = "{\"archived\":2,\"items\":[" + first + "," + second + ",3,4]}";
        const JsonDocument doc = JsonDocument::parse(text);
        const QList<JsonValue> whole = readerOf(doc).arrayOpt("items").value();
        const qsizetype afterFirst = text.indexOf(first) + first.size(),
                        afterSecond = text.indexOf(second) + second.size();
        for (const auto &[count, separator] :
             {std::pair(1, afterFirst), std::pair(2, afterSecond), std::pair(9, text.lastIndexOf(']'))}) {
            for (qsizetype cut = 0; cut <= text.size(); ++cut) {
                const std::optional<JsonListText> head = JsonListText::head(text.left(cut), "items", count);
                QVERIFY2(head.has_value() == (cut > separator),
                         qPrintable(QStringLiteral("%1 of %2").arg(count).arg(cut)));
                if (!head)
                    continue;
                QCOMPARE(head->size(), qMin<qsizetype>(count, whole.size()));
                qsizetype at = 0;
                head->each(0, head->size(), [&](const JsonValue &v) {
                    QCOMPARE(v.isObject() ? v.toObject().value("a")->type() : v.type(),
                             whole.at(at).isObject() ? whole.at(at).toObject().value("a")->type() : whole.at(at).type());
                    ++at;
                });
            }
        }
        QVERIFY(!JsonListText::head("{\"items\":{\"a\":[1,2]}}", "items", 1));
        QVERIFY(!JsonListText::head("{\"items\":[1}, 2]", "items", 2));
    }

    // Written forms: zero-padded day text; UTC instant text with milliseconds and Z.
    void writtenForms() {
        QCOMPARE(dayText(QDate(2024, 5, 1)), QStringLiteral("2024-05-01"));
        QCOMPARE(dayText(QDate(987, 1, 9)), QStringLiteral("0987-01-09"));
        const QDateTime t(QDate(2024, 5, 1), QTime(10, 30, 0, 5), QTimeZone(-5 * 3600));
        QCOMPARE(utcInstantText(t), QStringLiteral("2024-05-01T15:30:00.005Z"));
        QCOMPARE(*parseIsoInstant(utcInstantText(t)), t.toUTC());
        QCOMPARE(*parseDayText(u"2024-12-31"), QDate(2024, 12, 31));
    }

    // The clock can be fixed; today is the local midnight of now.
    void clock() {
        const QDateTime fixed(QDate(2026, 3, 1), QTime(23, 59), QTimeZone::utc());
        Clock::setFixed(fixed);
        QCOMPARE(Clock::now().toMSecsSinceEpoch(), fixed.toMSecsSinceEpoch());
        QCOMPARE(Clock::today(), Clock::now().date().startOfDay());
        Clock::setFixed(std::nullopt);
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }
    // File-name slugs fold accented letters to their base letter, keep A-Z, a-z and 0-9 and turn each run of anything else into one dash.
    void fileSlugs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("accent folds") << QStringLiteral("Café Luna 2") << QStringLiteral("Cafe-Luna-2");
        QTest::newRow("quote name") << QStringLiteral("Instalación cafeteras") << QStringLiteral("Instalacion-cafeteras");
        QTest::newRow("capitals, tilde and diaeresis") << QStringLiteral("ÑANDÚ Pingüino") << QStringLiteral("NANDU-Pinguino");
        QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301") << QStringLiteral("Cafe");
        QTest::newRow("ligature and wide letters") << QStringLiteral("ﬁesta ＡＢ") << QStringLiteral("fiesta-AB");
        QTest::newRow("other script") << QStringLiteral("Кафе 5") << QStringLiteral("-5");
        QTest::newRow("dated quote name") << QStringLiteral("Quote · 5 Mar, 2026") << QStringLiteral("Quote-5-Mar-2026");
        QTest::newRow("symbols only") << QStringLiteral(" · ,") << QStringLiteral("-");
        QTest::newRow("edges kept") << QStringLiteral("(Tienda)") << QStringLiteral("-Tienda-");
        QTest::newRow("emoji") << QStringLiteral("Pan 🍞 dulce") << QStringLiteral("Pan-dulce");
        QTest::newRow("path parts") << QStringLiteral("../etc/passwd") << QStringLiteral("-etc-passwd");
        QTest::newRow("empty gives the fallback") << QString() << QStringLiteral("Tarvik");
    }
    void fileSlugs() {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(PrivateFiles::slug(text), slug);
    }

    // A private file is written whole into an owner-only folder, replaces one of the same name, and the folder empties at start.
    void privateFiles() {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("downloads"));
        const auto first = PrivateFiles::writeIn(folder, QStringLiteral("Catalogo-Tarvik.pdf"), "%PDF-1.4 one");
        QVERIFY(first);
        QCOMPARE(*first, QDir(folder).filePath(QStringLiteral("Catalogo-Tarvik.pdf")));
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(*first).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        // A name in use is replaced, not suffixed.
        QCOMPARE(PrivateFiles::writeIn(folder, QStringLiteral("Catalogo-Tarvik.pdf"), "%PDF-1.4 two"), first);
        QFile read(*first);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("%PDF-1.4 two"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // Names that would leave the folder or hide the file are refused.
        for (const QString &bad : {QStringLiteral("../x.pdf"), QStringLiteral(".pdf"), QString(), QStringLiteral("a\nb.pdf")})
            QVERIFY2(!PrivateFiles::writeIn(folder, bad, "x"), qPrintable(bad));
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("x.pdf"))));

        // Clearing removes files and links, never what a link points at.
        QTemporaryDir outside;
        const QString kept = outside.filePath(QStringLiteral("keep.txt"));
        QFile keep(kept);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QVERIFY(QFile::link(kept, QDir(folder).filePath(QStringLiteral("link.txt"))));
        QVERIFY(QFile::link(outside.path(), QDir(folder).filePath(QStringLiteral("dirlink"))));
        QVERIFY(PrivateFiles::writeIn(folder, QStringLiteral("QR-catalogo-Tarvik.png"), "png"));
        PrivateFiles::clear(folder);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(QFile::exists(kept));
        // The folder itself stays, still owner-only, and takes new files.
        QVERIFY(PrivateFiles::writeIn(folder, QStringLiteral("Catalogo-Tarvik.pdf"), "%PDF"));
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
