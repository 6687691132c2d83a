/*
 * Paints a shape as a one-channel coverage mask the size of the whole device, blurs the mask along
 * rows and then columns, tints the result into a premultiplied layer and draws that layer back.
 * The mask takes on the painter's transform while the shape is drawn, so the blur and the final
 * draw both work in untransformed device pixels. A drop shadow takes the same path with its shape
 * shifted first.
 */
#include "ui/painted_blur.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// A separable Gaussian, sigma in device pixels; each painted pixel spreads its
// weight over its neighbours, so empty pixels cost nothing.
struct BlurCoverage {
    QRect box;                 // the pixels that hold paint after the blur, in canvas pixels
    std::vector<float> values; // box.width() * box.height(), 0..255
};

// Two one-dimensional passes give the same result as one square kernel at far less cost: with
// radius 6 a pixel touches 13 + 13 cells instead of 169.
BlurCoverage gaussianBlur(const QImage &coverage, double sigma) {
    const int w = coverage.width();
    const int h = coverage.height();
    // Three deviations hold nearly all of a Gaussian's weight: sigma 2 gives radius 6 and 13
    // weights. At 0.01 or below the radius is 0 and the single weight 1 copies the mask unblurred.
    const int radius = sigma > 0.01 ? int(std::ceil(sigma * 3)) : 0;
    std::vector<float> kernel(size_t(2 * radius + 1), 1.0f);
    if (radius > 0) {
        double sum = 0;
        std::vector<double> k(kernel.size());
        for (int i = -radius; i <= radius; ++i)
            sum += k[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
        // Dividing by the sum makes the weights add up to 1, so the inside of a large solid area
        // keeps its full coverage.
        for (size_t i = 0; i < k.size(); ++i)
            kernel[i] = float(k[i] / sum);
    }
    // The painted box, grown by the blur's reach and kept on the canvas.
    int left = w, right = 0, top = h, bottom = 0;
    // left and top are inclusive, right and bottom exclusive. They start inverted, so a mask with
    // no paint leaves left >= right and is caught below.
    for (int y = 0; y < h; ++y) {
        const uchar *row = coverage.constScanLine(y);
        int first = 0;
        while (first < w && row[first] == 0)
            ++first;
        if (first == w)
            continue;
        int last = w;
        // This needs no lower bound, because row[first] is known to be painted and stops it.
        while (row[last - 1] == 0)
            --last;
        left = qMin(left, first);
        right = qMax(right, last);
        top = qMin(top, y);
        bottom = y + 1;
    }
    BlurCoverage out;
    if (left >= right)
        return out;
    // QRect's two-point constructor takes an inclusive bottom right corner, hence the - 1. With
    // left 10, right 20, radius 6 and a canvas 100 wide, the box runs from 4 to 25, 22 pixels.
    out.box = QRect(QPoint(qMax(0, left - radius), qMax(0, top - radius)),
                    QPoint(qMin(w, right + radius) - 1, qMin(h, bottom + radius) - 1));
    const int bw = out.box.width();
    const int bh = out.box.height();
    // Across: the painted rows of the box, each pixel's weight spread along its row.
    std::vector<float> across(size_t(bw) * size_t(bh), 0.0f);
    for (int y = top; y < bottom; ++y) {
        const uchar *row = coverage.constScanLine(y);
        float *line = across.data() + size_t(y - out.box.top()) * size_t(bw);
        for (int x = left; x < right; ++x) {
            if (row[x] == 0)
                continue;
            const float v = row[x];
            // The spread is cut to the box, and the kernel pointer skips the weights cut off on
            // the left: x = 2 with radius 6 and the box at 0 starts at weight 4.
            const int from = qMax(out.box.left(), x - radius);
            const int to = qMin(out.box.right() + 1, x + radius + 1);
            const float *k = kernel.data() + (from - x + radius);
            float *dst = line + (from - out.box.left());
            for (int i = 0; i < to - from; ++i)
                dst[i] += k[i] * v;
        }
    }
    // Down: each row of that spread over the rows around it.
    out.values.assign(size_t(bw) * size_t(bh), 0.0f);
    // Only rows top to bottom - 1 of across hold anything; the margin rows of the box get their
    // values here. Going row by row also reads and writes memory in order.
    for (int y = top; y < bottom; ++y) {
        const float *src = across.data() + size_t(y - out.box.top()) * size_t(bw);
        const int from = qMax(out.box.top(), y - radius);
        const int to = qMin(out.box.bottom() + 1, y + radius + 1);
        for (int t = from; t < to; ++t) {
            const float k = kernel[size_t(t - y + radius)];
            float *dst = out.values.data() + size_t(t - out.box.top()) * size_t(bw);
            for (int x = 0; x < bw; ++x)
                dst[x] += k * src[x];
        }
    }
    return out;
}

} // namespace

void paintBlurred(QPainter &painter, double sigma, const QColor &colour, const BlurShape &shape, double fadeBand) {
    QPaintDevice *device = painter.device();
    const qreal dpr = device->devicePixelRatioF();
    // Pictures measure themselves in device pixels, widgets in logical ones.
    const QSize pixels = device->devType() == QInternal::Image
                             ? static_cast<QImage *>(device)->size()
                             : QSize(int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)));
    QImage coverage(pixels, QImage::Format_Alpha8);
    coverage.setDevicePixelRatio(dpr);
    coverage.fill(0);
    {
        // The inner scope ends this painter before the mask's pixels are read. Black serves only
        // as an opaque ink, since the mask keeps alpha alone.
        QPainter lp(&coverage);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setWorldTransform(painter.worldTransform());
        shape(lp, QColor(Qt::black));
    }
    // The mask is in device pixels, so sigma is scaled to match: 4 logical pixels at a ratio of 2
    // become 8.
    const BlurCoverage blur = gaussianBlur(coverage, sigma * dpr);
    if (blur.box.isEmpty())
        return;
    const QRect box = blur.box;
    const int band = fadeBand > 0 ? int(std::ceil(fadeBand * dpr)) : 0;
    // The division by 255 brings the 0..255 coverage to 0..1 in the same multiplication that
    // applies the colour's alpha.
    const float opacity = float(colour.alphaF()) / 255.0f;
    const float red = float(colour.redF()), green = float(colour.greenF()), blue = float(colour.blueF());
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    for (int y = 0; y < box.height(); ++y) {
        const float *values = blur.values.data() + size_t(y) * size_t(box.width());
        auto *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        const int cy = box.top() + y;
        for (int x = 0; x < box.width(); ++x) {
            float a = values[x] * opacity;
            if (band > 0) {
                const int cx = box.left() + x;
                // Distance to the nearest canvas edge, 0 on the outermost pixels. With a band of
                // 10, a pixel 5 in keeps half its strength and the outermost row vanishes.
                const int edge = qMin(qMin(cx, pixels.width() - 1 - cx), qMin(cy, pixels.height() - 1 - cy));
                if (edge < band)
                    a *= float(edge) / float(band);
            }
            const float alpha = qBound(0.0f, a * 255.0f, 255.0f);
            // The format is premultiplied, so each channel is scaled by alpha, and + 0.5 rounds:
            // half-covered red 0.5 gives alpha 128 and red 64.
            line[x] = qRgba(int(red * alpha + 0.5f), int(green * alpha + 0.5f), int(blue * alpha + 0.5f),
                            int(alpha + 0.5f));
        }
    }
    painter.save();
    // The transform is already in the mask, and drawing under it again would apply it twice.
    // Dividing by dpr turns the box's corner back into logical pixels.
    painter.resetTransform();
    painter.drawImage(QPointF(box.topLeft()) / dpr, layer);
    painter.restore();
}

// The offset is applied under the painter's transform, so it scales and turns with the shape while
// the blur does not. A blur of 10 becomes a sigma of about 6.27; 0 gives a sharp copy.
void paintDropShadow(QPainter &painter, const QColor &colour, double offsetX, double offsetY, double blur,
                 const BlurShape &shape) {
    paintBlurred(painter, blurSigma(blur), colour, [&](QPainter &lp, const QColor &ink) {
        lp.translate(offsetX, offsetY);
        shape(lp, ink);
    });
}
