#pragma once

// The rows behind the ledger's entry and category routes: every statement
// those routes make on the transactions and categories tables.

#include <QString>
#include <QVariant>

#include <optional>

namespace standin {

class Db;
class DbRow;

namespace ledger {

// ---- entries

struct NewEntryRow {
    qint64 bookId = 0;
    QString type; // "income" or "expense"
    qint64 cents = 0;
    QVariant description; // null: none
    QVariant categoryId;  // null: none
    QString occurredAt;
    QVariant photoFileId; // null: none
    QVariant clientUuid;  // null: none
    QVariant requestDigest; // of the request that made it, kept with clientUuid
    qint64 createdBy = 0;
    QString createdAt;
};
qint64 insertEntryRow(Db &db, const NewEntryRow &entry);

// The entry the app posted before under that key (id, and request_digest:
// null for one kept before digests were); nothing when none.
std::optional<DbRow> entryByClientKey(Db &db, qint64 bookId, const QString &clientUuid);

// The entry's photo, type, amount and origin; nothing when it is not the book's.
std::optional<DbRow> entryRow(Db &db, qint64 bookId, qint64 entryId);

// The fields an entry's edit may change; the category also drops the old
// free-text category.
enum class EntryField { Type, Description, Category, OccurredAt, Photo };
void setEntryField(Db &db, qint64 entryId, EntryField field, const QVariant &value);

void removeEntryRow(Db &db, qint64 entryId);

// The entry's attachment file id; 0 when none or not the book's.
qint64 entryPhotoId(Db &db, qint64 bookId, qint64 entryId);

// The sum of the book's entries of the type ("income" or "expense").
qint64 typeTotal(Db &db, qint64 bookId, const QString &type);

// ---- categories

bool isCategoryOf(Db &db, qint64 bookId, qint64 categoryId);

// id, name and the income and expense filed under it; nothing when not the book's.
std::optional<DbRow> categoryTotalsRow(Db &db, qint64 bookId, qint64 categoryId);

// Another category of the book has the name, case aside.
bool categoryNameTaken(Db &db, qint64 bookId, const QString &name, qint64 exceptId);

std::optional<QString> categoryNameOf(Db &db, qint64 bookId, qint64 categoryId);

qint64 insertCategoryRow(Db &db, qint64 bookId, const QString &name, const QString &now);
void renameCategoryRow(Db &db, qint64 categoryId, const QString &name);

// Its entries keep their history and are left without a category.
void removeCategoryRow(Db &db, qint64 bookId, qint64 categoryId);

} // namespace ledger
} // namespace standin
