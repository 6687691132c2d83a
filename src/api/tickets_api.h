#pragma once

#include "api/result.h"
#include "models/tickets.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <optional>

class ApiService;
class QObject;

struct TicketEventForm {
    std::optional<qint64> id; // none: a new event
    QString name;
    QString kind;
    std::optional<QDate> heldOn;
    QString heldAtText;
    QString location;
    QString organiser;
    QString notes;
    QString status;
};

struct TicketProductForm {
    std::optional<qint64> productId; // none: a new product
    QString name;
    QString kind = QStringLiteral("plato"); // or "extra"
    Cents price;
    Cents cost;
    qint64 quantity = 0;
    std::optional<qint64> parentId;
};

// The calls on ticketed events and their tickets. Book-scoped: every call
// carries the session headers and the server answers for the active book.
// Reads marked "cached" answer from the answer cache when the network fails.
class TicketsApi {
public:
    explicit TicketsApi(ApiService &api) : m_api(api) {}

    // Ticketed events
    CallHandle ticketEvents(QObject *ctx, Callback<QList<TicketEvent>> cb); // cached
    CallHandle saveTicketEvent(const TicketEventForm &form, QObject *ctx, Callback<TicketEvent> cb);
    // `force` deletes an event that has sold tickets.
    CallHandle deleteTicketEvent(qint64 id, bool force, QObject *ctx, Callback<void> cb);
    // Both give the whole event with all its products.
    CallHandle saveTicketProduct(qint64 eventId, const TicketProductForm &form, QObject *ctx, Callback<TicketEvent> cb);
    CallHandle deleteTicketProduct(qint64 eventId, qint64 productId, QObject *ctx, Callback<TicketEvent> cb);
    CallHandle draftTicketEvent(const QString &brief, QObject *ctx, Callback<TicketEventDraft> cb);
    // Tickets (order lines of quantity 0 or less are left out)
    CallHandle ticketsFor(qint64 eventId, QObject *ctx, Callback<QList<Ticket>> cb); // cached
    // The same, `first` shown the first tickets of a long list (the server
    // sends them by purchase, newest first) before the whole is in
    // (ApiService::sendList).
    CallHandle ticketsFor(qint64 eventId, QObject *ctx, std::function<void(QList<Ticket>)> first,
                          Callback<QList<Ticket>> cb); // cached
    CallHandle printTicketSheet(qint64 eventId, qint64 productId, QObject *ctx, Callback<QList<Ticket>> cb);
    // No `paid`: the buyer pays the whole amount. clientKey (IdempotencyKey)
    // names the sale: sent again after a lost answer, it gets back the tickets
    // made the first time. Empty sends none.
    CallHandle sellTickets(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &name,
                           const QString &phone, std::optional<Cents> paid, const QString &clientKey, QObject *ctx,
                           Callback<QList<Ticket>> cb);
    // What a ticket sale's client key is minted for: the sale as it is sent.
    static QByteArray saleContent(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &name,
                                  const QString &phone, std::optional<Cents> paid);
    CallHandle assignTickets(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &sellerName,
                             const QString &sellerPhone, const std::optional<QString> &paysTo, QObject *ctx,
                             Callback<QList<Ticket>> cb);
    // clientKey (IdempotencyKey) names the sale: sent again after a lost
    // answer, it gets back the tickets sold the first time instead of "already
    // sold". Empty sends none.
    CallHandle markTicketsSold(qint64 eventId, const QList<qint64> &ticketIds, const QString &name,
                               const QString &phone, const QString &clientKey, QObject *ctx, Callback<QList<Ticket>> cb);
    // What a mark-sold's client key is minted for: the sale as it is sent.
    static QByteArray markSoldContent(qint64 eventId, const QList<qint64> &ticketIds, const QString &name,
                                      const QString &phone);
    // clientKey (IdempotencyKey) names the payment: sent again after a lost
    // answer, it is taken once. Empty sends none.
    CallHandle collectOnTickets(qint64 eventId, const QList<qint64> &ticketIds, Cents amount, const QString &clientKey,
                                QObject *ctx, Callback<QList<Ticket>> cb);
    // What a payment's client key is minted for: the payment as it is sent.
    static QByteArray paymentContent(qint64 eventId, const QList<qint64> &ticketIds, Cents amount);
    CallHandle emailTickets(qint64 eventId, const QList<qint64> &ticketIds, const QString &address, QObject *ctx,
                            Callback<void> cb);
    // The door check: a refused ticket is a scan with `ok` false; only a
    // server failure (500 and above) is an error.
    CallHandle redeemTicket(qint64 eventId, const std::optional<QString> &code, std::optional<qint64> number,
                            QObject *ctx, Callback<TicketScan> cb);
    CallHandle drawWinner(qint64 eventId, qint64 productId, QObject *ctx, Callback<Ticket> cb);

private:
    ApiService &m_api;
};
