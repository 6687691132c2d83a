// The customer file's rows: every statement on the customers table.

#include "customers/customer_store.h"

#include "core/api_error.h"
#include "core/db.h"

#include <QStringList>

namespace standin {

namespace {

// A null deleted_at marks a live customer. Deleting a file clears only exemption_file_id, so
// exemption_file_name can outlast it and readers must go by the id. name_key and search_key are
// derived: refreshCustomerKeys must run after a write to the fields they come from.
const char *const kCustomersSchema = R"(
CREATE TABLE IF NOT EXISTS customers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    first_name TEXT,
    last_name TEXT,
    ruc TEXT,
    dni TEXT,
    email TEXT,
    phone TEXT,
    address TEXT,
    birth_date TEXT,
    is_company INTEGER NOT NULL DEFAULT 0,
    is_customer INTEGER NOT NULL DEFAULT 1,
    legal_name TEXT,
    tax_exempt INTEGER NOT NULL DEFAULT 0,
    exemption_reason TEXT,
    exemption_number TEXT,
    exemption_state TEXT,
    exemption_expires_at TEXT,
    exemption_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    exemption_file_name TEXT,
    name_key TEXT NOT NULL DEFAULT '',
    search_key TEXT NOT NULL DEFAULT '',
    deleted_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS customers_book_name ON customers (issue_to_track_id, name_key);
CREATE INDEX IF NOT EXISTS customers_book_ruc ON customers (issue_to_track_id, ruc);
CREATE INDEX IF NOT EXISTS customers_book_dni ON customers (issue_to_track_id, dni);
)";

// Shared by customerRow and customerRows, whose rows become the app's JSON; a column that JSON
// reads must be listed here. The last two come from addedColumns in schema, not from the table
// statement above.
const char *const kCustomerColumns =
    "id, name, first_name, last_name, ruc, dni, email, phone, address, birth_date, is_company, is_customer, "
    "legal_name, tax_exempt, exemption_reason, exemption_number, exemption_state, exemption_expires_at, "
    "exemption_file_id, exemption_file_name, lending_blocked, blocked_note";

// Keys compared in Unicode case folding, so "ÑANDÚ" finds "ñandú"; the search
// key joins the searchable fields with a line break no query holds.
void refreshCustomerKeys(Db &db, qint64 id) {
    // The id must exist, since the row is used without a check; both callers have just written it.
    const auto r = db.queryOne("SELECT name, first_name, last_name, ruc, dni, email, phone FROM customers WHERE id = ?",
                               {id});
    QStringList parts;
    for (const char *c : {"name", "first_name", "last_name", "ruc", "dni", "email", "phone"})
        parts << r->text(c).toCaseFolded();
    // Folding changes case, not accents: "MARÍA" becomes "maría", which a search for "maria" does
    // not find.
    db.exec("UPDATE customers SET name_key = ?, search_key = ? WHERE id = ?",
            {r->text("name").trimmed().toCaseFolded(), parts.join(QLatin1Char('\n')), id});
}

} // namespace

namespace customers {

// SQLite adds a NOT NULL column to a filled table only with a non-null default, so lending_blocked
// has one and existing customers start unblocked.
AreaSchema schema() {
    return {.tables = kCustomersSchema,
            .keptIds = {"customers"},
            // Debts came after the customer file: the credit block grows the table in place.
            .addedColumns = {{"customers", "lending_blocked", "INTEGER NOT NULL DEFAULT 0"},
                             {"customers", "blocked_note", "TEXT"}}};
}

// Deleted customers count too, so records that still point at one pass; liveCustomerInBook is the
// stricter test for new work.
bool customerInBook(Db &db, qint64 bookId, qint64 customerId) {
    return db.scalar("SELECT COUNT(*) FROM customers WHERE id = ? AND issue_to_track_id = ?", {customerId, bookId}) > 0;
}

bool liveCustomerInBook(Db &db, qint64 bookId, qint64 customerId) {
    return db.scalar("SELECT COUNT(*) FROM customers WHERE id = ? AND issue_to_track_id = ? AND deleted_at IS NULL",
                     {customerId, bookId}) > 0;
}

std::optional<qint64> customerIdNamed(Db &db, qint64 bookId, const QString &name) {
    // Compares the name exactly, case included, and also finds deleted customers. Row ids start at
    // 1, so 0 means no match.
    const qint64 id = db.scalar("SELECT id FROM customers WHERE issue_to_track_id = ? AND name = ?", {bookId, name});
    return id > 0 ? std::optional(id) : std::nullopt;
}

std::optional<DbRow> customerRow(Db &db, qint64 bookId, qint64 customerId) {
    return db.queryOne(std::string("SELECT ") + kCustomerColumns +
                           " FROM customers WHERE id = ? AND issue_to_track_id = ?",
                       {customerId, bookId});
}

std::vector<DbRow> customerRows(Db &db, qint64 bookId, const CustomerFilter &filter) {
    // instr() matches the text as it is: "%" and "_" are plain characters here.
    QString sql = QStringLiteral("SELECT %1 FROM customers WHERE issue_to_track_id = ? AND deleted_at IS NULL")
                      .arg(QLatin1String(kCustomerColumns));
    // Values must be appended in the order their question marks enter the SQL: the book, the
    // search text if there is one, then the limit.
    QVariantList params{bookId};
    if (!filter.everybody)
        sql += QStringLiteral(" AND is_customer = 1");
    if (!filter.foldedText.isEmpty()) {
        // The text must arrive case folded, as search_key is; an "ANA" passed as typed would find
        // nothing.
        sql += QStringLiteral(" AND instr(search_key, ?) > 0");
        params << filter.foldedText;
    }
    // The id settles the order of customers with the same name. SQLite takes a negative limit as
    // no limit, so the caller must pass a checked one.
    sql += QStringLiteral(" ORDER BY name_key, id LIMIT ?");
    params << filter.limit;
    return db.query(sql.toStdString(), params);
}

std::optional<DbRow> liveCustomerBy(Db &db, qint64 bookId, CustomerKey key, const QVariant &value) {
    // The column name is one of four constants, so it can be joined into the SQL; value stays a
    // bound parameter. A NameKey value must be trimmed and case folded like name_key. Where
    // several customers match, the lowest id wins.
    const char *column = key == CustomerKey::Id    ? "id"
                         : key == CustomerKey::Ruc ? "ruc"
                         : key == CustomerKey::Dni ? "dni"
                                                   : "name_key";
    return db.queryOne(std::string("SELECT id, name, ruc, dni FROM customers WHERE issue_to_track_id = ? AND "
                                   "deleted_at IS NULL AND ") +
                           column + " = ? ORDER BY id LIMIT 1",
                       {bookId, value});
}

qint64 insertCustomerRow(Db &db, qint64 bookId, const QString &now, const CustomerColumns &fields) {
    QStringList columns{QStringLiteral("issue_to_track_id"), QStringLiteral("created_at"), QStringLiteral("updated_at")};
    QVariantList values{bookId, now, now};
    // Columns and values grow in step, so the nth question mark belongs to the nth column; with
    // just a name there are four of each.
    for (const auto &[column, value] : fields) {
        columns << column;
        values << value;
    }
    // The insert leaves both keys empty until the refresh, so the two are committed together or
    // not at all.
    return db.transaction([&] {
        // Column names come from the customer area's own lists, never from the request.
        const QString sql = QStringLiteral("INSERT INTO customers (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        const qint64 id = db.insert(sql.toStdString(), values);
        refreshCustomerKeys(db, id);
        return id;
    });
}

void updateCustomerRow(Db &db, qint64 customerId, const QString &now, const CustomerColumns &fields) {
    // Starting with updated_at keeps the statement valid even when fields is empty.
    QStringList sets{QStringLiteral("updated_at = ?")};
    QVariantList values{now};
    for (const auto &[column, value] : fields) {
        sets << column + QStringLiteral(" = ?");
        values << value;
    }
    values << customerId;
    // The id alone picks the row, so the caller must already have checked the book. The row and
    // its keys are two statements, and updateCustomer wraps them in its transaction.
    db.exec(QStringLiteral("UPDATE customers SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))).toStdString(),
            values);
    refreshCustomerKeys(db, customerId);
}

bool markCustomerDeleted(Db &db, qint64 bookId, qint64 customerId, const QString &now) {
    // A second deletion matches no row, so it returns false and the first deletion's time stays.
    return db.exec("UPDATE customers SET deleted_at = ?, updated_at = ? WHERE id = ? AND issue_to_track_id = ? "
                   "AND deleted_at IS NULL",
                   {now, now, customerId, bookId}) > 0;
}

void markLendingBlocked(Db &db, qint64 customerId, const QString &now) {
    db.exec("UPDATE customers SET lending_blocked = 1, updated_at = ? WHERE id = ?", {now, customerId});
}

// Also 0 when the book has no such customer; deleted customers are not filtered out.
qint64 certificateFileId(Db &db, qint64 bookId, qint64 customerId) {
    return db.scalar("SELECT exemption_file_id FROM customers WHERE id = ? AND issue_to_track_id = ?",
                     {customerId, bookId});
}

// Changes the row alone; removing the replaced file is the caller's task, once the change is
// committed.
void setCertificate(Db &db, qint64 customerId, const QVariant &fileId, const QVariant &fileName, const QString &now) {
    db.exec("UPDATE customers SET exemption_file_id = ?, exemption_file_name = ?, updated_at = ? WHERE id = ?",
            {fileId, fileName, now, customerId});
}

} // namespace customers
} // namespace standin
