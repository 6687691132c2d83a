// The yardstick of the start-up benchmark: a bare Qt Widgets window with a
// label, started like the app; like the app, it leaves after its first frame
// when TARVIK_EXIT_AFTER_FIRST_FRAME is set. Its size is 430 x 860, or the
// width and height given as its two arguments.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class Window : public QLabel {
public:
    explicit Window(QElapsedTimer *clock) : QLabel(QStringLiteral("Tarvik")), m_clock(clock) {}

protected:
    void paintEvent(QPaintEvent *event) override {
        QLabel::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        // Without the variable the window stays, for whoever measures from outside.
        if (!qEnvironmentVariableIsSet("TARVIK_EXIT_AFTER_FIRST_FRAME"))
            return;
        QTimer::singleShot(0, this, [this] {
            std::printf("first_frame_ms=%lld rss_kb=%lld\n", static_cast<long long>(m_clock->elapsed()),
                        static_cast<long long>(residentKb()));
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }

private:
    QElapsedTimer *m_clock;
    bool m_painted = false;
};
} // namespace

int main(int argc, char **argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    Window window(&clock);
    const QStringList args = QCoreApplication::arguments();
    const int width = args.value(1).toInt();
    const int height = args.value(2).toInt();
    window.resize(width > 0 ? width : 430, height > 0 ? height : 860);
    window.show();
    return app.exec();
}
