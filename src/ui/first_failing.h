#pragma once

class QWidget;
class TextField;

// After a check refused a form: the field to show the user. A form checked
// from its foot (a Save at the end of a long sheet) has its first refused
// field out of view; it comes into view, the one move a failed check makes.

// The topmost shown field inside form that the check refused (an error under
// it or the failing mark), or null.
TextField *firstFailingField(const QWidget *form);

// Scrolls every scroll area around w until w shows whole, once the layouts'
// pending requests have run. Nothing moves when it shows already.
void scrollIntoView(QWidget *w);

// The first refused field into view; false when no field was refused.
bool showFirstFailing(QWidget *form);
