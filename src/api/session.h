#pragma once

#include "models/book.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class JsonReader;
class Preferences;
class SecretStore;

// The server's user object, read completely before any session field changes.
struct SessionUser {
    std::optional<QString> email;
    std::optional<qint64> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool isSuperAdmin = false;
    QString locale;
    std::optional<QString> photoUrl;
    std::optional<QList<IssueToTrack>> issuesToTrack; // absent keeps the current list

    static SessionUser fromJson(const JsonReader &r);
};

// The signed-in session: the user, their books and the active one, the
// language, the assistant flag, and the palette that follows the active book.
// It is kept in the preferences (the token in the secret store) and comes
// back at the next start.
//
// Screens read it and listen to its signals; the calls that change it on the
// server (sign-in, refreshes, book and profile edits) live in ApiService and
// hand it their answers through the "changes from answers" below.
class Session : public QObject {
    Q_OBJECT
public:
    Session(Preferences &prefs, SecretStore &secrets, QObject *parent = nullptr);
    ~Session() override;

    bool isSignedIn() const { return m_token.has_value(); }
    std::optional<QString> email() const { return m_email; }
    std::optional<qint64> userId() const { return m_userId; }
    std::optional<QString> firstName() const { return m_firstName; }
    std::optional<QString> lastName() const { return m_lastName; }
    bool isSuperAdmin() const { return m_isSuperAdmin; }
    QString locale() const { return m_locale; }
    std::optional<QString> photoUrl() const { return m_photoUrl; }
    std::optional<qint64> activeIssueToTrackId() const { return m_activeIssueToTrackId; }
    bool aiEnabled() const { return m_aiEnabled; }
    // The language was chosen on this device while signed out and the account
    // does not have it yet: it outranks the account's until then.
    bool localeChosen() const { return m_localeChosen; }
    // A copy of the user's books, in the server's order.
    QList<IssueToTrack> issuesToTrack() const { return m_issuesToTrack; }
    // The book whose id is the active id, else the first book, else none.
    std::optional<IssueToTrack> activeIssueToTrack() const;
    std::optional<QString> displayName() const;
    QString currencyCode() const;
    // The active book's time zone, which says what day it is for the book's
    // records (empty without a book), and that day now.
    QString timeZone() const;
    QDate today() const;
    std::optional<QString> issueToTrackName() const;
    bool isAdmin() const;

    // The headers a backend call or a picture fetch sends: the token and the book.
    QList<std::pair<QByteArray, QByteArray>> authHeaders() const;
    // Counts sign-ins and sign-outs. A request takes the value it was sent
    // under; its answer is dropped, effects and cache write included, once
    // the value has moved on.
    quint64 generation() const { return m_generation; }

    // Restores the stored session and paints its book's palette; `tokenRead`
    // runs once the token has been read from the secret store.
    void restore(std::function<void()> tokenRead);
    void setActiveIssueToTrack(qint64 id);
    // Wipes the session, the token, the answer cache, the outbox and the app
    // lock switch; keeps the language, the assistant flag and the offline flag.
    void logout();
    // Changes the session language without the server. A language chosen
    // while signed out is kept through the sign-in (the account's own does
    // not replace it) until the account has it too.
    void setLocaleLocal(const QString &code);
    // A language chosen since in the profile replaces one chosen before the sign-in.
    void forgetChosenLocale();
    // Repaints the palette of the active book (through brandChanged).
    void applyBrand();

    // ---- Changes from answers (the calls in ApiService) ----------------------
    // A new sign-in: the token and user are stored, the active book is the
    // given one, else the first; the palette follows.
    void begin(const QString &token, const SessionUser &user, std::optional<qint64> activeId);
    // The user as the server now has it (a profile edit).
    void setUser(const SessionUser &user);
    // The user refreshed at start or on demand: also settles the active book on
    // a listed one and repaints.
    void refreshUser(const SessionUser &user);
    // The books as the server now lists them; the active book is settled on a
    // listed one. No repaint.
    void setIssuesToTrack(QList<IssueToTrack> books);
    // A new book, which becomes the active one (the palette is left to whoever
    // shows it).
    void addIssueToTrack(const IssueToTrack &book);
    // A book's new state, matched by id; `repaint` paints the active book's
    // palette again.
    void replaceIssueToTrack(const IssueToTrack &book, bool repaint = false);
    // A deleted book leaves at once; the first other book becomes active.
    void removeIssueToTrack(qint64 id);
    void setAiEnabled(bool enabled);

signals:
    // Any session field changed (sign-in, refresh, book switch, sign-out...).
    void sessionChanged();
    // The palette to paint: the active book's theme colour, empty for the
    // default palette. Emitted only where the palette follows the book (not
    // when a new book is created).
    void brandChanged(const QString &themeColor);
    void localeChanged(const QString &code);
    void aiEnabledChanged(bool enabled);

private:
    void applyUser(const SessionUser &user);
    void persistUser();
    void settleActiveBook();
    void sessionUpdated();

    Preferences &m_prefs;
    SecretStore &m_secrets;
    quint64 m_generation = 0;

    std::optional<QString> m_token;
    std::optional<QString> m_email;
    std::optional<qint64> m_userId;
    std::optional<QString> m_firstName;
    std::optional<QString> m_lastName;
    bool m_isSuperAdmin = false;
    QString m_locale = QStringLiteral("es");
    std::optional<QString> m_photoUrl;
    QList<IssueToTrack> m_issuesToTrack;
    std::optional<qint64> m_activeIssueToTrackId;
    bool m_aiEnabled = false;
    bool m_localeChosen = false;
};
