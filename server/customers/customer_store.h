#pragma once

// The customer file's rows: every statement the customers area makes over
// its table. Other areas use the file through core (core/customer_file.h).

#include "core/customer_file.h"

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

// What other areas ask of the file goes through core (core/customer_file.h);
// these answer it there.
bool customerInBook(Db &db, qint64 bookId, qint64 customerId);
bool liveCustomerInBook(Db &db, qint64 bookId, qint64 customerId);
std::optional<qint64> customerIdNamed(Db &db, qint64 bookId, const QString &name);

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
