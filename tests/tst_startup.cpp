// Start-up: the order of its steps and the first screen, the app run as
// its own process, the version check and update dialog, the offline banner
// over sheets and dialogs, and closing the window over unsaved typing.
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/private_paths.h"
#include "support/read_record.h"
#include "support/script_server.h"
#include "support/shell_scene.h"

#include "api/config.h"
#include "api/session.h"
#include "core/money.h"
#include "core/preferences.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/customer_editor.h"
#include "shell/lock_gate.h"
#include "shell/lock_screen.h"
#include "shell/offline_banner.h"
#include "shell/outbox.h"
#include "shell/root_screens.h"
#include "shell/start_notices.h"
#include "shell/start_up.h"
#include "shell/tarvik_app.h"
#include "shell/update_available_dialog.h"
#include "shell/version_check.h"
#include "ui/kit/page.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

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

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
    }

    void init() {
        LocaleController::instance().setCode(QStringLiteral("es"));
        AppLifecycle::instance().report(LifecycleState::Resumed);
    }

    void cleanup() { resetShellState(); }

    // ---- Start-up and root view --------------------------------------------------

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

    // The assistant's status is asked of the signed-in user: at each sign-in
    // and each change of book, with that session's token and book; never
    // before a sign-in (refused without a token) and not again for a session
    // change that keeps both.
    void assistantStatusFollowsTheSession() {
        Backend backend;
        backend.server.on("POST", "/api/verify-otp",
                          ScriptServer::reply(200, R"({"token":"tok-2","activeIssueToTrackId":7,"user":{"id":3,)"
                                                   R"("email":"ana@example.com","issuesToTrack":)" +
                                                       kBookJson.toStdString() + "}}"));
        Client c;
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        auto asked = [&backend] {
            QList<QByteArray> out;
            for (const ScriptServer::Seen &seen : backend.server.seen())
                if (seen.path == "/api/ai/status")
                    out << seen.header("Authorization") + ' ' + seen.header("X-Issue-To-Track-Id");
            return out;
        };
        auto signIn = [&c] {
            bool done = false;
            QObject ctx;
            CallHandle call = c.api->verifyOtp({QStringLiteral("ana@example.com"), QStringLiteral("login")},
                                               QStringLiteral("123456"), &ctx, [&done](Result<void> r) {
                                                   QVERIFY(r.ok());
                                                   done = true;
                                               });
            QVERIFY(QTest::qWaitFor([&done] { return done; }, 5000));
        };
        QTest::qWait(100);
        QVERIFY(asked().isEmpty());
        QVERIFY(!c.api->session().aiEnabled());

        signIn();
        QTRY_VERIFY(c.api->session().aiEnabled());
        QCOMPARE(asked(), QList<QByteArray>({"Bearer tok-2 7"}));
        c.api->session().setActiveIssueToTrack(9);
        QTRY_COMPARE(asked().size(), 2);
        QCOMPARE(asked().last(), QByteArray("Bearer tok-2 9"));
        c.api->session().setActiveIssueToTrack(9);
        c.api->refreshUser(nullptr, {});
        QTest::qWait(200);
        QCOMPARE(asked().size(), 2);

        // A new session in the book the last one ended in asks again.
        c.api->session().logout();
        signIn();
        QTRY_COMPARE(asked().size(), 3);
        QCOMPARE(asked().last(), QByteArray("Bearer tok-2 7"));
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

    // Started as scripts/run starts it, on the port the server took, the app calls that server, and has not loaded what it loads on first use.
    void appReachesBackendOnGivenPort() {
        QTemporaryDir home;
        ScriptServer server;
        // Signed out, the app's first call is the version check after the first frame.
        server.on("GET", "/api/version", ScriptServer::reply(200, R"({"latest":"0.0.1"})"));
        QVERIFY(server.start());
        QProcess app;
        app.setProcessEnvironment(appEnvironment(home));
        app.start(QStringLiteral(TARVIK_APP_BINARY), {QStringLiteral("--backend=") + server.baseUrl()});
        QVERIFY(app.waitForStarted());
        const bool reached = QTest::qWaitFor([&] { return server.count() > 0 || app.state() == QProcess::NotRunning; }, 60000);
        // What the first screen never uses is not loaded by then: positions, the camera, barcodes, PAM.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        const QByteArray loaded = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        const QString err = QString::fromUtf8(app.readAllStandardError());
        app.kill();
        app.waitForFinished();
        QVERIFY2(reached && server.count() > 0, qPrintable(err));
        QCOMPARE(server.seen().first().path, QByteArray("/api/version"));
        QVERIFY(loaded.contains("libQt6Widgets"));
        for (const char *name : {"libQt6Positioning", "libQt6Multimedia", "libZXing", "libpam.so"})
            QVERIFY2(!loaded.contains(name), name);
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

    // ---- Version check and update dialog -----------------------------------------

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
        // Declined twice: the user hears it.
        const QList<Toast *> toasts = scene.app->navigator()->findChildren<Toast *>();
        QVERIFY(std::any_of(toasts.begin(), toasts.end(),
                            [](Toast *t) { return t->message() == QStringLiteral("No se pudo abrir la página."); }));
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

    // ---- Offline banner ----------------------------------------------------------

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

    // A window placed and shown before its first screen is built (as the app
    // starts) paints nothing until that screen is in place: its first frame
    // shows the screen, never an empty window.
    void shownBeforeItsScreenPaintsTheScreenFirst() {
        Client c;
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, {});
        struct FirstPaint : QObject {
            bool seen = false;
            QString top; // the navigator's top route as the window first painted
            bool eventFilter(QObject *watched, QEvent *event) override {
                auto *widget = qobject_cast<QWidget *>(watched);
                if (!seen && event->type() == QEvent::Paint && widget &&
                    widget->window()->objectName() == QLatin1String("tarvikApp")) {
                    seen = true;
                    const QWidget *route = Navigator::root() ? Navigator::root()->topRoute() : nullptr;
                    top = route ? route->objectName() : QStringLiteral("none");
                }
                return false;
            }
        } firstPaint;
        qApp->installEventFilter(&firstPaint);
        bool shownFirst = false;
        TarvikApp app(*c.api, c.api->session(), [&shownFirst](TarvikApp *window) {
            window->resize(Gallery::kDesktop);
            window->show();
            shownFirst = window->isVisible();
        });
        QVERIFY(shownFirst);
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_VERIFY(firstPaint.seen);
        qApp->removeEventFilter(&firstPaint);
        QCOMPARE(firstPaint.top, QStringLiteral("signIn"));
    }

    // ---- Closing the window ----------------------------------------------------

    // The window's close button (a close event sent to the app's window) asks
    // before typing is lost: once, with the question of the topmost page or
    // sheet holding unsaved input; only "Discard" closes, anything else keeps
    // the window and the typing. With nothing unsaved it closes at once.
    void closingAsksBeforeTypingIsLost() {
        Client c;
        LocaleController::instance().setCode(QStringLiteral("en"));
        const auto spanish = qScopeGuard([] { LocaleController::instance().setCode(QStringLiteral("es")); });
        RootScreens::set([] { return label(QStringLiteral("home")); }, {});
        TarvikApp app(*c.api, c.api->session());
        app.resize(Gallery::kDesktop);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        Navigator *nav = app.navigator();
        auto close = [&app] {
            QCloseEvent event;
            QApplication::sendEvent(&app, &event);
            QTest::qWait(30);
            return event.isAccepted();
        };
        QVERIFY(close());

        // A page typed into, under a sheet that holds nothing: the page's question.
        auto *page = new Page(QStringLiteral("Record"));
        auto *field = new TextField(QStringLiteral("Name"));
        page->body()->addWidget(field);
        nav->push(page);
        Navigator::guardLeave(page, [] { return LeaveQuestion::forNew(QStringLiteral("Discard the record?")); });
        QTest::qWait(30);
        QTest::keyClicks(field->edit(), QStringLiteral("Ana"));
        nav->showSheet(label(QStringLiteral("plainSheet")));
        QTest::qWait(30);
        QVERIFY(!close());
        QCOMPARE(leaveQuestionShown(nav), QStringLiteral("Discard the record?"));
        answerLeaveQuestion(nav, false);
        QTest::qWait(30);
        QVERIFY(app.isVisible());
        QCOMPARE(nav->depth(), 3);
        QCOMPARE(field->text(), QStringLiteral("Ana"));

        // A form typed into on top asks its own question, and only once.
        CustomerEditor::edit(*c.api, c.api->session(), page, std::nullopt, page, {});
        QTest::qWait(30);
        auto *name = nav->topRoute()->findChild<QLineEdit *>(QStringLiteral("customerName"));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Marta"));
        QVERIFY(!close());
        QCOMPARE(leaveQuestionShown(nav), QStringLiteral("Discard this customer?"));
        QVERIFY(!close());
        QCOMPARE(nav->depth(), 5);
        answerLeaveQuestion(nav, true);
        QTRY_VERIFY(!app.isVisible());
    }

    // Under the app lock, the window's close with typing held asks for the
    // unlock first, so the question never stands unseen under the lock
    // screen: a refused unlock leaves the lock screen saying so and the next
    // close asks again; once unlocked, the question shows on top.
    void closingUnderTheLockUnlocksFirst() {
        Client c;
        LocaleController::instance().setCode(QStringLiteral("en"));
        AppLock lock(*c.prefs);
        qint64 now = 0;
        lock.setNow([&now] { return now; });
        lock.setProbe([] { return LockKind::Passcode; });
        int prompts = 0;
        std::function<void(bool)> pending;
        lock.setPrompt([&](const QString &, std::function<void(bool)> done) {
            ++prompts;
            pending = std::move(done);
        });
        const auto answer = [&pending](bool ok) { std::exchange(pending, {})(ok); };
        c.prefs->setFlag(QStringLiteral("app_lock_enabled"), true);
        lock.load();
        const auto gate = [&c, &lock] { return new LockGate(label(QStringLiteral("home")), c.api->session(), lock); };
        RootScreens::set(gate, gate);
        TarvikApp app(*c.api, c.api->session());
        app.resize(Gallery::kDesktop);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        Navigator *nav = app.navigator();
        const auto close = [&app] {
            QCloseEvent event;
            QApplication::sendEvent(&app, &event);
            return event.isAccepted();
        };
        const auto lockScreen = [&app] {
            auto *screen = app.findChild<LockScreen *>();
            return screen && screen->isVisible() ? screen : nullptr;
        };
        QTRY_COMPARE(prompts, 1); // the lock screen's own, as the app starts
        answer(true);
        QTRY_VERIFY(!lockScreen());

        auto *page = new Page(QStringLiteral("Record"));
        auto *field = new TextField(QStringLiteral("Name"));
        page->body()->addWidget(field);
        nav->push(page);
        Navigator::guardLeave(page, [] { return LeaveQuestion::forNew(QStringLiteral("Discard the record?")); });
        QTRY_VERIFY(field->edit()->isVisible());
        QTest::keyClicks(field->edit(), QStringLiteral("Ana"));
        AppLifecycle::instance().report(LifecycleState::Hidden);
        now = 45'000;
        AppLifecycle::instance().report(LifecycleState::Resumed);
        QVERIFY(lock.locked());
        QTRY_COMPARE(prompts, 2);

        // A close while the prompt shows waits for its answer; refused, the lock screen says so.
        QVERIFY(!close());
        QCOMPARE(leaveQuestionShown(nav), QString());
        answer(false);
        QTRY_VERIFY(lockScreen() && lockScreen()->hasFailed());
        QCOMPARE(lockScreen()->findChild<TextLabel *>(QStringLiteral("lockMessage"))->text(),
                 QStringLiteral("We could not verify your identity"));
        QCOMPARE(leaveQuestionShown(nav), QString());

        // Each close on the lock screen asks again.
        for (const bool unlocked : {false, true}) {
            QVERIFY(!close());
            QTRY_COMPARE(prompts, unlocked ? 4 : 3);
            QVERIFY(lockScreen()->isBusy());
            QCOMPARE(leaveQuestionShown(nav), QString());
            answer(unlocked);
        }
        QTRY_COMPARE(leaveQuestionShown(nav), QStringLiteral("Discard the record?"));
        QVERIFY(!lockScreen());
        QVERIFY(nav->topRoute()->isEnabled());
        answerLeaveQuestion(nav, false);
        QTRY_COMPARE(leaveQuestionShown(nav), QString());
        QVERIFY(app.isVisible());
        QCOMPARE(field->text(), QStringLiteral("Ana"));
    }

    // The banner over a sheet and a dialog, and in a narrow window, for checking by eye.
    void bannerPictures() {
        Client c;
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
};

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
