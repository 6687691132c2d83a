/*
 * Feeds short JSON texts to the book, ledger, product, sale, customer and quote records and
 * compares what comes out: field values, defaults, derived answers and refusals. read<T> turns a
 * text into a record to inspect, while readFails<T> tells whether the text was refused.
 * Table-driven tests keep their cases in a slot ending in _data, and the slot of the same name
 * without that ending runs once per row. Two tests compare against the present moment, so they pin
 * the shared Clock first, and cleanup releases it after each run.
 */
#include "core/clock.h"
#include "models/app_info.h"
#include "models/book.h"
#include "models/ledger.h"
#include "models/products.h"
#include "models/quotes.h"
#include "models/sales.h"
#include "models/txn_type.h"
#include "support/money_literal.h"

#include "support/read_record.h"

#include <QJsonDocument>
#include <QTest>

// Qt Test calls the private slots in the order they are declared, so a new test must be a slot
// without arguments. A failed QVERIFY or QCOMPARE returns from its slot at once and leaves the
// checks after it unrun. Cases that should each report on their own therefore belong in rows of a
// _data slot.
class TestModels : public QObject {
    Q_OBJECT
private slots:
    // A book with only id and name takes every documented default.
    void bookDefaults() {
        // Id and name are the two keys given, so the other values checked below can come from
        // nowhere but the defaults. The id itself has no default: a book without one is refused,
        // as a row of bookFailures_data shows.
        const auto b = read<IssueToTrack>(R"({"id":7,"name":"Casa"})");
        QCOMPARE(b.id, 7);
        QCOMPARE(b.currency, QStringLiteral("PEN"));
        QCOMPARE(b.kind, QStringLiteral("personal"));
        QCOMPARE(b.timezone, QStringLiteral("America/Lima"));
        QCOMPARE(b.country, QStringLiteral("PE"));
        QCOMPARE(b.themeColor, QStringLiteral("green"));
        QVERIFY(!b.favourite && !b.isAdmin && !b.hasLogo && !b.collectsSalesTax);
        QVERIFY(b.salesTaxStates.isEmpty());
        QVERIFY(!b.businessName.has_value());
        // These answers go with the defaults above, country PE and kind personal. A change to
        // either default can also change how a stored book that lacks the key is classified.
        QVERIFY(b.isPeru() && !b.isCompany());
    }

    // Wrong types anywhere in a book fail it, optional keys included.
    void bookFailures_data() {
        QTest::addColumn<QByteArray>("json");
        // The value is whole, yet the id must be written without a decimal point: 7 reads and 7.0
        // is refused. Other number fields truncate instead, such as a transaction's categoryId,
        // where 7.9 becomes 7, so the two ways of reading a number are not interchangeable.
        QTest::newRow("id 7.0") << QByteArray(R"({"id":7.0,"name":"x"})");
        QTest::newRow("id missing") << QByteArray(R"({"name":"x"})");
        QTest::newRow("name number") << QByteArray(R"({"id":7,"name":5})");
        // Optional means that the key may be left out, not that its type is loose. A book without
        // taxId reads, but the number 20 is refused rather than turned into the text "20".
        QTest::newRow("optional text number") << QByteArray(R"({"id":7,"name":"x","taxId":20})");
        QTest::newRow("flag text") << QByteArray(R"({"id":7,"name":"x","favourite":"yes"})");
        QTest::newRow("latitude text") << QByteArray(R"({"id":7,"name":"x","latitude":"1"})");
    }
    void bookFailures() {
        QFETCH(QByteArray, json);
        QVERIFY(readFails<IssueToTrack>(json));
    }

    // Derived values compare exactly, case included; state lists take numbers as text.
    void bookDerived() {
        const auto b = read<IssueToTrack>(
            R"({"id":1,"name":"x","kind":"Company","country":"us","salesTaxStates":["TX",5]})");
        // "Company" differs from "company" by its capital alone and does not count. In the same
        // way "us" is not the United States, while the last check of this test shows that "US" is.
        QVERIFY(!b.isCompany());
        QVERIFY(!b.isUnitedStates() && !b.isPeru());
        // The number 5 becomes the text "5" and keeps its place in the list. This leniency belongs
        // to the list's entries: a number given for name or taxId fails the book.
        QCOMPARE(b.salesTaxStates, QStringList({"TX", "5"}));
        // A null list reads like an absent one and gives an empty list, so callers can loop over
        // it without a presence check.
        QVERIFY(read<IssueToTrack>(R"({"id":1,"name":"x","salesTaxStates":null})").salesTaxStates.isEmpty());
        QVERIFY(read<IssueToTrack>(R"({"id":1,"name":"x","kind":"company","country":"US"})").isUnitedStates());
    }

    // The stored session list survives a restart: toJson then fromJson gives an equal book.
    void bookRoundTrip() {
        IssueToTrack b;
        b.id = 42;
        b.name = QStringLiteral("Bodega Ñandú");
        b.currency = QStringLiteral("USD");
        b.kind = QStringLiteral("company");
        b.favourite = true;
        // An empty business name is present, which differs from an absent one. If writing or
        // reading turned it into no value, the comparison after the round trip would fail.
        b.businessName = QStringLiteral("");
        b.taxId = QStringLiteral("20123456789");
        b.country = QStringLiteral("US");
        b.salesTaxState = QStringLiteral("TX");
        b.salesTaxStates = {QStringLiteral("TX"), QStringLiteral("CA")};
        b.latitude = -12.0464;
        b.longitude = -77.0428;
        b.listingProblem = QStringLiteral("catalog_missing");
        b.themeColor = QStringLiteral("purple");
        b.isAdmin = true;
        // The book goes through real JSON bytes rather than straight from object to record, so the
        // encoding of the accented name and the form of the numbers are tested too.
        const QByteArray text = QJsonDocument(b.toJson()).toJson();
        QCOMPARE(read<IssueToTrack>(text), b);
        // Absent values are written as null, not left out.
        QVERIFY(b.toJson().contains("ownerDni") && b.toJson().value("ownerDni").isNull());
        // A stored object without themeColor reads as green.
        QJsonObject old = b.toJson();
        // The book was purple, so reading green afterwards shows that the default filled the gap.
        // Lists stored without this key stay readable for the same reason.
        old.remove("themeColor");
        QCOMPARE(read<IssueToTrack>(QJsonDocument(old).toJson()).themeColor, QStringLiteral("green"));
    }

    // The mapping from text is exact and has no failure result: "income" gives Income, while
    // "INCOME" and an absent text both give Expense. A caller that must tell an unknown type from
    // a real expense has to look at the text before converting it.
    void txnType() {
        QCOMPARE(txnTypeFromApi(QStringLiteral("income")), TxnType::Income);
        QCOMPARE(txnTypeFromApi(QStringLiteral("INCOME")), TxnType::Expense);
        QCOMPARE(txnTypeFromApi(std::nullopt), TxnType::Expense);
        QCOMPARE(txnTypeToApi(TxnType::Income), QStringLiteral("income"));
    }

    // Loose manifest keys never fail it; notes keep the server's order for the fallback.
    void versionManifest() {
        // Two update addresses are unusable here in different ways, one a number and one an empty
        // text. Both end up absent instead of failing the manifest, while the keys left out take
        // the defaults checked below.
        auto m = read<VersionManifest>(
            R"({"latest":"1.2.0","notes":{"pt":"Olá","es":"Hola","en":"Hello"},"androidUpdateUrl":5,"iosUpdateUrl":""})");
        QCOMPARE(m.latest, QStringLiteral("1.2.0"));
        QCOMPARE(m.minSupported, QStringLiteral("0.0.0"));
        QCOMPARE(m.updateUrl, QStringLiteral("/"));
        QVERIFY(!m.androidUpdateUrl && !m.iosUpdateUrl);
        QCOMPARE(m.notesFor("es"), QStringLiteral("Hola"));
        // French is not among the notes, so a fallback is chosen. English wins although the server
        // listed it last, which shows that the preferred language is tried before the server's
        // order.
        QCOMPARE(m.notesFor("fr"), QStringLiteral("Hello"));
        // Without English the next choice is Spanish, again ahead of the Portuguese text listed
        // first. The German entry is a number and does not fail the manifest.
        m = read<VersionManifest>(R"({"notes":{"pt":"Olá","de":5,"es":"Hola"}})");
        QCOMPARE(m.notesFor("fr"), QStringLiteral("Hola"));
        // With neither English nor Spanish, the first note the server sent is used, here "pt".
        // Names sorted alphabetically would put "it" first and give "Ciao", so the notes must not
        // pass through a container that sorts its keys, as QJsonObject does.
        m = read<VersionManifest>(R"({"notes":{"pt":"Olá","it":"Ciao"}})");
        QCOMPARE(m.notesFor("fr"), QStringLiteral("Olá"));
        // Notes sent as a list instead of an object count as no notes, and asking for any language
        // then gives an empty text.
        QCOMPARE(read<VersionManifest>(R"({"notes":["x"]})").notesFor("es"), QString());
        // The leniency stops at the notes and the update addresses. A number for latest or
        // releasedAt still fails the manifest.
        QVERIFY(readFails<VersionManifest>(R"({"latest":2})"));
        QVERIFY(readFails<VersionManifest>(R"({"releasedAt":20240101})"));
    }

    // The name comes from the nested company object and loses its surrounding blanks. A missing
    // version gives an empty text, but a company that is a text rather than an object fails the
    // whole record.
    void aboutInfo() {
        const auto a = read<AboutInfo>(R"({"company":{"name":"  Tarvik SAC ","ruc":"20600000001"}})");
        QCOMPARE(a.name, QStringLiteral("Tarvik SAC"));
        QCOMPARE(a.latest, QString());
        QVERIFY(readFails<AboutInfo>(R"({"company":"Tarvik"})"));
    }

    // ---- ledger records

    void cleanup() { Clock::setFixed(std::nullopt); }

    // Categories default their totals to 0 and refuse an id written with a decimal point.
    void categoryRead() {
        const auto c = read<Category>(R"({"id":3,"name":"Comida"})");
        // Comparing whole records covers all the listed members at once. The two values sent are
        // followed by the three totals, which nothing in the JSON supplied.
        QCOMPARE(c, (Category{3, QStringLiteral("Comida"), 0_money, 0_money, 0_money}));
        QVERIFY(readFails<Category>(R"({"id":3.0,"name":"Comida"})"));
        QVERIFY(readFails<Category>(R"({"id":3})"));
    }

    // Entries: whole-number category ids, required fields, origin shape.
    void transactionRead_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        // The smallest entry that reads has an id, a type, an amount and a time. The failing rows
        // after it each drop one of these or spoil one value, so a failure points at a single
        // rule.
        QTest::newRow("minimal") << QByteArray(R"({"id":1,"type":"income","amount":5,"occurredAt":"2024-05-01T10:00:00Z"})") << false;
        QTest::newRow("amount text") << QByteArray(R"({"id":1,"type":"income","amount":"5","occurredAt":"2024-05-01"})") << true;
        QTest::newRow("no occurredAt") << QByteArray(R"({"id":1,"type":"income","amount":5})") << true;
        // Month 13 has the right shape but names no real day. The entry is refused because its
        // time is required, with no fallback to the present moment as for an inbox document's
        // arrival time.
        QTest::newRow("bad occurredAt") << QByteArray(R"({"id":1,"type":"income","amount":5,"occurredAt":"2024-13-01"})") << true;
        QTest::newRow("no type") << QByteArray(R"({"id":1,"amount":5,"occurredAt":"2024-05-01"})") << true;
        // A null origin is accepted like a missing one, while a plain text in the next row is
        // refused. The type "x" passes in these rows too: the key must be there, but an unknown
        // value is tolerated.
        QTest::newRow("origin null") << QByteArray(R"({"id":1,"type":"x","amount":5,"occurredAt":"2024-05-01","origin":null})") << false;
        QTest::newRow("origin text") << QByteArray(R"({"id":1,"type":"x","amount":5,"occurredAt":"2024-05-01","origin":"sale"})") << true;
        // The id of the person who registered the entry is read strictly, so 2.0 fails although it
        // is whole. The categoryId next to it in the same record is truncated instead.
        QTest::newRow("registeredById 2.0") << QByteArray(R"({"id":1,"type":"x","amount":5,"occurredAt":"2024-05-01","registeredById":2.0})") << true;
    }
    void transactionRead() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QCOMPARE(readFails<Transaction>(json), fails);
    }

    // Entry fields: category id truncated, type mapping, exact image test, instant converted to local time.
    void transactionFields() {
        const auto t = read<Transaction>(
            R"({"id":9,"type":"Income","amount":12.5,"categoryId":7.9,"occurredAt":"2024-05-01T10:00:00Z","attachmentType":"Image"})");
        // Truncation drops the fraction without rounding: 7.9 gives 7, not 8.
        QCOMPARE(t.categoryId, std::optional<qint64>(7));
        // The capital in "Income" makes it an unknown type, and that reads as an expense. The
        // entry does not fail, so the sign of a misspelt type would be wrong without any error.
        QCOMPARE(t.type, TxnType::Expense);
        QVERIFY(!t.isImageAttachment());
        QVERIFY(!t.origin.has_value());
        // QDateTime compares instants whatever their zones, so the comparison with 10:00 UTC on
        // the next line would pass even for a value left in UTC. The conversion to local time
        // therefore needs this check of its own.
        QVERIFY(onLocalClock(t.occurredAt));
        QCOMPARE(t.occurredAt.toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        const auto i = read<Transaction>(
            R"({"id":9,"type":"income","amount":1,"occurredAt":"2024-05-01","attachmentType":"image","origin":{"kind":"sale","id":4.2,"label":" F001-5 "}})");
        QCOMPARE(i.type, TxnType::Income);
        QVERIFY(i.isImageAttachment());
        QCOMPARE(i.origin->kind, QStringLiteral("sale"));
        QCOMPARE(i.origin->id, std::optional<qint64>(4));
        // The label keeps its outer blanks. Trimming serves to decide whether a label is blank, as
        // in transactionOriginLabel, and does not alter one that is kept.
        QCOMPARE(i.origin->label, std::optional<QString>(QStringLiteral(" F001-5 ")));
    }

    // A blank origin label counts as none; an absent kind is "manual".
    void transactionOriginLabel() {
        const auto o = read<TransactionOrigin>(R"({"label":"   "})");
        QCOMPARE(o.kind, QStringLiteral("manual"));
        QVERIFY(!o.label && !o.id);
        QVERIFY(!read<TransactionOrigin>(R"({"label":""})").label);
    }

    // Summary fallbacks are income minus expense; expense is required.
    void summaryRead() {
        const auto s = read<Summary>(R"({"income":100,"expense":30})");
        // Neither key was sent, so balance and profit are both worked out as 100 - 30 = 70. The
        // two debt amounts have no such formula and fall back to 0.
        QCOMPARE(s.balance, 70.0_money);
        QCOMPARE(s.profit, 70.0_money);
        QCOMPARE(s.owedToUs, 0.0_money);
        QCOMPARE(s.owedByUs, 0.0_money);
        const auto given = read<Summary>(R"({"income":100,"expense":30,"balance":-5,"profit":12.5,"owedToUs":8})");
        // Values that were sent win over the formula. Balance stays -5 and profit 12.5, although
        // income minus expense is again 70, so the server's figures are not recomputed.
        QCOMPARE(given.balance, -5.0_money);
        QCOMPARE(given.profit, 12.5_money);
        QCOMPARE(given.owedToUs, 8.0_money);
        QVERIFY(readFails<Summary>(R"({"income":100})"));
    }

    // Alerts and category drafts take their empty defaults.
    void alertAndCategoryDraft() {
        QCOMPARE(read<Alert>(R"({"kind":"stock_out"})"), (Alert{QStringLiteral("stock_out"), 0, {}}));
        // A number among the names is turned into text, as in a book's state list. The count of
        // 2.7 is cut to 2, while a count written as text is refused.
        QCOMPARE(read<Alert>(R"({"count":2.7,"names":["A",3]})").names, QStringList({"A", "3"}));
        QCOMPARE(read<Alert>(R"({"count":2.7})").count, 2);
        QVERIFY(readFails<Alert>(R"({"count":"2"})"));
        QCOMPARE(read<CategoryDraft>(R"({"name":" Luz "})").name, QStringLiteral(" Luz "));
    }

    // The draft's payment day is kept only within 2 days ahead and 365 days back of now, taken as written.
    void movementDraftPaidOn_data() {
        QTest::addColumn<QByteArray>("paidOn");
        // An invalid QDate stands for "no day kept" in this column, which lets one comparison
        // cover kept and dropped days. The day part of the expected value is what the draft must
        // hold, not an instant.
        QTest::addColumn<QDate>("day");
        // now is fixed at 2024-06-15 12:00 UTC
        QTest::newRow("exactly 2 days ahead") << QByteArray(R"("2024-06-17T12:00:00Z")") << QDate(2024, 6, 17);
        // The limit ahead is measured to the instant. Now plus two days is 12:00 on 17 June, so
        // 12:00 is kept and 12:01 is dropped although both fall on the same day.
        QTest::newRow("a minute past 2 days") << QByteArray(R"("2024-06-17T12:01:00Z")") << QDate();
        // 2024 is a leap year, so 365 days before 15 June 2024 is 16 June 2023 and not the 15th.
        // The next row, on the same date a year earlier, is 366 days back and falls outside the
        // window.
        QTest::newRow("exactly 365 days back") << QByteArray(R"("2023-06-16T12:00:00Z")") << QDate(2023, 6, 16);
        QTest::newRow("366 days back") << QByteArray(R"("2023-06-15T12:00:00Z")") << QDate();
        // The day is taken as written. On a machine east of UTC, converting 23:30 to local time
        // could move it to 15 June and record the payment on the wrong day.
        QTest::newRow("late UTC evening") << QByteArray(R"("2024-06-14T23:30:00Z")") << QDate(2024, 6, 14);
        // A text with an offset is first brought to UTC: 21:30 at -05:00 is 02:30 on the next day.
        // The kept day is therefore the 15th, not the 14th that appears in the text.
        QTest::newRow("offset gives UTC day") << QByteArray(R"("2024-06-14T21:30:00-05:00")") << QDate(2024, 6, 15);
        QTest::newRow("bare day") << QByteArray(R"(" 2024-06-10 ")") << QDate(2024, 6, 10);
        QTest::newRow("local time") << QByteArray(R"("2024-06-10T23:59:00")") << QDate(2024, 6, 10);
        // A number, a malformed text, a blank and a null all leave the draft without a day and do
        // not fail it. This differs from a transaction's occurredAt, where a bad date refuses the
        // record.
        QTest::newRow("number") << QByteArray("20240610") << QDate();
        QTest::newRow("malformed") << QByteArray(R"("2024-13-01")") << QDate();
        QTest::newRow("blank") << QByteArray(R"("  ")") << QDate();
        QTest::newRow("null") << QByteArray("null") << QDate();
    }
    void movementDraftPaidOn() {
        QFETCH(QByteArray, paidOn);
        QFETCH(QDate, day);
        // The window is counted from the clock, so it must be pinned before the draft is read.
        // With the real time, the rows near the limits would change their result as days pass.
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC));
        // The row is pasted in as raw JSON, which is why text rows carry their own quotes. This
        // lets the same table hold a number and a null as well.
        const auto d = read<MovementDraft>("{\"paidOn\":" + paidOn + "}");
        QCOMPARE(d.paidOn.value_or(QDate()), day);
    }

    // Draft texts: trimmed fields, forgiving currency and read mark, but notes still type-checked.
    void movementDraftFields() {
        const auto d = read<MovementDraft>(
            R"({"kind":"income","amount":40.5,"description":"  Venta  ","category":" Ventas ","currency":" usd ","read":true})");
        QVERIFY(d.isIncome());
        QCOMPARE(d.description, QStringLiteral("Venta"));
        QCOMPARE(d.category, QStringLiteral("Ventas"));
        // The currency is trimmed and put in capitals, so " usd " becomes "USD". The description
        // and category are trimmed but keep their case.
        QCOMPARE(d.currency, QStringLiteral("USD"));
        QVERIFY(d.read);
        // Loose values fall back here instead of failing: the number for the currency gives an
        // empty text, and the text "true" does not count as a read mark. An absent kind gives
        // "expense".
        const auto loose = read<MovementDraft>(R"({"currency":5,"read":"true"})");
        QCOMPARE(loose.kind, QStringLiteral("expense"));
        QVERIFY(!loose.isIncome());
        QCOMPARE(loose.currency, QString());
        QVERIFY(!loose.read);
        // The number 1 is not accepted as true. A JSON true is what sets the mark.
        QVERIFY(!read<MovementDraft>(R"({"read":1})").read);
        QVERIFY(readFails<MovementDraft>(R"({"notes":5})"));
    }

    // Inbox: domain presence, pending filter in order, documents default empty.
    void inboxRead() {
        // An empty domain counts as having none, so hasDomain is not simply a test for the key. A
        // domain of the wrong type still fails the inbox, as the last check shows.
        const auto empty = read<Inbox>(R"({"domain":""})");
        QVERIFY(!empty.hasDomain && !empty.address);
        QVERIFY(empty.documents.isEmpty() && empty.pending().isEmpty());
        const auto in = read<Inbox>(
            R"({"address":"a@in.tarvik.app","domain":"in.tarvik.app","documents":[{"id":1},{"id":2,"status":"accepted"},{"id":3,"status":"Pending"},{"id":4,"status":"pending"}]})");
        QVERIFY(in.hasDomain);
        // Documents 1 and 4 remain. The first has no status and is pending by default, "accepted"
        // is left out, and "Pending" does not match because of its capital.
        QCOMPARE(in.pending().size(), 2);
        QCOMPARE(in.pending().at(0).id, 1);
        QCOMPARE(in.pending().at(1).id, 4);
        // One document without an id is enough to refuse the whole inbox, so a bad entry is not
        // skipped.
        QVERIFY(readFails<Inbox>(R"({"documents":[{"status":"pending"}]})"));
        QVERIFY(readFails<Inbox>(R"({"domain":true})"));
    }

    // A received document's amount is read from a number or a numeric text; anything else gives none.
    void inboxDocumentAmount_data() {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("text") << QByteArray(R"("12.50")") << std::optional<double>(12.5);
        QTest::newRow("text with blanks") << QByteArray(R"(" 7 ")") << std::optional<double>(7.0);
        // The rows hold raw JSON that is pasted into the document, so a number has no quotes and a
        // text brings its own.
        QTest::newRow("number") << QByteArray("12") << std::optional<double>(12.0);
        QTest::newRow("fraction") << QByteArray("0.1") << std::optional<double>(0.1);
        QTest::newRow("not a number") << QByteArray(R"("doce")") << std::optional<double>();
        // A decimal comma is not understood: "1,5" gives no amount rather than 1.5 or 1. A dropped
        // amount can be noticed, whereas a shortened one would look valid.
        QTest::newRow("comma") << QByteArray(R"("1,5")") << std::optional<double>();
        // Number parsers may accept "inf", so infinity needs its own refusal. Otherwise one
        // document could spoil any sum it takes part in.
        QTest::newRow("infinite") << QByteArray(R"("inf")") << std::optional<double>();
        QTest::newRow("true") << QByteArray("true") << std::optional<double>();
        QTest::newRow("object") << QByteArray("{}") << std::optional<double>();
        QTest::newRow("absent") << QByteArray("null") << std::optional<double>();
    }
    void inboxDocumentAmount() {
        QFETCH(QByteArray, amount);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(read<InboxDocument>("{\"id\":1,\"amount\":" + amount + "}").amount, expected);
    }

    // Document dates are lenient and keep their zone; a missing arrival time is now.
    void inboxDocumentDates() {
        const QDateTime now(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
        // Pinning the clock makes "now" one exact value, so the fallback for the arrival time can
        // be compared for equality. Against a moving clock, the two times would differ by however
        // long the read took.
        Clock::setFixed(now);
        const auto d = read<InboxDocument>(R"({"id":1,"paidOn":"2024-05-01T10:00:00Z","receivedAt":"bad"})");
        // The payment date stays in UTC, unlike a transaction's time, which is moved to the local
        // clock. Comparing instants would not reveal a conversion, so the zone is checked on its
        // own.
        QCOMPARE(d.paidOn->timeSpec(), Qt::UTC);
        QCOMPARE(*d.paidOn, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(d.receivedAt, now);
        QCOMPARE(read<InboxDocument>(R"({"id":1})").receivedAt, now);
        // A number for the arrival time is treated like a bad text and gives now. For paidOn,
        // where absence has a meaning, the next check shows that a number gives no date.
        QCOMPARE(read<InboxDocument>(R"({"id":1,"receivedAt":5})").receivedAt, now);
        QVERIFY(!read<InboxDocument>(R"({"id":1,"paidOn":20240501})").paidOn);
        const auto bare = read<InboxDocument>(R"({"id":1,"receivedAt":"2024-05-01"})");
        // A bare day is a usable arrival time and means midnight of that day, so it does not
        // trigger the fallback to now.
        QCOMPARE(bare.receivedAt.date(), QDate(2024, 5, 1));
        QCOMPARE(bare.receivedAt.time(), QTime(0, 0));
        // Checked though not kept.
        QVERIFY(readFails<InboxDocument>(R"({"id":1,"transactionId":2.0})"));
        QVERIFY(readFails<InboxDocument>(R"({"id":1,"category":3})"));
    }

    // The sender's address is the first bracketed part, else the whole trimmed sender.
    void inboxDocumentSentBy_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("sentBy");
        QTest::newRow("name and address") << "Proveedor SAC <facturas@prov.pe>" << "facturas@prov.pe";
        QTest::newRow("bare address") << "facturas@prov.pe" << "facturas@prov.pe";
        QTest::newRow("two bracketed") << "A <a@x.pe> B <b@x.pe>" << "a@x.pe";
        // Empty brackets hold no address, so the whole sender is used instead of an empty text.
        // With two bracketed parts the first one counts, and blanks inside the brackets are
        // removed.
        QTest::newRow("empty brackets") << "Nadie <>" << "Nadie <>";
        QTest::newRow("blank inside") << "X < a@x.pe >" << "a@x.pe";
    }
    void inboxDocumentSentBy() {
        QFETCH(QString, sender);
        QFETCH(QString, sentBy);
        // The record is built by hand because sentBy works from the sender field alone, with no
        // JSON involved.
        InboxDocument d;
        d.sender = sender;
        QCOMPARE(d.sentBy(), sentBy);
    }

    // ---- product and payment-method records

    // A bare product takes every default: on offer, taxable, no packs, no variants.
    void productDefaults() {
        const auto p = read<Product>(R"({"id":5})");
        QCOMPARE(p.name, QString());
        QCOMPARE(p.salePrice, 0.0_money);
        QCOMPARE(p.costPrice, 0.0_money);
        QCOMPARE(p.stockQty, 0);
        QVERIFY(p.active && p.taxable);
        QVERIFY(!p.packSize && !p.packTotal && !p.packLabel);
        QVERIFY(!p.hasVariants());
        // A null mark reads like an absent one and leaves the product on offer. Treating null as
        // false would take such products off sale.
        QVERIFY(read<Product>(R"({"id":5,"active":null})").active);
        QCOMPARE(read<Product>(R"({"id":5,"stockQty":3.9,"packSize":12.0})").stockQty, 3);
        // Written as 12.0, the pack size is accepted and becomes 12, whereas the id 5.0 is refused
        // in productFailures_data. The strict form applies to the id.
        QCOMPARE(read<Product>(R"({"id":5,"packSize":12.0})").packSize, std::optional<qint64>(12));
    }

    // Wrong types anywhere in a product, its variants included, fail it.
    void productFailures_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id 5.5") << QByteArray(R"({"id":5.5})");
        QTest::newRow("id 5.0") << QByteArray(R"({"id":5.0})");
        QTest::newRow("no id") << QByteArray(R"({"name":"x"})");
        QTest::newRow("active text") << QByteArray(R"({"id":5,"active":"true"})");
        // An error inside one variant refuses the whole product, so a product that reads has
        // well-formed variants. The next row shows the same for a single price inside a variant.
        QTest::newRow("variants hold a text") << QByteArray(R"({"id":5,"variants":["red"]})");
        QTest::newRow("variant price text") << QByteArray(R"({"id":5,"variants":[{"salePrice":"3"}]})");
        QTest::newRow("packTotal text") << QByteArray(R"({"id":5,"packTotal":"30"})");
    }
    void productFailures() {
        QFETCH(QByteArray, json);
        QVERIFY(readFails<Product>(json));
    }

    // Only active combinations with stock are offered for sale, in order.
    void productSellableVariants() {
        const auto p = read<Product>(
            R"({"id":5,"variants":[{"id":1,"active":false,"stockQty":4},{"id":2,"stockQty":0},{"id":3,"stockQty":1},{"id":4,"stockQty":-2},{"id":5,"stockQty":9}]})");
        QVERIFY(p.hasVariants());
        const auto sellable = p.sellableVariants();
        // Variant 1 is inactive, 2 has no stock and 4 has negative stock, which leaves 3 and 5.
        // Those two have no active key, so an absent mark counts as active.
        QCOMPARE(sellable.size(), 2);
        QCOMPARE(sellable.at(0).id, std::optional<qint64>(3));
        QCOMPARE(sellable.at(1).id, std::optional<qint64>(5));
        const Product restocked = p.withStock(12);
        QCOMPARE(restocked.stockQty, 12);
        QCOMPARE(restocked.variants, p.variants);
        // Putting the old stock back gives a record equal to the first one, which shows that
        // withStock changes the quantity and nothing else that equality looks at. It returns a
        // copy, so its result must be used.
        QCOMPARE(restocked.withStock(p.stockQty), p);
    }

    // A combination's label joins the non-blank colour and size, else shows a dash.
    void variantLabel_data() {
        QTest::addColumn<std::optional<QString>>("colour");
        QTest::addColumn<std::optional<QString>>("size");
        QTest::addColumn<QString>("label");
        using O = std::optional<QString>;
        QTest::newRow("both") << O("Azul") << O("38") << QStringLiteral("Azul · 38");
        QTest::newRow("size only") << O() << O("M") << QStringLiteral("M");
        QTest::newRow("blank colour") << O("  ") << O() << QStringLiteral("—");
        QTest::newRow("none") << O() << O() << QStringLiteral("—");
        // Blankness decides whether a part is shown, but a part that is shown keeps its blanks.
        // The empty size adds neither text nor a separator.
        QTest::newRow("kept untrimmed") << O(" Rojo ") << O("") << QStringLiteral(" Rojo ");
    }
    void variantLabel() {
        QFETCH(std::optional<QString>, colour);
        QFETCH(std::optional<QString>, size);
        QFETCH(QString, label);
        QCOMPARE(ProductVariant::newCombination(colour, size, 10_money).label(), label);
    }

    // The written variant sends its own price only, never the id or the effective price.
    void variantToJson() {
        const auto own = read<ProductVariant>(
            R"({"id":8,"colour":"Rojo","salePrice":25,"ownPrice":25,"stockQty":3.0,"active":false})");
        const QJsonObject o = own.toJson();
        // The count catches an unexpected key that the checks by name would miss. A key added to
        // the written form must be counted here as well.
        QCOMPARE(o.keys().size(), 7);
        QVERIFY(!o.contains("id"));
        QVERIFY(o.value("salePrice").isDouble());
        QCOMPARE(o.value("salePrice").toDouble(), 25.0);
        QCOMPARE(o.value("stockQty").toInteger(), 3);
        QCOMPARE(o.value("active").toBool(), false);
        // For a missing key, value() gives an undefined value whose isNull is false. These checks
        // therefore show that the keys are present and hold null.
        QVERIFY(o.value("size").isNull() && o.value("sku").isNull() && o.value("barcode").isNull());
        // This variant has a selling price of 19.9 but no price of its own, so nothing is written
        // for it. Sending 19.9 would turn the inherited price into a fixed one that no longer
        // follows the product.
        const auto inherited = read<ProductVariant>(R"({"id":8,"salePrice":19.9})");
        QVERIFY(!inherited.toJson().contains("salePrice"));
        // A new combination sells at the product's price and has no id yet.
        const auto fresh = ProductVariant::newCombination(QStringLiteral("Verde"), std::nullopt, 19.9_money);
        QVERIFY(!fresh.id && !fresh.ownPrice && fresh.active);
        QCOMPARE(fresh.salePrice, 19.9_money);
        QCOMPARE(fresh.stockQty, 0);
    }

    // copyWith: clearing wins over a given price; a stock-only change keeps the own price.
    void variantCopyWith() {
        const auto v = read<ProductVariant>(R"({"id":8,"salePrice":25,"ownPrice":25,"stockQty":3})");
        // The arguments are the new own price, the mark that clears it and the stock. The mark
        // wins here, so the 30 is ignored.
        const auto cleared = v.copyWith(30_money, true);
        QVERIFY(!cleared.ownPrice);
        // Clearing removes the own price but does not look up the product's price. The selling
        // price stays at 25, so a caller that needs the inherited price must get it elsewhere.
        QCOMPARE(cleared.salePrice, 25.0_money);
        QCOMPARE(cleared.id, v.id);
        // An empty price means "leave it as it is", which is why clearing needs a separate mark.
        // Passing std::nullopt alone keeps the 25.
        const auto stocked = v.copyWith(std::nullopt, false, 7);
        QCOMPARE(stocked.ownPrice, std::optional<double>(25));
        QCOMPARE(stocked.stockQty, 7);
        const auto repriced = v.copyWith(30_money);
        QCOMPARE(repriced.ownPrice, std::optional<double>(30));
        QCOMPARE(repriced.stockQty, 3);
        QCOMPARE(v.copyWith(), v);
    }

    // Assistant drafts keep their texts as sent and default to empty values.
    void productDraftRead() {
        const auto d = read<ProductDraft>(R"({"name":" Pan ","salePrice":0.5,"stockQty":10.6})");
        // The blanks stay, in contrast to a movement draft, whose description is trimmed while it
        // is read. The stock of 10.6 is cut to 10.
        QCOMPARE(d.name, QStringLiteral(" Pan "));
        QCOMPARE(d.stockQty, 10);
        QCOMPARE(d.notes, QString());
        QVERIFY(readFails<ProductDraft>(R"({"notes":1})"));
    }

    // Payment methods: truncated id, qr by default, position checked but not kept.
    void paymentMethodRead() {
        // The id is truncated, so 3.7 reads as 3, but it must be there and must be a number:
        // leaving it out or writing "3" fails. An absent kind gives a QR method, while "QR" in
        // capitals does not.
        const auto m = read<PaymentMethod>(R"({"id":3.7})");
        QCOMPARE(m.id, 3);
        QVERIFY(m.isQr());
        QCOMPARE(m.label, QString());
        QVERIFY(!read<PaymentMethod>(R"({"id":1,"kind":"QR"})").isQr());
        QVERIFY(readFails<PaymentMethod>(R"({"kind":"bank"})"));
        QVERIFY(readFails<PaymentMethod>(R"({"id":"3"})"));
        QVERIFY(readFails<PaymentMethod>(R"({"id":3,"position":"1"})"));
    }

    // The account line joins the bank, number (or phone), CCI and holder, dropping blank parts.
    void paymentMethodAccountLine_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("line");
        // The "CCI" prefix belongs to its own part, so a blank CCI drops the prefix along with the
        // value, as the row "blank cci dropped" shows.
        QTest::newRow("bank") << QByteArray(R"({"id":1,"bankName":"B","accountNumber":"123","cci":"456","holder":"H"})")
                              << QStringLiteral("B · 123 · CCI 456 · H");
        QTest::newRow("wallet phone") << QByteArray(R"({"id":1,"phone":"999"})") << QStringLiteral("999");
        // The phone replaces a missing account number, not an empty one. Here the number is
        // present but empty, so the phone is passed over, the blank number is dropped and the bank
        // name stands alone.
        QTest::newRow("empty number, no phone fallback") << QByteArray(R"({"id":1,"bankName":"B","accountNumber":"","phone":"999"})")
                                                         << QStringLiteral("B");
        QTest::newRow("blank cci dropped") << QByteArray(R"({"id":1,"accountNumber":"123","cci":" "})") << QStringLiteral("123");
        QTest::newRow("untrimmed parts") << QByteArray(R"({"id":1,"bankName":" BCP ","holder":"  "})") << QStringLiteral(" BCP ");
        QTest::newRow("nothing") << QByteArray(R"({"id":1})") << QString();
    }
    void paymentMethodAccountLine() {
        QFETCH(QByteArray, json);
        QFETCH(QString, line);
        QCOMPARE(read<PaymentMethod>(json).accountLine(), line);
    }

    // ---- sale and customer records

    // The receipt kind comes from documentType, else from the document object, else stays absent.
    void saleDocumentType_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<std::optional<QString>>("documentType");
        using O = std::optional<QString>;
        QTest::newRow("own key wins") << QByteArray(R"("documentType":"01","document":{"type":"03"})") << O("01");
        QTest::newRow("from document") << QByteArray(R"("document":{"type":"03"})") << O("03");
        QTest::newRow("neither") << QByteArray(R"("document":{})") << O();
        // The text placed before the row ends in a comma, so each row must supply at least one
        // key. The total serves that purpose here and has no bearing on the receipt kind.
        QTest::newRow("no document") << QByteArray(R"("total":5)") << O();
        // With its own key the document's type is not looked at.
        QTest::newRow("document type unchecked") << QByteArray(R"("documentType":"01","document":{"type":3})") << O("01");
    }
    void saleDocumentType() {
        QFETCH(QByteArray, extra);
        QFETCH(std::optional<QString>, documentType);
        // The row completes an object that has been left open, so it must be one or more key and
        // value pairs without a trailing comma.
        const auto s = read<Sale>(R"({"id":1,"occurredAt":"2024-05-01T10:00:00Z",)" + extra + "}");
        QCOMPARE(s.documentType, documentType);
    }

    // A sale fails on a malformed document, a decimal id or a missing date.
    void saleFailures_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("document text") << QByteArray(R"({"id":1,"occurredAt":"2024-05-01","document":"F001"})");
        QTest::newRow("document number text") << QByteArray(R"({"id":1,"occurredAt":"2024-05-01","document":{"number":"5"}})");
        QTest::newRow("document label number") << QByteArray(R"({"id":1,"occurredAt":"2024-05-01","document":{"label":5}})");
        QTest::newRow("document type number") << QByteArray(R"({"id":1,"occurredAt":"2024-05-01","document":{"type":3}})");
        QTest::newRow("id 12.0") << QByteArray(R"({"id":12.0,"occurredAt":"2024-05-01"})");
        QTest::newRow("no occurredAt") << QByteArray(R"({"id":12})");
        QTest::newRow("bad archivedAt") << QByteArray(R"({"id":12,"occurredAt":"2024-05-01","archivedAt":"ayer"})");
        // A receipt may be missing altogether, but one that is sent must have an id. A receipt's
        // PDF address contains that id, as saleFields checks.
        QTest::newRow("receipt without id") << QByteArray(R"({"id":12,"occurredAt":"2024-05-01","receipt":{"number":"B001-1"}})");
        QTest::newRow("profit text") << QByteArray(R"({"id":12,"occurredAt":"2024-05-01","profit":"3"})");
        QTest::newRow("customerRuc number") << QByteArray(R"({"id":12,"occurredAt":"2024-05-01","customerRuc":20})");
        // The unit price of a line is checked for its type even though it plays no part in the
        // line comparison in saleFields. A malformed price still refuses the sale.
        QTest::newRow("line price text") << QByteArray(R"({"id":12,"occurredAt":"2024-05-01","items":[{"unitPrice":"3"}]})");
    }
    void saleFailures() {
        QFETCH(QByteArray, json);
        QVERIFY(readFails<Sale>(json));
    }

    // Sale fields: document number and label, defaults, receipt, truncated line quantities.
    void saleFields() {
        const auto s = read<Sale>(
            R"({"id":4,"occurredAt":"2024-05-01T10:00:00Z","document":{"number":17.0,"label":"Nota de venta"},"items":[{"name":"Pan","quantity":2.9,"unitPrice":0.5,"lineTotal":1}],"receipt":{"id":33,"number":"F001-9","type":"01"}})");
        // The document number is read loosely, so 17.0 gives 17, while the sale's own id written
        // as 12.0 is refused.
        QCOMPARE(s.number, std::optional<qint64>(17));
        QCOMPARE(s.label, std::optional<QString>(QStringLiteral("Nota de venta")));
        QCOMPARE(s.status, QStringLiteral("completed"));
        QVERIFY(!s.isCancelled() && !s.archivedAt && !s.currency);
        // The quantity 2.9 is cut to 2. The prices sent with the line have no place in this
        // comparison, which is made of the name and the quantity.
        QCOMPARE(s.items, (QList<SaleItemLine>{{QStringLiteral("Pan"), 2}}));
        QCOMPARE(s.receipt->status, QStringLiteral("pending"));
        QCOMPARE(s.receipt->pdfUrl(), QStringLiteral("/api/sunat/documents/33/pdf"));
        QCOMPARE(read<SaleReceipt>(R"({"id":1})").type, QStringLiteral("03"));
        QVERIFY(read<Sale>(R"({"id":4,"occurredAt":"2024-05-01","status":"cancelled"})").isCancelled());
        QVERIFY(!read<Sale>(R"({"id":4,"occurredAt":"2024-05-01","status":"Cancelled"})").isCancelled());
        const auto archived = read<Sale>(R"({"id":4,"occurredAt":"2024-05-01","archivedAt":"2024-05-02T00:00:00Z"})");
        // The archive time is moved to the local clock. This is checked apart from the instant on
        // the next line, because equality between times ignores the zone.
        QVERIFY(onLocalClock(*archived.archivedAt));
        QCOMPARE(archived.archivedAt->toUTC(), QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC));
    }

    // Cart lines: pack, variant and plain unit prices, keys and labels.
    void saleLineTotals() {
        Product water = read<Product>(R"({"id":9,"name":"Agua","salePrice":3,"packSize":12,"packTotal":30,"packLabel":"Caja"})");
        SaleLine pack(water, std::nullopt, true);
        pack.quantity = 2;
        // The pack's own total applies: 30 for each pack, times 2 packs, is 60. The price of 3 per
        // unit is not used.
        QCOMPARE(pack.lineTotal(), 60.0);
        QCOMPARE(pack.key(), QStringLiteral("p9-pack"));
        QCOMPARE(pack.label(), QStringLiteral("Agua · Caja ×12"));
        water.packTotal.reset();
        water.packLabel.reset();
        // The line is given the changed product, and its quantity of 2 stays. Without a pack
        // total, the price falls back to 3 × 12 = 36 a pack, or 72 for two, and the label falls
        // back to "Pack".
        pack.product = water;
        QCOMPARE(pack.lineTotal(), 72.0);
        QCOMPARE(pack.label(), QStringLiteral("Agua · Pack ×12"));
        SaleLine units(water);
        QCOMPARE(units.quantity, 1);
        // Without the pack mark the key is "p9" instead of "p9-pack", so loose units and packs of
        // one product remain distinct lines. The price is then per unit, although the product
        // still has a pack size.
        QCOMPARE(units.key(), QStringLiteral("p9"));
        QCOMPARE(units.lineTotal(), 3.0);
        units.quantity = 3;
        QCOMPARE(units.lineTotal(), 9.0);

        const Product shoe = read<Product>(
            R"({"id":2,"name":"Zapato","salePrice":100,"variants":[{"id":41,"colour":"Azul","size":"38","salePrice":120},{"colour":"Rojo"}]})");
        const SaleLine blue(shoe, shoe.variants.at(0));
        // The combination's price of 120 replaces the product's 100. Its id alone forms the key
        // "v41", and its colour and size are added to the name in the label.
        QCOMPARE(blue.lineTotal(), 120.0);
        QCOMPARE(blue.key(), QStringLiteral("v41"));
        QCOMPARE(blue.label(), QStringLiteral("Zapato · Azul · 38"));
        // A combination not yet saved has no id, so the line is keyed by its product.
        QCOMPARE(SaleLine(shoe, shoe.variants.at(1)).key(), QStringLiteral("p2"));
    }

    // The cart line sends only ids, the pack mark when set, and the quantity.
    void saleLineToJson() {
        const Product shoe = read<Product>(R"({"id":2,"salePrice":100,"variants":[{"id":41},{"colour":"Rojo"}]})");
        SaleLine three(shoe, shoe.variants.at(0));
        three.quantity = 3;
        QJsonObject o = three.toJson();
        // The pack key is left out when the mark is not set, rather than sent as false. Comparing
        // whole objects also shows that no price or name is sent.
        QCOMPARE(o, (QJsonObject{{"productId", 2}, {"variantId", 41}, {"quantity", 3}}));
        // The combination has no id yet, so no variantId is written and the line names the product
        // alone. Its colour is lost in this form, and the receiver cannot tell which combination
        // was meant.
        o = SaleLine(shoe, shoe.variants.at(1), true).toJson();
        QCOMPARE(o, (QJsonObject{{"productId", 2}, {"pack", true}, {"quantity", 1}}));
        QVERIFY(o.value("quantity").isDouble() && o.value("quantity").toInteger() == 1);
    }

    // Customers: the document labels default, unknown labels fail, and the save-only keys are not kept.
    void customerRead() {
        // An empty list gets the same two default labels as a missing one. The list is therefore
        // not empty in either case, which matters to code that takes its first or last entry.
        const auto c = read<Customer>(R"({"id":1,"documentLabels":[]})");
        QCOMPARE(c.documentLabels, QStringList({"Documento", "ID fiscal"}));
        QVERIFY(c.isCustomer && !c.isCompany && !c.taxExempt);
        QCOMPARE(read<Customer>(R"({"id":1})").documentLabels, QStringList({"Documento", "ID fiscal"}));
        const auto three = read<Customer>(R"({"id":1,"documentLabels":["DNI","CE","RUC"]})");
        QCOMPARE(three.documentLabels.first(), QStringLiteral("DNI"));
        QCOMPARE(three.documentLabels.last(), QStringLiteral("RUC"));
        // A number among the labels is refused, unlike in a book's state list, where 5 becomes
        // "5". The two lists follow different rules although both hold texts.
        QVERIFY(readFails<Customer>(R"({"id":1,"documentLabels":["DNI",5]})"));
        const auto saved = read<Customer>(R"({"id":1,"documentId":"44556677","taxId":"20123"})");
        // The two saved keys are checked for their type but do not fill the identity fields, so a
        // record read back in this form has neither number.
        QVERIFY(!saved.dni && !saved.ruc);
        QVERIFY(readFails<Customer>(R"({"id":1,"documentId":5})"));
        QVERIFY(readFails<Customer>(R"({"id":1,"exemptionExpired":"no"})"));
        QVERIFY(readFails<Customer>(R"({"id":1.0})"));
        QVERIFY(!read<Customer>(R"({"id":1,"isCustomer":false})").isCustomer);
    }

    // A birthday is read leniently: a bad text gives none, a number fails, a bare day keeps its day.
    void customerBirthDate() {
        // A text that is no date gives no birthday, while a number fails the customer. The
        // leniency covers the content of a text, not the type of the value.
        QVERIFY(!read<Customer>(R"({"id":1,"birthDate":"soon"})").birthDate);
        QVERIFY(readFails<Customer>(R"({"id":1,"birthDate":19900101})"));
        const auto c = read<Customer>(R"({"id":1,"birthDate":"1990-01-31","exemptionExpiresAt":"2025-12-31T00:00:00Z"})");
        QCOMPARE(c.birthDate->date(), QDate(1990, 1, 31));
        QCOMPARE(c.exemptionExpiresAt->timeSpec(), Qt::UTC);
        // Midnight UTC on 31 December is still 30 December on a clock five hours behind. Keeping
        // the value in UTC preserves the last valid day that was sent.
        QCOMPARE(c.exemptionExpiresAt->date(), QDate(2025, 12, 31));
    }

    // A payer's lost amount must read as a number, written as one or as text.
    void payerStandingLostAmount_data() {
        QTest::addColumn<QByteArray>("lostAmount");
        QTest::addColumn<bool>("fails");
        QTest::newRow("number") << QByteArray("12.5") << false;
        QTest::newRow("numeric text") << QByteArray(R"("12.50")") << false;
        QTest::newRow("absent") << QByteArray("null") << false;
        QTest::newRow("not a number") << QByteArray(R"("mucho")") << true;
        // An empty text is refused while null is accepted, so a sender without an amount must send
        // null or leave the key out. An inbox document is more lenient: an amount it cannot read
        // gives none.
        QTest::newRow("empty text") << QByteArray(R"("")") << true;
        QTest::newRow("flag") << QByteArray("true") << true;
    }
    void payerStandingLostAmount() {
        QFETCH(QByteArray, lostAmount);
        QFETCH(bool, fails);
        QCOMPARE(readFails<PayerStanding>("{\"lostAmount\":" + lostAmount + "}"), fails);
    }

    // Standing counts are JSON integers; rating defaults to "unknown".
    void payerStandingRead() {
        const auto p = read<PayerStanding>(R"({"total":4,"open":1,"settled":2,"late":1,"lost":1,"lendingBlocked":true})");
        QCOMPARE(p.rating, QStringLiteral("unknown"));
        QCOMPARE(p.total, 4);
        QCOMPARE(p.lost, 1);
        QVERIFY(p.lendingBlocked);
        // The counts are read strictly, like ids: 4 is accepted and 4.0 is refused. Truncating
        // them would hide a malformed count such as 1.5.
        QVERIFY(readFails<PayerStanding>(R"({"total":4.0})"));
        QVERIFY(readFails<PayerStanding>(R"({"open":1.5})"));
        QVERIFY(readFails<PayerStanding>(R"({"blockedNote":3})"));
    }

    // ---- quote records

    // A quote needs a name and a date; otherwise it defaults to a PEN draft at rate 1.
    void budgetDefaults() {
        const auto b = read<Budget>(R"({"id":1,"name":"Boda","occurredAt":"2024-05-01T10:00:00Z"})");
        QCOMPARE(b.status, QStringLiteral("draft"));
        QCOMPARE(b.kind, QStringLiteral("service"));
        QCOMPARE(b.currency, QStringLiteral("PEN"));
        QCOMPARE(b.exchangeRate, 1.0);
        // Without a mark or a posting time the quote is off the books. Approval is an exact match
        // on the status, so "Approved" in the last check does not count.
        QVERIFY(!b.onBooks && !b.isApproved() && !b.chargeExpenses);
        QVERIFY(b.items.isEmpty() && b.instalments.isEmpty() && b.paymentInstalments.isEmpty());
        QVERIFY(!b.serviceMarginPct && !b.eventDate && !b.customerId);
        QCOMPARE(b.occurredAt.toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        QVERIFY(read<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01","status":"approved"})").isApproved());
        QVERIFY(!read<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01","status":"Approved"})").isApproved());
    }

    // Every checked key of a quote can fail it, kept or not.
    void budgetFailures_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("customerId 7.0") << QByteArray(R"("customerId":7.0)");
        QTest::newRow("postedAt not a date") << QByteArray(R"("postedAt":"pronto")");
        QTest::newRow("postedAt number") << QByteArray(R"("postedAt":5)");
        // February has no 30th day, so a well-shaped text can still fail. Dates at the top level
        // of a quote are strict, whereas a bad due date inside an instalment is dropped, as
        // budgetNested shows.
        QTest::newRow("sentAt not a date") << QByteArray(R"("sentAt":"2024-02-30")");
        QTest::newRow("publicUrl number") << QByteArray(R"("publicUrl":1)");
        QTest::newRow("quoteTotal text") << QByteArray(R"("quoteTotal":"10")");
        QTest::newRow("activity total text") << QByteArray(R"("quoteTotalInActivityCurrency":"10")");
        QTest::newRow("eventDate malformed") << QByteArray(R"("eventDate":"mañana")");
        QTest::newRow("item not object") << QByteArray(R"("items":["x"])");
        QTest::newRow("instalment saleId text") << QByteArray(R"("instalments":[{"saleId":"3"}])");
        QTest::newRow("share dueDate number") << QByteArray(R"("paymentInstalments":[{"dueDate":20240501}])");
        QTest::newRow("extrasTotal text") << QByteArray(R"("extrasTotal":"1")");
    }
    void budgetFailures() {
        QFETCH(QByteArray, extra);
        // The plain quote must read first. If the base text were broken itself, each row below
        // would appear to fail for the reason in its name without testing it.
        QVERIFY(!readFails<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01"})"));
        QVERIFY(readFails<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01",)" + extra + "}"));
        QVERIFY(readFails<Budget>(R"({"id":1,"occurredAt":"2024-05-01"})"));
        QVERIFY(readFails<Budget>(R"({"id":1,"name":"x"})"));
    }

    // A quote is on the books by its own mark, or by a posting time when the mark is absent.
    void budgetOnBooks_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("onBooks");
        QTest::newRow("posted, no mark") << QByteArray(R"("postedAt":"2024-05-02T09:00:00Z")") << true;
        // The mark is present, so it decides and the posting time is ignored. Treating false like
        // absent would put this quote back on the books.
        QTest::newRow("posted, mark false") << QByteArray(R"("onBooks":false,"postedAt":"2024-05-02T09:00:00Z")") << false;
        QTest::newRow("mark true") << QByteArray(R"("onBooks":true)") << true;
        QTest::newRow("posted null") << QByteArray(R"("postedAt":null)") << false;
    }
    void budgetOnBooks() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, onBooks);
        QCOMPARE(read<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01",)" + extra + "}").onBooks, onBooks);
    }

    // The event day keeps its zone: a bare day is local midnight of that day, a zoned text stays in UTC.
    void budgetEventDate() {
        const auto bare = read<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01","eventDate":"2024-11-03"})");
        // Without a zone in the text, the value is in local time, so its date is the day as
        // written on any machine.
        QCOMPARE(bare.eventDate->timeSpec(), Qt::LocalTime);
        QCOMPARE(bare.eventDate->date(), QDate(2024, 11, 3));
        QCOMPARE(bare.eventDate->time(), QTime(0, 0));
        const auto zoned = read<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01","eventDate":"2024-11-03T02:00:00Z"})");
        QCOMPARE(zoned.eventDate->timeSpec(), Qt::UTC);
        // 02:00 UTC on 3 November is 21:00 on the 2nd at five hours behind. Moving this value to
        // local time there would show the event a day early.
        QCOMPARE(zoned.eventDate->date(), QDate(2024, 11, 3));
        QCOMPARE(zoned.eventDate->time(), QTime(2, 0));
    }

    // Nested plan, instalments and lines are read with their own defaults.
    void budgetNested() {
        // Line breaks between the JSON elements count as blanks, so the raw text can span several
        // lines. Numbers with a fraction are mixed in to show that these nested counts and ids are
        // truncated rather than refused.
        const auto b = read<Budget>(R"({"id":1,"name":"x","occurredAt":"2024-05-01","unreadMessages":2.9,"messageCount":4,
            "currency":"USD","exchangeRate":3.75,"serviceMarginPct":30,
            "items":[{"label":"Torta","kind":"item","amount":50,"price":80,"quantity":2},{"label":"Flete"}],
            "paymentInstalments":[{"percent":50,"note":"Al firmar"},{"percent":50,"dueDate":"2024-06-01"}],
            "instalments":[{"position":1.0,"amount":200,"paidAt":"2024-05-03T15:00:00Z","documentId":12.0},{"amount":200,"dueDate":"nunca"}]})");
        QCOMPARE(b.unreadMessages, 2);
        QCOMPARE(b.exchangeRate, 3.75);
        QCOMPARE(b.serviceMarginPct, std::optional<double>(30));
        QCOMPARE(b.items.size(), 2);
        QVERIFY(b.items.at(0).isItem() && !b.items.at(0).isExtra());
        // The line has a label and nothing else, so it becomes an expense with zero amounts and a
        // quantity of 1. A default of 0 would cancel the line in any product of price and
        // quantity.
        QCOMPARE(b.items.at(1), (BudgetItem{QStringLiteral("Flete"), QStringLiteral("expense"), 0_money, 0_money, 1}));
        QCOMPARE(b.paymentInstalments.at(1).dueDate->date(), QDate(2024, 6, 1));
        QCOMPARE(b.instalments.at(0).position, 1);
        QCOMPARE(b.instalments.at(0).documentId, std::optional<qint64>(12));
        QVERIFY(b.instalments.at(0).isPaid());
        // The first instalment has a payment time and the second has none, which is what separates
        // them here. The second also drops "nunca" as its due date without failing the quote.
        QVERIFY(!b.instalments.at(1).isPaid());
        QVERIFY(!b.instalments.at(1).dueDate);
        QCOMPARE(b.instalments.at(1).position, 0);
    }

    // A line written back always sends all five keys, quantity as an integer.
    void budgetItemToJson() {
        const BudgetItem empty;
        const QJsonObject o = empty.toJson();
        // A default line is written out in full, so empty and zero values appear as they are
        // instead of being left for the receiver to assume.
        QCOMPARE(o, (QJsonObject{{"label", ""}, {"kind", "expense"}, {"amount", 0.0}, {"price", 0.0}, {"quantity", 1}}));
        const BudgetItem extra{QStringLiteral("Luces"), QStringLiteral("extra"), 12.5_money, 20_money, 3};
        QVERIFY(extra.isExtra());
        QCOMPARE(read<BudgetItem>(QJsonDocument(extra.toJson()).toJson()), extra);
        // The compact form puts no blank after the colon, which the search text relies on. The
        // default indented form of toJson would write one and the search would fail.
        QVERIFY(QJsonDocument(extra.toJson()).toJson(QJsonDocument::Compact).contains(R"("quantity":3)"));
        QCOMPARE(read<BudgetItem>(R"({"quantity":2.9})").quantity, 2);
    }

    // A share writes its due date as its own day, and only when it has one.
    void paymentInstalmentToJson() {
        const auto noDate = read<PaymentInstalment>(R"({"percent":30})");
        // An absent note is written as null, while an absent due date leaves its key out. The two
        // must not be handled alike, since this comparison covers the whole object.
        QCOMPARE(noDate.toJson(), (QJsonObject{{"percent", 30.0}, {"note", QJsonValue::Null}}));
        const auto zoned = read<PaymentInstalment>(R"({"percent":70,"note":"Entrega","dueDate":"2024-06-01T00:00:00Z"})");
        // The day is taken in the value's own zone. Moved to a clock five hours behind, midnight
        // UTC on 1 June would be written as 31 May.
        QCOMPARE(zoned.toJson().value("dueDate").toString(), QStringLiteral("2024-06-01"));
        const auto local = read<PaymentInstalment>(R"({"dueDate":"2024-06-01T23:30:00"})");
        // This is the opposite case: 23:30 local time would become 2 June if it were converted to
        // UTC on such a clock. Neither value may be converted before its day is written.
        QCOMPARE(local.toJson().value("dueDate").toString(), QStringLiteral("2024-06-01"));
        // A date comes back as the same day but without its time or zone, since the day is all
        // that was written. Equality with the first share is therefore not checked.
        QCOMPARE(read<PaymentInstalment>(QJsonDocument(zoned.toJson()).toJson()).dueDate->date(), QDate(2024, 6, 1));
        QVERIFY(!read<PaymentInstalment>(R"({"dueDate":"pronto"})").dueDate);
        QVERIFY(readFails<PaymentInstalment>(R"({"dueDate":5})"));
        QVERIFY(readFails<PaymentInstalment>(R"({"note":5})"));
    }

    // A share's copy takes a given date and never clears an existing one.
    void paymentInstalmentCopyWith() {
        const PaymentInstalment start;
        QVERIFY(!start.copyWith().dueDate);
        const QDateTime day(QDate(2024, 7, 15), QTime(0, 0));
        // The day is given as local midnight, the same form that a bare day takes when it is read.
        // The percent and note must come through unchanged.
        const auto dated = PaymentInstalment{40, QStringLiteral("Mitad"), std::nullopt}.copyWith(day);
        QCOMPARE(dated.dueDate, std::optional<QDateTime>(day));
        QCOMPARE(dated.percent, 40.0);
        QCOMPARE(dated.note, std::optional<QString>(QStringLiteral("Mitad")));
        // Calling copyWith without a date keeps the existing one, so it cannot be used to remove a
        // due date.
        QCOMPARE(dated.copyWith(), dated);
        QCOMPARE(dated.toJson().value("dueDate").toString(), QStringLiteral("2024-07-15"));
    }

    // Saved plans, drafts and templates: truncated ids, untrimmed texts, draft lines like quote lines.
    void quoteTemplates() {
        const auto t = read<PaymentTerm>(R"({"id":4.6,"label":"50/50","instalments":[{"percent":50},{"percent":50}]})");
        // The id is truncated and optional here: 4.6 gives 4, and an empty object reads as a plan
        // without an id. The instalments inside must still be objects, so a list holding a number
        // fails.
        QCOMPARE(t.id, std::optional<qint64>(4));
        QCOMPARE(t.instalments.size(), 2);
        QVERIFY(!read<PaymentTerm>("{}").id);
        QVERIFY(readFails<PaymentTerm>(R"({"instalments":[1]})"));

        const auto d = read<BudgetDraft>(R"({"name":" Boda ","serviceAmount":1500,"items":[{"label":"Mozo","price":80},{"kind":"item","quantity":3.7}]})");
        QCOMPARE(d.name, QStringLiteral(" Boda "));
        QCOMPARE(d.items.at(0),
                 (BudgetDraftLine{QStringLiteral("Mozo"), QStringLiteral("expense"), 0_money, 80_money, 1}));
        // The quantity is cut from 3.7 to 3, following the same rule as a quote line. An object in
        // place of the item list is refused instead of being read as an empty list.
        QCOMPARE(d.items.at(1).quantity, 3);
        QCOMPARE(d.notes, QString());
        QVERIFY(readFails<BudgetDraft>(R"({"items":{}})"));

        const auto s = read<ServiceSuggestion>(R"({"id":9.0,"label":"Catering","amount":45,"marginPct":25})");
        // A suggestion's id may be written with a decimal point, so 9.0 gives 9. The image address
        // may be missing, but a number in its place fails the record.
        QCOMPARE(s.id, std::optional<qint64>(9));
        QCOMPARE(s.marginPct, std::optional<double>(25));
        QVERIFY(!s.imageUrl);
        QVERIFY(readFails<ServiceSuggestion>(R"({"imageUrl":3})"));
    }
};

// This supplies main() with a QCoreApplication and no GUI, so the tests run without a display. The
// include after it brings in the code moc generates for a Q_OBJECT class defined in a .cpp file,
// and the program would not link without it.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
