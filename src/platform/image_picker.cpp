/*
 * Turns a picture from a file or from memory into a new file in the scratch folder and returns its
 * path. A readable file that needs no scaling is copied or stored as PNG, while a wider one, like
 * any picture from memory, goes through the JPEG path. The gallery dialog feeds its choice through
 * the same preparation before calling back. An empty optional stands for every failure.
 */
#include "platform/image_picker.h"

#include "core/scratch_folder.h"
#include "platform/camera_feed.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

bool ImagePicker::hasCamera() { return CameraFeed::available(); }

namespace {

// Formats kept as they are when no scaling is needed: the ones every screen
// shows as a picture and the backend reads.
QString keptSuffix(const QByteArray &format) {
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpg");
    if (format == "png" || format == "webp" || format == "gif")
        return QString::fromLatin1(format);
    // An empty suffix tells prepare that the format must be converted, not copied.
    return {};
}

QString newPath(const QString &folder, const QString &suffix) {
    // A fresh UUID per file keeps two pictures with the same source name from colliding.
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + suffix);
}

std::optional<QString> copyAsItIs(const QString &source, const QString &folder, const QString &suffix) {
    const QString path = newPath(folder, suffix);
    if (!QFile::copy(source, path))
        return std::nullopt;
    // A copy whose access cannot be narrowed is deleted, so a failed call leaves no file behind.
    if (!ScratchFolder::restrict(path)) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> encode(const QImage &image, const QString &folder, const char *format, int quality) {
    const QString path = newPath(folder,
                                 format == QByteArrayView("JPEG") ? QStringLiteral("jpg") : QStringLiteral("png"));
    // QSaveFile writes to a temporary file and renames it in commit, so a failed encode never
    // leaves half a picture at path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format, quality) || !file.commit())
        return std::nullopt;
    ScratchFolder::restrict(path);
    return path;
}

// Scaled down to the options' width when wider, as JPEG at their quality.
std::optional<QString> encodeScaled(QImage image, const QString &folder, const ImagePicker::Options &options) {
    // With the default 1600, a 4000x3000 picture becomes 1600x1200; a limit of zero or less turns
    // scaling off.
    if (options.maxWidth > 0 && image.width() > options.maxWidth)
        image = image.scaledToWidth(options.maxWidth, Qt::SmoothTransformation);
    // JPEG has no transparency: flatten onto white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    // The bound matters at the low end too: Qt reads a quality of -1 as its own default.
    return encode(image, folder, "JPEG", qBound(0, options.quality, 100));
}

} // namespace

QString ImagePicker::privateFolder() { return ScratchFolder::path(); }

std::optional<QString> ImagePicker::prepare(const QString &source, const Options &options) {
    QImageReader reader(source);
    // The width compared below is the one the viewer sees: a 4000x1500 photo tagged as turned by
    // 90 degrees counts as 1500 wide and is not scaled.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // The picture is decoded even when it will only be copied, which proves it readable before
    // anything is written.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return std::nullopt;
    if (options.maxWidth <= 0 || image.width() <= options.maxWidth) {
        if (const QString suffix = keptSuffix(format); !suffix.isEmpty())
            return copyAsItIs(source, folder, suffix);
        // Any other format (BMP and the like) is stored without loss.
        return encode(image, folder, "PNG", -1);
    }
    return encodeScaled(std::move(image), folder, options);
}

std::optional<QString> ImagePicker::prepare(QImage image, const Options &options) {
    if (image.isNull())
        return std::nullopt;
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return std::nullopt;
    return encodeScaled(std::move(image), folder, options);
}

void ImagePicker::pickFromGallery(QWidget *parent, const Options &options, QObject *context, Done done) {
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(UserFolders::pictures());
    dialog->setNameFilter(QStringLiteral("*.png *.jpg *.jpeg *.webp *.gif *.bmp"));
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // The handler fires for both accept and cancel, so done hears of either; the picture is
    // prepared here, before done runs.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, options, guard, hasContext, done](int result) {
        if (hasContext && !guard)
            return;
        std::optional<QString> path;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = prepare(dialog->selectedFiles().constFirst(), options);
        if (done)
            done(path);
    });
    dialog->open();
}
