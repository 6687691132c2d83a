/*
 * Keeps one alert source per kind in a shared slot and runs them in turn when asked. Plain sources
 * are wrapped as timed ones, so alertsOf calls a single type.
 */
#include "core/alert_sources.h"

#include "core/hook_slot.h"

#include <QMap>

namespace standin {

namespace {

// Built on first use, so start-up order does not matter.
HookSlot<QMap<QString, TimedAlertSource>> &alertSources() {
    static HookSlot<QMap<QString, TimedAlertSource>> sources;
    return sources;
}

} // namespace

void setAlertSource(const QString &kind, AlertSource source) {
    setTimedAlertSource(kind, [source = std::move(source)](Db &db, qint64 bookId, bool admin, const QDateTime &) {
        return source(db, bookId, admin);
    });
}

void setTimedAlertSource(const QString &kind, TimedAlertSource source) {
    alertSources().update([&](QMap<QString, TimedAlertSource> &sources) { sources.insert(kind, std::move(source)); });
}

std::vector<std::pair<QString, AlertCount>> alertsOf(Db &db, qint64 bookId, bool admin, const QDateTime &now) {
    // Runs on its own copy of the map, in key order.
    const QMap<QString, TimedAlertSource> sources = alertSources().get();
    std::vector<std::pair<QString, AlertCount>> out;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const auto counted = it.value()(db, bookId, admin, now);
        // No answer and a zero count are both left out.
        if (counted && counted->count > 0)
            out.emplace_back(it.key(), *counted);
    }
    return out;
}

} // namespace standin
