#pragma once

// Toolkit of the stand-in server's route files.
//
// Areas. Each area lives in its folder server/<area>/, in namespace standin
// (so no name can meet one of the app's in a binary that links both), and
// each of its route files registers itself:
//     TARVIK_SERVER_AREA(ledger) {
//         area.schema(ledger::schema());   // its store's tables, made or grown at every start
//         area.routes().get("/api/transactions", Access::Member, [](ApiRequest &rq, ApiReply &rp) { ... });
//         area.onSeedDemo([](ServerContext &ctx, const DemoSeed &demo) { ... });
//     }
//   Areas run in name order after the core tables (users, memberships,
//   sessions, files) exist; an area's tables are its own (the books'
//   "issues_to_track", the ledger's entries, "transactions"), made by the
//   AreaSchema its store declares. Paths are full-match
//   regular expressions; captures come back through rq.param(n) / rq.idParam(n).
//
// Access, checked before a handler runs:
//   Public      no token needed.
//   Signed      a valid bearer token; rq.caller() is the user. A book header naming
//               one of the user's books also fills rq.bookId(), otherwise it is 0.
//   Member      plus "X-Issue-To-Track-Id" naming a book the user belongs to.
//   Admin       plus the user administers that book (settings, members, categories...).
//   SuperAdmin  the user's super-administrator flag (the platform console, audit log).
//   RouteOptions::tokenInQuery also accepts "?access_token=..&issueToTrackId=.." for
//   documents that the system browser opens without headers (GET routes only).
//
// Answers: rp.json(object[, status]) writes "application/json; charset=utf-8";
//   flat camelCase keys, ids as integers, amounts through centsJson() (or
//   JsonText::cents()) as exact decimals from integer cents, instants
//   through isoInstant() (server_context.h), days as yyyy-MM-dd. Throw
//   ApiError(status, code, message, detail) for errors (api_error.h); a Public
//   route words its refusals in both languages (Bilingual), so that they travel
//   as their codes alone for the app to word (ApiReply::refuse); any other
//   exception becomes a 500 "server_error". A handler that writes nothing answers 204.
//   A book's long list: rp.jsonText(db.keptList(key, writer)) (db.h), after
//   every check that could refuse the request: kept until written, and
//   sent in pieces while it is written, so its writer holds no rq.
// Bodies: rq.body() gives a JsonBody (400 "invalid_json" when not an object) with
//   typed getters that answer 400 "invalid_field" (detail = the key) on a wrong type.
//   Multipart: rq.file("photo"), rq.field("amount"); store files with
//   ctx.files().store(...) (file_store.h) and serve them with rp.file(...).
// Money: exact integer cents; centsFromText() parses decimal text without a double,
//   and amounts are written without one too (centsJson, core/money_text.h).
//   No amount accepted is above 10^12 units (kMaxAmountCents); sums of amounts
//   go through addCents() (or SQL SUM), which stop with SumOverflow, never wrap.
// Streams: rp.stream("text/event-stream" or "application/x-ndjson", producer); the
//   producer runs after the handler returns, so capture by value, never rq;
//   it stops when StreamSink::isOpen() turns false (ctx.openStreams() counts
//   the producers running, for tests).
// Addresses for use outside the app (a public page) are absolute on ctx.origin().
// Database: ctx.db() (db.h), bound values only, ctx.db().transaction([&] { ... }).
// Deleting a book clears every row of any table with an "issue_to_track_id"
//   column and counts the rows of "transactions", "sales" and "tickets"; child
//   tables without that column should reference their parent ON DELETE CASCADE.

#include "core/api_error.h"
#include "core/json_text.h"
#include "core/server_context.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
class Server;
class DataSink;
} // namespace httplib

namespace standin {

struct AreaSchema;
class PiecedText;

enum class Access { Public, Signed, Member, Admin, SuperAdmin };

struct Caller {
    qint64 userId = 0;
    QString email;
    QString locale = QStringLiteral("es");
    bool superAdmin = false;
};

struct UploadedFile {
    QString fileName;
    QString contentType;
    QByteArray content;
};

// The largest amount, either sign, that any money field takes: 10^12 units.
// Every stored amount within it keeps sums of a book far from the 64-bit limit
// and exact as a JSON number.
constexpr qint64 kMaxAmountCents = 100'000'000'000'000LL;

// Amounts are kept as integer cents, and none is rounded to get there: both
// readers give nullopt for an amount with more than two decimals (0.001,
// "1.999") and past kMaxAmountCents.
std::optional<qint64> centsFromNumber(double value);
// "12.34", "-5", "0.5": exact, no double on the way; nullopt for anything else.
std::optional<qint64> centsFromText(const QString &text);
// a + b; throws SumOverflow when the sum does not fit.
qint64 addCents(qint64 a, qint64 b);

// Text holds a C0 control character other than tab and newline (a NUL, an
// escape...): no field takes one. JsonBody::text and ApiRequest::field refuse
// such a text with 400 "invalid_field" naming the field.
bool hasControlCharacter(QStringView text);

class JsonBody {
public:
    explicit JsonBody(QJsonObject object) : m_object(std::move(object)) {}

    const QJsonObject &object() const { return m_object; }
    // The key is there, even as null (PATCH: null clears a value).
    bool contains(const QString &key) const { return m_object.contains(key); }
    // The key is there and not null.
    bool has(const QString &key) const;

    // Every text getter refuses a text with a control character (hasControlCharacter).
    QString text(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optText(const QString &key) const;
    // Trimmed; 400 "missing_field" when absent or blank.
    QString requiredText(const QString &key) const;
    // Trimmed, empty when absent; 400 "invalid_field" naming key when longer
    // than maxLength: a text is kept whole or refused, never cut.
    QString trimmedText(const QString &key, qsizetype maxLength) const;
    bool flag(const QString &key, bool fallback = false) const;
    std::optional<bool> optFlag(const QString &key) const;
    bool requiredFlag(const QString &key) const; // 400 "missing_field" without it
    std::optional<double> optNumber(const QString &key) const;
    std::optional<qint64> optInteger(const QString &key) const; // whole numbers only
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    std::optional<qint64> optCents(const QString &key) const; // a number or decimal text
    QJsonValue value(const QString &key) const { return m_object.value(key); }

    // 400 "invalid_field" and 400 "missing_field" naming the key, in the request's language.
    [[noreturn]] static void invalid(const QString &key);
    [[noreturn]] static void missing(const QString &key);
    // The same as invalid(), saying what an amount takes.
    [[noreturn]] static void invalidAmount(const QString &key);

private:
    QJsonObject m_object;
};

class ApiRequest {
public:
    ApiRequest(ServerContext &ctx, const httplib::Request &raw) : m_ctx(ctx), m_raw(raw) {}

    ServerContext &ctx() const { return m_ctx; }
    QString method() const;
    QString path() const;
    // n-th capture of the route pattern, from 1.
    QString param(int n) const;
    // The capture as an id; 404 "not_found" when it is not one.
    qint64 idParam(int n) const;
    bool hasQuery(const char *key) const;
    QString query(const char *key) const;
    // A query value read by the form rules, from the address as it came: "+"
    // is a space and "%2B" a plus (query() leaves "+" as it is).
    QString formQuery(const char *key) const;
    QString header(const char *name) const;
    QByteArray rawBody() const;
    JsonBody body() const;

    bool isMultipart() const;
    std::optional<UploadedFile> file(const char *name) const;
    // A text part of a multipart body (or a form field); 400 "invalid_field"
    // when it holds a control character.
    QString field(const char *name) const;
    bool hasField(const char *name) const;
    // A digest of what the request asks: its method, its path and its content
    // as parsed (JSON with its keys sorted; a multipart form by its fields'
    // values and each file's bytes, whatever boundary it came with; any other
    // body as it came). Two sends of one act give the same digest.
    QString contentDigest() const;

    const Caller &caller() const { return m_caller; }
    qint64 userId() const { return m_caller.userId; }
    qint64 bookId() const { return m_bookId; }
    bool isBookAdmin() const { return m_bookAdmin; }
    QString remoteAddress() const;
    // The caller's language picks the message; Spanish when unknown, as the
    // app's default. A refusal that may meet a request without an account is
    // worded in both languages instead (Bilingual), so that it goes as its
    // code alone there (ApiReply::refuse).
    QString tr(const char *spanish, const char *english) const;

private:
    friend class ApiRouter;
    ServerContext &m_ctx;
    const httplib::Request &m_raw;
    Caller m_caller;
    qint64 m_bookId = 0;
    bool m_bookAdmin = false;
};

class StreamSink {
public:
    StreamSink(httplib::DataSink &sink, ServerContext &ctx) : m_sink(sink), m_ctx(ctx) {}
    bool write(const QByteArray &bytes);
    // One JSON object and a newline.
    bool writeLine(const QJsonObject &object);
    // A server-sent event: "data: {...}" and a blank line.
    bool writeEvent(const QJsonObject &object);
    // The client is still reading and the server is not stopping.
    bool isOpen() const;
    // Waits; false as soon as the stream should end.
    bool sleep(int ms);

private:
    httplib::DataSink &m_sink;
    ServerContext &m_ctx;
    bool m_failed = false;
};

class ApiReply {
public:
    ApiReply(ServerContext &ctx, httplib::Response &raw) : m_ctx(ctx), m_raw(raw) {}

    void json(const QJsonObject &object, int status = 200);
    // JSON text already written (json_text.h), sent like json(); a long
    // text moves into the answer without a copy.
    void jsonText(std::string text, int status = 200);
    // The same, sent from the buffer it was written in: a long list's text
    // is tens of megabytes, and a copy of it into fresh memory cost a fifth
    // of answering it.
    void jsonText(JsonText &&text, int status = 200);
    // JSON text kept to be answered again (Db::keptAnswer): sent from where
    // it lies, not copied into the answer.
    void jsonText(std::shared_ptr<const JsonText> text, int status = 200);
    // A list kept or being written (Db::keptList): whole, sent as the text
    // above; else each piece as it is written, so the first records travel
    // while the rest is written. A list that breaks off while written ends
    // its answer broken, never as if it were whole.
    void jsonText(std::shared_ptr<const PiecedText> text, int status = 200);
    void noContent(int status = 204);
    void error(int status, const QString &code, const QString &message = {}, const QString &detail = {},
               const std::optional<std::chrono::seconds> &retryAfter = {});
    // The refusal in the caller's language. A request without an account has
    // none the stand-in knows (the app sends no language): a refusal worded
    // in both languages goes there as its code alone, which the app words in
    // its user's language; one a route worded for a reader it knows (a public
    // page in its own language) goes as it is.
    void refuse(const ApiError &refusal, const ApiRequest &rq);
    void bytes(const QByteArray &bytes, const QByteArray &contentType, int status = 200);
    // Sends a stored file; 404 when it is gone from disk.
    void file(const QString &path, const QByteArray &contentType);
    void header(const char *name, const QByteArray &value);
    void stream(const QByteArray &contentType, std::function<void(StreamSink &)> producer);
    bool written() const;

private:
    ServerContext &m_ctx;
    httplib::Response &m_raw;
};

using RouteHandler = std::function<void(ApiRequest &, ApiReply &)>;

struct RouteOptions {
    bool tokenInQuery = false;
};

class ApiRouter {
public:
    ApiRouter(httplib::Server &server, ServerContext &ctx) : m_server(server), m_ctx(ctx) {}

    void get(const char *pattern, Access access, RouteHandler handler, RouteOptions options = {});
    void post(const char *pattern, Access access, RouteHandler handler, RouteOptions options = {});
    void put(const char *pattern, Access access, RouteHandler handler, RouteOptions options = {});
    void patch(const char *pattern, Access access, RouteHandler handler, RouteOptions options = {});
    void del(const char *pattern, Access access, RouteHandler handler, RouteOptions options = {});

private:
    struct Route {
        Access access;
        RouteHandler handler;
        RouteOptions options;
    };
    void dispatch(const Route &route, const httplib::Request &raw, httplib::Response &res);
    void authorize(const Route &route, ApiRequest &req);

    httplib::Server &m_server;
    ServerContext &m_ctx;
};

struct DemoSeed {
    qint64 userId = 0;
    qint64 personalBookId = 0;
    qint64 peruBookId = 0;
    qint64 usBookId = 0;
};

class ServerArea {
public:
    ServerArea(ApiRouter &routes, ServerContext &ctx) : m_routes(routes), m_ctx(ctx) {}
    ApiRouter &routes() { return m_routes; }
    ServerContext &ctx() { return m_ctx; }
    Db &db() { return m_ctx.db(); }
    // Makes the area's tables now, or grows an older database's into them
    // (core/db.h, makeSchema); an area with several stores names each.
    void schema(const AreaSchema &schema);
    // Runs once, when --seed demo makes the demo account, with its three books.
    void onSeedDemo(std::function<void(ServerContext &, const DemoSeed &)> seed);

    std::vector<std::function<void(ServerContext &, const DemoSeed &)>> &seeders() { return m_seeders; }

    // Set by the area that makes the demo account itself (its user and three
    // books), before every area's onSeedDemo runs; ids of 0 when that e-mail
    // already has an account.
    using DemoAccountMaker = std::function<DemoSeed(ServerContext &, const QString &email, const QString &password)>;
    void makesDemoAccount(DemoAccountMaker make) { m_demoAccount = std::move(make); }
    const DemoAccountMaker &demoAccountMaker() const { return m_demoAccount; }

private:
    ApiRouter &m_routes;
    ServerContext &m_ctx;
    std::vector<std::function<void(ServerContext &, const DemoSeed &)>> m_seeders;
    DemoAccountMaker m_demoAccount;
};

using AreaSetup = void (*)(ServerArea &);

struct AreaRegistration {
    const char *name;
    AreaSetup setup;
};

struct AreaRegistrar {
    AreaRegistrar(const char *name, AreaSetup setup);
};

// Every registered area, sorted by name.
std::vector<AreaRegistration> registeredAreas();

#define TARVIK_SERVER_AREA(name)                                                                                       \
    static void tarvikServerArea_##name(::standin::ServerArea &area);                                                  \
    static const ::standin::AreaRegistrar tarvikServerAreaRegistrar_##name(#name, &tarvikServerArea_##name);           \
    static void tarvikServerArea_##name([[maybe_unused]] ::standin::ServerArea &area)

} // namespace standin
