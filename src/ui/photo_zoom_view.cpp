/*
 * Shows a picture fitted into the view and lets the wheel, mouse and keys zoom and drag it. The
 * state is a zoom factor relative to the fitted size and a pan, the offset of the picture's centre
 * from the area's centre; imageRect derives the drawn rectangle from both. Gestures change these
 * two, clampPan then limits the pan, and a repaint follows. Closing by button, Escape or click
 * goes through requestClose.
 */
#include "ui/photo_zoom_view.h"

#include "ui/kit/icon_button.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kPhotoZoomStep = 2.5; // a double-click's zoom, never past the view's maximum
} // namespace

namespace {
PhotoZoomOptions zoomedUpTo(qreal maxZoom) {
    PhotoZoomOptions options;
    options.maxZoom = maxZoom;
    return options;
}
} // namespace

PhotoZoomView::PhotoZoomView(QImage image, qreal maxZoom, QWidget *parent)
    : PhotoZoomView(std::move(image), zoomedUpTo(maxZoom), parent) {}

// A maximum below 1 is raised to 1, which keeps the bounds std::clamp gets in setZoom in order.
PhotoZoomView::PhotoZoomView(QImage image, const PhotoZoomOptions &options, QWidget *parent)
    : QWidget(parent), m_image(std::move(image)), m_options(options),
      m_maxZoom(std::max<qreal>(1.0, options.maxZoom)) {
    setObjectName(QStringLiteral("photoZoomView"));
    // It takes the keys for itself; a ring around the whole of it would say nothing.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    setCursor(Qt::OpenHandCursor);
    m_close = new IconButton(QStringLiteral("close"), QString(), this);
    m_close->setObjectName(QStringLiteral("closePhoto"));
    m_close->setRole(ColorRole::OnPrimary);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setVisible(options.closeButton);
    connect(m_close, &QAbstractButton::clicked, this, &PhotoZoomView::requestClose);
}

void PhotoZoomView::requestClose() {
    emit closeRequested();
    // Only a view that is a route of its own ends it; one inside a page or an
    // overlay leaves that to its host.
    Navigator *nav = Navigator::of(this);
    // When the parent lies in the same route, both indexes are equal and only the signal goes out.
    // When the view is itself the route's widget, the parent's index differs and the route is
    // finished here.
    const int route = nav ? nav->routeIndexOf(this) : -1;
    if (route >= 0 && nav->routeIndexOf(parentWidget()) != route)
        nav->finish(this);
}

QRectF PhotoZoomView::area() const {
    const qreal margin = m_options.margin;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

QRectF PhotoZoomView::imageRect() const {
    const QRectF box = area();
    // Zoom 1 is the whole picture, small ones enlarged too: 800 x 600 in a 400 x 400 area fits as
    // 400 x 300, and zoom 2 makes it 800 x 600.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio) * m_zoom;
    const QPointF centre = box.center() + m_pan;
    return QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height());
}

void PhotoZoomView::clampPan() {
    // The picture may not be dragged further than its own overflow.
    const QRectF box = area();
    const QRectF shown = imageRect();
    // Half the overflow on each side: a picture 800 wide in an area of 400 may move 200 either
    // way. On an axis where it fits, the limit is 0 and it stays centred.
    const qreal maxX = std::max<qreal>(0, (shown.width() - box.width()) / 2);
    const qreal maxY = std::max<qreal>(0, (shown.height() - box.height()) / 2);
    m_pan.setX(std::clamp<qreal>(m_pan.x(), -maxX, maxX));
    m_pan.setY(std::clamp<qreal>(m_pan.y(), -maxY, maxY));
}

void PhotoZoomView::setZoom(qreal zoom, QPointF anchor) {
    const qreal next = std::clamp<qreal>(zoom, 1.0, m_maxZoom);
    // Keep the point under the anchor where it is.
    const QPointF centre = area().center() + m_pan;
    // Uses the old m_zoom, so it must come before the assignment. Going from 1 to 2 with the
    // anchor 100 right of the centre moves the pan by -100, which leaves the anchor 200 from the
    // new centre, as doubling requires. At a zoom limit the ratio is 1 and nothing moves.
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
    QColor backdrop = themeColor(ColorRole::Backdrop);
    backdrop.setAlphaF(float(std::clamp<qreal>(m_options.backdrop, 0, 1)));
    p.fillRect(rect(), backdrop);
    p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    // The area cuts off a zoomed picture at the margin. The rounded corners belong to the picture,
    // so they slide out of sight once it outgrows the area.
    p.setClipRect(area());
    if (m_options.cornerRadius > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(imageRect(), m_options.cornerRadius, m_options.cornerRadius);
        p.setClipPath(rounded, Qt::IntersectClip);
    }
    p.drawImage(imageRect(), m_image);
}

// Without the focus, Escape and the zoom keys would not reach this view when it opens.
void PhotoZoomView::showEvent(QShowEvent *) { setFocus(Qt::OtherFocusReason); }

void PhotoZoomView::resizeEvent(QResizeEvent *) {
    const QSize hint = m_close->sizeHint();
    m_close->setGeometry(width() - m_options.margin - hint.width() - 4, m_options.margin + 4, hint.width(),
                         hint.height());
    // A larger area leaves less overflow, so a pan that was allowed before may now be too far.
    clampPan();
}

void PhotoZoomView::wheelEvent(QWheelEvent *event) {
    // One wheel notch is 120, a factor of 1.25; two give 1.5625. Finer wheels send fractions, and
    // the power makes them add up to the same zoom.
    const qreal steps = event->angleDelta().y() / 120.0;
    setZoom(m_zoom * std::pow(1.25, steps), event->position());
}

// m_dragFrom advances with each move, while m_pressedAt stays put to tell a click from a drag on
// release.
void PhotoZoomView::mousePressEvent(QMouseEvent *event) {
    m_dragFrom = event->position();
    m_pressedAt = event->position();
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

void PhotoZoomView::mouseReleaseEvent(QMouseEvent *event) {
    setCursor(Qt::OpenHandCursor);
    // A click that did not drag closes a view that closes by a click.
    if (m_options.closeOnClick && event->button() == Qt::LeftButton &&
        (event->position() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        requestClose();
}

void PhotoZoomView::mouseDoubleClickEvent(QMouseEvent *event) {
    // Any zoom above 1 goes back to the fitted picture, including one reached by wheel or keys.
    if (m_zoom > 1.0)
        resetZoom();
    else
        setZoom(kPhotoZoomStep, event->position());
}

void PhotoZoomView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    // Returning without the base class keeps the key event accepted, so Escape does not travel on
    // to the parent widgets.
    case Qt::Key_Escape: requestClose(); return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: setZoom(m_zoom * 1.25, area().center()); return;
    case Qt::Key_Minus: setZoom(m_zoom / 1.25, area().center()); return;
    default: QWidget::keyPressEvent(event);
    }
}
