// The stand-in's audit trail and the platform reads, over HTTP: who may read
// them, the log's query rules, what each change writes, and the platform's
// totals and admin accounts.
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

using namespace standin;

namespace {

using Account = ServerFixture::Account;
using Answer = ServerFixture::Answer;

// Encodes to UTF-8 percent escapes, so characters that mean something in a URL reach the server as
// text: "a%b" becomes "a%25b" and "ñ" becomes "%C3%B1". The result is pure ASCII, so the Latin-1
// conversion loses nothing.
QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A reply with no "items" array gives an empty array, so a refused call and an answer with no rows
// look the same here. Check the status where that difference matters.
QJsonArray itemsOf(const Answer &a) { return a.json.value(QStringLiteral("items")).toArray(); }

// Keeps the order of the reply and adds one entry per row, so tests can compare both order and
// count. A row whose e-mail is null adds an empty string instead of being skipped.
QStringList emailsOf(const Answer &a) {
    QStringList out;
    for (const QJsonValue &v : itemsOf(a))
        out << v.toObject().value(QStringLiteral("userEmail")).toString();
    return out;
}

// A platform with a super administrator who also keeps a book of their own.
struct Platform {
    ServerFixture f;
    Account root;

    // The account has to exist before the flag can be set by its e-mail, so root is filled in the
    // body, once the fixture is up. The token dates from before the flag was set and still works
    // as a super administrator's afterwards. The sign-up also leaves a row of its own in the log.
    explicit Platform(StandInOptions options = ServerFixture::defaultOptions()) : f(std::move(options)) {
        root = f.signUp(QStringLiteral("Raíz"));
        f.server().setSuperAdmin(root.email, true);
    }
    // Sends root's token and no book. Reading the log through here is not free of effects: a call
    // for its first page adds an "audit_log.viewed" row, which matters to any test that counts
    // rows.
    Answer read(const QString &path) const { return f.call("GET", path, {}, root.token); }
    // The newest row of one action, read through the log itself.
    QJsonObject newest(const QString &action) const {
        // The log answers newest first, so limit=1 is enough to get the latest row. Having no
        // offset, this call is itself recorded as a viewing. An action with no rows gives an empty
        // object, which callers test with isEmpty().
        const QJsonArray items = itemsOf(read(QStringLiteral("/api/audit-logs?limit=1&action=") + encoded(action)));
        return items.isEmpty() ? QJsonObject() : items.first().toObject();
    }
    // The server's own database, for counting or planting rows without a request that would itself
    // be logged.
    Db &db() { return f.server().context()->db(); }
    // A row written straight into the table, for the filters' own cases.
    void put(const QString &action, const QString &createdAt, const QString &email = {}, const QString &book = {}) {
        db().insert("INSERT INTO audit_log (action, user_email, book_name, search_text, created_at) VALUES (?, ?, ?, ?, ?)",
                    {action, email.isEmpty() ? QVariant() : QVariant(email), book.isEmpty() ? QVariant() : QVariant(book),
                     (email + QLatin1Char('\n') + QLatin1Char('\n') + book).toLower(), createdAt});
    }
};

}  // namespace

// Qt Test runs a slot once for each row of its matching _data slot. Every test body builds its own
// Platform, so the counts and totals below start from root's sign-up alone. A shared Platform
// would break them.
class ServerAuditTest : public QObject {
    Q_OBJECT

private slots:
    void readsAnswerSuperAdministratorsOnly_data();
    void readsAnswerSuperAdministratorsOnly();
    void queryRules_data();
    void queryRules();
    void dayRangeIsWholeDaysOfTheServersZone_data();
    void dayRangeIsWholeDaysOfTheServersZone();
    void searchTakesLikeCharactersLiterally();
    void pagesAreNewestFirstWithTheirTotal();
    void viewingIsRecordedOncePerFirstPage();
    void changesWriteTheirRows();
    void trailOutlivesTheBookAndTheAccount();
    void platformTotalsAndAdmins();
};

// All the super administrator reads go through the same checks. A new endpoint of this kind needs
// its row here.
void ServerAuditTest::readsAnswerSuperAdministratorsOnly_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("log") << "/api/audit-logs";
    QTest::newRow("actions") << "/api/audit-logs/actions";
    QTest::newRow("totals") << "/api/platform/overview";
    QTest::newRow("admins") << "/api/platform/admins";
}

// The flag is the server's own, read at every call: nothing the app sends
// claims it, and taking it away shuts a session that is already open.
void ServerAuditTest::readsAnswerSuperAdministratorsOnly() {
    QFETCH(QString, path);
    Platform p;
    const Account plain = p.f.signUp(QStringLiteral("Casa"));
    // No token is 401, unknown caller; a valid token without the flag is 403, known but refused.
    QCOMPARE(p.f.call("GET", path).status, 401);
    QCOMPARE(p.f.call("GET", path, {}, plain.token).status, 403);
    // The claim is made in the query and in a header at once, and the caller names a book of their
    // own, so neither the claim nor rights over a book may open the platform reads.
    QCOMPARE(p.f.call("GET", path + QStringLiteral("?isSuperAdmin=true"), {}, plain.token, plain.bookId,
                      {{"X-Super-Admin", "true"}})
                 .status,
             403);
    QCOMPARE(p.read(path).status, 200);
    // Root's token is unchanged and still signed in, hence 403 and not 401 on the next read.
    p.f.server().setSuperAdmin(p.root.email, false);
    QCOMPARE(p.read(path).status, 403);
}

void ServerAuditTest::queryRules_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");  // the refused key
    QTest::addColumn<int>("limit");       // echoed when answered
    QTest::addColumn<int>("offset");
    QTest::newRow("defaults") << "" << 200 << "" << 100 << 0;
    // A limit over the maximum is lowered to 100 and answered, unlike a limit of 0, which is
    // refused. The echoed value is the one applied, not the one asked for.
    QTest::newRow("cap") << "limit=500&offset=3" << 200 << "" << 100 << 3;
    QTest::newRow("small limit") << "limit=2" << 200 << "" << 2 << 0;
    // In the refused rows the last two columns are only filler: queryRules returns before
    // comparing them.
    QTest::newRow("limit 0") << "limit=0" << 400 << "limit" << 0 << 0;
    QTest::newRow("negative offset") << "offset=-1" << 400 << "offset" << 0 << 0;
    QTest::newRow("offset text") << "offset=ten" << 400 << "offset" << 0 << 0;
    QTest::newRow("offset fraction") << "offset=1.5" << 400 << "offset" << 0 << 0;
    QTest::newRow("from slashes") << "from=2025/01/02" << 400 << "from" << 0 << 0;
    // Well formed but not on the calendar, so checking the pattern of the text alone would let it
    // through.
    QTest::newRow("to not a day") << "to=2025-02-30" << 400 << "to" << 0 << 0;
    // The range takes plain days. A full instant is refused, not cut down to its date.
    QTest::newRow("from instant") << "from=2025-01-02T00:00:00Z" << 400 << "from" << 0 << 0;
}

void ServerAuditTest::queryRules() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, detail);
    Platform p;
    const Answer a = p.read(QStringLiteral("/api/audit-logs?") + query);
    QCOMPARE(a.status, status);
    // The detail of a refusal is exactly the name of the offending key, so each refused row
    // carries only one bad key.
    if (status != 200) {
        QCOMPARE(a.json.value(QStringLiteral("detail")).toString(), detail);
        return;
    }
    // QTEST compares with the data column of the same name, which is why limit and offset are not
    // fetched above.
    QTEST(a.json.value(QStringLiteral("limit")).toInt(), "limit");
    QTEST(a.json.value(QStringLiteral("offset")).toInt(), "offset");
    // A missing total would read as 0 through toInt(), so its presence as a number is checked by
    // type.
    QVERIFY(a.json.value(QStringLiteral("total")).isDouble());
    QVERIFY(a.body.contains("\"total\":"));
}

// The zones lie on either side of UTC, so day limits worked out in UTC fail in both. 10 March
// starts at 05:00Z that day in Lima (UTC-5) and at 15:00Z on the 9th in Tokyo (UTC+9).
void ServerAuditTest::dayRangeIsWholeDaysOfTheServersZone_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Lima") << QByteArray("America/Lima");
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
}

// The last second of a day is in it, the first of the next is not, in the
// zone the server was given, whatever the machine's.
void ServerAuditTest::dayRangeIsWholeDaysOfTheServersZone() {
    QFETCH(QByteArray, zone);
    StandInOptions options = ServerFixture::defaultOptions();
    // The zone must be in the options before the Platform is built, because the server is set up
    // from them in the constructor.
    options.timeZone = QTimeZone(zone);
    Platform p(options);
    const QTimeZone tz(zone);
    // Turns a local time in March 2025 into UTC text with milliseconds. In Lima, at(10, 23, 59,
    // 59) gives "2025-03-11T04:59:59.000Z": a row of the 10th whose stored date says the 11th.
    auto at = [&](int day, int h, int m, int s) {
        return QDateTime(QDate(2025, 3, day), QTime(h, m, s), tz).toUTC().toString(Qt::ISODateWithMs);
    };
    p.put(QStringLiteral("x.before"), at(9, 23, 59, 59));
    p.put(QStringLiteral("x.first"), at(10, 0, 0, 0));
    p.put(QStringLiteral("x.last"), at(10, 23, 59, 59));
    p.put(QStringLiteral("x.after"), at(11, 0, 0, 0));
    // The empty action must count as no filter, or nothing would come back. Root's sign-up and the
    // viewings made by these very reads are dated now and fall inside an open "from" range, so
    // only the planted "x." rows are kept.
    auto actions = [&](const QString &query) {
        QStringList out;
        for (const QJsonValue &v : itemsOf(p.read(QStringLiteral("/api/audit-logs?action=&") + query)))
            if (v.toObject().value(QStringLiteral("action")).toString().startsWith(QLatin1String("x.")))
                out << v.toObject().value(QStringLiteral("action")).toString();
        return out;
    };
    // With the same day at both ends the range is that whole day, both limits included, and the
    // later row comes first.
    QCOMPARE(actions(QStringLiteral("from=2025-03-10&to=2025-03-10")), (QStringList{"x.last", "x.first"}));
    QCOMPARE(actions(QStringLiteral("from=2025-03-11")), (QStringList{"x.after"}));
    QCOMPARE(actions(QStringLiteral("to=2025-03-09")), (QStringList{"x.before"}));
    // The total can be compared without the "x." filter because a range closed in March 2025
    // leaves out the rows written during the test.
    QCOMPARE(p.read(QStringLiteral("/api/audit-logs?from=2025-03-10&to=2025-03-10")).json.value("total").toInt(), 2);
}

// "%" and "_" in the search are letters, not patterns; case and the Spanish
// accents do not matter; the e-mail, the name and the book's name are read.
void ServerAuditTest::searchTakesLikeCharactersLiterally() {
    Platform p;
    // All rows share one instant, so their order among themselves means nothing. The checks below
    // expect either a single match or a count.
    const QString t = QStringLiteral("2025-01-01T10:00:00.000Z");
    p.put(QStringLiteral("x.a"), t, QStringLiteral("a%b@x.com"));
    p.put(QStringLiteral("x.a"), t, QStringLiteral("axb@x.com"));
    p.put(QStringLiteral("x.a"), t, QStringLiteral("a_b@x.com"));
    p.put(QStringLiteral("x.a"), t, QStringLiteral("zz@x.com"), QStringLiteral("bodega pena"));
    auto emails = [&](const QString &search) {
        return emailsOf(p.read(QStringLiteral("/api/audit-logs?action=x.a&search=") + encoded(search)));
    };
    // As a LIKE pattern "a%b" would also match axb and a_b; "a_b" would do the same in the next
    // check. One result each shows the character was taken literally.
    QCOMPARE(emails(QStringLiteral("a%b")), (QStringList{"a%b@x.com"}));
    QCOMPARE(emails(QStringLiteral("a_b")), (QStringList{"a_b@x.com"}));
    // The search is trimmed and lowered before it is compared with the stored lower-case text.
    QCOMPARE(emails(QStringLiteral("  AXB@  ")), (QStringList{"axb@x.com"}));
    // The stored text says "pena", so the match depends on the server folding "ñ" to "n" in the
    // search.
    QCOMPARE(emails(QStringLiteral("Peña")), (QStringList{"zz@x.com"}));
    // Left as a wildcard, a lone "%" would return all four rows.
    QCOMPARE(emails(QStringLiteral("%")), (QStringList{"a%b@x.com"}));
    // The backslash must be plain text too. No row contains one, so nothing matches.
    QCOMPARE(emails(QStringLiteral("\\")), QStringList());
    QCOMPARE(emails(QStringLiteral("x.com")).size(), 4);
}

void ServerAuditTest::pagesAreNewestFirstWithTheirTotal() {
    Platform p;
    // Day and number rise together: i = 0 gives 1 January and u0, i = 4 gives 5 January and u4.
    // Newest first is therefore u4 down to u0.
    for (int i = 0; i < 5; ++i)
        p.put(QStringLiteral("x.page"), QStringLiteral("2025-01-0%1T10:00:00.000Z").arg(i + 1), QStringLiteral("u%1@x.com").arg(i));
    const Answer first = p.read(QStringLiteral("/api/audit-logs?action=x.page&limit=2"));
    QCOMPARE(emailsOf(first), (QStringList{"u4@x.com", "u3@x.com"}));
    QCOMPARE(first.json.value(QStringLiteral("total")).toInt(), 5);
    // Skipping 4 of 5 rows leaves one, fewer than the limit. The total still counts every match,
    // not the rows on the page.
    const Answer last = p.read(QStringLiteral("/api/audit-logs?action=x.page&limit=2&offset=4"));
    QCOMPARE(emailsOf(last), (QStringList{"u0@x.com"}));
    QCOMPARE(last.json.value(QStringLiteral("total")).toInt(), 5);
    QCOMPARE(itemsOf(p.read(QStringLiteral("/api/audit-logs?action=x.page&offset=9"))).size(), 0);
    // Without filters the total is the whole log's, rows written straight in included.
    const qint64 rows = p.db().scalar("SELECT COUNT(*) FROM audit_log");
    // The count is taken just before, and a read with an offset adds no viewing row, so the two
    // numbers agree. Without the offset, the read would write to the table being compared.
    QCOMPARE(p.read(QStringLiteral("/api/audit-logs?offset=100")).json.value(QStringLiteral("total")).toInteger(), rows);
    // The codes present, each once, sorted.
    const QJsonArray actions = itemsOf(p.read(QStringLiteral("/api/audit-logs/actions")));
    QStringList codes;
    for (const QJsonValue &v : actions)
        codes << v.toString();
    QVERIFY(codes.contains(QStringLiteral("x.page")));
    // Five rows carry this code, so a single entry shows that repeats are merged.
    QCOMPARE(codes.count(QStringLiteral("x.page")), 1);
    QStringList sorted = codes;
    sorted.sort();
    QCOMPARE(codes, sorted);
}

void ServerAuditTest::viewingIsRecordedOncePerFirstPage() {
    Platform p;
    // Counted in SQL because asking the log would add to the number being measured.
    auto views = [&] { return p.db().scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'audit_log.viewed'"); };
    QCOMPARE(views(), 0);
    p.read(QStringLiteral("/api/audit-logs?search=ana&from=2025-01-01"));
    QCOMPARE(views(), 1);
    // Neither a later page nor the list of action codes counts as a viewing.
    p.read(QStringLiteral("/api/audit-logs?offset=100"));
    p.read(QStringLiteral("/api/audit-logs/actions"));
    QCOMPARE(views(), 1);
    // This read is a viewing as well, yet it returns the earlier row with its filters: a viewing
    // is written after its answer has been collected, so it never appears in its own result.
    const QJsonObject viewed = p.newest(QStringLiteral("audit_log.viewed"));
    QCOMPARE(viewed.value(QStringLiteral("userEmail")).toString(), p.root.email);
    // The context keeps just the filters that were sent. A default such as the limit showing up
    // here would fail the comparison.
    QCOMPARE(viewed.value(QStringLiteral("context")).toObject(),
             (QJsonObject{{"search", "ana"}, {"from", "2025-01-01"}}));
    // A missing key reads as undefined, for which isNull() is false, so the key must be present
    // and hold null.
    QVERIFY(viewed.value(QStringLiteral("issueToTrackName")).isNull());
}

// Each change writes one row of its action, naming who acted, the book and
// the figures the log shows, and never a secret that went with the request.
void ServerAuditTest::changesWriteTheirRows() {
    Platform p;
    ServerFixture &f = p.f;
    const Account a = f.signUp(QStringLiteral("Bodega Ana"), QStringLiteral("PEN"), QStringLiteral("ana.audit@x.com"),
                               QStringLiteral("first-pass-1"));
    // Sets the name before the other changes, since rows copy the name at the time of writing. The
    // "Ana Pérez" check near the end relies on it.
    f.call("PATCH", QStringLiteral("/api/profile"), {{"firstName", "Ana"}, {"lastName", "Pérez"}}, a.token);
    // Everything confidential sent or received on the way is collected here and searched for in
    // all contexts at the end. A new step that sends a secret must add it.
    QStringList secrets{QStringLiteral("first-pass-1"), a.token};
    // A failed call only warns, with its path and body, and the test goes on. The failure then
    // shows below as a missing row, named by its action.
    auto call = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        const Answer answer = f.call(method, path, body, a.token, a.bookId);
        if (answer.status >= 300)
            qWarning("%s %s answered %d: %s", method.constData(), qPrintable(path), answer.status, answer.body.constData());
        return answer;
    };

    const qint64 category = call("POST", QStringLiteral("/api/categories"), {{"name", "Luz"}}).json.value("id").toInteger();
    call("PATCH", QStringLiteral("/api/categories/%1").arg(category), {{"name", "Agua"}});
    const Answer entry = f.upload(QStringLiteral("/api/transactions"),
                                  {{"type", {}, "expense", {}}, {"amount", {}, "12.50", {}}}, a.token, a.bookId);
    QCOMPARE(entry.status, 201);
    // An update with an empty body still has to leave its "transaction.updated" row.
    call("POST", QStringLiteral("/api/transactions/%1").arg(entry.json.value("id").toInteger()), {});
    call("DELETE", QStringLiteral("/api/transactions/%1").arg(entry.json.value("id").toInteger()));
    call("DELETE", QStringLiteral("/api/categories/%1").arg(category));
    // Changing the password leaves the session open: the calls that follow still use a.token.
    call("PATCH", QStringLiteral("/api/profile"), {{"password", "second-pass-2"}});
    secrets << QStringLiteral("second-pass-2");
    const Answer member = call("POST", QStringLiteral("/api/members"),
                               {{"email", "nuevo.audit@x.com"}, {"password", "temp-pass-3"}, {"makeAdmin", false}});
    secrets << QStringLiteral("temp-pass-3");
    const qint64 memberId = member.json.value("id").toInteger();
    call("PATCH", QStringLiteral("/api/members/%1").arg(memberId), {{"firstName", "Nuevo"}, {"password", "temp-pass-4"}});
    secrets << QStringLiteral("temp-pass-4");
    call("DELETE", QStringLiteral("/api/members/%1").arg(memberId));
    call("PATCH", QStringLiteral("/api/issue-to-track"), {{"businessName", "Bodega Ana SAC"}});
    call("POST", QStringLiteral("/api/issues-to-track"), {{"name", "Segundo"}, {"currency", "USD"}});
    // The day is taken in Lima because it can differ from the UTC one: at 02:00Z on the 11th it is
    // still the 10th there. The extension's date is checked against it below.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/Lima")).date();
    // The spaces around the name test trimming. withCash makes the debt create a cash movement
    // too, which the deletion must later count.
    const qint64 debt = call("POST", QStringLiteral("/api/debts"),
                             {{"direction", "receivable"}, {"partyName", "  Nilda  "}, {"amount", "120.50"},
                              {"currency", "PEN"}, {"issuedAt", today.toString(Qt::ISODate)}, {"withCash", true}})
                            .json.value("id")
                            .toInteger();
    // 120.50 less 20.50 leaves 100.00 outstanding, the figure expected in both the payment row and
    // the deletion row.
    call("POST", QStringLiteral("/api/debts/%1/payments").arg(debt), {{"amount", "20.50"}});
    call("POST", QStringLiteral("/api/debts/%1/extend").arg(debt), {{"days", 10}});
    // The debt goes last, as the payment and the extension need it to exist.
    call("DELETE", QStringLiteral("/api/debts/%1").arg(debt));
    // A fresh sign-in: its code must not reach the log either.
    QVERIFY(!f.signIn(a.email, QStringLiteral("second-pass-2")).isEmpty());
    secrets << f.latestCode(a.email);

    // What one action's row must hold. contextKeys has to be in alphabetical order, because
    // QJsonObject::keys() returns keys sorted, and inBook says whether a book's name is required.
    struct Row {
        const char *action;
        QStringList contextKeys;
        bool inBook;
    };
    const QList<Row> rows{
        {"auth.registered", {}, false},
        {"auth.login", {}, false},
        {"profile.updated", {"fields"}, false},
        {"category.created", {"name"}, true},
        {"category.renamed", {"name", "previousName"}, true},
        {"category.deleted", {"name"}, true},
        {"transaction.created", {"amount", "type"}, true},
        {"transaction.updated", {"fields"}, true},
        {"transaction.deleted", {"amount", "type"}, true},
        {"member.added", {"admin", "email", "invited"}, true},
        {"member.updated", {"email", "fields"}, true},
        {"member.removed", {"email", "wasAdmin"}, true},
        {"activity.updated", {"fields"}, true},
        {"activity.created", {"currency", "kind", "name"}, true},
        {"debt.created", {"amount", "currency", "direction", "party", "totalDue"}, true},
        {"debt.paid", {"amount", "currency", "direction", "outstanding", "party"}, true},
        {"debt.extended", {"currency", "direction", "party", "until"}, true},
        {"debt.deleted", {"amount", "currency", "direction", "movementsRemoved", "outstanding", "party", "totalDue"}, true},
    };
    // These lookups add viewing rows under root's name, but each one filters by action, so they do
    // not disturb one another.
    for (const Row &row : rows) {
        const QJsonObject e = p.newest(QString::fromLatin1(row.action));
        QVERIFY2(!e.isEmpty(), row.action);
        QCOMPARE(e.value(QStringLiteral("userEmail")).toString(), a.email);
        QCOMPARE(e.value(QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.1"));
        QVERIFY2(e.value(QStringLiteral("createdAt")).toString().endsWith(QLatin1Char('Z')), row.action);
        // The whole list of keys is compared: an extra figure in the context fails as surely as a
        // missing one.
        QCOMPARE(e.value(QStringLiteral("context")).toObject().keys(), row.contextKeys);
        if (row.inBook)
            QVERIFY2(!e.value(QStringLiteral("issueToTrackName")).toString().isEmpty(), row.action);
    }
    QCOMPARE(p.newest(QStringLiteral("category.renamed")).value("issueToTrackName").toString(), QStringLiteral("Bodega Ana"));
    // The order is the server's own, with the password first, whatever order the request used.
    QCOMPARE(p.newest(QStringLiteral("member.updated")).value("context").toObject().value("fields").toArray(),
             (QJsonArray{"password", "firstName"}));
    // The request was sent from "Bodega Ana", but the row belongs to the book it created.
    QCOMPARE(p.newest(QStringLiteral("activity.created")).value("issueToTrackName").toString(), QStringLiteral("Segundo"));
    const QJsonObject created = p.newest(QStringLiteral("debt.created")).value("context").toObject();
    QCOMPARE(created.value("party").toString(), QStringLiteral("Nilda"));
    QCOMPARE(created.value("amount").toDouble(), 120.5);
    const QJsonObject paid = p.newest(QStringLiteral("debt.paid")).value("context").toObject();
    QCOMPARE(paid.value("outstanding").toDouble(), 100.0);
    // The debt was given no due date, so the ten days run from the day it was issued.
    QCOMPARE(p.newest(QStringLiteral("debt.extended")).value("context").toObject().value("until").toString(),
             today.addDays(10).toString(Qt::ISODate));
    const QJsonObject deleted = p.newest(QStringLiteral("debt.deleted")).value("context").toObject();
    QCOMPARE(deleted.value("movementsRemoved").toInt(), 2);  // the loan's cash and the payment
    QCOMPARE(deleted.value("outstanding").toDouble(), 100.0);
    QCOMPARE(p.newest(QStringLiteral("profile.updated")).value("userName").toString(), QStringLiteral("Ana Pérez"));

    // No row anywhere holds a password, a code or a token that was sent.
    const auto contexts = p.db().query("SELECT COALESCE(context, '') AS c FROM audit_log");
    // With no rows the loop below would pass without checking anything.
    QVERIFY(!contexts.empty());
    for (const DbRow &r : contexts)
        for (const QString &secret : secrets)
            QVERIFY2(!r.text("c").contains(secret), qPrintable(r.text("c")));
}

// The row keeps the names as they were: deleting the book and then the
// account leaves both in the log.
void ServerAuditTest::trailOutlivesTheBookAndTheAccount() {
    Platform p;
    ServerFixture &f = p.f;
    const Account a = f.signUp(QStringLiteral("Libro Que Se Va"), QStringLiteral("PEN"), QStringLiteral("se.va@x.com"));
    // A second book leaves the account with one after the first is deleted. It also supplies the
    // "activity.created" row expected below, which signing up does not write.
    f.createBook(a.token, QStringLiteral("Otro"));
    QCOMPARE(f.call("POST", QStringLiteral("/api/categories"), {{"name", "Luz"}}, a.token, a.bookId).status, 201);
    QCOMPARE(f.call("POST", QStringLiteral("/api/issue-to-track/delete-code"), {}, a.token, a.bookId).status, 200);
    // Must be read before the account's code is requested: both codes go to the same address and
    // latestCode gives the most recent.
    const QString bookCode = f.latestCode(a.email);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/issue-to-track"), {{"code", bookCode}}, a.token, a.bookId).status, 200);
    QCOMPARE(f.call("POST", QStringLiteral("/api/account/delete-code"), {}, a.token).status, 200);
    const QString accountCode = f.latestCode(a.email);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/account"), {{"code", accountCode}}, a.token).status, 200);

    // Root does the reading, as the account no longer exists. The rows are found by the e-mail
    // stored in them.
    const Answer left = p.read(QStringLiteral("/api/audit-logs?search=") + encoded(a.email));
    QStringList actions;
    for (const QJsonValue &v : itemsOf(left)) {
        const QJsonObject e = v.toObject();
        actions << e.value(QStringLiteral("action")).toString();
        QCOMPARE(e.value(QStringLiteral("userEmail")).toString(), a.email);
        // The id stays as well, although it no longer points to an account.
        QCOMPARE(e.value(QStringLiteral("userId")).toInteger(), a.userId);
        const QString context = QString::fromUtf8(QJsonDocument(e.value(QStringLiteral("context")).toObject()).toJson());
        QVERIFY(!context.contains(bookCode) && !context.contains(accountCode));
    }
    // Newest first, and complete: asking for either deletion code leaves no row under this e-mail.
    QCOMPARE(actions, (QStringList{"account.deleted", "activity.deleted", "category.created", "activity.created",
                                   "auth.registered"}));
    const QJsonObject gone = p.newest(QStringLiteral("activity.deleted"));
    QCOMPARE(gone.value(QStringLiteral("issueToTrackName")).toString(), QStringLiteral("Libro Que Se Va"));
    QCOMPARE(gone.value(QStringLiteral("issueToTrackId")).toInteger(), a.bookId);
    // The book's name finds its rows too, after it is gone.
    QCOMPARE(itemsOf(p.read(QStringLiteral("/api/audit-logs?search=libro%20que"))).size(), 2);
}

void ServerAuditTest::platformTotalsAndAdmins() {
    Platform p;
    ServerFixture &f = p.f;
    const Account ana = f.signUp(QStringLiteral("Bodega"), QStringLiteral("PEN"), QStringLiteral("ana@x.com"));
    const qint64 shop = f.createBook(ana.token, QStringLiteral("Tienda"), QStringLiteral("USD"));
    // The book passed with the call decides which one changes, so the company details go to the
    // shop and not to Ana's first book.
    f.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"kind", "company"}, {"businessName", "Tienda SAC"}}, ana.token,
           shop);
    const Account luis = f.signUp(QStringLiteral("Casa de Luis"), QStringLiteral("PEN"), QStringLiteral("luis@x.com"));
    // The false makes Luis a plain member of the shop: it adds a membership and a member to the
    // count, but no book he administers.
    f.addMember(shop, luis.userId, false);

    // adminAccounts counts people, not books: Ana administers two and counts once, so root, Ana
    // and Luis make 3.
    const QJsonObject totals = p.read(QStringLiteral("/api/platform/overview")).json.value("totals").toObject();
    // root's book, Ana's two and Luis's one; root, Ana and Luis; four owners and Luis in the shop.
    QCOMPARE(totals, (QJsonObject{{"activities", 4}, {"userAccounts", 3}, {"memberships", 5}, {"adminAccounts", 3}}));

    const QJsonArray admins = itemsOf(p.read(QStringLiteral("/api/platform/admins")));
    QCOMPARE(admins.size(), 3);
    // The row is looked up by e-mail, so this test sets no order for the list of administrators.
    QJsonObject anaRow;
    for (const QJsonValue &v : admins)
        if (v.toObject().value("email").toString() == ana.email)
            anaRow = v.toObject();
    // The exact set of keys, sorted by QJsonObject. Any further account field that leaked into
    // this answer would fail here.
    QCOMPARE(anaRow.keys(), (QStringList{"activities", "createdAt", "email", "id", "name"}));
    QCOMPARE(anaRow.value("id").toInteger(), ana.userId);
    QVERIFY(QDateTime::fromString(anaRow.value("createdAt").toString(), Qt::ISODateWithMs).isValid());
    const QJsonArray books = anaRow.value("activities").toArray();
    QCOMPARE(books.size(), 2);
    // The second entry, because Ana's sign-up book comes before the one she created later.
    const QJsonObject tienda = books.at(1).toObject();
    QCOMPARE(tienda.value("name").toString(), QStringLiteral("Tienda"));
    QCOMPARE(tienda.value("kind").toString(), QStringLiteral("company"));
    QCOMPARE(tienda.value("currency").toString(), QStringLiteral("USD"));
    QCOMPARE(tienda.value("businessName").toString(), QStringLiteral("Tienda SAC"));
    // Ana and Luis: plain members count here even though the list itself shows only
    // administrators.
    QCOMPARE(tienda.value("memberCount").toInt(), 2);
    QVERIFY(!tienda.value("themeColor").toString().isEmpty());
    // Luis administers his own book only; the shop is not his to list.
    for (const QJsonValue &v : admins)
        if (v.toObject().value("email").toString() == luis.email)
            QCOMPARE(v.toObject().value("activities").toArray().size(), 1);
}

QTEST_GUILESS_MAIN(ServerAuditTest)
#include "tst_server_audit.moc"
