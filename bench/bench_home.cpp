// The home screen of books of 1,000, 10,000 and 50,000 entries: the time from
// asking for a reload until its first rows are on screen (the newest
// entries, shown while the rest is read), and the resident
// memory then. The stand-in server runs in a process of its own and each size
// is measured in a fresh process, so the figures are the app's alone. Every
// area is registered as the app registers it, so the home screen offers every
// entry it would.
// Goals: 10,000 entries under 100 ms and 120 MB; 50,000 under 150 ms and 130 MB.
//
// The same binary plays three parts:
//   bench_home [COUNT...]             runs everything below at each count (the three above by default)
//   bench_home --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_home --measure URL DIR EMAIL PASSWORD BOOK ENTRIES
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"
#include "ledger_seed.h"

#include "api/ledger_api.h"
#include "support/gallery.h"

#include "app/app_routes.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/home_screen.h"
#include "shell/outbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const std::vector<int> kDefaultSizes{1000, 10000, 50000};
constexpr int kReloads = 10;

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(dir, QStringLiteral("Bodega 1k"),
                              [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
                                  for (const int size : sizes) {
                                      const qint64 book = &size == &sizes.front()
                                                              ? account.bookId
                                                              : server.createBook(account.token,
                                                                                  QStringLiteral("Bodega %1").arg(size));
                                      bench::seedEntries(server, book, account.userId, size);
                                      books << book;
                                  }
                                  return true;
                              });
}

// Runs start() (a reload, or the home made and put on view), which gives
// the home, and times it to the home's first rows painted, then waits for
// the rest of the reload: its milliseconds. The screen's answers always
// come later than the call that asks them.
double timedReload(const std::function<HomeScreen *()> &start) {
    QElapsedTimer clock;
    clock.start();
    HomeScreen *const home = start();
    // Event loops rather than a polling wait, whose naps would be counted.
    QEventLoop loop;
    QObject::connect(home, &HomeScreen::rowsShown, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // The rows are on screen once the event loop has laid out and painted them.
    QCoreApplication::processEvents();
    home->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (home->isLoading()) {
        QEventLoop rest;
        QObject::connect(home, &HomeScreen::reloaded, &rest, &QEventLoop::quit);
        QTimer::singleShot(60000, &rest, &QEventLoop::quit);
        rest.exec();
    }
    return ms;
}

int measure(const QStringList &args) {
    const int entries = args[5].toInt();
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;
    Outbox::instance().load();
    registerAppRoutes(api, api.session());

    // The first open of the session: the home shown, to its first rows.
    Gallery::Window window;
    HomeScreen *home = nullptr;
    const double first = timedReload([&] {
        home = new HomeScreen(ApiService::instance(), ApiService::instance().session());
        window.show(home);
        return home;
    });
    if (home->isLoading() || home->entries().size() != entries)
        return 1;
    std::printf("reload_ms=%.3f\n", first);
    if (bench::firstOnly(args))
        return 0;
    for (int i = 0; i < kReloads; ++i) {
        const double ms = timedReload([home] {
            home->refresh();
            return home;
        });
        if (home->findChildren<EntryCard *>().size() != 10 || home->entries().size() != entries)
            return 1;
        std::printf("reload_ms=%.3f\n", ms);
    }
    std::printf("rss_kb=%lld\n", bench::residentKb());
    // The list call alone (server, transfer and reading into records), to tell
    // the screen's share of a reload from the rest.
    for (int i = 0; i < kReloads / 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::optional<Result<QList<Transaction>>> list;
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        CallHandle call = api.ledger().listTransactions(std::nullopt, &loop, [&](Result<QList<Transaction>> r) {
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
        "bench_home: reload to first rows and resident memory, server in its own process", sizes, TARVIK_SERVER_BINARY,
        [](int size, const bench::Figures &f) {
            const QByteArray name = QByteArray::number(size) + " entries: ";
            bench::printRow((name + "list call alone").constData(), bench::spread(bench::figure(f, "list_ms")), "ms");
            const bench::ListFigures list = bench::listFigures(name, f, "reload_ms");
            bench::printSummary("home", size, list);
            return !list.opens.empty() && !list.cold.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_home", kDefaultSizes, seed, measure, run);
}
