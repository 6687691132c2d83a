#include "core/area_hooks.h"

#include <mutex>

namespace standin {

namespace {

std::mutex &areaHookMutex() {
    static std::mutex m;
    return m;
}

threads::Keeper &keeperSlot() {
    static threads::Keeper keeper;
    return keeper;
}

threads::Keeper keeper() {
    const std::lock_guard guard(areaHookMutex());
    return keeperSlot();
}

ListingSql &listingSlot() {
    static ListingSql sql;
    return sql;
}

} // namespace

namespace threads {

void setKeeper(Keeper k) {
    const std::lock_guard guard(areaHookMutex());
    keeperSlot() = std::move(k);
}

ThreadCounts threadCounts(Db &db, const Thread &thread, bool readerIsCustomer) {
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

void setListingSql(ListingSql sql) {
    const std::lock_guard guard(areaHookMutex());
    listingSlot() = std::move(sql);
}

ListingSql listingSql() {
    const std::lock_guard guard(areaHookMutex());
    return listingSlot();
}

std::string shopNameSql(const char *alias) {
    const std::string a(alias);
    return "COALESCE(NULLIF(TRIM(" + a + ".business_name), ''), " + a + ".name)";
}

} // namespace standin
