#include "core/entry_hooks.h"

#include <mutex>

namespace standin::hooks {

namespace {

std::mutex &entryHookMutex() {
    static std::mutex m;
    return m;
}

QMap<QString, TimedAlertSource> &alertSlots() {
    static QMap<QString, TimedAlertSource> sources;
    return sources;
}

QMap<QString, OwedSource> &owedSlots() {
    static QMap<QString, OwedSource> sources;
    return sources;
}

QMap<QString, UndoAdvice> &undoSlots() {
    static QMap<QString, UndoAdvice> advices;
    return advices;
}

} // namespace

void setAlertSource(const QString &kind, AlertSource source) {
    setTimedAlertSource(kind, [source = std::move(source)](Db &db, qint64 bookId, bool admin, const QDateTime &) {
        return source(db, bookId, admin);
    });
}

void setTimedAlertSource(const QString &kind, TimedAlertSource source) {
    std::lock_guard guard(entryHookMutex());
    alertSlots().insert(kind, std::move(source));
}

QMap<QString, TimedAlertSource> alertSources() {
    std::lock_guard guard(entryHookMutex());
    return alertSlots();
}

void setOwedSource(const QString &key, OwedSource source) {
    std::lock_guard guard(entryHookMutex());
    owedSlots().insert(key, std::move(source));
}

QMap<QString, OwedSource> owedSources() {
    std::lock_guard guard(entryHookMutex());
    return owedSlots();
}

void setUndoAdvice(const QString &key, UndoAdvice advice) {
    std::lock_guard guard(entryHookMutex());
    undoSlots().insert(key, std::move(advice));
}

QMap<QString, UndoAdvice> undoAdvices() {
    std::lock_guard guard(entryHookMutex());
    return undoSlots();
}

} // namespace standin::hooks
