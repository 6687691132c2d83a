#pragma once

// The book's customer file as other areas use it: the record the app reads,
// the sales-tax exemption a sale looks at, and the customer a sale is made out
// to, found or added.

#include "core/buyer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace standin {

class Db;
class DbRow;
struct AreaSchema;
class ServerContext;

namespace customers {

// The customer file, made or grown at every start (ServerArea::schema).
AreaSchema schema();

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

// A Peruvian RUC as a factura needs it: 11 digits.
bool isRuc(const QString &text);

struct LinkedBuyer {
    std::optional<qint64> id; // none: the sale names no customer of the file
    QString name; // the name the sale keeps: the one given, else the stored one
    std::optional<QString> ruc;
    std::optional<QString> dni;
};

// The customer a sale is made out to: the given id (400 "invalid_field"
// "customerId" unless it is a live customer of the book), else the one with
// the same RUC, then DNI, then name, else a new customer. A customer found this
// way keeps its stored fields. A RUC or DNI on file under another name (case
// and accents aside) links no customer: the sale keeps the typed name and
// document, and the file is left as it was. Nothing when the buyer has neither
// id nor name. Call inside the sale's transaction.
std::optional<LinkedBuyer> linkBuyer(ServerContext &ctx, qint64 bookId, const Buyer &buyer);

// ---- the rows, for the customer area's routes

// Column and value pairs a save writes; the columns are the area's own names.
using CustomerColumns = QList<std::pair<QString, QVariant>>;

// The customer's full row in the book, deleted or not.
std::optional<DbRow> customerRow(Db &db, qint64 bookId, qint64 customerId);

struct CustomerFilter {
    bool everybody = false; // also the contacts who are not customers
    QString foldedText;     // found anywhere in the searchable fields; empty: all
    int limit = 25;
};
// The book's live customers by name, as the list shows them.
std::vector<DbRow> customerRows(Db &db, qint64 bookId, const CustomerFilter &filter);

enum class CustomerKey { Id, Ruc, Dni, NameKey };
// The first live customer of the book with that key (id, name, ruc, dni).
std::optional<DbRow> liveCustomerBy(Db &db, qint64 bookId, CustomerKey key, const QVariant &value);

// Adds the customer and its search keys in one transaction; the new id.
qint64 insertCustomerRow(Db &db, qint64 bookId, const QString &now, const CustomerColumns &fields);
// Writes the columns given and refreshes the search keys.
void updateCustomerRow(Db &db, qint64 customerId, const QString &now, const CustomerColumns &fields);
// False when it was no live customer of the book.
bool markCustomerDeleted(Db &db, qint64 bookId, qint64 customerId, const QString &now);
void markLendingBlocked(Db &db, qint64 customerId, const QString &now);

// The exemption certificate's file id; 0 when there is none.
qint64 certificateFileId(Db &db, qint64 bookId, qint64 customerId);
// A null file id and name clear the certificate.
void setCertificate(Db &db, qint64 customerId, const QVariant &fileId, const QVariant &fileName, const QString &now);

} // namespace customers
} // namespace standin
