/*
 * Connects the three address lookups to the backend's market calls and turns each failure into a
 * plain value, so the receiver never handles an error itself.
 */
#include "shell/api_place_lookups.h"

#include "api/api_service.h"
#include "api/market_api.h"

// The lambdas keep a reference to api, not a copy, so it must outlive the returned lookups and
// whatever copies are made of them.
PlaceLookups apiPlaceLookups(ApiService &api) {
    PlaceLookups lookups;
    lookups.suggest = [&api](const QString &query, const QString &languageCode, std::optional<GeoPoint> origin,
                             QObject *context, std::function<void(const QList<PlaceSuggestion> &)> done) {
        // The origin is split into two optionals that are both set or both empty.
        const std::optional<double> lat = origin ? std::optional(origin->lat) : std::nullopt;
        const std::optional<double> lng = origin ? std::optional(origin->lng) : std::nullopt;
        api.market().suggestAddresses(
            query, languageCode, lat, lng, context,
            [done = std::move(done)](Result<QList<PlaceSuggestion>> r) { done(r ? *r : QList<PlaceSuggestion>()); });
    };
    lookups.detail = [&api](const QString &placeId, QObject *context,
                            std::function<void(const std::optional<PlaceDetail> &)> done) {
        api.market().placeDetail(placeId, context, [done = std::move(done)](Result<std::optional<PlaceDetail>> r) {
            // A failed call and an answer without a place both reach the receiver as std::nullopt.
            done(r ? *r : std::nullopt);
        });
    };
    lookups.reverse = [&api](const QString &languageCode, double lat, double lng, QObject *context,
                             std::function<void(const PlaceDetail &)> done) {
        api.market().addressAt(languageCode, lat, lng, context, [done = std::move(done), lat, lng](Result<PlaceDetail> r) {
            // On failure the point itself is kept: asked for 19.4, -99.1, the receiver gets those
            // coordinates with an empty address.
            done(r ? *r : PlaceDetail{QString(), lat, lng});
        });
    };
    return lookups;
}
