#pragma once

// A turn of the mouse wheel as the window system delivers it: to the deepest
// widget under the pointer, and spontaneous, so Qt hands it on to the parents
// while the widgets on the way do not take it. (QApplication::sendEvent marks
// an event as not spontaneous, and Qt stops such a wheel event at the first
// widget.)

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

// Befriended by QCoreApplication for exactly this: delivering an event as if
// it came from the window system.
inline bool qt_sendSpontaneousEvent(QObject *receiver, QEvent *event) {
    return QCoreApplication::sendSpontaneousEvent(receiver, event);
}

namespace Wheel {

// `notches` away from the user (negative: towards, scrolling down), over the
// centre of `target`.
inline void turn(QWidget *target, int notches) {
    QWidget *window = target->window();
    const QPoint inWindow = target->mapTo(window, target->rect().center());
    QWidget *hit = window->childAt(inWindow);
    if (!hit)
        hit = window;
    const QPointF local = hit->mapFrom(window, inWindow);
    QWheelEvent event(local, hit->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    qt_sendSpontaneousEvent(hit, &event);
}

} // namespace Wheel
