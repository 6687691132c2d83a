// The home screen of a book of 10,000 entries: the time from asking for a
// reload until its first rows are on screen, and the resident memory then.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/home_screen.h"
#include "core/server_context.h"
#include "shell/outbox.h"
#include "core/stand_in_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 10000;

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Setup {
    ServerFixture server;
    std::unique_ptr<Gallery::Window> window;
    HomeScreen *home = nullptr;

    bool start() {
        AppSession::isolate();
        Gallery::installTheme();
        const auto account = server.signUp(QStringLiteral("Bodega grande"), QStringLiteral("PEN"));
        if (account.token.isEmpty())
            return false;
        standin::ServerContext &ctx = *server.server().context();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ctx.db().transaction([&] {
            for (int i = 0; i < kEntries; ++i)
                ctx.db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, description, "
                              "category, occurred_at, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                              {account.bookId, i % 3 ? QStringLiteral("expense") : QStringLiteral("income"),
                               qint64(100 + (i * 37) % 90000), QStringLiteral("Entry %1").arg(i),
                               QStringLiteral("Food"), standin::isoInstant(now.addSecs(-i * 1700)), account.userId,
                               ctx.nowText()});
        });
        {
            QElapsedTimer t;
            t.start();
            const auto answer = server.call("GET", QStringLiteral("/api/transactions"), {}, account.token, account.bookId);
            std::fprintf(stderr, "raw GET /api/transactions: %lld ms, %lld bytes\n", (long long)t.elapsed(),
                         (long long)answer.body.size());
        }
        if (!AppSession::signIn(server, account.email, account.password))
            return false;
        ApiService::instance().setActiveIssueToTrack(account.bookId);
        Outbox::instance().load();
        window = std::make_unique<Gallery::Window>();
        home = new HomeScreen;
        window->show(home);
        return QTest::qWaitFor([this] { return !home->isLoading() && home->entries().size() == kEntries; }, 30000);
    }
};

Setup *g_setup = nullptr;

void BM_HomeReloadToFirstRows(benchmark::State &state) {
    HomeScreen *home = g_setup->home;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QSignalSpy reloaded(home, &HomeScreen::reloaded);
        home->refresh();
        QTest::qWaitFor([&] { return reloaded.size() > 0; }, 30000);
        // The rows are on screen once the event loop has laid out and painted them.
        QCoreApplication::processEvents();
        home->repaint();
        const qint64 ms = clock.elapsed();
        state.SetIterationTime(double(ms) / 1000.0);
        if (home->findChildren<EntryCard *>().size() != 10)
            state.SkipWithError("the first page is not 10 rows");
    }
    state.counters["rss_mb"] = double(residentKb()) / 1024.0;
    state.counters["rows"] = double(home->findChildren<EntryCard *>().size());
}
BENCHMARK(BM_HomeReloadToFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Setup setup;
    if (!setup.start()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    g_setup = &setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup.window.reset();
    return 0;
}
