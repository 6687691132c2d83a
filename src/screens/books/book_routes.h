#pragma once

#include "ui/navigator.h"

#include <QWidget>

#include <functional>

// The screens the book screens open that belong to other areas: the home
// screen of the active book, the profile, about, and the active book's
// settings, and the screens the settings lead to (ways to get paid, SUNAT
// receipts, sales tax). Each area registers its factory once at start (main.cpp); until
// one is registered the way to that screen is simply not offered, so the
// chooser and the switcher work on their own.
namespace BookRoutes {
using Factory = std::function<QWidget *()>;

void setHome(Factory factory);
void setProfile(Factory factory);
void setAbout(Factory factory);
void setSettings(Factory factory);
void setPaymentMethods(Factory factory);
void setSunat(Factory factory);
void setSalesTax(Factory factory);

bool hasHome();
bool hasProfile();
bool hasAbout();
bool hasSettings();
bool hasPaymentMethods();
bool hasSunat();
bool hasSalesTax();

// Pushes a new screen as a full page on navigator; done hears its result when
// it closes (dropped once context is gone). False, and nothing pushed, when no
// factory is registered or there is no navigator.
bool openHome(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
bool openProfile(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
bool openAbout(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
bool openSettings(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
bool openPaymentMethods(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
bool openSunat(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
bool openSalesTax(Navigator *navigator, QObject *context = nullptr, Navigator::ResultFn done = {});
} // namespace BookRoutes
