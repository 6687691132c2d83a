#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// A scripted HTTP server on a free 127.0.0.1 port, for the client's error and
// edge cases: each test scripts the answers it needs with on() and reads back
// what the client sent; an unscripted path answers 404. Handlers run on httplib's thread pool.
class ScriptServer {
public:
    // One request as it arrived, before any handler ran.
    struct Seen {
        QByteArray method;
        QByteArray path;       // without the query
        QByteArray body;
        std::multimap<std::string, std::string> headers; // httplib's case-insensitive map, copied
        std::multimap<std::string, std::string> params;  // decoded query keys
        struct Part {
            QByteArray fileName; // empty for a text field
            QByteArray contentType;
            QByteArray content;
        };
        std::multimap<std::string, Part> parts;          // multipart parts by name
        QByteArray header(const char *name) const;
        bool hasHeader(const char *name) const;
        QString param(const char *name) const;
    };

    ScriptServer();
    ~ScriptServer();
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;

    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    // Answers kept back until the test lets them go: what a test needs to come
    // late (after its screen closed, after a newer answer, past a time-out)
    // comes when the test says so, however busy the machine, never after a
    // guessed delay. A handler waits on it on the server's thread; release()
    // lets every waiting request through, and every later one.
    class Hold {
    public:
        void wait();
        void release();
        bool released() const;
        // Requests that have reached wait(), held or let through.
        int arrived() const;
        // Requests waiting now.
        int waiting() const;

    private:
        mutable std::mutex m_mutex;
        std::condition_variable m_released;
        bool m_open = false;
        int m_arrived = 0;
        int m_waiting = 0;
    };
    // A new hold of this server's; stop() releases it, so no handler is left waiting.
    std::shared_ptr<Hold> hold();

    // Answers `method` on exactly `path` (no pattern); a later call for the
    // same pair replaces the handler, so a test can change its script midway.
    void on(const std::string &method, const std::string &path, Handler handler);
    // Binds and starts listening; the handlers added before or after both work.
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    QList<Seen> seen() const;
    Seen last() const;
    int count() const;
    void clearSeen();

    // Handy handlers.
    static Handler reply(int status, std::string body, std::string contentType = "application/json; charset=utf-8");
    // handler, run once hold is released.
    static Handler held(std::shared_ptr<Hold> hold, Handler handler);
    // A 200 JSON answer whose first `cut` bytes are sent at once and the rest
    // once hold is released: a long list whose head is in while its rest is on its way.
    static Handler heldReply(std::string body, size_t cut, std::shared_ptr<Hold> hold);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    quint16 m_port = 0;
};
