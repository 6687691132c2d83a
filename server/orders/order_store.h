#pragma once

// One order, two views: the shop (the seller's book) reads it among its
// incoming orders, the buyer among their purchases. Lines are snapshots of the
// catalogue at placement, so an order reads the same after the catalogue
// changes. Money in integer cents.

#include "core/orders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

class ApiRequest;
class Db;
class DbCursor;
class DbRow;
struct AreaSchema;
class ServerContext;
struct StoredFile;

namespace orders {

// The orders' tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

struct OrderLineInput {
    qint64 productId = 0;
    std::optional<qint64> variantId;
    qint64 quantity = 0;
};

struct OrderInput {
    QString shopToken;
    QList<OrderLineInput> lines;
    QString note; // trimmed here; empty: none
    std::optional<QString> paidWith;
    bool delivery = false;
    QString deliveryAddress; // trimmed here
    std::optional<double> lat;
    std::optional<double> lng;
    // Who orders: an account (and the book it ordered from), or a customer of
    // the shop's public page, who names themselves.
    qint64 buyerUserId = 0;
    qint64 buyerBookId = 0;
    QString customerName;
    QString customerPhone;
};

// A text the server writes for the user, in the request's language; Spanish
// without a request (the demo's own orders).
QString say(const ApiRequest *rq, const char *spanish, const char *english);

// The lines and fields of a body, as the app and the public page send them;
// 400 with the key when one has the wrong form.
QList<OrderLineInput> linesFromJson(const QJsonValue &items);

// Checks and prices the order from the shop's own catalogue and records it in
// one transaction; refusals are ApiErrors with a code and a message in both
// languages. Nothing of stock moves here: it moves when the seller confirms.
// The new order's id.
qint64 placeOrder(ServerContext &ctx, const OrderInput &input);

// The order as its buyer reads it.
QJsonObject purchaseJson(Db &db, qint64 orderId);

// What core/orders.h's functions of the same names do.
namespace store {
std::optional<OrderFacts> orderFacts(Db &db, qint64 orderId);
std::vector<OrderFacts> ordersAmong(Db &db, const QList<qint64> &orderIds);
std::optional<OrderFacts> orderByToken(Db &db, const QString &token);
std::vector<OrderFacts> purchasesFrom(Db &db, qint64 buyerUserId, qint64 buyerBookId);
std::optional<qint64> orderOfBuyer(Db &db, qint64 bookId, const QString &email, bool delivered);
} // namespace store

// SQL true when the sale the order (under alias) recorded was cancelled
// since, wherever that happened: read from the sale itself, so the sales
// book needs to tell the orders nothing.
std::string saleCancelledSql(const char *alias);

// Confirms a pending order of the book: records its sale as the counter
// would (stock drawn, the customer linked, the income in the ledger) at the
// prices the buyer saw, then marks the order confirmed, all in one
// transaction. The order's own status is the key that makes it once: an
// order already confirmed records nothing more. 409 "product_gone" when a
// line's product or variant was deleted since, 409 "order_answered" for an
// order turned down. rq gives the texts' language and the user; none: the
// book's, nobody (the demo).
void confirmOrder(ServerContext &ctx, const ApiRequest *rq, qint64 bookId, qint64 orderId);
// The buyer's status word: the order's status first, then its sale and delivery.
QString buyerStatus(const QString &status, bool saleCancelled, bool delivered);

// A proof or receipt file kept for the order: the stored file, its id set on
// the column ("voucher_file_id" or "receipt_file_id"), the earlier one removed.
void attachFile(ServerContext &ctx, qint64 orderId, const char *column, const StoredFile &file);

// ---- the rows, for the orders' routes

// The shop's orders, newest first, one row per line (an order without lines
// gives one row, its line's columns NULL), lines in their order: the columns
// by position, as the seller's list is written straight from them.
namespace shop_row {
enum Column : int {
    Id,
    AnsweredAt,
    ArchivedAt,
    PlacedAt,
    CustomerName,
    CustomerPhone,
    DeliveredAt,
    DeliveryAddress,
    DeliveryLat,
    DeliveryLng,
    Fulfilment,
    Note,
    PaidWith,
    ReceiptFile,
    SaleCancelled,
    SaleId,
    Status,
    Total,
    VoucherFile,
    VoucherName,
    LineId,
    LineTotal,
    LineName,
    LineExists, // the line's product (and variant) is still in the catalogue
    LineQuantity,
    LineUnit,
    LineVariant
};
} // namespace shop_row
struct ShopOrderFilter {
    std::optional<qint64> orderId; // that one order
    std::optional<bool> archived;  // filed by the seller, or not
    QString status;                // empty: any
};
void eachShopOrderRow(Db &db, qint64 bookId, const ShopOrderFilter &filter,
                      const std::function<void(const DbCursor &)> &row);
// Orders the seller filed; orders waiting for an answer and not filed.
qint64 archivedOrderCount(Db &db, qint64 bookId);
qint64 pendingOrderCount(Db &db, qint64 bookId);
// The customers with orders waiting and not filed, the latest first, and how many each.
std::vector<std::pair<QString, qint64>> pendingOrderCustomers(Db &db, qint64 bookId);

struct OrderState {
    QString status;
    std::optional<qint64> saleId;
    bool saleStands = false; // it has a sale, not cancelled
};
// None when it is not the book's.
std::optional<OrderState> orderState(Db &db, qint64 bookId, qint64 orderId);

// An order's customer and lines as its confirmation records them.
struct OrderCustomer {
    QString name;
    QString phone;
};
OrderCustomer orderCustomer(Db &db, qint64 orderId);
struct LineToConfirm {
    qint64 productId = 0;
    std::optional<qint64> variantId;
    qint64 quantity = 0;
    qint64 unitCents = 0;
    bool present = false; // still in the catalogue
};
std::vector<LineToConfirm> linesToConfirm(Db &db, qint64 orderId);

void markOrderConfirmed(Db &db, qint64 orderId, qint64 saleId, const QString &now);
void markOrderCancelled(Db &db, qint64 orderId, const QString &now);
// Waiting again: no sale, answer, delivery or seller's filed mark.
void markOrderPending(Db &db, qint64 orderId);
// Delivered keeps its first time; not delivered clears it.
void setOrderDelivered(Db &db, qint64 orderId, bool delivered, const QString &now);
// Filed keeps its first time; not filed clears it.
void setSellerArchived(Db &db, qint64 orderId, bool archived, const QString &now);
// A null time lifts the buyer's mark.
void setBuyerArchived(Db &db, qint64 orderId, const QVariant &at);

enum class OrderFile { Voucher, Receipt };
// The file kept for the book's order; none when there is none.
std::optional<qint64> orderFileId(Db &db, qint64 bookId, qint64 orderId, OrderFile which);
// The proof of payment, for its buyer or a member of the seller's book.
std::optional<qint64> voucherFileFor(Db &db, qint64 orderId, qint64 userId);

// The buyer's side.
bool isPurchaseOf(Db &db, qint64 orderId, qint64 userId);
struct OrderHome {
    QString status;
    qint64 bookId = 0; // the shop's
};
std::optional<OrderHome> orderHome(Db &db, qint64 orderId);
// The user's purchases, newest first, filed or not.
std::vector<qint64> purchaseIds(Db &db, qint64 userId, bool archived);
qint64 archivedPurchaseCount(Db &db, qint64 userId);

// The public page's side.
struct LiveShopRow {
    QString name;
    QString currency;
    bool delivers = false;
};
// The book's shop while it is live in the marketplace.
std::optional<LiveShopRow> liveShopRow(Db &db, qint64 bookId);
void setAccessToken(Db &db, qint64 orderId, const QString &token);
std::optional<QString> accessToken(Db &db, qint64 orderId);
// id, issue_to_track_id, status, sale_cancelled, delivered_at, customer_name,
// currency, total_cents and shop_name of the order with that access token.
std::optional<DbRow> orderPageRow(Db &db, const QString &token);
// name, variant_label, quantity and line_cents of each line, in order.
std::vector<DbRow> orderPageLines(Db &db, qint64 orderId);

// The user of that e-mail and the first book they joined (the demo's buyers).
std::optional<std::pair<qint64, qint64>> userAndFirstBook(Db &db, const QString &email);

} // namespace orders
} // namespace standin
