#pragma once

// The ways a business gets paid: wallet QR pictures and bank accounts, shown
// to members and on the book's public catalogue.

#include <QString>

#include <vector>

namespace standin {

class Db;
struct AreaSchema;
class ServerContext;

namespace payment_methods {

// The book's ways to be paid, made or grown at every start (ServerArea::schema).
AreaSchema schema();

struct PaymentMethodInput {
    QString kind = QStringLiteral("qr"); // "qr" or "bank"
    QString label;
    QString bankName;
    QString accountNumber;
    QString cci;
    QString holder;
    QString phone;
};

struct PaymentMethodRow {
    qint64 id = 0;
    PaymentMethodInput fields;
    qint64 imageFileId = 0; // 0: no picture
    qint64 position = 0;
};

// The book's methods, by position, then id.
std::vector<PaymentMethodRow> methodsOf(Db &db, qint64 bookId);

qint64 createMethod(ServerContext &ctx, qint64 bookId, const PaymentMethodInput &input);
// Replaces the QR picture (0 removes it) and deletes the old file; 404 when
// the method is not the book's.
void setMethodPicture(ServerContext &ctx, qint64 bookId, qint64 methodId, qint64 fileId);

// "Bank · 123 · CCI 456 · Holder", the phone standing in for a missing
// account number, blank parts left out.
QString accountLine(const PaymentMethodInput &m);

} // namespace payment_methods
} // namespace standin
