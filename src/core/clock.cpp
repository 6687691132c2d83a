#include "core/clock.h"

#include <time.h>

namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now() { return g_fixed ? g_fixed->toLocalTime() : QDateTime::currentDateTime(); }

QDate Clock::todayDate() { return now().date(); }

QDateTime Clock::today() { return todayDate().startOfDay(); }

void Clock::setFixed(std::optional<QDateTime> instant) { g_fixed = std::move(instant); }

qint64 Clock::sinceBootMs() {
    timespec ts{};
    // A monotonic clock stops during suspend; a night's sleep would not count as time away.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}
