#pragma once

// What the ledger's route files share: the book facts they need, the entry
// and category records they answer with, and the hooks through which other
// areas add to the alerts and the summary.

#include "core/entry_hooks.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class Db;
struct AreaSchema;
class JsonText;
class ServerContext;
struct StoredFile;
struct Voice;

namespace ledger {

// The entries' and categories' tables, made or grown at every start
// (ServerArea::schema).
AreaSchema schema();

struct BookFacts {
    qint64 id = 0;
    QString name;
    QString businessName;
    QString businessType;
    QString currency = QStringLiteral("PEN");
    QString country = QStringLiteral("PE");
    QTimeZone zone;
};
BookFacts bookFacts(Db &db, qint64 bookId);

// The entry record the app reads; 404 "not_found" when the entry is not in the book.
QJsonObject entryJson(Db &db, qint64 bookId, qint64 entryId);

// The book's entries that pass `where` (extra " AND t.column ..." conditions
// whose values follow bookId in params), newest first, written to out as an
// array of entry records: the same text as entryJson()'s objects in a
// QJsonArray, without making 10,000 objects on the way.
void writeEntries(JsonText &out, Db &db, const QString &where, const QVariantList &params);
// How many entries pass the same conditions, and their sums by type.
struct EntryTotals {
    qint64 count = 0;
    qint64 income = 0;
    qint64 expense = 0;
};
EntryTotals entryTotals(Db &db, const QString &where, const QVariantList &params);

struct CategoryName {
    qint64 id = 0;
    QString name;
};
std::vector<CategoryName> categoryNames(Db &db, qint64 bookId);

// The categories the entries the stand-in makes are filed under. A book finds
// each by a fixed key, so entries written in the other language, or after the
// user renamed it, land in the one the book got first.
enum class AutoCategory { None, Sales, CostOfSales, Tickets };
// The category's name in say's language, as a book that has none gets it.
QString autoCategoryName(AutoCategory category, const Voice &say);
// Gives each book's category of an automatic kind its key: the oldest of
// either language's name, with the entries of the other moved to it and the
// other removed. A book whose kind already has its key is left alone.
void keyAutoCategories(Db &db);

// Entries that only carry a category's name (older rows, the demo seed) get
// the book's category of that name, made when missing.
void adoptCategoryNames(Db &db, const QString &nowText);

// Deletes a stored attachment once no entry points at it any more.
void releaseFile(ServerContext &ctx, qint64 fileId);

// "image" for pictures the app can show inline, "file" for everything else.
QString attachmentKind(const QByteArray &contentType);

// Other areas tell the ledger what waits on the user and what is owed
// through core (core/entry_hooks.h); the ledger sums what they answer.
using hooks::AlertCount;
using hooks::AlertSource;
using hooks::OwedCents;
using hooks::OwedSource;
using hooks::setAlertSource;
using hooks::setOwedSource;
using hooks::setTimedAlertSource;
using hooks::TimedAlertSource;

std::vector<std::pair<QString, AlertCount>> alertsOf(Db &db, qint64 bookId, bool admin, const QDateTime &now);
OwedCents owedOf(Db &db, qint64 bookId, const QDateTime &now);

// Entries another record brings into the ledger (a sale, a quote's collected
// payment, a debt's instalment): written with the record as their origin and
// taken out with it, so no area keeps SQL on the entries of its own. Call both
// inside the record's own transaction.
// An origin without a kind writes an ordinary entry, as if typed in by hand
// (a document recorded from the inbox): no record takes it out later.
struct EntryOrigin {
    QString kind; // "sale", "quote", "debt"...; empty for none
    qint64 id = 0;
    QString label; // how the entry names its record, e.g. the document's label
};
struct LinkedEntry {
    QString type; // "income" or "expense"
    qint64 cents = 0;
    QString description;
    QString category;     // the book's category of this name, made when missing; empty for none
    QString occurredAt;   // instant text (isoInstant)
    qint64 createdBy = 0; // 0: nobody in particular
    qint64 fileId = 0;    // a stored file (a receipt) attached to the entry; 0 for none
    // Set: the entry goes in the book's category of that kind (`category` is
    // its name should the book have none yet).
    AutoCategory autoCategory = AutoCategory::None;

    void fileUnder(AutoCategory kind, const Voice &say) {
        autoCategory = kind;
        category = autoCategoryName(kind, say);
    }
};
// Returns the new entry's id.
qint64 writeLinkedEntry(Db &db, qint64 bookId, const EntryOrigin &origin, const LinkedEntry &entry,
                        const QString &nowText);
// Takes out every entry of the book that came from that record; returns how many went.
qint64 removeLinkedEntries(Db &db, qint64 bookId, const QString &originKind, qint64 originId);
// Takes out one such entry by its id, for a record that keeps the ids of the
// entries it made; returns whether it was there.
bool removeLinkedEntry(Db &db, qint64 bookId, qint64 entryId);

// How to undo an entry another record made: the area that made it says,
// through core (core/entry_hooks.h).
using hooks::MadeEntry;
using hooks::setUndoAdvice;
using hooks::UndoAdvice;
// The registered advice for the entry, else a sentence naming no area.
QString undoAdviceFor(Db &db, const MadeEntry &entry, const Voice &say);

} // namespace ledger

} // namespace standin
