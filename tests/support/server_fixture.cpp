#include "server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "inbox/inbox_store.h"

#include <httplib.h>

#include <QAtomicInt>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using standin::ServerContext;
using standin::StandInOptions;
using standin::StandInServer;

// The folder is declared before the server because members are destroyed in reverse order: the
// server goes first, then the files it was using.
struct ServerFixture::Impl {
    QTemporaryDir dir;
    StandInServer server;
    StandInOptions options;
    quint16 lastPort = 0;
    std::atomic<int> answersRead{0};  // answers with a status, from every call made through the fixture

    ServerFixture::Answer counted(ServerFixture::Answer a) {
        // Status 0 means that no HTTP answer came back, so there is nothing to count towards
        // logCaughtUp().
        if (a.status != 0)
            ++answersRead;
        return a;
    }
};

StandInOptions ServerFixture::defaultOptions() {
    StandInOptions o;
    o.passwordIterations = 1000;
    o.echoMail = false;
    o.catalogueLinePacingMs = 0;
    return o;
}

// signInDemo() signs in with the password set here, so it needs a fixture built from options that
// seed the demo.
StandInOptions ServerFixture::demoOptions() {
    StandInOptions o = defaultOptions();
    o.seedDemo = true;
    o.demoPassword = QStringLiteral("demo-pass-tests");
    return o;
}

// The data folder and port are replaced whatever the caller passed: each fixture has a folder of
// its own, and port 0 asks for any free one. A failed start only logs a warning, so a test should
// check isRunning() before going on.
ServerFixture::ServerFixture(StandInOptions options) : d(std::make_unique<Impl>()) {
    options.dataDir = d->dir.path() + QStringLiteral("/data");
    options.port = 0;
    d->options = options;
    d->lastPort = d->server.start(options);
    if (d->lastPort == 0)
        qWarning("stand-in server did not start: %s", qPrintable(d->server.errorString()));
}

void ServerFixture::stop() { d->server.stop(); }

// Starts again on the same data folder and, if it can, the same port, so clients holding the old
// address still reach it. If that start fails, it tries any free port, so callers should use the
// port returned. When both fail it returns 0 and keeps the old port for the next attempt.
quint16 ServerFixture::restart() {
    d->server.stop();
    StandInOptions options = d->options;
    options.port = d->lastPort;
    quint16 port = d->server.start(options);
    if (port == 0) {
        options.port = 0;
        port = d->server.start(options);
    }
    if (port != 0)
        d->lastPort = port;
    return port;
}

ServerFixture::~ServerFixture() { d->server.stop(); }

bool ServerFixture::isRunning() const { return d->server.isRunning(); }

quint16 ServerFixture::port() const { return d->server.port(); }

QString ServerFixture::baseUrl() const { return d->server.baseUrl(); }

QString ServerFixture::dataDir() const { return d->dir.path() + QStringLiteral("/data"); }

StandInServer &ServerFixture::server() { return d->server; }

void ServerFixture::logRequests(bool on) { d->server.setRequestLog(on); }

QList<standin::LoggedRequest> ServerFixture::requests() const { return d->server.requestLog(); }

void ServerFixture::clearRequests() { d->server.clearRequestLog(); }

// The server's count may be the higher one, because it also answers clients other than this
// fixture, such as the app's own, and those answers do not pass through counted().
bool ServerFixture::logCaughtUp() const { return d->server.answersPastLog() >= d->answersRead.load(); }

// A trailing * matches by prefix: "/api/budgets*" counts both "/api/budgets" and
// "/api/budgets/41", while the same path without the star counts only the exact one.
int ServerFixture::requestCount(const QByteArray &method, const QString &path) const {
    const bool prefix = path.endsWith(QLatin1Char('*'));
    const QString stem = prefix ? path.chopped(1) : path;
    int count = 0;
    for (const standin::LoggedRequest &r : d->server.requestLog())
        if (r.method == method && (prefix ? r.path.startsWith(stem) : r.path == stem))
            ++count;
    return count;
}

namespace {

// An empty token or a book id of 0 leaves its header out altogether, which is how a test calls
// without signing in or without choosing a book.
httplib::Headers headersFor(const QString &token, qint64 bookId) {
    httplib::Headers h;
    if (!token.isEmpty())
        h.emplace("Authorization", "Bearer " + token.toStdString());
    if (bookId > 0)
        h.emplace("X-Issue-To-Track-Id", std::to_string(bookId));
    return h;
}

ServerFixture::Answer answerOf(const httplib::Result &result) {
    ServerFixture::Answer a;
    // What went wrong on the way, for a test's message; the status stays 0.
    if (!result) {
        a.body = QByteArray("no answer: ") + QByteArray::fromStdString(httplib::to_string(result.error()));
        return a;
    }
    a.status = result->status;
    a.body = QByteArray(result->body.data(), qsizetype(result->body.size()));
    a.contentType = QByteArray::fromStdString(result->get_header_value("Content-Type"));
    // Only a JSON object fills json. For an array or any other content it stays empty, and the
    // test has to read body.
    const QJsonDocument doc = QJsonDocument::fromJson(a.body);
    if (doc.isObject())
        a.json = doc.object();
    return a;
}

}  // namespace

// Sends the body bytes as given, so a test can post malformed JSON or another content type. The
// timeout limits reading the answer, not connecting. A GET ignores the body and its type.
ServerFixture::Answer ServerFixture::callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                                             const QByteArray &contentType, const QString &token, qint64 bookId,
                                             const Headers &extra, std::chrono::milliseconds timeout) const {
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(timeout);
    httplib::Headers headers = headersFor(token, bookId);
    // Headers is a multimap, so an extra header is added beside one of the same name and does not
    // replace it. To send a different Authorization, leave token empty.
    for (const auto &[name, value] : extra)
        headers.emplace(name.toStdString(), value.toStdString());
    const std::string p = path.toStdString();
    const std::string b = body.toStdString();
    const std::string ct = contentType.toStdString();
    if (method == "GET")
        return d->counted(answerOf(client.Get(p, headers)));
    if (method == "POST")
        return d->counted(answerOf(client.Post(p, headers, b, ct)));
    if (method == "PUT")
        return d->counted(answerOf(client.Put(p, headers, b, ct)));
    if (method == "PATCH")
        return d->counted(answerOf(client.Patch(p, headers, b, ct)));
    if (method == "DELETE")
        return d->counted(body.isEmpty() ? answerOf(client.Delete(p, headers))
                                         : answerOf(client.Delete(p, headers, b, ct)));
    // Any other method sends nothing and gives a default Answer.
    return {};
}

ServerFixture::Answer ServerFixture::call(const QByteArray &method, const QString &path, const QJsonObject &body,
                                          const QString &token, qint64 bookId, const Headers &headers,
                                          std::chrono::milliseconds timeout) const {
    // A GET goes without a body, and so does a DELETE given an empty object. POST, PUT and PATCH
    // still send "{}" for an empty object, so the server gets valid JSON.
    const bool withBody = method != "GET" && !(method == "DELETE" && body.isEmpty());
    return callRaw(method, path, withBody ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
                   "application/json", token, bookId, headers, timeout);
}

ServerFixture::Answer ServerFixture::upload(const QString &path, const QList<Part> &parts, const QString &token,
                                            qint64 bookId, std::chrono::milliseconds timeout) const {
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(timeout);
    httplib::MultipartFormDataItems items;
    // The item's fields are filled by position: name, content, file name, content type. A part
    // with no type is sent as plain bytes.
    for (const Part &p : parts)
        items.push_back({p.name.toStdString(), p.content.toStdString(), p.fileName.toStdString(),
                         p.contentType.isEmpty() ? std::string("application/octet-stream") : p.contentType.toStdString()});
    return d->counted(answerOf(client.Post(path.toStdString(), headersFor(token, bookId), items)));
}

// Registers, then confirms with the mailed code, and fills the account only once both steps have
// succeeded. On failure the test is marked failed and an empty account comes back.
ServerFixture::Account ServerFixture::signUp(const QString &bookName, const QString &currency, QString email,
                                             const QString &password) {
    // Static, so fixtures in one process share it and do not repeat an address: the first sign-up
    // without an email gets user1, the next user2.
    static QAtomicInt counter;
    if (email.isEmpty())
        email = QStringLiteral("user%1@example.com").arg(counter.fetchAndAddRelaxed(1) + 1);
    Account account;
    const Answer reg = call("POST", QStringLiteral("/api/register"),
                            QJsonObject{{QStringLiteral("issueToTrackName"), bookName},
                                        {QStringLiteral("email"), email},
                                        {QStringLiteral("password"), password},
                                        {QStringLiteral("firstName"), QStringLiteral("Test")},
                                        {QStringLiteral("lastName"), QStringLiteral("User")},
                                        {QStringLiteral("phone"), QString()},
                                        {QStringLiteral("currency"), currency}});
    if (reg.status != 200) {
        // qFail records the failure but does not leave this function, hence the return after it.
        // The caller carries on too, unless it checks the account.
        QTest::qFail(qPrintable(QStringLiteral("register answered %1: %2").arg(reg.status).arg(QString::fromUtf8(reg.body))),
                     __FILE__, __LINE__);
        return account;
    }
    const Answer verified = call("POST", QStringLiteral("/api/verify-otp"),
                                 QJsonObject{{QStringLiteral("email"), email},
                                             {QStringLiteral("code"), latestCode(email)},
                                             {QStringLiteral("purpose"), reg.json.value(QStringLiteral("purpose"))}});
    if (verified.status != 200) {
        QTest::qFail(qPrintable(QStringLiteral("verify answered %1").arg(verified.status)), __FILE__, __LINE__);
        return account;
    }
    const QJsonObject user = verified.json.value(QStringLiteral("user")).toObject();
    account.userId = user.value(QStringLiteral("id")).toInteger();
    account.email = email;
    account.password = password;
    account.token = verified.json.value(QStringLiteral("token")).toString();
    account.bookId = verified.json.value(QStringLiteral("activeIssueToTrackId")).toInteger();
    return account;
}

// Gives an empty string when either step is refused, without failing the test, so a case can also
// try a wrong password.
QString ServerFixture::signIn(const QString &email, const QString &password) {
    const Answer login = call("POST", QStringLiteral("/api/login"),
                              QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    if (login.status != 200)
        return {};
    const Answer verified = call("POST", QStringLiteral("/api/verify-otp"),
                                 QJsonObject{{QStringLiteral("email"), login.json.value(QStringLiteral("email"))},
                                             {QStringLiteral("code"), latestCode(email)},
                                             {QStringLiteral("purpose"), login.json.value(QStringLiteral("purpose"))}});
    return verified.status == 200 ? verified.json.value(QStringLiteral("token")).toString() : QString();
}

QString ServerFixture::signInDemo() { return signIn(d->options.demoEmail, d->options.demoPassword); }

// Reads the database directly, so it finds a book without a token or a membership.
qint64 ServerFixture::bookNamed(const QString &name) {
    return d->server.context()->db().scalar("SELECT id FROM issues_to_track WHERE name = ?", {name});
}

// Anything but a 201 gives 0, which callers can test as "not created".
qint64 ServerFixture::createBook(const QString &token, const QString &name, const QString &currency) {
    const Answer a = call("POST", QStringLiteral("/api/issues-to-track"),
                          QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("currency"), currency}}, token);
    return a.status == 201 ? a.json.value(QStringLiteral("id")).toInteger() : 0;
}

// Writes the membership row directly, with no request made. For someone already in the book only
// is_admin changes; favourite and created_at keep their values. Without a server context it does
// nothing.
void ServerFixture::addMember(qint64 bookId, qint64 userId, bool admin) {
    ServerContext *ctx = d->server.context();
    if (!ctx)
        return;
    ctx->db().exec("INSERT INTO memberships (user_id, issue_to_track_id, is_admin, favourite, created_at) "
                   "VALUES (?, ?, ?, 0, ?) ON CONFLICT (user_id, issue_to_track_id) DO UPDATE SET is_admin = excluded.is_admin",
                   {userId, bookId, admin, ctx->nowText()});
}

QString ServerFixture::latestCode(const QString &email) const { return d->server.latestMailCode(email); }

// Runs the intake on the calling thread, so it has finished when this returns.
int ServerFixture::takeInboundMail() { return standin::inbox::takeInbound(*d->server.context()); }
