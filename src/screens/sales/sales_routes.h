#pragma once

#include "ui/navigator.h"

#include <QVariant>
#include <QWidget>

#include <functional>

// The screens the sales book opens that belong to the tax area. Each
// registers its opener once at start (main.cpp); until one is registered the
// sales book does not offer the action, so it works on its own.
namespace SalesRoutes {

enum class Target {
    InvoiceForm, // closes with the issued Sale (QVariant::fromValue), or nothing
};

using Opener = std::function<void(QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done)>;

void set(Target target, Opener opener);
bool has(Target target);
bool open(Target target, QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done = {});

} // namespace SalesRoutes
