/*
 * Lays a buyer's payment image, or a file panel when there is no image to draw, over a host
 * widget. Two static builders each create a viewer as the host's child, fill in the parts they
 * need and finish with placeOver, which sizes, shows and focuses it. From then on the event filter
 * keeps the viewer as large as the host, and resizeEvent arranges whichever parts exist. The close
 * button, Escape, the zoom view's close request and, for a voucher, a click outside the picture
 * lead to dismiss, which hides the viewer and schedules its deletion.
 */
#include "screens/market/order_viewers.h"

#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/photo_zoom_view.h"
#include "ui/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Opacity of the backdrop colour from 0 to 1, so 0.86 lets 14% of the host show through. The
// voucher passes 0 instead and gets no veil.
constexpr qreal kReceiptVeil = 0.86;
constexpr qreal kReceiptMaxZoom = 5;
constexpr qreal kVoucherMaxZoom = 4;
constexpr int kProofFileIcon = 56;
constexpr int kProofPanelWidth = 280;
} // namespace

// The host must not be null: it becomes the parent and is dereferenced here and in placeOver.
OrderProofViewer::OrderProofViewer(QWidget *host, qreal veil) : QWidget(host), m_veil(veil) {
    setObjectName(QStringLiteral("orderProofViewer"));
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    // A child widget outside a layout doesn't follow its parent's size, so the viewer listens for
    // the host's resizes itself.
    host->installEventFilter(this);
    Theme::repaintOnChange(this);
}

// The host owns the returned viewer, but dismiss deletes it earlier, so a raw pointer kept by the
// caller dangles after closing. A null image selects the file panel and leaves m_zoom null, which
// placeOver and resizeEvent test.
OrderProofViewer *OrderProofViewer::showReceipt(QWidget *host, const QImage &image, std::function<void()> openOutside) {
    auto *viewer = new OrderProofViewer(host, kReceiptVeil);
    viewer->setObjectName(QStringLiteral("orderReceiptViewer"));
    if (!image.isNull()) {
        PhotoZoomOptions options;
        options.maxZoom = kReceiptMaxZoom;
        // The viewer paints its own veil over the whole host, while the zoom view covers only the
        // area left by the close button and footer.
        options.backdrop = 0;
        options.closeButton = false;
        options.margin = Metrics::kSpace16;
        viewer->m_zoom = new PhotoZoomView(image, options, viewer);
        viewer->m_content = viewer->m_zoom;
        connect(viewer->m_zoom, &PhotoZoomView::closeRequested, viewer, &OrderProofViewer::dismiss);
    } else {
        viewer->m_content = viewer->filePanel(tr2(QStringLiteral("Este comprobante es un archivo, no una imagen."),
                                                  QStringLiteral("This receipt is a file, not an image.")),
                                              true);
    }
    auto *close = new IconButton(QStringLiteral("close"), QString(), viewer);
    close->setObjectName(QStringLiteral("receiptViewerClose"));
    close->setRole(ColorRole::OnPrimary);
    connect(close, &QAbstractButton::clicked, viewer, &OrderProofViewer::dismiss);
    viewer->m_closeButton = close;
    auto *outside = new Button(tr2(QStringLiteral("Abrir fuera de la app"), QStringLiteral("Open outside the app")),
                               Button::Kind::Outline, viewer);
    outside->setObjectName(QStringLiteral("receiptOpenOutside"));
    outside->setIconName(QStringLiteral("open_in_new"));
    outside->setCompact(true);
    QPointer<OrderProofViewer> self(viewer);
    // The viewer closes before openOutside runs. Since dismiss only schedules the deletion, the
    // button and this lambda outlive the call; an empty openOutside just closes the viewer.
    connect(outside, &QPushButton::clicked, viewer, [self, openOutside] {
        if (self)
            self->dismiss();
        if (openOutside)
            openOutside();
    });
    viewer->m_footer = outside;
    // Comes last because the children must exist before show() to appear with the viewer, and
    // m_zoom decides who gets the focus.
    viewer->placeOver();
    return viewer;
}

OrderProofViewer *OrderProofViewer::showVoucher(QWidget *host, const QImage &image, const QString &fileName) {
    auto *viewer = new OrderProofViewer(host, 0);
    viewer->setObjectName(QStringLiteral("orderVoucherViewer"));
    // Covers presses that reach the viewer itself; closeOnClick below is the zoom view's own
    // setting.
    viewer->m_closesOnClick = true;
    if (!image.isNull()) {
        PhotoZoomOptions options;
        options.maxZoom = kVoucherMaxZoom;
        options.backdrop = 0;
        options.closeButton = false;
        options.closeOnClick = true;
        options.margin = Metrics::kSpace16;
        options.cornerRadius = Metrics::kRadius16;
        viewer->m_zoom = new PhotoZoomView(image, options, viewer);
        viewer->m_content = viewer->m_zoom;
        connect(viewer->m_zoom, &PhotoZoomView::closeRequested, viewer, &OrderProofViewer::dismiss);
    } else {
        // An empty file name falls back to a general caption.
        viewer->m_content = viewer->filePanel(
            fileName.isEmpty() ? tr2(QStringLiteral("Ver el voucher"), QStringLiteral("See the receipt")) : fileName,
            false);
    }
    viewer->placeOver();
    return viewer;
}

// The file icon and a line of text: white on the dark veil, or on a white panel.
QWidget *OrderProofViewer::filePanel(const QString &text, bool onDark) {
    auto *panel = new Card(this);
    if (onDark)
        panel->setLook(Card::Look::Tinted, ColorRole::OnPrimaryTint);
    panel->setObjectName(QStringLiteral("orderProofFile"));
    // The fixed width gives the word-wrapped label a limit to break at, so longer text makes the
    // panel taller.
    panel->setFixedWidth(kProofPanelWidth);
    panel->body()->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace24, Metrics::kCardPadding, Metrics::kSpace24);
    panel->body()->setSpacing(Metrics::kSpace12);
    panel->body()->addWidget(new IconView(QStringLiteral("insert_drive_file"), kProofFileIcon,
                                          onDark ? ColorRole::OnPrimary : ColorRole::Muted, panel),
                             0, Qt::AlignHCenter);
    auto *label = new TextLabel(text, TextStyle::BodyStrong, onDark ? ColorRole::OnPrimary : ColorRole::Text, panel);
    label->setObjectName(QStringLiteral("orderProofFileText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    panel->body()->addWidget(label);
    return panel;
}

// Raised above its siblings and given the focus, so that Escape arrives here without a click
// first.
void OrderProofViewer::placeOver() {
    QWidget *host = parentWidget();
    setGeometry(host->rect());
    raise();
    show();
    if (m_zoom)
        m_zoom->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void OrderProofViewer::resizeEvent(QResizeEvent *) {
    // Room for the footer is its height plus a margin above and below; without a footer the
    // content reaches the bottom edge.
    const int footerRoom = m_footer ? m_footer->sizeHint().height() + 2 * Metrics::kSpace16 : 0;
    const QRect area = rect().adjusted(0, m_closeButton ? Metrics::kSpace40 : 0, 0, -footerRoom);
    if (m_zoom) {
        m_zoom->setGeometry(area);
    } else if (m_content) {
        // The panel is centred at its hinted size, cut to the area if larger. In an area 400 wide
        // starting at 0, center().x() is 199, so a hint of 200 starts at 99.
        const QSize hint = m_content->sizeHint().boundedTo(area.size());
        m_content->setGeometry(QRect(QPoint(area.center().x() - hint.width() / 2, area.center().y() - hint.height() / 2),
                                     hint));
    }
    if (m_closeButton) {
        const QSize hint = m_closeButton->sizeHint();
        m_closeButton->setGeometry(width() - hint.width() - Metrics::kSpace12, Metrics::kSpace8, hint.width(),
                                   hint.height());
    }
    if (m_footer) {
        const QSize hint = m_footer->sizeHint();
        m_footer->setGeometry((width() - hint.width()) / 2, height() - hint.height() - Metrics::kSpace16, hint.width(),
                              hint.height());
    }
}

// Qt sends the resize event after the host's geometry has changed, so rect() is already the new
// size. The event is passed on, and the host still handles it.
bool OrderProofViewer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OrderProofViewer::paintEvent(QPaintEvent *) {
    if (m_veil <= 0)
        return;
    QPainter p(this);
    QColor veil = themeColor(ColorRole::Backdrop);
    veil.setAlphaF(float(m_veil));
    p.fillRect(rect(), veil);
}

// Keys that the focused child ignores climb to its parent, so Escape can arrive here even when the
// zoom view has the focus.
void OrderProofViewer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    event->accept(); // nothing beneath hears the keys while it shows
}

// Clicks outside the picture close the voucher; beneath the receipt's veil they do nothing.
void OrderProofViewer::mousePressEvent(QMouseEvent *event) {
    // Accepting the press stops Qt from handing it on to the host beneath.
    event->accept();
    if (m_closesOnClick)
        dismiss();
}

// Deletion is deferred because this runs inside signals from the viewer's own children, which
// would otherwise be destroyed while still emitting. Hiding takes effect at once, and a second
// call before the deletion is harmless.
void OrderProofViewer::dismiss() {
    if (QWidget *host = parentWidget())
        host->removeEventFilter(this);
    hide();
    deleteLater();
}
