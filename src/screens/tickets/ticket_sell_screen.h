#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/tickets.h"
#include "screens/tickets/ticket_basket.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"

#include <optional>

class ApiService;
class Button;
class QVBoxLayout;
class Session;
class Switch;
class TextField;
class TextLabel;

// Sells tickets of one event at the counter: plates and extras counted in a
// basket, a buyer, paid in full or in part; the server issues the tickets and
// records the money, and the sold sheet sends them on. Closes with true once
// that sheet is closed after a sale, with false from its empty state.
class TicketSellScreen : public Page {
    Q_OBJECT
public:
    TicketSellScreen(ApiService &api, const TicketEvent &event, QWidget *parent = nullptr);

    static void open(ApiService &api, QWidget *from, const TicketEvent &event, QObject *context,
                     Navigator::ResultFn done);

    // What is still owed after paying `paid` of `total` (none: paid in full);
    // a difference under a cent owes nothing.
    static Cents owing(Cents total, std::optional<Cents> paid);
    // The typed amount: trimmed, "," read as ".", 0 when it does not read,
    // within 0 and the total.
    static Cents paidFromText(const QString &text, Cents total);

    TicketBasket &basket() { return m_basket; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    std::optional<Cents> paid() const { return m_paid; }

    void setPaidInFull(bool full);
    void charge();

signals:
    // A sale was answered (either way).
    void answered();

private:
    void setupNotices();
    void setupPlates();
    void setupBuyer();
    void setupPaid();
    void setupChargeBar();
    void render();
    void basketChanged();
    void send(Cents charged);

    ApiService &m_api;
    TicketEvent m_event;
    TicketBasket m_basket;
    std::optional<Cents> m_paid; // none: paid in full
    bool m_busy = false;
    std::optional<QString> m_error;
    CallHandle m_sale;
    // The sale's client id: kept while the same basket is charged again after
    // a failure, so a sale whose answer was lost is not made twice.
    IdempotencyKey m_saleKey;

    QWidget *m_warning = nullptr;
    TextLabel *m_errorLine = nullptr;
    QWidget *m_plates = nullptr;
    QVBoxLayout *m_platesLayout = nullptr;
    TextField *m_name = nullptr;
    TextField *m_phone = nullptr;
    Switch *m_fullSwitch = nullptr;
    TextField *m_paidField = nullptr;
    TextLabel *m_owing = nullptr;
    Button *m_charge = nullptr;
};
