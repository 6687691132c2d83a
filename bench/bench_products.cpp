// The products screen over catalogues of products (accented names, many
// with pictures the app has not cached yet): the time from opening the screen
// until its first cards are on screen, and the resident memory then. The
// stand-in server runs in a process of its own and each size is measured in a
// fresh process, so the figures are the app's alone.
// Goals at 5,000 products: under 150 ms and under 130 MB.
//
// The same binary plays three parts:
//   bench_products [COUNT...]             runs everything below at each count (5,000 by default)
//   bench_products --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_products --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"
#include "catalogue_seed.h"

#include "api/products_api.h"
#include "support/gallery.h"

#include "core/db.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"
#include "screens/products/products_screen.h"
#include "screens/products/stock_steps.h"
#include "ui/image_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kDefaultProducts = 5000;
// Products made through the server's calls; a larger catalogue is made of their copies.
constexpr int kMadeProducts = 1000;
constexpr int kOpens = 10;

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedCatalogueBooks(dir, sizes, {kMadeProducts, true, 0});
}

int measure(const QStringList &args) {
    const QString url = args[0];
    const int count = args[5].toInt();
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;
    // As the app wires it at start: product photos come from the backend, and none is cached yet.
    ImageCache::shared().setBackend(url, [&api] { return api.session().authHeaders(); });

    Gallery::Window window;
    window.show(new QWidget);
    if (!bench::timeOpens<ProductsScreen>(
            window, bench::opensOf(args, kOpens), [&api] { return new ProductsScreen(api, api.session()); },
            [count](ProductsScreen *screen) {
                return bench::cardsOnView(screen, u"product_") == 10 && screen->products().size() == count;
            },
            &ProductsScreen::cardsShown, QStringLiteral("rubia 12")))
        return 1;
    if (bench::firstOnly(args))
        return 0;
    // The list call alone (server, transfer, answer cache and reading into
    // records), to tell the screen's share of an open from the rest.
    for (int i = 0; i < kOpens / 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::optional<Result<QList<Product>>> list;
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        CallHandle call = api.products().fetchProducts({}, &loop, [&](Result<QList<Product>> r) {
            list = std::move(r);
            loop.quit();
        });
        loop.exec();
        if (!list || !list->ok())
            return 1;
        std::printf("list_ms=%.3f\n", double(clock.nsecsElapsed()) / 1e6);
    }
    return 0;
}

int run(const std::vector<int> &sizes) {
    return bench::runSizes(
        "bench_products: opening the products screen to its first cards, server in its own process", sizes,
        TARVIK_SERVER_BINARY, [](int size, const bench::Figures &f) {
            const QByteArray name = QByteArray::number(size) + " products: ";
            bench::printRow((name + "list call alone").constData(), bench::spread(bench::figure(f, "list_ms")), "ms");
            const bench::ListFigures list = bench::listFigures(name, f);
            bench::printSummary("products", size, list);
            return !list.opens.empty() && !list.cold.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_products", {kDefaultProducts}, seed, measure, run);
}
