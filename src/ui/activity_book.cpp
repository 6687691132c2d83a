/*
 * Draws book covers with QPainter and shares the finished pictures between the widgets that show
 * them. A widget requests its picture from the thread pool when it is built, and at paint time
 * takes it from the store, waits for the painting under way or paints it on the spot. Painting
 * runs without the store's lock, which is held only to look up or change entries. The picture is
 * built in layers from back to front: shadow, pages, cover, spine and, for a selected book, the
 * ribbon.
 */
#include "ui/activity_book.h"

#include "ui/painted_blur.h"
#include "ui/theme.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The main colours of the blue, purple, pink, red, yellow, black and green
// palettes, in this order.
const std::array<QRgb, 7> kPigments{0x1A4E8A, 0x6B46C1, 0xB83280, 0x9B1C2E, 0xB7791F, 0x2B2F36, 0x038554};

// Paper, ink and leather tones of the painting itself, not theme roles.
constexpr QRgb kShadowTone = 0x2E2216;
// These tones carry no alpha byte; QColor's constructor from a QRgb ignores alpha, so they come
// out opaque until withOpacity is applied.
constexpr QRgb kPaper = 0xF7F9FC;
constexpr QRgb kPaperEdge = 0xA9B2C0;
constexpr QRgb kPageLine = 0x9C8B6B;
constexpr QRgb kWarmLight = 0xFBF4E7;
constexpr QRgb kWarmDark = 0x3A2A1C;
constexpr QRgb kHighlight = 0xFFF8EC;
constexpr QRgb kRim = 0x2B1D12;
constexpr QRgb kSelectedRim = 0xFFFDF7;
constexpr QRgb kSpineTone = 0x241811;
constexpr QRgb kBand = 0xF6EEDF;
constexpr QRgb kRibbon = 0xFBF6EA;

// The book shrinks to this share about the centre of its area, which leaves a margin for the tilt
// and the shadow.
constexpr double kScale = 0.8;

// Mixes each channel linearly and drops any alpha: 0 towards 200 at t = 0.25 gives 50.
QColor blend(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t), 1.0f);
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// The book's own units are scaled by kScale; a soft blur fades out over the
// canvas's last sigma pixels.
template <typename Draw>
void blurred(QPainter &painter, double sigma, const QColor &colour, Draw draw, bool soften = false) {
    paintBlurred(painter, sigma * kScale, colour, draw, soften ? sigma : 0);
}

// What a cover's picture depends on: every seeded value depends on the id
// modulo 10007 only.
struct CoverKey {
    QRgb colour;
    qint64 seed;
    bool selected;
    QSize pixels;
    // Needed beside the pixel size: 60 × 80 at ratio 2 and 120 × 160 at ratio 1 have equal pixels,
    // but their images carry different ratios and draw at different sizes.
    qreal dpr;
    friend bool operator==(const CoverKey &, const CoverKey &) = default;
};

// Must hash the same fields that equality compares, or equal keys could miss each other in the
// cache and the hash.
size_t qHash(const CoverKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.colour, k.seed, k.selected, k.pixels.width(), k.pixels.height(), k.dpr);
}

// A cover is painted once per colour, id, selection and size, and every view
// showing that book in that size reuses the picture (a few kB each). Views
// made before their first paint start theirs on the thread pool, so a window
// with several covers does not paint them one after the other while it shows.
struct CoverPictures {
    // Guards both containers, which the pool's threads and the painting widgets use at once.
    QMutex mutex;
    // The limit is in bytes, as paintCover gives each picture's size as its cost: at 120 × 160
    // pixels of 4 bytes, 76,800 each, 54 fit before the least recently used are dropped.
    QCache<CoverKey, QImage> painted{4 * 1024 * 1024};
    QHash<CoverKey, QFuture<QImage>> underWay;
};

CoverPictures &coverPictures() {
    // Never destroyed: the application waits for the pool's paintings as it
    // ends, and they must find their store still there.
    static auto *pictures = new CoverPictures;
    return *pictures;
}

CoverKey coverKey(const QColor &colour, qint64 id, bool selected, const QSize &size, qreal dpr) {
    // The second modulo brings negative ids into 0 to 10006: -1 leaves -1, then 10006.
    return {colour.rgba(), ((id % 10007) + 10007) % 10007, selected, (QSizeF(size) * dpr).toSize(), dpr};
}

QImage paintCover(const CoverKey &key, const QColor &colour, qint64 id, bool selected, const QSize &size, qreal dpr) {
    const QImage picture = BookFacePainter(colour, id, selected).render(size, dpr);
    CoverPictures &pictures = coverPictures();
    const QMutexLocker lock(&pictures.mutex);
    // The cache owns the new image and may delete it at once if it is too large, so the caller
    // gets the local copy instead. Storing it and removing the pending entry share one lock, so no
    // lookup falls between the two.
    pictures.painted.insert(key, new QImage(picture), qMax<qsizetype>(1, picture.sizeInBytes()));
    pictures.underWay.remove(key);
    return picture;
}

void startCover(const QColor &colour, qint64 id, bool selected, const QSize &size, qreal dpr) {
    CoverPictures &pictures = coverPictures();
    const CoverKey key = coverKey(colour, id, selected, size, dpr);
    const QMutexLocker lock(&pictures.mutex);
    if (pictures.painted.contains(key) || pictures.underWay.contains(key))
        return;
    // The lock stays held until the future is stored. A quick painting must then wait in
    // paintCover to remove its entry; otherwise it could remove nothing, and a finished future
    // would stay here for good. The task captures values because it can outlive the widget.
    pictures.underWay.insert(key, QtConcurrent::run([key, colour, id, selected, size, dpr] {
                                 return paintCover(key, colour, id, selected, size, dpr);
                             }));
}

QImage cover(const QColor &colour, qint64 id, bool selected, const QSize &size, qreal dpr) {
    CoverPictures &pictures = coverPictures();
    const CoverKey key = coverKey(colour, id, selected, size, dpr);
    QFuture<QImage> started;
    bool underWay = false;
    {
        // The lock ends with this block, before result() may wait: the painting needs the same
        // mutex to finish, so waiting with it held would deadlock. The cached picture is copied
        // while locked, since another thread could evict it afterwards.
        const QMutexLocker lock(&pictures.mutex);
        if (const QImage *picture = pictures.painted.object(key))
            return *picture;
        if (const auto it = pictures.underWay.constFind(key); it != pictures.underWay.cend()) {
            started = *it;
            underWay = true;
        }
    }
    // A painting the pool has not begun is taken off it and run here.
    return underWay ? started.result() : paintCover(key, colour, id, selected, size, dpr);
}

// Flat caps end a line exactly at its end point; Qt's default square cap would add half the width,
// 1.1 units at each end of a 2.2 wide spine band.
QPen flatPen(const QColor &color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

QColor activityPigmentFor(const QString &themeColor, qint64 id) {
    if (!themeColor.isEmpty())
        return brandPalette(themeColor).primary;
    // Negating as unsigned also works for the lowest qint64, whose signed negation overflows. An
    // id of -9 gives 9, and 9 % 7 picks entry 2.
    const quint64 magnitude = id < 0 ? quint64(0) - quint64(id) : quint64(id);
    return QColor(kPigments[size_t(magnitude % kPigments.size())]);
}

QColor activityPigment(const IssueToTrack &book) { return activityPigmentFor(book.themeColor, book.id); }

// A repeatable fraction from 0 up to but not including 1, so a book looks the same each time it is
// painted. For seed 1 and k 1: 7919 + 4659 = 12578, less 10007 is 2571, which gives about 0.257.
double BookFacePainter::draw(qint64 seed, int k) {
    constexpr qint64 kMod = 10007;
    // Reducing first gives the same remainder as the exact sum and cannot overflow.
    const qint64 s = ((seed % kMod) + kMod) % kMod;
    const qint64 kk = ((qint64(k) % kMod) + kMod) % kMod;
    const qint64 value = ((s * 7919) % kMod + (kk * 104729) % kMod) % kMod;
    return double(value) / double(kMod);
}

void BookFacePainter::paint(QPainter &p, const QSizeF &size) const {
    const double w = size.width();
    const double h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double theta = (r(1) - 0.5) * 0.1 - 0.24;
    // The last transform applies to the coordinates first: points are mirrored (x becomes w - x),
    // then scaled and rotated about the centre. The spine, at small x below, therefore appears on
    // the right. A theta of -0.24 turns the book about 14 degrees anticlockwise.
    p.translate(w / 2, h / 2);
    p.rotate(qRadiansToDegrees(theta));
    p.scale(kScale, kScale);
    p.translate(-w / 2, -h / 2);
    p.translate(w, 0);
    p.scale(-1, 1);

    // Corners run round the cover from the spine's top: top spine, top free edge, bottom free
    // edge, bottom spine. The outlines below rely on this order. At 100 × 120 they are (4, 4.8),
    // (86, 6.24), (85, 104.4) and (4.5, 103.44).
    const QPointF c0(4, 0.04 * h);
    const QPointF c1(0.86 * w, 0.052 * h);
    const QPointF c2(0.85 * w, 0.87 * h);
    const QPointF c3(4 + 0.005 * w, 0.862 * h);

    // Bends an edge by moving the control point sideways from its middle, in proportion to its
    // length. If r(k) is 1, a 100 long edge has its control point 2 units off and bows by 1; at
    // 0.5 it is straight. The path must already stand at from.
    auto edge = [this](QPainterPath &path, const QPointF &from, const QPointF &to, int k) {
        const QPointF d = to - from;
        const double bow = (r(k) - 0.5) * 2 * 0.02;
        const QPointF control((from.x() + to.x()) / 2 - d.y() * bow, (from.y() + to.y()) / 2 + d.x() * bow);
        path.quadTo(control, to);
    };
    // Edges take the numbers after base, so four corners with base 10 use 11 to 14. Bases must
    // stay far enough apart for outlines not to share bends. The corner list must not be empty.
    auto shape = [&edge](const std::vector<QPointF> &corners, int base) {
        QPainterPath path(corners.front());
        const int n = int(corners.size());
        for (int i = 1; i < n; ++i)
            edge(path, corners[size_t(i - 1)], corners[size_t(i)], base + i);
        edge(path, corners.back(), corners.front(), base + n);
        path.closeSubpath();
        return path;
    };

    // Shadow.
    {
        // Because of the mirroring, -3 moves the shadow to the right on screen.
        const QPointF off(-3, 7);
        const QPainterPath outline = shape({c0 + off, c1 + off, c2 + off, c3 + off}, 40);
        const QColor tone = withOpacity(blend(m_cover, QColor(kShadowTone), 0.72), m_selected ? 0.3 : 0.2);
        blurred(
            p, m_selected ? 9 : 6, tone, [&](QPainter &lp, const QColor &ink) { lp.fillPath(outline, ink); }, true);
    }

    // Pages.
    {
        // The block is pushed down and towards the free edge, so the cover painted later leaves
        // only strips of it showing. At 100 × 120 it is 8 units further out at the free edge and
        // 10.2 lower at the bottom.
        const double a = 0.05 * w;
        const double b = 0.085 * h;
        const double c = 0.45 * b;
        const std::vector<QPointF> block{c0 + QPointF(a, c), c1 + QPointF(1.6 * a, c), c2 + QPointF(1.6 * a, b),
                                         c3 + QPointF(a, b)};
        const QPainterPath outline = shape(block, 60);
        p.fillPath(outline, QColor(kPaper));
        blurred(p, 1.6, withOpacity(QColor(kPaperEdge), 0.5),
                [&](QPainter &lp, const QColor &ink) { lp.strokePath(outline, flatPen(ink, 2.4)); });
        p.save();
        p.setClipPath(outline, Qt::ReplaceClip);
        const QPointF e0 = block[0];
        const QPointF e1 = block[1];
        const double y = block[3].y();
        // The lines are 0.075 h long, within the 0.085 h by which the pages reach below the cover.
        for (int i = 0; i < 30; ++i) {
            const double x = e0.x() + (e1.x() - e0.x()) * i / 30.0;
            p.setPen(flatPen(withOpacity(QColor(kPageLine), r(i + 100) * 0.22 + 0.18), 0.8));
            p.drawLine(QPointF(x + r(i + 200) * 1.2, y - 0.075 * h), QPointF(x + r(i + 300) * 1.2, y));
        }
        p.restore();
    }

    // Cover.
    {
        const QPainterPath outline = shape({c0, c1, c2, c3}, 10);
        const QRectF box = outline.boundingRect();
        // Runs along the box's diagonal in mirrored coordinates, so the light end is at the top
        // right on screen.
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, blend(m_cover, QColor(kWarmLight), 0.34));
        gradient.setColorAt(0.5, m_cover);
        gradient.setColorAt(1, blend(m_cover, QColor(kWarmDark), 0.24));
        p.fillPath(outline, gradient);

        p.save();
        p.setClipPath(outline, Qt::ReplaceClip);
        const double W = box.width();
        const double H = box.height();
        const QPointF centre(box.left() + 0.32 * W, box.top() + 0.24 * H);
        blurred(p, 0.35 * W, withOpacity(QColor(kHighlight), 0.16), [&](QPainter &lp, const QColor &ink) {
            lp.setPen(Qt::NoPen);
            lp.setBrush(ink);
            lp.drawEllipse(centre, 0.42 * W, 0.42 * W);
        });
        const QColor speckle = blend(m_cover, Qt::black, 0.35);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 22; ++i) {
            p.setBrush(withOpacity(speckle, r(i + 400) * 0.07 + 0.05));
            const double radius = r(i + 700) * 1.6 + 0.8;
            p.drawEllipse(QPointF(box.left() + r(i + 500) * W, box.top() + r(i + 600) * H), radius, radius);
        }
        p.restore();

        blurred(p, 1.8, withOpacity(blend(m_cover, QColor(kRim), 0.45), 0.55),
                [&](QPainter &lp, const QColor &ink) { lp.strokePath(outline, flatPen(ink, 2.6)); });
        // Stroked after the clip is dropped, or the outer half of the line would be cut away.
        if (m_selected)
            p.strokePath(outline, flatPen(withOpacity(QColor(kSelectedRim), 0.85), 2));
    }

    // Spine.
    {
        // The spine is a strip over the cover's own edge, 16 % of its top width: 13.12 units when
        // the width is 100.
        const double a = 0.16 * (c1.x() - c0.x());
        const QPainterPath outline = shape({c0, c0 + QPointF(a, 1), c3 + QPointF(a, -1), c3}, 20);
        const QColor tone = withOpacity(blend(m_cover, QColor(kSpineTone), 0.42), 0.75);
        blurred(p, 1.2, tone, [&](QPainter &lp, const QColor &ink) { lp.fillPath(outline, ink); });
        for (const double t : {0.16, 0.84}) {
            const double y = c0.y() + t * (c3.y() - c0.y());
            p.setPen(flatPen(withOpacity(QColor(kBand), 0.22), 2.2));
            p.drawLine(QPointF(c0.x() + 1, y), QPointF(c0.x() + a, y));
        }
    }

    // Ribbon of the chosen book.
    if (m_selected) {
        const double W = c1.x() - c0.x();
        const double H = c3.y() - c0.y();
        const double x0 = c1.x() - 0.18 * W;
        const double q = 0.11 * W;
        const double top = c0.y() - 2;
        const double y1 = c0.y() - 2 + 0.2 * H;
        QPainterPath ribbon(QPointF(x0, top));
        ribbon.lineTo(x0 + q, top);
        ribbon.lineTo(x0 + q, y1);
        // This point cuts the notch into the ribbon's end, half the ribbon's width deep: a width
        // of 9.02 gives 4.51.
        ribbon.lineTo(x0 + q / 2, y1 - q / 2);
        ribbon.lineTo(x0, y1);
        ribbon.closeSubpath();
        p.fillPath(ribbon, withOpacity(QColor(kRibbon), 0.94));
    }
    p.restore();
}

QImage BookFacePainter::render(const QSize &size, qreal devicePixelRatio) const {
    QImage image(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Lets paint work in logical units: 60 × 80 at ratio 2 fills 120 × 160 pixels. The fill below
    // is needed because a new QImage holds uninitialised memory.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QSizeF(size));
    return image;
}

ActivityBook::ActivityBook(const IssueToTrack &book, const QSize &size, bool selected, QWidget *parent)
    : QWidget(parent), m_book(book), m_size(size), m_selected(selected) {
    setObjectName(QStringLiteral("activityBook"));
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    // Uses the same inputs as paintEvent, so the first paint finds this picture. If the pixel
    // ratio has changed by then, the key differs and the cover is painted anew.
    startCover(coverColor(), m_book.id, m_selected, m_size, devicePixelRatioF());
}

// Only schedules a repaint; paintEvent notices the new id or colour and fetches the picture, with
// no head start on the pool.
void ActivityBook::setBook(const IssueToTrack &book) {
    m_book = book;
    update();
}

void ActivityBook::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void ActivityBook::paintEvent(QPaintEvent *) {
    const QColor color = coverColor();
    const qreal dpr = devicePixelRatioF();
    // The last picture is kept with the values it was drawn from, so a plain repaint can skip the
    // store. The colour is read at each paint, so a change in it shows at the next one.
    if (m_drawing.isNull() || color != m_drawnColor || m_book.id != m_drawnSeed || m_selected != m_drawnSelected ||
        m_drawing.size() != (QSizeF(size()) * dpr).toSize()) {
        m_drawing = cover(color, m_book.id, m_selected, size(), dpr);
        m_drawnColor = color;
        m_drawnSeed = m_book.id;
        m_drawnSelected = m_selected;
    }
    QPainter(this).drawImage(QPointF(0, 0), m_drawing);
}
