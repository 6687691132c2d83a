/*
 * Follows the client's offline flag with a single-shot timer and a probe that take turns. Going
 * offline starts the countdown, a failed probe raises m_attempt and starts a longer one, and
 * coming back online stops the timer and resets the count. The constructor also reads the flag
 * once, because the signal reports only changes.
 */
#include "shell/reconnect_watch.h"

#include "api/api_service.h"

#include <QTimer>

#include <algorithm>

ReconnectWatch::ReconnectWatch(ApiService &api, BackOff backOff, QObject *parent)
    : QObject(parent), m_api(api), m_backOff(backOff), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReconnectWatch::tryNow);
    connect(&m_api, &ApiService::offlineChanged, this, &ReconnectWatch::follow);
    follow(m_api.offline());
}

// With 10 s and 60 s, attempts 0 to 3 wait 10, 20, 40 and 60 s, the last cut from 80. A first wait
// above the maximum is kept as it is.
std::chrono::milliseconds ReconnectWatch::delayBefore(int attempt, const BackOff &backOff) {
    auto delay = backOff.first;
    for (int i = 0; i < attempt && delay < backOff.most; ++i)
        delay *= 2;
    return std::min(delay, std::max(backOff.first, backOff.most));
}

bool ReconnectWatch::isWatching() const { return m_timer->isActive() || m_probe.isRunning(); }

void ReconnectWatch::follow(bool offline) {
    if (!offline) {
        m_timer->stop();
        m_attempt = 0;
        return;
    }
    // Already counting down or asking: a second failure elsewhere changes nothing.
    if (!isWatching())
        scheduleNext();
}

void ReconnectWatch::scheduleNext() { m_timer->start(delayBefore(m_attempt, m_backOff)); }

void ReconnectWatch::tryNow() {
    if (!m_api.offline())
        return;
    m_probe = m_api.probe(this, [this](Result<bool> answered) {
        const bool ok = answered.ok() && answered.value();
        if (!ok && m_api.offline()) {
            ++m_attempt;
            scheduleNext();
        }
        emit probed(ok);
    });
}
