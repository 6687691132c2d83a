#pragma once

// The one value an area hands over to core at start-up (a reader, a
// recorder) and every request reads, possibly on several threads at once.

#include <mutex>
#include <utility>

namespace standin {

template <typename T>
class HookSlot {
public:
    void set(T value) {
        const std::lock_guard guard(m_mutex);
        m_value = std::move(value);
    }
    // Changes the value in place, under the lock (a source added to a map).
    template <typename Change>
    void update(Change &&change) {
        const std::lock_guard guard(m_mutex);
        change(m_value);
    }
    // A copy, so a call through it runs without the lock.
    T get() const {
        const std::lock_guard guard(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace standin
