/*
 * Paints an image scaled to cover the widget, clipped to a rounded rectangle.
 */
#include "ui/kit/photo_fill.h"

#include <QPainter>
#include <QPainterPath>

PhotoFill::PhotoFill(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius) {}

void PhotoFill::setImage(QImage image) {
    m_image = std::move(image);
    update();
}

void PhotoFill::paintEvent(QPaintEvent *) {
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    // The scaled size covers the box and the overflow is split evenly: a 100x50 image in an 80x80
    // box becomes 160x80, drawn from x = -40.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()),
                m_image);
}
