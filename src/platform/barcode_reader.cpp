#define ZX_USE_UTF8
#include "platform/barcode_reader.h"

#include "platform/picture_reader.h"

#include <QImage>

#include <ZXing/ReadBarcode.h>

namespace BarcodeReader {
namespace {

// Large enough for a barcode filling a photo, small enough to decode quickly.
constexpr int kMaxSide = 2000;

ZXing::BarcodeFormats zxingFormats(Formats formats) {
    ZXing::BarcodeFormats out;
    if (formats & Format::Ean13)
        out |= ZXing::BarcodeFormat::EAN13;
    if (formats & Format::Ean8)
        out |= ZXing::BarcodeFormat::EAN8;
    if (formats & Format::UpcA)
        out |= ZXing::BarcodeFormat::UPCA;
    if (formats & Format::UpcE)
        out |= ZXing::BarcodeFormat::UPCE;
    if (formats & Format::Code128)
        out |= ZXing::BarcodeFormat::Code128;
    if (formats & Format::Itf)
        out |= ZXing::BarcodeFormat::ITF;
    if (formats & Format::QrCode)
        out |= ZXing::BarcodeFormat::QRCode;
    return out;
}

} // namespace

Formats productFormats() {
    return Format::Ean13 | Format::Ean8 | Format::UpcA | Format::UpcE | Format::Code128 | Format::Itf;
}

Capture decode(const QImage &image, Formats formats) {
    // zxing reads "no formats" as "every format": asking for none finds none.
    if (image.isNull() || !formats)
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(zxingFormats(formats));
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    Capture capture;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            capture << QString::fromStdString(result.text());
    }
    return capture;
}

std::optional<Capture> decodeFile(const QString &path, Formats formats) {
    const std::optional<QImage> image = PictureReader::read(path, kMaxSide);
    if (!image)
        return std::nullopt;
    return decode(*image, formats);
}

} // namespace BarcodeReader
