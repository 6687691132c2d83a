#pragma once

// The sales' store: recording and cancelling sales for every path that makes
// one (the counter's POST /api/sales, the marketplace's confirmed orders, the
// invoices, the demo books), which the other areas reach through
// core/sales.h, and the rows the sales area's own routes read.

#include "core/customer_file.h"
#include "core/sales.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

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

// What core/sales.h's functions do, for the sales area to hand over at start-up.
SaleBook saleBook();

// What core/sales.h's functions of the same names do: the sales area's own
// routes call these, the other areas core's.
namespace store {
qint64 recordSale(ServerContext &ctx, qint64 bookId, const SaleRequest &request);
void cancelSale(ServerContext &ctx, qint64 bookId, qint64 saleId);
std::string cancelledSql(const std::string &saleIdExpr);
QJsonObject saleJson(ServerContext &ctx, qint64 bookId, qint64 saleId);
std::optional<SaleFacts> saleFacts(Db &db, qint64 bookId, qint64 saleId);
std::vector<TaxedSale> taxedSales(Db &db, qint64 bookId, const QString &fromUtc, const QString &toUtc);
} // namespace store

// The book's current or filed-away sales, newest first, of one source or all,
// with how many of them (same source) are filed away: {"items", "archived"}.
QJsonObject salesPage(ServerContext &ctx, qint64 bookId, const std::optional<QString> &source, bool archived);

// Files the sale away or brings it back; filing is refused with 409
// "document_unfinished" while its receipt or the receipt's withdrawal is
// still with the tax authority.
void setArchived(ServerContext &ctx, qint64 bookId, qint64 saleId, bool archived);

// The sale's lines, in order.
QList<SaleFacts::Line> saleLines(Db &db, qint64 saleId);

// label, status, customer_name, customer_ruc, customer_dni, currency,
// subtotal_cents, tax_cents, tax_state, tax_rate, net_cents, igv_cents,
// total_cents, occurred_at of the book's sale, with the book's
// business_name, tax_id and location: what its printed document shows.
std::optional<DbRow> saleDocumentRow(Db &db, qint64 bookId, qint64 saleId);
// Where the book's sale came from ("counter", "marketplace", "invoice"...).
std::optional<QString> saleSource(Db &db, qint64 bookId, qint64 saleId);

} // namespace sales
} // namespace standin
