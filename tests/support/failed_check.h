#pragma once

// What a failed check may move on a form checked from its foot: nothing, when
// the first refused field is in view; else the form scrolls it into view, the
// one move allowed. An error line or a refusal line never moves the button
// within its form: its room was kept.

#include "support/screen_host.h"
#include "support/window_input.h"

#include <QScrollArea>
#include <QStringList>
#include <QWidget>

namespace FailedCheck {

// Where w stands in what scrolls it (the nearest scroll area's content), else in its window.
inline QPoint placeInForm(const QWidget *w) {
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            return w->mapTo(area->widget(), QPoint());
    return w->mapTo(w->window(), QPoint());
}

// w shows whole: inside every scroll area's view around it and inside its window.
inline bool inView(const QWidget *w) {
    if (!w->isVisible())
        return false;
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            if (!area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size())))
                return false;
    return w->window()->rect().contains(WindowInput::placeOf(w));
}

// Scrolls to button as a user would, clicks it on a form whose check then
// fails, and says what moved that should not have: empty when all is well.
// firstFailing is the field the check refuses first, or null when the
// refusal is a line of its own (over the button).
inline QStringList clickAndSeeWhatMoved(QWidget *button, QWidget *firstFailing) {
    QStringList problems;
    WindowInput::bringIntoView(button);
    letLayoutsRun();
    const QPoint inForm = placeInForm(button);
    const QRect inWindow = WindowInput::placeOf(button);
    const bool failingShown = firstFailing && inView(firstFailing);
    const QPoint failingAt = firstFailing ? WindowInput::placeOf(firstFailing).topLeft() : QPoint();
    WindowInput::click(button);
    letLayoutsRun();
    if (placeInForm(button) != inForm)
        problems << QStringLiteral("the button moved %1 px down its form").arg(placeInForm(button).y() - inForm.y());
    if (!firstFailing || failingShown) {
        if (WindowInput::placeOf(button) != inWindow)
            problems << QStringLiteral("the button moved %1 px in the window, with nothing to bring into view")
                            .arg(WindowInput::placeOf(button).y() - inWindow.y());
        if (firstFailing && WindowInput::placeOf(firstFailing).topLeft() != failingAt)
            problems << QStringLiteral("the failing field, in view, moved");
    } else if (!inView(firstFailing)) {
        problems << QStringLiteral("the first failing field %1 is not in view").arg(firstFailing->objectName());
    }
    return problems;
}

} // namespace FailedCheck
