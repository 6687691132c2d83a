#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/tickets.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class NumberBoard;
class TextLabel;

// Picks numbers off the board and marks them sold to a buyer, paid in full;
// the sold sheet then sends them. Every load first asks for the product's
// missing numbers. The chosen numbers survive a reload.
class TicketBoardScreen : public Page {
    Q_OBJECT
public:
    TicketBoardScreen(ApiService &api, const TicketEvent &event, qint64 productId, QWidget *parent = nullptr);

    static void open(ApiService &api, QWidget *from, const TicketEvent &event, qint64 productId, QObject *context,
                     Navigator::ResultFn done);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    const QList<Ticket> &tickets() const { return m_tickets; }
    const QList<qint64> &selected() const { return m_selected; }
    NumberBoard *board() const { return m_board; }
    Cents total() const;

    // then: once the load ended, either way.
    void load(bool quiet = false, std::function<void()> then = {});
    void toggle(qint64 ticketId);
    void sell();
    // Marks the chosen numbers sold to that buyer (what the buyer sheet answers).
    void markSold(const QString &name, const QString &phone);

signals:
    void loaded();
    void answered();

private:
    void setupBody();
    void setupBar();
    void render();
    void fetchTickets(std::function<void()> then);

    ApiService &m_api;
    TicketEvent m_event;
    qint64 m_productId;
    QList<Ticket> m_tickets;
    QList<qint64> m_selected; // in the order chosen
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    CallHandle m_print;
    CallHandle m_load;
    CallHandle m_sale;
    IdempotencyKey m_saleKey; // held while the same numbers go to the same buyer again

    TextLabel *m_errorLine = nullptr;
    TextLabel *m_hint = nullptr;
    TextLabel *m_none = nullptr;
    QWidget *m_spinner = nullptr;
    NumberBoard *m_board = nullptr;
    QWidget *m_bar = nullptr;
    Button *m_charge = nullptr;
};
