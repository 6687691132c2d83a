// The quote templates' and payment rules' rows.

#include "quotes/template_store.h"

#include "core/db.h"

namespace standin::quotes {

namespace {

// Reads and writes the rows of a book's templates and of its payment rules, each function running
// one statement or a short run of them on the Db it is given. A label is kept twice, as shown and
// as a key that searches and duplicate checks compare, so a caller writing one passes both.
// Lookups of a template or a rule take the book's id, while several writes go by the row's id
// alone and rely on the caller having found the row in the book first. A rule's shares sit in
// their own table and are replaced as a whole.
const char *const kTemplateSelect = "SELECT id, kind, label, amount_cents, margin_pct, image_file_id FROM budget_templates ";

} // namespace

std::optional<DbRow> templateRow(Db &db, qint64 bookId, qint64 templateId) {
    return db.queryOne(std::string(kTemplateSelect) + "WHERE id = ? AND issue_to_track_id = ?", {templateId, bookId});
}

std::vector<DbRow> templateRows(Db &db, qint64 bookId, const QString &kind, const QString &foldedText, qint64 limit) {
    // The folded text is bound twice: an empty one makes the first test true, which lists the
    // whole kind. instr() looks for plain text, so a % or _ in it matches only itself, unlike with
    // LIKE. The id settles the order of templates used at the same moment.
    return db.query(std::string(kTemplateSelect) +
                        "WHERE issue_to_track_id = ? AND kind = ? AND (? = '' OR instr(label_key, ?) > 0) "
                        "ORDER BY used_at DESC, id DESC LIMIT ?",
                    {bookId, kind, foldedText, foldedText, limit});
}

qint64 templateIdByKey(Db &db, qint64 bookId, const QString &kind, const QString &key) {
    return db.scalar("SELECT id FROM budget_templates WHERE issue_to_track_id = ? AND kind = ? AND label_key = ?",
                     {bookId, kind, key});
}

// exceptId leaves out the row being edited, so saving a template under the label it already has is
// no clash.
bool templateLabelTaken(Db &db, qint64 bookId, const QString &kind, const QString &key, qint64 exceptId) {
    return db.scalar(
               "SELECT COUNT(*) FROM budget_templates WHERE issue_to_track_id = ? AND kind = ? AND label_key = ? AND id <> ?",
               {bookId, kind, key, exceptId}) > 0;
}

void updateTemplateRow(Db &db, qint64 templateId, const QString &label, const QString &key, qint64 cents) {
    // Label and key change together, or searches would go on finding the old label.
    db.exec("UPDATE budget_templates SET label = ?, label_key = ?, amount_cents = ? WHERE id = ?",
            {label, key, cents, templateId});
}

void removeTemplateRow(Db &db, qint64 templateId) {
    db.exec("DELETE FROM budget_templates WHERE id = ?", {templateId});
}

void setTemplateImageId(Db &db, qint64 templateId, const QVariant &fileId) {
    db.exec("UPDATE budget_templates SET image_file_id = ? WHERE id = ?", {fileId, templateId});
}

std::optional<QString> ruleLabelOf(Db &db, qint64 bookId, qint64 ruleId) {
    const auto r = db.queryOne("SELECT label FROM payment_terms WHERE id = ? AND issue_to_track_id = ?",
                               {ruleId, bookId});
    return r ? std::optional(r->text("label")) : std::nullopt;
}

std::vector<DbRow> ruleShareRows(Db &db, qint64 ruleId) {
    return db.query("SELECT percent, note FROM payment_term_shares WHERE term_id = ? ORDER BY position", {ruleId});
}

void replaceRuleShares(Db &db, qint64 ruleId, const std::vector<double> &percents, const QStringList &notes) {
    // The old shares go first and positions start again at 0, so a shorter list leaves no stale
    // rows and an empty one leaves the rule without shares.
    db.exec("DELETE FROM payment_term_shares WHERE term_id = ?", {ruleId});
    for (size_t i = 0; i < percents.size(); ++i) {
        // Notes may run short: with three percents and one note, the second and third shares get
        // none. An empty note is stored as null.
        const QString note = i < size_t(notes.size()) ? notes.at(qsizetype(i)) : QString();
        db.exec("INSERT INTO payment_term_shares (term_id, position, percent, note) VALUES (?, ?, ?, ?)",
                {ruleId, qint64(i), percents[i], note.isEmpty() ? QVariant() : QVariant(note)});
    }
}

std::vector<qint64> ruleIds(Db &db, qint64 bookId) {
    std::vector<qint64> ids;
    for (const DbRow &r : db.query("SELECT id FROM payment_terms WHERE issue_to_track_id = ? ORDER BY id", {bookId}))
        ids.push_back(r.integer("id"));
    return ids;
}

bool ruleLabelTaken(Db &db, qint64 bookId, const QString &key, qint64 exceptId) {
    return db.scalar("SELECT COUNT(*) FROM payment_terms WHERE issue_to_track_id = ? AND label_key = ? AND id <> ?",
                     {bookId, key, exceptId}) > 0;
}

qint64 ruleIdByKey(Db &db, qint64 bookId, const QString &key) {
    return db.scalar("SELECT id FROM payment_terms WHERE issue_to_track_id = ? AND label_key = ?", {bookId, key});
}

qint64 insertRuleRow(Db &db, qint64 bookId, const QString &label, const QString &key, const QString &now) {
    return db.insert("INSERT INTO payment_terms (issue_to_track_id, label, label_key, created_at) VALUES (?, ?, ?, ?)",
                     {bookId, label, key, now});
}

void renameRuleRow(Db &db, qint64 ruleId, const QString &label, const QString &key) {
    db.exec("UPDATE payment_terms SET label = ?, label_key = ? WHERE id = ?", {label, key, ruleId});
}

bool removeRuleRow(Db &db, qint64 bookId, qint64 ruleId) {
    // The book's id is part of the condition, so another book's rule deletes no row and gives
    // false.
    return db.exec("DELETE FROM payment_terms WHERE id = ? AND issue_to_track_id = ?", {ruleId, bookId}) > 0;
}

} // namespace standin::quotes
