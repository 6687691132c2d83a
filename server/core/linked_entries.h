#pragma once

// Entries another record brings into the ledger (a sale, a quote's collected
// payment, a debt's instalment): written with the record as their origin and
// taken out with it, so no area keeps SQL on the entries of its own. The
// ledger keeps the entries' table and hands its writer over here at start-up;
// the areas that make entries write through here rather than include the
// ledger. Call the writes inside the record's own transaction (they run on
// the db they are given).
//
// An origin without a kind writes an ordinary entry, as if typed in by hand
// (a document recorded from the inbox): no record takes it out later.

#include <QString>

#include <functional>
#include <span>

namespace standin {

class Db;
class ServerContext;
struct Voice;

namespace ledger {

// The categories the entries the stand-in makes are filed under. A book finds
// each by a fixed key, so entries written in the other language, or after the
// user renamed it, land in the one the book got first.
enum class AutoCategory { None, Sales, CostOfSales, Tickets };
struct AutoCategoryNames {
    AutoCategory kind;
    const char *key; // as stored
    const char *es;
    const char *en;
};
// Every automatic kind, and one of them (never None).
std::span<const AutoCategoryNames> autoCategories();
const AutoCategoryNames &autoCategoryNames(AutoCategory kind);
// The category's name in say's language, as a book that has none gets it.
QString autoCategoryName(AutoCategory category, const Voice &say);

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

// What the ledger hands over; each member does what the function of the same
// name below says.
struct EntryWriter {
    std::function<qint64(Db &, qint64 bookId, const EntryOrigin &, const LinkedEntry &, const QString &nowText)> write;
    std::function<qint64(Db &, qint64 bookId, const QString &originKind, qint64 originId)> removeAll;
    std::function<bool(Db &, qint64 bookId, qint64 entryId)> removeOne;
    std::function<void(ServerContext &, qint64 fileId)> releaseFile;
};
void setEntryWriter(EntryWriter writer);

// Returns the new entry's id.
qint64 writeLinkedEntry(Db &db, qint64 bookId, const EntryOrigin &origin, const LinkedEntry &entry,
                        const QString &nowText);
// Takes out every entry of the book that came from that record; returns how many went.
qint64 removeLinkedEntries(Db &db, qint64 bookId, const QString &originKind, qint64 originId);
// Takes out one such entry by its id, for a record that keeps the ids of the
// entries it made; returns whether it was there.
bool removeLinkedEntry(Db &db, qint64 bookId, qint64 entryId);
// Deletes a stored attachment once no entry points at it any more.
void releaseFile(ServerContext &ctx, qint64 fileId);

} // namespace ledger
} // namespace standin
