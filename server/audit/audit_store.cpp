#include "audit/audit_store.h"

#include "audit/audit_trail.h"
#include "core/db.h"
#include "core/json_text.h"

namespace standin {
namespace audit {

namespace {

// The book is named book_id, not issue_to_track_id: a book's deletion clears
// every row of a table with that column, and the trail must outlive the book
// (and the actor, so no key refers to users either).
const char *const kAuditSchema = R"(
CREATE TABLE IF NOT EXISTS audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER,
    user_email TEXT,
    user_name TEXT,
    book_id INTEGER,
    book_name TEXT,
    action TEXT NOT NULL,
    entity_type TEXT,
    entity_id INTEGER,
    context TEXT,
    ip_address TEXT,
    search_text TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS audit_log_created ON audit_log (created_at);
CREATE INDEX IF NOT EXISTS audit_log_action ON audit_log (action, created_at);
-- A search reads this index alone rather than every row with its context.
CREATE INDEX IF NOT EXISTS audit_log_search ON audit_log (search_text);
-- The log's size without filters, kept as rows come and go: counting a
-- million rows on every first page would take longer than the page.
CREATE TABLE IF NOT EXISTS audit_log_size (rows INTEGER NOT NULL);
INSERT INTO audit_log_size (rows) SELECT COUNT(*) FROM audit_log WHERE NOT EXISTS (SELECT 1 FROM audit_log_size);
CREATE TRIGGER IF NOT EXISTS audit_log_grows AFTER INSERT ON audit_log BEGIN UPDATE audit_log_size SET rows = rows + 1; END;
CREATE TRIGGER IF NOT EXISTS audit_log_shrinks AFTER DELETE ON audit_log BEGIN UPDATE audit_log_size SET rows = rows - 1; END;
)";

QVariant auditTextOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

AreaSchema schema() { return {.tables = kAuditSchema}; }

void insertLogRow(Db &db, const Row &row, const QString &searchText) {
    db.insert("INSERT INTO audit_log (user_id, user_email, user_name, book_id, book_name, action, entity_type, "
              "entity_id, context, ip_address, search_text, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {row.userId > 0 ? QVariant(row.userId) : QVariant(), auditTextOrNull(row.userEmail),
               auditTextOrNull(row.userName), row.bookId > 0 ? QVariant(row.bookId) : QVariant(),
               auditTextOrNull(row.bookName), row.action, auditTextOrNull(row.entityType),
               row.entityId > 0 ? QVariant(row.entityId) : QVariant(),
               row.context.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(jsonBytes(row.context))),
               auditTextOrNull(row.ipAddress), searchText, row.createdAt});
}

std::optional<DbRow> actorRow(Db &db, qint64 userId) {
    return db.queryOne("SELECT email, first_name, last_name FROM users WHERE id = ?", {userId});
}

qint64 logRowCount(Db &db, const QString &where, const QVariantList &params) {
    return where.isEmpty() ? db.scalar("SELECT rows FROM audit_log_size")
                           : db.scalar("SELECT COUNT(*) FROM audit_log WHERE 1 = 1" + where.toStdString(), params);
}

void eachLogRow(Db &db, const QString &where, const QVariantList &params,
                const std::function<void(const DbCursor &)> &row) {
    db.each("SELECT action, context, created_at, entity_id, entity_type, id, ip_address, book_id, book_name, "
            "user_email, user_id, user_name FROM audit_log WHERE 1 = 1" +
                where.toStdString() + " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
            params, row);
}

void eachActionCode(Db &db, const std::function<void(const QString &)> &code) {
    // Hops from one code to the next along the action index, so a log of a
    // million rows costs a few look-ups per code rather than a pass over all.
    db.each("WITH RECURSIVE codes(action) AS (SELECT MIN(action) FROM audit_log UNION ALL "
            "SELECT (SELECT MIN(action) FROM audit_log WHERE action > codes.action) FROM codes "
            "WHERE codes.action IS NOT NULL) SELECT action FROM codes WHERE action IS NOT NULL",
            {}, [&](const DbCursor &row) { code(row.text(0)); });
}

} // namespace audit
} // namespace standin
