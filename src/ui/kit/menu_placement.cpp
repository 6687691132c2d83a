#include "ui/kit/menu_placement.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>

QPoint keptWithin(const QRect &window, QPoint wanted, QSize size) {
    const int x = std::max(window.left(), std::min(wanted.x(), window.right() + 1 - size.width()));
    const int y = std::max(window.top(), std::min(wanted.y(), window.bottom() + 1 - size.height()));
    return {x, y};
}

void popupInWindow(QMenu *menu, const QWidget *anchor, QPoint at, QAction *current) {
    const QWidget *top = anchor->window();
    const QRect window(top->mapToGlobal(QPoint(0, 0)), top->size());
    menu->ensurePolished();
    QPoint wanted = at;
    if (current)
        wanted.ry() -= menu->actionGeometry(current).top();
    menu->popup(keptWithin(window, wanted, menu->sizeHint()));
    if (current)
        menu->setActiveAction(current);
}
