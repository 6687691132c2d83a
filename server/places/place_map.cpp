// The map picture beside a shop's place: a plain schematic drawn here around
// the point (a grid, the pin, the coordinates and the known places that fall
// inside the frame). Nothing is fetched from a map provider.

#include "core/api_router.h"
#include "core/db.h"
#include "core/drawing.h"
#include "places/place_store.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace standin {

namespace {

constexpr int kMapDefaultWidth = 640;
constexpr int kMapMinWidth = 120;
constexpr int kMapMaxWidth = 1280; // a larger ask is drawn at this width
// This fixes the scale whatever the width: 640 px gives about 266.7 px per km, and the 360 px
// height then covers 1.35 km.
constexpr double kMapSpanKm = 2.4; // across the picture's width
constexpr double kKmPerDegree = 111.195;

double mapCoordinate(const ApiRequest &rq, const char *key, double limit) {
    bool ok = false;
    const double value = rq.query(key).trimmed().toDouble(&ok);
    if (!rq.hasQuery(key) || !ok || !std::isfinite(value) || std::fabs(value) > limit)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("El punto del mapa no es válido.", "The map's point is not valid."),
                       QString::fromLatin1(key));
    return value;
}

// A width that is missing, not a number, zero or negative gives 640; other values are pulled into
// range, so 50 becomes 120 and 5000 becomes 1280.
int mapWidth(const ApiRequest &rq) {
    bool ok = false;
    const int asked = rq.query("w").toInt(&ok);
    if (!ok || asked <= 0)
        return kMapDefaultWidth;
    return std::clamp(asked, kMapMinWidth, kMapMaxWidth);
}

QString coordinateLabel(double lat, double lng) {
    return QStringLiteral("%1, %2").arg(lat, 0, 'f', 5).arg(lng, 0, 'f', 5);
}

// Draws on the caller's image, held by reference, so the image must outlive the painter. The asked
// point is the picture's centre and north is up; at() does the conversion that places() depends
// on.
class MapPainter {
public:
    MapPainter(QImage &image, double lat, double lng) : m_image(image), m_lat(lat), m_lng(lng) {
        m_pxPerKm = image.width() / kMapSpanKm;
    }

    void paint(Db &db, bool withText) {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        // A new QImage has undefined pixels, so the whole area is filled before anything else. The
        // calls after it run from back to front: the pin covers grid and places, and the caption
        // lies on top.
        p.fillRect(m_image.rect(), QColor(0xEE, 0xF1, 0xF5));
        grid(p);
        places(p, db, withText);
        pin(p);
        if (withText)
            caption(p);
    }

private:
    // Flat projection around the centre. Longitude is shrunk by the cosine of the centre's
    // latitude, and latitude is subtracted the other way round because y grows downwards. With the
    // centre at -12.1219, -77.0297 and 640 px, the place at -12.1302, -77.0305 lands about 23 px
    // left and 246 px below the centre; half the height is 180, so places() skips it.
    QPointF at(double lat, double lng) const {
        const double x = (lng - m_lng) * kKmPerDegree * std::cos(m_lat * M_PI / 180.0);
        const double y = (m_lat - lat) * kKmPerDegree;
        return QPointF(m_image.width() / 2.0 + x * m_pxPerKm, m_image.height() / 2.0 + y * m_pxPerKm);
    }

    void grid(QPainter &p) {
        // A line every 200 m, a stronger one every kilometre: the scale reads off the grid.
        const double step = 0.2 * m_pxPerKm;
        const QPointF centre(m_image.width() / 2.0, m_image.height() / 2.0);
        // Lines are counted outwards from the centre, so one always runs through the point. The
        // extra step at each end makes up for int() cutting off the fraction, and i % 5 is 0 for
        // -5 as well as 5, which keeps the kilometre lines even on both sides.
        for (int i = -int(centre.x() / step) - 1; i <= int(centre.x() / step) + 1; ++i) {
            p.setPen(QPen(QColor(0xD5, 0xDB, 0xE5), i % 5 == 0 ? 2 : 1));
            const double x = centre.x() + i * step;
            p.drawLine(QPointF(x, 0), QPointF(x, m_image.height()));
        }
        // At 640 px wide the step is 53.3 px and half the height is 180, so i runs from -4 to 4
        // and the centre line is the one strong horizontal.
        for (int i = -int(centre.y() / step) - 1; i <= int(centre.y() / step) + 1; ++i) {
            p.setPen(QPen(QColor(0xD5, 0xDB, 0xE5), i % 5 == 0 ? 2 : 1));
            const double y = centre.y() + i * step;
            p.drawLine(QPointF(0, y), QPointF(m_image.width(), y));
        }
    }

    void places(QPainter &p, Db &db, bool withText) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(10, m_image.width() / 60));
        if (withText)
            p.setFont(font);
        for (const DbRow &row : places::allPlaces(db)) {
            const QPointF point = at(row.real("lat"), row.real("lng"));
            // The dot's centre decides: a place just inside the edge is drawn even if its dot or
            // name is cut off.
            if (!QRectF(m_image.rect()).contains(point))
                continue;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x8A, 0x93, 0xA6));
            p.drawEllipse(point, 4, 4);
            if (withText) {
                // Text is drawn with the pen, which was switched off for the dot, so it needs a
                // colour again for each name.
                p.setPen(QColor(0x4A, 0x51, 0x63));
                p.drawText(point + QPointF(7, 4), row.text("main"));
            }
        }
    }

    void pin(QPainter &p) {
        const double r = std::max(8.0, m_image.width() / 40.0);
        const QPointF tip(m_image.width() / 2.0, m_image.height() / 2.0);
        const QPointF head = tip - QPointF(0, r * 1.6);
        QPainterPath shape;
        shape.moveTo(tip);
        // Qt counts these angles anticlockwise from three o'clock. The arc starts at the lower
        // right and sweeps 300 degrees over the top to the lower left; the straight lines from and
        // back to the tip close the 60 degree gap into a point.
        shape.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), -60, 300);
        shape.closeSubpath();
        p.setPen(QPen(QColor(0x9B, 0x1C, 0x2E), 1.5));
        p.setBrush(QColor(0xF0, 0x44, 0x38));
        p.drawPath(shape);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(head, r * 0.4, r * 0.4);
    }

    void caption(QPainter &p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(11, m_image.width() / 48));
        p.setFont(font);
        const QString text = coordinateLabel(m_lat, m_lng);
        // Just the size of this rectangle is used, since its origin is relative to the text's
        // baseline. The padding adds 16 px of width and 8 px of height.
        const QRectF box = p.fontMetrics().boundingRect(text).adjusted(-8, -4, 8, 4);
        const QRectF placed(QPointF(8, m_image.height() - box.height() - 8), box.size());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawRoundedRect(placed, 6, 6);
        p.setPen(QColor(0x1D, 0x23, 0x33));
        p.drawText(placed, Qt::AlignCenter, text);
    }

    QImage &m_image;
    double m_lat;
    double m_lng;
    double m_pxPerKm = 1;
};

void placeMap(ApiRequest &rq, ApiReply &rp) {
    const double lat = mapCoordinate(rq, "lat", 90);
    const double lng = mapCoordinate(rq, "lng", 180);
    const int width = mapWidth(rq);
    // Whole-number division rounds the height down: 640 gives 360 and 120 gives 67.
    QImage image(width, width * 9 / 16, QImage::Format_RGB32);
    // Without the font database the map has no words.
    const bool withText = canDrawText();
    {
        // The lock covers the drawing and ends with this block; the PNG is encoded after it is
        // released.
        const auto lock = drawingLock();
        MapPainter(image, lat, lng).paint(rq.ctx().db(), withText);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The answer may be kept for a day, but only in the user's own cache, as the route is for
    // signed-in users.
    rp.header("Cache-Control", "private, max-age=86400");
    rp.bytes(buffer.data(), "image/png");
}

} // namespace

TARVIK_SERVER_AREA(places_map) { area.routes().get("/api/places/map", Access::Signed, placeMap); }

} // namespace standin
