#include "support/money_literal.h"
#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/ledger.h"
#include "models/quotes.h"
#include "models/sales.h"
#include "models/tax.h"
#include "sales/sale_store.h"
#include "sales/sales_tax.h"
#include "tax/receipts.h"
#include "tax/sunat_issuer.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <thread>

using namespace standin;

namespace {

using Account = ServerFixture::Account;
using Answer = ServerFixture::Answer;

// One constant serves both making and uploading the certificate, since the file opens only when
// the two passwords agree.
const QString kCertPassword = QStringLiteral("clave del certificado");

// A form complete enough that a certificate is all that is still lacking for issuing. The two
// blank fields, nombreComercial and urbanizacion, do not stop the book from counting as
// configured. Tests that count receipts rely on the series B001 and F001 given here.
QJsonObject fullSettings() {
    return QJsonObject{{"ruc", "20601234565"},       {"razonSocial", "Bodega Prueba S.A.C."},
                       {"nombreComercial", ""},      {"ubigeo", "150140"},
                       {"direccion", "Av. Lima 123"}, {"urbanizacion", ""},
                       {"distrito", "Surco"},        {"provincia", "Lima"},
                       {"departamento", "Lima"},     {"solUser", "FACTURA1"},
                       {"serieBoleta", "B001"},      {"serieFactura", "F001"},
                       {"production", false},        {"solPass", "sol-secreta"}};
}

// Builds the multipart form of the certificate upload: the password is a plain field without file
// name or type, the certificate a file part with both. The declared type stays the PKCS#12 one
// even when a test sends a PEM or plain rubbish, so acceptance cannot hang on the label.
QList<ServerFixture::Part> certificateParts(const QByteArray &file, const QString &name, const QString &password) {
    return {{"password", {}, password.toUtf8(), {}}, {"certificate", name.toUtf8(), file, "application/x-pkcs12"}};
}

// For routes that answer with one receipt wrapped in "document", such as reading it or retrying
// it; the list route needs documentsOf instead.
TaxDocument documentOf(const Answer &a) {
    const JsonDocument doc = JsonDocument::parse(a.body);
    return TaxDocument::fromJson(JsonReader(doc.root()).requiredObject("document"));
}

// Keeps the order in which the server listed the receipts, which documentsAreTheBooksOwn depends
// on to check that the newest comes first.
QList<TaxDocument> documentsOf(const Answer &a) {
    const JsonDocument doc = JsonDocument::parse(a.body);
    return JsonReader(doc.root()).list<TaxDocument>("items");
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to fill the table of rows for its namesake. A new test must be declared among the slots as
// well as defined below, or it will not run. The helpers above the slots are ordinary static
// methods, so Qt Test does not take them for tests.
class ServerTaxTest : public QObject {
    Q_OBJECT

private:
    // The account's Peruvian book set up to issue: settings, a certificate, issuing on.
    static void makeIssuer(ServerFixture &f, const Account &a, qint64 book = 0) {
        // 0 stands for "no book given" and falls back to the book the account got when it signed
        // up.
        book = book ? book : a.bookId;
        // The order of the three requests matters: switching issuing on before settings and
        // certificate are both stored is answered with 422, as issuingNeedsEverything shows.
        QCOMPARE(f.call("PUT", "/api/sunat", fullSettings(), a.token, book).status, 200);
        // The end date is reckoned from the machine's clock, not the server's. Tests that use this
        // helper move the server's clock on by less than two days, so 90 days keep the certificate
        // valid throughout.
        const auto cert = sunat::makeCertificate("PRUEBA", QDateTime::currentDateTimeUtc().addDays(90), kCertPassword);
        QCOMPARE(f.upload("/api/sunat/certificate", certificateParts(cert.pkcs12, "cert.pfx", kCertPassword), a.token, book)
                     .status,
                 200);
        // Sends the switch alone: fields left out of a PUT keep their stored values, so the
        // settings saved two steps earlier survive.
        QCOMPARE(f.call("PUT", "/api/sunat", {{"enabled", true}}, a.token, book).status, 200);
    }
    // The price of 11.80 includes IGV at 18 %: 11.80 / 1.18 = 10.00 net and 1.80 tax, the figures
    // filingFollowsTheClock expects. The stock of 500 leaves ample room for the 24 sales made at
    // once in the concurrency test.
    static qint64 product(ServerFixture &f, const Account &a, qint64 book = 0) {
        const auto p = f.call("POST", "/api/products", {{"name", "Pan"}, {"salePrice", 11.8}, {"stockQty", 500}}, a.token,
                              book ? book : a.bookId);
        return p.json.value("id").toInteger();
    }
    // Records one unit at the counter, with buyer holding any further fields of the request, and
    // gives back the sale as the server answered it. Whether that sale carries a receipt depends
    // on the book's state at that moment, so callers set up the issuer first.
    static Sale sell(ServerFixture &f, const Account &a, qint64 productId, QJsonObject buyer = {}) {
        QJsonObject body{{"items", QJsonArray{QJsonObject{{"productId", productId}, {"quantity", 1}}}},
                         {"affectation", "10"}};
        // The default name goes in only when the caller gave none, so a test that passes a
        // customerName keeps its own.
        if (!buyer.contains("customerName"))
            buyer.insert("customerName", "Cliente Varios");
        // insert replaces a key that is already there, so a buyer field wins over the defaults set
        // above.
        for (auto it = buyer.begin(); it != buyer.end(); ++it)
            body.insert(it.key(), it.value());
        const Answer answer = f.call("POST", "/api/sales", body, a.token, a.bookId);
        // A warning instead of QCOMPARE, because that macro leaves with a bare return, which does
        // not fit a function that has to return a Sale. The text gives the server's reason when a
        // later check on the sale fails.
        if (answer.status != 201)
            qWarning("sale answered %d: %s", answer.status, answer.body.constData());
        return read<Sale>(answer.body);
    }
    // Asks the server afresh on each call, so a status read after advanceClock shows the new
    // state; a Sale held from earlier still shows the receipt as it was when sold.
    static TaxDocument document(ServerFixture &f, const Account &a, qint64 id) {
        return documentOf(f.call("GET", QStringLiteral("/api/sunat/documents/%1").arg(id), {}, a.token, a.bookId));
    }

private slots:
    void settingsAreCheckedField_data();
    void settingsAreCheckedField();
    void refusalSpeaksTheSessionsLanguage_data();
    void refusalSpeaksTheSessionsLanguage();
    void settingsKeepNoPassword();
    void certificateOpensOnlyWithItsPassword();
    void issuingNeedsEverything();
    void correlativesPerSeriesUnderConcurrentSales();
    void filingFollowsTheClock_data();
    void filingFollowsTheClock();
    void retryIsOnlyForAFailedSending();
    void cancellingASaleWithdrawsItsReceipt();
    void quotesAndInstalmentsGetReceipts();
    void instalmentsAreDatedWhenCollected_data();
    void instalmentsAreDatedWhenCollected();
    void documentsAreTheBooksOwn();
    void receiptReachesItsCustomer();
    void demoBookIssues();
    void salesTaxRatesAreTheBooksStates();
    void lookupReadsTheZip_data();
    void lookupReadsTheZip();
    void invoiceContextSaysWhatTheFormNeeds();
    void invoiceIsASaleOfItsOwn();
    void invoiceRefusesBadLines_data();
    void invoiceRefusesBadLines();
    void invoiceInAnotherCurrencyIsBookedAtTheRate();
    void invoiceSentAgainIsRecordedOnce();
    void reportAddsWhatWasCharged();
    void csvIsNeutralised();
};

// A status of 422 means the server must name the field; 200 means it is saved, possibly after
// tidying.
void ServerTaxTest::settingsAreCheckedField_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    // The last digit is worked out from the first ten with the weights 5 4 3 2 7 6 5 4 3 2: 10 + 0
    // + 18 + 0 + 7 + 12 + 15 + 16 + 15 + 12 = 105, 105 mod 11 = 6, and 11 − 6 = 5. The next row
    // ends in 7 and so must fail.
    QTest::newRow("valid RUC") << "ruc" << "20601234565" << 200;
    QTest::newRow("RUC with a wrong check digit") << "ruc" << "20601234567" << 422;
    QTest::newRow("RUC of 10 digits") << "ruc" << "2060123456" << 422;
    // Two spaces count as blank, so the field is treated as not given instead of as a malformed
    // RUC.
    QTest::newRow("blank RUC") << "ruc" << "  " << 200;
    // The blanks around the six digits are dropped before the length is checked; counted as typed,
    // the value would have eight characters.
    QTest::newRow("ubigeo of 6 digits") << "ubigeo" << " 150140 " << 200;
    QTest::newRow("ubigeo with a letter") << "ubigeo" << "15014A" << 422;
    // Lower case is accepted and stored as F002, which the end of the test checks.
    QTest::newRow("factura series in lower case") << "serieFactura" << "f002" << 200;
    // A well-formed series of the wrong kind: B001 is fine for boletas, but a factura series has
    // to begin with F.
    QTest::newRow("factura series with a B") << "serieFactura" << "B001" << 422;
    QTest::newRow("boleta series too long") << "serieBoleta" << "B0001" << 422;
}

// A given field must be well formed; a blank optional one is fine, so an empty book can save its switches.
void ServerTaxTest::settingsAreCheckedField() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, status);
    ServerFixture f;
    const Account a = f.signUp();
    // The production switch travels with the tested field, so an accepted row also shows that the
    // rest of the same request was saved.
    const Answer answer = f.call("PUT", "/api/sunat", {{key, value}, {"production", true}}, a.token, a.bookId);
    QCOMPARE(answer.status, status);
    if (status == 422) {
        // The detail carries the request's own key, which lets the form mark the right field.
        QCOMPARE(answer.json.value("detail").toString(), key);
        QVERIFY(!answer.json.value("message").toString().isEmpty());
        return;
    }
    // read takes bytes, so the nested issuer object is written out as JSON again before it is
    // parsed.
    const SunatIssuer issuer = read<SunatIssuer>(QJsonDocument(answer.json.value("issuer").toObject()).toJson());
    QVERIFY(issuer.production);
    // One good field does not make an issuer: the book still lacks the other settings and a
    // certificate.
    QVERIFY(!issuer.configured);
    // Of the two serieFactura rows only "f002" gets this far, since the one with B001 was refused
    // and has returned above.
    if (key == u"serieFactura")
        QCOMPARE(issuer.serieFactura, QStringLiteral("F002"));
}

void ServerTaxTest::refusalSpeaksTheSessionsLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("message");
    // Both texts are compared word for word, so rewording the server's message means changing the
    // row here too.
    QTest::newRow("Spanish") << "es" << "El RUC tiene 11 dígitos y su dígito verificador debe cuadrar.";
    QTest::newRow("English") << "en" << "A RUC has 11 digits, the last one a valid check digit.";
}

// The refusal of a RUC is said in the language of the session that sent it.
void ServerTaxTest::refusalSpeaksTheSessionsLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, message);
    ServerFixture f;
    const Account a = f.signUp();
    // The language is set through the profile route, which takes no book. It has to be stored
    // before the refused request, which itself says nothing about language.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", locale}}, a.token).status, 200);
    const Answer answer = f.call("PUT", "/api/sunat", {{"ruc", "20601234567"}}, a.token, a.bookId);
    QCOMPARE(answer.status, 422);
    QCOMPARE(answer.json.value("message").toString(), message);
}

// The SOL password is kept only as a hash and never comes back; members read, only admins change.
void ServerTaxTest::settingsKeepNoPassword() {
    ServerFixture f;
    const Account a = f.signUp();
    const Answer empty = f.call("GET", "/api/sunat", {}, a.token, a.bookId);
    QCOMPARE(empty.status, 200);
    // Before the first save the issuer is null, not an object of blank fields.
    QVERIFY(empty.json.value("issuer").isNull());

    const Answer saved = f.call("PUT", "/api/sunat", fullSettings(), a.token, a.bookId);
    QCOMPARE(saved.status, 200);
    // The whole answer is searched instead of one field, so the password would be found wherever
    // it slipped in. The client learns that one is stored from the hasSolPass flag.
    QVERIFY(!saved.body.contains("sol-secreta"));
    QVERIFY(saved.json.value("issuer").toObject().value("hasSolPass").toBool());
    // Looks at the table itself, because no answer shows the hash. The query names no book, as
    // this test has saved settings for a single one.
    const QString stored = f.server().context()->db().queryOne("SELECT sol_pass_hash FROM sunat_issuers")->text("sol_pass_hash");
    QVERIFY(stored.startsWith("pbkdf2-sha256$"));
    QVERIFY(!stored.contains("sol-secreta"));
    // A save without the password keeps the stored one.
    QJsonObject again = fullSettings();
    again.remove("solPass");
    QCOMPARE(f.call("PUT", "/api/sunat", again, a.token, a.bookId).json.value("issuer").toObject().value("hasSolPass").toBool(), true);

    const Account member = f.signUp("Otro");
    // The last argument is the admin flag: false adds someone who may read the settings but not
    // change them.
    f.addMember(a.bookId, member.userId, false);
    QCOMPARE(f.call("GET", "/api/sunat", {}, member.token, a.bookId).status, 200);
    QCOMPARE(f.call("PUT", "/api/sunat", fullSettings(), member.token, a.bookId).status, 403);
    // The content is no certificate, yet the answer expected is 403 and not 422: the role has to
    // be checked before the file is looked at.
    QCOMPARE(f.upload("/api/sunat/certificate", certificateParts("x", "c.pem", ""), member.token, a.bookId).status, 403);
}

// A PKCS#12 opens with its password as typed, a PEM without one; anything else is refused.
void ServerTaxTest::certificateOpensOnlyWithItsPassword() {
    ServerFixture f;
    const Account a = f.signUp();
    // A certificate stores its end in whole seconds. The date is cut to seconds here, since
    // leftover milliseconds would make the comparison with certExpiresAt further down fail.
    const QDateTime end = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 30 * 86400, Qt::UTC);
    // The blanks at both ends are part of the password, so the upload must not trim it as the
    // settings trim their fields.
    const auto cert = sunat::makeCertificate("PRUEBA", end, " con blancos ");
    // The file name stays the same for every kind of content, the PEM included, so what is
    // accepted is decided by the bytes and the password.
    auto upload = [&](const QByteArray &file, const QString &password) {
        return f.upload("/api/sunat/certificate", certificateParts(file, "CERT.PFX", password), a.token, a.bookId);
    };
    // The same password without its outer blanks must fail; were the server to trim, this and the
    // good upload below could not be told apart.
    QCOMPARE(upload(cert.pkcs12, "con blancos").status, 422);
    QCOMPARE(upload("not a certificate at all", " con blancos ").status, 422);
    const Answer opened = upload(cert.pkcs12, " con blancos ");
    QCOMPARE(opened.status, 200);
    const SunatIssuer issuer = read<SunatIssuer>(QJsonDocument(opened.json.value("issuer").toObject()).toJson());
    QVERIFY(issuer.hasCertificate);
    QCOMPARE(issuer.certExpiresAt->toUTC(), end.toUTC());
    // Searches for the password without its outer blanks, which finds it both as typed and
    // trimmed.
    QVERIFY(!opened.body.contains("con blancos"));
    QCOMPARE(upload(cert.pem, QString()).status, 200);
    // An empty file is a malformed request and gives 400, while a file that is there but cannot be
    // opened gives 422.
    QCOMPARE(upload({}, QString()).status, 400);
}

// Issuing needs every piece and a certificate not yet expired; the book says whether it issues.
void ServerTaxTest::issuingNeedsEverything() {
    ServerFixture f;
    const Account a = f.signUp();
    QCOMPARE(f.call("PUT", "/api/sunat", fullSettings(), a.token, a.bookId).status, 200);
    // Here the settings are complete and the certificate alone is missing, so the code
    // not_configured can only come from that.
    const Answer refused = f.call("PUT", "/api/sunat", {{"enabled", true}}, a.token, a.bookId);
    QCOMPARE(refused.status, 422);
    QCOMPARE(refused.json.value("code").toString(), QStringLiteral("not_configured"));
    // Turning it off is always taken.
    QCOMPARE(f.call("PUT", "/api/sunat", {{"enabled", false}}, a.token, a.bookId).status, 200);

    // One hour of validity is enough to switch issuing on, and short enough for the clock to pass
    // it further down.
    const auto cert = sunat::makeCertificate("PRUEBA", QDateTime::currentDateTimeUtc().addSecs(3600), kCertPassword);
    QCOMPARE(f.upload("/api/sunat/certificate", certificateParts(cert.pkcs12, "c.p12", kCertPassword), a.token, a.bookId).status,
             200);
    const Answer on = f.call("PUT", "/api/sunat", {{"enabled", true}}, a.token, a.bookId);
    QCOMPARE(on.status, 200);
    QVERIFY(on.json.value("issuer").toObject().value("configured").toBool());
    // Reads the flag from the list of books, where the app sees it without opening the tax
    // settings. A book that is not in the list counts as not issuing.
    auto issues = [&] {
        for (const QJsonValue b : f.call("GET", "/api/issues-to-track", {}, a.token).json.value("items").toArray())
            if (b.toObject().value("id").toInteger() == a.bookId)
                return b.toObject().value("issuesReceipts").toBool();
        return false;
    };
    QVERIFY(issues());
    const qint64 p = product(f, a);
    QVERIFY(sell(f, a, p).receipt.has_value());

    // Two hours on, the certificate has run out: not configured, and a sale gets no receipt.
    f.server().advanceClock(7200);
    // No setting was touched in between, so "configured" has to be worked out against the server's
    // clock when it is read, not stored when the certificate was uploaded.
    QVERIFY(!f.call("GET", "/api/sunat", {}, a.token, a.bookId).json.value("issuer").toObject().value("configured").toBool());
    QVERIFY(!sell(f, a, p).receipt.has_value());
}

// Each series counts on by one with no gap and no number given twice, however many sales arrive at once.
void ServerTaxTest::correlativesPerSeriesUnderConcurrentSales() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    const qint64 p = product(f, a);
    // Twelve sales for each of the two series, so 24 threads send at once.
    constexpr int kEach = 12;
    // Sized before the threads start: each thread writes only its own element and the vector does
    // not grow, so no lock is needed.
    std::vector<Answer> answers(2 * kEach);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while threads run. The
    // rest is captured by reference and outlives them, since they are joined before the function
    // ends.
    for (int i = 0; i < 2 * kEach; ++i)
        threads.emplace_back([&, i] {
            QJsonObject body{{"items", QJsonArray{QJsonObject{{"productId", p}, {"quantity", 1}}}},
                             {"customerName", "Cliente"}, {"affectation", "10"}};
            // Odd sales ask for a factura, type 01, with a customer's RUC. Even ones name no type
            // and must come out as boletas, type 03, so the two series are drawn on in turn.
            if (i % 2) {
                body.insert("documentType", "01");
                body.insert("customerRuc", "20512345678");
            }
            answers[size_t(i)] = f.call("POST", "/api/sales", body, a.token, a.bookId);
        });
    // All threads must be done before answers is read. The checks then run in the test's own
    // thread, where a failing macro can end the test properly.
    for (std::thread &t : threads)
        t.join();
    // Every sale is taken and answered with its receipt: one refused or lost on the way shows here, not as a gap.
    for (int i = 0; i < 2 * kEach; ++i) {
        const Answer &answer = answers[size_t(i)];
        QVERIFY2(answer.status == 201, qPrintable(QStringLiteral("sale %1 answered %2: %3")
                                                      .arg(i)
                                                      .arg(answer.status)
                                                      .arg(QString::fromUtf8(answer.body))));
        QCOMPARE(answer.json.value("receipt").toObject().value("type").toString(),
                 QString::fromLatin1(i % 2 ? "01" : "03"));
    }
    QStringList facturas, boletas;
    // One request has to bring back all 24 receipts, 12 per series; if the route gave fewer on one
    // page, the size checks below would fail.
    for (const TaxDocument &d : documentsOf(f.call("GET", "/api/sunat/documents", {}, a.token, a.bookId)))
        (d.type == u"01" ? facturas : boletas) << d.number;
    // Which thread got which number is not fixed, so the numbers are compared in sorted order.
    // Sorting them as text is right because they are padded with zeros: 00000002 comes before
    // 00000012.
    facturas.sort();
    boletas.sort();
    QCOMPARE(facturas.size(), kEach);
    QCOMPARE(boletas.size(), kEach);
    for (int i = 0; i < kEach; ++i) {
        // After sorting, position i must hold number i + 1, from F001-00000001 at 0 to
        // F001-00000012 at 11. A gap shifts the numbers after it and a duplicate repeats one, so
        // either shows up as a mismatch.
        QCOMPARE(facturas.at(i), QStringLiteral("F001-%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        QCOMPARE(boletas.at(i), QStringLiteral("B001-%1").arg(i + 1, 8, 10, QLatin1Char('0')));
    }
}

// The three states are those read at the sale, after one step and after two.
void ServerTaxTest::filingFollowsTheClock_data() {
    QTest::addColumn<int>("fault");  // 0 none, 1 unreachable, 2 refuses
    QTest::addColumn<QStringList>("states");
    QTest::newRow("answers") << 0 << QStringList{"pending", "sent", "accepted"};
    // An unreachable SUNAT fails at the first step and the receipt then stays in error, as nothing
    // sends it again without a retry.
    QTest::newRow("unreachable") << 1 << QStringList{"pending", "error", "error"};
    // A refusal is an answer, so the receipt passes through "sent" first, just as an accepted one
    // does.
    QTest::newRow("refuses") << 2 << QStringList{"pending", "sent", "rejected"};
}

// Pending, then one step per few seconds of the server's clock; both faults end as the app expects, saying it was a simulation.
void ServerTaxTest::filingFollowsTheClock() {
    QFETCH(int, fault);
    QFETCH(QStringList, states);
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    // Both switches are set before the sale, so that the first filing step already meets the
    // fault.
    f.server().setSunatUnreachable(fault == 1);
    f.server().setSunatRefuses(fault == 2);
    const Sale sale = sell(f, a, product(f, a), {{"customerName", "Ana"}, {"customerDni", "41234567"}});
    QVERIFY(sale.receipt);
    QCOMPARE(sale.receipt->number, QStringLiteral("B001-00000001"));
    // Each round reads first and moves the clock afterwards: round 0 sees the receipt as sold,
    // round 1 after one step, round 2 after two. The amounts are checked in each round too, since
    // filing must not alter them.
    for (int step = 0; step < states.size(); ++step) {
        const TaxDocument d = document(f, a, sale.receipt->id);
        QCOMPARE(d.status, states.at(step));
        QCOMPARE(d.saleId, sale.id);
        QCOMPARE(d.customerDoc, std::optional<QString>("41234567"));
        QCOMPARE(d.total, 11.8_money);
        QCOMPARE(d.igv, 1.8_money);
        f.server().advanceClock(receipts::kStepSeconds);
    }
    // By now three steps have passed, one more than the table covers, which shows that the final
    // state stays put and no further attempt is made.
    const TaxDocument last = document(f, a, sale.receipt->id);
    QCOMPARE(last.attempts, 1);
    // The remark about the simulation stands in cdrDescription when SUNAT answered and in
    // lastError when it could not be reached. Joining the two lets one check serve all three rows.
    const QString said = last.cdrDescription.value_or(QString()) + last.lastError.value_or(QString());
    QVERIFY2(said.contains("simulación local", Qt::CaseInsensitive) || said.contains("simulador local"), qPrintable(said));
    QCOMPARE(last.lastError.has_value(), fault == 1);
    // A refusal carries a code as well as an acceptance does; only the unreachable case has none.
    QCOMPARE(last.cdrCode.has_value(), fault != 1);
    // The sale carries its receipt's own state.
    const auto list = f.call("GET", "/api/sales", {}, a.token, a.bookId);
    // The sale made here is the book's only one, so the first item is the right one.
    QCOMPARE(list.json.value("items").toArray().first().toObject().value("receipt").toObject().value("status").toString(),
             states.last());
}

// Only a failed sending goes again; two quick retries make one attempt.
void ServerTaxTest::retryIsOnlyForAFailedSending() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    // Set before the sale, so that its first sending fails and there is something to retry.
    f.server().setSunatUnreachable(true);
    const Sale sale = sell(f, a, product(f, a));
    const QString retry = QStringLiteral("/api/sunat/documents/%1/retry").arg(sale.receipt->id);
    QCOMPARE(f.call("POST", retry, {}, a.token, a.bookId).status, 409);  // still pending
    f.server().advanceClock(receipts::kStepSeconds);
    // Reading the receipt as failed also makes sure the retry below starts from "error", the state
    // in which it is allowed.
    QCOMPARE(document(f, a, sale.receipt->id).status, QStringLiteral("error"));

    f.server().setSunatUnreachable(false);
    const Answer first = f.call("POST", retry, {}, a.token, a.bookId);
    QCOMPARE(first.status, 200);
    QCOMPARE(documentOf(first).status, QStringLiteral("pending"));
    // The first retry has put the receipt back to pending, so the second meets the same refusal as
    // the one before any sending. That is what keeps a double click from filing twice.
    QCOMPARE(f.call("POST", retry, {}, a.token, a.bookId).status, 409);
    // A retried receipt starts over and needs both steps again: pending to sent, then sent to
    // accepted.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    const TaxDocument done = document(f, a, sale.receipt->id);
    QCOMPARE(done.status, QStringLiteral("accepted"));
    // One failed sending and one retry make 2; the two retries answered with 409 are not counted.
    QCOMPARE(done.attempts, 2);
}

// An accepted receipt is withdrawn through SUNAT, one never accepted is voided at once; filing the sale waits for SUNAT.
void ServerTaxTest::cancellingASaleWithdrawsItsReceipt() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    const qint64 p = product(f, a);
    // Cancelling is answered with 200 whether the receipt is voided at once or its withdrawal
    // still has to go through SUNAT, so the tests read the receipt afterwards to tell the two
    // apart.
    auto cancel = [&](const Sale &s) { return f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(s.id), {}, a.token, a.bookId); };
    auto archive = [&](const Sale &s) {
        return f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(s.id), {{"archived", true}}, a.token, a.bookId);
    };

    // The clock has not moved since this sale, so its receipt is still pending and its filing
    // counts as unfinished.
    const Sale early = sell(f, a, p);
    QCOMPARE(archive(early).json.value("code").toString(), QStringLiteral("document_unfinished"));
    QCOMPARE(cancel(early).status, 200);
    // No step of the clock is needed here: what SUNAT has not accepted needs no withdrawal from
    // it.
    QCOMPARE(document(f, a, early.receipt->id).status, QStringLiteral("voided"));
    QCOMPARE(archive(early).status, 200);

    const Sale accepted = sell(f, a, p);
    // Two steps bring the receipt from pending to accepted before the cancelling, which is what
    // sends it down the slower way.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    QCOMPARE(cancel(accepted).status, 200);
    TaxDocument d = document(f, a, accepted.receipt->id);
    // The status stays accepted while the withdrawal is under way, so voidPending is what shows
    // that one was asked for.
    QCOMPARE(d.status, QStringLiteral("accepted"));
    QVERIFY(d.voidPending());
    const Answer waiting = archive(accepted);
    QCOMPARE(waiting.status, 409);
    QCOMPARE(waiting.json.value("code").toString(), QStringLiteral("document_unfinished"));
    // The sales book reads the receipt's own state while SUNAT has the withdrawal.
    for (const QJsonValue s : f.call("GET", "/api/sales", {}, a.token, a.bookId).json.value("items").toArray())
        if (s.toObject().value("id").toInteger() == accepted.id)
            QCOMPARE(s.toObject().value("receipt").toObject().value("status").toString(), QStringLiteral("accepted"));
    // A withdrawal needs the same two steps as a filing before it is settled.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    QCOMPARE(document(f, a, accepted.receipt->id).status, QStringLiteral("voided"));
    QCOMPARE(archive(accepted).status, 200);

    // A refusal leaves the receipt standing with the simulator's own answer.
    const Sale third = sell(f, a, p);
    // The receipt must be accepted before refusals are switched on; the other way round, the
    // filing itself would be rejected and there would be nothing to withdraw.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    f.server().setSunatRefuses(true);
    QCOMPARE(cancel(third).status, 200);
    f.server().advanceClock(2 * receipts::kStepSeconds);
    d = document(f, a, third.receipt->id);
    QCOMPARE(d.status, QStringLiteral("accepted"));
    // As the status alone looks like that of a receipt nobody tried to withdraw, voidRefused is
    // what tells the difference.
    QVERIFY(d.voidRefused());
    QVERIFY(d.voidInfo->problem()->startsWith("SIM-"));
    // What holds back the archive is an open question at SUNAT, not a receipt that stands: a
    // refused withdrawal is settled, so the sale can be filed away.
    QCOMPARE(archive(third).status, 200);
}

// A quote paid at once gets one receipt, each collected instalment its own; cancelling withdraws them all.
void ServerTaxTest::quotesAndInstalmentsGetReceipts() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    // Creates a quote for 1180.00 with the given instalments and brings it to the state in which
    // it can be posted. An empty list means it is paid at once.
    auto quote = [&](const QJsonArray &shares) {
        const QJsonObject body{{"name", "Boda"}, {"serviceLabel", "Boda"}, {"kind", "service"},
                               {"chargeExpenses", false}, {"serviceAmount", 1180}, {"currency", "PEN"},
                               {"exchangeRate", 1}, {"occurredAt", "2025-03-05"}, {"customerName", "Lucía Torres"},
                               {"customerDocument", "20512345678"}, {"customerEmail", "lucia@example.com"},
                               {"paymentInstalments", shares}, {"items", QJsonArray{}}};
        const qint64 id = f.call("POST", "/api/budgets", body, a.token, a.bookId).json.value("id").toInteger();
        f.call("POST", QStringLiteral("/api/budgets/%1/send").arg(id), {}, a.token, a.bookId);
        // Sets the approval straight in the table, so the test need not go through the customer's
        // side of it.
        f.server().context()->db().exec("UPDATE quotes SET status = 'approved' WHERE id = ?", {id});
        return id;
    };
    const qint64 once = quote({});
    const Answer posted = f.call("POST", QStringLiteral("/api/budgets/%1/post").arg(once), {}, a.token, a.bookId);
    // The request names no document type. The quote's customer has an 11-digit document, and the
    // receipt comes from the factura series.
    QCOMPARE(posted.json.value("receiptNumber").toString(), QStringLiteral("F001-00000001"));

    const qint64 plan = quote({QJsonObject{{"percent", 50}}, QJsonObject{{"percent", 50}}});
    // Posting a quote with instalments collects nothing yet, so the receipt number is null until
    // one is paid.
    QCOMPARE(f.call("POST", QStringLiteral("/api/budgets/%1/post").arg(plan), {}, a.token, a.bookId).json.value("receiptNumber"),
             QJsonValue(QJsonValue::Null));
    // The day has to be Lima's: Lima is five hours behind UTC, so from 19:00 there the UTC date is
    // already tomorrow's.
    const QString today = f.server().context()->now().toTimeZone(QTimeZone("America/Lima")).date().toString(Qt::ISODate);
    // Instalments are addressed by position from 0. Document type and customer document are given
    // anew here and differ from the quote's, so this receipt is a boleta although the quote names
    // an 11-digit document.
    const Answer paid = f.call("POST", QStringLiteral("/api/budgets/%1/instalments/0/pay").arg(plan),
                               {{"paidAt", today}, {"documentType", "03"}, {"affectation", "10"}, {"customerDoc", "41234567"}},
                               a.token, a.bookId);
    QCOMPARE(paid.status, 200);
    // Number 1 again, since boletas count in their own series apart from the factura issued above.
    QCOMPARE(paid.json.value("receiptNumber").toString(), QStringLiteral("B001-00000001"));
    const Budget budget = read<Budget>(QJsonDocument(paid.json.value("budget").toObject()).toJson());
    QVERIFY(budget.issuesReceipts);
    QVERIFY(budget.instalments.at(0).documentId);
    const TaxDocument receipt = document(f, a, *budget.instalments.at(0).documentId);
    QCOMPARE(receipt.number, QStringLiteral("B001-00000001"));
    // Half of 1180.00 is 590.00, and 590.00 / 1.18 = 500.00 net, which leaves 90.00 of IGV.
    QCOMPARE(receipt.total, 590.0_money);
    QCOMPARE(receipt.igv, 90.0_money);
    // The payment sent no e-mail, so the address must have come from the quote.
    QCOMPARE(receipt.customerEmail, std::optional<QString>("lucia@example.com"));

    // Withdrawn when cancelled; a refused withdrawal keeps the quote from coming back as a draft.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    // The instalment's receipt has been accepted by now, so the refusal hits its withdrawal and
    // not its filing.
    f.server().setSunatRefuses(true);
    const Answer cancelled = f.call("POST", QStringLiteral("/api/budgets/%1/cancel").arg(plan), {}, a.token, a.bookId);
    // One, as only one of the two instalments was collected. The count is of withdrawals asked for
    // and is given before SUNAT has answered any.
    QCOMPARE(cancelled.json.value("voidedReceipts").toInteger(), 1);
    f.server().advanceClock(2 * receipts::kStepSeconds);
    const Answer back = f.call("POST", QStringLiteral("/api/budgets/%1/reactivate").arg(plan), {}, a.token, a.bookId);
    // Once the clock has moved on and the refusal is known, the receipt still stands at SUNAT, so
    // the quote must not become editable again.
    QCOMPARE(back.status, 409);
    QCOMPARE(back.json.value("code").toString(), QStringLiteral("cancel_failed"));
}

// An instalment collected today is entered, with its receipt, at the moment it was collected; one
// collected on an earlier day at that day's midday, both by the book's own calendar.
void ServerTaxTest::instalmentsAreDatedWhenCollected_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QTime>("utcClock");
    // Lima is five hours behind UTC, so 03:30 UTC is 22:30 of the day before; taking the UTC date
    // would put the entry a day late.
    QTest::newRow("Lima late evening, the next day in UTC") << "America/Lima" << QTime(3, 30);
    QTest::newRow("Chicago morning") << "America/Chicago" << QTime(15, 10);
    // Kiritimati is 14 hours ahead, so noon UTC is 02:00 of the next day there.
    QTest::newRow("Kiritimati, a day ahead of UTC") << "Pacific/Kiritimati" << QTime(12, 0);
    // Pago Pago is 11 hours behind, so 08:45 UTC is 21:45 of the day before.
    QTest::newRow("Pago Pago, a day behind UTC") << "Pacific/Pago_Pago" << QTime(8, 45);
}

void ServerTaxTest::instalmentsAreDatedWhenCollected() {
    QFETCH(QString, zone);
    QFETCH(QTime, utcClock);
    ServerFixture f;
    const Account a = f.signUp();
    ServerContext &ctx = *f.server().context();
    // Written before anything is dated, so that the whole test runs in the book's new zone.
    ctx.db().exec("UPDATE issues_to_track SET timezone = ? WHERE id = ?", {zone, a.bookId});
    makeIssuer(f, a);
    const QDateTime start = ctx.now();
    // Moves on to the wanted time on the next UTC day. Aiming at tomorrow keeps the distance
    // positive whatever the hour the test runs at: from 18:00 to 03:30 it is nine and a half
    // hours, and it stays under two days.
    f.server().advanceClock(start.secsTo(QDateTime(start.date().addDays(1), utcClock, Qt::UTC)));
    const QTimeZone bookZone(zone.toLatin1());
    // Read after the clock was moved, and in the book's zone, since this is the date the payment
    // below has to name.
    const QDate today = ctx.now().toTimeZone(bookZone).date();

    // The quote is dated five days back, so that both payment days, today and yesterday, come
    // after it.
    const QJsonObject body{{"name", "Boda"},
                           {"serviceLabel", "Boda"},
                           {"kind", "service"},
                           {"chargeExpenses", false},
                           {"serviceAmount", 1000},
                           {"currency", "PEN"},
                           {"exchangeRate", 1},
                           {"occurredAt", today.addDays(-5).toString(Qt::ISODate)},
                           {"paymentInstalments", QJsonArray{QJsonObject{{"percent", 50}}, QJsonObject{{"percent", 50}}}},
                           {"items", QJsonArray{}}};
    const qint64 id = f.call("POST", "/api/budgets", body, a.token, a.bookId).json.value("id").toInteger();
    ctx.db().exec("UPDATE quotes SET status = 'approved' WHERE id = ?", {id});
    QCOMPARE(f.call("POST", QStringLiteral("/api/budgets/%1/post").arg(id), {}, a.token, a.bookId).status, 200);
    // What paying one instalment on day books: the entry's moment and its receipt's.
    const auto pay = [&](int position, const QDate &day) {
        const Answer paid = f.call("POST", QStringLiteral("/api/budgets/%1/instalments/%2/pay").arg(id).arg(position),
                                   {{"paidAt", day.toString(Qt::ISODate)}, {"documentType", "03"}, {"affectation", "10"}},
                                   a.token, a.bookId);
        const Budget budget = read<Budget>(QJsonDocument(paid.json.value("budget").toObject()).toJson());
        const TaxDocument receipt = document(f, a, budget.instalments.at(position).documentId.value_or(0));
        const JsonDocument entries = JsonDocument::parse(f.call("GET", "/api/transactions", {}, a.token, a.bookId).body);
        // Stays null when no entry matches the instalment, which the comparisons after the call
        // would then show.
        QDateTime entered;
        // The entry is found by how its description ends, counted from 1: position 0 looks for "1
        // de 2" or, in an English text, "1 of 2". Changing that wording on the server means
        // changing it here.
        for (const Transaction &t : JsonReader(entries.root()).list<Transaction>("items"))
            if (t.description.value_or(QString()).endsWith(QString::number(position + 1) + QStringLiteral(" de 2")) ||
                t.description.value_or(QString()).endsWith(QString::number(position + 1) + QStringLiteral(" of 2")))
                entered = t.occurredAt;
        return std::pair{entered, receipt.issuedAt};
    };

    // The exact moment of booking is not known to the test, so it is held between a reading of the
    // server's clock before the request and one after it.
    const QDateTime before = ctx.now();
    const auto [collected, collectedReceipt] = pay(0, today);
    const QDateTime after = ctx.now();
    // The lower bound allows one millisecond of slack. The message prints all three moments, as a
    // bare failure would not say which bound was missed.
    QVERIFY2(collected >= before.addMSecs(-1) && collected <= after,
             qPrintable(collected.toString(Qt::ISODateWithMs) + " outside " + before.toString(Qt::ISODateWithMs) +
                        " .. " + after.toString(Qt::ISODateWithMs)));
    // Compared as milliseconds since the epoch, so the same instant matches whatever zone each
    // value is expressed in.
    QCOMPARE(collectedReceipt.toMSecsSinceEpoch(), collected.toMSecsSinceEpoch());
    QCOMPARE(collected.toTimeZone(bookZone).date(), today);

    // Noon by the book's zone, not UTC: for Lima that is 17:00 UTC. A day without a time has to
    // get one, and midday keeps the entry on the day named.
    const QDateTime midday(today.addDays(-1), QTime(12, 0), bookZone);
    const auto [earlier, earlierReceipt] = pay(1, today.addDays(-1));
    QCOMPARE(earlier.toMSecsSinceEpoch(), midday.toMSecsSinceEpoch());
    QCOMPARE(earlierReceipt.toMSecsSinceEpoch(), midday.toMSecsSinceEpoch());
}

// Receipts are listed newest first with their counts, and no other book reads them.
void ServerTaxTest::documentsAreTheBooksOwn() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    const qint64 p = product(f, a);
    const Sale first = sell(f, a, p);
    // Lets the first receipt reach accepted while the second, sold afterwards, is still pending,
    // so the counts have two different states to show.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    const Sale second = sell(f, a, p);
    const Answer page = f.call("GET", "/api/sunat/documents", {}, a.token, a.bookId);
    const QList<TaxDocument> items = documentsOf(page);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).id, second.receipt->id);
    QCOMPARE(items.at(0).pdfUrl, QStringLiteral("/api/sunat/documents/%1/pdf").arg(second.receipt->id));
    // The whole object is compared, so a state without receipts must be absent and not listed with
    // 0.
    QCOMPARE(page.json.value("counts").toObject(), (QJsonObject{{"accepted", 1}, {"pending", 1}}));
    QCOMPARE(f.call("GET", "/api/sunat", {}, a.token, a.bookId).json.value("counts").toObject(), page.json.value("counts").toObject());

    const Account other = f.signUp("Ajena");
    // 404 and not 403: the other book is told that there is no such receipt, not that it belongs
    // to someone else.
    QCOMPARE(f.call("GET", QStringLiteral("/api/sunat/documents/%1").arg(first.receipt->id), {}, other.token, other.bookId).status,
             404);
    QCOMPARE(f.call("POST", QStringLiteral("/api/sunat/documents/%1/share").arg(first.receipt->id), {}, other.token, other.bookId)
                 .status,
             404);
}

// The receipt as its customer gets it: the member's PDF, the public page by
// token with every stored text escaped, its QR code and PDF, "ANULADO" once
// voided, and the e-mail with the PDF attached.
void ServerTaxTest::receiptReachesItsCustomer() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    // The buyer's name is markup on purpose, as it is stored text that ends up on the public page.
    const Sale sale = sell(f, a, product(f, a), {{"customerName", "<script>alert(1)</script>"}});
    QVERIFY(sale.receipt);
    const QString doc = QStringLiteral("/api/sunat/documents/%1").arg(sale.receipt->id);
    const Answer pdf = f.call("GET", doc + "/pdf", {}, a.token, a.bookId);
    QCOMPARE(pdf.status, 200);
    QVERIFY(pdf.body.startsWith("%PDF"));
    const Account other = f.signUp("Ajena");
    QCOMPARE(f.call("GET", doc + "/pdf", {}, other.token, other.bookId).status, 404);

    const QString url = f.call("POST", doc + "/share", {}, a.token, a.bookId).json.value("publicUrl").toString();
    // The server gives a full address for sharing, while the fixture calls routes by path, so the
    // host is cut off.
    const QString page = QUrl(url).path();
    QVERIFY(page.startsWith("/m/receipts/"));
    // Sent without a session or a book: the token in the path is all a customer has.
    const Answer shown = f.call("GET", page);
    QCOMPARE(shown.status, 200);
    QVERIFY(shown.contentType.startsWith("text/html"));
    // Looks at the whole page, so the page's own markup must hold no plain script tag either. The
    // next check makes sure the name is still shown, in escaped form, and was not just dropped.
    QVERIFY(!shown.body.contains("<script>"));
    QVERIFY(shown.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    QVERIFY(!shown.body.contains("ANULADO"));
    QCOMPARE(f.call("GET", page + "/qr").contentType, QByteArray("image/png"));
    QVERIFY(f.call("GET", page + "/pdf?lang=en").body.startsWith("%PDF"));
    // A token that belongs to no receipt has to be refused on the page, the QR code and the PDF
    // alike, as each is a route of its own.
    for (const char *tail : {"", "/qr", "/pdf"})
        QCOMPARE(f.call("GET", QStringLiteral("/m/receipts/AAAAAAAAAAAAAAAAAAAAAA") + tail).status, 404);

    QCOMPARE(f.call("POST", doc + "/email", {{"email", "no es un correo"}, {"lang", "es"}}, a.token, a.bookId).status, 400);
    QCOMPARE(f.call("POST", doc + "/email", {{"email", "ana@example.com"}, {"lang", "en"}}, a.token, a.bookId).status, 200);
    const auto mail = f.server().latestMail("ana@example.com");
    QVERIFY(mail);
    // The account's language was not changed, so the English subject comes from the lang field of
    // the request.
    QCOMPARE(mail->subject, QStringLiteral("Receipt %1").arg(sale.receipt->number));
    // The mail carries the very address that sharing gave earlier, so sending it must not make a
    // new token.
    QVERIFY2(mail->text.contains(url), qPrintable(mail->text));
    QCOMPARE(mail->attachments.size(), 1);
    QCOMPARE(mail->attachments.first().contentType, QByteArray("application/pdf"));
    QVERIFY(mail->attachments.first().content.startsWith("%PDF"));

    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(sale.id), {}, a.token, a.bookId).status, 200);
    // A receipt not yet accepted is voided at once; one accepted by then (the calls above may take
    // that long on a slow machine) is withdrawn through the simulator's steps first.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    // Read through the address shared before the cancelling: the link keeps working and shows the
    // receipt's present state.
    QVERIFY(f.call("GET", page).body.contains("ANULADO"));
}

// The demo's Peruvian book issues, with receipts in several states.
void ServerTaxTest::demoBookIssues() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    const qint64 book = f.bookNamed(QStringLiteral("Bodega Santa Rosa"));
    const Answer overview = f.call("GET", "/api/sunat", {}, token, book);
    QVERIFY(overview.json.value("issuer").toObject().value("configured").toBool());
    // Gives receipts that the demo left on their way two steps to settle before the states are
    // counted.
    f.server().advanceClock(2 * receipts::kStepSeconds);
    const QJsonObject counts = f.call("GET", "/api/sunat", {}, token, book).json.value("counts").toObject();
    for (const char *state : {"accepted", "error", "rejected", "voided"})
        QVERIFY2(counts.value(state).toInteger() > 0, state);
    // A refused withdrawal leaves the status at accepted, so the counts cannot show it and the
    // receipts have to be looked through one by one.
    bool refusedWithdrawal = false;
    for (const TaxDocument &d : documentsOf(f.call("GET", "/api/sunat/documents", {}, token, book)))
        refusedWithdrawal |= d.voidRefused();
    QVERIFY(refusedWithdrawal);
}

// A rate is saved for a state of the table, from 0 to 100, by an admin; the book collects in the states it has a rate
// for, and removing the counter's state's rate leaves the counter without a state.
void ServerTaxTest::salesTaxRatesAreTheBooksStates() {
    ServerFixture f;
    const Account a = f.signUp();
    const qint64 book = f.createBook(a.token, "Cafe", "USD");
    f.call("PATCH", "/api/issue-to-track", {{"country", "US"}, {"collectsSalesTax", true}}, a.token, book);
    // Takes the token as an argument, so that the same request can be tried as an admin and as a
    // plain member.
    auto put = [&](const QString &state, const QJsonObject &body, const QString &token) {
        return f.call("PUT", QStringLiteral("/api/issue-to-track/sales-tax/%1").arg(state), body, token, book);
    };
    const Answer saved = put("TX", {{"rate", 8.25}, {"note", " Austin "}}, a.token);
    QCOMPARE(saved.status, 200);
    // The note comes back without its outer blanks.
    QCOMPARE(read<SalesTaxRate>(saved.body), (SalesTaxRate{"TX", 8.25, QStringLiteral("Austin")}));
    QCOMPARE(put("CA", {{"rate", 7.25}, {"note", QJsonValue()}}, a.token).json.value("note"),
             QJsonValue(QJsonValue::Null));
    // A code that is in no table and one in lower case are both unknown states, answered with 404.
    // Here the case is not adjusted, unlike the receipt series in the SUNAT settings.
    QCOMPARE(put("ZZ", {{"rate", 5}}, a.token).status, 404);
    QCOMPARE(put("tx", {{"rate", 5}}, a.token).status, 404);
    // A rate outside 0 to 100 is refused, not cut to the nearest bound.
    QCOMPARE(put("TX", {{"rate", 100.5}}, a.token).status, 400);
    QCOMPARE(put("TX", {{"rate", -1}}, a.token).status, 400);
    // The rate must be a JSON number; a text is refused even when it reads as one.
    QCOMPARE(put("TX", {{"rate", "8"}}, a.token).status, 400);
    const Account member = f.signUp("Otro");
    f.addMember(book, member.userId, false);
    QCOMPARE(put("NY", {{"rate", 4}}, member.token).status, 403);
    QCOMPARE(f.call("GET", "/api/issue-to-track/sales-tax", {}, member.token, book).status, 200);

    auto states = [&] {
        for (const QJsonValue b : f.call("GET", "/api/issues-to-track", {}, a.token).json.value("items").toArray())
            if (b.toObject().value("id").toInteger() == book)
                return b.toObject().value("salesTaxStates").toArray();
        return QJsonArray();
    };
    // TX was saved first, yet CA leads: the states are listed by code and not in the order they
    // were entered.
    QCOMPARE(states(), (QJsonArray{"CA", "TX"}));
    // Makes TX the counter's state, so that deleting its rate has a setting to clear as well.
    f.call("PATCH", "/api/issue-to-track", {{"salesTaxState", "TX"}}, a.token, book);
    QCOMPARE(f.call("DELETE", "/api/issue-to-track/sales-tax/TX", {}, a.token, book).status, 200);
    // Deleting twice is not taken in silence: the second request finds no rate and says so.
    QCOMPARE(f.call("DELETE", "/api/issue-to-track/sales-tax/TX", {}, a.token, book).status, 404);
    const SalesTaxSettings after = read<SalesTaxSettings>(
        f.call("GET", "/api/issue-to-track/sales-tax", {}, a.token, book).body);
    QVERIFY(!after.homeState);
    QCOMPARE(after.items.size(), 1);
    QCOMPARE(states(), (QJsonArray{"CA"}));
}

// An empty state in a row means that the lookup has to be refused.
void ServerTaxTest::lookupReadsTheZip_data() {
    QTest::addColumn<QString>("postalCode");
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("rate");
    QTest::newRow("Austin") << "78701"
                            << "TX" << 6.25;
    // Blanks around the code and the four digits after the hyphen must not keep the state from
    // being found.
    QTest::newRow("ZIP+4") << " 10001-2345 "
                           << "NY" << 4.0;
    QTest::newRow("Seattle") << "98101"
                             << "WA" << 6.5;
    // Oregon has no sales tax, so 0 is a real answer here, given with status 200 and a state,
    // unlike the zeros in the rows below.
    QTest::newRow("Portland") << "97201"
                              << "OR" << 0.0;
    QTest::newRow("letters") << "TX 787"
                             << "" << 0.0;
    QTest::newRow("none") << ""
                          << "" << 0.0;
    // A well-formed code that leads to none of the states known to the lookup, so it is refused
    // like one that cannot be read.
    QTest::newRow("Puerto Rico") << "00901"
                                 << "" << 0.0;
}

// The stand-in has no address-rate service: the ZIP code tells the state, and it answers that state's base rate as not exact.
void ServerTaxTest::lookupReadsTheZip() {
    QFETCH(QString, postalCode);
    QFETCH(QString, state);
    QFETCH(double, rate);
    ServerFixture f;
    const Account a = f.signUp();
    const qint64 book = f.createBook(a.token, "Cafe", "USD");
    // The code is stored with the book first; the lookup request has an empty body and takes it
    // from there.
    f.call("PATCH", "/api/issue-to-track", {{"country", "US"}, {"salesTaxPostalCode", postalCode}}, a.token, book);
    const Answer answer = f.call("POST", "/api/issue-to-track/sales-tax/lookup", {}, a.token, book);
    if (state.isEmpty()) {
        QCOMPARE(answer.status, 422);
        QVERIFY(!answer.json.value("message").toString().isEmpty());
        return;
    }
    QCOMPARE(answer.status, 200);
    const SalesTaxLookupResult r = read<SalesTaxLookupResult>(answer.body);
    QCOMPARE(r.state, state);
    QCOMPARE(r.rate, rate);
    QVERIFY(!r.exact);
    QCOMPARE(r.source, QStringLiteral("tasa base del estado, servidor de prueba"));
}

// The form learns the book's country and currency first among those it can convert, and in Peru whether it files.
void ServerTaxTest::invoiceContextSaysWhatTheFormNeeds() {
    ServerFixture f;
    const Account a = f.signUp();
    InvoiceContext peru = read<InvoiceContext>(f.call("GET", "/api/invoices/context", {}, a.token, a.bookId).body);
    QCOMPARE(peru.country, QStringLiteral("PE"));
    // value(0) gives an empty string for an empty list, so a missing currency fails the comparison
    // instead of stopping the test.
    QCOMPARE(peru.currencies.value(0), QStringLiteral("PEN"));
    QVERIFY(peru.currencies.contains("USD"));
    // In Peru the flag is present even when the book cannot file yet: false means "not set up",
    // while a missing value means the question does not arise.
    QCOMPARE(peru.ready, std::optional<bool>(false));
    makeIssuer(f, a);
    peru = read<InvoiceContext>(f.call("GET", "/api/invoices/context", {}, a.token, a.bookId).body);
    QCOMPARE(peru.ready, std::optional<bool>(true));

    const qint64 book = f.createBook(a.token, "Cafe", "USD");
    f.call("PATCH", "/api/issue-to-track", {{"country", "US"}}, a.token, book);
    const InvoiceContext us = read<InvoiceContext>(f.call("GET", "/api/invoices/context", {}, a.token, book).body);
    QCOMPARE(us.country, QStringLiteral("US"));
    QCOMPARE(us.currencies.value(0), QStringLiteral("USD"));
    // Outside Peru there is nothing to file, so the field is left out and is not false.
    QVERIFY(!us.ready.has_value());
}

namespace {

// The price is passed as text on purpose, since a JSON number is refused. The default treatment 10
// is the taxed one, as the IGV in the invoice test shows; 40 is used below for a line without IGV.
QJsonObject invoiceLine(const QString &what, int quantity, const QString &price, const QString &affectation = "10") {
    return QJsonObject{{"concept", what}, {"quantity", quantity}, {"unitPrice", price}, {"affectation", affectation}};
}

// The book's income entries, used to check both what was recorded and that a refused request left
// nothing behind.
QList<Transaction> entriesOf(ServerFixture &f, const Account &a, qint64 book) {
    const JsonDocument doc = JsonDocument::parse(f.call("GET", "/api/transactions", {}, a.token, book).body);
    return JsonReader(doc.root()).list<Transaction>("items");
}

} // namespace

// An invoice is a sale of source "invoice": its lines as priced, IGV line by line as the form previews it, its
// income entry of origin "invoice", apart from the counter's list; in a ready Peruvian book it carries a receipt.
void ServerTaxTest::invoiceIsASaleOfItsOwn() {
    ServerFixture f;
    const Account a = f.signUp();
    makeIssuer(f, a);
    const QJsonObject body{
        {"items", QJsonArray{invoiceLine(" Consultoría ", 1, "100.00"), invoiceLine("Soporte", 3, "10.00")}},
        {"customerName", "Distribuidora El Sol S.A.C."},
        {"customerDocument", "20512345678"},
        {"customerEmail", "compras@elsol.example"},
        {"documentType", "01"},
        {"currency", "PEN"}};
    const Answer answer = f.call("POST", "/api/invoices", body, a.token, a.bookId);
    QCOMPARE(answer.status, 201);
    QCOMPARE(answer.json.value("source").toString(), QStringLiteral("invoice"));
    const Sale sale = read<Sale>(answer.body);
    // The prices already include IGV, so the total is their plain sum: 100.00 + 3 × 10.00.
    QCOMPARE(sale.total, 130.0_money);
    // The net is rounded per unit before it is multiplied: 100.00 / 1.18 = 84.75 and 10.00 / 1.18
    // = 8.47, times 3 is 25.41. Taking the tax out of the whole 130.00 would give 110.17, a cent
    // away from what the form previews.
    QCOMPARE(sale.net, 110.16_money); // 84.75 + 3 × 8.47
    QCOMPARE(sale.igv, 19.84_money);
    QCOMPARE(sale.items.first().name, QStringLiteral("Consultoría"));
    QVERIFY(sale.receipt);
    QCOMPARE(sale.receipt->type, QStringLiteral("01"));
    QCOMPARE(sale.receipt->number, QStringLiteral("F001-00000001"));

    const QList<Transaction> entries = entriesOf(f, a, a.bookId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().amount, 130.0_money);
    // The source filter has to keep the two lists apart, so the invoice is missing from the
    // counter's and present in the other.
    QCOMPARE(f.call("GET", "/api/sales?source=counter", {}, a.token, a.bookId).json.value("items").toArray().size(), 0);
    QCOMPARE(f.call("GET", "/api/sales?source=invoice", {}, a.token, a.bookId).json.value("items").toArray().size(), 1);
    // Cancelling takes its entry back and withdraws its receipt.
    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(sale.id), {}, a.token, a.bookId).status, 200);
    QVERIFY(entriesOf(f, a, a.bookId).isEmpty());
    // The clock was not moved, so the receipt had not been accepted and is voided without SUNAT's
    // steps.
    QCOMPARE(document(f, a, sale.receipt->id).status, QStringLiteral("voided"));

    // A United States book that collects sales tax adds none to an invoice, and has no IGV.
    const qint64 cafe = f.createBook(a.token, "Cafe", "USD");
    f.call("PATCH", "/api/issue-to-track", {{"country", "US"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}},
           a.token, cafe);
    f.call("PUT", "/api/issue-to-track/sales-tax/TX", {{"rate", 8.25}}, a.token, cafe);
    const Sale us = read<Sale>(
        f.call("POST", "/api/invoices",
               {{"items", QJsonArray{invoiceLine("Catering", 2, "50.00")}}, {"customerName", "Ana"}, {"currency", "USD"}},
               a.token, cafe)
            .body);
    // At 8.25 % a counter sale would have come to 108.25; the invoice stays at the prices as
    // written.
    QCOMPARE(us.total, 100.0_money);
    QCOMPARE(us.taxTotal, 0.0_money);
    QCOMPARE(us.igv, 0.0_money);
    QCOMPARE(us.net, 100.0_money);
}

void ServerTaxTest::invoiceRefusesBadLines_data() {
    QTest::addColumn<QJsonObject>("line");
    QTest::addColumn<QString>("detail");
    QTest::newRow("quantity 0") << invoiceLine("A", 0, "1.00") << "quantity";
    // A fraction is refused and not rounded to a whole quantity.
    QTest::newRow("quantity 1.5") << QJsonObject{{"concept", "A"}, {"quantity", 1.5}, {"unitPrice", "1.00"}}
                                  << "quantity";
    // The price must be text, so that its cents arrive exactly as typed and do not pass through a
    // floating-point number.
    QTest::newRow("price as a number") << QJsonObject{{"concept", "A"}, {"quantity", 1}, {"unitPrice", 12.5}}
                                       << "unitPrice";
    QTest::newRow("price 0") << invoiceLine("A", 1, "0.00") << "unitPrice";
    QTest::newRow("price not a number") << invoiceLine("A", 1, "12,50") << "unitPrice";
    QTest::newRow("blank concept") << invoiceLine("  ", 1, "1.00") << "concept";
    QTest::newRow("treatment 50") << invoiceLine("A", 1, "1.00", "50") << "affectation";
    // Half a cent is refused, not rounded, because the invoice must charge the price its writer
    // put down.
    QTest::newRow("price past the cent") << invoiceLine("A", 1, "1.005") << "unitPrice";
    QJsonObject named = invoiceLine("A", 1, "1.00");
    // The line is sound apart from this key, so the refusal can only come from naming a product.
    named.insert("productId", 4611686018427387904.0);
    QTest::newRow("a product's id") << named << "productId";
}

// Each line needs a concept, a whole quantity of 1 or more, a price text above 0 to the cent and a known
// treatment, and names no product; nothing is recorded otherwise.
void ServerTaxTest::invoiceRefusesBadLines() {
    QFETCH(QJsonObject, line);
    QFETCH(QString, detail);
    ServerFixture f;
    const Account a = f.signUp();
    const Answer answer = f.call("POST", "/api/invoices",
                                 {{"items", QJsonArray{line}}, {"customerName", "Ana"}, {"currency", "PEN"}}, a.token,
                                 a.bookId);
    // Bad lines give 400, unlike the 422 of the tax settings, though both name the field in
    // detail.
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json.value("detail").toString(), detail);
    QVERIFY(entriesOf(f, a, a.bookId).isEmpty());
    // The line is sound here and the buyer is at fault: a factura needs a RUC, and an eight-digit
    // document is not one. This part does not depend on the row.
    const Answer factura = f.call("POST", "/api/invoices",
                                  {{"items", QJsonArray{invoiceLine("A", 1, "1.00")}},
                                   {"customerName", "Ana"},
                                   {"customerDocument", "41234567"},
                                   {"documentType", "01"},
                                   {"currency", "PEN"}},
                                  a.token, a.bookId);
    QCOMPARE(factura.json.value("detail").toString(), QStringLiteral("customerDocument"));
}

// Another currency keeps its own figures on the sale, and its income lands in the book's currency at the table's rate.
void ServerTaxTest::invoiceInAnotherCurrencyIsBookedAtTheRate() {
    ServerFixture f;
    const Account a = f.signUp();
    // Treatment 40 leaves the line without IGV, so the figures below show the conversion alone.
    const Answer answer = f.call("POST", "/api/invoices",
                                 {{"items", QJsonArray{invoiceLine("Licencia", 1, "100.00", "40")}},
                                  {"customerName", "Acme Inc."},
                                  {"currency", "USD"}},
                                 a.token, a.bookId);
    QCOMPARE(answer.status, 201);
    const Sale sale = read<Sale>(answer.body);
    QCOMPARE(sale.currency, std::optional<QString>("USD"));
    QCOMPARE(sale.total, 100.0_money);
    QCOMPARE(sale.igv, 0.0_money);
    // 100.00 USD at the table's rate of 3.75 makes 375.00 in the book's currency, while the sale
    // itself keeps 100.00.
    QCOMPARE(entriesOf(f, a, a.bookId).first().amount, 375.0_money);
    // A currency without a rate could not be booked, so it is refused and not taken one to one.
    QCOMPARE(f.call("POST", "/api/invoices",
                    {{"items", QJsonArray{invoiceLine("A", 1, "1.00")}}, {"customerName", "Ana"}, {"currency", "XYZ"}},
                    a.token, a.bookId)
                 .status,
             400);
}

// An invoice sent again under its client id is recorded once: the repeat gets the invoice already made.
void ServerTaxTest::invoiceSentAgainIsRecordedOnce() {
    ServerFixture f;
    const Account a = f.signUp();
    const QJsonObject body{
        {"items", QJsonArray{invoiceLine("Asesoría", 1, "250.00")}}, {"customerName", "Ana"}, {"currency", "PEN"}};
    // Sends the same body each time, so that the key in the header is the one thing that differs
    // between calls.
    auto issue = [&](const QByteArray &key) {
        return f.call("POST", "/api/invoices", body, a.token, a.bookId, {{"Idempotency-Key", key}});
    };
    const Answer first = issue("5f2c-invoice-1");
    QCOMPARE(first.status, 201);
    const Answer repeat = issue("5f2c-invoice-1");
    // The status tells the two apart, 201 for an invoice made now and 200 for one made earlier,
    // while the body is the same byte for byte.
    QCOMPARE(repeat.status, 200);
    QCOMPARE(repeat.body, first.body);
    QCOMPARE(entriesOf(f, a, a.bookId).size(), 1);
    // The same content under another key is a new invoice: the key decides, not a likeness between
    // the requests.
    QCOMPARE(issue("5f2c-invoice-2").status, 201);
    QCOMPARE(f.call("GET", "/api/sales?source=invoice", {}, a.token, a.bookId).json.value("items").toArray().size(), 2);
}


// The report adds up what each sale charged, by the book's own days: a sale just before midnight there is the day before.
void ServerTaxTest::reportAddsWhatWasCharged() {
    ServerFixture f;
    const Account a = f.signUp();
    const qint64 cafe = f.createBook(a.token, "Cafe", "USD");
    f.call("PATCH", "/api/issue-to-track",
           {{"country", "US"}, {"timezone", "America/Chicago"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}},
           a.token, cafe);
    f.call("PUT", "/api/issue-to-track/sales-tax/TX", {{"rate", 8.25}}, a.token, cafe);
    const qint64 latte = f.call("POST", "/api/products", {{"name", "Latte"}, {"salePrice", 6}, {"stockQty", 100}},
                                a.token, cafe)
                             .json.value("id")
                             .toInteger();
    // Marked as not taxable, so that the report has something to put under exempt sales.
    const qint64 mug = f.call("POST", "/api/products",
                              {{"name", "Mug"}, {"salePrice", 10}, {"taxable", false}, {"stockQty", 100}}, a.token, cafe)
                           .json.value("id")
                           .toInteger();
    ServerContext &ctx = *f.server().context();
    const QTimeZone chicago("America/Chicago");
    // Calls the sales store directly, so that a sale can be given any moment in the past. No tax
    // is passed in; it comes from the book's own settings and rate.
    auto sellAt = [&](const QDateTime &at, QList<sales::SaleLineRequest> lines) {
        sales::SaleRequest r;
        r.lines = lines;
        r.occurredAt = at;
        return sales::recordSale(ctx, cafe, r);
    };
    // 23:50 in Chicago on the 14th is 04:50 UTC on the 15th, so a report that went by UTC days
    // would count this sale on the wrong day.
    sellAt(QDateTime(QDate(2025, 3, 14), QTime(23, 50), chicago), {{latte, std::nullopt, false, 1}});
    sellAt(QDateTime(QDate(2025, 3, 15), QTime(0, 10), chicago),
           {{latte, std::nullopt, false, 2}, {mug, std::nullopt, false, 1}});
    // Left in, these five lattes would add 30.00 to the day's gross sales; the count of 1 below
    // shows that a cancelled sale drops out of the report.
    const qint64 undone = sellAt(QDateTime(QDate(2025, 3, 15), QTime(12, 0), chicago), {{latte, std::nullopt, false, 5}});
    sales::cancelSale(ctx, cafe, undone);

    // Both ends are included, so the same date twice asks for one full day.
    const Answer day = f.call("GET", "/api/reports/sales-tax?from=2025-03-15&to=2025-03-15", {}, a.token, cafe);
    QCOMPARE(day.status, 200);
    const SalesTaxReport report = read<SalesTaxReport>(day.body);
    QCOMPARE(report.sales, 1);
    QCOMPARE(report.items.size(), 1);
    QCOMPARE(report.items.first().state, QStringLiteral("TX"));
    // Two lattes at 6.00 and a mug at 10.00 make 22.00, split into 12.00 taxable and 10.00 exempt.
    QCOMPARE(report.items.first().grossSales, 22.0_money);
    QCOMPARE(report.items.first().exemptSales, 10.0_money);
    QCOMPARE(report.items.first().taxableSales, 12.0_money);
    QCOMPARE(report.items.first().taxCollected, 0.99_money); // 8.25 % of 12.00
    QCOMPARE(report.taxCollected, 0.99_money);
    QCOMPARE(report.grossSales, 22.0_money);

    const SalesTaxReport both = read<SalesTaxReport>(
        f.call("GET", "/api/reports/sales-tax?from=2025-03-14&to=2025-03-15", {}, a.token, cafe).body);
    QCOMPARE(both.sales, 2);
    // The tax is rounded sale by sale: 8.25 % of 6.00 is 0.495 and becomes 0.50, and the next day
    // adds 0.99.
    QCOMPARE(both.taxCollected, 1.49_money); // 0.50 + 0.99
    // The end of the period has no default, so leaving it out is an error.
    QCOMPARE(f.call("GET", "/api/reports/sales-tax?from=2025-03-15", {}, a.token, cafe).status, 400);
}

// A customer's name a spreadsheet would run comes out as text; the CSV has one quoted, UTF-8 row per sale
// after the byte-order mark.
void ServerTaxTest::csvIsNeutralised() {
    ServerFixture f;
    const Account a = f.signUp();
    const qint64 cafe = f.createBook(a.token, "Cafe", "USD");
    f.call("PATCH", "/api/issue-to-track", {{"country", "US"}}, a.token, cafe);
    // The leading equals sign would make a spreadsheet take the name for a formula, and the
    // quotation marks and comma test the quoting of the field too.
    const QString evil = QStringLiteral("=HYPERLINK(\"http://x\",\"pay\")");
    f.call("POST", "/api/invoices",
           {{"items", QJsonArray{invoiceLine("Café", 1, "5.00")}}, {"customerName", evil}, {"currency", "USD"}},
           a.token, cafe);
    // No time zone was set for this book, so its day is read by Lima's calendar.
    const QString today = f.server().context()->now().toTimeZone(QTimeZone("America/Lima")).date().toString(Qt::ISODate);
    // Both dates in the query are %1, so a single arg fills them and asks for one day.
    const Answer csv = f.call("GET", QStringLiteral("/api/reports/sales-tax?from=%1&to=%1&format=csv").arg(today), {},
                              a.token, cafe);
    QCOMPARE(csv.status, 200);
    QVERIFY(csv.contentType.startsWith("text/csv"));
    // The UTF-8 mark leads, so a spreadsheet program reads accents as written.
    QVERIFY(csv.body.startsWith(QByteArray("\xEF\xBB\xBF") + "day,"));
    // Skips the three bytes of the mark and splits at CRLF. Empty parts are dropped because the
    // last row may end in a line break as well.
    const QStringList rows = QString::fromUtf8(csv.body.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0), QStringLiteral("day,number,customer,state,gross,exempt,taxable,rate,tax"));
    // The apostrophe before the equals sign is what turns the name into text, and each quotation
    // mark inside the field is doubled. With no sales tax on the invoice the whole 5.00 is exempt,
    // the rate is empty and a dash stands for the state.
    QCOMPARE(rows.at(1),
             QStringLiteral("%1,1,\"'=HYPERLINK(\"\"http://x\"\",\"\"pay\"\")\",—,5.00,5.00,0.00,,0.00").arg(today));
}

// Supplies main and runs the slots. The generated file included after it is needed because a class
// with Q_OBJECT is defined here in a source file and not in a header.
QTEST_MAIN(ServerTaxTest)
#include "tst_server_tax.moc"
