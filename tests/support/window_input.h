#pragma once

// Presses and keys as the window system sends them: through the top-level
// window, so a press lands on whatever is under that point of the window (not
// on the widget the test meant) and moves the focus as a real press does, and
// keys go to whichever widget has the focus then. Where widgets stand is read
// in the window's coordinates, so a move anywhere between them shows.

#include <QApplication>
#include <QDeadlineTimer>
#include <QRect>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace WindowInput {

// Where w stands in its window.
inline QRect placeOf(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

// Scrolls every scroll area around w until w shows, as a user would before pressing it.
inline void bringIntoView(QWidget *w) {
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(w);
    QApplication::processEvents();
}

// Runs what is posted (a render, a layout request) until a pass sets off no
// further layout, so what a key, a click or an answer changed stands where it
// will stay, however slow the machine: a check that nothing moved reads the
// settled places. False when layouts kept coming for five seconds.
[[nodiscard]] inline bool settle() {
    struct Layouts : QObject {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *event) override {
            seen = seen || event->type() == QEvent::LayoutRequest;
            return false;
        }
    } layouts;
    QCoreApplication::instance()->installEventFilter(&layouts);
    const QDeadlineTimer deadline(5000);
    do {
        layouts.seen = false;
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    } while (layouts.seen && !deadline.hasExpired());
    QCoreApplication::instance()->removeEventFilter(&layouts);
    return !layouts.seen;
}

// A press and release at a point of the window (in its coordinates). What
// the press sets off (a focus leaving a field, a line hidden, the layout
// that follows) runs before the release, as it does under a user's hand: a
// control that moves away on the press is not clicked by the release.
inline void clickAt(QWidget *window, QPoint at) {
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// A press at the middle of where w stands now.
inline void click(QWidget *w) { clickAt(w->window(), placeOf(w).center()); }

// Typed key by key into whatever has the focus in the window (ASCII only).
inline void type(QWidget *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    QApplication::processEvents();
}

inline void key(QWidget *window, Qt::Key key) {
    QTest::keyClick(window->windowHandle(), key);
    QApplication::processEvents();
}

} // namespace WindowInput
