#pragma once

#include "api/result.h"
#include "models/app_info.h"
#include "models/book.h"

#include <QString>

#include <optional>

class ApiService;
class QObject;

// The account's calls: starting a sign-in or sign-up (the code that ends it
// goes to ApiService::verifyOtp), and the signed-in user's own profile.
class AccountApi {
public:
    explicit AccountApi(ApiService &api) : m_api(api) {}

    // ---- Sign-in -----------------------------------------------------------
    CallHandle login(const QString &email, const QString &password, QObject *ctx, Callback<OtpChallenge> cb);
    // ("register" is a keyword in C++.)
    CallHandle registerAccount(const QString &issueToTrackName, const QString &email, const QString &password,
                               const QString &currency, const QString &firstName, const QString &lastName,
                               const QString &phone, QObject *ctx, Callback<OtpChallenge> cb);
    CallHandle resendOtp(const OtpChallenge &challenge, QObject *ctx, Callback<void> cb);
    CallHandle isEmailAvailable(const QString &email, std::optional<qint64> exceptUserId, QObject *ctx,
                                Callback<bool> cb);

    // ---- Profile -----------------------------------------------------------
    CallHandle updateSelf(std::optional<QString> email, std::optional<QString> firstName, std::optional<QString> lastName,
                          std::optional<QString> password, QObject *ctx, Callback<void> cb);
    CallHandle updateLocale(const QString &code, QObject *ctx, Callback<void> cb);
    CallHandle uploadAvatar(const QString &filePath, QObject *ctx, Callback<void> cb);
    CallHandle deleteAvatar(QObject *ctx, Callback<void> cb);
    // The address the deletion code was sent to (empty when the server named none).
    CallHandle requestAccountDeleteCode(QObject *ctx, Callback<QString> cb);
    CallHandle deleteAccount(const QString &code, QObject *ctx, Callback<void> cb);
    CallHandle fetchAbout(QObject *ctx, Callback<AboutInfo> cb);

private:
    ApiService &m_api;
};
