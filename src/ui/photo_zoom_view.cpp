#include "ui/photo_zoom_view.h"

#include "ui/kit/icon_button.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kPhotoZoomMargin = 8;
constexpr qreal kPhotoZoomStep = 2.5; // a double-click's zoom, never past the view's maximum
} // namespace

PhotoZoomView::PhotoZoomView(QImage image, qreal maxZoom, QWidget *parent)
    : QWidget(parent), m_image(std::move(image)), m_maxZoom(std::max<qreal>(1.0, maxZoom)) {
    setObjectName(QStringLiteral("photoZoomView"));
    // It takes the keys for itself; a ring around the whole of it would say nothing.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    setCursor(Qt::OpenHandCursor);
    m_close = new IconButton(QStringLiteral("close"), QString(), this);
    m_close->setObjectName(QStringLiteral("closePhoto"));
    m_close->setRole(ColorRole::OnPrimary);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
}

QRectF PhotoZoomView::area() const {
    return QRectF(rect()).adjusted(kPhotoZoomMargin, kPhotoZoomMargin, -kPhotoZoomMargin, -kPhotoZoomMargin);
}

QRectF PhotoZoomView::imageRect() const {
    const QRectF box = area();
    const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio) * m_zoom;
    const QPointF centre = box.center() + m_pan;
    return QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height());
}

void PhotoZoomView::clampPan() {
    // The picture may not be dragged further than its own overflow.
    const QRectF box = area();
    const QRectF shown = imageRect();
    const qreal maxX = std::max<qreal>(0, (shown.width() - box.width()) / 2);
    const qreal maxY = std::max<qreal>(0, (shown.height() - box.height()) / 2);
    m_pan.setX(std::clamp<qreal>(m_pan.x(), -maxX, maxX));
    m_pan.setY(std::clamp<qreal>(m_pan.y(), -maxY, maxY));
}

void PhotoZoomView::setZoom(qreal zoom, QPointF anchor) {
    const qreal next = std::clamp<qreal>(zoom, 1.0, m_maxZoom);
    // Keep the point under the anchor where it is.
    const QPointF centre = area().center() + m_pan;
    m_pan += (anchor - centre) * (1 - next / m_zoom);
    m_zoom = next;
    clampPan();
    update();
}

void PhotoZoomView::resetZoom() {
    m_zoom = 1.0;
    m_pan = {};
    update();
}

void PhotoZoomView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Backdrop));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(area());
    p.drawImage(imageRect(), m_image);
}

void PhotoZoomView::showEvent(QShowEvent *) { setFocus(Qt::OtherFocusReason); }

void PhotoZoomView::resizeEvent(QResizeEvent *) {
    const QSize hint = m_close->sizeHint();
    m_close->setGeometry(width() - int(kPhotoZoomMargin) - hint.width() - 4, int(kPhotoZoomMargin) + 4, hint.width(),
                         hint.height());
    clampPan();
}

void PhotoZoomView::wheelEvent(QWheelEvent *event) {
    const qreal steps = event->angleDelta().y() / 120.0;
    setZoom(m_zoom * std::pow(1.25, steps), event->position());
}

void PhotoZoomView::mousePressEvent(QMouseEvent *event) {
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void PhotoZoomView::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_pan += event->position() - m_dragFrom;
    m_dragFrom = event->position();
    clampPan();
    update();
}

void PhotoZoomView::mouseReleaseEvent(QMouseEvent *) { setCursor(Qt::OpenHandCursor); }

void PhotoZoomView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (m_zoom > 1.0)
        resetZoom();
    else
        setZoom(kPhotoZoomStep, event->position());
}

void PhotoZoomView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: setZoom(m_zoom * 1.25, area().center()); return;
    case Qt::Key_Minus: setZoom(m_zoom / 1.25, area().center()); return;
    default: QWidget::keyPressEvent(event);
    }
}
