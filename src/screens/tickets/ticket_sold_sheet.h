#pragma once

#include "models/tickets.h"

#include <QList>
#include <QWidget>

#include <functional>

class ApiService;

// What was just sold: how many, their numbers, and the send block to get
// them to the buyer. The counter lists the numbers in the server's order,
// the board in ascending order.
class TicketSoldSheet : public QWidget {
    Q_OBJECT
public:
    enum class Order { AsSold, Ascending };

    TicketSoldSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets, const QString &phone,
                    Order order, QWidget *parent = nullptr);

    static void show(ApiService &api, QWidget *from, const TicketEvent &event, const QList<Ticket> &tickets,
                     const QString &phone, Order order, QObject *context, std::function<void()> closed);

    // "#12 · #7", in the order given (empty for no tickets).
    static QString numbersLine(const QList<Ticket> &tickets, Order order);
    // "1 ticket vendido" / "<n> tickets vendidos".
    static QString countLine(int count);
};
