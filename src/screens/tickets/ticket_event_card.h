#pragma once

#include "models/tickets.h"
#include "ui/kit/card.h"

// One event of the events list: its date block, name, hours and place, its
// chips (status, "soon", what is left to hand over) and how much it sold.
// The whole card opens the event.
class TicketEventCard : public ClickCard {
    Q_OBJECT
public:
    // today is the book's day, which the "soon" chip counts from.
    TicketEventCard(const TicketEvent &event, const QDate &today, std::function<void()> open,
                    QWidget *parent = nullptr);

    // The date block's two lines: "MAR" over "7", or "—" over "?" without a day.
    static QPair<QString, QString> dateBlock(const TicketEvent &event);

private:
    void setupTop(const TicketEvent &event, const QDate &today);
    void setupProgress(const TicketEvent &event);
};
