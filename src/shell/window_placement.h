#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class Preferences;
class QWidget;

// Where the main window opens. The first time, about 1200 × 800 (never more
// than 90 % of the screen) in the middle of the screen under the pointer;
// after that, where the last run left it: size, place and whether it was
// maximised, kept with the preferences. A place that no screen shows any more
// (a monitor unplugged) gives way to the middle of the screen under the pointer.
namespace WindowPlacement {

// The size a window opens at on a screen with this much room.
QSize firstSize(const QRect &available);
// True when enough of geometry lies on one of screens to grab and move it.
bool isOnScreen(const QRect &geometry, const QList<QRect> &screens);

// Sizes and places window (not yet shown) from what prefs keep; shown later
// with show(), it comes back maximised when it was.
void restore(QWidget *window, const Preferences &prefs);
// Keeps the window's normal geometry and maximised state in prefs.
void save(const QWidget *window, Preferences &prefs);
// Saves whenever the window closes and when the app quits.
void keep(QWidget *window, Preferences &prefs);

} // namespace WindowPlacement
