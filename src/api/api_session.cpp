/*
 * Turns each account call into a request for send(), with a converter that reads the answer and,
 * except for the two calls to the version path, writes it into m_session. Signing in and
 * refreshing the user both end in sendChosenLocale(), which passes a chosen language on to the
 * account and needs a signed-in session first.
 */
#include "api/api_service.h"

#include "api/session.h"
#include "models/app_info.h"
#include "models/book.h"

#include <QJsonObject>

// The calls that sign in and keep the session up to date; their answers are
// handed to the Session.

void ApiService::loadSession(QObject *ctx, std::function<void()> done) {
    // A null QPointer alone can't tell "no context given" from "context destroyed", so `owned`
    // keeps the difference: without a ctx `done` runs, with a ctx deleted during the restore it is
    // skipped.
    QPointer<QObject> owner(ctx);
    const bool owned = ctx != nullptr;
    m_session->restore([this, owner, owned, done = std::move(done)] {
        // `done` doesn't wait for this refresh; it goes by the restored session, and a failed
        // refresh is ignored here.
        if (m_session->isSignedIn())
            refreshUser(this, [](Result<void>) {});
        if (done && (!owned || owner))
            done();
    });
}

CallHandle ApiService::verifyOtp(const OtpChallenge &challenge, const QString &code, QObject *ctx, Callback<void> cb) {
    const QJsonObject body{{QStringLiteral("email"), challenge.email},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("purpose"), challenge.purpose}};
    return send<void>(
        ApiRequest::post(QStringLiteral("/api/verify-otp"), body).withHeaders(ApiRequest::Headers::ContentTypeOnly),
        ctx, std::move(cb), [this](const ApiAnswer &a) {
            // The whole answer is read before begin(), so the session changes in one step, not
            // halfway through reading.
            const JsonReader &r = a.expect(200);
            const QString token = r.requiredText("token");
            const SessionUser user = SessionUser::fromJson(r.requiredObject("user"));
            const std::optional<qint64> active = r.integerOpt("activeIssueToTrackId");
            m_session->begin(token, user, active);
            sendChosenLocale();
        });
}

CallHandle ApiService::refreshUser(QObject *ctx, Callback<void> cb) {
    return send<void>(ApiRequest::cachedGet(QStringLiteral("/api/me")), ctx, std::move(cb), [this](const ApiAnswer &a) {
        m_session->refreshUser(SessionUser::fromJson(a.expect(200)));
        sendChosenLocale();
    });
}

void ApiService::dropChosenLocale() {
    m_session->forgetChosenLocale();
    m_localeSend.abandon();
}

void ApiService::sendChosenLocale() {
    // One patch runs at a time. A choice made meanwhile is not queued; it goes out with a later
    // call, such as after the next refreshUser() answer.
    if (!m_session->localeChosen() || !m_session->isSignedIn() || m_localeSend.isRunning())
        return;
    // The answer settles nothing: a refresh sent before this reached the
    // account may still come back with the old language, so only a refresh
    // that says the chosen one ends the choice's rank (Session::applyUser).
    m_localeSend = send<void>(
        ApiRequest::patch(QStringLiteral("/api/profile"), {{QStringLiteral("locale"), m_session->locale()}}), this, {},
        [](const ApiAnswer &a) { a.expect(200); });
}

CallHandle ApiService::refreshIssuesToTrack(QObject *ctx, Callback<void> cb) {
    return send<void>(ApiRequest::cachedGet(QStringLiteral("/api/issues-to-track")), ctx, std::move(cb),
                      [this](const ApiAnswer &a) {
                          const JsonReader &r = a.expect(200);
                          // An answer without the list must not reach setIssuesToTrack(), where it
                          // would replace the books already held.
                          if (!r.has("items"))
                              JsonReader::fail("items", "a list of books");
                          m_session->setIssuesToTrack(r.list<IssueToTrack>("items"));
                      });
}

CallHandle ApiService::refreshAiStatus(QObject *ctx, Callback<void> cb) {
    return send<void>(
        ApiRequest::cachedGet(QStringLiteral("/api/ai/status")), ctx, std::move(cb),
        [this](const ApiAnswer &a) {
            // Another status keeps the last known flag, and the handler below turns a failed call
            // into a success, so neither is reported as an error.
            if (a.status() != 200)
                return;
            m_session->setAiEnabled(a.json().exactTrue("enabled"));
        },
        [](CallError) { return Result<void>(); });
}

CallHandle ApiService::checkVersion(QObject *ctx, Callback<std::optional<VersionManifest>> cb) {
    using Manifest = std::optional<VersionManifest>;
    return send<Manifest>(
        ApiRequest::get(QStringLiteral("/api/version"))
            .withHeaders(ApiRequest::Headers::None)
            .withTimeout(kVersionTimeout)
            .unguarded(),
        ctx, std::move(cb),
        [](const ApiAnswer &a) -> Manifest {
            // Another status and a failed call both give the caller a successful but empty result.
            if (a.status() != 200)
                return std::nullopt;
            return VersionManifest::fromJson(a.json());
        },
        [](CallError) { return Result<Manifest>(Manifest()); });
}

CallHandle ApiService::probe(QObject *ctx, Callback<bool> cb) {
    // The status is not looked at: a 503 that reaches the converter counts as true just like a
    // 200, and a CallError gives false.
    return send<bool>(
        ApiRequest::get(QStringLiteral("/api/version")).withHeaders(ApiRequest::Headers::None), ctx, std::move(cb),
        [](const ApiAnswer &) { return true; }, [](CallError) { return Result<bool>(false); });
}
