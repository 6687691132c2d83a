// Place lookups: address suggestions while typing, a suggestion's point, and
// the address nearest to a point. The stand-in server answers from a small
// table of its own instead of a map provider.

#include "core/api_router.h"
#include "core/db.h"
#include "core/distance.h"
#include "core/voice.h"
#include "places/place_store.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace {

constexpr int kMaxSuggestions = 8;
// Beyond this distance the reverse lookup knows no address for a point.
constexpr double kReverseRangeKm = 3.0;

// The language the field asked for, else the signed-in user's: a place's
// point is asked for without one, and its address must read as the
// suggestion it was picked from.
bool englishAsked(const ApiRequest &rq) {
    const QString lang = rq.query("lang").trimmed().toLower();
    return lang.isEmpty() ? voiceOf(rq).english : lang == QLatin1String("en");
}

QString locality(const DbRow &row, bool en) { return row.text(en ? "locality_en" : "locality_es"); }

QString fullAddress(const DbRow &row, bool en) { return row.text("main") + QStringLiteral(", ") + locality(row, en); }

std::optional<double> coordinate(const ApiRequest &rq, const char *key, double limit) {
    if (!rq.hasQuery(key))
        return std::nullopt;
    bool ok = false;
    const double value = rq.query(key).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > limit)
        JsonBody::invalid(QString::fromLatin1(key));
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
        std::vector<DbRow> rows = places::placesLike(rq.ctx().db(), containsPattern(q));
        // Nearby places first when the field told where it is.
        if (lat && lng) {
            std::stable_sort(rows.begin(), rows.end(), [&](const DbRow &a, const DbRow &b) {
                return distanceKm(*lat, *lng, a.real("lat"), a.real("lng")) <
                       distanceKm(*lat, *lng, b.real("lat"), b.real("lng"));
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
    const auto row = places::placeRow(rq.ctx().db(), rq.query("id"));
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
        JsonBody::missing(lat ? QStringLiteral("lng") : QStringLiteral("lat"));
    std::optional<DbRow> nearest;
    double best = kReverseRangeKm;
    for (const DbRow &row : places::allPlaces(rq.ctx().db())) {
        const double d = distanceKm(*lat, *lng, row.real("lat"), row.real("lng"));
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

TARVIK_SERVER_AREA(places) {
    area.schema(places::schema());
    area.routes().get("/api/places/suggest", Access::Signed, suggest);
    area.routes().get("/api/places/detail", Access::Signed, detail);
    area.routes().get("/api/places/reverse", Access::Signed, reverse);
}

} // namespace standin
