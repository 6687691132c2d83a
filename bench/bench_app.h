#pragma once

// What the benchmarks that drive the app's own screens share, beside the
// process plumbing of bench_process.h (which the server-only benchmarks use
// too, without the app's libraries).

#include "bench_process.h"
#include "bench_stats.h"
#include "record_copies.h"

#include "support/app_session.h"
#include "support/gallery.h"

#include "api/api_service.h"
#include "core/mail_drop.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"
#include "ui/navigator.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace bench {

// What a list benchmark's seed makes in the account: one book per size (its
// id added to books, in the order of the sizes); false when a call failed.
using SeedBooks = std::function<bool(ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books)>;

// A list benchmark's seed ("--seed DIR SIZE...", see listMain): signs up an
// account for a business of that name, lets fill make its books, copies the
// server's data to dir and prints "EMAIL PASSWORD BOOK..."; the exit code.
inline int seedAccount(const QString &dir, const QString &businessName, const SeedBooks &fill) {
    QString line;
    {
        ServerFixture server;
        const auto account = server.signUp(businessName, QStringLiteral("PEN"));
        if (account.token.isEmpty())
            return 1;
        line = account.email + u' ' + account.password;
        QList<qint64> books;
        if (!fill(server, account, books))
            return 1;
        for (const qint64 book : books)
            line += QStringLiteral(" %1").arg(book);
        server.server().stop();
        if (!QDir().mkpath(dir) || !copyTree(server.dataDir(), dir))
            return 1;
    }
    std::printf("%s\n", qPrintable(line));
    return 0;
}

// For a seed: one book per size ("Bodega SIZE") holding that many copies of
// the records plan takes from the account's own book, each book's id added to
// books; false when a book could not be made.
inline bool addCopiedBooks(ServerFixture &server, const ServerFixture::Account &account, const CopyPlan &plan,
                           const std::vector<int> &sizes, QList<qint64> &books) {
    for (const int size : sizes) {
        const qint64 book = server.createBook(account.token, QStringLiteral("Bodega %1").arg(size));
        if (!book)
            return false;
        copyRecords(server.server().context()->db(), plan, account.bookId, book, size);
        books << book;
    }
    return true;
}

// A measuring child's start ("--measure URL DIR EMAIL PASSWORD BOOK SIZE",
// see listMain): the app's settings kept apart from the user's, the
// gallery's theme, signed in to the stand-in at URL as the app signs in (the
// code read from the mail the server drops in DIR/mail), BOOK active. The
// service, or null when the sign-in failed.
inline ApiService *signedInChild(const QStringList &measureArgs) {
    const QString url = measureArgs.value(0), dir = measureArgs.value(1);
    AppSession::isolate();
    Gallery::installTheme();
    standin::MailDrop mail;
    mail.open(dir + QStringLiteral("/mail"), false);
    if (!AppSession::signIn(
            url, [&mail](const QString &e) { return mail.latestCode(e); }, measureArgs.value(2), measureArgs.value(3)))
        return nullptr;
    ApiService &api = ApiService::instance();
    api.session().setActiveIssueToTrack(measureArgs.value(4).toLongLong());
    return &api;
}

// Pushes the screen make() builds on the window and waits (timeoutMs at the
// most) for its loaded signal, then for the event loop to lay out and paint
// its first cards: the milliseconds from the making to the painted cards.
template <typename Screen, typename Make>
double openTimed(Gallery::Window &window, Make make, Screen *&screen, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    screen = make();
    QEventLoop loop;
    QObject::connect(screen, &Screen::loaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window.navigator()->push(screen);
    loop.exec();
    QCoreApplication::processEvents();
    screen->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The server's answer to path alone, as the app asks it (the session's
// headers, one kept-alive connection): two requests while the server warms
// up, then `requests` timed ones, each printed as "server_ms=... kib=...".
// False when one failed.
inline bool timeAnswer(const QString &url, ApiService &api, const char *path, int requests) {
    httplib::Client client(url.toStdString());
    client.set_keep_alive(true);
    client.set_read_timeout(120);
    httplib::Headers headers;
    for (const auto &[name, value] : api.session().authHeaders())
        headers.emplace(name.toStdString(), value.toStdString());
    for (int i = 0; i < requests + 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto res = client.Get(path, headers);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!res || res->status != 200)
            return false;
        if (i >= 2)
            std::printf("server_ms=%.3f kib=%.1f\n", ms, double(res->body.size()) / 1024.0);
    }
    return true;
}

// The screen's cards on view: its children of type Card whose object name
// starts with prefix.
template <typename Card = QWidget>
int cardsOnView(const QWidget *screen, QStringView prefix = {}) {
    int cards = 0;
    for (const Card *card : screen->findChildren<Card *>())
        cards += card->isVisible() && card->objectName().startsWith(prefix);
    return cards;
}

// Opens the list screen make() builds `opens` times on the window (each
// popped before the next), printing "open_ms=..." for each and "rss_kb=..."
// after the last. firstCards(screen) says whether an open brought the whole
// list and its first cards on view (and on stderr what it saw when not);
// false at the first open that did not.
template <typename Screen, typename Make, typename FirstCards>
bool timeOpens(Gallery::Window &window, int opens, Make make, FirstCards firstCards, int timeoutMs = 60000) {
    for (int i = 0; i < opens; ++i) {
        Screen *screen = nullptr;
        const double ms = openTimed(window, make, screen, timeoutMs);
        if (!firstCards(screen))
            return false;
        std::printf("open_ms=%.3f\n", ms);
        if (i + 1 == opens)
            std::printf("rss_kb=%lld\n", residentKb());
        window.navigator()->pop();
        QCoreApplication::processEvents();
    }
    return true;
}

// A list benchmark's measuring child ("--measure ...", see listMain) for the
// list Screen(api, session) shows: signed in, the answer to path timed, then
// the screen opened on a desktop-sized window (timeAnswer, timeOpens). The
// exit code.
template <typename Screen, typename FirstCards>
int measureAnswerAndOpens(const QStringList &measureArgs, const char *path, int requests, int opens,
                          FirstCards firstCards) {
    ApiService *const api = signedInChild(measureArgs);
    if (!api || !timeAnswer(measureArgs.value(0), *api, path, requests))
        return 1;
    Gallery::Window window(Gallery::kDesktop);
    window.show(new QWidget);
    const bool opened = timeOpens<Screen>(
        window, opens, [api] { return new Screen(*api, api->session()); }, firstCards, 120000);
    return opened ? 0 : 1;
}

// A list measured by timeAnswer and timeOpens at each size (runSizes): the
// answer's time and size, the opens and the memory, then the summary line
// scripts/bench reads.
inline int runAnswerAndOpens(const char *list, const char *path, const std::vector<int> &sizes, const char *serverBinary) {
    const QByteArray title = QByteArray("bench_") + list + ": " + path + " over HTTP and the " + list +
                             " screen to its first cards, server in its own process";
    return runSizes(title.constData(), sizes, serverBinary, [&](int size, const Figures &f) {
        const std::vector<double> server = figure(f, "server_ms"), kib = figure(f, "kib"), ms = figure(f, "open_ms");
        const long long rss = residentOf(f);
        const QByteArray name = QByteArray::number(size) + ' ' + list + ": ";
        printRow((name + "GET " + path).constData(), spread(server), "ms");
        printRow((name + "answer").constData(), spread(kib), "KiB");
        printRow((name + "open").constData(), spread(ms), "ms");
        printMemory(name, rss, "after the opens");
        printSummary(list, size, spread(ms), rss);
        return !ms.empty() && !server.empty();
    });
}

} // namespace bench
