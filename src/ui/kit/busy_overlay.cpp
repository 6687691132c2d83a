/*
 * Lays a child widget over its target and keeps it there while work is under way. setBusy is the
 * one place that sizes, centres and raises the veil, and the event filter calls it again when the
 * target resizes. The mouse and key handlers accept their events, so these do not travel on to the
 * target, which is also the parent.
 */
#include "ui/kit/busy_overlay.h"

#include "ui/kit/spinner.h"
#include "ui/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

BusyOverlay::BusyOverlay(QWidget *target) : QWidget(target), m_target(target) {
    setObjectName(QStringLiteral("busyOverlay"));
    m_spinner = new Spinner(36, ColorRole::Primary, this);
    target->installEventFilter(this);
    // It takes the keys for itself; a ring around the whole of it would say nothing.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    hide();
}

void BusyOverlay::setBusy(bool busy) {
    if (busy) {
        setGeometry(m_target->rect());
        // Centred by halving the spare room: a target 300 wide and a spinner 36 wide give x = 132.
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        raise();
        show();
        setFocus(Qt::OtherFocusReason);
    } else {
        hide();
    }
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event) {
    // A hidden overlay sits out the resize, since setBusy(true) would show it.
    if (watched == m_target && event->type() == QEvent::Resize && isVisible())
        setBusy(true);
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor veil = themeColor(ColorRole::Surface);
    veil.setAlphaF(0.6f);
    p.fillRect(rect(), veil);
}

// Nothing beneath the veil hears the user while it shows.
void BusyOverlay::mousePressEvent(QMouseEvent *event) { event->accept(); }
void BusyOverlay::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void BusyOverlay::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void BusyOverlay::wheelEvent(QWheelEvent *event) { event->accept(); }
void BusyOverlay::keyPressEvent(QKeyEvent *event) { event->accept(); }
