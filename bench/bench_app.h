#pragma once

// What the benchmarks that drive the app's own screens share, beside the
// process plumbing of bench_process.h (which the server-only benchmarks use
// too, without the app's libraries).

#include "support/app_session.h"
#include "support/gallery.h"

#include "api/api_service.h"
#include "core/mail_drop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace bench {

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
