#include "ui/kit/status_pill.h"

#include "ui/metrics.h"

#include <QPainter>

StatusPill::StatusPill(const QString &text, ColorRole role, QWidget *parent)
    : TextLabel(text, TextStyle::Label, role, parent) {
    setContentsMargins(Metrics::kSpace10, Metrics::kSpace4, Metrics::kSpace10, Metrics::kSpace4);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void StatusPill::setRole(ColorRole role) {
    setColorRole(role);
    update();
}

void StatusPill::setWashed(bool washed) {
    m_washed = washed;
    update();
}

void StatusPill::paintEvent(QPaintEvent *event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = themeColor(m_washed ? colorRole() : tintOf(colorRole()));
        if (m_washed)
            fill.setAlphaF(0.14f);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    TextLabel::paintEvent(event);
}
