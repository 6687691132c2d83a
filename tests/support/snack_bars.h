#pragma once

// Whether a snack bar covers what the user is about to click: the bar on view
// over a window, and which of the buttons on view it lies over.

#include "ui/toast.h"

#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

namespace SnackBars {

// The snack bar on view over window (not one on its way out), if any.
inline Toast *onView(const QWidget *window) {
    for (Toast *t : window->findChildren<Toast *>(QStringLiteral("snackBar")))
        if (t->isVisible() && !t->isLeaving())
            return t;
    return nullptr;
}

// Where w stands in its window.
inline QRect placeOf(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

// What of w shows: its place cut by every scroll area's view around it.
inline QRect shownPart(const QWidget *w) {
    QRect shown = w->isVisible() ? placeOf(w) : QRect();
    for (QWidget *up = w->parentWidget(); up && !shown.isEmpty(); up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            shown &= placeOf(area->viewport());
    return shown;
}

// The names of the buttons, among those that show, that the snack bar on
// view over their window lies over; empty when none does or no bar shows.
inline QStringList covered(const QList<QWidget *> &buttons) {
    QStringList out;
    for (const QWidget *button : buttons) {
        const Toast *bar = onView(button->window());
        if (bar && placeOf(bar).intersects(shownPart(button)))
            out << button->objectName();
    }
    return out;
}

} // namespace SnackBars
