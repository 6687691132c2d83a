#include "core/stand_in_server.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/mail_drop.h"
#include "core/security.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace standin {

namespace {

constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 100;

QByteArray errorText(const QString &code, const QString &message = {}) {
    QJsonObject body{{QStringLiteral("error"), code}, {QStringLiteral("code"), code}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The payload limit counts a Content-Length only: this version of cpp-httplib
// reads a chunked body, or one without a length, whole into memory, however
// long it grows. The app always sends a length, so such a request is refused
// before its body is read.
bool bodyWithoutLength(const httplib::Request &req) {
    if (req.has_header("Transfer-Encoding"))
        return true;
    const bool takesBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "PRI";
    return takesBody && !req.has_header("Content-Length");
}

// Answers, then drops the connection: what the client sends next cannot be
// trusted to start a request. A provider that reports failure once the answer
// is written is what makes the server hang up instead of waiting for more.
void answerAndClose(httplib::Response &res, int status, const QByteArray &body) {
    const std::string text = body.toStdString();
    res.status = status;
    res.set_header("Connection", "close");
    res.set_content_provider(text.size(), "application/json; charset=utf-8",
                             [text](size_t offset, size_t, httplib::DataSink &sink) {
                                 sink.write(text.data() + offset, text.size() - offset);
                                 return false;
                             });
}

} // namespace

struct StandInServer::Impl {
    std::unique_ptr<ServerContext> ctx;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<ApiRouter> router;
    std::thread thread;
    quint16 port = 0;
    QString error;
    QString demoEmail;
    QString demoPassword;
    // Written by the HTTP workers, read by the test's thread. It outlives
    // each run of the server, so a restart keeps what was logged before it.
    std::atomic<bool> logging{false};
    mutable std::mutex logMutex;
    QList<LoggedRequest> log;
    std::atomic<int> pastLog{0};

    void record(const httplib::Request &req, const httplib::Response &res) {
        if (!logging.load(std::memory_order_relaxed)) {
            ++pastLog;
            return;
        }
        LoggedRequest entry;
        entry.method = QByteArray::fromStdString(req.method);
        entry.path = QString::fromStdString(req.path);
        QStringList pairs;
        for (const auto &[name, value] : req.params)
            pairs << QString::fromStdString(name) + QLatin1Char('=') + QString::fromStdString(value);
        entry.query = pairs.join(QLatin1Char('&'));
        entry.status = res.status;
        const std::lock_guard<std::mutex> lock(logMutex);
        if (logging.load(std::memory_order_relaxed))
            log.append(std::move(entry));
        ++pastLog;
    }
};

StandInServer::StandInServer() : d(std::make_unique<Impl>()) {}

StandInServer::~StandInServer() { stop(); }

quint16 StandInServer::start(const QString &dataDir, quint16 port, bool seedDemo) {
    StandInOptions options;
    options.dataDir = dataDir;
    options.port = port;
    options.seedDemo = seedDemo;
    return start(options);
}

quint16 StandInServer::start(const StandInOptions &givenOptions) {
    stop();
    d->error.clear();
    StandInOptions options = givenOptions;
    if (options.seedDemo && options.demoPassword.isEmpty())
        options.demoPassword = qEnvironmentVariable("TARVIK_DEMO_PASSWORD");
    if (options.seedDemo && options.demoPassword.isEmpty())
        options.demoPassword = security::newToken().left(16);

    try {
        d->ctx = std::make_unique<ServerContext>(options);
        d->ctx->open();
        d->http = std::make_unique<httplib::Server>();
        d->router = std::make_unique<ApiRouter>(*d->http, *d->ctx);

        httplib::Server &http = *d->http;
        // Each open stream (a chat, a price list) holds a worker for as long as
        // the app listens, and each slow or stuck client holds one until its
        // time-outs: the pool is sized by the options, the chat streams capped below it.
        const size_t workers = size_t(std::max(4, options.workerThreads));
        http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
        http.set_read_timeout(options.readTimeoutSeconds);
        http.set_write_timeout(options.writeTimeoutSeconds);
        http.set_keep_alive_timeout(kKeepAliveSeconds);
        http.set_keep_alive_max_count(kKeepAliveRequests);
        // An answer leaves as its head and then its body: with Nagle's rule a
        // short body waits for the client's delayed acknowledgement of the
        // head, some 40 ms on every small answer.
        http.set_tcp_nodelay(true);
        // The library listens with room for 5 connections not yet accepted.
        // Calls made at once (a counter's sales, the app's first screen)
        // overflow that while the machine is busy: the system drops their
        // openings, the callers try again one second, then three, then seven
        // later, and a call so delayed can outlast the worker's wait for its
        // request and go unanswered. The socket is noted here and given the
        // system's full queue once it is bound.
        auto listening = std::make_shared<std::atomic<socket_t>>(INVALID_SOCKET);
        http.set_socket_options([listening](socket_t sock) {
            httplib::default_socket_options(sock);
            listening->store(sock);
        });
        http.set_payload_max_length(size_t(options.maxUploadBytes) + 1024 * 1024);
        // The body's bytes are still coming and would be read as the next request.
        http.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
            if (!bodyWithoutLength(req))
                return httplib::Server::HandlerResponse::Unhandled;
            answerAndClose(
                res, 411,
                errorText(QStringLiteral("length_required"), QStringLiteral("Send the body with a Content-Length.")));
            return httplib::Server::HandlerResponse::Handled;
        });
        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty() || res.content_provider_)
                return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404) {
                const QByteArray body = errorText(QStringLiteral("not_found"));
                res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
                return httplib::Server::HandlerResponse::Handled;
            }
            // The library's own refusals (a head cut short by the read time-out,
            // a body past the limit) leave the stream in no known state.
            answerAndClose(
                res, res.status,
                errorText(res.status == 413 ? QStringLiteral("file_too_large") : QStringLiteral("request_failed")));
            return httplib::Server::HandlerResponse::Handled;
        }));

        http.set_logger(
            [impl = d.get()](const httplib::Request &req, const httplib::Response &res) { impl->record(req, res); });

        std::vector<ServerArea> areas;
        areas.reserve(registeredAreas().size());
        for (const AreaRegistration &reg : registeredAreas()) {
            areas.emplace_back(*d->router, *d->ctx);
            reg.setup(areas.back());
        }

        if (options.seedDemo) {
            DemoSeed seed;
            for (const ServerArea &area : areas)
                if (area.demoAccountMaker())
                    seed = area.demoAccountMaker()(*d->ctx, options.demoEmail, options.demoPassword);
            if (seed.userId > 0) {
                for (ServerArea &area : areas)
                    for (const auto &seeder : area.seeders())
                        seeder(*d->ctx, seed);
            }
            d->demoEmail = options.demoEmail;
            d->demoPassword = seed.userId > 0 ? options.demoPassword : QString();
        }
        // After the seed, so that the demo account made on a first run gets its flag too.
        for (const QString &email : options.superAdmins)
            d->ctx->db().exec("UPDATE users SET is_super_admin = 1 WHERE email = ?", {email});

        int bound = 0;
        if (options.port == 0)
            bound = http.bind_to_any_port("127.0.0.1");
        else
            bound = http.bind_to_port("127.0.0.1", options.port) ? options.port : -1;
        if (bound <= 0) {
            d->error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options.port);
            stop();
            return 0;
        }
        if (::listen(listening->load(), SOMAXCONN) != 0) {
            d->error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(bound);
            stop();
            return 0;
        }
        d->port = quint16(bound);
        d->ctx->setOrigin(baseUrl());
        d->thread = std::thread([&http] { http.listen_after_bind(); });
        for (int i = 0; i < 500 && !http.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return d->port;
    } catch (const std::exception &e) {
        d->error = QString::fromUtf8(e.what());
        stop();
        return 0;
    }
}

void StandInServer::stop() {
    if (d->ctx)
        d->ctx->setStopping(true);
    if (d->http)
        d->http->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->router.reset();
    d->http.reset();
    d->ctx.reset();
    d->port = 0;
}

bool StandInServer::isRunning() const { return d->http && d->http->is_running(); }

quint16 StandInServer::port() const { return d->port; }

QString StandInServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d->port); }

QString StandInServer::errorString() const { return d->error; }

QString StandInServer::latestMailCode(const QString &email) const {
    return d->ctx ? d->ctx->mail().latestCode(email) : QString();
}

std::optional<MailMessage> StandInServer::latestMail(const QString &email) const {
    return d->ctx ? d->ctx->mail().latestMessage(email) : std::nullopt;
}

void StandInServer::advanceClock(qint64 seconds) {
    if (d->ctx)
        d->ctx->advanceClock(seconds);
}

bool StandInServer::setSuperAdmin(const QString &email, bool on) {
    return d->ctx && d->ctx->db().exec("UPDATE users SET is_super_admin = ? WHERE email = ?", {on, email}) > 0;
}

void StandInServer::setSunatUnreachable(bool on) {
    if (d->ctx)
        d->ctx->setSunatUnreachable(on);
}

void StandInServer::setSunatRefuses(bool on) {
    if (d->ctx)
        d->ctx->setSunatRefuses(on);
}

QString StandInServer::demoEmail() const { return d->demoEmail; }

QString StandInServer::demoPassword() const { return d->demoPassword; }

void StandInServer::setRequestLog(bool on) {
    const std::lock_guard<std::mutex> lock(d->logMutex);
    d->logging = on;
    d->log.clear();
}

QList<LoggedRequest> StandInServer::requestLog() const {
    const std::lock_guard<std::mutex> lock(d->logMutex);
    return d->log;
}

void StandInServer::clearRequestLog() {
    const std::lock_guard<std::mutex> lock(d->logMutex);
    d->log.clear();
}

int StandInServer::answersPastLog() const { return d->pastLog.load(); }

ServerContext *StandInServer::context() { return d->ctx.get(); }

} // namespace standin
