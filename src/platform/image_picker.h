#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Where the app's pictures come from on this system: the gallery is a file
// dialog; the picked picture is scaled down and re-compressed into the app's
// private temporary folder, so what is uploaded is never the user's original.
class ImagePicker {
public:
    struct Options {
        int maxWidth = 1600;  // pixels; narrower pictures are never enlarged
        int quality = 80;     // JPEG quality, 0 to 100
    };
    using Done = std::function<void(std::optional<QString> path)>;

    // Whether a camera row can be offered. This build has no camera support
    // (no QtMultimedia), so it answers false and callers hide their camera action.
    static bool hasCamera();

    // Opens the file dialog over parent; done gets the prepared copy, or
    // nothing when the user cancels or the file is not a readable picture.
    // done never runs once context is gone.
    static void pickFromGallery(QWidget *parent, const Options &options, QObject *context, Done done);

    // The picture at source scaled down to options.maxWidth (its orientation
    // tag applied) and saved as JPEG at options.quality in the private folder.
    static std::optional<QString> prepare(const QString &source, const Options &options);

    // The app's private temporary folder (owner-only), made on first use.
    static QString privateFolder();
};
