// The counter over active catalogues of products: the time from the
// search pause running out (the debounce firing) until the matching rows are
// on screen, the server's query, the transfer, decoding, sorting and layout
// included. The stand-in server runs in a process of its own and the counter
// is measured in a fresh process for each size, so the figures are the app's
// alone. Goal at 5,000 products: under 50 ms.
//
// The same binary plays three parts:
//   bench_sale [COUNT...]             runs everything below at each count (5,000 by default)
//   bench_sale --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_sale --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"
#include "catalogue_seed.h"

#include "api/products_api.h"
#include "support/gallery.h"

#include "core/db.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"
#include "screens/sales/sale_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kDefaultProducts = 5000;
// Products made through the server's calls; a larger catalogue is made of their copies.
constexpr int kMadeProducts = 1000;
constexpr int kSearches = 20;

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedCatalogueBooks(dir, sizes, {kMadeProducts, false, 1});
}

int measure(const QStringList &args) {
    const QString url = args[0];
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;

    // The server's own first answer (its database still cold) is asked for
    // on a connection of its own, outside the client.
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(url + QStringLiteral("/api/products?activeOnly=1&limit=100")));
        for (const auto &[name, value] : api.session().authHeaders())
            request.setRawHeader(name, value);
        QNetworkReply *reply = net.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
    }

    Gallery::Window window;
    window.show(new QWidget);
    auto *screen = new SaleScreen(api, api.session());
    {
        QEventLoop loop;
        QObject::connect(screen, &SaleScreen::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        window.navigator()->push(screen);
        loop.exec();
    }
    static const char *const kQueries[] = {"café",      "limón",    "jabón",    "azúcar rubia", "piña",
                                           "té andino", "maíz",     "galletas", "atún extra",   "ñoquis",
                                           "rubia",     "orgánico", "clásica",  "en grano",     "del norte",
                                           "andino",    "extra",    "sku-1",    "sku-",         "jab"};
    for (int i = 0; i < bench::opensOf(args, kSearches); ++i) {
        // Each query differs from the one before it, or the counter would fetch nothing.
        const QString query = QString::fromUtf8(kQueries[i]);
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QObject::connect(screen, &SaleScreen::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        screen->search(query);
        loop.exec();
        // The rows are on screen once the event loop has laid out and painted them.
        QCoreApplication::processEvents();
        // The rows of the query before go too, as the event loop would let them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        int rows = 0;
        for (QWidget *w : screen->findChildren<QWidget *>())
            if (w->objectName().startsWith(u"saleProduct_") && w->isVisible())
                ++rows;
        if (screen->shown().isEmpty() || rows < qMin<qsizetype>(10, screen->shown().size())) {
            std::fprintf(stderr, "\"%s\": %lld matches, %d rows on view\n", qPrintable(query),
                         qsizetype(screen->shown().size()), rows);
            return 1;
        }
        std::printf("search_ms=%.3f rows=%lld\n", ms, qsizetype(screen->shown().size()));
    }
    std::printf("rss_kb=%lld\n", bench::residentKb());
    return 0;
}

int run(const std::vector<int> &sizes) {
    return bench::runSizes(
        "bench_sale: counter search, debounce firing to rows shown, server in its own process", sizes,
        TARVIK_SERVER_BINARY, [](int size, const bench::Figures &f) {
            const bench::ListFigures list =
                bench::listFigures(QByteArray::number(size) + " active products: ", f, "search_ms");
            bench::printSummary("sale", size, list);
            return !list.opens.empty() && !list.cold.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_sale", {kDefaultProducts}, seed, measure, run);
}
