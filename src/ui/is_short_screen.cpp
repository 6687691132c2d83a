/*
 * Measures the widget's whole top-level window; a null widget is not short.
 */
#include "ui/is_short_screen.h"

#include <QWidget>

bool isShortScreen(const QWidget *widget) {
    if (!widget)
        return false;
    return widget->window()->height() < kShortScreenHeight;
}
