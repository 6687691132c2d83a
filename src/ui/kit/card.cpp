/*
 * Draws a rounded box either through the style sheet or by hand, and adds a variant that runs an
 * action. setLook decides who draws: the "card" property is true while the style sheet does, and
 * paintEvent reads it to choose its path. ClickCard adds only input handling, and without an
 * action hands its events on to Card.
 */
#include "ui/kit/card.h"

#include "ui/metrics.h"
#include "ui/restyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

Card::Card(QWidget *parent) : Card(Look::Plain, parent) {}

Card::Card(Look look, QWidget *parent) : QFrame(parent), m_radius(Metrics::kCardRadius) {
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding,
                               Metrics::kCardPadding);
    m_body->setSpacing(Metrics::kSpace10);
    setProperty("card", true);
    if (look != Look::Plain)
        setLook(look);
}

Card::Card(Look look, ColorRole role, QWidget *parent) : Card(Look::Plain, parent) { setLook(look, role); }

void Card::setLook(Look look, ColorRole role) {
    // A plain card with a radius other than kCardRadius is painted by hand too.
    const bool painted = look != Look::Plain || m_radius != Metrics::kCardRadius;
    m_look = look;
    m_role = role;
    // The style sheet draws the plain card; the others paint themselves.
    if (property("card").toBool() == painted) {
        // The property must be the opposite of painted, so it flips only when the two agree: Plain
        // to Tinted restyles, Bordered to Tinted does not.
        setProperty("card", !painted);
        restyle(this);
    }
    if (painted && !m_repaints) {
        // Registers the card once, however often its look changes.
        m_repaints = true;
        Theme::repaintOnChange(this);
    }
    update();
}

void Card::setCornerRadius(int radius) {
    m_radius = radius;
    // Goes through setLook because a new radius can change who draws the card.
    setLook(m_look, m_role);
}

void Card::paintEvent(QPaintEvent *event) {
    if (property("card").toBool())
        return QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen straddles its path, so half a pixel of inset keeps the border inside: a card
    // 100 wide has its path from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_look) {
    case Look::Plain:
    case Look::Bordered:
        // A plain card keeps the divider colour whatever role it was given.
        p.setPen(QPen(themeColor(m_look == Look::Plain ? ColorRole::Divider : m_role), 1));
        p.setBrush(themeColor(ColorRole::Surface));
        p.drawRoundedRect(box, m_radius, m_radius);
        return;
    case Look::Tinted:
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(tintOf(m_role)));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        return;
    case Look::Brand:
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::brandGradient(QRectF(rect())));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        return;
    }
}

ClickCard::ClickCard(QWidget *parent, std::function<void()> open) : Card(parent), m_open(std::move(open)) {
    if (m_open) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void ClickCard::mousePressEvent(QMouseEvent *event) {
    // Taken, so the release comes back here.
    if (event->button() == Qt::LeftButton && m_open)
        return event->accept();
    Card::mousePressEvent(event);
}

void ClickCard::mouseReleaseEvent(QMouseEvent *event) {
    // Letting go outside the card cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
    Card::mouseReleaseEvent(event);
}

void ClickCard::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_open)
        return m_open();
    Card::keyPressEvent(event);
}
