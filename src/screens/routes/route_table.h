#pragma once

#include "ui/navigator.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

#include <functional>

// A table of ways from one area to screens another area builds, keyed by the
// area's own list of targets. Each way is registered once at start (registerAppRoutes);
// until then has() is false and the area does not offer the action, so every
// area works on its own and never shows an empty stand-in.
template <typename TargetEnum, typename Way> class RouteTable {
public:
    using Target = TargetEnum;

    static void set(Target target, Way way) { ways().insert(int(target), std::move(way)); }
    static bool has(Target target) { return bool(ways().value(int(target))); }

protected:
    static Way find(Target target) { return ways().value(int(target)); }

private:
    static QHash<int, Way> &ways() {
        static QHash<int, Way> table;
        return table;
    }
};

// Ways that open a page or a sheet as they see fit: from is the screen asking,
// arg what to open; done hears the result when it closes (dropped by the
// navigator once context is gone).
using RouteOpener = std::function<void(QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done)>;

template <typename TargetEnum> class OpenerRoutes : public RouteTable<TargetEnum, RouteOpener> {
    using Table = RouteTable<TargetEnum, RouteOpener>;

public:
    using Target = TargetEnum;
    using Opener = RouteOpener;

    // False, and nothing opened, when no opener is registered.
    static bool open(Target target, QWidget *from, const QVariant &arg, QObject *context,
                     Navigator::ResultFn done = {}) {
        const Opener opener = Table::find(target);
        if (!opener)
            return false;
        opener(from, arg, context, std::move(done));
        return true;
    }
};

// Ways that build a new screen to push as a full page.
using RouteFactory = std::function<QWidget *()>;

template <typename TargetEnum> class PageRoutes : public RouteTable<TargetEnum, RouteFactory> {
    using Table = RouteTable<TargetEnum, RouteFactory>;

public:
    using Target = TargetEnum;
    using Factory = RouteFactory;

    // Pushes the new screen on navigator; done hears its result when it closes
    // (dropped once context is gone). False, and nothing pushed, when no
    // factory is registered, it builds nothing, or there is no navigator.
    static bool open(Target target, Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {}) {
        const Factory factory = Table::find(target);
        if (!factory || !navigator)
            return false;
        QWidget *page = factory();
        if (!page)
            return false;
        navigator->push(page, context, std::move(done));
        return true;
    }
};
