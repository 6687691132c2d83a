/*
 * Runs the ledger's HTTP API on a server inside the test process and checks entries, attachments,
 * categories, totals, the PDF report, the sentence and receipt reader, alerts and exchange rates.
 * A test signs up an account, posts through create() or the fixture's calls, and reads the answers
 * back with the app's own model types. The database is reached directly only for states that the
 * API can't make or show. Tests make their own ServerFixture, except the two sentence tables,
 * whose first row starts a server that later rows reuse until cleanupTestCase() drops it. Tests of
 * older schemas stop the server, change its database file and start it again, because the upgrade
 * happens at start.
 */
#include "support/money_literal.h"
#include "support/old_schema.h"
#include "support/receipt_files.h"
#include "support/server_fixture.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/json.h"
#include "core/stand_in_server.h"
#include "core/text_reader.h"
#include "ledger/ledger_store.h"
#include "models/ledger.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using Part = ServerFixture::Part;

// Sent as an upload and compared byte for byte with the download in
// attachmentsAreServedToMembersOnly(), so the server has to hand back exactly what it was given.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944"
                                            "4154789c6360000002000001e221bc330000000049454e44ae426082");

// Reads an answer the way the app does, so a field of the wrong JSON type fails here too.
template <typename T>
T read(const QByteArray &body) {
    // The parsed document stays a named local, so it is still alive while fromJson() reads from
    // its root.
    const JsonDocument doc = JsonDocument::parse(body);
    return T::fromJson(doc.root().toObject());
}

// Takes only the "items" array of a list answer. The totals and the count beside it are not looked
// at here, so tests that care about them read answer.json as well.
template <typename T>
QList<T> readItems(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<T>("items");
}

// A plain form field is a part with no file name and no content type. Attachments are written as
// full braces instead: name, file name, bytes, type. The value goes out as UTF-8, so accented
// descriptions arrive whole.
Part field(const char *name, const QString &value) { return {name, {}, value.toUtf8(), {}}; }

// Today's date in Lima, whatever zone the test machine is in. At 02:00 UTC on 6 March it is still
// 21:00 on 5 March there, so a UTC date would put every "yesterday" one day off.
QDate limaToday() { return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/Lima")).date(); }

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// rows for the slot of the same name, which then runs once per row. The data members hold only
// what has to last from one row to the next.
class ServerLedgerTest : public QObject {
    Q_OBJECT

private:
    // One server for the whole sentence table.
    std::unique_ptr<ServerFixture> m_sentences;
    // The account signed up on m_sentences, whose book holds the categories that the sentence rows
    // expect. It is set together with that server and means nothing before.
    ServerFixture::Account m_reader;
    // One demo server for the demo books' sentences.
    std::unique_ptr<ServerFixture> m_demo;
    // Set together with m_demo. It is empty when the demo sign-in failed, which each row checks
    // before using it.
    QString m_demoToken;

    // Posts the parts as a new entry in the account's own book and returns the raw answer, so the
    // caller can tell 201 (made), 200 (given back for a known client id) and the refusals apart.
    // To post in a book the account only belongs to, call upload() directly.
    ServerFixture::Answer create(ServerFixture &f, const ServerFixture::Account &a, QList<Part> parts) {
        return f.upload(QStringLiteral("/api/transactions"), parts, a.token, a.bookId);
    }
    // Returns the new category's id, or 0 when the answer carries none, since toInteger() falls
    // back to 0. A refused category therefore shows up later as a 0 in the caller's form.
    qint64 addCategory(ServerFixture &f, const ServerFixture::Account &a, const QString &name) {
        return f.call("POST", QStringLiteral("/api/categories"), QJsonObject{{QStringLiteral("name"), name}}, a.token, a.bookId)
            .json.value(QStringLiteral("id"))
            .toInteger();
    }

private slots:
    // Runs once after the last test, so both shared servers stop while the application object
    // still exists. When a single test is run by name, a fixture that was never made is simply a
    // null pointer and reset() does nothing.
    void cleanupTestCase() {
        m_sentences.reset();
        m_demo.reset();
    }
    void createWithAndWithoutAttachment();
    void attachmentsAreServedToMembersOnly();
    void sameClientIdGivesOneEntry();
    void clientIdWithOtherDataRecordsNothing();
    void entryIdsAreNeverReused();
    void spreadSplitsTheAmountOverDays();
    void filtersTotalsAndSummary();
    void amountsAreCappedAndTotalsNeverWrap();
    void listIsTheSameTextAsRecordsOneByOne();
    void keptListFollowsEveryWrite();
    void memberIsRefusedAnEditAdminEdits();
    void categoriesWithTotalsRenameDelete();
    void automaticCategoryPairsAreMerged();
    void sentenceReader_data();
    void sentenceReader();
    void sentencesOnTheDemoBooks_data();
    void sentencesOnTheDemoBooks();
    void receiptIsReadByOcr_data();
    void receiptIsReadByOcr();
    void assistantSaysWhenNothingIsFound();
    void categoryProposalsSkipWhatTheBookHas();
    void alertsComeFromRegisteredSources();
    void linkedEntriesComeAndGoWithTheirRecord();
    void exchangeRateFromFixedTable();
    void reportIsAPdf();
    void demoSeedHasCategoriesWithTotals();
};

// An entry posted as the app posts it reads back through the app's record, with and without a picture.
void ServerLedgerTest::createWithAndWithoutAttachment() {
    ServerFixture f;
    // A signed-up account already has a book of its own, so a.bookId can be used at once.
    const auto a = f.signUp();
    const qint64 food = addCategory(f, a, QStringLiteral("Comida"));
    QVERIFY(food > 0);

    // The blanks around "Taxi" are there to be trimmed. Form fields are text, so the category id
    // travels as a string and has to come back as a number.
    const auto plain = create(f, a, {field("type", "expense"), field("amount", "12.50"), field("description", " Taxi "),
                                     field("categoryId", QString::number(food)), field("occurredAt", "2024-03-05T23:30:00.000Z")});
    QCOMPARE(plain.status, 201);
    const Transaction t = read<Transaction>(plain.body);
    QCOMPARE(t.type, TxnType::Expense);
    QCOMPARE(t.amount, 12.5_money);
    QCOMPARE(t.description, std::optional<QString>(QStringLiteral("Taxi")));
    QCOMPARE(t.category, std::optional<QString>(QStringLiteral("Comida")));
    QCOMPARE(t.categoryId, std::optional<qint64>(food));
    QCOMPARE(t.occurredAt.toUTC(), QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC));
    QCOMPARE(t.registeredBy, std::optional<QString>(QStringLiteral("Test User")));
    QVERIFY(!t.photoUrl);
    QCOMPARE(t.origin->kind, QStringLiteral("manual"));
    // The record read on its own must equal the one in the POST answer as a whole, so a field that
    // only one of the two paths fills in fails here.
    QCOMPARE(read<Transaction>(f.call("GET", QStringLiteral("/api/transactions/%1").arg(t.id), {}, a.token, a.bookId).body), t);

    // No description and no category are sent. They must come back as absent values, not as empty
    // text, which the check on p.description below relies on.
    const auto pictured = create(f, a, {field("type", "income"), field("amount", "7.00"),
                                        field("occurredAt", "2024-03-06T10:00:00.000Z"),
                                        {"photo", "ticket.png", kPng, "image/png"}});
    QCOMPARE(pictured.status, 201);
    const Transaction p = read<Transaction>(pictured.body);
    QCOMPARE(p.photoUrl, std::optional<QString>(QStringLiteral("/api/transactions/%1/attachment").arg(p.id)));
    QCOMPARE(p.attachmentName, std::optional<QString>(QStringLiteral("ticket.png")));
    QVERIFY(p.isImageAttachment());
    QVERIFY(!p.description);

    // Bad input is refused with the field named, and nothing is recorded.
    for (const auto &bad : QList<QList<Part>>{{field("type", "gift"), field("amount", "1")},
                                              {field("type", "expense"), field("amount", "0")},
                                              {field("type", "expense"), field("amount", "abc")},
                                              {field("type", "expense"), field("amount", "5"), field("categoryId", "999")},
                                              {field("type", "expense"), field("amount", "5"), field("occurredAt", "yesterday")}}) {
        // Each case breaks one field: an unknown type, a zero amount, an amount that is no number,
        // a category the book lacks, and a time that can't be read.
        const auto refused = create(f, a, bad);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json.value(QStringLiteral("code")).toString(), QStringLiteral("invalid_field"));
    }
    // Two is the plain entry plus the pictured one, so none of the five refused posts left a row
    // behind.
    QCOMPARE(readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body).size(), 2);
}

// The file behind photoUrl reaches members (headers or the browser's query token) and no one else.
void ServerLedgerTest::attachmentsAreServedToMembersOnly() {
    ServerFixture f;
    const auto a = f.signUp();
    const auto stranger = f.signUp();
    const Transaction t = read<Transaction>(
        create(f, a, {field("type", "expense"), field("amount", "3"), {"photo", "ticket.png", kPng, "image/png"}}).body);
    // The form field is called "photo" for any attachment. What the file is comes back in
    // attachmentType, "file" for this text.
    const Transaction doc = read<Transaction>(
        create(f, a, {field("type", "expense"), field("amount", "3"), {"photo", "notes.txt", "hello", "text/plain"}}).body);
    QCOMPARE(doc.attachmentType, std::optional<QString>(QStringLiteral("file")));

    const auto own = f.call("GET", *t.photoUrl, {}, a.token, a.bookId);
    QCOMPARE(own.status, 200);
    QCOMPARE(own.body, kPng);
    QCOMPARE(own.contentType, QByteArray("image/png"));
    // A link opened in a browser can't add headers, so the token and the book id go in the
    // address. The call passes neither as an argument, which leaves the query as the only proof of
    // access.
    const auto browser = f.call("GET", *t.photoUrl + QStringLiteral("?access_token=%1&issueToTrackId=%2").arg(a.token).arg(a.bookId));
    QCOMPARE(browser.body, kPng);
    // A text file is never served as something a browser would render.
    QCOMPARE(f.call("GET", *doc.photoUrl, {}, a.token, a.bookId).contentType, QByteArray("application/octet-stream"));

    // The three refusals differ. Naming a book one doesn't belong to gives 403, naming one's own
    // book gives 404 because the entry isn't in it, and no token at all gives 401.
    QCOMPARE(f.call("GET", *t.photoUrl, {}, stranger.token, a.bookId).status, 403);
    QCOMPARE(f.call("GET", *t.photoUrl, {}, stranger.token, stranger.bookId).status, 404);
    QCOMPARE(f.call("GET", *t.photoUrl).status, 401);

    // Deleting the entry takes its file with it.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/transactions/%1").arg(t.id), {}, a.token, a.bookId).status, 204);
    QCOMPARE(f.call("GET", *t.photoUrl, {}, a.token, a.bookId).status, 404);
    // The one row left belongs to notes.txt, whose entry still exists. A count of 2 would mean the
    // deleted entry's file stayed, and 0 that the delete took too much.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {a.bookId}), 1);
}

// The outbox may post an entry twice after a lost answer: the second post gives back the first entry.
// A deleted entry's id never names a new one, in a database made before ids
// were kept unique too: it is migrated at start with its rows and indexes.
void ServerLedgerTest::entryIdsAreNeverReused() {
    ServerFixture f;
    const auto a = f.signUp();
    // The client id is sent only when given. "Pan" uses one so that the resend after the migration
    // can be recognised, while the other posts always make new entries.
    const auto post = [&](const QString &what, const QString &client = {}) {
        QList<Part> parts{field("type", "expense"), field("amount", "5.00"), field("description", what)};
        if (!client.isEmpty())
            parts << field("clientUuid", client);
        return create(f, a, parts);
    };
    // "Pan" goes in first so that "Leche" holds the highest id. The last step depends on that,
    // because only the highest id could be handed out again.
    const qint64 bread = read<Transaction>(post("Pan", "old-1").body).id;
    const qint64 milk = read<Transaction>(post("Leche").body).id;

    // The entries' table as the older server made it: no AUTOINCREMENT, so no sqlite_sequence row.
    f.stop();
    // The text of the table's indexes before the migration, to compare with what exists after it.
    QStringList indexes;
    {
        // The inner block closes this connection before the server opens the same file again.
        standin::Db db;
        db.open(f.dataDir() + QStringLiteral("/tarvik.sqlite3"));
        // Indexes that SQLite makes by itself for a constraint have no SQL text, so they are left
        // out. The list is sorted because a rebuilt table may list its indexes in another order.
        for (const standin::DbRow &r : db.query(
                 "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'transactions' AND sql IS NOT NULL"))
            indexes << r.text("sql");
        indexes.sort();
        // Two empty lists would also compare equal after the restart, so this makes sure there is
        // something to compare.
        QVERIFY(indexes.size() >= 4);
        // The next check confirms that the table really has the old form. Without it, the test
        // could pass on a database that never needed migrating.
        QVERIFY(dropAutoIncrement(db, QStringLiteral("transactions")));
        QVERIFY(
            !db.queryOne("SELECT sql FROM sqlite_master WHERE name = 'transactions'")->text("sql").contains("AUTOINCREMENT"));
    }
    // The migration is part of the start, so everything from here on looks at the migrated file.
    QVERIFY(f.restart() != 0);

    // Fetched only now, because the context belongs to the server that is running after the
    // restart.
    standin::Db &db = f.server().context()->db();
    QVERIFY(
        db.queryOne("SELECT sql FROM sqlite_master WHERE name = 'transactions'")->text("sql").contains("AUTOINCREMENT"));
    QStringList indexesNow;
    for (const standin::DbRow &r :
         db.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'transactions' AND sql IS NOT NULL"))
        indexesNow << r.text("sql");
    indexesNow.sort();
    // Rebuilding a table drops its indexes, so each one has to be made again with the same text.
    QCOMPARE(indexesNow, indexes);
    QList<Transaction> kept = readItems<Transaction>(
        f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body);
    QCOMPARE(kept.size(), 2);
    // The list is newest first, so "Leche" comes before "Pan". Both must keep the ids they had
    // before the rebuild, since other rows and the app refer to entries by id.
    QCOMPARE(kept[0].id, milk);
    QCOMPARE(kept[1].id, bread);
    QCOMPARE(kept[1].description, std::optional<QString>(QStringLiteral("Pan")));
    // The client id's unique index came along: a resend is still the same entry.
    const auto again = post("Pan", "old-1");
    QCOMPARE(again.status, 200);
    QCOMPARE(read<Transaction>(again.body).id, bread);

    // The newest entry goes; the next one does not take its id.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/transactions/%1").arg(milk), {}, a.token, a.bookId).status, 204);
    // Without AUTOINCREMENT, SQLite takes the largest rowid plus one: with ids 1 and 2, deleting 2
    // would make the next entry 2 again. With it, the highest id ever used is remembered in
    // sqlite_sequence, so the next one is at least 3. The migration also has to carry that mark
    // over from the existing rows.
    const qint64 next = read<Transaction>(post("Huevos").body).id;
    QVERIFY2(next > milk, qPrintable(QStringLiteral("%1 after %2").arg(next).arg(milk)));
}

// Sends one client id twice in a row, then another one eight times at once, then the first one in
// a second book, and counts what was stored each time. The status tells the cases apart: 201 for
// the post that made the entry, 200 for one that got it back. The id counts within a book, not
// across books.
void ServerLedgerTest::sameClientIdGivesOneEntry() {
    ServerFixture f;
    const auto a = f.signUp();
    const QList<Part> parts{field("type", "expense"), field("amount", "20.00"), field("clientUuid", "7b1e4c2a-outbox-1"),
                            field("occurredAt", "2024-05-01T12:00:00.000Z"), {"photo", "r.png", kPng, "image/png"}};
    const auto first = create(f, a, parts);
    const auto second = create(f, a, parts);
    QCOMPARE(first.status, 201);
    QCOMPARE(second.status, 200);
    QCOMPARE(read<Transaction>(second.body).id, read<Transaction>(first.body).id);
    QCOMPARE(readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body).size(), 1);
    // The repeat carried the picture again, and that second copy must not be stored either.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files"), 1);

    // Posts of one id that arrive together (an app's resend racing its outbox)
    // still make one entry, its spread days included, and all get it back.
    const QList<Part> spread{field("type", "expense"), field("amount", "30.00"), field("clientUuid", "race-1"),
                             field("spreadDays", "3")};
    // The checks wait until all threads have joined. A failing QVERIFY only returns from the
    // function it stands in, which inside a thread would be the lambda and not the test.
    std::vector<std::thread> posts;
    std::mutex answersMutex;
    QList<ServerFixture::Answer> answers;
    for (int i = 0; i < 8; ++i)
        posts.emplace_back([&] {
            // The post runs outside the lock so that the eight requests can overlap. Only adding
            // to the shared list is guarded.
            const auto answer = create(f, a, spread);
            std::lock_guard guard(answersMutex);
            answers << answer;
        });
    for (std::thread &t : posts)
        t.join();
    QSet<qint64> ids;
    int created = 0;
    for (const auto &answer : answers) {
        QVERIFY2(answer.status == 200 || answer.status == 201, answer.body.constData());
        // The comparison adds 1 for a 201 and 0 for a 200, so exactly one post may have created
        // the entry.
        created += answer.status == 201;
        ids.insert(read<Transaction>(answer.body).id);
    }
    QCOMPARE(created, 1);
    QCOMPARE(ids.size(), 1);
    // No description was sent, so the spread days are named just "(1/3)", "(2/3)" and "(3/3)", and
    // the underscore in the pattern matches the one changing digit. Three rows mean one spread; a
    // second one slipping through would make six.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM transactions WHERE issue_to_track_id = ? "
                                               "AND description LIKE '(_/3)'", {a.bookId}),
             3);

    // The same client id in another book is another entry.
    const qint64 other = f.createBook(a.token, QStringLiteral("Tienda"));
    QCOMPARE(f.upload(QStringLiteral("/api/transactions"), parts, a.token, other).status, 201);
    // A client id with blanks or a semicolon is refused as bad input before anything is recorded
    // under it.
    QCOMPARE(create(f, a, {field("type", "expense"), field("amount", "1"), field("clientUuid", "bad id;drop")}).status, 400);
}

// A client id sent with another entry is the app's mistake, not a repeat: it is
// refused and nothing is stored, while the first entry's own resend stays a
// repeat even after the entry was edited. An id kept before requests were
// remembered answers as a repeat, as it always did.
void ServerLedgerTest::clientIdWithOtherDataRecordsNothing() {
    ServerFixture f;
    const auto a = f.signUp();
    // Only type, amount and description vary between calls. The client id, the time and the spread
    // stay the same, so a refusal can only come from one of those three.
    const auto sent = [](const char *type, const char *amount, const char *description) {
        return QList<Part>{field("type", type), field("amount", amount), field("description", description),
                           field("clientUuid", "outbox-7"), field("occurredAt", "2024-05-01T12:00:00.000Z"),
                           field("spreadDays", "2")};
    };
    // Counts rows, not posts. With spreadDays 2 each accepted post makes two rows, so the count
    // has to stay at 2 throughout.
    const auto entries = [&] {
        return f.server().context()->db().scalar("SELECT COUNT(*) FROM transactions WHERE issue_to_track_id = ?",
                                                 {a.bookId});
    };
    const auto first = create(f, a, sent("expense", "30.00", "Gas"));
    QCOMPARE(first.status, 201);
    const qint64 id = read<Transaction>(first.body).id;
    // The stored description no longer matches what was first sent. The resend further down must
    // still count as a repeat, so the server has to compare it with the original request and not
    // with the entry as it is now.
    QCOMPARE(f.upload(QStringLiteral("/api/transactions/%1").arg(id), {field("description", "Gas de la cocina")},
                      a.token, a.bookId)
                 .status,
             200);

    // Each of these differs from the first post in exactly one field: the amount, the type or the
    // description.
    const QList<QList<Part>> others{sent("expense", "31.00", "Gas"), sent("income", "30.00", "Gas"),
                                    sent("expense", "30.00", "Luz")};
    for (const QList<Part> &other : others) {
        const auto refused = create(f, a, other);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json.value("code").toString(), QStringLiteral("idempotency_key_reused"));
        QCOMPARE(entries(), 2);
    }
    // The original post again, after both the edit and the refusals: it is still answered with the
    // first entry.
    const auto repeat = create(f, a, sent("expense", "30.00", "Gas"));
    QCOMPARE(repeat.status, 200);
    QCOMPARE(read<Transaction>(repeat.body).id, id);

    // The entries' table as an older server left it: no request kept with the id.
    f.stop();
    {
        standin::Db db;
        db.open(f.dataDir() + QStringLiteral("/tarvik.sqlite3"));
        // request_digest is what a resend is compared with. Dropping the column leaves the entry
        // and its client id in place but nothing to compare, and the next start has to cope with
        // the column being gone.
        db.script("ALTER TABLE transactions DROP COLUMN request_digest;");
    }
    QVERIFY(f.restart() != 0);
    // 31.00 was refused above with 422. With no digest kept for the id, the server can't tell the
    // difference and gives back the first entry.
    const auto old = create(f, a, sent("expense", "31.00", "Gas"));
    QCOMPARE(old.status, 200);
    QCOMPARE(read<Transaction>(old.body).id, id);
    // Still the two days of the first post, so the 31.00 was not recorded.
    QCOMPARE(entries(), 2);
}

// A spread expense becomes one entry per day whose cents add up exactly to the amount.
void ServerLedgerTest::spreadSplitsTheAmountOverDays() {
    ServerFixture f;
    const auto a = f.signUp();
    // 100.00 is 10000 cents, and split over 3 days that is 3333 each with 1 left over, so the days
    // are 33.34, 33.33 and 33.33.
    const auto answer = create(f, a, {field("type", "expense"), field("amount", "100.00"), field("description", "Alquiler"),
                                      field("occurredAt", "2024-04-10T15:00:00.000Z"), field("spreadDays", "3")});
    QCOMPARE(answer.status, 201);
    // Newest first, so items[2] is the first day, 10 April, and items[0] the last, 12 April.
    const QList<Transaction> items = readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].amount + items[1].amount + items[2].amount, 100.0_money);
    QCOMPARE(items[2].amount, 33.34_money); // the oldest day carries the leftover cent
    // The first day is the date given in the post and the later ones follow it, each at the same
    // time of day.
    QCOMPARE(items[2].occurredAt.toUTC(), QDateTime(QDate(2024, 4, 10), QTime(15, 0), Qt::UTC));
    QCOMPARE(items[0].occurredAt.toUTC(), QDateTime(QDate(2024, 4, 12), QTime(15, 0), Qt::UTC));
    QCOMPARE(items[2].description, std::optional<QString>(QStringLiteral("Alquiler (1/3)")));
    // The answer to a spread post is its first day's entry, the one marked (1/3).
    QCOMPARE(read<Transaction>(answer.body).id, items[2].id);
    QCOMPARE(read<Summary>(f.call("GET", QStringLiteral("/api/transactions/summary"), {}, a.token, a.bookId).body).expense,
             100.0_money);

    // Two cents can't give three days a cent each, and an entry of zero is not allowed, so the
    // whole post is refused. The 5000 days below are refused for the length of the spread.
    QCOMPARE(create(f, a, {field("type", "expense"), field("amount", "0.02"), field("spreadDays", "3")}).status, 400);
    QCOMPARE(create(f, a, {field("type", "expense"), field("amount", "10"), field("spreadDays", "5000")}).status, 400);
}

// The list is written without QJsonObject: its bytes must stay those of the single records in a QJsonArray, odd rows included.
void ServerLedgerTest::listIsTheSameTextAsRecordsOneByOne() {
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 food = addCategory(f, a, QStringLiteral("Comida ñandú"));
    // Quotes, a newline, a backslash, accents and an emoji each have their own way of being
    // written in JSON, and the attachment name carries quotes as well. The list's writer must
    // escape them exactly as Qt does.
    QCOMPARE(create(f, a, {field("type", "expense"), field("amount", "12.50"), field("description", "Taxi \"rápido\"\n\\ 😀"),
                           field("categoryId", QString::number(food)), field("clientUuid", "c-1"),
                           field("occurredAt", "2024-03-05T23:30:00.000Z"), {"photo", "tícket \"1\".png", kPng, "image/png"}})
                 .status,
             201);
    QCOMPARE(create(f, a, {field("type", "income"), field("amount", "1000000"), field("occurredAt", "2024-03-06T10:00:00.000Z"),
                           {"photo", "notes.txt", "plain", "text/plain"}})
                 .status,
             201);
    standin::ServerContext &ctx = *f.server().context();
    // Rows the endpoints would never write, but older data or other areas may hold.
    const QList<QVariantList> odd{
        {a.bookId, "income", 1, QVariant(), "Old name", "2024-03-07T24:00:00.000Z", QVariant(), "sale", 7, "Venta #7"},
        {a.bookId, "expense", qint64(90071992547409), "", QVariant(), "2024-03-08 10:00:00", a.userId, QVariant(), QVariant(), QVariant()},
        {a.bookId, "expense", 3, QString(QChar(0x01)) + QChar(0x7f), QVariant(), "not a time", a.userId, "debt", QVariant(), ""},
        {a.bookId, "income", qint64(10000000000), "\t", QVariant(), "2024-02-30T10:00:00.000Z", a.userId, QVariant(), 3, QVariant()},
        {a.bookId, "expense", 7, "x", QVariant(), "2024-03-09T10:00:00.5+05:00", a.userId, QVariant(), QVariant(), QVariant()},
    };
    // Each row gives the first ten columns in this order, and created_at is added as the eleventh.
    // Among the odd values are an hour of 24:00, 30 February, a text that is no time at all,
    // control characters, and an origin kind without an id as well as the reverse.
    for (const QVariantList &row : odd)
        ctx.db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, description, category, occurred_at, "
                      "created_by, origin_kind, origin_id, origin_label, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      row + QVariantList{ctx.nowText()});

    // Builds the answer the slow way: one entryJson() per row in the list's own order, and totals
    // added up in whole cents. The type is bound twice, once to switch the filter off when it is
    // empty and once to match.
    const auto expected = [&](const QString &type) {
        QJsonArray items;
        qint64 income = 0, expense = 0;
        for (const standin::DbRow &r : ctx.db().query("SELECT id, type, amount_cents FROM transactions WHERE issue_to_track_id = ? "
                                             "AND (? = '' OR type = ?) ORDER BY occurred_at DESC, id DESC",
                                             {a.bookId, type, type})) {
            items.append(standin::ledger::entryJson(ctx.db(), a.bookId, r.integer("id")));
            (r.text("type") == QLatin1String("income") ? income : expense) += r.integer("amount_cents");
        }
        // The comparison is on bytes, so key order and number format count too. QJsonObject keeps
        // its keys sorted, which gives balance, count, expense, income, items.
        return standin::jsonBytes(QJsonObject{{QStringLiteral("items"), items},
                                              {QStringLiteral("count"), items.size()},
                                              {QStringLiteral("income"), standin::centsJson(income)},
                                              {QStringLiteral("expense"), standin::centsJson(expense)},
                                              {QStringLiteral("balance"), standin::centsJson(income - expense)}});
    };
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body, expected({}));
    // A user without a name is shown by e-mail.
    ctx.db().exec("UPDATE users SET first_name = ' ', last_name = NULL WHERE id = ?", {a.userId});
    // Each row is either income or expense, so these two lists together go over all seven rows
    // again, now with the user's name blank.
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions?type=income"), {}, a.token, a.bookId).body,
             expected(QStringLiteral("income")));
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions?type=expense"), {}, a.token, a.bookId).body,
             expected(QStringLiteral("expense")));
}

// The list comes newest first, narrowed by type and by days of the book's zone, with its totals; the summary covers the book.
void ServerLedgerTest::filtersTotalsAndSummary() {
    ServerFixture f;
    const auto a = f.signUp();
    // 2024-03-01 04:30 UTC is still 29 February in Lima.
    create(f, a, {field("type", "income"), field("amount", "100"), field("occurredAt", "2024-03-01T04:30:00.000Z")});
    // The three entries are made so that type and day filters give different results: 100 in on 29
    // February, 30.25 out on 1 March and 50 in on 3 March, all counted in Lima days.
    create(f, a, {field("type", "expense"), field("amount", "30.25"), field("occurredAt", "2024-03-01T15:00:00.000Z")});
    create(f, a, {field("type", "income"), field("amount", "50"), field("occurredAt", "2024-03-03T15:00:00.000Z")});

    const auto all = f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId);
    const QList<Transaction> items = readItems<Transaction>(all.body);
    QCOMPARE(items.size(), 3);
    QVERIFY(items[0].occurredAt > items[1].occurredAt && items[1].occurredAt > items[2].occurredAt);
    // 100 + 50 - 30.25 = 119.75.
    QCOMPARE(all.json.value(QStringLiteral("balance")).toDouble(), 119.75);

    const auto incomes = f.call("GET", QStringLiteral("/api/transactions?type=income"), {}, a.token, a.bookId);
    QCOMPARE(readItems<Transaction>(incomes.body).size(), 2);
    // The totals beside a list cover only the entries it shows: 100 + 50 of income, and no expense
    // even though the book has one.
    QCOMPARE(incomes.json.value(QStringLiteral("income")).toDouble(), 150.0);
    QCOMPARE(incomes.json.value(QStringLiteral("expense")).toDouble(), 0.0);

    // Both ends of the range are included, so a single day can be asked for. The income at 04:30
    // UTC on 1 March is 23:30 on 29 February in Lima and stays out, which leaves the 30.25
    // expense.
    const auto march1 = f.call("GET", QStringLiteral("/api/transactions?from=2024-03-01&to=2024-03-01"), {}, a.token, a.bookId);
    QCOMPARE(readItems<Transaction>(march1.body).size(), 1);
    QCOMPARE(march1.json.value(QStringLiteral("expense")).toDouble(), 30.25);
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions?from=2024-03-02"), {}, a.token, a.bookId).json.value("count").toInt(), 1);
    // A filter that can't be understood is refused. Ignoring it would show the whole book as if it
    // were the filtered list.
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions?type=gift"), {}, a.token, a.bookId).status, 400);
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions?from=1/3/2024"), {}, a.token, a.bookId).status, 400);

    // Takes no filter, so it gives the totals of the whole book again: 150 in, 30.25 out, 119.75
    // left.
    const Summary s = read<Summary>(f.call("GET", QStringLiteral("/api/transactions/summary"), {}, a.token, a.bookId).body);
    QCOMPARE(s.income, 150.0_money);
    QCOMPARE(s.expense, 30.25_money);
    QCOMPARE(s.balance, 119.75_money);
    QCOMPARE(s.owedToUs, 0.0_money);

    // Another book's entries stay out.
    const qint64 other = f.createBook(a.token, QStringLiteral("Otra"));
    QCOMPARE(read<Summary>(f.call("GET", QStringLiteral("/api/transactions/summary"), {}, a.token, other).body).income,
             0.0_money);
}

// No amount past 10^12 is taken; a book of the largest ones adds up right in
// the list, the summary and the report; and rows past that (kept from before
// the cap) make the totals answer a clear error, never a wrapped, negative sum.
void ServerLedgerTest::amountsAreCappedAndTotalsNeverWrap() {
    ServerFixture f;
    const auto a = f.signUp();
    // The first is one cent over the limit, so the limit itself is checked to the cent; the 93
    // posts below show that exactly 1000000000000.00 is still accepted.
    for (const char *over : {"1000000000000.01", "999999999999999.99"}) {
        const auto refused = create(f, a, {field("type", "income"), field("amount", QString::fromLatin1(over))});
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json.value(QStringLiteral("error")).toString(), QStringLiteral("invalid_field"));
        QCOMPARE(refused.json.value(QStringLiteral("detail")).toString(), QStringLiteral("amount"));
    }
    // 90 incomes and 3 expenses of 10^12 each: 90e12 in, 3e12 out, 87e12 left. In cents the income
    // is 9.0e15, just below 2^53 (about 9.007e15), so comparing it as a double is still exact.
    for (int i = 0; i < 93; ++i)
        QCOMPARE(create(f, a, {field("type", i < 90 ? "income" : "expense"), field("amount", "1000000000000.00")}).status, 201);

    const auto list = f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId);
    QCOMPARE(list.status, 200);
    QCOMPARE(list.json.value(QStringLiteral("income")).toDouble(), 90e12);
    QCOMPARE(list.json.value(QStringLiteral("balance")).toDouble(), 87e12);
    const Summary s = read<Summary>(f.call("GET", QStringLiteral("/api/transactions/summary"), {}, a.token, a.bookId).body);
    QCOMPARE(s.income, 90e12);
    QCOMPARE(s.expense, 3e12);
    const auto report = f.call("GET", QStringLiteral("/api/transactions/report"), {}, a.token, a.bookId);
    QCOMPARE(report.status, 200);
    // Without pdftotext only the report's status is checked, since its text can't be read back.
    if (const QString reader = QStandardPaths::findExecutable(QStringLiteral("pdftotext")); !reader.isEmpty()) {
        QProcess p;
        // The two dashes make pdftotext read the PDF from standard input and write the text to
        // standard output.
        p.start(reader, {QStringLiteral("-"), QStringLiteral("-")});
        p.write(report.body);
        // Closing the channel tells pdftotext that the PDF is complete. Without it, the program
        // would keep waiting for more and waitForFinished() would run out its 30 seconds.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Totals and amounts in full, none cut short.
        for (const char *shown : {"S/90,000,000,000,000.00", "S/87,000,000,000,000.00", "+S/1,000,000,000,000.00"})
            QVERIFY2(text.contains(QString::fromLatin1(shown)), shown);
        // An ellipsis in the text would mean that some cell was shortened to fit.
        QVERIFY(!text.contains(QStringLiteral("…")));
    }

    const qint64 old = f.createBook(a.token, QStringLiteral("Antigua"));
    // The API refuses amounts of this size, so the rows go straight into the table.
    standin::ServerContext &ctx = *f.server().context();
    // Each row is nearly 10^17 cents. 93 of them make about 9.3e18, more than a signed 64-bit
    // integer holds (about 9.22e18), while 92 would still fit.
    for (int i = 0; i < 93; ++i)
        ctx.db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, occurred_at, created_at) "
                      "VALUES (?, 'income', 99999999999999999, ?, ?)",
                      {old, ctx.nowText(), ctx.nowText()});
    // The three endpoints that add up a book have to answer alike, with a code for the app and a
    // message for the person.
    for (const char *path : {"/api/transactions", "/api/transactions/summary", "/api/transactions/report"}) {
        const auto answer = f.call("GET", QString::fromLatin1(path), {}, a.token, old);
        QCOMPARE(answer.status, 422);
        QCOMPARE(answer.json.value(QStringLiteral("error")).toString(), QStringLiteral("total_too_large"));
        QVERIFY(!answer.json.value(QStringLiteral("message")).toString().isEmpty());
    }

    // Totals past 2^53 cents keep their last cent: they are written from
    // integer cents, where a double would have made 92000000000000.02 of them.
    const qint64 exact = f.createBook(a.token, QStringLiteral("Exacta"));
    // 92 rows of 10^14 cents and a last one of a single cent make 9200000000000001 cents. Above
    // 2^53 doubles are 2 apart, so an odd number of cents this large has no double of its own.
    for (int i = 0; i <= 92; ++i)
        ctx.db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, occurred_at, created_at) "
                      "VALUES (?, 'income', ?, ?, ?)",
                      {exact, i < 92 ? qint64(100'000'000'000'000) : qint64(1), ctx.nowText(), ctx.nowText()});
    for (const char *path : {"/api/transactions", "/api/transactions/summary"}) {
        // Checked as text, because parsing the number into a double would lose the very cent this
        // is about.
        const QByteArray body = f.call("GET", QString::fromLatin1(path), {}, a.token, exact).body;
        QVERIFY2(body.contains("\"income\":92000000000000.01") && body.contains("\"balance\":92000000000000.01"),
                 body.left(300).constData());
    }
}

// The list is kept until anything is written: each write shows in the next
// list, and each filter has its own answer.
void ServerLedgerTest::keptListFollowsEveryWrite() {
    ServerFixture f;
    const auto a = f.signUp();
    const auto list = [&](const char *query = "") {
        return readItems<Transaction>(
            f.call("GET", QStringLiteral("/api/transactions%1").arg(QLatin1String(query)), {}, a.token, a.bookId).body);
    };
    // Asked for while the book is still empty, so that an empty list is already kept when the
    // first entry is posted. Without this call the next one would have nothing stale to show.
    QCOMPARE(list().size(), 0);
    const Transaction t = read<Transaction>(create(f, a, {field("type", "income"), field("amount", "10.00")}).body);
    const QString path = QStringLiteral("/api/transactions/%1").arg(t.id);
    QCOMPARE(list(), QList<Transaction>{t});
    // This also makes the server keep an empty answer for the expense filter, which the edit below
    // has to make outdated.
    QCOMPARE(list("?type=expense").size(), 0);
    // Changing the type moves the entry from one filter to the other, so a single write must
    // refresh the full list and both filtered ones.
    const auto edited = f.upload(path, {field("type", "expense"), field("description", "Menú")}, a.token, a.bookId);
    QCOMPARE(edited.status, 200);
    QCOMPARE(list(), QList<Transaction>{read<Transaction>(edited.body)});
    QCOMPARE(list("?type=expense").size(), 1);
    QCOMPARE(list("?type=income").size(), 0);
    QCOMPARE(f.call("DELETE", path, {}, a.token, a.bookId).status, 204);
    // The full list and the expense list were both kept with the entry in them, and the delete has
    // to reach both.
    QCOMPARE(list().size(), 0);
    QCOMPARE(list("?type=expense").size(), 0);
}

// Members record, read and delete; only admins edit, and an edit never touches the amount.
void ServerLedgerTest::memberIsRefusedAnEditAdminEdits() {
    ServerFixture f;
    const auto admin = f.signUp();
    const auto member = f.signUp();
    // The last argument makes this a plain member, not an admin.
    f.addMember(admin.bookId, member.userId, false);
    const qint64 food = addCategory(f, admin, QStringLiteral("Comida"));

    // create() always posts to the account's own book. Here the member posts to the admin's book,
    // so the token and the book come from different accounts.
    const auto made = f.upload(QStringLiteral("/api/transactions"),
                               {field("type", "expense"), field("amount", "8.00"), field("description", "Menú"),
                                field("categoryId", QString::number(food)), {"photo", "r.png", kPng, "image/png"}},
                               member.token, admin.bookId);
    QCOMPARE(made.status, 201);
    const Transaction t = read<Transaction>(made.body);
    const QString path = QStringLiteral("/api/transactions/%1").arg(t.id);
    // Touches each thing an edit may change. A category id of "0" clears the category, and
    // removePhoto drops the attachment.
    const QList<Part> edit{field("type", "income"), field("description", "Menú del día"), field("categoryId", "0"),
                           field("occurredAt", "2024-02-02T10:00:00.000Z"), field("removePhoto", "true")};

    const auto refused = f.upload(path, edit, member.token, admin.bookId);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.json.value(QStringLiteral("code")).toString(), QStringLiteral("admin_only"));
    // Compares the whole record, so a refused edit that had already changed even one field would
    // show.
    QCOMPARE(read<Transaction>(f.call("GET", path, {}, member.token, admin.bookId).body), t);

    const auto edited = f.upload(path, edit, admin.token, admin.bookId);
    QCOMPARE(edited.status, 200);
    const Transaction e = read<Transaction>(edited.body);
    QCOMPARE(e.type, TxnType::Income);
    QCOMPARE(e.amount, 8.0_money);
    QCOMPARE(e.description, std::optional<QString>(QStringLiteral("Menú del día")));
    QVERIFY(!e.categoryId && !e.category && !e.photoUrl);
    QCOMPARE(e.occurredAt.toUTC(), QDateTime(QDate(2024, 2, 2), QTime(10, 0), Qt::UTC));
    // Removing the photo deletes the stored file too, not just the entry's link to it.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files"), 0);
    // An amount in an edit is refused even for an admin. Dropping it silently would let the app
    // believe that the amount had changed.
    QCOMPARE(f.upload(path, {field("amount", "9.00")}, admin.token, admin.bookId).status, 400);

    // The member may delete what the member could not edit.
    QCOMPARE(f.call("DELETE", path, {}, member.token, admin.bookId).status, 204);
    QCOMPARE(f.call("GET", path, {}, admin.token, admin.bookId).status, 404);
}

// Categories carry their totals; members add, admins rename and delete, and entries outlive their category.
void ServerLedgerTest::categoriesWithTotalsRenameDelete() {
    ServerFixture f;
    const auto admin = f.signUp();
    const auto member = f.signUp();
    f.addMember(admin.bookId, member.userId, false);

    // A member who is no admin may add a category. The blanks around the name are trimmed before
    // it is kept.
    const auto made = f.call("POST", QStringLiteral("/api/categories"), QJsonObject{{QStringLiteral("name"), QStringLiteral(" Ventas ")}},
                             member.token, admin.bookId);
    QCOMPARE(made.status, 201);
    const Category c = read<Category>(made.body);
    QCOMPARE(c.name, QStringLiteral("Ventas"));
    // Names are compared without regard to case, so "ventas" clashes with "Ventas" (409). The name
    // of blanks below has nothing left after trimming and is bad input (400).
    QCOMPARE(f.call("POST", QStringLiteral("/api/categories"), QJsonObject{{QStringLiteral("name"), QStringLiteral("ventas")}},
                    admin.token, admin.bookId)
                 .status,
             409);
    QCOMPARE(f.call("POST", QStringLiteral("/api/categories"), QJsonObject{{QStringLiteral("name"), QStringLiteral("  ")}},
                    admin.token, admin.bookId)
                 .status,
             400);

    const QString id = QString::number(c.id);
    // 40.10 in and 50 out give the category a balance of -9.90. The 99 without a category counts
    // in the book's totals but in no category's.
    create(f, admin, {field("type", "income"), field("amount", "40.10"), field("categoryId", id)});
    create(f, admin, {field("type", "expense"), field("amount", "50"), field("categoryId", id)});
    create(f, admin, {field("type", "income"), field("amount", "99")});
    const QList<Category> list = readItems<Category>(f.call("GET", QStringLiteral("/api/categories"), {}, member.token, admin.bookId).body);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].income, 40.1_money);
    QCOMPARE(list[0].expense, 50.0_money);
    QCOMPARE(list[0].balance, -9.9_money);

    const QString path = QStringLiteral("/api/categories/%1").arg(c.id);
    const QJsonObject rename{{QStringLiteral("name"), QStringLiteral("Ventas del día")}};
    QCOMPARE(f.call("PATCH", path, rename, member.token, admin.bookId).status, 403);
    QCOMPARE(f.call("DELETE", path, {}, member.token, admin.bookId).status, 403);
    // The answer to a rename carries the totals along with the new name, so the app can show it
    // without asking for the list again.
    const auto renamed = f.call("PATCH", path, rename, admin.token, admin.bookId);
    QCOMPARE(renamed.status, 200);
    QCOMPARE(read<Category>(renamed.body).name, QStringLiteral("Ventas del día"));
    QCOMPARE(read<Category>(renamed.body).income, 40.1_money);
    QCOMPARE(f.call("PATCH", path, rename, admin.token, admin.bookId).status, 200);  // its own name again

    QCOMPARE(f.call("DELETE", path, {}, admin.token, admin.bookId).status, 204);
    // Deleting a category leaves its entries in the book and only clears their category. All three
    // are still there, including the one that never had any.
    const QList<Transaction> entries =
        readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, admin.token, admin.bookId).body);
    QCOMPARE(entries.size(), 3);
    for (const Transaction &t : entries)
        QVERIFY(!t.categoryId && !t.category);
}

// An amount of 0 and an empty currency or category mean that the sentence doesn't say it. A
// category expected here must be one of those that sentenceReader() puts in the book.
void ServerLedgerTest::sentenceReader_data() {
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("daysBack");  // -1: no day said
    QTest::addColumn<QString>("description");

    QTest::newRow("es, soles, yesterday") << "Gasté 25 soles en almuerzo ayer" << "expense" << 25.0 << "PEN" << "Comida" << 1 << "Almuerzo";
    // Two numbers are said, 3 cakes and a price of 45.50. The amount is the one after "por", and
    // the 3 stays in the description.
    QTest::newRow("es, sale, price after por") << "Vendí 3 tortas por 45.50 soles hoy" << "income" << 45.5 << "PEN" << "Ventas" << 0
                                               << "3 tortas";
    // The currency stays empty when none is named. It is not filled in from the book or from the
    // language.
    QTest::newRow("es, no currency") << "Me pagaron 1500 de sueldo" << "income" << 1500.0 << "" << "Sueldo" << -1 << "Sueldo";
    // The amount is spelled out as one word, and "anteayer" is two days back.
    QTest::newRow("es, number in words") << "Pagué veinticinco soles de taxi anteayer" << "expense" << 25.0 << "PEN" << "Transporte"
                                         << 2 << "Taxi";
    // The comma has two digits after it, so it is a decimal mark: 350,80 is 350.80.
    QTest::newRow("es, S/ with decimal comma") << "Compré mercadería por S/ 350,80" << "expense" << 350.8 << "PEN" << "Mercadería"
                                               << -1 << "Mercadería";
    // "lunch" is filed under the book's Spanish "Comida", so categories are matched by meaning
    // across the two languages and not by spelling.
    QTest::newRow("en, dollar sign") << "I spent $12.50 on lunch yesterday" << "expense" << 12.5 << "USD" << "Comida" << 1 << "Lunch";
    // With both marks present, the comma groups thousands and the point is decimal: 2300.75. No
    // category of the book fits a website, so it stays empty.
    QTest::newRow("en, grouped thousands") << "Got paid 2,300.75 dollars for the website" << "income" << 2300.75 << "USD" << ""
                                           << -1 << "Website";
    // A point followed by three digits groups thousands, so 1.200 is 1200 and not 1.2. The commas
    // around the amount only separate the parts of the sentence.
    QTest::newRow("en, days ago, dotted thousands") << "Paid the rent, 1.200 soles, 3 days ago" << "expense" << 1200.0 << "PEN"
                                                    << "Rent" << 3 << "Rent";
    QTest::newRow("en, twenty euros") << "Bought twenty euros of fuel" << "expense" << 20.0 << "EUR" << "Transporte" << -1 << "Fuel";
    // Ten times "hundred", multiplied out, would be 100^10 = 10^20, far past what an amount can
    // hold. The expected draft has no amount, not a wrapped number, and keeps the words as its
    // description.
    const QString hundreds = QStringLiteral("hundred ").repeated(10) + QStringLiteral("dollars");
    QTest::newRow("words past the largest amount") << QStringLiteral("Spent ") + hundreds << "expense" << 0.0 << "USD" << "" << -1
                                                   << QStringLiteral("H") + hundreds.mid(1);
    // The app's own examples, in both languages, draft the side they say.
    QTest::newRow("en, the example's income") << "80 came in from the vegetables" << "income" << 80.0 << "" << "" << -1
                                              << "Vegetables";
    QTest::newRow("en, the example's expense") << "add 50 of expense for the gas" << "expense" << 50.0 << "" << "Transporte" << -1
                                               << "Gas";
    // "venta" makes this a sale even though the verb only says that money came in, so it is filed
    // under "Ventas", while its English counterpart above gets no category.
    QTest::newRow("es, the example's income") << "entraron 80 de la venta de verduras" << "income" << 80.0 << "" << "Ventas" << -1
                                              << "Venta de verduras";
    QTest::newRow("es, the example's expense") << "añade 50 soles de gasto por el gas" << "expense" << 50.0 << "PEN"
                                               << "Transporte" << -1 << "Gas";
    // With nothing recognised, the draft is an expense of 0 and the whole sentence becomes its
    // description, so nothing the user said is lost.
    QTest::newRow("nothing to read") << "Nada que ver aquí" << "expense" << 0.0 << "" << "" << -1 << "Nada que ver aquí";
}

// The rule-based reader finds amount, side, currency, category, day and description in Spanish and English, and invents nothing.
void ServerLedgerTest::sentenceReader() {
    QFETCH(QString, said);
    QFETCH(QString, kind);
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(QString, category);
    QFETCH(int, daysBack);
    QFETCH(QString, description);

    // Runs for the first row only. Later rows reuse the server, its account and these six
    // categories, and reading a sentence only makes a draft, so the rows don't affect each other.
    if (!m_sentences) {
        m_sentences = std::make_unique<ServerFixture>();
        m_reader = m_sentences->signUp();
        for (const char *name : {"Comida", "Transporte", "Ventas", "Sueldo", "Rent", "Mercadería"})
            addCategory(*m_sentences, m_reader, QString::fromUtf8(name));
    }
    ServerFixture &f = *m_sentences;
    const auto &a = m_reader;
    const auto answer = f.call("POST", QStringLiteral("/api/ai/movement"), QJsonObject{{QStringLiteral("said"), said}},
                               a.token, a.bookId, {}, kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const MovementDraft d = read<MovementDraft>(answer.body);
    QCOMPARE(d.kind, kind);
    QCOMPARE(d.amount, amount);
    QCOMPARE(d.currency, currency);
    QCOMPARE(d.category, category);
    // Read from the raw JSON, where no day said has to come out as empty text. For a daysBack of 2
    // the expected value is the date two days before today in Lima.
    QCOMPARE(answer.json.value(QStringLiteral("paidOn")).toString(),
             daysBack < 0 ? QString() : limaToday().addDays(-daysBack).toString(Qt::ISODate));
    QCOMPARE(d.description, description);
    // Says that the draft came from a file. Here there was only a sentence; receiptIsReadByOcr()
    // expects the opposite.
    QVERIFY(!d.read);
}

// The café's categories have English names and the shop's have Spanish ones. Sentences in either
// language must land on the book's own names, so "entraron 80 de ventas" is filed under "Sales" in
// the café.
void ServerLedgerTest::sentencesOnTheDemoBooks_data() {
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("category");

    const QString cafe = QStringLiteral("Sunny Side Café");
    const QString shop = QStringLiteral("Bodega Santa Rosa");
    QTest::newRow("us, sold") << cafe << "sold vegetables for 80"
                              << "income"
                              << "Sales";
    QTest::newRow("us, es, sales") << cafe << "entraron 80 de ventas"
                                   << "income"
                                   << "Sales";
    QTest::newRow("us, es, the example's income") << cafe << "entraron 80 de la venta de verduras"
                                                  << "income"
                                                  << "Sales";
    QTest::newRow("us, en, sales named") << cafe << "80 came in from the vegetable sales"
                                         << "income"
                                         << "Sales";
    QTest::newRow("us, expense") << cafe << "paid 99.99 for the internet"
                                 << "expense"
                                 << "Utilities";
    QTest::newRow("pe, the example's income") << shop << "entraron 80 de la venta de verduras"
                                              << "income"
                                              << "Ventas";
    QTest::newRow("pe, sold") << shop << "vendí 3 tortas por 45.50 soles"
                              << "income"
                              << "Ventas";
    QTest::newRow("pe, expense") << shop << "pagué 180 del recibo de luz"
                                 << "expense"
                                 << "Servicios";
}

// On books whose sales brought their own categories (the takings and their
// cost), an income is filed under the sales, never under their cost.
void ServerLedgerTest::sentencesOnTheDemoBooks() {
    QFETCH(QString, book);
    QFETCH(QString, said);
    QFETCH(QString, kind);
    QFETCH(QString, category);

    // Made by the first row only and then shared, as in sentenceReader().
    if (!m_demo) {
        m_demo = std::make_unique<ServerFixture>(ServerFixture::demoOptions());
        m_demoToken = m_demo->signInDemo();
    }
    // Stands outside the block above so that each row checks it. If the sign-in failed, m_demo is
    // already set and later rows would otherwise go on with an empty token.
    QVERIFY(!m_demoToken.isEmpty());
    const qint64 bookId = m_demo->bookNamed(book);
    const auto answer = m_demo->call("POST", QStringLiteral("/api/ai/movement"),
                                     QJsonObject{{QStringLiteral("said"), said}}, m_demoToken, bookId, {},
                                     kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const MovementDraft d = read<MovementDraft>(answer.body);
    QCOMPARE(d.kind, kind);
    // Only asks that some amount was found. The exact figures are the business of the
    // sentenceReader() rows.
    QVERIFY(!d.amount.isZero());
    QCOMPARE(d.category, category);
}

// Both rows send the same receipt text, once drawn as a picture and once as text in a PDF, so the
// two ways of reading have to end in the same draft.
void ServerLedgerTest::receiptIsReadByOcr_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("picture") << "png";
    QTest::newRow("pdf with text") << "pdf";
}

// A receipt picture goes through real OCR (a PDF through pdftotext) and the rules find the total, date and merchant.
void ServerLedgerTest::receiptIsReadByOcr() {
    QFETCH(QString, format);
    if (!standin::textReaderReady())
        QSKIP("tesseract with Spanish and English, or pdftotext, is not installed");
    ServerFixture f;
    const auto a = f.signUp();
    // Three days back, so that a draft that simply took today's date would fail.
    const QDate day = limaToday().addDays(-3);
    // The receipt has several amounts, and only one is right: 22.50 + 16.40 = 38.90, plus 7.00 of
    // tax is 45.90. "SUBTOTAL" contains the word "TOTAL", and the long RUC number must not be
    // taken for an amount.
    const QStringList lines{QStringLiteral("BODEGA SANTA ROSA"),
                            QStringLiteral("RUC 20601234567"),
                            QStringLiteral("BOLETA DE VENTA ELECTRONICA"),
                            QStringLiteral("FECHA: ") + day.toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("ARROZ 5KG          22.50"),
                            QStringLiteral("ACEITE 1L          16.40"),
                            QStringLiteral("SUBTOTAL           38.90"),
                            QStringLiteral("IGV                 7.00"),
                            QStringLiteral("TOTAL S/           45.90")};
    const Part file = format == QLatin1String("png") ? Part{"photo", "boleta.png", pngOf(receiptImage(lines)), "image/png"}
                                                     : Part{"photo", "boleta.pdf", pdfOf(lines), "application/pdf"};
    // The sentence is empty, so everything in the draft has to come from the file.
    const auto answer = f.upload(QStringLiteral("/api/ai/movement"), {field("said", ""), file}, a.token, a.bookId,
                                 kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const MovementDraft d = read<MovementDraft>(answer.body);
    QCOMPARE(d.amount, 45.9_money);
    QCOMPARE(d.currency, QStringLiteral("PEN"));
    QCOMPARE(d.kind, QStringLiteral("expense"));
    QCOMPARE(d.description, QStringLiteral("BODEGA SANTA ROSA"));
    // The receipt prints the day as dd/MM/yyyy, and the answer gives it in ISO form: 05/03/2024
    // would come back as 2024-03-05.
    QCOMPARE(answer.json.value(QStringLiteral("paidOn")).toString(), day.toString(Qt::ISODate));
    QVERIFY(d.read);
    // The picture was only read, never kept.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files"), 0);
}

// A picture without a receipt on it gives an empty draft that says what is missing; other files are refused.
void ServerLedgerTest::assistantSaysWhenNothingIsFound() {
    if (!standin::textReaderReady())
        QSKIP("tesseract with Spanish and English, or pdftotext, is not installed");
    ServerFixture f;
    const auto a = f.signUp();
    // A valid picture with no text on it, so the reading itself works and simply finds nothing.
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto answer = f.upload(QStringLiteral("/api/ai/movement"),
                                 {field("said", ""), {"photo", "x.png", pngOf(blank), "image/png"}}, a.token, a.bookId,
                                 kAssistantTimeout);
    // Finding nothing is still a good answer, with an empty draft and a note for the user. Error
    // codes are kept for requests that can't be handled at all.
    QCOMPARE(answer.status, 200);
    const MovementDraft d = read<MovementDraft>(answer.body);
    QCOMPARE(d.amount, 0.0_money);
    QVERIFY(d.description.isEmpty() && d.currency.isEmpty() && !d.paidOn);
    QVERIFY(!answer.json.value(QStringLiteral("notes")).toString().isEmpty());

    // The text file holds a total that the rules could read, so the refusal has to come from the
    // kind of file and not from its content.
    QCOMPARE(f.upload(QStringLiteral("/api/ai/movement"),
                      {field("said", ""), {"photo", "a.txt", "total 45.90", "text/plain"}}, a.token, a.bookId,
                      kAssistantTimeout)
                 .status,
             415);
    // Blanks only and no file leave nothing to read, which is bad input and not an empty draft.
    QCOMPARE(f.call("POST", QStringLiteral("/api/ai/movement"),
                    QJsonObject{{QStringLiteral("said"), QStringLiteral(" ")}}, a.token, a.bookId, {}, kAssistantTimeout)
                 .status,
             400);
    QCOMPARE(f.call("GET", QStringLiteral("/api/ai/status"), {}, a.token).json.value(QStringLiteral("enabled")), QJsonValue(true));
}

// Proposals follow the trade, leave out categories the book already has, and are for admins.
void ServerLedgerTest::categoryProposalsSkipWhatTheBookHas() {
    ServerFixture f;
    const auto admin = f.signUp();
    const auto member = f.signUp();
    f.addMember(admin.bookId, member.userId, false);
    // Put in the book first, so that the loop over the proposals can show that it is left out.
    addCategory(f, admin, QStringLiteral("Delivery"));
    const QJsonObject ask{{QStringLiteral("count"), 12}, {QStringLiteral("businessType"), QStringLiteral("Pollería y chifa")}};

    const auto answer = f.call("POST", QStringLiteral("/api/ai/categories"), ask, admin.token, admin.bookId, {},
                               kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const QList<CategoryDraft> drafts = readItems<CategoryDraft>(answer.body);
    // The full twelve still come: a name the book already has is replaced by another proposal and
    // does not shorten the list.
    QCOMPARE(drafts.size(), 12);
    // The first name is fixed for this trade, so the proposals must come in the same order each
    // time.
    QCOMPARE(drafts[0].name, QStringLiteral("Ventas en salón"));
    QVERIFY(!drafts[0].purpose.isEmpty());
    for (const CategoryDraft &d : drafts)
        QVERIFY(d.name != QLatin1String("Delivery"));
    QCOMPARE(
        f.call("POST", QStringLiteral("/api/ai/categories"), ask, member.token, admin.bookId, {}, kAssistantTimeout).status,
        403);
}

// A book that got an automatic category twice, once per language, keeps the
// first at the next start, with the other's entries; its other categories,
// and a pair the user makes once the first has its key, are left alone.
void ServerLedgerTest::automaticCategoryPairsAreMerged() {
    ServerFixture f;
    const auto a = f.signUp();
    // The order of these calls matters, as the first of a pair is the one kept: "Events" before
    // "Eventos", and "Costo de ventas" before "cost of sales". The lower case of the last one
    // shows that case makes no difference. "Comida" has no partner and must stay as it is.
    const qint64 events = addCategory(f, a, QStringLiteral("Events"));
    const qint64 food = addCategory(f, a, QStringLiteral("Comida"));
    const qint64 cost = addCategory(f, a, QStringLiteral("Costo de ventas"));
    const qint64 eventos = addCategory(f, a, QStringLiteral("Eventos"));
    const qint64 costs = addCategory(f, a, QStringLiteral("cost of sales"));
    // Each category gets one entry of 3.00, so afterwards a merged pair shows 6.00 and a single
    // category 3.00.
    for (const qint64 category : {events, food, cost, eventos, costs})
        QCOMPARE(create(f, a,
                        {field("type", "income"), field("amount", "3.00"), field("categoryId", QString::number(category))})
                     .status,
                 201);
    // Keyed by name and holding the id and the income, so one comparison shows which category of a
    // pair survived and whether it took over the other's entries.
    const auto categoriesByName = [&] {
        QMap<QString, std::pair<qint64, double>> out;
        for (const QJsonValue &c :
             f.call("GET", QStringLiteral("/api/categories"), {}, a.token, a.bookId).json.value("items").toArray())
            out.insert(c.toObject().value("name").toString(),
                       {c.toObject().value("id").toInteger(), c.toObject().value("income").toDouble()});
        return out;
    };

    QVERIFY(f.restart() != 0);
    using Named = QMap<QString, std::pair<qint64, double>>;
    QCOMPARE(categoriesByName(),
             (Named{{"Events", {events, 6.0}}, {"Comida", {food, 3.0}}, {"Costo de ventas", {cost, 6.0}}}));
    // The merge moves entries and deletes none, so all five are still in the book.
    QCOMPARE(
        readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body).size(), 5);

    // Made after the first restart, when "Events" already has its key. The second start must leave
    // this category alone, and its id shows that it is the user's own.
    const qint64 again = addCategory(f, a, QStringLiteral("Eventos"));
    QVERIFY(f.restart() != 0);
    QCOMPARE(categoriesByName().value(QStringLiteral("Eventos")).first, again);
}

// Other areas feed the alerts through a registered source; empty counts are left out.
// Entries another record writes carry it as their origin and their category, and leave with that record only.
void ServerLedgerTest::linkedEntriesComeAndGoWithTheirRecord() {
    ServerFixture f;
    const auto a = f.signUp();
    standin::ServerContext &ctx = *f.server().context();
    const QString at = QStringLiteral("2024-05-02T15:00:00.000Z");
    // Calls the ledger's function directly, as another area of the server would, and not through
    // the API.
    auto write = [&](const char *type, qint64 cents, qint64 originId, const char *category) {
        standin::ledger::LinkedEntry e;
        e.type = QString::fromLatin1(type);
        e.cents = cents;
        e.description = QStringLiteral("Nota de venta 000001");
        e.category = QString::fromLatin1(category);
        e.occurredAt = at;
        e.createdBy = a.userId;
        // The kind and the id name the record that owns the entry, and removeLinkedEntries() finds
        // it again by both. The label is only for display.
        return standin::ledger::writeLinkedEntry(ctx.db(), a.bookId, {QStringLiteral("sale"), originId, QStringLiteral("Nota de venta 000001")}, e,
                                        ctx.nowText());
    };
    // Sale 7 writes two entries, its takings and its cost, and sale 8 writes one. The category of
    // the last, "ventas", differs from the first only by case, so the three entries need two
    // categories.
    const qint64 income = write("income", 1350, 7, "Ventas");
    write("expense", 675, 7, "Costo de ventas");
    write("income", 100, 8, "ventas");

    const QList<Transaction> list = readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body);
    QCOMPARE(list.size(), 3);
    const Transaction t = read<Transaction>(f.call("GET", QStringLiteral("/api/transactions/%1").arg(income), {}, a.token, a.bookId).body);
    QCOMPARE(t.amount, 13.5_money);
    QCOMPARE(t.origin->kind, QStringLiteral("sale"));
    QCOMPARE(t.origin->id, std::optional<qint64>(7));
    QCOMPARE(t.origin->label, std::optional<QString>(QStringLiteral("Nota de venta 000001")));
    QCOMPARE(t.category, std::optional<QString>(QStringLiteral("Ventas")));
    QCOMPARE(t.occurredAt.toUTC(), QDateTime(QDate(2024, 5, 2), QTime(15, 0), Qt::UTC));
    QCOMPARE(t.registeredBy, std::optional<QString>(QStringLiteral("Test User")));
    // One category per name, whatever its case.
    QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM categories WHERE issue_to_track_id = ?", {a.bookId}), 2);

    // Removes both entries of sale 7 and returns how many went. In the next call the id 8 exists
    // but belongs to a sale, so asking for a quote with that id removes nothing.
    QCOMPARE(standin::ledger::removeLinkedEntries(ctx.db(), a.bookId, QStringLiteral("sale"), 7), 2);
    QCOMPARE(standin::ledger::removeLinkedEntries(ctx.db(), a.bookId, QStringLiteral("quote"), 8), 0);
    const QList<Transaction> left = readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, a.bookId).body);
    QCOMPARE(left.size(), 1);
    // What is left is the entry of sale 8, untouched by both calls.
    QCOMPARE(left.first().origin->id, std::optional<qint64>(8));
}

// Registers a source that reports two items for one book and none for another, and checks that
// only the first book gets an alert. setAlertSource() isn't given a server, so the source isn't
// tied to this fixture and has to be switched off again at the end.
void ServerLedgerTest::alertsComeFromRegisteredSources() {
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 quiet = f.createBook(a.token, QStringLiteral("Sin pendientes"));
    QCOMPARE(readItems<Alert>(f.call("GET", QStringLiteral("/api/alerts"), {}, a.token, a.bookId).body).size(), 0);
    const qint64 busy = a.bookId;
    // The names are returned for both books, so the quiet one gets no alert because its count is 0
    // and not because the list is empty.
    standin::ledger::setAlertSource(QStringLiteral("stock_out"), [busy](standin::Db &, qint64 bookId, bool) {
        return std::optional<standin::ledger::AlertCount>({bookId == busy ? 2 : 0, {QStringLiteral("Arroz"), QStringLiteral("Azúcar")}});
    });
    const QList<Alert> alerts = readItems<Alert>(f.call("GET", QStringLiteral("/api/alerts"), {}, a.token, a.bookId).body);
    const QList<Alert> none = readItems<Alert>(f.call("GET", QStringLiteral("/api/alerts"), {}, a.token, quiet).body);
    // Replaced before any check of the results. A failing QCOMPARE returns at once, and the source
    // would then stay registered for the tests that follow.
    standin::ledger::setAlertSource(QStringLiteral("stock_out"),
                                    [](standin::Db &, qint64, bool) { return std::optional<standin::ledger::AlertCount>(); });
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0].kind, QStringLiteral("stock_out"));
    QCOMPARE(alerts[0].count, 2);
    QCOMPARE(alerts[0].names, (QStringList{"Arroz", "Azúcar"}));
    QCOMPARE(none.size(), 0);
}

// The rate comes from the server's own table; an unknown currency gets no made-up rate.
void ServerLedgerTest::exchangeRateFromFixedTable() {
    ServerFixture f;
    const auto a = f.signUp();
    QCOMPARE(f.call("GET", QStringLiteral("/api/invoices/rate?from=USD&to=PEN"), {}, a.token).json.value("rate").toDouble(), 3.75);
    // Codes are accepted in lower case, and a currency against itself is 1.
    QCOMPARE(f.call("GET", QStringLiteral("/api/invoices/rate?from=pen&to=pen"), {}, a.token).json.value("rate").toDouble(), 1.0);
    // XYZ has the form of a currency code but isn't in the table, so it is not found (404). "US"
    // below is too short to be a code, so it is bad input (400).
    QCOMPARE(f.call("GET", QStringLiteral("/api/invoices/rate?from=USD&to=XYZ"), {}, a.token).status, 404);
    QCOMPARE(f.call("GET", QStringLiteral("/api/invoices/rate?from=US&to=PEN"), {}, a.token).status, 400);
}

// The report is a real PDF, fetched with headers or from the browser's address, with or without pictures.
void ServerLedgerTest::reportIsAPdf() {
    ServerFixture f;
    const auto a = f.signUp();
    // Each third entry is an income, starting with the first, which gives 24 incomes and 46
    // expenses. The days run from 1 to 28 March and then start over, padded to two digits so that
    // the dates stay valid.
    for (int i = 0; i < 70; ++i)  // enough lines for a second page
        create(f, a, {field("type", i % 3 ? "expense" : "income"), field("amount", QString::number(10 + i)),
                      field("description", QStringLiteral("Movimiento %1").arg(i)),
                      field("occurredAt", QStringLiteral("2024-03-%1T15:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')))});
    create(f, a, {field("type", "expense"), field("amount", "5"), field("occurredAt", "2024-03-10T15:00:00.000Z"),
                  {"photo", "r.png", pngOf(receiptImage({QStringLiteral("TOTAL 5.00")})), "image/png"}});

    // The filter keeps 47 lines, the 46 expenses above and the pictured one, still enough to need
    // a second page.
    const auto plain = f.call("GET", QStringLiteral("/api/transactions/report?issueToTrackId=%1&type=expense&from=2024-03-01&to=2024-03-31")
                                         .arg(a.bookId),
                              {}, a.token, a.bookId);
    QCOMPARE(plain.status, 200);
    QCOMPARE(plain.contentType, QByteArray("application/pdf"));
    QVERIFY(plain.body.startsWith("%PDF-"));
    // Counts page objects in the PDF's own text. The line break in the pattern keeps the "/Type
    // /Pages" node, which holds the page list, out of the count.
    QVERIFY(plain.body.count("/Type /Page\n") >= 2);

    // No token or book is passed as an argument, so the report has to accept both from the
    // address, as for a link opened in a browser.
    const auto pictures = f.call("GET", QStringLiteral("/api/transactions/report?issueToTrackId=%1&includeImages=1&access_token=%2")
                                            .arg(a.bookId)
                                            .arg(a.token));
    QCOMPARE(pictures.status, 200);
    QVERIFY(pictures.body.startsWith("%PDF-"));
    // The picture has to be embedded in the PDF as an image object, not just mentioned by name.
    QVERIFY(pictures.body.contains("/Subtype /Image"));
    // 2024-13-01 has the right form but no such month, so the date's value is checked and not just
    // its shape.
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions/report?from=2024-13-01"), {}, a.token, a.bookId).status, 400);
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions/report?issueToTrackId=%1").arg(a.bookId)).status, 401);
}

// The demo books' entries land in real categories, so the categories screen shows living totals.
void ServerLedgerTest::demoSeedHasCategoriesWithTotals() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    QVERIFY(!token.isEmpty());
    // The demo's household book, so its totals come from entries that the demo made and not from
    // this test.
    const qint64 book = f.bookNamed(QStringLiteral("Casa"));
    const QList<Category> categories = readItems<Category>(f.call("GET", QStringLiteral("/api/categories"), {}, token, book).body);
    QVERIFY(categories.size() >= 4);
    Cents spent;
    for (const Category &c : categories)
        spent += c.expense;
    const Summary s = read<Summary>(f.call("GET", QStringLiteral("/api/transactions/summary"), {}, token, book).body);
    // The sum over the categories equals the book's expense only if no expense lacks a category
    // and none is counted twice.
    QCOMPARE(spent, s.expense);
    for (const Transaction &t : readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, token, book).body))
        QVERIFY(t.categoryId.has_value());
}

// Makes the main function with its application object and runs the class. The .moc include below
// is needed because the Q_OBJECT class is declared in a .cpp file; without it the program would
// not link.
QTEST_MAIN(ServerLedgerTest)
#include "tst_server_ledger.moc"
