// Writing the audit trail (audit_trail.h) and its table.

#include "audit/audit_trail.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/query_terms.h"

#include <QJsonArray>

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

bool namesSecret(const QString &key) {
    QString k = key.toLower();
    k.remove(QLatin1Char('_')).remove(QLatin1Char('-'));
    static const QStringList whole{QStringLiteral("code"), QStringLiteral("otp"), QStringLiteral("pin"),
                                   QStringLiteral("cvv"), QStringLiteral("hash")};
    static const QStringList parts{QStringLiteral("password"), QStringLiteral("passcode"), QStringLiteral("token"),
                                   QStringLiteral("secret"), QStringLiteral("otpcode"), QStringLiteral("verificationcode")};
    if (whole.contains(k))
        return true;
    for (const QString &p : parts)
        if (k.contains(p))
            return true;
    return false;
}

QJsonValue scrubbed(const QJsonValue &value) {
    if (value.isObject())
        return withoutSecrets(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(scrubbed(v));
        return out;
    }
    return value;
}

QVariant auditTextOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

AreaSchema schema() { return {.tables = kAuditSchema}; }

QJsonObject withoutSecrets(const QJsonObject &context) {
    QJsonObject out;
    for (auto it = context.begin(); it != context.end(); ++it)
        if (!namesSecret(it.key()))
            out.insert(it.key(), scrubbed(it.value()));
    return out;
}

void write(Db &db, const Row &row) {
    const QJsonObject context = withoutSecrets(row.context);
    // What the free-text filter reads, folded once here rather than on every
    // row of every search.
    const QString searchText =
        fold(row.userEmail + QLatin1Char('\n') + row.userName + QLatin1Char('\n') + row.bookName);
    db.insert("INSERT INTO audit_log (user_id, user_email, user_name, book_id, book_name, action, entity_type, "
              "entity_id, context, ip_address, search_text, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {row.userId > 0 ? QVariant(row.userId) : QVariant(), auditTextOrNull(row.userEmail),
               auditTextOrNull(row.userName), row.bookId > 0 ? QVariant(row.bookId) : QVariant(),
               auditTextOrNull(row.bookName), row.action, auditTextOrNull(row.entityType),
               row.entityId > 0 ? QVariant(row.entityId) : QVariant(),
               context.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(jsonBytes(context))),
               auditTextOrNull(row.ipAddress), searchText, row.createdAt});
}

void record(const ApiRequest &rq, const Event &event) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    Row row;
    row.userId = event.userId > 0 ? event.userId : rq.userId();
    row.bookId = event.bookId >= 0 ? event.bookId : rq.bookId();
    row.action = QString::fromLatin1(event.action);
    row.entityType = QString::fromLatin1(event.entityType);
    row.entityId = event.entityId;
    row.context = event.context;
    row.ipAddress = rq.remoteAddress();
    row.createdAt = ctx.nowText();
    db.transaction([&] {
        if (row.userId > 0) {
            if (const auto u = db.queryOne("SELECT email, first_name, last_name FROM users WHERE id = ?", {row.userId})) {
                row.userEmail = u->text("email");
                row.userName =
                    (u->text("first_name").trimmed() + QLatin1Char(' ') + u->text("last_name").trimmed()).trimmed();
            }
        }
        if (row.bookId > 0)
            if (const auto b = db.queryOne("SELECT name FROM issues_to_track WHERE id = ?", {row.bookId}))
                row.bookName = b->text("name");
        write(db, row);
    });
}

} // namespace audit

TARVIK_SERVER_AREA(audit) { area.schema(audit::schema()); }

} // namespace standin
