#include "core/clock.h"

#include "core/iso_time.h"
#include "core/local_zone.h"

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

// On the app's wall clock, so that "today" is the open book's day.
QDateTime Clock::now() { return LocalZone::toLocal(g_fixed ? *g_fixed : QDateTime::currentDateTimeUtc()); }

QDate Clock::todayDate() { return now().date(); }

QDateTime Clock::today() { return localDateTime(todayDate(), QTime(0, 0)); }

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
