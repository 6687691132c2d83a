/*
 * Drives the server's customer routes as the app would and checks both the answers and, where an
 * answer cannot show it, the database and the file store. The tests send JSON through save, read
 * the book back through list and compare whole lists of names, so order and count are checked too.
 * The search table and the refused-values table share one server, filled once by initTestCase, and
 * the refused values must leave it as they found it. The other tests each start a server of their
 * own, so what they store cannot change the search results.
 */
#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/sales.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

using namespace standin;

namespace {

using Part = ServerFixture::Part;

// Compared byte for byte with what the server gives back, so a replaced certificate that still
// served the earlier content would show.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944"
                                            "4154789c6360000002000001e221bc330000000049454e44ae426082");
// Holds no zero byte: a QByteArray made from a C string ends at the first one, and the comparison
// with the served file would then cover only part of it.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";

// Takes the records out of the answer's "items" array. The status is not looked at, so a test that
// expects a refusal calls the route itself instead of going through list.
QList<Customer> readCustomers(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<Customer>("items");
}

// Keeps the order of the answer and any repeats, so comparing the result with a literal list also
// checks sorting and that no contact comes twice.
QStringList namesOf(const QList<Customer> &list) {
    QStringList names;
    for (const Customer &c : list)
        names << c.name;
    return names;
}

// Gives the plain form the date fields take, such as 1990-02-28; a day with a time behind it is
// refused.
QString day(const QDate &d) { return d.toString(Qt::ISODate); }

}  // namespace

// Qt Test finds tests by their private slots: one declared elsewhere would not run. It calls
// initTestCase before the first test and cleanupTestCase after the last, and runs a test once for
// each row that the slot of the same name ending in _data adds.
class ServerCustomersTest : public QObject {
    Q_OBJECT

private:
    // One server and book for the whole search table.
    std::unique_ptr<ServerFixture> m_search;
    // Belongs to m_search: its token and book id mean nothing to the servers that other tests
    // start.
    ServerFixture::Account m_searcher;

    // Creates the contact when id is 0 and replaces contact id otherwise; a bookId of 0 stands for
    // the account's own book. It returns whatever record the answer reads as, so the status of a
    // refused call has to be tested with f.call.
    static Customer save(ServerFixture &f, const ServerFixture::Account &a, const QJsonObject &body, qint64 id = 0,
                         qint64 bookId = 0) {
        const auto answer = id ? f.call("PUT", QStringLiteral("/api/customers/%1").arg(id), body, a.token, bookId ? bookId : a.bookId)
                               : f.call("POST", QStringLiteral("/api/customers"), body, a.token, bookId ? bookId : a.bookId);
        // Only a warning, because QVERIFY returns without a value and cannot stand in a function
        // that returns a Customer. The server's words in the log explain the comparison that fails
        // next.
        if (answer.status != 200 && answer.status != 201)
            qWarning("save answered %d: %s", answer.status, answer.body.constData());
        return read<Customer>(answer.body);
    }
    // The query is appended as it stands, so a caller must percent-encode any value that may hold
    // spaces, accents or signs.
    static QList<Customer> list(ServerFixture &f, const ServerFixture::Account &a, const QString &query,
                                qint64 bookId = 0) {
        return readCustomers(f.call("GET", QStringLiteral("/api/customers?") + query, {}, a.token, bookId ? bookId : a.bookId).body);
    }
    // A second book of the account, in the United States, in New York's zone.
    static qint64 usBook(ServerFixture &f, const ServerFixture::Account &a) {
        const qint64 book = f.createBook(a.token, QStringLiteral("Cafe"), QStringLiteral("USD"));
        // Sent under the new book's id, not the account's first one. The country decides the
        // document labels, and the zone decides which day counts as today when an exemption
        // expires.
        f.call("PATCH", QStringLiteral("/api/issue-to-track"),
               {{"country", "US"}, {"timezone", "America/New_York"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}},
               a.token, book);
        return book;
    }

private slots:
    void initTestCase();
    // Ends the shared server as soon as the last test is done; m_search is empty from here on.
    void cleanupTestCase() { m_search.reset(); }
    void searchMatchesEachFieldLiterally_data();
    void searchMatchesEachFieldLiterally();
    void customersOnlyUnlessAllAndLimit();
    void updateReplacesTheEditorsFields();
    void exemptionChangesOnlyWhenSent();
    void documentLabelsAreTheBooksCountrys();
    void badValuesAreRefusedWithTheirKey_data();
    void badValuesAreRefusedWithTheirKey();
    void certificateUploadReplaceAndRemoval();
    void anotherBooksCustomerIsRefused();
    void deletedCustomerLeavesTheList();
    void demoBooksHaveCustomers();
};

// The expected names in the search table depend on exactly these five contacts: another one
// holding "an", "%" or "_" in a searched field would break rows there. If a check in here fails,
// Qt Test runs none of the tests.
void ServerCustomersTest::initTestCase() {
    m_search = std::make_unique<ServerFixture>();
    m_searcher = m_search->signUp();
    for (const QJsonObject &c : {
             QJsonObject{{"name", QStringLiteral("María Quispe")}, {"firstName", QStringLiteral("María")},
                         {"lastName", "Quispe"}, {"documentId", "41234567"}, {"phone", "+51 987 654 321"}},
             QJsonObject{{"name", QStringLiteral("Distribuidora Ñandú SAC")}, {"isCompany", true}, {"taxId", "20512345678"},
                         {"email", "ventas@nandu.example"}},
             QJsonObject{{"name", "Promo 50% Off"}, {"phone", "555-0100"}},
             QJsonObject{{"name", "Jorge"}, {"lastName", "Paredes"}, {"email", "jorge_p@example.com"}},
             QJsonObject{{"name", "Ana Banana"}, {"documentId", "09998887"}},
         })
        QVERIFY(save(*m_search, m_searcher, c).id > 0);
}

// Each row pairs what is typed with the names expected, in the order of the answer. Most queries
// occur in a single field of a single contact, so a field dropped from the search makes its own
// row fail.
void ServerCustomersTest::searchMatchesEachFieldLiterally_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name, any case") << "QUISPE" << QStringList{QStringLiteral("María Quispe")};
    // Needs case folding beyond ASCII: SQLite's own LIKE treats "Ú" and "ú" as different letters.
    QTest::newRow("accented capitals") << QStringLiteral("ÑANDÚ") << QStringList{QStringLiteral("Distribuidora Ñandú SAC")};
    QTest::newRow("first name") << QStringLiteral("maría") << QStringList{QStringLiteral("María Quispe")};
    // The contact's name is just "Jorge", so only the last name can match.
    QTest::newRow("last name") << "paredes" << QStringList{"Jorge"};
    QTest::newRow("ruc") << "20512" << QStringList{QStringLiteral("Distribuidora Ñandú SAC")};
    // Document numbers are text: 09998887 kept as a number would lose the leading zero this query
    // starts with.
    QTest::newRow("dni") << "0999" << QStringList{"Ana Banana"};
    QTest::newRow("e-mail") << "NANDU.EXAMPLE" << QStringList{QStringLiteral("Distribuidora Ñandú SAC")};
    // The space is part of the query and must survive the URL and match the space inside "+51 987
    // 654 321".
    QTest::newRow("phone") << "987 654" << QStringList{QStringLiteral("María Quispe")};
    // "an" occurs in both the name and the e-mail of the second contact and more than once in "Ana
    // Banana", yet each is listed once, sorted by name.
    QTest::newRow("several, by name") << "an" << QStringList{"Ana Banana", QStringLiteral("Distribuidora Ñandú SAC")};
    // Read as a wildcard, it would match all five contacts instead of the one with the sign in its
    // name.
    QTest::newRow("percent is a character") << "%" << QStringList{"Promo 50% Off"};
    QTest::newRow("underscore is a character") << "_" << QStringList{"Jorge"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

// q looks in every searchable field, ignoring case, and "%" or "_" are never wildcards.
void ServerCustomersTest::searchMatchesEachFieldLiterally() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // Encoding turns "%" into "%25" and accented letters into their UTF-8 bytes; a bare "%" in a
    // URL would start an escape. The result is pure ASCII, so fromLatin1 loses nothing.
    const QString q = QString::fromLatin1(QUrl::toPercentEncoding(query));
    // A limit of 50 is far above the five contacts, so a short list can only come from the search.
    QCOMPARE(namesOf(list(*m_search, m_searcher, QStringLiteral("limit=50&q=") + q)), expected);
}

// A contact that is not a customer shows only with all=1; limit caps the answer.
void ServerCustomersTest::customersOnlyUnlessAllAndLimit() {
    ServerFixture f;
    const auto a = f.signUp();
    save(f, a, {{"name", "Buyer One"}});
    save(f, a, {{"name", "Buyer Two"}});
    // The two buyers leave isCustomer out and are still listed as customers below, so a new
    // contact is one unless the request says false.
    const Customer supplier = save(f, a, {{"name", "Supplier"}, {"isCustomer", false}});
    QVERIFY(!supplier.isCustomer);

    QCOMPARE(namesOf(list(f, a, "limit=50")), (QStringList{"Buyer One", "Buyer Two"}));
    QCOMPARE(namesOf(list(f, a, "limit=50&all=1")), (QStringList{"Buyer One", "Buyer Two", "Supplier"}));
    // Two customers exist, so the single record shows that the limit was applied.
    QCOMPARE(list(f, a, "limit=1").size(), 1);
    // A limit that is no number is refused, not replaced by a default.
    QCOMPARE(f.call("GET", QStringLiteral("/api/customers?limit=lots"), {}, a.token, a.bookId).status, 400);
}

// The editor leaves out what the user emptied: an update clears every field it does not carry.
void ServerCustomersTest::updateReplacesTheEditorsFields() {
    ServerFixture f;
    const auto a = f.signUp();
    // Sends a name with spaces around it and an empty legalName: the name comes back trimmed, and
    // the empty text comes back as no value at all.
    const Customer c = save(f, a, {{"name", " Rosa Chávez "}, {"firstName", "Rosa"}, {"taxId", "10456789012"},
                                   {"documentId", "45678912"}, {"isCompany", false}, {"isCustomer", true},
                                   {"legalName", ""}, {"phone", "+51 912 345 678"}, {"email", "rosa@example.com"},
                                   {"birthDate", "1990-02-28"}});
    QCOMPARE(c.name, QStringLiteral("Rosa Chávez"));
    // The request's taxId is read back as ruc and its documentId as dni; the record's names differ
    // from the request's keys.
    QCOMPARE(c.ruc, std::optional<QString>("10456789012"));
    QCOMPARE(c.dni, std::optional<QString>("45678912"));
    QCOMPARE(c.birthDate->date(), QDate(1990, 2, 28));
    QVERIFY(!c.legalName);
    QCOMPARE(c.documentLabels, (QStringList{"DNI", "RUC"}));

    // Leaves out firstName, documentId and phone and sends birthDate empty: both ways of emptying
    // a field must clear it.
    const Customer u = save(f, a, {{"name", QStringLiteral("Rosa Chávez")}, {"taxId", "10456789012"}, {"isCompany", false},
                                   {"isCustomer", true}, {"legalName", ""}, {"email", "rosa@example.com"}, {"birthDate", ""}},
                            c.id);
    QCOMPARE(u.id, c.id);
    QVERIFY(!u.phone);
    QVERIFY(!u.firstName);
    QVERIFY(!u.dni);
    QVERIFY(!u.birthDate);
    QCOMPARE(u.email, std::optional<QString>("rosa@example.com"));
    // "912" stood in the old phone +51 912 345 678 and the old document 45678912, and the tax id
    // 10456789012 does not contain it. No match means that the search no longer sees the cleared
    // values.
    QCOMPARE(list(f, a, "limit=50&q=912").size(), 0);
}

// A customer's two document numbers are labelled as the book's country has
// them, alone and in a list, the same in both languages; a country without
// labels of its own leaves the app's neutral pair.
void ServerCustomersTest::documentLabelsAreTheBooksCountrys() {
    ServerFixture f;
    const auto a = f.signUp();
    // Three books of one account, so the labels can differ only through the book and not through
    // who is asking.
    const qint64 us = usBook(f, a);
    const qint64 mexico = f.createBook(a.token, QStringLiteral("Tienda"), QStringLiteral("MXN"));
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"country", "MX"}}, a.token, mexico).status, 200);
    // The first book is used as signUp made it, with Peru's labels. Mexico stands for a country
    // without labels of its own and is compared with the default pair, not with a literal.
    const struct {
        qint64 book;
        QString country;
        QStringList labels;
    } books[] = {
        {a.bookId, "PE", {"DNI", "RUC"}}, {us, "US", {"ID", "EIN"}}, {mexico, "MX", Customer::defaultDocumentLabels()}};
    // The app labels a customer not stored yet from its own table: it agrees with these.
    for (const auto &b : books)
        QCOMPARE(Customer::documentLabelsIn(b.country), b.labels);
    // The language is set on the profile, which takes no book id, and the three books are then
    // checked again; labels that followed the language would differ in one of the rounds.
    for (const char *locale : {"es", "en"}) {
        QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", locale}}, a.token).status, 200);
        for (const auto &b : books) {
            const Customer c = save(f, a, {{"name", QStringLiteral("Ana %1").arg(locale)}, {"isCustomer", true}}, 0,
                                    b.book);
            QCOMPARE(c.documentLabels, b.labels);
            const QList<Customer> listed = list(f, a, QStringLiteral("limit=50"), b.book);
            // Without this check an empty list would pass, since the loop below would have nothing
            // to compare.
            QVERIFY(!listed.isEmpty());
            for (const Customer &l : listed)
                QCOMPARE(l.documentLabels, b.labels);
        }
    }
}

// The five exemption keys change the exemption only when they come; expired runs from the book's today.
void ServerCustomersTest::exemptionChangesOnlyWhenSent() {
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 book = usBook(f, a);
    // The day is taken in the book's zone, not in UTC: at 02:00 UTC New York is still on the day
    // before, and a certificate that ends "today" would get the wrong date.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/New_York")).date();
    // The base of each request below. It has none of the exemption keys, so a request carries them
    // only where the test inserts them.
    const QJsonObject person{{"name", "Hill Country Catering"}, {"isCompany", true}, {"isCustomer", true}};

    QJsonObject exempt = person;
    exempt.insert("taxExempt", true);
    exempt.insert("exemptionReason", "resale");
    exempt.insert("exemptionNumber", "32045678901");
    // Sent in lower case on purpose: the code is stored as "TX".
    exempt.insert("exemptionState", "tx");
    exempt.insert("exemptionExpiresAt", day(today));
    const Customer c = save(f, a, exempt, 0, book);
    QVERIFY(c.taxExempt);
    QCOMPARE(c.exemptionState, std::optional<QString>("TX"));
    QCOMPARE(c.exemptionExpiresAt->date(), today);
    // Reads the flag from the raw list answer. A contact that is not in the list counts as
    // expired, so the checks for a valid certificate fail instead of passing unseen.
    const auto expiredOf = [&](qint64 id) {
        // toArray returns an array of its own, which the loop keeps alive; the answer it came from
        // is gone once the loop has started.
        for (const QJsonValue v : f.call("GET", QStringLiteral("/api/customers?limit=50"), {}, a.token, book).json.value("items").toArray())
            if (v[QStringLiteral("id")].toInteger() == id)
                return v[QStringLiteral("exemptionExpired")].toBool();
        return true;
    };
    QVERIFY(!expiredOf(c.id));  // the certificate holds through its last day

    // Saved from a book that sends no exemption keys: the exemption stays.
    QJsonObject renamed = person;
    // Other fields left out of an update are cleared; the exemption keys are the exception, and
    // the number and last day sent earlier must still be there.
    renamed.insert("name", "Hill Country Catering LLC");
    const Customer kept = save(f, a, renamed, c.id, book);
    QVERIFY(kept.taxExempt);
    QCOMPARE(kept.exemptionNumber, std::optional<QString>("32045678901"));
    QCOMPARE(kept.exemptionExpiresAt->date(), today);

    // With yesterday as its last day the certificate counts as expired, but the contact stays
    // marked exempt: the date moves only the expired flag.
    exempt.insert("exemptionExpiresAt", day(today.addDays(-1)));
    QVERIFY(save(f, a, exempt, c.id, book).taxExempt);
    QVERIFY(expiredOf(c.id));

    // Clearing takes explicit values, false and empty texts, because leaving the keys out means
    // "no change".
    QJsonObject cleared = person;
    cleared.insert("taxExempt", false);
    cleared.insert("exemptionReason", "");
    cleared.insert("exemptionNumber", "");
    cleared.insert("exemptionState", "");
    cleared.insert("exemptionExpiresAt", "");
    const Customer off = save(f, a, cleared, c.id, book);
    QVERIFY(!off.taxExempt);
    QVERIFY(!off.exemptionReason && !off.exemptionNumber && !off.exemptionState && !off.exemptionExpiresAt);
    // Without an expiry date there is nothing that could have expired.
    QVERIFY(!expiredOf(c.id));
}

// Each body is wrong in one field only, and the key column holds the request's own name for it,
// such as taxId and not ruc.
void ServerCustomersTest::badValuesAreRefusedWithTheirKey_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("key");
    // Spaces are trimmed from names, so this one is as empty as a missing name.
    QTest::newRow("blank name") << QJsonObject{{"name", "  "}} << 400 << "name";
    QTest::newRow("no name") << QJsonObject{{"phone", "1"}} << 400 << "name";
    QTest::newRow("birth date not a day") << QJsonObject{{"name", "A"}, {"birthDate", "1990-13-01"}} << 400 << "birthDate";
    // The day itself is valid; the time behind it is what gets it refused.
    QTest::newRow("birth date with a time") << QJsonObject{{"name", "A"}, {"birthDate", "1990-01-01T00:00:00Z"}} << 400 << "birthDate";
    QTest::newRow("expiry not a day") << QJsonObject{{"name", "A"}, {"exemptionExpiresAt", "soon"}} << 400 << "exemptionExpiresAt";
    QTest::newRow("state not a code") << QJsonObject{{"name", "A"}, {"exemptionState", "Texas"}} << 400 << "exemptionState";
    QTest::newRow("flag as text") << QJsonObject{{"name", "A"}, {"isCompany", "yes"}} << 400 << "isCompany";
    // 33 characters are over the limit; the 11-digit numbers used elsewhere pass.
    QTest::newRow("document too long") << QJsonObject{{"name", "A"}, {"taxId", QString(33, '1')}} << 400 << "taxId";
}

// A bad value answers 400 naming its key, and nothing is stored.
void ServerCustomersTest::badValuesAreRefusedWithTheirKey() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, key);
    ServerFixture &f = *m_search;
    // Counted with all=1, so that a contact stored by mistake would show even if it were not
    // marked as a customer. The limit of 500 keeps the count from being cut.
    const int before = list(f, m_searcher, "limit=500&all=1").size();
    const auto answer = f.call("POST", QStringLiteral("/api/customers"), body, m_searcher.token, m_searcher.bookId);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json.value("detail").toString(), key);
    QCOMPARE(list(f, m_searcher, "limit=500&all=1").size(), before);
}

// A certificate is stored under our own name, replaced by a new one, removed with a 200 answer, and served to members only.
void ServerCustomersTest::certificateUploadReplaceAndRemoval() {
    ServerFixture f;
    const auto a = f.signUp();
    // Has an account on the same server but is no member of the book, so a refusal concerns
    // membership and not a bad token.
    const auto stranger = f.signUp();
    const qint64 book = usBook(f, a);
    const Customer c = save(f, a, {{"name", "Exempt Buyer"}, {"taxExempt", true}}, 0, book);
    const QString path = QStringLiteral("/api/customers/%1/exemption-certificate").arg(c.id);
    // Used to look at rows that the routes do not show; the reference is valid only as long as f
    // runs.
    Db &db = f.server().context()->db();

    // The file name carries a Windows path, a ".." step and the invisible character U+202E, which
    // reverses the direction of text. Only "resale.pdf" may be left of it.
    const auto first = f.upload(path, {{"file", "C:\\certs\\..\\resale\u202e.pdf", kPdf, "application/pdf"}}, a.token, book);
    QCOMPARE(first.status, 200);
    const Customer withPdf = read<Customer>(first.body);
    QVERIFY(withPdf.hasExemptionFile);
    QCOMPARE(withPdf.exemptionFileName, std::optional<QString>("resale.pdf"));
    const auto served = f.call("GET", path, {}, a.token, book);
    QCOMPARE(served.status, 200);
    QCOMPARE(served.body, kPdf);
    QCOMPARE(served.contentType, QByteArray("application/pdf"));
    QCOMPARE(f.call("GET", path, {}, stranger.token, book).status, 403);
    // The token counts only in the request's header. In the address, where it could end up in logs
    // and histories, it is ignored and the call answers 401.
    QCOMPARE(f.call("GET", path + QStringLiteral("?access_token=%1&issueToTrackId=%2").arg(a.token).arg(book)).status, 401);
    // The book is new and has had one upload, so this row is the certificate's. The name is kept
    // in a variable because the file must be looked for again after the replacement.
    const QString storedName = db.queryOne("SELECT stored_name FROM files WHERE issue_to_track_id = ?", {book})->text("stored_name");
    QVERIFY(!storedName.contains(QLatin1String("resale")));

    const auto second = f.upload(path, {{"file", "cert.png", kPng, "image/png"}}, a.token, book);
    QCOMPARE(read<Customer>(second.body).exemptionFileName, std::optional<QString>("cert.png"));
    QCOMPARE(f.call("GET", path, {}, a.token, book).body, kPng);
    // Replacing must leave one row and, as the next check shows, no earlier file on disk.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {book}), 1);
    QVERIFY(!QFile::exists(f.dataDir() + QStringLiteral("/files/") + storedName));

    // A type that is not accepted answers 415, while a form without the field named "file" answers
    // 400, even with a good image in it.
    QCOMPARE(f.upload(path, {{"file", "notes.txt", "hello", "text/plain"}}, a.token, book).status, 415);
    QCOMPARE(f.upload(path, {{"other", "cert.png", kPng, "image/png"}}, a.token, book).status, 400);

    const auto removed = f.call("DELETE", path, {}, a.token, book);
    QCOMPARE(removed.status, 200);
    const Customer without = read<Customer>(removed.body);
    QVERIFY(!without.hasExemptionFile);
    QVERIFY(!without.exemptionFileName);
    // Removing the certificate takes away the file and its name but leaves the exemption itself.
    QVERIFY(without.taxExempt);
    QCOMPARE(f.call("GET", path, {}, a.token, book).status, 404);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {book}), 0);
}

// A member of one book can reach no customer of another through its id.
void ServerCustomersTest::anotherBooksCustomerIsRefused() {
    ServerFixture f;
    const auto a = f.signUp();
    const auto b = f.signUp();
    const Customer theirs = save(f, b, {{"name", "Their Customer"}});
    const QString path = QStringLiteral("/api/customers/%1").arg(theirs.id);

    // The first four calls name the caller's own book with the other book's customer: 404, the
    // same answer as for an id that does not exist.
    QCOMPARE(f.call("PUT", path, {{"name", "Mine now"}}, a.token, a.bookId).status, 404);
    QCOMPARE(f.call("DELETE", path, {}, a.token, a.bookId).status, 404);
    QCOMPARE(f.upload(path + QStringLiteral("/exemption-certificate"), {{"file", "c.pdf", kPdf, "application/pdf"}}, a.token, a.bookId).status, 404);
    QCOMPARE(f.call("DELETE", path + QStringLiteral("/exemption-certificate"), {}, a.token, a.bookId).status, 404);
    // Here the caller names the other book itself and is turned away as no member: 403, before any
    // customer is looked at.
    QCOMPARE(f.call("GET", QStringLiteral("/api/customers?limit=50"), {}, a.token, b.bookId).status, 403);
    // Still the old name and still present, so neither the update nor the deletion went through.
    QCOMPARE(namesOf(list(f, b, "limit=50")), QStringList{"Their Customer"});
    QCOMPARE(list(f, a, "limit=50").size(), 0);
}

// Deleting keeps the row for past sales but takes it out of lists and edits.
void ServerCustomersTest::deletedCustomerLeavesTheList() {
    ServerFixture f;
    const auto a = f.signUp();
    const Customer c = save(f, a, {{"name", "Gone"}});
    const QString path = QStringLiteral("/api/customers/%1").arg(c.id);
    QCOMPARE(f.call("DELETE", path, {}, a.token, a.bookId).status, 204);
    QCOMPARE(list(f, a, "limit=50&all=1").size(), 0);
    // A deleted customer counts as unknown: deleting again or saving it answers 404, and saving
    // does not bring it back.
    QCOMPARE(f.call("DELETE", path, {}, a.token, a.bookId).status, 404);
    QCOMPARE(f.call("PUT", path, {{"name", "Back"}}, a.token, a.bookId).status, 404);
    // Read from the table directly, since no list shows the row any more.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM customers WHERE id = ?", {c.id}), 1);
}

// The demo books carry the customers their screens show: a RUC company, DNI people, a contact, an exempt buyer with a certificate.
void ServerCustomersTest::demoBooksHaveCustomers() {
    ServerFixture f(ServerFixture::demoOptions());
    ServerFixture::Account demo;
    // Only the token is filled in; demo has no book of its own, so each list call below must name
    // one.
    demo.token = f.signInDemo();
    QVERIFY(!demo.token.isEmpty());
    const qint64 bodega = f.bookNamed(QStringLiteral("Bodega Santa Rosa"));
    const qint64 cafe = f.bookNamed(QStringLiteral("Sunny Side Café"));

    const QList<Customer> peru = list(f, demo, "limit=50", bodega);
    QVERIFY(std::any_of(peru.begin(), peru.end(), [](const Customer &c) { return c.isCompany && c.ruc && c.ruc->size() == 11; }));
    QVERIFY(std::count_if(peru.begin(), peru.end(), [](const Customer &c) { return c.dni.has_value(); }) >= 2);
    // With all=1 exactly one more contact appears: the one in the book that is not a customer.
    QCOMPARE(list(f, demo, "limit=50&all=1", bodega).size(), peru.size() + 1);

    const QList<Customer> us = list(f, demo, "limit=50", cafe);
    const auto exempt = std::find_if(us.begin(), us.end(), [](const Customer &c) { return c.taxExempt && c.hasExemptionFile; });
    // Must come before exempt is used: QVERIFY leaves the test when nothing was found, and end()
    // may not be dereferenced.
    QVERIFY(exempt != us.end());
    const auto pdf = f.call("GET", QStringLiteral("/api/customers/%1/exemption-certificate").arg(exempt->id), {}, demo.token, cafe);
    QVERIFY(pdf.body.startsWith("%PDF-"));
}

// Supplies main. The .moc file must be included below it because the Q_OBJECT class is defined in
// this source file; without it the class's generated code would be missing at link time.
QTEST_MAIN(ServerCustomersTest)
#include "tst_server_customers.moc"
