/*
 * Drives an ApiService against a scripted local HTTP server and checks both sides of a call: the
 * request that arrives and the value or error text the caller gets. Before a test row, init()
 * builds a server, the stores and a signed-in service; cleanup() takes them down again. The bulk
 * of the checks is a table: the per-area case builders are joined by cases(), and calls() replays
 * one entry by its index. A test sets the route and its answer first, makes the call, then reads
 * what was recorded. Route handlers run on server threads, so they share the answer and the
 * recorded target through Script and its mutex. The remaining tests cover deadlines, offline
 * reads, path segments, downloads and chat streams.
 */
#include "api/api_service.h"
#include "api/config.h"
#include "api/debts_api.h"
#include "api/market_api.h"
#include "api/tax_api.h"
#include "api/team_api.h"
#include "api/tickets_api.h"
#include "core/preferences.h"
#include "core/secret_store.h"
#include "models/book.h"
#include "models/sales.h"
#include "support/call_outcome.h"
#include "support/money_literal.h"
#include "support/private_paths.h"
#include "support/script_server.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Results are compared as text, so a list is reduced to its length: three tickets read as "3". It
// tells nothing of the order or content of the items.
template <typename T>
QString count(const QList<T> &list) {
    return QString::number(list.size());
}
// Takes no argument, so it can be handed as it is to outcome<void>, where there is no value to
// show; calls that return a value wrap it in a lambda.
QString ok() { return QStringLiteral("ok"); }
// Stands for an optional without a value, so that a missing coordinate or reason reads differently
// from a zero or an empty text.
QString none() { return QStringLiteral("none"); }
// QString::number drops trailing zeros: -77.0 reads "-77" here, though the same number goes out as
// "-77.0" in a query. Expected texts and expected targets therefore differ in form.
QString num(double v) { return QString::number(v); }

// The id 11 has to agree with activeIssueToTrackId in signIn() and with the X-Issue-To-Track-Id
// value that calls() looks for.
const char *kUser = R"({"id":7,"email":"ana@example.com","firstName":"Ana","lastName":"Paz","locale":"es",
  "issuesToTrack":[{"id":11,"name":"Casa","currency":"PEN"}]})";

// Id 4 comes back as "debt 4" in the debt rows. The figures agree with one another: 150 less 20
// paid leaves 130.
const char *kDebt = R"({"id":4,"direction":"receivable","partyName":"Luis","amount":150,"paid":20,
  "outstanding":130,"issuedAt":"2025-03-01T00:00:00Z"})";
const char *kDraft = R"({"direction":"payable","partyName":"Rosa","amount":50})";
const char *kIssuer = R"({"ruc":"20123456789","razonSocial":"Tienda SAC","enabled":true})";
// The status "error" is plain data that the retry row reads back; it does not mean that the call
// failed.
const char *kDoc = R"({"id":5,"saleId":9,"type":"01","number":"F001-7","status":"error","issuedAt":"2025-03-01T10:00:00Z"})";
const char *kSale = R"({"id":21,"total":30,"occurredAt":"2025-03-05T10:00:00Z"})";
const char *kMember = R"({"id":8,"email":"luz@example.com","firstName":"Luz","isAdmin":true})";
const char *kEvent = R"({"id":7,"name":"Pollada","status":"active","products":[{"id":2,"name":"Pollo","price":15}]})";
// The id (31) and the number (12) differ on purpose of the checks: scan rows show "ticket=31" and
// the draw row shows "number 12", so a mix-up of the two fields would be seen.
const char *kTicket = R"({"id":31,"number":12,"code":"Q12","status":"sold","price":15,"productId":2})";
// Confirm, cancel, delivery and archive rows are answered with this same record, so they expect
// "order 9 confirmed": the text comes from the answer and not from the action asked for.
const char *kOrder = R"({"id":9,"status":"confirmed","customerName":"Eva","total":40,"createdAt":"2025-03-05T10:00:00Z"})";
const char *kPurchase = R"({"id":6,"status":"pending","shop":"Panadería Sol","total":12})";
// (Kept out of the test class: moc reads "//" inside a raw string as a comment.)
const char *kShop = R"({"name":"Sol","url":"https://x/m/shop/abc"})";
// The createdAt value matters. A message list whose record lacks it, as in the purchase messages
// row, is expected to end in "read".
const char *kMessage = R"({"id":41,"body":"hola","createdAt":"2025-03-05T10:00:00Z"})";

// Pastes the record unchanged n times, with commas between, so it must be a whole JSON value. With
// n = 2 the result is {"items":[R,R]}; n = 0 gives an empty list.
std::string items(const char *record, int n = 1) {
    std::string s = "{\"items\":[";
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::string(record);
    return s + "]}";
}
// Wraps one record under a key, as in {"issuer":{...}}. The key and the record are not escaped, so
// both must already be fit for JSON.
std::string under(const char *key, const char *record) { return std::string("{\"") + key + "\":" + record + "}"; }

// Picks the set of header and body checks that calls() applies to a row. Json together with an
// empty Case::body means that the content type is sent but no bytes follow, as when a debt is
// deleted.
enum class Send {
    Auth,      // session headers, no content type, no body
    Json,      // session headers and the JSON content type
    Multipart, // session headers and a multipart form
    None,      // no header of the app's at all
};

// One endpoint call: what it must send and what it must make of the answer.
struct Case {
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    Send headers;
    QByteArray body;   // JSON text; parts "name=value" / "name@file=content" sorted and joined by "|"
    // The status the route gives. Rows that differ in little else than this pin down which
    // statuses a call takes as success: creating a debt takes 200 and 201, while paying one
    // refuses 201.
    int status;
    std::string answer;
    // Either the reader's text for a value, such as "debt 4", or the name of a failure: "api 500"
    // for a refused status, "read" for an answer that could not be read.
    QString expected;  // the outcome() text
    // Runs after the builder that made it has returned, so it must own what it needs: the builders
    // capture their arguments by value, and the shared readers are static.
    RowCall run;
};

// A small file the upload calls send, named r.jpg; made by init().
QString g_upload;

// The lines of a ticket basket: a plate x2 with an extra x2, and a plate x0.
QList<TicketOrderLine> basket() {
    // The second line has quantity 0 and is there to be dropped: basketItems in the ticket rows
    // lists product 2 with its extra 3 and has no entry for product 4.
    return {TicketOrderLine{2, 2, {TicketOrderLine{3, 2, {}}}}, TicketOrderLine{4, 0, {}}};
}

// Puts the three parts of a scan in one text, so that a refused scan which still names its ticket
// can be told from one that does not, as in "ok=false reason=already ticket=31".
QString scanText(const TicketScan &s) {
    return QStringLiteral("ok=%1 reason=%2 ticket=%3")
        .arg(s.ok ? "true" : "false", s.reason.value_or(none()),
             s.ticket ? QString::number(s.ticket->id) : none());
}

// Shows the two coordinates separately, since an answer may carry an address without them: that
// reads "[Av. Sol 123] none,none".
QString placeText(const PlaceDetail &p) {
    return QStringLiteral("[%1] %2,%3").arg(p.address, p.lat ? num(*p.lat) : none(), p.lng ? num(*p.lng) : none());
}

// Follows the container's own order, on which expected texts such as "accepted=3 error=1" depend.
// No counts give an empty text, so a page with neither counts nor items reads ";0".
QString countsText(const TaxCounts &counts) {
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts.append(it.key() + u'=' + QString::number(it.value()));
    return parts.join(u' ');
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the rows for the slot it is named
// after, and init() and cleanup() go around a single row, so the service, its stores and the
// server are new for the next one. m_script is the exception: it lives as long as the test object.
class TstApiEndpointsBusiness : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration, so the service goes before the stores
    // it was built from, and these before the server and the folder. cleanup() keeps to the same
    // order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptServer> m_server;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<ApiService> m_api;

    // What every scripted route answers, and what the last request carried.
    struct Script {
        // Guards the members below. The test thread sets the answer and reads the record while a
        // server thread does the opposite.
        std::mutex mutex;
        int status = 200;
        std::string body = "{}";
        std::string contentType = "application/json; charset=utf-8";
        std::shared_ptr<ScriptServer::Hold> hold; // keeps the answers back while set
        // Kept percent-encoded, as it came over the wire, so that a test can tell %2F from a real
        // slash.
        QByteArray target;
        QStringList parts;
    };
    // Route handlers copy this pointer, so the script stays alive for as long as a handler that
    // may still be running holds it.
    std::shared_ptr<Script> m_script = std::make_shared<Script>();

    ApiService &api() { return *m_api; }
    ScriptServer &server() { return *m_server; }

    // Takes effect for the next request handled, without registering the route again, because the
    // handler looks the answer up when it runs. The content type falls back to JSON when none is
    // given, so a download test must name its own.
    void answer(int status, std::string body, std::string contentType = "application/json; charset=utf-8") {
        std::lock_guard lock(m_script->mutex);
        m_script->status = status;
        m_script->body = std::move(body);
        m_script->contentType = std::move(contentType);
    }

    // Answers `method` on `path` (as the server decodes it) from the script.
    void script(const std::string &method, const std::string &path) {
        // The handler captures the shared pointer and not the test object, so it does not depend
        // on m_script being left as it is.
        server().on(method, path, [script = m_script](const httplib::Request &req, httplib::Response &res) {
            // The hold is copied out under the lock and waited on after the lock is gone. Waiting
            // with the mutex held would block holdAnswers(nullptr) in timeoutClasses(), which
            // takes the same mutex before it releases the waiting handlers, and neither side could
            // go on.
            std::shared_ptr<ScriptServer::Hold> hold;
            {
                std::lock_guard lock(script->mutex);
                script->target = QByteArray::fromStdString(req.target);
                // Drops the parts of the request before, since the script is shared by the
                // requests of a test and by later rows.
                script->parts.clear();
                for (const auto &[name, part] : req.files)
                    script->parts.append(QString::fromStdString(name)
                                         + (part.filename.empty() ? QString() : u'@' + QString::fromStdString(part.filename))
                                         + u'=' + QString::fromStdString(part.content));
                // Sorting frees the expected text from the order in which the client wrote its
                // parts.
                script->parts.sort();
                res.status = script->status;
                res.set_content(script->body, script->contentType);
                hold = script->hold;
            }
            if (hold)
                hold->wait();
        });
    }
    // The same for a target as the client sends it.
    void scriptTarget(const QByteArray &method, const QByteArray &target) {
        // The query is cut off and the path decoded, because the server picks a route by the
        // decoded path. "/api/issue-to-track/sales-tax/N%20Y" is thus registered with a space, and
        // the exact spelling is checked afterwards through lastTarget().
        const QByteArray path = target.split('?').constFirst();
        script(method.toStdString(), QByteArray::fromPercentEncoding(path).toStdString());
    }
    // Returns a copy made under the lock. When no request came it still holds an older target, so
    // tests that expect no request look at server().count() instead.
    QByteArray lastTarget() {
        std::lock_guard lock(m_script->mutex);
        return m_script->target;
    }

    // Goes through the service's own verifyOtp() and not around it, so the session headers checked
    // later come from a real sign-in answer.
    void signIn() {
        // This route has a fixed reply of its own, so answer() and the held answers do not touch
        // it.
        server().on("POST", "/api/verify-otp",
                    ScriptServer::reply(200, std::string(R"({"token":"tok-secret-123","user":)") + kUser
                                                 + R"(,"activeIssueToTrackId":11})"));
        auto r = await<void>([&](QObject *ctx, Callback<void> cb) {
            return api().verifyOtp({QStringLiteral("ana@example.com"), QStringLiteral("login")}, QStringLiteral("1"),
                                   ctx, std::move(cb));
        });
        // QVERIFY leaves this method and not its caller, which is why init() calls signIn() as its
        // last step. A failure here still marks the row as failed.
        QVERIFY(r.ok());
        // Forgets the sign-in request, so that count() starts at zero. Without this, the check in
        // calls() for exactly one request would see two.
        server().clearSeen();
    }

    static QList<Case> debtCases();
    static QList<Case> taxCases();
    static QList<Case> teamCases();
    static QList<Case> ticketCases();
    static QList<Case> marketCases();
    // calls_data() hands out positions in this joined list and calls() looks them up in a new one,
    // so the builders must give the same rows in the same order whenever they run.
    static QList<Case> cases() {
        return debtCases() + taxCases() + teamCases() + ticketCases() + marketCases();
    }

private slots:
    // Done once, before the first row makes a service or touches the download folder.
    void initTestCase() { PrivatePaths::use(); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<ScriptServer>();
        // The server has to be running before its base address is read on the next line, and that
        // address has to be set before the service makes its first call.
        QVERIFY(m_server->start());
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // A subfolder, so the stores' files stay apart from the upload file written beside it.
        const QString folder = m_dir->path() + QStringLiteral("/app");
        m_prefs = std::make_unique<Preferences>(folder);
        m_secrets = std::make_unique<SecretStore>(QStringLiteral("TarvikTests"), folder);
        // Set before the service is given the store, so the limit of 1.5 s already holds when the
        // sign-in saves its session.
        m_secrets->setKeychainTimeout(std::chrono::milliseconds(1500));
        m_api = std::make_unique<ApiService>(*m_prefs, *m_secrets);
        // The name matters as well as the content: upload rows that pass no name expect the part
        // to be called r.jpg, after this path.
        g_upload = m_dir->path() + QStringLiteral("/r.jpg");
        QFile f(g_upload);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("JPEGDATA");
        // Closed before a call reads it, so the buffered bytes are on disk.
        f.close();
        // m_script outlives a row, so an error status or a CSV type from the row before would
        // otherwise still be in force.
        answer(200, "{}");
        // The folder comes from a static method and is shared by the rows, so it is emptied here:
        // failedDownloads() counts the files in it and must find its own alone.
        QDir(ApiService::downloadFolder()).removeRecursively();
        signIn();
    }
    void cleanup() {
        // The time scale is static and outlives the service. Left at 0.02 by timeoutClasses(), it
        // would shorten the deadlines of the tests that follow.
        ApiService::setTimeScaleForTests(1.0);
        // The service goes first, while the stores it was built on and the server it may still be
        // talking to exist.
        m_api.reset();
        m_secrets.reset();
        m_prefs.reset();
        m_server.reset();
        m_dir.reset();
        QDir(ApiService::downloadFolder()).removeRecursively();
    }

    // Each call sends its verb, path, query, headers and body, accepts only its success statuses, and reads the answer.
    void calls_data() {
        // A row carries just an index, because a Case holds a callable and the table is cheap to
        // build again.
        QTest::addColumn<int>("row");
        const QList<Case> all = cases();
        QSet<QByteArray> names;
        for (int i = 0; i < all.size(); ++i) {
            QByteArray name = all[i].method + ' ' + all[i].target + " -> " + QByteArray::number(all[i].status);
            // Rows may share verb, target and status, as several "GET /api/debts -> 200" rows do.
            // A repeat gets one apostrophe more than the last, so the names stay distinct in the
            // report and a single row can be chosen by name.
            while (names.contains(name))
                name += '\'';
            names.insert(name);
            QTest::newRow(name.constData()) << i;
        }
    }
    void calls() {
        QFETCH(int, row);
        // The table is built again here, after init(), so that rows which capture g_upload, such
        // as send(g_upload), hold the path of this row's file. The list in calls_data() is made
        // before init() has run for the row and serves for names and indexes.
        const Case c = cases().at(row);
        // The route and its answer must be in place before the call runs; a path without a route
        // would get the server's own error and not the row's answer.
        scriptTarget(c.method, c.target);
        answer(c.status, c.answer);
        const QString got = c.run(api());
        QCOMPARE(got, c.expected);
        // One call, one request: a hidden retry, a redirect or an extra lookup would show up here.
        QCOMPARE(server().count(), 1);
        const ScriptServer::Seen s = server().last();
        QCOMPARE(s.method, c.method);
        // Compares the raw target, so the order of the query parameters and the way they are
        // encoded both count.
        QCOMPARE(lastTarget(), c.target);
        const QByteArray type = s.header("Content-Type");
        // The marketplace search and shop lookups under /m/ go out without a session: neither the
        // token nor the chosen activity id may travel with them.
        if (c.headers == Send::None) {
            QVERIFY(!s.hasHeader("Authorization"));
            QVERIFY(!s.hasHeader("X-Issue-To-Track-Id"));
            QVERIFY(!s.hasHeader("Content-Type"));
        } else {
            // The values come from signIn(): the token of its answer and the active id 11.
            QCOMPARE(s.header("Authorization"), QByteArray("Bearer tok-secret-123"));
            QCOMPARE(s.header("X-Issue-To-Track-Id"), QByteArray("11"));
        }
        // Auth is not limited to reads. POST calls without a body, such as retrying a tax document
        // or confirming an order, must carry no content type either.
        switch (c.headers) {
        case Send::Auth:
        case Send::None:
            QVERIFY2(type.isEmpty(), type.constData());
            QVERIFY(s.body.isEmpty());
            break;
        case Send::Json:
            QVERIFY2(type.startsWith("application/json"), type.constData());
            // Covers calls such as deleting a debt or looking up the sales-tax rate, which name
            // the JSON type but send zero bytes.
            if (c.body.isEmpty()) {
                QVERIFY(s.body.isEmpty());
            } else {
                // Checked before the comparison, because two texts that fail to parse both give a
                // null document and would compare equal. Comparing parsed documents leaves key
                // order and spacing out of it, so the rows may be laid out freely.
                QVERIFY2(QJsonDocument::fromJson(s.body).isObject(), s.body.constData());
                QCOMPARE(QJsonDocument::fromJson(s.body), QJsonDocument::fromJson(c.body));
            }
            break;
        case Send::Multipart: {
            QVERIFY2(type.startsWith("multipart/form-data"), type.constData());
            // parts is read directly here, not through a locking helper, so the lock is taken by
            // hand.
            std::lock_guard lock(m_script->mutex);
            QCOMPARE(m_script->parts.join(u'|'), QString::fromUtf8(c.body));
            break;
        }
        }
        // Holds for the failing rows too: an error status or an unreadable answer still shows that
        // the server was reached, so neither may turn the offline flag on.
        QVERIFY(!api().offline());
    }

    // Each call waits as long as its class allows: 20 s, 90 s for the assistant and e-mailing tickets, 180 s for
    // files. Its answer is held until it gives up, which it does after a plain call of the class below sent beside
    // it and before one of the class above (twice the longest for the longest): the order of the deadlines, not a
    // guessed delay, tells the class, however busy the machine.
    void timeoutClasses_data() {
        // The number of seconds must be one of the service's deadline classes; timeoutClasses()
        // looks it up in its list and fails the row if it is not there.
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("seconds");
        // A debt payment and an order message each appear with and without a file. Both use the
        // same path either way, so the rows show that the attachment moves the deadline from 20 s
        // to 180 s.
        QTest::newRow("pay as JSON") << "pay" << 20;
        QTest::newRow("pay with photo") << "payPhoto" << 180;
        QTest::newRow("debt draft") << "draftDebt" << 90;
        QTest::newRow("e-mail tickets") << "emailTickets" << 90;
        QTest::newRow("sell tickets") << "sellTickets" << 20;
        QTest::newRow("sales CSV keeps 20 s") << "csv" << 20;
        QTest::newRow("receipt PDF") << "pdf" << 180;
        QTest::newRow("voucher") << "voucher" << 180;
        QTest::newRow("chat with file") << "chatFile" << 180;
        QTest::newRow("chat without file") << "chat" << 20;
        QTest::newRow("certificate") << "certificate" << 180;
    }
    void timeoutClasses() {
        QFETCH(QString, call);
        QFETCH(int, seconds);
        const std::string debtBody = kDebt;
        struct Route {
            const char *method, *path;
            std::string body;
            std::string type;
        };
        // Keyed by the call column. The two payment rows share a route, as do the two chat rows,
        // since it is the request that differs and not the path.
        const QMap<QString, Route> routes{
            {"pay", {"POST", "/api/debts/4/payments", debtBody, "application/json"}},
            {"payPhoto", {"POST", "/api/debts/4/payments", debtBody, "application/json"}},
            {"draftDebt", {"POST", "/api/ai/debt", kDraft, "application/json"}},
            {"emailTickets", {"POST", "/api/ticket-events/7/tickets/email", "{}", "application/json"}},
            {"sellTickets", {"POST", "/api/ticket-events/7/tickets", "{\"tickets\":[]}", "application/json"}},
            {"csv", {"GET", "/api/reports/sales-tax", "state,total\n", "text/csv"}},
            {"pdf", {"GET", "/api/sunat/documents/5/pdf", "%PDF-1.4", "application/pdf"}},
            {"voucher", {"POST", "/api/purchases/6/voucher", kPurchase, "application/json"}},
            {"chatFile", {"POST", "/api/orders/9/messages", kMessage, "application/json"}},
            {"chat", {"POST", "/api/orders/9/messages", kMessage, "application/json"}},
            {"certificate", {"POST", "/api/sunat/certificate", under("issuer", kIssuer), "application/json"}},
        };
        const Route route = routes.value(call);
        script(route.method, route.path);
        // Selling tickets is the one call here that needs 201. The answer has to suit the call, so
        // that one which did get it would end in "ok" and not in "offline".
        answer(call == u"sellTickets" ? 201 : 200, route.body, route.type);
        // A single gate holds both the scripted route and /beside, so nothing is answered before
        // the deadlines have had their say.
        const auto held = server().hold();
        const auto holdAnswers = [this](std::shared_ptr<ScriptServer::Hold> h) {
            std::lock_guard lock(m_script->mutex);
            m_script->hold = std::move(h);
        };
        holdAnswers(held);
        // Runs on an early return from a failed check as well. The hold is taken out first, so a
        // request arriving late is not caught, and then the waiting handlers are let go before
        // cleanup() takes the server down.
        auto letGo = qScopeGuard([&] {
            holdAnswers(nullptr);
            held->release();
        });
        server().on("GET", "/beside", ScriptServer::held(held, ScriptServer::reply(200, "{}")));
        // Time runs 50 times faster: 20 s is 400 ms, 90 s is 1.8 s, 180 s is 3.6 s.
        ApiService::setTimeScaleForTests(0.02);
        // In rising order, so the neighbours of a class are the next shorter and the next longer
        // one. A 90 s call is index 1: with time scaled, the one below gives up at 0.4 s, the call
        // itself at 1.8 s and the one above at 3.6 s.
        const QList<std::chrono::milliseconds> classes{kNormalTimeout, kAssistantTimeout, kUploadTimeout,
                                                       2 * kUploadTimeout};
        const qsizetype own = classes.indexOf(std::chrono::seconds(seconds));
        // Guards the two neighbouring lookups below: an unknown number of seconds gives -1, and
        // the doubled entry at the end is there as an upper neighbour and not as a class of its
        // own.
        QVERIFY(own >= 0 && own + 1 < classes.size());
        struct Beside {
            // Empty for as long as the call is waiting; a value of whatever kind means that it has
            // ended.
            std::optional<Result<void>> result;
            CallHandle handle;
        };
        // Declared before ctx, so that ctx is destroyed first: the callbacks bound to it hold
        // references into these two.
        Beside below, above;
        QObject ctx;
        // Sends a bare GET with the given deadline and a reader that ignores the answer, so that
        // its end depends on the deadline alone. Going through the same api() puts it under the
        // same time scale as the call under test.
        const auto besides = [&](Beside &b, std::chrono::milliseconds timeout) {
            b.handle = api().send<void>(
                ApiRequest::get(QStringLiteral("/beside")).withTimeout(timeout), &ctx,
                [&b](Result<void> r) { b.result = std::move(r); }, [](const ApiAnswer &) {});
        };
        // The call of the class above goes before the call, the one below after it: of two equal deadlines the
        // earlier ends first, so a call of either class fails its row.
        besides(above, classes[own + 1]);
        // The zero timer fires from the event loop that run() spins, hence after the call itself
        // has been sent. The shortest class has nothing below it, so no call is made there and the
        // later check skips it.
        if (own > 0)
            QTimer::singleShot(0, &ctx, [&] { besides(below, classes[own - 1]); });
        auto run = [&]() -> QString {
            // The value does not matter here, so a success of whatever type reads "ok" and stands
            // out against the expected "offline".
            auto shown = [](const auto &) { return ok(); };
            if (call == u"pay" || call == u"payPhoto") {
                // Passed on empty for "pay" and filled for "payPhoto"; the rest of the call is the
                // same, so the photo alone explains a different deadline.
                std::optional<DebtReceiptPhoto> photo;
                if (call == u"payPhoto")
                    photo = DebtReceiptPhoto{g_upload, QStringLiteral("recibo.jpg")};
                return outcome<Debt>([&](QObject *ctx, auto cb) { return api().debts().payDebt(4, 12.5_money, photo, QString(), ctx, std::move(cb)); }, shown);
            }
            if (call == u"draftDebt")
                return outcome<DebtDraft>([&](QObject *ctx, auto cb) { return api().debts().draftDebt("le presté 50", ctx, std::move(cb)); }, shown);
            if (call == u"emailTickets")
                return outcome<void>([&](QObject *ctx, auto cb) { return api().tickets().emailTickets(7, {31}, "a@b.pe", ctx, std::move(cb)); }, shown);
            if (call == u"sellTickets")
                return outcome<QList<Ticket>>([&](QObject *ctx, auto cb) {
                    return api().tickets().sellTickets(7, basket(), "Eva", "", std::nullopt, {}, ctx, std::move(cb));
                }, shown);
            if (call == u"csv")
                return outcome<DownloadedFile>([&](QObject *ctx, auto cb) {
                    return api().tax().downloadSalesCsv(QDate(2025, 1, 1), QDate(2025, 1, 31), ctx, std::move(cb));
                }, shown);
            if (call == u"pdf")
                return outcome<DownloadedFile>([&](QObject *ctx, auto cb) { return api().tax().downloadReceiptPdf(5, ctx, std::move(cb)); }, shown);
            if (call == u"voucher")
                return outcome<Purchase>([&](QObject *ctx, auto cb) {
                    return api().market().uploadOrderVoucher(6, g_upload, std::nullopt, ctx, std::move(cb));
                }, shown);
            if (call == u"chatFile" || call == u"chat") {
                // Works like the photo above: the same message with no file must keep the 20 s
                // deadline.
                std::optional<QString> file;
                if (call == u"chatFile")
                    file = g_upload;
                return outcome<ChatMessage>([&](QObject *ctx, auto cb) { return api().market().sendOrderMessage(9, "hola", file, ctx, std::move(cb)); }, shown);
            }
            // What is left after the tests above is "certificate", which therefore needs no test
            // of its own; a new row has to be handled before this point.
            return outcome<SunatIssuer>([&](QObject *ctx, auto cb) {
                return api().tax().uploadSunatCertificate("PFX", "cert.pfx", "clave", ctx, std::move(cb));
            }, shown);
        };
        // A call that runs out of time ends with the offline error. The two neighbours are looked
        // at straight afterwards, before the event loop turns again, so their state is that of the
        // moment the call gave up.
        QCOMPARE(run(), QStringLiteral("offline"));
        // If the call had a shorter deadline than its row says, it would end before or together
        // with the one below, which was sent after it, and this would find that one still waiting.
        QVERIFY2(own == 0 || below.result, "a call of the class below is still waiting");
        // The other bound: with too long a deadline, the call above, sent earlier, would already
        // have ended.
        QVERIFY2(!above.result, "a call of the class above has given up first");
        QVERIFY(api().offline());
    }

    // Cached reads answer from their stored copy when the network is gone; the uncached ones fail with the offline error.
    void offlineReads_data() {
        // The cached column says what the second read, made without a server, must give: the
        // stored value or the offline error.
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("cached");
        QTest::newRow("debts") << "debts" << true;
        QTest::newRow("tax documents") << "taxDocuments" << true;
        QTest::newRow("members") << "members" << true;
        QTest::newRow("audit page") << "audit" << true;
        QTest::newRow("ticket events") << "events" << true;
        QTest::newRow("orders") << "orders" << true;
        QTest::newRow("conversations") << "conversations" << true;
        QTest::newRow("purchases") << "purchases" << false;
        QTest::newRow("sales-tax settings") << "salesTax" << false;
        QTest::newRow("sales-tax report") << "report" << false;
        QTest::newRow("chat history") << "chat" << false;
        QTest::newRow("marketplace search") << "search" << false;
    }
    void offlineReads() {
        QFETCH(QString, call);
        QFETCH(bool, cached);
        // Each answer holds a single record, so a successful read shows "1" whether it came from
        // the server or from the stored copy.
        const std::map<QString, std::pair<std::string, std::string>> routes{
            {"debts", {"/api/debts", items(kDebt)}},
            {"taxDocuments", {"/api/sunat/documents", items(kDoc)}},
            {"members", {"/api/members", items(kMember)}},
            {"audit", {"/api/audit-logs", R"({"items":[{"id":1,"action":"debt.paid","createdAt":"2025-03-01T10:00:00Z"}]})"}},
            {"events", {"/api/ticket-events", items(kEvent)}},
            {"orders", {"/api/orders", items(kOrder)}},
            {"conversations", {"/api/conversations", R"({"items":[{"kind":"order","id":9,"title":"Eva"}],"unread":2})"}},
            {"purchases", {"/api/purchases", items(kPurchase)}},
            {"salesTax", {"/api/issue-to-track/sales-tax", R"({"collecting":true,"items":[{"state":"CA","rate":7.25}]})"}},
            {"report", {"/api/reports/sales-tax", R"({"items":[{"state":"CA","grossSales":10}],"sales":1})"}},
            {"chat", {"/api/orders/9/messages", items(kMessage)}},
            {"search", {"/m/search", items(kShop)}},
        };
        const auto &[path, body] = routes.at(call);
        script("GET", path);
        answer(200, body);
        // Called twice with the same arguments, once with the server up and once after it stopped,
        // so that the second read asks for what the first one could have stored.
        auto run = [&]() -> QString {
            if (call == u"debts")
                return outcome<DebtPage>([&](QObject *c, auto cb) { return api().debts().fetchDebts(c, std::move(cb)); },
                                         [](const auto &v) { return count(v.items); });
            if (call == u"taxDocuments")
                return outcome<TaxDocumentPage>([&](QObject *c, auto cb) { return api().tax().fetchTaxDocuments(c, std::move(cb)); },
                                                [](const auto &v) { return count(v.items); });
            if (call == u"members")
                return outcome<QList<Member>>([&](QObject *c, auto cb) { return api().team().listMembers(c, std::move(cb)); },
                                              [](const auto &v) { return count(v); });
            if (call == u"audit")
                return outcome<AuditLogPage>([&](QObject *c, auto cb) { return api().team().listAuditLogs({}, c, std::move(cb)); },
                                             [](const auto &v) { return count(v.items); });
            if (call == u"events")
                return outcome<QList<TicketEvent>>([&](QObject *c, auto cb) { return api().tickets().ticketEvents(c, std::move(cb)); },
                                                   [](const auto &v) { return count(v); });
            if (call == u"orders")
                return outcome<OrderPage>([&](QObject *c, auto cb) { return api().market().fetchOrders(std::nullopt, false, c, std::move(cb)); },
                                          [](const auto &v) { return count(v.items); });
            if (call == u"conversations")
                return outcome<ConversationPage>([&](QObject *c, auto cb) { return api().market().fetchConversations(c, std::move(cb)); },
                                                 [](const auto &v) { return count(v.items); });
            if (call == u"purchases")
                return outcome<PurchasePage>([&](QObject *c, auto cb) { return api().market().fetchPurchases(false, c, std::move(cb)); },
                                             [](const auto &v) { return count(v.items); });
            if (call == u"salesTax")
                return outcome<SalesTaxSettings>([&](QObject *c, auto cb) { return api().tax().fetchSalesTaxSettings(c, std::move(cb)); },
                                                 [](const auto &v) { return count(v.items); });
            if (call == u"report")
                return outcome<SalesTaxReport>([&](QObject *c, auto cb) {
                    return api().tax().fetchSalesTaxReport(QDate(2025, 1, 1), QDate(2025, 1, 31), c, std::move(cb));
                }, [](const auto &v) { return count(v.items); });
            if (call == u"chat")
                return outcome<QList<ChatMessage>>([&](QObject *c, auto cb) { return api().market().fetchOrderMessages(9, c, std::move(cb)); },
                                                   [](const auto &v) { return count(v); });
            // Reached for "search", the one name not tested above. Its coordinates are fixed, so
            // both runs ask for the same place.
            return outcome<QList<MarketplaceShop>>([&](QObject *c, auto cb) {
                return api().market().searchMarketplace(std::nullopt, 5, -12.05, -77.04, c, std::move(cb));
            }, [](const auto &v) { return count(v); });
        };
        // This read does double duty: it shows that the route works and gives a cached call its
        // copy to fall back on.
        QCOMPARE(run(), QStringLiteral("1"));
        QVERIFY(!api().offline());
        m_server->stop();
        // The cached reads repeat their "1" from the copy, and the others must admit the failure
        // and not pass off an old value as current.
        QCOMPARE(run(), cached ? QStringLiteral("1") : QStringLiteral("offline"));
        // The flag must be on for the cached reads too, although the caller got a value: it is how
        // the app can tell that what it shows may be old.
        QVERIFY(api().offline());
    }

    // The address lookups never fail: offline they give their fallbacks, and the offline flag still turns on.
    void placesOffline() {
        // Stopped after init() has signed in, so the service has a session and knows an address at
        // which nothing answers.
        m_server->stop();
        QCOMPARE(outcome<QList<PlaceSuggestion>>(
                     [&](QObject *c, auto cb) { return api().market().suggestAddresses("Av. Arequipa", "es", -12.0, -77.0, c, std::move(cb)); },
                     [](const auto &v) { return count(v); }),
                 QStringLiteral("0"));
        // Checked right after the first lookup, so the flag can only have been turned on by that
        // one, though its caller saw nothing but an empty list.
        QVERIFY(api().offline());
        QCOMPARE(outcome<std::optional<PlaceDetail>>(
                     [&](QObject *c, auto cb) { return api().market().placeDetail("abc", c, std::move(cb)); },
                     [](const auto &v) { return v ? placeText(*v) : none(); }),
                 none());
        // The fallback keeps the coordinates that were asked for and leaves the address empty, so
        // a chosen point on the map is not lost.
        QCOMPARE(outcome<PlaceDetail>([&](QObject *c, auto cb) { return api().market().addressAt("es", -12.05, -77.04, c, std::move(cb)); },
                                      [](const auto &v) { return placeText(v); }),
                 QStringLiteral("[] -12.05,-77.04"));
    }

    // A sales-tax state or a shop token from outside stays one path segment; "." and ".." never reach the server.
    void outsideSegments_data() {
        // The target column is the encoded path the server must receive. Three calls are covered:
        // deleting a rate, saving one and opening a shop.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("target"); // empty: refused without a request
        QTest::newRow("state") << "deleteRate" << "CA" << QByteArray("/api/issue-to-track/sales-tax/CA");
        // The slash has to arrive as %2F. Sent as it is, it would start a new segment and the
        // request would go to a different path.
        QTest::newRow("state with slash") << "deleteRate" << "../lookup" << QByteArray("/api/issue-to-track/sales-tax/..%2Flookup");
        QTest::newRow("state with space") << "saveRate" << "N Y" << QByteArray("/api/issue-to-track/sales-tax/N%20Y");
        // Percent-encoding leaves dots as they are, so ".." cannot be turned into an ordinary
        // segment the way a slash can. Refusing the call is what keeps it from climbing a level.
        QTest::newRow("state dot dot") << "deleteRate" << ".." << QByteArray();
        QTest::newRow("state dot dot, save") << "saveRate" << ".." << QByteArray();
        QTest::newRow("state dot") << "deleteRate" << "." << QByteArray();
        // An empty state would leave the path of the whole sales-tax resource, so it is refused
        // like the dots.
        QTest::newRow("state empty") << "saveRate" << "" << QByteArray();
        QTest::newRow("token") << "shop" << "k3Y-9_x" << QByteArray("/m/shop/k3Y-9_x");
        // Encoding "?" and "=" keeps the text inside the path; otherwise the tail would be read as
        // a query parameter.
        QTest::newRow("token with query") << "shop" << "abc?admin=1" << QByteArray("/m/shop/abc%3Fadmin%3D1");
        QTest::newRow("token dot dot") << "shop" << ".." << QByteArray();
    }
    void outsideSegments() {
        QFETCH(QString, call);
        QFETCH(QString, text);
        QFETCH(QByteArray, target);
        // The verb follows from the call, and the route has to be registered under the verb that
        // the call will use.
        const QByteArray method = call == u"deleteRate" ? "DELETE" : call == u"saveRate" ? "PUT" : "GET";
        // A refused text gets no route at all, since no request is expected.
        if (!target.isEmpty())
            scriptTarget(method, target);
        answer(200, call == u"shop" ? R"({"name":"Sol","token":"abc"})" : R"({"state":"CA","rate":7.25})");
        QString got;
        if (call == u"deleteRate")
            got = outcome<void>([&](QObject *c, auto cb) { return api().tax().deleteSalesTaxRate(text, c, std::move(cb)); }, ok);
        else if (call == u"saveRate")
            got = outcome<SalesTaxRate>([&](QObject *c, auto cb) {
                return api().tax().saveSalesTaxRate(text, 7.25, std::nullopt, c, std::move(cb));
            }, [](const auto &) { return ok(); });
        else
            got = outcome<MarketplaceCatalog>([&](QObject *c, auto cb) {
                return api().market().fetchMarketplaceShop(text, std::nullopt, c, std::move(cb));
            }, [](const auto &) { return ok(); });
        if (target.isEmpty()) {
            // "other" is none of the failures a server or a network gives, and the count of zero
            // on the next line proves that the text was turned down before a request was sent.
            QCOMPARE(got, QStringLiteral("other"));
            QCOMPARE(server().count(), 0);
        } else {
            QCOMPARE(got, ok());
            // The route was matched by its decoded path, so this comparison is what proves the
            // encoding.
            QCOMPARE(lastTarget(), target);
        }
    }

    // The sales-tax CSV lands in the owner-only download folder, fetched with the session headers and no token in the address.
    void salesCsvDownload() {
        // Registered without a query, since the server does not match on it; the parameters are
        // checked through lastTarget() below.
        scriptTarget("GET", "/api/reports/sales-tax");
        const std::string csv = "number,date,state,total\nV-1,2025-01-05,CA,10.00\n";
        answer(200, csv, "text/csv; charset=utf-8");
        // Uses await and not outcome, because the checks need the path inside the result and not a
        // text made from it.
        Result<DownloadedFile> r = await<DownloadedFile>([&](QObject *ctx, auto cb) {
            return api().tax().downloadSalesCsv(QDate(2025, 1, 5), QDate(2025, 3, 31), ctx, std::move(cb));
        });
        QVERIFY(r.ok());
        QCOMPARE(lastTarget(), QByteArray("/api/reports/sales-tax?from=2025-01-05&to=2025-03-31&format=csv"));
        QCOMPARE(server().last().header("Authorization"), QByteArray("Bearer tok-secret-123"));
        QVERIFY(!lastTarget().contains("tok-secret"));
        // Both sides are made absolute first, so that two spellings of the same folder do not
        // count as different.
        QCOMPARE(QFileInfo(r->path).absolutePath(), QFileInfo(ApiService::downloadFolder()).absoluteFilePath());
        QVERIFY(r->path.endsWith(QStringLiteral(".csv")));
        QFile f(r->path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes on disk must be those sent, with line ends unchanged.
        QCOMPARE(f.readAll(), QByteArray::fromStdString(csv));
        // Masks out the group and other read bits and expects neither to be set. The owner's bits
        // are left out of the check.
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    // A failed CSV or receipt download leaves no file; a receipt that is not a PDF is refused.
    void failedDownloads_data() {
        // For a download that succeeds, expected is the file name; otherwise it is the failure
        // text. failedDownloads() also uses it to decide how many files must be left.
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("csv refused") << "csv" << 403 << QByteArray(R"({"error":"forbidden"})") << "api 403";
        QTest::newRow("pdf") << "pdf" << 200 << QByteArray("%PDF-1.7\n...") << "receipt-5.pdf";
        // The route labels this body application/pdf as well, so the refusal has to come from
        // looking at the bytes and not at the declared type.
        QTest::newRow("pdf that is a page") << "pdf" << 200 << QByteArray("<html>sign in</html>") << "format";
        QTest::newRow("pdf refused") << "pdf" << 404 << QByteArray("{}") << "api 404";
    }
    void failedDownloads() {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const bool pdf = call == u"pdf";
        script("GET", pdf ? "/api/sunat/documents/5/pdf" : "/api/reports/sales-tax");
        answer(status, body.toStdString(), pdf ? "application/pdf" : "application/json");
        // Shows the bare file name, as the folder differs from one machine to another; document 5
        // must be saved as "receipt-5.pdf".
        const auto name = [](const DownloadedFile &f) { return QFileInfo(f.path).fileName(); };
        const QString got = pdf ? outcome<DownloadedFile>([&](QObject *c, auto cb) { return api().tax().downloadReceiptPdf(5, c, std::move(cb)); }, name)
                                : outcome<DownloadedFile>([&](QObject *c, auto cb) {
                                      return api().tax().downloadSalesCsv(QDate(2025, 1, 1), QDate(2025, 1, 2), c, std::move(cb));
                                  }, name);
        QCOMPARE(got, expected);
        // Hidden files are listed too, so a partly written file left behind under a dotted name
        // would be counted.
        const QStringList files = QDir(ApiService::downloadFolder()).entryList(QDir::Files | QDir::Hidden);
        // Exactly one file for the row whose expected text is a PDF name and none for the others,
        // so both a missing file and a leftover one fail the row.
        QCOMPARE(files.size(), expected.endsWith(u".pdf") ? 1 : 0);
    }

    // A chat stream reads one message per "data:" line across chunk boundaries, skipping junk, and ends cleanly.
    void chatStreamReadsLines() {
        // Line ends of every kind, lines cut mid-way and inside a multi-byte letter, and junk between them.
        const QList<std::string> chunks{
            ": keep-alive comment\n",
            "event: message\nid: 3\n\n",
            "data: {\"id\":4,\"body\":\"ho",
            "la\",\"createdAt\":\"2025-03-05T10:00:00Z\"}\r",
            "\n\r\n",
            R"(data:{"id":5,"body":"b","createdAt":"2025-03-05T10:00:00Z"})" "\n",
            "data:    \n",
            "data: not json\n",
            "data: [1,2]\n",
            R"(data: {"id":6,"body":"no date"})" "\n",
            R"(data: {"id":7,"body":"cr","createdAt":"2025-03-05T10:00:00Z"})" "\r",
            "data: {\"id\":8,\"body\":\"a\xC3",
            "\xB1o\",\"createdAt\":\"2025-03-05T10:00:00Z\"}\n",
            R"(data: {"id":9,"body":"one","createdAt":"2025-03-05T10:00:00Z"})" "\n"
            R"(data: {"id":10,"body":"two","createdAt":"2025-03-05T10:00:00Z"})" "\n\n",
            "dataz: {\"id\":99}\n",
            R"(data: {"id":11,"body":"last","createdAt":"2025-03-05T10:00:00Z"})",
        };
        // The chunks are captured by value, here and in the provider, because the provider runs on
        // a server thread after this handler has returned.
        server().on("GET", "/api/orders/9/messages/stream", [chunks](const httplib::Request &, httplib::Response &res) {
            res.status = 200;
            res.set_chunked_content_provider("text/event-stream", [chunks](size_t, httplib::DataSink &sink) {
                for (const std::string &c : chunks) {
                    // write() fails once the client has gone; returning false ends the response
                    // there and then.
                    if (!sink.write(c.data(), c.size()))
                        return false;
                    // The short pause makes it likely that the pieces arrive as separate reads, so
                    // that the cuts inside lines and letters really reach the line reader.
                    std::this_thread::sleep_for(std::chrono::milliseconds(15));
                }
                // Ends the chunked body in the proper way, so the client sees a finished stream
                // and not a broken connection.
                sink.done();
                return true;
            });
        });
        QList<ChatMessage> got;
        // Two layers with different meanings: the outer one is set when the end callback has run,
        // and the inner one holds an error if the stream ended with one. A clean end is thus a set
        // outer value with an empty inner one.
        std::optional<std::optional<CallError>> end;
        QObject ctx;
        // The 3 is the id after which messages are wanted; it has to come out as the "after"
        // parameter checked below.
        StreamHandle h = api().market().orderMessageStream(
            9, 3, &ctx, [&](ChatMessage m) { got.append(m); }, [&](std::optional<CallError> e) { end = e; });
        // Keeps the event loop turning while it waits, which the callbacks need in order to be
        // delivered to ctx.
        QVERIFY(QTest::qWaitFor([&] { return end.has_value(); }, 15000));
        QVERIFY2(!end->has_value(), qPrintable((*end)->message()));
        QList<qint64> ids;
        for (const ChatMessage &m : got)
            ids.append(m.id);
        // Message 4 survives a line end of CR and LF cut between two chunks, 7 ends in a lone CR,
        // and 11 has no line end at all and is delivered when the stream closes. Missing are 6,
        // which has no date, and 99, whose field is "dataz". The blank, non-JSON and array lines
        // add nothing and do not stop the stream.
        QCOMPARE(ids, (QList<qint64>{4, 5, 7, 8, 9, 10, 11}));
        // The text was cut between "ho" and "la", so the two chunks must have been joined before
        // the line was parsed.
        QCOMPARE(got[0].body, QStringLiteral("hola"));
        // Index 3 is message 8. Its "ñ" is the byte pair C3 B1, sent in two chunks; decoding chunk
        // by chunk would spoil the letter, so bytes must be gathered up to the line end first.
        QCOMPARE(got[3].body, QStringLiteral("año"));
        QVERIFY(!h.isOpen());
        const ScriptServer::Seen s = server().last();
        QCOMPARE(s.path, QByteArray("/api/orders/9/messages/stream"));
        QCOMPARE(s.param("after"), QStringLiteral("3"));
        QCOMPARE(s.header("Authorization"), QByteArray("Bearer tok-secret-123"));
        QCOMPARE(s.header("X-Issue-To-Track-Id"), QByteArray("11"));
        // A stream is a GET without a body, so like the Auth rows it names no content type.
        QVERIFY(!s.hasHeader("Content-Type"));
        // A stream that simply ends is not a lost connection.
        QVERIFY(!api().offline());
    }

    // A stream the server refuses ends at once with the status's error and reads nothing of the body.
    void chatStreamRefused() {
        // The refused answer carries a well-formed message line, so a reader that ignored the
        // status would deliver it and the count below would show it.
        server().on("GET", "/api/purchases/6/messages/stream",
                    ScriptServer::reply(401, "data: {\"id\":1,\"createdAt\":\"2025-03-05T10:00:00Z\"}\n", "text/event-stream"));
        int messages = 0;
        std::optional<std::optional<CallError>> end;
        QObject ctx;
        StreamHandle h = api().market().purchaseMessageStream(
            6, 0, &ctx, [&](ChatMessage) { ++messages; }, [&](std::optional<CallError> e) { end = e; });
        QVERIFY(QTest::qWaitFor([&] { return end.has_value(); }, 15000));
        QVERIFY(end->has_value());
        // The double dereference goes through the end callback's value to the error inside it. A
        // refused stream must report its status in the same form as an ordinary call.
        QCOMPARE(failure(**end), QStringLiteral("api 401"));
        // The text for the user depends on the status: a 401 tells them to sign in again.
        QCOMPARE((*end)->message(), QStringLiteral("Tu sesión expiró. Vuelve a iniciar sesión."));
        QCOMPARE(messages, 0);
        // Waits a little longer and counts again, in case a message was already on its way when
        // the end was reported.
        QTest::qWait(100);
        QCOMPARE(messages, 0);
        QVERIFY(!h.isOpen());
    }

    // A stream that cannot connect ends with the connection's error, not the offline error, and leaves the offline flag alone.
    void chatStreamUnreachable() {
        m_server->stop();
        std::optional<std::optional<CallError>> end;
        QObject ctx;
        StreamHandle h = api().market().orderMessageStream(9, 0, &ctx, [](ChatMessage) {}, [&](std::optional<CallError> e) { end = e; });
        QVERIFY(QTest::qWaitFor([&] { return end.has_value(); }, 15000));
        // A clean end would leave the inner value empty; a connection that was never made must
        // give an error.
        QVERIFY(end->has_value());
        // Unlike an ordinary call, a stream keeps its failure to itself: it does not use the
        // offline error, and the flag on the next line stays off.
        QVERIFY(!(*end)->isOffline());
        QVERIFY(!api().offline());
    }

    // A listener that stops (drops its handle or goes away) gets nothing more, and the connection is released.
    void chatStreamStops_data() {
        // Both ways of stopping are taken from inside the message callback, the harder moment,
        // because the delivery is still under way.
        QTest::addColumn<bool>("dropContext");
        QTest::newRow("handle dropped") << false;
        QTest::newRow("context gone") << true;
    }
    void chatStreamStops() {
        QFETCH(bool, dropContext);
        // Set on a server thread and read on the test thread, hence atomic. It is shared because
        // the provider may still be running when the test function has returned.
        auto released = std::make_shared<std::atomic<bool>>(false);
        server().on("GET", "/api/orders/9/messages/stream", [released](const httplib::Request &, httplib::Response &res) {
            res.status = 200;
            res.set_chunked_content_provider(
                "text/event-stream",
                [released](size_t, httplib::DataSink &sink) {
                    const std::string first = R"(data: {"id":1,"createdAt":"2025-03-05T10:00:00Z"})" "\n";
                    // This one message starts the test: receiving it is what makes the listener
                    // stop.
                    sink.write(first.data(), first.size());
                    // Keeps writing until the client lets go (at most 5 s).
                    for (int i = 0; i < 100; ++i) {
                        // A hundred rounds of 50 ms give the 5 s limit, after which the server
                        // gives up by itself.
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        // More messages keep coming under another id, so a listener that was not
                        // really cut off would count past one.
                        const std::string more = R"(data: {"id":2,"createdAt":"2025-03-05T10:00:00Z"})" "\n";
                        // The flag is set only when the connection turns out to be closed. If the
                        // client stayed connected, the loop would run out, the flag would remain
                        // false and the wait for it below would fail.
                        if (!sink.is_writable() || !sink.write(more.data(), more.size())) {
                            *released = true;
                            return false;
                        }
                    }
                    sink.done();
                    return true;
                },
                [released](bool) {});
        });
        int messages = 0;
        int ends = 0;
        // Held by pointer so that the callback can destroy it while the stream is open.
        auto ctx = std::make_unique<QObject>();
        StreamHandle h = api().market().orderMessageStream(
            9, 0, ctx.get(),
            [&](ChatMessage) {
                // Counted before stopping, as the callback must run to its end even when its
                // context or its stream is closed under it.
                ++messages;
                if (dropContext)
                    ctx.reset();
                else
                    h.close();
            },
            [&](std::optional<CallError>) { ++ends; });
        QVERIFY(QTest::qWaitFor([&] { return messages > 0; }, 15000));
        // Eight seconds is longer than the server's own 5 s, so a connection that is not released
        // fails here through the flag and not because the wait was too short.
        QVERIFY(QTest::qWaitFor([&] { return released->load(); }, 8000));
        // Gives anything already queued for the listener time to arrive before the counts are
        // compared.
        QTest::qWait(150);
        QCOMPARE(messages, 1);
        // Stopping is the listener's own doing, so the end callback stays silent; it reports ends
        // that come from the other side.
        QCOMPARE(ends, 0);
        QVERIFY(!h.isOpen());
    }
};

// ---- Debts ---------------------------------------------------------------------------------

QList<Case> TstApiEndpointsBusiness::debtCases() {
    // Static, so the row lambdas can name it without capturing it and it is still there when they
    // run. The builders below do the same with their readers.
    static constexpr auto debt = [](const Debt &d) { return QStringLiteral("debt %1").arg(d.id); };
    // Has just what a simple debt needs. The direction is left at its default, which plainBody
    // expects to be sent as "receivable".
    NewDebt plain;
    plain.partyName = QStringLiteral("Luis");
    plain.amount = 150_money;
    plain.issuedAt = QDate(2025, 3, 1);
    plain.currency = QStringLiteral("PEN");
    // Built on plain, so a row made from it differs from the simple one by the members set here
    // and no others.
    NewDebt full = plain;
    full.direction = QStringLiteral("payable");
    full.partyId = 31;
    full.description = QStringLiteral("Mercadería");
    full.dueAt = QDate(2025, 4, 1);
    full.withCash = true;
    full.instalments = 3;
    full.frequency = QStringLiteral("weekly");
    full.interestRate = 2.5;
    full.lateFeeRate = 0.1;
    // With zero instalments there is no plan. The first due date set here, as well as the
    // frequency and both rates inherited from full, must be missing from the body, while dueAt
    // stays.
    NewDebt noPlan = full;
    noPlan.instalments = 0;
    noPlan.firstDueAt = QDate(2025, 3, 8);
    // The plan with its first date given: the body is that of full with firstDueAt added.
    NewDebt withFirst = full;
    withFirst.firstDueAt = QDate(2025, 3, 8);
    // Copies the debt into the returned callable, which is run long after this builder has ended.
    // The other builders in the table follow the same pattern.
    auto create = [](NewDebt d) {
        return [d](ApiService &api) {
            return outcome<Debt>([&](QObject *c, auto cb) { return api.debts().createDebt(d, QString(), c, std::move(cb)); }, debt);
        };
    };
    // Both flags are sent in every case, also when false, so the three settle rows have bodies
    // with two members.
    auto settle = [](bool reopen, bool lost) {
        return [=](ApiService &api) {
            return outcome<Debt>([&](QObject *c, auto cb) { return api.debts().settleDebt(4, reopen, lost, c, std::move(cb)); }, debt);
        };
    };
    // Takes the instalment, the days and the new date in that order. Members without a value are
    // left out of the body: {77, 7, none} becomes {"instalment":77,"days":7}.
    auto extend = [](DebtExtension e) {
        return [=](ApiService &api) {
            return outcome<Debt>([&](QObject *c, auto cb) { return api.debts().extendDebt(4, e, QString(), c, std::move(cb)); }, debt);
        };
    };
    auto remove = [](ApiService &api) {
        return outcome<void>([&](QObject *c, auto cb) { return api.debts().deleteDebt(4, c, std::move(cb)); }, ok);
    };
    // Shows the list and the totals together, so that losing either would be seen. The rows with a
    // stray number in the list, a text for a total, or JSON that breaks off must end in "read",
    // although a good debt comes first in them.
    auto page = [](ApiService &api) {
        return outcome<DebtPage>(
            [&](QObject *c, auto cb) { return api.debts().fetchDebts(c, std::move(cb)); },
            [](const DebtPage &p) {
                return QStringLiteral("%1 debts, owed %2").arg(p.items.size()).arg(p.owedToUs.units());
            });
    };
    // What is left unset is not sent, with one exception: withCash goes out even when false. The
    // amount is a JSON number and the dates have no time part.
    const QByteArray plainBody = R"({"direction":"receivable","partyName":"Luis","amount":150,"issuedAt":"2025-03-01","currency":"PEN","withCash":false})";
    // The rows also record how strict each call is about its status. Creating a debt takes 201,
    // and 200 for one made before, but a payment answered with 201 and a deletion answered with
    // 204 are both reported as errors.
    return {
        {"GET",
         "/api/debts",
         Send::Auth,
         {},
         200,
         std::string(R"({"items":[)") + kDebt + R"(],"totals":{"owedToUs":130,"owedByUs":0}})",
         "1 debts, owed 130",
         page},
        // The list is read apart from the members around it: both still count.
        {"GET",
         "/api/debts",
         Send::Auth,
         {},
         200,
         std::string(R"({"totals":{"owedToUs":130,"owedByUs":0},"items":[)") + kDebt + "," + kDebt + "]}",
         "2 debts, owed 130",
         page},
        {"GET", "/api/debts", Send::Auth, {}, 200, std::string(R"({"items":[)") + kDebt + R"(,1],"totals":{}})", "read", page},
        {"GET",
         "/api/debts",
         Send::Auth,
         {},
         200,
         std::string(R"({"items":[)") + kDebt + R"(],"totals":{"owedToUs":"all"}})",
         "read",
         page},
        {"GET", "/api/debts", Send::Auth, {}, 200, std::string(R"({"items":[)") + kDebt + R"(],"totals":{)", "read", page},
        {"GET",
         "/api/debts",
         Send::Auth,
         {},
         500,
         "{}",
         "api 500",
         [](ApiService &api) {
             return outcome<DebtPage>([&](QObject *c, auto cb) { return api.debts().fetchDebts(c, std::move(cb)); },
                                      [](const DebtPage &p) { return count(p.items); });
         }},
        {"POST", "/api/debts", Send::Json, plainBody, 201, kDebt, "debt 4", create(plain)},
        // 200: the debt made before under the same client key.
        {"POST", "/api/debts", Send::Json, plainBody, 200, kDebt, "debt 4", create(plain)},
        {"POST", "/api/debts", Send::Json, plainBody, 201, R"({"partyName":"no id"})", "read", create(plain)},
        {"POST", "/api/debts", Send::Json,
         R"({"direction":"payable","partyName":"Luis","amount":150,"partyId":31,"description":"Mercadería","dueAt":"2025-04-01",
             "issuedAt":"2025-03-01","currency":"PEN","withCash":true,"instalments":3,"frequency":"weekly","interestRate":2.5,"lateFeeRate":0.1})",
         201, kDebt, "debt 4", create(full)},
        {"POST", "/api/debts", Send::Json,
         R"({"direction":"payable","partyName":"Luis","amount":150,"partyId":31,"description":"Mercadería","dueAt":"2025-04-01",
             "issuedAt":"2025-03-01","currency":"PEN","withCash":true,"instalments":3,"frequency":"weekly","interestRate":2.5,"lateFeeRate":0.1,
             "firstDueAt":"2025-03-08"})",
         201, kDebt, "debt 4", create(withFirst)},
        {"POST", "/api/debts", Send::Json,
         R"({"direction":"payable","partyName":"Luis","amount":150,"partyId":31,"description":"Mercadería","dueAt":"2025-04-01",
             "issuedAt":"2025-03-01","currency":"PEN","withCash":true})",
         201, kDebt, "debt 4", create(noPlan)},
        {"DELETE", "/api/debts/4", Send::Json, {}, 200, "", "ok", remove},
        {"DELETE", "/api/debts/4", Send::Json, {}, 204, "", "api 204", remove},
        {"POST", "/api/debts/4/settle", Send::Json, R"({"reopen":false,"lost":false})", 200, kDebt, "debt 4",
         settle(false, false)},
        {"POST", "/api/debts/4/settle", Send::Json, R"({"reopen":false,"lost":true})", 200, kDebt, "debt 4",
         settle(false, true)},
        {"POST", "/api/debts/4/settle", Send::Json, R"({"reopen":true,"lost":false})", 200, kDebt, "debt 4",
         settle(true, false)},
        {"POST", "/api/debts/4/payments", Send::Json, R"({"amount":12.5})", 200, kDebt, "debt 4",
         [](ApiService &api) {
             // Without a photo the amount is a JSON number, 12.5; the multipart row further down
             // sends the text "12.50".
             return outcome<Debt>([&](QObject *c, auto cb) { return api.debts().payDebt(4, 12.5_money, std::nullopt, QString(), c, std::move(cb)); }, debt);
         }},
        {"POST", "/api/debts/4/payments", Send::Json, R"({"amount":12.5})", 201, kDebt, "api 201",
         [](ApiService &api) {
             // The same call as in the row before; the status 201 alone turns it into an error,
             // though the body is a good debt.
             return outcome<Debt>([&](QObject *c, auto cb) { return api.debts().payDebt(4, 12.5_money, std::nullopt, QString(), c, std::move(cb)); }, debt);
         }},
        {"POST", "/api/debts/4/payments", Send::Multipart, "amount=12.50|photo@recibo.jpg=JPEGDATA", 200, kDebt, "debt 4",
         [](ApiService &api) {
             return outcome<Debt>([&](QObject *c, auto cb) {
                 // The file is read from r.jpg but has to be sent under the name given here,
                 // recibo.jpg.
                 return api.debts().payDebt(4, 12.5_money, DebtReceiptPhoto{g_upload, QStringLiteral("recibo.jpg")}, QString(), c, std::move(cb));
             }, debt);
         }},
        {"POST", "/api/debts/4/extend", Send::Json, R"({"days":15})", 200, kDebt, "debt 4",
         extend({std::nullopt, 15, std::nullopt})},
        {"POST", "/api/debts/4/extend", Send::Json, R"({"instalment":77,"days":7})", 200, kDebt, "debt 4",
         extend({77, 7, std::nullopt})},
        {"POST", "/api/debts/4/extend", Send::Json, R"({"dueAt":"2025-05-02"})", 200, kDebt, "debt 4",
         extend({std::nullopt, std::nullopt, QDate(2025, 5, 2)})},
        {"POST", "/api/ai/debt", Send::Json, R"({"said":"Rosa me prestó 50"})", 200, kDraft, "payable Rosa 50",
         [](ApiService &api) {
             // The accented letter shows that the spoken text reaches the server as UTF-8.
             return outcome<DebtDraft>(
                 [&](QObject *c, auto cb) { return api.debts().draftDebt("Rosa me prestó 50", c, std::move(cb)); },
                 [](const DebtDraft &d) { return d.direction + u' ' + d.partyName + u' ' + num(d.amount.units()); });
         }},
    };
}

// ---- Tax and e-invoicing -------------------------------------------------------------------

QList<Case> TstApiEndpointsBusiness::taxCases() {
    // Shows the counts and then the issuer's number, or "none" when the answer has no issuer. An
    // issuer that is present but is not an object makes the whole answer unreadable.
    auto sunat = [](ApiService &api) {
        return outcome<SunatOverview>([&](QObject *c, auto cb) { return api.tax().fetchSunat(c, std::move(cb)); },
                                      [](const SunatOverview &o) {
                                          return countsText(o.counts) + u';' + (o.issuer ? o.issuer->ruc : none());
                                      });
    };
    // Rows with odd counts fix how lenient the reader is: 2.0 is taken as 2, a list in place of
    // the counts is taken as no counts, and a null count makes the answer "read". A missing items
    // list counts as empty, but a number in the list does not pass.
    auto documents = [](ApiService &api) {
        return outcome<TaxDocumentPage>([&](QObject *c, auto cb) { return api.tax().fetchTaxDocuments(c, std::move(cb)); },
                                        [](const TaxDocumentPage &p) { return countsText(p.counts) + u';' + count(p.items); });
    };
    SunatSettingsForm settings;
    // The blanks around the number must be gone in the body.
    settings.ruc = QStringLiteral(" 20123456789 ");
    settings.razonSocial = QStringLiteral("Tienda SAC");
    settings.serieBoleta = QStringLiteral("B001");
    settings.serieFactura = QStringLiteral("F001");
    // Made of blanks, so it counts as not filled in: solPass is left out of blankSettings, where
    // an empty value could be taken for a new password.
    settings.solPass = QStringLiteral("   ");
    // enabled is unset in the first form and false in this one. The first body has no such member,
    // the second says false, so "not said" and "off" stay apart.
    SunatSettingsForm flipped = settings;
    flipped.production = true;
    flipped.enabled = false;
    // A password with something in it is sent, without the blanks around it.
    flipped.solPass = QStringLiteral(" clave ");
    auto save = [](SunatSettingsForm s) {
        return [s](ApiService &api) {
            return outcome<SunatIssuer>([&](QObject *c, auto cb) { return api.tax().saveSunat(s, c, std::move(cb)); },
                                        [](const SunatIssuer &i) { return i.razonSocial; });
        };
    };
    // Unlike solPass and enabled, the other texts that were not filled in are sent as empty
    // strings, so the body names them whether or not they have a value.
    const QByteArray blankSettings = R"({"ruc":"20123456789","razonSocial":"Tienda SAC","nombreComercial":"","ubigeo":"","direccion":"",
        "urbanizacion":"","distrito":"","provincia":"","departamento":"","solUser":"","serieBoleta":"B001","serieFactura":"F001","production":false})";
    const QByteArray flippedSettings = R"({"ruc":"20123456789","razonSocial":"Tienda SAC","nombreComercial":"","ubigeo":"","direccion":"",
        "urbanizacion":"","distrito":"","provincia":"","departamento":"","solUser":"","serieBoleta":"B001","serieFactura":"F001","production":true,
        "enabled":false,"solPass":"clave"})";
    // The price of 59 must go out as the text "59.00" and the quantity as the number 2. Customer
    // details that are not set are left out, not sent empty.
    InvoiceForm bare;
    bare.items = {InvoiceLine{QStringLiteral("Servicio"), 2, 59_money, QStringLiteral("10")}};
    bare.customerName = QStringLiteral("Eva");
    bare.currency = QStringLiteral("PEN");
    InvoiceForm full = bare;
    full.customerId = 31;
    full.customerDocument = QStringLiteral("20600000001");
    full.customerPhone = QStringLiteral("999");
    full.customerEmail = QStringLiteral("eva@example.com");
    full.documentType = QStringLiteral("01");
    // Creating an invoice takes 201 and also 200, but not 202, which the rows using this builder
    // show with one and the same body.
    auto invoice = [](InvoiceForm f) {
        return [f](ApiService &api) {
            return outcome<Sale>([&](QObject *c, auto cb) { return api.tax().createInvoice(f, QString(), c, std::move(cb)); },
                                 [](const Sale &s) { return QStringLiteral("sale %1").arg(s.id); });
        };
    };
    const QByteArray bareInvoice = R"({"items":[{"concept":"Servicio","quantity":2,"unitPrice":"59.00","affectation":"10"}],"customerName":"Eva","currency":"PEN"})";
    // Used with 200, which is a success, and with 204, which this call reports as an error even
    // though nothing went wrong with the status class.
    auto deleteRate = [](ApiService &api) {
        return outcome<void>([&](QObject *c, auto cb) { return api.tax().deleteSalesTaxRate("CA", c, std::move(cb)); }, ok);
    };
    // The answer must hold publicUrl; an empty object is unreadable and does not give an empty
    // link.
    auto share = [](ApiService &api) {
        return outcome<QString>([&](QObject *c, auto cb) { return api.tax().shareTaxDocument(5, c, std::move(cb)); },
                                [](const QString &url) { return url; });
    };
    return {
        {"GET",
         "/api/sunat",
         Send::Auth,
         {},
         200,
         std::string(R"({"counts":{"accepted":3,"error":1},"issuer":)") + kIssuer + "}",
         "accepted=3 error=1;20123456789",
         sunat},
        {"GET", "/api/sunat", Send::Auth, {}, 200, R"({"counts":{"pending":2}})", "pending=2;none", sunat},
        {"GET", "/api/sunat", Send::Auth, {}, 200, R"({"counts":{},"issuer":"x"})", "read", sunat},
        {"PUT", "/api/sunat", Send::Json, blankSettings, 200, under("issuer", kIssuer), "Tienda SAC", save(settings)},
        {"PUT", "/api/sunat", Send::Json, flippedSettings, 200, under("issuer", kIssuer), "Tienda SAC", save(flipped)},
        {"PUT", "/api/sunat", Send::Json, blankSettings, 200, R"({"counts":{}})", "read", save(settings)},
        {"POST", "/api/sunat/certificate", Send::Multipart, "certificate@firma.pfx=PFX\x01|password=clave 1", 200,
         under("issuer", kIssuer), "true",
         [](ApiService &api) {
             return outcome<SunatIssuer>([&](QObject *c, auto cb) {
                 // The \x01 byte shows that the certificate is passed on as raw bytes. The
                 // password keeps its inner blank.
                 return api.tax().uploadSunatCertificate(QByteArray("PFX\x01"), "firma.pfx", "clave 1", c, std::move(cb));
             }, [](const SunatIssuer &i) { return QVariant(i.enabled).toString(); });
         }},
        {"GET",
         "/api/sunat/documents",
         Send::Auth,
         {},
         200,
         std::string(R"({"counts":{"accepted":3,"error":1},"items":[)") + kDoc + "]}",
         "accepted=3 error=1;1",
         documents},
        {"GET", "/api/sunat/documents", Send::Auth, {}, 200, R"({"counts":{"sent":2.0}})", "sent=2;0", documents},
        {"GET", "/api/sunat/documents", Send::Auth, {}, 200, R"({"counts":{"sent":null}})", "read", documents},
        {"GET", "/api/sunat/documents", Send::Auth, {}, 200, R"({"counts":[1,2],"items":[]})", ";0", documents},
        {"GET", "/api/sunat/documents", Send::Auth, {}, 200, R"({"items":[3]})", "read", documents},
        {"GET",
         "/api/sunat/documents/5",
         Send::Auth,
         {},
         200,
         under("document", kDoc),
         "F001-7",
         [](ApiService &api) {
             return outcome<TaxDocument>([&](QObject *c, auto cb) { return api.tax().fetchTaxDocument(5, c, std::move(cb)); },
                                         [](const TaxDocument &d) { return d.number; });
         }},
        {"POST",
         "/api/sunat/documents/5/retry",
         Send::Auth,
         {},
         200,
         under("document", kDoc),
         "error",
         [](ApiService &api) {
             // Reads the status out of the returned document, so "error" here is a successful
             // retry call.
             return outcome<TaxDocument>([&](QObject *c, auto cb) { return api.tax().retryTaxDocument(5, c, std::move(cb)); },
                                         [](const TaxDocument &d) { return d.status; });
         }},
        {"POST",
         "/api/sunat/documents/5/retry",
         Send::Auth,
         {},
         200,
         kDoc,
         "read",
         [](ApiService &api) {
             // The document is sent without its "document" wrapper and must be refused, not read
             // as a document with empty fields.
             return outcome<TaxDocument>([&](QObject *c, auto cb) { return api.tax().retryTaxDocument(5, c, std::move(cb)); },
                                         [](const TaxDocument &d) { return d.status; });
         }},
        {"POST",
         "/api/sunat/documents/5/share",
         Send::Auth,
         {},
         200,
         R"({"publicUrl":"https://x/r/abc"})",
         "https://x/r/abc",
         share},
        {"POST", "/api/sunat/documents/5/share", Send::Auth, {}, 200, R"({})", "read", share},
        {"POST", "/api/sunat/documents/5/email", Send::Json, R"({"email":"eva@example.com","lang":"es"})", 200, "{}", "ok",
         [](ApiService &api) {
             return outcome<void>([&](QObject *c, auto cb) {
                 return api.tax().emailTaxDocument(5, "eva@example.com", "es", c, std::move(cb));
             }, ok);
         }},
        {"GET",
         "/api/invoices/context",
         Send::Auth,
         {},
         200,
         R"({"country":"PE","currency":"PEN","currencies":["PEN","USD"]})",
         "PEN,USD",
         [](ApiService &api) {
             return outcome<InvoiceContext>([&](QObject *c, auto cb) { return api.tax().invoiceContext(c, std::move(cb)); },
                                            [](const InvoiceContext &x) { return x.currencies.join(u','); });
         }},
        {"POST", "/api/invoices", Send::Json, bareInvoice, 201, kSale, "sale 21", invoice(bare)},
        {"POST", "/api/invoices", Send::Json, bareInvoice, 200, kSale, "sale 21", invoice(bare)},
        {"POST", "/api/invoices", Send::Json, bareInvoice, 202, kSale, "api 202", invoice(bare)},
        {"POST", "/api/invoices", Send::Json,
         R"({"items":[{"concept":"Servicio","quantity":2,"unitPrice":"59.00","affectation":"10"}],"customerId":31,"customerName":"Eva",
             "customerDocument":"20600000001","customerPhone":"999","customerEmail":"eva@example.com","documentType":"01","currency":"PEN"})",
         201, kSale, "sale 21", invoice(full)},
        {"GET",
         "/api/issue-to-track/sales-tax",
         Send::Auth,
         {},
         200,
         R"({"collecting":true,"homeState":"CA","items":[{"state":"CA","rate":7.25}]})",
         "CA 1",
         [](ApiService &api) {
             return outcome<SalesTaxSettings>([&](QObject *c, auto cb) { return api.tax().fetchSalesTaxSettings(c, std::move(cb)); },
                                              [](const SalesTaxSettings &s) { return s.homeState.value_or(none()) + u' ' + count(s.items); });
         }},
        {"POST",
         "/api/issue-to-track/sales-tax/lookup",
         Send::Json,
         {},
         200,
         R"({"state":"CA","rate":9.5,"exact":false})",
         "CA 9.5",
         [](ApiService &api) {
             // The request has no parameters: the row expects the JSON type with zero bytes.
             return outcome<SalesTaxLookupResult>([&](QObject *c, auto cb) { return api.tax().lookupSalesTaxRate(c, std::move(cb)); },
                                                  [](const SalesTaxLookupResult &r) { return r.state + u' ' + num(r.rate); });
         }},
        {"PUT", "/api/issue-to-track/sales-tax/CA", Send::Json, R"({"rate":7.25,"note":null})", 200,
         R"({"state":"CA","rate":7.25})", "CA 7.25",
         [](ApiService &api) {
             // A missing note goes out as an explicit null, so the member is there in the body
             // even when the caller gave none.
             return outcome<SalesTaxRate>([&](QObject *c, auto cb) { return api.tax().saveSalesTaxRate("CA", 7.25, std::nullopt, c, std::move(cb)); },
                                          [](const SalesTaxRate &r) { return r.state + u' ' + num(r.rate); });
         }},
        {"PUT", "/api/issue-to-track/sales-tax/TX", Send::Json, R"({"rate":8,"note":"county"})", 200,
         R"({"state":"TX","rate":8})", "TX 8",
         [](ApiService &api) {
             return outcome<SalesTaxRate>([&](QObject *c, auto cb) {
                 return api.tax().saveSalesTaxRate("TX", 8, QStringLiteral("county"), c, std::move(cb));
             }, [](const SalesTaxRate &r) { return r.state + u' ' + num(r.rate); });
         }},
        {"DELETE", "/api/issue-to-track/sales-tax/CA", Send::Auth, {}, 200, "{}", "ok", deleteRate},
        {"DELETE", "/api/issue-to-track/sales-tax/CA", Send::Auth, {}, 204, "", "api 204", deleteRate},
        {"GET",
         "/api/reports/sales-tax?from=2025-01-05&to=2025-03-31",
         Send::Auth,
         {},
         200,
         R"({"items":[{"state":"CA","grossSales":100,"taxCollected":7.25}],"totals":{"grossSales":100,"taxCollected":7.25,"sales":4}})",
         "4 sales, 7.25",
         [](ApiService &api) {
             return outcome<SalesTaxReport>(
                 [&](QObject *c, auto cb) {
                     // The two dates must appear in the query in ISO form, from first and to
                     // second.
                     return api.tax().fetchSalesTaxReport(QDate(2025, 1, 5), QDate(2025, 3, 31), c, std::move(cb));
                 },
                 [](const SalesTaxReport &r) {
                     // The figures come from the totals of the answer: 4 sales and 7.25 of tax.
                     return QStringLiteral("%1 sales, %2").arg(r.sales).arg(r.taxCollected.units());
                 });
         }},
    };
}

// ---- Team and administration ---------------------------------------------------------------

QList<Case> TstApiEndpointsBusiness::teamCases() {
    static constexpr auto member = [](const Member &m) { return QStringLiteral("member %1").arg(m.id); };
    auto members = [](ApiService &api) {
        return outcome<QList<Member>>([&](QObject *c, auto cb) { return api.team().listMembers(c, std::move(cb)); },
                                      [](const QList<Member> &v) { return count(v); });
    };
    // The empty password is sent as an empty text and not dropped. A new member needs 201; the
    // second row shows that 200 is not enough.
    auto create = [](ApiService &api) {
        return outcome<Member>([&](QObject *c, auto cb) {
            return api.team().createMember("luz@example.com", "", "Luz", "Rojas", true, c, std::move(cb));
        }, member);
    };
    // MemberChanges is filled as email, first name, last name and password. A member without a
    // value is left out. An empty last name is sent, which clears it, but an empty password is
    // not, so the body of that row is {}.
    auto update = [](MemberChanges ch) {
        return [=](ApiService &api) {
            return outcome<Member>([&](QObject *c, auto cb) { return api.team().updateMember(8, ch, c, std::move(cb)); }, member);
        };
    };
    // Here 204 is a success just like 200, other than for debts, rates and ticket events; 202 is
    // still refused.
    auto remove = [](ApiService &api) {
        return outcome<void>([&](QObject *c, auto cb) { return api.team().deleteMember(8, c, std::move(cb)); }, ok);
    };
    // The filter is offset, action, search, from and to, and the page size in the query is 100. A
    // search of nothing but blanks is left out, yet blanks around real text are kept: " pan + té "
    // becomes "+pan+%2B+t%C3%A9+" less its outer blanks, while the action keeps its own as
    // "+debt.paid+".
    auto audit = [](AuditLogFilter f) {
        return [=](ApiService &api) {
            return outcome<AuditLogPage>([&](QObject *c, auto cb) { return api.team().listAuditLogs(f, c, std::move(cb)); },
                                         [](const AuditLogPage &p) { return QStringLiteral("%1 of %2").arg(p.items.size()).arg(p.total); });
        };
    };
    auto actions = [](ApiService &api) {
        return outcome<QStringList>([&](QObject *c, auto cb) { return api.team().listAuditLogActions(c, std::move(cb)); },
                                    [](const QStringList &v) { return v.join(u','); });
    };
    // The figures must sit under "totals"; the same figures at the top level of the answer are
    // unreadable.
    auto totals = [](ApiService &api) {
        return outcome<PlatformTotals>([&](QObject *c, auto cb) { return api.team().fetchPlatformTotals(c, std::move(cb)); },
                                       [](const PlatformTotals &t) { return QString::number(t.userAccounts); });
    };
    // The total is far larger than the one record on the page, so "1 of 250" shows that it is read
    // and not counted.
    const std::string auditPage = R"({"items":[{"id":1,"action":"debt.paid","createdAt":"2025-03-01T10:00:00Z"}],"total":250})";
    // A member list without items is an error here, whereas the ticket events treat the same {} as
    // an empty list.
    return {
        {"GET", "/api/members", Send::Auth, {}, 200, items(kMember, 2), "2", members},
        {"GET", "/api/members", Send::Auth, {}, 200, "{}", "read", members},
        {"GET", "/api/members", Send::Auth, {}, 200, R"({"items":[1]})", "read", members},
        {"POST", "/api/members", Send::Json,
         R"({"email":"luz@example.com","password":"","firstName":"Luz","lastName":"Rojas","makeAdmin":true})", 201, kMember, "member 8", create},
        {"POST", "/api/members", Send::Json,
         R"({"email":"luz@example.com","password":"","firstName":"Luz","lastName":"Rojas","makeAdmin":true})", 200, kMember, "api 200", create},
        {"POST", "/api/members", Send::Json, R"({"userId":8,"makeAdmin":false})", 201, kMember, "member 8",
         [](ApiService &api) {
             // Brings in a person who already has an account, so the body names the user id and
             // has no e-mail or password. It goes to the same path as creating one.
             return outcome<Member>([&](QObject *c, auto cb) { return api.team().importMember(8, false, c, std::move(cb)); }, member);
         }},
        {"PATCH", "/api/members/8", Send::Json, R"({"lastName":"Rojas"})", 200, kMember, "member 8",
         update({std::nullopt, std::nullopt, QStringLiteral("Rojas"), std::nullopt})},
        {"PATCH", "/api/members/8", Send::Json, R"({})", 200, kMember, "member 8",
         update({std::nullopt, std::nullopt, std::nullopt, QString()})},
        {"PATCH", "/api/members/8", Send::Json, R"({"email":"l@x.pe","password":"nueva123","firstName":"Luz","lastName":""})", 200, kMember,
         "member 8", update({QStringLiteral("l@x.pe"), QStringLiteral("Luz"), QString(), QStringLiteral("nueva123")})},
        {"DELETE", "/api/members/8", Send::Auth, {}, 200, "{}", "ok", remove},
        {"DELETE", "/api/members/8", Send::Auth, {}, 204, "", "ok", remove},
        {"DELETE", "/api/members/8", Send::Auth, {}, 202, "", "api 202", remove},
        {"GET", "/api/members/known-people", Send::Auth, {}, 200, items(R"({"id":3,"email":"j@x.pe"})"), "1",
         [](ApiService &api) {
             return outcome<QList<KnownPerson>>([&](QObject *c, auto cb) { return api.team().listKnownPeople(c, std::move(cb)); },
                                                [](const QList<KnownPerson> &v) { return count(v); });
         }},
        {"GET", "/api/platform/admins", Send::Auth, {}, 200, items(R"({"id":3,"email":"j@x.pe","activities":[{"id":1,"name":"Casa"}]})"), "1",
         [](ApiService &api) {
             return outcome<QList<PlatformAdminAccount>>([&](QObject *c, auto cb) { return api.team().fetchPlatformAdmins(c, std::move(cb)); },
                                                         [](const QList<PlatformAdminAccount> &v) { return count(v); });
         }},
        {"GET", "/api/platform/overview", Send::Auth, {}, 200, R"({"totals":{"activities":4,"userAccounts":9}})", "9", totals},
        {"GET", "/api/platform/overview", Send::Auth, {}, 200, R"({"activities":4})", "read", totals},
        {"GET", "/api/audit-logs?limit=100&offset=0", Send::Auth, {}, 200, auditPage, "1 of 250", audit({})},
        {"GET", "/api/audit-logs?limit=100&offset=100", Send::Auth, {}, 200, auditPage, "1 of 250",
         audit({100, QString(), QStringLiteral("  "), std::nullopt, std::nullopt})},
        {"GET", "/api/audit-logs?limit=100&offset=0&action=+debt.paid+&search=pan+%2B+t%C3%A9&from=2025-01-05&to=2025-03-31", Send::Auth, {},
         200, auditPage, "1 of 250",
         audit({0, QStringLiteral(" debt.paid "), QStringLiteral(" pan + té "), QDate(2025, 1, 5), QDate(2025, 3, 31)})},
        {"GET", "/api/audit-logs?limit=100&offset=0", Send::Auth, {}, 403, R"({"error":"forbidden"})", "api 403", audit({})},
        {"GET", "/api/audit-logs/actions", Send::Auth, {}, 200, R"({"items":["debt.paid","sale.created"]})", "debt.paid,sale.created", actions},
        {"GET", "/api/audit-logs/actions", Send::Auth, {}, 200, "{}", "read", actions},
        {"GET", "/api/audit-logs/actions", Send::Auth, {}, 200, R"({"items":["a",5]})", "read", actions},
    };
}

// ---- Tickets -------------------------------------------------------------------------------

QList<Case> TstApiEndpointsBusiness::ticketCases() {
    // Counts the products as well, so a product that got lost while reading would change the text.
    static constexpr auto event = [](const TicketEvent &e) { return QStringLiteral("event %1, %2 products").arg(e.id).arg(e.products.size()); };
    static constexpr auto tickets = [](const QList<Ticket> &v) { return QStringLiteral("%1 tickets").arg(v.size()); };
    // Has no id, so saving it must be a POST that creates the event.
    TicketEventForm fresh;
    fresh.name = QStringLiteral("Pollada");
    fresh.kind = QStringLiteral("comida");
    fresh.heldOn = QDate(2026, 3, 5);
    fresh.heldAtText = QStringLiteral("12:00");
    fresh.status = QStringLiteral("active");
    // The id turns the same save into a PATCH on that event's path.
    TicketEventForm edited = fresh;
    edited.id = 7;
    // A removed date is sent as an empty text and not left out.
    edited.heldOn.reset();
    // The notes are passed on with their outer blanks, unlike the trimmed tax settings.
    edited.notes = QStringLiteral(" traer taper ");
    auto saveEvent = [](TicketEventForm f) {
        return [=](ApiService &api) {
            return outcome<TicketEvent>([&](QObject *c, auto cb) { return api.tickets().saveTicketEvent(f, c, std::move(cb)); }, event);
        };
    };
    // force adds "?force=1" to the path; without it there is no query at all, not a zero.
    auto deleteEvent = [](bool force) {
        return [=](ApiService &api) {
            return outcome<void>([&](QObject *c, auto cb) { return api.tickets().deleteTicketEvent(7, force, c, std::move(cb)); }, ok);
        };
    };
    // No product id, so this creates one. Both amounts go out as texts with two decimals, "12.50"
    // and "3.00"; the kind defaults to "plato" and the missing parent is sent as null.
    TicketProductForm plate;
    plate.name = QStringLiteral("Pollo");
    plate.price = 12.5_money;
    plate.cost = 3_money;
    plate.quantity = 100;
    // The product id makes this a PATCH on product 5, and the parent ties the extra to product 2.
    TicketProductForm extra = plate;
    extra.productId = 5;
    extra.kind = QStringLiteral("extra");
    extra.parentId = 2;
    auto saveProduct = [](TicketProductForm f) {
        return [=](ApiService &api) {
            return outcome<TicketEvent>([&](QObject *c, auto cb) { return api.tickets().saveTicketProduct(7, f, c, std::move(cb)); }, event);
        };
    };
    // The 2 is the product to print for and ends up in the body as productId. It needs 201; the
    // same answer with 200 is an error.
    auto print = [](ApiService &api) {
        return outcome<QList<Ticket>>([&](QObject *c, auto cb) { return api.tickets().printTicketSheet(7, 2, c, std::move(cb)); }, tickets);
    };
    // No amount and an amount of zero are different: the first leaves "paid" out of the body and
    // the second sends 0.
    auto sell = [](std::optional<Cents> paid) {
        return [=](ApiService &api) {
            return outcome<QList<Ticket>>([&](QObject *c, auto cb) {
                return api.tickets().sellTickets(7, basket(), "Eva", "", paid, {}, c, std::move(cb));
            }, tickets);
        };
    };
    // Sends whichever of the two is given, or both, or an empty object. A scan refused with 404 or
    // 409 is still a result the caller can show, so its body is read as a scan; a 503 stays an
    // error.
    auto redeem = [](std::optional<QString> code, std::optional<qint64> number) {
        return [=](ApiService &api) {
            return outcome<TicketScan>([&](QObject *c, auto cb) { return api.tickets().redeemTicket(7, code, number, c, std::move(cb)); }, scanText);
        };
    };
    // A draw without a winner has null in its place, which is unreadable here and not an empty
    // ticket.
    auto draw = [](ApiService &api) {
        return outcome<Ticket>([&](QObject *c, auto cb) { return api.tickets().drawWinner(7, 2, c, std::move(cb)); },
                               [](const Ticket &t) { return QStringLiteral("number %1").arg(t.number); });
    };
    auto events = [](ApiService &api) {
        return outcome<QList<TicketEvent>>([&](QObject *c, auto cb) { return api.tickets().ticketEvents(c, std::move(cb)); },
                                           [](const QList<TicketEvent> &v) { return count(v); });
    };
    // The same ticket twice: the readers count records, and the two are not merged.
    const std::string twoTickets = std::string(R"({"tickets":[)") + kTicket + "," + kTicket + "]}";
    const QByteArray basketItems = R"([{"productId":2,"quantity":2,"extras":[{"productId":3,"quantity":2}]}])";
    // In the redeem rows, a text "yes" for ok reads as false, and an empty body reads as a scan
    // with nothing in it. A reason that is a number, though, makes the answer unreadable.
    return {
        {"GET", "/api/ticket-events", Send::Auth, {}, 200, items(kEvent, 2), "2", events},
        {"GET", "/api/ticket-events", Send::Auth, {}, 200, "{}", "0", events},
        {"GET", "/api/ticket-events", Send::Auth, {}, 200, R"({"items":{"id":1}})", "read", events},
        {"POST", "/api/ticket-events", Send::Json,
         R"({"name":"Pollada","description":"","kind":"comida","heldOn":"2026-03-05","heldAtText":"12:00","location":"","organiser":"","notes":"","status":"active"})",
         201, kEvent, "event 7, 1 products", saveEvent(fresh)},
        {"PATCH", "/api/ticket-events/7", Send::Json,
         R"({"name":"Pollada","description":"","kind":"comida","heldOn":"","heldAtText":"12:00","location":"","organiser":"","notes":" traer taper ","status":"active"})",
         200, kEvent, "event 7, 1 products", saveEvent(edited)},
        {"PATCH", "/api/ticket-events/7", Send::Json,
         R"({"name":"Pollada","description":"","kind":"comida","heldOn":"","heldAtText":"12:00","location":"","organiser":"","notes":" traer taper ","status":"active"})",
         202, kEvent, "api 202", saveEvent(edited)},
        {"DELETE", "/api/ticket-events/7?force=1", Send::Auth, {}, 200, "{}", "ok", deleteEvent(true)},
        {"DELETE", "/api/ticket-events/7", Send::Auth, {}, 200, "{}", "ok", deleteEvent(false)},
        {"DELETE", "/api/ticket-events/7", Send::Auth, {}, 204, "", "api 204", deleteEvent(false)},
        {"POST", "/api/ticket-events/7/products", Send::Json,
         R"({"parentId":null,"name":"Pollo","description":"","price":"12.50","cost":"3.00","quantity":100,"kind":"plato"})", 201, kEvent,
         "event 7, 1 products", saveProduct(plate)},
        {"PATCH", "/api/ticket-events/7/products/5", Send::Json,
         R"({"parentId":2,"name":"Pollo","description":"","price":"12.50","cost":"3.00","quantity":100,"kind":"extra"})", 200, kEvent,
         "event 7, 1 products", saveProduct(extra)},
        {"DELETE", "/api/ticket-events/7/products/5", Send::Auth, {}, 200, kEvent, "event 7, 1 products",
         [](ApiService &api) {
             // The answer to deleting a product is the event it belonged to, so the caller gets
             // the updated event without asking again.
             return outcome<TicketEvent>([&](QObject *c, auto cb) { return api.tickets().deleteTicketProduct(7, 5, c, std::move(cb)); }, event);
         }},
        {"POST", "/api/ai/ticket-event", Send::Json, R"({"brief":"pollada el sábado"})", 200,
         R"({"kind":"comida","name":"Pollada","weekday":"saturday","products":[{"name":"Pollo","price":15}]})", "Pollada 1",
         [](ApiService &api) {
             return outcome<TicketEventDraft>([&](QObject *c, auto cb) { return api.tickets().draftTicketEvent("pollada el sábado", c, std::move(cb)); },
                                              [](const TicketEventDraft &d) { return d.name + u' ' + count(d.products); });
         }},
        {"GET", "/api/ticket-events/7/tickets", Send::Auth, {}, 200, items(kTicket, 3), "3 tickets",
         [](ApiService &api) {
             return outcome<QList<Ticket>>([&](QObject *c, auto cb) { return api.tickets().ticketsFor(7, c, std::move(cb)); }, tickets);
         }},
        {"POST", "/api/ticket-events/7/tickets/print-sheet", Send::Json, R"({"productId":2})", 201, twoTickets, "2 tickets", print},
        {"POST", "/api/ticket-events/7/tickets/print-sheet", Send::Json, R"({"productId":2})", 200, twoTickets, "api 200", print},
        {"POST", "/api/ticket-events/7/tickets", Send::Json, R"({"items":)" + basketItems + R"(,"name":"Eva","phone":""})", 201, twoTickets,
         "2 tickets", sell(std::nullopt)},
        {"POST", "/api/ticket-events/7/tickets", Send::Json, R"({"items":)" + basketItems + R"(,"name":"Eva","phone":"","paid":0})", 201,
         twoTickets, "2 tickets", sell(Cents())},
        {"POST", "/api/ticket-events/7/tickets", Send::Json, R"({"items":)" + basketItems + R"(,"name":"Eva","phone":"","paid":0})", 200,
         twoTickets, "api 200", sell(Cents())},
        {"POST", "/api/ticket-events/7/tickets/assign", Send::Json,
         R"({"items":)" + basketItems + R"(,"sellerName":"Rosa","sellerPhone":"999","paysTo":"Caja"})", 201, twoTickets, "2 tickets",
         [](ApiService &api) {
             return outcome<QList<Ticket>>([&](QObject *c, auto cb) {
                 // The three texts are the seller's name, the seller's phone and who is paid, in
                 // that order; the body sends them as sellerName, sellerPhone and paysTo.
                 return api.tickets().assignTickets(7, basket(), "Rosa", "999", QStringLiteral("Caja"), c, std::move(cb));
             }, tickets);
         }},
        {"POST", "/api/ticket-events/7/tickets/mark-sold", Send::Json, R"({"ticketIds":[31,32],"name":"Eva","phone":"9"})", 200,
         twoTickets, "2 tickets",
         [](ApiService &api) {
             return outcome<QList<Ticket>>([&](QObject *c, auto cb) {
                 return api.tickets().markTicketsSold(7, {31, 32}, "Eva", "9", QString(), c, std::move(cb));
             }, tickets);
         }},
        {"POST", "/api/ticket-events/7/tickets/payment", Send::Json, R"({"amount":7.5,"ticketIds":[31]})", 200, twoTickets, "2 tickets",
         [](ApiService &api) {
             // The amount is a JSON number, 7.5, unlike the product prices, which are sent as
             // texts.
             return outcome<QList<Ticket>>([&](QObject *c, auto cb) { return api.tickets().collectOnTickets(7, {31}, 7.5_money, QString(), c, std::move(cb)); },
                                           tickets);
         }},
        {"POST", "/api/ticket-events/7/tickets/email", Send::Json, R"({"to":"eva@example.com","ticketIds":[31,32]})", 200, "{}", "ok",
         [](ApiService &api) {
             return outcome<void>([&](QObject *c, auto cb) {
                 return api.tickets().emailTickets(7, {31, 32}, "eva@example.com", c, std::move(cb));
             }, ok);
         }},
        {"POST", "/api/ticket-events/7/tickets/redeem", Send::Json, R"({"code":"Q12"})", 200,
         std::string(R"({"ok":true,"ticket":)") + kTicket + "}", "ok=true reason=none ticket=31", redeem(QStringLiteral("Q12"), std::nullopt)},
        {"POST", "/api/ticket-events/7/tickets/redeem", Send::Json, R"({"number":12})", 404, R"({"ok":false,"reason":"unknown"})",
         "ok=false reason=unknown ticket=none", redeem(std::nullopt, 12)},
        {"POST", "/api/ticket-events/7/tickets/redeem", Send::Json, R"({"code":"Q12","number":12})", 409,
         std::string(R"({"ok":"yes","reason":"already","ticket":)") + kTicket + "}", "ok=false reason=already ticket=31",
         redeem(QStringLiteral("Q12"), 12)},
        {"POST", "/api/ticket-events/7/tickets/redeem", Send::Json, R"({})", 200, "", "ok=false reason=none ticket=none",
         redeem(std::nullopt, std::nullopt)},
        {"POST", "/api/ticket-events/7/tickets/redeem", Send::Json, R"({"code":"Q12"})", 503, R"({"ok":false})", "api 503",
         redeem(QStringLiteral("Q12"), std::nullopt)},
        {"POST", "/api/ticket-events/7/tickets/redeem", Send::Json, R"({"code":"Q12"})", 404, R"({"ok":false,"reason":5})", "read",
         redeem(QStringLiteral("Q12"), std::nullopt)},
        {"POST", "/api/ticket-events/7/draw", Send::Json, R"({"productId":2})", 200, under("winner", kTicket), "number 12", draw},
        {"POST", "/api/ticket-events/7/draw", Send::Json, R"({"productId":2})", 200, R"({"winner":null})", "read", draw},
    };
}

// ---- Marketplace, orders, purchases, messages, places ----------------------------------------

QList<Case> TstApiEndpointsBusiness::marketCases() {
    static constexpr auto order = [](const CustomerOrder &o) { return QStringLiteral("order %1 %2").arg(o.id).arg(o.status); };
    static constexpr auto purchase = [](const Purchase &p) { return QStringLiteral("purchase %1").arg(p.id); };
    // Whole numbers get a decimal in the query: a radius of 5 becomes "5.0" and a latitude of 40
    // becomes "40.0". A missing and an empty search text both leave q out. Blanks turn into "+",
    // so a real plus sign must go out as %2B.
    auto search = [](std::optional<QString> q, double km, double lat, double lng) {
        return [=](ApiService &api) {
            return outcome<QList<MarketplaceShop>>([&](QObject *c, auto cb) { return api.market().searchMarketplace(q, km, lat, lng, c, std::move(cb)); },
                                                   [](const QList<MarketplaceShop> &v) { return count(v); });
        };
    };
    // The same rule for q as in the search: an empty text gives the bare path.
    auto shop = [](std::optional<QString> q) {
        return [=](ApiService &api) {
            return outcome<MarketplaceCatalog>([&](QObject *c, auto cb) { return api.market().fetchMarketplaceShop("k3Y", q, c, std::move(cb)); },
                                               [](const MarketplaceCatalog &m) { return m.name + u' ' + count(m.items); });
        };
    };
    MarketplaceOrderForm pickup;
    pickup.token = QStringLiteral("k3Y");
    MarketplaceItem bread;
    bread.id = 3;
    MarketplaceVariant big;
    big.id = 8;
    // The same product twice, once plain and once as variant 8. They must stay two lines, with
    // variantId in the second alone.
    pickup.lines = {CartLine{bread, std::nullopt, 2}, CartLine{bread, big, 1}};
    pickup.paidWith = QStringLiteral("Yape");
    // The pickup order with delivery details added. In the pickup body the address, the
    // coordinates and the note are sent as null, not left out.
    MarketplaceOrderForm delivery = pickup;
    delivery.delivery = true;
    delivery.deliveryAddress = QStringLiteral("Av. Sol 123");
    delivery.lat = -12.05;
    delivery.lng = -77.04;
    delivery.note = QStringLiteral("timbre 2");
    auto place = [](MarketplaceOrderForm f) {
        return [=](ApiService &api) {
            return outcome<Purchase>(
                [&](QObject *c, auto cb) { return api.market().placeMarketplaceOrder(f, QString(), c, std::move(cb)); },
                purchase);
        };
    };
    const QByteArray lines = R"([{"productId":3,"quantity":2},{"productId":3,"variantId":8,"quantity":1}])";
    // Without a name the part is called r.jpg, after the file on disk; with one, the given name
    // replaces it. Just 200 is taken as success: the same upload answered with 201 is an error.
    auto voucher = [](std::optional<QString> name) {
        return [=](ApiService &api) {
            return outcome<Purchase>([&](QObject *c, auto cb) { return api.market().uploadOrderVoucher(6, g_upload, name, c, std::move(cb)); },
                                     purchase);
        };
    };
    // Asking for the archived ones adds "?archived=1". A null list and a missing count read as "0
    // + 0 archived", while a text in place of the list is unreadable.
    auto purchases = [](bool archived) {
        return [=](ApiService &api) {
            return outcome<PurchasePage>([&](QObject *c, auto cb) { return api.market().fetchPurchases(archived, c, std::move(cb)); },
                                         [](const PurchasePage &p) { return QStringLiteral("%1 + %2 archived").arg(p.items.size()).arg(p.archived); });
        };
    };
    // A status and the archived flag can be combined, in that order in the query; without both
    // there is no query. An empty answer gives zeros and no error.
    auto orders = [](std::optional<QString> status, bool archived) {
        return [=](ApiService &api) {
            return outcome<OrderPage>([&](QObject *c, auto cb) { return api.market().fetchOrders(status, archived, c, std::move(cb)); },
                                      [](const OrderPage &p) {
                                          return QStringLiteral("%1, %2 pending, %3 archived").arg(p.items.size()).arg(p.pending).arg(p.archived);
                                      });
        };
    };
    // The file decides the form of the request: JSON without one, multipart with one. 200 and 201
    // are both taken, 202 is not.
    auto send = [](std::optional<QString> file) {
        return [=](ApiService &api) {
            return outcome<ChatMessage>([&](QObject *c, auto cb) { return api.market().sendOrderMessage(9, "hola", file, c, std::move(cb)); },
                                        [](const ChatMessage &m) { return QStringLiteral("message %1").arg(m.id); });
        };
    };
    // A position needs both halves: with a latitude and no longitude, neither is sent. Suggestions
    // are an aid to typing, so a 500 or an unreadable list gives an empty list and no error.
    auto suggest = [](std::optional<double> lat, std::optional<double> lng) {
        return [=](ApiService &api) {
            return outcome<QList<PlaceSuggestion>>([&](QObject *c, auto cb) {
                return api.market().suggestAddresses("Av. Sol 1+2", "es", lat, lng, c, std::move(cb));
            }, [](const QList<PlaceSuggestion> &v) { return count(v); });
        };
    };
    // The slash and the blank in the id must be encoded as %2F and "+". A 404 and an address that
    // is not a text both end as "none".
    auto detail = [](ApiService &api) {
        return outcome<std::optional<PlaceDetail>>([&](QObject *c, auto cb) { return api.market().placeDetail("ChIJ a/b", c, std::move(cb)); },
                                                   [](const std::optional<PlaceDetail> &v) { return v ? placeText(*v) : none(); });
    };
    // When the server has no address, the result falls back to the coordinates asked for, shown as
    // "-12.05,-77". When it answers with an address alone, the coordinates stay unset.
    auto reverse = [](ApiService &api) {
        return outcome<PlaceDetail>([&](QObject *c, auto cb) { return api.market().addressAt("es", -12.05, -77.0, c, std::move(cb)); },
                                    [](const PlaceDetail &v) { return placeText(v); });
    };
    const std::string shops = items(R"({"name":"Sol","url":"https://x/m/shop/abc","km":1.2})", 2);
    const std::string catalog = R"({"name":"Sol","token":"k3Y","items":[{"id":3,"name":"Pan","price":0.5}]})";
    const std::string suggestions = R"({"items":[{"id":"p1","text":"Av. Sol 123"}]})";
    // The search and shop rows are the ones marked Send::None; ordering goes through
    // /api/purchases and needs the session.
    return {
        {"GET", "/m/search?lat=-12.05&lng=-77.04&km=5.0&q=pan+dulce", Send::None, {}, 200, shops, "2",
         search(QStringLiteral("pan dulce"), 5, -12.05, -77.04)},
        {"GET", "/m/search?lat=40.0&lng=-3.7&km=2.5", Send::None, {}, 200, shops, "2", search(std::nullopt, 2.5, 40, -3.7)},
        {"GET", "/m/search?lat=40.0&lng=-3.7&km=2.5", Send::None, {}, 200, shops, "2", search(QString(), 2.5, 40, -3.7)},
        {"GET", "/m/search?lat=0.1&lng=0.2&km=1.0&q=a%2Bb+%C3%B1%26x%3D1", Send::None, {}, 200, shops, "2",
         search(QStringLiteral("a+b ñ&x=1"), 1, 0.1, 0.2)},
        {"GET", "/m/search?lat=0.1&lng=0.2&km=1.0", Send::None, {}, 500, "{}", "api 500", search(std::nullopt, 1, 0.1, 0.2)},
        {"GET", "/m/shop/k3Y", Send::None, {}, 200, catalog, "Sol 1", shop(QString())},
        {"GET", "/m/shop/k3Y?q=pan+dulce", Send::None, {}, 200, catalog, "Sol 1", shop(QStringLiteral("pan dulce"))},
        {"GET", "/m/shop/k3Y", Send::None, {}, 404, R"({"error":"not_found"})", "api 404", shop(std::nullopt)},
        {"POST", "/api/purchases", Send::Json,
         R"({"token":"k3Y","items":)" + lines
             + R"(,"note":null,"paidWith":"Yape","fulfilment":"pickup","deliveryAddress":null,"lat":null,"lng":null})",
         201, kPurchase, "purchase 6", place(pickup)},
        {"POST", "/api/purchases", Send::Json,
         R"({"token":"k3Y","items":)" + lines
             + R"(,"note":null,"paidWith":"Yape","fulfilment":"pickup","deliveryAddress":null,"lat":null,"lng":null})",
         200, kPurchase, "purchase 6", place(pickup)}, // the order placed before under the same client key
        {"POST", "/api/purchases", Send::Json,
         R"({"token":"k3Y","items":)" + lines
             + R"(,"note":"timbre 2","paidWith":"Yape","fulfilment":"delivery","deliveryAddress":"Av. Sol 123","lat":-12.05,"lng":-77.04})",
         201, kPurchase, "purchase 6", place(delivery)},
        {"POST", "/api/purchases/6/voucher", Send::Multipart, "voucher@pago.png=JPEGDATA", 200, kPurchase, "purchase 6",
         voucher(QStringLiteral("pago.png"))},
        {"POST", "/api/purchases/6/voucher", Send::Multipart, "voucher@r.jpg=JPEGDATA", 200, kPurchase, "purchase 6", voucher(std::nullopt)},
        {"POST", "/api/purchases/6/voucher", Send::Multipart, "voucher@r.jpg=JPEGDATA", 201, kPurchase, "api 201", voucher(std::nullopt)},
        {"GET", "/api/purchases", Send::Auth, {}, 200, R"({"items":[)" + std::string(kPurchase) + R"(],"archived":3})", "1 + 3 archived",
         purchases(false)},
        {"GET", "/api/purchases?archived=1", Send::Auth, {}, 200, R"({"items":null})", "0 + 0 archived", purchases(true)},
        {"GET", "/api/purchases", Send::Auth, {}, 200, R"({"items":"none"})", "read", purchases(false)},
        {"POST", "/api/purchases/6/archive", Send::Json, R"({"archived":false})", 200, kPurchase, "purchase 6",
         [](ApiService &api) {
             return outcome<Purchase>([&](QObject *c, auto cb) { return api.market().archivePurchase(6, false, c, std::move(cb)); }, purchase);
         }},
        {"GET", "/api/orders?status=pending&archived=1", Send::Auth, {}, 200,
         R"({"items":[)" + std::string(kOrder) + R"(],"pending":2,"archived":5})", "1, 2 pending, 5 archived",
         orders(QStringLiteral("pending"), true)},
        {"GET", "/api/orders", Send::Auth, {}, 200, "{}", "0, 0 pending, 0 archived", orders(std::nullopt, false)},
        {"POST", "/api/orders/9/confirm", Send::Auth, {}, 200, kOrder, "order 9 confirmed",
         [](ApiService &api) {
             return outcome<CustomerOrder>([&](QObject *c, auto cb) { return api.market().confirmOrder(9, c, std::move(cb)); }, order);
         }},
        {"POST", "/api/orders/9/cancel", Send::Auth, {}, 200, kOrder, "order 9 confirmed",
         [](ApiService &api) {
             // A cancelled order would normally not read "confirmed"; the row checks the path and
             // verb, and the text merely repeats the canned record.
             return outcome<CustomerOrder>([&](QObject *c, auto cb) { return api.market().cancelOrder(9, c, std::move(cb)); }, order);
         }},
        {"POST", "/api/orders/9/reopen", Send::Auth, {}, 409, R"({"error":"already_delivered"})", "api 409",
         [](ApiService &api) {
             // A refusal with 409 must come through as an error and not as an unchanged order.
             return outcome<CustomerOrder>([&](QObject *c, auto cb) { return api.market().reopenOrder(9, c, std::move(cb)); }, order);
         }},
        {"POST", "/api/orders/9/delivery", Send::Json, R"({"delivered":true})", 200, kOrder, "order 9 confirmed",
         [](ApiService &api) {
             return outcome<CustomerOrder>([&](QObject *c, auto cb) { return api.market().setOrderDelivered(9, true, c, std::move(cb)); }, order);
         }},
        {"POST", "/api/orders/9/archive", Send::Json, R"({"archived":true})", 200, kOrder, "order 9 confirmed",
         [](ApiService &api) {
             return outcome<CustomerOrder>([&](QObject *c, auto cb) { return api.market().archiveOrder(9, true, c, std::move(cb)); }, order);
         }},
        {"GET", "/api/conversations", Send::Auth, {}, 200,
         R"({"items":[{"kind":"purchase","id":6,"title":"Sol","lastAt":"2025-03-05T10:00:00Z"}],"unread":4})", "1, 4 unread",
         [](ApiService &api) {
             return outcome<ConversationPage>([&](QObject *c, auto cb) { return api.market().fetchConversations(c, std::move(cb)); },
                                              [](const ConversationPage &p) { return QStringLiteral("%1, %2 unread").arg(p.items.size()).arg(p.unread); });
         }},
        {"GET", "/api/orders/9/messages", Send::Auth, {}, 200, items(kMessage, 2), "2",
         [](ApiService &api) {
             return outcome<QList<ChatMessage>>([&](QObject *c, auto cb) { return api.market().fetchOrderMessages(9, c, std::move(cb)); },
                                                [](const QList<ChatMessage> &v) { return count(v); });
         }},
        {"GET", "/api/purchases/6/messages", Send::Auth, {}, 200, items(R"({"id":1})"), "read",
         [](ApiService &api) {
             // One message without a date spoils the whole list. The chat stream is more lenient
             // and skips such a message.
             return outcome<QList<ChatMessage>>([&](QObject *c, auto cb) { return api.market().fetchPurchaseMessages(6, c, std::move(cb)); },
                                                [](const QList<ChatMessage> &v) { return count(v); });
         }},
        {"POST", "/api/orders/9/messages", Send::Json, R"({"body":"hola"})", 201, kMessage, "message 41", send(std::nullopt)},
        {"POST", "/api/orders/9/messages", Send::Json, R"({"body":"hola"})", 200, kMessage, "message 41", send(std::nullopt)},
        {"POST", "/api/orders/9/messages", Send::Json, R"({"body":"hola"})", 202, kMessage, "api 202", send(std::nullopt)},
        {"POST", "/api/orders/9/messages", Send::Multipart, "body=hola|file@r.jpg=JPEGDATA", 201, kMessage, "message 41", send(g_upload)},
        {"POST", "/api/purchases/6/messages", Send::Multipart, "body=|file@r.jpg=JPEGDATA", 200, kMessage, "message 41",
         [](ApiService &api) {
             // An empty text is still sent, as the part "body=", when a file goes along with it.
             return outcome<ChatMessage>([&](QObject *c, auto cb) { return api.market().sendPurchaseMessage(6, "", g_upload, c, std::move(cb)); },
                                         [](const ChatMessage &m) { return QStringLiteral("message %1").arg(m.id); });
         }},
        {"GET", "/api/places/suggest?q=Av.+Sol+1%2B2&lat=-12.0&lng=-77.5&lang=es", Send::Auth, {}, 200, suggestions, "1",
         suggest(-12.0, -77.5)},
        {"GET", "/api/places/suggest?q=Av.+Sol+1%2B2&lang=es", Send::Auth, {}, 200, suggestions, "1", suggest(-12.0, std::nullopt)},
        {"GET", "/api/places/suggest?q=Av.+Sol+1%2B2&lang=es", Send::Auth, {}, 500, suggestions, "0", suggest(std::nullopt, std::nullopt)},
        {"GET", "/api/places/suggest?q=Av.+Sol+1%2B2&lang=es", Send::Auth, {}, 200, R"({"items":[{"id":5}]})", "0",
         suggest(std::nullopt, std::nullopt)},
        {"GET", "/api/places/detail?id=ChIJ+a%2Fb", Send::Auth, {}, 200, R"({"address":"Av. Sol 123","lat":-12.1,"lng":-77.2})",
         "[Av. Sol 123] -12.1,-77.2", detail},
        {"GET", "/api/places/detail?id=ChIJ+a%2Fb", Send::Auth, {}, 404, "{}", "none", detail},
        {"GET", "/api/places/detail?id=ChIJ+a%2Fb", Send::Auth, {}, 200, R"({"address":7})", "none", detail},
        {"GET", "/api/places/reverse?lat=-12.05&lng=-77.0&lang=es", Send::Auth, {}, 200, R"({"address":"Av. Sol 123"})",
         "[Av. Sol 123] none,none", reverse},
        {"GET", "/api/places/reverse?lat=-12.05&lng=-77.0&lang=es", Send::Auth, {}, 404, "{}", "[] -12.05,-77", reverse},
    };
}

// The .moc file on the next line is needed because the Q_OBJECT class is declared in a source file
// and not in a header, so its generated code has to be compiled as part of this same unit.
QTEST_MAIN(TstApiEndpointsBusiness)
#include "tst_api_endpoints_business.moc"
