#pragma once

#include <QWidget>

#include <functional>

// The two first screens of the app, made by the screens layer above the shell
// (the app's wiring sets them): the sign-in screen, and the signed-in root (the book
// chooser behind the lock gate).
namespace RootScreens {
using Factory = std::function<QWidget *()>;

void set(Factory signIn, Factory signedIn);
// A new screen, or a plain empty page when none was wired.
QWidget *signIn();
QWidget *signedIn();
} // namespace RootScreens
