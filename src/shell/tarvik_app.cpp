#include "shell/tarvik_app.h"

#include "api/api_service.h"
#include "shell/app_lifecycle.h"
#include "shell/offline_banner.h"
#include "shell/root_screens.h"
#include "ui/app_frame.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

TarvikApp::TarvikApp(ApiService &api, QWidget *parent) : QWidget(parent) {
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
    navigator()->replaceAll(api.isSignedIn() ? RootScreens::signedIn() : RootScreens::signIn());
    Theme::repaintOnChange(this);
}

TarvikApp::~TarvikApp() {
    if (Navigator::root() == navigator())
        Navigator::setRoot(nullptr);
}

Navigator *TarvikApp::navigator() const { return m_frame->navigator(); }

void TarvikApp::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    AppLifecycle::instance().watch(windowHandle());
}

void TarvikApp::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Background));
    if (m_painted)
        return;
    m_painted = true;
    // Queued: the frame is on screen once this paint pass has been flushed.
    QTimer::singleShot(0, this, &TarvikApp::firstFrameShown);
}
