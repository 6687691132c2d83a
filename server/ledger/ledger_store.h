#pragma once

// What the ledger's route files share: the entry and category records they
// answer with, and the hooks through which other areas add to the alerts and
// the summary.

#include "core/book_facts.h"
#include "core/entry_hooks.h"
#include "core/linked_entries.h"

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
class DbRow;
struct DayWindow;
struct AreaSchema;
class JsonText;
class ServerContext;
struct StoredFile;
struct Voice;

namespace ledger {

// The entries' and categories' tables, made or grown at every start
// (ServerArea::schema).
AreaSchema schema();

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
    QString autoKey; // the automatic kind it stands for (AutoCategoryNames::key); empty for none
};
std::vector<CategoryName> categoryNames(Db &db, qint64 bookId);

// type, amount_cents, description, category_name, occurred_at, photo_file_id
// and the photo's content_type of the book's entries of the type (empty: both)
// inside the window (its empty ends open), oldest first: the report's lines.
std::vector<DbRow> reportRows(Db &db, qint64 bookId, const QString &type, const DayWindow &window);

// Gives each book's category of an automatic kind its key: the oldest of
// either language's name, with the entries of the other moved to it and the
// other removed. A book whose kind already has its key is left alone.
void keyAutoCategories(Db &db);

// Entries that only carry a category's name (older rows, the demo seed) get
// the book's category of that name, made when missing.
void adoptCategoryNames(Db &db, const QString &nowText);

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

// Entries another record brings into the ledger are written through core
// (core/linked_entries.h); this is the writer the ledger hands over there.
EntryWriter entryWriter();

// How to undo an entry another record made: the area that made it says,
// through core (core/entry_hooks.h).
using hooks::MadeEntry;
using hooks::setUndoAdvice;
using hooks::UndoAdvice;
// The registered advice for the entry, else a sentence naming no area.
QString undoAdviceFor(Db &db, const MadeEntry &entry, const Voice &say);

} // namespace ledger

} // namespace standin
