/*
 * Keeps the page factories in one table for the whole process, built on first use. Setting a
 * target again replaces its factory, and open() returns false if the factory, navigator or page is
 * missing.
 */
#include "screens/account/account_routes.h"

#include <QHash>

namespace {

QHash<int, AccountRoutes::Factory> &accountFactories() {
    static QHash<int, AccountRoutes::Factory> table;
    return table;
}

} // namespace

void AccountRoutes::set(Target target, Factory factory) { accountFactories().insert(int(target), std::move(factory)); }

bool AccountRoutes::has(Target target) { return bool(accountFactories().value(int(target))); }

bool AccountRoutes::open(Target target, Navigator *navigator) {
    const Factory factory = accountFactories().value(int(target));
    if (!factory || !navigator)
        return false;
    QWidget *page = factory();
    if (!page)
        return false;
    navigator->push(page);
    return true;
}
