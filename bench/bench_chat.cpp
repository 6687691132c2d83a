// Chat threads under load: 200 event streams open on the stand-in (50
// threads, each followed twice by the shop and twice by the buyer), the time
// from a message's POST until its "data:" line has reached every subscriber
// of its thread (goal: under 50 ms), and ordinary GET calls meanwhile (goal:
// median under 5 ms and at most twice the figure without streams). Over HTTP
// on 127.0.0.1 with the stand-in server in a process of its own.
//
// The same binary plays two parts:
//   bench_chat             runs everything below and prints the figures
//   bench_chat --seed DIR  fills a server data folder through the real endpoints
#include "bench_process.h"
#include "bench_stats.h"

#include "support/server_fixture.h"

#include "core/stand_in_server.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kThreads = 50;
constexpr int kPerSide = 2; // streams per side of each thread: 200 in all
constexpr int kMessages = 60;
constexpr int kGets = 200;

using SteadyClock = std::chrono::steady_clock;

// One shop, kThreads buyers with one purchase each; the tokens and ids go to plan.json.
int seed(const QString &dir) {
    ServerFixture server;
    const auto shop = server.signUp(QStringLiteral("Bodega"));
    auto call = [&](const ServerFixture::Account &a, const char *method, const QString &path, const QJsonObject &body = {}) {
        return server.call(method, path, body, a.token, a.bookId);
    };
    call(shop, "PATCH", QStringLiteral("/api/issue-to-track"), {{"latitude", -12.08}, {"longitude", -77.03}, {"listed", true}});
    const qint64 water = call(shop, "POST", QStringLiteral("/api/products"),
                              {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 100000}})
                             .json.value("id")
                             .toInteger();
    const QString catalogue =
        call(shop, "POST", QStringLiteral("/api/products/catalog-link")).json.value("url").toString().section('/', -1);
    QJsonArray threads;
    for (int i = 0; i < kThreads; ++i) {
        const auto buyer = server.signUp(QStringLiteral("Casa %1").arg(i));
        const qint64 id = call(buyer, "POST", QStringLiteral("/api/purchases"),
                               {{"token", catalogue},
                                {"items", QJsonArray{QJsonObject{{"productId", water}, {"quantity", 1}}}},
                                {"fulfilment", "pickup"}})
                              .json.value("id")
                              .toInteger();
        if (id == 0 || buyer.token.isEmpty())
            return 1;
        threads.append(QJsonObject{{"id", id}, {"buyerToken", buyer.token}, {"buyerBook", buyer.bookId}});
    }
    server.server().stop();
    if (!QDir().mkpath(dir) || !bench::copyTree(server.dataDir(), dir))
        return 1;
    QFile plan(dir + QStringLiteral("/plan.json"));
    if (!plan.open(QIODevice::WriteOnly))
        return 1;
    plan.write(QJsonDocument(QJsonObject{{"shopToken", shop.token}, {"shopBook", shop.bookId}, {"threads", threads}})
                   .toJson());
    std::printf("seeded\n");
    return 0;
}

struct Seat {
    std::string path;
    std::string token;
    qint64 book = 0;
};

// Every subscriber's arrival time of each message id.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<qint64, std::vector<SteadyClock::time_point>> byId;

    void note(qint64 id) {
        {
            std::lock_guard guard(mutex);
            byId[id].push_back(SteadyClock::now());
        }
        changed.notify_all();
    }
    // The last arrival once `count` subscribers have it; nothing after the time-out.
    std::optional<SteadyClock::time_point> waitAll(qint64 id, size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, timeout, [&] { return byId[id].size() >= count; }))
            return std::nullopt;
        return *std::max_element(byId[id].begin(), byId[id].end());
    }
};

class Subscriber {
public:
    Subscriber(const std::string &host, int port, Seat seat, Arrivals &arrivals, std::atomic<int> &open)
        : m_client(host, port) {
        m_thread = std::thread([this, seat, &arrivals, &open] {
            httplib::Request req;
            req.method = "GET";
            req.path = seat.path + "/messages/stream?after=0"; // the threads start empty
            req.headers = {{"Authorization", "Bearer " + seat.token}, {"X-Issue-To-Track-Id", std::to_string(seat.book)}};
            req.response_handler = [&open](const httplib::Response &r) {
                if (r.status == 200)
                    ++open;
                else
                    std::fprintf(stderr, "stream refused: %d\n", r.status);
                return r.status == 200;
            };
            req.content_receiver = [this, &arrivals](const char *data, size_t size, uint64_t, uint64_t) {
                m_pending.append(data, size);
                size_t end;
                while ((end = m_pending.find('\n')) != std::string::npos) {
                    const std::string line = m_pending.substr(0, end);
                    m_pending.erase(0, end + 1);
                    if (line.rfind("data:", 0) == 0)
                        arrivals.note(QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(5)))
                                          .object()
                                          .value(QStringLiteral("id"))
                                          .toInteger());
                }
                return !m_leaving.load();
            };
            httplib::Response res;
            httplib::Error error = httplib::Error::Success;
            m_client.send(req, res, error);
        });
    }
    ~Subscriber() {
        m_leaving = true;
        m_client.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    httplib::Client m_client;
    std::thread m_thread;
    std::string m_pending;
    std::atomic<bool> m_leaving{false};
};

std::vector<double> timeGets(httplib::Client &client, const Seat &shop, const std::vector<Seat> &threads) {
    std::vector<double> out;
    const httplib::Headers headers{{"Authorization", "Bearer " + shop.token}, {"X-Issue-To-Track-Id", std::to_string(shop.book)}};
    for (int i = 0; i < kGets + 5; ++i) {
        // The list of threads, and one thread's history, in turns.
        const std::string path =
            i % 2 ? std::string("/api/conversations") : threads[size_t(i) % threads.size()].path + "/messages";
        QElapsedTimer clock;
        clock.start();
        const auto res = client.Get(path, headers);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!res || res->status != 200)
            return {};
        if (i >= 5)
            out.push_back(ms);
    }
    return out;
}

int orchestrate() {
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    std::printf("bench_chat: seeding %d threads...\n", kThreads);
    std::fflush(stdout);
    if (!bench::runChild({QStringLiteral("--seed"), dir}, 600000).contains("seeded"))
        return 1;
    QFile planFile(dir + QStringLiteral("/plan.json"));
    if (!planFile.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject plan = QJsonDocument::fromJson(planFile.readAll()).object();
    const Seat shopSeat{{}, plan.value("shopToken").toString().toStdString(), plan.value("shopBook").toInteger()};
    std::vector<Seat> orderSeats, purchaseSeats;
    for (const QJsonValue &v : plan.value("threads").toArray()) {
        const QJsonObject t = v.toObject();
        const qint64 id = t.value("id").toInteger();
        orderSeats.push_back({"/api/orders/" + std::to_string(id), shopSeat.token, shopSeat.book});
        purchaseSeats.push_back({"/api/purchases/" + std::to_string(id), t.value("buyerToken").toString().toStdString(),
                                 t.value("buyerBook").toInteger()});
    }

    QProcess server;
    const QString origin = bench::startStandIn(
        server, dir, TARVIK_SERVER_BINARY,
        {QStringLiteral("--workers"), QStringLiteral("256"), QStringLiteral("--chat-streams"), QStringLiteral("220,120")});
    if (origin.isEmpty())
        return 1;
    const int port = QUrl(origin).port();
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    // A request leaves as its head and then its body: without this, Nagle's
    // rule holds the body for the server's delayed acknowledgement (some 40 ms).
    client.set_tcp_nodelay(true);

    Arrivals arrivals;
    std::atomic<int> open{0};
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (int i = 0; i < kThreads; ++i)
        for (int k = 0; k < kPerSide; ++k) {
            subscribers.push_back(std::make_unique<Subscriber>("127.0.0.1", port, orderSeats[size_t(i)], arrivals, open));
            subscribers.push_back(std::make_unique<Subscriber>("127.0.0.1", port, purchaseSeats[size_t(i)], arrivals, open));
        }
    for (int i = 0; i < 500 && open.load() < int(subscribers.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("bench_chat: %d of %zu streams open\n", open.load(), subscribers.size());
    if (open.load() < int(subscribers.size()))
        return 1;

    std::vector<double> delivery;
    for (int m = 0; m < kMessages; ++m) {
        const Seat &from = m % 2 ? purchaseSeats[size_t(m % kThreads)] : orderSeats[size_t(m % kThreads)];
        const httplib::Headers headers{{"Authorization", "Bearer " + from.token},
                                       {"X-Issue-To-Track-Id", std::to_string(from.book)}};
        const auto sentAt = SteadyClock::now();
        const auto res = client.Post(from.path + "/messages", headers, "{\"body\":\"hola\"}", "application/json");
        if (!res || res->status != 201) {
            std::fprintf(stderr, "send refused: %d %s\n", res ? res->status : 0, res ? res->body.c_str() : "");
            return 1;
        }
        const qint64 id = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("id").toInteger();
        const auto last = arrivals.waitAll(id, 2 * kPerSide, std::chrono::milliseconds(5000));
        if (!last) {
            std::fprintf(stderr, "message %lld did not reach every subscriber\n", id);
            return 1;
        }
        delivery.push_back(std::chrono::duration<double, std::milli>(*last - sentAt).count());
    }
    const std::vector<double> busy = timeGets(client, shopSeat, orderSeats);
    subscribers.clear();
    // The same calls on the same threads once the streams are gone (the
    // server notices a gone client within half a second): measured before
    // the messages, the lists would be empty and the figures not alike.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::vector<double> quiet = timeGets(client, shopSeat, orderSeats);
    if (quiet.empty())
        return 1;

    std::printf("bench_chat: %d streams, messages POSTed over HTTP, server in its own process\n", open.load());
    bench::printRow("POST to data: on every subscriber", bench::spread(delivery), "ms");
    bench::printRow("GET, 200 streams open", bench::spread(busy), "ms");
    bench::printRow("GET, the streams closed", bench::spread(quiet), "ms");
    server.terminate();
    server.waitForFinished(10000);
    return busy.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--seed" && args.size() == 2)
        return seed(args[1]);
    return orchestrate();
}
