#pragma once

#include "api/result.h"
#include "models/tickets.h"
#include "screens/tickets/ticket_basket.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"

#include <optional>

class ApiService;
class Button;
class QVBoxLayout;
class TextField;
class TextLabel;

// Hands a book of tickets to someone who sells them for the business: they
// go out in that seller's name, with their WhatsApp and, when given, their
// own payment details. No money moves: it lands as each ticket is marked
// sold. Closes with true once the hand-over's sheet is closed.
class TicketAssignScreen : public Page {
    Q_OBJECT
public:
    TicketAssignScreen(ApiService &api, const TicketEvent &event, QWidget *parent = nullptr);

    static void open(ApiService &api, QWidget *from, const TicketEvent &event, QObject *context,
                     Navigator::ResultFn done);

    // The numbers handed over, lowest first: "#3 · #9" for one or two,
    // "#1 – #20 · 20" for three or more; empty for none.
    static QString rangeText(QList<qint64> numbers);

    TicketBasket &basket() { return m_basket; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    void handOver();

signals:
    void answered();

private:
    void setupForm();
    void setupPlates();
    void setupOwed();
    void setupBar();
    void render();

    ApiService &m_api;
    TicketEvent m_event;
    TicketBasket m_basket;
    bool m_busy = false;
    std::optional<QString> m_error;
    CallHandle m_call;

    TextLabel *m_errorLine = nullptr;
    TextField *m_name = nullptr;
    TextField *m_phone = nullptr;
    TextField *m_paysTo = nullptr;
    QWidget *m_plates = nullptr;
    QVBoxLayout *m_platesLayout = nullptr;
    TextLabel *m_owed = nullptr;
    Button *m_handOver = nullptr;
};

// What a seller took away: their name, the numbers, what they owe if they
// sell the whole book, and the send block to get the tickets to them.
class TicketHandedSheet : public QWidget {
    Q_OBJECT
public:
    TicketHandedSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                      const QString &sellerName, const QString &sellerPhone, Cents owed, QWidget *parent = nullptr);
};
