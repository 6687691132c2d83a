#pragma once

#include "models/marketplace.h"
#include "platform/device_location.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The backend's place lookups as the address field uses them. The UI layer
// does not know the backend client: the shell fills these in once (each
// wraps the matching ApiService call), and tests pass their own. Every answer
// must come on the UI thread; none runs once its context is gone. None of
// them fails: they answer an empty list, nothing, or an address-less place.
struct PlaceLookups {
    using SuggestFn = std::function<void(const QString &query, const QString &languageCode, std::optional<GeoPoint> origin,
                                         QObject *context, std::function<void(const QList<PlaceSuggestion> &)> done)>;
    using DetailFn = std::function<void(const QString &placeId, QObject *context,
                                        std::function<void(const std::optional<PlaceDetail> &)> done)>;
    using ReverseFn = std::function<void(const QString &languageCode, double lat, double lng, QObject *context,
                                         std::function<void(const PlaceDetail &)> done)>;

    SuggestFn suggest;
    DetailFn detail;
    ReverseFn reverse;

    // The app's lookups, set once by the shell.
    static PlaceLookups &shared();
};

// The places used before in the book's quotes, filtered by a query; nothing
// when the call failed.
using LocationsFetch = std::function<void(const QString &query, QObject *context,
                                          std::function<void(const std::optional<QStringList> &)> done)>;
