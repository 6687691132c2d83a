/*
 * Holds long answer texts while they are written, sent and given again, and runs queued jobs on
 * one background thread. A PiecedText is filled by add() and closed by end(), while piece() blocks
 * a reader until its piece is there or the text has ended. KeptAnswers takes no lock itself, so
 * its callers must not use it from two threads at once. It shares its texts by shared_ptr, so
 * dropping an answer leaves a text that is still being sent alive.
 */
#include "core/kept_answers.h"

#include "core/json_text.h"

#include <algorithm>
#include <utility>

namespace standin {

// ---- PiecedText

std::shared_ptr<PiecedText> PiecedText::whole(JsonText &&text) {
    auto made = std::make_shared<PiecedText>();
    made->add(std::make_shared<const JsonText>(std::move(text)));
    made->end(true);
    return made;
}

void PiecedText::add(Piece piece) {
    {
        std::lock_guard guard(m_mutex);
        // Read before the move below, which leaves piece null.
        m_size += piece->size();
        m_pieces.push_back(std::move(piece));
    }
    m_more.notify_all();
}

void PiecedText::end(bool whole) {
    {
        std::lock_guard guard(m_mutex);
        m_ended = true;
        m_whole = whole;
    }
    m_more.notify_all();
}

// Every text needs its end(), or a reader asking past the last piece waits for good: with two
// pieces added, piece(2) blocks until a third comes or the text ends. Null alone doesn't tell a
// finished text from a broken one; isWhole() does.
PiecedText::Piece PiecedText::piece(size_t i) const {
    std::unique_lock guard(m_mutex);
    m_more.wait(guard, [&] { return i < m_pieces.size() || m_ended; });
    // The pieces of a text that broke off are sent only up to where it broke.
    if (i < m_pieces.size() && (m_whole || !m_ended))
        return m_pieces[i];
    return nullptr;
}

bool PiecedText::isWhole() const {
    std::lock_guard guard(m_mutex);
    return m_whole;
}

size_t PiecedText::size() const {
    std::lock_guard guard(m_mutex);
    return m_size;
}

PiecedText::Piece PiecedText::single() const {
    std::lock_guard guard(m_mutex);
    return m_whole && m_pieces.size() == 1 ? m_pieces.front() : nullptr;
}

// ---- KeptAnswers

KeptAnswers::Answer *KeptAnswers::find(const std::string &key) {
    for (Answer &a : answers)
        if (a.key == key) {
            a.used = ++uses;
            return &a;
        }
    return nullptr;
}

void KeptAnswers::read(const char *table) {
    if (std::find(reading->begin(), reading->end(), table) == reading->end())
        reading->emplace_back(table);
}

void KeptAnswers::written(const char *table) {
    ++writes;
    std::erase_if(answers, [table](const Answer &a) {
        return std::find(a.tables.begin(), a.tables.end(), table) != a.tables.end();
    });
}

void KeptAnswers::keep(Answer answer) {
    std::erase_if(answers, [&](const Answer &a) { return a.key == answer.key; });
    const auto oldest = [this] {
        return std::min_element(answers.begin(), answers.end(),
                                [](const Answer &a, const Answer &b) { return a.used < b.used; });
    };
    size_t bytes = answer.text->size();
    for (const Answer &a : answers)
        bytes += a.text->size();
    // With 16 answers kept, one goes and the new one makes 16 again. An answer larger than
    // kMaxBytes by itself empties the list and is still kept, as the loop stops when nothing is
    // left to drop.
    while (!answers.empty() && (answers.size() >= kMaxAnswers || bytes > kMaxBytes)) {
        const auto drop = oldest();
        bytes -= drop->text->size();
        answers.erase(drop);
    }
    answers.push_back(std::move(answer));
}

void KeptAnswers::listWritten(const std::shared_ptr<PiecedText> &text, std::vector<std::string> tables, bool keepIt) {
    // Matched by the text and not the key, because the key may by now belong to a newer answer
    // with another text.
    const auto at = std::find_if(answers.begin(), answers.end(), [&](const Answer &a) { return a.text == text; });
    if (at == answers.end())
        return;
    Answer answer = std::move(*at);
    answers.erase(at);
    if (!keepIt)
        return;
    // Kept again, now that its size is known.
    answer.tables = std::move(tables);
    keep(std::move(answer));
}

// ---- BackgroundJobs

void BackgroundJobs::run(std::function<void()> job) {
    {
        std::lock_guard guard(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable()) {
            // Reset so that a run() after stop() gets a thread that waits for jobs again.
            m_stopping = false;
            m_thread = std::thread([this] {
                std::unique_lock lock(m_mutex);
                for (;;) {
                    m_jobsCame.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                    // Tested instead of m_stopping, so a stop still runs down the queue before the
                    // thread returns.
                    if (m_jobs.empty())
                        return;
                    std::function<void()> next = std::move(m_jobs.front());
                    m_jobs.pop_front();
                    // Unlocked during the job, so run() can queue more meanwhile, even from the
                    // job itself.
                    lock.unlock();
                    next();
                    lock.lock();
                }
            });
        }
    }
    m_jobsCame.notify_one();
}

void BackgroundJobs::stop() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_jobsCame.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace standin
