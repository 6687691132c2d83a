// The camera over Qt Multimedia and barcode decoding over zxing, built as a
// module of their own: both libraries (and Qt Multimedia's back end) are
// loaded the first time a camera or a barcode is asked for, not with the app.
#define ZX_USE_UTF8
#include "platform/barcode_reader.h"
#include "platform/camera_system.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <ZXing/ReadBarcode.h>

#include <memory>

namespace {

bool hasCamera() { return !QMediaDevices::videoInputs().isEmpty(); }

// The system's camera for one view, stopped and released when deleted.
class QtCamera final : public CameraDevice {
public:
    // The hooks are moved in and the signals connected before the camera starts, since starting
    // may already raise activeChanged or an error. Each connection has its sender as context, so
    // it ends with that member.
    QtCamera(const QCameraDevice &device, Hooks hooks) : m_hooks(std::move(hooks)), m_camera(device) {
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        m_session.setImageCapture(&m_still);
        QObject::connect(&m_camera, &QCamera::activeChanged, &m_camera, [this](bool active) {
            // Only the switch to active is passed on; going inactive tells the feed nothing.
            if (active)
                m_hooks.running();
        });
        QObject::connect(&m_camera, &QCamera::errorOccurred, &m_camera,
                         [this](QCamera::Error, const QString &text) { m_hooks.failed(text); });
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink, [this](const QVideoFrame &frame) {
            // The frame is kept as it came and turned into an image only in frameImage(), so
            // frames that are merely painted skip that conversion.
            m_frame = frame;
            m_hooks.frameChanged();
        });
        QObject::connect(&m_still, &QImageCapture::imageCaptured, &m_still,
                         [this](int, const QImage &image) { m_hooks.stillCaptured(image); });
        QObject::connect(&m_still, &QImageCapture::errorOccurred, &m_still,
                         [this](int, QImageCapture::Error, const QString &) {
                             // Some drivers take no stills: the running picture serves instead.
                             m_hooks.stillCaptured(frameImage());
                         });
        m_camera.start();
    }
    ~QtCamera() override { m_camera.stop(); }

    bool hasFrame() const override { return m_frame.isValid(); }
    QImage frameImage() const override { return m_frame.toImage(); }

    // Expanding to keep the proportions makes the picture overrun rect, hence the clip: 640x480 in
    // a 100x100 square is drawn about 133 wide. Save and restore keep the clip from reaching the
    // caller's later drawing.
    void paint(QPainter *painter, const QRectF &rect) override {
        QVideoFrame::PaintOptions options;
        options.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
        painter->save();
        painter->setClipRect(rect);
        m_frame.paint(painter, rect, options);
        painter->restore();
    }

    bool setTorch(bool on) override {
        const QCamera::TorchMode mode = on ? QCamera::TorchOn : QCamera::TorchOff;
        // Turning the torch off is also refused when the camera does not support that mode.
        if (!m_camera.isTorchModeSupported(mode))
            return false;
        m_camera.setTorchMode(mode);
        return true;
    }

    // Each call leads to an answer through stillCaptured: from the capture, from its error
    // handler, or at once from the latest frame when the capture is not ready, for instance while
    // another is under way. That frame gives a null image if none has arrived yet.
    void captureStill() override {
        if (m_still.isReadyForCapture())
            m_still.capture();
        else
            m_hooks.stillCaptured(frameImage());
    }

private:
    // Declared first, so it is destroyed last and outlives the members whose signals call it.
    Hooks m_hooks;
    QCamera m_camera;
    QVideoSink m_sink;
    QImageCapture m_still;
    QVideoFrame m_frame;
    QMediaCaptureSession m_session; // last member: destroyed first
};

// The caller owns the returned camera; CameraFeed keeps it in a unique_ptr.
CameraDevice *open(CameraDevice::Hooks hooks) {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return nullptr;
    return new QtCamera(device, std::move(hooks));
}

// Translates flag by flag because the app's values are its own, not zxing's. An empty result would
// mean every format to zxing, so formats must not be 0. A new Format needs a branch here.
ZXing::BarcodeFormats zxingFormats(BarcodeReader::Formats formats) {
    using BarcodeReader::Format;
    ZXing::BarcodeFormats out;
    if (formats & Format::Ean13)
        out |= ZXing::BarcodeFormat::EAN13;
    if (formats & Format::Ean8)
        out |= ZXing::BarcodeFormat::EAN8;
    if (formats & Format::UpcA)
        out |= ZXing::BarcodeFormat::UPCA;
    if (formats & Format::UpcE)
        out |= ZXing::BarcodeFormat::UPCE;
    if (formats & Format::Code128)
        out |= ZXing::BarcodeFormat::Code128;
    if (formats & Format::Itf)
        out |= ZXing::BarcodeFormat::ITF;
    if (formats & Format::QrCode)
        out |= ZXing::BarcodeFormat::QRCode;
    return out;
}

QStringList decode(const QImage &image, int formats) {
    // One byte of brightness per pixel, the layout that Lum announces. The view below only borrows
    // these pixels, so grey has to live until ReadBarcodes returns.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(zxingFormats(BarcodeReader::Formats::fromInt(formats)));
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // The row length is passed apart from the width because QImage pads rows to four bytes: a
    // picture 638 wide has rows of 640.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    QStringList capture;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            capture << QString::fromStdString(result.text());
    }
    return capture;
}

} // namespace

// The module's one entry point.
extern "C" Q_DECL_EXPORT const CameraSystem *tarvik_camera_module() {
    // The order must match CameraSystem's fields. Being static, the table stays valid for callers
    // that keep the pointer.
    static const CameraSystem system{hasCamera, open, decode};
    return &system;
}
