/*
 * Answers HTTP requests on a background thread from a table of handlers keyed by method and path,
 * and keeps a copy of each request for the test to read. One mutex guards the recorded requests,
 * the handler table and the list of holds, since the test's thread and httplib's pool both use
 * them. A request is recorded first, then its handler is copied out and run with the mutex free.
 * That lets a handler block on a hold while the test still reads requests, changes the script or
 * stops the server.
 */
#include "support/script_server.h"

#include <httplib.h>

#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <thread>

struct ScriptServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable QMutex mutex;
    QList<Seen> seen;
    std::map<std::pair<std::string, std::string>, Handler> handlers;
    std::vector<std::shared_ptr<Hold>> holds;
};

// Compares names without regard to case here because the copied map no longer does so. With
// repeated headers the first match wins; a missing header and an empty one both give an empty
// result, which hasHeader() tells apart.
QByteArray ScriptServer::Seen::header(const char *name) const {
    for (const auto &[k, v] : headers)
        if (QByteArray::fromStdString(k).compare(name, Qt::CaseInsensitive) == 0)
            return QByteArray::fromStdString(v);
    return {};
}

bool ScriptServer::Seen::hasHeader(const char *name) const {
    for (const auto &[k, v] : headers)
        if (QByteArray::fromStdString(k).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ScriptServer::Seen::param(const char *name) const {
    auto it = params.find(name);
    return it == params.end() ? QString() : QString::fromStdString(it->second);
}

// Every request goes through one catch-all route per method, registered
// before any test handler, so the body has been read when it is recorded.
ScriptServer::ScriptServer() : d(std::make_unique<Impl>()) {
    auto dispatch = [this](const httplib::Request &req, httplib::Response &res) {
        Seen s;
        s.method = QByteArray::fromStdString(req.method);
        s.path = QByteArray::fromStdString(req.path);
        s.body = QByteArray::fromStdString(req.body);
        for (const auto &h : req.headers)
            s.headers.emplace(h.first, h.second);
        for (const auto &p : req.params)
            s.params.emplace(p.first, p.second);
        for (const auto &f : req.files)
            s.parts.emplace(f.first, Seen::Part{QByteArray::fromStdString(f.second.filename),
                                                QByteArray::fromStdString(f.second.content_type),
                                                QByteArray::fromStdString(f.second.content)});
        // The handler is copied under the lock and called after it: one that waits on a hold would
        // otherwise keep the mutex, and seen(), on() and stop() would block with it.
        Handler handler;
        {
            QMutexLocker lock(&d->mutex);
            d->seen.append(std::move(s));
            auto it = d->handlers.find({req.method, req.path});
            if (it != d->handlers.end())
                handler = it->second;
        }
        if (handler) {
            handler(req, res);
        } else {
            res.status = 404;
            res.set_content("{\"error\":\"not_scripted\"}", "application/json");
        }
    };
    // Short keep-alive, so stop() does not wait long for idle client connections.
    d->server.set_keep_alive_timeout(1);
    const std::string all = ".*";
    d->server.Get(all, dispatch);
    d->server.Post(all, dispatch);
    d->server.Put(all, dispatch);
    d->server.Patch(all, dispatch);
    d->server.Delete(all, dispatch);
}

ScriptServer::~ScriptServer() { stop(); }

void ScriptServer::on(const std::string &method, const std::string &path, Handler handler) {
    QMutexLocker lock(&d->mutex);
    d->handlers[{method, path}] = std::move(handler);
}

// Binding comes before the thread starts, so the port is known when this returns. The loop then
// gives the listening thread up to about a second (500 waits of 2 ms) to report that it is
// running.
bool ScriptServer::start() {
    const int port = d->server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return false;
    m_port = quint16(port);
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    for (int i = 0; i < 500 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void ScriptServer::stop() {
    // A held handler would keep the server's pool, and stop() with it, waiting.
    std::vector<std::shared_ptr<Hold>> holds;
    {
        QMutexLocker lock(&d->mutex);
        holds = d->holds;
    }
    // The holds are released from a copy, with the server's mutex already free. Joining makes the
    // thread no longer joinable, so a second stop(), such as the destructor's, skips the shutdown.
    for (const std::shared_ptr<Hold> &h : holds)
        h->release();
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

QString ScriptServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

QList<ScriptServer::Seen> ScriptServer::seen() const {
    QMutexLocker lock(&d->mutex);
    return d->seen;
}

ScriptServer::Seen ScriptServer::last() const {
    QMutexLocker lock(&d->mutex);
    return d->seen.isEmpty() ? Seen() : d->seen.last();
}

int ScriptServer::count() const {
    QMutexLocker lock(&d->mutex);
    return int(d->seen.size());
}

void ScriptServer::clearSeen() {
    QMutexLocker lock(&d->mutex);
    d->seen.clear();
}

// With two requests held and a third arriving after release(), arrived() ends at 3 and waiting()
// goes from 2 to 0. The third does not block, because m_open is checked before sleeping and is not
// set back.
void ScriptServer::Hold::wait() {
    std::unique_lock lock(m_mutex);
    ++m_arrived;
    ++m_waiting;
    m_released.wait(lock, [this] { return m_open; });
    --m_waiting;
}

void ScriptServer::Hold::release() {
    {
        // Set under the mutex, so a waiter that has just found it false cannot miss the
        // notification before it sleeps.
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_released.notify_all();
}

bool ScriptServer::Hold::released() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

int ScriptServer::Hold::arrived() const {
    std::lock_guard lock(m_mutex);
    return m_arrived;
}

int ScriptServer::Hold::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

std::shared_ptr<ScriptServer::Hold> ScriptServer::hold() {
    auto h = std::make_shared<Hold>();
    QMutexLocker lock(&d->mutex);
    d->holds.push_back(h);
    return h;
}

ScriptServer::Handler ScriptServer::reply(int status, std::string body, std::string contentType) {
    return [=](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content(body, contentType);
    };
}

// The request is already in seen() while it is held, since it is recorded before its handler runs.
ScriptServer::Handler ScriptServer::held(std::shared_ptr<Hold> hold, Handler handler) {
    return [hold = std::move(hold), handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        hold->wait();
        handler(req, res);
    };
}

ScriptServer::Handler ScriptServer::heldReply(std::string body, size_t cut, std::shared_ptr<Hold> hold) {
    auto text = std::make_shared<const std::string>(std::move(body));
    return [text, cut, hold](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(text->size(), "application/json; charset=utf-8",
                                 [text, cut, hold](size_t offset, size_t, httplib::DataSink &sink) {
                                     // httplib calls this again with the offset reached so far.
                                     // For a 10-byte body cut at 4, the call at offset 0 writes 4
                                     // bytes; the call at offset 4 waits, then writes the other 6.
                                     // A cut of 0 holds the whole body back. The cut must not
                                     // exceed the body's size.
                                     if (offset < cut)
                                         return sink.write(text->data(), cut);
                                     hold->wait();
                                     return sink.write(text->data() + offset, text->size() - offset);
                                 });
    };
}
