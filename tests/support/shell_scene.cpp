/*
 * Builds the pieces a shell test combines: a client whose preferences and secrets live in one
 * temporary folder, and a scripted HTTP server that the app's base URL points to while it exists.
 * Session data has to be stored before the client loads it. Statuses and the hold are set by the
 * test and consumed by the server's handler, so a mutex guards them.
 */
#include "support/shell_scene.h"

#include "api/config.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/root_screens.h"
#include "ui/theme.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <utility>

Client::Client() {
    prefs = std::make_unique<Preferences>(dir.path());
    secrets = std::make_unique<SecretStore>(QStringLiteral("tarvik-test-") + QFileInfo(dir.path()).fileName(), dir.path());
    secrets->setKeychainTimeout(std::chrono::milliseconds(300));
    api = std::make_unique<ApiService>(*prefs, *secrets);
}

// Writes the token as a file in the folder the secret store was given, and the rest as
// preferences. QVERIFY only leaves this function, so if the file can't be opened the preferences
// stay unset and the caller carries on.
void Client::storeSession(const QString &books, qint64 active, const QString &locale) {
    QFile token(dir.filePath(QStringLiteral("secret-auth_token")));
    QVERIFY(token.open(QIODevice::WriteOnly));
    token.write("tok-1");
    token.close();
    prefs->setString(QStringLiteral("auth_email"), QStringLiteral("ana@example.com"));
    prefs->setInteger(QStringLiteral("auth_user_id"), 3);
    prefs->setString(QStringLiteral("auth_locale"), locale);
    prefs->setString(QStringLiteral("auth_issues_to_track"), books);
    prefs->setInteger(QStringLiteral("auth_active_issue_to_track"), active);
}

// True means the callback came within five seconds, not that a session was found.
bool Client::load() {
    bool done = false;
    api->loadSession(nullptr, [&done] { done = true; });
    return QTest::qWaitFor([&done] { return done; }, 5000);
}

Backend::Backend() {
    server.on("GET", "/api/me", ScriptServer::reply(401, R"({"message":"expired"})"));
    server.on("GET", "/api/ai/status", ScriptServer::reply(200, R"({"enabled":true})"));
    server.on("POST", "/api/transactions", [this](const httplib::Request &req, httplib::Response &res) {
        int status = 201;
        std::shared_ptr<ScriptServer::Hold> hold;
        {
            // The lock ends with this block, before the wait below, so the test can still call
            // answer() while an entry is held back.
            std::lock_guard guard(mutex);
            // After answer({500}), the first entry gets 500 and the second falls back to 201.
            if (!statuses.isEmpty())
                status = statuses.takeFirst();
            // Taking the hold also clears it, so just one entry waits and later ones pass.
            hold = std::exchange(holdNext, nullptr);
        }
        if (hold)
            hold->wait();
        res.status = status;
        if (status == 201) {
            const std::string type = req.get_file_value("type").content;
            res.set_content(R"({"id":1,"type":")" + type + R"(","amount":1,"occurredAt":"2024-05-01T10:00:00Z"})",
                            "application/json");
        } else {
            res.set_content(R"({"error":"No se pudo guardar"})", "application/json");
        }
    });
    server.start();
    config::setBackendBaseUrlForTests(server.baseUrl());
}

Backend::~Backend() { config::setBackendBaseUrlForTests({}); }

// Replaces whatever statuses were still queued.
void Backend::answer(QList<int> next) {
    std::lock_guard guard(mutex);
    statuses = std::move(next);
}

// Matches on method and path alone, so refused entries are included.
QList<ScriptServer::Seen> Backend::posts() const {
    QList<ScriptServer::Seen> out;
    for (const auto &s : server.seen())
        if (s.method == "POST" && s.path == "/api/transactions")
            out.append(s);
    return out;
}

QString formField(const ScriptServer::Seen &seen, const char *name) {
    const auto it = seen.parts.find(name);
    return it == seen.parts.end() ? QString() : QString::fromUtf8(it->second.content);
}

QString writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// Has no parent, so the caller must hand it to an owner.
QWidget *label(const QString &name) {
    auto *l = new QLabel(name);
    l->setObjectName(name);
    return l;
}

// The count is kept as a pointer and must outlive the lock's prompts.
void answerPrompts(AppLock &lock, bool answer, int *count) {
    lock.setPrompt([answer, count](const QString &, std::function<void(bool)> done) {
        if (count)
            ++*count;
        QTimer::singleShot(0, [done, answer] { done(answer); });
    });
}

void resetShellState() {
    AppLifecycle::instance().report(LifecycleState::Resumed);
    Theme::instance().applyPalette(QStringLiteral("green"));
    ApiService::setTimeScaleForTests(1.0);
    RootScreens::set({}, {});
}
