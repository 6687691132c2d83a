/*
 * Turns a held left button, or a context menu request, on a target widget into one action. An
 * event filter starts a timer on the press and stops it when the pointer moves too far, leaves or
 * lets go; if the timer runs out, the action fires and the release that follows is swallowed. A
 * context menu request runs the same action, directly or through a menu of one entry.
 */
#include "ui/long_press.h"

#include "ui/kit/menu_placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

LongPress *LongPress::attach(QWidget *target, const QString &menuLabel, std::function<void()> action) {
    // The target becomes the parent and deletes the helper, so the caller need not keep the
    // pointer.
    return new LongPress(target, menuLabel, std::move(action));
}

LongPress::LongPress(QWidget *target, const QString &menuLabel, std::function<void()> action)
    : QObject(target), m_target(target), m_menuLabel(menuLabel), m_action(std::move(action)), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(kHoldMs);
    connect(m_timer, &QTimer::timeout, this, &LongPress::fire);
    target->setContextMenuPolicy(Qt::DefaultContextMenu);
    target->installEventFilter(this);
}

bool LongPress::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Each left press starts clean, so an earlier hold whose release never arrived cannot
            // swallow this one's.
            m_fired = false;
            m_pressAt = mouse->position().toPoint();
            m_timer->start();
        }
        break;
    }
    case QEvent::MouseMove:
        // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and
        // 5 down makes 11 and cancels the hold.
        if (m_timer->isActive() &&
            (static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressAt).manhattanLength() >
                QApplication::startDragDistance())
            m_timer->stop();
        break;
    case QEvent::MouseButtonRelease:
        m_timer->stop();
        // Just the left release after a fired hold is kept from the target; other releases pass
        // through.
        if (m_fired && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_fired = false;
            return true;
        }
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::EnabledChange: m_timer->stop(); break;
    case QEvent::ContextMenu:
        // A disabled target runs nothing, and its event goes on as usual.
        if (m_target->isEnabled()) {
            if (m_menuLabel.isEmpty()) {
                if (m_action)
                    m_action();
            } else {
                showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            }
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void LongPress::fire() {
    if (!m_target->isEnabled() || !m_target->isVisible())
        return;
    // Set before the action, which may run an event loop of its own in which the release already
    // arrives.
    m_fired = true;
    // The press becomes the hold: the button is no longer down, so its
    // release clicks nothing.
    if (auto *button = qobject_cast<QAbstractButton *>(m_target))
        button->setDown(false);
    if (m_action)
        m_action();
}

void LongPress::showMenu(const QPoint &globalPos) {
    auto *menu = new QMenu(m_target);
    menu->setObjectName(QStringLiteral("longPressMenu"));
    // The menu frees itself on closing, so repeated requests do not pile up menus on the target.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entry takes the label as it is now; a later setMenuLabel shows in the next menu opened.
    QAction *entry = menu->addAction(m_menuLabel);
    QPointer<LongPress> self(this);
    connect(entry, &QAction::triggered, this, [self] {
        if (self && self->m_action)
            self->m_action();
    });
    popupInWindow(menu, m_target, globalPos);
}
