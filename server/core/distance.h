#pragma once

namespace standin {

// Great-circle distance between two points in degrees, on a sphere of the
// Earth's mean radius: what "km away" means everywhere the server says it.
double distanceKm(double lat1, double lng1, double lat2, double lng2);

} // namespace standin
