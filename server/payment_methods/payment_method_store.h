#pragma once

// The rows of a book's ways to be paid: every statement over their table
// (its schema is payment_methods::schema(), defined here too).

#include "payment_methods/payment_methods.h"

#include <optional>

namespace standin {
namespace payment_methods {

// The method, when it is the book's.
std::optional<PaymentMethodRow> methodRow(Db &db, qint64 bookId, qint64 methodId);
// Appends the method after the book's last one; its new id. Call inside a
// transaction.
qint64 insertMethodRow(Db &db, qint64 bookId, const PaymentMethodInput &input, const QString &now);
// False when the method is not the book's.
bool updateMethodRow(Db &db, qint64 bookId, qint64 methodId, const PaymentMethodInput &input);
void deleteMethodRow(Db &db, qint64 methodId);
// 0 takes the picture off.
void setPictureColumn(Db &db, qint64 methodId, qint64 fileId);

} // namespace payment_methods
} // namespace standin
