#pragma once

// The book's customer file as other areas use it: the record the app reads,
// the sales-tax exemption a sale looks at, the customer a sale is made out
// to, found or added, and the credit block. The customers area keeps the
// file and hands its keeper over here at start-up; the others ask here
// rather than include it.

#include "core/buyer.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace standin {

class Db;
class ServerContext;

namespace customers {

// The digits of a document number as typed ("20 123-456-789" has
// 20123456789): blanks, dashes, dots and whatever else left out.
QString documentDigits(const QString &text);
// A Peruvian RUC as a factura needs it: 11 digits, however typed.
bool isRuc(const QString &text);

struct LinkedBuyer {
    std::optional<qint64> id; // none: the sale names no customer of the file
    QString name;             // the name the sale keeps: the one given, else the stored one
    std::optional<QString> ruc;
    std::optional<QString> dni;
};

// What the customers area hands over; each member does what the function of
// the same name below says.
struct Keeper {
    std::function<QJsonObject(ServerContext &, qint64 bookId, qint64 customerId)> customerJson;
    std::function<bool(Db &, qint64 bookId, qint64 customerId)> isCustomerOf;
    std::function<bool(Db &, qint64 bookId, qint64 customerId)> isLiveCustomerOf;
    std::function<std::optional<qint64>(Db &, qint64 bookId, const QString &name)> customerNamed;
    std::function<bool(ServerContext &, qint64 bookId, qint64 customerId, const QString &state)> exemptFromSalesTax;
    std::function<void(ServerContext &, qint64 bookId, qint64 customerId)> blockLending;
    std::function<std::optional<LinkedBuyer>(ServerContext &, qint64 bookId, const Buyer &)> linkBuyer;
};
void setKeeper(Keeper keeper);

// The customer record; 404 "not_found" when it is not a customer of the book
// (a deleted customer is still answered: past sales and quotes name it).
QJsonObject customerJson(ServerContext &ctx, qint64 bookId, qint64 customerId);

// A customer of the book, also one deleted since (past sales and quotes name it).
bool isCustomerOf(Db &db, qint64 bookId, qint64 customerId);
// A customer of the book that has not been deleted (one a new record may name).
bool isLiveCustomerOf(Db &db, qint64 bookId, qint64 customerId);
// The book's customer of exactly that name, deleted or not.
std::optional<qint64> customerNamed(Db &db, qint64 bookId, const QString &name);

// The customer buys free of the given state's sales tax today: exempt, the
// certificate not past its last day in the book's zone, and issued by that
// state or by none in particular.
bool exemptFromSalesTax(ServerContext &ctx, qint64 bookId, qint64 customerId, const QString &state);

// No more credit for this customer; nothing lifts the block. 404 "not_found"
// unless it is a live customer of the book.
void blockLending(ServerContext &ctx, qint64 bookId, qint64 customerId);

// The customer a sale is made out to: the given id (400 "invalid_field"
// "customerId" unless it is a live customer of the book), else the one with
// the same RUC, then DNI, then name, else a new customer. A customer found this
// way keeps its stored fields. A RUC or DNI on file under another name (case
// and accents aside) links no customer: the sale keeps the typed name and
// document, and the file is left as it was. Nothing when the buyer has neither
// id nor name. Call inside the sale's transaction.
std::optional<LinkedBuyer> linkBuyer(ServerContext &ctx, qint64 bookId, const Buyer &buyer);

} // namespace customers
} // namespace standin
