#pragma once

#include "screens/routes/route_table.h"

// The screens and sheets the home screen opens that belong to other areas.
// Until one is registered the home screen does not offer the way to it, so
// the home screen works on its own.
enum class HomeRoute {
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
    // The books area's chooser and switcher. The header's shelf button and
    // book bar show either way (the bar names the book): unregistered, a
    // click on them opens nothing.
    Books,        // the chooser, when the home screen is the first page
    BookSwitcher, // from: the book bar it drops from; closes with true when the active book changed
};

struct HomeRoutes : OpenerRoutes<HomeRoute> {
    // The Add button's flow (the add chooser and the new-entry screen). reload
    // asks the home screen for a loud reload; it does nothing once the home
    // screen is gone. anchor is the control it was opened from, which a wide
    // window's menu drops down from.
    using AddFlow = std::function<void(QWidget *home, std::function<void()> reload, QWidget *anchor)>;
    static void setAdd(AddFlow flow);
    static bool hasAdd();
    static bool openAdd(QWidget *home, std::function<void()> reload, QWidget *anchor = nullptr);
};
