/*
 * Builds the requests for signing in, signing up and managing the user's own account, and passes
 * them to ApiService::send with a small reader that checks the status and turns the answer into a
 * result. Sign-in and sign-up share startAuth and end in an OtpChallenge, which resendOtp takes
 * back to ask for another code; no session is opened here. The profile calls share the session
 * held by ApiService: their readers replace its user with the one in the answer, and deleteAccount
 * logs it out. Two calls can finish without a request when the input already decides the outcome.
 */
#include "api/account_api.h"

#include "api/api_service.h"
#include "api/session.h"

#include <QJsonObject>

namespace {

// Starts a sign-in or sign-up: the server e-mails a code.
CallHandle startAuth(ApiService &api, const QString &path, const QJsonObject &body, QObject *ctx,
                     Callback<OtpChallenge> cb) {
    // These calls run before there is a session, so they carry the JSON content type and no bearer
    // token or book header.
    return api.send<OtpChallenge>(ApiRequest::post(path, body).withHeaders(ApiRequest::Headers::ContentTypeOnly), ctx,
                                  std::move(cb), [](const ApiAnswer &a) {
                                      // Any 2xx is accepted. Both texts are read as required
                                      // because resendOtp has to send the same pair back.
                                      const JsonReader &r = a.expectSuccess();
                                      return OtpChallenge{r.requiredText("email"), r.requiredText("purpose")};
                                  });
}

} // namespace

// ---- Sign-in ----------------------------------------------------------------

CallHandle AccountApi::login(const QString &email, const QString &password, QObject *ctx, Callback<OtpChallenge> cb) {
    return startAuth(m_api, QStringLiteral("/api/login"),
                     {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}, ctx, std::move(cb));
}

CallHandle AccountApi::registerAccount(const QString &issueToTrackName, const QString &email, const QString &password,
                                       const QString &currency, const QString &firstName, const QString &lastName,
                                       const QString &phone, QObject *ctx, Callback<OtpChallenge> cb) {
    // The field names are the server's, so renaming a parameter here must not change its key.
    return startAuth(m_api, QStringLiteral("/api/register"),
                     {{QStringLiteral("issueToTrackName"), issueToTrackName},
                      {QStringLiteral("email"), email},
                      {QStringLiteral("password"), password},
                      {QStringLiteral("firstName"), firstName},
                      {QStringLiteral("lastName"), lastName},
                      {QStringLiteral("phone"), phone},
                      {QStringLiteral("currency"), currency},
                      // The account starts in the language the user signs up in.
                      {QStringLiteral("locale"), m_api.session().locale()}},
                     ctx, std::move(cb));
}

CallHandle AccountApi::resendOtp(const OtpChallenge &challenge, QObject *ctx, Callback<void> cb) {
    // The body is built from the challenge the server answered with, not from what the user typed,
    // so the address and purpose match the sign-in or sign-up under way.
    const QJsonObject body{{QStringLiteral("email"), challenge.email}, {QStringLiteral("purpose"), challenge.purpose}};
    return m_api.send<void>(
        ApiRequest::post(QStringLiteral("/api/resend-otp"), body).withHeaders(ApiRequest::Headers::ContentTypeOnly),
        ctx, std::move(cb), [](const ApiAnswer &a) { a.expect(200); });
}

CallHandle AccountApi::isEmailAvailable(const QString &email, std::optional<qint64> exceptUserId, QObject *ctx,
                                        Callback<bool> cb) {
    // Input that cannot be an address is answered with false and never sent: "  " and
    // "ana.example" both stop here, while "ana@" goes on to the server.
    if (email.trimmed().isEmpty() || !email.contains(u'@'))
        return m_api.finish<bool>(ctx, std::move(cb), false);
    ApiQuery query{{QStringLiteral("email"), email}};
    // Names a user whose own address should not count as taken, as when a profile is edited
    // without changing the e-mail.
    if (exceptUserId)
        query.append({QStringLiteral("exceptUserId"), QString::number(*exceptUserId)});
    // This check gives no refusal for a bad status: anything but 200 reads as available, so a 500
    // does not hold up the form. With a 200, only a literal true under "available" counts; a
    // missing key gives false.
    return m_api.send<bool>(
        ApiRequest::get(QStringLiteral("/api/email/available"), query).withHeaders(ApiRequest::Headers::None), ctx,
        std::move(cb), [](const ApiAnswer &a) { return a.status() != 200 || a.json().exactTrue("available"); });
}

// ---- Account ----------------------------------------------------------------

CallHandle AccountApi::updateSelf(std::optional<QString> email, std::optional<QString> firstName,
                                  std::optional<QString> lastName, std::optional<QString> password, QObject *ctx,
                                  Callback<void> cb) {
    // An absent optional leaves its field out of the PATCH, while a present but empty one is sent
    // as an empty text. The password differs: empty means unchanged, so a form can pass its blank
    // password box as it is.
    QJsonObject body;
    if (email)
        body.insert(QStringLiteral("email"), *email);
    if (password && !password->isEmpty())
        body.insert(QStringLiteral("password"), *password);
    if (firstName)
        body.insert(QStringLiteral("firstName"), *firstName);
    if (lastName)
        body.insert(QStringLiteral("lastName"), *lastName);
    // With nothing to change, the call succeeds at once without a request, and the session's user
    // stays as it was.
    if (body.isEmpty())
        return m_api.finish<void>(ctx, std::move(cb), Result<void>());
    // The reader holds the ApiService by reference rather than this object, so the AccountApi may
    // be gone when the answer arrives but the service may not. expect(200) throws first on a
    // refusal, so the session's user is replaced only by an accepted answer.
    return m_api.send<void>(
        ApiRequest::patch(QStringLiteral("/api/profile"), body), ctx, std::move(cb),
        [&api = m_api](const ApiAnswer &a) { api.session().setUser(SessionUser::fromJson(a.expect(200))); });
}

CallHandle AccountApi::updateLocale(const QString &code, QObject *ctx, Callback<void> cb) {
    // A choice made in the profile replaces one made before the sign-in.
    m_api.dropChosenLocale();
    return m_api.send<void>(
        ApiRequest::patch(QStringLiteral("/api/profile"), {{QStringLiteral("locale"), code}}), ctx, std::move(cb),
        [&api = m_api](const ApiAnswer &a) { api.session().setUser(SessionUser::fromJson(a.expect(200))); });
}

CallHandle AccountApi::uploadAvatar(const QString &filePath, QObject *ctx, Callback<void> cb) {
    // The photo is the one part of the form, with no text fields. The answer is read as a whole
    // user, as in updateSelf, so the session picks up the new picture without another fetch.
    return m_api.send<void>(
        ApiRequest::upload(QStringLiteral("/api/profile/photo"), {}, {UploadFile{QStringLiteral("photo"), filePath}}),
        ctx, std::move(cb),
        [&api = m_api](const ApiAnswer &a) { api.session().setUser(SessionUser::fromJson(a.expect(200))); });
}

CallHandle AccountApi::deleteAvatar(QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(
        ApiRequest::del(QStringLiteral("/api/profile/photo")), ctx, std::move(cb),
        [&api = m_api](const ApiAnswer &a) { api.session().setUser(SessionUser::fromJson(a.expect(200))); });
}

CallHandle AccountApi::requestAccountDeleteCode(QObject *ctx, Callback<QString> cb) {
    return m_api.send<QString>(ApiRequest::post(QStringLiteral("/api/account/delete-code")), ctx, std::move(cb),
                               [](const ApiAnswer &a) { return a.expect(200).text("email"); });
}

CallHandle AccountApi::deleteAccount(const QString &code, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(QStringLiteral("/api/account"), {{QStringLiteral("code"), code}}), ctx,
                            std::move(cb), [&api = m_api](const ApiAnswer &a) {
                                // The status check must stay ahead of the logout: a refused code
                                // throws here and leaves the user signed in. 204 is accepted too,
                                // as no body is read.
                                a.expect({200, 204});
                                api.session().logout();
                            });
}

CallHandle AccountApi::fetchAbout(QObject *ctx, Callback<AboutInfo> cb) {
    // A cached read, so the stored copy can answer when the network fails.
    return m_api.send<AboutInfo>(ApiRequest::cachedGet(QStringLiteral("/api/about")), ctx, std::move(cb),
                                 [](const ApiAnswer &a) { return AboutInfo::fromJson(a.expect(200)); });
}
