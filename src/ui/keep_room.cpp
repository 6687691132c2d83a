/*
 * Rewrites one flag of the size policy and keeps the rest; widget must not be null.
 */
#include "ui/keep_room.h"

#include <QWidget>

void keepRoomWhenHidden(QWidget *widget, bool keep) {
    QSizePolicy policy = widget->sizePolicy();
    if (policy.retainSizeWhenHidden() == keep)
        return;
    policy.setRetainSizeWhenHidden(keep);
    widget->setSizePolicy(policy);
}
