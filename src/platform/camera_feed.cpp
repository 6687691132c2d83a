#include "platform/camera_feed.h"

#include <QCamera>
#include <QFutureWatcher>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

namespace {

CameraFeed::StandIn &standInSetting() {
    static CameraFeed::StandIn setting = CameraFeed::StandIn::None;
    return setting;
}

bool standIn() { return standInSetting() == CameraFeed::StandIn::Camera; }

// The part of a picture of size that covers rect, centred.
QRectF coverSource(const QSizeF &size, const QRectF &rect) {
    const QSizeF scaled = rect.size().scaled(size, Qt::KeepAspectRatio);
    return QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
}

} // namespace

// Declared so that the session goes first and lets go of the rest.
struct CameraFeed::System {
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QVideoSink> sink;
    std::unique_ptr<QImageCapture> still;
    QMediaCaptureSession session;
    QVideoFrame frame;
};

CameraFeed::CameraFeed(QObject *parent) : QObject(parent) {}

CameraFeed::~CameraFeed() {
    if (m_system)
        m_system->camera->stop();
    m_system.reset();
}

bool CameraFeed::available() {
    switch (standInSetting()) {
    case StandIn::Camera: return true;
    case StandIn::NoCamera: return false;
    case StandIn::None: break;
    }
    return !QMediaDevices::videoInputs().isEmpty();
}

void CameraFeed::setStandIn(StandIn which) { standInSetting() = which; }

void CameraFeed::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    if (state != State::Running)
        m_torch = false;
    emit stateChanged(state);
}

void CameraFeed::start() {
    if (m_system || m_state == State::Running)
        return;
    if (standIn()) {
        m_isStandIn = true;
        setState(State::Running);
        return;
    }
    const QCameraDevice device =
        standInSetting() == StandIn::NoCamera ? QCameraDevice() : QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        setState(State::NoCamera);
        return;
    }
    m_system = std::make_unique<System>();
    System &s = *m_system;
    s.camera = std::make_unique<QCamera>(device);
    s.sink = std::make_unique<QVideoSink>();
    s.still = std::make_unique<QImageCapture>();
    s.session.setCamera(s.camera.get());
    s.session.setVideoSink(s.sink.get());
    s.session.setImageCapture(s.still.get());
    connect(s.camera.get(), &QCamera::activeChanged, this, [this](bool active) {
        if (active)
            setState(State::Running);
    });
    connect(s.camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        m_error = text;
        setState(State::Failed);
    });
    connect(s.sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_system->frame = frame;
        emit frameChanged();
        // Converting a frame costs time: only the ones that will be decoded.
        if (m_formats && !m_decodeBusy && (!m_sinceDecode.isValid() || m_sinceDecode.elapsed() >= kDecodeIntervalMs))
            offerForDecoding(frame.toImage());
    });
    connect(s.still.get(), &QImageCapture::imageCaptured, this, [this](int, const QImage &image) { emit stillCaptured(image); });
    connect(s.still.get(), &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &) {
        // Some drivers take no stills: the running picture serves instead.
        emit stillCaptured(currentImage());
    });
    s.camera->start();
}

void CameraFeed::setDecoding(BarcodeReader::Formats formats) { m_formats = formats; }

void CameraFeed::feed(const QImage &frame) {
    if (!m_isStandIn || m_state != State::Running)
        return;
    m_standInFrame = frame;
    emit frameChanged();
    if (m_formats && !m_decodeBusy && (!m_sinceDecode.isValid() || m_sinceDecode.elapsed() >= kDecodeIntervalMs))
        offerForDecoding(frame);
}

void CameraFeed::offerForDecoding(const QImage &frame) {
    if (frame.isNull())
        return;
    m_decodeBusy = true;
    m_sinceDecode.start();
    auto *watcher = new QFutureWatcher<BarcodeReader::Capture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_decodeBusy = false;
        const BarcodeReader::Capture capture = watcher->result();
        if (!capture.isEmpty())
            emit captured(capture);
    });
    // The worker holds its own copies: it outlives nothing it points at.
    watcher->setFuture(QtConcurrent::run(
        [frame, formats = m_formats] { return BarcodeReader::decode(frame, formats); }));
}

bool CameraFeed::hasFrame() const {
    return m_isStandIn ? !m_standInFrame.isNull() : (m_system && m_system->frame.isValid());
}

QImage CameraFeed::currentImage() const {
    if (m_isStandIn)
        return m_standInFrame;
    return m_system ? m_system->frame.toImage() : QImage();
}

void CameraFeed::paint(QPainter *painter, const QRectF &rect) {
    if (m_system && m_system->frame.isValid()) {
        QVideoFrame::PaintOptions options;
        options.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
        painter->save();
        painter->setClipRect(rect);
        m_system->frame.paint(painter, rect, options);
        painter->restore();
    } else if (!m_standInFrame.isNull()) {
        painter->drawImage(rect, m_standInFrame, coverSource(m_standInFrame.size(), rect));
    }
}

bool CameraFeed::setTorch(bool on) {
    if (m_state != State::Running)
        return false;
    if (m_system) {
        QCamera *camera = m_system->camera.get();
        const QCamera::TorchMode mode = on ? QCamera::TorchOn : QCamera::TorchOff;
        if (!camera->isTorchModeSupported(mode))
            return false;
        camera->setTorchMode(mode);
    } else {
        return false; // the stand-in has no torch, like most webcams
    }
    m_torch = on;
    return true;
}

void CameraFeed::captureStill() {
    if (m_state != State::Running) {
        emit stillCaptured({});
        return;
    }
    if (m_system && m_system->still->isReadyForCapture()) {
        m_system->still->capture();
        return;
    }
    emit stillCaptured(currentImage());
}
