// The counter over an active catalogue of 5,000 products: the time from the
// search pause running out (the debounce firing) until the matching rows are
// on screen, the server's query, the transfer, decoding, sorting and layout
// included. The stand-in server runs in a process of its own and the counter
// is measured in a fresh process, so the figures are the app's alone.
// Goal: under 50 ms.
//
// The same binary plays three parts:
//   bench_sale                        runs everything below and prints the figures
//   bench_sale --seed DIR             fills a server data folder and prints the account
//   bench_sale --measure URL DIR EMAIL PASSWORD BOOK
#include "bench_process.h"
#include "bench_stats.h"

#include "api/products_api.h"
#include "support/app_session.h"
#include "support/gallery.h"

#include "core/mail_drop.h"
#include "core/stand_in_server.h"
#include "screens/sales/sale_screen.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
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

constexpr int kProducts = 5000;
constexpr int kSearches = 20;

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
    static const char *const kWords[] = {"Jabón", "Azúcar",   "Café", "Ñoquis", "Limón",
                                         "Piña",  "Galletas", "Té",   "Maíz",   "Atún"};
    static const char *const kKinds[] = {"rubia", "orgánico", "clásica", "en grano", "del norte", "andino", "extra"};
    QString line;
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Bodega Ñaña"), QStringLiteral("PEN"));
        if (account.token.isEmpty())
            return 1;
        line = account.email + u' ' + account.password + QStringLiteral(" %1").arg(account.bookId);
        for (int i = 0; i < kProducts; ++i) {
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromUtf8(kWords[i % 10]), QString::fromUtf8(kKinds[(i / 10) % 7]))
                                     .arg(i);
            QJsonObject body{{QStringLiteral("name"), name},
                             {QStringLiteral("salePrice"), 1 + (i % 250) * 0.35},
                             {QStringLiteral("costPrice"), (i % 250) * 0.2},
                             {QStringLiteral("stockQty"), 1 + i % 40},
                             {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                             {QStringLiteral("category"), QString::fromUtf8(kWords[(i / 3) % 10])}};
            const auto made = server.call("POST", QStringLiteral("/api/products"), body, account.token, account.bookId);
            const qint64 id = made.json.value(QStringLiteral("id")).toInteger();
            if (!id)
                return 1;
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
    AppSession::isolate();
    Gallery::installTheme();
    standin::MailDrop mail;
    mail.open(dir + QStringLiteral("/mail"), false);
    if (!AppSession::signIn(url, [&mail](const QString &e) { return mail.latestCode(e); }, email, password))
        return 1;
    ApiService &api = ApiService::instance();
    api.session().setActiveIssueToTrack(book);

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
                                           "andino",    "extra",    "sku-1",    "sku-22",       "jab"};
    for (int i = 0; i < kSearches; ++i) {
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
    return 0;
}

int orchestrate() {
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    const QStringList account =
        QString::fromUtf8(bench::runChild({QStringLiteral("--seed"), dir}, 900000)).split(u' ', Qt::SkipEmptyParts);
    if (account.size() != 3)
        return 1;

    QProcess server;
    const QString origin = bench::startStandIn(server, dir, TARVIK_SERVER_BINARY);
    if (origin.isEmpty())
        return 1;

    std::printf("bench_sale: counter search, debounce firing to rows shown, server in its own process\n");
    const QByteArray out = bench::runChild(
        {QStringLiteral("--measure"), origin, dir, account[0], account[1], account[2]}, 600000);
    std::vector<double> ms;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("search_ms="))
            ms.push_back(line.mid(10, line.indexOf(' ') - 10).toDouble());
    bench::printRow("5000 active products: search", bench::spread(ms), "ms");
    server.terminate();
    server.waitForFinished(10000);
    return ms.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--seed" && args.size() == 2)
        return seed(args[1]);
    if (args.value(0) == u"--measure" && args.size() == 6)
        return measure(args.mid(1));
    return orchestrate();
}
