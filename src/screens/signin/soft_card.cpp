/*
 * Paints a rounded card with a soft shadow inside the widget's own bounds and lays the content out
 * within that card. setPadding() and paintEvent() both inset by kShadowRoom, which keeps content
 * and border together.
 */
#include "screens/signin/soft_card.h"

#include "ui/metrics.h"
#include "ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

SoftCard::SoftCard(int radius, QWidget *parent) : QWidget(parent), m_radius(radius) {
    m_body = new QVBoxLayout(this);
    setPadding(Metrics::kSpace20);
    Theme::repaintOnChange(this);
}

void SoftCard::setPadding(int padding) {
    m_body->setContentsMargins(kShadowRoom + padding, kShadowRoom + padding, kShadowRoom + padding,
                               kShadowRoom + padding);
}

void SoftCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    // A blur of about 10 pixels, 3 down, approximated by rings of fading navy.
    QColor shade = AppColors::navy();
    p.setPen(Qt::NoPen);
    for (int i = kShadowRoom; i >= 1; --i) {
        // The outermost ring (i = 8) gets an alpha of about 0.003 and the innermost (i = 1) 0.025;
        // as the rings overlap, the shade deepens towards the card.
        shade.setAlphaF(0.05f * float(kShadowRoom - i + 1) / float(kShadowRoom) * 0.5f);
        p.setBrush(shade);
        const QRectF ring = card.adjusted(-i, -i + 3, i, i + 3);
        p.drawRoundedRect(ring, m_radius + i, m_radius + i);
    }
    p.setBrush(themeColor(ColorRole::Surface));
    p.setPen(QPen(themeColor(ColorRole::Divider), 1));
    // Half a pixel inwards puts the 1-pixel border on pixel centres, so its straight edges stay
    // sharp.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
