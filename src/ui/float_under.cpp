#include "ui/float_under.h"

#include "ui/metrics.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

FloatUnder::FloatUnder(QWidget *panel, QWidget *anchor, QWidget *host)
    : QObject(panel), m_panel(panel), m_anchor(anchor), m_host(host) {
    const bool shown = !panel->isHidden();
    panel->setParent(host);
    panel->setVisible(shown);
    panel->installEventFilter(this);
    watchAncestors();
}

// The anchor moves in the host when it, or anything between the two, moves or
// is resized (a scroll, a new layout).
void FloatUnder::watchAncestors() {
    for (QWidget *w = m_anchor; w && w != m_host; w = w->parentWidget())
        w->installEventFilter(this);
}

void FloatUnder::setShown(bool shown) {
    if (!m_panel)
        return;
    if (shown) {
        // Rows added while the panel was hidden count in its size only once
        // shown, and its layout still holds the size it had without them.
        m_panel->show();
        if (QLayout *layout = m_panel->layout())
            layout->invalidate();
        place();
    } else {
        m_panel->hide();
    }
}

bool FloatUnder::isShown() const { return m_panel && !m_panel->isHidden(); }

void FloatUnder::place() {
    if (!m_panel || !m_anchor || !m_host)
        return;
    const QPoint at = m_anchor->mapTo(m_host, QPoint(0, m_anchor->height()));
    const int width = m_anchor->width();
    const int height = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
    m_panel->setGeometry(at.x(), at.y() + Metrics::kSpace4, width, height);
    m_panel->raise();
}

bool FloatUnder::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (watched != m_panel && isShown())
            place();
        break;
    case QEvent::LayoutRequest:
        // Rows came or went in the panel: its height follows them.
        if (watched == m_panel && isShown())
            place();
        break;
    case QEvent::ParentChange:
        if (watched != m_panel)
            watchAncestors();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
