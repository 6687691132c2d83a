/*
 * Shows the camera's picture above a shutter button and closes with the path of one photo. A press
 * goes through shoot(), which asks the feed for a still; the image comes back later through
 * stillCaptured, is prepared with the page's options and goes to finishWith(). The gallery button,
 * placed in the camera view's fallback column, ends in finishWith() too, by way of the image
 * picker. Between the request and the still, m_shooting holds back further presses.
 */
#include "ui/camera_capture_screen.h"

#include "l10n/locale_controller.h"
#include "ui/camera_view.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kShutter = 72;

// The round white shutter of a camera.
class ShutterButton : public QAbstractButton {
public:
    explicit ShutterButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("shutter"));
        setFixedSize(kShutter, kShutter);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr2(QStringLiteral("Tomar la foto"), QStringLiteral("Take the photo")));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor white = Theme::instance().color(ColorRole::OnPrimary);
        if (!isEnabled())
            white.setAlphaF(0.4f);
        p.setPen(QPen(white, 4));
        p.setBrush(Qt::NoBrush);
        // A pen 4 wide straddles its path, so an inset of 2 puts the ring's outer edge on the
        // widget's edge. The disc below is inset by 9 and so measures 54 of the 72 pixels, which
        // leaves a gap of 5 inside the ring.
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        p.setPen(Qt::NoPen);
        // While the button is held, darker(115) takes the disc down to about 87% of its
        // brightness.
        p.setBrush(isDown() ? white.darker(115) : white);
        p.drawEllipse(QRectF(rect()).adjusted(9, 9, -9, -9));
    }
};

} // namespace

// Without a navigator no page is made, and done, if there is one, gets nothing before capture()
// returns.
void CameraCaptureScreen::capture(QWidget *from, const ImagePicker::Options &options, QObject *context,
                                  ImagePicker::Done done) {
    Navigator *nav = Navigator::of(from);
    if (!nav) {
        if (done)
            done(std::nullopt);
        return;
    }
    nav->push(new CameraCaptureScreen(options), context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // Leaving by Escape brings no path, which the caller sees as nullopt, the same as an empty
        // one.
        if (result.isValid() && !result.toString().isEmpty())
            done(result.toString());
        else
            done(std::nullopt);
    });
}

CameraCaptureScreen::CameraCaptureScreen(const ImagePicker::Options &options, QWidget *parent)
    : QWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("cameraCapture"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new AppBar(tr2(QStringLiteral("Tomar una foto"), QStringLiteral("Take a photo")), this);
    bar->setForeground(ColorRole::OnPrimary);
    bar->setBackVisible(true);
    column->addWidget(bar);
    m_camera = new CameraView(this);
    column->addWidget(m_camera, 1);

    auto *gallery = new Button(tr2(QStringLiteral("Elegir de los archivos"), QStringLiteral("Choose from files")),
                               Button::Kind::Outline, this);
    gallery->setObjectName(QStringLiteral("captureGallery"));
    gallery->setIconName(QStringLiteral("photo_library"));
    m_camera->fallback()->addWidget(gallery);
    connect(gallery, &QAbstractButton::clicked, this, [this] {
        // The picker may answer after the page has gone; the guarded pointer is null by then and
        // the path is dropped. A cancelled pick brings no path and leaves the page open.
        QPointer<CameraCaptureScreen> self(this);
        ImagePicker::pickFromGallery(this, m_options, this, [self](std::optional<QString> path) {
            if (self && path)
                self->finishWith(*path);
        });
    });

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, Metrics::kSpace16, 0, Metrics::kSpace24);
    m_shutter = new ShutterButton(this);
    controls->addStretch(1);
    controls->addWidget(m_shutter);
    controls->addStretch(1);
    column->addLayout(controls);
    // The starting state is set by hand, since the signal tells only of later changes.
    m_shutter->setEnabled(m_camera->isLive());
    connect(m_camera, &CameraView::liveChanged, m_shutter, &QWidget::setEnabled);
    connect(m_shutter, &QAbstractButton::clicked, this, &CameraCaptureScreen::shoot);

    connect(m_camera->feed(), &CameraFeed::stillCaptured, this, [this](const QImage &image) {
        // Cleared before the image is prepared, so that after a failure the page takes another
        // photo.
        m_shooting = false;
        // Follows the camera instead of simply turning on, as the camera may have stopped since
        // the press.
        m_shutter->setEnabled(m_camera->isLive());
        const std::optional<QString> path = ImagePicker::prepare(image, m_options);
        if (!path) {
            SnackBar::show(this, tr2(QStringLiteral("No se pudo tomar la foto."),
                                     QStringLiteral("The photo could not be taken.")));
            return;
        }
        finishWith(*path);
    });

    // Only while the camera runs, so the keys still press the fallback's button.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Shortcuts work wherever the focus is within the page, while a key press would reach only
        // the focused widget. Qt tells the main Return key from Enter on the keypad, so both are
        // listed.
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setEnabled(m_camera->isLive());
        connect(m_camera, &CameraView::liveChanged, shortcut, &QShortcut::setEnabled);
        connect(shortcut, &QShortcut::activated, this, &CameraCaptureScreen::shoot);
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
}

void CameraCaptureScreen::shoot() {
    // The shortcuts come here without passing through the shutter button, so disabling that button
    // is not enough and both conditions are tested again.
    if (m_shooting || !m_camera->isLive())
        return;
    m_shooting = true;
    m_shutter->setEnabled(false);
    m_camera->feed()->captureStill();
}

void CameraCaptureScreen::finishWith(const QString &path) {
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, path);
}

// The same colour that CameraView fills itself with, so the strip around the shutter continues the
// camera's surface.
void CameraCaptureScreen::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Theme::instance().color(ColorRole::Camera));
}
