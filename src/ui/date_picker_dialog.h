#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;

// The app's day picker: a month calendar in a dialog, weeks starting on
// Monday, month and day names in the app's language, only the days from
// first to last selectable, opening on the start day the caller gives (moved
// into that range when outside it). Closes with the picked day, or nothing.
class DatePickerDialog : public QWidget {
    Q_OBJECT
public:
    DatePickerDialog(const QDate &start, const QDate &first, const QDate &last, QWidget *parent = nullptr);

    // Shows the dialog over from's navigator; done gets the day, or nothing
    // when the user cancels or dismisses it, and never runs once context is gone.
    static void pick(QWidget *from, const QDate &start, const QDate &first, const QDate &last, QObject *context,
                     std::function<void(std::optional<QDate>)> done);

    QCalendarWidget *calendar() const { return m_calendar; }

    // The look every calendar of the app shares: month and day names in the
    // app's language, weeks from Monday and the app's own chevrons to page months (Qt's stock
    // arrows read as a different toolkit). Also for calendars built elsewhere.
    static void dress(QCalendarWidget *calendar);

private:
    QCalendarWidget *m_calendar;
};
