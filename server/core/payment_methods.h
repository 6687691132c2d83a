#pragma once

// The ways a business gets paid (wallet QR pictures and bank accounts) as
// the other areas show them: the shop's page, the web order form, a ticket's
// payment line. The payment methods area keeps the table and hands its store
// over here at start-up; a call made before that is a fault of the program
// and throws.

#include <QString>

#include <functional>
#include <vector>

namespace standin {

class Db;
class ServerContext;

namespace payment_methods {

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

// "Bank · 123 · CCI 456 · Holder", the phone standing in for a missing
// account number, blank parts left out.
QString accountLine(const PaymentMethodInput &m);

// What the payment methods area hands over; each member does what the
// function of the same name below says.
struct MethodStore {
    std::function<std::vector<PaymentMethodRow>(Db &, qint64 bookId)> methodsOf;
    std::function<qint64(ServerContext &, qint64 bookId, const PaymentMethodInput &input)> createMethod;
};
void setMethodStore(MethodStore store);

// The book's methods, by position, then id.
std::vector<PaymentMethodRow> methodsOf(Db &db, qint64 bookId);
// Appends a method after the book's last one (the seeds'); its id.
qint64 createMethod(ServerContext &ctx, qint64 bookId, const PaymentMethodInput &input);

} // namespace payment_methods
} // namespace standin
