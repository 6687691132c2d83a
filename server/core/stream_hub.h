#pragma once

// Wakes long-lived streams when what they follow changes, and keeps count of
// them. A stream holds one worker of the HTTP pool for its whole life, so the
// slots are capped per account and in all, below the pool's size: ordinary
// calls always find a free worker.

#include <QString>

#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace standin {

class StreamHub {
public:
    // One per followed key (a message thread): the sender bumps its version
    // and wakes whoever waits on it.
    struct Channel {
        std::mutex mutex;
        std::condition_variable changed;
        quint64 version = 0;
    };

    std::shared_ptr<Channel> channel(const QString &key);
    // Wakes every stream waiting on the key; nothing when none listens.
    void notify(const QString &key);
    quint64 version(Channel &channel);
    // Until the version moves past seen, the time passes or the hub stops;
    // false once it has stopped.
    bool wait(Channel &channel, quint64 seen, std::chrono::milliseconds timeout);

    // A slot for one stream of the account, released when the handle goes;
    // null when the account or the server has no slot left.
    std::shared_ptr<void> reserve(qint64 userId, int perAccount, int total);
    int openSlots() const;

    // Wakes every waiting stream for good: the server is going down.
    void stop();
    bool stopped() const { return m_stopped.load(); }

private:
    void release(qint64 userId);

    mutable std::mutex m_mutex;
    QHash<QString, std::weak_ptr<Channel>> m_channels;
    QHash<qint64, int> m_perAccount;
    int m_total = 0;
    std::atomic<bool> m_stopped{false};
};

} // namespace standin
