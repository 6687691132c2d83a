#pragma once

// What the gallery's test files share: how each starts, and the checks that
// wait for a picture's state and verify what it shows.

#include "core/clock.h"
#include "l10n/locale_controller.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/server_fixture.h"
#include "ui/navigator.h"
#include "ui/remote_image.h"
#include "ui/theme.h"

#include <QDate>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>

namespace GalleryCase {

// A private session and store, the app's theme and Spanish, once per file.
inline void start() {
    AppSession::isolate();
    Gallery::installTheme();
    LocaleController::instance().setCode(QStringLiteral("es"));
}

// The app's own palette back, after a case that pictured another.
inline void resetPalette() { Theme::instance().applyPalette(QStringLiteral("green")); }

// The zone of every book the pictures sign up (a Peruvian book's). The app
// names days as the book has them, so entries and events are dated on the
// book's calendar: on the machine's, a machine far from Lima puts "today's"
// entries on the book's tomorrow or yesterday for part of every day.
inline const QString kBookZone = QStringLiteral("America/Lima");

// The book's today.
inline QDate bookToday() { return Clock::todayIn(kBookZone); }

// The instant of that wall-clock time in the book, daysAgo days before its today.
inline QDateTime bookTime(int daysAgo, QTime time) {
    return QDateTime(bookToday().addDays(-daysAgo), time, QTimeZone(kBookZone.toUtf8()));
}

// Rosa Quispe's account with her first book, the owner most pictures show.
inline ServerFixture::Account signUpRosa(ServerFixture &server) {
    const ServerFixture::Account account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
    server.call(
        "PATCH", QStringLiteral("/api/profile"),
        {{QStringLiteral("firstName"), QStringLiteral("Rosa")}, {QStringLiteral("lastName"), QStringLiteral("Quispe")}},
        account.token);
    return account;
}

// Waits for the backend pictures on view under root to load; names the ones
// that could not be, which the screen shows as a broken picture.
inline QStringList brokenPictures(QWidget *root) {
    const auto loading = [root] {
        const QList<RemoteImage *> pictures = root->findChildren<RemoteImage *>();
        return std::any_of(pictures.begin(), pictures.end(), [](const RemoteImage *p) {
            return p->isVisible() && p->state() == RemoteImage::State::Loading;
        });
    };
    const bool loaded = QTest::qWaitFor([&] { return !loading(); }, 5000);
    QStringList broken;
    for (const RemoteImage *p : root->findChildren<RemoteImage *>())
        if (p->isVisible() && p->state() != RemoteImage::State::Shown)
            broken << p->url().path() + (loaded ? QString() : QStringLiteral(" (still loading after 5 s)"));
    return broken;
}

} // namespace GalleryCase

// The picture was taken at the size asked for, and shows what it should.
inline void verifyPicture(const Gallery::Picture &picture, QSize size) {
    Gallery::verify(picture);
    QCOMPARE(picture.size, size);
}

// What the window shows, at each of the window sizes, each picture checked.
inline void verifyAtEachSize(Gallery::Window &window, const QString &name, const QStringList &texts = {}) {
    for (const Gallery::Picture &picture : window.saveAtEachSize(name, texts))
        Gallery::verify(picture);
}

// Waits until the picture's state has come (the test fails when it never
// does), then settleMs for its layout to settle.
template <typename Ready>
void awaitState(Ready ready, int settleMs = 0) {
    if (!QTest::qWaitFor(ready, 5000))
        QTest::qFail("the picture's state never came", __FILE__, __LINE__);
    if (settleMs > 0)
        QTest::qWait(settleMs);
}

// Pushes screen over a blank first page and waits until it has loaded.
template <typename Screen>
Screen *pushLoaded(Gallery::Window &window, Screen *screen, int settleMs = 100) {
    window.show(new QWidget);
    window.navigator()->push(screen);
    awaitState([screen] { return !screen->isLoading(); }, settleMs);
    return screen;
}
