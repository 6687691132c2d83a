// The ledger's entry and category rows.

#include "ledger/entry_store.h"

#include "core/db.h"

namespace standin::ledger {

// Runs the SQL for a book's entries and categories, one or two statements per function, with
// values bound as parameters. The reads match on issue_to_track_id as well, so a row of another
// book looks the same as a missing one. setEntryField, removeEntryRow and renameCategoryRow go by
// id alone: callers first find the row within the book, in the same transaction. No function here
// opens a transaction itself, so steps that belong together need the caller's.
qint64 insertEntryRow(Db &db, const NewEntryRow &e) {
    return db.insert(
        "INSERT INTO transactions (issue_to_track_id, type, amount_cents, description, category_id, occurred_at, "
        "photo_file_id, client_uuid, request_digest, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {e.bookId, e.type, e.cents, e.description, e.categoryId, e.occurredAt, e.photoFileId, e.clientUuid,
         e.requestDigest, e.createdBy, e.createdAt});
}

std::optional<DbRow> entryByClientKey(Db &db, qint64 bookId, const QString &clientUuid) {
    return db.queryOne("SELECT id, request_digest FROM transactions WHERE issue_to_track_id = ? AND client_uuid = ?",
                       {bookId, clientUuid});
}

// One read gives an edit or a deletion what it needs: the photo to release, the type to compare,
// the origin that may block it, and the amount for the audit record, still at hand once the row is
// gone.
std::optional<DbRow> entryRow(Db &db, qint64 bookId, qint64 entryId) {
    return db.queryOne("SELECT photo_file_id, type, amount_cents, origin_kind, origin_id FROM transactions "
                       "WHERE id = ? AND issue_to_track_id = ?",
                       {entryId, bookId});
}

void setEntryField(Db &db, qint64 entryId, EntryField field, const QVariant &value) {
    // The column text comes only from the fixed strings below. Each puts its placeholder for the
    // value ahead of the id's, matching the order of {value, entryId}; the category clause clears
    // its second column without another parameter.
    const char *set = "";
    switch (field) {
    case EntryField::Type: set = "type = ?"; break;
    case EntryField::Description: set = "description = ?"; break;
    case EntryField::Category: set = "category_id = ?, category = NULL"; break;
    case EntryField::OccurredAt: set = "occurred_at = ?"; break;
    case EntryField::Photo: set = "photo_file_id = ?"; break;
    }
    db.exec(std::string("UPDATE transactions SET ") + set + " WHERE id = ?", {value, entryId});
}

void removeEntryRow(Db &db, qint64 entryId) { db.exec("DELETE FROM transactions WHERE id = ?", {entryId}); }

qint64 entryPhotoId(Db &db, qint64 bookId, qint64 entryId) {
    return db.scalar("SELECT photo_file_id FROM transactions WHERE id = ? AND issue_to_track_id = ?", {entryId, bookId});
}

qint64 typeTotal(Db &db, qint64 bookId, const QString &type) {
    return db.scalar("SELECT SUM(amount_cents) FROM transactions WHERE issue_to_track_id = ? AND type = ?",
                     {bookId, type});
}

bool isCategoryOf(Db &db, qint64 bookId, qint64 categoryId) {
    return db.scalar("SELECT COUNT(*) FROM categories WHERE id = ? AND issue_to_track_id = ?", {categoryId, bookId}) > 0;
}

// Subqueries, not a join, so a category without entries still gives its row, with 0 and 0.
std::optional<DbRow> categoryTotalsRow(Db &db, qint64 bookId, qint64 categoryId) {
    return db.queryOne(
        "SELECT c.id, c.name, "
        "(SELECT COALESCE(SUM(amount_cents), 0) FROM transactions t WHERE t.category_id = c.id AND t.type = 'income') AS income, "
        "(SELECT COALESCE(SUM(amount_cents), 0) FROM transactions t WHERE t.category_id = c.id AND t.type = 'expense') AS expense "
        "FROM categories c WHERE c.id = ? AND c.issue_to_track_id = ?",
        {categoryId, bookId});
}

// A rename passes its own id as exceptId, so "ventas" can become "Ventas"; a creation passes 0.
bool categoryNameTaken(Db &db, qint64 bookId, const QString &name, qint64 exceptId) {
    return db.scalar("SELECT COUNT(*) FROM categories WHERE issue_to_track_id = ? AND name = ? COLLATE NOCASE AND id <> ?",
                     {bookId, name, exceptId}) > 0;
}

std::optional<QString> categoryNameOf(Db &db, qint64 bookId, qint64 categoryId) {
    const auto row = db.queryOne("SELECT name FROM categories WHERE id = ? AND issue_to_track_id = ?",
                                 {categoryId, bookId});
    return row ? std::optional(row->text("name")) : std::nullopt;
}

qint64 insertCategoryRow(Db &db, qint64 bookId, const QString &name, const QString &now) {
    return db.insert("INSERT INTO categories (issue_to_track_id, name, created_at) VALUES (?, ?, ?)",
                     {bookId, name, now});
}

void renameCategoryRow(Db &db, qint64 categoryId, const QString &name) {
    db.exec("UPDATE categories SET name = ? WHERE id = ?", {name, categoryId});
}

void removeCategoryRow(Db &db, qint64 bookId, qint64 categoryId) {
    // Entries let go of the category before it is deleted, so none is left pointing at a missing
    // row.
    db.exec("UPDATE transactions SET category_id = NULL, category = NULL WHERE category_id = ? AND issue_to_track_id = ?",
            {categoryId, bookId});
    db.exec("DELETE FROM categories WHERE id = ? AND issue_to_track_id = ?", {categoryId, bookId});
}

} // namespace standin::ledger
