#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class IconButton;

// How a picture is shown whole: how far it zooms, what lies behind it, and
// how it closes.
struct PhotoZoomOptions {
    qreal maxZoom = 6.0;
    // How much of the black behind the picture shows: 1 solid, 0 clear (what
    // the view lies over shows through).
    qreal backdrop = 1.0;
    int margin = 8;       // around the picture
    int cornerRadius = 0; // of the picture
    bool closeButton = true;
    bool closeOnClick = false; // a click on the picture (not a drag) closes it
};

// A receipt picture on black, whole at first, that the user zooms (wheel,
// + and -, double-click) up to maxZoom times and pans (drag); the white close
// button or Escape closes it: closeRequested(), and the navigator's route
// ends when the view is one.
class PhotoZoomView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultMaxZoom = 6.0;

    explicit PhotoZoomView(QImage image, qreal maxZoom = kDefaultMaxZoom, QWidget *parent = nullptr);
    PhotoZoomView(QImage image, const PhotoZoomOptions &options, QWidget *parent = nullptr);

    qreal zoom() const { return m_zoom; }
    qreal maxZoom() const { return m_maxZoom; }
    void setZoom(qreal zoom, QPointF anchor);
    void resetZoom();
    const PhotoZoomOptions &options() const { return m_options; }

signals:
    void closeRequested();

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

    void requestClose();

    QImage m_image;
    PhotoZoomOptions m_options;
    qreal m_maxZoom;
    qreal m_zoom = 1.0;
    QPointF m_pan; // offset of the picture's centre from the area's centre
    QPointF m_dragFrom;
    QPointF m_pressedAt;
    IconButton *m_close;
};
