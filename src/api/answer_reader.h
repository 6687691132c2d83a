#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QThread;

// The one thread long answers are read on, beside the screen's: a book's
// 50,000 records are decoded there while the screen stays free. One thread
// for all of them, so the memory their records take stays in one place
// (each thread that allocates gets its own pool, kept after use).
class AnswerReader : public QObject {
    Q_OBJECT
public:
    explicit AnswerReader(QObject *parent = nullptr);
    // Waits for the work under way; work not yet begun is dropped.
    ~AnswerReader() override;

    // Runs work on the reader thread, jobs one after another in the order
    // given, then `then` on this object's thread (never once it is gone).
    // While work runs, readingAbandoned() tells whether `abandoned` is set.
    void run(const std::atomic<bool> *abandoned, std::function<void()> work, std::function<void()> then);

private:
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
};

// Whether the call whose answer this thread is reading was abandoned (its
// screen left or loaded again); a long list then stops being read. False
// outside AnswerReader's work.
bool readingAbandoned();

// What a reading stopped by readingAbandoned() throws; nobody receives its result.
class ReadingAbandoned : public std::exception {
public:
    const char *what() const noexcept override { return "reading abandoned"; }
};
