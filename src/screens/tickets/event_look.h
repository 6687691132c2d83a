#pragma once

#include "models/tickets.h"
#include "ui/theme.h"

#include <QString>

// How an event's state and kind are drawn wherever an event shows: its
// status chip, the colour of its card and the icon of its format.
namespace EventLook {

// "Vendiendo" / "Selling" … ; any unexpected word reads as a draft.
QString statusWord(const QString &status);
ColorRole statusRole(const QString &status);
// Grey once the event is over; else purple for a raffle, blue for an
// admission, the palette's colour for food.
ColorRole tint(const TicketEvent &event);
// "casino" for a raffle, "confirmation_number" for an admission, "restaurant" otherwise.
QString formatIcon(const QString &format);

// The "soon" chip: "Hoy", "Mañana", "En 2/3 días"; none without a day, for a
// finished event, in the past or further than three days ahead.
QString soonText(const TicketEvent &event, const QDate &today);
// The progress line's left part: "12 de 10 vendidos" with something on
// offer, else by the count sold.
QString progressText(const TicketEvent &event);

} // namespace EventLook
