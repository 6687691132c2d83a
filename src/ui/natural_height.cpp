/*
 * Tries height-for-width before the size hint, because wrapping text needs more height at a
 * narrower width.
 */
#include "ui/natural_height.h"

#include <QLayout>
#include <QWidget>

int naturalHeight(const QWidget *w, int width) {
    if (w->hasHeightForWidth())
        return w->heightForWidth(width);
    if (QLayout *layout = w->layout(); layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return w->sizeHint().height();
}
