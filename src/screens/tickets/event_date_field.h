#pragma once

#include "screens/tickets/event_pick_field.h"

#include <QDate>

#include <functional>
#include <optional>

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
