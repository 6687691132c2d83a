/*
 * Keeps the ways a book can be paid: defines their table and runs the statements that read and
 * change it. Reads share one column list and one row mapping, and writes store empty optional
 * texts as NULL. Reading and updating check that the method belongs to the book, while deleting
 * and setting the picture go by method id alone, so a caller must first establish ownership, for
 * instance with methodRow.
 */
#include "payment_methods/payment_method_store.h"

#include "core/db.h"

namespace standin {
namespace payment_methods {

namespace {

// Creation is skipped when the table exists, so editing a column here does not change a database
// already in use. Deleting a picture's file only empties image_file_id and the method stays,
// whereas deleting the book takes its methods along. The index follows the filter and order of
// methodsOf.
const char *const kPaymentMethodsSchema = R"(
CREATE TABLE IF NOT EXISTS payment_methods (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    label TEXT NOT NULL,
    bank_name TEXT,
    account_number TEXT,
    cci TEXT,
    holder TEXT,
    phone TEXT,
    image_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    position INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS payment_methods_book ON payment_methods (issue_to_track_id, position);
)";

// For the nullable columns only; kind and label are NOT NULL and are bound directly.
QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

PaymentMethodRow rowOf(const DbRow &r) {
    PaymentMethodRow m;
    m.id = r.integer("id");
    // Filled by position, and all seven are texts, so a swapped pair would still compile and put
    // values in the wrong fields.
    m.fields = {r.text("kind"), r.text("label"),  r.text("bank_name"), r.text("account_number"),
                r.text("cci"),  r.text("holder"), r.text("phone")};
    m.imageFileId = r.integer("image_file_id");
    m.position = r.integer("position");
    return m;
}

// Must name every column rowOf reads, and must end in a space because the WHERE clause is appended
// directly.
const char *const kColumns = "SELECT id, kind, label, bank_name, account_number, cci, holder, phone, image_file_id, position "
                             "FROM payment_methods ";

} // namespace

AreaSchema schema() { return {.tables = kPaymentMethodsSchema, .keptIds = {"payment_methods"}}; }

std::vector<PaymentMethodRow> store::methodsOf(Db &db, qint64 bookId) {
    std::vector<PaymentMethodRow> out;
    // The id settles the order between methods that share a position.
    for (const DbRow &r : db.query(std::string(kColumns) + "WHERE issue_to_track_id = ? ORDER BY position, id", {bookId}))
        out.push_back(rowOf(r));
    return out;
}

std::optional<PaymentMethodRow> methodRow(Db &db, qint64 bookId, qint64 methodId) {
    const auto row = db.queryOne(std::string(kColumns) + "WHERE id = ? AND issue_to_track_id = ?", {methodId, bookId});
    return row ? std::optional(rowOf(*row)) : std::nullopt;
}

qint64 insertMethodRow(Db &db, qint64 bookId, const PaymentMethodInput &in, const QString &now) {
    // One past the highest position, not a count: after a deletion leaves 1, 2 and 4, the next is
    // 5, where a count would give 4 again. A book with no methods starts at 1.
    const qint64 position = db.scalar("SELECT MAX(position) FROM payment_methods WHERE issue_to_track_id = ?", {bookId},
                                      0) +
                            1;
    return db.insert("INSERT INTO payment_methods (issue_to_track_id, kind, label, bank_name, account_number, cci, holder, "
                     "phone, position, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {bookId, in.kind, in.label, textOrNull(in.bankName), textOrNull(in.accountNumber),
                      textOrNull(in.cci), textOrNull(in.holder), textOrNull(in.phone), position, now});
}

bool updateMethodRow(Db &db, qint64 bookId, qint64 methodId, const PaymentMethodInput &in) {
    // Position and picture are left alone. SQLite counts matched rows even when the values are the
    // same, so saving without changes still returns true.
    return db.exec("UPDATE payment_methods SET kind = ?, label = ?, bank_name = ?, account_number = ?, cci = ?, "
                   "holder = ?, phone = ? WHERE id = ? AND issue_to_track_id = ?",
                   {in.kind, in.label, textOrNull(in.bankName), textOrNull(in.accountNumber), textOrNull(in.cci),
                    textOrNull(in.holder), textOrNull(in.phone), methodId, bookId}) > 0;
}

// Removes the row only; the picture's file is not touched.
void deleteMethodRow(Db &db, qint64 methodId) { db.exec("DELETE FROM payment_methods WHERE id = ?", {methodId}); }

void setPictureColumn(Db &db, qint64 methodId, qint64 fileId) {
    // No picture is written as NULL, because the column references files and 0 would point to a
    // file that does not exist.
    db.exec("UPDATE payment_methods SET image_file_id = ? WHERE id = ?",
            {fileId > 0 ? QVariant(fileId) : QVariant(), methodId});
}

} // namespace payment_methods
} // namespace standin
