#include "ui/focus_order.h"

#include "ui/kit/button.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>

namespace {

const char *kSearchProperty = "searchField";

bool isTextInput(const QWidget *w) {
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
        qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    return false;
}

bool isStop(const QWidget *w) {
    // A scroll area holding a page's column is a frame, not a control.
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(w); line && line->isReadOnly())
        return false;
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled();
}

struct Placed {
    QWidget *widget;
    QRect rect;
};

// Gives a control the focus back once it is enabled again, unless the user
// has put the focus somewhere else meanwhile.
class FocusReturn : public QObject {
public:
    FocusReturn(QWidget *control, QWidget *holder) : QObject(control), m_holder(holder) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *control = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::EnabledChange && control->isEnabled()) {
            if (m_holder && m_holder->window()->focusWidget() == m_holder && control->isVisible())
                control->setFocus(Qt::OtherFocusReason);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_holder;
};

// Qt moves the focus on by itself from a control that was just disabled (a
// busy Save) or hidden (a row drawn again). The next stop from there would be
// the route's first field, scrolled into view: the page would jump to its top
// and the field's text would be selected. The route holds the focus instead,
// where nothing scrolls, and a disabled control takes it back when enabled.
bool holdFocusOfGoneControl(QWidget *route, QWidget *focus) {
    if (!route || !route->isVisible() || !focus || !route->isAncestorOf(focus) ||
        (focus->isEnabled() && focus->isVisible()))
        return false;
    if (focus->isVisible())
        new FocusReturn(focus, route);
    route->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace

namespace FocusOrder {

QList<QWidget *> tabStops(const QWidget *route) {
    QList<Placed> placed;
    if (!route)
        return {};
    for (QWidget *w : route->findChildren<QWidget *>()) {
        if (!isStop(w) || w->window() != route->window())
            continue;
        placed.append({w, QRect(w->mapTo(route, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    // Widgets whose middles lie within the first one's height make a line,
    // read left to right.
    QList<QWidget *> stops;
    for (qsizetype i = 0; i < placed.size();) {
        const QRect band = placed[i].rect;
        qsizetype end = i + 1;
        while (end < placed.size() && placed[end].rect.center().y() <= band.bottom())
            ++end;
        std::stable_sort(placed.begin() + i, placed.begin() + end,
                         [](const Placed &a, const Placed &b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype k = i; k < end; ++k)
            stops.append(placed[k].widget);
        i = end;
    }
    return stops;
}

bool step(const QWidget *route, bool forward) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus && route)
        focus = route->window()->focusWidget();
    if (holdFocusOfGoneControl(const_cast<QWidget *>(route), focus))
        return true;
    const QList<QWidget *> stops = tabStops(route);
    if (stops.isEmpty())
        return false;
    // The focus may sit inside a stop (a combo box's line edit) or on a proxy.
    qsizetype at = -1;
    for (QWidget *w = focus; w && at < 0; w = w->parentWidget()) {
        at = stops.indexOf(w);
        if (w == route)
            break;
    }
    qsizetype next;
    if (at < 0)
        next = forward ? 0 : stops.size() - 1;
    else
        next = (at + (forward ? 1 : stops.size() - 1)) % stops.size();
    QWidget *target = stops[next];
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scrolled into view, inside every scroll area that holds it.
    for (QWidget *w = target->parentWidget(); w && w != route; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(target);
    }
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->selectAll();
    return true;
}

QWidget *firstField(const QWidget *route, bool searchToo) {
    if (!route)
        return nullptr;
    if (QWidget *proxy = route->focusProxy())
        return proxy;
    for (QWidget *w : tabStops(route)) {
        if (!isTextInput(w))
            continue;
        if (!searchToo && w->property(kSearchProperty).toBool())
            continue;
        return w;
    }
    return nullptr;
}

QWidget *searchField(const QWidget *route) {
    for (QWidget *w : tabStops(route)) {
        if (w->property(kSearchProperty).toBool())
            return w;
    }
    return nullptr;
}

bool pressDefault(const QWidget *route) {
    if (!route)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (auto *button = qobject_cast<QAbstractButton *>(focus); button && route->isAncestorOf(button)) {
        if (!button->isEnabled())
            return false;
        button->click();
        return true;
    }
    for (QPushButton *button : route->findChildren<QPushButton *>()) {
        if (!button->isDefault() || !button->isVisible() || !button->isEnabled())
            continue;
        if (auto *kit = qobject_cast<Button *>(button); kit && kit->isBusy())
            return false;
        button->click();
        return true;
    }
    return false;
}

void markSearch(QWidget *edit) { edit->setProperty(kSearchProperty, true); }

bool isSearch(const QWidget *edit) { return edit && edit->property(kSearchProperty).toBool(); }

} // namespace FocusOrder
