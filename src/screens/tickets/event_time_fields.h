#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class FieldButton;
class QGridLayout;
class TextLabel;
class Button;

// A small labelled field of the event form that opens a chooser: the label
// above, the value (or a grey "—") in a box, an error line below.
class EventPickField : public QWidget {
    Q_OBJECT
public:
    EventPickField(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    FieldButton *box() const { return m_box; }
    QString label() const;
    void setLabel(const QString &label);
    void setValue(const QString &value);
    void setError(const QString &error);
    QString error() const;

signals:
    void clicked();

private:
    TextLabel *m_label;
    FieldButton *m_box;
    TextLabel *m_error;
};

// The event's day: opens the app's calendar from January 1 of last year to
// January 1 three years on, at the day set or today (the book's day, asked
// when the calendar opens).
class EventDateField : public EventPickField {
    Q_OBJECT
public:
    explicit EventDateField(std::function<QDate()> today, QWidget *parent = nullptr);
    void setDay(const std::optional<QDate> &day);

signals:
    void picked(const QDate &day);

private:
    void pick();

    std::function<QDate()> m_today;
    std::optional<QDate> m_day;
};

// A time of the event: "09:30" (always two-digit, 24-hour), opening the hour
// sheet; only times after `after` may be picked. Disabled, it opens nothing.
class EventTimeField : public EventPickField {
    Q_OBJECT
public:
    explicit EventTimeField(QWidget *parent = nullptr);
    void setTime(const std::optional<QTime> &time, const std::optional<QTime> &after);

signals:
    void picked(const QTime &time);

private:
    void pick();

    std::optional<QTime> m_time;
    std::optional<QTime> m_after;
};

// The hour sheet: the 24 hours six to a row, each with its 12-hour reading,
// on the hour or the half hour as the ":00" / ":30" chips say. Closes with
// the picked time.
class HourSheet : public QWidget {
    Q_OBJECT
public:
    HourSheet(const QString &title, const std::optional<QTime> &value, const std::optional<QTime> &after,
              QWidget *parent = nullptr);

    static void pick(QWidget *from, const QString &title, const std::optional<QTime> &value,
                     const std::optional<QTime> &after, QObject *context, std::function<void(std::optional<QTime>)> done);

    // 0 or 30: the chip chosen; 30 only when the value's minute is 30.
    int minute() const { return m_minute; }
    void setMinute(int minute);
    // Strictly after `after`, counted in minutes of the day.
    static bool allowed(int hour, int minute, const std::optional<QTime> &after);
    // "12 am", "1 pm": the hour's 12-hour reading.
    static QString meridiem(int hour);

private:
    void render();

    std::optional<QTime> m_value;
    std::optional<QTime> m_after;
    int m_minute = 0;
    Button *m_zero = nullptr;
    Button *m_half = nullptr;
    QList<QAbstractButton *> m_tiles;
};
