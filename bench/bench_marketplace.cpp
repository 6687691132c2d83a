// The marketplace's public search over 20,000 listed shops holding 200,000
// active products, spread over a city of about 45 by 33 km: "/m/search" with
// a 5 km radius around points inside it, with and without a search word,
// over HTTP on 127.0.0.1 with the stand-in server in a process of its own.
// Goal: under 30 ms a request.
//
// The same binary plays two parts:
//   bench_marketplace             runs everything below and prints the figures
//   bench_marketplace --seed DIR  fills a server data folder through the server's own stores
#include "bench_process.h"
#include "bench_stats.h"

#include "support/server_fixture.h"

#include "accounts/accounts.h"
#include "core/db.h"
#include "core/stand_in_server.h"
#include "products/catalogue_link.h"
#include "products/product_store.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int kShops = 20000;
constexpr int kProductsPerShop = 10;
// Timed requests per search word; measure() sends three more ahead of them and leaves those out of
// the figures.
constexpr int kRequests = 60;
// A degree of latitude is about 111 km, so 0.40 gives some 44 km; at 12 degrees south a degree of
// longitude is about 108.6 km, so 0.30 gives some 33 km.
constexpr double kLatMin = -12.25, kLatMax = -11.85; // about 45 km
constexpr double kLngMin = -77.15, kLngMax = -76.85; // about 33 km

int seed(const QString &dir) {
    static const char *const kGoods[] = {"Arroz",    "Azúcar", "Café",  "Pan",  "Leche", "Atún", "Aceite", "Fideos",
                                         "Galletas", "Jabón",  "Limón", "Piña", "Té",    "Maíz", "Queso",  "Huevos"};
    static const char *const kKinds[] = {"Bodega", "Minimarket", "Panadería", "Frutería", "Ferretería", "Bazar"};
    ServerFixture server;
    const auto owner = server.signUp(QStringLiteral("Cadena"), QStringLiteral("PEN"));
    if (owner.token.isEmpty())
        return 1;
    standin::ServerContext &ctx = *server.server().context();
    standin::Db &db = ctx.db();
    // A fixed seed puts the shops at the same points on every run with the same standard library,
    // so figures can be compared between runs.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(kLatMin, kLatMax), lng(kLngMin, kLngMax);
    db.transaction([&] {
        for (int i = 0; i < kShops; ++i) {
            standin::NewBook book;
            book.name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kKinds[i % 6])).arg(i);
            book.kind = QStringLiteral("company");
            const qint64 bookId = standin::createBook(ctx, owner.userId, book);
            db.exec("UPDATE issues_to_track SET latitude = ?, longitude = ?, listed = 1, listing_blurb = ?, "
                    "location = ? WHERE id = ?",
                    {lat(random), lng(random), QStringLiteral("Todo para la casa"), QStringLiteral("Lima"), bookId});
            for (int j = 0; j < kProductsPerShop; ++j) {
                standin::products::ProductInput in;
                // 3 and 16 share no factor, so a shop's ten goods all differ: shop 0 takes indexes
                // 0, 3, 6, 9, 12, 15, 2, 5, 8 and 11. Index 0, "Arroz", falls to 10 shops in every
                // 16, or 12,500 of them.
                in.name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kGoods[(i * 7 + j * 3) % 16])).arg(j);
                in.saleCents = 100 + (i + j) % 2500;
                in.stockQty = (i + j) % 30;
                standin::products::createProduct(ctx, bookId, in);
            }
            standin::products::publishCatalogue(ctx, bookId);
        }
    });
    // Stopped before the copy, so that the data files are not being written while they are read.
    server.server().stop();
    if (!QDir().mkpath(dir) || !bench::copyTree(server.dataDir(), dir))
        return 1;
    // orchestrate() looks for this word in the child's output to know that the folder is complete.
    std::printf("seeded\n");
    return 0;
}

// One value in each list per timed request, in the same order.
struct Timed {
    std::vector<double> ms;
    std::vector<double> shops;
};

// Stops at the first request that fails or is not answered with 200; out may then be partly
// filled, and the caller drops it.
bool measure(httplib::Client &client, const QString &word, Timed &out) {
    // Seeded afresh on each call, so every search word is asked around the same 63 points.
    std::mt19937 random(11);
    // Centres kept 5 km inside the city, so every circle is full of shops.
    std::uniform_real_distribution<double> lat(kLatMin + 0.05, kLatMax - 0.05), lng(kLngMin + 0.05, kLngMax - 0.05);
    for (int i = 0; i < kRequests + 3; ++i) {
        QString path = QStringLiteral("/m/search?lat=%1&lng=%2&km=5.0").arg(lat(random)).arg(lng(random));
        if (!word.isEmpty())
            path += QStringLiteral("&q=") + word;
        QElapsedTimer clock;
        clock.start();
        const auto res = client.Get(path.toStdString());
        // Read before the body is parsed: the time covers the request and the whole transfer, not
        // the JSON decoding below.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!res || res->status != 200)
            return false;
        if (i < 3)
            continue; // the server's caches warming up
        out.ms.push_back(ms);
        out.shops.push_back(double(QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                                       .object()
                                       .value(QStringLiteral("items"))
                                       .toArray()
                                       .size()));
    }
    return true;
}

int orchestrate() {
    // Declared before the server process, so the folder is removed only after the process object
    // is gone.
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    std::printf("bench_marketplace: seeding %d shops with %d products each...\n", kShops, kShops * kProductsPerShop);
    // Piped output is held in a buffer; without the flush this line could appear only after the
    // long seeding.
    std::fflush(stdout);
    if (!bench::runChild({QStringLiteral("--seed"), dir}, 1800000).contains("seeded"))
        return 1;

    QProcess server;
    const QString origin = bench::startStandIn(server, dir, TARVIK_SERVER_BINARY);
    if (origin.isEmpty())
        return 1;
    httplib::Client client(origin.toStdString());
    // One connection serves all the requests, so the timed ones need not include a new connection
    // each.
    client.set_keep_alive(true);
    std::printf("bench_marketplace: /m/search, 5 km, over HTTP, server in its own process\n");
    int failed = 0;
    // The words go into the URL as they are, so they are plain ASCII: "panaderia" stands against
    // shops seeded as "Panadería", "arroz" against products named "Arroz".
    for (const QString &word : {QString(), QStringLiteral("arroz"), QStringLiteral("panaderia")}) {
        Timed t;
        if (!measure(client, word, t)) {
            ++failed;
            continue;
        }
        const QByteArray name = word.isEmpty() ? QByteArray("5 km, no words") : QByteArray("5 km, q=") + word.toUtf8();
        bench::printRow(name.constData(), bench::spread(t.ms), "ms");
        bench::printRow((name + ": shops found").constData(), bench::spread(t.shops), "shops");
    }
    server.terminate();
    server.waitForFinished(10000);
    // The exit code is the number of searches that failed, 0 to 3.
    return failed;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Any other arguments, including --seed without a folder, run the whole benchmark.
    if (args.value(0) == u"--seed" && args.size() == 2)
        return seed(args[1]);
    return orchestrate();
}
