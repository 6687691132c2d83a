/*
 * Drives the team endpoints under /api/members, together with sign-up, sign-in and the e-mail
 * look-up, and checks the answers as well as the rows left in the database. Each test builds its
 * own Team, which signs up three accounts and puts the second into the first one's book, so no
 * test depends on what another left behind. Requests go out as the book's admin through
 * Team::call, or through the fixture when another caller or book is needed. Where a slot has a
 * partner ending in _data, Qt Test runs it once per row, again with a fresh Team each time.
 * Refusals are judged by status and by comparing users and memberships before and after.
 */
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/json_text.h"
#include "core/stand_in_server.h"

#include <QJsonArray>
#include <QTest>

using namespace standin;

namespace {

using Account = ServerFixture::Account;

// Text that is not a JSON object gives an empty object and no error, so a typing slip in a row's
// body would send a request without fields.
QJsonObject parse(const QString &json) { return QJsonDocument::fromJson(json.toUtf8()).object(); }

// Keeps the order of the array, so comparing the result with a list checks the order as well as
// the members. An item without an id counts as 0.
QList<qint64> idsOf(const QJsonArray &items) {
    QList<qint64> ids;
    for (const QJsonValue &v : items)
        ids << v.toObject().value(QStringLiteral("id")).toInteger();
    return ids;
}

// A book whose admin works with a plain member (who has a book of their own)
// and a stranger who shares nothing with either.
struct Team {
    // Stands before the accounts so that it is built before the constructor body signs anyone up
    // and is destroyed after them.
    ServerFixture f;
    Account admin;
    Account member;
    Account stranger;

    // The order matters: the admin's book exists before the member joins it, and the expected
    // lists name the admin first and the member second. The last argument of addMember says
    // whether the person is an admin of the book.
    Team() {
        admin = f.signUp(QStringLiteral("Bodega"));
        member = f.signUp(QStringLiteral("Casa de Rosa"));
        stranger = f.signUp(QStringLiteral("Otro"));
        f.addMember(admin.bookId, member.userId, false);
    }
    // Speaks as the admin, in the admin's book. A test that needs another caller or another book
    // passes the token and book id to f.call itself.
    ServerFixture::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const {
        return f.call(method, path, body, admin.token, admin.bookId);
    }
    // Adds a newcomer by e-mail; the new account's id.
    qint64 invite(const QString &email, const QString &password = QStringLiteral("temp-pass-1")) {
        // The first name is sent with spaces around it so that tests can see it stored as "Nueva".
        // The account is new to the server as long as the address is.
        const auto a = call("POST", QStringLiteral("/api/members"),
                            {{"email", email}, {"password", password}, {"firstName", " Nueva "}, {"lastName", "Persona"},
                             {"makeAdmin", false}});
        // Only warns, because QVERIFY returns without a value and cannot be used in a function
        // that returns an id. An answer without an id yields 0, which is why callers check for an
        // id above 0.
        if (a.status != 201)
            qWarning("invite answered %d: %s", a.status, a.body.constData());
        return a.json.value(QStringLiteral("id")).toInteger();
    }
    // This is the running server's own database, so tests read what the request handlers wrote and
    // can plant rows the handlers will see.
    Db &db() { return f.server().context()->db(); }
    // An id without an account gives an empty row instead of a failure, so before and after can be
    // compared even for an account that does not exist.
    DbRow user(qint64 id) { return db().queryOne("SELECT * FROM users WHERE id = ?", {id}).value_or(DbRow()); }
    // Asks over the API as the admin, so it works only while the admin is still in the book.
    QList<qint64> memberIds() {
        return idsOf(call("GET", QStringLiteral("/api/members")).json.value(QStringLiteral("items")).toArray());
    }
    // The e-mail look-up, as the sign-up form asks it.
    bool available(const QString &email) {
        // Sent without a token, since someone signing up has none yet. The address is
        // percent-encoded because it travels in the query, where "@" becomes "%40". An answer
        // without the field reads as not available.
        return f.call("GET", QStringLiteral("/api/email/available?email=") + QString::fromLatin1(QUrl::toPercentEncoding(email)))
            .json.value(QStringLiteral("available"))
            .toBool();
    }
};

}  // namespace

class ServerTeamTest : public QObject {
    Q_OBJECT

private slots:
    void plainMembersAndOtherBooksAreRefused_data();
    void plainMembersAndOtherBooksAreRefused();
    void listKeepsTheJoiningOrder();
    void credentialsStayWithTheirOwner_data();
    void credentialsStayWithTheirOwner();
    void removalRules_data();
    void removalRules();
    void removalHandsTheEntriesToTheCaller();
    void knownPeopleAndImport();
    void addingAnExistingAccountTouchesNothingOfIt();
    void invitationIsClaimedBySignUp();
    void secondAddIsAConflict();
    void signInMarksTheAccountOnce();
};

// The {admin} mark stands for an id that is known only once the test has built its Team.
void ServerTeamTest::plainMembersAndOtherBooksAreRefused_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("list") << QByteArray("GET") << "/api/members";
    QTest::newRow("known people") << QByteArray("GET") << "/api/members/known-people";
    QTest::newRow("add") << QByteArray("POST") << "/api/members";
    QTest::newRow("change") << QByteArray("PATCH") << "/api/members/{admin}";
    QTest::newRow("remove") << QByteArray("DELETE") << "/api/members/{admin}";
}

// Managing the team is for the book's admins: a plain member, and an admin of
// another book naming this one, are refused before anything happens.
void ServerTeamTest::plainMembersAndOtherBooksAreRefused() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    Team t;
    path.replace(QStringLiteral("{admin}"), QString::number(t.admin.userId));
    // One body serves all the rows: it could add a new person and could also change the admin's
    // e-mail and password. If a refusal came too late, one of the checks below would show the
    // trace.
    const QJsonObject body{{"email", "x@example.com"}, {"firstName", "X"}, {"password", "hacked-pass"}};
    // E-mail and hash are taken together before the requests, to show that neither PATCH changed
    // the admin's account.
    const QByteArray before = t.user(t.admin.userId).text("email").toUtf8() + t.user(t.admin.userId).text("password_hash").toUtf8();
    // The member belongs to the book but is not its admin.
    QCOMPARE(t.f.call(method, path, body, t.member.token, t.admin.bookId).status, 403);
    // The stranger is admin of a book, but not of the one named in the request, so being an admin
    // somewhere is not enough.
    QCOMPARE(t.f.call(method, path, body, t.stranger.token, t.admin.bookId).status, 403);
    QCOMPARE(t.user(t.admin.userId).text("email").toUtf8() + t.user(t.admin.userId).text("password_hash").toUtf8(), before);
    // Neither DELETE removed the admin, and neither POST brought anyone in.
    QCOMPARE(t.memberIds(), (QList<qint64>{t.admin.userId, t.member.userId}));
    QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM users WHERE email = 'x@example.com'"), 0);
}

void ServerTeamTest::listKeepsTheJoiningOrder() {
    Team t;
    const qint64 invited = t.invite(QStringLiteral("late@example.com"));
    const auto answer = t.call("GET", QStringLiteral("/api/members"));
    QCOMPARE(answer.status, 200);
    const QJsonArray items = answer.json.value(QStringLiteral("items")).toArray();
    // The stranger has an account but did not join, so the list has three ids out of the four
    // accounts.
    QCOMPARE(idsOf(items), (QList<qint64>{t.admin.userId, t.member.userId, invited}));
    const QJsonObject first = items.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("email")).toString(), t.admin.email);
    QCOMPARE(first.value(QStringLiteral("isAdmin")).toBool(), true);
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("isAdmin")).toBool(), false);
    QCOMPARE(items.at(2).toObject().value(QStringLiteral("firstName")).toString(), QStringLiteral("Nueva"));
}

void ServerTeamTest::credentialsStayWithTheirOwner_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    // Names are the book's business; address and password are the account holder's.
    QTest::newRow("another member's names") << "member" << R"({"firstName":"  Rosa ","lastName":"Díaz"})" << 200;
    QTest::newRow("another member's e-mail") << "member" << R"({"email":"taken-over@example.com"})" << 403;
    QTest::newRow("another member's password") << "member" << R"({"password":"taken-over-1"})" << 403;
    // Sending back the address the account already has is no change, so the request counts as one
    // about names only and passes.
    QTest::newRow("names with the e-mail sent back") << "member" << R"({"email":"{email}","lastName":"Soto"})" << 200;
    // The same address in other capitals does count as a change of e-mail, and is refused.
    QTest::newRow("another member's e-mail in capitals") << "member" << R"({"email":"{EMAIL}"})" << 403;
    // The first name alone would be accepted; the e-mail beside it makes the whole request fail,
    // and the test then checks that the name stayed too.
    QTest::newRow("names and e-mail: nothing changes") << "member" << R"({"firstName":"X","email":"y@example.com"})" << 403;
    QTest::newRow("own e-mail and password") << "self" << R"({"email":"me-too@example.com","password":"new-pass-1"})" << 200;
    QTest::newRow("own e-mail taken") << "self" << R"({"email":"{member}"})" << 409;
    // The inviter mends the invitation of an account nobody has used.
    QTest::newRow("invited: e-mail") << "invited" << R"({"email":"fixed@example.com"})" << 200;
    QTest::newRow("invited: temporary password") << "invited" << R"({"password":"better-pass"})" << 200;
    QTest::newRow("invited: 5 characters") << "invited" << R"({"password":"short"})" << 400;
    QTest::newRow("invited: e-mail taken") << "invited" << R"({"email":"{member}"})" << 409;
    QTest::newRow("invited: not valid") << "invited" << R"({"email":"no-at-sign"})" << 400;
    // The same request as the first invited row, but one sign-in in between turns 200 into 403.
    QTest::newRow("invited, then signed in") << "invited signed in" << R"({"email":"fixed@example.com"})" << 403;
    // The caller did invite this account, but it has since joined a book the caller is not in, and
    // that is enough to lose the right.
    QTest::newRow("invited, in a book not mine") << "invited elsewhere" << R"({"password":"better-pass"})" << 403;
    // Being an admin of the shared book does not help here; what counts is who sent the
    // invitation.
    QTest::newRow("invited by another admin") << "invited by co-admin" << R"({"email":"fixed@example.com"})" << 403;
    // Ids that are not members of this book are unknown here, even real accounts.
    QTest::newRow("an account outside the book") << "stranger" << R"({"firstName":"Renamed"})" << 404;
    QTest::newRow("no such account") << "nobody" << R"({"firstName":"Renamed"})" << 404;
}

// Each row runs in three steps: find or make the target account, send the PATCH as the admin, then
// compare the stored row with the one read before. A refusal must leave all four columns alone,
// while a success must show the values that were sent.
void ServerTeamTest::credentialsStayWithTheirOwner() {
    QFETCH(QString, target);
    QFETCH(QString, body);
    QFETCH(int, status);
    Team t;
    qint64 id = 0;
    if (target == QLatin1String("member")) {
        id = t.member.userId;
    } else if (target == QLatin1String("self")) {
        id = t.admin.userId;
    } else if (target == QLatin1String("stranger")) {
        id = t.stranger.userId;
    } else if (target == QLatin1String("nobody")) {
        id = 999999;
    } else if (target == QLatin1String("invited by co-admin")) {
        // The member is already in the book as a plain member. Here they become an admin, without
        // which their own POST below would be refused.
        t.f.addMember(t.admin.bookId, t.member.userId, true);
        // The empty password makes an invitation without a temporary password, and the caller's
        // token makes the member the inviter.
        id = t.f.call("POST", QStringLiteral("/api/members"), {{"email", "new@example.com"}, {"password", ""}},
                      t.member.token, t.admin.bookId)
                 .json.value(QStringLiteral("id"))
                 .toInteger();
    } else {
        // Covers the three remaining targets, which all begin as an account invited by the admin
        // and differ only in what happens to it next.
        id = t.invite(QStringLiteral("new@example.com"));
        if (target == QLatin1String("invited signed in"))
            QVERIFY(!t.f.signIn(QStringLiteral("new@example.com"), QStringLiteral("temp-pass-1")).isEmpty());
        // The second membership is in the member's own book, where the admin has no place.
        if (target == QLatin1String("invited elsewhere"))
            t.f.addMember(t.member.bookId, id, false);
    }
    // Stops here if the invitation failed; otherwise the id would be 0 and the request would test
    // an unknown account.
    QVERIFY(id > 0);
    // The replacements respect capitals, so {email} and {EMAIL} stay apart. {email} and {member}
    // give the same address: the first is used where the target is that member, the second where
    // it is somebody else's taken address.
    body.replace(QStringLiteral("{email}"), t.member.email)
        .replace(QStringLiteral("{EMAIL}"), t.member.email.toUpper())
        .replace(QStringLiteral("{member}"), t.member.email);
    const QJsonObject sent = parse(body);
    // Read after the set-up, because a sign-in there already changes the row.
    const DbRow before = t.user(id);

    const auto answer = t.call("PATCH", QStringLiteral("/api/members/%1").arg(id), sent);
    QCOMPARE(answer.status, status);
    const DbRow after = t.user(id);
    if (status != 200) {
        // The code tells this refusal apart from the 403 given to callers who are not admins of
        // the book.
        if (status == 403)
            QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), QStringLiteral("not_your_account"));
        // A refused change is refused whole.
        for (const char *column : {"email", "password_hash", "first_name", "last_name"})
            QCOMPARE(after.text(column), before.text(column));
        return;
    }
    QCOMPARE(answer.json.value(QStringLiteral("id")).toInteger(), id);
    // Checks only the fields that were sent, and expects them trimmed: "  Rosa " is stored and
    // answered as "Rosa". The first pair is spelled out so that the compiler can deduce the
    // element type for the braces that follow.
    for (const auto &[key, column] : {std::pair{"email", "email"}, {"firstName", "first_name"}, {"lastName", "last_name"}})
        if (sent.contains(QLatin1String(key))) {
            QCOMPARE(after.text(column), sent.value(QLatin1String(key)).toString().trimmed());
            QCOMPARE(answer.json.value(QLatin1String(key)).toString(), after.text(column));
        }
    if (sent.contains(QStringLiteral("password")))
        QVERIFY(!t.f.signIn(after.text("email"), sent.value(QStringLiteral("password")).toString()).isEmpty());
}

void ServerTeamTest::removalRules_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("a member") << "member" << 200;
    QTest::newRow("a co-admin") << "co-admin" << 200;
    QTest::newRow("oneself, the only admin") << "self" << 409;
    QTest::newRow("an account outside the book") << "stranger" << 404;
}

// Measures each removal by the size of the list: the book starts with two people, so an accepted
// removal leaves one and a refused one leaves two.
void ServerTeamTest::removalRules() {
    QFETCH(QString, target);
    QFETCH(int, status);
    Team t;
    // Raises the member to admin first; the id chosen below is then the same as in the plain
    // member's row.
    if (target == QLatin1String("co-admin"))
        t.f.addMember(t.admin.bookId, t.member.userId, true);
    const qint64 id = target == QLatin1String("stranger") ? t.stranger.userId
                      : target == QLatin1String("self")   ? t.admin.userId
                                                          : t.member.userId;
    const int before = t.memberIds().size();
    QCOMPARE(t.call("DELETE", QStringLiteral("/api/members/%1").arg(id)).status, status);
    QCOMPARE(t.memberIds().size(), status == 200 ? before - 1 : before);
    // The book always keeps an admin.
    QVERIFY(t.db().scalar("SELECT COUNT(*) FROM memberships WHERE issue_to_track_id = ? AND is_admin = 1",
                          {t.admin.bookId}) >= 1);
}

// What the removed member recorded in this book stays there in the caller's
// name; what they recorded in their own book stays theirs.
void ServerTeamTest::removalHandsTheEntriesToTheCaller() {
    Team t;
    // Writes straight into the table and returns the new entry's id. The entries differ only in
    // book and author, so nothing else can explain a different outcome.
    auto record = [&](qint64 book, qint64 by) {
        return t.db().insert("INSERT INTO transactions (issue_to_track_id, type, amount_cents, occurred_at, created_by, "
                             "created_at) VALUES (?, 'expense', 1250, '2026-01-01T10:00:00.000Z', ?, '2026-01-01T10:00:00.000Z')",
                             {book, by});
    };
    // Three entries tell the cases apart: the member's in this book must change hands, the
    // member's in their own book must not, and the admin's must stay as it is.
    const qint64 here = record(t.admin.bookId, t.member.userId);
    const qint64 theirs = record(t.member.bookId, t.member.userId);
    const qint64 mine = record(t.admin.bookId, t.admin.userId);
    QCOMPARE(t.call("DELETE", QStringLiteral("/api/members/%1").arg(t.member.userId)).status, 200);
    // Read from the table, because the admin has no access to the member's own book over the API.
    auto author = [&](qint64 entry) { return t.db().scalar("SELECT created_by FROM transactions WHERE id = ?", {entry}); };
    QCOMPARE(author(here), t.admin.userId);
    QCOMPARE(author(theirs), t.member.userId);
    QCOMPARE(author(mine), t.admin.userId);
    // The removed member's token is the one from before the removal, yet this book no longer opens
    // to it.
    QCOMPARE(t.f.call("GET", QStringLiteral("/api/transactions"), {}, t.member.token, t.admin.bookId).status, 403);
}

// Known people share another book with the caller and are not in this one;
// only they can be imported by id.
void ServerTeamTest::knownPeopleAndImport() {
    Team t;
    // Rosa is in the admin's second book, not in the first.
    const Account rosa = t.f.signUp();
    const qint64 second = t.f.createBook(t.admin.token, QStringLiteral("Segunda"));
    t.f.addMember(second, rosa.userId, false);
    // The member now shares both books with the admin. Sharing another book would make them known,
    // but being in this one already must keep them off the list.
    t.f.addMember(second, t.member.userId, false);
    const auto known = t.call("GET", QStringLiteral("/api/members/known-people"));
    QCOMPARE(known.status, 200);
    // Exactly one person is left: the member is already here, and the stranger shares no book with
    // the admin.
    QCOMPARE(idsOf(known.json.value(QStringLiteral("items")).toArray()), QList<qint64>{rosa.userId});
    QCOMPARE(known.json.value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("email")).toString(),
             rosa.email);

    // Names an account by id alone, without e-mail or password, which is the other form of the
    // same POST.
    auto importing = [&](qint64 id, bool admin) {
        return t.call("POST", QStringLiteral("/api/members"), {{"userId", id}, {"makeAdmin", admin}});
    };
    const auto stranger = importing(t.stranger.userId, false);
    QCOMPARE(stranger.status, 403);
    // An id without an account gets the same status as a real stranger's.
    QCOMPARE(importing(999999, false).status, 403);
    // Sharing a second book does not hide that the member is already in this one, so the answer is
    // a conflict and not a refusal.
    QCOMPARE(importing(t.member.userId, false).status, 409);
    // Rosa is a plain member of the second book but is imported here as an admin, so the right
    // belongs to the membership and not to the account.
    const auto added = importing(rosa.userId, true);
    QCOMPARE(added.status, 201);
    QCOMPARE(added.json.value(QStringLiteral("id")).toInteger(), rosa.userId);
    QCOMPARE(added.json.value(QStringLiteral("isAdmin")).toBool(), true);
    QVERIFY(t.memberIds().contains(rosa.userId));
    QVERIFY(!t.memberIds().contains(t.stranger.userId));
    // Once imported, Rosa is in this book and drops off the list, which leaves it empty.
    QCOMPARE(t.call("GET", QStringLiteral("/api/members/known-people")).json.value(QStringLiteral("items")).toArray().size(), 0);
}

// An address that has an account, in any capitals, only brings that account
// into the book: the names and password typed by the admin never reach it.
void ServerTeamTest::addingAnExistingAccountTouchesNothingOfIt() {
    Team t;
    const DbRow before = t.user(t.stranger.userId);
    // The leading spaces and the capitals must both be evened out before the look-up; otherwise
    // the address would seem new and a second account would be made.
    const auto a = t.call("POST", QStringLiteral("/api/members"),
                          {{"email", QStringLiteral("  ") + t.stranger.email.toUpper()},
                           {"password", "admin-chose-this"},
                           {"firstName", "Someone"},
                           {"lastName", "Else"},
                           {"makeAdmin", false}});
    QCOMPARE(a.status, 201);
    QCOMPARE(a.json.value(QStringLiteral("id")).toInteger(), t.stranger.userId);
    const DbRow after = t.user(t.stranger.userId);
    for (const char *column : {"email", "password_hash", "first_name", "last_name"})
        QCOMPARE(after.text(column), before.text(column));
    // The two sign-ins together show that the password sent by the admin was dropped and the
    // owner's own still works.
    QVERIFY(t.f.signIn(t.stranger.email, QStringLiteral("admin-chose-this")).isEmpty());
    QVERIFY(!t.f.signIn(t.stranger.email, t.stranger.password).isEmpty());
    // Invitations carry the book's name in their subject, so its absence shows that the stranger
    // was sent none. With no mail at all the subject is empty and the check holds as well.
    QVERIFY(!t.f.server().latestMail(t.stranger.email).value_or(MailMessage{}).subject.contains(QStringLiteral("Bodega")));
}

// A new address makes an invited account and an invitation; signing up with
// that address and the e-mailed code claims it, memberships kept.
void ServerTeamTest::invitationIsClaimedBySignUp() {
    Team t;
    const QString email = QStringLiteral("nueva@example.com");
    QVERIFY(t.available(email));
    const qint64 id = t.invite(email);
    QVERIFY(id > 0);
    const DbRow invited = t.user(id);
    QCOMPARE(invited.text("first_name"), QStringLiteral("Nueva"));
    // Remembers the inviter, the person who may still correct the account until it is used.
    QCOMPARE(invited.integer("invited_by"), t.admin.userId);
    QVERIFY(invited.text("password_hash").startsWith(QLatin1String("pbkdf2-sha256$")));
    // Being invited brings the one membership in the admin's book and no book of one's own.
    QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM memberships WHERE user_id = ?", {id}), 1);
    const auto mail = t.f.server().latestMail(email);
    QVERIFY(mail);
    QVERIFY(mail->subject.contains(QStringLiteral("Bodega")));
    QVERIFY(mail->text.contains(QStringLiteral("Test User")));  // who added them
    // The mail must not carry the temporary password.
    QVERIFY(!mail->text.contains(QStringLiteral("temp-pass-1")));

    // The look-up lets the sign-up form through, in any capitals.
    QVERIFY(t.available(email.toUpper()));
    // Signs up with the address in capitals to show that it still finds the invited account. The
    // equal id below proves that the account was taken over and not made a second time.
    const Account claimed = t.f.signUp(QStringLiteral("Mi casa"), QStringLiteral("PEN"), email.toUpper(),
                                       QStringLiteral("chosen-pass-1"));
    QCOMPARE(claimed.userId, id);
    QVERIFY(!t.available(email));
    const DbRow after = t.user(id);
    QCOMPARE(after.text("first_name"), QStringLiteral("Test"));  // the names chosen at sign-up
    // Signing up counts as the first sign-in, and this is what ends the inviter's right to change
    // the e-mail and password.
    QCOMPARE(after.integer("has_signed_in"), 1);
    // The second membership is in "Mi casa", the book made by the sign-up; the one in the admin's
    // book is kept.
    QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM memberships WHERE user_id = ?", {id}), 2);
    QVERIFY(t.memberIds().contains(id));
    // The password chosen at sign-up replaces the temporary one, which stops working.
    QVERIFY(!t.f.signIn(email, QStringLiteral("chosen-pass-1")).isEmpty());
    QVERIFY(t.f.signIn(email, QStringLiteral("temp-pass-1")).isEmpty());
    // Claimed, the account is its owner's alone.
    QCOMPARE(t.call("PATCH", QStringLiteral("/api/members/%1").arg(id), {{"password", "inviter-again"}}).status, 403);
    // And nobody signs up with it again.
    QCOMPARE(t.f.call("POST", QStringLiteral("/api/register"),
                      {{"issueToTrackName", "X"}, {"email", email}, {"password", "another-pass"}})
                 .status,
             409);
}

// Covers the ways an add can fail, and that a failed one leaves no account behind.
void ServerTeamTest::secondAddIsAConflict() {
    Team t;
    QVERIFY(t.invite(QStringLiteral("twice@example.com")) > 0);
    // Other capitals do not make it another person, and asking for admin rights does not turn the
    // second add into a promotion.
    const auto again = t.call("POST", QStringLiteral("/api/members"),
                              {{"email", "Twice@Example.com"}, {"password", ""}, {"makeAdmin", true}});
    QCOMPARE(again.status, 409);
    QCOMPARE(t.call("POST", QStringLiteral("/api/members"), {{"email", t.member.email}, {"password", ""}}).status, 409);
    // Five characters are too few for a temporary password, whereas an empty one is accepted and
    // means that there is none.
    QCOMPARE(t.call("POST", QStringLiteral("/api/members"), {{"email", "short@example.com"}, {"password", "12345"}}).status,
             400);
    QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM users WHERE email = 'short@example.com'"), 0);
    // Without a temporary password nobody can sign in until the invitation is claimed.
    const qint64 id = t.call("POST", QStringLiteral("/api/members"), {{"email", "nopass@example.com"}, {"password", ""}})
                          .json.value(QStringLiteral("id"))
                          .toInteger();
    QVERIFY(id > 0);
    // An account without a temporary password must not open to an empty one.
    QVERIFY(t.f.signIn(QStringLiteral("nopass@example.com"), QString()).isEmpty());
}

// A sign-in marks an invited account as its owner's once: the accounts are
// written then and only then, so a returning member's sign-in leaves the
// lists kept from them (the team, a book's entries) kept.
void ServerTeamTest::signInMarksTheAccountOnce() {
    Team t;
    const qint64 invited = t.invite(QStringLiteral("new@example.com"));
    // Counts how often the kept list had to be built anew, which shows whether a sign-in made it
    // stale.
    int written = 0;
    const auto ask = [&] {
        // Held for the whole look-up, so that no request can write between checking the kept
        // answer and building it.
        const auto lock = t.db().lock();
        // Runs the function only when there is no valid answer kept under this call, so the
        // counter stands still as long as the accounts are unchanged.
        t.db().keptAnswer("accounts", [&] {
            ++written;
            JsonText out;
            out.beginArray();
            t.db().each("SELECT has_signed_in FROM users ORDER BY id", {},
                        [&](const DbCursor &r) { out.integer(r.integer(0)); });
            out.endArray();
            return out;
        });
    };
    // The first call finds nothing kept and brings the counter to 1.
    ask();
    // The member signed up themselves and so is already marked. This sign-in has nothing to write,
    // and the next call must find the list still kept.
    QVERIFY(!t.f.signIn(t.member.email, t.member.password).isEmpty());
    ask();
    QCOMPARE(written, 1);
    // The invited account's first sign-in does write its mark, so the list goes stale and the last
    // call builds it a second time.
    QVERIFY(!t.f.signIn(QStringLiteral("new@example.com"), QStringLiteral("temp-pass-1")).isEmpty());
    QCOMPARE(t.user(invited).integer("has_signed_in"), 1);
    ask();
    QCOMPARE(written, 2);
}

// Makes a main function with a core application only, so the tests run without a display. The moc
// file is included after it because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_GUILESS_MAIN(ServerTeamTest)
#include "tst_server_team.moc"
