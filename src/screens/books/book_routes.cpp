/*
 * Keeps one page factory per destination in file-level variables and opens pages through them. A
 * set function stores the factory, the matching has function tells whether a way can be offered,
 * and the open function hands everything to one shared helper. Registration therefore has to come
 * before the screens ask.
 */
#include "screens/books/book_routes.h"

namespace {
// These start empty, which counts as not registered. Setting one again replaces the earlier
// factory, and setting an empty one withdraws the destination.
BookRoutes::Factory g_home;
BookRoutes::Factory g_profile;
BookRoutes::Factory g_about;
BookRoutes::Factory g_settings;
BookRoutes::Factory g_paymentMethods;
BookRoutes::Factory g_sunat;
BookRoutes::Factory g_salesTax;

bool open(const BookRoutes::Factory &factory, Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    // Checked before the factory runs, so no page is created that has nowhere to go.
    if (!factory || !navigator)
        return false;
    QWidget *page = factory();
    // A factory may decline by returning null; this too counts as not opened. In each false case
    // done is dropped without being called, so the caller must act on the return value.
    if (!page)
        return false;
    navigator->push(page, context, std::move(done));
    return true;
}
} // namespace

void BookRoutes::setHome(Factory factory) { g_home = std::move(factory); }
void BookRoutes::setProfile(Factory factory) { g_profile = std::move(factory); }
void BookRoutes::setAbout(Factory factory) { g_about = std::move(factory); }
void BookRoutes::setSettings(Factory factory) { g_settings = std::move(factory); }
void BookRoutes::setPaymentMethods(Factory factory) { g_paymentMethods = std::move(factory); }
void BookRoutes::setSunat(Factory factory) { g_sunat = std::move(factory); }
void BookRoutes::setSalesTax(Factory factory) { g_salesTax = std::move(factory); }

// Tells only that a factory is stored. The open call can still return false, for want of a
// navigator or a page.
bool BookRoutes::hasHome() { return bool(g_home); }
bool BookRoutes::hasProfile() { return bool(g_profile); }
bool BookRoutes::hasAbout() { return bool(g_about); }
bool BookRoutes::hasSettings() { return bool(g_settings); }
bool BookRoutes::hasPaymentMethods() { return bool(g_paymentMethods); }
bool BookRoutes::hasSunat() { return bool(g_sunat); }
bool BookRoutes::hasSalesTax() { return bool(g_salesTax); }

// Each call runs the factory afresh, so whether a page is new or reused is up to the factory.
bool BookRoutes::openHome(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_home, navigator, context, std::move(done));
}
bool BookRoutes::openProfile(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_profile, navigator, context, std::move(done));
}
bool BookRoutes::openAbout(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_about, navigator, context, std::move(done));
}
bool BookRoutes::openSettings(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_settings, navigator, context, std::move(done));
}
bool BookRoutes::openPaymentMethods(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_paymentMethods, navigator, context, std::move(done));
}
bool BookRoutes::openSunat(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_sunat, navigator, context, std::move(done));
}
bool BookRoutes::openSalesTax(Navigator *navigator, QObject *context, Navigator::ResultFn done) {
    return open(g_salesTax, navigator, context, std::move(done));
}
