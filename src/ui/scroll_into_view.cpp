#include "ui/scroll_into_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

void scrollIntoView(QWidget *w) {
    if (!w)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Inner areas first: an outer one then scrolls to where w stands in them.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const QRect shown(w->mapTo(area->viewport(), QPoint()), w->size());
        // What shows whole stays where the user sees it; the margins are only
        // for what is brought from out of view.
        if (!area->viewport()->rect().contains(shown))
            area->ensureWidgetVisible(w);
    }
}
