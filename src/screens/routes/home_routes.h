#pragma once

#include "ui/navigator.h"

#include <QVariant>
#include <QWidget>

#include <functional>

// The screens and sheets the home screen opens that belong to other areas.
// Each area registers its opener once at start (main.cpp); until one is
// registered, the home screen does not offer the way to it, so the home
// screen works on its own and never shows an empty stand-in.
namespace HomeRoutes {

enum class Target {
    EntryDetail, // arg: the entry id; closes with true when the entry changed
    Debts,
    Sell,
    Quotes,
    Invoices,
    Tickets,
    Customers,
    Categories,
    Report, // arg: "income", "expense" or nothing for all types
    Conversations,
    EmailInbox, // closes with true when an invoice was recorded
    Members,
    Marketplace,
    Platform,
    Orders,
    Products,
};

// Opens the target from the home screen; done hears the result when it closes
// (dropped by the navigator once context is gone).
using Opener = std::function<void(QWidget *home, const QVariant &arg, QObject *context, Navigator::ResultFn done)>;

void set(Target target, Opener opener);
bool has(Target target);
bool open(Target target, QWidget *home, const QVariant &arg, QObject *context, Navigator::ResultFn done = {});

// The Add button's flow (the add chooser and the new-entry screen). reload
// asks the home screen for a loud reload; it does nothing once the home
// screen is gone.
// anchor is the control it was opened from, which a wide window's menu drops down from.
using AddFlow = std::function<void(QWidget *home, std::function<void()> reload, QWidget *anchor)>;
void setAdd(AddFlow flow);
bool hasAdd();
bool openAdd(QWidget *home, std::function<void()> reload, QWidget *anchor = nullptr);

} // namespace HomeRoutes
