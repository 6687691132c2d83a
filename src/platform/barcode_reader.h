#pragma once

#include <QFlags>
#include <QStringList>

#include <optional>

class QImage;

// Finds barcodes in a picture with zxing, limited to the symbols a caller
// asks for, so a QR code on a packet never passes for its product code.
namespace BarcodeReader {

enum class Format {
    Ean13 = 0x1,
    Ean8 = 0x2,
    UpcA = 0x4,
    UpcE = 0x8,
    Code128 = 0x10,
    Itf = 0x20,
    QrCode = 0x40,
};
Q_DECLARE_FLAGS(Formats, Format)

// What a product packet carries: EAN-13, EAN-8, UPC-A, UPC-E, Code 128, ITF-14.
Formats productFormats();

// One decoded picture: the raw text of each code found, in the decoder's
// order (a code without text gives the empty text). Empty when none.
using Capture = QStringList;

Capture decode(const QImage &image, Formats formats);

// A picture file the user chose: read under PictureReader's limits; nothing
// when it is not a readable picture.
std::optional<Capture> decodeFile(const QString &path, Formats formats);

} // namespace BarcodeReader

Q_DECLARE_OPERATORS_FOR_FLAGS(BarcodeReader::Formats)
