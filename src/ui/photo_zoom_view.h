#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class IconButton;

// A receipt picture on black, whole at first, that the user zooms (wheel,
// + and -, double-click) up to maxZoom times and pans (drag); the white close
// button or Escape closes it.
class PhotoZoomView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultMaxZoom = 6.0;

    explicit PhotoZoomView(QImage image, qreal maxZoom = kDefaultMaxZoom, QWidget *parent = nullptr);

    qreal zoom() const { return m_zoom; }
    qreal maxZoom() const { return m_maxZoom; }
    void setZoom(qreal zoom, QPointF anchor);
    void resetZoom();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF area() const;
    QRectF imageRect() const;
    void clampPan();

    QImage m_image;
    qreal m_maxZoom;
    qreal m_zoom = 1.0;
    QPointF m_pan; // offset of the picture's centre from the area's centre
    QPointF m_dragFrom;
    IconButton *m_close;
};
