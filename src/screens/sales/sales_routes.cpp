/*
 * Keeps one process-wide table from a target's number to the function that opens its screen.
 */
#include "screens/sales/sales_routes.h"

#include <QHash>

namespace {

QHash<int, SalesRoutes::Opener> &salesOpeners() {
    // Built on first use, so a registration made during static initialisation also finds it.
    static QHash<int, SalesRoutes::Opener> table;
    return table;
}

} // namespace

void SalesRoutes::set(Target target, Opener opener) { salesOpeners().insert(int(target), std::move(opener)); }

// An unregistered target yields an empty opener, which reads as false.
bool SalesRoutes::has(Target target) { return bool(salesOpeners().value(int(target))); }

bool SalesRoutes::open(Target target, QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done) {
    const Opener opener = salesOpeners().value(int(target));
    if (!opener)
        return false;
    opener(from, arg, context, std::move(done));
    return true;
}
