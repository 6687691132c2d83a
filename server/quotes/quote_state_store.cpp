// The rows a quote's moves write.

#include "quotes/quote_state_store.h"

#include "core/db.h"

namespace standin::quotes {

// Only the status and updated_at change here. on_books and the times of earlier moves stay as they
// are, so a move that must alter those goes through its own function below.
void setQuoteStatus(Db &db, qint64 quoteId, const QString &status, const QString &now) {
    db.exec("UPDATE quotes SET status = ?, updated_at = ? WHERE id = ?", {status, now, quoteId});
}

// The signer, the times of the earlier moves and the instalments stay on the row, so a cancelled
// quote still tells how far it had got.
void markQuoteCancelled(Db &db, qint64 quoteId, const QString &now) {
    db.exec("UPDATE quotes SET status = 'cancelled', on_books = 0, updated_at = ? WHERE id = ?", {now, quoteId});
}

// The public token, the archive time and the planned shares in quote_shares survive, so the draft
// keeps its link and its payment plan. The two statements open no transaction of their own.
void reopenQuoteAsDraft(Db &db, qint64 quoteId, const QString &now) {
    // Instalments are keyed by quote and position, so rows left behind would clash with the ones
    // written at the next posting.
    db.exec("DELETE FROM quote_instalments WHERE quote_id = ?", {quoteId});
    db.exec("UPDATE quotes SET status = 'draft', on_books = 0, signer_name = NULL, sent_at = NULL, approved_at = NULL, "
            "posted_at = NULL, updated_at = ? WHERE id = ?",
            {now, quoteId});
}

void markQuoteSent(Db &db, qint64 quoteId, const QString &now) {
    db.exec("UPDATE quotes SET status = 'sent', sent_at = ?, updated_at = ? WHERE id = ?", {now, now, quoteId});
}

// Once the token is gone, quoteByToken no longer finds the quote by its old link. It becomes NULL
// because the column is UNIQUE and SQLite lets many rows hold NULL.
void markQuoteUnsent(Db &db, qint64 quoteId, const QString &now) {
    db.exec("UPDATE quotes SET status = 'draft', sent_at = NULL, public_token = NULL, updated_at = ? WHERE id = ?",
            {now, quoteId});
}

void markQuoteApproved(Db &db, qint64 quoteId, const QString &signer, const QString &now) {
    db.exec("UPDATE quotes SET status = 'approved', signer_name = ?, approved_at = ?, updated_at = ? WHERE id = ?",
            {signer, now, now, quoteId});
}

void markQuotePosted(Db &db, qint64 quoteId, const QString &now) {
    db.exec("UPDATE quotes SET status = 'posted', on_books = 1, posted_at = ?, updated_at = ? WHERE id = ?",
            {now, now, quoteId});
}

// Neither branch touches updated_at, so filing a quote away does not count as a use in
// eventPlaceRows, which orders places by that time.
void setQuoteArchived(Db &db, qint64 quoteId, bool archived, const QString &now) {
    if (archived)
        db.exec("UPDATE quotes SET archived_at = COALESCE(archived_at, ?) WHERE id = ?", {now, quoteId});
    else
        db.exec("UPDATE quotes SET archived_at = NULL WHERE id = ?", {quoteId});
}

// The lines, shares and instalments reference the quote with ON DELETE CASCADE, so no separate
// deletes are written here.
void removeQuoteRow(Db &db, qint64 quoteId) { db.exec("DELETE FROM quotes WHERE id = ?", {quoteId}); }

// No value means no such quote; the column is NOT NULL, so a row that is found has a status.
std::optional<QString> quoteStatusOf(Db &db, qint64 quoteId) {
    const auto row = db.queryOne("SELECT status FROM quotes WHERE id = ?", {quoteId});
    return row ? std::optional(row->text("status")) : std::nullopt;
}

// The quote must exist, as the row is used without a test.
QString quotePublicToken(Db &db, qint64 quoteId) {
    return db.queryOne("SELECT public_token FROM quotes WHERE id = ?", {quoteId})->text("public_token");
}

// The column is UNIQUE, so the update fails if another quote holds the same token.
void setQuotePublicToken(Db &db, qint64 quoteId, const QString &token) {
    db.exec("UPDATE quotes SET public_token = ? WHERE id = ?", {token, quoteId});
}

// Days are compared as ISO text, which sorts by date, and an instalment due today is not overdue
// yet. With 2024-03-01 paid, 2024-04-01 unpaid and today 2024-04-02, the quote is listed with
// 2024-04-01. Archived quotes count too.
std::vector<DbRow> overdueQuoteRows(Db &db, qint64 bookId, const QString &today) {
    return db.query("SELECT q.name, MIN(i.due_date) AS due FROM quotes q JOIN quote_instalments i ON i.quote_id = q.id "
                    "WHERE q.issue_to_track_id = ? AND q.status = 'posted' AND i.paid_on IS NULL "
                    "AND i.due_date IS NOT NULL AND i.due_date < ? GROUP BY q.id ORDER BY due, q.id",
                    {bookId, today});
}

void insertInstalmentRow(Db &db, qint64 quoteId, const InstalmentRow &row) {
    db.exec("INSERT INTO quote_instalments (quote_id, position, percent, amount_cents, note, due_date) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {quoteId, row.position, row.percent, row.cents, row.note, row.dueDate});
}

// Quote and position form the primary key, so at most one row changes, and none if that position
// does not exist.
void markInstalmentPaid(Db &db, qint64 quoteId, qint64 position, const QString &paidOn, const QVariant &paidWith) {
    db.exec("UPDATE quote_instalments SET paid_on = ?, paid_with = ? WHERE quote_id = ? AND position = ?",
            {paidOn, paidWith, quoteId, position});
}

// Payment fields are left alone, so the receipt can be recorded apart from the payment.
void setInstalmentReceipt(Db &db, qint64 quoteId, qint64 position, qint64 documentId, const QString &number) {
    db.exec("UPDATE quote_instalments SET document_id = ?, receipt_number = ? WHERE quote_id = ? AND position = ?",
            {documentId, number, quoteId, position});
}

} // namespace standin::quotes
