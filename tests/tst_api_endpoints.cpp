/*
 * Drives the API client against a scripted local HTTP server and checks both directions: the
 * request a call puts on the wire and what the call makes of the answer. Plain calls are rows of
 * Case built by the static case functions; calls_data() numbers them and calls() runs one against
 * a route that replies from the shared Script. Streams, downloads, offline behaviour, barcode
 * encoding and line splitting have tests of their own. One signed-in ApiService and one
 * ScriptServer are reused from test to test, so init() resets the script, the request log and the
 * download folder, and replaces a server that stopServer() shut down. Route handlers and the test
 * meet in Script, under its mutex.
 */
#include "api/api_service.h"
#include "api/config.h"
#include "api/ledger_api.h"
#include "api/line_stream.h"
#include "api/products_api.h"
#include "api/quotes_api.h"
#include "api/sales_api.h"
#include "core/iso_time.h"
#include "core/preferences.h"
#include "core/secret_store.h"
#include "models/book.h"
#include "models/marketplace.h"
#include "support/call_outcome.h"
#include "support/money_literal.h"
#include "support/private_paths.h"
#include "support/script_server.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The text rows expect for an empty optional, so that a missing value reads differently from an
// empty string.
QString none() { return QStringLiteral("none"); }

// The user inside the sign-in answer. signIn() names 11 as the active entry, which is the first id
// here, and calls() expects that same 11 in the X-Issue-To-Track-Id header, so the three places
// must change together.
const char *kUser = R"({"id":7,"email":"ana@example.com","firstName":"Ana","lastName":"Paz","locale":"es",
  "issuesToTrack":[{"id":11,"name":"Casa","currency":"PEN"},{"id":12,"name":"Tienda","currency":"USD"}]})";

// Id 5 and amount 12.5 are what the rows show as "tx 5 12.5"; changing either breaks those
// expected texts.
const char *kTx = R"({"id":5,"type":"income","amount":12.5,"occurredAt":"2024-03-05T23:30:00.000Z"})";
const char *kProduct = R"({"id":9,"name":"Leche","salePrice":4.5,"stockQty":3})";
// The cancelled status is what the row for cancelling a sale expects back, while the row for
// creating a sale looks at id 21 alone.
const char *kSale = R"({"id":21,"total":30,"status":"cancelled","occurredAt":"2024-03-05T10:00:00Z"})";
// lendingBlocked has to be true here: the lending row reads it from this answer and not from the
// request it sent.
const char *kCustomer = R"({"id":31,"name":"Ana","lendingBlocked":true})";
// Carries no counts and no receipt number on purpose of the posting row, which expects the values
// the client falls back to: 1 income, 0 pending and no receipt.
const char *kBudget = R"({"id":3,"name":"Boda","occurredAt":"2025-03-05T00:00:00Z"})";
const char *kTemplate = R"({"id":4,"label":"Flores","amount":80})";

// Adds a member to the text of a JSON object by dropping its closing brace, appending the key and
// the raw value, and closing it again. The value is pasted as it is, so text must bring its own
// quotes and further members can ride along: the value 2,"pendingInstalments":3 yields two
// members. The input must end in the brace, without trailing space, and hold at least one member,
// or the added comma would make the JSON invalid.
std::string with(const char *a, const char *key, const char *value) {
    std::string s(a);
    s.pop_back();
    return s + ",\"" + key + "\":" + value + "}";
}

// Picks the body check in calls(). Auth demands no Content-Type and no body, Json a JSON type with
// a body that may be empty, Multipart the same set of parts. A POST without a body can be either
// of the first two: cancelling a quote sends no type, cancelling a sale still says
// application/json.
enum class Send { Auth, Json, Multipart };

// One endpoint call: what it must send and what it must make of the answer.
struct Case {
    QByteArray method;
    QByteArray target;       // path and query as sent
    // The session headers are checked whatever this says; it decides about Content-Type and body.
    Send headers;
    QByteArray body;         // JSON text, or parts joined by "|" for multipart, empty for none
    // What the route answers with, which is often a refusal: a delete answered with 202 has the
    // expected text "api 202".
    int status;
    std::string answer;
    // On success this is the text of the row's show function. Failures have short names: "api 404"
    // for a status the call does not accept, "read" for JSON of the wrong shape.
    QString expected;        // the outcome() text
    // Returns once the call has its outcome, so calls() can look at the server's request log
    // straight afterwards.
    RowCall run;
};

// Cuts the folder off a saved path, so that a row can expect a plain name such as "report.pdf"
// wherever the download folder lies.
QString fileNameOf(const QString &path) { return QFileInfo(path).fileName(); }

// A small file that the upload calls send, named r.jpg; made by init().
QString g_upload;

} // namespace

// The tests share client and server, and several register the same path again with another
// handler, for instance the price list stream. They count on the latest registration being the one
// that answers. Qt Test runs the private slots in the order they are declared and pairs each test
// with the slot of the same name ending in _data.
class TstApiEndpoints : public QObject {
    Q_OBJECT

private:
    // Declared first, so it would also be destroyed last: the preferences, the secret store and
    // the upload file live in it, and QTemporaryDir deletes its folder when it goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Replaced by init() after a test has stopped it, so do not keep a reference to it from one
    // test to the next.
    std::unique_ptr<ScriptServer> m_server;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SecretStore> m_secrets;
    // Built from the two stores above and released before them, both in cleanupTestCase() and by
    // member order.
    std::unique_ptr<ApiService> m_api;

    // The status and body every scripted route answers with.
    struct Script {
        // Handlers run on the server's threads while the test thread sets the next answer and
        // reads what arrived, so both sides take this lock.
        std::mutex mutex;
        int status = 200;
        std::string body = "{}";
        std::string contentType = "application/json; charset=utf-8";
        QByteArray target; // path and query of the last request, exactly as sent
        QStringList parts; // multipart parts as "name=value" or "name@file=content", sorted
    };
    // Shared, because the handlers copy the pointer: a handler that is still running keeps the
    // script alive by itself.
    std::shared_ptr<Script> m_script = std::make_shared<Script>();

    // Needed next to the null check in init(), since a stopped server leaves m_server set.
    bool m_serverStopped = false;

    ApiService &api() { return *m_api; }
    // Cuts the network in the middle of a test. The client keeps the address of the stopped
    // server, so its next request finds nobody there. The flag makes init() start a fresh server
    // before the next test.
    void stopServer() {
        m_server->stop();
        m_serverStopped = true;
    }
    ScriptServer &server() { return *m_server; }

    // Sets the reply for the scripted routes from now on. Handlers read the script when a request
    // comes in, so this also changes routes registered earlier, and it may be called before or
    // after script(). There is one reply for them together, not one per path.
    void answer(int status, std::string body, std::string contentType = "application/json; charset=utf-8") {
        std::lock_guard lock(m_script->mutex);
        m_script->status = status;
        m_script->body = std::move(body);
        m_script->contentType = std::move(contentType);
    }

    // Signs the client in through the real verifyOtp() call, so that token and active id arrive
    // the way they do in use. It needs a running server and runs once; the session then outlives a
    // replaced server, because it is held by the client.
    void signIn() {
        // The pieces join into one object with token, user and activeIssueToTrackId. The token and
        // the 11 come back in the header checks of calls().
        server().on("POST", "/api/verify-otp", ScriptServer::reply(200, std::string(R"({"token":"tok-secret-123","user":)")
                                                                             + kUser + R"(,"activeIssueToTrackId":11})"));
        auto r = await<void>([&](QObject *ctx, Callback<void> cb) {
            return api().verifyOtp({QStringLiteral("ana@example.com"), QStringLiteral("login")}, QStringLiteral("1"),
                                   ctx, std::move(cb));
        });
        QVERIFY(r.ok());
        server().clearSeen();
    }

    // Answers `method` on `path` (as the server decodes it) from the script, noting the raw target.
    void script(const std::string &method, const std::string &path) {
        // The handler copies the shared pointer instead of capturing this, and builds its reply
        // from the script as it stands at that moment.
        server().on(method, path, [script = m_script](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(script->mutex);
            // httplib decodes the path it matches on, where 12%2F34 and 12/34 look alike. The raw
            // target keeps the difference and the order of the query parameters.
            script->target = QByteArray::fromStdString(req.target);
            // Without this, the parts of an earlier request would be mixed into the next
            // comparison.
            script->parts.clear();
            for (const auto &[name, part] : req.files)
                script->parts.append(QString::fromStdString(name) + (part.filename.empty() ? "" : "@" + QString::fromStdString(part.filename))
                                     + u'=' + QString::fromStdString(part.content));
            // Sorted here and again on the expected side in calls(), so the order in which the
            // client writes the parts does not matter.
            script->parts.sort();
            res.status = script->status;
            res.set_content(script->body, script->contentType);
        });
    }
    // The same for a target as the client sends it.
    void scriptTarget(const QByteArray &method, const QByteArray &target) {
        // Routes are matched on the decoded path without the query. The target
        // /api/products/barcode/12%2F34 therefore registers /api/products/barcode/12/34, and
        // /api/products?limit=20 registers /api/products. A target without a question mark is
        // taken whole.
        const QByteArray path = QByteArray::fromPercentEncoding(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
        script(method.toStdString(), path.toStdString());
    }
    // Copies the target under the lock, since a handler may be writing it on another thread.
    QByteArray lastTarget() {
        std::lock_guard lock(m_script->mutex);
        return m_script->target;
    }

    static QList<Case> ledgerCases();
    static QList<Case> productCases();
    static QList<Case> saleCases();
    static QList<Case> quoteCases();
    static QList<Case> uploadCases();
    static QList<Case> cases();

private slots:
    // One signed-in client and one scripted server serve every test (opening
    // the store and stopping a server the client still talks to are slow); a
    // test that cuts the network gets a new server afterwards.
    void initTestCase() {
        PrivatePaths::use();
        m_dir = std::make_unique<QTemporaryDir>();
        // Both stores get the same folder inside the temporary one, so it disappears together with
        // m_dir.
        const QString folder = m_dir->path() + QStringLiteral("/app");
        m_prefs = std::make_unique<Preferences>(folder);
        m_secrets = std::make_unique<SecretStore>(QStringLiteral("TarvikTests"), folder);
        m_secrets->setKeychainTimeout(std::chrono::milliseconds(1500));
        m_api = std::make_unique<ApiService>(*m_prefs, *m_secrets);
        // A global, because the row lambdas capture nothing and could not reach m_dir. They read
        // it when they run, which is after this point.
        g_upload = m_dir->path() + QStringLiteral("/r.jpg");
        QFile f(g_upload);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The upload rows expect exactly this text as the content of the file part.
        f.write("JPEGDATA");
        f.close();
        // Qt Test calls init() before the test functions but not before initTestCase(), so it is
        // called by hand: signIn() needs a started server and the base address set. When Qt calls
        // it later, the server is found running and just the per-test state is reset.
        init();
        signIn();
    }
    // Takes things down against the order of their creation: the client first, then the stores it
    // was built with, then the server, and last the folder with the files. The download folder is
    // removed separately, which works after the client is gone because downloadFolder() is static.
    void cleanupTestCase() {
        m_api.reset();
        m_secrets.reset();
        m_prefs.reset();
        m_server.reset();
        m_dir.reset();
        QDir(ApiService::downloadFolder()).removeRecursively();
    }

    // Qt Test runs this before each test function and before each data row, so a row starts with
    // an empty request log, a 200 "{}" reply and no download folder. The client is left as it is:
    // its session, its offline flag and its stored answers carry over from earlier tests, which
    // the offline tests have to allow for.
    void init() {
        // True on the first run, when there is no server yet, and after stopServer().
        if (!m_server || m_serverStopped) {
            m_server = std::make_unique<ScriptServer>();
            QVERIFY(m_server->start());
            // The new server brings its own address, so the client is pointed at it after it has
            // started.
            config::setBackendBaseUrlForTests(m_server->baseUrl());
            m_serverStopped = false;
        }
        // calls() and barcodeSegments() compare the number of requests, so those of earlier tests
        // must not count.
        server().clearSeen();
        answer(200, "{}");
        QDir(ApiService::downloadFolder()).removeRecursively();
    }

    // Each call sends its verb, path, query, headers and body, accepts only its success statuses, and reads the answer.
    void calls_data() {
        // A row holds just an index into the table. calls() builds the table again and takes the
        // entry at that index, so cases() must return the same rows in the same order whenever it
        // is called.
        QTest::addColumn<int>("row");
        const QList<Case> all = cases();
        QSet<QByteArray> names;
        for (int i = 0; i < all.size(); ++i) {
            // Gives names such as "GET /api/transactions/5 -> 404", which can be used to run a
            // single row.
            QByteArray name = all[i].method + ' ' + all[i].target + " -> " + QByteArray::number(all[i].status);
            // Verb, target and status can repeat: the two multipart updates of transaction 5 both
            // answer 200. The second one gets an apostrophe, a third would get two, so the names
            // stay distinct.
            while (names.contains(name))
                name += '\'';
            names.insert(name);
            QTest::newRow(name.constData()) << i;
        }
    }
    void calls() {
        QFETCH(int, row);
        const Case c = cases().at(row);
        // Registers the decoded path without the query; the exact target is compared further down.
        scriptTarget(c.method, c.target);
        answer(c.status, c.answer);
        const QString got = c.run(api());
        QCOMPARE(got, c.expected);
        // One request, no more and no less. A silent retry or a second fetch behind the call would
        // fail here.
        QCOMPARE(server().count(), 1);
        const ScriptServer::Seen s = server().last();
        QCOMPARE(s.method, c.method);
        // Compared byte by byte, so the order of the query parameters and their encoding are part
        // of what a row fixes.
        QCOMPARE(lastTarget(), c.target);
        // Checked for failing rows too, and with the values that signIn() handed to the client.
        QCOMPARE(s.header("Authorization"), QByteArray("Bearer tok-secret-123"));
        QCOMPARE(s.header("X-Issue-To-Track-Id"), QByteArray("11"));
        const QByteArray type = s.header("Content-Type");
        switch (c.headers) {
        case Send::Auth:
            // A call without a body must not announce one, so the header has to be missing
            // altogether.
            QVERIFY2(type.isEmpty(), type.constData());
            QVERIFY(s.body.isEmpty());
            break;
        case Send::Json:
            QVERIFY2(type.startsWith("application/json"), type.constData());
            // An empty expectation means that no bytes at all may be sent, which is not the same
            // as "{}", the body that duplicating a quote expects. Other bodies are compared as
            // parsed JSON: key order and spacing are free, but a key that is left out and a key
            // set to null are different.
            if (c.body.isEmpty())
                QVERIFY(s.body.isEmpty());
            else
                QCOMPARE(QJsonDocument::fromJson(s.body), QJsonDocument::fromJson(c.body));
            break;
        case Send::Multipart:
            QVERIFY2(type.startsWith("multipart/form-data"), type.constData());
        {
            // The bar separates the parts, so neither a name nor a value in a row may contain one.
            QStringList expected = QString::fromUtf8(c.body).split(u'|');
            expected.sort();
            // The parts are written by the handler on a server thread, hence the lock while they
            // are compared.
            std::lock_guard lock(m_script->mutex);
            QCOMPARE(m_script->parts, expected);
        }
            break;
        }
        // Holds for refusals as well: a 403 or a 500 is still an answer, so the server was reached
        // and the offline flag must be off.
        QVERIFY(!api().offline());
    }

    // A barcode with characters outside a URL component is percent-encoded; "." and ".." never reach the server.
    void barcodeSegments_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("target"); // empty: refused without a request
        // Encoded, the slash stays inside one path segment. Sent as it is, it would split the code
        // in two and address a different path, as 775/lookup does.
        QTest::newRow("slash") << "12/34" << QByteArray("/api/products/barcode/12%2F34");
        // In a path a space becomes %20 and a plus %2B. The search text of the product list
        // follows the query form instead, where the space turns into a plus.
        QTest::newRow("plus and space") << "a+b c" << QByteArray("/api/products/barcode/a%2Bb%20c");
        // These are the marks that JavaScript's encodeURIComponent leaves alone as well.
        QTest::newRow("marks kept") << "A-1_.~!*'()" << QByteArray("/api/products/barcode/A-1_.~!*'()");
        // Left as it is, the question mark would end the path and turn x=2 into a query parameter.
        QTest::newRow("question mark") << "1?x=2" << QByteArray("/api/products/barcode/1%3Fx%3D2");
        // Encoding cannot help with dot segments: the dot is an unreserved character, and URL
        // handling may fold /barcode/.. into the parent path. The call therefore has to refuse
        // such a code.
        QTest::newRow("dot") << "." << QByteArray();
        QTest::newRow("dot dot") << ".." << QByteArray();
        // An empty code would leave the path ending in a slash, with no product named.
        QTest::newRow("empty") << "" << QByteArray();
    }
    void barcodeSegments() {
        QFETCH(QString, code);
        QFETCH(QByteArray, target);
        if (!target.isEmpty())
            scriptTarget("GET", target);
        // For this call a 404 means that nobody has the barcode, which is a normal answer without
        // a value. An encoded code that was sent thus ends as "none", and a refused one can be
        // told from it by its "other".
        answer(404, "{}");
        const QString got = outcome<std::optional<BarcodeMatch>>(
            [&](QObject *ctx, auto cb) { return api().products().productByBarcode(code, ctx, std::move(cb)); },
            [](const auto &v) { return v ? QStringLiteral("match") : none(); });
        if (target.isEmpty()) {
            // The text shows that the call failed and the count shows that it did so before
            // anything was sent.
            QCOMPARE(got, QStringLiteral("other"));
            QCOMPARE(server().count(), 0);
        } else {
            QCOMPARE(got, none());
            QCOMPARE(lastTarget(), target);
        }
    }

    // The quote's live thread reads the quote's stream path after the newest message held.
    void budgetMessageStream() {
        server().on("GET", "/api/budgets/3/messages/stream", [](const httplib::Request &, httplib::Response &res) {
            // One event of a server-sent event stream: a data line closed by a blank line. The
            // reply then ends, which the client must report as a normal end.
            res.set_content("data: {\"id\":8,\"body\":\"listo\",\"createdAt\":\"2025-03-05T10:00:00Z\"}\n\n",
                            "text/event-stream");
        });
        QStringList got;
        // The outer optional tells whether the end callback has run, the inner one which error it
        // brought. An outer value holding an empty inner one is a normal end, so the two levels
        // must be tested separately.
        std::optional<std::optional<CallError>> ended;
        QObject ctx;
        // 3 is the quote in the path and 7 the newest message already held. The 7 must reach the
        // server as the after parameter, and the reply brings message 8.
        StreamHandle h = api().quotes().budgetMessageStream(
            3, 7, &ctx, [&](ChatMessage m) { got << m.body; }, [&](std::optional<CallError> e) { ended = e; });
        // Waits while running the event loop, through which the callbacks arrive, and gives up
        // after ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10000);
        QVERIFY(!ended->has_value());
        QCOMPARE(got, QStringList{"listo"});
        QCOMPARE(server().last().param("after"), QStringLiteral("7"));
    }

    // The ledger's rate never fails: offline without a copy gives none, with a copy the stored rate.
    void exchangeRateOffline() {
        script("GET", "/api/invoices/rate");
        answer(200, R"({"rate":3.75})");
        // The same call is made before and after the network goes, so a different result can come
        // from nothing but the lost server.
        auto rate = [&] {
            return outcome<std::optional<double>>(
                [&](QObject *ctx, auto cb) { return api().ledger().exchangeRate("USD", "PEN", ctx, std::move(cb)); },
                [](const auto &v) { return v ? QString::number(*v) : none(); });
        };
        // A pair that no other test asks for. The client's stored answers survive from test to
        // test, so a pair fetched elsewhere could not show the case without a copy.
        auto otherPair = [&] {
            return outcome<std::optional<double>>(
                [&](QObject *ctx, auto cb) { return api().ledger().exchangeRate("EUR", "PEN", ctx, std::move(cb)); },
                [](const auto &v) { return v ? QString::number(*v) : none(); });
        };
        // Has to come before stopServer(): this answer is the copy that the next call falls back
        // on.
        QCOMPARE(rate(), QStringLiteral("3.75"));
        stopServer();
        QCOMPARE(rate(), QStringLiteral("3.75"));
        // The flag turns on even though the caller got a rate and saw no error.
        QVERIFY(api().offline());
        // Without a copy the result is an empty value and not a failure, which outcome() would
        // have shown as "offline".
        QCOMPARE(otherPair(), none());
    }

    // The quote builder's rate gives none offline (the flag still turns on) and never answers from a stored copy.
    void quoteRateOffline() {
        script("GET", "/api/budgets/exchange-rate");
        answer(200, R"({"rate":3.75,"source":"SBS"})");
        auto rate = [&] {
            return outcome<std::optional<QuoteExchangeRate>>(
                [&](QObject *ctx, auto cb) { return api().quotes().fetchExchangeRate("USD", "PEN", ctx, std::move(cb)); },
                [](const auto &v) { return v ? QString::number(v->rate) + u' ' + v->source : none(); });
        };
        // Proves that a good rate was received and could have been stored; without it the "none"
        // below would say little.
        QCOMPARE(rate(), QStringLiteral("3.75 SBS"));
        stopServer();
        // Same pair, same client, and still no value: the earlier 3.75 is not reused, unlike in
        // exchangeRateOffline().
        QCOMPARE(rate(), none());
        QVERIFY(api().offline());
    }

    // A cached list answers from its stored copy when the network is gone; each query has its own copy.
    void cachedListOffline() {
        script("GET", "/api/products");
        answer(200, std::string(R"({"items":[)") + kProduct + "]}");
        // The route is registered without a query and answers whatever is searched for, so the
        // search text matters for the client's stored copy alone.
        auto products = [&](const QString &q) {
            return outcome<QList<Product>>(
                [&](QObject *ctx, auto cb) { return api().products().fetchProducts({false, std::nullopt, q}, ctx, std::move(cb)); },
                [](const auto &v) { return QString::number(v.size()); });
        };
        // Fetches the list online and so leaves the copy that the same search uses once the server
        // is stopped.
        QCOMPARE(products("leche"), QStringLiteral("1"));
        stopServer();
        QCOMPARE(products("leche"), QStringLiteral("1"));
        // No copy exists for this search, and a list then fails as "offline" where the ledger's
        // rate would give an empty value. Keep the text unused by other tests, since copies last
        // beyond a single test.
        QCOMPARE(products("pan"), QStringLiteral("offline"));
    }

    // A download lands in the owner-only download folder through an atomic write, with the session headers and no token in the address.
    void downloadsLandPrivately() {
        script("GET", "/api/transactions/report");
        // The body starts with the PDF signature, as a real report does.
        answer(200, "%PDF-1.4 report", "application/pdf");
        Result<DownloadedFile> r = await<DownloadedFile>([&](QObject *ctx, auto cb) {
            // The four fields turn into type, from, to and includeImages=1, after the active id
            // that the client adds by itself. The report rows in the table cover the query with
            // nothing set, where the id alone is left.
            return api().ledger().downloadReportBytes({TxnType::Expense, QDate(2024, 3, 1), QDate(2024, 3, 31), true}, ctx,
                                             std::move(cb));
        });
        QVERIFY(r.ok());
        QCOMPARE(lastTarget(),
                 QByteArray("/api/transactions/report?issueToTrackId=11&type=expense&from=2024-03-01&to=2024-03-31&includeImages=1"));
        QCOMPARE(server().last().header("Authorization"), QByteArray("Bearer tok-secret-123"));
        // Both sides are made absolute, so the comparison does not depend on how either path was
        // written.
        QCOMPARE(QFileInfo(r->path).absolutePath(), QFileInfo(ApiService::downloadFolder()).absoluteFilePath());
        QFile f(r->path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 report"));
        // Masks out the bits of group and others and expects nothing to remain. The owner's own
        // bits are not looked at.
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // On Unix the execute bit of a folder is what lets someone enter it, so it belongs to this
        // mask and not to the one for the file.
        QCOMPARE(QFileInfo(ApiService::downloadFolder()).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    // A PDF download whose body is not a PDF is refused and leaves no file.
    void notAPdfRefused_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        // An empty name makes the test take the quote's PDF call; the other rows go through
        // downloadDocument().
        QTest::newRow("quote pdf") << "" << QByteArray("application/pdf") << "format";
        // The name alone is enough to have the content checked, though the server declares a
        // generic type.
        QTest::newRow("document named .pdf") << "Factura F001.pdf" << QByteArray("application/octet-stream") << "format";
        // Here it is the other way round: the declared type asks for the check and the name says
        // nothing.
        QTest::newRow("document typed pdf") << "factura" << QByteArray("application/pdf") << "format";
        // Neither name nor type speaks of a PDF, so the same HTML body is saved as it came, under
        // the given name.
        QTest::newRow("picture unchecked") << "foto.png" << QByteArray("image/png") << "foto.png";
    }
    void notAPdfRefused() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        // Both routes are registered for every row and share one reply; the file name decides
        // which of them is asked.
        script("GET", "/api/budgets/3/pdf");
        script("GET", "/api/sales/21/document");
        answer(200, "<html>login</html>", contentType.toStdString());
        QString got;
        if (fileName.isEmpty()) {
            got = outcome<DownloadedFile>([&](QObject *ctx, auto cb) { return api().quotes().downloadBudgetPdf(3, ctx, std::move(cb)); },
                                          [](const auto &v) { return fileNameOf(v.path); });
        } else {
            got = outcome<QString>(
                [&](QObject *ctx, auto cb) { return api().downloadDocument("/api/sales/21/document", fileName, ctx, std::move(cb)); },
                [](const auto &v) { return fileNameOf(v); });
        }
        QCOMPARE(got, expected);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // counted.
        const QStringList files = QDir(ApiService::downloadFolder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), expected == u"format" ? 0 : 1);
    }

    // A document's name from the server cannot leave the folder nor turn into something the desktop would run.
    void documentNames_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("saved");
        // The capital letters of the ending are kept, and a picture needs no added suffix.
        QTest::newRow("plain") << "foto.JPG" << "foto.JPG";
        // The folders are dropped and so is the leading dot, which leaves "bashrc"; with no
        // harmless ending on it, ".download" is added.
        QTest::newRow("path") << "../../.bashrc" << "bashrc.download";
        // Linux desktops treat a .desktop file as a launcher, so the added suffix takes that
        // meaning away.
        QTest::newRow("launcher") << "open-me.desktop" << "open-me.desktop.download";
        QTest::newRow("script") << "run.sh" << "run.sh.download";
        // With nothing to build on, the name falls back to "document" and still gets the suffix.
        QTest::newRow("empty") << "" << "document.download";
    }
    void documentNames() {
        QFETCH(QString, given);
        QFETCH(QString, saved);
        script("GET", "/api/inbox/3/file");
        answer(200, "bytes", "application/octet-stream");
        const QString got = outcome<QString>(
            [&](QObject *ctx, auto cb) { return api().downloadDocument("/api/inbox/3/file", given, ctx, std::move(cb)); },
            [](const auto &v) { return v; });
        // Compares the full path and not just the name, so a file written outside the folder would
        // be noticed.
        QCOMPARE(got, QDir(ApiService::downloadFolder()).filePath(saved));
        QCOMPARE(lastTarget(), QByteArray("/api/inbox/3/file"));
        QCOMPARE(server().last().header("Authorization"), QByteArray("Bearer tok-secret-123"));
    }

    // A download cut off half-way fails as a lost connection and leaves no file, not even a partial one.
    void interruptedDownloadLeavesNoFile() {
        server().on("GET", "/api/budgets/3/pdf", [](const httplib::Request &, httplib::Response &res) {
            // Announces 2000 bytes but delivers 1000. The first call, at offset 0, writes the
            // half; the next, at offset 1000, returns false and httplib drops the connection. The
            // client is then left with fewer bytes than the Content-Length promised.
            res.set_content_provider(2000, "application/pdf", [](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset > 0)
                    return false; // the connection drops after the first half
                // 8 characters of signature and 992 of filling make 1000. Starting like a PDF
                // rules out that the download is refused for its format instead of the lost
                // connection.
                const std::string half = "%PDF-1.4" + std::string(992, 'x');
                sink.write(half.data(), half.size());
                return true;
            });
        });
        const QString got = outcome<DownloadedFile>(
            [&](QObject *ctx, auto cb) { return api().quotes().downloadBudgetPdf(3, ctx, std::move(cb)); },
            [](const auto &v) { return fileNameOf(v.path); });
        QCOMPARE(got, QStringLiteral("offline"));
        // Hidden files count here as well, which covers a partial file under a temporary name.
        QVERIFY(QDir(ApiService::downloadFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Lines split across chunks at any byte come out whole, with every kind of line end.
    void lineSplitter_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("lf") << QByteArrayList{"a\nb\n"} << QStringList{"a", "b"};
        // The carriage return at the end of the first chunk already ends "a". The line feed that
        // opens the second chunk belongs to the same line end and must not produce an empty line.
        QTest::newRow("crlf across chunks") << QByteArrayList{"a\r", "\nb\r\n"} << QStringList{"a", "b"};
        // A single carriage return ends a line. The "c" has no end at all and comes from finish().
        QTest::newRow("lone cr") << QByteArrayList{"a\rb\r", "c"} << QStringList{"a", "b", "c"};
        // Two carriage returns are two line ends, so there is an empty line between them, even
        // with the chunk border in the middle.
        QTest::newRow("cr then cr") << QByteArrayList{"a\r", "\rb"} << QStringList{"a", "", "b"};
        QTest::newRow("last line unended") << QByteArrayList{"a\nb"} << QStringList{"a", "b"};
        // The é is the two bytes C3 A9. Decoding chunk by chunk would spoil it, so bytes have to
        // be gathered into a line before they become text.
        QTest::newRow("utf8 split inside a character") << QByteArrayList{"caf\xc3", "\xa9\n"} << QStringList{"café"};
        // Blank lines must not be swallowed: in an event stream, for one, a blank line marks the
        // end of an event.
        QTest::newRow("empty lines kept") << QByteArrayList{"\n\na\n"} << QStringList{"", "", "a"};
    }
    void lineSplitter() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, lines);
        LineSplitter s;
        QStringList got;
        for (const QByteArray &c : chunks)
            got += s.push(c);
        // push() hands out lines whose end has been seen; finish() gives the rest, if there is
        // one. For "a\nb" that is "b", while after "a\nb\n" nothing is left to append.
        if (auto last = s.finish())
            got.append(*last);
        QCOMPARE(got, lines);
    }

    // Bytes that are not UTF-8 stop the splitter instead of making a garbled line; the lines before them count.
    void lineSplitterBadBytes() {
        LineSplitter s;
        // The byte FF cannot occur in UTF-8. The line before it is delivered, and "next" is not,
        // although it sits in the same chunk and is valid.
        QCOMPARE(s.push("ok\n\xff\xfe\nnext\n"), QStringList{"ok"});
        QVERIFY(s.failed());
        // The failure lasts: later input, however valid, yields nothing, and finish() has no
        // remainder to give.
        QVERIFY(s.push("more\n").isEmpty());
        QCOMPARE(s.finish(), std::nullopt);
    }

    // The price list streamed in small chunks: drafts in order, notes between them, junk lines skipped, a normal end.
    void priceListStream() {
        // The cuts fall at awkward places: inside the word "whatever", inside the notes, and
        // between the carriage return and line feed that end them. In between are lines the client
        // must pass over: a blank one, plain text, an array, an unknown type and a type that is a
        // number. The last item has no line end, so it arrives only if the end of the stream
        // flushes it.
        const std::vector<std::string> pieces = {
            R"({"type":"item","item":{"name":"Pan","salePrice":0.5}})" "\n",
            "   \r\n",
            "plain text line\n[1,2]\n{\"type\":\"wh",
            "atever\"}\n{\"type\":7}\n",
            "{\"type\":\"done\",\"notes\":\"Precios de ",
            "Lima\"}\r",
            "\n" R"({"type":"item","item":{"name":"Café","salePrice":8}})",
        };
        server().on("POST", "/api/ai/catalogue/stream", [pieces](const httplib::Request &, httplib::Response &res) {
            // httplib calls this provider after the route handler has returned, so it needs its
            // own copy of the pieces.
            res.set_chunked_content_provider("application/x-ndjson", [pieces](size_t, httplib::DataSink &sink) {
                for (const std::string &p : pieces) {
                    sink.write(p.data(), p.size());
                    // The pause makes it likely that the pieces reach the client as separate reads
                    // instead of one joined block.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                // Closes the chunked body properly, which is what lets the client see a normal end
                // and not a broken connection.
                sink.done();
                return true;
            });
        });
        // Drafts and notes go into one list, so the comparison also fixes their order relative to
        // each other.
        QStringList events;
        std::optional<std::optional<CallError>> ended;
        QObject ctx;
        StreamHandle h = api().products().draftCatalogueStream(
            "panadería", "bakery", 12, &ctx, [&](ProductDraft d) { events << QStringLiteral("item ") + d.name; },
            [&](QString notes) { events << QStringLiteral("notes ") + notes; },
            [&](std::optional<CallError> e) { ended = e; });
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10000);
        // A line of type "done" delivers the notes but does not end the stream: the item after it
        // still counts.
        QCOMPARE(events, (QStringList{"item Pan", "notes Precios de Lima", "item Café"}));
        QVERIFY(!ended->has_value());
        // The handle must report closed after a normal end, without the listener having called
        // close().
        QVERIFY(!h.isOpen());
        const ScriptServer::Seen s = server().last();
        // Shows where the arguments go: the first text is the brief, the second the business type
        // and the number the count.
        QCOMPARE(QJsonDocument::fromJson(s.body),
                 QJsonDocument::fromJson(R"({"count":12,"businessType":"bakery","brief":"panadería"})"));
        QVERIFY(s.header("Content-Type").startsWith("application/json"));
        QCOMPARE(s.header("Authorization"), QByteArray("Bearer tok-secret-123"));
    }

    // The ways a price list ends in error, each once and after what came before it.
    void priceListStreamErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("error");
        // Without a text the client supplies its own message. The item behind the error line must
        // not be delivered, since the error ends the stream.
        QTest::newRow("error line without text")
            << 200 << QByteArray("{\"type\":\"item\",\"item\":{\"name\":\"A\"}}\n{\"type\":\"error\"}\n{\"type\":\"item\",\"item\":{}}\n")
            << QStringList{"item A"} << "api 0: The assistant stopped.";
        // The line has no line end, so the error has to be recognised in the remainder that is
        // flushed at the end of the body.
        QTest::newRow("error line with text") << 200 << QByteArray("{\"type\":\"error\",\"error\":\"Sin saldo\"}")
                                              << QStringList{} << "api 0: Sin saldo";
        // A known type with a wrong payload is an error, whereas a line of unknown type is merely
        // passed over in priceListStream().
        QTest::newRow("item not an object") << 200 << QByteArray("{\"type\":\"item\",\"item\":\"Pan\"}\n")
                                            << QStringList{} << "read";
        QTest::newRow("notes not text") << 200 << QByteArray("{\"type\":\"done\",\"notes\":5}\n") << QStringList{}
                                        << "read";
        // The "done" line has no notes field, so the listener hears empty notes first, and the bad
        // byte after it ends the stream with a format error.
        QTest::newRow("bad bytes") << 200 << QByteArray("{\"type\":\"done\"}\n\xff\n") << QStringList{"notes "}
                                   << "format";
        // The body is no JSON, so the message is the client's own and contains the status.
        QTest::newRow("402 not JSON") << 402 << QByteArray("Payment Required") << QStringList{}
                                      << "api 402: No se pudo completar la operación (402).";
        // The readable message wins over the short error code.
        QTest::newRow("402 with code") << 402 << QByteArray(R"({"error":"no_credits","message":"Sin créditos"})")
                                       << QStringList{} << "api 402: Sin créditos";
    }
    void priceListStreamErrors() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QFETCH(QString, error);
        // Sent as text/plain: the client reads the lines without insisting on the stream's own
        // content type.
        server().on("POST", "/api/ai/catalogue/stream", ScriptServer::reply(status, body.toStdString(), "text/plain"));
        QStringList got;
        std::optional<std::optional<CallError>> ended;
        int ends = 0;
        QObject ctx;
        StreamHandle h = api().products().draftCatalogueStream(
            "", "bakery", 5, &ctx, [&](ProductDraft d) { got << QStringLiteral("item ") + d.name; },
            [&](QString notes) { got << QStringLiteral("notes ") + notes; },
            [&](std::optional<CallError> e) {
                ended = e;
                // Counted, because the optional alone would hide a second call that overwrites the
                // first.
                ++ends;
            });
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10000);
        // Gives a stray second end the time to arrive before the count is compared.
        QTest::qWait(50);
        QCOMPARE(ends, 1);
        QCOMPARE(got, events);
        QVERIFY(ended->has_value());
        const CallError &e = **ended;
        // An error line inside a 200 stream has no refusing status, so value_or(0) shows it as
        // "api 0". Errors that did not come from the API are shown by failure() with their short
        // names.
        const QString text = e.isApi() ? QStringLiteral("api %1: %2").arg(e.statusCode().value_or(0)).arg(e.message())
                                       : failure(e);
        QCOMPARE(text, error);
        // Although these streams end in errors, the server did answer, so they must not count as a
        // lost connection.
        QVERIFY(!api().offline());
    }

    // A price list that cannot reach the server ends with the offline error and turns the flag on.
    void priceListStreamOffline() {
        stopServer();
        std::optional<std::optional<CallError>> ended;
        QObject ctx;
        // The callbacks for drafts and notes are left empty, as nothing can arrive from a stopped
        // server; the end callback must still run.
        StreamHandle h = api().products().draftCatalogueStream("", "x", 5, &ctx, {}, {}, [&](std::optional<CallError> e) { ended = e; });
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10000);
        // The outer check came from the wait above; this one asks for an actual error, and for the
        // kind that means no connection.
        QVERIFY(ended->has_value() && (*ended)->isOffline());
        QVERIFY(api().offline());
    }

    // A listener that stops (handle dropped or screen gone) hears nothing more, and the connection is released.
    void priceListStreamClosedByListener_data() {
        QTest::addColumn<bool>("dropContext");
        QTest::newRow("handle dropped") << false;
        QTest::newRow("context destroyed") << true;
    }
    void priceListStreamClosedByListener() {
        QFETCH(bool, dropContext);
        // Set on a server thread and read on this one, hence atomic. It is shared so that a
        // provider still running after the test has returned does not write to a dead variable.
        auto released = std::make_shared<std::atomic<bool>>(false);
        server().on("POST", "/api/ai/catalogue/stream", [released](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/x-ndjson", [released](size_t, httplib::DataSink &sink) {
                const std::string item = R"({"type":"item","item":{"name":"Pan"}})" "\n";
                // A thousand items at 10 ms each last about ten seconds, so the stream is still
                // going when the listener stops. Running to the end would leave released false.
                for (int i = 0; i < 1000; ++i) {
                    // Once the client has closed its side, the write fails or the sink stops being
                    // writable; this is the one place where the release is noted.
                    if (!sink.write(item.data(), item.size()) || !sink.is_writable()) {
                        *released = true;
                        return false;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                sink.done();
                return true;
            });
        });
        int drafts = 0;
        bool ended = false;
        // Held by pointer, so that one of the rows can destroy it while the stream is running.
        auto ctx = std::make_unique<QObject>();
        StreamHandle h = api().products().draftCatalogueStream("", "x", 5, ctx.get(), [&](ProductDraft) { ++drafts; }, {},
                                                    [&](std::optional<CallError>) { ended = true; });
        // Makes sure that the stream is really delivering before it is stopped; otherwise the
        // silence checked below would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(drafts >= 1, 10000);
        if (dropContext)
            ctx.reset();
        else
            h.close();
        const int seen = drafts;
        // Some ten further items are sent during these 100 ms, and none of them may reach the
        // listener.
        QTest::qWait(100);
        QCOMPARE(drafts, seen);
        // Stopping is the listener's own doing, so it is not told about an end either.
        QVERIFY(!ended);
        // Also true when it was the context that went away and close() was never called on the
        // handle.
        QVERIFY(!h.isOpen());
        // The server learns of the closed connection on one of its next writes, so this is waited
        // for and not checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(released->load(), 10000);
    }
};

namespace {

// What the rows show of a call's value.
constexpr auto tx = [](const Transaction &t) { return QStringLiteral("tx %1 %2").arg(t.id).arg(t.amount.units()); };
constexpr auto txs = [](const QList<Transaction> &l) { return QStringLiteral("%1 entries").arg(l.size()); };
constexpr auto count = [](const auto &l) { return QString::number(l.size()); };
constexpr auto product = [](const Product &p) { return QStringLiteral("product %1").arg(p.id); };
constexpr auto budget = [](const Budget &b) { return QStringLiteral("budget %1").arg(b.id); };
constexpr auto customer = [](const Customer &c) { return QStringLiteral("customer %1").arg(c.id); };
constexpr auto templ = [](const ServiceSuggestion &s) { return QStringLiteral("template ") + s.label; };
// Takes a value of whatever type, for calls where success is all there is to show.
constexpr auto ok = [](const auto &) { return QStringLiteral("ok"); };
// Joins the fields with bars, so empty ones stay visible: "|G|||true" is a brand without name,
// quantity or source, and with an image.
constexpr auto info = [](const std::optional<BarcodeInfo> &v) {
    if (!v)
        return none();
    return QStringList{v->name, v->brand, v->quantity, v->source, v->hasImage ? "true" : "false"}.join(u'|');
};
// Shows a missing date as "-", which keeps the text at three columns.
constexpr auto rate = [](const std::optional<QuoteExchangeRate> &v) {
    return v ? QStringLiteral("%1 %2 %3").arg(v->rate).arg(v->source).arg(v->date.value_or("-")) : none();
};

} // namespace

// A row's call: `expr` starts it with `api`, `ctx` and `cb`; `show` describes its value.
#define CALL(T, expr, show)                                                                                             \
    [](ApiService & api) {                                                                                             \
        return outcome<T>([&](QObject *ctx, Callback<T> cb) { return expr; }, show);                                   \
    }

// The order matters: calls() finds its row by the index that calls_data() took from an identical
// list.
QList<Case> TstApiEndpoints::cases() {
    return ledgerCases() + productCases() + saleCases() + quoteCases() + uploadCases();
}

// ---- Ledger

QList<Case> TstApiEndpoints::ledgerCases() {
    // Static, so that the CALL lambdas can use it without a capture. It is fixed in UTC at half an
    // hour before midnight: a conversion to local time on the way out would change the text sent,
    // and east of UTC the day too.
    static const QDateTime at = QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
    const std::string items = "{\"items\":[" + std::string(kTx) + "]}";
    QList<Case> c;
    c << Case{"GET", "/api/transactions?type=income", Send::Auth, "", 200, items, "1 entries",
              CALL(QList<Transaction>, api.ledger().listTransactions(TxnType::Income, ctx, cb), txs)};
    // An answer without items is a reading error for this list. Alerts, products, sales and
    // customers take the same "{}" as an empty list.
    c << Case{"GET", "/api/transactions", Send::Auth, "", 200, "{}", "read",
              CALL(QList<Transaction>, api.ledger().listTransactions(std::nullopt, ctx, cb), txs)};
    // The balance is read from its own field; the texts of income and expense are not part of the
    // result shown.
    c << Case{"GET",
              "/api/transactions/summary",
              Send::Auth,
              "",
              200,
              R"({"income":10,"expense":4,"balance":6})",
              "6",
              CALL(Summary, api.ledger().summary(ctx, cb),
                   [](const Summary &s) { return QString::number(s.balance.units()); })};
    c << Case{"GET", "/api/transactions/5", Send::Auth, "", 200, kTx, "tx 5 12.5",
              CALL(Transaction, api.ledger().fetchTransaction(5, ctx, cb), tx)};
    // For a single entry a 404 is an error, unlike for a barcode, where it means "not found" and
    // yields an empty value.
    c << Case{"GET", "/api/transactions/5", Send::Auth, "", 404, R"({"error":"not_found"})", "api 404",
              CALL(Transaction, api.ledger().fetchTransaction(5, ctx, cb), tx)};
    // The changes hold a new photo and also ask to remove the old one. The photo wins: it is sent
    // under the given name, not as r.jpg, and there is no removePhoto part. Category 0 is sent as
    // a value and not dropped as if it were unset.
    c << Case{"POST", "/api/transactions/5", Send::Multipart,
              "type=expense|description=Taxi|categoryId=0|occurredAt=2024-03-05T23:30:00.000Z|photo@boleta.jpg=JPEGDATA",
              200, kTx, "tx 5 12.5",
              CALL(Transaction,
                   api.ledger().updateTransaction(5, TransactionChanges{TxnType::Expense, "Taxi", 0, at, g_upload, "boleta.jpg", true},
                                         ctx, cb),
                   tx)};
    // An unset type is left out, but an empty description is sent, so that it can clear the old
    // text. With no new photo the removal is now passed on.
    c << Case{"POST", "/api/transactions/5", Send::Multipart,
              "description=|categoryId=7|occurredAt=2024-03-05T23:30:00.000Z|removePhoto=true", 200, kTx, "tx 5 12.5",
              CALL(Transaction,
                   api.ledger().updateTransaction(5, TransactionChanges{std::nullopt, "", 7, at, std::nullopt, std::nullopt, true},
                                         ctx, cb),
                   tx)};
    c << Case{"DELETE", "/api/transactions/5", Send::Auth, "", 204, "", "ok",
              CALL(void, api.ledger().deleteTransaction(5, ctx, cb), ok)};
    // Deleting accepts 200 and 204, as other rows show, but not just any status in the 200 range.
    c << Case{"DELETE", "/api/transactions/5", Send::Auth, "", 202, "", "api 202",
              CALL(void, api.ledger().deleteTransaction(5, ctx, cb), ok)};
    c << Case{"GET", "/api/categories", Send::Auth, "", 200, R"({"items":[{"id":1,"name":"Luz"}]})", "1",
              CALL(QList<Category>, api.ledger().listCategories(ctx, cb), count)};
    c << Case{"GET", "/api/categories", Send::Auth, "", 200, "{}", "read",
              CALL(QList<Category>, api.ledger().listCategories(ctx, cb), count)};
    c << Case{"POST", "/api/categories", Send::Json, R"({"name":"Luz"})", 201, R"({"id":1,"name":"Luz"})", "Luz",
              CALL(Category, api.ledger().createCategory("Luz", ctx, cb), [](const Category &k) { return k.name; })};
    // The body is a perfectly good category, yet creating one demands 201, so the status is judged
    // before the answer is used.
    c << Case{"POST", "/api/categories", Send::Json, R"({"name":"Luz"})", 200, R"({"id":1,"name":"Luz"})", "api 200",
              CALL(Category, api.ledger().createCategory("Luz", ctx, cb), [](const Category &k) { return k.name; })};
    c << Case{"PATCH", "/api/categories/1", Send::Json, R"({"name":"Agua"})", 200, R"({"id":1,"name":"Agua"})", "Agua",
              CALL(Category, api.ledger().renameCategory(1, "Agua", ctx, cb), [](const Category &k) { return k.name; })};
    c << Case{"DELETE", "/api/categories/1", Send::Auth, "", 200, "{}", "ok",
              CALL(void, api.ledger().deleteCategory(1, ctx, cb), ok)};
    // Unlike the category list, alerts treat a missing items field as none.
    c << Case{"GET", "/api/alerts", Send::Auth, "", 200, "{}", "0", CALL(QList<Alert>, api.ledger().fetchAlerts(ctx, cb), count)};
    // Without a photo the draft is requested as JSON. With one the same method switches to
    // multipart, which the upload rows cover.
    c << Case{"POST",
              "/api/ai/movement",
              Send::Json,
              R"({"said":"taxi 20"})",
              200,
              R"({"kind":"expense","amount":20})",
              "20",
              CALL(MovementDraft, api.ledger().draftMovement("taxi 20", std::nullopt, ctx, cb),
                   [](const MovementDraft &d) { return QString::number(d.amount.units()); })};
    // The caller passes just the business type; the count of 12 comes from the method itself.
    c << Case{"POST", "/api/ai/categories", Send::Json, R"({"count":12,"businessType":"bodega"})", 200,
              R"({"items":[{"name":"Luz","purpose":"servicios"}]})", "1",
              CALL(QList<CategoryDraft>, api.ledger().draftCategories("bodega", ctx, cb), count)};
    c << Case{"GET", "/api/invoices/rate?from=USD&to=PEN", Send::Auth, "", 200, R"({"rate":3.7})", "3.7",
              CALL(std::optional<double>, api.ledger().exchangeRate("USD", "PEN", ctx, cb),
                   [](const auto &v) { return v ? QString::number(*v) : none(); })};
    // A rate sent as text is not converted. The result is empty although the row before may have
    // left a stored 3.7: the copy stands in for a lost connection, not for a bad answer.
    c << Case{"GET", "/api/invoices/rate?from=USD&to=PEN", Send::Auth, "", 200, R"({"rate":"3.7"})", "none",
              CALL(std::optional<double>, api.ledger().exchangeRate("USD", "PEN", ctx, cb),
                   [](const auto &v) { return v ? QString::number(*v) : none(); })};
    // A server error ends as an empty value as well, so the caller of this rate has no failure to
    // handle.
    c << Case{"GET", "/api/invoices/rate?from=USD&to=PEN", Send::Auth, "", 500, R"({"error":"down"})", "none",
              CALL(std::optional<double>, api.ledger().exchangeRate("USD", "PEN", ctx, cb),
                   [](const auto &v) { return v ? QString::number(*v) : none(); })};
    // An empty query still carries the active id, which comes from the session and not from the
    // caller.
    c << Case{"GET", "/api/transactions/report?issueToTrackId=11", Send::Auth, "", 200, "%PDF-1.7", "report.pdf",
              CALL(DownloadedFile, api.ledger().downloadReportBytes({}, ctx, cb),
                   [](const DownloadedFile &f) { return fileNameOf(f.path); })};
    // The refusal is reported by its status, and its JSON body is not mistaken for the file.
    c << Case{"GET", "/api/transactions/report?issueToTrackId=11", Send::Auth, "", 403, R"({"error":"forbidden"})",
              "api 403", CALL(DownloadedFile, api.ledger().downloadReportBytes({}, ctx, cb),
                              [](const DownloadedFile &f) { return fileNameOf(f.path); })};
    c << Case{"GET", "/api/inbox", Send::Auth, "", 200, R"({"address":"f@in.tarvik.app","documents":[]})",
              "f@in.tarvik.app", CALL(Inbox, api.ledger().fetchInbox(ctx, cb), [](const Inbox &i) { return i.address.value_or(""); })};
    // Null is a valid answer here and means that there is no address.
    c << Case{"POST", "/api/inbox/address", Send::Json, "", 200, R"({"address":null})", "none",
              CALL(std::optional<QString>, api.ledger().newInboxAddress(ctx, cb), [](const auto &v) { return v.value_or(none()); })};
    // A number in the same place is neither text nor null, so the answer is rejected.
    c << Case{"POST", "/api/inbox/address", Send::Json, "", 200, R"({"address":5})", "read",
              CALL(std::optional<QString>, api.ledger().newInboxAddress(ctx, cb), [](const auto &v) { return v.value_or(none()); })};
    // Type, amount and description make up the whole JSON body; the argument "k-4" must not appear
    // in it.
    c << Case{"POST", "/api/inbox/4/accept", Send::Json, R"({"type":"income","amount":99.5,"description":"Factura"})",
              200, "{}", "ok", CALL(void, api.ledger().acceptInboxDocument(4, "Factura", TxnType::Income, 99.5_money, QStringLiteral("k-4"), ctx, cb), ok)};
    c << Case{"POST", "/api/inbox/4/reject", Send::Json, "", 200, "{}", "ok",
              CALL(void, api.ledger().rejectInboxDocument(4, ctx, cb), ok)};
    return c;
}

// ---- Products

QList<Case> TstApiEndpoints::productCases() {
    QList<Case> c;
    const std::string productItems = "{\"items\":[" + std::string(kProduct) + "]}";
    c << Case{"GET", "/api/products", Send::Auth, "", 200, productItems, "1",
              CALL(QList<Product>, api.products().fetchProducts({}, ctx, cb), count)};
    // The search text is trimmed to "leche + pan" and then written in query form: spaces become
    // plus signs and the real plus becomes %2B. The parameters go out as activeOnly, q, limit.
    c << Case{"GET", "/api/products?activeOnly=1&q=leche+%2B+pan&limit=20", Send::Auth, "", 200, productItems, "1",
              CALL(QList<Product>, api.products().fetchProducts({true, 20, "  leche + pan "}, ctx, cb), count)};
    // A search of nothing but spaces is dropped instead of being sent as an empty q.
    c << Case{"GET", "/api/products", Send::Auth, "", 200, "{}", "0",
              CALL(QList<Product>, api.products().fetchProducts({false, std::nullopt, "   "}, ctx, cb), count)};
    c << Case{"GET", "/api/products/barcode/775", Send::Auth, "", 200,
              "{\"product\":" + std::string(kProduct) + ",\"variantId\":4}", "product 9 variant 4",
              CALL(std::optional<BarcodeMatch>, api.products().productByBarcode("775", ctx, cb), [](const auto &v) {
                  return v ? QStringLiteral("product %1 variant %2").arg(v->product.id).arg(v->variantId.value_or(0)) : none();
              })};
    // A match without its product is useless to the caller and fails, even though the variant id
    // could be read.
    c << Case{"GET", "/api/products/barcode/775", Send::Auth, "", 200, R"({"variantId":4})", "read",
              CALL(std::optional<BarcodeMatch>, api.products().productByBarcode("775", ctx, cb),
                   [](const auto &v) { return v ? QStringLiteral("match") : none(); })};
    // A 404 yields an empty value in barcodeSegments(); other refusals stay errors, so a broken
    // server does not look like an unknown barcode.
    c << Case{"GET", "/api/products/barcode/775", Send::Auth, "", 500, "{}", "api 500",
              CALL(std::optional<BarcodeMatch>, api.products().productByBarcode("775", ctx, cb),
                   [](const auto &v) { return v ? QStringLiteral("match") : none(); })};
    // A new product has no id, which selects POST and demands 201. Unset fields are sent as null
    // and not left out, and the starting stock of 12 is included.
    c << Case{"POST", "/api/products", Send::Json,
              R"({"name":"Leche","sku":null,"description":"1 l","category":null,"taxable":false,"barcode":"775",
                  "packSize":6,"packPrice":25.0,"packLabel":"six","salePrice":4.5,"costPrice":3.0,"stockQty":12})",
              201, kProduct, "product 9",
              CALL(Product,
                   api.products().saveProduct(ProductForm{std::nullopt, "Leche", std::nullopt, "1 l", std::nullopt, false, "775", 6,
                                               25_money, "six", 4.5_money, 3_money, 12},
                                   ctx, cb),
                   product)};
    // With an id the form goes out as PUT. The stock of 40 in the form is missing from the body:
    // editing a product must not overwrite its stock, which changes by a difference through the
    // stock path.
    c << Case{"PUT", "/api/products/9", Send::Json,
              R"({"name":"Leche","sku":"L1","description":null,"category":"Lácteos","taxable":true,"barcode":null,
                  "packSize":null,"packPrice":null,"packLabel":null,"salePrice":4.5,"costPrice":0})",
              200, kProduct, "product 9",
              CALL(Product,
                   api.products().saveProduct(ProductForm{9, "Leche", "L1", std::nullopt, "Lácteos", true, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, 4.5_money, Cents(), 40},
                                   ctx, cb),
                   product)};
    c << Case{"DELETE", "/api/products/9", Send::Auth, "", 204, "", "ok", CALL(void, api.products().deleteProduct(9, ctx, cb), ok)};
    // Sends the change and not the new total; "k-2" is not part of the body.
    c << Case{"POST", "/api/products/9/stock", Send::Json, R"({"delta":-3})", 200, kProduct, "product 9",
              CALL(Product, api.products().adjustStock(9, -3, QStringLiteral("k-2"), ctx, cb), product)};
    c << Case{"PUT",
              "/api/products/9/variants",
              Send::Json,
              R"({"variants":[{"colour":"Rojo","size":"M","sku":null,"barcode":null,"stockQty":0,"active":true},
                              {"colour":null,"size":"L","sku":null,"barcode":null,"salePrice":9.5,"stockQty":2,"active":true}]})",
              200,
              kProduct,
              "product 9",
              [](ApiService &api) {
                  // This combination goes out without a salePrice, although 4.5 is passed in; the
                  // second one, given 9.5 through copyWith(), does send it.
                  ProductVariant a = ProductVariant::newCombination("Rojo", "M", 4.5_money);
                  ProductVariant b =
                      ProductVariant::newCombination(std::nullopt, "L", 4.5_money).copyWith(9.5_money, false, 2);
                  // The id is set to show that it stays out of the body: the expected variants
                  // carry none.
                  b.id = 77;
                  return outcome<Product>(
                      [&](QObject *ctx, Callback<Product> cb) { return api.products().putProductVariants(9, {a, b}, ctx, cb); },
                      product);
              }};
    c << Case{"DELETE", "/api/products/9/image", Send::Auth, "", 200, kProduct, "product 9",
              CALL(Product, api.products().deleteProductImage(9, ctx, cb), product)};
    // The call has to return the updated product, so a 204, which brings no content, is refused
    // even though the deletion may have worked.
    c << Case{"DELETE", "/api/products/9/image", Send::Auth, "", 204, "", "api 204",
              CALL(Product, api.products().deleteProductImage(9, ctx, cb), product)};
    // The 404 decides alone. Its body is not JSON, and that must not turn the empty result into a
    // reading error.
    c << Case{"POST", "/api/products/9/photo-from-barcode", Send::Json, R"({"barcode":"775"})", 404, "not found",
              "none", CALL(std::optional<Product>, api.products().photoFromBarcode(9, "775", ctx, cb),
                           [](const auto &v) { return v ? QString::number(v->id) : none(); })};
    // An imageUrl that is present but empty counts as no image, and the missing brand becomes an
    // empty field.
    c << Case{"GET", "/api/products/barcode/775/lookup", Send::Auth, "", 200,
              R"({"name":"Leche Gloria","imageUrl":"","quantity":"1 l","source":"off"})", "Leche Gloria||1 l|off|false",
              CALL(std::optional<BarcodeInfo>, api.products().lookupBarcode("775", ctx, cb), info)};
    c << Case{"GET", "/api/products/barcode/775/lookup", Send::Auth, "", 200, R"({"brand":"G","imageUrl":"/x.jpg"})",
              "|G|||true",
              CALL(std::optional<BarcodeInfo>, api.products().lookupBarcode("775", ctx, cb), info)};
    c << Case{"GET", "/api/products/barcode/775/lookup", Send::Auth, "", 404, "{}", "none",
              CALL(std::optional<BarcodeInfo>, api.products().lookupBarcode("775", ctx, cb),
                   [](const auto &v) { return v ? QStringLiteral("info") : none(); })};
    // Sent as multipart even without a photo, where draftMovement() would use JSON. There is no
    // photo part then.
    c << Case{"POST", "/api/ai/product", Send::Multipart, "prompt=pan dulce", 200, R"({"name":"Pan dulce"})",
              "Pan dulce", CALL(ProductDraft, api.products().draftProduct(std::nullopt, "pan dulce", ctx, cb),
                                [](const ProductDraft &d) { return d.name; })};
    // With nothing but the list link in the answer, the PDF and QR links are built from it by
    // adding a path. The language goes on the list and the PDF, not on the QR picture.
    c << Case{"POST", "/api/products/catalog-link", Send::Json, "", 200, R"({"url":"https://t.app/c/ab"})",
              "https://t.app/c/ab?lang=es https://t.app/c/ab/pdf?lang=es https://t.app/c/ab/qr",
              CALL(CatalogLinks, api.products().fetchCatalogLinks(ctx, cb),
                   [](const CatalogLinks &l) { return l.list + u' ' + l.pdf + u' ' + l.qr; })};
    // Links given by the server replace the built ones; the PDF link still gets the language
    // added.
    c << Case{"POST", "/api/products/catalog-link", Send::Json, "", 200,
              R"({"url":"https://t.app/c/ab","pdfUrl":"https://t.app/p.pdf","qrUrl":"https://t.app/q.png"})",
              "https://t.app/p.pdf?lang=es https://t.app/q.png",
              CALL(CatalogLinks, api.products().fetchCatalogLinks(ctx, cb), [](const CatalogLinks &l) { return l.pdf + u' ' + l.qr; })};
    // The list link is required: a QR link alone is not enough to answer.
    c << Case{"POST", "/api/products/catalog-link", Send::Json, "", 200, R"({"qrUrl":"x"})", "read",
              CALL(QString, api.products().fetchCatalogLink(ctx, cb), [](const QString &s) { return s; })};
    // The result holds the content besides the path of the saved file, and both are shown.
    c << Case{"GET", "/api/products/catalog-qr", Send::Auth, "", 200, "PNGDATA", "catalog-qr.png PNGDATA",
              CALL(DownloadedFile, api.products().downloadCatalogQr(ctx, cb),
                   [](const DownloadedFile &f) { return fileNameOf(f.path) + u' ' + QString::fromLatin1(f.bytes); })};
    c << Case{"GET", "/api/products/catalog.pdf?lang=es", Send::Auth, "", 200, "%PDF-1.4", "catalog.pdf",
              CALL(DownloadedFile, api.products().downloadProductCatalogPdf(ctx, cb),
                   [](const DownloadedFile &f) { return fileNameOf(f.path); })};
    c << Case{"GET", "/api/payment-methods", Send::Auth, "", 200, R"({"items":[{"id":2,"kind":"bank","label":"BCP"}]})",
              "1", CALL(QList<PaymentMethod>, api.products().fetchPaymentMethods(ctx, cb), count)};
    // The id selects PUT and goes into the path; it is not repeated in the body.
    c << Case{"PUT", "/api/payment-methods/2", Send::Json,
              R"({"kind":"bank","label":"BCP","bankName":"BCP","accountNumber":"123","cci":null,"holder":null,"phone":null})",
              200, R"({"id":2,"kind":"bank","label":"BCP"})", "BCP",
              CALL(PaymentMethod,
                   api.products().savePaymentMethod(PaymentMethodForm{2, "bank", "BCP", "BCP", "123", std::nullopt, std::nullopt,
                                                           std::nullopt},
                                         ctx, cb),
                   [](const PaymentMethod &m) { return m.label; })};
    // Without an id the same form is a POST that expects 201.
    c << Case{"POST", "/api/payment-methods", Send::Json,
              R"({"kind":"qr","label":"Yape","bankName":null,"accountNumber":null,"cci":null,"holder":"Ana","phone":"999"})",
              201, R"({"id":3,"kind":"qr","label":"Yape"})", "Yape",
              CALL(PaymentMethod,
                   api.products().savePaymentMethod(PaymentMethodForm{std::nullopt, "qr", "Yape", std::nullopt, std::nullopt,
                                                           std::nullopt, "Ana", "999"},
                                         ctx, cb),
                   [](const PaymentMethod &m) { return m.label; })};
    c << Case{"DELETE", "/api/payment-methods/2", Send::Auth, "", 200, "{}", "ok",
              CALL(void, api.products().deletePaymentMethod(2, ctx, cb), ok)};
    return c;
}

// ---- Sales and customers

QList<Case> TstApiEndpoints::saleCases() {
    QList<Case> c;
    // The first line stands for the plain product and names neither variant nor pack. The second
    // adds both and keeps the quantity of 1 that a new line starts with. Buyer fields that were
    // not set are left out of the body, and so is "k-1".
    c << Case{"POST", "/api/sales", Send::Json,
              R"({"items":[{"productId":9,"quantity":2},{"productId":9,"variantId":4,"pack":true,"quantity":1}],
                  "affectation":"10","customerName":"Ana","documentType":"03"})",
              201, kSale, "sale 21",
              [](ApiService &api) {
                  Product p;
                  p.id = 9;
                  SaleLine a(p);
                  a.quantity = 2;
                  ProductVariant v;
                  v.id = 4;
                  SaleLine b(p, v, true);
                  SaleBuyer buyer;
                  buyer.affectation = "10";
                  buyer.customerName = "Ana";
                  buyer.documentType = "03";
                  return outcome<Sale>([&](QObject *ctx, Callback<Sale> cb) { return api.sales().createSale({a, b}, buyer, QStringLiteral("k-1"), ctx, cb); },
                                       [](const Sale &s) { return QStringLiteral("sale %1").arg(s.id); });
              }};
    // The count arrives as 2.9 and is cut to 2, not rounded to 3.
    c << Case{"GET", "/api/sales", Send::Auth, "", 200, "{\"archived\":2.9,\"items\":[" + std::string(kSale) + "]}",
              "2 archived, 1", CALL(SalePage, api.sales().fetchSales(false, std::nullopt, ctx, cb), [](const SalePage &p) {
                  return QStringLiteral("%1 archived, %2").arg(p.archived).arg(p.items.size());
              })};
    // Both filters are set, and the source comes first. An answer without fields reads as an empty
    // page and not as an error.
    c << Case{"GET", "/api/sales?source=counter&archived=1", Send::Auth, "", 200, "{}", "0 archived, 0",
              CALL(SalePage, api.sales().fetchSales(true, QStringLiteral("counter"), ctx, cb), [](const SalePage &p) {
                  return QStringLiteral("%1 archived, %2").arg(p.archived).arg(p.items.size());
              })};
    c << Case{"POST", "/api/sales/21/cancel", Send::Json, "", 200, kSale, "cancelled",
              CALL(Sale, api.sales().cancelSale(21, ctx, cb), [](const Sale &s) { return s.status; })};
    // The server's refusal arrives as an ordinary API error with its status.
    c << Case{"POST", "/api/sales/21/archive", Send::Json, R"({"archived":true})", 409,
              R"({"error":"document_unfinished"})", "api 409",
              CALL(Sale, api.sales().archiveSale(21, true, ctx, cb), [](const Sale &s) { return s.status; })};
    // The limit is sent in any case, the blank search is not.
    c << Case{"GET", "/api/customers?limit=25", Send::Auth, "", 200, "{\"items\":[" + std::string(kCustomer) + "]}", "1",
              CALL(QList<Customer>, api.sales().fetchCustomers({false, 25, "   "}, ctx, cb), count)};
    // Here the search comes after the other parameters, while the product list puts it between
    // them.
    c << Case{"GET", "/api/customers?limit=40&all=1&q=ana", Send::Auth, "", 200, "{}", "0",
              CALL(QList<Customer>, api.sales().fetchCustomers({true, 40, " ana "}, ctx, cb), count)};
    // Unset fields are not treated alike: the tax id is left out, while the legal name and the
    // birth date go out as empty text. isCustomer is true without being set.
    c << Case{"POST", "/api/customers", Send::Json,
              R"({"name":"Ana Paz","firstName":"Ana","isCompany":false,"isCustomer":true,"legalName":"","phone":"999",
                  "birthDate":""})",
              201, kCustomer, "customer 31",
              [](ApiService &api) {
                  CustomerForm f;
                  f.name = "Ana Paz";
                  f.firstName = "Ana";
                  f.phone = "999";
                  f.taxExempt = true; // not sent without includeExemption
                  return outcome<Customer>(
                      [&](QObject *ctx, Callback<Customer> cb) { return api.sales().saveCustomer(f, ctx, cb); }, customer);
              }};
    // With includeExemption the whole exemption block is sent, and its missing number as empty
    // text. The phone, which is not set, does not appear.
    c << Case{"PUT", "/api/customers/31", Send::Json,
              R"({"name":"Acme","taxId":"20123","isCompany":true,"isCustomer":false,"legalName":"Acme SAC",
                  "birthDate":"1990-02-03","taxExempt":true,"exemptionReason":"resale","exemptionNumber":"",
                  "exemptionState":"TX","exemptionExpiresAt":"2026-12-31"})",
              200, kCustomer, "customer 31",
              [](ApiService &api) {
                  CustomerForm f;
                  f.id = 31;
                  f.name = "Acme";
                  f.taxId = "20123";
                  f.isCompany = true;
                  f.isCustomer = false;
                  f.legalName = "Acme SAC";
                  f.birthDate = QDate(1990, 2, 3);
                  f.includeExemption = true;
                  f.taxExempt = true;
                  f.exemptionReason = "resale";
                  f.exemptionState = "TX";
                  f.exemptionExpiresAt = QDate(2026, 12, 31);
                  return outcome<Customer>(
                      [&](QObject *ctx, Callback<Customer> cb) { return api.sales().saveCustomer(f, ctx, cb); }, customer);
              }};
    c << Case{"DELETE", "/api/customers/31", Send::Auth, "", 204, "", "ok",
              CALL(void, api.sales().deleteCustomer(31, ctx, cb), ok)};
    // The answer is neither JSON nor valid UTF-8, and the deletion still succeeds: for a call
    // without a result the status is enough.
    c << Case{"DELETE", "/api/customers/31", Send::Auth, "", 200, "not json \xff", "ok",
              CALL(void, api.sales().deleteCustomer(31, ctx, cb), ok)};
    // This deletion returns the updated customer, so an answer without content is refused, as with
    // the product image.
    c << Case{"DELETE", "/api/customers/31/exemption-certificate", Send::Auth, "", 204, "", "api 204",
              CALL(Customer, api.sales().deleteExemptionCertificate(31, ctx, cb), customer)};
    c << Case{"DELETE", "/api/customers/31/exemption-certificate", Send::Auth, "", 200, kCustomer, "customer 31",
              CALL(Customer, api.sales().deleteExemptionCertificate(31, ctx, cb), customer)};
    c << Case{"GET", "/api/customers/31/standing", Send::Auth, "", 200, R"({"rating":"slow","total":4,"late":2})",
              "slow 4", CALL(PayerStanding, api.sales().fetchStanding(31, ctx, cb), [](const PayerStanding &p) {
                  return p.rating + u' ' + QString::number(p.total);
              })};
    // The method has no flag to pass; it sends true by itself, and what is shown comes from the
    // customer in the answer.
    c << Case{"POST", "/api/customers/31/lending", Send::Json, R"({"blocked":true})", 200, kCustomer, "blocked",
              CALL(Customer, api.sales().setLendingBlocked(31, ctx, cb),
                   [](const Customer &k) { return k.lendingBlocked ? QStringLiteral("blocked") : QStringLiteral("free"); })};
    return c;
}

// ---- Quotes

QList<Case> TstApiEndpoints::quoteCases() {
    QList<Case> c;
    const std::string budgets = "{\"archived\":1,\"items\":[" + std::string(kBudget) + "]}";
    c << Case{"GET", "/api/budgets", Send::Auth, "", 200, budgets, "1 archived, 1",
              CALL(BudgetPage, api.quotes().fetchBudgetPage(false, ctx, cb), [](const BudgetPage &p) {
                  return QStringLiteral("%1 archived, %2").arg(p.archived).arg(p.items.size());
              })};
    // One entry that is not an object spoils the whole page; it is not skipped.
    c << Case{"GET", "/api/budgets?archived=1", Send::Auth, "", 200, R"({"items":[5]})", "read",
              CALL(BudgetPage, api.quotes().fetchBudgetPage(true, ctx, cb), [](const BudgetPage &p) { return QString::number(p.archived); })};
    c << Case{"GET", "/api/budgets", Send::Auth, "", 200, budgets, "1", CALL(QList<Budget>, api.quotes().fetchBudgets(ctx, cb), count)};
    c << Case{"GET", "/api/budgets/3", Send::Auth, "", 200, kBudget, "budget 3", CALL(Budget, api.quotes().fetchBudget(3, ctx, cb), budget)};
    // Empty fields go out as null, with two exceptions: the customer's id and first name are left
    // out when unset. The date of the quote is sent without a time. In an instalment a missing
    // note is null, while a missing due date is left out.
    c << Case{"POST", "/api/budgets", Send::Json,
              R"({"name":"Boda","serviceLabel":"Catering","kind":"service","chargeExpenses":true,"serviceAmount":1200.0,
                  "currency":"USD","exchangeRate":3.7,"serviceMarginPct":null,"occurredAt":"2025-03-05","customerName":null,
                  "customerEmail":null,"customerPhone":null,"customerDocument":null,"customerAddress":null,"eventDate":null,
                  "eventLocation":null,"paymentTermsLabel":"50/50",
                  "paymentInstalments":[{"percent":50,"note":null},{"percent":50,"note":"al final","dueDate":"2025-04-01"}],
                  "items":[{"label":"Mesa","kind":"item","amount":10,"price":12,"quantity":3}]})",
              201, kBudget, "budget 3",
              [](ApiService &api) {
                  BudgetForm f;
                  f.name = "Boda";
                  f.serviceLabel = "Catering";
                  f.chargeExpenses = true;
                  f.serviceAmount = 1200_money;
                  f.currency = "USD";
                  f.exchangeRate = 3.7;
                  f.occurredAt = QDate(2025, 3, 5);
                  f.paymentTermsLabel = "50/50";
                  // Midnight in local time. The day sent must be the local one: converted to UTC
                  // first, it would become 31 March in zones east of it.
                  PaymentInstalment second{50, QStringLiteral("al final"), QDateTime(QDate(2025, 4, 1), QTime(0, 0))};
                  f.paymentInstalments = {PaymentInstalment{50, std::nullopt, std::nullopt}, second};
                  f.items = {BudgetItem{"Mesa", "item", 10_money, 12_money, 3}};
                  return outcome<Budget>([&](QObject *ctx, Callback<Budget> cb) { return api.quotes().saveBudget(f, ctx, cb); },
                                         budget);
              }};
    // The id selects PUT. Fields the form does not set show their starting values, such as an
    // exchange rate of 1 and an amount of 0, and empty lists are sent as lists. The customer's id
    // and first name are present because they are set this time.
    c << Case{"PUT", "/api/budgets/3", Send::Json,
              R"({"name":"Boda","serviceLabel":"Boda","kind":"product","chargeExpenses":false,"serviceAmount":0,
                  "currency":"PEN","exchangeRate":1,"serviceMarginPct":25,"occurredAt":"2025-03-05","customerId":31,
                  "customerName":"Ana","customerFirstName":"Ana","customerEmail":"a@x.pe","customerPhone":null,
                  "customerDocument":null,"customerAddress":null,"eventDate":"2025-06-07","eventLocation":"Lima",
                  "paymentTermsLabel":null,"paymentInstalments":[],"items":[]})",
              200, kBudget, "budget 3",
              [](ApiService &api) {
                  BudgetForm f;
                  f.id = 3;
                  f.name = "Boda";
                  f.serviceLabel = "Boda";
                  f.kind = "product";
                  f.currency = "PEN";
                  f.serviceMarginPct = 25;
                  f.occurredAt = QDate(2025, 3, 5);
                  f.customerId = 31;
                  f.customerName = "Ana";
                  f.customerFirstName = "Ana";
                  f.customerEmail = "a@x.pe";
                  f.eventDate = QDate(2025, 6, 7);
                  f.eventLocation = "Lima";
                  return outcome<Budget>([&](QObject *ctx, Callback<Budget> cb) { return api.quotes().saveBudget(f, ctx, cb); },
                                         budget);
              }};
    c << Case{"DELETE", "/api/budgets/3", Send::Auth, "", 204, "", "ok", CALL(void, api.quotes().deleteBudget(3, ctx, cb), ok)};
    // This call sends an empty object, where the calls around it send no bytes at all. The answer
    // has a date without a time, and reading a quote must accept that form too.
    c << Case{"POST", "/api/budgets/3/duplicate", Send::Json, "{}", 201, R"({"id":4,"name":"Boda","occurredAt":"2025-03-05"})",
              "budget 4", CALL(Budget, api.quotes().duplicateBudget(3, ctx, cb), budget)};
    c << Case{"POST", "/api/budgets/3/archive", Send::Json, R"({"archived":false})", 200, kBudget, "budget 3",
              CALL(Budget, api.quotes().archiveBudget(3, false, ctx, cb), budget)};
    c << Case{"POST", "/api/budgets/3/send", Send::Json, "", 200, kBudget, "budget 3", CALL(Budget, api.quotes().sendBudget(3, ctx, cb), budget)};
    // The quote in the answer is fine, but this call takes 200 and nothing near it.
    c << Case{"POST", "/api/budgets/3/unsend", Send::Json, "", 201, kBudget, "api 201",
              CALL(Budget, api.quotes().unsendBudget(3, ctx, cb), budget)};
    // Both links are passed on as they came, without the language that the catalogue links get.
    c << Case{"POST", "/api/budgets/3/preview", Send::Json, "", 200, R"({"pdfUrl":"https://t.app/b.pdf","publicUrl":"https://t.app/b"})",
              "https://t.app/b.pdf https://t.app/b",
              CALL(BudgetLinks, api.quotes().fetchBudgetPreviewLinks(3, ctx, cb), [](const BudgetLinks &l) { return l.pdf + u' ' + l.web; })};
    // The answer is a plain quote without any counts, and the client then assumes 1 income and 0
    // pending.
    c << Case{"POST", "/api/budgets/3/post", Send::Json, "", 200, kBudget, "budget 3: 1 incomes, 0 pending, -",
              CALL(BudgetPosting, api.quotes().postBudget(3, ctx, cb), [](const BudgetPosting &p) {
                  return QStringLiteral("budget %1: %2 incomes, %3 pending, %4")
                      .arg(p.budget.id).arg(p.incomes).arg(p.pending).arg(p.receipt.value_or("-"));
              })};
    // The counts and the receipt sit beside the quote's own fields, so the same object is read
    // twice. The value passed to with() carries two further members.
    c << Case{"POST", "/api/budgets/3/post", Send::Json, "", 200,
              with(kBudget, "postedIncomes", R"(2,"pendingInstalments":3,"receiptNumber":"B001-7")"),
              "budget 3: 2 incomes, 3 pending, B001-7",
              CALL(BudgetPosting, api.quotes().postBudget(3, ctx, cb), [](const BudgetPosting &p) {
                  return QStringLiteral("budget %1: %2 incomes, %3 pending, %4")
                      .arg(p.budget.id).arg(p.incomes).arg(p.pending).arg(p.receipt.value_or("-"));
              })};
    // The answer leaves out the number of reversed entries, which then counts as 0 instead of
    // failing.
    c << Case{"POST", "/api/budgets/3/cancel", Send::Auth, "", 200, with(kBudget, "voidedReceipts", "2"), "0 reversed, 2 voided",
              CALL(BudgetCancellation, api.quotes().cancelBudget(3, ctx, cb), [](const BudgetCancellation &x) {
                  return QStringLiteral("%1 reversed, %2 voided").arg(x.reversed).arg(x.voided);
              })};
    c << Case{"POST", "/api/budgets/3/abandon", Send::Auth, "", 200, kBudget, "budget 3", CALL(Budget, api.quotes().abandonBudget(3, ctx, cb), budget)};
    c << Case{"POST", "/api/budgets/3/reactivate", Send::Auth, "", 200, kBudget, "budget 3",
              CALL(Budget, api.quotes().reactivateBudget(3, ctx, cb), budget)};
    // Texts that are empty or unset are left out, so the payment date is all that remains. The
    // quote is nested under "budget" here, unlike in the answer to posting.
    c << Case{"POST", "/api/budgets/3/instalments/1/pay", Send::Json, R"({"paidAt":"2025-05-02"})", 200,
              "{\"budget\":" + std::string(kBudget) + "}", "budget 3 -",
              CALL(InstalmentPaid, api.quotes().payInstalment(3, 1, InstalmentPayment{QDate(2025, 5, 2), "", std::nullopt, std::nullopt, ""}, ctx, cb),
                   [](const InstalmentPaid &p) { return QStringLiteral("budget %1 %2").arg(p.budget.id).arg(p.receipt.value_or("-")); })};
    // The index goes into the path as it is, and 0 is a valid one. A receipt number without the
    // quote is not enough, since the result must hold the quote.
    c << Case{"POST", "/api/budgets/3/instalments/0/pay", Send::Json,
              R"({"paidWith":"Yape","documentType":"01","affectation":"10","customerDoc":"20123","paidAt":"2025-05-02"})", 200,
              R"({"receiptNumber":"F001-1"})", "read",
              CALL(InstalmentPaid, api.quotes().payInstalment(3, 0, InstalmentPayment{QDate(2025, 5, 2), "Yape", "01", "10", "20123"}, ctx, cb),
                   [](const InstalmentPaid &p) { return p.receipt.value_or("-"); })};
    // The saved name is made from the quote's id and not taken from the server.
    c << Case{"GET", "/api/budgets/3/pdf?lang=es", Send::Auth, "", 200, "%PDF-1.5 quote", "quote-3.pdf",
              CALL(DownloadedFile, api.quotes().downloadBudgetPdf(3, ctx, cb), [](const DownloadedFile &f) { return fileNameOf(f.path); })};
    c << Case{"GET", "/api/budgets/exchange-rate?from=USD&to=PEN", Send::Auth, "", 200,
              R"({"rate":3.71,"date":"2025-03-05","source":"SBS"})", "3.71 SBS 2025-03-05",
              CALL(std::optional<QuoteExchangeRate>, api.quotes().fetchExchangeRate("USD", "PEN", ctx, cb), rate)};
    // No amount can be converted at a rate of 0, so it is treated as having no rate.
    c << Case{"GET", "/api/budgets/exchange-rate?from=USD&to=PEN", Send::Auth, "", 200, R"({"rate":0})", "none",
              CALL(std::optional<QuoteExchangeRate>, api.quotes().fetchExchangeRate("USD", "PEN", ctx, cb), rate)};
    // No rate for the pair is a normal result and not an error.
    c << Case{"GET", "/api/budgets/exchange-rate?from=USD&to=PEN", Send::Auth, "", 404, R"({"error":"no_rate"})", "none",
              CALL(std::optional<QuoteExchangeRate>, api.quotes().fetchExchangeRate("USD", "PEN", ctx, cb), rate)};
    // A rate sent as text is a reading error here, whereas the ledger's rate turns the same answer
    // into an empty value.
    c << Case{"GET", "/api/budgets/exchange-rate?from=USD&to=PEN", Send::Auth, "", 200, R"({"rate":"3.7"})", "read",
              CALL(std::optional<QuoteExchangeRate>, api.quotes().fetchExchangeRate("USD", "PEN", ctx, cb), rate)};
    c << Case{"POST", "/api/ai/budget", Send::Json, R"({"brief":"boda 100 personas"})", 200,
              R"({"name":"Boda","items":[{"label":"Mesa","kind":"item","quantity":10}]})", "Boda 1",
              CALL(BudgetDraft, api.quotes().draftBudget("boda 100 personas", ctx, cb),
                   [](const BudgetDraft &d) { return d.name + u' ' + QString::number(d.items.size()); })};
    // Blank entries are dropped, the others are kept untrimmed, as the space after "San Isidro"
    // shows, and the number 7 becomes text. The limit of 40 is the method's own and the search
    // text is trimmed.
    c << Case{"GET", "/api/budgets/locations?limit=40&q=mira", Send::Auth, "", 200,
              R"({"items":["Miraflores","  ","","San Isidro ",7]})", "Miraflores|San Isidro |7",
              CALL(QStringList, api.quotes().fetchBudgetLocations(" mira ", ctx, cb), [](const QStringList &l) { return l.join('|'); })};
    c << Case{"GET", "/api/budgets/locations?limit=40", Send::Auth, "", 200, "{}", "",
              CALL(QStringList, api.quotes().fetchBudgetLocations("  ", ctx, cb), [](const QStringList &l) { return l.join('|'); })};
    // The method fixes the kind: services here, expenses in the next row. Limit and search come
    // from the caller.
    c << Case{"GET", "/api/budget-templates?kind=service&limit=40&q=flores", Send::Auth, "", 200,
              R"({"items":[{"id":4,"label":"Flores","amount":80}]})", "1",
              CALL(QList<ServiceSuggestion>, api.quotes().fetchBudgetServices(40, " flores ", ctx, cb), count)};
    c << Case{"GET", "/api/budget-templates?kind=expense&limit=80", Send::Auth, "", 200, "{}", "0",
              CALL(QList<ServiceSuggestion>, api.quotes().fetchBudgetExpenses(80, "", ctx, cb), count)};
    // The price is sent as unitPrice, although the template in the answer calls it amount.
    c << Case{"PUT", "/api/budget-templates/4", Send::Json, R"({"label":"Flores","unitPrice":85.5})", 200, kTemplate,
              "template Flores", CALL(ServiceSuggestion, api.quotes().updateBudgetTemplate(4, "Flores", 85.5_money, ctx, cb), templ)};
    c << Case{"DELETE", "/api/budget-templates/4", Send::Auth, "", 200, "{}", "ok", CALL(void, api.quotes().deleteBudgetTemplate(4, ctx, cb), ok)};
    c << Case{"DELETE", "/api/budget-templates/4/image", Send::Auth, "", 200, kTemplate, "template Flores",
              CALL(ServiceSuggestion, api.quotes().deleteBudgetTemplateImage(4, ctx, cb), templ)};
    c << Case{"GET", "/api/payment-terms", Send::Auth, "", 200,
              R"({"items":[{"id":1,"label":"50/50","instalments":[{"percent":50},{"percent":50}]}]})", "1",
              CALL(QList<PaymentTerm>, api.quotes().fetchPaymentTerms(ctx, cb), count)};
    c << Case{"POST", "/api/payment-terms", Send::Json,
              R"({"label":"30/70","instalments":[{"percent":30,"note":"adelanto"},{"percent":70,"note":null}]})", 201,
              R"({"id":2,"label":"30/70"})", "30/70",
              [](ApiService &api) {
                  // The first share has a date that must not be sent: terms describe percentages
                  // and notes, and the expected body has no due date.
                  const QList<PaymentInstalment> shares{
                      PaymentInstalment{30, QStringLiteral("adelanto"), QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
                      PaymentInstalment{70, std::nullopt, std::nullopt}};
                  return outcome<PaymentTerm>(
                      [&](QObject *ctx, Callback<PaymentTerm> cb) { return api.quotes().savePaymentTerm(shares, "30/70", std::nullopt, ctx, cb); },
                      [](const PaymentTerm &t) { return t.label; });
              }};
    // The id turns the call into a PUT, and an empty list of shares is sent as such instead of
    // being left out.
    c << Case{"PUT", "/api/payment-terms/2", Send::Json, R"({"label":"Todo","instalments":[]})", 200,
              R"({"id":2,"label":"Todo"})", "Todo",
              CALL(PaymentTerm, api.quotes().savePaymentTerm({}, "Todo", 2, ctx, cb), [](const PaymentTerm &t) { return t.label; })};
    c << Case{"DELETE", "/api/payment-terms/2", Send::Auth, "", 204, "", "ok", CALL(void, api.quotes().deletePaymentTerm(2, ctx, cb), ok)};
    c << Case{"GET", "/api/budgets/3/messages", Send::Auth, "", 200,
              R"({"items":[{"id":1,"body":"hola","createdAt":"2025-03-05T10:00:00Z"}]})", "1",
              CALL(QList<ChatMessage>, api.quotes().fetchBudgetMessages(3, ctx, cb), count)};
    // The text has a character outside ASCII, so it must survive as UTF-8 on the way out and on
    // the way back.
    c << Case{"POST", "/api/budgets/3/messages", Send::Json, R"({"body":"¿Confirmas?"})", 201,
              R"({"id":2,"body":"¿Confirmas?","createdAt":"2025-03-05T10:00:00Z"})", "¿Confirmas?",
              CALL(ChatMessage, api.quotes().sendBudgetMessage(3, "¿Confirmas?", std::nullopt, ctx, cb),
                   [](const ChatMessage &m) { return m.body; })};
    return c;
}

// ---- Uploads

QList<Case> TstApiEndpoints::uploadCases() {
    // These rows send the file init data of this class written by initTestCase(); its name r.jpg
    // is taken from the path.
    QList<Case> c;
    // The empty text is still sent as a part of its own beside the photo.
    c << Case{"POST",
              "/api/ai/movement",
              Send::Multipart,
              "said=|photo@r.jpg=JPEGDATA",
              200,
              R"({"amount":8})",
              "8",
              CALL(MovementDraft, api.ledger().draftMovement("", g_upload, ctx, cb),
                   [](const MovementDraft &d) { return QString::number(d.amount.units()); })};
    c << Case{"POST", "/api/ai/product", Send::Multipart, "prompt=|photo@r.jpg=JPEGDATA", 200, R"({"name":"Pan"})", "Pan",
              CALL(ProductDraft, api.products().draftProduct(g_upload, "", ctx, cb), [](const ProductDraft &d) { return d.name; })};
    c << Case{"POST", "/api/products/9/image", Send::Multipart, "image@r.jpg=JPEGDATA", 200, kProduct, "product 9",
              CALL(Product, api.products().uploadProductImage(9, g_upload, ctx, cb), product)};
    // The product image accepts 200 alone. The exemption certificate below expects 201, so the
    // accepted status has to be kept per call.
    c << Case{"POST", "/api/products/9/image", Send::Multipart, "image@r.jpg=JPEGDATA", 201, kProduct, "api 201",
              CALL(Product, api.products().uploadProductImage(9, g_upload, ctx, cb), product)};
    c << Case{"POST", "/api/payment-methods/2/image", Send::Multipart, "image@r.jpg=JPEGDATA", 200,
              R"({"id":2,"kind":"qr","label":"Yape","imageUrl":"/i/2"})", "/i/2",
              CALL(PaymentMethod, api.products().uploadPaymentMethodImage(2, g_upload, ctx, cb),
                   [](const PaymentMethod &m) { return m.imageUrl.value_or(""); })};
    // The value given to with() brings a second member along, so the answer has both the flag and
    // the file name. The name is shown just when the flag is set.
    c << Case{"POST", "/api/customers/31/exemption-certificate", Send::Multipart, "file@r.jpg=JPEGDATA", 201,
              with(kCustomer, "hasExemptionFile", R"(true,"exemptionFileName":"r.jpg")"), "r.jpg",
              CALL(Customer, api.sales().uploadExemptionCertificate(31, g_upload, ctx, cb),
                   [](const Customer &k) { return k.hasExemptionFile ? k.exemptionFileName.value_or("") : QString(); })};
    c << Case{"POST", "/api/budget-templates/4/image", Send::Multipart, "image@r.jpg=JPEGDATA", 200, kTemplate,
              "template Flores", CALL(ServiceSuggestion, api.quotes().uploadBudgetTemplateImage(4, g_upload, ctx, cb), templ)};
    return c;
}

#undef CALL

// Supplies main() with an application object, which the event loop behind the waiting tests needs.
// The generated moc code is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TstApiEndpoints)
#include "tst_api_endpoints.moc"
