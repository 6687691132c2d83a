#pragma once

#include "core/api_router.h"
#include "core/demo_businesses.h"

namespace standin {

// Makes the demo account (with a personal book, a Peruvian business and a US
// business, each with some entries) unless that e-mail already has an account.
// Returns the made ids; userId 0 when nothing was made.
DemoSeed seedDemoAccount(ServerContext &ctx, const QString &email, const QString &password);

} // namespace standin
