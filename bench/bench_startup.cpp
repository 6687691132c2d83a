// Cold start of the app, signed in to a running stand-in server, beside a
// bare Qt Widgets window, both under a real X server (a private Xvfb): the
// time from spawning the process to the first pixels of its first window,
// as the X server sees them, and the resident memory once the first frame
// is drawn (read from outside as the frame shows). Runs alternate, and each
// app run is divided by the bare runs beside it. Goals: at most 1.5 times a
// bare window of the app's own size, under 60 MB.
// The yardstick has the app's size because a window's first frame costs by
// its area (its shared image is mapped, filled and sent), and the app opens
// a desktop-sized window; the bare window at 430 x 860, the app's first size
// when this benchmark was written, is still shown beside it.
//
// bench_startup --serve sets up the same (stand-in, stored session, Xvfb),
// prints it as shell "export" lines, and keeps it until interrupted: for a
// timer outside this process to run both binaries itself, with
// TARVIK_EXIT_AFTER_FIRST_FRAME set so each leaves after its first frame.
#include "bench_stats.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

constexpr int kPairs = 15;

struct Run {
    double firstPixelsMs = -1; // spawn to the first painted pixels, seen by the X server
    double rssMb = 0;          // resident memory then
    QSize window;              // the size of the window that showed them
};

QString g_home;
QString g_display;
QString g_backend;
Display *g_x = nullptr;

int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

// The process environment both binaries run in: a private home and runtime
// folder, the private X server, and no secret service (the token is then
// read from the owner-only file).
QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TARVIK_BACKEND"), g_backend);
    env.insert(QStringLiteral("XDG_DATA_HOME"), g_home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), g_home + QStringLiteral("/cache"));
    // With the user's runtime folder, a running app would take this launch over.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_home + QStringLiteral("/run"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + g_home + QStringLiteral("/no-bus"));
    return env;
}

bool pixelsPainted(Window w, unsigned long *seen) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(g_x, w, &a) || a.map_state != IsViewable)
        return false;
    // The root is black (-br); any of these points no longer black is a painted frame.
    const int points[][2] = {{a.width / 2, a.height / 2}, {a.width / 4, a.height / 4}, {a.width - 8, a.height - 8}};
    for (const auto &p : points) {
        XImage *img = XGetImage(g_x, w, p[0], p[1], 1, 1, AllPlanes, ZPixmap);
        if (!img)
            continue;
        const unsigned long pixel = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        if ((pixel & 0xffffff) != 0) {
            *seen = pixel & 0xffffff;
            return true;
        }
    }
    return false;
}

// What the window shows a second later, to look at by eye.
void saveWindow(Window w, const QString &path) {
    QThread::msleep(1000);
    XWindowAttributes a;
    if (!XGetWindowAttributes(g_x, w, &a))
        return;
    XImage *img = XGetImage(g_x, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        return;
    QImage out(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out.setPixel(x, y, QRgb(XGetPixel(img, x, y)));
    XDestroyImage(img);
    out.save(path);
}

Run spawn(const QString &binary, const QStringList &arguments = {}) {
    Run run;
    while (XPending(g_x)) { // nothing of an earlier run counts
        XEvent e;
        XNextEvent(g_x, &e);
    }
    QProcess p;
    p.setProcessEnvironment(childEnvironment());
    QElapsedTimer clock;
    clock.start();
    p.start(binary, arguments);
    std::optional<Window> window;
    while (run.firstPixelsMs < 0 && clock.elapsed() < 20000 && p.state() != QProcess::NotRunning) {
        while (!window && XPending(g_x)) {
            XEvent e;
            XNextEvent(g_x, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect)
                window = e.xmap.window;
        }
        unsigned long pixel = 0;
        if (window && pixelsPainted(*window, &pixel)) {
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "%s: first pixel #%06lx\n", qPrintable(binary), pixel);
            run.firstPixelsMs = double(clock.nsecsElapsed()) / 1e6;
            XWindowAttributes a;
            if (XGetWindowAttributes(g_x, *window, &a))
                run.window = QSize(a.width, a.height);
            if (const QString shot = qEnvironmentVariable("BENCH_SCREENSHOT"); !shot.isEmpty())
                saveWindow(*window, shot + u'-' + QFileInfo(binary).fileName() + QStringLiteral(".png"));
            // The process keeps running: its memory is read as it is right after that frame.
            run.rssMb = double(bench::residentKb(QStringLiteral("/proc/%1/status").arg(p.processId()).toLatin1().constData()))
                        / 1024.0;
            break;
        }
        XSync(g_x, False);
        QThread::usleep(200);
    }
    if (run.firstPixelsMs < 0)
        std::fprintf(stderr, "%s showed no first frame: %s\n", qPrintable(binary), p.readAllStandardError().constData());
    p.kill();
    p.waitForFinished(10000);
    return run;
}

// A display number nobody uses, and Xvfb on it with a black root.
std::unique_ptr<QProcess> startX() {
    for (int n = 90; n < 140; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        auto x = std::make_unique<QProcess>();
        x->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        x->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x1024x24"), QStringLiteral("-br"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
        if (!x->waitForStarted(5000))
            return nullptr;
        g_display = QStringLiteral(":%1").arg(n);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 && x->state() == QProcess::Running) {
            if ((g_x = XOpenDisplay(g_display.toLatin1().constData())))
                return x;
            QThread::msleep(50);
        }
        x->kill();
        x->waitForFinished();
    }
    return nullptr;
}

QString latestCode(const QString &mailDir) {
    const QStringList names = QDir(mailDir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name | QDir::Reversed);
    if (names.isEmpty())
        return {};
    QFile f(mailDir + u'/' + names.first());
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    return QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(text.mid(text.indexOf(QLatin1String("\n\n")))).captured(1);
}

// Signs in through the app's own client, which stores the session where the
// spawned app will find it.
bool storeSession(const QString &serverDir, const QString &email, const QString &password) {
    ApiService &api = ApiService::instance();
    QObject ctx;
    std::optional<Result<OtpChallenge>> challenge;
    CallHandle h1 = api.account().login(email, password, &ctx, [&](Result<OtpChallenge> r) { challenge = std::move(r); });
    if (!QTest::qWaitFor([&] { return challenge.has_value(); }, 20000) || !challenge || !challenge->ok())
        return false;
    std::optional<Result<void>> verified;
    CallHandle h2 = api.verifyOtp(challenge->value(), latestCode(serverDir + QStringLiteral("/mail")), &ctx,
                                  [&](Result<void> r) { verified = std::move(r); });
    if (!QTest::qWaitFor([&] { return verified.has_value(); }, 20000))
        return false;
    QTest::qWait(500); // the stored session and token settle
    return verified && verified->ok() && api.session().isSignedIn();
}

volatile std::sig_atomic_t g_stop = 0;

void stop(int) { g_stop = 1; }

// What a timer outside needs to start either binary in this set-up; then waits.
void serve() {
    const QProcessEnvironment env = childEnvironment();
    const auto quoted = [](QString v) {
        return QStringLiteral("'") + v.replace(QStringLiteral("'"), QStringLiteral("'\\''")) + QStringLiteral("'");
    };
    for (const char *key : {"DISPLAY", "QT_QPA_PLATFORM", "TARVIK_BACKEND", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                            "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
        std::printf("export %s=%s\n", key, qPrintable(quoted(env.value(QString::fromLatin1(key)))));
    std::printf("export TARVIK_EXIT_AFTER_FIRST_FRAME=1\n");
    std::printf("export BENCH_APP=%s\n", qPrintable(quoted(QStringLiteral(TARVIK_APP_BINARY))));
    std::printf("export BENCH_BARE=%s\n", qPrintable(quoted(QStringLiteral(TARVIK_BARE_WINDOW_BINARY))));
    std::printf("# ready\n");
    std::fflush(stdout);
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    while (!g_stop)
        QThread::msleep(100);
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    g_home = home.path();
    QDir().mkpath(g_home + QStringLiteral("/run"));
    QFile::setPermissions(g_home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This process stores the session exactly where the app will look for it.
    qputenv("XDG_DATA_HOME", (g_home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (g_home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (g_home + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_home + QStringLiteral("/no-bus")).toLocal8Bit());
    qunsetenv("DISPLAY");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));

    // The stand-in on a free port; both the app and this process are pointed at it.
    const QString serverDir = g_home + QStringLiteral("/server");
    const QString password = QStringLiteral("bench-pass-1");
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(TARVIK_SERVER_BINARY),
                 {QStringLiteral("--data"), serverDir, QStringLiteral("--port"), QStringLiteral("0"),
                  QStringLiteral("--seed"), QStringLiteral("demo"), QStringLiteral("--demo-password"), password});
    QByteArray banner;
    while (!banner.contains("Sign-in codes") && server.waitForReadyRead(20000))
        banner += server.readAllStandardOutput();
    const auto email = QRegularExpression(QStringLiteral("Demo account: (\\S+)")).match(QString::fromUtf8(banner));
    g_backend = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:\\d+")).match(QString::fromUtf8(banner)).captured();
    config::setBackendBaseUrlForTests(g_backend);
    if (!email.hasMatch() || !storeSession(serverDir, email.captured(1), password)) {
        std::fprintf(stderr, "no session against the stand-in server: %s\n", banner.constData());
        return 1;
    }

    XSetErrorHandler(ignoreXErrors);
    const std::unique_ptr<QProcess> xserver = startX();
    if (!xserver) {
        std::fprintf(stderr, "no Xvfb: install the xvfb package\n");
        return 1;
    }
    XSelectInput(g_x, DefaultRootWindow(g_x), SubstructureNotifyMask);
    const bool serving = app.arguments().contains(QStringLiteral("--serve"));
    if (serving)
        serve();

    const QString bare = QStringLiteral(TARVIK_BARE_WINDOW_BINARY);
    const QString tarvik = QStringLiteral(TARVIK_APP_BINARY);
    // Warm the file cache once for both, so neither pays for the first disk read.
    if (!serving) {
        spawn(bare);
        spawn(tarvik);
    }
    std::vector<double> appMs, bareMs, sameSizeMs, appRss, bareRss;
    QSize appWindow;
    for (int i = 0; i < (serving ? 0 : kPairs); ++i) {
        const Run a = spawn(tarvik);
        const Run b = spawn(bare);
        const Run c = spawn(bare, {QString::number(a.window.width()), QString::number(a.window.height())});
        if (a.firstPixelsMs < 0 || b.firstPixelsMs < 0 || c.firstPixelsMs < 0)
            continue;
        appWindow = a.window;
        appMs.push_back(a.firstPixelsMs);
        bareMs.push_back(b.firstPixelsMs);
        sameSizeMs.push_back(c.firstPixelsMs);
        appRss.push_back(a.rssMb);
        bareRss.push_back(b.rssMb);
    }
    if (!serving) {
        std::printf("bench_startup: spawn to first pixels under Xvfb, signed in against a running stand-in\n");
        bench::printRow("app: first pixels", bench::spread(appMs), "ms");
        const QByteArray size = QStringLiteral("ms (%1 x %2)").arg(appWindow.width()).arg(appWindow.height()).toLatin1();
        bench::printRow("bare at app size: first pixels", bench::spread(sameSizeMs), size.constData());
        bench::printRow("ratio app / bare at app size", bench::spread(bench::ratios(appMs, sameSizeMs)), "x (goal <= 1.5)");
        bench::printRow("bare 430 x 860: first pixels", bench::spread(bareMs), "ms");
        bench::printRow("ratio app / bare 430 x 860", bench::spread(bench::ratios(appMs, bareMs)), "x");
        bench::printRow("app: resident after first frame", bench::spread(appRss), "MB (goal < 60)");
        bench::printRow("bare 430 x 860: resident", bench::spread(bareRss), "MB");
    }

    XCloseDisplay(g_x);
    xserver->terminate();
    xserver->waitForFinished(5000);
    server.terminate();
    server.waitForFinished(10000);
    return appMs.empty() && !serving ? 1 : 0;
}
