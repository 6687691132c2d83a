#pragma once

#include "screens/routes/route_table.h"

// The screens the sales book opens that belong to the tax area; until one is
// registered the sales book does not offer the action.
enum class SalesRoute {
    InvoiceForm, // closes with the issued Sale (QVariant::fromValue), or nothing
};

using SalesRoutes = OpenerRoutes<SalesRoute>;
