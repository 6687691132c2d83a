#pragma once

// Receipts and invoices the tests draw themselves, for the server's reader
// (OCR for pictures, pdftotext for PDFs): large black text on white, one
// line each. For tests that link Qt's GUI module.

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

inline QImage receiptImage(const QStringList &lines) {
    QImage image(900, 70 + 56 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(34);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(40, 70 + 56 * i, lines.at(i));
    return image;
}

inline QByteArray pngOf(const QImage &image) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return b.data();
}

// A PDF with real text on it, as an invoicing program writes one.
inline QByteArray pdfOf(const QStringList &lines) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&b);
        w.setResolution(72);
        QPainter p(&w);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(11);
        p.setFont(font);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(20, 30 + 18 * i, lines.at(i));
    }
    return b.data();
}
