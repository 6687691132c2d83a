#include "core/clock.h"

namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now() {
    return g_fixed ? g_fixed->toLocalTime() : QDateTime::currentDateTime();
}

QDate Clock::todayDate() {
    return now().date();
}

QDateTime Clock::today() {
    return todayDate().startOfDay();
}

void Clock::setFixed(std::optional<QDateTime> instant) {
    g_fixed = std::move(instant);
}
