/*
 * Paints a vertical line and a node on it in a strip of fixed width that ignores the mouse. The
 * flags for the upper and lower line let stacked rails join up or end at a node.
 */
#include "screens/ledger/timeline_rail.h"

#include "ui/theme.h"

#include <QPainter>

TimelineRail::TimelineRail(Node node, bool upperLine, bool lowerLine, QWidget *parent)
    : QWidget(parent), m_node(node), m_upper(upperLine), m_lower(lowerLine) {
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimelineRail::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal x = width() / 2.0;
    const qreal cy = kNodeCentre;
    const QColor line = themeColor(ColorRole::Divider);
    p.setPen(Qt::NoPen);
    p.setBrush(line);
    if (m_upper)
        p.drawRect(QRectF(x - 1, 0, 2, cy));
    if (m_lower)
        p.drawRect(QRectF(x - 1, cy, 2, height() - cy));
    if (m_node == Node::Day) {
        p.setBrush(themeColor(ColorRole::Primary));
        p.drawEllipse(QPointF(x, cy), 6.5, 6.5);
    } else {
        // Painted after the line, so the Surface fill hides it inside the ring. The 2.4 pen
        // straddles radius 4.3, which makes the ring reach 5.5 from the centre.
        p.setBrush(themeColor(ColorRole::Surface));
        p.setPen(QPen(themeColor(m_node == Node::Income ? ColorRole::Income : ColorRole::Expense), 2.4));
        p.drawEllipse(QPointF(x, cy), 4.3, 4.3);
    }
}
