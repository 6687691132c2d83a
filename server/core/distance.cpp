#include "core/distance.h"

#include <algorithm>
#include <cmath>

namespace standin {

double distanceKm(double lat1, double lng1, double lat2, double lng2) {
    constexpr double kEarthKm = 6371.0;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLng = (lng2 - lng1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can push a just past 1 for two antipodal points.
    return 2 * kEarthKm * std::asin(std::sqrt(std::min(1.0, a)));
}

} // namespace standin
