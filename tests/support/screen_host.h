#pragma once

// What a screen test needs around the screen it drives: a window with the
// app's frame and navigator, a first page under the screen (so it can go
// back), and ways to let its layouts settle and wait until it has loaded.

#include "support/gallery.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <optional>

// Lets posted events and layouts run, about ms in all.
inline void letLayoutsRun(int ms = 60) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(ms / 3 + 1);
    }
}

// A window showing a blank first page with screen pushed over it. A test's
// own host derives from it to add what its screen's cases read or click.
template <typename Screen>
struct ScreenHost {
    Gallery::Window window;
    QWidget *base = new QWidget;
    Screen *screen = nullptr;
    std::optional<QVariant> closedWith; // what the screen gave back when it closed
    int closings = 0;                   // how often it gave something back: once, when all is well

    explicit ScreenHost(Screen *page, QSize size = Gallery::kPhone) : window(size), screen(page) {
        window.show(base);
        window.navigator()->push(screen, base, [this](const QVariant &r) {
            closedWith = r;
            ++closings;
        });
    }
    // Waits until the screen has read what it shows (when it reads anything),
    // then lets its layout settle.
    void waitLoaded() {
        if constexpr (requires(Screen *s) { s->isLoading(); })
            QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
        letLayoutsRun();
    }
    QWidget *top() const { return window.navigator()->topRoute(); }
};
