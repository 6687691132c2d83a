/*
 * Loads a picture through ImageCache and paints it so that it covers the widget. The constructor
 * settles the URL and the size policy, then starts the load; the answer arrives in apply, which
 * sets the state, shows the fallback if the image is null and emits stateChanged. Painting happens
 * only in the Shown state.
 */
#include "ui/remote_image.h"

#include "ui/image_cache.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

RemoteImage::RemoteImage(const QString &path, const RemoteImageBox &box, QWidget *fallback, QWidget *parent,
                         ImageCache *cache)
    : QWidget(parent), m_box(box), m_fallback(fallback) {
    setObjectName(QStringLiteral("remoteImage"));
    ImageCache &images = cache ? *cache : ImageCache::shared();
    m_url = images.imageUrlAt(path, requestWidthFor(box.requestWidth, box.width));
    // Each side is judged alone: a finite value fixes it, an absent or infinite one lets it
    // expand.
    const bool finiteWidth = box.width && std::isfinite(*box.width);
    const bool finiteHeight = box.height && std::isfinite(*box.height);
    if (finiteWidth)
        setFixedWidth(qRound(*box.width));
    if (finiteHeight)
        setFixedHeight(qRound(*box.height));
    setSizePolicy(finiteWidth ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  finiteHeight ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (m_fallback) {
        m_fallback->setParent(this);
        m_fallback->hide();
    }
    // Started last, so that apply finds the fallback already parented and hidden.
    images.load(m_url, this, [this](const QImage &image) { apply(image); });
}

// An explicit request width wins. A box width of 119.6 asks for 120, and an infinite or absent one
// for no width at all.
std::optional<int> RemoteImage::requestWidthFor(std::optional<int> requestWidth, std::optional<double> boxWidth) {
    if (requestWidth)
        return requestWidth;
    if (boxWidth && std::isfinite(*boxWidth))
        return int(std::lround(*boxWidth));
    return std::nullopt;
}

void RemoteImage::apply(const QImage &image) {
    m_image = image;
    m_state = image.isNull() ? State::Failed : State::Shown;
    if (m_fallback) {
        // The fallback is in no layout, so its geometry is set by hand here and again in
        // resizeEvent.
        m_fallback->setGeometry(rect());
        m_fallback->setVisible(m_state == State::Failed);
    }
    update();
    emit stateChanged(m_state);
}

void RemoteImage::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

// An unset width counts as 100 and an unset height copies the width, so a box with only width 64
// hints 64 by 64.
QSize RemoteImage::sizeHint() const {
    const int w = m_box.width && std::isfinite(*m_box.width) ? qRound(*m_box.width) : 100;
    const int h = m_box.height && std::isfinite(*m_box.height) ? qRound(*m_box.height) : w;
    return {w, h};
}

void RemoteImage::resizeEvent(QResizeEvent *) {
    if (m_fallback)
        m_fallback->setGeometry(rect());
}

void RemoteImage::paintEvent(QPaintEvent *) {
    if (m_state != State::Shown || m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    // Fill the box and crop what overflows, centred.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 400 by 200 picture in a 100 by 100 box scales to 200 by 100 and starts at x = 50 - 100 =
    // -50, losing 50 pixels on each side.
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    painter.drawImage(target, m_image);
}
