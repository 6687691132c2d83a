#include "core/alert_sources.h"

#include <QMap>

#include <mutex>

namespace standin {

namespace {

std::mutex &alertSourcesMutex() {
    static std::mutex m;
    return m;
}

QMap<QString, TimedAlertSource> &alertSources() {
    static QMap<QString, TimedAlertSource> sources;
    return sources;
}

} // namespace

void setAlertSource(const QString &kind, AlertSource source) {
    setTimedAlertSource(kind, [source = std::move(source)](Db &db, qint64 bookId, bool admin, const QDateTime &) {
        return source(db, bookId, admin);
    });
}

void setTimedAlertSource(const QString &kind, TimedAlertSource source) {
    std::lock_guard guard(alertSourcesMutex());
    alertSources().insert(kind, std::move(source));
}

std::vector<std::pair<QString, AlertCount>> alertsOf(Db &db, qint64 bookId, bool admin, const QDateTime &now) {
    QMap<QString, TimedAlertSource> sources;
    {
        std::lock_guard guard(alertSourcesMutex());
        sources = alertSources();
    }
    std::vector<std::pair<QString, AlertCount>> out;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const auto counted = it.value()(db, bookId, admin, now);
        if (counted && counted->count > 0)
            out.emplace_back(it.key(), *counted);
    }
    return out;
}

} // namespace standin
