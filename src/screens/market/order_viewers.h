#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class PhotoZoomView;

// An order's proof of payment shown whole over the orders page: the
// customer's receipt on a dark veil, with the way to open it outside the app,
// or the voucher on a clear one, closed by a click. A picture that could not
// be shown (a PDF, a broken file) gives its file icon and words instead.
// Escape closes either; each lies over its host and follows its size.
class OrderProofViewer : public QWidget {
    Q_OBJECT
public:
    // The receipt, zoomed up to 5 times; openOutside runs after the viewer
    // closes from its "Open outside the app" button.
    static OrderProofViewer *showReceipt(QWidget *host, const QImage &image, std::function<void()> openOutside);
    // The voucher, zoomed up to 4 times; its file name, when known, stands in
    // for a picture that cannot be shown.
    static OrderProofViewer *showVoucher(QWidget *host, const QImage &image, const QString &fileName);

    PhotoZoomView *zoomView() const { return m_zoom; }
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    OrderProofViewer(QWidget *host, qreal veil);
    void placeOver();
    QWidget *filePanel(const QString &text, bool onDark);

    qreal m_veil;
    bool m_closesOnClick = false;
    PhotoZoomView *m_zoom = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_closeButton = nullptr;
};
