#pragma once

#include "ui/navigator.h"

#include <QWidget>

#include <functional>

// The marketplace's ways to screens that other parts of the app build. Each
// is registered once at start (main.cpp); until then the action that leads
// there is not shown.
namespace MarketRoutes {

enum class Target {
    Purchases, // the user's own purchases; closes with nothing
};

using Factory = std::function<QWidget *()>;

void set(Target target, Factory factory);
bool has(Target target);
// Pushes a new screen as a full page; false, and nothing pushed, without a
// registered factory or a navigator.
bool open(Target target, Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});

} // namespace MarketRoutes
