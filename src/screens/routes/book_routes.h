#pragma once

#include "screens/routes/route_table.h"

// The screens the book screens open that belong to other areas. Until one is
// registered the way to that screen is simply not offered, so the chooser and
// the switcher work on their own.
enum class BookRoute {
    Home, // the home screen of the active book
    Profile,
    About,
    Settings,       // the active book's settings; closes with true when they changed
    PaymentMethods, // ways to get paid (from the settings)
    Sunat,          // SUNAT receipts (from the settings of a book in Peru)
    SalesTax,       // sales tax (from the settings of a book in the United States)
};

using BookRoutes = PageRoutes<BookRoute>;
