#include "core/clock.h"

#include <QHash>
#include <QMutex>
#include <QTimeZone>

#include <time.h>

namespace {
std::optional<QDateTime> g_fixed;

// Reading a zone from the system's database takes a while; a book's is asked for often.
std::optional<QTimeZone> namedZone(const QString &zoneId) {
    if (zoneId.isEmpty())
        return std::nullopt;
    static QMutex mutex;
    static QHash<QString, std::optional<QTimeZone>> known;
    QMutexLocker lock(&mutex);
    auto it = known.constFind(zoneId);
    if (it == known.constEnd()) {
        const QTimeZone zone(zoneId.toUtf8());
        it = known.insert(zoneId, zone.isValid() ? std::optional<QTimeZone>(zone) : std::nullopt);
    }
    return *it;
}
} // namespace

QDateTime Clock::now() { return g_fixed ? g_fixed->toLocalTime() : QDateTime::currentDateTime(); }

QDate Clock::todayDate() { return now().date(); }

QDateTime Clock::today() { return todayDate().startOfDay(); }

QDate Clock::todayIn(const QString &zoneId) { return inZone(now(), zoneId).date(); }

QDateTime Clock::inZone(const QDateTime &instant, const QString &zoneId) {
    if (!instant.isValid())
        return {};
    const std::optional<QTimeZone> zone = namedZone(zoneId);
    return zone ? instant.toTimeZone(*zone) : instant.toLocalTime();
}

void Clock::setFixed(std::optional<QDateTime> instant) { g_fixed = std::move(instant); }

qint64 Clock::sinceBootMs() {
    timespec ts{};
    // A monotonic clock stops during suspend; a night's sleep would not count as time away.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}
