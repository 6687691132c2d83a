#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class Button;
class QCalendarWidget;
class TextLabel;

// A span of days picked on one month calendar: the first click sets the
// start, the second the end (either way round), a third starts again; the
// days between are highlighted. Only the days from first to last can be
// picked. It opens on the range it is given and closes with the new one, or
// nothing. Its calendar looks like DatePickerDialog's.
class DateRangeDialog : public QWidget {
    Q_OBJECT
public:
    using Range = std::pair<QDate, QDate>;

    DateRangeDialog(const Range &start, const QDate &first, const QDate &last, QWidget *parent = nullptr);

    // Shows the dialog over from's navigator; done gets the range, or nothing
    // when the user cancels or dismisses it, and never runs once context is gone.
    static void pick(QWidget *from, const Range &start, const QDate &first, const QDate &last, QObject *context,
                     std::function<void(std::optional<Range>)> done);

    QCalendarWidget *calendar() const { return m_calendar; }
    // The range as chosen so far; the end is invalid while only the start is.
    QDate startDay() const { return m_start; }
    QDate endDay() const { return m_end; }
    // What a click on a day does, as the calendar's own click does.
    void choose(const QDate &day);

private:
    void render();

    QCalendarWidget *m_calendar;
    TextLabel *m_span;
    Button *m_ok;
    QDate m_start;
    QDate m_end;
    QList<QDate> m_marked;
};
