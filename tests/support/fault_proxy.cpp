/*
 * Relays HTTP requests between the app and a server on loopback, spoiling chosen ones on the way.
 * One acceptor thread hands each app connection to a thread of its own, where serve() cuts the
 * byte stream into requests, asks the policy for a fault and lets relay() fetch the whole answer
 * over a fresh server connection. Counters, settings and the set of open sockets are shared with
 * the caller's threads under one mutex. start() must succeed before port() or baseUrl() mean
 * anything, and stop() wakes and joins every thread before it closes the listener.
 */
#include "fault_proxy.h"

#include <QList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds each wait for more bytes, not a whole request. An app connection that stays idle this
// long between requests is closed too, since serve() waits through the same readMore().
constexpr int kIoTimeoutMs = 30'000;

// Waits for fd to be readable; false on time-out or error.
bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return; without it SIGPIPE would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes) { return writeAll(fd, bytes.constData(), size_t(bytes.size())); }

// Appends what arrives to buffer; false at end of stream, error or time-out.
bool readMore(int fd, QByteArray &buffer) {
    if (!readable(fd, kIoTimeoutMs))
        return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    buffer.append(chunk, qsizetype(n));
    return true;
}

void resetAndClose(int fd) {
    // Linger on with a zero time-out makes close() drop unsent data and send a RST, so the peer
    // sees a reset rather than an orderly end of stream.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

// The value of a header in a head (up to its blank line), or null.
QByteArray headerValue(const QByteArray &head, const QByteArray &name) {
    const QList<QByteArray> lines = head.split('\n');
    // Starts past the request or status line, which may hold a colon of its own. The name must be
    // given in lower case, and the first match wins.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The head with its Connection header set to value.
QByteArray withConnection(const QByteArray &head, const QByteArray &value) {
    QList<QByteArray> lines = head.split('\n');
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // Drops the blank end of the head, which is put back after the new header. With "close",
        // "GET / HTTP/1.1", "Connection: keep-alive" and a blank line become "GET / HTTP/1.1",
        // "Connection: close" and a blank line.
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (i > 0 && colon > 0 && line.left(colon).trimmed().toLower() == "connection")
            continue;
        out += line + "\r\n";
    }
    return out + "Connection: " + value + "\r\n\r\n";
}

int connectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

// The mutex guards everything declared from stopping down. The port, the listener and the wake
// pipe are set by start() before the acceptor thread exists, and upstream is atomic, so these are
// read without it.
struct FaultProxy::Impl {
    std::atomic<quint16> upstream;
    quint16 port = 0;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::thread acceptor;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    Policy policy;
    std::chrono::milliseconds delay{1000};
    int requests = 0;
    int inFlight = 0;
    std::map<Fault, int> applied;
    // Sockets of both sides, so that stop() can shut them down and wake threads blocked on them. A
    // socket must leave the set before it is closed: its number may be reused at once, and stop()
    // would then shut down a stranger.
    std::set<int> openFds;
    std::vector<std::thread> connections;

    explicit Impl(quint16 up) : upstream(up) {}

    void track(int fd) {
        std::lock_guard guard(mutex);
        openFds.insert(fd);
    }
    void untrack(int fd) {
        std::lock_guard guard(mutex);
        openFds.erase(fd);
    }
    // Sleeps for the delay unless the relay stops first; false when it stopped.
    bool hold() {
        std::unique_lock lock(mutex);
        // Waiting on the predicate under the mutex means a stop that came before the wait is seen
        // at once, not slept through.
        return !stopped.wait_for(lock, delay, [this] { return stopping; });
    }
    void settled() {
        std::lock_guard guard(mutex);
        --inFlight;
    }

    void acceptLoop() {
        for (;;) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0)
                continue;
            // Checked before the listener, so a stop wins over a connection that is waiting as
            // well.
            if (p[1].revents)
                return;
            const int client = ::accept(listenFd, nullptr, nullptr);
            if (client < 0)
                continue;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // The check and the insertion share one lock. stop() goes through openFds only once,
            // so a client added after that would never be shut down.
            std::lock_guard guard(mutex);
            if (stopping) {
                ::close(client);
                return;
            }
            openFds.insert(client);
            connections.emplace_back([this, client] { serve(client); });
        }
    }

    // One connection from the app: request after request until it closes or a fault ends it.
    void serve(int client) {
        QByteArray buffer;
        bool open = true;
        while (open) {
            qsizetype headEnd;
            while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0)
                if (!readMore(client, buffer)) {
                    open = false;
                    break;
                }
            if (!open)
                break;
            const QByteArray head = buffer.left(headEnd + 4);
            // A request without the header gives a null value, which converts to 0: no body is
            // awaited.
            const qsizetype length = headerValue(head, "content-length").toLongLong();
            while (buffer.size() < head.size() + length)
                if (!readMore(client, buffer)) {
                    open = false;
                    break;
                }
            if (!open)
                break;
            const QByteArray body = buffer.mid(head.size(), length);
            // Bytes past this request stay in the buffer as the start of the next one.
            buffer.remove(0, head.size() + length);

            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            Request request;
            request.method = requestLine.value(0);
            request.path = requestLine.value(1);
            Policy decide;
            {
                std::lock_guard guard(mutex);
                request.index = requests++;
                ++inFlight;
                // The policy is copied and run outside the lock, so it may call requests() or
                // setDelay() without deadlock.
                decide = policy;
            }
            const Fault fault = decide ? decide(request) : Fault::None;
            if (fault != Fault::None) {
                std::lock_guard guard(mutex);
                // Counted when chosen, before the relay: a dropped answer counts even if the
                // server turns out to be down.
                ++applied[fault];
            }
            if (fault == Fault::Reset) {
                // Each request counted into inFlight is settled once: here, or after relay()
                // returns.
                settled();
                untrack(client);
                resetAndClose(client);
                return;
            }
            open = relay(client, head, body, fault);
            settled();
        }
        untrack(client);
        ::close(client);
    }

    // One request through to the server and its answer back, with its fault;
    // false when the app's connection is to close.
    bool relay(int client, const QByteArray &head, const QByteArray &body, Fault fault) {
        const int server = connectTo(upstream.load());
        if (server < 0)
            return false;
        track(server);
        // One request per server connection: its answer ends where the stream does.
        bool sent = writeAll(server, withConnection(head, "close")) && writeAll(server, body);
        QByteArray answer;
        while (sent && readMore(server, answer)) {
        }
        untrack(server);
        ::close(server);
        if (!sent || answer.isEmpty())
            return false;
        switch (fault) {
        case Fault::DropAnswer:
            return false;
        case Fault::Truncate: {
            // Sends half, but always less than the whole: 301 bytes give 150, 2 give 1, and a
            // single byte gives none. The answer is not empty here.
            const qsizetype cut = std::max<qsizetype>(1, answer.size() / 2);
            writeAll(client, answer.left(std::min(cut, answer.size() - 1)));
            return false;
        }
        case Fault::Delay:
            if (!hold())
                return false;
            break;
        // Passes the answer on unchanged. A reset never gets this far, as serve() handles it
        // before any server connection is made.
        default:
            break;
        }
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            writeAll(client, answer);
            return false;
        }
        const QByteArray answerHead = answer.left(headEnd + 4);
        const bool sized = !headerValue(answerHead, "content-length").isNull()
                           || headerValue(answerHead, "transfer-encoding").toLower().contains("chunked");
        // An answer without a length ends with its connection, as it did from the server.
        const QByteArray rewritten = withConnection(answerHead, sized ? "Keep-Alive" : "close") + answer.mid(headEnd + 4);
        // True keeps the app's connection for its next request; without a length, only closing it
        // marks the end of the answer.
        return writeAll(client, rewritten) && sized;
    }

};

FaultProxy::FaultProxy(quint16 upstreamPort) : d(std::make_unique<Impl>(upstreamPort)) {}

FaultProxy::~FaultProxy() { stop(); }

bool FaultProxy::start() {
    d->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (d->listenFd < 0)
        return false;
    const int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system pick a free one, which getsockname() reads back below.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(d->listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(d->listenFd, 64) != 0)
        return false;
    socklen_t len = sizeof addr;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    d->port = ntohs(addr.sin_port);
    if (::pipe(d->wake) != 0)
        return false;
    d->acceptor = std::thread([this] { d->acceptLoop(); });
    return true;
}

void FaultProxy::stop() {
    // Makes a second call, or one without a successful start(), do nothing; the destructor relies
    // on this.
    if (!d->acceptor.joinable())
        return;
    {
        std::lock_guard guard(d->mutex);
        d->stopping = true;
        for (int fd : d->openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    d->stopped.notify_all();
    (void)!::write(d->wake[1], "x", 1);
    // Joined first, so that no connection thread can be added after the list is taken.
    d->acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard guard(d->mutex);
        // The threads are joined outside the lock, because they need the mutex themselves to
        // untrack their sockets and settle their requests.
        connections.swap(d->connections);
    }
    for (std::thread &t : connections)
        t.join();
    ::close(d->listenFd);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
}

quint16 FaultProxy::port() const { return d->port; }

QString FaultProxy::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d->port); }

// Read anew for each request, so a change also reaches app connections that are already open.
void FaultProxy::setUpstreamPort(quint16 port) { d->upstream = port; }

void FaultProxy::setPolicy(Policy policy) {
    std::lock_guard guard(d->mutex);
    d->policy = std::move(policy);
}

void FaultProxy::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard guard(d->mutex);
    d->delay = delay;
}

int FaultProxy::requests() const {
    std::lock_guard guard(d->mutex);
    return d->requests;
}

std::map<FaultProxy::Fault, int> FaultProxy::applied() const {
    std::lock_guard guard(d->mutex);
    return d->applied;
}

int FaultProxy::inFlight() const {
    std::lock_guard guard(d->mutex);
    return d->inFlight;
}

const char *FaultProxy::name(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::DropAnswer:
        return "answer dropped after commit";
    case Fault::Reset:
        return "connection reset";
    case Fault::Truncate:
        return "answer truncated";
    case Fault::Delay:
        return "answer past the time-out";
    }
    return "?";
}
