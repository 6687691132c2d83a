#include "api/account_api.h"
#include "api/api_service.h"
#include "api/books_api.h"
#include "api/config.h"
#include "api/debts_api.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/json.h"
#include "core/preferences.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "support/await_call.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// One client on its own private folder, which a "restart" reopens.
struct Client {
    explicit Client(const QString &folder) : folder(folder) { open(); }
    void open() {
        prefs = std::make_unique<Preferences>(folder);
        secrets = std::make_unique<SecretStore>(QStringLiteral("TarvikTests"), folder);
        secrets->setKeychainTimeout(std::chrono::milliseconds(1500));
        api = std::make_unique<ApiService>(*prefs, *secrets);
    }
    // Ends this run as the app would (writes settled) and starts a new one.
    void restart() {
        QTRY_VERIFY_WITH_TIMEOUT(!secrets->isBusy(), 5000);
        api.reset();
        prefs.reset();
        secrets.reset();
        open();
    }
    QString folder;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<ApiService> api;
};

// Runs one call and waits for its callback.
template <typename T>
Result<T> await(StartCall<T> start, int timeoutMs = 10000) {
    return answerOfCall<T>(start, timeoutMs);
}

// A GET through the pipeline that only accepts 200.
Result<void> plainGet(ApiService &api, ApiRequest req) {
    return await<void>([&](QObject *ctx, Callback<void> cb) {
        return api.send<void>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) { a.expect(200); });
    });
}

// A cached or plain GET that gives the body's text.
Result<QString> textGet(ApiService &api, ApiRequest req) {
    return await<QString>([&](QObject *ctx, Callback<QString> cb) {
        return api.send<QString>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
            a.expect(200);
            return a.text();
        });
    });
}

const char *kUserJson = R"({"id":7,"email":"ana@example.com","firstName":" Ana ","lastName":"Paz","locale":"es",
  "isSuperAdmin":false,"photoUrl":"/api/users/7/photo",
  "issuesToTrack":[{"id":11,"name":"Casa","currency":"USD","themeColor":"blue","favourite":true,"businessName":"Casa SAC","isAdmin":true},
                   {"id":12,"name":"Tienda","currency":"PEN"}]})";

std::string verifyAnswer(const char *user, const char *active) {
    std::string s = std::string(R"({"token":"tok-secret-123","user":)") + user;
    if (active)
        s += std::string(R"(,"activeIssueToTrackId":)") + active;
    return s + "}";
}

QJsonObject jsonOf(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes).object(); }

} // namespace

class TstApi : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptServer> m_server;
    std::unique_ptr<Client> m_client;

    ApiService &api() { return *m_client->api; }
    ScriptServer &server() { return *m_server; }

    // Signs in through a scripted code check.
    void signIn(const char *user = kUserJson, const char *active = "11") {
        server().on("POST", "/api/verify-otp", ScriptServer::reply(200, verifyAnswer(user, active)));
        auto r = await<void>([&](QObject *ctx, Callback<void> cb) {
            return api().verifyOtp({QStringLiteral("ana@example.com"), QStringLiteral("login")},
                                   QStringLiteral("123456"), ctx, std::move(cb));
        });
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().message()));
        QVERIFY(api().session().isSignedIn());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<ScriptServer>();
        QVERIFY(m_server->start());
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        m_client = std::make_unique<Client>(m_dir->path() + QStringLiteral("/app"));
    }
    void cleanup() {
        ApiService::setTimeScaleForTests(1.0);
        ApiService::setHeadFromForTests(ApiService::kHeadFrom);
        m_client.reset();
        m_server.reset();
        m_dir.reset();
    }

    // A refused answer becomes the ApiException its body and status call for, and errorText shows the right sentence.
    void refusedAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        const QString otpEn = QStringLiteral("We could not send your code right now. Try again in a few minutes, or write to ")
                              + config::supportEmail() + u'.';
        QTest::newRow("code only, translated") << 400 << QByteArray(R"({"error":"bad_code"})") << "es"
                                               << "bad_code" << "bad_code" << "El código no es correcto o ya venció.";
        QTest::newRow("code with message") << 400 << QByteArray(R"({"error":"bad_code","message":"Código vencido"})")
                                           << "es" << "Código vencido" << "bad_code" << "Código vencido";
        QTest::newRow("sentence in error") << 409 << QByteArray(R"({"error":"Book Is Busy"})") << "en"
                                           << "Book Is Busy" << "" << "Book Is Busy";
        QTest::newRow("code key wins") << 422 << QByteArray(R"({"code":"too_big","error":"weird_thing"})") << "en"
                                       << "weird_thing"
                                       << "too_big"
                                       << "What you sent was not accepted. Check it and try again.";
        QTest::newRow("500 empty en") << 500 << QByteArray() << "en" << "Request failed (500)." << ""
                                      << "Request failed (500).";
        QTest::newRow("500 empty es") << 500 << QByteArray() << "es" << "No se pudo completar la operación (500)."
                                      << "" << "No se pudo completar la operación (500).";
        QTest::newRow("401 empty") << 401 << QByteArray() << "es" << "Tu sesión expiró. Vuelve a iniciar sesión."
                                   << "" << "Tu sesión expiró. Vuelve a iniciar sesión.";
        QTest::newRow("message only") << 400 << QByteArray(R"({"message":"hola"})") << "en"
                                      << "Request failed (400)." << "" << "Request failed (400).";
        QTest::newRow("delete_failed detail") << 500 << QByteArray(R"({"error":"delete_failed","detail":"disk full"})")
                                              << "en" << "disk full" << "delete_failed" << "disk full";
        QTest::newRow("otp mail") << 503 << QByteArray(R"({"code":"otp_mail_unavailable","error":"x"})") << "en"
                                  << otpEn << "otp_mail_unavailable" << otpEn;
        QTest::newRow("not JSON") << 502 << QByteArray("<html>bad gateway</html>") << "en"
                                  << "Request failed (502)." << "" << "Request failed (502).";
        QTest::newRow("error not text") << 400 << QByteArray(R"({"error":5})") << "en" << "Request failed (400)."
                                        << "" << "Request failed (400).";
        QTest::newRow("known code en") << 409 << QByteArray(R"({"error":"last_issue_to_track"})") << "en"
                                       << "last_issue_to_track" << "last_issue_to_track"
                                       << "You cannot delete your only issue to track.";
    }
    void refusedAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, locale);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        server().on("GET", "/e", ScriptServer::reply(status, body.toStdString()));
        api().session().setLocaleLocal(locale);
        auto r = plainGet(api(), ApiRequest::get(QStringLiteral("/e")));
        QVERIFY(!r.ok());
        QVERIFY(r.error().isApi());
        QCOMPARE(r.error().message(), message);
        QCOMPARE(r.error().statusCode(), std::optional<int>(status));
        QCOMPARE(r.error().code().value_or(QString()), code);
        QVERIFY(!r.error().isOffline());
        QVERIFY(!api().offline());
        QCOMPARE(errorText(r.error(), locale), shown);
    }

    // Bodies decode by their declared character set; lists are wrapped, non-JSON is empty, bad bytes fail as non-Api errors.
    void decoding_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "" means a format failure
        QTest::newRow("list wrapped") << QByteArray("application/json") << QByteArray("[1,2]") << "raw:array";
        QTest::newRow("text not JSON") << QByteArray("text/plain") << QByteArray("hello") << "keys:0";
        QTest::newRow("empty body") << QByteArray("application/json") << QByteArray() << "keys:0";
        QTest::newRow("latin-1 declared") << QByteArray("application/json; charset=ISO-8859-1")
                                          << QByteArray("{\"n\":\"A\xf1o\"}") << "Año";
        QTest::newRow("JSON without charset is UTF-8")
            << QByteArray("application/json") << QString("{\"n\":\"Año\"}").toUtf8() << "Año";
        QTest::newRow("invalid UTF-8") << QByteArray("application/json; charset=utf-8")
                                       << QByteArray("{\"n\":\"\xff\xfe\"}") << "";
        QTest::newRow("non-ASCII in ASCII") << QByteArray("application/json; charset=us-ascii")
                                            << QByteArray("{\"n\":\"\xe9\"}") << "";
    }
    void decoding() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server().on("GET", "/d", ScriptServer::reply(200, body.toStdString(), contentType.toStdString()));
        auto r = await<QString>([&](QObject *ctx, Callback<QString> cb) {
            return api().send<QString>(ApiRequest::get(QStringLiteral("/d")), ctx, std::move(cb),
                                       [](const ApiAnswer &a) {
                                           const JsonReader &j = a.expect(200);
                                           if (auto raw = j.value("_raw"))
                                               return QStringLiteral("raw:%1").arg(raw->isArray() ? "array" : "other");
                                           return j.text("n", QStringLiteral("keys:%1").arg(j.self().members().size()));
                                       });
        });
        if (expected.isEmpty()) {
            QVERIFY(!r.ok());
            QCOMPARE(r.error().kind(), CallError::Kind::Format);
            QCOMPARE(errorText(r.error(), QStringLiteral("en")), QStringLiteral("Something went wrong. Please try again."));
        } else {
            QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().message()));
            QCOMPARE(*r, expected);
        }
    }

    // Every refusal the app can meet with a code and no sentence reads as a
    // sentence in each language, never as the code: the codes the app words
    // itself (the stand-in leaves "bad_code" and "last_issue_to_track" bare),
    // and any other a backend may send bare, worded by its status.
    void refusalsReadAsSentences_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        for (const char *known :
             {"time_backwards", "not_enough_left", "extra_needs_a_plate", "not_an_extra", "quantity_below_sold",
              "nothing_to_sell", "event_not_selling", "last_issue_to_track", "bad_code"})
            QTest::addRow("%s", known) << 409 << QString::fromLatin1(known);
        QTest::newRow("deleted meanwhile") << 404 << "not_found";
        QTest::newRow("gone") << 410 << "gone";
        QTest::newRow("not allowed") << 403 << "admin_only";
        QTest::newRow("changed meanwhile") << 409 << "stock_by_variant";
        QTest::newRow("refused field") << 400 << "invalid_field";
        QTest::newRow("refused whole") << 422 << "too_many_numbers";
        QTest::newRow("server") << 500 << "server_error";
        QTest::newRow("unknown status") << 418 << "teapot";
        QTest::newRow("empty") << 409 << "";
    }
    void refusalsReadAsSentences() {
        QFETCH(int, status);
        QFETCH(QString, code);
        server().on("GET", "/r",
                    ScriptServer::reply(status, QJsonDocument(QJsonObject{{"error", code}}).toJson().toStdString()));
        QStringList shown;
        for (const QString language : {QStringLiteral("es"), QStringLiteral("en")}) {
            api().session().setLocaleLocal(language);
            auto r = plainGet(api(), ApiRequest::get(QStringLiteral("/r")));
            QVERIFY(!r.ok());
            const QString text = errorText(r.error(), language);
            QVERIFY2(text != code && !isCodeShaped(text), qPrintable(text));
            QVERIFY2(text.contains(u' ') && text.front().isUpper(), qPrintable(text));
            shown << text;
        }
        QVERIFY2(shown.first() != shown.last(), qPrintable(shown.first())); // each in its own language
    }

    // The failure's own words, for the screens that show them: the server's
    // sentence as sent, a bare code worded, another error's own detail.
    void failureTextWordsBareCodes() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(failureText(
                     CallError(ApiException(QStringLiteral("Down for a moment"), 500, QStringLiteral("boom"), false))),
                 QStringLiteral("Down for a moment"));
        QCOMPARE(failureText(CallError(ApiException(QStringLiteral("bad_code"), 400, QStringLiteral("bad_code"), false))),
                 QStringLiteral("That code is wrong or has expired."));
        QCOMPARE(
            failureText(CallError(ApiException(QStringLiteral("not_found"), 404, QStringLiteral("not_found"), false))),
            QStringLiteral("This record no longer exists: someone else may have deleted it."));
        QCOMPARE(failureText(CallError(CallError::Kind::File, QStringLiteral("/tmp/gone.png"))),
                 QStringLiteral("/tmp/gone.png"));
    }

    // errorText: offline text by language, generic apology for read errors.
    void errorTextOfOtherErrors() {
        const CallError offline(offlineError(QStringLiteral("en")));
        QCOMPARE(errorText(offline, QStringLiteral("es")),
                 QStringLiteral("Sin conexión a internet. Revisa tu conexión e inténtalo de nuevo."));
        QCOMPARE(errorText(offline, QStringLiteral("en")),
                 QStringLiteral("No internet connection. Check your connection and try again."));
        const CallError read(CallError::Kind::Read, QStringLiteral("id: expected an integer"));
        QCOMPARE(errorText(read, QStringLiteral("es")), QStringLiteral("Algo salió mal. Inténtalo de nuevo."));
        QCOMPARE(offlineError(QStringLiteral("fr")).message,
                 QStringLiteral("Sin conexión a internet. Revisa tu conexión e inténtalo de nuevo."));
    }

    // Each kind of call sends exactly its headers: token and book only when signed in, none for the public calls.
    void headersPerCallKind() {
        server().on("GET", "/h", ScriptServer::reply(200, "{}"));
        server().on("POST", "/p", ScriptServer::reply(200, "{}"));
        server().on("POST", "/api/account/delete-code", ScriptServer::reply(200, R"({"email":"ana@example.com"})"));
        server().on("GET", "/api/email/available", ScriptServer::reply(200, R"({"available":true})"));
        server().on("GET", "/api/version", ScriptServer::reply(200, R"({"latest":"1.0.0"})"));
        server().on("POST", "/api/profile/photo", ScriptServer::reply(200, kUserJson));

        // Signed out with a lingering book id: nothing.
        api().session().setActiveIssueToTrack(5);
        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/h"))).ok());
        QVERIFY(!server().last().hasHeader("Authorization"));
        QVERIFY(!server().last().hasHeader("X-Issue-To-Track-Id"));

        signIn();
        const auto verify = server().last();
        QCOMPARE(verify.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(!verify.hasHeader("Authorization"));
        QCOMPARE(jsonOf(verify.body), (QJsonObject{{"email", "ana@example.com"}, {"code", "123456"}, {"purpose", "login"}}));

        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/h"))).ok());
        auto get = server().last();
        QCOMPARE(get.header("Authorization"), QByteArray("Bearer tok-secret-123"));
        QCOMPARE(get.header("X-Issue-To-Track-Id"), QByteArray("11"));
        QVERIFY(!get.hasHeader("Content-Type"));
        QVERIFY(!get.hasHeader("Cookie"));

        QVERIFY(plainGet(api(), ApiRequest::post(QStringLiteral("/p"), {{"a", 1}})).ok());
        QCOMPARE(server().last().header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(server().last().header("Authorization"), QByteArray("Bearer tok-secret-123"));

        auto mail = await<QString>(
            [&](QObject *c, Callback<QString> cb) { return api().account().requestAccountDeleteCode(c, cb); });
        QCOMPARE(mail.value(), QStringLiteral("ana@example.com"));
        QCOMPARE(server().last().header("Content-Type"), QByteArray("application/json"));

        auto avail = await<bool>([&](QObject *c, Callback<bool> cb) {
            return api().account().isEmailAvailable(QStringLiteral("x@y.z"), 7, c, cb);
        });
        QCOMPARE(avail.value(), true);
        QVERIFY(!server().last().hasHeader("Authorization"));
        QVERIFY(!server().last().hasHeader("X-Issue-To-Track-Id"));
        QCOMPARE(server().last().param("exceptUserId"), QStringLiteral("7"));

        auto version = await<std::optional<VersionManifest>>(
            [&](QObject *c, Callback<std::optional<VersionManifest>> cb) { return api().checkVersion(c, cb); });
        QVERIFY(version.value().has_value());
        QVERIFY(!server().last().hasHeader("Authorization"));

        QTemporaryDir files;
        QFile photo(files.filePath(QStringLiteral("face.png")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("\x89PNG-bytes");
        photo.close();
        auto up = await<void>(
            [&](QObject *c, Callback<void> cb) { return api().account().uploadAvatar(photo.fileName(), c, cb); });
        QVERIFY(up.ok());
        const auto upload = server().last();
        QVERIFY(upload.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(upload.header("Authorization"), QByteArray("Bearer tok-secret-123"));
        QCOMPARE(upload.parts.size(), size_t(1));
        const auto &part = upload.parts.begin()->second;
        QCOMPARE(upload.parts.begin()->first, std::string("photo"));
        QCOMPARE(part.fileName, QByteArray("face.png"));
        QCOMPARE(part.contentType, QByteArray("application/octet-stream"));
        QCOMPARE(part.content, QByteArray("\x89PNG-bytes"));

        // Signed in without an active book: the token alone.
        signIn(R"({"id":8,"email":"b@example.com","issuesToTrack":[]})", nullptr);
        QVERIFY(!api().session().activeIssueToTrackId());
        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/h"))).ok());
        QVERIFY(server().last().hasHeader("Authorization"));
        QVERIFY(!server().last().hasHeader("X-Issue-To-Track-Id"));
    }

    // A missing upload file fails the call without a request and without touching the offline flag.
    void missingUploadFile() {
        auto r = await<void>([&](QObject *c, Callback<void> cb) {
            return api().account().uploadAvatar(m_dir->filePath(QStringLiteral("nope.png")), c, cb);
        });
        QVERIFY(!r.ok());
        QCOMPARE(r.error().kind(), CallError::Kind::File);
        QCOMPARE(server().count(), 0);
        QVERIFY(!api().offline());
    }

    // Query values are form-encoded ("+" as %2B, space as "+") and a given key replaces the path's own.
    void queryEncoding() {
        server().on("GET", "/q", ScriptServer::reply(200, "{}"));
        const QString tricky = QStringLiteral("a+b c&d=é/?#");
        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/q"), {{"s", tricky}, {"k", "1"}})).ok());
        QCOMPARE(server().last().param("s"), tricky);
        QCOMPARE(server().last().param("k"), QStringLiteral("1"));
        QCOMPARE(api().uri(QStringLiteral("/q"), {{"s", tricky}}).toString(QUrl::FullyEncoded),
                 config::backendBaseUrl() + QStringLiteral("/q?s=a%2Bb+c%26d%3D%C3%A9%2F%3F%23"));

        const QString base = config::backendBaseUrl();
        QCOMPARE(api().uri(QStringLiteral("/p?a=1&b=2"), {{"b", "3"}, {"c", "x y"}}).toString(QUrl::FullyEncoded),
                 base + QStringLiteral("/p?a=1&b=3&c=x+y"));
        QCOMPARE(api().uri(QStringLiteral("/p?a=1"), {}).toString(QUrl::FullyEncoded), base + QStringLiteral("/p?a=1"));
        QCOMPARE(api().imageUrlAt(QStringLiteral("/img"), 300).toString(), base + QStringLiteral("/img?w=300"));
        QCOMPARE(api().imageUrlAt(QStringLiteral("/img?v=2"), 300).toString(), base + QStringLiteral("/img?v=2&w=300"));
        QCOMPARE(api().imageUrlAt(QStringLiteral("/img")), api().absoluteUrl(QStringLiteral("/img")));
    }

    // A call past its deadline is the offline error and turns the flag on; the next answer turns it off; the late answer is dropped.
    void timeouts() {
        ApiService::setTimeScaleForTests(0.02); // 20 s -> 400 ms, 90 s -> 1.8 s, 6 s -> 120 ms
        // Held until the calls have given up on them, however slow the machine.
        const auto late = server().hold();
        server().on("GET", "/slow", ScriptServer::held(late, ScriptServer::reply(200, "{}")));
        server().on("GET", "/fast", ScriptServer::reply(200, "{}"));
        server().on("GET", "/api/version", ScriptServer::held(late, ScriptServer::reply(200, R"({"latest":"2.0.0"})")));
        QSignalSpy flag(&api(), &ApiService::offlineChanged);

        int calls = 0;
        std::optional<Result<void>> out;
        QObject ctx;
        CallHandle h = api().send<void>(ApiRequest::get(QStringLiteral("/slow")), &ctx,
                                        [&](Result<void> r) { ++calls; out = std::move(r); },
                                        [](const ApiAnswer &a) { a.expect(200); });
        QTRY_VERIFY_WITH_TIMEOUT(out.has_value(), 3000);
        QVERIFY(out->error().isOffline());
        QVERIFY(api().offline());
        QCOMPARE(flag.size(), 1);

        // The version check neither clears the flag nor waits past its 6 s class.
        auto version = await<std::optional<VersionManifest>>(
            [&](QObject *c, Callback<std::optional<VersionManifest>> cb) { return api().checkVersion(c, cb); });
        QVERIFY(version.ok());
        QVERIFY(!version->has_value());
        QVERIFY(api().offline());

        // The late answers, once sent, change nothing.
        late->release();
        QTRY_COMPARE(late->waiting(), 0);
        QTest::qWait(100);
        QCOMPARE(calls, 1);
        QVERIFY(api().offline());

        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/fast"))).ok());
        QVERIFY(!api().offline());
        QCOMPARE(flag.size(), 2);

        // The assistant class waits longer: its answer, let go once a call of
        // the usual class sent beside it has given up, still lands.
        ApiService::setTimeScaleForTests(0.1); // 20 s -> 2 s, 90 s -> 9 s
        const auto answer = server().hold();
        server().on("GET", "/slow", ScriptServer::held(answer, ScriptServer::reply(200, "{}")));
        std::optional<Result<void>> usual, assistant;
        const auto start = [&](std::chrono::milliseconds timeout, std::optional<Result<void>> &out) {
            return api().send<void>(
                ApiRequest::get(QStringLiteral("/slow")).withTimeout(timeout), &ctx,
                [&out](Result<void> r) { out = std::move(r); }, [](const ApiAnswer &a) { a.expect(200); });
        };
        CallHandle longer = start(kAssistantTimeout, assistant);
        CallHandle shorter = start(kNormalTimeout, usual);
        QTRY_VERIFY_WITH_TIMEOUT(usual.has_value(), 10000);
        QVERIFY(usual->error().isOffline());
        QVERIFY(!assistant);
        answer->release();
        QTRY_VERIFY_WITH_TIMEOUT(assistant.has_value(), 10000);
        QVERIFY(assistant->ok());
    }

    // No server at all: the offline error in the session language, flag on.
    void connectionRefused() {
        ScriptServer gone;
        QVERIFY(gone.start());
        const QString address = gone.baseUrl();
        gone.stop();
        config::setBackendBaseUrlForTests(address);
        api().session().setLocaleLocal(QStringLiteral("en"));
        auto r = plainGet(api(), ApiRequest::get(QStringLiteral("/x")));
        QVERIFY(!r.ok());
        QVERIFY(r.error().isOffline());
        QCOMPARE(r.error().statusCode(), std::optional<int>());
        QCOMPARE(r.error().message(), QStringLiteral("No internet connection. Check your connection and try again."));
        QVERIFY(api().offline());
    }

    // A redirect to another origin is not followed, so the token never leaves the backend; same-origin ones are.
    void redirectsKeepTheToken() {
        ScriptServer other;
        other.on("GET", "/steal", ScriptServer::reply(200, "{}"));
        QVERIFY(other.start());
        const std::string target = (other.baseUrl() + QStringLiteral("/steal")).toStdString();
        server().on("GET", "/away", [target](const httplib::Request &, httplib::Response &res) {
            res.set_redirect(target, 302);
        });
        server().on("GET", "/here", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/final", 302);
        });
        server().on("GET", "/final", ScriptServer::reply(200, R"({"n":"final"})"));
        signIn();

        auto away = plainGet(api(), ApiRequest::get(QStringLiteral("/away")));
        QVERIFY(!away.ok());
        for (const auto &seen : other.seen())
            QVERIFY(!seen.hasHeader("Authorization"));

        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/here"))).ok());
        QCOMPARE(server().last().path, QByteArray("/final"));
    }

    // Cookies set by a server are neither stored nor sent back.
    void cookiesNotStored() {
        server().on("GET", "/c1", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Set-Cookie", "sid=abc; Path=/");
            res.set_content("{}", "application/json");
        });
        server().on("GET", "/c2", ScriptServer::reply(200, "{}"));
        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/c1"))).ok());
        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/c2"))).ok());
        QVERIFY(!server().last().hasHeader("Cookie"));
    }

    // The backend address rule: https anywhere, http only to this computer, an origin and nothing more.
    void backendAddressRule_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("origin");
        using P = config::AddressProblem;
        QTest::newRow("https remote") << "https://api.tarvik.app" << int(P::None) << "https://api.tarvik.app";
        QTest::newRow("https with port and slash") << "https://api.tarvik.app:8443/" << int(P::None) << "https://api.tarvik.app:8443";
        QTest::newRow("upper case, spaces, slashes") << "  HTTPS://API.Tarvik.App//  " << int(P::None) << "https://api.tarvik.app";
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8787" << int(P::None) << "http://127.0.0.1:8787";
        QTest::newRow("http 127.x") << "http://127.3.2.1:9000/" << int(P::None) << "http://127.3.2.1:9000";
        QTest::newRow("http localhost") << "http://localhost:8787" << int(P::None) << "http://localhost:8787";
        QTest::newRow("http LOCALHOST") << "http://LOCALHOST" << int(P::None) << "http://localhost";
        QTest::newRow("http ::1") << "http://[::1]:8787" << int(P::None) << "http://[::1]:8787";
        QTest::newRow("http remote") << "http://api.tarvik.app" << int(P::PlainHttp) << "";
        QTest::newRow("http private LAN") << "http://192.168.1.20:8787" << int(P::PlainHttp) << "";
        QTest::newRow("http any address") << "http://0.0.0.0:8787" << int(P::PlainHttp) << "";
        QTest::newRow("http look-alike host") << "http://127.0.0.1.example.com" << int(P::PlainHttp) << "";
        QTest::newRow("http localhost subdomain") << "http://localhost.example.com" << int(P::PlainHttp) << "";
        QTest::newRow("path") << "https://api.tarvik.app/v1" << int(P::NotAnOrigin) << "";
        QTest::newRow("query") << "https://api.tarvik.app/?x=1" << int(P::NotAnOrigin) << "";
        QTest::newRow("fragment") << "https://api.tarvik.app#top" << int(P::NotAnOrigin) << "";
        QTest::newRow("credentials") << "https://ana:secret@api.tarvik.app" << int(P::HasCredentials) << "";
        QTest::newRow("empty") << "" << int(P::NotAnAddress) << "";
        QTest::newRow("garbage") << "not an address" << int(P::NotAnAddress) << "";
        QTest::newRow("host and port only") << "localhost:8787" << int(P::NotAnAddress) << "";
        QTest::newRow("no host") << "https://" << int(P::NotAnAddress) << "";
        QTest::newRow("ftp") << "ftp://127.0.0.1" << int(P::NotAnAddress) << "";
        QTest::newRow("file") << "file:///etc/passwd" << int(P::NotAnAddress) << "";
        QTest::newRow("port out of range") << "https://api.tarvik.app:99999" << int(P::NotAnAddress) << "";
        QTest::newRow("port zero") << "http://127.0.0.1:0" << int(P::NotAnAddress) << "";
    }
    void backendAddressRule() {
        QFETCH(QString, given);
        QFETCH(int, problem);
        QFETCH(QString, origin);
        const config::AddressCheck c = config::checkBackendAddress(given);
        QCOMPARE(int(c.problem), problem);
        QCOMPARE(c.origin, origin);
    }

    // The option wins over the variable, the variable over the build default, and the option leaves the arguments.
    void backendAddressSources() {
        const std::optional<QString> env(QStringLiteral("https://env.example.com"));
        auto c = config::chooseBackend({"tarvik", "--backend=https://opt.example.com/", "a.png"}, env);
        QCOMPARE(c.check.origin, QStringLiteral("https://opt.example.com"));
        QCOMPARE(c.source, QStringLiteral("--backend"));
        QCOMPARE(c.rest, (QStringList{"tarvik", "a.png"}));
        c = config::chooseBackend({"tarvik", "--backend", "http://localhost:9", "--text=hola"}, env);
        QCOMPARE(c.check.origin, QStringLiteral("http://localhost:9"));
        QCOMPARE(c.rest, (QStringList{"tarvik", "--text=hola"}));
        c = config::chooseBackend({"tarvik", "a.png"}, env);
        QCOMPARE(c.check.origin, QStringLiteral("https://env.example.com"));
        QCOMPARE(c.source, QStringLiteral("TARVIK_BACKEND"));
        c = config::chooseBackend({"tarvik"}, QStringLiteral(" "));
        QCOMPARE(c.source, QStringLiteral("build default"));
        QCOMPARE(c.given, config::builtBackendAddress());
        // After "--" everything is a shared item, even a look-alike option.
        c = config::chooseBackend({"tarvik", "--", "--backend=http://evil.example.com"}, std::nullopt);
        QCOMPARE(c.source, QStringLiteral("build default"));
        QCOMPARE(c.rest, (QStringList{"tarvik", "--", "--backend=http://evil.example.com"}));
        // A refused option is not rescued by a good variable.
        c = config::chooseBackend({"tarvik", "--backend=http://api.example.com"}, env);
        QCOMPARE(c.check.problem, config::AddressProblem::PlainHttp);
    }

    // Started the way scripts/run starts it, on another port, the client reaches that server.
    void backendOnAnotherPort() {
        ServerFixture fx;
        QVERIFY(fx.isRunning());
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(fx.port());
        for (const auto &choice : {config::chooseBackend({"tarvik", "--backend=" + address}, std::nullopt),
                                   config::chooseBackend({"tarvik"}, address + u'/')}) {
            QVERIFY(choice.check.ok());
            config::setBackendBaseUrl(choice.check.origin);
            auto manifest = await<std::optional<VersionManifest>>(
                [&](QObject *x, Callback<std::optional<VersionManifest>> cb) { return api().checkVersion(x, cb); });
            QVERIFY(manifest.ok() && manifest->has_value());
            auto available = await<bool>([&](QObject *x, Callback<bool> cb) {
                return api().account().isEmailAvailable(QStringLiteral("nobody@example.com"), std::nullopt, x, cb);
            });
            QCOMPARE(available.value(), true);
        }
    }

    // Good answers of cached reads are kept per user and book and answer while offline; other reads fail offline.
    void answerCache() {
        server().on("GET", "/api/list", ScriptServer::reply(200, R"({"items":[1]})"));
        server().on("GET", "/api/missing", ScriptServer::reply(404, R"({"error":"not_found"})"));
        signIn();

        QCOMPARE(textGet(api(), ApiRequest::cachedGet(QStringLiteral("/api/list"), {{"x", "a b"}})).value(),
                 QStringLiteral(R"({"items":[1]})"));
        QCOMPARE(m_client->prefs->string(QStringLiteral("offline_cache:127.0.0.1:7:11:/api/list?x=a+b")),
                 std::optional<QString>(QStringLiteral(R"({"items":[1]})")));
        QCOMPARE(api().cacheKey(api().uri(QStringLiteral("/api/me"))), QStringLiteral("offline_cache:127.0.0.1:7:11:/api/me?"));

        auto missing = plainGet(api(), ApiRequest::cachedGet(QStringLiteral("/api/missing")));
        QCOMPARE(missing.error().statusCode(), std::optional<int>(404));
        QVERIFY(!m_client->prefs->contains(QStringLiteral("offline_cache:127.0.0.1:7:11:/api/missing?")));

        m_server->stop();
        auto copy = textGet(api(), ApiRequest::cachedGet(QStringLiteral("/api/list"), {{"x", "a b"}}));
        QCOMPARE(copy.value(), QStringLiteral(R"({"items":[1]})"));
        QVERIFY(api().offline());
        // Another query, another book, or an uncached read: no copy.
        QVERIFY(textGet(api(), ApiRequest::cachedGet(QStringLiteral("/api/list"), {{"x", "b"}})).error().isOffline());
        QVERIFY(textGet(api(), ApiRequest::get(QStringLiteral("/api/list"), {{"x", "a b"}})).error().isOffline());
        api().session().setActiveIssueToTrack(12);
        QVERIFY(textGet(api(), ApiRequest::cachedGet(QStringLiteral("/api/list"), {{"x", "a b"}})).error().isOffline());
    }

    // A long answer arrives whole and ready to be parsed where it lies: by its announced length, in chunks
    // without one, and while the app is too busy to read it as it comes. Past 4 MB, as here, its room is
    // taken in large pages.
    void longAnswers_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("busyMs");
        QTest::newRow("announced length") << false << 0;
        QTest::newRow("chunked") << true << 0;
        QTest::newRow("announced length, busy reader") << false << 300;
        QTest::newRow("chunked, busy reader") << true << 300;
    }
    void longAnswers() {
        QFETCH(bool, chunked);
        QFETCH(int, busyMs);
        QJsonArray items;
        for (int i = 0; i < 120000; ++i)
            items.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("name"), QStringLiteral("Entrada %1 · café").arg(i)}});
        const auto text = std::make_shared<std::string>(
            QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact).toStdString());
        QVERIFY(text->size() > 4'500'000);
        server().on("GET", "/long", [text, chunked](const httplib::Request &, httplib::Response &res) {
            if (!chunked) {
                res.set_content(*text, "application/json; charset=utf-8");
                return;
            }
            res.set_chunked_content_provider("application/json; charset=utf-8", [text](size_t offset, httplib::DataSink &sink) {
                if (offset < text->size())
                    sink.write(text->data() + offset, std::min<size_t>(70'001, text->size() - offset));
                else
                    sink.done();
                return true;
            });
        });
        if (busyMs > 0)
            QTimer::singleShot(20, [busyMs] { std::this_thread::sleep_for(std::chrono::milliseconds(busyMs)); });
        struct Read {
            QByteArray bytes;
            qsizetype spare = 0;
            qsizetype names = 0;
        };
        auto r = await<Read>([&](QObject *ctx, Callback<Read> cb) {
            return api().send<Read>(ApiRequest::get(QStringLiteral("/long")), ctx, std::move(cb), [](const ApiAnswer &a) {
                const auto list = a.expect(200).arrayOpt("items");
                return Read{a.bytes(), a.bytes().capacity() - a.bytes().size(), list ? list->size() : -1};
            });
        });
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().message()));
        QVERIFY(r->bytes == QByteArray::fromStdString(*text));
        QVERIFY(r->spare > JsonDocument::kSpareCapacity);
        QCOMPARE(r->names, 120000);
    }

    // A long list's first records come while the rest is still on its way,
    // and the whole answer still decides: all of it, or the error of a broken
    // rest. A short list shows none first, and an abandoned call nothing more.
    void longListHead_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("brokenRest");
        QTest::addColumn<bool>("abandon");
        QTest::newRow("the whole after its head") << 4000 << false << false;
        QTest::newRow("a broken rest fails after its head") << 4000 << true << false;
        QTest::newRow("abandoned after its head") << 4000 << false << true;
        QTest::newRow("a short list shows none first") << 20 << false << false;
    }
    void longListHead() {
        QFETCH(int, count);
        QFETCH(bool, brokenRest);
        QFETCH(bool, abandon);
        QByteArray text = R"({"items":[)";
        for (int i = count; i > 0; --i)
            text += (i < count ? "," : "") +
                    QStringLiteral(R"({"id":%1,"partyName":"Cliente %1","amount":%2,"description":"%3"})")
                        .arg(i)
                        .arg(10 + i % 90)
                        .arg(QString(200, u'x'))
                        .toUtf8();
        text += R"(],"totals":{"owedByUs":0,"owedToUs":1}})";
        if (brokenRest)
            text.replace(text.lastIndexOf("\"amount\":"), 9, "\"amount\";");
        // The first third is sent at once, the rest when the test lets it go.
        const auto rest = server().hold();
        server().on("GET", "/api/debts", ScriptServer::heldReply(text.toStdString(), size_t(text.size() / 3), rest));
        // A short list gives no head to release the rest on.
        QTimer::singleShot(1500, this, [rest] { rest->release(); });
        ApiService::setHeadFromForTests(64 * 1024);
        QList<qint64> head;
        bool headWhileHeld = false, headAfterWhole = false;
        std::optional<Result<DebtPage>> whole;
        CallHandle call;
        call = api().debts().fetchDebts(
            this,
            [&](const QList<Debt> &first) {
                headWhileHeld = !rest->released();
                headAfterWhole = whole.has_value();
                for (const Debt &d : first)
                    head << d.id;
                if (abandon)
                    call.abandon();
                rest->release();
            },
            [&](Result<DebtPage> r) { whole = std::move(r); });
        if (abandon) {
            QTRY_COMPARE(head.size(), kListHead);
            QTest::qWait(300);
            QVERIFY(!whole);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(whole.has_value(), 10000);
        QVERIFY(!headAfterWhole);
        if (count < kListHead) {
            QVERIFY(head.isEmpty());
        } else {
            QVERIFY(headWhileHeld);
            QCOMPARE(head.size(), kListHead);
            QCOMPARE(head.first(), qint64(count));
            QCOMPARE(head.last(), qint64(count) - kListHead + 1);
        }
        QCOMPARE(whole->ok(), !brokenRest);
        if (whole->ok()) {
            QCOMPARE(whole->value().items.size(), count);
            QCOMPARE(whole->value().owedToUs, Cents(100));
        }
    }

    // A body of exactly 524,288 characters is kept; one more is served but not kept.
    void answerCacheLimit() {
        const std::string fits = "\"" + std::string(524'286, 'a') + "\"";
        const std::string tooBig = "\"" + std::string(524'287, 'a') + "\"";
        server().on("GET", "/fits", ScriptServer::reply(200, fits));
        server().on("GET", "/big", ScriptServer::reply(200, tooBig));
        QCOMPARE(textGet(api(), ApiRequest::cachedGet(QStringLiteral("/fits"))).value().size(), 524'288);
        QCOMPARE(textGet(api(), ApiRequest::cachedGet(QStringLiteral("/big"))).value().size(), 524'289);
        QVERIFY(m_client->prefs->contains(QStringLiteral("offline_cache:127.0.0.1:0:0:/fits?")));
        QVERIFY(!m_client->prefs->contains(QStringLiteral("offline_cache:127.0.0.1:0:0:/big?")));
    }

    // An answer is kept under the book it was asked for, even when the user switches books while it travels.
    void answerCacheKeyTakenAtSend() {
        const auto answer = server().hold();
        server().on("GET", "/api/slowlist", ScriptServer::held(answer, ScriptServer::reply(200, "{}")));
        signIn();
        std::optional<Result<void>> out;
        QObject ctx;
        CallHandle h = api().send<void>(ApiRequest::cachedGet(QStringLiteral("/api/slowlist")), &ctx,
                                        [&](Result<void> r) { out = std::move(r); },
                                        [](const ApiAnswer &a) { a.expect(200); });
        QTRY_COMPARE(answer->waiting(), 1);
        api().session().setActiveIssueToTrack(12);
        answer->release();
        QTRY_VERIFY(out.has_value());
        QVERIFY(m_client->prefs->contains(QStringLiteral("offline_cache:127.0.0.1:7:11:/api/slowlist?")));
        QVERIFY(!m_client->prefs->contains(QStringLiteral("offline_cache:127.0.0.1:7:12:/api/slowlist?")));
    }

    // A signed-in session survives a restart; the token comes back from the secret store, never from the preferences.
    void sessionSurvivesRestart() {
        signIn();
        QCOMPARE(api().session().displayName(), std::optional<QString>(QStringLiteral("Ana Paz")));
        QCOMPARE(api().session().currencyCode(), QStringLiteral("USD"));
        const auto books = api().session().issuesToTrack();
        server().on("GET", "/api/me", ScriptServer::reply(500, "{}"));

        m_client->restart();
        QVERIFY(!api().session().isSignedIn());
        QSignalSpy brand(&api().session(), &Session::brandChanged);
        bool done = false;
        QObject ctx;
        api().loadSession(&ctx, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(api().session().isSignedIn());
        QCOMPARE(api().session().email(), std::optional<QString>(QStringLiteral("ana@example.com")));
        QCOMPARE(api().session().userId(), std::optional<qint64>(7));
        QCOMPARE(api().session().photoUrl(), std::optional<QString>(QStringLiteral("/api/users/7/photo")));
        QCOMPARE(api().session().issuesToTrack(), books);
        QCOMPARE(api().session().activeIssueToTrackId(), std::optional<qint64>(11));
        QVERIFY(!brand.isEmpty());
        QCOMPARE(brand.first().first().toString(), QStringLiteral("blue"));

        // The background refresh carries the restored token; its failure changes nothing.
        QTRY_VERIFY(server().count() > 0 && server().last().path == "/api/me");
        QCOMPARE(server().last().header("Authorization"), QByteArray("Bearer tok-secret-123"));
        QTest::qWait(100);
        QVERIFY(api().session().isSignedIn());

        QVERIFY(!m_client->prefs->contains(QStringLiteral("auth_token")));
        m_client->prefs->flush();
        for (const QString &name : QDir(m_client->folder).entryList({QStringLiteral("preferences.sqlite*")})) {
            QFile f(QDir(m_client->folder).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("tok-secret-123"), qPrintable(name));
        }
    }

    // Sign-out wipes the store (session, cache, outbox, lock) and the token, and keeps the language across a restart.
    void logoutKeepsLanguage() {
        signIn();
        api().session().setLocaleLocal(QStringLiteral("en"));
        m_client->prefs->setString(QStringLiteral("offline_cache:h:7:11:/x?"), QStringLiteral("{}"));
        m_client->prefs->setString(QStringLiteral("outbox_transactions"), QStringLiteral("[]"));
        m_client->prefs->setFlag(QStringLiteral("app_lock_enabled"), true);
        api().session().logout();
        QVERIFY(!api().session().isSignedIn());
        QVERIFY(api().session().issuesToTrack().isEmpty());
        QCOMPARE(m_client->prefs->keys(), QStringList{QStringLiteral("auth_locale")});

        m_client->restart();
        bool done = false;
        api().loadSession(nullptr, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(!api().session().isSignedIn());
        QCOMPARE(api().session().locale(), QStringLiteral("en"));
        QCOMPARE(m_client->prefs->keys(), QStringList{QStringLiteral("auth_locale")});
    }

    // A late /api/me of a signed-out user never reaches the next user's session, its headers or its cache.
    void lateAnswerNeverCrossesSessions() {
        const std::string ana = kUserJson;
        const std::string ben = R"({"id":8,"email":"ben@example.com","firstName":"Ben","locale":"en",
          "issuesToTrack":[{"id":21,"name":"Bodega","currency":"PEN","themeColor":"red"}]})";
        server().on("POST", "/api/verify-otp", [ana, ben](const httplib::Request &req, httplib::Response &res) {
            const bool isBen = req.body.find("ben@example.com") != std::string::npos;
            res.set_content(isBen ? R"({"token":"tok-ben","user":)" + ben + "}"
                                  : R"({"token":"tok-ana","user":)" + ana + R"(,"activeIssueToTrackId":11})",
                            "application/json");
        });
        // Ana's answer is held until the test lets it go; Ben's comes at once.
        const auto anasAnswer = server().hold();
        server().on("GET", "/api/me", [ana, ben, anasAnswer](const httplib::Request &req, httplib::Response &res) {
            if (req.get_header_value("Authorization") == "Bearer tok-ana")
                anasAnswer->wait();
            res.set_content(req.get_header_value("Authorization") == "Bearer tok-ana" ? ana : ben, "application/json");
        });
        auto verifyAs = [&](const QString &email) {
            return await<void>([&](QObject *ctx, Callback<void> cb) {
                return api().verifyOtp({email, QStringLiteral("login")}, QStringLiteral("123456"), ctx, std::move(cb));
            });
        };

        QVERIFY(verifyAs(QStringLiteral("ana@example.com")).ok());
        std::optional<Result<void>> late;
        QObject ctx;
        CallHandle h = api().refreshUser(&ctx, [&](Result<void> r) { late = std::move(r); });
        QTRY_VERIFY(server().count() > 1 && server().last().path == "/api/me");
        api().session().logout();
        QVERIFY(verifyAs(QStringLiteral("ben@example.com")).ok());
        QVERIFY(await<void>([&](QObject *c, Callback<void> cb) { return api().refreshUser(c, cb); }).ok());
        anasAnswer->release();
        QTRY_VERIFY_WITH_TIMEOUT(late.has_value(), 15000);
        QVERIFY2(!late->ok(), "the late answer belongs to a session that ended");

        QCOMPARE(api().session().email(), std::optional<QString>(QStringLiteral("ben@example.com")));
        QCOMPARE(api().session().userId(), std::optional<qint64>(8));
        QCOMPARE(api().session().issuesToTrack().size(), 1);
        QCOMPARE(api().session().activeIssueToTrackId(), std::optional<qint64>(21));
        QCOMPARE(api().session().locale(), QStringLiteral("en"));
        m_client->prefs->flush();
        QCOMPARE(m_client->prefs->string(QStringLiteral("auth_email")), std::optional<QString>(QStringLiteral("ben@example.com")));
        QCOMPARE(m_client->prefs->integer(QStringLiteral("auth_active_issue_to_track")), std::optional<qint64>(21));
        QVERIFY(!m_client->prefs->string(QStringLiteral("auth_issues_to_track"))->contains(QStringLiteral("Casa")));
        QVERIFY(m_client->prefs->contains(QStringLiteral("offline_cache:127.0.0.1:8:21:/api/me?")));
        for (const QString &key : m_client->prefs->keys())
            QVERIFY2(!key.startsWith(QStringLiteral("offline_cache:")) || key.contains(QStringLiteral(":8:21:")), qPrintable(key));

        // The next request carries Ben's token with Ben's book.
        server().on("GET", "/api/list", ScriptServer::reply(200, "{}"));
        QVERIFY(plainGet(api(), ApiRequest::get(QStringLiteral("/api/list"))).ok());
        QCOMPARE(server().last().header("Authorization"), QByteArray("Bearer tok-ben"));
        QCOMPARE(server().last().header("X-Issue-To-Track-Id"), QByteArray("21"));
    }

    // A refused or incomplete code check leaves the previous session untouched.
    void verifyOtpFailuresKeepSession() {
        server().on("POST", "/api/verify-otp", [](const httplib::Request &req, httplib::Response &res) {
            if (req.body.find("000000") != std::string::npos)
                res.status = 400, res.set_content(R"({"error":"bad_code"})", "application/json");
            else
                res.set_content(R"({"user":{"id":1}})", "application/json");
        });
        for (const char *code : {"000000", "111111"}) {
            auto r = await<void>([&](QObject *c, Callback<void> cb) {
                return api().verifyOtp({QStringLiteral("a@b.c"), QStringLiteral("login")}, QString::fromLatin1(code), c, cb);
            });
            QVERIFY(!r.ok());
            QVERIFY(!api().session().isSignedIn());
            QVERIFY(!api().session().email());
        }
        QVERIFY(m_client->prefs->keys().isEmpty());
    }

    // A closed context gets no callback, yet the call's session effect still happens.
    void callbackDroppedWithContext() {
        const auto answer = server().hold();
        server().on("POST", "/api/verify-otp",
                    ScriptServer::held(answer, ScriptServer::reply(200, verifyAnswer(kUserJson, "11"))));
        bool ran = false;
        auto *ctx = new QObject;
        CallHandle h = api().verifyOtp({QStringLiteral("a@b.c"), QStringLiteral("login")}, QStringLiteral("1"), ctx,
                                       [&](Result<void>) { ran = true; });
        QVERIFY(h.isRunning());
        delete ctx;
        answer->release();
        QTRY_VERIFY(api().session().isSignedIn());
        QTest::qWait(50);
        QVERIFY(!ran);
    }

    // Assigning a newer call to a handle drops the older call's answer.
    void newerLoadReplacesOlder() {
        const auto older = server().hold();
        server().on("GET", "/slow", ScriptServer::held(older, ScriptServer::reply(200, R"({"n":"old"})")));
        server().on("GET", "/fast", ScriptServer::reply(200, R"({"n":"new"})"));
        QStringList got;
        auto load = [&](const QString &path) {
            return api().send<QString>(ApiRequest::get(path), this, [&](Result<QString> r) { got << r.value(); },
                                       [](const ApiAnswer &a) { return a.expect(200).text("n"); });
        };
        CallHandle slot = load(QStringLiteral("/slow"));
        slot = load(QStringLiteral("/fast"));
        QTRY_VERIFY(!slot.isRunning());
        // The older answer comes after the newer.
        older->release();
        QTRY_COMPARE(older->waiting(), 0);
        QTest::qWait(100);
        QCOMPARE(got, QStringList{QStringLiteral("new")});
    }

    // A call answered without a request still calls back later, never inside the call.
    void noSynchronousCallback() {
        std::optional<bool> got;
        CallHandle h = api().account().isEmailAvailable(QStringLiteral("no-at-sign"), std::nullopt, this,
                                                        [&](Result<bool> r) { got = r.value(); });
        QVERIFY(!got);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, false);
        QCOMPARE(server().count(), 0);
    }

    // Refreshes settle the active book on the first one when the stored id matches none; only refreshUser repaints.
    void refreshesSettleActiveBook() {
        signIn();
        api().session().setActiveIssueToTrack(99);
        QCOMPARE(api().session().activeIssueToTrack()->id, qint64(11)); // shown: the first book
        server().on("GET", "/api/issues-to-track", ScriptServer::reply(200, R"({"items":[{"id":12,"name":"Tienda","themeColor":"pink"}]})"));
        QSignalSpy brand(&api().session(), &Session::brandChanged);
        QVERIFY(await<void>([&](QObject *c, Callback<void> cb) { return api().refreshIssuesToTrack(c, cb); }).ok());
        QCOMPARE(api().session().activeIssueToTrackId(), std::optional<qint64>(12));
        QCOMPARE(m_client->prefs->integer(QStringLiteral("auth_active_issue_to_track")), std::optional<qint64>(12));
        QVERIFY(brand.isEmpty());

        server().on("GET", "/api/me", ScriptServer::reply(200, R"({"id":7,"email":"new@example.com","locale":"en"})"));
        QSignalSpy locale(&api().session(), &Session::localeChanged);
        QVERIFY(await<void>([&](QObject *c, Callback<void> cb) { return api().refreshUser(c, cb); }).ok());
        QCOMPARE(api().session().email(), std::optional<QString>(QStringLiteral("new@example.com")));
        QCOMPARE(api().session().issuesToTrack().size(), 1); // absent list kept
        QCOMPARE(brand.size(), 1);
        QCOMPARE(brand.first().first().toString(), QStringLiteral("pink"));
        QCOMPARE(locale.size(), 1);
        QVERIFY(!api().session().firstName());
        QVERIFY(!api().session().photoUrl());
        QVERIFY(!m_client->prefs->contains(QStringLiteral("auth_photo_url")));
    }

    // A language chosen while signed out survives a refresh that still says the account's old one (it may have
    // been answered before the new one reached the account), and yields once the account has it.
    void chosenLanguageOutranksStaleRefresh() {
        api().session().setLocaleLocal(QStringLiteral("en"));
        server().on("PATCH", "/api/profile", ScriptServer::reply(200, R"({"id":7,"locale":"en"})"));
        signIn(); // the account says Spanish
        QCOMPARE(api().session().locale(), QStringLiteral("en"));
        QTRY_COMPARE(server().last().path, QByteArray("/api/profile"));
        QCOMPARE(jsonOf(server().last().body).value(QStringLiteral("locale")).toString(), QStringLiteral("en"));

        auto refreshSaying = [&](const char *locale) {
            server().on("GET", "/api/me", ScriptServer::reply(200, std::string(R"({"id":7,"locale":")") + locale + "\"}"));
            QVERIFY(await<void>([&](QObject *c, Callback<void> cb) { return api().refreshUser(c, cb); }).ok());
        };
        refreshSaying("es");
        QCOMPARE(api().session().locale(), QStringLiteral("en"));
        QVERIFY(api().session().localeChosen());
        refreshSaying("en");
        QVERIFY(!api().session().localeChosen());
        QVERIFY(!m_client->prefs->contains(QStringLiteral("auth_locale_chosen")));
        // From here on the account decides (a change made on another device).
        refreshSaying("es");
        QCOMPARE(api().session().locale(), QStringLiteral("es"));
    }

    // A stored active id of 0 restores as none, and a damaged book list restores as no books without blocking start-up.
    void loadSessionEdgeCases() {
        m_client->prefs->setString(QStringLiteral("auth_issues_to_track"), QStringLiteral(R"([{"id":3,"name":"A"}])"));
        m_client->prefs->setInteger(QStringLiteral("auth_active_issue_to_track"), 0);
        bool done = false;
        api().loadSession(nullptr, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(!api().session().activeIssueToTrackId());
        QCOMPARE(api().session().activeIssueToTrack()->id, qint64(3));
        QCOMPARE(api().session().locale(), QStringLiteral("es"));

        m_client->prefs->setString(QStringLiteral("auth_issues_to_track"), QStringLiteral(R"({"not":"a list"})"));
        done = false;
        api().loadSession(nullptr, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(api().session().issuesToTrack().isEmpty());
        QCOMPARE(api().session().currencyCode(), QStringLiteral("PEN"));
        QVERIFY(!api().session().isAdmin());
        QVERIFY(!api().session().issueToTrackName());
    }

    // The settings body carries only the given options, with the paired and identity keys sent together.
    void updateIssueToTrackBody_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("country alone") << 0 << QByteArray(R"({"country":"US","salesTaxState":null})");
        QTest::newRow("one coordinate") << 1 << QByteArray("{}");
        QTest::newRow("clear location") << 2 << QByteArray(R"({"latitude":null,"longitude":null})");
        QTest::newRow("identity") << 3 << QByteArray(R"({"businessName":null,"taxId":"20123","ownerName":null,"ownerDni":null,"location":null})");
        QTest::newRow("both coordinates") << 4 << QByteArray(R"({"latitude":-12.5,"longitude":-77,"listed":false})");
    }
    void updateIssueToTrackBody() {
        QFETCH(int, which);
        QFETCH(QByteArray, expected);
        IssueToTrackChanges c;
        switch (which) {
        case 0: c.country = QStringLiteral("US"); break;
        case 1: c.latitude = -12.5; break;
        case 2: c.clearLocation = true; break;
        case 3: c.includeIdentityFields = true; c.taxId = QStringLiteral("20123"); break;
        case 4: c.latitude = -12.5; c.longitude = -77; c.clearLocation = true; c.listed = false; break;
        }
        server().on("PATCH", "/api/issue-to-track", ScriptServer::reply(200, "{}"));
        QVERIFY(
            await<void>([&](QObject *x, Callback<void> cb) { return api().books().updateIssueToTrack(c, x, cb); }).ok());
        QCOMPARE(jsonOf(server().last().body), jsonOf(expected));
    }

    // A settings answer merges into the active book: missing flags keep their value, missing identity texts clear.
    void updateIssueToTrackMerge() {
        signIn();
        server().on("PATCH", "/api/issue-to-track", ScriptServer::reply(200, R"({"name":"Casa 2","themeColor":"red"})"));
        QSignalSpy brand(&api().session(), &Session::brandChanged);
        IssueToTrackChanges c;
        c.name = QStringLiteral("Casa 2");
        QVERIFY(
            await<void>([&](QObject *x, Callback<void> cb) { return api().books().updateIssueToTrack(c, x, cb); }).ok());
        const IssueToTrack book = *api().session().activeIssueToTrack();
        QCOMPARE(book.name, QStringLiteral("Casa 2"));
        QVERIFY(book.favourite);
        QVERIFY(book.isAdmin);
        QCOMPARE(book.currency, QStringLiteral("USD"));
        QVERIFY(!book.businessName);
        QCOMPARE(brand.size(), 1);
        QCOMPARE(brand.first().first().toString(), QStringLiteral("red"));
        QCOMPARE(api().session().issuesToTrack().at(1).name, QStringLiteral("Tienda"));

        // A value of the wrong type fails the call and keeps the book as it was.
        server().on("PATCH", "/api/issue-to-track", ScriptServer::reply(200, R"({"name":5})"));
        QVERIFY(!await<void>([&](QObject *x, Callback<void> cb) {
                     return api().books().updateIssueToTrack(c, x, cb);
                 }).ok());
        QCOMPARE(api().session().activeIssueToTrack()->name, QStringLiteral("Casa 2"));
    }

    // updateSelf with nothing to send makes no request; creating a book needs 201 exactly.
    void accountAndBookStatuses() {
        signIn();
        server().clearSeen();
        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) {
                    return api().account().updateSelf(std::nullopt, std::nullopt, std::nullopt, QString(), x, cb);
                }).ok());
        QCOMPARE(server().count(), 0);

        server().on("POST", "/api/issues-to-track", ScriptServer::reply(200, R"({"id":30,"name":"Nuevo"})"));
        auto r = await<IssueToTrack>([&](QObject *x, Callback<IssueToTrack> cb) {
            return api().books().createIssueToTrack(QStringLiteral("Nuevo"), QStringLiteral("PEN"), x, cb);
        });
        QVERIFY(!r.ok());
        QCOMPARE(r.error().statusCode(), std::optional<int>(200));
        QCOMPARE(api().session().issuesToTrack().size(), 2);

        server().on("DELETE", "/api/issue-to-track", ScriptServer::reply(200, "{}"));
        auto counts = await<DeletedCounts>([&](QObject *x, Callback<DeletedCounts> cb) {
            return api().books().deleteIssueToTrack(QStringLiteral("123456"), x, cb);
        });
        QCOMPARE(counts.value(), DeletedCounts{});
        QCOMPARE(jsonOf(server().last().body), (QJsonObject{{"code", "123456"}}));
    }

    // The assistant flag turns on only for a JSON true, and failures leave it alone.
    void aiStatus() {
        signIn();
        server().on("GET", "/api/ai/status", ScriptServer::reply(200, R"({"enabled":"true"})"));
        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) { return api().refreshAiStatus(x, cb); }).ok());
        QVERIFY(!api().session().aiEnabled());
        server().on("GET", "/api/ai/status", ScriptServer::reply(200, R"({"enabled":true})"));
        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) { return api().refreshAiStatus(x, cb); }).ok());
        QVERIFY(api().session().aiEnabled());
        server().on("GET", "/api/ai/status", ScriptServer::reply(503, "{}"));
        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) { return api().refreshAiStatus(x, cb); }).ok());
        QVERIFY(api().session().aiEnabled());
    }

    // The preferences keep types apart, survive a reopen, clear all but the kept keys, and are owner-only on disk.
    void preferencesStore() {
        const QString folder = m_dir->filePath(QStringLiteral("prefs"));
        {
            Preferences p(folder);
            QVERIFY(p.isPersistent());
            p.setString(QStringLiteral("s"), QStringLiteral("1"));
            p.setInteger(QStringLiteral("i"), 42);
            p.setFlag(QStringLiteral("b"), true);
            p.setString(QStringLiteral("gone"), QStringLiteral("x"));
            p.remove(QStringLiteral("gone"));
            QCOMPARE(p.integer(QStringLiteral("s")), std::optional<qint64>());
            QCOMPARE(p.string(QStringLiteral("s")), std::optional<QString>(QStringLiteral("1")));
        }
        {
            Preferences p(folder);
            QCOMPARE(p.integer(QStringLiteral("i")), std::optional<qint64>(42));
            QCOMPARE(p.flag(QStringLiteral("b")), std::optional<bool>(true));
            QVERIFY(!p.contains(QStringLiteral("gone")));
            p.clearExcept({QStringLiteral("i")});
            QCOMPARE(p.keys(), QStringList{QStringLiteral("i")});
        }
        Preferences p(folder);
        QCOMPARE(p.keys(), QStringList{QStringLiteral("i")});
        const auto filePerms = QFileInfo(QDir(folder).filePath(QStringLiteral("preferences.sqlite"))).permissions();
        QCOMPARE(filePerms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    // The secret store keeps a value across instances and forgets it on remove; a fallback file is owner-only.
    void secretStoreRoundTrip() {
        const QString folder = m_dir->filePath(QStringLiteral("secrets"));
        auto read = [&](SecretStore &s) {
            std::optional<std::optional<QString>> out;
            QObject ctx;
            s.read(QStringLiteral("auth_token"), &ctx, [&](std::optional<QString> v) { out = v; });
            (void)QTest::qWaitFor([&] { return out.has_value(); }, 5000);
            return out.value_or(std::optional<QString>(QStringLiteral("<no answer>")));
        };
        {
            SecretStore s(QStringLiteral("TarvikTests"), folder);
            s.write(QStringLiteral("auth_token"), QStringLiteral("t-1"));
            QTRY_VERIFY_WITH_TIMEOUT(!s.isBusy(), 5000);
        }
        SecretStore s(QStringLiteral("TarvikTests"), folder);
        QCOMPARE(read(s), std::optional<QString>(QStringLiteral("t-1")));
        const QFileInfo fallback(QDir(folder).filePath(QStringLiteral("secret-auth_token")));
        if (fallback.exists())
            QCOMPARE(fallback.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        s.remove(QStringLiteral("auth_token"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.isBusy(), 5000);
        QCOMPARE(read(s), std::optional<QString>());
    }

    // End to end against the stand-in server: sign-up with the mailed code, refresh, and the book calls.
    void standInServerSignUpAndBooks() {
        ServerFixture fx;
        QVERIFY(fx.isRunning());
        config::setBackendBaseUrlForTests(fx.baseUrl());
        const QString email = QStringLiteral("e2e-%1@example.com").arg(QDateTime::currentMSecsSinceEpoch());

        auto available = await<bool>([&](QObject *x, Callback<bool> cb) {
            return api().account().isEmailAvailable(email, std::nullopt, x, cb);
        });
        QCOMPARE(available.value(), true);

        auto challenge = await<OtpChallenge>([&](QObject *x, Callback<OtpChallenge> cb) {
            return api().account().registerAccount(QStringLiteral("Casa"), email, QStringLiteral("secret-pass-1"),
                                                   QStringLiteral("USD"), QStringLiteral("Ana"), QStringLiteral("Paz"),
                                                   QStringLiteral("999"), x, cb);
        });
        QVERIFY2(challenge.ok(), qPrintable(challenge.ok() ? QString() : challenge.error().message()));
        QCOMPARE(challenge->email, email);

        auto wrong = await<void>([&](QObject *x, Callback<void> cb) { return api().verifyOtp(*challenge, QStringLiteral("000000x"), x, cb); });
        QVERIFY(!wrong.ok());
        QCOMPARE(errorText(wrong.error(), QStringLiteral("en")), QStringLiteral("That code is wrong or has expired."));
        QVERIFY(!api().session().isSignedIn());

        const QString code = fx.latestCode(email);
        QVERIFY(!code.isEmpty());
        auto ok = await<void>([&](QObject *x, Callback<void> cb) { return api().verifyOtp(*challenge, code, x, cb); });
        QVERIFY2(ok.ok(), qPrintable(ok.ok() ? QString() : ok.error().message()));
        QVERIFY(api().session().isSignedIn());
        QCOMPARE(api().session().issuesToTrack().size(), 1);
        QCOMPARE(api().session().currencyCode(), QStringLiteral("USD"));
        const qint64 first = api().session().issuesToTrack().first().id;
        QCOMPARE(api().session().activeIssueToTrackId(), std::optional<qint64>(first));

        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) { return api().refreshUser(x, cb); }).ok());
        QCOMPARE(api().session().displayName(), std::optional<QString>(QStringLiteral("Ana Paz")));
        auto taken = await<bool>([&](QObject *x, Callback<bool> cb) {
            return api().account().isEmailAvailable(email, std::nullopt, x, cb);
        });
        QCOMPARE(taken.value(), false);

        auto created = await<IssueToTrack>([&](QObject *x, Callback<IssueToTrack> cb) {
            return api().books().createIssueToTrack(QStringLiteral("Tienda"), QStringLiteral("PEN"), x, cb);
        });
        QVERIFY2(created.ok(), qPrintable(created.ok() ? QString() : created.error().message()));
        QCOMPARE(api().session().activeIssueToTrackId(), std::optional<qint64>(created->id));
        QCOMPARE(api().session().issuesToTrack().size(), 2);

        QSignalSpy brand(&api().session(), &Session::brandChanged);
        IssueToTrackChanges c;
        c.themeColor = QStringLiteral("pink");
        c.name = QStringLiteral("Tienda Norte");
        auto updated = await<void>(
            [&](QObject *x, Callback<void> cb) { return api().books().updateIssueToTrack(c, x, cb); });
        QVERIFY2(updated.ok(), qPrintable(updated.ok() ? QString() : updated.error().message()));
        QCOMPARE(api().session().issueToTrackName(), std::optional<QString>(QStringLiteral("Tienda Norte")));
        QCOMPARE(brand.size(), 1);
        QCOMPARE(brand.first().first().toString(), QStringLiteral("pink"));

        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) {
                    return api().books().setIssueToTrackFavourite(created->id, true, x, cb);
                }).ok());
        QVERIFY(api().session().activeIssueToTrack()->favourite);

        auto mailTo = await<QString>(
            [&](QObject *x, Callback<QString> cb) { return api().books().requestIssueToTrackDeleteCode(x, cb); });
        QVERIFY2(mailTo.ok(), qPrintable(mailTo.ok() ? QString() : mailTo.error().message()));
        const QString deleteCode = fx.latestCode(email);
        auto counts = await<DeletedCounts>([&](QObject *x, Callback<DeletedCounts> cb) {
            return api().books().deleteIssueToTrack(deleteCode, x, cb);
        });
        QVERIFY2(counts.ok(), qPrintable(counts.ok() ? QString() : counts.error().message()));
        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) { return api().refreshIssuesToTrack(x, cb); }).ok());
        QCOMPARE(api().session().issuesToTrack().size(), 1);
        QCOMPARE(api().session().activeIssueToTrackId(), std::optional<qint64>(first));

        // The only book left cannot go.
        auto last = await<QString>(
            [&](QObject *x, Callback<QString> cb) { return api().books().requestIssueToTrackDeleteCode(x, cb); });
        QVERIFY(!last.ok());
        QCOMPARE(errorText(last.error(), QStringLiteral("es")), QStringLiteral("No puedes eliminar tu único asunto a controlar."));
    }
};

QTEST_MAIN(TstApi)
#include "tst_api.moc"
