/*
 * Builds a page that turns camera frames, a picture file or typed text into one string of digits
 * and hands it to the navigator. The constructor sets up the header, then the body, then the
 * fallback, and that order matters: the body adjusts the torch button made by the header, and the
 * fallback fills a column of the camera view made by the body. The three sources meet in
 * onDetect(), which filters through acceptedDigits() and sets m_handled, the flag that shuts out
 * later captures. Picture files are decoded on a worker thread, and a future watcher brings the
 * result back to the window's thread.
 */
#include "ui/barcode_scanner_screen.h"

#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/user_folders.h"
#include "ui/camera_view.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Used both for the error and for the room kept for it in setupFallback(), so the two cannot
// differ. The 6 is written out in both languages and has to follow kMinDigits.
QString scanTooFewDigits() {
    return tr2(QStringLiteral("Escribe al menos 6 dígitos."), QStringLiteral("Type at least 6 digits."));
}

QString scanPictureUnreadable() {
    return tr2(QStringLiteral("Este archivo no se pudo leer como imagen."),
               QStringLiteral("This file could not be read as a picture."));
}

QString scanPictureWithoutCode() {
    return tr2(QStringLiteral("No se encontró un código de barras de producto en esta imagen."),
               QStringLiteral("No product barcode was found in this picture."));
}

constexpr int kGuideRadius = 16;
constexpr double kOverlayOpacity = 0.7;
// Codes longer than any product symbol are typing mistakes.
constexpr int kMaxTyped = 64;

// Returned by reference, so setPictureChooser() replaces the very object that choosePicture()
// reads. It starts empty, which selects the file dialog.
BarcodeScannerScreen::PictureChooser &pictureChooser() {
    static BarcodeScannerScreen::PictureChooser chooser;
    return chooser;
}

} // namespace

QString BarcodeScannerScreen::choosePicture(QWidget *parent) {
    if (const auto &chooser = pictureChooser())
        return chooser(parent);
    return QFileDialog::getOpenFileName(parent, tr2(QStringLiteral("Abrir imagen"), QStringLiteral("Open picture")),
                                        UserFolders::pictures(),
                                        tr2(QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"),
                                            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.bmp *.gif)")));
}

namespace {

// The guide frame and the hint under it. Only a guide: clicks go through.
class ScanGuide : public QWidget {
public:
    explicit ScanGuide(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("scanGuide"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor white = Theme::instance().color(ColorRole::OnPrimary);
        white.setAlphaF(kOverlayOpacity);
        const QRectF frame(QPointF(0, 0), QSizeF(BarcodeScannerScreen::kGuideWidth, BarcodeScannerScreen::kGuideHeight));
        QPainterPath path;
        // Moves the frame so that its centre falls on the widget's. In a guide of 800 by 600,
        // rect().center() is (399, 299) and the frame's own centre (130, 75), so the frame moves
        // by (269, 224).
        path.addRoundedRect(frame.translated(rect().center() - frame.center()), kGuideRadius, kGuideRadius);
        p.setPen(QPen(white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(white);
        p.setFont(Theme::instance().font(TextStyle::Body));
        // The top is not inset: the text stands at the bottom and grows upwards when a narrow page
        // wraps it.
        const QRect hint = rect().adjusted(Metrics::kSpace24, 0, -Metrics::kSpace24, -Metrics::kSpace24);
        p.drawText(hint, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                   tr2(QStringLiteral("Apunta la cámara al código de barras del empaque."),
                       QStringLiteral("Point the camera at the barcode on the packet.")));
    }
};

} // namespace

void BarcodeScannerScreen::setPictureChooser(PictureChooser chooser) { pictureChooser() = std::move(chooser); }

// An empty done is tolerated. Without a navigator no page is made, and done gets nothing before
// scan() returns.
void BarcodeScannerScreen::scan(QWidget *from, QObject *context, Done done) {
    Navigator *nav = Navigator::of(from);
    if (!nav) {
        if (done)
            done(std::nullopt);
        return;
    }
    nav->push(new BarcodeScannerScreen, context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // Escape finishes the page without digits, so an invalid or empty result is turned into
        // nullopt and the caller gets either digits or nothing.
        if (result.isValid() && !result.toString().isEmpty())
            done(result.toString());
        else
            done(std::nullopt);
    });
}

BarcodeScannerScreen::BarcodeScannerScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barcodeScanner"));
    setupHeader();
    setupBody();
    setupFallback();
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Active while the focus is on the page or on one of its children, the text field included,
    // but not when it is elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
}

void BarcodeScannerScreen::setupHeader() {
    // Becomes the page's own layout, which setupBody() fetches back through layout() to add the
    // body below the bar.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBar(tr2(QStringLiteral("Escanear"), QStringLiteral("Scan")), this);
    m_appBar->setForeground(ColorRole::OnPrimary);
    m_appBar->setBackVisible(true);
    m_torch = m_appBar->addAction(QStringLiteral("flashlight_on"),
                                  tr2(QStringLiteral("Linterna"), QStringLiteral("Torch")), QStringLiteral("scanTorch"));
    // The camera view does not exist yet at this point. toggleTorch() reads m_camera when the
    // button is clicked, by which time setupBody() has made it.
    connect(m_torch, &QAbstractButton::clicked, this, &BarcodeScannerScreen::toggleTorch);
    column->addWidget(m_appBar);
}

void BarcodeScannerScreen::setupBody() {
    auto *body = new QWidget(this);
    auto *stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    m_camera = new CameraView(body);
    m_camera->feed()->setDecoding(BarcodeReader::productFormats());
    m_guide = new ScanGuide(body);
    // The guide lies over the picture in the same cell.
    stack->addWidget(m_camera, 0, 0);
    stack->addWidget(m_guide, 0, 0);
    // Set once by hand, because liveChanged reports only what happens after the connection is
    // made.
    m_guide->setVisible(m_camera->isLive());
    connect(m_camera, &CameraView::liveChanged, m_guide, &QWidget::setVisible);
    // No camera, no torch to light.
    m_torch->setVisible(m_camera->isLive());
    connect(m_camera, &CameraView::liveChanged, m_torch, &QWidget::setVisible);
    connect(m_camera->feed(), &CameraFeed::captured, this, [this](const BarcodeReader::Capture &c) { onDetect(c); });
    // The cast holds because setupHeader() has installed a QVBoxLayout. The stretch gives the body
    // the height that the bar leaves.
    static_cast<QVBoxLayout *>(layout())->addWidget(body, 1);
}

void BarcodeScannerScreen::setupFallback() {
    QVBoxLayout *fallback = m_camera->fallback();
    m_typed = new TextField(tr2(QStringLiteral("Escribe el código"), QStringLiteral("Type the code")), this);
    m_typed->setName(QStringLiteral("scanTyped"));
    m_typed->setLeadingIcon(QStringLiteral("dialpad"));
    m_typed->setPlaceholder(tr2(QStringLiteral("Dígitos del código de barras"), QStringLiteral("Barcode digits")));
    // A hint for on-screen keyboards, not a filter: letters, spaces and dashes can still be typed
    // or pasted, and acceptedDigits() drops them.
    m_typed->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_typed->edit()->setMaxLength(kMaxTyped);
    fallback->addWidget(m_typed);
    connect(m_typed, &TextField::submitted, this, &BarcodeScannerScreen::submitTyped);
    // The refusal goes away with the first edit, so it does not stand beside text it was not
    // about.
    connect(m_typed, &TextField::textChanged, this, [this] { m_typed->setError({}); });
    auto *use = new Button(tr2(QStringLiteral("Usar este código"), QStringLiteral("Use this code")),
                           Button::Kind::Primary, this);
    use->setObjectName(QStringLiteral("scanUseCode"));
    connect(use, &QAbstractButton::clicked, this, &BarcodeScannerScreen::submitTyped);
    fallback->addWidget(use);
    m_openPicture = new Button(tr2(QStringLiteral("Abrir imagen…"), QStringLiteral("Open picture…")),
                               Button::Kind::Outline, this);
    m_openPicture->setObjectName(QStringLiteral("scanOpenPicture"));
    m_openPicture->setIconName(QStringLiteral("image"));
    connect(m_openPicture, &QAbstractButton::clicked, this, &BarcodeScannerScreen::openPicture);
    fallback->addWidget(m_openPicture);
    m_pictureError = new TextLabel({}, TextStyle::Small, ColorRole::Danger, this);
    m_pictureError->setObjectName(QStringLiteral("scanPictureError"));
    m_pictureError->setWordWrap(true);
    m_pictureError->setAlignment(Qt::AlignHCenter);
    m_pictureError->hide();
    fallback->addWidget(m_pictureError);
    // The column stands in the middle of the page, so a line that came would
    // move everything in it: the refusals keep their room.
    m_typed->keepRoomFor({scanTooFewDigits()});
    m_pictureError->keepRoomFor({scanPictureUnreadable(), scanPictureWithoutCode()});
    // A USB reader types into whatever has the focus: let that be the field.
    connect(m_camera, &CameraView::liveChanged, this, [this](bool live) {
        if (!live && isVisible())
            m_typed->edit()->setFocus();
    });
}

// The entries are tried in order, and one that falls short is skipped whole. From "12-34" and "750
// 123-4", the first leaves 1234, four digits and too few; the second leaves 7501234, seven digits,
// and is returned.
std::optional<QString> BarcodeScannerScreen::acceptedDigits(const BarcodeReader::Capture &capture) {
    for (const QString &raw : capture) {
        QString digits;
        digits.reserve(raw.size());
        for (const QChar c : raw) {
            // Compares with ASCII 0 to 9 instead of QChar::isDigit(), which also accepts the
            // digits of other scripts.
            if (c >= u'0' && c <= u'9')
                digits += c;
        }
        if (digits.size() >= kMinDigits)
            return digits;
    }
    return std::nullopt;
}

// False means either too few digits or a page already handled. submitTyped() and
// showPictureResult() look at m_handled afterwards to tell the two apart before they show an
// error.
bool BarcodeScannerScreen::onDetect(const BarcodeReader::Capture &capture) {
    if (m_handled)
        return false;
    const std::optional<QString> digits = acceptedDigits(capture);
    if (!digits)
        return false;
    // Set before the signal and the navigator run, so a capture that arrives from inside either of
    // them is turned away and the page gives one result.
    m_handled = true;
    m_camera->feed()->setDecoding({});
    Haptics::medium();
    // Emitted before the page is closed, and also when no navigator holds it, so a listener gets
    // the digits either way.
    emit accepted(*digits);
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, *digits);
    return true;
}

// The text goes in as a capture with a single entry, so typed digits meet the same rule as scanned
// ones.
void BarcodeScannerScreen::submitTyped() {
    if (onDetect({m_typed->text()}))
        return;
    // On a page already handled the refusal says nothing about the text, so no error is shown.
    if (!m_handled)
        m_typed->setError(scanTooFewDigits());
}

void BarcodeScannerScreen::openPicture() {
    // One picture is decoded at a time, and none is asked for once a code has been accepted.
    if (m_reading || m_handled)
        return;
    const QString path = choosePicture(this);
    if (path.isEmpty())
        return;
    // Marked only after a path was chosen: a cancelled choice leaves the button and an earlier
    // error as they were.
    m_reading = true;
    m_openPicture->setBusy(true);
    m_pictureError->hide();
    // The page owns the watcher and is also the receiver of its signal, so a page that goes during
    // the decoding takes both along and the handler does not run. The job works on its own copy of
    // the path and touches nothing of the page.
    auto *watcher = new QFutureWatcher<std::optional<BarcodeReader::Capture>>(this);
    // Connected before setFuture(), so the end of a very quick job is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deferred, because the watcher is still emitting its signal here and its result is read
        // below.
        watcher->deleteLater();
        m_reading = false;
        m_openPicture->setBusy(false);
        showPictureResult(watcher->result());
    });
    // A large photo takes a moment to search: off the window's thread.
    watcher->setFuture(
        QtConcurrent::run([path] { return BarcodeReader::decodeFile(path, BarcodeReader::productFormats()); }));
}

// An empty optional means that the file could not be read; a capture without an accepted entry
// means that it was read but gave no usable code.
void BarcodeScannerScreen::showPictureResult(const std::optional<BarcodeReader::Capture> &capture) {
    if (capture && onDetect(*capture))
        return;
    // The camera or the typed field may have supplied the code while the file was being decoded;
    // the picture's failure then no longer matters.
    if (m_handled)
        return;
    // A picture whose codes all have fewer than kMinDigits digits gets the second message too.
    m_pictureError->setText(!capture ? scanPictureUnreadable() : scanPictureWithoutCode());
    m_pictureError->show();
}

void BarcodeScannerScreen::toggleTorch() {
    // Without a running camera or a torch, the action does nothing.
    CameraFeed *feed = m_camera->feed();
    feed->setTorch(!feed->torchOn());
}

void BarcodeScannerScreen::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Theme::instance().color(ColorRole::Camera));
}
