/*
 * Lets followers of a key sleep until it changes, and counts the open streams. A follower holds
 * the pointer from channel and passes wait the last version it saw; notify raises that version and
 * wakes the waiters. One mutex guards the maps and counters, and each channel has its own for its
 * version. The hub must outlive the handles from reserve, since their deleters call back into it.
 */
#include "core/stream_hub.h"

#include <vector>

namespace standin {

std::shared_ptr<StreamHub::Channel> StreamHub::channel(const QString &key) {
    std::lock_guard guard(m_mutex);
    if (auto live = m_channels.value(key).lock())
        return live;
    // Keys of threads nobody follows any more are swept as new ones come.
    for (auto it = m_channels.begin(); it != m_channels.end();)
        it = it->expired() ? m_channels.erase(it) : std::next(it);
    auto made = std::make_shared<Channel>();
    // The map holds a weak pointer, so a channel lives just as long as somebody outside keeps it.
    m_channels.insert(key, made);
    return made;
}

void StreamHub::notify(const QString &key) {
    std::shared_ptr<Channel> ch;
    {
        std::lock_guard guard(m_mutex);
        ch = m_channels.value(key).lock();
    }
    if (!ch)
        return;
    {
        std::lock_guard guard(ch->mutex);
        ++ch->version;
    }
    ch->changed.notify_all();
}

quint64 StreamHub::version(Channel &channel) {
    std::lock_guard guard(channel.mutex);
    return channel.version;
}

bool StreamHub::wait(Channel &channel, quint64 seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(channel.mutex);
    // Comparing versions catches a notify that came before this call: with seen at 4 and the
    // version already 5, it returns at once.
    channel.changed.wait_for(lock, timeout, [&] { return channel.version != seen || m_stopped.load(); });
    return !m_stopped.load();
}

std::shared_ptr<void> StreamHub::reserve(qint64 userId, int perAccount, int total) {
    {
        std::lock_guard guard(m_mutex);
        if (m_stopped.load() || m_total >= total || m_perAccount.value(userId) >= perAccount)
            return nullptr;
        ++m_total;
        ++m_perAccount[userId];
    }
    // The char only gives the pointer something to own; when the last copy goes, the deleter gives
    // the slot back.
    return std::shared_ptr<void>(new char(0), [this, userId](void *slot) {
        delete static_cast<char *>(slot);
        release(userId);
    });
}

int StreamHub::openSlots() const {
    std::lock_guard guard(m_mutex);
    return m_total;
}

void StreamHub::release(qint64 userId) {
    std::lock_guard guard(m_mutex);
    --m_total;
    if (--m_perAccount[userId] <= 0)
        m_perAccount.remove(userId);
}

void StreamHub::stop() {
    std::vector<std::shared_ptr<Channel>> live;
    {
        std::lock_guard guard(m_mutex);
        m_stopped = true;
        for (const auto &weak : std::as_const(m_channels))
            if (auto ch = weak.lock())
                live.push_back(std::move(ch));
    }
    // Under each channel's own lock, so a stream between its check and its
    // wait cannot miss the wake-up.
    for (const auto &ch : live) {
        { std::lock_guard guard(ch->mutex); }
        ch->changed.notify_all();
    }
}

} // namespace standin
