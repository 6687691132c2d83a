#pragma once

// An order of a shop as another area sees it (its message thread, the
// conversations list): whose shop, who bought, how it stands and for how
// much. The orders area keeps the tables and hands its reader over here at
// start-up (setOrderBook); a call made before that is a fault of the program
// and throws.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class Db;

namespace orders {

struct OrderFacts {
    qint64 id = 0;
    qint64 bookId = 0;      // the shop's
    qint64 buyerUserId = 0; // 0: a customer of the shop's public page
    QString customerName;
    QString status;      // as the shop reads it
    QString shop;        // the shop's name, as the buyer reads it
    QString buyerStatus; // as the buyer reads it
    qint64 totalCents = 0;
};

// What the orders area hands over; each member does what the function of the
// same name below says.
struct OrderBook {
    std::function<std::optional<OrderFacts>(Db &, qint64 orderId)> orderFacts;
    std::function<std::vector<OrderFacts>(Db &, const QList<qint64> &orderIds)> ordersAmong;
    std::function<std::optional<OrderFacts>(Db &, const QString &token)> orderByToken;
    std::function<std::vector<OrderFacts>(Db &, qint64 buyerUserId, qint64 buyerBookId)> purchasesFrom;
    std::function<std::optional<qint64>(Db &, qint64 bookId, const QString &email, bool delivered)> orderOfBuyer;
};
void setOrderBook(OrderBook book);

std::optional<OrderFacts> orderFacts(Db &db, qint64 orderId);
// Those of the ids that exist, by id: one read for a list.
std::vector<OrderFacts> ordersAmong(Db &db, const QList<qint64> &orderIds);
// The order of a public page's token.
std::optional<OrderFacts> orderByToken(Db &db, const QString &token);
// What a user bought from one of their books, oldest first.
std::vector<OrderFacts> purchasesFrom(Db &db, qint64 buyerUserId, qint64 buyerBookId);
// The book's first order bought by the account of that e-mail, delivered or
// not (the demo's).
std::optional<qint64> orderOfBuyer(Db &db, qint64 bookId, const QString &email, bool delivered);

} // namespace orders
} // namespace standin
