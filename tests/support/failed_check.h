#pragma once

// What a failed check may move on a form checked from its foot: nothing, when
// the first refused field is in view; else the form scrolls it into view, the
// one move allowed. An error line or a refusal line never moves the button
// within its form: its room was kept.

#include "support/screen_host.h"
#include "support/window_input.h"

#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

namespace FailedCheck {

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
// refusal is a line of its own (over the button). The button keeps its
// distance from that field (no line between them took room), and stays
// where it was in the window unless the field had to come into view.
// refused, when given, says the refusal came (a check the server makes):
// what moved is read once it has.
inline QStringList clickAndSeeWhatMoved(QWidget *button, QWidget *firstFailing,
                                        const std::function<bool()> &refused = {}) {
    QStringList problems;
    if (!inView(button)) {
        WindowInput::bringIntoView(button);
        letLayoutsRun();
    }
    const QRect buttonAt = WindowInput::placeOf(button);
    const bool failingShown = firstFailing && inView(firstFailing);
    const QRect failingAt = firstFailing ? WindowInput::placeOf(firstFailing) : QRect();
    WindowInput::click(button);
    if (refused && !QTest::qWaitFor(refused, 10000))
        problems << QStringLiteral("no refusal came");
    letLayoutsRun();
    const QRect buttonNow = WindowInput::placeOf(button);
    if (firstFailing) {
        const QRect failingNow = WindowInput::placeOf(firstFailing);
        const int gap = (buttonNow.top() - failingNow.top()) - (buttonAt.top() - failingAt.top());
        if (gap != 0)
            problems << QStringLiteral("the button moved %1 px away from the failing field").arg(gap);
        if (failingShown && failingNow.topLeft() != failingAt.topLeft())
            problems << QStringLiteral("the failing field, in view, moved");
    }
    if ((!firstFailing || failingShown) && buttonNow != buttonAt)
        problems << QStringLiteral("the button moved %1 px in the window, with nothing to bring into view")
                        .arg(buttonNow.top() - buttonAt.top());
    if (firstFailing && !failingShown && !inView(firstFailing))
        problems << QStringLiteral("the first failing field %1 is not in view").arg(firstFailing->objectName());
    return problems;
}

} // namespace FailedCheck
