#pragma once

// The long answers Db keeps to give again (Db::keptAnswer, Db::keptList),
// the pieces a list is written and sent in, and the thread that writes the
// lists.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QtGlobal>

namespace standin {

class JsonText;

// An answer's text as the pieces it is written in (JsonText::writeInPieces):
// one thread adds them while any number of senders read them as they come.
class PiecedText {
public:
    using Piece = std::shared_ptr<const JsonText>;
    // A text written whole: one piece, ended.
    static std::shared_ptr<PiecedText> whole(JsonText &&text);

    void add(Piece piece);
    // No piece comes after: the text is whole, or it broke off (its writing
    // failed), which a sender must not pass for the end of the answer.
    void end(bool whole);

    // Piece i, waited for while it is being written; none past the last
    // piece or when the text broke off before it.
    Piece piece(size_t i) const;
    bool isWhole() const;
    // The bytes added so far; the whole text's once it is whole.
    size_t size() const;
    // The only piece of a whole text written in one; none otherwise.
    Piece single() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_more;
    std::vector<Piece> m_pieces;
    size_t m_size = 0;
    bool m_ended = false;
    bool m_whole = false;
};

// The answers Db gives again, each with the tables it was written from,
// and the mark of other connections' commits they were written at.
struct KeptAnswers {
    static constexpr size_t kMaxAnswers = 16;
    // A book's 50,000 quotes are a hundred megabytes of text.
    static constexpr size_t kMaxBytes = size_t(512) << 20;
    struct Answer {
        std::string key;
        std::vector<std::string> tables;
        std::shared_ptr<PiecedText> text;
        quint64 used = 0;
    };
    std::vector<Answer> answers;
    qint64 version = -1;
    quint64 uses = 0;
    // Statements prepared that may write, counted.
    quint64 writes = 0;
    // The tables read by the answer being written, while one is.
    std::vector<std::string> *reading = nullptr;

    Answer *find(const std::string &key);
    void read(const char *table);
    void written(const char *table);
    // Keeps the answer, dropping the least used ones past the bounds; an
    // answer still being written counts no bytes yet.
    void keep(Answer answer);
    // Gives a list written in the background its tables, or drops it when
    // it may not be kept (it wrote, broke off, or was dropped meanwhile).
    void listWritten(const std::shared_ptr<PiecedText> &text, std::vector<std::string> tables, bool keepIt);
};

// Runs jobs one after another on a thread of its own, started with the
// first; the jobs still waiting when it goes are run first.
class BackgroundJobs {
public:
    BackgroundJobs() = default;
    BackgroundJobs(const BackgroundJobs &) = delete;
    BackgroundJobs &operator=(const BackgroundJobs &) = delete;
    ~BackgroundJobs() { stop(); }

    void run(std::function<void()> job);
    void stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_jobsCame;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace standin
