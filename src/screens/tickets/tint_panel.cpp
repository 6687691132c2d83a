/*
 * Paints a rounded, translucent panel that acts as a button once it has an action. The mouse and
 * key handlers test the same condition, an action present and the panel active, and pass the other
 * events on to QFrame. setActive() applies that condition to the cursor and the focus policy, so
 * look and behaviour change together.
 */
#include "screens/tickets/tint_panel.h"

#include "ui/metrics.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

TintPanel::TintPanel(ColorRole role, int alpha, QWidget *parent) : QFrame(parent), m_role(role), m_alpha(alpha) {
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    m_body->setSpacing(Metrics::kSpace6);
    Theme::repaintOnChange(this);
}

void TintPanel::setAction(std::function<void()> action) {
    m_action = std::move(action);
    // Cursor and focus policy depend on the action as well, so they are worked out again with the
    // flag unchanged.
    setActive(m_active);
}

void TintPanel::setActive(bool active) {
    m_active = active;
    const bool clickable = m_action && m_active;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
}

void TintPanel::setOutlined(bool outlined) {
    m_outlined = outlined;
    update();
}

void TintPanel::setLook(ColorRole role, int alpha) {
    m_role = role;
    m_alpha = alpha;
    update();
}

void TintPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = themeColor(m_role);
    fill.setAlpha(m_alpha);
    p.setBrush(fill);
    p.setPen(m_outlined ? QPen(themeColor(m_role), 1) : Qt::NoPen);
    // The half-pixel inset keeps the 1 px border inside the widget: at a width of 100 the line is
    // centred on 0.5 and 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius16, Metrics::kRadius16);
}

void TintPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && m_action && m_active)
        return event->accept();
    QFrame::mousePressEvent(event);
}

void TintPanel::mouseReleaseEvent(QMouseEvent *event) {
    // The action runs on release, and only with the pointer still inside, so dragging off the
    // panel cancels the click.
    if (event->button() == Qt::LeftButton && m_action && m_active && rect().contains(event->position().toPoint()))
        return m_action();
    QFrame::mouseReleaseEvent(event);
}

void TintPanel::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        m_action && m_active)
        return m_action();
    QFrame::keyPressEvent(event);
}
