// Place lookups: address suggestions while typing, a suggestion's point, and
// the address nearest to a point. The stand-in server answers from a small
// table of its own instead of a map provider.

#include "core/api_router.h"
#include "core/db.h"
#include "places/distance.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace {

struct KnownPlace {
    const char *id;
    const char *main;
    const char *localityEs;
    const char *localityEn;
    double lat;
    double lng;
};

// Streets of Lima and Arequipa (the demo books are Peruvian) and a few in the
// United States for the US book.
const KnownPlace kKnownPlaces[] = {
    {"pe-lima-larco-345", "Av. José Larco 345", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru", -12.1219, -77.0297},
    {"pe-lima-larco-1150", "Av. José Larco 1150", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru", -12.1302, -77.0305},
    {"pe-lima-pardo-620", "Av. José Pardo 620", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru", -12.1175, -77.0382},
    {"pe-lima-arequipa-2450", "Av. Arequipa 2450", "Lince, Lima, Perú", "Lince, Lima, Peru", -12.0853, -77.0350},
    {"pe-lima-grau-155", "Jr. Grau 155", "Barranco, Lima, Perú", "Barranco, Lima, Peru", -12.1490, -77.0215},
    {"pe-lima-union-850", "Jr. de la Unión 850", "Cercado de Lima, Lima, Perú", "Cercado de Lima, Lima, Peru", -12.0493,
     -77.0335},
    {"pe-lima-benavides-1555", "Av. Alfredo Benavides 1555", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru",
     -12.1270, -77.0185},
    {"pe-lima-javier-prado-4200", "Av. Javier Prado Este 4200", "Santiago de Surco, Lima, Perú",
     "Santiago de Surco, Lima, Peru", -12.0860, -76.9750},
    {"pe-lima-brasil-1200", "Av. Brasil 1200", "Jesús María, Lima, Perú", "Jesús María, Lima, Peru", -12.0725, -77.0520},
    {"pe-aqp-mercaderes-210", "Calle Mercaderes 210", "Arequipa, Perú", "Arequipa, Peru", -16.3995, -71.5355},
    {"us-nyc-broadway-1600", "1600 Broadway", "Nueva York, NY, EE. UU.", "New York, NY, USA", 40.7608, -73.9845},
    {"us-nyc-5th-ave-350", "350 5th Ave", "Nueva York, NY, EE. UU.", "New York, NY, USA", 40.7484, -73.9857},
    {"us-mia-ocean-dr-1200", "1200 Ocean Dr", "Miami Beach, FL, EE. UU.", "Miami Beach, FL, USA", 25.7810, -80.1300},
    {"us-sf-market-st-1355", "1355 Market St", "San Francisco, CA, EE. UU.", "San Francisco, CA, USA", 37.7768, -122.4169},
};

constexpr int kMaxSuggestions = 8;
// Beyond this distance the reverse lookup knows no address for a point.
constexpr double kReverseRangeKm = 3.0;

bool englishAsked(const ApiRequest &rq) { return rq.query("lang").trimmed().toLower() == QLatin1String("en"); }

QString locality(const DbRow &row, bool en) { return row.text(en ? "locality_en" : "locality_es"); }

QString fullAddress(const DbRow &row, bool en) { return row.text("main") + QStringLiteral(", ") + locality(row, en); }

std::optional<double> coordinate(const ApiRequest &rq, const char *key, double limit) {
    if (!rq.hasQuery(key))
        return std::nullopt;
    bool ok = false;
    const double value = rq.query(key).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > limit)
        throw ApiError(400, QStringLiteral("invalid_field"), QString(), QString::fromLatin1(key));
    return value;
}

// The typed text as a LIKE pattern that matches it literally anywhere.
QString containsPattern(const QString &text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

void suggest(ApiRequest &rq, ApiReply &rp) {
    const bool en = englishAsked(rq);
    const QString q = rq.query("q").trimmed().left(200);
    const auto lat = coordinate(rq, "lat", 90);
    const auto lng = coordinate(rq, "lng", 180);
    QJsonArray items;
    if (!q.isEmpty()) {
        std::vector<DbRow> rows = rq.ctx().db().query(
            "SELECT id, main, locality_es, locality_en, lat, lng FROM places "
            "WHERE main LIKE ?1 ESCAPE '\\' OR locality_es LIKE ?1 ESCAPE '\\' OR locality_en LIKE ?1 ESCAPE '\\' "
            "ORDER BY main",
            {containsPattern(q)});
        // Nearby places first when the field told where it is.
        if (lat && lng) {
            std::stable_sort(rows.begin(), rows.end(), [&](const DbRow &a, const DbRow &b) {
                return places::distanceKm(*lat, *lng, a.real("lat"), a.real("lng")) <
                       places::distanceKm(*lat, *lng, b.real("lat"), b.real("lng"));
            });
        }
        for (const DbRow &row : rows) {
            if (items.size() >= kMaxSuggestions)
                break;
            items.append(QJsonObject{{QStringLiteral("id"), row.text("id")},
                                     {QStringLiteral("text"), fullAddress(row, en)},
                                     {QStringLiteral("main"), row.text("main")},
                                     {QStringLiteral("secondary"), locality(row, en)}});
        }
    }
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void detail(ApiRequest &rq, ApiReply &rp) {
    const auto row = rq.ctx().db().queryOne(
        "SELECT id, main, locality_es, locality_en, lat, lng FROM places WHERE id = ?", {rq.query("id")});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.json(QJsonObject{{QStringLiteral("address"), fullAddress(*row, englishAsked(rq))},
                        {QStringLiteral("lat"), row->real("lat")},
                        {QStringLiteral("lng"), row->real("lng")}});
}

void reverse(ApiRequest &rq, ApiReply &rp) {
    const auto lat = coordinate(rq, "lat", 90);
    const auto lng = coordinate(rq, "lng", 180);
    if (!lat || !lng)
        throw ApiError(400, QStringLiteral("missing_field"), QString(),
                       lat ? QStringLiteral("lng") : QStringLiteral("lat"));
    std::optional<DbRow> nearest;
    double best = kReverseRangeKm;
    for (const DbRow &row : rq.ctx().db().query("SELECT id, main, locality_es, locality_en, lat, lng FROM places")) {
        const double d = places::distanceKm(*lat, *lng, row.real("lat"), row.real("lng"));
        if (d <= best) {
            best = d;
            nearest = row;
        }
    }
    if (!nearest)
        throw ApiError(404, QStringLiteral("not_found"));
    // The address of the nearest known place, at the point that was asked.
    rp.json(QJsonObject{{QStringLiteral("address"), fullAddress(*nearest, englishAsked(rq))},
                        {QStringLiteral("lat"), *lat},
                        {QStringLiteral("lng"), *lng}});
}

} // namespace

namespace places {

// The places the suggestions know, there in every database.
AreaSchema schema() {
    return {.tables = "CREATE TABLE IF NOT EXISTS places ("
                      " id TEXT PRIMARY KEY, main TEXT NOT NULL, locality_es TEXT NOT NULL,"
                      " locality_en TEXT NOT NULL, lat REAL NOT NULL, lng REAL NOT NULL)",
            .rows = [](Db &db) {
                for (const KnownPlace &p : kKnownPlaces)
                    db.exec("INSERT OR IGNORE INTO places (id, main, locality_es, locality_en, lat, lng) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            {QString::fromUtf8(p.id), QString::fromUtf8(p.main), QString::fromUtf8(p.localityEs),
                             QString::fromUtf8(p.localityEn), p.lat, p.lng});
            }};
}

} // namespace places

TARVIK_SERVER_AREA(places) {
    area.schema(places::schema());
    area.routes().get("/api/places/suggest", Access::Signed, suggest);
    area.routes().get("/api/places/detail", Access::Signed, detail);
    area.routes().get("/api/places/reverse", Access::Signed, reverse);
}

} // namespace standin
