/*
 * Holds the one shared set of lookups, created on first use.
 */
#include "ui/place_lookups.h"

PlaceLookups &PlaceLookups::shared() {
    static PlaceLookups lookups;
    return lookups;
}
