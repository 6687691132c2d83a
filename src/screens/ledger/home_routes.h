#pragma once

// Moved beside the other route tables; this name stays until the last areas
// that include it follow.
#include "screens/routes/home_routes.h"
