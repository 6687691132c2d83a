/*
 * Keeps one table of page factories by target for the whole program, and pushes the page a factory
 * builds onto the navigator.
 */
#include "screens/routes/book_routes.h"

#include <QHash>

namespace {

QHash<int, BookRoutes::Factory> &factories() {
    static QHash<int, BookRoutes::Factory> table;
    return table;
}

} // namespace

void BookRoutes::set(Target target, Factory factory) { factories().insert(int(target), std::move(factory)); }

bool BookRoutes::has(Target target) { return bool(factories().value(int(target))); }

bool BookRoutes::open(Target target, Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    const Factory factory = factories().value(int(target));
    // Tested before the factory runs, so no page is built without a navigator to take it.
    if (!factory || !navigator)
        return false;
    QWidget *page = factory();
    if (!page)
        return false;
    navigator->push(page, context, std::move(done));
    return true;
}
