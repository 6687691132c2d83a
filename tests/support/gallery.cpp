#include "gallery.h"

#include "ui/app_frame.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

namespace Gallery {

void installTheme() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    Motion::setEnabled(false);
    Theme::instance().install(qApp);
}

QString outputDir() {
    QString dir = qEnvironmentVariable("TARVIK_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tarvik-gallery"));
    QDir().mkpath(dir);
    return dir;
}

Window::Window(QSize size) : m_frame(new AppFrame) {
    installTheme();
    m_frame->resize(size);
    m_frame->show();
    if (!Navigator::root())
        Navigator::setRoot(m_frame->navigator());
}

Window::~Window() {
    if (Navigator::root() == m_frame->navigator())
        Navigator::setRoot(nullptr);
    delete m_frame;
}

Navigator *Window::navigator() const { return m_frame->navigator(); }

void Window::show(QWidget *page) { navigator()->replaceAll(page); }

QString Window::save(const QString &name) {
    // Two rounds: layouts posted while the first round settles need another pass.
    for (int i = 0; i < 2; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(20);
    }
    const QString path = QDir(outputDir()).filePath(name + QStringLiteral(".png"));
    m_frame->grab().save(path);
    return path;
}

QString save(QWidget *page, const QString &name, QSize size) {
    Window window(size);
    window.show(page);
    return window.save(name);
}

} // namespace Gallery
