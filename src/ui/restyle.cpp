/*
 * Removes and reapplies the style so that property selectors are matched afresh.
 */
#include "ui/restyle.h"

#include <QStyle>
#include <QWidget>

void restyle(QWidget *widget) {
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
