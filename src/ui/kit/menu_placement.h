#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QAction;
class QApplication;
class QMenu;
class QWidget;

// Where a pop-up of `size` wanted at `wanted` stands once kept within
// `window` (both in screen coordinates): moved back to Metrics::kSpace8
// inside each edge it would cross, and to that far inside the top-left
// corner when it is larger than the window.
QPoint keptWithin(const QRect &window, QPoint wanted, QSize size);

// Opens menu at `at` (screen coordinates) inside the window that holds
// anchor, with `current`, when given, on that point and highlighted, as
// QMenu::popup puts it. QMenu keeps a menu on the screen only, so a menu
// opened near the window's edge stood past it, onto the desktop: every menu
// of the app opens through here.
void popupInWindow(QMenu *menu, const QWidget *anchor, QPoint at, QAction *current = nullptr);

// The menus Qt opens itself, such as a text field's on a right click (in a
// line edit or a text box), go through QMenu::popup and stood past the
// window's edge near it. Installed once for the whole application
// (Theme::install does it), this moves every menu back within the window it
// was opened from as it shows, as popupInWindow places the app's own.
void keepMenusInWindow(QApplication *app);
