#pragma once

#include <QImage>
#include <QStringList>

#include <functional>

class QPainter;
class QRectF;

// Qt Multimedia and zxing live in a module of their own, loaded the first time
// a camera or a barcode is asked for: the first screen uses neither.

// The system's camera, opened by the module; called back on the window's thread.
class CameraDevice {
public:
    struct Hooks {
        std::function<void()> running;
        std::function<void(const QString &error)> failed;
        std::function<void()> frameChanged;
        // A null image when no still could be taken.
        std::function<void(const QImage &)> stillCaptured;
    };

    virtual ~CameraDevice() = default;
    virtual bool hasFrame() const = 0;
    virtual QImage frameImage() const = 0;
    virtual void paint(QPainter *painter, const QRectF &rect) = 0;
    virtual bool setTorch(bool on) = 0;
    virtual void captureStill() = 0;
};

struct CameraSystem {
    bool (*hasCamera)();
    // Null when the system has no camera.
    CameraDevice *(*open)(CameraDevice::Hooks hooks);
    // formats: BarcodeReader::Formats as an int, never 0.
    QStringList (*decode)(const QImage &image, int formats);

    // Null when the module cannot be loaded; loads it on the first call.
    static const CameraSystem *get();
};
