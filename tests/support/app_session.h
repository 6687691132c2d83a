#pragma once

// The app's own backend client (the shared instance every screen uses),
// signed in to an account of the in-process stand-in server. Header-only, so
// only the GUI tests that include it link the client.

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "support/await_call.h"
#include "support/private_paths.h"
#include "support/server_fixture.h"
#include "ui/theme.h"

#include <QObject>
#include <QTest>

#include <optional>

namespace AppSession {

// The shared client and its session, as main hands them to the screens.
inline ApiService &api() { return ApiService::instance(); }
inline Session &session() { return ApiService::instance().session(); }

// Keeps the shared preferences and secrets of this test process away from the
// user's own and other runs'; call first in initTestCase, before anything
// touches the client.
inline void isolate() {
    PrivatePaths::use();
    // The palette follows the active book, as the shell wires it at start.
    QObject::connect(&ApiService::instance().session(), &Session::brandChanged, &Theme::instance(),
                     [](const QString &name) { Theme::instance().applyPalette(name); });
}

// Runs one client call and waits for its answer; no answer in time is itself
// the outcome: the caller sees an empty result.
template <typename T>
std::optional<Result<T>> await(StartCall<T> start, int timeoutMs = 10000) {
    return waitForCall<T>(start, timeoutMs);
}

// Signs the shared client in to the backend at baseUrl with the mailed code
// that latestCode(email) reads, as the sign-in screens do. False when a step failed.
template <typename LatestCode>
bool signIn(const QString &baseUrl, LatestCode latestCode, const QString &email, const QString &password) {
    ApiService &api = ApiService::instance();
    config::setBackendBaseUrlForTests(baseUrl);
    auto challenge = await<OtpChallenge>([&](QObject *ctx, Callback<OtpChallenge> cb) {
        return api.account().login(email, password, ctx, std::move(cb));
    });
    if (!challenge || !challenge->ok())
        return false;
    const OtpChallenge c = challenge->value();
    auto verified = await<void>([&](QObject *ctx, Callback<void> cb) {
        return api.verifyOtp(c, latestCode(email), ctx, std::move(cb));
    });
    return verified && verified->ok() && api.session().isSignedIn();
}

// Signs the shared client out, then in to the in-process server.
inline bool signIn(ServerFixture &server, const QString &email, const QString &password) {
    ApiService::instance().session().logout();
    return signIn(server.baseUrl(), [&server](const QString &e) { return server.latestCode(e); }, email, password);
}

// Signs the shared client in as account, with their books read and
// account's book active. False when a step failed.
inline bool signInToBook(ServerFixture &server, const ServerFixture::Account &account) {
    if (!signIn(server, account.email, account.password))
        return false;
    auto books = await<void>([](QObject *ctx, Callback<void> cb) {
        return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
    });
    if (!books || !books->ok())
        return false;
    ApiService::instance().session().setActiveIssueToTrack(account.bookId);
    return true;
}

// Signs a new owner of a book named bookName up on server and the shared
// client in to that book as them: where most screens' tests start. False
// when a step failed.
inline bool signInToNewBook(ServerFixture &server, ServerFixture::Account &account, const QString &bookName,
                            const QString &currency = QStringLiteral("PEN")) {
    account = server.signUp(bookName, currency);
    return !account.token.isEmpty() && signInToBook(server, account);
}

} // namespace AppSession
