#pragma once

#include "screens/routes/route_table.h"

// The screens the account pages open that belong to other areas; until one is
// registered the way to it is not shown at all.
enum class AccountRoute {
    AuditLog, // the platform's history of actions (super administrators)
};

using AccountRoutes = PageRoutes<AccountRoute>;
