#include "platform/barcode_reader.h"

#include "platform/camera_system.h"
#include "platform/picture_reader.h"

#include <QImage>

namespace BarcodeReader {
namespace {

// Large enough for a barcode filling a photo, small enough to decode quickly.
constexpr int kMaxSide = 2000;

} // namespace

Formats productFormats() {
    return Format::Ean13 | Format::Ean8 | Format::UpcA | Format::UpcE | Format::Code128 | Format::Itf;
}

Capture decode(const QImage &image, Formats formats) {
    // zxing reads "no formats" as "every format": asking for none finds none.
    if (image.isNull() || !formats)
        return {};
    const CameraSystem *system = CameraSystem::get();
    return system ? system->decode(image, int(formats)) : Capture();
}

std::optional<Capture> decodeFile(const QString &path, Formats formats) {
    const std::optional<QImage> image = PictureReader::read(path, kMaxSide);
    if (!image)
        return std::nullopt;
    return decode(*image, formats);
}

} // namespace BarcodeReader
