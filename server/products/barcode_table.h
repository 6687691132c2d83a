#pragma once

// Barcodes the server knows by itself: a small table of its own, used by the
// lookup, the photo from a barcode and the assistant's product draft. No
// outside service is asked; a code that is not in the table is unknown.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QImage;

namespace standin::products {

struct BarcodeArticle {
    QString code;
    QString name;
    QString brand;
    QString quantity;
    bool pictured = false; // the table has a picture of the packet
};

std::optional<BarcodeArticle> barcodeArticle(const QString &code);
// The name the lookup gives as its "source".
QString barcodeSource(bool english);
// The packet's picture as PNG; empty when the article has none.
QByteArray barcodePicture(const BarcodeArticle &article);

// The product barcodes (EAN, UPC, Code 128, ITF) zxing finds in a picture, in
// the order it finds them.
QStringList readBarcodes(const QImage &image);

} // namespace standin::products
