#include "screens/routes/home_routes.h"

#include <QHash>

namespace {

QHash<int, HomeRoutes::Opener> &openers() {
    static QHash<int, HomeRoutes::Opener> table;
    return table;
}

HomeRoutes::AddFlow &addFlow() {
    static HomeRoutes::AddFlow flow;
    return flow;
}

} // namespace

void HomeRoutes::set(Target target, Opener opener) { openers().insert(int(target), std::move(opener)); }

bool HomeRoutes::has(Target target) { return bool(openers().value(int(target))); }

bool HomeRoutes::open(Target target, QWidget *home, const QVariant &arg, QObject *context, Navigator::ResultFn done) {
    const Opener opener = openers().value(int(target));
    if (!opener)
        return false;
    opener(home, arg, context, std::move(done));
    return true;
}

void HomeRoutes::setAdd(AddFlow flow) { addFlow() = std::move(flow); }

bool HomeRoutes::hasAdd() { return bool(addFlow()); }

bool HomeRoutes::openAdd(QWidget *home, std::function<void()> reload, QWidget *anchor) {
    if (!addFlow())
        return false;
    addFlow()(home, std::move(reload), anchor);
    return true;
}
