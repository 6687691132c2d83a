// The app shell: start-up order and the first screen, the app lock with its
// timing, cover and PAM prompt, the offline outbox against a scripted server,
// and the offline banner over sheets and dialogs.
#include "support/gallery.h"
#include "support/script_server.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/money.h"
#include "core/preferences.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "platform/pam_authenticator.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/lock_gate.h"
#include "shell/lock_screen.h"
#include "shell/offline_banner.h"
#include "shell/outbox.h"
#include "shell/root_screens.h"
#include "shell/start_up.h"
#include "shell/tarvik_app.h"
#include "shell/unlock_prompt.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <mutex>
#include <thread>

namespace {

const QString kBookJson = QStringLiteral(
    R"([{"id":7,"name":"Casa","currency":"USD","themeColor":"purple"},{"id":9,"name":"Tienda","currency":"PEN"}])");

// A client on a private store, signed in or not, talking to a scripted server.
struct Client {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<ApiService> api;

    Client() {
        prefs = std::make_unique<Preferences>(dir.path());
        secrets = std::make_unique<SecretStore>(QStringLiteral("tarvik-test-") + QFileInfo(dir.path()).fileName(),
                                                dir.path());
        secrets->setKeychainTimeout(std::chrono::milliseconds(300));
        api = std::make_unique<ApiService>(*prefs, *secrets);
    }

    // What a previous run left on the device.
    void storeSession(const QString &books = kBookJson, qint64 active = 7, const QString &locale = QStringLiteral("es")) {
        QFile token(dir.filePath(QStringLiteral("secret-auth_token")));
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write("tok-1");
        token.close();
        prefs->setString(QStringLiteral("auth_email"), QStringLiteral("ana@example.com"));
        prefs->setInteger(QStringLiteral("auth_user_id"), 3);
        prefs->setString(QStringLiteral("auth_locale"), locale);
        prefs->setString(QStringLiteral("auth_issues_to_track"), books);
        prefs->setInteger(QStringLiteral("auth_active_issue_to_track"), active);
    }

    bool load() {
        bool done = false;
        api->loadSession(nullptr, [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 5000);
    }

    QString outboxFolder() const { return dir.filePath(QStringLiteral("outbox")); }
};

// The scripted backend: "/api/me" refuses (the stored session stays), and
// "/api/transactions" answers with the statuses queued in `statuses`
// (201 once they run out), recording the entries it accepted.
struct Backend {
    ScriptServer server;
    std::mutex mutex;
    QList<int> statuses;
    int delayMs = 0;

    Backend() {
        server.on("GET", "/api/me", ScriptServer::reply(401, R"({"message":"expired"})"));
        server.on("GET", "/api/ai/status", ScriptServer::reply(200, R"({"enabled":true})"));
        server.on("POST", "/api/transactions", [this](const httplib::Request &req, httplib::Response &res) {
            int status = 201;
            int delay = 0;
            {
                std::lock_guard guard(mutex);
                if (!statuses.isEmpty())
                    status = statuses.takeFirst();
                delay = delayMs;
                delayMs = 0;
            }
            if (delay)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            res.status = status;
            if (status == 201) {
                const std::string type = req.get_file_value("type").content;
                res.set_content(R"({"id":1,"type":")" + type + R"(","amount":1,"occurredAt":"2024-05-01T10:00:00Z"})",
                                "application/json");
            } else {
                res.set_content(R"({"error":"No se pudo guardar"})", "application/json");
            }
        });
        server.start();
        config::setBackendBaseUrlForTests(server.baseUrl());
    }
    ~Backend() { config::setBackendBaseUrlForTests({}); }

    void answer(QList<int> next) {
        std::lock_guard guard(mutex);
        statuses = std::move(next);
    }
    QList<ScriptServer::Seen> posts() const {
        QList<ScriptServer::Seen> out;
        for (const auto &s : server.seen())
            if (s.method == "POST" && s.path == "/api/transactions")
                out.append(s);
        return out;
    }
};

// A text field of a multipart request, or a null text when it has none.
QString formField(const ScriptServer::Seen &seen, const char *name) {
    const auto it = seen.parts.find(name);
    return it == seen.parts.end() ? QString() : QString::fromUtf8(it->second.content);
}

QString writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

void writePamService(const QString &dir, const QString &name, const char *module) {
    writeFile(dir + u'/' + name,
              QByteArray("auth required ") + module + "\naccount required " + module + '\n');
}

QWidget *label(const QString &name) {
    auto *l = new QLabel(name);
    l->setObjectName(name);
    return l;
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

    QTemporaryDir m_pamDir;
    qint64 m_now = 0;

    void usePam(const QString &service) {
        PamAuthenticator::Settings s;
        s.service = service;
        s.confDir = m_pamDir.path();
        PamAuthenticator::setDefaultSettings(s);
    }

    std::unique_ptr<AppLock> makeLock(Preferences &prefs, bool enabled) {
        auto lock = std::make_unique<AppLock>(prefs);
        lock->setNow([this] { return m_now; });
        prefs.setFlag(QStringLiteral("app_lock_enabled"), enabled);
        lock->load();
        return lock;
    }

    static void answerPrompts(AppLock &lock, bool answer, int *count = nullptr) {
        lock.setPrompt([answer, count](const QString &, std::function<void(bool)> done) {
            if (count)
                ++*count;
            QTimer::singleShot(0, [done, answer] { done(answer); });
        });
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        Gallery::installTheme();
        writePamService(m_pamDir.path(), QStringLiteral("tarvik-permit"), "pam_permit.so");
        writePamService(m_pamDir.path(), QStringLiteral("tarvik-deny"), "pam_deny.so");
        usePam(QStringLiteral("tarvik-permit"));
    }

    void init() {
        m_now = 0;
        LocaleController::instance().setCode(QStringLiteral("es"));
        AppLifecycle::instance().report(LifecycleState::Resumed);
    }

    void cleanup() {
        AppLifecycle::instance().report(LifecycleState::Resumed);
        Theme::instance().applyPalette(QStringLiteral("green"));
        ApiService::setTimeScaleForTests(1.0);
        RootScreens::set({}, {});
    }

    // ---- Start-up and root view ---------------------------------------------

    // The fixed order, and what each step leaves behind before the first frame.
    void startUpRunsInItsOrder() {
        Backend backend;
        Client c;
        c.storeSession(kBookJson, 7, QStringLiteral("en"));
        c.prefs->setFlag(QStringLiteral("app_lock_enabled"), true);
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        QStringList steps;
        bool ready = false;
        QString languageAtReady, paletteAtReady, currencyAtReady;
        StartUp::run({*c.api, lock, outbox}, [&] {
            ready = true;
            languageAtReady = LocaleController::instance().code();
            paletteAtReady = Theme::instance().palette().name;
            currencyAtReady = defaultCurrency();
        }, [&steps](const QString &step) { steps << step; });
        QTRY_VERIFY(ready);
        QCOMPARE(steps, QStringList({"session", "lock", "language", "outbox", "flush", "assistant", "ready"}));
        QCOMPARE(languageAtReady, QStringLiteral("en"));
        QCOMPARE(paletteAtReady, QStringLiteral("purple"));
        QCOMPARE(currencyAtReady, QStringLiteral("USD"));
        QVERIFY(lock.enabled());
        QVERIFY(lock.locked());
        QTRY_VERIFY(c.api->aiEnabled());
    }

    // The first screen follows the stored token; with a lock on, the lock screen covers the chooser.
    void rootFollowsStoredToken_data() {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("lockOn");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("lockScreen");
        QTest::newRow("no token") << false << true << "signIn" << false;
        QTest::newRow("token, lock off") << true << false << "signedIn" << false;
        QTest::newRow("token, lock on") << true << true << "signedIn" << true;
    }
    void rootFollowsStoredToken() {
        QFETCH(bool, token);
        QFETCH(bool, lockOn);
        QFETCH(QString, first);
        QFETCH(bool, lockScreen);
        Backend backend;
        Client c;
        if (token)
            c.storeSession();
        c.prefs->setFlag(QStringLiteral("app_lock_enabled"), lockOn);
        AppLock lock(*c.prefs);
        lock.setProbe([] { return LockKind::Passcode; });
        answerPrompts(lock, false);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        RootScreens::set([] { return label(QStringLiteral("signIn")); },
                         [&lock] {
                             auto *gate = new LockGate(label(QStringLiteral("chooser")), lock);
                             gate->setObjectName(QStringLiteral("signedIn"));
                             return gate;
                         });
        std::unique_ptr<TarvikApp> app;
        StartUp::run({*c.api, lock, outbox}, [&] {
            app = std::make_unique<TarvikApp>(*c.api);
            app->show();
        });
        QTRY_VERIFY(app);
        QCOMPARE(app->navigator()->depth(), 1);
        QCOMPARE(app->navigator()->currentPage()->objectName(), first);
        QTRY_COMPARE(app->findChild<LockScreen *>() != nullptr && app->findChild<LockScreen *>()->isVisible(), lockScreen);
    }

    // A stored language the app does not speak starts in Spanish.
    void storedLanguageFallsBackToSpanish_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("es") << "es" << "es";
        QTest::newRow("fr") << "fr" << "es";
        QTest::newRow("EN") << "EN" << "es";
        QTest::newRow("empty") << "" << "es";
    }
    void storedLanguageFallsBackToSpanish() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Backend backend;
        Client c;
        c.storeSession(kBookJson, 7, stored);
        LocaleController::instance().setCode(QStringLiteral("xx"));
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        QCOMPARE(LocaleController::instance().code(), shown);
    }

    // A damaged stored book list starts signed in with no books instead of failing.
    void corruptBookListStartsSignedIn_data() {
        QTest::addColumn<QString>("books");
        QTest::newRow("not json") << "[{\"id\":7,";
        QTest::newRow("not a list") << "{\"id\":7}";
        QTest::newRow("not books") << "[1,2]";
        QTest::newRow("book without name") << "[{\"id\":7}]";
    }
    void corruptBookListStartsSignedIn() {
        QFETCH(QString, books);
        Backend backend;
        Client c;
        c.storeSession(books);
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, [] { return label(QStringLiteral("signedIn")); });
        std::unique_ptr<TarvikApp> app;
        StartUp::run({*c.api, lock, outbox}, [&] { app = std::make_unique<TarvikApp>(*c.api); });
        QTRY_VERIFY(app);
        QVERIFY(c.api->isSignedIn());
        QVERIFY(c.api->issuesToTrack().isEmpty());
        QCOMPARE(app->navigator()->currentPage()->objectName(), QStringLiteral("signedIn"));
    }

    // Switching the active book repaints the palette and the currency in place.
    void activeBookDrivesThemeAndMoney() {
        Backend backend;
        Client c;
        c.storeSession();
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("purple"));
        c.api->setActiveIssueToTrack(9);
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("green"));
        QCOMPARE(defaultCurrency(), QStringLiteral("PEN"));
    }

    // ---- App lock -------------------------------------------------------------

    // The 30-second rule, to the millisecond.
    void relocksAfterThirtySeconds_data() {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<bool>("locked");
        QTest::newRow("29.999 s") << qint64(29'999) << false;
        QTest::newRow("30 s") << qint64(30'000) << true;
        QTest::newRow("5 min") << qint64(300'000) << true;
    }
    void relocksAfterThirtySeconds() {
        QFETCH(qint64, awayMs);
        QFETCH(bool, locked);
        Client c;
        auto lock = makeLock(*c.prefs, true);
        answerPrompts(*lock, true);
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->locked());
        m_now = 1000;
        lock->didLeave();
        m_now += awayMs;
        QSignalSpy changed(lock.get(), &AppLock::changed);
        lock->didReturn();
        QCOMPARE(lock->locked(), locked);
        QCOMPARE(changed.count(), locked ? 1 : 0);
    }

    // A short absence is spent on return: a later focus change in the middle of use never relocks.
    void shortAbsenceDoesNotRelockLater() {
        Client c;
        auto lock = makeLock(*c.prefs, true);
        answerPrompts(*lock, true);
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->locked());
        Gallery::Window window;
        window.show(new LockGate(label(QStringLiteral("books")), *lock));
        AppLifecycle &life = AppLifecycle::instance();
        m_now = 0;
        life.report(LifecycleState::Hidden);
        m_now = 10'000;
        life.report(LifecycleState::Resumed);
        QVERIFY(!lock->locked());
        QVERIFY(!lock->leftAt());
        // Ten minutes of use later the window only loses focus for a moment.
        m_now = 610'000;
        life.report(LifecycleState::Inactive);
        m_now = 611'000;
        life.report(LifecycleState::Resumed);
        QVERIFY(!lock->locked());
    }

    // When the rules say no relock: lock off, already locked, or a prompt showing.
    void relockRules() {
        Client c;
        auto off = makeLock(*c.prefs, false);
        off->didLeave();
        m_now = 60'000;
        off->didReturn();
        QVERIFY(!off->locked());
        QVERIFY2(!off->leftAt(), "the time of leaving is kept whether or not the lock is on, and spent on return");

        auto lock = makeLock(*c.prefs, true);
        // A prompt is showing: leaving and returning around it count nothing.
        std::function<void(bool)> pending;
        lock->setPrompt([&pending](const QString &, std::function<void(bool)> done) { pending = std::move(done); });
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QVERIFY(lock->asking());
        m_now = 0;
        lock->didLeave();
        QVERIFY(!lock->leftAt());
        pending(true);
        QVERIFY(!lock->locked());
        m_now = 100'000;
        lock->didReturn();
        QVERIFY(!lock->locked());
        // A second prompt is never stacked on a first.
        lock->setPrompt([&pending](const QString &, std::function<void(bool)> done) { pending = std::move(done); });
        lock->disable(QStringLiteral("a"), nullptr, {});
        bool second = true;
        lock->enable(QStringLiteral("b"), nullptr, [&second](bool ok) { second = ok; });
        QTRY_VERIFY(!second);
        pending(false);
        QVERIFY(lock->enabled());
    }

    // enable and disable each take one prompt; the stored switch follows only a successful one.
    void enableDisableFollowThePrompt() {
        Client c;
        auto lock = makeLock(*c.prefs, false);
        int prompts = 0;
        answerPrompts(*lock, false, &prompts);
        bool answer = true;
        lock->enable(QStringLiteral("r"), nullptr, [&answer](bool ok) { answer = ok; });
        QTRY_COMPARE(prompts, 1);
        QTRY_VERIFY(!answer);
        QCOMPARE(c.prefs->flag(QStringLiteral("app_lock_enabled")), std::optional<bool>(false));
        answerPrompts(*lock, true, &prompts);
        lock->enable(QStringLiteral("r"), nullptr, [&answer](bool ok) { answer = ok; });
        QTRY_VERIFY(answer);
        QCOMPARE(prompts, 2);
        QVERIFY(lock->enabled() && !lock->locked());
        QCOMPARE(c.prefs->flag(QStringLiteral("app_lock_enabled")), std::optional<bool>(true));
        lock->disable(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->enabled());
        QCOMPARE(prompts, 3);
        QCOMPARE(c.prefs->flag(QStringLiteral("app_lock_enabled")), std::optional<bool>(false));
        // unlock while not locked needs no prompt.
        lock->unlock(QStringLiteral("r"), nullptr, [&answer](bool ok) { answer = ok; });
        QTRY_VERIFY(answer);
        QCOMPARE(prompts, 3);
    }

    // The plain cover shows while the app is not active, and blocks what lies beneath.
    void coverWhileInactive() {
        Client c;
        auto lock = makeLock(*c.prefs, true);
        answerPrompts(*lock, true);
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->locked());
        Gallery::Window window;
        auto *books = label(QStringLiteral("books"));
        auto *gate = new LockGate(books, *lock);
        window.show(gate);
        window.navigator()->showSheet(label(QStringLiteral("sheet")));
        QVERIFY(!gate->coverShown());

        AppLifecycle::instance().report(LifecycleState::Inactive);
        QVERIFY(gate->coverShown());
        QVERIFY2(!lock->leftAt(), "losing focus alone does not start the time away");
        QVERIFY(!window.navigator()->isEnabled());
        const QRect cover = gate->cover()->geometry();
        QCOMPARE(cover, window.frame()->rect());

        AppLifecycle::instance().report(LifecycleState::Hidden);
        QVERIFY(gate->coverShown());
        QVERIFY(lock->leftAt());

        AppLifecycle::instance().report(LifecycleState::Resumed);
        QVERIFY(!gate->coverShown());
        QVERIFY(window.navigator()->isEnabled());

        // No cover with the lock off.
        lock->setPrompt([](const QString &, std::function<void(bool)> done) { done(true); });
        lock->disable(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->enabled());
        AppLifecycle::instance().report(LifecycleState::Inactive);
        QVERIFY(!gate->coverShown());
    }

    // Locking while a sheet is open puts the lock screen over it; nothing beneath can be used.
    void lockScreenCoversEveryRoute() {
        Client c;
        auto lock = makeLock(*c.prefs, true);
        answerPrompts(*lock, true);
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->locked());
        lock->setProbe([] { return LockKind::Passcode; });
        answerPrompts(*lock, false);
        Gallery::Window window;
        auto *gate = new LockGate(label(QStringLiteral("books")), *lock);
        window.show(gate);
        auto *field = new QLineEdit;
        window.navigator()->showSheet(field);
        m_now = 0;
        AppLifecycle::instance().report(LifecycleState::Hidden);
        m_now = 45'000;
        AppLifecycle::instance().report(LifecycleState::Resumed);
        QVERIFY(lock->locked());
        LockScreen *screen = gate->lockScreen();
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(screen->geometry(), window.frame()->rect());
        QVERIFY(!field->isEnabled());
        // The prompt opens at once and is refused: everything stays covered.
        QTRY_VERIFY(screen->hasFailed());
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->findChild<TextLabel *>(QStringLiteral("lockMessage"))->text(),
                 QStringLiteral("No se pudo verificar tu identidad"));
        QVERIFY(!field->isEnabled());
    }

    // Unlocking through PAM: the prompt asks with the reason, PAM decides.
    void unlockThroughPam_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("permit") << "tarvik-permit" << true;
        QTest::newRow("deny") << "tarvik-deny" << false;
    }
    void unlockThroughPam() {
        QFETCH(QString, service);
        QFETCH(bool, unlocked);
        usePam(service);
        Client c;
        auto lock = makeLock(*c.prefs, true);
        Gallery::Window window;
        auto *gate = new LockGate(label(QStringLiteral("books")), *lock);
        window.show(gate);
        QTRY_VERIFY(UnlockPrompt::current());
        UnlockPrompt *prompt = UnlockPrompt::current();
        QVERIFY(lock->asking());
        QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("unlockReason"))->text(), QStringLiteral("Desbloquea Tarvik"));
        QCOMPARE(gate->lockScreen()->method(), LockKind::Passcode);
        QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("unlockPassword")), QStringLiteral("any"));
        QTest::mouseClick(prompt->findChild<Button *>(QStringLiteral("unlockSubmit")), Qt::LeftButton);
        QTRY_VERIFY(!lock->asking());
        QCOMPARE(lock->locked(), !unlocked);
        QTRY_VERIFY(!UnlockPrompt::current());
        if (unlocked) {
            QTRY_VERIFY(!gate->lockScreen());
        } else {
            QTRY_VERIFY(gate->lockScreen()->hasFailed());
            // The unlock button asks again.
            QTest::mouseClick(gate->lockScreen()->findChild<Button *>(QStringLiteral("lockUnlock")), Qt::LeftButton);
            QTRY_VERIFY(UnlockPrompt::current());
            QTest::mouseClick(UnlockPrompt::current()->findChild<Button *>(QStringLiteral("unlockCancel")),
                              Qt::LeftButton);
            QTRY_VERIFY(!lock->asking());
            QVERIFY(lock->locked());
        }
        usePam(QStringLiteral("tarvik-permit"));
    }

    // "What the device supports" is whether PAM answers for this user.
    void probeAsksPam() {
        PamAuthenticator::Settings s;
        s.confDir = m_pamDir.path();
        s.service = QStringLiteral("tarvik-permit");
        QVERIFY(PamAuthenticator(s).available());
        s.service = QStringLiteral("no-such-service");
        QVERIFY(!PamAuthenticator(s).available());
        usePam(QStringLiteral("no-such-service"));
        Client c;
        AppLock lock(*c.prefs);
        QCOMPARE(lock.probe(), LockKind::None);
        usePam(QStringLiteral("tarvik-permit"));
        QCOMPARE(lock.probe(), LockKind::None); // found once per run
    }

    // Signing out from the lock screen lands on the sign-in screen alone, unlocked.
    void signOutFromLockScreen() {
        Backend backend;
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, {});
        AppLock &lock = AppLock::instance();
        lock.setProbe([] { return LockKind::Passcode; });
        answerPrompts(lock, false);
        Preferences::shared().setFlag(QStringLiteral("app_lock_enabled"), true);
        lock.load();
        Gallery::Window window;
        window.show(new LockGate(label(QStringLiteral("books"))));
        window.navigator()->push(label(QStringLiteral("home")));
        QTRY_VERIFY(window.frame()->findChild<LockScreen *>());
        LockScreen *screen = window.frame()->findChild<LockScreen *>();
        QTRY_VERIFY(screen->hasFailed());
        QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("lockSignOut")), Qt::LeftButton);
        QVERIFY(!lock.locked());
        QCOMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("signIn"));
        QTRY_VERIFY(!window.frame()->findChild<LockScreen *>());
        QVERIFY(window.navigator()->isEnabled());
    }

    // A sign-out ends the lock in memory as it ends it in the store.
    void signOutEndsTheLock() {
        Backend backend;
        Client c;
        c.storeSession();
        c.prefs->setFlag(QStringLiteral("app_lock_enabled"), true);
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        QVERIFY(lock.enabled() && lock.locked());
        c.api->logout();
        QVERIFY(!lock.enabled());
        QVERIFY(!lock.locked());
        QVERIFY(!c.prefs->flag(QStringLiteral("app_lock_enabled")).value_or(false));
    }

    // ---- Offline outbox ---------------------------------------------------------

    // Entries survive a restart exactly; the written form holds every key, null where absent.
    void outboxRestoresAcrossRestart() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEGDATA");
        QList<PendingTransaction> queued;
        {
            Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
            outbox.load();
            queued << outbox.add(TxnType::Expense, 12.5, QStringLiteral("  "), std::nullopt,
                                 QDateTime(QDate(2024, 3, 5), QTime(23, 30)), std::nullopt, std::nullopt);
            queued << outbox.add(TxnType::Income, 80, QStringLiteral("Venta"), 4,
                                 QDateTime(QDate(2024, 3, 6), QTime(8, 0), Qt::UTC), receipt,
                                 QStringLiteral("receipt.jpg"));
        }
        QVERIFY(!queued[0].description);
        QCOMPARE(queued[0].issueToTrackId, 7);
        QCOMPARE(queued[0].clientUuid.size(), 44);
        QVERIFY(queued[0].clientUuid != queued[1].clientUuid);
        // The copy sits in the outbox folder under a fresh id and the file's name.
        const QFileInfo copy(*queued[1].attachmentPath);
        QCOMPARE(copy.absolutePath(), c.outboxFolder());
        QVERIFY(copy.fileName().endsWith(QStringLiteral("_receipt.jpg")));
        QVERIFY(!copy.fileName().startsWith(queued[1].clientUuid));
        QCOMPARE(copy.size(), 8);
        QVERIFY(QFile::exists(receipt));

        const QString stored = *c.prefs->string(Outbox::kQueueKey);
        const QJsonObject first = QJsonDocument::fromJson(stored.toUtf8()).array().at(0).toObject();
        QCOMPARE(first.size(), 12);
        for (const char *key : {"description", "categoryId", "attachmentPath", "attachmentName", "lastError"})
            QVERIFY2(first.value(QLatin1String(key)).isNull(), key);
        QCOMPARE(first.value("occurredAt").toString(), QStringLiteral("2024-03-05T23:30:00.000"));
        QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).array().at(1).toObject().value("occurredAt").toString(),
                 QStringLiteral("2024-03-06T08:00:00.000Z"));

        Outbox again(*c.api, *c.prefs, c.outboxFolder());
        again.load();
        QCOMPARE(again.queue(), queued);
        QCOMPARE(again.forActivity(7).size(), 2);
        QVERIFY(again.forActivity(9).isEmpty());
        QVERIFY(again.forActivity(std::nullopt).isEmpty());
    }

    // Entries go oldest first, each to its own book, with its client id; sent ones and their copies go.
    void flushSendsInOrderToEachBook() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEGDATA");
        const auto a = outbox.add(TxnType::Expense, 7, QString(), std::nullopt, QDateTime(QDate(2024, 3, 5), QTime(10, 0)),
                                  receipt, std::nullopt);
        c.api->setActiveIssueToTrack(9);
        const auto b = outbox.add(TxnType::Income, 12.5, QStringLiteral("Venta"), 4,
                                  QDateTime(QDate(2024, 3, 5), QTime(11, 0)), std::nullopt, std::nullopt);
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        const auto posts = backend.posts();
        QCOMPARE(posts.size(), 2);
        QCOMPARE(formField(posts[0], "clientUuid"), a.clientUuid);
        QCOMPARE(posts[0].header("X-Issue-To-Track-Id"), QByteArray("7"));
        QCOMPARE(formField(posts[0], "amount"), QStringLiteral("7.00"));
        QVERIFY(formField(posts[0], "description").isNull());
        QCOMPARE(posts[0].parts.find("photo")->second.fileName, QByteArray("receipt.jpg"));
        QCOMPARE(formField(posts[1], "clientUuid"), b.clientUuid);
        QCOMPARE(posts[1].header("X-Issue-To-Track-Id"), QByteArray("9"));
        QCOMPARE(formField(posts[1], "categoryId"), QStringLiteral("4"));
        QVERIFY(outbox.queue().isEmpty());
        QCOMPARE(*c.prefs->string(Outbox::kQueueKey), QStringLiteral("[]"));
        QVERIFY(!QFile::exists(*a.attachmentPath));
        QVERIFY(QFile::exists(receipt));
    }

    // A connection failure stops the flush: no later entry is tried and no count changes.
    void connectionFailureStopsFlush_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("408") << 408;
        QTest::newRow("502") << 502;
        QTest::newRow("503") << 503;
        QTest::newRow("504") << 504;
        QTest::newRow("no server") << 0;
    }
    void connectionFailureStopsFlush() {
        QFETCH(int, status);
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        for (int i = 0; i < 3; ++i)
            outbox.add(TxnType::Expense, 1 + i, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt);
        if (status)
            backend.answer({status});
        else
            backend.server.stop();
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), status ? 1 : 0);
        QCOMPARE(outbox.queue().size(), 3);
        for (const auto &p : outbox.queue())
            QCOMPARE(p.attempts, 0);
        QVERIFY(!outbox.isFlushing());
    }

    // A refusal counts against the entry and the flush goes on; five refusals park it until retry.
    void refusalCountsAndParks() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const auto bad = outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(),
                                    std::nullopt, std::nullopt);
        const auto good = outbox.add(TxnType::Expense, 2, QString(), std::nullopt, QDateTime::currentDateTime(),
                                     std::nullopt, std::nullopt);
        for (int round = 1; round <= 4; ++round) {
            backend.answer({500});
            bool done = false;
            outbox.flush([&done] { done = true; });
            QTRY_VERIFY(done);
            QCOMPARE(outbox.queue().first().attempts, round);
        }
        QCOMPARE(outbox.queue().size(), 1); // the good one went in the first round
        QCOMPARE(outbox.queue().first().clientUuid, bad.clientUuid);
        Q_UNUSED(good);
        backend.answer({500});
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(outbox.queue().first().attempts, 5);
        QCOMPARE(outbox.queue().first().lastError, std::optional<QString>(QStringLiteral("No se pudo guardar")));
        const int sent = backend.posts().size();
        done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), sent); // parked: skipped
        done = false;
        outbox.retry(bad.clientUuid, [&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), sent + 1);
        QVERIFY(outbox.queue().isEmpty());
    }

    // A missing attachment counts an attempt with the error's own text.
    void missingAttachmentCountsAnAttempt() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(),
                   c.dir.filePath(QStringLiteral("gone.jpg")), std::nullopt);
        QCOMPARE(*outbox.queue().first().attachmentPath, c.dir.filePath(QStringLiteral("gone.jpg")));
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(outbox.queue().first().attempts, 1);
        QVERIFY(outbox.queue().first().lastError->contains(QStringLiteral("gone.jpg")));
        QCOMPARE(backend.posts().size(), 0);
    }

    // Two triggers at once run one flush; each entry is sent once.
    void oneFlushAtATime() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        for (int i = 0; i < 3; ++i)
            outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt);
        int done = 0;
        outbox.flush([&done] { ++done; });
        QVERIFY(outbox.isFlushing());
        outbox.flush([&done] { ++done; });
        QTRY_COMPARE(done, 2);
        QTRY_VERIFY(!outbox.isFlushing());
        QCOMPARE(backend.posts().size(), 3);
    }

    // Signed out, a flush does nothing.
    void flushWhileSignedOutDoesNothing() {
        Backend backend;
        Client c;
        QVERIFY(c.load());
        c.prefs->setString(Outbox::kQueueKey, QStringLiteral(
            R"([{"clientUuid":"a","issueToTrackId":7,"type":"income","amount":1,"occurredAt":"2024-01-01T10:00:00.000","queuedAt":"2024-01-01T10:00:00.000"}])"));
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), 1);
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), 0);
    }

    // The flush starts by itself when the connection comes back.
    void flushesWhenOnlineAgain() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        QTRY_VERIFY(backend.server.count() >= 1); // the background refresh of the user
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        c.api->refreshAiStatus(nullptr, {});
        QTRY_VERIFY(c.api->offline());
        outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                   std::nullopt);
        config::setBackendBaseUrlForTests(backend.server.baseUrl());
        c.api->refreshAiStatus(nullptr, {});
        QTRY_VERIFY(outbox.queue().isEmpty());
        QCOMPARE(backend.posts().size(), 1);
    }

    // Discarding removes the entry and only our own copy, never the user's file.
    void discardKeepsUsersFiles() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEG");
        const auto copied = outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(),
                                       receipt, std::nullopt);
        outbox.discard(copied.clientUuid);
        QVERIFY(!QFile::exists(*copied.attachmentPath));
        QVERIFY(QFile::exists(receipt));
        QVERIFY(outbox.queue().isEmpty());

        // Entries pointing at user files (a copy that failed, or a stored path
        // that only looks like ours) lose the entry, never the file.
        const QString inOtherOutbox = writeFile(c.dir.filePath(QStringLiteral("docs/outbox/factura.pdf")), "PDF");
        const QString sneaky = c.outboxFolder() + QStringLiteral("/../user/receipt.jpg");
        QDir().mkpath(c.outboxFolder());
        QJsonArray stored;
        for (const QString &path : {inOtherOutbox, sneaky}) {
            QJsonObject o{{"clientUuid", path}, {"issueToTrackId", 7}, {"type", "expense"}, {"amount", 1},
                          {"occurredAt", "2024-01-01T10:00:00.000"}, {"queuedAt", "2024-01-01T10:00:00.000"},
                          {"attachmentPath", path}};
            stored.append(o);
        }
        c.prefs->setString(Outbox::kQueueKey, QString::fromUtf8(QJsonDocument(stored).toJson()));
        Outbox reloaded(*c.api, *c.prefs, c.outboxFolder());
        reloaded.load();
        QCOMPARE(reloaded.queue().size(), 2);
        reloaded.discard(inOtherOutbox);
        reloaded.discard(sneaky);
        QVERIFY(reloaded.queue().isEmpty());
        QVERIFY(QFile::exists(inOtherOutbox));
        QVERIFY(QFile::exists(receipt));
    }

    // An unreadable stored queue is kept aside, and one bad element does not lose the others.
    void unreadableQueueIsKeptAside_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kept");
        const QString good = QStringLiteral(
            R"({"clientUuid":"g","issueToTrackId":7,"type":"income","amount":1,"occurredAt":"2024-01-01T10:00:00.000","queuedAt":"2024-01-01T10:00:00.000"})");
        QTest::newRow("not json") << "[{\"clientUuid\":" << 0;
        QTest::newRow("not a list") << good << 0;
        QTest::newRow("a number among entries") << "[1," + good + "]" << 1;
        QTest::newRow("an entry without its id") << "[{\"issueToTrackId\":7}," + good + "]" << 1;
        QTest::newRow("a book id of 7.0") << "[" + QString(good).replace("7,", "7.0,") + "," + good + "]" << 1;
    }
    void unreadableQueueIsKeptAside() {
        QFETCH(QString, stored);
        QFETCH(int, kept);
        Client c;
        c.prefs->setString(Outbox::kQueueKey, stored);
        c.prefs->setString(Outbox::kBackupKey, QStringLiteral("older"));
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), kept);
        QCOMPARE(c.prefs->string(Outbox::kBackupKey + QStringLiteral("_2")), std::optional<QString>(stored));
        QCOMPARE(c.prefs->string(Outbox::kBackupKey), std::optional<QString>(QStringLiteral("older")));
        if (kept) {
            Outbox again(*c.api, *c.prefs, c.outboxFolder());
            again.load();
            QCOMPARE(again.queue(), outbox.queue());
        } else {
            QVERIFY(!c.prefs->contains(Outbox::kQueueKey));
        }
    }

    // A send that timed out and was queued goes again under the same client id.
    void timedOutEntryKeepsItsId() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        ApiService::setTimeScaleForTests(0.002); // 180 s becomes 360 ms
        {
            std::lock_guard guard(backend.mutex);
            backend.delayMs = 1500;
        }
        const QString id = Outbox::newUuid();
        NewTransactionExtras extras;
        extras.clientUuid = id;
        std::optional<Result<Transaction>> first;
        c.api->createTransaction(TxnType::Expense, 5, std::nullopt, std::nullopt, QDateTime::currentDateTime(),
                                 std::nullopt, std::nullopt, extras, nullptr,
                                 [&first](Result<Transaction> r) { first = std::move(r); });
        QTRY_VERIFY(first);
        QVERIFY(!first->ok() && first->error().isOffline());
        const auto entry = outbox.add(TxnType::Expense, 5, QString(), std::nullopt, QDateTime::currentDateTime(),
                                      std::nullopt, std::nullopt, id);
        QCOMPARE(entry.clientUuid, id);
        ApiService::setTimeScaleForTests(1.0);
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QTRY_COMPARE(backend.posts().size(), 2);
        QCOMPARE(formField(backend.posts()[0], "clientUuid"), id);
        QCOMPARE(formField(backend.posts()[1], "clientUuid"), id);
    }

    // Sign-out forgets the waiting entries in memory too: the next user's session sends none of them.
    void signOutDropsWaitingEntries() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEG");
        const auto entry = outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(),
                                      receipt, std::nullopt);
        QSignalSpy changed(&outbox, &Outbox::queueChanged);
        c.api->logout();
        QVERIFY(outbox.queue().isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!c.prefs->contains(Outbox::kQueueKey));
        QVERIFY(!QFile::exists(*entry.attachmentPath));
        QVERIFY(QFile::exists(receipt));
        // The next user signs in on this device.
        c.storeSession(QStringLiteral(R"([{"id":20,"name":"Otra"}])"), 20);
        QVERIFY(c.load());
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), 0);
    }

    // Queuing without an active book fails with the state error and queues nothing.
    void addWithoutActiveBookFails() {
        Client c;
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        try {
            outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt);
            QFAIL("no error");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Nothing to queue against: no active activity."));
        }
        QVERIFY(outbox.queue().isEmpty());
    }

    // The flush runs when the app comes back to the foreground.
    void resumeFlushes() {
        Backend backend;
        Client c;
        c.storeSession();
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        backend.answer({503});
        outbox.add(TxnType::Expense, 1, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                   std::nullopt);
        outbox.flush();
        QTRY_COMPARE(backend.posts().size(), 1);
        QTRY_VERIFY(!outbox.isFlushing());
        AppLifecycle::instance().report(LifecycleState::Hidden);
        AppLifecycle::instance().report(LifecycleState::Resumed);
        QTRY_VERIFY(outbox.queue().isEmpty());
        QCOMPARE(backend.posts().size(), 2);
    }

    // ---- Offline banner -----------------------------------------------------

    // The banner shows above an open sheet and dialog and pushes every route down, without rebuilding them.
    void bannerSitsAboveSheetsAndDialogs() {
        Backend backend;
        Client c;
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, {});
        TarvikApp app(*c.api);
        app.resize(Gallery::kPhone);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        Navigator *nav = app.navigator();
        QPointer<QWidget> sheet = label(QStringLiteral("sheet"));
        QPointer<QWidget> dialog = label(QStringLiteral("dialog"));
        nav->showSheet(sheet);
        nav->showDialog(dialog);
        OfflineBanner *banner = app.banner();
        QVERIFY(banner->isHidden());
        QCOMPARE(nav->mapTo(&app, QPoint(0, 0)).y(), 0);

        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        c.api->refreshAiStatus(nullptr, {});
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Sin conexión — mostrando datos guardados"));
        QTRY_COMPARE(nav->mapTo(&app, QPoint(0, 0)).y(), banner->height());
        QVERIFY(banner->height() >= 24);
        QCOMPARE(banner->mapTo(&app, QPoint(0, 0)).y(), 0);
        QVERIFY(sheet && dialog);
        QCOMPARE(nav->depth(), 3);
        QCOMPARE(nav->topRoute(), dialog.data());
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(banner->text(), QStringLiteral("No connection — showing saved data"));

        config::setBackendBaseUrlForTests(backend.server.baseUrl());
        c.api->refreshAiStatus(nullptr, {});
        QTRY_VERIFY(banner->isHidden());
        QTRY_COMPARE(nav->mapTo(&app, QPoint(0, 0)).y(), 0);
        QCOMPARE(nav->depth(), 3);
    }

    // ---- Pictures -----------------------------------------------------------

    // The lock screen, its prompt and cover, and the banner over a sheet and a dialog, for checking by eye.
    void pictures() {
        Client c;
        {
            auto lock = makeLock(*c.prefs, true);
            lock->setProbe([] { return LockKind::Passcode; });
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), *lock));
            QTRY_VERIFY(UnlockPrompt::current());
            window.save(QStringLiteral("shell_lock_prompt"));
            QTest::mouseClick(UnlockPrompt::current()->findChild<Button *>(QStringLiteral("unlockCancel")), Qt::LeftButton);
            QTRY_VERIFY(window.frame()->findChild<LockScreen *>()->hasFailed());
            window.save(QStringLiteral("shell_lock_failed"));
        }
        {
            auto lock = makeLock(*c.prefs, true);
            lock->setProbe([] { return LockKind::Fingerprint; });
            lock->setPrompt([](const QString &, std::function<void(bool)>) {});
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), *lock));
            QTRY_VERIFY(window.frame()->findChild<LockScreen *>()->isBusy());
            window.save(QStringLiteral("shell_lock_busy"));
        }
        {
            auto lock = makeLock(*c.prefs, false);
            answerPrompts(*lock, true);
            lock->enable(QStringLiteral("r"), nullptr, {});
            QTRY_VERIFY(lock->enabled());
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), *lock));
            AppLifecycle::instance().report(LifecycleState::Inactive);
            window.save(QStringLiteral("shell_lock_cover"));
            AppLifecycle::instance().report(LifecycleState::Resumed);
        }
        Backend backend;
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        c.api->refreshAiStatus(nullptr, {});
        QTRY_VERIFY(c.api->offline());
        RootScreens::set([] {
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            column->addWidget(new TextLabel(QStringLiteral("Movimientos"), TextStyle::Headline));
            column->addWidget(new TextLabel(QStringLiteral("Alquiler del local · S/1,500.00")));
            column->addStretch();
            return page;
        }, {});
        TarvikApp app(*c.api);
        app.resize(Gallery::kPhone);
        app.show();
        auto *sheet = new QWidget;
        auto *sheetColumn = new QVBoxLayout(sheet);
        sheetColumn->addWidget(new TextLabel(QStringLiteral("Agregar"), TextStyle::TitleMedium));
        sheetColumn->addWidget(new TextLabel(QStringLiteral("Ingreso o gasto")));
        app.navigator()->showSheet(sheet);
        QTest::qWait(50);
        QVERIFY(app.grab().save(QDir(Gallery::outputDir()).filePath(QStringLiteral("shell_banner_sheet.png"))));
        app.navigator()->showDialog(new TextLabel(QStringLiteral("¿Descartar este movimiento?"), TextStyle::TitleMedium));
        QTest::qWait(50);
        QVERIFY(app.grab().save(QDir(Gallery::outputDir()).filePath(QStringLiteral("shell_banner_dialog.png"))));
        app.resize(300, 500);
        QTest::qWait(50);
        QVERIFY(app.grab().save(QDir(Gallery::outputDir()).filePath(QStringLiteral("shell_banner_narrow.png"))));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
