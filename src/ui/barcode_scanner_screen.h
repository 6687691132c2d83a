#pragma once

#include "platform/barcode_reader.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppBar;
class Button;
class CameraView;
class IconButton;
class TextField;
class TextLabel;

// The full page that reads one product barcode and closes with its digits:
// the camera's picture under a guide frame, a torch action, and, where there
// is no camera or it cannot be started, a picture file or typed digits (which
// a USB barcode reader that types also fills). Every way in reaches
// onDetect(), so one rule decides what counts as a code.
class BarcodeScannerScreen : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QString> digits)>;
    // Where a picture comes from: the path, or empty when the user cancelled.
    using PictureChooser = std::function<QString(QWidget *parent)>;

    // The guide frame, in logical pixels.
    static constexpr int kGuideWidth = 260;
    static constexpr int kGuideHeight = 150;
    static constexpr int kMinDigits = 6;

    // Pushes the page over from's navigator; done gets the accepted digits,
    // or nothing when the user leaves without a code. It never runs once
    // context is gone.
    static void scan(QWidget *from, QObject *context, Done done);

    explicit BarcodeScannerScreen(QWidget *parent = nullptr);

    // The digits of the first code that has at least kMinDigits of them, once
    // everything that is not a digit is gone; nothing when none has.
    static std::optional<QString> acceptedDigits(const BarcodeReader::Capture &capture);
    // Takes a capture from any source. The first accepted one closes the
    // page with its digits; every capture after it is ignored. Returns
    // whether this capture was the accepted one.
    bool onDetect(const BarcodeReader::Capture &capture);
    bool isHandled() const { return m_handled; }

    CameraView *cameraView() const { return m_camera; }

    // A picture file to read codes from, by the chooser below or else the file
    // dialog; empty when the user cancelled. The door check offers it too.
    static QString choosePicture(QWidget *parent);
    // Tests: who picks the picture file; empty restores the file dialog.
    static void setPictureChooser(PictureChooser chooser);

signals:
    void accepted(const QString &digits);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupHeader();
    void setupBody();
    void setupFallback();
    void submitTyped();
    void openPicture();
    void showPictureResult(const std::optional<BarcodeReader::Capture> &capture);
    void toggleTorch();

    AppBar *m_appBar = nullptr;
    IconButton *m_torch = nullptr;
    CameraView *m_camera = nullptr;
    QWidget *m_guide = nullptr;
    TextField *m_typed = nullptr;
    Button *m_openPicture = nullptr;
    TextLabel *m_pictureError = nullptr;
    bool m_handled = false;
    bool m_reading = false;
};
