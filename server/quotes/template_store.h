#pragma once

// The rows behind what quotes teach the book: service and expense templates
// and the saved payment rules with their shares.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace standin {

class Db;
class DbRow;

namespace quotes {

// ---- templates

// id, kind, label, amount_cents, margin_pct, image_file_id; nothing when not the book's.
std::optional<DbRow> templateRow(Db &db, qint64 bookId, qint64 templateId);
// The book's templates of the kind whose label key holds the folded text
// (empty: all), the most recently used first; the columns of templateRow().
std::vector<DbRow> templateRows(Db &db, qint64 bookId, const QString &kind, const QString &foldedText, qint64 limit);
// The book's template of the kind with the label key; 0 when none.
qint64 templateIdByKey(Db &db, qint64 bookId, const QString &kind, const QString &key);
// Another template of the kind has the label key.
bool templateLabelTaken(Db &db, qint64 bookId, const QString &kind, const QString &key, qint64 exceptId);
void updateTemplateRow(Db &db, qint64 templateId, const QString &label, const QString &key, qint64 cents);
void removeTemplateRow(Db &db, qint64 templateId);
// A null file id takes the picture away.
void setTemplateImageId(Db &db, qint64 templateId, const QVariant &fileId);

// ---- payment rules

std::optional<QString> ruleLabelOf(Db &db, qint64 bookId, qint64 ruleId);
// percent and note of each share, in order.
std::vector<DbRow> ruleShareRows(Db &db, qint64 ruleId);
void replaceRuleShares(Db &db, qint64 ruleId, const std::vector<double> &percents, const QStringList &notes);
std::vector<qint64> ruleIds(Db &db, qint64 bookId);
bool ruleLabelTaken(Db &db, qint64 bookId, const QString &key, qint64 exceptId);
// The book's rule with the label key; 0 when none.
qint64 ruleIdByKey(Db &db, qint64 bookId, const QString &key);
qint64 insertRuleRow(Db &db, qint64 bookId, const QString &label, const QString &key, const QString &now);
void renameRuleRow(Db &db, qint64 ruleId, const QString &label, const QString &key);
// False when it was no rule of the book.
bool removeRuleRow(Db &db, qint64 bookId, qint64 ruleId);

} // namespace quotes
} // namespace standin
