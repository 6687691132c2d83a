#pragma once

// How the benchmarks that measure the app against the stand-in run: the
// benchmark starts itself again as a child (to seed, then to measure) and
// the stand-in server as a process of its own, so neither's time or memory
// is counted as the app's.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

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

// Starts the stand-in server on the data folder and a free port, with any
// further options; its origin ("http://127.0.0.1:<port>"), or nothing when it
// did not start. TARVIK_BENCH_SERVER names another binary than the one built
// beside the benchmark: an older build's, to time a change against.
inline QString startStandIn(QProcess &server, const QString &dataDir, const char *binary,
                            const QStringList &options = {}) {
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString other = qEnvironmentVariable("TARVIK_BENCH_SERVER");
    server.start(other.isEmpty() ? QString::fromUtf8(binary) : other,
                 QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--port"), QStringLiteral("0")} + options);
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

// Copies a folder with everything in it: the seeded server data, from the
// seeding child's private folder to the one the stand-in is started on.
inline bool copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target)
                                  : !QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

// The record counts a list benchmark runs at: its arguments, else the given ones.
inline std::vector<int> sizesOf(const QStringList &args, std::vector<int> fallback) {
    std::vector<int> sizes;
    for (const QString &a : args) {
        bool ok = false;
        const int n = a.toInt(&ok);
        if (!ok || n < 1)
            return {};
        sizes.push_back(n);
    }
    return sizes.empty() ? fallback : sizes;
}

// What a measuring child printed as "key=value" words, gathered by key in order.
using Figures = std::map<QByteArray, std::vector<double>>;

inline Figures figuresOf(const QByteArray &out) {
    Figures figures;
    for (const QByteArray &line : out.split('\n'))
        for (const QByteArray &word : line.split(' '))
            if (const qsizetype eq = word.indexOf('='); eq > 0)
                figures[word.left(eq)].push_back(word.mid(eq + 1).toDouble());
    return figures;
}

// The figures printed under a key, in order; none when the child printed none.
inline std::vector<double> figure(const Figures &figures, const char *key) {
    const auto found = figures.find(key);
    return found == figures.end() ? std::vector<double>{} : found->second;
}

// The resident memory the child printed last ("rss_kb=..."); -1 when none.
inline long long residentOf(const Figures &figures) {
    const std::vector<double> kb = figure(figures, "rss_kb");
    return kb.empty() ? -1 : (long long)kb.back();
}

// How a list benchmark runs: a child seeds a server data folder with one book
// per size ("--seed DIR SIZE..." prints "EMAIL PASSWORD BOOK..."), the stand-in
// starts on it, and each size is measured by two children in turn ("--measure
// URL DIR EMAIL PASSWORD BOOK SIZE [first]"): the first only opens the list
// once, the first time the stand-in is asked for that book's answer, as after
// a write (its figures are given again under "cold_" and their own key); the
// second is a later session, timed in full. report() gets both; returns the
// process's exit code.
inline int runSizes(const char *title, const std::vector<int> &sizes, const char *serverBinary,
                    const std::function<bool(int size, const Figures &)> &report) {
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    QStringList seedArgs{QStringLiteral("--seed"), dir};
    for (const int size : sizes)
        seedArgs << QString::number(size);
    // TARVIK_BENCH_SEED keeps each benchmark's seeded data in a folder of its
    // own, so later runs (of another build too) measure the very same records
    // without seeding them again; each run works on a copy, as the stand-in
    // writes into its folder.
    const QString keepRoot = qEnvironmentVariable("TARVIK_BENCH_SEED");
    const QString kept = keepRoot.isEmpty() ? QString()
                                            : keepRoot + u'/' + QCoreApplication::applicationName() + u'-' +
                                                  seedArgs.mid(2).join(u'-');
    QByteArray seeded;
    if (!kept.isEmpty()) {
        QFile account(kept + QStringLiteral("/account"));
        if (account.open(QIODevice::ReadOnly) && copyTree(kept + QStringLiteral("/server"), dir))
            seeded = account.readAll();
    }
    if (seeded.isEmpty()) {
        seeded = runChild(seedArgs, 3600000);
        QFile account(kept + QStringLiteral("/account"));
        if (!kept.isEmpty() && !seeded.isEmpty() && copyTree(dir, kept + QStringLiteral("/server")) &&
            account.open(QIODevice::WriteOnly))
            account.write(seeded);
    }
    const QStringList account = QString::fromUtf8(seeded).split(u' ', Qt::SkipEmptyParts);
    if (account.size() != 2 + qsizetype(sizes.size()))
        return 1;

    QProcess server;
    const QString origin = startStandIn(server, dir, serverBinary);
    if (origin.isEmpty())
        return 1;
    std::printf("%s\n", title);
    std::fflush(stdout);
    int failures = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QStringList args{QStringLiteral("--measure"), origin, dir, account[0], account[1],
                               account[2 + qsizetype(i)], QString::number(sizes[i])};
        Figures figures;
        for (const auto &[key, values] : figuresOf(runChild(args + QStringList{QStringLiteral("first")}, 900000)))
            figures["cold_" + key] = values;
        figures.merge(figuresOf(runChild(args, 900000)));
        if (!report(sizes[i], figures))
            ++failures;
    }
    server.terminate();
    server.waitForFinished(10000);
    return failures ? 1 : 0;
}

// Whether a measuring child only times the first open of the first session
// (runSizes' "first"), and so how many opens it makes.
inline bool firstOnly(const QStringList &measureArgs) { return measureArgs.value(6) == u"first"; }
inline int opensOf(const QStringList &measureArgs, int opens) { return firstOnly(measureArgs) ? 1 : opens; }

// The arguments of a list benchmark: "--seed DIR SIZE...", "--measure" and its
// six (and "first"), or the sizes to run (the defaults when none). seed and measure are
// this benchmark's own parts; returns the process's exit code.
inline int listMain(const QStringList &args, const char *name, const std::vector<int> &defaults,
                    const std::function<int(const QString &dir, const std::vector<int> &sizes)> &seed,
                    const std::function<int(const QStringList &measureArgs)> &measure,
                    const std::function<int(const std::vector<int> &sizes)> &run) {
    if (args.value(0) == u"--seed" && args.size() >= 3) {
        const std::vector<int> sizes = sizesOf(args.mid(2), {});
        return sizes.empty() ? 2 : seed(args[1], sizes);
    }
    if (args.value(0) == u"--measure" && (args.size() == 7 || (args.size() == 8 && args[7] == u"first")))
        return measure(args.mid(1));
    const std::vector<int> sizes = sizesOf(args, defaults);
    if (sizes.empty()) {
        std::fprintf(stderr, "usage: %s [COUNT...]\n", name);
        return 2;
    }
    return run(sizes);
}

} // namespace bench
