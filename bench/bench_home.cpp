// The home screen of books of 1,000, 10,000 and 50,000 entries: the time from
// asking for a reload until its first rows are on screen, and the resident
// memory then. The stand-in server runs in a process of its own and each size
// is measured in a fresh process, so the figures are the app's alone.
// Goals: 10,000 entries under 100 ms and 120 MB; 50,000 under 300 ms and 150 MB.
//
// The same binary plays three parts:
//   bench_home                        runs everything below and prints the figures
//   bench_home --seed DIR             fills a server data folder and prints the account
//   bench_home --measure URL DIR EMAIL PASSWORD BOOK ENTRIES
#include "bench_process.h"
#include "bench_stats.h"
#include "ledger_seed.h"

#include "api/ledger_api.h"
#include "support/app_session.h"
#include "support/gallery.h"

#include "core/mail_drop.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/home_screen.h"
#include "shell/outbox.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kSizes[] = {1000, 10000, 50000};
constexpr int kReloads = 10;

bool copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target)
                                  : !QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

int seed(const QString &dir) {
    QString line;
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Bodega 1k"), QStringLiteral("PEN"));
        if (account.token.isEmpty())
            return 1;
        line = account.email + u' ' + account.password;
        for (int size : kSizes) {
            const qint64 book = size == kSizes[0]
                                    ? account.bookId
                                    : server.createBook(account.token, QStringLiteral("Bodega %1").arg(size));
            bench::seedEntries(server, book, account.userId, size);
            line += QStringLiteral(" %1").arg(book);
        }
        server.server().stop();
        if (!QDir().mkpath(dir) || !copyTree(server.dataDir(), dir))
            return 1;
    }
    std::printf("%s\n", qPrintable(line));
    return 0;
}

int measure(const QStringList &args) {
    const QString url = args[0], dir = args[1], email = args[2], password = args[3];
    const qint64 book = args[4].toLongLong();
    const int entries = args[5].toInt();
    AppSession::isolate();
    Gallery::installTheme();
    standin::MailDrop mail;
    mail.open(dir + QStringLiteral("/mail"), false);
    if (!AppSession::signIn(url, [&mail](const QString &e) { return mail.latestCode(e); }, email, password))
        return 1;
    ApiService &api = ApiService::instance();
    api.session().setActiveIssueToTrack(book);
    Outbox::instance().load();

    Gallery::Window window;
    auto *home = new HomeScreen(ApiService::instance(), ApiService::instance().session());
    window.show(home);
    if (!QTest::qWaitFor([&] { return !home->isLoading() && home->entries().size() == entries; }, 60000))
        return 1;
    for (int i = 0; i < kReloads; ++i) {
        QElapsedTimer clock;
        clock.start();
        // An event loop rather than a polling wait, whose naps would be counted.
        QEventLoop loop;
        QObject::connect(home, &HomeScreen::reloaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        home->refresh();
        loop.exec();
        // The rows are on screen once the event loop has laid out and painted them.
        QCoreApplication::processEvents();
        home->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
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

int orchestrate() {
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    const QStringList account = QString::fromUtf8(bench::runChild({QStringLiteral("--seed"), dir}, 600000)).split(u' ', Qt::SkipEmptyParts);
    if (account.size() != 2 + int(std::size(kSizes)))
        return 1;

    QProcess server;
    const QString origin = bench::startStandIn(server, dir, TARVIK_SERVER_BINARY);
    if (origin.isEmpty())
        return 1;

    std::printf("bench_home: reload to first rows and resident memory, server in its own process\n");
    int failures = 0;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const QByteArray out = bench::runChild({QStringLiteral("--measure"), origin, dir, account[0], account[1],
                                         account[2 + int(i)], QString::number(kSizes[i])},
                                        600000);
        std::vector<double> ms, listMs;
        long long rss = -1;
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("reload_ms="))
                ms.push_back(line.mid(10).toDouble());
            else if (line.startsWith("list_ms="))
                listMs.push_back(line.mid(8).toDouble());
            else if (line.startsWith("rss_kb="))
                rss = line.mid(7).toLongLong();
        }
        if (ms.empty())
            ++failures;
        const QByteArray name = QByteArray::number(kSizes[i]) + " entries: reload";
        bench::printRow(name.constData(), bench::spread(ms), "ms");
        bench::printRow(QByteArray::number(kSizes[i]).append(" entries: list call alone").constData(),
                        bench::spread(listMs), "ms");
        std::printf("%-34s %9.1f MB resident after the reloads\n", QByteArray::number(kSizes[i]).append(" entries: memory").constData(),
                    double(rss) / 1024.0);
    }
    server.terminate();
    server.waitForFinished(10000);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--seed" && args.size() == 2)
        return seed(args[1]);
    if (args.value(0) == u"--measure" && args.size() == 7)
        return measure(args.mid(1));
    return orchestrate();
}
