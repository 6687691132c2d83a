#pragma once

#include "shell/app_lock.h"
#include "ui/theme.h"

#include <QWidget>

#include <functional>

class Button;
class Session;
class Spinner;
class TextLabel;

// The badge of the lock screen: a white circle holding the method's icon, a
// red lock after a failed attempt, or a spinner while a prompt runs.
class LockBadge : public QWidget {
    Q_OBJECT
public:
    explicit LockBadge(QWidget *parent = nullptr);
    void setState(const QString &iconName, ColorRole role, bool busy);
    QSize sizeHint() const override { return {128, 136}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    ColorRole m_role = ColorRole::Primary;
    Spinner *m_spinner;
};

// The unlock screen: asks for authentication as soon as it shows, and offers
// to sign in with another account.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(Session &session, AppLock &lock = AppLock::instance(), QWidget *parent = nullptr);

    LockKind method() const { return m_kind; }
    bool isBusy() const { return m_busy; }
    bool hasFailed() const { return m_failed; }
    // Asks for the unlock as the unlock button does, or waits for the prompt
    // on view, and runs unlocked once the app is unlocked; a refusal drops it
    // and the screen says it failed.
    void unlockThen(std::function<void()> unlocked);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitUnlockButton();
    void start();
    void unlock();
    void signOut();
    void render();

    Session &m_session;
    AppLock &m_lock;
    LockKind m_kind = LockKind::Passcode;
    bool m_busy = false;
    bool m_failed = false;
    bool m_started = false;
    std::function<void()> m_afterUnlock;

    TextLabel *m_logo;
    LockBadge *m_badge;
    TextLabel *m_title;
    TextLabel *m_message;
    Button *m_unlock;
    QString m_unlockLead;   // "Unlock with "
    QString m_unlockMethod; // the method's name
    Button *m_signOut;
};

// The plain cover laid over the app while it is not the active app.
class LockCover : public QWidget {
    Q_OBJECT
public:
    explicit LockCover(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
};
