/*
 * Fixes a widget at one pixel thick and fills it with the theme's divider colour; a length above 0
 * fixes the other side too, otherwise the line stretches with its layout.
 */
#include "ui/kit/divider_line.h"

#include "ui/theme.h"

#include <QPainter>

DividerLine::DividerLine(Qt::Orientation orientation, int length, QWidget *parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (length > 0)
            setFixedWidth(length);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        if (length > 0)
            setFixedHeight(length);
    }
    Theme::repaintOnChange(this);
}

void DividerLine::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), themeColor(ColorRole::Divider)); }
