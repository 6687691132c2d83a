#include "ui/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace {

// The value field that `widget` is, or is a part of (a spin box's line edit),
// within the same window; none otherwise.
QWidget *valueFieldAt(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (WheelGuard::isValueField(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool hasFocusWithin(const QWidget *field) {
    if (field->hasFocus())
        return true;
    const QWidget *focus = QApplication::focusWidget();
    return focus && field->isAncestorOf(focus);
}

} // namespace

void WheelGuard::install(QApplication *app) {
    static WheelGuard *guard = nullptr;
    if (guard)
        return;
    guard = new WheelGuard(app);
    app->installEventFilter(guard);
}

bool WheelGuard::isValueField(const QWidget *widget) {
    return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (type == QEvent::Polish) {
        // Qt lets the wheel give these fields the focus, which would defeat the
        // rule below on the first turn of the wheel.
        if (isValueField(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    QWidget *field = valueFieldAt(widget);
    if (!field || hasFocusWithin(field))
        return false;
    // Filtered but not accepted: Qt hands the wheel on to the parents, up to
    // the scrolling page, without the field seeing it.
    event->ignore();
    return true;
}
