#pragma once

#include "screens/routes/route_table.h"

// The marketplace's ways to screens that other parts of the app build; until
// one is registered the action that leads there is not shown.
enum class MarketRoute {
    Purchases, // the user's own purchases; closes with nothing
};

using MarketRoutes = PageRoutes<MarketRoute>;
