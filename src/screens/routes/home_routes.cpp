/*
 * Keeps a single Add flow in a function-local static built on first use; a later setAdd replaces
 * it, and openAdd returns false while it is empty.
 */
#include "screens/routes/home_routes.h"

namespace {

HomeRoutes::AddFlow &addFlow() {
    static HomeRoutes::AddFlow flow;
    return flow;
}

} // namespace

void HomeRoutes::setAdd(AddFlow flow) { addFlow() = std::move(flow); }

bool HomeRoutes::hasAdd() { return bool(addFlow()); }

bool HomeRoutes::openAdd(QWidget *home, std::function<void()> reload, QWidget *anchor) {
    if (!addFlow())
        return false;
    addFlow()(home, std::move(reload), anchor);
    return true;
}
