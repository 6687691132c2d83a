/*
 * Keeps the layers in a list sorted by level. Each update raises them in that order, then disables
 * or re-enables the host's other child widgets depending on whether a layer shows. Adding a layer,
 * losing one and a new child of the host all lead to update, while a resize only restacks.
 * m_disabled records just the widgets switched off here, and m_focusBefore the focus to give back
 * with them.
 */
#include "shell/overlay_stack.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

OverlayStack::OverlayStack(QWidget *host) : QObject(host), m_host(host) {
    setObjectName(QStringLiteral("overlayStack"));
    host->installEventFilter(this);
}

OverlayStack *OverlayStack::of(QWidget *widget) {
    QWidget *host = widget->window();
    if (auto *stack = host->findChild<OverlayStack *>(QStringLiteral("overlayStack"), Qt::FindDirectChildrenOnly))
        return stack;
    return new OverlayStack(host);
}

void OverlayStack::add(QWidget *layer, int level) {
    if (layer->parentWidget() != m_host)
        layer->setParent(m_host);
    const bool known = std::any_of(m_layers.begin(), m_layers.end(),
                                   [layer](const Layer &l) { return l.widget == layer; });
    // Adding a layer again replaces its entry, so it can change level without being listed twice.
    // known is read before this removal, so destroyed is connected once per layer.
    m_layers.removeIf([layer](const Layer &l) { return l.widget == layer || !l.widget; });
    m_layers.append({layer, level});
    std::stable_sort(m_layers.begin(), m_layers.end(), [](const Layer &a, const Layer &b) { return a.level < b.level; });
    // A layer deleted while showing must give the widgets beneath back.
    if (!known)
        connect(layer, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { update(); }); });
    layer->setGeometry(m_host->rect());
    update();
}

void OverlayStack::restack() {
    m_restackQueued = false;
    // Raised from the lowest level to the highest, so the last one ends on top: with 10, 20 and 30
    // the layer at 30 covers the rest.
    for (const Layer &l : m_layers)
        if (l.widget) {
            l.widget->setGeometry(m_host->rect());
            l.widget->raise();
        }
}

void OverlayStack::update() {
    m_layers.removeIf([](const Layer &l) { return !l.widget; });
    restack();
    bool blocking = false;
    for (const Layer &l : m_layers)
        if (l.widget && l.widget->isVisibleTo(m_host))
            blocking = true;
    if (blocking) {
        // Only the first blocking update stores the focus; a later one would find it inside a
        // layer.
        if (m_disabled.isEmpty())
            m_focusBefore = QApplication::focusWidget();
        for (QObject *child : m_host->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            // A widget that was already disabled is skipped and so not recorded, which keeps the
            // unblocking below from enabling it.
            if (!w || w->isWindow() || !w->isEnabled())
                continue;
            const bool isLayer = std::any_of(m_layers.begin(), m_layers.end(),
                                             [w](const Layer &l) { return l.widget == w; });
            if (isLayer)
                continue;
            w->setEnabled(false);
            m_disabled.append(w);
        }
    } else if (!m_disabled.isEmpty()) {
        for (const QPointer<QWidget> &w : std::as_const(m_disabled))
            if (w)
                w->setEnabled(true);
        m_disabled.clear();
        if (m_focusBefore && m_focusBefore->isEnabled() && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        m_focusBefore.clear();
    }
}

bool OverlayStack::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_host) {
        if (event->type() == QEvent::Resize) {
            restack();
        } else if (event->type() == QEvent::ChildAdded && !m_restackQueued) {
            // Widgets added later (a banner, a new frame) would otherwise sit on top.
            m_restackQueued = true;
            // Qt sends ChildAdded while the child may still be under construction, so the work
            // waits for the event loop, and the flag folds several additions into one update.
            QTimer::singleShot(0, this, [this] { update(); });
        }
    }
    return QObject::eventFilter(watched, event);
}
