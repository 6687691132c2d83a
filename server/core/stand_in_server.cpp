#include "core/stand_in_server.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/demo_seed.h"
#include "core/mail_drop.h"
#include "core/security.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <thread>

namespace standin {

struct StandInServer::Impl {
    std::unique_ptr<ServerContext> ctx;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<ApiRouter> router;
    std::thread thread;
    quint16 port = 0;
    QString error;
    QString demoEmail;
    QString demoPassword;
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
        http.set_payload_max_length(size_t(options.maxUploadBytes) + 1024 * 1024);
        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            const QString code = res.status == 404   ? QStringLiteral("not_found")
                                 : res.status == 413 ? QStringLiteral("file_too_large")
                                                     : QStringLiteral("request_failed");
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("error"), code},
                                                              {QStringLiteral("code"), code}})
                                        .toJson(QJsonDocument::Compact);
            res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));

        std::vector<ServerArea> areas;
        areas.reserve(registeredAreas().size());
        for (const AreaRegistration &reg : registeredAreas()) {
            areas.emplace_back(*d->router, *d->ctx);
            reg.setup(areas.back());
        }

        for (const QString &email : options.superAdmins)
            d->ctx->db().exec("UPDATE users SET is_super_admin = 1 WHERE email = ?", {email});

        if (options.seedDemo) {
            const DemoSeed seed = seedDemoAccount(*d->ctx, options.demoEmail, options.demoPassword);
            if (seed.userId > 0) {
                for (ServerArea &area : areas)
                    for (const auto &seeder : area.seeders())
                        seeder(*d->ctx, seed);
            }
            d->demoEmail = options.demoEmail;
            d->demoPassword = seed.userId > 0 ? options.demoPassword : QString();
        }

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

void StandInServer::advanceClock(qint64 seconds) {
    if (d->ctx)
        d->ctx->advanceClock(seconds);
}

bool StandInServer::setSuperAdmin(const QString &email, bool on) {
    return d->ctx && d->ctx->db().exec("UPDATE users SET is_super_admin = ? WHERE email = ?", {on, email}) > 0;
}

QString StandInServer::demoEmail() const { return d->demoEmail; }

QString StandInServer::demoPassword() const { return d->demoPassword; }

ServerContext *StandInServer::context() { return d->ctx.get(); }

}  // namespace standin
