#pragma once

#include <QObject>

class QApplication;
class QWidget;

// The wheel rule of the app's value fields: a date, number or choice field
// takes the mouse wheel only while it has the keyboard focus. Over a field the
// user merely scrolls past, the wheel scrolls the page instead, so scrolling a
// form never changes a value behind the user's back. Installed once for the
// whole application (Theme::install does it).
class WheelGuard : public QObject {
public:
    static void install(QApplication *app);

    // A field the rule covers: spin boxes (dates, times and numbers) and
    // combo boxes.
    static bool isValueField(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
