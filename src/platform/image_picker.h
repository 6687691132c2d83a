#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QImage;
class QWidget;

// Where the app's pictures come from on this system: the gallery is a file
// dialog, and what the app keeps is a copy in its private scratch folder, so
// the user's original is never uploaded, moved or changed.
class ImagePicker {
public:
    struct Options {
        int maxWidth = 1600; // pixels; narrower pictures are never enlarged
        int quality = 80;    // JPEG quality, 0 to 100, when it must be scaled down
    };
    using Done = std::function<void(std::optional<QString> path)>;

    // Whether a camera row can be offered: the system lists a video input.
    static bool hasCamera();

    // Opens the file dialog over parent; done gets the prepared copy, or
    // nothing when the user cancels or the file is not a readable picture.
    // done never runs once context is gone.
    static void pickFromGallery(QWidget *parent, const Options &options, QObject *context, Done done);

    // A copy of the picture at source in the private folder. A picture no
    // wider than options.maxWidth (after its orientation tag) is copied byte
    // for byte: every re-encoding loses detail, and a small receipt can become
    // unreadable. A wider one is scaled down and saved as JPEG at
    // options.quality. Nothing when source is not a readable picture.
    static std::optional<QString> prepare(const QString &source, const Options &options);
    // A picture already in memory (a camera's still), scaled down the same
    // way and always saved as JPEG at options.quality.
    static std::optional<QString> prepare(QImage image, const Options &options);

    // The app's private scratch folder (owner-only).
    static QString privateFolder();
};
