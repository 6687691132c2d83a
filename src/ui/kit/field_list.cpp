#include "ui/kit/field_list.h"

#include <QWidget>

void tieListToField(QWidget *list, QWidget *field) {
    // A press walks up from the widget under it to the first that takes a
    // click's focus, and stops at one whose focus proxy already has it.
    // (The list keeps its own policy, no focus: set now, it would pass to the field.)
    list->setFocusProxy(field);
    // What the list holds (a scroll area of rows) must not stop the walk first.
    for (QWidget *inside : list->findChildren<QWidget *>())
        if (inside->focusPolicy() & Qt::ClickFocus)
            inside->setFocusPolicy(Qt::NoFocus);
}
