// The quotes list over a book of 2,000 quotes of mixed statuses (lines,
// payment plans, instalments, some paid, cancelled or abandoned): the time
// from opening the list until its first cards are on screen, the server's
// query, the transfer, decoding, sorting and layout included. The stand-in
// server runs in a process of its own and the list is measured in a fresh
// process, so the figures are the app's alone. Goal: under 150 ms.
//
// The same binary plays three parts:
//   bench_quotes                        runs everything below and prints the figures
//   bench_quotes --seed DIR             fills a server data folder and prints the account
//   bench_quotes --measure URL DIR EMAIL PASSWORD BOOK
#include "bench_process.h"
#include "bench_stats.h"

#include "support/app_session.h"
#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/mail_drop.h"
#include "core/stand_in_server.h"
#include "screens/quotes/budget_card.h"
#include "screens/quotes/budgets_screen.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kQuotes = 2000;
constexpr int kOpens = 15;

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

QJsonObject quoteBody(int i) {
    const double price = 100 + (i % 40) * 25;
    QJsonArray items{QJsonObject{{"label", QStringLiteral("Decoración %1").arg(i)}, {"kind", "item"}, {"amount", price * 0.6},
                                 {"price", price}, {"quantity", 1 + i % 3}},
                     QJsonObject{{"label", "Movilidad"}, {"kind", "expense"}, {"amount", 30}, {"price", 30}, {"quantity", 1}}};
    QJsonArray shares;
    if (i % 2 == 0)
        shares = {QJsonObject{{"percent", 30}, {"note", "Adelanto"}, {"dueDate", "2025-03-10"}},
                  QJsonObject{{"percent", 30}, {"dueDate", "2025-04-10"}},
                  QJsonObject{{"percent", 40}, {"dueDate", "2030-05-10"}}};
    return {{"name", QStringLiteral("Evento %1").arg(i)},
            {"serviceLabel", "Decoración"},
            {"kind", i % 5 == 0 ? "product" : "service"},
            {"chargeExpenses", false},
            {"serviceAmount", 0},
            {"currency", "PEN"},
            {"exchangeRate", 1},
            {"occurredAt", QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate)},
            {"customerName", QStringLiteral("Cliente %1").arg(i % 150)},
            {"paymentTermsLabel", i % 2 == 0 ? QJsonValue("30/30/40") : QJsonValue()},
            {"paymentInstalments", shares},
            {"items", items}};
}

int seed(const QString &dir) {
    QString line;
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Eventos Ñusta"), QStringLiteral("PEN"));
        if (account.token.isEmpty())
            return 1;
        line = account.email + u' ' + account.password + QStringLiteral(" %1").arg(account.bookId);
        auto call = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return server.call(method, path, body, account.token, account.bookId);
        };
        const QString today = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        for (int i = 0; i < kQuotes; ++i) {
            const auto made = call("POST", QStringLiteral("/api/budgets"), quoteBody(i));
            const qint64 id = made.json.value(QStringLiteral("id")).toInteger();
            if (!id)
                return 1;
            const QString at = QStringLiteral("/api/budgets/%1").arg(id);
            const int kind = i % 6;  // 0 draft, 1 sent, 2-4 recorded (then paid, cancelled, abandoned), 5 archived draft
            if (kind == 5)
                call("POST", at + QStringLiteral("/archive"), {{"archived", true}});
            if (kind < 1 || kind > 4)
                continue;
            call("POST", at + QStringLiteral("/send"));
            if (kind == 1)
                continue;
            const QString token =
                call("POST", at + QStringLiteral("/preview")).json.value("publicUrl").toString().section(u'/', -1);
            server.callRaw("POST", QStringLiteral("/m/quotes/%1/approve").arg(token), "signerName=Ana",
                           "application/x-www-form-urlencoded");
            call("POST", at + QStringLiteral("/post"));
            if (kind == 2 && i % 2 == 0)
                call("POST", at + QStringLiteral("/instalments/0/pay"), {{"paidAt", today}, {"paidWith", "Yape"}});
            else if (kind == 3)
                call("POST", at + QStringLiteral("/cancel"));
            else if (kind == 4)
                call("POST", at + QStringLiteral("/abandon"));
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

    Gallery::Window window;
    window.show(new QWidget);
    for (int i = 0; i < kOpens; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto *screen = new BudgetsScreen(api, api.session());
        QEventLoop loop;
        QObject::connect(screen, &BudgetsScreen::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        window.navigator()->push(screen);
        loop.exec();
        // The cards are on screen once the event loop has laid out and painted them.
        QCoreApplication::processEvents();
        screen->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        int cards = 0;
        for (BudgetCard *card : screen->findChildren<BudgetCard *>())
            cards += card->isVisible();
        if (screen->visible().size() < 1000 || cards < 1) {
            std::fprintf(stderr, "%lld quotes listed, %d cards on view\n", qsizetype(screen->visible().size()), cards);
            return 1;
        }
        std::printf("open_ms=%.3f quotes=%lld\n", ms, qsizetype(screen->visible().size()));
        window.navigator()->finish(screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}

int orchestrate() {
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    const QStringList account =
        QString::fromUtf8(bench::runChild({QStringLiteral("--seed"), dir}, 1800000)).split(u' ', Qt::SkipEmptyParts);
    if (account.size() != 3)
        return 1;

    QProcess server;
    const QString origin = bench::startStandIn(server, dir, TARVIK_SERVER_BINARY);
    if (origin.isEmpty())
        return 1;

    std::printf("bench_quotes: quotes list, opening to first cards shown, server in its own process\n");
    const QByteArray out = bench::runChild(
        {QStringLiteral("--measure"), origin, dir, account[0], account[1], account[2]}, 600000);
    std::vector<double> ms;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("open_ms="))
            ms.push_back(line.mid(8, line.indexOf(' ') - 8).toDouble());
    if (!ms.empty())
        bench::printRow("2000 quotes: first open", bench::spread({ms.front()}), "ms");
    bench::printRow("2000 quotes: open to first cards", bench::spread(ms), "ms");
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
