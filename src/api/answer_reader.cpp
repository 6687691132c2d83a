#include "api/answer_reader.h"

#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
thread_local const std::atomic<bool> *t_abandoned = nullptr;
#if defined(__GLIBC__)
constexpr int kMappedFrom = 1 << 20;
#endif
} // namespace

bool readingAbandoned() { return t_abandoned && t_abandoned->load(std::memory_order_relaxed); }

AnswerReader::AnswerReader(QObject *parent) : QObject(parent) {
#if defined(__GLIBC__)
    // Blocks of a megabyte and more (an answer's text, a list's records) are
    // mapped on their own and go back to the system once freed. Left to the
    // allocator, the first such block freed raises that size to tens of
    // megabytes, and every later answer's text is then kept in its pools
    // after use, beside the records read from it.
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}

AnswerReader::~AnswerReader() {
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

void AnswerReader::run(const std::atomic<bool> *abandoned, std::function<void()> work, std::function<void()> then) {
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("answer reader"));
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        m_thread->start();
    }
    QMetaObject::invokeMethod(
        m_worker,
        [this, abandoned, work = std::move(work), then = std::move(then)]() mutable {
            t_abandoned = abandoned;
            work();
            t_abandoned = nullptr;
#if defined(__GLIBC__)
            // What the reading freed (the answer's text above all, tens of
            // megabytes) goes back to the system: kept by the allocator of the
            // thread that took it, it would stay beside the records for good.
            malloc_trim(0);
#endif
            // This object outlives the work (its end waits for it); the queued
            // call is dropped should it be gone before it runs.
            QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
