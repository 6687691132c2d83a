/*
 * Turns a text into a QR picture held in memory. The qrencode library lays out the text's UTF-8
 * bytes, and each dark module is painted as a square block on a white image.
 */
#include "core/qr_code.h"

#include <QBuffer>
#include <QImage>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace standin {

QByteArray qrPng(const QString &text, int moduleSize) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library take the smallest size that fits. The pointer frees the code on
    // both ways out.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    constexpr int kQuietModules = 4;
    // The margin counts on both sides: 21 modules at size 8 give (21 + 8) * 8 = 232 pixels.
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit tells dark from light; the others hold the library's own marks.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                uchar *row = image.scanLine((y + kQuietModules) * moduleSize + dy);
                std::fill_n(row + (x + kQuietModules) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace standin
