#pragma once

#include "api/result.h"
#include "shell/app_lock.h"
#include "ui/kit/page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class Button;
class ChoiceTile;
class LabelledRow;
class QBoxLayout;
class Session;
class StatusPill;
class TextLabel;
class ElidedText;
class DividerLine;

namespace profile_detail {
class ProfileAvatar;
} // namespace profile_detail

// The signed-in user's own page: photo, names and role in the active book;
// the active book; the app's language; the app lock where this computer
// offers one; the legal pages; and, for an admin of the active book, deleting
// the whole account with a typed word and an e-mailed code. One busy flag
// keeps a second action from starting while one runs.
class ProfileScreen : public Page {
    Q_OBJECT
public:
    ProfileScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // The photo's address with the page's counter added as "v": after "&"
    // when the address already has a query, else after "?".
    static QString versionedPhoto(const QString &photoPath, int version);

    bool isBusy() const { return m_busy; }
    int photoVersion() const { return m_photoVersion; }
    bool isWide() const { return m_wide; }
    std::optional<LockKind> lockKind() const { return m_lockKind; }
    // The server path the avatar shows; empty without a photo.
    QString avatarPath() const;

    void photoOptions();
    void changeLanguage(const QString &code);
    void toggleLock(bool on);
    void refresh();
    void confirmDeleteAccount();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupIdentity();
    void setupSettings();
    void setupBookCard(QBoxLayout *column);
    void setupLanguage(QBoxLayout *column);
    void setupSecurity(QBoxLayout *column);
    void setupLegal(QBoxLayout *column);
    void setupDangerZone(QBoxLayout *column);
    void arrangePanes();
    void retranslate();
    void render();
    void renderIdentity();
    void renderSettings();
    void setBusy(bool busy);
    void pickAvatar(bool camera);
    void uploadAvatar(const QString &path);
    void removeAvatar();
    void askDeleteCode(const QString &email);
    void deleteAccount(const QString &code);

    ApiService &m_api;
    Session &m_session;
    bool m_busy = false;
    int m_photoVersion = 0;
    std::optional<LockKind> m_lockKind;
    bool m_wide = false;
    CallHandle m_call, m_refreshCall;

    QWidget *m_panes = nullptr;
    QBoxLayout *m_panesLayout = nullptr;
    QWidget *m_identity = nullptr;
    QWidget *m_settings = nullptr;
    DividerLine *m_paneDivider = nullptr;
    profile_detail::ProfileAvatar *m_avatar = nullptr;
    Button *m_photoButton = nullptr;
    TextLabel *m_name = nullptr;
    TextLabel *m_email = nullptr;
    StatusPill *m_role = nullptr;
    TextLabel *m_bookCaption = nullptr;
    ElidedText *m_bookName = nullptr;
    StatusPill *m_currency = nullptr;
    LabelledRow *m_auditTile = nullptr;
    TextLabel *m_languageCaption = nullptr;
    QList<ChoiceTile *> m_languageTiles;
    QWidget *m_security = nullptr;
    TextLabel *m_securityCaption = nullptr;
    LabelledRow *m_lockRow = nullptr;
    TextLabel *m_legalCaption = nullptr;
    QList<LabelledRow *> m_legalTiles;
    QWidget *m_dangerZone = nullptr;
    TextLabel *m_dangerCaption = nullptr;
    LabelledRow *m_deleteTile = nullptr;
};
