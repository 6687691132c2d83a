/*
 * Decodes a picture under limits applied from cheapest to dearest: the file check, the announced
 * size, then the decoder's allocation. Any refusal or decoding failure gives an empty optional.
 */
#include "platform/picture_reader.h"

#include "platform/shared_item.h"

#include <QImageReader>

namespace PictureReader {

std::optional<QImage> read(const QString &path, int maxSide) {
    const SharedFileCheck file = SharedItems::checkFile(path, kMaxFileBytes);
    if (!file.ok())
        return std::nullopt;
    QImageReader reader(file.path);
    reader.setAllocationLimit(kAllocationLimitMb);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        // Widened to 64 bits so that a huge announced size cannot overflow. With maxSide 1000,
        // 8000x4000 is 32 million pixels, passes, and is read as 1000x500.
        if (qint64(size.width()) * size.height() > kMaxPixels)
            return std::nullopt;
        if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
            reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A format that does not tell its size up front is held to the same side.
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace PictureReader
