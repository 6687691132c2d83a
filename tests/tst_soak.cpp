// A fault soak of the save path: entries recorded through the recorder and
// the new-entry screen, and sent again by the outbox, pass a relay that drops
// answers after the server committed, resets connections, cuts answers short
// and holds them past the app's time-out, while the server itself is stopped
// and started again now and then. However the faults fall, every entry ends
// on the server exactly once.
//
// About 100 faults by default; TARVIK_SOAK_FAULTS=1000 for the long run,
// TARVIK_SOAK_SEED to replay one.
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/preferences.h"
#include "screens/ledger/add_transaction_screen.h"
#include "shell/entry_recorder.h"
#include "shell/outbox.h"
#include "shell/reconnect_watch.h"
#include "ui/kit/button.h"
#include "ui/navigator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Fault = FaultProxy::Fault;

int envNumber(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QString descriptionOf(int n) { return QStringLiteral("soak %1").arg(n, 5, 10, QLatin1Char('0')); }

// Faults waiting for the next entry posted, whichever part of the app posts it.
struct Armed {
    std::mutex mutex;
    std::deque<Fault> faults;

    void arm(Fault f) {
        std::lock_guard guard(mutex);
        faults.push_back(f);
    }
    void clear() {
        std::lock_guard guard(mutex);
        faults.clear();
    }
    Fault take(const FaultProxy::Request &r) {
        if (r.method != "POST" || !r.path.startsWith("/api/transactions"))
            return Fault::None;
        std::lock_guard guard(mutex);
        if (faults.empty())
            return Fault::None;
        const Fault f = faults.front();
        faults.pop_front();
        return f;
    }
};

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
    }

    // No entry lost and none recorded twice, whatever fault meets a save or a flush.
    void everyEntryLandsOnce() {
        const int wanted = envNumber("TARVIK_SOAK_FAULTS", 100);
        const unsigned seed = unsigned(envNumber("TARVIK_SOAK_SEED", 21));
        std::mt19937 random(seed);

        ServerFixture server;
        const ServerFixture::Account account = server.signUp();
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService &api = ApiService::instance();
        api.session().setActiveIssueToTrack(account.bookId);

        FaultProxy relay(server.port());
        QVERIFY(relay.start());
        Armed armed;
        relay.setPolicy([&armed](const FaultProxy::Request &r) { return armed.take(r); });
        // The app gives up on an upload after about half a second here, and the
        // relay holds a delayed answer longer than that.
        ApiService::setTimeScaleForTests(0.003);
        relay.setDelay(std::chrono::milliseconds(800));
        config::setBackendBaseUrlForTests(relay.baseUrl());

        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(api, prefs, folder.filePath(QStringLiteral("outbox")));
        outbox.load();
        EntryRecorder recorder(api, outbox);
        ReconnectWatch watch(api, {std::chrono::milliseconds(20), std::chrono::milliseconds(160)});
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);

        int kills = 0;
        int entries = 0;
        std::map<RecordOutcome::Kind, int> outcomes;
        QStringList failures;
        auto faultsSoFar = [&] {
            int n = kills;
            for (const auto &[fault, count] : relay.applied())
                n += count;
            return n;
        };

        while (faultsSoFar() < wanted && entries < wanted * 4) {
            // Let the watch bring the app back online, so most faults meet a real send.
            (void)QTest::qWaitFor([&] { return !api.offline(); }, 1000);
            const int n = entries++;
            const int kind = int(random() % 5);
            std::thread killer;
            if (kind == 4) {
                ++kills;
                const int after = int(random() % 20);
                killer = std::thread([&server, after] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(after));
                    server.stop();
                });
            } else {
                armed.arm(std::array{Fault::DropAnswer, Fault::Reset, Fault::Truncate, Fault::Delay}[size_t(kind)]);
            }

            const QString description = descriptionOf(n);
            if (n % 10 == 0) {
                // The real screen, typed into and saved with a click.
                std::optional<bool> result;
                auto *screen = new AddTransactionScreen(api, api.session(), AddTransactionArgs{}, &recorder);
                window.navigator()->push(screen, base, [&result](const QVariant &r) { result = r.isValid() && r.toBool(); });
                QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("amountInput")),
                                 QString::number(n + 1) + QStringLiteral(",25"));
                QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput")), description);
                QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
                if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000) || !*result) {
                    failures << description + QStringLiteral(": the screen did not close with a save");
                    window.navigator()->finish(screen, false);
                }
            } else {
                NewEntry entry;
                entry.type = n % 3 ? TxnType::Expense : TxnType::Income;
                entry.amount = n + 1.25;
                entry.description = description;
                entry.occurredAt = QDateTime::currentDateTime();
                std::optional<RecordOutcome> outcome;
                QObject context;
                recorder.record(entry, &context, [&outcome](const RecordOutcome &o) { outcome = o; });
                if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 20000))
                    failures << description + QStringLiteral(": no outcome");
                else if (outcome->kind == RecordOutcome::Kind::Failed)
                    failures << description + QStringLiteral(": failed: ") + outcome->error->message();
                else
                    ++outcomes[outcome->kind];
            }
            if (killer.joinable()) {
                killer.join();
                const quint16 port = server.restart();
                QVERIFY(port);
                relay.setUpstreamPort(port);
            }
        }

        // Calm: no more faults, the usual time-outs, held answers delivered.
        armed.clear();
        ApiService::setTimeScaleForTests(1.0);
        QTRY_COMPARE_WITH_TIMEOUT(relay.inFlight(), 0, 30000);
        QElapsedTimer calm;
        calm.start();
        while (!outbox.queue().isEmpty() && calm.elapsed() < 60000) {
            (void)QTest::qWaitFor([&] { return !outbox.isFlushing(); }, 20000);
            bool done = false;
            outbox.flush([&done] { done = true; });
            (void)QTest::qWaitFor([&done] { return done; }, 20000);
            QTest::qWait(20);
        }
        for (const PendingTransaction &p : outbox.queue())
            failures << p.description.value_or(QString()) + QStringLiteral(" still waits: ") + p.lastError.value_or(QString());
        QTRY_COMPARE_WITH_TIMEOUT(relay.inFlight(), 0, 30000);

        std::map<QString, int> seen;
        const QJsonArray items = server.call("GET", QStringLiteral("/api/transactions"), {}, account.token,
                                             account.bookId)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        for (const QJsonValue &v : items)
            ++seen[v.toObject().value(QStringLiteral("description")).toString()];
        for (int n = 0; n < entries; ++n) {
            const int count = seen[descriptionOf(n)];
            if (count != 1)
                failures << QStringLiteral("%1 is on the server %2 times").arg(descriptionOf(n)).arg(count);
        }

        qInfo("soak: seed %u, %d entries, %d faults", seed, entries, faultsSoFar());
        for (const auto &[fault, count] : relay.applied())
            qInfo("  %-28s %d", FaultProxy::name(fault), count);
        qInfo("  %-28s %d", "server killed and restarted", kills);
        qInfo("  saved online %d, queued %d (screen saves not counted)", outcomes[RecordOutcome::Kind::Saved],
              outcomes[RecordOutcome::Kind::Queued]);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(faultsSoFar() >= wanted);
        config::setBackendBaseUrlForTests(server.baseUrl());
    }
};

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
