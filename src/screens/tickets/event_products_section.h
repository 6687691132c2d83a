#pragma once

#include "models/tickets.h"

#include <QObject>

class QWidget;
struct EventPageDraft;

// The event page's products: one card per plate with the extras offered with
// it and the ways to its tickets, its board and its draw, and the button that
// adds another. Made again from the page's draft at each render; it only
// reports what the user asked.
class EventProductsSection : public QObject {
    Q_OBJECT
public:
    EventProductsSection(const EventPageDraft &draft, QObject *parent);

    // The block as the event holds it now.
    QWidget *build(QWidget *parent);
    // The winning number drawn for a product, in a dialog over the page.
    static void showWinner(QWidget *over, const TicketEventProduct &product, const Ticket &winner);

signals:
    // A plate or an extra to change.
    void productAsked(const TicketEventProduct &product);
    // A new product, and a new extra offered with plate.
    void addAsked();
    void extraAsked(const TicketEventProduct &plate);
    void ticketsAsked(qint64 productId);
    void boardAsked(qint64 productId);
    void drawAsked(const TicketEventProduct &product);

private:
    QWidget *productRow(const TicketEventProduct &plate, QWidget *parent);
    QWidget *productActions(const TicketEventProduct &plate, QWidget *parent);

    const EventPageDraft &m_draft;
};
