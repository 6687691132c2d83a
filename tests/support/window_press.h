#pragma once

// Presses and keys as the window system gives them: sent to the top-level
// window, so Qt itself finds the widget under the pointer and moves the focus
// the way a real press does (a click sent to the widget skips both), and a
// key goes to whichever widget has the focus then.

#include <QPoint>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <QWindow>

// A left click at `at` in widget (its middle by default), through its window.
inline void clickThroughWindow(QWidget *widget, QPoint at = QPoint(-1, -1)) {
    QWidget *top = widget->window();
    const QPoint spot = widget->mapTo(top, at == QPoint(-1, -1) ? widget->rect().center() : at);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, spot);
}

inline void keyThroughWindow(QWidget *inside, Qt::Key key) { QTest::keyClick(inside->window()->windowHandle(), key); }

// Scrolls the page holding widget until the widget shows, as a user would
// before clicking it.
inline void scrollIntoView(QWidget *widget) {
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(widget);
            return;
        }
}
