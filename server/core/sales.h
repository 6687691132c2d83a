#pragma once

// Recording and cancelling sales as the other areas do it (a shop's confirmed
// order, an invoice, the receipts' demo) and what they read of a sale. The
// sales area keeps the tables and hands its book over here at start-up
// (setSaleBook); a call made before that is a fault of the program and
// throws. The other way round, the tax area hands the sales its receipt desk
// here.

#include "core/buyer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class Db;
class ServerContext;

namespace sales {

struct SaleLineRequest {
    qint64 productId = 0;
    std::optional<qint64> variantId;
    bool pack = false;   // whole packs of the product
    qint64 quantity = 0; // units, or packs
    // The unit price a trusted server caller fixed (a marketplace order's,
    // as its buyer saw and paid it), never one the app sends: the product
    // need only still be in the catalogue, on sale or not.
    std::optional<qint64> unitCents;
};

// A line priced by a trusted caller (the invoice form): no product, no stock, no cost.
struct FreeLine {
    QString name;
    qint64 quantity = 1;
    qint64 unitCents = 0;
    QString affectation = QStringLiteral("10"); // the IGV treatment, in a Peruvian book
};

struct SaleRequest {
    QList<SaleLineRequest> lines;
    QList<FreeLine> freeLines; // in place of catalogue lines; no sales tax is added to them
    QString currency;          // free lines only: the sale's currency, booked at the table's rate; empty: the book's
    customers::Buyer buyer;
    std::optional<QString> affectation;  // Peruvian IGV treatment: "10", "20", "30" or "40"
    std::optional<QString> documentType; // the receipt asked for: "01" factura, "03" boleta
    QString source = QStringLiteral("counter");
    // false: the prices are what the buyer paid, and no United States sales
    // tax goes on top of them (Peru's IGV is still split out of them).
    bool addSalesTax = true;
    qint64 userId = 0;
    std::optional<QDateTime> occurredAt; // now unless given
    // The language of the texts the sale writes (its document's name, its
    // ledger entries): the request's; none takes the book's country's.
    std::optional<bool> english;
};

// What a sale's receipt states, as the sale was stored: its buyer, lines and
// figures.
struct SaleFacts {
    std::optional<qint64> customerId;
    QString customerName;
    std::optional<QString> customerRuc;
    std::optional<QString> customerDni;
    QString currency;
    qint64 totalCents = 0;
    qint64 igvCents = 0;
    std::optional<QString> affectation;
    std::optional<QString> documentType;
    QDateTime occurredAt;
    struct Line {
        QString name;
        qint64 quantity = 0;
        qint64 unitCents = 0;
        qint64 totalCents = 0;
    };
    QList<Line> lines;
};

// A sale as the sales-tax report counts it: what was sold, what was free of
// tax, what tax was charged on and at which rate, in the book's currency.
struct TaxedSale {
    qint64 id = 0;
    qint64 number = 0;
    QString label;
    QString occurredAt; // instant text
    QString customer;
    QString state; // empty: no state was charged
    std::optional<qint64> rate;
    qint64 gross = 0;
    qint64 exempt = 0;
    qint64 taxable = 0;
    qint64 tax = 0;
};

// United States sales-tax rates are kept exactly, in ten-thousandths of a
// percent (6.625 % is 66250).
constexpr qint64 kRateScale = 10000;
// The percent of a rate as people write it: 8.25 for 82500, 6 for 60000.
QString rateText(qint64 rate);

// What the sales area hands over; each member does what the function of the
// same name below says.
struct SaleBook {
    std::function<qint64(ServerContext &, qint64 bookId, const SaleRequest &request)> recordSale;
    std::function<void(ServerContext &, qint64 bookId, qint64 saleId)> cancelSale;
    std::function<std::string(const std::string &saleIdExpr)> cancelledSql;
    std::function<QJsonObject(ServerContext &, qint64 bookId, qint64 saleId)> saleJson;
    std::function<std::optional<SaleFacts>(Db &, qint64 bookId, qint64 saleId)> saleFacts;
    std::function<std::vector<TaxedSale>(Db &, qint64 bookId, const QString &fromUtc, const QString &toUtc)> taxedSales;
};
void setSaleBook(SaleBook book);

// Checks and prices the lines, works out the tax, links the customer, takes
// the units out of stock, writes the ledger entries, numbers the sale and asks
// for its receipt, all in one transaction (joining the caller's). Refuses bad
// lines with 400 "invalid_field". Returns the sale's id. A sale of free lines
// (source "invoice") writes its income with that origin, in the book's
// currency.
qint64 recordSale(ServerContext &ctx, qint64 bookId, const SaleRequest &request);
// Puts the units back, takes the sale's entries out of the ledger and
// withdraws its receipt; 409 "already_cancelled" when it was cancelled before,
// so stock is never restored twice. 404 when the sale is not in the book.
void cancelSale(ServerContext &ctx, qint64 bookId, qint64 saleId);
// SQL true when the sale whose id the expression gives was cancelled: for
// another area's query over records that point at a sale.
std::string cancelledSql(const std::string &saleIdExpr);
// The sale record the app reads; 404 "not_found" when it is not in the book.
QJsonObject saleJson(ServerContext &ctx, qint64 bookId, qint64 saleId);
// nullopt when the sale is not the book's.
std::optional<SaleFacts> saleFacts(Db &db, qint64 bookId, qint64 saleId);
// The book's sales not cancelled whose instant lies in [fromUtc, toUtc)
// (instant texts; an empty one leaves that end open), oldest first.
std::vector<TaxedSale> taxedSales(Db &db, qint64 bookId, const QString &fromUtc, const QString &toUtc);

// Electronic receipts (factura, boleta) are issued by the tax area once a
// book's issuer is set up. The sale path reaches them only through this desk:
// each member may be left empty, and is until the tax area hands it over.
struct ReceiptDesk {
    // Inside the sale's transaction, once the sale is stored, for a book that
    // issues receipts.
    std::function<void(ServerContext &, qint64 bookId, qint64 saleId)> issue;
    // Inside the cancellation's transaction.
    std::function<void(ServerContext &, qint64 bookId, qint64 saleId)> withdraw;
    // The sale's receipt as the app reads it ("id", "number", "type",
    // "status"), or an empty object when it has none.
    std::function<QJsonObject(ServerContext &, qint64 bookId, qint64 saleId)> receipt;
    // The receipt, or its withdrawal, is still with the tax authority.
    std::function<bool(ServerContext &, qint64 bookId, qint64 saleId)> unfinished;
};
void setReceiptDesk(ReceiptDesk desk);
ReceiptDesk receiptDesk();

} // namespace sales
} // namespace standin
