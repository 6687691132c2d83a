#pragma once

// The ways a business gets paid: wallet QR pictures and bank accounts, shown
// to members and on the book's public catalogue. The other areas read them
// through core/payment_methods.h.

#include "core/payment_methods.h"

#include <QString>

#include <vector>

namespace standin {

class Db;
struct AreaSchema;
class ServerContext;

namespace payment_methods {

// The book's ways to be paid, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// What core/payment_methods.h's functions of the same names do.
namespace store {
std::vector<PaymentMethodRow> methodsOf(Db &db, qint64 bookId);
qint64 createMethod(ServerContext &ctx, qint64 bookId, const PaymentMethodInput &input);
} // namespace store

// Replaces the QR picture (0 removes it) and deletes the old file; 404 when
// the method is not the book's.
void setMethodPicture(ServerContext &ctx, qint64 bookId, qint64 methodId, qint64 fileId);

} // namespace payment_methods
} // namespace standin
