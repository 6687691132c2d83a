/*
 * Keeps two hand-over points, one for message threads and one for the listing SQL, each in its own
 * function-local slot that is built on first use. The set functions fill a slot and the askers
 * read it on each call. A thread member left empty yields zero counts, an empty hash, no action or
 * an empty string instead of a throw.
 */
#include "core/area_hooks.h"

#include "core/hook_slot.h"

namespace standin {

namespace {

HookSlot<threads::Keeper> &keeperSlot() {
    static HookSlot<threads::Keeper> slot;
    return slot;
}

threads::Keeper keeper() { return keeperSlot().get(); }

HookSlot<ListingSql> &listingSlot() {
    static HookSlot<ListingSql> slot;
    return slot;
}

} // namespace

namespace threads {

void setKeeper(Keeper k) { keeperSlot().set(std::move(k)); }

ThreadCounts threadCounts(Db &db, const Thread &thread, bool readerIsCustomer) {
    // The local copy makes the function tested and the function called the same one, even if
    // setKeeper runs in between.
    const Keeper k = keeper();
    return k.countsOf ? k.countsOf(db, thread, readerIsCustomer) : ThreadCounts();
}

QHash<qint64, ThreadCounts> bookThreadCounts(Db &db, ThreadKind kind, qint64 bookId, bool readerIsCustomer) {
    const Keeper k = keeper();
    return k.countsInBook ? k.countsInBook(db, kind, bookId, readerIsCustomer) : QHash<qint64, ThreadCounts>();
}

void markThreadRead(ServerContext &ctx, const Thread &thread, bool readerIsCustomer) {
    const Keeper k = keeper();
    if (k.markRead)
        k.markRead(ctx, thread, readerIsCustomer);
}

QString threadPageHtml(ServerContext &ctx, const Thread &thread, const Voice &say, const QString &threadPath,
                       const QString &formAction) {
    const Keeper k = keeper();
    return k.webThreadHtml ? k.webThreadHtml(ctx, thread, say, threadPath, formAction) : QString();
}

} // namespace threads

void setListingSql(ListingSql sql) { listingSlot().set(std::move(sql)); }

ListingSql listingSql() { return listingSlot().get(); }

std::string shopNameSql(const char *alias) {
    const std::string a(alias);
    // NULLIF turns a blank business name into NULL, so COALESCE moves on: a name of two spaces
    // beside "Ana" gives "Ana". The alias goes in unquoted, so it must be a plain SQL identifier.
    return "COALESCE(NULLIF(TRIM(" + a + ".business_name), ''), " + a + ".name)";
}

} // namespace standin
