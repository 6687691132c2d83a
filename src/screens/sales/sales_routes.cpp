#include "screens/sales/sales_routes.h"

#include <QHash>

namespace {

QHash<int, SalesRoutes::Opener> &openers() {
    static QHash<int, SalesRoutes::Opener> table;
    return table;
}

} // namespace

void SalesRoutes::set(Target target, Opener opener) { openers().insert(int(target), std::move(opener)); }

bool SalesRoutes::has(Target target) { return bool(openers().value(int(target))); }

bool SalesRoutes::open(Target target, QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done) {
    const Opener opener = openers().value(int(target));
    if (!opener)
        return false;
    opener(from, arg, context, std::move(done));
    return true;
}
