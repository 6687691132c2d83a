/*
 * Ties the app lock to what the window shows. Changes of the lock, changes of the app's lifecycle
 * and the gate's own show event all end in render, which reads the lock and the last state afresh
 * and adds, shows, hides or drops the two layers to match. It works from that state alone, so a
 * repeated call settles on the same layers.
 */
#include "shell/lock_gate.h"

#include "shell/lock_screen.h"
#include "shell/overlay_stack.h"

#include <QVBoxLayout>

LockGate::LockGate(QWidget *child, Session &session, AppLock &lock, QWidget *parent)
    : QWidget(parent), m_session(session), m_lock(lock), m_child(child) {
    setObjectName(QStringLiteral("lockGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    connect(&m_lock, &AppLock::changed, this, &LockGate::render);
    connect(&AppLifecycle::instance(), &AppLifecycle::changed, this, &LockGate::setLifecycleState);
}

LockGate::~LockGate() {
    // The layers live in the window, not in the gate: they leave with it.
    for (QWidget *layer : {static_cast<QWidget *>(m_lockScreen.data()), static_cast<QWidget *>(m_cover.data())})
        if (layer) {
            layer->hide();
            layer->deleteLater();
        }
    if (window() != this)
        OverlayStack::of(this)->update();
}

bool LockGate::coverShown() const { return m_cover && !m_cover->isHidden(); }

void LockGate::setLifecycleState(LifecycleState state) {
    // Stored before the lock is told, so a render set off by the lock's changed signal already
    // sees the new state.
    m_state = state;
    if (state == LifecycleState::Paused || state == LifecycleState::Hidden)
        m_lock.didLeave();
    else if (state == LifecycleState::Resumed)
        m_lock.didReturn();
    render();
}

void LockGate::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    render();
}

void LockGate::render() {
    // Until the gate sits in a window there is nothing to cover.
    if (window() == this)
        return;
    OverlayStack *stack = OverlayStack::of(this);
    if (m_lock.locked()) {
        if (!m_lockScreen) {
            m_lockScreen = new LockScreen(m_session, m_lock);
            stack->add(m_lockScreen, OverlayStack::Lock);
        }
        m_lockScreen->show();
        m_lockScreen->setFocus(Qt::OtherFocusReason);
    } else if (m_lockScreen) {
        m_lockScreen->hide();
        m_lockScreen->deleteLater();
        // The delete is deferred, so the pointer is cleared here: a lock that returns before it
        // happens gets a new screen.
        m_lockScreen.clear();
    }

    // Every state but Resumed covers, not just the two that call didLeave. A running prompt holds
    // the cover back.
    const bool cover = !m_lock.locked() && m_lock.enabled() && !m_lock.asking() && m_state != LifecycleState::Resumed;
    if (cover && !m_cover) {
        m_cover = new LockCover;
        stack->add(m_cover, OverlayStack::Cover);
    }
    if (m_cover)
        m_cover->setVisible(cover);
    stack->update();
}
