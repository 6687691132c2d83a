// Cold start of the app with a stored session to its first painted frame, and
// its resident memory then, beside a bare Qt Widgets window started the same
// way. Both run as real processes on the offscreen platform and leave after
// their first frame. Goal: at most 1.5 times the bare window's time, and
// under 60 MB resident.
#include "core/preferences.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Run {
    double wallMs = 0;   // from spawning to the first frame being reported
    double insideMs = 0; // from main() to the first frame, as the process saw it
    double rssMb = 0;
};

QTemporaryDir *g_home = nullptr;

// A signed-in session with two books, as a previous run leaves it.
void storeSession(const QString &home) {
    const QString folder = home + QStringLiteral("/data/Tarvik");
    Preferences::makePrivateFolder(folder);
    {
        Preferences prefs(folder);
        prefs.setString(QStringLiteral("auth_email"), QStringLiteral("ana@example.com"));
        prefs.setInteger(QStringLiteral("auth_user_id"), 3);
        prefs.setString(QStringLiteral("auth_locale"), QStringLiteral("es"));
        prefs.setString(QStringLiteral("auth_issues_to_track"),
                        QStringLiteral(R"([{"id":7,"name":"Casa","currency":"USD","themeColor":"purple"},)"
                                       R"({"id":9,"name":"Tienda","currency":"PEN"}])"));
        prefs.setInteger(QStringLiteral("auth_active_issue_to_track"), 7);
        prefs.flush();
    }
    QFile token(folder + QStringLiteral("/secret-auth_token"));
    token.open(QIODevice::WriteOnly);
    token.write("bench-token");
}

Run spawn(const QString &binary) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARVIK_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), g_home->path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home->path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), g_home->path() + QStringLiteral("/cache"));
    // A runtime folder of its own: with the user's, a running app (or a parallel
    // run) would take this launch over as a second instance and nothing would start.
    const QString runtime = g_home->path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // No secret service here: the token is read from the owner-only file.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(binary, {});
    Run run;
    QByteArray out;
    while (!out.contains('\n') && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(20);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    p.waitForFinished(10'000);
    for (const QByteArray &pair : out.trimmed().split(' ')) {
        const auto kv = pair.split('=');
        if (kv.size() != 2)
            continue;
        if (kv[0] == "first_frame_ms")
            run.insideMs = kv[1].toDouble();
        else if (kv[0] == "rss_kb")
            run.rssMb = kv[1].toDouble() / 1024.0;
    }
    if (run.rssMb == 0)
        std::fprintf(stderr, "%s printed no first frame: %s\n", qPrintable(binary), p.readAllStandardError().constData());
    return run;
}

void report(benchmark::State &state, const QString &binary) {
    Run sum;
    int n = 0;
    for (auto _ : state) {
        const Run r = spawn(binary);
        state.SetIterationTime(r.wallMs / 1000.0);
        sum.wallMs += r.wallMs;
        sum.insideMs += r.insideMs;
        sum.rssMb = std::max(sum.rssMb, r.rssMb);
        ++n;
    }
    state.counters["first_frame_ms"] = n ? sum.wallMs / n : 0;
    state.counters["in_process_ms"] = n ? sum.insideMs / n : 0;
    state.counters["rss_mb"] = sum.rssMb;
}

void BM_BareWindowStart(benchmark::State &state) { report(state, QStringLiteral(TARVIK_BARE_WINDOW_BINARY)); }
void BM_TarvikStart(benchmark::State &state) { report(state, QStringLiteral(TARVIK_APP_BINARY)); }

BENCHMARK(BM_BareWindowStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_TarvikStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = &home;
    storeSession(home.path());
    // Warm the file cache once for both, so neither pays for the first disk read.
    spawn(QStringLiteral(TARVIK_BARE_WINDOW_BINARY));
    spawn(QStringLiteral(TARVIK_APP_BINARY));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
