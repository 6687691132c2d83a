#pragma once

#include "platform/image_picker.h"

#include <QWidget>

class Button;
class CameraView;
class QAbstractButton;

// The full page that takes one photo with the camera and closes with it
// prepared like a gallery pick (scaled to the options' width, re-compressed
// into the private folder). Without a camera it offers a picture file instead.
class CameraCaptureScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page over from's navigator; done gets the prepared copy, or
    // nothing when the user leaves. It never runs once context is gone.
    static void capture(QWidget *from, const ImagePicker::Options &options, QObject *context, ImagePicker::Done done);

    explicit CameraCaptureScreen(const ImagePicker::Options &options, QWidget *parent = nullptr);

    CameraView *cameraView() const { return m_camera; }
    // Takes the picture (the shutter button, Space or Enter).
    void shoot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void finishWith(const QString &path);

    ImagePicker::Options m_options;
    CameraView *m_camera;
    QAbstractButton *m_shutter;
    bool m_shooting = false;
};
