#pragma once

#include "api/result.h"

#include <QObject>

#include <chrono>

class ApiService;
class QTimer;

// How long the watch waits between tries.
struct ReconnectBackOff {
    std::chrono::milliseconds first{10'000};
    std::chrono::milliseconds most{60'000};
};

// While the backend cannot be reached, asks it again now and then: first
// after 10 seconds, then twice as long each time, a minute at most. The first
// answer clears the client's offline flag, which takes the banner away and
// starts the outbox's flush; nothing waits for the user to reload.
class ReconnectWatch : public QObject {
    Q_OBJECT
public:
    using BackOff = ReconnectBackOff;

    explicit ReconnectWatch(ApiService &api, BackOff backOff = {}, QObject *parent = nullptr);

    // The wait before the try numbered `attempt` (0 for the first).
    static std::chrono::milliseconds delayBefore(int attempt, const BackOff &backOff);

    // Tests make the waits short; takes effect from the next wait.
    void setBackOff(BackOff backOff) { m_backOff = backOff; }
    // A try is waiting for its time or for its answer.
    bool isWatching() const;
    int attempts() const { return m_attempt; }

signals:
    // A try ended; answered is whether the backend answered it.
    void probed(bool answered);

private:
    void follow(bool offline);
    void scheduleNext();
    void tryNow();

    ApiService &m_api;
    BackOff m_backOff;
    QTimer *m_timer;
    int m_attempt = 0;
    CallHandle m_probe;
};
