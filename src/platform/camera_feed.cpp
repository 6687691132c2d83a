#include "platform/camera_feed.h"

#include "platform/camera_system.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// start() copies this choice into m_isStandIn, so a later change leaves a feed that is already
// running as it is.
CameraFeed::StandIn &standInSetting() {
    static CameraFeed::StandIn setting = CameraFeed::StandIn::None;
    return setting;
}

bool standIn() { return standInSetting() == CameraFeed::StandIn::Camera; }

// The part of a picture of size that covers rect, centred.
QRectF coverSource(const QSizeF &size, const QRectF &rect) {
    // The largest area of rect's shape that fits in the picture: 640x480 shown in a 100x100 square
    // gives 480x480, taken from x = 80, y = 0.
    const QSizeF scaled = rect.size().scaled(size, Qt::KeepAspectRatio);
    return QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
}

} // namespace

CameraFeed::CameraFeed(QObject *parent) : QObject(parent) {}

// The camera goes while the feed its hooks call is whole.
CameraFeed::~CameraFeed() { m_system.reset(); }

bool CameraFeed::available() {
    switch (standInSetting()) {
    case StandIn::Camera: return true;
    case StandIn::NoCamera: return false;
    case StandIn::None: break;
    }
    const CameraSystem *system = CameraSystem::get();
    return system && system->hasCamera();
}

void CameraFeed::setStandIn(StandIn which) { standInSetting() = which; }

void CameraFeed::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    // Cleared before the signal, so a listener that asks torchOn() already gets the new answer.
    if (state != State::Running)
        m_torch = false;
    emit stateChanged(state);
}

void CameraFeed::start() {
    // After NoCamera there is still no device, so another call looks for one again; after a
    // failure the device is kept and the call does nothing.
    if (m_system || m_state == State::Running)
        return;
    if (standIn()) {
        m_isStandIn = true;
        setState(State::Running);
        return;
    }
    const CameraSystem *system = standInSetting() == StandIn::NoCamera ? nullptr : CameraSystem::get();
    CameraDevice::Hooks hooks;
    hooks.running = [this] { setState(State::Running); };
    hooks.failed = [this](const QString &text) {
        m_error = text;
        setState(State::Failed);
    };
    hooks.frameChanged = [this] {
        emit frameChanged();
        // Converting a frame costs time: only the ones that will be decoded.
        if (m_system && m_formats && !m_decodeBusy &&
            (!m_sinceDecode.isValid() || m_sinceDecode.elapsed() >= kDecodeIntervalMs))
            offerForDecoding(m_system->frameImage());
    };
    hooks.stillCaptured = [this](const QImage &image) { emit stillCaptured(image); };
    // The device may call a hook before open() returns, while m_system is still null, so
    // frameChanged tests it first.
    m_system.reset(system ? system->open(std::move(hooks)) : nullptr);
    if (!m_system)
        setState(State::NoCamera);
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
    // The interval counts from the start of a decode: one that takes 400 ms lets the next frame
    // through as soon as it ends.
    m_sinceDecode.start();
    auto *watcher = new QFutureWatcher<BarcodeReader::Capture>(this);
    // Connected before setFuture, so a quick decode's end is not missed; with the feed as context,
    // a result that comes after its destruction is dropped.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_decodeBusy = false;
        const BarcodeReader::Capture capture = watcher->result();
        if (capture.isEmpty())
            return;
        // An empty capture leaves m_lastReported alone: frames showing A, nothing, A, B, A report
        // A, B, A.
        if (m_reportOnce && capture.first() == m_lastReported)
            return;
        m_lastReported = capture.first();
        emit captured(capture);
    });
    // The worker holds its own copies: it outlives nothing it points at.
    watcher->setFuture(QtConcurrent::run([frame, formats = m_formats] { return BarcodeReader::decode(frame, formats); }));
}

bool CameraFeed::hasFrame() const {
    return m_isStandIn ? !m_standInFrame.isNull() : (m_system && m_system->hasFrame());
}

QImage CameraFeed::currentImage() const {
    if (m_isStandIn)
        return m_standInFrame;
    return m_system ? m_system->frameImage() : QImage();
}

void CameraFeed::paint(QPainter *painter, const QRectF &rect) {
    if (m_system && m_system->hasFrame())
        m_system->paint(painter, rect);
    else if (!m_standInFrame.isNull())
        painter->drawImage(rect, m_standInFrame, coverSource(m_standInFrame.size(), rect));
}

bool CameraFeed::setTorch(bool on) {
    if (m_state != State::Running)
        return false;
    // The stand-in has no torch, like most webcams.
    if (!m_system || !m_system->setTorch(on))
        return false;
    m_torch = on;
    return true;
}

void CameraFeed::captureStill() {
    if (m_state != State::Running) {
        emit stillCaptured({});
        return;
    }
    if (m_system) {
        m_system->captureStill();
        return;
    }
    emit stillCaptured(currentImage());
}
