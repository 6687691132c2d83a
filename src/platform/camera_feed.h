#pragma once

#include "platform/barcode_reader.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>

#include <memory>

class CameraDevice;
class QPainter;
class QRectF;

// The system's first camera, opened for one view and released when the feed
// is destroyed. It keeps the latest frame for painting, decodes a few frames
// a second off the window's thread (dropping frames while one is decoded, so
// the window never stutters), drives the torch and takes still pictures.
class CameraFeed : public QObject {
    Q_OBJECT
public:
    enum class State { Starting, Running, NoCamera, Failed };

    // Between two decoded frames: about four a second.
    static constexpr int kDecodeIntervalMs = 250;

    explicit CameraFeed(QObject *parent = nullptr);
    ~CameraFeed() override;

    // Whether the system lists a video input.
    static bool available();

    // Tests: Camera is a stand-in that is always there and shows what feed()
    // gives it; NoCamera a system without one; None the system's own.
    enum class StandIn { None, Camera, NoCamera };
    static void setStandIn(StandIn standIn);

    void start();
    State state() const { return m_state; }
    // The system's own words when the camera failed.
    QString errorString() const { return m_error; }

    // Frames are decoded only while formats are set; each one that holds a
    // code is reported as captured().
    void setDecoding(BarcodeReader::Formats formats);
    // Each code reported once until another is seen: a code held in front of
    // the camera is not read again and again.
    void setReportOnce(bool once) { m_reportOnce = once; }
    bool isDecoding() const { return m_decodeBusy; }

    // The latest frame scaled to cover rect, centred and cropped.
    void paint(QPainter *painter, const QRectF &rect);
    bool hasFrame() const;

    // False when the camera is not running or has no torch.
    bool setTorch(bool on);
    bool torchOn() const { return m_torch; }

    // Takes a still picture, delivered through stillCaptured (a null image
    // when it failed).
    void captureStill();

    // The stand-in camera's next frame (also for tests of the decoding).
    void feed(const QImage &frame);

signals:
    void stateChanged(CameraFeed::State state);
    void frameChanged();
    void captured(const BarcodeReader::Capture &capture);
    void stillCaptured(const QImage &image);

private:
    void setState(State state);
    void offerForDecoding(const QImage &frame);
    QImage currentImage() const;

    std::unique_ptr<CameraDevice> m_system;
    State m_state = State::Starting;
    QString m_error;
    bool m_isStandIn = false;
    QImage m_standInFrame;
    BarcodeReader::Formats m_formats;
    bool m_decodeBusy = false;
    QElapsedTimer m_sinceDecode;
    bool m_torch = false;
    bool m_reportOnce = false;
    QString m_lastReported;
};
