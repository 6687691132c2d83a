#pragma once

#include "models/tickets.h"
#include "screens/tickets/event_hours.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The event as its page holds it while it is written or shown, and what the
// page is doing: what the page's sections draw from. The page alone changes
// it; a section reads it when it draws and reports what the user did. Texts
// typed word by word (the name, the place, the organiser, the notes) stay in
// their fields, where a redraw would only fight the caret.
struct EventPageDraft {
    // The saved event; none while a new one is written.
    std::optional<TicketEvent> event;
    QString kind = QStringLiteral("comida");
    std::optional<QDate> heldOn;
    EventHours hours;
    QString status = QStringLiteral("draft");
    // What the assistant drafted to sell, written once the event is saved.
    QList<TicketProductDraft> products;

    bool busy = false;
    QString nameError;
    QString dateError;
    QString timeError;

    bool hasErrors() const { return !nameError.isEmpty() || !dateError.isEmpty() || !timeError.isEmpty(); }
    void clearErrors() {
        nameError.clear();
        dateError.clear();
        timeError.clear();
    }
};
