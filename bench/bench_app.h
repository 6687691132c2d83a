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
#include "ui/search_sort_bar.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTest>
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
// most) for its signal that the first cards are in (`shown`), then for the
// event loop to lay out and paint them: the milliseconds from the making to
// the painted cards. Then waits for the whole list (`loaded`) when it comes
// after its first cards.
template <typename Screen, typename Make>
double openTimed(Gallery::Window &window, Make make, Screen *&screen, void (Screen::*shown)(), int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    screen = make();
    QObject watch;
    bool whole = false;
    QObject::connect(screen, &Screen::loaded, &watch, [&whole] { whole = true; });
    QEventLoop loop;
    QObject::connect(screen, shown, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window.navigator()->push(screen);
    loop.exec();
    QCoreApplication::processEvents();
    screen->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!whole) {
        QEventLoop rest;
        QObject::connect(screen, &Screen::loaded, &rest, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &rest, &QEventLoop::quit);
        rest.exec();
    }
    return ms;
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

// Types `text` (plain ASCII, as QTest types it) into a list's search field
// a key at a time, then rubs it out, each keystroke timed to the list drawn again on screen: prints
// "key_ms=..." for each. The first key comes a quick typist's pause after the
// list shows, as no one types before seeing it: what a list does in that
// pause without freezing the window counts for it.
inline constexpr int kTypistPauseMs = 250;
inline void timeKeystrokes(QWidget *screen, QLineEdit *edit, const QString &text) {
    edit->setFocus();
    QTest::qWait(kTypistPauseMs);
    const auto timed = [screen](const auto &press) {
        QElapsedTimer clock;
        clock.start();
        press();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen->repaint();
        std::printf("key_ms=%.3f\n", double(clock.nsecsElapsed()) / 1e6);
    };
    for (const QChar c : text)
        timed([&] { QTest::keyClicks(edit, QString(c)); });
    for (qsizetype i = 0; i < text.size(); ++i)
        timed([&] { QTest::keyClick(edit, Qt::Key_Backspace); });
}

// Opens the list screen make() builds `opens` times on the window (each
// popped before the next), printing "open_ms=..." for each, then types
// `typed` into its search when it has one (timeKeystrokes), and prints
// "rss_kb=..." at the end. firstCards(screen) says whether an open brought
// the whole list and its first cards on view (and on stderr what it saw when
// not); false at the first open that did not.
template <typename Screen, typename Make, typename FirstCards>
bool timeOpens(Gallery::Window &window, int opens, Make make, FirstCards firstCards, void (Screen::*shown)(),
               const QString &typed = {}, int timeoutMs = 60000) {
    for (int i = 0; i < opens; ++i) {
        Screen *screen = nullptr;
        const double ms = openTimed(window, make, screen, shown, timeoutMs);
        if (!firstCards(screen))
            return false;
        std::printf("open_ms=%.3f\n", ms);
        if (i + 1 == opens && opens > 1 && !typed.isEmpty())
            timeKeystrokes(screen, screen->searchBar()->edit(), typed);
        if (i + 1 == opens)
            std::printf("rss_kb=%lld\n", residentKb());
        window.navigator()->pop();
        QCoreApplication::processEvents();
    }
    return true;
}

// A list benchmark's measuring child ("--measure ...", see listMain) for the
// list Screen(api, session) shows: signed in, the screen opened on a
// desktop-sized window (timeOpens, with `typed` into its search), then the
// answer to path timed alone (timeAnswer). The exit code.
template <typename Screen, typename FirstCards>
int measureAnswerAndOpens(const QStringList &measureArgs, const char *path, int requests, int opens,
                          FirstCards firstCards, void (Screen::*shown)(), const QString &typed = {}) {
    ApiService *const api = signedInChild(measureArgs);
    if (!api)
        return 1;
    Gallery::Window window(Gallery::kDesktop);
    window.show(new QWidget);
    if (!timeOpens<Screen>(
            window, opensOf(measureArgs, opens), [api] { return new Screen(*api, api->session()); }, firstCards, shown,
            typed, 120000))
        return 1;
    return firstOnly(measureArgs) || timeAnswer(measureArgs.value(0), *api, path, requests) ? 0 : 1;
}

// The figures of a list at one size as scripts/bench reads them: the opens
// (the cold one, the first and the later ones of a session), the search
// keystrokes and the memory, each printed as a row under `name`.
inline ListFigures listFigures(const QByteArray &name, const Figures &f, const char *opens = "open_ms") {
    ListFigures list;
    list.cold = figure(f, QByteArray("cold_") + opens);
    list.opens = figure(f, opens);
    list.keys = figure(f, "key_ms");
    list.residentKb = residentOf(f);
    const std::vector<double> later(list.opens.size() > 1 ? list.opens.begin() + 1 : list.opens.end(),
                                    list.opens.end());
    printRow((name + "first open, answer written anew").constData(), spread(list.cold), "ms");
    printRow((name + "first open of a session").constData(),
             spread(list.opens.empty() ? list.opens : std::vector<double>{list.opens.front()}), "ms");
    printRow((name + "later opens").constData(), spread(later), "ms");
    if (!list.keys.empty()) {
        // Apart, as the key typed right after the list opens is the one a
        // user feels when work is put off to it.
        printRow((name + "first keystroke").constData(), spread({list.keys.front()}), "ms");
        printRow((name + "search keystroke").constData(), spread(list.keys), "ms");
    }
    printMemory(name, list.residentKb, "after the run");
    return list;
}

// A list measured by timeOpens and timeAnswer at each size (runSizes): the
// answer's time and size, the opens, keystrokes and memory, then the summary
// line scripts/bench reads.
inline int runAnswerAndOpens(const char *list, const char *path, const std::vector<int> &sizes, const char *serverBinary) {
    const QByteArray title = QByteArray("bench_") + list + ": " + path + " over HTTP and the " + list +
                             " screen to its first cards, server in its own process";
    return runSizes(title.constData(), sizes, serverBinary, [&](int size, const Figures &f) {
        const std::vector<double> server = figure(f, "server_ms"), kib = figure(f, "kib");
        const QByteArray name = QByteArray::number(size) + ' ' + list + ": ";
        printRow((name + "GET " + path).constData(), spread(server), "ms");
        printRow((name + "answer").constData(), spread(kib), "KiB");
        const ListFigures figures = listFigures(name, f);
        printSummary(list, size, figures);
        return !figures.opens.empty() && !figures.cold.empty() && !server.empty();
    });
}

} // namespace bench
