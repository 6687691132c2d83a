// The app shell: start-up order and the first screen, the app lock with its
// timing, cover and PAM prompt, the offline outbox against a scripted server,
// and the offline banner over sheets and dialogs.
#include "support/gallery.h"
#include "support/read_record.h"
#include "support/script_server.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/money.h"
#include "core/preferences.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "platform/pam_authenticator.h"
#include "platform/share_channel.h"
#include "platform/shared_item.h"
#include "platform/url_opener.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/lock_gate.h"
#include "shell/lock_screen.h"
#include "shell/offline_banner.h"
#include "shell/outbox.h"
#include "shell/reconnect_watch.h"
#include "shell/root_screens.h"
#include "shell/shared_intake.h"
#include "shell/start_notices.h"
#include "shell/start_up.h"
#include "shell/tarvik_app.h"
#include "shell/unlock_prompt.h"
#include "shell/update_available_dialog.h"
#include "shell/version_check.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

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

// A backend whose "/api/version" answers with `manifest`, and a signed-out app
// window over it whose version check believes it is `installed`.
struct VersionScene {
    ScriptServer server;
    Client client;
    std::unique_ptr<TarvikApp> app;
    VersionCheck check;
    QList<QUrl> opened;
    bool openAnswer = true;

    explicit VersionScene(const QString &installed, const std::string &manifest, int status = 200)
        : check(*client.api) {
        server.on("GET", "/api/version", ScriptServer::reply(status, manifest));
        server.start();
        config::setBackendBaseUrlForTests(server.baseUrl());
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, {});
        app = std::make_unique<TarvikApp>(*client.api, client.api->session());
        app->resize(Gallery::kPhone);
        app->show();
        check.setLocalVersion([installed] { return installed; });
        UrlOpener::setLauncher([this](const QUrl &url) {
            opened.append(url);
            return openAnswer;
        });
    }
    ~VersionScene() {
        UrlOpener::setLauncher({});
        app.reset();
        config::setBackendBaseUrlForTests({});
    }
    UpdateAvailableDialog *dialog() const {
        return qobject_cast<UpdateAvailableDialog *>(app->navigator()->topRoute());
    }
    QWidget *layer() const { return app->navigator()->findChild<QWidget *>(QStringLiteral("dialogLayer")); }
};

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

// A signed-in client (books 7 and 9, 7 active) or a signed-out one, its lock,
// a window with the navigator, and a started intake whose sheet and entry
// screen are plain stand-ins that record what they were opened with.
struct IntakeScene {
    QTemporaryDir files;
    Client client;
    std::unique_ptr<AppLock> lock;
    std::unique_ptr<Gallery::Window> window;
    std::unique_ptr<SharedIntake> intake;
    QList<bool> asked; // isText of each sheet opened
    QPointer<QWidget> sheet;
    QList<SharedEntry> entries;
    QPointer<QWidget> entryPage;
    std::optional<qint64> activeWhileEntryOpen;

    explicit IntakeScene(bool signedIn = true, bool locked = false) {
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        if (signedIn)
            client.storeSession();
        client.prefs->setFlag(QStringLiteral("app_lock_enabled"), locked);
        client.load();
        lock = std::make_unique<AppLock>(*client.prefs);
        lock->load();
        window = std::make_unique<Gallery::Window>();
        window->show(new QWidget);
        intake = std::make_unique<SharedIntake>(*client.api, *lock);
        intake->setAsk([this](Navigator *nav, bool isText, QObject *ctx, SharedIntake::AskDone done) -> QWidget * {
            asked.append(isText);
            auto *w = new QWidget;
            w->setMinimumHeight(120);
            nav->showSheet(w, ctx, [done](const QVariant &r) {
                done(r.isValid() ? std::optional<ShareAnswer>(r.value<ShareAnswer>()) : std::nullopt);
            });
            sheet = w;
            return w;
        });
        intake->setOpenEntry([this](Navigator *nav, const SharedEntry &entry, QObject *ctx,
                                    std::function<void(bool)> done) -> QWidget * {
            entries.append(entry);
            activeWhileEntryOpen = client.api->session().activeIssueToTrackId();
            auto *page = new QWidget;
            nav->push(page, ctx, [done](const QVariant &r) { done(r.toBool()); });
            entryPage = page;
            return page;
        });
        intake->start();
    }
    ~IntakeScene() { config::setBackendBaseUrlForTests({}); }

    QString file(const QString &name, const QByteArray &bytes = "receipt") {
        return writeFile(files.filePath(name), bytes);
    }
    SharedItem fileAt(const QString &name) { return SharedItems::fileItem(file(name)); }
    void answer(const ShareAnswer &a) { window->navigator()->finish(sheet, QVariant::fromValue(a)); }
    void closeEntry(bool saved) { window->navigator()->finish(entryPage, saved); }
};

// Sends frame on a fresh connection and gives the listener's one-byte answer.
QByteArray exchange(const QString &path, const QByteArray &frame) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 3000))
        return "no connection";
    socket.write(frame);
    // No answer at all is itself a result: the empty read below tells it.
    (void)QTest::qWaitFor([&] { return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState; },
                    3000);
    return socket.readAll();
}

// The app run as its own process, with a home, data and runtime folder of its
// own, so it touches nothing of the user's and finds no running instance.
QProcessEnvironment appEnvironment(const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("TARVIK_BACKEND"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

QByteArray framed(const QByteArray &payload, std::optional<quint32> length = std::nullopt) {
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(length.value_or(quint32(payload.size())), frame.data());
    return frame + payload;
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
        QTRY_VERIFY(c.api->session().aiEnabled());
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
                         [&lock, &c] {
                             auto *gate = new LockGate(label(QStringLiteral("chooser")), c.api->session(), lock);
                             gate->setObjectName(QStringLiteral("signedIn"));
                             return gate;
                         });
        std::unique_ptr<TarvikApp> app;
        StartUp::run({*c.api, lock, outbox}, [&] {
            app = std::make_unique<TarvikApp>(*c.api, c.api->session());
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
        StartUp::run({*c.api, lock, outbox}, [&] { app = std::make_unique<TarvikApp>(*c.api, c.api->session()); });
        QTRY_VERIFY(app);
        QVERIFY(c.api->session().isSignedIn());
        QVERIFY(c.api->session().issuesToTrack().isEmpty());
        QCOMPARE(app->navigator()->currentPage()->objectName(), QStringLiteral("signedIn"));
    }

    // An unreadable preferences file is set aside under a dated name, a new store keeps what follows, and the user is told once.
    void damagedStoreIsSetAsideAndToldOnce() {
        QTemporaryDir dir;
        const QByteArray garbage("this is not a database\n\x01\x02\x03", 27);
        {
            QFile f(dir.filePath(QStringLiteral("preferences.sqlite")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage.repeated(200));
        }
        QString aside;
        {
            Preferences prefs(dir.path());
            QCOMPARE(prefs.health(), Preferences::Health::SetAside);
            QVERIFY(prefs.isPersistent());
            aside = prefs.setAsidePath();
            QVERIFY2(QRegularExpression(QStringLiteral("/preferences-damaged-\\d{8}-\\d{6}\\.sqlite$")).match(aside).hasMatch(),
                     qPrintable(aside));
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), garbage.repeated(200));
            prefs.setString(QStringLiteral("outbox_transactions"), QStringLiteral("[1]"));

            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            window.show(label(QStringLiteral("books")));
            Navigator::setRoot(window.navigator());
            StartNotices::showStoreNotice(prefs);
            StartNotices::showStoreNotice(prefs);
            QTRY_COMPARE(window.navigator()->findChildren<QWidget *>(QStringLiteral("confirmDialog")).size(), 1);
            auto *dialog = window.navigator()->findChild<QWidget *>(QStringLiteral("confirmDialog"));
            QTRY_VERIFY(dialog->isVisible());
            QStringList texts;
            for (auto *l : dialog->findChildren<QLabel *>())
                texts << l->text();
            QVERIFY2(texts.join(u' ').contains(QStringLiteral("Your settings started afresh")), qPrintable(texts.join(u'|')));
            QVERIFY(texts.join(u' ').contains(aside));
            QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("confirmNo"))->isVisible());
            dialog->findChild<QPushButton *>(QStringLiteral("confirmYes"))->click();
            QTRY_VERIFY(window.navigator()->findChildren<QWidget *>(QStringLiteral("confirmDialog")).isEmpty());
            Navigator::setRoot(nullptr);
        }
        // The next run finds the new store whole, with what was written after the damage.
        Preferences again(dir.path());
        QCOMPARE(again.health(), Preferences::Health::Fine);
        QCOMPARE(again.string(QStringLiteral("outbox_transactions")), std::optional<QString>(QStringLiteral("[1]")));
        QCOMPARE(StartNotices::storeNotice(again).title, QString());

        // A store that cannot be opened at all runs from memory, and says so.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences nowhere(dir.filePath(QStringLiteral("file/sub")));
        QCOMPARE(nowhere.health(), Preferences::Health::InMemory);
        QVERIFY(!nowhere.isPersistent());
        QCOMPARE(StartNotices::storeNotice(nowhere).title, QStringLiteral("Your settings cannot be saved"));
    }

    // The app itself refuses a backend address that would expose the token, before it sends anything.
    void appRefusesUnsafeBackend_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("said");
        QTest::newRow("plain http remote") << QStringList{"--backend=http://api.example.com"} << QString()
                                           << "“http://api.example.com” (--backend)";
        QTest::newRow("garbage in the variable") << QStringList() << "api.example.com" << "(TARVIK_BACKEND)";
        QTest::newRow("credentials") << QStringList{"--backend", "https://ana:pw-123@api.example.com"} << QString()
                                     << "“https://api.example.com” (--backend)";
    }
    void appRefusesUnsafeBackend() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, said);
        QTemporaryDir home;
        QProcess app;
        QProcessEnvironment env = appEnvironment(home);
        if (!environment.isEmpty())
            env.insert(QStringLiteral("TARVIK_BACKEND"), environment);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TARVIK_APP_BINARY), arguments);
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 2);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("refuses the backend address")) && err.contains(said), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("pw-123")), "a password in the address is never echoed");
    }

    // Started as scripts/run starts it, on the port the server took, the app calls that server.
    void appReachesBackendOnGivenPort() {
        QTemporaryDir home;
        ScriptServer server;
        server.on("GET", "/api/ai/status", ScriptServer::reply(200, R"({"enabled":false})"));
        QVERIFY(server.start());
        QProcess app;
        app.setProcessEnvironment(appEnvironment(home));
        app.start(QStringLiteral(TARVIK_APP_BINARY), {QStringLiteral("--backend=") + server.baseUrl()});
        QVERIFY(app.waitForStarted());
        const bool reached = QTest::qWaitFor([&] { return server.count() > 0 || app.state() == QProcess::NotRunning; }, 60000);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        app.kill();
        app.waitForFinished();
        QVERIFY2(reached && server.count() > 0, qPrintable(err));
        QCOMPARE(server.seen().first().path, QByteArray("/api/ai/status"));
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
        c.api->session().setActiveIssueToTrack(9);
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

    // The time away is measured on the clock that keeps counting while the machine sleeps.
    void lockClockCountsSleep() {
        Client c;
        AppLock lock(*c.prefs);
        auto boottimeMs = [] {
            timespec ts{};
            clock_gettime(CLOCK_BOOTTIME, &ts);
            return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
        };
        const qint64 before = boottimeMs();
        const qint64 now = lock.now()();
        const qint64 after = boottimeMs();
        QVERIFY2(before <= now && now <= after, "the lock's default clock is CLOCK_BOOTTIME");
    }

    // A short absence is spent on return: a later focus change in the middle of use never relocks.
    void shortAbsenceDoesNotRelockLater() {
        Client c;
        auto lock = makeLock(*c.prefs, true);
        answerPrompts(*lock, true);
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QTRY_VERIFY(!lock->locked());
        Gallery::Window window;
        window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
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
        auto *gate = new LockGate(books, c.api->session(), *lock);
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
        auto *gate = new LockGate(label(QStringLiteral("books")), c.api->session(), *lock);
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
        auto *gate = new LockGate(label(QStringLiteral("books")), c.api->session(), *lock);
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
        window.show(new LockGate(label(QStringLiteral("books")), ApiService::instance().session()));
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
        c.api->session().logout();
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
        QCOMPARE(first.size(), 13);
        for (const char *key : {"description", "categoryId", "attachmentPath", "attachmentName", "lastError", "spreadDays"})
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
        c.api->session().setActiveIssueToTrack(9);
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
                                      std::nullopt, std::nullopt, extras);
        QCOMPARE(entry.clientUuid, id);
        ApiService::setTimeScaleForTests(1.0);
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QTRY_COMPARE(backend.posts().size(), 2);
        QCOMPARE(formField(backend.posts()[0], "clientUuid"), id);
        QCOMPARE(formField(backend.posts()[1], "clientUuid"), id);
    }

    // A spread entry keeps its days in the store and sends them; a queue
    // written before entries had days reads, and its entries go unspread.
    void queuedSpreadKeepsItsDays() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        c.prefs->setString(Outbox::kQueueKey, QStringLiteral(
            R"([{"clientUuid":"old","issueToTrackId":7,"type":"expense","amount":4,"description":null,"categoryId":null,"occurredAt":"2024-01-01T10:00:00.000","attachmentPath":null,"attachmentName":null,"queuedAt":"2024-01-01T10:00:00.000","attempts":0,"lastError":null}])"));
        NewTransactionExtras extras;
        extras.spreadDays = 3;
        {
            Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
            outbox.load();
            QCOMPARE(outbox.queue().size(), 1);
            QVERIFY(!outbox.queue().first().spreadDays);
            outbox.add(TxnType::Expense, 90, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt, extras);
        }
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), 2);
        QCOMPARE(outbox.queue().at(1).spreadDays, std::optional<int>(3));
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        const auto posts = backend.posts();
        QCOMPARE(posts.size(), 2);
        QVERIFY(formField(posts[0], "spreadDays").isNull());
        QCOMPARE(formField(posts[1], "spreadDays"), QStringLiteral("3"));
    }

    // The back-off: 10 s, then twice as long each time, a minute at most.
    void reconnectBackOff() {
        using std::chrono::milliseconds;
        const ReconnectWatch::BackOff standard;
        QList<qint64> waits;
        for (int attempt = 0; attempt < 6; ++attempt)
            waits << ReconnectWatch::delayBefore(attempt, standard).count();
        QCOMPARE(waits, (QList<qint64>{10'000, 20'000, 40'000, 60'000, 60'000, 60'000}));
        QCOMPARE(ReconnectWatch::delayBefore(1000, standard).count(), 60'000);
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
        c.api->session().logout();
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

    // ---- Version check and update dialog ------------------------------------

    // The version order: three numbers, missing ones 0, unreadable pieces 0, build suffix and extras ignored.
    void compareVersions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("build suffix") << "1.2.3+45" << "1.2.3" << 0;
        QTest::newRow("missing part") << "1.2" << "1.2.0" << 0;
        QTest::newRow("numeric not text") << "1.2.10" << "1.2.9" << 1;
        QTest::newRow("fourth part ignored") << "2.0.0.9" << "2.0.0" << 0;
        QTest::newRow("letters count 0") << "1.x.3" << "1.0.3" << 0;
        QTest::newRow("older minor") << "1.4.9" << "1.5.0" << -1;
        QTest::newRow("major wins") << "2.0" << "1.99.99" << 1;
        QTest::newRow("empty is zero") << "" << "0.0.0" << 0;
        QTest::newRow("empty older") << "" << "0.0.1" << -1;
        QTest::newRow("leading v is not a number") << "v2.0.0" << "0.0.0" << 0;
        QTest::newRow("pre-release piece is 0") << "1.2.3-beta" << "1.2.0" << 0;
        QTest::newRow("pre-release older than release") << "1.2.3-beta" << "1.2.3" << -1;
        QTest::newRow("plus before dots") << "1+2.3.4" << "1.0.0" << 0;
        QTest::newRow("past 64 bits reads as 0") << "99999999999999999999" << "0" << 0;
        QTest::newRow("huge but readable") << "9223372036854775807" << "-9223372036854775807" << 1;
        QTest::newRow("empty pieces") << "1..3" << "1.0.3" << 0;
    }
    void compareVersions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int got = Version::compareVersions(a, b);
        QCOMPARE((got > 0) - (got < 0), sign);
        const int back = Version::compareVersions(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    // Older than the oldest supported: required; only behind the latest: available; else up to date.
    void updateStatus_data() {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<UpdateStatus>("status");
        const QString m = QStringLiteral(R"({"latest":"1.6.0","minSupported":"1.5.0"})");
        QTest::newRow("below minimum") << "1.4.9" << m << UpdateStatus::UpdateRequired;
        QTest::newRow("at minimum") << "1.5.0" << m << UpdateStatus::UpdateAvailable;
        QTest::newRow("at latest") << "1.6.0" << m << UpdateStatus::UpToDate;
        QTest::newRow("past latest") << "1.7.0" << m << UpdateStatus::UpToDate;
        QTest::newRow("build of latest") << "1.6.0+7" << m << UpdateStatus::UpToDate;
        QTest::newRow("no versions in manifest") << "0.0.1" << "{}" << UpdateStatus::UpToDate;
    }
    void updateStatus() {
        QFETCH(QString, installed);
        QFETCH(QString, manifest);
        QFETCH(UpdateStatus, status);
        QCOMPARE(Version::resolveUpdateStatus(installed, read<VersionManifest>(manifest.toUtf8())), status);
    }

    // The installed version comes from the application; none means "dev", which never asks the backend.
    void devBuildNeverAsks() {
        const QString before = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
        QCOMPARE(Version::resolveLocalVersion(), QStringLiteral("1.4.0"));
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(Version::resolveLocalVersion(), QStringLiteral("dev"));
        VersionScene scene(QStringLiteral("dev"), R"({"latest":"9.0.0","minSupported":"9.0.0"})");
        scene.check.setLocalVersion(&Version::resolveLocalVersion);
        bool finished = false;
        scene.check.maybePrompt([&finished] { finished = true; });
        QVERIFY(finished);
        QTest::qWait(100);
        QCOMPARE(scene.server.count(), 0);
        QVERIFY(!scene.dialog());
        QCoreApplication::setApplicationVersion(before);
    }

    // A required update blocks the app: no "Later", scrim and Escape do nothing, "Update now" opens the address and stays.
    void requiredUpdateBlocks() {
        VersionScene scene(QStringLiteral("1.0.0"),
                           "{\"latest\":\"2.1.0\",\"minSupported\":\"2.0.0\",\"updateUrl\":\"https://tarvik.app/descargar\","
                           R"("notes":{"es":"Arreglos\n\n  \nMás rápido","en":"Fixes"}})");
        bool finished = false;
        scene.check.maybePrompt([&finished] { finished = true; });
        QTRY_VERIFY(scene.dialog());
        QPointer<UpdateAvailableDialog> dialog = scene.dialog();
        QVERIFY(dialog->required());
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("updateLater")));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(),
                 QStringLiteral("Actualización necesaria"));
        QCOMPARE(dialog->findChildren<QLabel *>(QStringLiteral("updateNoteLine")).size(), 2);

        QTest::keyClick(scene.layer(), Qt::Key_Escape);
        QTest::mouseClick(scene.layer(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::qWait(50);
        QVERIFY(dialog);
        QCOMPARE(scene.dialog(), dialog.data());

        scene.openAnswer = false;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("updateNow")), Qt::LeftButton);
        QCOMPARE(scene.opened, (QList<QUrl>{QUrl(QStringLiteral("https://tarvik.app/descargar")),
                                            QUrl(QStringLiteral("https://tarvik.app/descargar"))}));
        scene.openAnswer = true;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("updateNow")), Qt::LeftButton);
        QCOMPARE(scene.opened.size(), 3);
        QTest::qWait(50);
        QVERIFY(dialog);
        QCOMPARE(scene.dialog(), dialog.data());
        QVERIFY(!finished);

        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(), QStringLiteral("Update required"));
        QCOMPARE(dialog->findChildren<QLabel *>(QStringLiteral("updateNoteLine")).size(), 1);
    }

    // A required dialog leaves only with the app: a sheet opened above it or a replace of every route brings it back on top.
    void requiredUpdateStaysOnTop() {
        VersionScene scene(QStringLiteral("1.0.0"),
                           "{\"latest\":\"2.0.0\",\"minSupported\":\"2.0.0\",\"updateUrl\":\"https://tarvik.app/d\"}");
        scene.check.maybePrompt();
        QTRY_VERIFY(scene.dialog());
        Navigator *navigator = scene.app->navigator();

        navigator->showSheet(label(QStringLiteral("sharedSheet")));
        QTRY_VERIFY(scene.dialog());
        QVERIFY(scene.dialog()->required());
        QVERIFY(navigator->findChild<QLabel *>(QStringLiteral("sharedSheet")));

        navigator->replaceAll(label(QStringLiteral("signIn")));
        QTRY_VERIFY(scene.dialog());
        QVERIFY(scene.dialog()->required());
        QTest::qWait(50);
        QCOMPARE(navigator->findChildren<UpdateAvailableDialog *>().size(), 1);
    }

    // An optional update closes with "Later", Escape or a tap outside, and after "Update now" has opened the address.
    void optionalUpdateCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("later") << "later";
        QTest::newRow("escape") << "escape";
        QTest::newRow("scrim") << "scrim";
        QTest::newRow("update") << "update";
    }
    void optionalUpdateCloses() {
        QFETCH(QString, how);
        VersionScene scene(QStringLiteral("1.5.0"),
                           "{\"latest\":\"1.6.0\",\"minSupported\":\"1.5.0\",\"updateUrl\":\"https://tarvik.app/d\"}");
        bool finished = false;
        scene.check.maybePrompt([&finished] { finished = true; });
        QTRY_VERIFY(scene.dialog());
        UpdateAvailableDialog *dialog = scene.dialog();
        QVERIFY(!dialog->required());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(),
                 QStringLiteral("Hay una versión nueva"));
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("updateNotes"))->isHidden());
        if (how == "later")
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("updateLater")), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(scene.layer(), Qt::Key_Escape);
        else if (how == "scrim")
            QTest::mouseClick(scene.layer(), Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("updateNow")), Qt::LeftButton);
        QVERIFY(finished);
        QTRY_VERIFY(!scene.dialog());
        QCOMPARE(scene.opened.size(), how == "update" ? 1 : 0);
    }

    // The check runs once per run, even after a failed one: no second request, no dialog.
    void checkRunsOncePerRun_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("manifest");
        QTest::newRow("server error") << 500 << R"({"latest":"3.0.0","minSupported":"3.0.0"})";
        QTest::newRow("up to date") << 200 << R"({"latest":"1.0.0","minSupported":"0.9.0"})";
        QTest::newRow("unreadable") << 200 << R"({"latest":5})";
    }
    void checkRunsOncePerRun() {
        QFETCH(int, status);
        QFETCH(QString, manifest);
        VersionScene scene(QStringLiteral("1.0.0"), manifest.toStdString(), status);
        bool finished = false;
        scene.check.maybePrompt([&finished] { finished = true; });
        QTRY_VERIFY(finished);
        QVERIFY(scene.check.hasRun());
        scene.server.on("GET", "/api/version",
                        ScriptServer::reply(200, R"({"latest":"3.0.0","minSupported":"3.0.0"})"));
        bool again = false;
        scene.check.maybePrompt([&again] { again = true; });
        QTest::qWait(150);
        QCOMPARE(scene.server.count(), 1);
        QVERIFY(!again);
        QVERIFY(!scene.dialog());
    }

    // Only an absolute https address (http only with a loopback backend) is ever handed to the browser.
    void updateAddressSafety_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        const QString remote = QStringLiteral("https://api.tarvik.app");
        const QString local = QStringLiteral("http://127.0.0.1:8787");
        QTest::newRow("https") << remote << "https://tarvik.app/descargar" << true;
        QTest::newRow("https upper-case scheme") << remote << "HTTPS://tarvik.app/d" << true;
        QTest::newRow("http with remote backend") << remote << "http://tarvik.app/d" << false;
        QTest::newRow("http with loopback backend") << local << "http://127.0.0.1:8787/d" << true;
        QTest::newRow("http with localhost backend") << "http://localhost:8787" << "http://example.com/d" << true;
        QTest::newRow("http with ::1 backend") << "http://[::1]:8787" << "http://example.com/d" << true;
        QTest::newRow("default slash") << remote << "/" << false;
        QTest::newRow("relative") << remote << "tarvik.app/descargar" << false;
        QTest::newRow("empty") << remote << "" << false;
        QTest::newRow("file") << local << "file:///usr/bin/sh" << false;
        QTest::newRow("javascript") << remote << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << remote << "ftp://tarvik.app/app.bin" << false;
        QTest::newRow("https without host") << remote << "https:/descargar" << false;
        QTest::newRow("custom scheme") << remote << "tarvik-installer://run" << false;
    }
    void updateAddressSafety() {
        QFETCH(QString, backend);
        QFETCH(QString, address);
        QFETCH(bool, opens);
        config::setBackendBaseUrlForTests(backend);
        QCOMPARE(UpdateAvailableDialog::safeUpdateUrl(address).has_value(), opens);
        config::setBackendBaseUrlForTests({});
    }

    // An address that may not be opened reaches no opener; the optional dialog still closes, the required one stays.
    void unsafeAddressIsNotOpened() {
        for (const bool required : {false, true}) {
            VersionScene scene(QStringLiteral("1.0.0"),
                               required ? "{\"latest\":\"2.0.0\",\"minSupported\":\"2.0.0\",\"updateUrl\":\"file:///usr/bin/sh\"}"
                                        : "{\"latest\":\"2.0.0\",\"updateUrl\":\"file:///usr/bin/sh\"}");
            scene.check.maybePrompt();
            QTRY_VERIFY(scene.dialog());
            UpdateAvailableDialog *dialog = scene.dialog();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("updateNow")), Qt::LeftButton);
            QVERIFY(scene.opened.isEmpty());
            QTest::qWait(50);
            QCOMPARE(scene.dialog() == dialog, required);
        }
    }

    // Notes: the dialog's language, blank lines dropped, repeated lines kept, markup shown as written.
    void updateNotes() {
        VersionManifest m;
        m.notes = {{QStringLiteral("es"), QStringLiteral("Uno\n  \n\nUno\n  con sangría")},
                   {QStringLiteral("en"), QStringLiteral("<b>One</b>")}};
        QCOMPARE(UpdateAvailableDialog::noteLines(m, QStringLiteral("es")),
                 (QStringList{QStringLiteral("Uno"), QStringLiteral("Uno"), QStringLiteral("  con sangría")}));
        QCOMPARE(UpdateAvailableDialog::noteLines(m, QStringLiteral("fr")), QStringList{QStringLiteral("<b>One</b>")});
        m.notes = {{QStringLiteral("es"), QStringLiteral("\n \n\t\n")}};
        QVERIFY(UpdateAvailableDialog::noteLines(m, QStringLiteral("es")).isEmpty());

        LocaleController::instance().setCode(QStringLiteral("en"));
        m.notes = {{QStringLiteral("en"), QStringLiteral("<b>One</b>")}};
        UpdateAvailableDialog dialog(QStringLiteral("1.0.0"), m, false);
        const auto lines = dialog.findChildren<QLabel *>(QStringLiteral("updateNoteLine"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first()->textFormat(), Qt::PlainText);
        QCOMPARE(lines.first()->text(), QStringLiteral("<b>One</b>"));
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("updateNotes"))->isHidden());
    }

    // ---- Offline banner -----------------------------------------------------

    // The banner shows above an open sheet and dialog and pushes every route down, without rebuilding them.
    void bannerSitsAboveSheetsAndDialogs() {
        Backend backend;
        Client c;
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, {});
        TarvikApp app(*c.api, c.api->session());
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
            window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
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
            window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
            QTRY_VERIFY(window.frame()->findChild<LockScreen *>()->isBusy());
            window.save(QStringLiteral("shell_lock_busy"));
        }
        {
            auto lock = makeLock(*c.prefs, false);
            answerPrompts(*lock, true);
            lock->enable(QStringLiteral("r"), nullptr, {});
            QTRY_VERIFY(lock->enabled());
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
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
        TarvikApp app(*c.api, c.api->session());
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
    // ---- Share intake ---------------------------------------------------------

    // A shared item waits while the app cannot ask (the latest only), and is
    // asked about when a screen resumes the intake, not by unlocking alone.
    void intakeWaitsUntilItCanAsk_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("locked");
        QTest::newRow("signed out") << false << false;
        QTest::newRow("locked") << true << true;
        QTest::newRow("ready") << true << false;
    }
    void intakeWaitsUntilItCanAsk() {
        QFETCH(bool, signedIn);
        QFETCH(bool, locked);
        IntakeScene s(signedIn, locked);
        s.intake->deliver({s.fileAt(QStringLiteral("recibo.jpg"))});
        if (signedIn && !locked) {
            QCOMPARE(s.asked, QList<bool>{false});
            QVERIFY(!s.intake->parked());
            return;
        }
        QVERIFY(s.asked.isEmpty());
        const QString later = s.file(QStringLiteral("factura.pdf"));
        s.intake->deliver({SharedItems::fileItem(later)});
        QCOMPARE(s.intake->parked()->location, canonical(later));
        if (!signedIn) {
            s.client.storeSession();
            QVERIFY(s.client.load());
        } else {
            s.lock->setPrompt([](const QString &, std::function<void(bool)> done) { done(true); });
            s.lock->unlock(QString(), nullptr, {});
            QTRY_VERIFY(!s.lock->locked());
        }
        QTest::qWait(50);
        QVERIFY(s.asked.isEmpty());
        s.intake->resume();
        QTRY_COMPARE(s.asked.size(), 1);
        QVERIFY(!s.intake->parked());
        s.answer({});
        QTRY_COMPARE(s.entries.size(), 1);
        QCOMPARE(s.entries[0].attachmentPath, canonical(later));
    }

    // One item at a time: the first of several, and a share that arrives
    // meanwhile is dropped, not parked.
    void intakeTakesOneItemAtATime() {
        IntakeScene s;
        const SharedItem first = s.fileAt(QStringLiteral("uno.jpg"));
        s.intake->deliver({first, s.fileAt(QStringLiteral("dos.jpg")), s.fileAt(QStringLiteral("tres.jpg"))});
        QCOMPARE(s.asked.size(), 1);
        QVERIFY(s.intake->isBusy());
        s.intake->deliver({{QStringLiteral("otro"), SharedKind::Text}});
        QCOMPARE(s.asked.size(), 1);
        QVERIFY(!s.intake->parked());
        ShareAnswer answer;
        answer.type = TxnType::Income;
        s.answer(answer);
        QTRY_VERIFY(s.entryPage);
        QCOMPARE(s.entries.size(), 1);
        QCOMPARE(s.entries[0].type, TxnType::Income);
        QCOMPARE(s.entries[0].attachmentPath, canonical(first.location));
        QCOMPARE(s.entries[0].attachmentName, QStringLiteral("uno.jpg"));
        s.closeEntry(false);
        QTRY_VERIFY(!s.intake->isBusy());
        QCOMPARE(s.intake->recorded(), 0);
        s.intake->deliver({first});
        QCOMPARE(s.asked.size(), 2);
    }

    // The chosen book is active only while the entry screen is open; a save
    // counts once, after the previous book is back.
    void intakeSwitchesBookForTheEntry_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("left") << false;
    }
    void intakeSwitchesBookForTheEntry() {
        QFETCH(bool, saved);
        IntakeScene s;
        std::optional<qint64> activeWhenCounted;
        QObject::connect(s.intake.get(), &SharedIntake::recordedChanged, s.intake.get(),
                         [&] { activeWhenCounted = s.client.api->session().activeIssueToTrackId(); });
        s.intake->deliver({s.fileAt(QStringLiteral("boleta.png"))});
        ShareAnswer answer;
        answer.issueToTrackId = 9;
        answer.categoryId = 31;
        s.answer(answer);
        QTRY_VERIFY(s.entryPage);
        QCOMPARE(s.activeWhileEntryOpen, std::optional<qint64>(9));
        QCOMPARE(s.entries[0].categoryId, std::optional<qint64>(31));
        s.closeEntry(saved);
        QTRY_VERIFY(!s.intake->isBusy());
        QCOMPARE(s.client.api->session().activeIssueToTrackId(), std::optional<qint64>(7));
        QCOMPARE(s.intake->recorded(), saved ? 1 : 0);
        if (saved)
            QCOMPARE(activeWhenCounted, std::optional<qint64>(7));
    }

    // Dismissing the sheet changes nothing and records nothing.
    void intakeDismissedSheetRecordsNothing() {
        IntakeScene s;
        s.intake->deliver({s.fileAt(QStringLiteral("boleta.png"))});
        s.window->navigator()->finish(s.sheet);
        QTRY_VERIFY(!s.intake->isBusy());
        QVERIFY(s.entries.isEmpty());
        QCOMPARE(s.client.api->session().activeIssueToTrackId(), std::optional<qint64>(7));
        QCOMPARE(s.intake->recorded(), 0);
    }

    // Routes torn down without an answer (a sign-out replaces them all) still
    // end the handling and restore the book, so the next share is asked about.
    void intakeSurvivesRoutesTornDown_data() {
        QTest::addColumn<bool>("entryOpen");
        QTest::newRow("sheet") << false;
        QTest::newRow("entry screen") << true;
    }
    void intakeSurvivesRoutesTornDown() {
        QFETCH(bool, entryOpen);
        IntakeScene s;
        s.intake->deliver({s.fileAt(QStringLiteral("boleta.png"))});
        if (entryOpen) {
            ShareAnswer answer;
            answer.issueToTrackId = 9;
            s.answer(answer);
            QTRY_VERIFY(s.entryPage);
        }
        s.window->navigator()->replaceAll(new QWidget);
        QTRY_VERIFY(!s.intake->isBusy());
        QCOMPARE(s.client.api->session().activeIssueToTrackId(), std::optional<qint64>(7));
        QCOMPARE(s.intake->recorded(), 0);
        s.intake->deliver({s.fileAt(QStringLiteral("otra.png"))});
        QCOMPARE(s.asked.size(), 2);
    }

    // A shared link is text: its address is the description, never a path to
    // attach, even when a file of that name exists in the working folder.
    void intakeKeepsLinksAsText() {
        IntakeScene s;
        const QString address = QStringLiteral("https://tienda.pe/boleta/123");
        QDir(s.files.path()).mkpath(QStringLiteral("https:/tienda.pe/boleta"));
        s.file(QStringLiteral("https:/tienda.pe/boleta/123"));
        s.intake->deliver(SharedItems::fromArguments({address}, s.files.path()));
        QCOMPARE(s.asked, QList<bool>{true});
        s.answer({});
        QTRY_COMPARE(s.entries.size(), 1);
        QVERIFY(!s.entries[0].attachmentPath);
        QVERIFY(!s.entries[0].attachmentName);
        QCOMPARE(s.entries[0].description, address);
    }

    // The assistant's draft fills the entry; a text with nothing to read sends
    // no request; a failed reading says so and opens the form unfilled.
    void intakeAsksTheAssistant_data() {
        QTest::addColumn<bool>("isText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("calls");
        QTest::newRow("file read") << false << QString() << false << 1;
        QTest::newRow("text read") << true << QStringLiteral("  vendí 3 tortas  ") << false << 1;
        QTest::newRow("blank text") << true << QStringLiteral("   ") << false << 0;
        QTest::newRow("reading failed") << false << QString() << true << 1;
    }
    void intakeAsksTheAssistant() {
        QFETCH(bool, isText);
        QFETCH(QString, text);
        QFETCH(bool, fails);
        QFETCH(int, calls);
        IntakeScene s;
        int seen = 0;
        QString said;
        std::optional<QString> path;
        s.intake->setDraft([&](const QString &t, const std::optional<QString> &p, QObject *ctx,
                               Callback<MovementDraft> done) {
            ++seen;
            said = t;
            path = p;
            QTimer::singleShot(10, ctx, [done, fails] {
                if (fails)
                    return done(CallError(CallError::Kind::Other, QStringLiteral("down")));
                MovementDraft d;
                d.kind = QStringLiteral("income");
                d.amount = 42.5;
                d.description = QStringLiteral("Venta de tortas");
                d.category = QStringLiteral("Ventas");
                d.paidOn = QDate(2024, 5, 3);
                d.read = true;
                done(d);
            });
            return CallHandle();
        });
        const SharedItem item = isText ? SharedItem{text, SharedKind::Text} : s.fileAt(QStringLiteral("ticket.jpg"));
        s.intake->deliver({item});
        ShareAnswer answer;
        answer.useAssistant = true;
        s.answer(answer);
        QTRY_COMPARE(s.entries.size(), 1);
        QCOMPARE(seen, calls);
        const SharedEntry &entry = s.entries[0];
        if (calls && !fails) {
            QCOMPARE(said, isText ? text.trimmed() : QString());
            QCOMPARE(path, isText ? std::nullopt : std::optional<QString>(canonical(item.location)));
            QCOMPARE(entry.type, TxnType::Income);
            QCOMPARE(entry.amount, std::optional<double>(42.5));
            QCOMPARE(entry.description, QStringLiteral("Venta de tortas"));
            QCOMPARE(entry.categoryName, QStringLiteral("Ventas"));
            QCOMPARE(entry.occurredAt->date(), QDate(2024, 5, 3));
            QVERIFY(entry.unchecked);
            return;
        }
        QCOMPARE(entry.type, TxnType::Expense);
        QVERIFY(!entry.amount);
        QVERIFY(!entry.unchecked);
        bool told = false;
        for (const Toast *t : s.window->frame()->window()->findChildren<Toast *>())
            told = told || t->message() == u"No se pudo leer. Llena el formulario tú.";
        QVERIFY(told);
    }

    // The file name of an item, "compartido" when its path ends in "/".
    void intakeNamesTheAttachment() {
        QCOMPARE(SharedIntake::nameOf({QStringLiteral("/tmp/a/recibo.pdf"), SharedKind::File}),
                 QStringLiteral("recibo.pdf"));
        QCOMPARE(SharedIntake::nameOf({QStringLiteral("/tmp/a/"), SharedKind::File}), QStringLiteral("compartido"));
    }

    // Only regular files this user can read, up to the cap, are taken, by
    // their real path; links are resolved first, then checked.
    void sharedFileChecks_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("refusal");
        QTest::newRow("regular file") << QStringLiteral("file") << int(SharedFileRefusal::None);
        QTest::newRow("at the cap") << QStringLiteral("cap") << int(SharedFileRefusal::None);
        QTest::newRow("over the cap") << QStringLiteral("over") << int(SharedFileRefusal::TooLarge);
        QTest::newRow("link to a file") << QStringLiteral("link") << int(SharedFileRefusal::None);
        QTest::newRow("link to a folder") << QStringLiteral("linkDir") << int(SharedFileRefusal::NotAFile);
        QTest::newRow("link to nowhere") << QStringLiteral("dangling") << int(SharedFileRefusal::Missing);
        QTest::newRow("folder") << QStringLiteral("dir") << int(SharedFileRefusal::NotAFile);
        QTest::newRow("fifo") << QStringLiteral("fifo") << int(SharedFileRefusal::NotAFile);
        QTest::newRow("device") << QStringLiteral("device") << int(SharedFileRefusal::NotAFile);
        QTest::newRow("missing") << QStringLiteral("missing") << int(SharedFileRefusal::Missing);
        QTest::newRow("relative") << QStringLiteral("relative") << int(SharedFileRefusal::Missing);
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << int(SharedFileRefusal::Unreadable);
    }
    void sharedFileChecks() {
        QFETCH(QString, what);
        QFETCH(int, refusal);
        QTemporaryDir dir;
        const QString target = writeFile(dir.filePath(QStringLiteral("recibo.pdf")), "%PDF-1.4");
        QString path = dir.filePath(QStringLiteral("shared"));
        QString expected = canonical(target);
        auto sized = [&](qint64 size) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
            expected = canonical(path);
        };
        if (what == u"file") {
            path = target;
        } else if (what == u"cap") {
            sized(SharedItems::kMaxFileBytes);
        } else if (what == u"over") {
            sized(SharedItems::kMaxFileBytes + 1);
        } else if (what == u"link") {
            QVERIFY(QFile::link(target, path));
        } else if (what == u"linkDir") {
            QVERIFY(QFile::link(dir.path(), path));
        } else if (what == u"dangling") {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        } else if (what == u"dir") {
            QVERIFY(QDir().mkpath(path));
        } else if (what == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == u"device") {
            path = QStringLiteral("/dev/null");
        } else if (what == u"relative") {
            path = QStringLiteral("recibo.pdf");
        } else if (what == u"unreadable") {
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            path = target;
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        const SharedFileCheck check = SharedItems::checkFile(path);
        QCOMPARE(int(check.refusal), refusal);
        QCOMPARE(check.path, check.ok() ? expected : QString());
    }

    // A refused file is said to the user and neither asked about nor parked.
    void intakeRefusesFolders() {
        IntakeScene s;
        QSignalSpy refused(s.intake.get(), &SharedIntake::refused);
        s.intake->deliver({SharedItems::fileItem(s.files.path())});
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].value<SharedFileRefusal>(), SharedFileRefusal::NotAFile);
        QVERIFY(s.asked.isEmpty());
        QVERIFY(!s.intake->parked());
    }

    // What a launch's arguments share: paths made absolute, file: URLs as
    // files, any other address as a link (text), "--text=" as text.
    void launchArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<SharedItem>>("items");
        QTest::newRow("relative path") << QStringList{QStringLiteral("fotos/../recibo.JPG")}
                                       << QList<SharedItem>{{QStringLiteral("/home/ana/recibo.JPG"), SharedKind::Image}};
        QTest::newRow("file url") << QStringList{QStringLiteral("file:///tmp/mi%20factura.pdf")}
                                  << QList<SharedItem>{{QStringLiteral("/tmp/mi factura.pdf"), SharedKind::File}};
        QTest::newRow("web address") << QStringList{QStringLiteral("https://tienda.pe/b?id=1")}
                                     << QList<SharedItem>{{QStringLiteral("https://tienda.pe/b?id=1"), SharedKind::Link}};
        QTest::newRow("mail address") << QStringList{QStringLiteral("mailto:ana@example.com")}
                                      << QList<SharedItem>{{QStringLiteral("mailto:ana@example.com"), SharedKind::Link}};
        QTest::newRow("text") << QStringList{QStringLiteral("--text=Almuerzo 25 soles")}
                              << QList<SharedItem>{{QStringLiteral("Almuerzo 25 soles"), SharedKind::Text}};
        QTest::newRow("options skipped, then all are paths")
            << QStringList{QStringLiteral("-x"), QStringLiteral("--"), QStringLiteral("-raro.png")}
            << QList<SharedItem>{{QStringLiteral("/home/ana/-raro.png"), SharedKind::Image}};
        QTest::newRow("nothing") << QStringList{} << QList<SharedItem>{};
    }
    void launchArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<SharedItem>, items);
        const QList<SharedItem> got = SharedItems::fromArguments(arguments, QStringLiteral("/home/ana"));
        QCOMPARE(got, items);
        for (const SharedItem &item : got)
            QCOMPARE(item.isText(), item.kind == SharedKind::Link || item.kind == SharedKind::Text);
    }

    // A second launch hands its items to the running instance over the
    // socket, which confirms it took them; the socket is its owner's only.
    void socketHandsOverToRunningInstance() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("share"));
        ShareChannel running(path);
        QCOMPARE(running.claim({}, 300), ShareChannel::Claim::Listening);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
        QSignalSpy received(&running, &ShareChannel::received);
        for (const QList<SharedItem> &items :
             {QList<SharedItem>{{QStringLiteral("/home/ana/recibo.pdf"), SharedKind::File},
                                {QStringLiteral("Almuerzo 25"), SharedKind::Text}},
              QList<SharedItem>{}}) {
            std::atomic<int> claim{-1};
            std::thread launch([&] {
                ShareChannel second(path);
                claim = int(second.claim(items, 3000));
            });
            QTRY_VERIFY(claim != -1);
            launch.join();
            QCOMPARE(claim.load(), int(ShareChannel::Claim::HandedOver));
            QCOMPARE(received.size(), 1);
            QCOMPARE(received.takeFirst()[0].value<QList<SharedItem>>(), items);
        }
    }

    // Malformed messages are refused and deliver nothing.
    void socketRefusesBadMessages_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("not json") << framed("items: /etc/passwd");
        QTest::newRow("unknown kind") << framed(R"({"items":[{"kind":"dir","location":"/"}]})");
        QTest::newRow("location not text") << framed(R"({"items":[{"kind":"file","location":5}]})");
        QTest::newRow("longer than the limit") << framed("{}", quint32(ShareChannel::kMaxMessageBytes + 1));
        QTest::newRow("more than announced") << framed(R"({"items":[]})", 3);
    }
    void socketRefusesBadMessages() {
        QFETCH(QByteArray, frame);
        QTemporaryDir dir;
        ShareChannel running(dir.filePath(QStringLiteral("share")));
        QVERIFY(running.listen());
        QSignalSpy received(&running, &ShareChannel::received);
        QCOMPARE(exchange(running.socketPath(), frame), QByteArray(1, '\0'));
        QCOMPARE(received.size(), 0);
        QCOMPARE(exchange(running.socketPath(), framed(R"({"items":[]})")), QByteArray(1, '\1'));
        QCOMPARE(received.size(), 1);
    }

    // The peer check reads the user of the process at the other end.
    void socketPeerIsThisUser() {
        QTemporaryDir dir;
        ShareChannel running(dir.filePath(QStringLiteral("share")));
        QVERIFY(running.listen());
        QLocalSocket client;
        client.connectToServer(running.socketPath());
        QTRY_COMPARE(client.state(), QLocalSocket::ConnectedState);
        QCOMPARE(ShareChannel::peerUid(client.socketDescriptor()), std::optional<uid_t>(::getuid()));
        QCOMPARE(ShareChannel::peerUid(-1), std::nullopt);
    }

    // A socket left behind by an instance that crashed is replaced, and the
    // new launch becomes the running instance.
    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("share"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));
        ShareChannel channel(path);
        QCOMPARE(channel.claim({}, 300), ShareChannel::Claim::Listening);
        QCOMPARE(exchange(path, framed(R"({"items":[]})")), QByteArray(1, '\1'));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
