// The products screen over a catalogue of 5,000 products (accented names,
// half of them with pictures the app has not cached yet): the time from
// opening the screen until its first cards are on screen, and the resident
// memory then. The stand-in server runs in a process of its own and the
// screen is measured in a fresh process, so the figures are the app's alone.
// Goals: under 150 ms and under 130 MB.
//
// The same binary plays three parts:
//   bench_products                        runs everything below and prints the figures
//   bench_products --seed DIR             fills a server data folder and prints the account
//   bench_products --measure URL DIR EMAIL PASSWORD BOOK
#include "bench_process.h"
#include "bench_stats.h"

#include "api/products_api.h"
#include "support/app_session.h"
#include "support/gallery.h"

#include "core/mail_drop.h"
#include "core/stand_in_server.h"
#include "screens/products/products_screen.h"
#include "screens/products/stock_steps.h"
#include "ui/image_cache.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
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
constexpr int kOpens = 10;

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

QByteArray picture(int i) {
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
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
                             {QStringLiteral("stockQty"), i % 40},
                             {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                             {QStringLiteral("category"), QString::fromUtf8(kWords[(i / 3) % 10])}};
            const auto made = server.call("POST", QStringLiteral("/api/products"), body, account.token, account.bookId);
            const qint64 id = made.json.value(QStringLiteral("id")).toInteger();
            if (!id)
                return 1;
            if (i % 2 == 0)
                server.upload(QStringLiteral("/api/products/%1/image").arg(id),
                              {{"image", "p.png", picture(i), "image/png"}}, account.token, account.bookId);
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
    // As the app wires it at start: product photos come from the backend, and none is cached yet.
    ImageCache::shared().setBackend(url, [&api] { return api.session().authHeaders(); });

    // The server's own first answer (its database still cold) is asked for
    // on a connection of its own, outside the client, so that only the app's
    // first open is timed.
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(url + QStringLiteral("/api/products")));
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
    for (int i = 0; i < kOpens; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto *screen = new ProductsScreen(api, api.session());
        QEventLoop loop;
        QObject::connect(screen, &ProductsScreen::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        window.navigator()->push(screen);
        loop.exec();
        // The cards are on screen once the event loop has laid out and painted them.
        QCoreApplication::processEvents();
        screen->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        int cards = 0;
        for (QWidget *w : screen->findChildren<QWidget *>())
            if (w->objectName().startsWith(u"product_") && w->isVisible())
                ++cards;
        if (cards != 10 || screen->products().size() != kProducts)
            return 1;
        std::printf("open_ms=%.3f\n", ms);
        if (i + 1 == kOpens)
            std::printf("rss_kb=%lld\n", bench::residentKb());
        window.navigator()->pop();
        QCoreApplication::processEvents();
    }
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

    std::printf("bench_products: opening the products screen to its first cards, server in its own process\n");
    const QByteArray out = bench::runChild(
        {QStringLiteral("--measure"), origin, dir, account[0], account[1], account[2]}, 600000);
    std::vector<double> ms, listMs;
    long long rss = -1;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("open_ms="))
            ms.push_back(line.mid(8).toDouble());
        else if (line.startsWith("list_ms="))
            listMs.push_back(line.mid(8).toDouble());
        else if (line.startsWith("rss_kb="))
            rss = line.mid(7).toLongLong();
    }
    bench::printRow("5000 products: first open", bench::spread(ms.empty() ? ms : std::vector<double>{ms.front()}), "ms");
    bench::printRow("5000 products: open", bench::spread(ms), "ms");
    bench::printRow("5000 products: list call alone", bench::spread(listMs), "ms");
    std::printf("%-34s %9.1f MB resident after the opens\n", "5000 products: memory", double(rss) / 1024.0);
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
