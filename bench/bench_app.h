#pragma once

// What the benchmarks that drive the app's own screens share, beside the
// process plumbing of bench_process.h (which the server-only benchmarks use
// too, without the app's libraries).

#include "bench_process.h"

#include "support/app_session.h"
#include "support/gallery.h"

#include "api/api_service.h"
#include "core/mail_drop.h"
#include "core/stand_in_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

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

} // namespace bench
