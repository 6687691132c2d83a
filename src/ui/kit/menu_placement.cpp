#include "ui/kit/menu_placement.h"

#include "ui/metrics.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace {

class MenuPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    // A menu's Show comes before the window system maps it: moved here, it
    // never appears where QMenu first put it. A menu already within its
    // window (every one popupInWindow opens) stays where it is.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto *menu = qobject_cast<QMenu *>(watched);
        if (!menu || !menu->parentWidget())
            return false;
        const QWidget *top = menu->parentWidget()->window();
        // A submenu stands beside its menu, a pop-up window of its own.
        if (top->windowType() == Qt::Popup)
            return false;
        const QRect window(top->mapToGlobal(QPoint(0, 0)), top->size());
        menu->move(keptWithin(window, menu->pos(), menu->size()));
        return false;
    }
};

} // namespace

QPoint keptWithin(const QRect &window, QPoint wanted, QSize size) {
    // Flush with the edge a menu would touch the frame and lie over the
    // scroll bar there: it keeps a step inside.
    const QRect room = window.adjusted(Metrics::kSpace8, Metrics::kSpace8, -Metrics::kSpace8, -Metrics::kSpace8);
    const int x = std::max(room.left(), std::min(wanted.x(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - size.height()));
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

void keepMenusInWindow(QApplication *app) {
    static MenuPlacement *placement = nullptr;
    if (placement)
        return;
    placement = new MenuPlacement(app);
    app->installEventFilter(placement);
}
