// The receipts' rows: every statement on the series, receipts and their lines.

#include "tax/receipt_store.h"

#include "core/db.h"

namespace standin::receipts {

namespace {

// No status is stored: stateOf() works it out from queued_ms, mode and the void columns each time
// a row is read. The unique key on book, series and correlative stops a number from being used
// twice, and public_token may be NULL in many rows because SQLite does not count NULLs as equal.
// Deleting a book takes its series and receipts along, and a receipt its lines.
const char *const kReceiptsSchema = R"(
CREATE TABLE IF NOT EXISTS sunat_series (
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    series TEXT NOT NULL,
    last_correlative INTEGER NOT NULL,
    PRIMARY KEY (issue_to_track_id, series)
);
CREATE TABLE IF NOT EXISTS tax_documents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    sale_id INTEGER,
    quote_id INTEGER,
    position INTEGER,
    type TEXT NOT NULL,
    series TEXT NOT NULL,
    correlative INTEGER NOT NULL,
    number TEXT NOT NULL,
    issued_at TEXT NOT NULL,
    customer_name TEXT NOT NULL,
    customer_ruc TEXT,
    customer_dni TEXT,
    customer_phone TEXT,
    customer_email TEXT,
    currency TEXT NOT NULL,
    total_cents INTEGER NOT NULL,
    igv_cents INTEGER NOT NULL,
    affectation TEXT NOT NULL,
    queued_ms INTEGER NOT NULL,
    mode INTEGER NOT NULL,
    prior_attempts INTEGER NOT NULL DEFAULT 0,
    voided_at TEXT,
    void_queued_ms INTEGER,
    void_mode INTEGER,
    void_requested_at TEXT,
    void_reason TEXT,
    public_token TEXT UNIQUE,
    created_at TEXT NOT NULL,
    UNIQUE (issue_to_track_id, series, correlative)
);
CREATE INDEX IF NOT EXISTS tax_documents_sale ON tax_documents (sale_id);
CREATE INDEX IF NOT EXISTS tax_documents_quote ON tax_documents (quote_id);
CREATE TABLE IF NOT EXISTS tax_document_lines (
    document_id INTEGER NOT NULL REFERENCES tax_documents(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    unit_cents INTEGER NOT NULL,
    total_cents INTEGER NOT NULL,
    PRIMARY KEY (document_id, position)
);
)";

// The readers in receipts.cpp fetch these by name, so a column they start to use must be added
// here first. series, correlative and created_at are written but not read back.
const char *const kDocumentColumns =
    "id, issue_to_track_id, sale_id, quote_id, position, type, number, issued_at, customer_name, customer_ruc, "
    "customer_dni, customer_phone, customer_email, currency, total_cents, igv_cents, affectation, queued_ms, mode, "
    "prior_attempts, voided_at, void_queued_ms, void_mode, void_requested_at, void_reason, public_token";

} // namespace

AreaSchema schema() { return {.tables = kReceiptsSchema}; }

// Both the id and the book must match, so another book's receipt looks the same as one that does
// not exist.
std::optional<DbRow> documentRow(Db &db, qint64 bookId, qint64 id) {
    return db.queryOne(std::string("SELECT ") + kDocumentColumns +
                           " FROM tax_documents WHERE id = ? AND issue_to_track_id = ?",
                       {id, bookId});
}

std::vector<DbRow> documentRowsFor(Db &db, qint64 bookId, MadeFor what, qint64 id) {
    // A column name cannot be a bound parameter, so it is put into the text, chosen from these two
    // literals.
    const char *column = what == MadeFor::Quote ? "quote_id" : "sale_id";
    // saleReceipt() takes the last row as the newest and depends on this order.
    return db.query(std::string("SELECT ") + kDocumentColumns + " FROM tax_documents WHERE issue_to_track_id = ? AND " +
                        column + " = ? ORDER BY id",
                    {bookId, id});
}

std::vector<DbRow> bookDocumentRows(Db &db, qint64 bookId) {
    return db.query(std::string("SELECT ") + kDocumentColumns +
                        " FROM tax_documents WHERE issue_to_track_id = ? ORDER BY id DESC",
                    {bookId});
}

// Asks for no book, so the caller must first have read the receipt through its book, as printed()
// does.
std::vector<Line> documentLines(Db &db, qint64 documentId) {
    std::vector<Line> lines;
    for (const DbRow &l : db.query("SELECT name, quantity, unit_cents, total_cents FROM tax_document_lines "
                                   "WHERE document_id = ? ORDER BY position",
                                   {documentId}))
        lines.push_back({l.text("name"), l.integer("quantity"), l.integer("unit_cents"), l.integer("total_cents")});
    return lines;
}

// A new series gets a row holding 1; an existing one goes from 41 to 42, and the second statement
// reads back what the first left. The transaction keeps the two together and also undoes the count
// if the receipt is not written, so no number is lost.
qint64 takeCorrelative(Db &db, qint64 bookId, const QString &series) {
    db.exec("INSERT INTO sunat_series (issue_to_track_id, series, last_correlative) VALUES (?, ?, 1) "
            "ON CONFLICT (issue_to_track_id, series) DO UPDATE SET last_correlative = last_correlative + 1",
            {bookId, series});
    return db.scalar("SELECT last_correlative FROM sunat_series WHERE issue_to_track_id = ? AND series = ?",
                     {bookId, series});
}

// The receipt goes in first because its lines need its id. The columns left out start as no
// withdrawal, not voided, no public token and zero earlier attempts. The values are matched to the
// columns by position alone, so the two lists must change together.
qint64 insertDocument(Db &db, const DocumentRow &d, const std::vector<Line> &lines) {
    const qint64 id = db.insert(
        "INSERT INTO tax_documents (issue_to_track_id, sale_id, quote_id, position, type, series, correlative, "
        "number, issued_at, customer_name, customer_ruc, customer_dni, customer_phone, customer_email, currency, "
        "total_cents, igv_cents, affectation, queued_ms, mode, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {d.bookId,   d.saleId,     d.quoteId,      d.position,    d.type,        d.series,        d.correlative,
         d.number,   d.issuedAt,   d.customerName, d.customerRuc, d.customerDni, d.customerPhone, d.customerEmail,
         d.currency, d.totalCents, d.igvCents,     d.affectation, d.queuedMs,    d.mode,          d.createdAt});
    // The position is the index from 0, which keeps the request's order and makes the lines' key
    // unique.
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        db.exec("INSERT INTO tax_document_lines (document_id, position, name, quantity, unit_cents, total_cents) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {id, qint64(i), l.name, l.quantity, l.unitCents, l.totalCents});
    }
    return id;
}

// Restarts the clock that filingAt() measures from; the number and the issue date stay. Like the
// other updates below it names no book, so the caller must have checked the row.
void requeueFiling(Db &db, qint64 id, qint64 queuedMs, int mode, qint64 priorAttempts) {
    db.exec("UPDATE tax_documents SET queued_ms = ?, mode = ?, prior_attempts = ? WHERE id = ?",
            {queuedMs, mode, priorAttempts, id});
}

// voided_at stays NULL: the receipt counts as voided only once stateOf() finds this withdrawal
// accepted.
void queueWithdrawal(Db &db, qint64 id, qint64 queuedMs, int mode, const QString &requestedAt, const QString &reason) {
    db.exec("UPDATE tax_documents SET void_queued_ms = ?, void_mode = ?, void_requested_at = ?, "
            "void_reason = ? WHERE id = ?",
            {queuedMs, mode, requestedAt, reason, id});
}

// The attempts are stored with the date because they stop here; stateOf() returns them as they are
// for a voided row.
void voidAtOnce(Db &db, qint64 id, const QString &voidedAt, qint64 priorAttempts) {
    db.exec("UPDATE tax_documents SET voided_at = ?, prior_attempts = ? WHERE id = ?", {voidedAt, priorAttempts, id});
}

// Replaces whatever token was there, which would end the old link; publicToken() calls it only
// when there is none. A token already in use breaks the UNIQUE rule.
void setPublicToken(Db &db, qint64 id, const QString &token) {
    db.exec("UPDATE tax_documents SET public_token = ? WHERE id = ?", {token, id});
}

std::optional<Found> byToken(Db &db, const QString &token) {
    if (token.isEmpty())
        return std::nullopt;
    const auto r = db.queryOne("SELECT id, issue_to_track_id FROM tax_documents WHERE public_token = ?", {token});
    if (!r)
        return std::nullopt;
    // Book first, then id, as Found declares them. Both are qint64, so a swap would compile.
    return Found{r->integer("issue_to_track_id"), r->integer("id")};
}

} // namespace standin::receipts
