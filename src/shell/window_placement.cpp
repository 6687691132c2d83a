#include "shell/window_placement.h"

#include "core/preferences.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

const QString kX = QStringLiteral("window_x");
const QString kY = QStringLiteral("window_y");
const QString kWidth = QStringLiteral("window_width");
const QString kHeight = QStringLiteral("window_height");
const QString kMaximized = QStringLiteral("window_maximized");

constexpr QSize kFirstSize(1200, 800);
// Enough of a window to take hold of it by its edge and bring it back.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 50;

QScreen *screenUnderPointer() {
    // Where the pointer is takes a round trip to the display server; with one
    // screen the answer is known without it.
    if (QGuiApplication::screens().size() == 1)
        return QGuiApplication::primaryScreen();
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect centred(const QSize &size, const QRect &area) {
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    return r;
}

class SaveOnClose : public QObject {
public:
    SaveOnClose(QWidget *window, Preferences &prefs) : QObject(window), m_prefs(prefs) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Close)
            WindowPlacement::save(static_cast<QWidget *>(watched), m_prefs);
        return false;
    }

private:
    Preferences &m_prefs;
};

} // namespace

namespace WindowPlacement {

QSize firstSize(const QRect &available) {
    return QSize(qMin(kFirstSize.width(), available.width() * 9 / 10),
                 qMin(kFirstSize.height(), available.height() * 9 / 10));
}

bool isOnScreen(const QRect &geometry, const QList<QRect> &screens) {
    const int needW = qMin(kGrabWidth, geometry.width());
    const int needH = qMin(kGrabHeight, geometry.height());
    for (const QRect &screen : screens) {
        const QRect shown = screen.intersected(geometry);
        if (shown.width() >= needW && shown.height() >= needH)
            return true;
    }
    return false;
}

void restore(QWidget *window, const Preferences &prefs) {
    QScreen *pointerScreen = screenUnderPointer();
    const QRect area = pointerScreen ? pointerScreen->availableGeometry() : QRect(0, 0, 1280, 800);
    const auto x = prefs.integer(kX), y = prefs.integer(kY);
    const auto w = prefs.integer(kWidth), h = prefs.integer(kHeight);
    if (!w || !h || *w <= 0 || *h <= 0) {
        window->setGeometry(centred(firstSize(area), area));
        return;
    }
    const QRect saved(int(x.value_or(0)), int(y.value_or(0)), int(*w), int(*h));
    QList<QRect> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    if (x && y && isOnScreen(saved, screens)) {
        window->setGeometry(saved);
    } else {
        // Kept at its size as far as this screen allows, and shown in the middle of it.
        const QSize size = saved.size().boundedTo(area.size()).expandedTo(window->minimumSize());
        window->setGeometry(centred(size, area));
    }
    if (prefs.flag(kMaximized).value_or(false))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save(const QWidget *window, Preferences &prefs) {
    // The size it returns to when un-maximised, not the maximised one.
    const bool maximized = window->isMaximized();
    const QRect normal = maximized ? window->normalGeometry() : window->geometry();
    if (normal.isValid()) {
        prefs.setInteger(kX, normal.x());
        prefs.setInteger(kY, normal.y());
        prefs.setInteger(kWidth, normal.width());
        prefs.setInteger(kHeight, normal.height());
    }
    prefs.setFlag(kMaximized, maximized);
}

void keep(QWidget *window, Preferences &prefs) {
    window->installEventFilter(new SaveOnClose(window, prefs));
    // A quit that closes no window (the session ends) still keeps the place.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window = QPointer<QWidget>(window), &prefs] {
        if (!window)
            return;
        save(window, prefs);
        prefs.flush();
    });
}

} // namespace WindowPlacement
