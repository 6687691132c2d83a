/*
 * Keeps the routes as a list from bottom to top, where a route is either a page in the stacked
 * widget or an overlay with its own ModalLayer. Closing takes routes out of that list first, then
 * closes their widgets, settles visibility and focus, emits routesChanged and only then runs the
 * callbacks. finish and removeRoute close without asking; leave and askBeforeClosing first look
 * for unsaved forms and put a question on top when they find one. Keys that the focused widget
 * leaves alone arrive here and act on the top route.
 */
#include "ui/navigator.h"

#include "l10n/locale_controller.h"
#include "ui/confirm_dialog.h"
#include "ui/focus_order.h"
#include "ui/modal_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStackedWidget>

#include <algorithm>

namespace {
// Goes null by itself when the navigator is destroyed, so root() cannot return a dangling pointer.
QPointer<Navigator> s_root;
}

Navigator::Navigator(QWidget *parent) : QWidget(parent), m_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator() {
    // Nobody is told of routes that die with the navigator.
    for (auto &route : m_routes)
        route.done = nullptr;
}

Navigator *Navigator::root() { return s_root.data(); }

void Navigator::setRoot(Navigator *navigator) { s_root = navigator; }

// The nearest navigator among the widget and its parents wins. The fallback to root() can be null
// or a navigator that does not hold the widget, which is why callers also check routeIndexOf.
Navigator *Navigator::of(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    return root();
}

void Navigator::addRoute(QWidget *widget, ModalLayer *layer, QObject *context, ResultFn done) {
    // Must come before the push_back: it saves the focus into the last route, which is still the
    // one about to be covered.
    rememberFocus();
    Route route;
    route.widget = widget;
    route.layer = layer;
    route.context = context;
    // Tells a route opened without a context from one whose context has since gone: closeRoutes
    // runs the callback of the first and skips that of the second.
    route.hasContext = context != nullptr;
    route.done = std::move(done);
    m_routes.push_back(std::move(route));
}

void Navigator::push(QWidget *page, QObject *context, ResultFn done) {
    // The route exists before the page shows, so the page can find its place.
    addRoute(page, nullptr, context, std::move(done));
    // The stack becomes the page's parent here; removeRouteWidget deletes the page when its route
    // closes.
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    updateVisibility();
    focusTop();
    emit routesChanged();
}

void Navigator::removeRouteWidget(Route &route) {
    if (route.layer) {
        // The layer plays its way out and then deletes itself, together with the content inside
        // it.
        route.layer->close();
    } else if (route.widget) {
        m_stack->removeWidget(route.widget);
        route.widget->hide();
        // Deleted later, not at once, since the call may come from a button on this very page.
        route.widget->deleteLater();
    }
}

void Navigator::replaceAll(QWidget *page) {
    std::vector<Route> old;
    // With the list emptied first, addRoute finds no earlier route to save a focus in. The old
    // routes' callbacks are dropped without being run.
    old.swap(m_routes);
    addRoute(page, nullptr, nullptr, {});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        removeRouteWidget(*it);
    updateVisibility();
    focusTop();
    emit routesChanged();
}

// Replaces the topmost page along with the overlays above it. With routes page A, page B, sheet S,
// top is 1: B and S go, and the list becomes A and the new page.
void Navigator::replaceTop(QWidget *page, Handover handover) {
    int top = -1;
    for (int i = int(m_routes.size()) - 1; i >= 0; --i) {
        if (!m_routes[i].layer) {
            top = i;
            break;
        }
    }
    if (top < 0) {
        replaceAll(page);
        return;
    }
    // The replaced page and the overlays above it go without a word.
    std::vector<Route> removed(std::make_move_iterator(m_routes.begin() + top), std::make_move_iterator(m_routes.end()));
    m_routes.erase(m_routes.begin() + top, m_routes.end());
    if (handover == Handover::Keep && removed.front().hasContext && !removed.front().context)
        handover = Handover::Drop; // its caller is gone already
    if (handover == Handover::Keep) {
        // The new page answers to the old page's caller: it takes over the callback, its context
        // and the changed mark, so a later finish reports as if the first page had stayed.
        addRoute(page, nullptr, removed.front().context, std::move(removed.front().done));
        m_routes.back().changed = removed.front().changed;
    } else {
        addRoute(page, nullptr, nullptr, {});
    }
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // The new page is already current by now, so taking the old one out does not bring another
    // page into view.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        removeRouteWidget(*it);
    updateVisibility();
    focusTop();
    emit routesChanged();
}

bool Navigator::pop(const QVariant &result) {
    if (m_routes.empty())
        return false;
    return finish(m_routes.back().widget, result);
}

// Accepts a route's own widget or anything inside it. Gives -1 for null, for a widget outside the
// routes, and passes over routes whose widget is gone.
int Navigator::routeIndexOf(const QWidget *widget) const {
    if (!widget)
        return -1;
    for (int i = int(m_routes.size()) - 1; i >= 0; --i) {
        const QWidget *w = m_routes[i].widget;
        if (w && (w == widget || w->isAncestorOf(widget)))
            return i;
    }
    return -1;
}

bool Navigator::finish(const QWidget *widget, const QVariant &result) {
    const int index = routeIndexOf(widget);
    // The bottom page stays, so that there is something to show; a bottom route that is an overlay
    // may close.
    if (index < 0 || (index == 0 && !m_routes[0].layer))
        return false;
    // Takes the route and all above it. With three routes, finishing index 1 closes 1 and 2: route
    // 1 gets the result, route 2 an empty one.
    std::vector<Route> removed(std::make_move_iterator(m_routes.begin() + index),
                               std::make_move_iterator(m_routes.end()));
    m_routes.erase(m_routes.begin() + index, m_routes.end());
    closeRoutes(std::move(removed), result);
    return true;
}

// Takes out this one route and leaves those above it open, unlike finish. A bottom page may go
// too, as long as another route remains.
bool Navigator::removeRoute(const QWidget *widget, const QVariant &result) {
    const int index = routeIndexOf(widget);
    if (index < 0 || (m_routes.size() == 1 && !m_routes[0].layer))
        return false;
    std::vector<Route> removed;
    removed.push_back(std::move(m_routes[index]));
    m_routes.erase(m_routes.begin() + index);
    closeRoutes(std::move(removed), result);
    return true;
}

// The first of removed is the route closed with result; those after it were
// above it and close with nothing.
void Navigator::closeRoutes(std::vector<Route> removed, const QVariant &result) {
    // Stack first, callbacks after: a callback may open the next route at once.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        removeRouteWidget(*it);
    // Removing pages lets the stack pick a current widget of its own, so the topmost remaining
    // page is set here.
    if (QWidget *page = currentPage())
        m_stack->setCurrentWidget(page);
    updateVisibility();
    focusTop();
    emit routesChanged();
    // Runs from the top down, so the route that carries the result is called last. The list is
    // this function's own, so a callback that opens or closes routes does not disturb the loop.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        const bool last = it + 1 == removed.rend();
        if (!it->done || (it->hasContext && !it->context))
            continue;
        const QVariant given = last ? result : QVariant();
        // An empty result or a plain false counts as nothing, and a route marked as changed then
        // reports true, so its caller learns of the change even when the user just went back.
        // Other values, an integer 0 among them, pass as they are.
        const bool nothing = !given.isValid() || (given.typeId() == QMetaType::Bool && !given.toBool());
        it->done(nothing && it->changed ? QVariant(true) : given);
    }
}

void Navigator::markChanged(const QWidget *widget) {
    Navigator *navigator = of(widget);
    const int index = navigator ? navigator->routeIndexOf(widget) : -1;
    if (index < 0)
        return;
    navigator->m_routes[index].changed = true;
    // Pages further down are marked as well, overlays are not. With page 0, sheet 1 and page 2, a
    // change in page 2 marks 2 and 0.
    for (int i = index - 1; i >= 0; --i) {
        if (!navigator->m_routes[i].layer)
            navigator->m_routes[i].changed = true;
    }
}

bool Navigator::hasChanged(const QWidget *widget) {
    const Navigator *navigator = of(widget);
    const int index = navigator ? navigator->routeIndexOf(widget) : -1;
    return index >= 0 && navigator->m_routes[index].changed;
}

// Looks past overlays to the topmost page, where topRoute would give the overlay's content.
QWidget *Navigator::currentPage() const {
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (!it->layer)
            return it->widget;
    }
    return nullptr;
}

QWidget *Navigator::topRoute() const { return m_routes.empty() ? nullptr : m_routes.back().widget.data(); }

void Navigator::showSheet(QWidget *content, QObject *context, ResultFn done, const SheetOptions &given) {
    SheetOptions options = given;
    // Opened "from" a whole page rather than a control: nothing to drop down from.
    if (options.anchorWidget && (options.anchorWidget == this || routeIndexOf(options.anchorWidget) < 0 ||
                                 m_routes[routeIndexOf(options.anchorWidget)].widget == options.anchorWidget))
        options.anchorWidget = nullptr;
    auto *layer = new ModalLayer(ModalLayer::Kind::Sheet, content, options, this);
    addRoute(content, layer, context, std::move(done));
    layer->open();
    // open() raises the new layer above its siblings, which would cover the floating widgets
    // without this.
    raiseFloating();
    focusTop();
    emit routesChanged();
}

void Navigator::showDialog(QWidget *content, QObject *context, ResultFn done, bool dismissible) {
    SheetOptions options;
    options.dismissible = dismissible;
    options.scrollable = false;
    auto *layer = new ModalLayer(ModalLayer::Kind::Dialog, content, options, this);
    addRoute(content, layer, context, std::move(done));
    layer->open();
    raiseFloating();
    focusTop();
    emit routesChanged();
}

void Navigator::addFloating(QWidget *widget) {
    m_floating.removeAll(nullptr);
    m_floating.append(widget);
    widget->raise();
}

void Navigator::raiseFloating() {
    m_floating.removeAll(nullptr);
    // Raised in the order they were added, so the latest ends up on top.
    for (const auto &w : std::as_const(m_floating))
        w->raise();
}

// An overlay shows only while no page has been pushed above it.
void Navigator::updateVisibility() {
    // With page, sheet, page the sheet is hidden while the upper page stands, and shows again once
    // that page closes.
    bool pageAbove = false;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (!it->layer) {
            pageAbove = true;
            continue;
        }
        it->layer->setVisible(!pageAbove);
    }
}

void Navigator::resizeEvent(QResizeEvent *event) {
    const QRect area(QPoint(0, 0), event->size());
    m_stack->setGeometry(area);
    // Layers sit in no layout, so each gets its size here, hidden ones included, ready for when
    // they show again.
    for (auto &route : m_routes) {
        if (route.layer)
            route.layer->setGeometry(area);
    }
    QWidget::resizeEvent(event);
}

void Navigator::rememberFocus() {
    if (m_routes.empty())
        return;
    // The focus is kept only if it lies inside this navigator; otherwise the earlier remembered
    // one stays.
    QWidget *focus = window()->focusWidget();
    if (focus && isAncestorOf(focus))
        m_routes.back().focus = focus;
}

// The route on top takes the keyboard: where it had the focus before a route
// opened above it, else its first field, else itself, so that Escape and Enter
// reach it.
void Navigator::focusTop() {
    if (m_routes.empty())
        return;
    Route &top = m_routes.back();
    if (!top.widget)
        return;
    // A remembered field may since have been deleted, hidden or disabled; the search for a first
    // field then takes over.
    if (top.focus && top.focus->isVisible() && top.focus->isEnabled()) {
        top.focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *holder = focusHolder(top);
    if (QWidget *field = FocusOrder::firstField(top.widget, top.layer != nullptr))
        field->setFocus(Qt::OtherFocusReason);
    else
        holder->setFocus(Qt::OtherFocusReason);
}

// back() finds the button by this property and clicks it.
void Navigator::markBack(QWidget *button) { button->setProperty("backButton", true); }

LeaveGuard *Navigator::guardLeave(QWidget *form, std::function<LeaveQuestion()> question) {
    if (LeaveGuard *guard = LeaveGuard::of(form)) {
        // A form that already has a guard keeps it and only gets the new question, so guards do
        // not pile up on repeated calls.
        guard->m_question = std::move(question);
        return guard;
    }
    return new LeaveGuard(form, std::move(question));
}

// Closes the route like finish, but asks first when a form within it has unsaved changes. The
// widget may be anything inside the route.
void Navigator::leave(const QWidget *widget, const QVariant &result) {
    const int index = routeIndexOf(widget);
    // The only page never leaves, so it has nothing to ask.
    if (index < 0 || (index == 0 && !m_routes[0].layer))
        return;
    // Held weakly, because the answer comes later and the route may have closed by then.
    QPointer<QWidget> route = m_routes[index].widget;
    const LeaveGuard *guard = LeaveGuard::unsavedWithin(route);
    if (!guard) {
        finish(route, result);
        return;
    }
    askToDiscard(route, *guard, route, [this, route, result] {
        if (route)
            finish(route, result);
    });
}

bool Navigator::wouldAskBeforeClosing() const {
    // While the question is on view the answer is still open, so this agrees with
    // askBeforeClosing, which also returns true then.
    if (routeIndexOf(m_leaveQuestion) >= 0)
        return true;
    return std::any_of(m_routes.cbegin(), m_routes.cend(),
                       [](const Route &route) { return LeaveGuard::unsavedWithin(route.widget) != nullptr; });
}

// True means closing has to wait, and close runs if the user agrees to discard. False means
// nothing is unsaved: close is not called, and the caller goes on by itself. When a question is
// already on view, the new close is not kept.
bool Navigator::askBeforeClosing(QObject *context, std::function<void()> close) {
    // One question at a time: the one on view waits for its answer.
    if (routeIndexOf(m_leaveQuestion) >= 0)
        return true;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (const LeaveGuard *guard = LeaveGuard::unsavedWithin(it->widget)) {
            // Only the topmost unsaved form's question is asked, and one yes runs close for the
            // whole window. It opens from the top route, even if the form lies further down.
            askToDiscard(topRoute(), *guard, context, std::move(close));
            return true;
        }
    }
    return false;
}

void Navigator::askToDiscard(QWidget *from, const LeaveGuard &guard, QObject *context, std::function<void()> discard) {
    const LeaveQuestion question = guard.question();
    ConfirmOptions options;
    options.title = question.title;
    options.message = question.message;
    options.confirmText = tr2(QStringLiteral("Descartar"), QStringLiteral("Discard"));
    options.destructive = true;
    ConfirmDialog::ask(from, options, context, [discard = std::move(discard)](bool yes) {
        if (yes)
            discard();
    });
    // Relies on ask having put its dialog on top by the time it returns. Once that route closes,
    // routeIndexOf no longer finds it and a new question may be asked.
    m_leaveQuestion = topRoute();
}

// An overlay's layer handles Escape and Enter itself, while a page's unused keys travel up to the
// navigator; so the layer or the page is what holds the focus when no field does.
QWidget *Navigator::focusHolder(const Route &route) {
    return route.layer ? static_cast<QWidget *>(route.layer) : route.widget.data();
}

void Navigator::takeFocusFromField(const QWidget *widget) {
    QWidget *focus = widget ? widget->window()->focusWidget() : nullptr;
    if (!focus)
        return;
    Navigator *navigator = of(widget);
    const int index = navigator ? navigator->routeIndexOf(widget) : -1;
    if (index < 0) {
        // Outside the routes there is no holder to pass the focus to, so it is simply cleared, and
        // only if it lies inside this widget.
        if (widget->isAncestorOf(focus))
            focus->clearFocus();
        return;
    }
    QWidget *holder = focusHolder(navigator->m_routes[index]);
    // A focus elsewhere, or already on the holder, is left alone.
    if (holder && holder->isAncestorOf(focus))
        holder->setFocus(Qt::OtherFocusReason);
}

bool Navigator::back() {
    // The bottom page has nowhere to go back to, and an overlay handles Escape in its own layer.
    if (m_routes.size() < 2 || m_routes.back().layer)
        return false;
    QWidget *page = m_routes.back().widget;
    if (!page)
        return false;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->property("backButton").toBool() && button->isVisible() && button->isEnabled()) {
            // Clicking the page's own button, instead of closing the route here, runs whatever
            // that button is connected to. Hidden or disabled ones are passed over, and without a
            // usable one the key goes on unhandled.
            button->click();
            return true;
        }
    }
    return false;
}

void Navigator::keyPressEvent(QKeyEvent *event) {
    const bool pageOnTop = !m_routes.empty() && !m_routes.back().layer;
    // Enter on the number pad carries the keypad modifier; dropping it lets that key count as
    // pressed alone.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F && mods == Qt::ControlModifier) {
        // Searches the top route, so the shortcut works inside an overlay too. Without a search
        // field the key falls through to the base class.
        if (auto *search = FocusOrder::searchField(topRoute())) {
            search->setFocus(Qt::ShortcutFocusReason);
            if (auto *line = qobject_cast<QLineEdit *>(search))
                line->selectAll();
            return;
        }
    } else if (pageOnTop && ((key == Qt::Key_Escape && mods == Qt::NoModifier) ||
                             (key == Qt::Key_Left && mods == Qt::AltModifier) || key == Qt::Key_Back)) {
        if (back())
            return;
    } else if (pageOnTop && (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (FocusOrder::pressDefault(currentPage()))
            return;
    }
    QWidget::keyPressEvent(event);
}

bool Navigator::focusNextPrevChild(bool next) {
    // Qt hands Tab up from the focused widget through its parents to here. Overlays stop it in
    // their own layer; when step finds nowhere to go, Qt's usual order applies.
    if (!m_routes.empty() && !m_routes.back().layer && FocusOrder::step(currentPage(), next))
        return true;
    return QWidget::focusNextPrevChild(next);
}
