#pragma once

#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/lock_screen.h"

#include <QPointer>
#include <QWidget>

// Wraps the signed-in root view and keeps the app lock over the whole window:
// the lock screen while locked, the plain cover while the app is not the
// active one, over every screen, sheet and dialog opened after it.
class LockGate : public QWidget {
    Q_OBJECT
public:
    LockGate(QWidget *child, Session &session, AppLock &lock = AppLock::instance(), QWidget *parent = nullptr);
    ~LockGate() override;

    QWidget *child() const { return m_child; }
    LockScreen *lockScreen() const { return m_lockScreen; }
    LockCover *cover() const { return m_cover; }
    bool coverShown() const;
    LifecycleState lastState() const { return m_state; }

    // A lifecycle change, as AppLifecycle reports it.
    void setLifecycleState(LifecycleState state);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    Session &m_session;
    AppLock &m_lock;
    QWidget *m_child;
    LifecycleState m_state = LifecycleState::Resumed;
    QPointer<LockScreen> m_lockScreen;
    QPointer<LockCover> m_cover;
};
