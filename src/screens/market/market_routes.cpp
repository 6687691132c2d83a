/*
 * Keeps one factory per marketplace target in a table made on first use; set() replaces an earlier
 * entry, and open() builds the page and pushes it.
 */
#include "screens/market/market_routes.h"

#include <QHash>

namespace {

QHash<int, MarketRoutes::Factory> &marketFactories() {
    static QHash<int, MarketRoutes::Factory> table;
    return table;
}

} // namespace

void MarketRoutes::set(Target target, Factory factory) { marketFactories().insert(int(target), std::move(factory)); }

bool MarketRoutes::has(Target target) { return bool(marketFactories().value(int(target))); }

bool MarketRoutes::open(Target target, Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    // value() gives an empty factory for an unregistered target, so open() returns false.
    const Factory factory = marketFactories().value(int(target));
    if (!factory || !navigator)
        return false;
    QWidget *page = factory();
    if (!page)
        return false;
    navigator->push(page, context, std::move(done));
    return true;
}
