#pragma once

// How the benchmarks that measure the app against the stand-in run: the
// benchmark starts itself again as a child (to seed, then to measure) and
// the stand-in server as a process of its own, so neither's time or memory
// is counted as the app's.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace bench {

// Runs this benchmark again with args to its end and returns what it printed;
// nothing when it failed or outran timeoutMs.
inline QByteArray runChild(const QStringList &args, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(args.value(0)));
        return {};
    }
    return p.readAllStandardOutput();
}

// Starts the stand-in server on the data folder and a free port; its origin
// ("http://127.0.0.1:<port>"), or nothing when it did not start.
inline QString startStandIn(QProcess &server, const QString &dataDir, const char *binary) {
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QString::fromUtf8(binary), {QStringLiteral("--data"), dataDir, QStringLiteral("--port"), QStringLiteral("0")});
    QByteArray banner;
    while (!banner.contains('\n') && server.waitForReadyRead(20000))
        banner += server.readAllStandardOutput();
    const auto match = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:\\d+")).match(QString::fromUtf8(banner));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "the stand-in server did not start: %s\n", banner.constData());
        return {};
    }
    return match.captured();
}

} // namespace bench
