#pragma once

// The receipts' rows: each series' last correlative, the receipts with their
// filing and withdrawal as queued, and their lines. A receipt's row is read
// whole (the columns of kDocumentColumns) and judged by receipts.cpp.

#include "tax/receipts.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace standin {

class Db;
class DbRow;
struct AreaSchema;

namespace receipts {

// The receipts' tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// id, issue_to_track_id, sale_id, quote_id, position, type, number,
// issued_at, customer_name, customer_ruc, customer_dni, customer_phone,
// customer_email, currency, total_cents, igv_cents, affectation, queued_ms,
// mode, prior_attempts, voided_at, void_queued_ms, void_mode,
// void_requested_at, void_reason and public_token of the book's receipt.
std::optional<DbRow> documentRow(Db &db, qint64 bookId, qint64 id);
enum class MadeFor { Sale, Quote };
// The same of the book's receipts made for the sale or the quote, oldest first.
std::vector<DbRow> documentRowsFor(Db &db, qint64 bookId, MadeFor what, qint64 id);
// The same of every receipt of the book, newest first.
std::vector<DbRow> bookDocumentRows(Db &db, qint64 bookId);
std::vector<Line> documentLines(Db &db, qint64 documentId);

// The series' next correlative, taken (1 for a new series); call inside the
// receipt's transaction.
qint64 takeCorrelative(Db &db, qint64 bookId, const QString &series);

struct DocumentRow {
    qint64 bookId = 0;
    QVariant saleId;
    QVariant quoteId;
    QVariant position;
    QString type;
    QString series;
    qint64 correlative = 0;
    QString number;
    QString issuedAt;
    QString customerName;
    QVariant customerRuc;
    QVariant customerDni;
    QVariant customerPhone;
    QVariant customerEmail;
    QString currency;
    qint64 totalCents = 0;
    qint64 igvCents = 0;
    QString affectation;
    qint64 queuedMs = 0;
    int mode = 0;
    QString createdAt;
};
// The receipt and its lines; its id.
qint64 insertDocument(Db &db, const DocumentRow &row, const std::vector<Line> &lines);

// Filing queued again, with the attempts made so far.
void requeueFiling(Db &db, qint64 id, qint64 queuedMs, int mode, qint64 priorAttempts);
void queueWithdrawal(Db &db, qint64 id, qint64 queuedMs, int mode, const QString &requestedAt, const QString &reason);
// Voided before SUNAT took it.
void voidAtOnce(Db &db, qint64 id, const QString &voidedAt, qint64 priorAttempts);
void setPublicToken(Db &db, qint64 id, const QString &token);

// The receipt's book and id behind a public token.
struct Found {
    qint64 bookId = 0;
    qint64 id = 0;
};
std::optional<Found> byToken(Db &db, const QString &token);

} // namespace receipts
} // namespace standin
