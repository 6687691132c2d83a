#include "platform/image_picker.h"

#include "platform/user_folders.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

bool ImagePicker::hasCamera() { return false; }

QString ImagePicker::privateFolder() {
    // QTemporaryDir creates the folder with owner-only permissions and removes
    // it when the app ends.
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("tarvik-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

std::optional<QString> ImagePicker::prepare(const QString &source, const Options &options) {
    QImageReader reader(source);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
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
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", qBound(0, options.quality, 100)) ||
        !file.commit())
        return std::nullopt;
    return path;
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
