/*
 * Stores the two factories in file-level variables and calls the matching one whenever a screen is
 * asked for, with a bare QWidget standing in for an empty factory.
 */
#include "shell/root_screens.h"

namespace {
RootScreens::Factory g_signIn;
RootScreens::Factory g_signedIn;

QWidget *make(const RootScreens::Factory &factory) { return factory ? factory() : new QWidget; }
} // namespace

void RootScreens::set(Factory signIn, Factory signedIn) {
    g_signIn = std::move(signIn);
    g_signedIn = std::move(signedIn);
}

QWidget *RootScreens::signIn() { return make(g_signIn); }
QWidget *RootScreens::signedIn() { return make(g_signedIn); }
