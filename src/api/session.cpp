/*
 * Holds the signed-in account, its books and the active book in memory, with a copy in the
 * preferences and the token in the secret store. Sign-in, refresh and book changes alter the
 * fields first, then persistUser writes the copy and sessionUpdated passes the book's currency and
 * zone on before it signals. restore goes the other way: preferences at once, the token later
 * through a callback. Brand, currency, zone and today come from activeIssueToTrack, so the list
 * and the active id must be settled before they are read.
 */
#include "api/session.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "core/preferences.h"
#include "core/secret_store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Renaming a key makes restore miss what an earlier run stored. This one belongs to the secret
// store, the rest to the preferences.
const QString kToken = QStringLiteral("auth_token");
const QString kEmail = QStringLiteral("auth_email");
const QString kUserId = QStringLiteral("auth_user_id");
const QString kFirstName = QStringLiteral("auth_first_name");
const QString kLastName = QStringLiteral("auth_last_name");
const QString kPhotoUrl = QStringLiteral("auth_photo_url");
const QString kIsSuperAdmin = QStringLiteral("auth_is_super_admin");
const QString kLocale = QStringLiteral("auth_locale");
// The language was chosen on this device while signed out, and the account
// has not said it yet.
const QString kLocaleChosen = QStringLiteral("auth_locale_chosen");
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

SessionUser SessionUser::fromJson(const JsonReader &r) {
    SessionUser u;
    u.email = r.textOpt("email");
    u.id = r.integerOpt("id");
    u.firstName = r.textOpt("firstName");
    u.lastName = r.textOpt("lastName");
    u.isSuperAdmin = r.flag("isSuperAdmin");
    u.locale = r.text("locale", QStringLiteral("es"));
    u.photoUrl = r.textOpt("photoUrl");
    // No list and an empty list differ: without the key applyUser keeps the books it has, with []
    // it clears them.
    if (r.has("issuesToTrack"))
        u.issuesToTrack = r.list<IssueToTrack>("issuesToTrack");
    return u;
}

Session::Session(Preferences &prefs, SecretStore &secrets, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_secrets(secrets) {}

Session::~Session() = default;

void Session::applyUser(const SessionUser &u) {
    m_email = u.email;
    m_userId = u.id;
    m_firstName = u.firstName;
    m_lastName = u.lastName;
    m_isSuperAdmin = u.isSuperAdmin;
    // A language the user chose before signing in outranks the account's
    // until the account has it too (ApiService tells it).
    if (m_localeChosen && u.locale == m_locale)
        forgetChosenLocale();
    // Example: "en" chosen while signed out stays while the account says "es". Once the account
    // says "en" the mark is dropped, and a later "es" is followed.
    const QString locale = m_localeChosen ? m_locale : u.locale;
    const bool localeChanged = m_locale != locale;
    m_locale = locale;
    m_photoUrl = u.photoUrl;
    if (u.issuesToTrack)
        m_issuesToTrack = *u.issuesToTrack;
    // The local flag hides the signal's name, hence this->. Emitting after the assignments lets a
    // listener read the new user.
    if (localeChanged)
        emit this->localeChanged(m_locale);
}

void Session::persistUser() {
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
// currency and the wall clock's zone (every date shown is the book's) here,
// the shell's listeners through the signal.
void Session::sessionUpdated() {
    // Both are set before the signal, so a listener that formats money or dates already gets the
    // active book's.
    setDefaultCurrency(currencyCode());
    LocalZone::setBookZone(timeZone());
    emit sessionChanged();
}

// Keeps the active id while its book is still listed, else takes the first: books 4 and 9 with id
// 7 give 4. An empty list leaves the id as it is.
void Session::settleActiveBook() {
    if (m_issuesToTrack.isEmpty())
        return;
    for (const IssueToTrack &b : m_issuesToTrack)
        if (m_activeIssueToTrackId && b.id == *m_activeIssueToTrackId)
            return;
    m_activeIssueToTrackId = m_issuesToTrack.first().id;
}

// Between the two stages the user and books are known but the token is not, so authHeaders stays
// empty until the token arrives. tokenRead runs whether or not one was found; an empty function is
// skipped.
void Session::restore(std::function<void()> tokenRead) {
    m_email = m_prefs.string(kEmail);
    m_userId = m_prefs.integer(kUserId);
    m_firstName = m_prefs.string(kFirstName);
    m_lastName = m_prefs.string(kLastName);
    m_locale = m_prefs.string(kLocale).value_or(QStringLiteral("es"));
    m_localeChosen = m_prefs.flag(kLocaleChosen).value_or(false);
    m_photoUrl = m_prefs.string(kPhotoUrl);
    m_isSuperAdmin = m_prefs.flag(kIsSuperAdmin).value_or(false);
    if (auto books = m_prefs.string(kIssues))
        m_issuesToTrack = readStoredBooks(*books);
    const qint64 active = m_prefs.integer(kActive).value_or(0);
    m_activeIssueToTrackId = active != 0 ? std::optional<qint64>(active) : std::nullopt;
    applyBrand();
    emit localeChanged(m_locale);
    sessionUpdated();

    m_secrets.read(kToken, this, [this, tokenRead = std::move(tokenRead)](std::optional<QString> token) {
        m_token = token;
        if (m_token)
            sessionUpdated();
        if (tokenRead)
            tokenRead();
    });
}

void Session::begin(const QString &token, const SessionUser &user, std::optional<qint64> activeId) {
    // Moves on at sign-in and logout alone, so a number noted earlier shows whether the session
    // has since been replaced.
    ++m_generation;
    m_token = token;
    applyUser(user);
    // Runs after applyUser, which may bring the list. Without an id the first book is taken, and
    // without books the old id is cleared, so it does not carry over to this sign-in.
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

void Session::setUser(const SessionUser &user) {
    applyUser(user);
    persistUser();
}

void Session::refreshUser(const SessionUser &user) {
    applyUser(user);
    // Comes after applyUser, which may replace the list, and before applyBrand and persistUser,
    // which use the id settled here.
    settleActiveBook();
    applyBrand();
    persistUser();
}

void Session::setIssuesToTrack(QList<IssueToTrack> books) {
    m_issuesToTrack = std::move(books);
    settleActiveBook();
    persistUser();
}

void Session::addIssueToTrack(const IssueToTrack &book) {
    m_issuesToTrack.append(book);
    m_activeIssueToTrackId = book.id;
    persistUser();
}

void Session::replaceIssueToTrack(const IssueToTrack &book, bool repaint) {
    for (IssueToTrack &b : m_issuesToTrack)
        if (b.id == book.id)
            b = book;
    if (repaint)
        applyBrand();
    persistUser();
}

void Session::removeIssueToTrack(qint64 id) {
    m_issuesToTrack.removeIf([id](const IssueToTrack &b) { return b.id == id; });
    if (m_activeIssueToTrackId == id) {
        if (m_issuesToTrack.isEmpty())
            m_activeIssueToTrackId.reset();
        else
            m_activeIssueToTrackId = m_issuesToTrack.first().id;
    }
    applyBrand();
    persistUser();
}

// Held in memory only: neither persistUser nor restore touches it, and logout leaves it as it is.
void Session::setAiEnabled(bool enabled) {
    if (enabled == m_aiEnabled)
        return;
    m_aiEnabled = enabled;
    emit aiEnabledChanged(enabled);
}

// Falls back to the first book when the id is unset or unlisted, without changing the id. The
// caller gets a copy, which later changes to the list do not reach.
std::optional<IssueToTrack> Session::activeIssueToTrack() const {
    if (m_issuesToTrack.isEmpty())
        return std::nullopt;
    if (m_activeIssueToTrackId)
        for (const IssueToTrack &b : m_issuesToTrack)
            if (b.id == *m_activeIssueToTrackId)
                return b;
    return m_issuesToTrack.first();
}

void Session::setActiveIssueToTrack(qint64 id) {
    m_activeIssueToTrackId = id;
    applyBrand();
    m_prefs.setInteger(kActive, id);
    sessionUpdated();
}

void Session::applyBrand() {
    const auto book = activeIssueToTrack();
    emit brandChanged(book ? book->themeColor : QString());
}

void Session::logout() {
    ++m_generation;
    m_token.reset();
    m_email.reset();
    m_userId.reset();
    m_firstName.reset();
    m_lastName.reset();
    m_photoUrl.reset();
    m_activeIssueToTrackId.reset();
    m_isSuperAdmin = false;
    m_issuesToTrack = {};
    forgetChosenLocale();
    m_secrets.remove(kToken);
    m_prefs.clearExcept();
    // Written again after the clearing: the language outlives the account, and restore reads it
    // from here.
    m_prefs.setString(kLocale, m_locale);
    // With no books left, this sets the default currency to PEN and hands on an empty zone.
    sessionUpdated();
}

void Session::setLocaleLocal(const QString &code) {
    if (code == m_locale)
        return;
    m_locale = code;
    m_prefs.setString(kLocale, code);
    // Chosen before signing in: the sign-in keeps it and tells the account.
    if (!m_token) {
        m_localeChosen = true;
        m_prefs.setFlag(kLocaleChosen, true);
    }
    emit localeChanged(code);
    // Currency and zone do not depend on the language, so the signal goes out without
    // sessionUpdated.
    emit sessionChanged();
}

void Session::forgetChosenLocale() {
    m_localeChosen = false;
    m_prefs.remove(kLocaleChosen);
}

QList<std::pair<QByteArray, QByteArray>> Session::authHeaders() const {
    QList<std::pair<QByteArray, QByteArray>> h;
    // Without a token the book header is left out too.
    if (!m_token)
        return h;
    h.append({"Authorization", "Bearer " + m_token->toUtf8()});
    if (m_activeIssueToTrackId)
        h.append({"X-Issue-To-Track-Id", QByteArray::number(*m_activeIssueToTrackId)});
    return h;
}

std::optional<QString> Session::displayName() const {
    const QString first = m_firstName.value_or(QString()).trimmed();
    const QString last = m_lastName.value_or(QString()).trimmed();
    if (first.isEmpty() && last.isEmpty())
        return std::nullopt;
    // The outer trim removes the joining space when one part is empty: "Ana" with no last name
    // gives "Ana", not "Ana ".
    return (first + u' ' + last).trimmed();
}

QString Session::currencyCode() const {
    const auto book = activeIssueToTrack();
    return book ? book->currency : QStringLiteral("PEN");
}

QString Session::timeZone() const {
    const auto book = activeIssueToTrack();
    return book ? book->timezone : QString();
}

QDate Session::today() const { return Clock::todayIn(timeZone()); }

std::optional<QString> Session::issueToTrackName() const {
    const auto book = activeIssueToTrack();
    return book ? std::optional<QString>(book->name) : std::nullopt;
}

// Concerns the active book, not the account's m_isSuperAdmin, and is false without a book.
bool Session::isAdmin() const {
    const auto book = activeIssueToTrack();
    return book && book->isAdmin;
}
