#pragma once

#include <QList>

class QWidget;

// The keyboard's way through a route (a page, a sheet or a dialog): Tab goes
// by what the eye sees, top to bottom and along a line left to right, whatever
// order the widgets were made in; Enter presses the route's default button.
namespace FocusOrder {

// The widgets Tab stops at inside route, in visual order.
QList<QWidget *> tabStops(const QWidget *route);
// Moves the focus to the next (or previous) stop in route, round at the ends.
// False when route has no stop. When Qt moves the focus on from a control just
// disabled or hidden, route holds it and nothing scrolls; a control only
// disabled takes it back once enabled.
bool step(const QWidget *route, bool forward);
// The field a route gives the focus when it opens: its focus proxy, else its
// first text field. Search boxes count only with searchToo: a picker's search
// box is its field, a list page's is not (typing would filter the list).
QWidget *firstField(const QWidget *route, bool searchToo);
// The route's search box, or null.
QWidget *searchField(const QWidget *route);
// Enter: presses the focused button when a button of route has the focus,
// else route's default button (QPushButton::isDefault) when it shows and is
// enabled and not busy. False when nothing was pressed.
bool pressDefault(const QWidget *route);
// Marks edit as a search box (a list's filter, a picker's search). What is
// typed there finds things; it is no input a form would lose on leaving.
void markSearch(QWidget *edit);
bool isSearch(const QWidget *edit);

} // namespace FocusOrder
