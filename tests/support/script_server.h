#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
    static Handler reply(int status, std::string body, std::string contentType = "application/json; charset=utf-8",
          int delayMs = 0);
    // A 200 JSON answer whose first `cut` bytes are sent at once and the
    // rest once `release` is set (or after ten seconds): a long list whose
    // head is in while its rest is on its way.
    static Handler heldReply(std::string body, size_t cut, std::shared_ptr<std::atomic<bool>> release);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    quint16 m_port = 0;
};
