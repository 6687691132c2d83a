#include "ui/first_failing.h"

#include "ui/kit/text_field.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

TextField *firstFailingField(const QWidget *form) {
    if (!form)
        return nullptr;
    TextField *first = nullptr;
    int firstTop = 0;
    for (TextField *field : form->findChildren<TextField *>()) {
        if (!field->isFailing() || !field->isVisibleTo(form))
            continue;
        const int top = field->mapTo(form, QPoint()).y();
        if (!first || top < firstTop) {
            first = field;
            firstTop = top;
        }
    }
    return first;
}

void scrollIntoView(QWidget *w) {
    if (!w)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const QRect shown(w->mapTo(area->viewport(), QPoint()), w->size());
        // A field that shows whole stays where the user sees it; the margins
        // are only for one brought from out of view.
        if (!area->viewport()->rect().contains(shown))
            area->ensureWidgetVisible(w);
    }
}

bool showFirstFailing(QWidget *form) {
    TextField *first = firstFailingField(form);
    scrollIntoView(first);
    return first != nullptr;
}
