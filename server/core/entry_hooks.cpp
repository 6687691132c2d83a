/*
 * Keeps three process-wide maps of callbacks, each in a HookSlot inside a function-local static,
 * so a map exists by the time its first setter or getter needs it. Setters insert under that
 * slot's lock. Getters return a copy of the map, so callbacks run unlocked and a later
 * registration does not reach a copy already taken.
 */
#include "core/entry_hooks.h"

#include "core/hook_slot.h"

namespace standin::hooks {

namespace {

HookSlot<QMap<QString, TimedAlertSource>> &alertSlots() {
    static HookSlot<QMap<QString, TimedAlertSource>> sources;
    return sources;
}

HookSlot<QMap<QString, OwedSource>> &owedSlots() {
    static HookSlot<QMap<QString, OwedSource>> sources;
    return sources;
}

HookSlot<QMap<QString, UndoAdvice>> &undoSlots() {
    static HookSlot<QMap<QString, UndoAdvice>> advices;
    return advices;
}

} // namespace

void setAlertSource(const QString &kind, AlertSource source) {
    // The wrapper drops the clock, so plain and timed sources share one map and replace each other
    // under the same kind.
    setTimedAlertSource(kind, [source = std::move(source)](Db &db, qint64 bookId, bool admin, const QDateTime &) {
        return source(db, bookId, admin);
    });
}

void setTimedAlertSource(const QString &kind, TimedAlertSource source) {
    alertSlots().update([&](auto &sources) { sources.insert(kind, std::move(source)); });
}

QMap<QString, TimedAlertSource> alertSources() { return alertSlots().get(); }

void setOwedSource(const QString &key, OwedSource source) {
    owedSlots().update([&](auto &sources) { sources.insert(key, std::move(source)); });
}

QMap<QString, OwedSource> owedSources() { return owedSlots().get(); }

void setUndoAdvice(const QString &key, UndoAdvice advice) {
    undoSlots().update([&](auto &advices) { advices.insert(key, std::move(advice)); });
}

QMap<QString, UndoAdvice> undoAdvices() { return undoSlots().get(); }

} // namespace standin::hooks
