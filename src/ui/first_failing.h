#pragma once

#include "ui/scroll_into_view.h"

class QWidget;
class TextField;

// After a check refused a form: the field to show the user. A form checked
// from its foot (a Save at the end of a long sheet) has its first refused
// field out of view; it comes into view, the one move a failed check makes.

// The topmost shown field inside form that the check refused (an error under
// it or the failing mark), or null.
TextField *firstFailingField(const QWidget *form);

// The first refused field into view; false when no field was refused.
bool showFirstFailing(QWidget *form);
