/*
 * Maps each quote route to the function that opens its screen, in one table shared by the program:
 * set() fills it, has() and open() look it up.
 */
#include "screens/quotes/quote_routes.h"

#include <QHash>

namespace {

// Built on first use, so a set() during static initialisation finds it ready.
QHash<int, QuoteRoutes::Opener> &quoteRouteOpeners() {
    static QHash<int, QuoteRoutes::Opener> table;
    return table;
}

} // namespace

void QuoteRoutes::set(Target target, Opener opener) { quoteRouteOpeners().insert(int(target), std::move(opener)); }

bool QuoteRoutes::has(Target target) { return bool(quoteRouteOpeners().value(int(target))); }

bool QuoteRoutes::open(Target target, QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done) {
    // A copy, so the opener may change the table while it runs; an unregistered target gives an
    // empty one.
    const Opener opener = quoteRouteOpeners().value(int(target));
    if (!opener)
        return false;
    opener(from, arg, context, std::move(done));
    return true;
}
