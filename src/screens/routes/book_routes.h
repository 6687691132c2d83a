#pragma once

#include "ui/navigator.h"

#include <QWidget>

#include <functional>

// The screens the book screens open that belong to other areas. Each area
// registers its factory once at start (main.cpp); until one is registered the
// way to that screen is simply not offered, so the chooser and the switcher
// work on their own.
namespace BookRoutes {

enum class Target {
    Home, // the home screen of the active book
    Profile,
    About,
    Settings,       // the active book's settings; closes with true when they changed
    PaymentMethods, // ways to get paid (from the settings)
    Sunat,          // SUNAT receipts (from the settings of a book in Peru)
    SalesTax,       // sales tax (from the settings of a book in the United States)
};

using Factory = std::function<QWidget *()>;

void set(Target target, Factory factory);
bool has(Target target);
// Pushes a new screen as a full page on navigator; done hears its result when
// it closes (dropped once context is gone). False, and nothing pushed, when no
// factory is registered or there is no navigator.
bool open(Target target, Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});

} // namespace BookRoutes
