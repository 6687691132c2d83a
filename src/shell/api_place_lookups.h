#pragma once

#include "ui/place_lookups.h"

class ApiService;

// The address field's lookups as the backend answers them: suggestions while
// typing, a suggestion's point and the address at a point. main.cpp hands
// them to PlaceLookups::shared() once; a failed call answers nothing, as the
// field expects.
PlaceLookups apiPlaceLookups(ApiService &api);
