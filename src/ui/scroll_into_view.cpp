#include "ui/scroll_into_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

void scrollIntoView(QWidget *w) {
    if (!w)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Inner areas first: an outer one then scrolls to where w stands in them.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(w);
}
