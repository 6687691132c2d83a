#pragma once

// Recording and cancelling sales, for every path that makes one: the counter's
// POST /api/sales, the marketplace's confirmed orders, the demo books.

#include "core/customer_file.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class Db;
class DbRow;
struct AreaSchema;
class ServerContext;

namespace sales {

// The sales' tables and their states' tax rates, made or grown at every start
// (ServerArea::schema).
AreaSchema schema();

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

// The book's current or filed-away sales, newest first, of one source or all,
// with how many of them (same source) are filed away: {"items", "archived"}.
QJsonObject salesPage(ServerContext &ctx, qint64 bookId, const std::optional<QString> &source, bool archived);

// Files the sale away or brings it back; filing is refused with 409
// "document_unfinished" while its receipt or the receipt's withdrawal is
// still with the tax authority.
void setArchived(ServerContext &ctx, qint64 bookId, qint64 saleId, bool archived);

// What a sale's receipt states, as the sale was stored: its buyer, lines and
// figures. nullopt when the sale is not the book's.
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
std::optional<SaleFacts> saleFacts(Db &db, qint64 bookId, qint64 saleId);
// The sale's lines, in order.
QList<SaleFacts::Line> saleLines(Db &db, qint64 saleId);

// label, status, customer_name, customer_ruc, customer_dni, currency,
// subtotal_cents, tax_cents, tax_state, tax_rate, net_cents, igv_cents,
// total_cents, occurred_at of the book's sale, with the book's
// business_name, tax_id and location: what its printed document shows.
std::optional<DbRow> saleDocumentRow(Db &db, qint64 bookId, qint64 saleId);
// Where the book's sale came from ("counter", "marketplace", "invoice"...).
std::optional<QString> saleSource(Db &db, qint64 bookId, qint64 saleId);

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
// The book's sales not cancelled whose instant lies in [fromUtc, toUtc)
// (instant texts; an empty one leaves that end open), oldest first.
std::vector<TaxedSale> taxedSales(Db &db, qint64 bookId, const QString &fromUtc, const QString &toUtc);

// Electronic receipts (factura, boleta) are issued by the tax area once a
// book's issuer is set up. The sale path reaches them only through this desk:
// each member may be left empty.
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

} // namespace sales
} // namespace standin
