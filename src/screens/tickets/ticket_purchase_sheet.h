#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/tickets.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class ApiService;

// One purchase: the full ticket for one, else the count, total, holder and a
// tile per ticket; what is owed with its payment; and selling numbers nobody
// took, or sending the tickets. Its buttons stay active while their requests
// run; it closes after a sale or a payment.
class TicketPurchaseSheet : public QWidget {
    Q_OBJECT
public:
    TicketPurchaseSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                        QWidget *parent = nullptr);

    static void show(ApiService &api, QWidget *from, const TicketEvent &event, const QList<Ticket> &tickets,
                     QObject *context, std::function<void()> closed);

    void sellThese();
    void collect();

signals:
    // A sale or payment was answered (either way).
    void answered();

private:
    void setupTickets();
    void setupOwed();
    void setupActions();

    ApiService &m_api;
    TicketEvent m_event;
    QList<Ticket> m_tickets;
    std::vector<CallHandle> m_calls;
    // Minted when a payment or a sale is confirmed, kept while the same one is sent again.
    IdempotencyKey m_payKey;
    IdempotencyKey m_saleKey;
};
