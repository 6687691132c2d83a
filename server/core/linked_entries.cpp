/*
 * Passes the writing and removal of linked entries on to the one EntryWriter that setEntryWriter()
 * stored, and looks up the names of the automatic categories. The writer has to be set before any
 * of the forwarding functions is called. Results come back from it unchanged.
 */
#include "core/linked_entries.h"

#include "core/hook_slot.h"
#include "core/voice.h"

#include <stdexcept>

namespace standin::ledger {

namespace {

constexpr AutoCategoryNames kAutoCategories[] = {
    {AutoCategory::Sales, "sales", "Ventas", "Sales"},
    {AutoCategory::CostOfSales, "cost_of_sales", "Costo de ventas", "Cost of sales"},
    {AutoCategory::Tickets, "tickets", "Eventos", "Events"},
};

HookSlot<EntryWriter> &entryWriterSlot() {
    // Built on first use, so it exists even if a writer is set while other statics are still being
    // initialised.
    static HookSlot<EntryWriter> slot;
    return slot;
}

} // namespace

std::span<const AutoCategoryNames> autoCategories() { return kAutoCategories; }

// A new AutoCategory needs its row in kAutoCategories, or this throws; None has no row and throws
// too.
const AutoCategoryNames &autoCategoryNames(AutoCategory kind) {
    for (const AutoCategoryNames &n : kAutoCategories)
        if (n.kind == kind)
            return n;
    throw std::invalid_argument("no such automatic category");
}

QString autoCategoryName(AutoCategory kind, const Voice &say) {
    const AutoCategoryNames &names = autoCategoryNames(kind);
    return say(names.es, names.en);
}

void setEntryWriter(EntryWriter writer) { entryWriterSlot().set(std::move(writer)); }

qint64 writeLinkedEntry(Db &db, qint64 bookId, const EntryOrigin &origin, const LinkedEntry &entry,
                        const QString &nowText) {
    return entryWriterSlot().get().write(db, bookId, origin, entry, nowText);
}

qint64 removeLinkedEntries(Db &db, qint64 bookId, const QString &originKind, qint64 originId) {
    return entryWriterSlot().get().removeAll(db, bookId, originKind, originId);
}

bool removeLinkedEntry(Db &db, qint64 bookId, qint64 entryId) {
    return entryWriterSlot().get().removeOne(db, bookId, entryId);
}

void releaseFile(ServerContext &ctx, qint64 fileId) { entryWriterSlot().get().releaseFile(ctx, fileId); }

} // namespace standin::ledger
