#pragma once

#include "ui/navigator.h"

#include <QWidget>

#include <functional>

// The screens the account pages open that belong to other issues' areas. Each
// registers its factory once at start (main.cpp); until one is registered the
// way to it is not shown at all.
namespace AccountRoutes {

enum class Target {
    AuditLog, // the platform's history of actions (super administrators)
};

using Factory = std::function<QWidget *()>;

void set(Target target, Factory factory);
bool has(Target target);
// Pushes a new screen as a full page on navigator; its result is ignored.
// False, and nothing pushed, when no factory is registered or there is no navigator.
bool open(Target target, Navigator *navigator);

} // namespace AccountRoutes
