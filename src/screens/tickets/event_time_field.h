#pragma once

#include "screens/tickets/event_pick_field.h"

#include <QTime>

#include <optional>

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
