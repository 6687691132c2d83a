#include "support/server_fixture.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/kept_answers.h"
#include "core/money_text.h"
#include "core/stand_in_server.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace standin;

namespace {

// The logo and photo tests compare the served body with these bytes, so an upload has to come back
// unaltered.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944"
                                            "4154789c6360000002000001e221bc330000000049454e44ae426082");

QJsonObject verifyBody(const QString &email, const QString &code, const QString &purpose) {
    return QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("code"), code}, {QStringLiteral("purpose"), purpose}};
}

// Gives a code sure to be wrong: 000000, or 111111 when 000000 is the right one. A fixed guess
// could now and then be correct.
QString otherCode(const QString &code) { return code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"); }

// A plain TCP connection to the server, for requests no HTTP client would send.
class RawConnection {
public:
    // Connects to the loopback address with a blocking socket. On failure the descriptor is closed
    // and -1 kept, which isOpen() reports, so check that before sending.
    explicit RawConnection(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns its descriptor; a copy would close the same number a second time.
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // send() may take only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL makes writing to a closed connection return an error instead of raising
    // SIGPIPE, which would end the test program. False therefore means that the connection no
    // longer takes data.
    bool send(const QByteArray &bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    // Whatever arrives within the wait, up to the peer closing.
    QByteArray read(int waitMs) {
        QByteArray out;
        pollfd p{m_fd, POLLIN, 0};
        // A hang-up makes the socket readable too, so poll() wakes for it and recv() then tells
        // data from the end. A time-out leaves the loop with the connection still counted as open.
        while (::poll(&p, 1, waitMs) > 0) {
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                // recv() gives 0 for an orderly close and a negative value for an error such as a
                // reset; both count as closed by the peer.
                m_closedByPeer = true;
                break;
            }
            out.append(buf, n);
            // After the first bytes only 200 ms of quiet are allowed, so read(10000) waits long
            // for an answer to begin but returns soon after it ends.
            waitMs = 200;
        }
        return out;
    }
    // True once a read found the end of the stream: the server hung up.
    bool closedByPeer() const { return m_closedByPeer; }
    // Everything up to the peer closing, or what came before the wait ran out.
    QByteArray readToEnd(int waitMs) {
        QByteArray out;
        // A single read() may end at a short silence with the connection still open, so it is
        // repeated until the peer closes or the time is up. Each pass is given only what remains
        // of the wait.
        QDeadlineTimer deadline(waitMs);
        while (!m_closedByPeer && !deadline.hasExpired())
            out += read(int(deadline.remainingTime()));
        return out;
    }

private:
    // Holds -1 when connecting failed; otherwise it is closed by the destructor.
    int m_fd;
    // Set by read() and never cleared, so readToEnd() returns empty at once when the end was
    // already seen.
    bool m_closedByPeer = false;
};

}  // namespace

// Qt Test runs the slots in the order declared and feeds each one from the slot of the same name
// ending in _data. There is no fixture member: tests build what they need, so a data row that
// talks to a server starts from a fresh one.
class ServerTest : public QObject {
    Q_OBJECT

private slots:
    void signUpThenSignInWithMailedCodes();
    void refusedCodes_data();
    void refusedCodes();
    void resendIsSpacedAndReplacesTheCode();
    void callsWithoutAValidTokenAreRefused_data();
    void callsWithoutAValidTokenAreRefused();
    void anotherUsersBookIsRefused();
    void memberIsRefusedAdminActions();
    void bookCreateFavouriteUpdate();
    void bookSettingsAreCheckedBeforeAnyChange();
    void logoUploadServeAndDelete();
    void bookDeletionNeedsCodeAndCountsWhatWent();
    void profilePhotoAndAccountDeletion();
    void accountDeletionTakesTheBooksItAdministers();
    void publicReadsNeedNoHeaders();
    void aboutNamesTheManifestsLatest();
    void streamArrivesLineByLine();
    void secretsAreNotStoredInClear();
    void demoSeedGivesThreeBooks();
    void demoBusinessesAgreeEverywhere();
    void centsFromText_data();
    void centsFromText();
    void centsFromNumber_data();
    void centsFromNumber();
    void valuesAreRefusedNotBent();
    void jsonTextStrings_data();
    void jsonTextStrings();
    void jsonTextEveryCharacter();
    void jsonTextNumbers_data();
    void jsonTextNumbers();
    void jsonTextLongAnswer();
    void moneyIsWrittenFromCents_data();
    void moneyIsWrittenFromCents();
    void answersAreQtsJsonButForMoney();
    void controlCharactersAreRefused();
    void wrongCodesAreBudgetedPerAddress();
    void bodiesWithoutALengthAreRefusedUnread_data();
    void bodiesWithoutALengthAreRefusedUnread();
    void slowClientsLeaveRoomForOthers();
    void silentClientsAreDropped();
    void requestLogKeepsWhatWasAnswered();
    void textsFollowTheCallersLanguage();
    void keptAnswersGoWithTheirTables_data();
    void keptAnswersGoWithTheirTables();
    void keptListsLeaveInPieces();
    void aListSentInPiecesIsSentWhole();
};

// The whole sign-up and sign-in road works with the code read from the mail drop.
void ServerTest::signUpThenSignInWithMailedCodes() {
    ServerFixture f;
    QVERIFY(f.isRunning());
    // The answer gives the address back as typed, the mail is looked up in lower case, and later
    // calls use other casings. They all have to reach one account.
    const QString email = QStringLiteral("Ana@Example.com");
    // The book's name is sent with a blank at each end and has to come back as "Mi casa". The
    // empty phone does not stop the registration.
    const auto reg = f.call("POST", QStringLiteral("/api/register"),
                            QJsonObject{{QStringLiteral("issueToTrackName"), QStringLiteral(" Mi casa ")},
                                        {QStringLiteral("email"), email},
                                        {QStringLiteral("password"), QStringLiteral("secret-1")},
                                        {QStringLiteral("firstName"), QStringLiteral("Ana")},
                                        {QStringLiteral("lastName"), QStringLiteral("Soto")},
                                        {QStringLiteral("phone"), QStringLiteral("")},
                                        {QStringLiteral("currency"), QStringLiteral("USD")}});
    QCOMPARE(reg.status, 200);
    QCOMPARE(reg.contentType, QByteArray("application/json; charset=utf-8"));
    QCOMPARE(reg.json.value(QStringLiteral("email")).toString(), email);
    // The purpose is taken from the answer and sent back with the code, not assumed here.
    const QString purpose = reg.json.value(QStringLiteral("purpose")).toString();
    QVERIFY(!purpose.isEmpty());
    // No account exists before the code comes back.
    QCOMPARE(f.call("POST", QStringLiteral("/api/login"),
                    QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("secret-1")}})
                 .status,
             401);

    const QString code = f.latestCode(QStringLiteral("ana@example.com"));
    QCOMPARE(code.size(), 6);
    const auto verified = f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(email, code, purpose));
    QCOMPARE(verified.status, 200);
    const QString token = verified.json.value(QStringLiteral("token")).toString();
    // Sets a floor for the token's length and leaves its exact form open.
    QVERIFY(token.size() >= 40);
    const QJsonObject user = verified.json.value(QStringLiteral("user")).toObject();
    QCOMPARE(user.value(QStringLiteral("firstName")).toString(), QStringLiteral("Ana"));
    const QJsonArray books = user.value(QStringLiteral("issuesToTrack")).toArray();
    QCOMPARE(books.size(), 1);
    QCOMPARE(books[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Mi casa"));
    QCOMPARE(books[0].toObject().value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
    QCOMPARE(books[0].toObject().value(QStringLiteral("isAdmin")).toBool(), true);
    QCOMPARE(verified.json.value(QStringLiteral("activeIssueToTrackId")), books[0].toObject().value(QStringLiteral("id")));
    // Looks at the raw bytes because parsed JSON cannot tell 5 from 5.0: the id has to be written
    // as a whole number followed directly by a comma.
    QVERIFY(verified.body.contains("\"id\":" + QByteArray::number(user.value(QStringLiteral("id")).toInteger()) + ","));

    const auto me = f.call("GET", QStringLiteral("/api/me"), {}, token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json.value(QStringLiteral("email")).toString(), email);

    // Registering the same address again, in any letter case, is refused.
    const auto again = f.call("POST", QStringLiteral("/api/register"),
                              QJsonObject{{QStringLiteral("issueToTrackName"), QStringLiteral("X")},
                                          {QStringLiteral("email"), QStringLiteral("ANA@example.com")},
                                          {QStringLiteral("password"), QStringLiteral("secret-1")}});
    QCOMPARE(again.status, 409);
    QCOMPARE(again.json.value(QStringLiteral("error")).toString(), QStringLiteral("email_taken"));

    // Signing in: wrong password first, then password and code.
    const auto wrong = f.call("POST", QStringLiteral("/api/login"),
                              QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("nope-nope")}});
    QCOMPARE(wrong.status, 401);
    QCOMPARE(wrong.json.value(QStringLiteral("error")).toString(), QStringLiteral("invalid_credentials"));
    // No account, no language known: the app words the code in its own.
    QVERIFY(!wrong.json.contains(QStringLiteral("message")));
    // A third casing of the address. signIn() goes through both steps, the password and the mailed
    // code.
    const QString second = f.signIn(QStringLiteral("ana@EXAMPLE.com"), QStringLiteral("secret-1"));
    QVERIFY(!second.isEmpty());
    // Each sign-in opens a session of its own, so its token is not the one that registration gave.
    QVERIFY(second != token);
    QCOMPARE(f.call("GET", QStringLiteral("/api/issues-to-track"), {}, second).status, 200);
}

void ServerTest::refusedCodes_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong") << "wrong" << 400 << "bad_code";
    QTest::newRow("expired") << "expired" << 400 << "bad_code";
    QTest::newRow("reused") << "reused" << 400 << "bad_code";
    // The right code gets 429 here, not 400, because five wrong tries have used it up.
    QTest::newRow("right code after five wrong tries") << "exhausted" << 429 << "too_many_attempts";
    QTest::newRow("code of another purpose") << "purpose" << 400 << "bad_code";
}

// Codes are single use, expire, allow a few tries and only sign in for their own purpose.
void ServerTest::refusedCodes() {
    QFETCH(QString, how);
    QFETCH(int, status);
    QFETCH(QString, error);
    ServerFixture f;
    // Every row starts from a genuine login code. The branches then spoil the code, the clock or
    // the purpose, and the one call at the end is judged.
    const auto account = f.signUp();
    QVERIFY(!account.token.isEmpty());
    const auto login = f.call("POST", QStringLiteral("/api/login"),
                              QJsonObject{{QStringLiteral("email"), account.email}, {QStringLiteral("password"), account.password}});
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json.value(QStringLiteral("purpose")).toString(), QStringLiteral("login"));
    QString code = f.latestCode(account.email);
    QString purpose = QStringLiteral("login");

    if (how == QLatin1String("wrong")) {
        code = otherCode(code);
    } else if (how == QLatin1String("expired")) {
        // Eleven minutes on the server's clock are more than a code lives, and the test need not
        // wait for them.
        f.server().advanceClock(11 * 60);
    } else if (how == QLatin1String("reused")) {
        // The first use succeeds; the call at the end presents the same code again.
        QCOMPARE(f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(account.email, code, purpose)).status, 200);
    } else if (how == QLatin1String("exhausted")) {
        // Each of the five wrong tries still answers 400. The sixth call, with the right code, is
        // the one that meets 429.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(account.email, otherCode(code), purpose)).status,
                     400);
    } else if (how == QLatin1String("purpose")) {
        // This code is live and is sent with its own purpose, yet it must not open a session: it
        // was mailed for deleting the account.
        QCOMPARE(f.call("POST", QStringLiteral("/api/account/delete-code"), {}, account.token).status, 200);
        code = f.latestCode(account.email);
        purpose = QStringLiteral("account_delete");
    }
    const auto answer = f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(account.email, code, purpose));
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json.value(QStringLiteral("error")).toString(), error);
    QVERIFY(!answer.json.contains(QStringLiteral("token")));
    // The app words the code in its own language; a new code lifts the refusal, no wait does.
    QVERIFY(!answer.json.contains(QStringLiteral("message")));
    QVERIFY(!answer.json.contains(QStringLiteral("retryAfter")));
}

// A new code needs the spacing, and then the old code no longer works.
void ServerTest::resendIsSpacedAndReplacesTheCode() {
    ServerFixture f;
    const auto account = f.signUp();
    QCOMPARE(f.call("POST", QStringLiteral("/api/login"),
                    QJsonObject{{QStringLiteral("email"), account.email}, {QStringLiteral("password"), account.password}})
                 .status,
             200);
    // Read before the resend, since latestCode() gives the newest mail and the old code is needed
    // below.
    const QString first = f.latestCode(account.email);
    const QJsonObject challenge{{QStringLiteral("email"), account.email}, {QStringLiteral("purpose"), QStringLiteral("login")}};
    const auto tooSoon = f.call("POST", QStringLiteral("/api/resend-otp"), challenge);
    QCOMPARE(tooSoon.status, 429);
    QCOMPARE(tooSoon.json.value(QStringLiteral("error")).toString(), QStringLiteral("resend_too_soon"));
    // The app says the wait in its own language.
    QVERIFY(!tooSoon.json.contains(QStringLiteral("message")));
    const int wait = tooSoon.json.value(QStringLiteral("retryAfter")).toInt();
    // The login has only just mailed a code, so what remains of the 60-second spacing lies between
    // 1 and 60 whole seconds.
    QVERIFY2(wait >= 1 && wait <= 60, tooSoon.body.constData());

    // One second more than the spacing.
    f.server().advanceClock(61);
    QCOMPARE(f.call("POST", QStringLiteral("/api/resend-otp"), challenge).status, 200);
    const QString second = f.latestCode(account.email);
    QCOMPARE(second.size(), 6);
    // Two draws of six digits can coincide. The old code would then also be the new one and
    // rightly work, so the check is left out in that case.
    if (second != first)
        QCOMPARE(f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(account.email, first, QStringLiteral("login"))).status,
                 400);
    // Presenting the old code above counts as a wrong try and must not spoil the new one.
    QCOMPARE(f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(account.email, second, QStringLiteral("login"))).status,
             200);

    // Nothing was ever asked for this address, so there is no code to replace: 404, not the 429 of
    // a resend that comes too soon.
    const auto unknown = f.call("POST", QStringLiteral("/api/resend-otp"),
                                QJsonObject{{QStringLiteral("email"), QStringLiteral("nobody@example.com")},
                                            {QStringLiteral("purpose"), QStringLiteral("login")}});
    QCOMPARE(unknown.status, 404);
    QCOMPARE(unknown.json.value(QStringLiteral("error")).toString(), QStringLiteral("no_pending_code"));
    QVERIFY(!unknown.json.contains(QStringLiteral("message")));
}

void ServerTest::callsWithoutAValidTokenAreRefused_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("no token") << "none";
    QTest::newRow("made-up token") << "bad";
    QTest::newRow("expired session") << "expired";
    QTest::newRow("token in the query of a normal call") << "query";
}

// Every /api/ call but the sign-in ones needs a live bearer token; the 401 body lets the app say "session expired".
void ServerTest::callsWithoutAValidTokenAreRefused() {
    QFETCH(QString, how);
    ServerFixture f;
    const auto account = f.signUp();
    QString token;
    QString path = QStringLiteral("/api/me");
    // Swaps the first character for one it is sure not to be. The made-up token keeps the length
    // of a real one and differs in a single place.
    if (how == QLatin1String("bad"))
        token = (account.token.startsWith(u'x') ? QStringLiteral("y") : QStringLiteral("x")) + account.token.mid(1);
    if (how == QLatin1String("expired")) {
        token = account.token;
        // 31 days on the server's clock, longer than a session lives.
        f.server().advanceClock(31LL * 24 * 3600);
    }
    // The token variable stays empty here, so the query is the only place where a valid one
    // appears, and an ordinary call must not look there. The logo's address does accept it, as
    // logoUploadServeAndDelete() checks.
    if (how == QLatin1String("query"))
        path += QStringLiteral("?access_token=") + account.token;
    for (const QString &p : {path, QStringLiteral("/api/issues-to-track"), QStringLiteral("/api/ai/status")}) {
        const auto a = f.call("GET", p == QLatin1String("/api/me") ? path : p, {}, token);
        QCOMPARE(a.status, 401);
        // This 401 carries "code", whereas the 401 of a wrong password carries "error". The next
        // check keeps the two apart.
        QCOMPARE(a.json.value(QStringLiteral("code")).toString(), QStringLiteral("unauthorized"));
        QVERIFY(!a.json.contains(QStringLiteral("error")));
    }
    // The book header is a valid one, and the answer is still 401 rather than 403: the token is
    // judged before the book.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}},
                    token, account.bookId)
                 .status,
             401);
}

// The book header must name a book of the caller; ids of other users' books lead nowhere.
void ServerTest::anotherUsersBookIsRefused() {
    ServerFixture f;
    const auto ana = f.signUp(QStringLiteral("Ana's"));
    const auto ben = f.signUp(QStringLiteral("Ben's"));
    // A valid token of one user with the book id of another; each would be accepted beside its
    // proper partner.
    const auto patch = f.call("PATCH", QStringLiteral("/api/issue-to-track"),
                              QJsonObject{{QStringLiteral("name"), QStringLiteral("Mine now")}}, ben.token, ana.bookId);
    QCOMPARE(patch.status, 403);
    QCOMPARE(patch.json.value(QStringLiteral("error")).toString(), QStringLiteral("not_a_member"));
    QCOMPARE(f.call("GET", QStringLiteral("/api/issue-to-track/logo"), {}, ben.token, ana.bookId).status, 403);
    // This route takes the book from its path instead of the header, and a book that is not the
    // caller's answers 404 there.
    QCOMPARE(f.call("POST", QStringLiteral("/api/issues-to-track/%1/favourite").arg(ana.bookId),
                    QJsonObject{{QStringLiteral("favourite"), true}}, ben.token)
                 .status,
             404);
    QCOMPARE(f.call("POST", QStringLiteral("/api/issue-to-track/delete-code"), {}, ben.token, ana.bookId).status, 403);
    // A book route without any book header says which header is missing.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"), {}, ben.token).json.value(QStringLiteral("error")).toString(),
             QStringLiteral("issue_to_track_required"));
    // Read back as the owner, because a 403 by itself does not show that nothing was written.
    const auto book = f.call("GET", QStringLiteral("/api/me"), {}, ana.token);
    QCOMPARE(book.json.value(QStringLiteral("issuesToTrack")).toArray()[0].toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Ana's"));
}

// Settings, logo and deletion of a book belong to its admins; a plain member is refused but may read.
void ServerTest::memberIsRefusedAdminActions() {
    ServerFixture f;
    const auto owner = f.signUp(QStringLiteral("Shop"));
    const auto clerk = f.signUp(QStringLiteral("Clerk's own"));
    // The last argument is the admin flag. The same pair is added again below with true, which
    // promotes the clerk instead of making a second membership.
    f.addMember(owner.bookId, clerk.userId, false);

    const auto patch = f.call("PATCH", QStringLiteral("/api/issue-to-track"),
                              QJsonObject{{QStringLiteral("name"), QStringLiteral("Clerk's shop")}}, clerk.token, owner.bookId);
    QCOMPARE(patch.status, 403);
    QCOMPARE(patch.json.value(QStringLiteral("error")).toString(), QStringLiteral("admin_only"));
    // Only the presence of a text is checked, so its wording may change.
    QVERIFY(patch.json.value(QStringLiteral("message")).isString());
    QCOMPARE(f.upload(QStringLiteral("/api/issue-to-track/logo"), {{"logo", "l.png", kPng, "image/png"}}, clerk.token, owner.bookId)
                 .status,
             403);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/issue-to-track/logo"), {}, clerk.token, owner.bookId).status, 403);
    QCOMPARE(f.call("POST", QStringLiteral("/api/issue-to-track/delete-code"), {}, clerk.token, owner.bookId).status, 403);
    // The code is invented, which does not matter: the missing admin right is answered with 403
    // before the code would get its 400.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("code"), QStringLiteral("123456")}},
                    clerk.token, owner.bookId)
                 .status,
             403);

    // The member sees the book as not administered, can star it and can read its logo.
    const auto fav = f.call("POST", QStringLiteral("/api/issues-to-track/%1/favourite").arg(owner.bookId),
                            QJsonObject{{QStringLiteral("favourite"), true}}, clerk.token);
    QCOMPARE(fav.status, 200);
    QCOMPARE(fav.json.value(QStringLiteral("isAdmin")).toBool(), false);
    // The logo has to exist first, or the member's read would answer 404 and say nothing about its
    // rights.
    QCOMPARE(f.upload(QStringLiteral("/api/issue-to-track/logo"), {{"logo", "l.png", kPng, "image/png"}}, owner.token, owner.bookId)
                 .status,
             200);
    QCOMPARE(f.call("GET", QStringLiteral("/api/issue-to-track/logo"), {}, clerk.token, owner.bookId).status, 200);
    // Being promoted lifts the refusal.
    f.addMember(owner.bookId, clerk.userId, true);
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ok")}},
                    clerk.token, owner.bookId)
                 .status,
             200);
}

// Creating answers 201 only, starring is per user, and settings come back as saved.
void ServerTest::bookCreateFavouriteUpdate() {
    ServerFixture f;
    const auto a = f.signUp();
    const auto created = f.call("POST", QStringLiteral("/api/issues-to-track"),
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("Taller")}, {QStringLiteral("currency"), QStringLiteral("EUR")}},
                                a.token);
    QCOMPARE(created.status, 201);
    const qint64 id = created.json.value(QStringLiteral("id")).toInteger();
    // Signing up already made one book, so the created one has to have another id.
    QVERIFY(id > 0 && id != a.bookId);
    QCOMPARE(created.json.value(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
    QCOMPARE(created.json.value(QStringLiteral("isAdmin")).toBool(), true);
    // No colour was sent, so this is the one a new book starts with.
    QCOMPARE(created.json.value(QStringLiteral("themeColor")).toString(), QStringLiteral("green"));
    // The name consists of blanks only and counts as missing.
    QCOMPARE(f.call("POST", QStringLiteral("/api/issues-to-track"), QJsonObject{{QStringLiteral("name"), QStringLiteral("  ")}}, a.token)
                 .status,
             400);
    QCOMPARE(f.call("POST", QStringLiteral("/api/issues-to-track"),
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}, {QStringLiteral("currency"), QStringLiteral("euro")}}, a.token)
                 .status,
             400);

    const auto fav = f.call("POST", QStringLiteral("/api/issues-to-track/%1/favourite").arg(id),
                            QJsonObject{{QStringLiteral("favourite"), true}}, a.token);
    QCOMPARE(fav.status, 200);
    QCOMPARE(fav.json.value(QStringLiteral("favourite")).toBool(), true);
    // Signing up and the call above make two books.
    const auto list = f.call("GET", QStringLiteral("/api/issues-to-track"), {}, a.token);
    QCOMPARE(list.status, 200);
    const QJsonArray items = list.json.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2);
    // The starred book is still second: starring marks it without moving it to the front.
    QCOMPARE(items[0].toObject().value(QStringLiteral("id")).toInteger(), a.bookId);
    QCOMPARE(items[1].toObject().value(QStringLiteral("favourite")).toBool(), true);

    // Nearly every setting in one save. Null is a value an optional field accepts, as taxId shows
    // when it comes back null.
    const auto updated = f.call("PATCH", QStringLiteral("/api/issue-to-track"),
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("Taller Sur")},
                                            {QStringLiteral("kind"), QStringLiteral("company")},
                                            {QStringLiteral("themeColor"), QStringLiteral("blue")},
                                            {QStringLiteral("timezone"), QStringLiteral("America/New_York")},
                                            {QStringLiteral("country"), QStringLiteral("US")},
                                            {QStringLiteral("salesTaxState"), QJsonValue::Null},
                                            {QStringLiteral("latitude"), -12.05},
                                            {QStringLiteral("longitude"), -77.04},
                                            {QStringLiteral("listed"), true},
                                            {QStringLiteral("businessName"), QStringLiteral("Taller Sur SAC")},
                                            {QStringLiteral("taxId"), QJsonValue::Null}},
                                a.token, id);
    QCOMPARE(updated.status, 200);
    const QJsonObject b = updated.json;
    QCOMPARE(b.value(QStringLiteral("name")).toString(), QStringLiteral("Taller Sur"));
    QCOMPARE(b.value(QStringLiteral("kind")).toString(), QStringLiteral("company"));
    QCOMPARE(b.value(QStringLiteral("themeColor")).toString(), QStringLiteral("blue"));
    QCOMPARE(b.value(QStringLiteral("country")).toString(), QStringLiteral("US"));
    QCOMPARE(b.value(QStringLiteral("latitude")).toDouble(), -12.05);
    // Listed with a location but no published price list: the listing leads nowhere yet.
    QCOMPARE(b.value(QStringLiteral("listingLive")).toBool(), false);
    QCOMPARE(b.value(QStringLiteral("listingProblem")).toString(), QStringLiteral("catalog_missing"));
    QCOMPARE(b.value(QStringLiteral("businessName")).toString(), QStringLiteral("Taller Sur SAC"));
    QVERIFY(b.value(QStringLiteral("taxId")).isNull());
    // Neither the star nor the currency was in the body, so both have to be as they were: a PATCH
    // leaves alone what it does not name.
    QCOMPARE(b.value(QStringLiteral("favourite")).toBool(), true);
    QCOMPARE(b.value(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
    // Clearing the location sends both coordinates as null.
    const auto cleared = f.call("PATCH", QStringLiteral("/api/issue-to-track"),
                                QJsonObject{{QStringLiteral("latitude"), QJsonValue::Null}, {QStringLiteral("longitude"), QJsonValue::Null}},
                                a.token, id);
    // Null is accepted here because it is given for both halves. One coordinate without the other
    // is refused, as bookSettingsAreCheckedBeforeAnyChange() shows.
    QCOMPARE(cleared.status, 200);
    QVERIFY(cleared.json.value(QStringLiteral("latitude")).isNull());
    // An empty body is a valid save that changes nothing.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"), {}, a.token, id).json.value(QStringLiteral("name")).toString(),
             QStringLiteral("Taller Sur"));
}

void ServerTest::bookSettingsAreCheckedBeforeAnyChange() {
    // One bad value refuses the whole save: nothing of it is written.
    ServerFixture f;
    const auto a = f.signUp(QStringLiteral("Keep"));
    // One bad value per pair: a colour that is not offered, a four-letter currency, an unknown
    // zone, a kind in the wrong case, a null name, a text where a boolean belongs and a latitude
    // above 90.
    const QList<std::pair<const char *, QJsonValue>> bad{
        {"themeColor", QStringLiteral("teal")}, {"currency", QStringLiteral("EURO")}, {"timezone", QStringLiteral("Mars/Base")},
        {"kind", QStringLiteral("Company")},     {"name", QJsonValue::Null},           {"hasBusiness", QStringLiteral("yes")},
        {"latitude", 120.0}};
    for (const auto &[key, value] : bad) {
        // Each body also carries a valid new name, so a save that wrote fields as it read them
        // would show "Changed" at the end. In the row whose key is the name itself, the null
        // replaces it.
        QJsonObject body{{QStringLiteral("name"), QStringLiteral("Changed")}, {QString::fromLatin1(key), value}};
        // Longitude goes along so that the refusal is for the latitude's range and not for half a
        // pair of coordinates.
        if (QLatin1String(key) == QLatin1String("latitude"))
            body.insert(QStringLiteral("longitude"), 0.0);
        const auto answer = f.call("PATCH", QStringLiteral("/api/issue-to-track"), body, a.token, a.bookId);
        QVERIFY2(answer.status == 400, key);
        QCOMPARE(answer.json.value(QStringLiteral("error")).toString(), QStringLiteral("invalid_field"));
    }
    // Within range, but a latitude without its longitude.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("latitude"), 1.0}}, a.token, a.bookId)
                 .status,
             400);
    QCOMPARE(f.callRaw("PATCH", QStringLiteral("/api/issue-to-track"), "{not json", "application/json", a.token, a.bookId).status,
             400);
    // Well-formed JSON, yet an array: the body of a save has to be an object.
    QCOMPARE(f.callRaw("PATCH", QStringLiteral("/api/issue-to-track"), "[1,2]", "application/json", a.token, a.bookId).status, 400);
    const auto me = f.call("GET", QStringLiteral("/api/me"), {}, a.token);
    QCOMPARE(me.json.value(QStringLiteral("issuesToTrack")).toArray()[0].toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Keep"));
}

// A logo is an image under a generated name, shown to members and removable.
void ServerTest::logoUploadServeAndDelete() {
    ServerFixture f;
    const auto a = f.signUp();
    QCOMPARE(f.call("GET", QStringLiteral("/api/issue-to-track/logo"), {}, a.token, a.bookId).status, 404);
    // The file name tries to climb out of the folder. Its effect on the disk is checked below.
    const auto up = f.upload(QStringLiteral("/api/issue-to-track/logo"), {{"logo", "../../evil name.png", kPng, "image/png"}},
                             a.token, a.bookId);
    QCOMPARE(up.status, 200);
    QCOMPARE(up.json.value(QStringLiteral("hasLogo")).toBool(), true);
    // The additional v in the query does not get in the way of serving the logo.
    const auto logo = f.call("GET", QStringLiteral("/api/issue-to-track/logo?v=1"), {}, a.token, a.bookId);
    QCOMPARE(logo.status, 200);
    QCOMPARE(logo.body, kPng);
    QCOMPARE(logo.contentType, QByteArray("image/png"));
    // Exactly one file in the folder, under a name without a trace of the one that was sent.
    const QStringList stored = QDir(f.dataDir() + QStringLiteral("/files")).entryList(QDir::Files);
    QCOMPARE(stored.size(), 1);
    QVERIFY(!stored.first().contains(QStringLiteral("evil")));
    // The system browser's form of the address: token and book in the query.
    QCOMPARE(f.call("GET", QStringLiteral("/api/issue-to-track/logo?access_token=%1&issueToTrackId=%2").arg(a.token).arg(a.bookId))
                 .status,
             200);

    // The part is declared as image/png but holds HTML. The bytes decide and not the declaration,
    // hence 415.
    const auto html = f.upload(QStringLiteral("/api/issue-to-track/logo"),
                               {{"logo", "x.png", "<html><script>alert(1)</script></html>", "image/png"}}, a.token, a.bookId);
    QCOMPARE(html.status, 415);
    // A good image under the field name the profile photo uses; the logo route misses its own
    // field and answers 400.
    const auto missing = f.upload(QStringLiteral("/api/issue-to-track/logo"), {{"photo", "x.png", kPng, "image/png"}}, a.token, a.bookId);
    QCOMPARE(missing.status, 400);
    StandInOptions small = ServerFixture::defaultOptions();
    // The 100 bytes of padding below are over this limit by themselves. A separate server is used
    // because the limit is given when it is built.
    small.maxImageBytes = 64;
    ServerFixture tight(small);
    const auto b = tight.signUp();
    QCOMPARE(tight.upload(QStringLiteral("/api/issue-to-track/logo"), {{"logo", "x.png", kPng + QByteArray(100, '\0'), "image/png"}},
                          b.token, b.bookId)
                 .status,
             413);

    const auto removed = f.call("DELETE", QStringLiteral("/api/issue-to-track/logo"), {}, a.token, a.bookId);
    QCOMPARE(removed.status, 200);
    QCOMPARE(removed.json.value(QStringLiteral("hasLogo")).toBool(), false);
    QCOMPARE(f.call("GET", QStringLiteral("/api/issue-to-track/logo"), {}, a.token, a.bookId).status, 404);
    // Nothing left means that the removal took the file as well as the reference to it, and that
    // the refused uploads left none behind.
    QVERIFY(QDir(f.dataDir() + QStringLiteral("/files")).entryList(QDir::Files).isEmpty());
}

// Deleting a book takes its e-mailed code, answers the counts, and never takes the user's last book.
void ServerTest::bookDeletionNeedsCodeAndCountsWhatWent() {
    ServerFixture f;
    const auto a = f.signUp(QStringLiteral("Home"));
    // With a single book the refusal comes as early as the request for a code, so no useless code
    // is mailed.
    const auto lastCode = f.call("POST", QStringLiteral("/api/issue-to-track/delete-code"), {}, a.token, a.bookId);
    QCOMPARE(lastCode.status, 409);
    QCOMPARE(lastCode.json.value(QStringLiteral("error")).toString(), QStringLiteral("last_issue_to_track"));
    QVERIFY(!lastCode.json.contains(QStringLiteral("message")));

    const qint64 shop = f.createBook(a.token, QStringLiteral("Shop"));
    QVERIFY(shop > 0);
    // The entries are inserted directly into the server's database, which skips the upload route;
    // only their number matters here.
    ServerContext *ctx = f.server().context();
    for (int i = 0; i < 3; ++i)
        ctx->db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, occurred_at, created_at) "
                       "VALUES (?, 'expense', 1050, ?, ?)",
                       {shop, ctx->nowText(), ctx->nowText()});
    // One entry in the other book, which has to survive. It is the 1 counted after the deletion.
    ctx->db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, occurred_at, created_at) "
                   "VALUES (?, 'income', 99, ?, ?)",
                   {a.bookId, ctx->nowText(), ctx->nowText()});
    QCOMPARE(f.upload(QStringLiteral("/api/issue-to-track/logo"), {{"logo", "l.png", kPng, "image/png"}}, a.token, shop).status, 200);

    const auto asked = f.call("POST", QStringLiteral("/api/issue-to-track/delete-code"), {}, a.token, shop);
    QCOMPARE(asked.status, 200);
    QCOMPARE(asked.json.value(QStringLiteral("email")).toString(), a.email);
    const QString code = f.latestCode(a.email);
    // A wrong try does not use the code up: the right one is still accepted after this miss and
    // after the one with the wrong book.
    const auto wrong = f.call("DELETE", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("code"), otherCode(code)}},
                              a.token, shop);
    QCOMPARE(wrong.status, 400);
    QCOMPARE(wrong.json.value(QStringLiteral("error")).toString(), QStringLiteral("bad_code"));
    // A deletion code is for that book only.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("code"), code}}, a.token, a.bookId)
                 .status,
             400);

    const auto deleted = f.call("DELETE", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("code"), code}}, a.token, shop);
    QCOMPARE(deleted.status, 200);
    // The three entries from the loop are counted, and further down one file, the logo.
    QCOMPARE(deleted.json.value(QStringLiteral("transactions")).toInteger(), 3);
    QCOMPARE(deleted.json.value(QStringLiteral("sales")).toInteger(), 0);
    QCOMPARE(deleted.json.value(QStringLiteral("tickets")).toInteger(), 0);
    QCOMPARE(deleted.json.value(QStringLiteral("files")).toInteger(), 1);
    QVERIFY(QDir(f.dataDir() + QStringLiteral("/files")).entryList(QDir::Files).isEmpty());
    // Counts over all books, so the shop's entries have to be gone and the other book's single
    // entry left.
    QCOMPARE(ctx->db().scalar("SELECT COUNT(*) FROM transactions"), 1);
    const auto list = f.call("GET", QStringLiteral("/api/issues-to-track"), {}, a.token);
    QCOMPARE(list.json.value(QStringLiteral("items")).toArray().size(), 1);
    // The book went, and the caller's membership with it, so the answer is the 403 for strangers
    // and not the 400 for a spent code.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/issue-to-track"), QJsonObject{{QStringLiteral("code"), code}}, a.token, shop).status,
             403);
}

// Profile edits, the photo's road, and account deletion with its code.
void ServerTest::profilePhotoAndAccountDeletion() {
    ServerFixture f;
    const auto a = f.signUp(QStringLiteral("Shared"));
    const auto b = f.signUp();
    const auto stranger = f.signUp();
    f.addMember(a.bookId, b.userId, false);

    // Blanks around the name are trimmed. The locale set here also decides the language of the
    // message compared a few lines below.
    const auto patched = f.call("PATCH", QStringLiteral("/api/profile"),
                                QJsonObject{{QStringLiteral("firstName"), QStringLiteral("  Eva ")}, {QStringLiteral("locale"), QStringLiteral("en")}},
                                a.token);
    QCOMPARE(patched.status, 200);
    QCOMPARE(patched.json.value(QStringLiteral("firstName")).toString(), QStringLiteral("Eva"));
    QCOMPARE(patched.json.value(QStringLiteral("locale")).toString(), QStringLiteral("en"));
    const auto taken = f.call("PATCH", QStringLiteral("/api/profile"), QJsonObject{{QStringLiteral("email"), b.email}}, a.token);
    QCOMPARE(taken.status, 409);
    QCOMPARE(taken.json.value(QStringLiteral("message")).toString(), QStringLiteral("This email is already registered"));
    QCOMPARE(f.call("GET", QStringLiteral("/api/email/available?email=%1").arg(b.email)).json.value(QStringLiteral("available")).toBool(),
             false);
    // exceptUserId leaves that user out of the search, so a form can check an address its own user
    // already has without being told it is taken.
    QCOMPARE(f.call("GET", QStringLiteral("/api/email/available?email=%1&exceptUserId=%2").arg(b.email).arg(b.userId))
                 .json.value(QStringLiteral("available")).toBool(),
             true);
    // The new password must not work yet; otherwise the success below would not prove that the
    // change did anything.
    QVERIFY(!f.signIn(a.email, QStringLiteral("changed-pass")).size());
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), QJsonObject{{QStringLiteral("password"), QStringLiteral("changed-pass")}}, a.token)
                 .status,
             200);
    QVERIFY(!f.signIn(a.email, QStringLiteral("changed-pass")).isEmpty());

    const auto photo = f.upload(QStringLiteral("/api/profile/photo"), {{"photo", "me.png", kPng, "image/png"}}, a.token);
    QCOMPARE(photo.status, 200);
    // The address already has a query, which is why the width is added with "&" and not "?".
    const QString url = photo.json.value(QStringLiteral("photoUrl")).toString();
    QVERIFY(url.startsWith(QLatin1String("/api/")));
    QCOMPARE(f.call("GET", url + QStringLiteral("&w=300"), {}, a.token).body, kPng);
    QCOMPARE(f.call("GET", url, {}, b.token).status, 200);          // shares a book
    QCOMPARE(f.call("GET", url, {}, stranger.token).status, 404);   // shares nothing
    const auto noPhoto = f.call("DELETE", QStringLiteral("/api/profile/photo"), {}, a.token);
    QCOMPARE(noPhoto.status, 200);
    QVERIFY(noPhoto.json.value(QStringLiteral("photoUrl")).isNull());

    QCOMPARE(f.call("POST", QStringLiteral("/api/account/delete-code"), {}, a.token).json.value(QStringLiteral("email")).toString(),
             a.email);
    const QString code = f.latestCode(a.email);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/account"), QJsonObject{{QStringLiteral("code"), otherCode(code)}}, a.token).status,
             400);
    // After a wrong code the account and its session are untouched.
    QCOMPARE(f.call("GET", QStringLiteral("/api/me"), {}, a.token).status, 200);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/account"), QJsonObject{{QStringLiteral("code"), code}}, a.token).status, 200);
    // The session ends with the account, so the same token now gives 401.
    QCOMPARE(f.call("GET", QStringLiteral("/api/me"), {}, a.token).status, 401);
    // The book it administered went with it; its member keeps only its own.
    const auto left = f.call("GET", QStringLiteral("/api/issues-to-track"), {}, b.token).json.value(QStringLiteral("items")).toArray();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].toObject().value(QStringLiteral("id")).toInteger(), b.bookId);
    // Deleting frees the address, so it can be registered again.
    QCOMPARE(f.call("GET", QStringLiteral("/api/email/available?email=%1").arg(a.email)).json.value(QStringLiteral("available")).toBool(),
             true);
}

// A deleted account takes every book it administers, with their entries and
// members, whoever else is in them: an invitee who signs up later finds none of
// it. A book where it was a plain member keeps its entries, without author.
void ServerTest::accountDeletionTakesTheBooksItAdministers() {
    ServerFixture f;
    const auto owner = f.signUp(QStringLiteral("Tienda"));
    const auto neighbour = f.signUp(QStringLiteral("Casa de Ana"));
    // The owner is a plain member here, so this book has to outlive the account.
    f.addMember(neighbour.bookId, owner.userId, false);
    // An address without an account so far. It is invited first and signs up only after the
    // owner's book is gone.
    const QString invitee = QStringLiteral("nuevo.%1@example.com").arg(owner.userId);
    QCOMPARE(f.call("POST", QStringLiteral("/api/members"), QJsonObject{{QStringLiteral("email"), invitee}},
                    owner.token, owner.bookId)
                 .status,
             201);
    // Records the entry through the API with the owner's token, so that the owner is its author.
    // Gives 0 if the upload was refused.
    const auto record = [&](qint64 book) {
        const auto made = f.upload(QStringLiteral("/api/transactions"),
                                   {{"type", {}, "income", {}}, {"amount", {}, "12.50", {}}}, owner.token, book);
        return made.json.value(QStringLiteral("id")).toInteger();
    };
    QVERIFY(record(owner.bookId) > 0);
    const qint64 kept = record(neighbour.bookId);
    QVERIFY(kept > 0);

    QCOMPARE(f.call("POST", QStringLiteral("/api/account/delete-code"), {}, owner.token).status, 200);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/account"),
                    QJsonObject{{QStringLiteral("code"), f.latestCode(owner.email)}}, owner.token)
                 .status,
             200);
    // Asks the database itself, because once the account is gone no token is left that could see
    // the book.
    Db &db = f.server().context()->db();
    // Each text is a table with the column that holds the book's id, completed to a query such as
    // SELECT COUNT(*) FROM transactions WHERE issue_to_track_id = ?.
    for (const char *table :
         {"issues_to_track WHERE id", "transactions WHERE issue_to_track_id", "memberships WHERE issue_to_track_id"})
        QCOMPARE(db.scalar(std::string("SELECT COUNT(*) FROM ") + table + " = ?", {owner.bookId}), 0);

    // Signs up with the invited address. An invitation that had outlived its book would show as a
    // second entry in this list.
    const auto claimed = f.signUp(QStringLiteral("Mi libro"), QStringLiteral("PEN"), invitee);
    const auto books =
        f.call("GET", QStringLiteral("/api/issues-to-track"), {}, claimed.token).json.value(QStringLiteral("items")).toArray();
    QCOMPARE(books.size(), 1);
    QCOMPARE(books[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Mi libro"));

    const auto entry = f.call("GET", QStringLiteral("/api/transactions/%1").arg(kept), {}, neighbour.token,
                              neighbour.bookId);
    QCOMPARE(entry.status, 200);
    // The entry stays and only its author is emptied: removing the user must not carry its entries
    // in other people's books along.
    QVERIFY(entry.json.value(QStringLiteral("registeredBy")).isNull());
}

// The about card's "latest" is the version manifest's, with or without the
// operator's files, so the about page's notice and the update dialog agree.
void ServerTest::aboutNamesTheManifestsLatest() {
    ServerFixture f;
    // The two answers keep the value at different depths: under "version" for the about card, at
    // the top for the manifest.
    const auto latestOf = [&](const QString &path) {
        const QJsonObject body = f.call("GET", path).json;
        return path.endsWith(u"/about") ? body.value(QStringLiteral("version")).toObject().value(QStringLiteral("latest")).toString()
                                        : body.value(QStringLiteral("latest")).toString();
    };
    // Checked first, since two missing values would be equal too.
    QVERIFY(!latestOf(QStringLiteral("/api/version")).isEmpty());
    QCOMPARE(latestOf(QStringLiteral("/api/about")), latestOf(QStringLiteral("/api/version")));
    // Compares the whole object, so a card without an about.json may hold a name and nothing
    // besides.
    QCOMPARE(f.call("GET", QStringLiteral("/api/about")).json.value(QStringLiteral("company")).toObject(),
             QJsonObject({{QStringLiteral("name"), QStringLiteral("Tarvik")}}));

    // Replaces the file while the server is running, so the server has to notice new contents
    // without a restart. The file is closed when the lambda returns, which puts the bytes on disk
    // before the next request.
    const auto write = [&](const char *name, const QByteArray &json) {
        QFile file(QDir(f.dataDir()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    };
    // An about.json naming its own (stale) latest keeps its card but not that latest.
    write("about.json", R"({"company":{"name":"Norte Soft SAC","phone":"+51 1 234"},"version":{"latest":"0.1"}})");
    QCOMPARE(latestOf(QStringLiteral("/api/about")), latestOf(QStringLiteral("/api/version")));
    // The phone comes from the file, which shows that the card was read and only its latest passed
    // over.
    QCOMPARE(f.call("GET", QStringLiteral("/api/about")).json.value(QStringLiteral("company")).toObject().value(QStringLiteral("phone")).toString(),
             QStringLiteral("+51 1 234"));
    write("version.json", R"({"latest":"9.2.0","minSupported":"1.0.0"})");
    // Now the manifest has a file too, and both addresses have to follow it.
    QCOMPARE(latestOf(QStringLiteral("/api/version")), QStringLiteral("9.2.0"));
    QCOMPARE(latestOf(QStringLiteral("/api/about")), QStringLiteral("9.2.0"));
}

// The version, about and e-mail checks are read without any header; the assistant switch follows the setting.
void ServerTest::publicReadsNeedNoHeaders() {
    StandInOptions options = ServerFixture::defaultOptions();
    // Switched on before the server is built, so that the status read further down has something
    // other than false to show.
    options.aiEnabled = true;
    ServerFixture f(options);
    const auto version = f.call("GET", QStringLiteral("/api/version"));
    QCOMPARE(version.status, 200);
    QVERIFY(version.json.value(QStringLiteral("latest")).isString());
    QVERIFY(version.json.value(QStringLiteral("minSupported")).isString());
    const auto about = f.call("GET", QStringLiteral("/api/about"));
    QCOMPARE(about.status, 200);
    QVERIFY(about.json.value(QStringLiteral("company")).isObject());
    QVERIFY(about.json.value(QStringLiteral("version")).toObject().value(QStringLiteral("latest")).isString());
    QCOMPARE(f.call("GET", QStringLiteral("/api/email/available?email=new@example.com")).json.value(QStringLiteral("available")), QJsonValue(true));
    // Compared as a QJsonValue, so a missing member fails. toBool() would turn its absence into
    // the very false expected here.
    QCOMPARE(f.call("GET", QStringLiteral("/api/email/available?email=nonsense")).json.value(QStringLiteral("available")), QJsonValue(false));
    const auto a = f.signUp();
    QCOMPARE(f.call("GET", QStringLiteral("/api/ai/status"), {}, a.token).json.value(QStringLiteral("enabled")), QJsonValue(true));
    // Sent with a valid token, so that the path is what gets refused and not the caller.
    const auto unknown = f.call("GET", QStringLiteral("/api/no-such-thing"), {}, a.token);
    QCOMPARE(unknown.status, 404);
    QCOMPARE(unknown.json.value(QStringLiteral("error")).toString(), QStringLiteral("not_found"));
}

// A streamed answer reaches the client in pieces, one JSON object per line.
void ServerTest::streamArrivesLineByLine() {
    ServerFixture f;
    const auto a = f.signUp();
    // Uses the HTTP client directly because its receiver sees each piece as it arrives, while the
    // fixture's call() gives a finished answer. Returning true from the receiver keeps the
    // transfer going.
    httplib::Client client("127.0.0.1", f.port());
    QList<QByteArray> chunks;
    auto result = client.Get("/api/stream-check?count=4", {{"Authorization", "Bearer " + a.token.toStdString()}},
                             [&](const char *data, size_t n) {
                                 chunks.append(QByteArray(data, qsizetype(n)));
                                 return true;
                             });
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    // At least two pieces show that the answer was not held back until complete. Where they are
    // cut is left open, so the lines are taken from the joined bytes.
    QVERIFY(chunks.size() >= 2);
    const QList<QByteArray> lines = chunks.join().split('\n');
    QCOMPARE(lines.size(), 6);  // four items, "done", and the empty tail after the last newline
    QCOMPARE(QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("n")).toInt(), 1);
    QCOMPARE(QJsonDocument::fromJson(lines[4]).object().value(QStringLiteral("type")).toString(), QStringLiteral("done"));
    // A streamed route asks for the token like any other.
    QCOMPARE(f.call("GET", QStringLiteral("/api/stream-check")).status, 401);
}

// Passwords, tokens and codes are kept only as digests, and the data folder is owner-only.
void ServerTest::secretsAreNotStoredInClear() {
    ServerFixture f;
    const auto a = f.signUp(QStringLiteral("Casa"), QStringLiteral("PEN"), {}, QStringLiteral("very-secret-words"));
    Db &db = f.server().context()->db();
    // The stored text names its method in front, so the prefix is checked along with the absence
    // of the password.
    const QString stored = db.queryOne("SELECT password_hash FROM users WHERE id = ?", {a.userId})->text("password_hash");
    QVERIFY(stored.startsWith(QLatin1String("pbkdf2-sha256$")));
    QVERIFY(!stored.contains(QLatin1String("very-secret")));
    // Searches for the token exactly as the client holds it; a match would mean it was stored
    // unhashed.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {a.token}), 0);
    // The details of a registration wait in this row for the code, so they are searched for the
    // password as well.
    QVERIFY(!db.queryOne("SELECT payload FROM otp_challenges WHERE purpose = 'register'")->text("payload").contains(QLatin1String("very-secret")));
    const QFileInfo mail(f.dataDir() + QStringLiteral("/mail"));
    // None of these bits may be set on the mail folder, which holds the codes in readable form.
    // Comparing with an empty set names all of them at once.
    QCOMPARE(mail.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), QFileDevice::Permissions());
}

// The demo seed makes an account whose password comes from the setting, with a personal, a Peruvian and a US book.
void ServerTest::demoSeedGivesThreeBooks() {
    StandInOptions options = ServerFixture::demoOptions();
    // The sign-in below uses this value, so a password fixed in the seed would fail.
    options.demoPassword = QStringLiteral("demo-pass-from-setting");
    ServerFixture f(options);
    QCOMPARE(f.server().demoEmail(), QStringLiteral("demo@example.com"));
    const QString token = f.signIn(QStringLiteral("demo@example.com"), QStringLiteral("demo-pass-from-setting"));
    QVERIFY(!token.isEmpty());
    const QJsonArray books = f.call("GET", QStringLiteral("/api/issues-to-track"), {}, token).json.value(QStringLiteral("items")).toArray();
    QCOMPARE(books.size(), 3);
    // Filled side by side, so the same position in both lists is the same book: PE and personal,
    // PE and company, US and company.
    QStringList countries, kinds;
    for (const auto &b : books) {
        countries << b.toObject().value(QStringLiteral("country")).toString();
        kinds << b.toObject().value(QStringLiteral("kind")).toString();
    }
    QCOMPARE(countries, (QStringList{"PE", "PE", "US"}));
    QCOMPARE(kinds, (QStringList{"personal", "company", "company"}));
    // A lower bound, so the seed may grow without touching this test.
    QVERIFY(f.server().context()->db().scalar("SELECT COUNT(*) FROM transactions") >= 10);
}

// The demo's facts are one set wherever a screen shows them: the shop's RUC
// and street on its book and its receipts' issuer, the café's place and its
// sales-tax address; About shows the maker's card; the café has something
// in every area and one instalment has its receipt.
void ServerTest::demoBusinessesAgreeEverywhere() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    QVERIFY(!token.isEmpty());
    // Keyed by name, which stays put even if the order or the ids of the seeded books change.
    QHash<QString, QJsonObject> books;
    for (const QJsonValue b : f.call("GET", QStringLiteral("/api/issues-to-track"), {}, token).json.value(QStringLiteral("items")).toArray())
        books.insert(b.toObject().value(QStringLiteral("name")).toString(), b.toObject());
    const QJsonObject shop = books.value(QStringLiteral("Bodega Santa Rosa"));
    const QJsonObject cafe = books.value(QStringLiteral("Sunny Side Café"));
    const qint64 shopId = shop.value(QStringLiteral("id")).toInteger(), cafeId = cafe.value(QStringLiteral("id")).toInteger();
    // Looking up an unknown name gives an empty object and therefore id 0, so a renamed book stops
    // the test here.
    QVERIFY(shopId && cafeId);

    const QJsonObject issuer = f.call("GET", QStringLiteral("/api/sunat"), {}, token, shopId).json.value(QStringLiteral("issuer")).toObject();
    QCOMPARE(issuer.value(QStringLiteral("ruc")).toString(), shop.value(QStringLiteral("taxId")).toString());
    QCOMPARE(issuer.value(QStringLiteral("razonSocial")).toString(), shop.value(QStringLiteral("businessName")).toString());
    // The book's location may go on after the street, so only its beginning has to match the
    // issuer's.
    QVERIFY2(shop.value(QStringLiteral("location")).toString().startsWith(issuer.value(QStringLiteral("direccion")).toString()),
             qPrintable(shop.value(QStringLiteral("location")).toString()));
    // A RUC the tax screens accept: its check digit holds.
    QCOMPARE(f.call("PUT", QStringLiteral("/api/sunat"), {{"ruc", issuer.value(QStringLiteral("ruc"))}}, token, shopId).status, 200);

    const QJsonObject tax = f.call("GET", QStringLiteral("/api/issue-to-track/sales-tax"), {}, token, cafeId).json;
    const QJsonObject address = tax.value(QStringLiteral("address")).toObject();
    const QString place = cafe.value(QStringLiteral("location")).toString();
    // The café's location has to begin with "street, city", as put together from its sales-tax
    // address.
    QVERIFY2(place.startsWith(address.value(QStringLiteral("street")).toString() + QStringLiteral(", ") +
                              address.value(QStringLiteral("city")).toString()),
             qPrintable(place));
    // The body is empty, so the lookup has to take the address from the book itself.
    const QJsonObject looked = f.call("POST", QStringLiteral("/api/issue-to-track/sales-tax/lookup"), {}, token, cafeId).json;
    QCOMPARE(looked.value(QStringLiteral("state")).toString(), tax.value(QStringLiteral("homeState")).toString());

    // The path doubles as the failure message and names the area that is empty.
    for (const char *path : {"/api/payment-methods", "/api/budgets", "/api/ticket-events", "/api/conversations"})
        QVERIFY2(!f.call("GET", QString::fromLatin1(path), {}, token, cafeId).json.value(QStringLiteral("items")).toArray().isEmpty(),
                 path);
    standin::Db &db = f.server().context()->db();
    // An instalment counts only if it has both a payment date and a document. The join limits the
    // search to the shop's own quotes.
    QVERIFY(db.scalar("SELECT COUNT(*) FROM quote_instalments i JOIN quotes q ON q.id = i.quote_id "
                      "WHERE q.issue_to_track_id = ? AND i.paid_on IS NOT NULL AND i.document_id IS NOT NULL",
                      {shopId}) > 0);

    const QJsonObject maker = f.call("GET", QStringLiteral("/api/about")).json.value(QStringLiteral("company")).toObject();
    // The key is the failure message, so a card with a gap names the missing fact.
    for (const char *key : {"ruc", "ceo", "phone", "email", "address", "website"})
        QVERIFY2(!maker.value(QString::fromLatin1(key)).toString().isEmpty(), key);
    // The name is left to the app's own maker name.
    QVERIFY(!maker.contains(QStringLiteral("name")));
}

void ServerTest::centsFromText_data() {
    QTest::addColumn<QString>("text");
    // None of the amounts used here is really minus one cent, so -1 is free to mean refusal.
    QTest::addColumn<qint64>("cents");  // -1: refused
    QTest::newRow("two decimals") << "12.34" << qint64(1234);
    QTest::newRow("one decimal") << "0.5" << qint64(50);
    QTest::newRow("whole, negative") << "-5" << qint64(-500);
    // Neither 1.00 nor 1.01 will do: rounding would store an amount nobody typed.
    QTest::newRow("a third decimal") << "1.005" << qint64(-1);
    QTest::newRow("under a cent") << "0.001" << qint64(-1);
    // Worth exactly 150 cents, and still refused. The rule counts the decimals written, not their
    // value.
    QTest::newRow("a third decimal of nothing") << "1.500" << qint64(-1);
    // A million million units are 10^14 cents. The bound itself is allowed, on both sides of zero,
    // and one cent more is not.
    QTest::newRow("the largest amount") << "1000000000000.00" << qint64(100'000'000'000'000);
    QTest::newRow("the largest amount, negative") << "-1000000000000" << qint64(-100'000'000'000'000);
    QTest::newRow("a cent past the largest") << "1000000000000.01" << qint64(-1);
    QTest::newRow("fifteen digits") << "999999999999999.99" << qint64(-1);
    // Forms a general number parser might take, an exponent or a decimal comma, are no amounts
    // here.
    QTest::newRow("exponent") << "1e3" << qint64(-1);
    QTest::newRow("comma") << "1,50" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

// Money typed as text becomes exact cents without passing through a double;
// nothing past the cent is rounded into it.
void ServerTest::centsFromText() {
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    // Where an amount is expected, value_or(-999) gives a number that no row has, so a wrongly
    // refused text fails the comparison instead of reading an empty optional.
    const auto parsed = standin::centsFromText(text);
    if (cents == -1)
        QVERIFY(!parsed);
    else
        QCOMPARE(parsed.value_or(-999), cents);
}

void ServerTest::centsFromNumber_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<qint64>("cents"); // -1: refused
    QTest::newRow("one decimal") << 1.1 << qint64(110);
    QTest::newRow("two decimals") << 19.99 << qint64(1999);
    QTest::newRow("negative") << -0.07 << qint64(-7);
    // The double sum of 0.1 and 0.2 is 0.30000000000000004. Such a tail comes from the arithmetic
    // and must not be mistaken for a third decimal.
    QTest::newRow("a sum's remainder in the double") << 0.1 + 0.2 << qint64(30);
    // Doubles of this size lie about 0.000002 apart, so .23 is held only roughly and still has to
    // give the exact cent.
    QTest::newRow("large, to the cent") << 12345678901.23 << qint64(1234567890123);
    QTest::newRow("the largest amount") << 1e12 << qint64(100'000'000'000'000);
    QTest::newRow("under a cent") << 0.001 << qint64(-1);
    QTest::newRow("a third decimal") << 1.999 << qint64(-1);
    // Small, but far larger than the error of a double near 5, so it is a real decimal past the
    // cent and is refused. Together with the 0.1 + 0.2 row it brackets the tolerance.
    QTest::newRow("a millionth") << 5.000001 << qint64(-1);
    // Doubles lie about 0.0001 apart here, so this sum really differs from the largest amount and
    // is not rounded back to it.
    QTest::newRow("past the largest") << 1e12 + 0.01 << qint64(-1);
}

// A JSON number is the amount its text wrote: two decimals at most, never
// rounded to the cent.
void ServerTest::centsFromNumber() {
    QFETCH(double, number);
    QFETCH(qint64, cents);
    // The parser gets the double alone and has to judge the decimals from its value, unlike
    // centsFromText(), which sees the characters.
    const auto parsed = standin::centsFromNumber(number);
    if (cents == -1)
        QVERIFY(!parsed);
    else
        QCOMPARE(parsed.value_or(-999), cents);
}

// Values that used to be bent into something storable are refused, each
// with 400 naming its field in the caller's language: an amount past the
// cent, a name or phone longer than an account keeps.
void ServerTest::valuesAreRefusedNotBent() {
    ServerFixture f;
    const auto a = f.signUp();
    auto call = [&](const char *method, const char *path, const QJsonObject &body) {
        return f.call(method, QString::fromLatin1(path), body, a.token, a.bookId);
    };
    // One bad field per row and the rest valid, so the field named in the answer is certain.
    // 1.999, for instance, would turn into 2.00 if it were rounded.
    const struct {
        const char *method;
        const char *path;
        QJsonObject body;
        const char *field;
    } refusals[] = {
        {"POST", "/api/products", {{"name", "Plato"}, {"salePrice", 0.001}}, "salePrice"},
        {"POST", "/api/products", {{"name", "Plato"}, {"salePrice", 1.999}}, "salePrice"},
        {"POST", "/api/debts", {{"direction", "receivable"}, {"partyName", "Ana"}, {"amount", "12.345"}}, "amount"},
        {"PATCH", "/api/profile", {{"firstName", QString(1'000'000, QLatin1Char('a'))}}, "firstName"},
        {"PATCH", "/api/profile", {{"phone", QString(41, QLatin1Char('9'))}}, "phone"},
    };
    // Taken before any refused save, to compare with the profile afterwards.
    const QJsonObject before = call("GET", "/api/me", {}).json;
    // The language is set through the profile, and every refusal is then repeated in it.
    for (const char *locale : {"es", "en"}) {
        QCOMPARE(call("PATCH", "/api/profile", {{"locale", locale}}).status, 200);
        for (const auto &r : refusals) {
            const auto refused = call(r.method, r.path, r.body);
            QVERIFY2(refused.status == 400, r.field);
            QCOMPARE(refused.json.value("code").toString(), QStringLiteral("invalid_field"));
            QCOMPARE(refused.json.value("detail").toString(), QString::fromLatin1(r.field));
            const QString message = refused.json.value("message").toString();
            QVERIFY2(message.contains(QLatin1String(r.field)), qPrintable(message));
            // " is " marks the English wording. Comparing two booleans also requires the Spanish
            // text to be without it.
            QCOMPARE(message.contains(QLatin1String(" is ")), QByteArray(locale) == "en");
        }
    }
    // Neither of the refused products may have been stored in either round.
    QVERIFY(call("GET", "/api/products", {}).json.value("items").toArray().isEmpty());
    const QJsonObject me = call("GET", "/api/me", {}).json;
    QCOMPARE(me.value("firstName"), before.value("firstName"));
    QCOMPARE(me.value("phone"), before.value("phone"));
    // What is within bounds is kept whole: 1.1 is an amount, a long name is a name.
    const QString name(80, QLatin1Char('b'));
    // Eighty letters are within the limit that a million exceed, and they have to come back uncut.
    QCOMPARE(call("PATCH", "/api/profile", {{"firstName", name}}).json.value("firstName").toString(), name);
    const auto made = call("POST", "/api/products", {{"name", "Plato"}, {"salePrice", 1.1}});
    QCOMPARE(made.status, 201);
    QCOMPARE(made.json.value("salePrice").toDouble(), 1.1);
}

namespace {

// The values under test sit inside an array because a JSON document has an array or an object at
// its top. The writer's output is wrapped the same way before comparing.
QByteArray qtJson(const QJsonArray &values) { return QJsonDocument(values).toJson(QJsonDocument::Compact); }

}  // namespace

void ServerTest::jsonTextStrings_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain") << QByteArray("Entry 12 - Food");
    QTest::newRow("quote and backslash") << QByteArray("say \"hi\" \\ bye");
    QTest::newRow("control characters") << QByteArray("a\tb\nc\rd\x01\x1f\b\f");
    QTest::newRow("delete") << QByteArray("\x7f");
    QTest::newRow("accents") << QByteArray("café · Mercadería ñandú");
    QTest::newRow("emoji") << QByteArray("pago 😀");
    // The literal is split before "abc" because a hex escape takes every hex digit that follows,
    // and a, b and c are such digits.
    QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBF" "abc");
    QTest::newRow("byte order mark inside") << QByteArray("a\xEF\xBB\xBF" "b");
    QTest::newRow("noncharacters") << QByteArray("\xEF\xBF\xBE \xEF\xB7\x90 \xF4\x8F\xBF\xBF");
    // From this row on the bytes are not valid UTF-8. What is expected is whatever
    // QString::fromUtf8() makes of them, since the reference text goes through it.
    QTest::newRow("overlong") << QByteArray("\xC0\x80 \xE0\x80\xAF \xF0\x80\x80\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80\xED\xBF\xBF");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80 \xF5\x80\x80\x80");
    QTest::newRow("cut sequences") << QByteArray("\xE2\x82 \xF0\x9F\x98");
    // The lead byte is the last one in the input, so the writer must not look past the end for the
    // rest of the sequence.
    QTest::newRow("cut at the end") << QByteArray("abc\xC3");
    QTest::newRow("stray continuation") << QByteArray("\x80\xBF");
}

// Text reaches an answer, from SQLite's UTF-8 or from a QString, as the very bytes QJsonDocument writes.
void ServerTest::jsonTextStrings() {
    QFETCH(QByteArray, utf8);
    const QString text = QString::fromUtf8(utf8);
    JsonText out;
    out.beginArray();
    out.utf8(std::string_view(utf8.constData(), size_t(utf8.size())));
    out.string(text);
    out.endArray();
    // The raw bytes and the QString went in by separate functions, and both have to match what Qt
    // writes for the decoded text.
    QCOMPARE(QByteArray::fromStdString(out.take()), qtJson({text, text}));
}

// Every character, lone surrogates in a QString included, is written as QJsonDocument writes it.
void ServerTest::jsonTextEveryCharacter() {
    // Goes through all code points in blocks of 256, which makes 4352 comparisons. A failure then
    // points to a small range.
    for (char32_t first = 0; first <= 0x10FFFF; first += 0x100) {
        QString block;
        for (char32_t c = first; c < first + 0x100; ++c) {
            // Above U+FFFF a character takes two UTF-16 units. Surrogate code points are left out
            // of the blocks, since alone they have no UTF-8 form to pass to utf8().
            if (QChar::requiresSurrogates(c)) {
                block += QChar(QChar::highSurrogate(c));
                block += QChar(QChar::lowSurrogate(c));
            } else if (!QChar::isSurrogate(c)) {
                block += QChar(char16_t(c));
            }
        }
        const QByteArray utf8 = block.toUtf8();
        JsonText out;
        out.beginArray();
        out.utf8(std::string_view(utf8.constData(), size_t(utf8.size())));
        out.string(block);
        out.endArray();
        QCOMPARE(QByteArray::fromStdString(out.take()), qtJson({block, block}));
    }
    // The first and last of the high and the low surrogates, each between letters and on its own.
    // Only string() gets them, because a QString can hold a lone surrogate and UTF-8 cannot.
    for (const char16_t lone : {u'\xd800', u'\xdbff', u'\xdc00', u'\xdfff'}) {
        const QString text = QStringLiteral("a") + QChar(lone) + QStringLiteral("b");
        JsonText out;
        out.beginArray();
        out.string(text);
        out.string(QString(QChar(lone)));
        out.endArray();
        QCOMPARE(QByteArray::fromStdString(out.take()), qtJson({text, QString(QChar(lone))}));
    }
}

void ServerTest::jsonTextNumbers_data() {
    QTest::addColumn<double>("value");
    // Up to here every whole number is a double. The next one, 2^53 + 1, is not, which is why the
    // row past it adds 2.
    const double exact = 9007199254740992.0;  // 2^53
    // Infinity and "not a number" have no form in JSON, so those rows hold the writer to what Qt
    // puts in their place.
    const QList<std::pair<const char *, double>> rows{
        {"zero", 0.0},
        {"negative zero", -0.0},
        {"whole", 5.0},
        {"whole, negative", -1234.0},
        {"cents", 123.45},
        {"cents, negative", -0.07},
        {"half", 0.5},
        {"a cent of the largest amount", 1000000000000.01},
        {"below 2^53", exact - 1},
        {"2^53", exact},
        {"-2^53", -exact},
        {"past 2^53", exact + 2},
        {"1e16", 1e16},
        {"1e21", 1e21},
        {"-1e300", -1e300},
        {"small", 1e-5},
        {"smallest", 5e-324},
        {"a thousandth", 0.001},
        {"fraction past 2^52", 4503599627370495.5},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto &[name, value] : rows)
        QTest::newRow(name) << value;
}

// Numbers are written as QJsonValue(double) writes them: whole ones as integers while exact, 5 never as 5.0.
void ServerTest::jsonTextNumbers() {
    QFETCH(double, value);
    JsonText out;
    out.beginArray();
    // Written twice, so the comma between two numbers is covered as well.
    out.number(value);
    out.number(value);
    out.endArray();
    QCOMPARE(QByteArray::fromStdString(out.take()), qtJson({value, value}));
}

// A book's whole list grows the text past the size taken in large pages:
// what was written before each growth is all still there, in order.
void ServerTest::jsonTextLongAnswer() {
    QJsonArray expected;
    JsonText out;
    out.beginArray();
    // Runs until 9 MiB have been written, going by the bytes and not by a count of strings.
    for (int i = 0; out.size() < size_t(9) << 20; ++i) {
        // One to seven copies make strings of varying length, so growth does not fall at the same
        // point of each. The running number makes a lost or misplaced string show.
        const QString text = QStringLiteral("Evento %1 · Decoración ").arg(i).repeated(1 + i % 7);
        out.string(text);
        expected.append(text);
    }
    out.endArray();
    // Taking the text from a moved writer checks that the move carries over all that was written.
    JsonText moved(std::move(out));
    QCOMPARE(QByteArray::fromStdString(moved.take()), qtJson(expected));
}

void ServerTest::moneyIsWrittenFromCents_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QByteArray>("decimal");
    QTest::addColumn<QString>("soles");
    QTest::addColumn<QString>("pesos");
    QTest::newRow("zero") << qint64(0) << QByteArray("0") << "S/0.00" << "CLP$0";
    QTest::newRow("a cent") << qint64(1) << QByteArray("0.01") << "S/0.01" << "CLP$0";
    // Pesos are shown without decimals, and a half goes up: 50 cents read CLP$1, while 1 cent
    // reads CLP$0 and 1210 cents CLP$12.
    QTest::newRow("half a peso") << qint64(50) << QByteArray("0.5") << "S/0.50" << "CLP$1";
    QTest::newRow("ten cents") << qint64(1210) << QByteArray("12.1") << "S/12.10" << "CLP$12";
    // The minus stands before the currency sign, and thousands are grouped in the text for people
    // but not in the JSON number.
    QTest::newRow("negative") << qint64(-123456) << QByteArray("-1234.56") << "-S/1,234.56" << "-CLP$1,235";
    QTest::newRow("the largest amount") << qint64(100'000'000'000'000) << QByteArray("1000000000000")
                                        << "S/1,000,000,000,000.00" << "CLP$1,000,000,000,000";
    // Past 2^53 a double has no cents left: 90071992547409.93 is not one.
    QTest::newRow("past 2^53") << qint64(9'007'199'254'740'993) << QByteArray("90071992547409.93")
                               << "S/90,071,992,547,409.93" << "CLP$90,071,992,547,410";
    // The smallest 64-bit value has no positive counterpart, so dropping the sign by plain
    // negation would overflow. All its digits still have to come out.
    QTest::newRow("the most negative") << std::numeric_limits<qint64>::min() << QByteArray("-92233720368547758.08")
                                       << "-S/92,233,720,368,547,758.08" << "-CLP$92,233,720,368,547,758";
}

// Amounts are written from integer cents without a double: as JSON numbers
// (centsJson in a QJsonObject answer, JsonText::cents in a streamed one) and
// as the text people read, in the currency's own decimals.
void ServerTest::moneyIsWrittenFromCents() {
    QFETCH(qint64, cents);
    QFETCH(QByteArray, decimal);
    QFETCH(QString, soles);
    QFETCH(QString, pesos);
    // Zeros at the end are dropped as in any JSON number: 1210 cents give 12.1, 50 give 0.5 and 0
    // gives 0.
    QCOMPARE(centsText(cents), decimal);
    // An amount a double holds to the cent reads as Qt's writer wrote it before.
    if (cents > -1'000'000'000'000'000 && cents < 1'000'000'000'000'000)
        QCOMPARE(centsText(cents), QJsonDocument(QJsonArray{double(cents) / 100.0}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    // One amount in two currencies: soles with two decimals, pesos rounded to whole ones.
    QCOMPARE(moneyText(cents, QStringLiteral("PEN")), soles);
    QCOMPARE(moneyText(cents, QStringLiteral("CLP")), pesos);
    // The amount is placed both as a direct member and inside a nested array, so the writer has to
    // recognise it at any depth.
    QCOMPARE(jsonBytes(QJsonObject{{"amount", centsJson(cents)}, {"items", QJsonArray{centsJson(cents)}}}),
             "{\"amount\":" + decimal + ",\"items\":[" + decimal + "]}");
    // The streamed form has to give the same digits as the QJsonObject above.
    JsonText out;
    out.beginObject();
    out.key("amount").cents(cents);
    out.endObject();
    QCOMPARE(QByteArray::fromStdString(out.take()), "{\"amount\":" + decimal + "}");
    // Read back by the server itself, a kept amount keeps its cents.
    QCOMPARE(centsFromJson(centsJson(cents)), std::optional<qint64>(cents));
}

// An answer built as a QJsonObject is written byte for byte as QJsonDocument
// writes it (keys of any text, escapes, numbers), amounts apart; a text that
// only looks like an amount stays a text.
void ServerTest::answersAreQtsJsonButForMoney() {
    // The keys are given out of order because a QJsonObject keeps them sorted and the writer has
    // to follow that order. One key contains quotes, so keys need escaping as well.
    const QJsonObject object{{"b", QJsonArray{1, 2.5, -0.0, 1e21, true, QJsonValue::Null, "x"}},
                             {"a \"quoted\" key", QStringLiteral("tab\tnew\nline \u00e9 \U0001F600")},
                             {"c", QJsonObject{{"z", 9007199254740993.0}, {"é", QJsonObject{}}}},
                             {"cents:5", QString(QChar(0)) + QStringLiteral("cents:5")}};
    QCOMPARE(jsonBytes(object), QJsonDocument(object).toJson(QJsonDocument::Compact));
    // Only what centsJson() made is read back as an amount; a text starting with a NUL character
    // is not enough.
    QVERIFY(!centsFromJson(QJsonValue(QString(QChar(0)) + QStringLiteral("cents:5"))));
}

// A C0 control character other than tab and newline (a NUL, an escape), sent
// escaped or raw, is refused in any text field with 400 "invalid_field"
// naming the field, and nothing is stored; tabs and newlines are kept.
void ServerTest::controlCharactersAreRefused() {
    ServerFixture f;
    const auto a = f.signUp();
    // Sends raw bytes, because building the body from a QJsonObject would escape the control
    // characters that some rows need unescaped.
    auto post = [&](const char *path, const QByteArray &json) {
        return f.callRaw("POST", QString::fromLatin1(path), json, "application/json", a.token, a.bookId);
    };
    // In each row only the field under test holds the placeholder and the other members are valid,
    // so the refusal can name no other field.
    const struct {
        const char *path;
        const char *key;
        QByteArray json; // %1: the text
    } kinds[] = {{"/api/products", "name", R"({"name":"%1","salePrice":1})"},
                 {"/api/products", "description", R"({"name":"Pan","description":"%1","salePrice":1})"},
                 {"/api/customers", "name", R"({"name":"%1","isCompany":false,"isCustomer":true})"},
                 {"/api/customers", "address", R"({"name":"Ana","address":"%1","isCompany":false,"isCustomer":true})"},
                 {"/api/budgets", "name", R"({"name":"%1","serviceAmount":10})"},
                 {"/api/budgets", "customerName", R"({"name":"Boda","customerName":"%1","serviceAmount":10})"},
                 {"/api/categories", "name", R"({"name":"%1"})"}};
    for (const auto &kind : kinds) {
        // Two characters sent as JSON escapes and two as raw bytes. The literal with \x01 is split
        // because the b after it would be read as another hex digit.
        for (const QByteArray &bad : {QByteArray("a\\u0000b"), QByteArray("a\\u001bb"), QByteArray("a\x01" "b"),
                                      QByteArray("a\rb")}) {
            QByteArray json = kind.json;
            json.replace("%1", bad);
            const auto answer = post(kind.path, json);
            QVERIFY2(answer.status == 400, json.constData());
            QCOMPARE(answer.json.value("code").toString(), QStringLiteral("invalid_field"));
            QCOMPARE(answer.json.value("detail").toString(), QString::fromLatin1(kind.key));
        }
        // In the JSON these are the escapes for a tab and a newline, the two control characters a
        // text may contain.
        QByteArray kept = kind.json;
        kept.replace("%1", "a\\tb\\nc");
        // Dividing by 100 accepts any success, 200 as well as 201, since the routes need not agree
        // on one.
        QVERIFY2(post(kind.path, kept).status / 100 == 2, kept.constData());
    }
    // A raw NUL is no JSON, whichever key holds it, read or not.
    const auto raw = post("/api/products", QByteArray(R"({"name":"Pan","salePrice":1,"note":"a)") + '\0' + "b\"}");
    QCOMPARE(raw.status, 400);
    QCOMPARE(raw.json.value("detail").toString(), QStringLiteral("note"));
    // A multipart field too: an entry's description.
    using Part = ServerFixture::Part;
    // This text never passes a JSON parser, so the field needs a check of its own. The length 5
    // covers the four letters and the control character.
    const auto entry = f.upload(QStringLiteral("/api/transactions"),
                                {Part{"type", {}, "expense", {}}, Part{"amount", {}, "5", {}},
                                 Part{"description", {}, QByteArray("Taxi\x07", 5), {}}},
                                a.token, a.bookId);
    QCOMPARE(entry.status, 400);
    QCOMPARE(entry.json.value("detail").toString(), QStringLiteral("description"));
}

// Wrong codes count per address over a window, whatever code they were meant
// for: a new login brings no new guesses, and past the budget even the right
// code waits until the window has passed.
void ServerTest::wrongCodesAreBudgetedPerAddress() {
    ServerFixture f;
    const auto a = f.signUp();
    const QJsonObject credentials{{QStringLiteral("email"), a.email}, {QStringLiteral("password"), a.password}};
    const auto verify = [&](const QString &code) {
        return f.call("POST", QStringLiteral("/api/verify-otp"), verifyBody(a.email, code, QStringLiteral("login")));
    };
    QElapsedTimer sinceFirst; // the window's seconds run from the first wrong code
    // Two logins with five wrong codes each. Every code is used up after five tries, and the ten
    // together spend the address's budget.
    for (int login = 0; login < 2; ++login) {
        QCOMPARE(f.call("POST", QStringLiteral("/api/login"), credentials).status, 200);
        const QString code = f.latestCode(a.email);
        // Started before the first wrong code is sent, so the time measured here is never shorter
        // than the server's.
        if (!sinceFirst.isValid())
            sinceFirst.start();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(verify(otherCode(code)).status, 400);
    }
    // Logging in still works and mails a fresh code. It is the checking of that code that is
    // refused.
    QCOMPARE(f.call("POST", QStringLiteral("/api/login"), credentials).status, 200);
    const auto spent = verify(f.latestCode(a.email));
    QCOMPARE(spent.status, 429);
    QCOMPARE(spent.json.value(QStringLiteral("error")).toString(), QStringLiteral("too_many_attempts"));
    // Until the first wrong code leaves the window, which the app words in its
    // own language: 15 minutes less the whole seconds since (a busy machine
    // takes some).
    const int retryAfter = spent.json.value(QStringLiteral("retryAfter")).toInt();
    // With 2.3 seconds gone, for example, the lowest value accepted is 900 - 1 - 2 = 897. The
    // extra second allows for rounding on the server's side.
    QVERIFY2(retryAfter <= 15 * 60 && retryAfter >= 15 * 60 - 1 - int(sinceFirst.elapsed() / 1000),
             qPrintable(QString::number(retryAfter)));
    QVERIFY(!spent.json.contains(QStringLiteral("message")));
    QVERIFY(!spent.json.contains(QStringLiteral("token")));

    // Another address keeps its own budget.
    const auto other = f.signUp();
    // A complete sign-in with its code shows that the count belongs to an address and not to the
    // server.
    QVERIFY(!f.signIn(other.email, other.password).isEmpty());

    // The window runs from the wrong codes, not from the last refusal.
    f.server().advanceClock(14 * 60);
    // Fourteen minutes after the wrong codes the right one is still refused, and this refusal must
    // not prolong the wait.
    QCOMPARE(f.call("POST", QStringLiteral("/api/login"), credentials).status, 200);
    QCOMPARE(verify(f.latestCode(a.email)).status, 429);
    // That makes 15 minutes and a second since the wrong codes, counted on the server's clock, and
    // the budget is free again.
    f.server().advanceClock(60 + 1);
    QCOMPARE(f.call("POST", QStringLiteral("/api/login"), credentials).status, 200);
    QCOMPARE(verify(f.latestCode(a.email)).status, 200);
}

void ServerTest::bodiesWithoutALengthAreRefusedUnread_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("piece");
    // The size line of a chunk is hexadecimal: 100000 stands for 1,048,576 bytes, just as many as
    // follow it.
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n") << QByteArray("100000\r\n") + QByteArray(0x100000, 'a') + "\r\n";
    QTest::newRow("no length at all") << QByteArray() << QByteArray(0x100000, 'a');
}

// A body without a Content-Length would be read whole into memory (the size
// limit counts only a stated length): the server answers 411 as soon as the
// head is in, and drops the connection instead of reading on.
void ServerTest::bodiesWithoutALengthAreRefusedUnread() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, piece);
    ServerFixture f;
    RawConnection c(f.port());
    QVERIFY(c.isOpen());
    // The answer comes for the head alone: the server does not wait for the body.
    QVERIFY(c.send("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + head + "\r\n"));
    // Waits up to ten seconds for the first bytes. No body has been sent at this point, so a
    // server waiting for one would fail here.
    const QByteArray answer = c.read(10000);
    QVERIFY2(answer.startsWith("HTTP/1.1 411"), answer.left(200).constData());
    QVERIFY(answer.contains("\"error\":\"length_required\""));
    // A 300 MB body finds the connection closed.
    qint64 sent = 0;
    // Goes on sending 1 MiB pieces until send() reports that the connection is gone.
    while (sent < 300LL * 1024 * 1024 && c.send(piece))
        sent += piece.size();
    // Socket buffers on both sides may swallow some data before the close is noticed, so the limit
    // is generous, yet far below what would have been sent.
    QVERIFY2(sent < 64LL * 1024 * 1024, QByteArray::number(sent).constData());
    // The app's own requests, which state their length, are untouched.
    QCOMPARE(f.call("GET", QStringLiteral("/api/about")).status, 200);
}

// Clients that connect and then send nothing, or a byte now and then, each
// hold a worker; more of them than the old pool had must not keep a normal
// request from its answer.
void ServerTest::slowClientsLeaveRoomForOthers() {
    ServerFixture f;
    std::vector<std::unique_ptr<RawConnection>> silent, trickling;
    // Ten of each kind, so twenty connections are open at the same time without a finished
    // request.
    for (int i = 0; i < 10; ++i) {
        silent.push_back(std::make_unique<RawConnection>(f.port()));
        trickling.push_back(std::make_unique<RawConnection>(f.port()));
        QVERIFY(silent.back()->isOpen() && trickling.back()->isOpen());
    }
    // Shared by two threads: set by the test and read by the sender between bytes.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        // At a byte every 100 ms this line would last almost seven minutes, so these clients are
        // slow for as long as the test needs them. The flag ends them, not the end of the line.
        const QByteArray line = "GET /api/about?waiting=" + QByteArray(4096, 'x');
        for (int i = 0; i < line.size() && !done; ++i) {
            for (auto &c : trickling)
                c->send(line.mid(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Gives the server time to take up the slow connections before the normal request arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto answer = f.call("GET", QStringLiteral("/api/about"));
    done = true;
    // Joined before the check, because a failing QCOMPARE returns at once and destroying a thread
    // that is still joinable ends the program.
    trickle.join();
    QCOMPARE(answer.status, 200);
}

// A client that connects and then says nothing, or stops halfway through its
// request head, is dropped after the read time-out: more of them than the
// server has workers only delay a normal request, and each finds its
// connection closed.
void ServerTest::silentClientsAreDropped() {
    StandInOptions options = ServerFixture::defaultOptions();
    // One second keeps the test short, since each dropped client has to run into this limit.
    options.readTimeoutSeconds = 1;
    ServerFixture f(options);
    std::vector<std::unique_ptr<RawConnection>> silent;
    // Every second client sends the first lines of a request head without the blank line that
    // would end it; the others send nothing.
    for (int i = 0; i < 80; ++i) {
        silent.push_back(std::make_unique<RawConnection>(f.port()));
        QVERIFY(silent.back()->isOpen());
        if (i % 2)
            QVERIFY(silent.back()->send("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    // Asked while all eighty are still connected. It may have to wait for a worker but has to be
    // answered.
    QCOMPARE(f.call("GET", QStringLiteral("/api/about")).status, 200);
    for (auto &c : silent) {
        // Ten seconds for each is well beyond the one-second limit, so a connection still open
        // after that was not dropped.
        const QByteArray answer = c->readToEnd(10000);
        QVERIFY2(c->closedByPeer(), answer.constData());
        // Cut short mid-head, the request is refused before the hang-up.
        QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 400"), answer.constData());
    }
}

// The request log is off until asked; once on it keeps each answered call
// with its method, path, query and status, also calls answered at once from
// several connections, and turning it off again empties it.
void ServerTest::requestLogKeepsWhatWasAnswered() {
    ServerFixture f;
    const auto account = f.signUp();
    QCOMPARE(f.call("GET", QStringLiteral("/api/about")).status, 200);
    // The sign-up and the about call have been answered, and none of it was kept, since logging
    // has not been asked for.
    QVERIFY(f.requests().isEmpty());

    // An answer is logged just after it is written: let the last one land first.
    QTRY_VERIFY(f.logCaughtUp());
    // Each call waits for its own entry too: the next call may be answered
    // by another worker, whose entry could otherwise land first.
    f.logRequests();
    QCOMPARE(f.call("GET", QStringLiteral("/api/me"), {}, account.token).status, 200);
    QTRY_COMPARE(f.requests().size(), 1);
    QCOMPARE(f.call("GET", QStringLiteral("/api/me")).status, 401);
    QTRY_COMPARE(f.requests().size(), 2);
    QCOMPARE(f.call("GET", QStringLiteral("/api/no-such-thing"), {}, account.token).status, 404);
    QTRY_COMPARE(f.requests().size(), 3);
    QCOMPARE(f.call("GET", QStringLiteral("/api/transactions?type=income&limit=5"), {}, account.token, account.bookId)
                 .status,
             200);
    QTRY_COMPARE(f.requests().size(), 4);
    const QList<standin::LoggedRequest> log = f.requests();
    QCOMPARE(log[0].method, QByteArray("GET"));
    QCOMPARE(log[0].path, QStringLiteral("/api/me"));
    QCOMPARE(log[0].status, 200);
    QCOMPARE(log[1].status, 401);
    QCOMPARE(log[2].path, QStringLiteral("/api/no-such-thing"));
    QCOMPARE(log[2].status, 404);
    QCOMPARE(log[3].path, QStringLiteral("/api/transactions"));
    // Sent as type=income&limit=5: the log has the parameters in the order of their names, which a
    // test comparing queries has to expect.
    QCOMPARE(log[3].query, QStringLiteral("limit=5&type=income"));
    // Counts by path whatever the status, so the 200 and the 401 make 2. With the star, all four
    // calls match.
    QCOMPARE(f.requestCount("GET", QStringLiteral("/api/me")), 2);
    QCOMPARE(f.requestCount("GET", QStringLiteral("/api/*")), 4);
    QCOMPARE(f.requestCount("POST", QStringLiteral("/api/*")), 0);

    // Empties the log and leaves it on, as the calls that follow have to be kept.
    f.clearRequests();
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&f, &account] {
            for (int n = 0; n < 10; ++n)
                f.call("GET", QStringLiteral("/api/me"), {}, account.token);
        });
    for (std::thread &t : callers)
        t.join();
    // Eight threads with ten calls each. Fewer entries would mean that some were lost when written
    // at the same time.
    QTRY_COMPARE(f.requestCount("GET", QStringLiteral("/api/me")), 80);

    f.logRequests(false);
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.call("GET", QStringLiteral("/api/about")).status, 200);
    // Entries land after the answer, so an empty log proves something only once the server has
    // caught up.
    QTRY_VERIFY(f.logCaughtUp());
    QVERIFY(f.requests().isEmpty());
}

// What the stand-in writes for the user is in the caller's language, those written far from the
// request (a body's reader, the file store, a sale's line) included.
void ServerTest::textsFollowTheCallersLanguage() {
    ServerFixture f;
    const auto a = f.signUp();
    // A second book with a US address, needed only for the ZIP lookup; the other cases use the
    // first one.
    const QString us = QString::number(f.createBook(a.token, QStringLiteral("Cafe"), QStringLiteral("USD")));
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"country", "US"}, {"salesTaxPostalCode", "78701"}}, a.token, us.toLongLong())
                 .status,
             200);
    // Each case keeps its call as a function so that it can be sent once per language, with the
    // member to read and both wordings beside it.
    const struct {
        const char *what;
        std::function<ServerFixture::Answer()> send;
        const char *key; // of the answer
        QString es, en;
    } cases[] = {
        {"a text file for a picture",
         [&] {
             return f.upload("/api/issue-to-track/logo", {{"logo", "a.png", "hello", "image/png"}}, a.token, a.bookId);
         },
         "message", QStringLiteral("Este tipo de archivo no se acepta."),
         QStringLiteral("This kind of file is not accepted.")},
        {"a field's value",
         [&] {
             return f.call("POST", "/api/debts",
                           {{"direction", "receivable"},
                            {"partyName", "Ana"},
                            {"amount", "10.00"},
                            {"instalments", 3},
                            {"frequency", "hourly"}},
                           a.token, a.bookId);
         },
         "message", QStringLiteral("El campo frequency no es válido."), QStringLiteral("Invalid value for frequency.")},
        {"a missing field", [&] { return f.call("POST", "/api/sales", {}, a.token, a.bookId); }, "message",
         QStringLiteral("Falta el campo items."), QStringLiteral("items is required.")},
        {"a sale's line",
         [&] {
             return f.call("POST", "/api/sales",
                           {{"items", QJsonArray{QJsonObject{{"productId", 999999}, {"quantity", 1}}}}}, a.token,
                           a.bookId);
         },
         "message", QStringLiteral("Línea 1: el producto no está a la venta en este libro."),
         QStringLiteral("Line 1: the product is not on sale in this book.")},
        {"the ZIP lookup",
         [&] { return f.call("POST", "/api/issue-to-track/sales-tax/lookup", {}, a.token, us.toLongLong()); }, "source",
         QStringLiteral("tasa base del estado, servidor de prueba"), QStringLiteral("state base rate, stand-in")},
    };
    // Spanish first and then English, switched through the profile. The same calls are repeated
    // with nothing but the language changed.
    for (const bool english : {false, true}) {
        QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", english ? "en" : "es"}}, a.token).status,
                 200);
        for (const auto &c : cases) {
            const QString said = c.send().json.value(QLatin1String(c.key)).toString();
            // The failure message names the case and gives what the server said, as the line alone
            // would not tell which one it was.
            QVERIFY2(said == (english ? c.en : c.es), qPrintable(QStringLiteral("%1: %2").arg(c.what, said)));
        }
    }
}

void ServerTest::keptAnswersGoWithTheirTables_data() {
    QTest::addColumn<QString>("reads");  // what the answer is written from
    QTest::addColumn<QString>("change"); // run between two asks; empty: by another connection
    QTest::addColumn<bool>("writtenAgain");

    const QString stock = QStringLiteral("SELECT stock FROM products ORDER BY id");
    const QString lines = QStringLiteral("SELECT id FROM lines ORDER BY id");
    QTest::newRow("another table's row") << stock << "INSERT INTO visits (at) VALUES ('today')" << false;
    QTest::newRow("a read of its table") << stock << "SELECT COUNT(*) FROM products" << false;
    QTest::newRow("its table's row") << stock << "UPDATE products SET stock = 4 WHERE id = 1" << true;
    // The statement names only sales; the trigger then lowers the stock of product 1, which the
    // answer was written from.
    QTest::newRow("another table's trigger") << stock << "INSERT INTO sales (product_id) VALUES (1)" << true;
    // This answer reads lines while the statement deletes a product. The cascade removes the line
    // belonging to it.
    QTest::newRow("a foreign key's action") << lines << "DELETE FROM products WHERE id = 1" << true;
    // For a DELETE without a condition SQLite can empty a table without visiting each row; it has
    // to count as a write all the same.
    QTest::newRow("every row at once") << stock << "DELETE FROM products" << true;
    // The answer's own table is as before, but a changed schema drops what was kept.
    QTest::newRow("the schema") << stock << "CREATE TABLE later (id INTEGER PRIMARY KEY)" << true;
    // That other connection writes to visits, which the answer does not read, and it is written
    // again nevertheless. The same kind of write through db itself, in the first row, leaves it
    // kept.
    QTest::newRow("another connection's commit") << stock << QString() << true;
}

// A kept answer is given again until a table it was written from is
// written, by whatever way: a trigger, a foreign key's action, a change of
// the schema, another connection. Writes elsewhere leave it kept.
void ServerTest::keptAnswersGoWithTheirTables() {
    QFETCH(QString, reads);
    QFETCH(QString, change);
    QFETCH(bool, writtenAgain);
    QTemporaryDir dir;
    // A file on disk, because a second connection has to be able to open the same database.
    const QString file = dir.filePath(QStringLiteral("kept.sqlite3"));
    Db db;
    db.open(file);
    db.script("CREATE TABLE products (id INTEGER PRIMARY KEY, stock INTEGER);"
              "CREATE TABLE lines (id INTEGER PRIMARY KEY, product_id INTEGER REFERENCES products(id) ON DELETE CASCADE);"
              "CREATE TABLE sales (id INTEGER PRIMARY KEY, product_id INTEGER);"
              "CREATE TABLE visits (id INTEGER PRIMARY KEY, at TEXT);"
              "CREATE TRIGGER sold AFTER INSERT ON sales BEGIN "
              "UPDATE products SET stock = stock - 1 WHERE id = new.product_id; END;"
              "INSERT INTO products (stock) VALUES (5), (7); INSERT INTO lines (product_id) VALUES (1), (2);");
    // Counts how often the writer below really runs, which tells a kept answer from one written
    // again with the same content.
    int writes = 0;
    const QByteArray sql = reads.toUtf8();
    const auto ask = [&] {
        // The lock is held for the whole ask, the copying of the bytes included.
        const auto lock = db.lock();
        // The writer runs only when nothing valid is kept under "list"; otherwise the earlier text
        // comes back and writes stays as it is.
        const Db::SharedText text = db.keptAnswer("list", [&] {
            ++writes;
            JsonText out;
            out.beginArray();
            db.each(sql.toStdString(), {}, [&](const DbCursor &r) { out.integer(r.integer(0)); });
            out.endArray();
            return out;
        });
        // Copies the bytes, so an answer taken before a change can be compared after it.
        return QByteArray(text->view().data(), qsizetype(text->size()));
    };
    // Two asks in a row have to agree and, by the next check, cost one writing.
    QCOMPARE(ask(), ask());
    QCOMPARE(writes, 1);
    if (change.isEmpty()) {
        Db other;
        other.open(file);
        other.exec("INSERT INTO visits (at) VALUES ('now')");
    } else {
        db.script(change.toUtf8().constData());
    }
    const QByteArray after = ask();
    QCOMPARE(writes, writtenAgain ? 2 : 1);
    // Written again or not, the answer is what the tables hold now.
    int fresh = 0;
    // Builds the expected array straight from the table, past anything kept. After every row is
    // deleted it is "[]".
    QByteArray now = "[";
    db.each(sql.toStdString(), {},
            [&](const DbCursor &r) { now += (fresh++ ? "," : "") + QByteArray::number(r.integer(0)); });
    QCOMPARE(after, now + ']');
}

// A list written in pieces is the list written whole; it is kept, asked
// again, until its table is written, and a list whose writing fails is
// neither given as whole nor kept.
void ServerTest::keptListsLeaveInPieces() {
    QTemporaryDir dir;
    Db db;
    db.open(dir.filePath(QStringLiteral("lists.sqlite3")));
    // The recursive query makes 20,000 rows, "row 1" to "row 20000", enough for the list to leave
    // in several pieces.
    db.script("CREATE TABLE rows (id INTEGER PRIMARY KEY, name TEXT);"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
              "INSERT INTO rows (name) SELECT 'row ' || i FROM n;");
    bool fail = false;
    // Used for the kept list and for the one written whole, so a difference between them can only
    // come from the keeping. fail is held by reference and switched later.
    const auto write = [&fail](Db &on, JsonText &out) {
        out.beginArray();
        on.each("SELECT id, name FROM rows ORDER BY id", {}, [&](const DbCursor &r) {
            out.beginObject();
            out.key("id").integer(r.integer(0));
            out.key("name").utf8(r.utf8(1));
            out.endObject();
        });
        // Thrown after the last row and before the closing bracket, so the broken text has every
        // row and lacks its end.
        if (fail)
            throw DbError("the disk is gone");
        out.endArray();
    };
    // Writes directly into one text without keeping it, and leaves the counter alone.
    const auto whole = [&] {
        JsonText out;
        write(db, out);
        return QByteArray(out.view().data(), qsizetype(out.size()));
    };
    int writes = 0;
    const auto ask = [&] { return db.keptList("rows", [&](Db &on, JsonText &out) { ++writes, write(on, out); }); };
    int pieces = 0;
    // Asks for piece after piece until there is none and joins them; pieces then holds how many
    // there were.
    const auto read = [&pieces](const std::shared_ptr<const PiecedText> &text) {
        QByteArray bytes;
        pieces = 0;
        for (auto piece = text->piece(0); piece; piece = text->piece(++pieces))
            bytes.append(piece->view().data(), qsizetype(piece->size()));
        return bytes;
    };

    const auto first = ask();
    QCOMPARE(read(first), whole());
    // Asked after read() has gone through to the end, when the writing is known to have finished.
    QVERIFY(first->isWhole());
    QVERIFY2(pieces > 2, qPrintable(QString::number(pieces)));
    // Compares the pointers: the second ask has to give the very list that was kept, not an equal
    // copy.
    QCOMPARE(ask().get(), first.get());
    QCOMPARE(writes, 1);

    db.exec("UPDATE rows SET name = 'paid' WHERE id = 1");
    const QByteArray after = read(ask());
    // The update wrote to the list's table, so the kept list was dropped and the writer ran a
    // second time.
    QCOMPARE(writes, 2);
    QVERIFY(after.startsWith(R"([{"id":1,"name":"paid"})"));
    QCOMPARE(after, whole());

    db.exec("UPDATE rows SET name = 'paid twice' WHERE id = 1");
    fail = true;
    // The failed writing does not reach this caller as an exception. The list comes back, and only
    // its missing end and isWhole() tell.
    const auto broken = ask();
    // What was written before it failed may have left; its end never does.
    QVERIFY(!read(broken).endsWith(']'));
    QVERIFY(!broken->isWhole());
    fail = false;
    // A list that failed is not kept, so this ask writes it afresh, with the second update in it.
    QVERIFY(read(ask()).startsWith(R"([{"id":1,"name":"paid twice"})"));
    // First list, first update, the failed one and the one after it.
    QCOMPARE(writes, 4);
}

// Over HTTP a long list is the same bytes sent as it is written and sent
// kept in its pieces, and a debt written between two asks is in the second.
void ServerTest::aListSentInPiecesIsSentWhole() {
    ServerFixture f;
    const ServerFixture::Account a = f.signUp();
    Db &db = f.server().context()->db();
    // Inserted directly in one statement, as 1500 calls would take long. The amounts run from 1001
    // to 2500 cents, and all of them are receivable.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
            "INSERT INTO debts (issue_to_track_id, direction, party_name, amount_cents, currency, issued_on, "
            "created_at) SELECT ?, 'receivable', 'Cliente ' || i, 1000 + i, 'PEN', '2026-01-05', "
            "'2026-01-05T10:00:00Z' FROM n",
            {a.bookId});
    const auto list = [&] { return f.call("GET", QStringLiteral("/api/debts"), {}, a.token, a.bookId); };
    const ServerFixture::Answer written = list();
    QCOMPARE(written.status, 200);
    // Makes sure that the body is large; with a short one the comparison would say nothing about
    // sending in pieces.
    QVERIFY2(written.body.size() > 256 * 1024, qPrintable(QString::number(written.body.size())));
    const QJsonArray items = written.json.value(QLatin1String("items")).toArray();
    QCOMPARE(items.size(), 1500);
    // The first ask was sent while being written and this one comes from what was kept. They have
    // to agree byte for byte.
    QCOMPARE(list().body, written.body);

    // The only payable debt, so the total owed by the book is its 100 and nothing else. It is
    // dated a day after the others.
    const QJsonObject debt{{"direction", "payable"},   {"partyName", "Nilda"}, {"amount", 100},
                           {"issuedAt", "2026-01-06"}, {"currency", "PEN"},    {"withCash", false}};
    QCOMPARE(f.call("POST", QStringLiteral("/api/debts"), debt, a.token, a.bookId).status, 201);
    const ServerFixture::Answer paid = list();
    QCOMPARE(paid.json.value(QLatin1String("items")).toArray().size(), 1501);
    const QJsonObject first = paid.json.value(QLatin1String("items")).toArray().first().toObject();
    // The latest debt is listed first.
    QCOMPARE(first.value(QLatin1String("partyName")).toString(), QStringLiteral("Nilda"));
    QCOMPARE(paid.json.value(QLatin1String("totals")).toObject().value(QLatin1String("owedByUs")).toDouble(), 100.0);
    // The list written after the new debt is kept in its turn.
    QCOMPARE(list().body, paid.body);
}

// These tests create no windows, so a core application is enough; its event loop serves the QTRY
// checks.
QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
