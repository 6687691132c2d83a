/*
 * Picks the topmost refused field of a form by comparing positions on screen, not the order the
 * fields were created in.
 */
#include "ui/first_failing.h"

#include "ui/kit/text_field.h"
#include "ui/scroll_into_view.h"

TextField *firstFailingField(const QWidget *form) {
    if (!form)
        return nullptr;
    TextField *first = nullptr;
    int firstTop = 0;
    for (TextField *field : form->findChildren<TextField *>()) {
        if (!field->isFailing() || !field->isVisibleTo(form))
            continue;
        // Mapped to the form, because y() alone is relative to each field's own parent.
        const int top = field->mapTo(form, QPoint()).y();
        // With tops 300, 120 and 120 the second field wins: the strict comparison keeps the
        // earlier of two level ones.
        if (!first || top < firstTop) {
            first = field;
            firstTop = top;
        }
    }
    return first;
}

bool showFirstFailing(QWidget *form) {
    TextField *first = firstFailingField(form);
    scrollIntoView(first);
    return first != nullptr;
}
