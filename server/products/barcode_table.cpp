/*
 * Looks up articles by barcode in a built-in table, draws a simple packet picture for some of
 * them, and reads barcodes out of images with ZXing. A lookup hands out a copy of the row's texts
 * without its colour, so drawing the picture goes back to the table by the article's code. Reading
 * an image is independent of the table: it returns whatever codes it finds, known or not. Drawing
 * is done under the shared drawing lock, while reading takes no lock.
 */
#define ZX_USE_UTF8
#include "products/barcode_table.h"

#include "core/drawing.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <ZXing/ReadBarcode.h>

namespace standin::products {

namespace {

// The colour is used just for rows with pictured set, so the others leave it at 0.
struct Row {
    const char *code;
    const char *name;
    const char *brand;
    const char *quantity;
    bool pictured;
    QRgb colour;
};

// In-store numbers (GS1 prefix 20): no real article carries them, so the
// table can never claim to know a real product it does not.
const Row kTable[] = {
    {"2007751000011", "Agua de mesa sin gas", "Santa Rosa", "625 ml", true, 0xff2f80ed},
    {"2007751000028", "Galletas de vainilla", "Santa Rosa", "6 x 40 g", true, 0xfff2994a},
    {"2007751000035", "Leche evaporada entera", "Santa Rosa", "400 g", true, 0xff27ae60},
    {"2007751000042", "Arroz extra", "Santa Rosa", "5 kg", false, 0},
    {"2007751000059", "Aceite vegetal", "Santa Rosa", "1 L", true, 0xffe2b93b},
    {"2007751000066", "Detergente en polvo", "Santa Rosa", "900 g", false, 0},
    {"2008402000015", "House blend coffee beans", "Sunny Side", "12 oz", true, 0xff6d4c41},
    {"2008402000022", "Blueberry muffin mix", "Sunny Side", "16 oz", false, 0},
    {"2008402000039", "Cold brew concentrate", "Sunny Side", "32 fl oz", true, 0xff37474f},
    {"2008402000046", "Oat milk", "Sunny Side", "64 fl oz", true, 0xff9b51e0},
};

// Compares the whole code exactly, with no trimming and no check digit test. The pointer is into
// the static table, so it stays valid and must not be freed.
const Row *find(const QString &code) {
    for (const Row &r : kTable)
        if (code == QLatin1String(r.code))
            return &r;
    return nullptr;
}

} // namespace

// Spaces around the code are forgiven here, and the article carries the table's own spelling of
// it. barcodePicture, which does not trim, can then find the row again.
std::optional<BarcodeArticle> barcodeArticle(const QString &code) {
    const Row *r = find(code.trimmed());
    if (!r)
        return std::nullopt;
    return BarcodeArticle{QString::fromLatin1(r->code), QString::fromUtf8(r->name), QString::fromUtf8(r->brand),
                          QString::fromUtf8(r->quantity), r->pictured};
}

QString barcodeSource(bool english) {
    return english ? QStringLiteral("the stand-in server's barcode list")
                   : QStringLiteral("la lista de códigos del servidor de prueba");
}

QByteArray barcodePicture(const BarcodeArticle &article) {
    const Row *r = find(article.code);
    // The row's flag decides, not the article's, so setting pictured on a hand-made article does
    // not produce a picture. The words drawn below do come from the article.
    if (!r || !r->pictured)
        return {};
    const QColor colour = QColor::fromRgba(r->colour);
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(colour.lighter(185));
    {
        // Declared before the painter so that it is destroyed after it: painting has finished by
        // the time the lock is released and the image is saved.
        const auto lock = drawingLock();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(110, 50, 260, 380), 28, 28);
        p.setBrush(colour.darker(130));
        p.drawRect(QRectF(110, 330, 260, 60));
        // Words need the font database, which only a GUI application has.
        if (canDrawText()) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(30);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(125, 90, 230, 180), Qt::AlignCenter | Qt::TextWordWrap, article.name);
            // The painter holds its own copy of the font, so a changed size or weight has no
            // effect until setFont is called again.
            font.setPixelSize(22);
            font.setBold(false);
            p.setFont(font);
            p.drawText(QRectF(125, 270, 230, 40), Qt::AlignCenter, article.brand);
            p.drawText(QRectF(110, 330, 260, 60), Qt::AlignCenter, article.quantity);
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QStringList readBarcodes(const QImage &picture) {
    if (picture.isNull())
        return {};
    // ZXing is told to expect one brightness byte per pixel, hence the conversion. The view only
    // points into this image's memory, so grey has to live until reading is done.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::UPCA |
                     ZXing::BarcodeFormat::UPCE | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::ITF);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // QImage pads each row to a multiple of 4 bytes: a picture 5 px wide uses 8 bytes per row.
    // Without the real row length ZXing would read the rows shifted against each other.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    QStringList codes;
    for (const ZXing::Result &r : ZXing::ReadBarcodes(view, hints)) {
        // ZX_USE_UTF8, defined above the ZXing header, makes text() a UTF-8 std::string, which is
        // what fromStdString expects.
        const QString text = QString::fromStdString(r.text()).trimmed();
        // A code printed twice in the picture is listed once, at its first place.
        if (r.isValid() && !text.isEmpty() && !codes.contains(text))
            codes << text;
    }
    return codes;
}

} // namespace standin::products
