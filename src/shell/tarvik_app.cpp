#include "shell/tarvik_app.h"

#include "api/api_service.h"
#include "api/session.h"
#include "platform/window_surface.h"
#include "shell/app_lifecycle.h"
#include "shell/lock_screen.h"
#include "shell/offline_banner.h"
#include "shell/root_screens.h"
#include "ui/app_frame.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

TarvikApp::TarvikApp(ApiService &api, Session &session, QWidget *parent) : TarvikApp(api, session, {}, parent) {}

TarvikApp::TarvikApp(ApiService &api, Session &session, const std::function<void(TarvikApp *)> &placeWindow,
                     QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tarvikApp"));
    setWindowTitle(QStringLiteral("Tarvik"));
    resize(430, 860);
    setMinimumSize(320, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new AppFrame(this);
    layout->addWidget(m_frame);
    m_banner = new OfflineBanner(api);
    m_frame->setBanner(m_banner);
    Navigator::setRoot(m_frame->navigator());
    Theme::repaintOnChange(this);
    qApp->installEventFilter(this);
    if (placeWindow)
        placeWindow(this);
    navigator()->replaceAll(session.isSignedIn() ? RootScreens::signedIn() : RootScreens::signIn());
}

TarvikApp::~TarvikApp() {
    if (Navigator::root() == navigator())
        Navigator::setRoot(nullptr);
}

Navigator *TarvikApp::navigator() const { return m_frame->navigator(); }

void TarvikApp::afterFirstFrame(QWidget *widget, std::function<void()> task) {
    auto *app = qobject_cast<TarvikApp *>(widget->window());
    if (!app || app->m_painted) {
        task();
        return;
    }
    connect(app, &TarvikApp::firstFrameShown, widget, std::move(task), Qt::SingleShotConnection);
}

void TarvikApp::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    AppLifecycle::instance().watch(windowHandle());
    // The window is made and placed: its surface is mapped in one go before
    // the first frame writes all of it, on another thread while this one
    // waits for the X server to show the window.
    if (!m_painted)
        WindowSurface::prefaultAside(this);
}

void TarvikApp::closeEvent(QCloseEvent *event) {
    // The question would stand under the lock screen, unseen, and hold back
    // every close after it: the lock asks first, as its own unlock does, and
    // the close comes again once unlocked. A refusal leaves the lock screen
    // saying so.
    auto *lock = findChild<LockScreen *>(QString(), Qt::FindDirectChildrenOnly);
    if (!m_discarded && lock && lock->isVisible() && navigator()->wouldAskBeforeClosing()) {
        event->ignore();
        QPointer<TarvikApp> self(this);
        lock->unlockThen([self] {
            if (self)
                self->close();
        });
        return;
    }
    // The answer is heard only while this window lives (it is the question's context).
    if (!m_discarded && navigator()->askBeforeClosing(this, [this] {
            m_discarded = true;
            close();
        })) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TarvikApp::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Background));
}

bool TarvikApp::eventFilter(QObject *watched, QEvent *event) {
    // The frame covers this widget, which then never paints itself: the first
    // paint of anything in the window marks the first frame.
    if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        m_painted = true;
        qApp->removeEventFilter(this);
        // Queued: the frame is on screen once this paint pass has been flushed.
        QTimer::singleShot(0, this, &TarvikApp::firstFrameShown);
    }
    return QWidget::eventFilter(watched, event);
}
