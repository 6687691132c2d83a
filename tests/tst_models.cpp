#include "models/app_info.h"
#include "models/book.h"
#include "models/txn_type.h"

#include <QJsonDocument>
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

} // namespace

class TestModels : public QObject {
    Q_OBJECT
private slots:
    // A book with only id and name takes every documented default.
    void bookDefaults() {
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
        QVERIFY(b.isPeru() && !b.isCompany());
    }

    // Wrong types anywhere in a book fail it, optional keys included.
    void bookFailures_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id 7.0") << QByteArray(R"({"id":7.0,"name":"x"})");
        QTest::newRow("id missing") << QByteArray(R"({"name":"x"})");
        QTest::newRow("name number") << QByteArray(R"({"id":7,"name":5})");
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
        QVERIFY(!b.isCompany());
        QVERIFY(!b.isUnitedStates() && !b.isPeru());
        QCOMPARE(b.salesTaxStates, QStringList({"TX", "5"}));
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
        const QByteArray text = QJsonDocument(b.toJson()).toJson();
        QCOMPARE(read<IssueToTrack>(text), b);
        // Absent values are written as null, not left out.
        QVERIFY(b.toJson().contains("ownerDni") && b.toJson().value("ownerDni").isNull());
        // A stored object without themeColor reads as green.
        QJsonObject old = b.toJson();
        old.remove("themeColor");
        QCOMPARE(read<IssueToTrack>(QJsonDocument(old).toJson()).themeColor, QStringLiteral("green"));
    }

    void txnType() {
        QCOMPARE(txnTypeFromApi(QStringLiteral("income")), TxnType::Income);
        QCOMPARE(txnTypeFromApi(QStringLiteral("INCOME")), TxnType::Expense);
        QCOMPARE(txnTypeFromApi(std::nullopt), TxnType::Expense);
        QCOMPARE(txnTypeToApi(TxnType::Income), QStringLiteral("income"));
    }

    // Loose manifest keys never fail it; notes keep the server's order for the fallback.
    void versionManifest() {
        auto m = read<VersionManifest>(
            R"({"latest":"1.2.0","notes":{"pt":"Olá","es":"Hola","en":"Hello"},"androidUpdateUrl":5,"iosUpdateUrl":""})");
        QCOMPARE(m.latest, QStringLiteral("1.2.0"));
        QCOMPARE(m.minSupported, QStringLiteral("0.0.0"));
        QCOMPARE(m.updateUrl, QStringLiteral("/"));
        QVERIFY(!m.androidUpdateUrl && !m.iosUpdateUrl);
        QCOMPARE(m.notesFor("es"), QStringLiteral("Hola"));
        QCOMPARE(m.notesFor("fr"), QStringLiteral("Hello"));
        m = read<VersionManifest>(R"({"notes":{"pt":"Olá","de":5,"es":"Hola"}})");
        QCOMPARE(m.notesFor("fr"), QStringLiteral("Hola"));
        m = read<VersionManifest>(R"({"notes":{"pt":"Olá","it":"Ciao"}})");
        QCOMPARE(m.notesFor("fr"), QStringLiteral("Olá"));
        QCOMPARE(read<VersionManifest>(R"({"notes":["x"]})").notesFor("es"), QString());
        QVERIFY(readFails<VersionManifest>(R"({"latest":2})"));
        QVERIFY(readFails<VersionManifest>(R"({"releasedAt":20240101})"));
    }

    void aboutInfo() {
        const auto a = read<AboutInfo>(R"({"company":{"name":"  Tarvik SAC ","ruc":"20600000001"}})");
        QCOMPARE(a.name, QStringLiteral("Tarvik SAC"));
        QCOMPARE(a.latest, QString());
        QVERIFY(readFails<AboutInfo>(R"({"company":"Tarvik"})"));
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
