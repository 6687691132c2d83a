#include "api/api_service.h"

#include "core/money.h"
#include "core/preferences.h"
#include "core/secret_store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kToken = QStringLiteral("auth_token");
const QString kEmail = QStringLiteral("auth_email");
const QString kUserId = QStringLiteral("auth_user_id");
const QString kFirstName = QStringLiteral("auth_first_name");
const QString kLastName = QStringLiteral("auth_last_name");
const QString kPhotoUrl = QStringLiteral("auth_photo_url");
const QString kIsSuperAdmin = QStringLiteral("auth_is_super_admin");
const QString kLocale = QStringLiteral("auth_locale");
const QString kIssues = QStringLiteral("auth_issues_to_track");
const QString kActive = QStringLiteral("auth_active_issue_to_track");

// A stored book list that is not a JSON array of books (only a damaged store
// holds one) restores as no books; the background refresh brings them back.
QList<IssueToTrack> readStoredBooks(const QString &text) {
    try {
        const JsonDocument doc = JsonDocument::parse(text.toUtf8());
        return readList<IssueToTrack>(doc.root());
    } catch (const JsonReadError &) {
        return {};
    }
}
} // namespace

ApiService::SessionUser ApiService::readUser(const JsonReader &r) {
    SessionUser u;
    u.email = r.textOpt("email");
    u.id = r.integerOpt("id");
    u.firstName = r.textOpt("firstName");
    u.lastName = r.textOpt("lastName");
    u.isSuperAdmin = r.flag("isSuperAdmin");
    u.locale = r.text("locale", QStringLiteral("es"));
    u.photoUrl = r.textOpt("photoUrl");
    if (r.has("issuesToTrack"))
        u.issuesToTrack = r.list<IssueToTrack>("issuesToTrack");
    return u;
}

void ApiService::applyUser(const SessionUser &u) {
    m_email = u.email;
    m_userId = u.id;
    m_firstName = u.firstName;
    m_lastName = u.lastName;
    m_isSuperAdmin = u.isSuperAdmin;
    const bool localeChanged = m_locale != u.locale;
    m_locale = u.locale;
    m_photoUrl = u.photoUrl;
    if (u.issuesToTrack)
        m_issuesToTrack = *u.issuesToTrack;
    if (localeChanged)
        emit this->localeChanged(m_locale);
}

void ApiService::persistUser() {
    m_prefs.setString(kEmail, m_email.value_or(QString()));
    m_prefs.setInteger(kUserId, m_userId.value_or(0));
    m_prefs.setString(kFirstName, m_firstName.value_or(QString()));
    m_prefs.setString(kLastName, m_lastName.value_or(QString()));
    m_prefs.setString(kLocale, m_locale);
    m_prefs.setFlag(kIsSuperAdmin, m_isSuperAdmin);
    QJsonArray books;
    for (const IssueToTrack &b : m_issuesToTrack)
        books.append(b.toJson());
    m_prefs.setString(kIssues, QString::fromUtf8(QJsonDocument(books).toJson(QJsonDocument::Compact)));
    m_prefs.setInteger(kActive, m_activeIssueToTrackId.value_or(0));
    if (m_photoUrl)
        m_prefs.setString(kPhotoUrl, *m_photoUrl);
    else
        m_prefs.remove(kPhotoUrl);
    sessionUpdated();
}

// Everything that follows the session outside this class: money's default
// currency here, the shell's listeners through the signal.
void ApiService::sessionUpdated() {
    setDefaultCurrency(currencyCode());
    emit sessionChanged();
}

void ApiService::saveSession(const QString &token, const SessionUser &user, std::optional<qint64> activeId) {
    ++m_sessionGeneration;
    m_token = token;
    applyUser(user);
    if (activeId)
        m_activeIssueToTrackId = activeId;
    else if (!m_issuesToTrack.isEmpty())
        m_activeIssueToTrackId = m_issuesToTrack.first().id;
    else
        m_activeIssueToTrackId.reset();
    m_secrets.write(kToken, token);
    persistUser();
    applyBrand();
}

void ApiService::settleActiveBook() {
    if (m_issuesToTrack.isEmpty())
        return;
    for (const IssueToTrack &b : m_issuesToTrack)
        if (m_activeIssueToTrackId && b.id == *m_activeIssueToTrackId)
            return;
    m_activeIssueToTrackId = m_issuesToTrack.first().id;
}

void ApiService::loadSession(QObject *ctx, std::function<void()> done) {
    m_email = m_prefs.string(kEmail);
    m_userId = m_prefs.integer(kUserId);
    m_firstName = m_prefs.string(kFirstName);
    m_lastName = m_prefs.string(kLastName);
    m_locale = m_prefs.string(kLocale).value_or(QStringLiteral("es"));
    m_photoUrl = m_prefs.string(kPhotoUrl);
    m_isSuperAdmin = m_prefs.flag(kIsSuperAdmin).value_or(false);
    if (auto books = m_prefs.string(kIssues))
        m_issuesToTrack = readStoredBooks(*books);
    const qint64 active = m_prefs.integer(kActive).value_or(0);
    m_activeIssueToTrackId = active != 0 ? std::optional<qint64>(active) : std::nullopt;
    applyBrand();
    emit localeChanged(m_locale);
    sessionUpdated();

    QPointer<QObject> owner(ctx);
    const bool owned = ctx != nullptr;
    m_secrets.read(kToken, this, [this, owner, owned, done](std::optional<QString> token) {
        m_token = token;
        if (m_token) {
            sessionUpdated();
            refreshUser(this, [](Result<void>) {});
        }
        if (done && (!owned || owner))
            done();
    });
}

CallHandle ApiService::verifyOtp(const OtpChallenge &challenge, const QString &code, QObject *ctx,
                                 Callback<void> cb) {
    const QJsonObject body{{QStringLiteral("email"), challenge.email},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("purpose"), challenge.purpose}};
    return send<void>(ApiRequest::post(QStringLiteral("/api/verify-otp"), body)
                          .withHeaders(ApiRequest::Headers::ContentTypeOnly),
                      ctx, std::move(cb), [this](const ApiAnswer &a) {
                          const JsonReader &r = a.expect(200);
                          const QString token = r.requiredText("token");
                          const SessionUser user = readUser(r.requiredObject("user"));
                          const std::optional<qint64> active = r.integerOpt("activeIssueToTrackId");
                          saveSession(token, user, active);
                      });
}

CallHandle ApiService::refreshUser(QObject *ctx, Callback<void> cb) {
    return send<void>(ApiRequest::cachedGet(QStringLiteral("/api/me")), ctx, std::move(cb),
                      [this](const ApiAnswer &a) {
                          applyUser(readUser(a.expect(200)));
                          settleActiveBook();
                          applyBrand();
                          persistUser();
                      });
}

CallHandle ApiService::refreshIssuesToTrack(QObject *ctx, Callback<void> cb) {
    return send<void>(ApiRequest::cachedGet(QStringLiteral("/api/issues-to-track")), ctx, std::move(cb),
                      [this](const ApiAnswer &a) {
                          const JsonReader &r = a.expect(200);
                          if (!r.has("items"))
                              JsonReader::fail("items", "a list of books");
                          m_issuesToTrack = r.list<IssueToTrack>("items");
                          settleActiveBook();
                          persistUser();
                      });
}

std::optional<IssueToTrack> ApiService::activeIssueToTrack() const {
    if (m_issuesToTrack.isEmpty())
        return std::nullopt;
    if (m_activeIssueToTrackId)
        for (const IssueToTrack &b : m_issuesToTrack)
            if (b.id == *m_activeIssueToTrackId)
                return b;
    return m_issuesToTrack.first();
}

void ApiService::setActiveIssueToTrack(qint64 id) {
    m_activeIssueToTrackId = id;
    applyBrand();
    m_prefs.setInteger(kActive, id);
    sessionUpdated();
}

void ApiService::applyBrand() {
    const auto book = activeIssueToTrack();
    emit brandChanged(book ? book->themeColor : QString());
}

void ApiService::logout() {
    ++m_sessionGeneration;
    m_token.reset();
    m_email.reset();
    m_userId.reset();
    m_firstName.reset();
    m_lastName.reset();
    m_photoUrl.reset();
    m_activeIssueToTrackId.reset();
    m_isSuperAdmin = false;
    m_issuesToTrack = {};
    m_secrets.remove(kToken);
    m_prefs.clearExcept();
    m_prefs.setString(kLocale, m_locale);
    sessionUpdated();
}

void ApiService::setLocaleLocal(const QString &code) {
    if (code == m_locale)
        return;
    m_locale = code;
    m_prefs.setString(kLocale, code);
    emit localeChanged(code);
    emit sessionChanged();
}

CallHandle ApiService::refreshAiStatus(QObject *ctx, Callback<void> cb) {
    return send<void>(
        ApiRequest::cachedGet(QStringLiteral("/api/ai/status")), ctx, std::move(cb),
        [this](const ApiAnswer &a) {
            if (a.status() != 200)
                return;
            const bool enabled = a.json().exactTrue("enabled");
            if (enabled != m_aiEnabled) {
                m_aiEnabled = enabled;
                emit aiEnabledChanged(enabled);
            }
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
            if (a.status() != 200)
                return std::nullopt;
            return VersionManifest::fromJson(a.json());
        },
        [](CallError) { return Result<Manifest>(Manifest()); });
}

CallHandle ApiService::probe(QObject *ctx, Callback<bool> cb) {
    return send<bool>(
        ApiRequest::get(QStringLiteral("/api/version")).withHeaders(ApiRequest::Headers::None), ctx, std::move(cb),
        [](const ApiAnswer &) { return true; }, [](CallError) { return Result<bool>(false); });
}

std::optional<QString> ApiService::displayName() const {
    const QString first = m_firstName.value_or(QString()).trimmed();
    const QString last = m_lastName.value_or(QString()).trimmed();
    if (first.isEmpty() && last.isEmpty())
        return std::nullopt;
    return (first + u' ' + last).trimmed();
}

QString ApiService::currencyCode() const {
    const auto book = activeIssueToTrack();
    return book ? book->currency : QStringLiteral("PEN");
}

std::optional<QString> ApiService::issueToTrackName() const {
    const auto book = activeIssueToTrack();
    return book ? std::optional<QString>(book->name) : std::nullopt;
}

bool ApiService::isAdmin() const {
    const auto book = activeIssueToTrack();
    return book && book->isAdmin;
}
