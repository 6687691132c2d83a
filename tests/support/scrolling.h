#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>

// Scrolls a list to its end the way a user drags it there, again after each
// pass of events: rows laid out late (a busy machine, a font or picture
// arriving) make the list taller after the first scroll and leave it short of
// the end, where no further page would be asked for. True once `done` holds.
template <typename Done>
bool scrollToEndUntil(QScrollBar *bar, Done done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        bar->setValue(bar->maximum());
        QTest::qWait(20);
    }
    return true;
}

// Whether w is shown whole inside the viewport of the scroll area it is in:
// visible, and neither cut by the viewport's edges nor hidden above them.
inline bool wholeInViewport(const QScrollArea *area, const QWidget *w) {
    if (!w->isVisible() || w->visibleRegion().isEmpty())
        return false;
    const QWidget *viewport = area->viewport();
    return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
}

// Scrolls area to target the way a user scrolls to it, again after each pass
// of events until a pass moves nothing: a page still laying out (a busy
// machine runs its posted layouts late) grows after a scroll measured on its
// old layout, and leaves the target below the view. True once each of `shown`
// is whole inside the viewport and stays there.
inline bool scrollIntoView(QScrollArea *area, QWidget *target, const QList<const QWidget *> &shown, int timeoutMs = 5000) {
    QList<QRect> before;
    return QTest::qWaitFor(
        [&] {
            area->ensureWidgetVisible(target);
            QList<QRect> now{QRect(QPoint(0, 0), area->widget()->size())};
            for (const QWidget *w : shown)
                now << QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            const bool still = now == before;
            before = now;
            return still &&
                   std::all_of(shown.begin(), shown.end(), [area](const QWidget *w) { return wholeInViewport(area, w); });
        },
        timeoutMs);
}
