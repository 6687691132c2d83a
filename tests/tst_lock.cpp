// The app lock: its timing, the cover while away, the PAM prompt, and
// signing out from the lock screen.
#include "support/gallery.h"
#include "support/private_paths.h"
#include "support/screen_host.h"
#include "support/shell_scene.h"

#include "api/api_service.h"
#include "api/session.h"
#include "core/preferences.h"
#include "l10n/locale_controller.h"
#include "platform/pam_authenticator.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/lock_gate.h"
#include "shell/lock_screen.h"
#include "shell/outbox.h"
#include "shell/root_screens.h"
#include "shell/start_up.h"
#include "shell/unlock_prompt.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <time.h>

// Drives an app lock through leaving, returning, prompting and signing out, and checks what the
// lock, its gate and the preferences then say. Time is a number the tests set by hand, so thirty
// seconds pass without waiting. Prompts are mostly answered by a script, but some tests open the
// real prompt and let PAM modules from a temporary folder decide. Qt Test calls init before and
// cleanup after each test row, and a slot ending in _data supplies the rows for its namesake. A
// lock loaded with its switch on starts locked, so many tests unlock it first.
class TestLock : public QObject {
    Q_OBJECT

    QTemporaryDir m_pamDir;
    // The fake clock in milliseconds, read by locks that come from makeLock at the moment they
    // ask. A test moves time on by assigning to it.
    qint64 m_now = 0;

    // Changes the default settings for the whole process, not for one lock. init does not put them
    // back, so a test that picks another service has to return to the permitting one itself.
    void usePam(const QString &service) {
        PamAuthenticator::Settings s;
        s.service = service;
        s.confDir = m_pamDir.path();
        PamAuthenticator::setDefaultSettings(s);
    }

    // The file name is the PAM service name. The same module serves both the auth and the account
    // step, so with pam_deny.so neither can succeed and with pam_permit.so both do.
    void writePamService(const QString &name, const char *module) {
        writeFile(m_pamDir.filePath(name), QByteArray("auth required ") + module + "\naccount required " + module + '\n');
    }

    // The clock and the stored switch are set before load(), which takes the enabled state from
    // the preferences. The switch is written on each call, so a second lock on the same
    // preferences does not inherit what an earlier one left there. The lock also writes to these
    // preferences later, so they have to outlive it.
    std::unique_ptr<AppLock> makeLock(Preferences &prefs, bool enabled) {
        auto lock = std::make_unique<AppLock>(prefs);
        lock->setNow([this] { return m_now; });
        prefs.setFlag(QStringLiteral("app_lock_enabled"), enabled);
        lock->load();
        return lock;
    }

private slots:
    // Runs once before the first test. pam_permit accepts and pam_deny refuses whatever is typed,
    // so no real account or password is needed.
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
        writePamService(QStringLiteral("tarvik-permit"), "pam_permit.so");
        writePamService(QStringLiteral("tarvik-deny"), "pam_deny.so");
        usePam(QStringLiteral("tarvik-permit"));
    }

    // Runs before every data row, not just every test. Spanish is set because several tests
    // compare exact Spanish texts, and Resumed undoes a test that ended while the app was
    // inactive, as coverWhileInactive does.
    void init() {
        m_now = 0;
        LocaleController::instance().setCode(QStringLiteral("es"));
        AppLifecycle::instance().report(LifecycleState::Resumed);
    }

    void cleanup() { resetShellState(); }

    // The 30-second rule, to the millisecond.
    void relocksAfterThirtySeconds_data() {
        // The limit is inclusive: 29,999 ms away stays unlocked, exactly 30,000 ms locks.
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
        // Leaving at 1000 makes the time away a true difference: in the 30 s row the return comes
        // at 31,000, and 31,000 - 1000 = 30,000 locks.
        m_now = 1000;
        lock->didLeave();
        m_now += awayMs;
        // The spy starts after the unlock and the leaving, so it counts only signals sent by
        // didReturn: one if that locks, none if nothing changed.
        QSignalSpy changed(lock.get(), &AppLock::changed);
        lock->didReturn();
        QCOMPARE(lock->locked(), locked);
        QCOMPARE(changed.count(), locked ? 1 : 0);
    }

    // The time away is measured on the clock that keeps counting while the machine sleeps.
    void lockClockCountsSleep() {
        Client c;
        // Built directly instead of through makeLock, which would replace the default clock this
        // test is about.
        AppLock lock(*c.prefs);
        auto boottimeMs = [] {
            timespec ts{};
            // On Linux CLOCK_BOOTTIME includes time spent suspended, which CLOCK_MONOTONIC leaves
            // out. Seconds and nanoseconds are joined into milliseconds: 5 s and 250,000,000 ns
            // give 5250.
            clock_gettime(CLOCK_BOOTTIME, &ts);
            return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
        };
        const qint64 before = boottimeMs();
        // now() returns the clock function and the second pair of parentheses calls it. The
        // reading has to fall between two direct ones; equality is allowed because all three can
        // land in the same millisecond.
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
        // Declared after the lock and so destroyed before it, since the gate shown in the window
        // works with that lock.
        Gallery::Window window;
        window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
        AppLifecycle &life = AppLifecycle::instance();
        m_now = 0;
        // Time away is driven by lifecycle reports here, with a gate on screen, and not by calling
        // didLeave and didReturn.
        life.report(LifecycleState::Hidden);
        m_now = 10'000;
        life.report(LifecycleState::Resumed);
        QVERIFY(!lock->locked());
        // The return after 10 s must clear the time of leaving. Had the 0 been kept, the return at
        // 611,000 below would look like 611 s away and would lock.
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
        // A full minute is well past the limit, so only the switch being off keeps this lock open.
        m_now = 60'000;
        off->didReturn();
        QVERIFY(!off->locked());
        QVERIFY2(!off->leftAt(), "the time of leaving is kept whether or not the lock is on, and spent on return");

        auto lock = makeLock(*c.prefs, true);
        // A prompt is showing: leaving and returning around it count nothing.
        std::function<void(bool)> pending;
        // Keeps the callback instead of answering it, so the prompt counts as open until the test
        // calls pending itself.
        lock->setPrompt([&pending](const QString &, std::function<void(bool)> done) { pending = std::move(done); });
        lock->unlock(QStringLiteral("r"), nullptr, {});
        QVERIFY(lock->asking());
        m_now = 0;
        lock->didLeave();
        // Leaving while a prompt is open records no time, since the prompt itself may take the
        // focus from the app.
        QVERIFY(!lock->leftAt());
        pending(true);
        QVERIFY(!lock->locked());
        // 100 s on the clock would be enough to lock, but with no time of leaving there is nothing
        // to measure from.
        m_now = 100'000;
        lock->didReturn();
        QVERIFY(!lock->locked());
        // A second prompt is never stacked on a first.
        lock->setPrompt([&pending](const QString &, std::function<void(bool)> done) { pending = std::move(done); });
        lock->disable(QStringLiteral("a"), nullptr, {});
        // Starts as true so that turning false proves the callback ran. The enable call is turned
        // down while the disable prompt is still open.
        bool second = true;
        lock->enable(QStringLiteral("b"), nullptr, [&second](bool ok) { second = ok; });
        QTRY_VERIFY(!second);
        // Refusing the first prompt leaves the lock on, which also shows that the second request
        // did not replace the first one's callback.
        pending(false);
        QVERIFY(lock->enabled());
    }

    // enable and disable each take one prompt; the stored switch follows only a successful one.
    void enableDisableFollowThePrompt() {
        Client c;
        auto lock = makeLock(*c.prefs, false);
        int prompts = 0;
        // The counter is shared by both answerPrompts calls and never reset, so the expected
        // totals run 1, 2, 3 across the refused enable, the accepted enable and the disable.
        answerPrompts(*lock, false, &prompts);
        bool answer = true;
        lock->enable(QStringLiteral("r"), nullptr, [&answer](bool ok) { answer = ok; });
        QTRY_COMPARE(prompts, 1);
        QTRY_VERIFY(!answer);
        // Comparing with a filled optional demands that false is really stored; a missing value
        // would not match.
        QCOMPARE(c.prefs->flag(QStringLiteral("app_lock_enabled")), std::optional<bool>(false));
        answerPrompts(*lock, true, &prompts);
        lock->enable(QStringLiteral("r"), nullptr, [&answer](bool ok) { answer = ok; });
        QTRY_VERIFY(answer);
        QCOMPARE(prompts, 2);
        // Turning the lock on does not lock the app at once, as the user has just been identified.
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

    // The prompt grows with its reason, however many lines it takes at the
    // prompt's width: the password field keeps the kit's height and the
    // reason shows whole.
    void promptGrowsWithItsReason_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QSize>("size");
        const QString turnOn = QStringLiteral("Confirma que eres tú para activar el bloqueo");
        // Qt Test turns the plain literal into a QString, which matches the column type. The row
        // name also ends up in the picture's file name.
        QTest::newRow("es, turning on, 1200x800") << "es" << turnOn << QSize(1200, 800);
        QTest::newRow("es, turning on, 1400x900") << "es" << turnOn << QSize(1400, 900);
        QTest::newRow("es, turning on, phone") << "es" << turnOn << Gallery::kPhone;
        QTest::newRow("en, turning on, 1200x800")
            << "en" << QStringLiteral("Confirm it is you to turn the lock on") << QSize(1200, 800);
        QTest::newRow("es, one line, 1200x800") << "es" << QStringLiteral("Desbloquea Tarvik") << QSize(1200, 800);
        QTest::newRow("es, three lines, 1200x800")
            << "es"
            << QStringLiteral("Confirma que eres tú para activar el bloqueo de Tarvik en esta computadora, "
                              "que pedirá tu contraseña cada vez que vuelvas")
            << QSize(1200, 800);
    }
    // No scripted answer is installed, so enable opens the real prompt widget, whose sizes can
    // then be measured.
    void promptGrowsWithItsReason() {
        QFETCH(QString, language);
        QFETCH(QString, reason);
        QFETCH(QSize, size);
        LocaleController::instance().setCode(language);
        Client c;
        auto lock = makeLock(*c.prefs, false);
        Gallery::Window window(size);
        window.show(label(QStringLiteral("profile")));
        std::optional<bool> answer;
        lock->enable(reason, nullptr, [&answer](bool ok) { answer = ok; });
        QTRY_VERIFY(UnlockPrompt::current());
        UnlockPrompt *prompt = UnlockPrompt::current();
        // Heights are final only after pending layouts have run; measured earlier they could still
        // be those from before the reason was wrapped.
        letLayoutsRun();
        auto *why = prompt->findChild<QLabel *>(QStringLiteral("unlockReason"));
        QCOMPARE(why->text(), reason);
        // heightForWidth gives the height the wrapped text needs at the label's actual width, so a
        // smaller height would mean cut-off lines.
        QVERIFY2(why->height() >= why->heightForWidth(why->width()),
                 qPrintable(QStringLiteral("%1 px for %2").arg(why->height()).arg(why->heightForWidth(why->width()))));
        // The field's parent is the box drawn around it. Matching its size hint exactly shows that
        // a longer reason made the prompt taller and did not squeeze the box.
        QWidget *box = prompt->findChild<QLineEdit *>(QStringLiteral("unlockPassword"))->parentWidget();
        QCOMPARE(box->height(), box->sizeHint().height());
        auto *submit = prompt->findChild<Button *>(QStringLiteral("unlockSubmit"));
        QCOMPARE(submit->height(), submit->sizeHint().height());
        // Each run of characters other than lower-case letters and digits becomes one underscore,
        // so "es, turning on, phone" gives shell_lock_turn_on_es_turning_on_phone.
        Gallery::verify(window.save(QStringLiteral("shell_lock_turn_on_%1")
                                        .arg(QTest::currentDataTag())
                                        .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_")),
                                    {reason}));
        // Cancelling must answer false. The optional tells that apart from no answer having come
        // yet.
        prompt->cancel();
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!*answer && !lock->enabled());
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
        // An open sheet makes the test harder: the cover must take the whole frame and disable the
        // navigator, not just hide the page under the gate.
        window.navigator()->showSheet(label(QStringLiteral("sheet")));
        QVERIFY(!gate->coverShown());

        AppLifecycle::instance().report(LifecycleState::Inactive);
        QVERIFY(gate->coverShown());
        QVERIFY2(!lock->leftAt(), "losing focus alone does not start the time away");
        QVERIFY(!window.navigator()->isEnabled());
        const QRect cover = gate->cover()->geometry();
        QCOMPARE(cover, window.frame()->rect());

        // Hidden, unlike Inactive, starts the time away. The fake clock stays at 0 throughout, so
        // the return below counts as 0 ms and uncovers without locking.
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
        // A fixed kind keeps the outcome independent of PAM. The prompt is switched to refusing
        // only now, after the unlock above needed a yes.
        lock->setProbe([] { return LockKind::Passcode; });
        answerPrompts(*lock, false);
        Gallery::Window window;
        auto *gate = new LockGate(label(QStringLiteral("books")), c.api->session(), *lock);
        window.show(gate);
        auto *field = new QLineEdit;
        window.navigator()->showSheet(field);
        m_now = 0;
        AppLifecycle::instance().report(LifecycleState::Hidden);
        // 45 s is past the limit, so this return locks instead of just lifting the cover.
        m_now = 45'000;
        AppLifecycle::instance().report(LifecycleState::Resumed);
        QVERIFY(lock->locked());
        LockScreen *screen = gate->lockScreen();
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(screen->geometry(), window.frame()->rect());
        // Nobody disables the field itself: in Qt a widget reports disabled as soon as an ancestor
        // is, so this shows that the block reaches into the sheet.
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
        // Chosen before the lock and the prompt exist, so both work with this row's service.
        usePam(service);
        Client c;
        auto lock = makeLock(*c.prefs, true);
        Gallery::Window window;
        auto *gate = new LockGate(label(QStringLiteral("books")), c.api->session(), *lock);
        window.show(gate);
        // The lock starts locked, so showing the gate is enough to open the prompt; the test never
        // calls unlock.
        QTRY_VERIFY(UnlockPrompt::current());
        UnlockPrompt *prompt = UnlockPrompt::current();
        QVERIFY(lock->asking());
        QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("unlockReason"))->text(), QStringLiteral("Desbloquea Tarvik"));
        // Both rows expect Passcode: a service that refuses the password is still one that
        // answers.
        QCOMPARE(gate->lockScreen()->method(), LockKind::Passcode);
        // The text does not matter, as neither module checks it. Only the service decides the
        // result.
        QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("unlockPassword")), QStringLiteral("any"));
        QTest::mouseClick(prompt->findChild<Button *>(QStringLiteral("unlockSubmit")), Qt::LeftButton);
        // The answer is waited for first, then the lock's state is compared, and only then is the
        // prompt expected to go away.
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
        // Later tests rely on the permitting service as the process-wide default.
        usePam(QStringLiteral("tarvik-permit"));
    }

    // "What the device supports" is whether PAM answers for this user.
    void probeAsksPam() {
        PamAuthenticator::Settings s;
        s.confDir = m_pamDir.path();
        s.service = QStringLiteral("tarvik-permit");
        QVERIFY(PamAuthenticator(s).available());
        // The folder holds no file of this name, so PAM has nothing to answer with.
        s.service = QStringLiteral("no-such-service");
        QVERIFY(!PamAuthenticator(s).available());
        usePam(QStringLiteral("no-such-service"));
        Client c;
        AppLock lock(*c.prefs);
        QCOMPARE(lock.probe(), LockKind::None);
        // Puts the default back for later tests and also shows that the same lock keeps its first
        // finding although PAM would now answer.
        usePam(QStringLiteral("tarvik-permit"));
        QCOMPARE(lock.probe(), LockKind::None); // found once per run
    }

    // Signing out from the lock screen lands on the sign-in screen alone, unlocked.
    void signOutFromLockScreen() {
        Backend backend;
        // Registers the page a sign-out leads to. It must be in place before the button is
        // clicked.
        RootScreens::set([] { return label(QStringLiteral("signIn")); }, {});
        // This test uses the shared lock, preferences and session, not a private Client. Probe and
        // prompt are set before the gate is shown, because a locked gate asks at once.
        AppLock &lock = AppLock::instance();
        lock.setProbe([] { return LockKind::Passcode; });
        answerPrompts(lock, false);
        Preferences::shared().setFlag(QStringLiteral("app_lock_enabled"), true);
        lock.load();
        Gallery::Window window;
        window.show(new LockGate(label(QStringLiteral("books")), ApiService::instance().session()));
        // Puts a page above the gate, so a depth of 1 at the end proves the sign-in page replaced
        // the stack and was not pushed on top.
        window.navigator()->push(label(QStringLiteral("home")));
        QTRY_VERIFY(window.frame()->findChild<LockScreen *>());
        LockScreen *screen = window.frame()->findChild<LockScreen *>();
        // Waits until the automatic prompt has been refused, so the click does not come while it
        // is still open.
        QTRY_VERIFY(screen->hasFailed());
        QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("lockSignOut")), Qt::LeftButton);
        // Unlocking and the page change are checked directly after the click, while the lock
        // screen widget may take a few event loop turns to disappear.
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
        // Session and switch are stored before start-up runs, so that it finds a signed-in user
        // with the lock on.
        c.storeSession();
        c.prefs->setFlag(QStringLiteral("app_lock_enabled"), true);
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        QVERIFY(lock.enabled() && lock.locked());
        // Only the session is told to log out; the lock has to follow without being called.
        c.api->session().logout();
        QVERIFY(!lock.enabled());
        QVERIFY(!lock.locked());
        // Accepts either a stored false or no value at all, since a sign-out may remove the
        // setting.
        QVERIFY(!c.prefs->flag(QStringLiteral("app_lock_enabled")).value_or(false));
    }

    // The lock screen, its prompt and cover, for checking by eye.
    void pictures() {
        Client c;
        {
            // Each scene has its own block, so its window and then its lock are gone before the
            // next lock is built on the same preferences.
            auto lock = makeLock(*c.prefs, true);
            lock->setProbe([] { return LockKind::Passcode; });
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
            QTRY_VERIFY(UnlockPrompt::current());
            Gallery::verify(window.save(QStringLiteral("shell_lock_prompt")));
            QTest::mouseClick(UnlockPrompt::current()->findChild<Button *>(QStringLiteral("unlockCancel")), Qt::LeftButton);
            QTRY_VERIFY(window.frame()->findChild<LockScreen *>()->hasFailed());
            Gallery::verify(window.save(QStringLiteral("shell_lock_failed"),
                                        {QStringLiteral("No se pudo verificar tu identidad")}));
        }
        {
            auto lock = makeLock(*c.prefs, true);
            lock->setProbe([] { return LockKind::Fingerprint; });
            // Never calls back, which holds the lock screen in its busy state for the picture.
            lock->setPrompt([](const QString &, std::function<void(bool)>) {});
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
            QTRY_VERIFY(window.frame()->findChild<LockScreen *>()->isBusy());
            Gallery::verify(window.save(QStringLiteral("shell_lock_busy")));
        }
        {
            // Starts off and is then turned on, which leaves the lock enabled but open. Loaded
            // with the switch on, it would show the lock screen instead of the plain cover.
            auto lock = makeLock(*c.prefs, false);
            answerPrompts(*lock, true);
            lock->enable(QStringLiteral("r"), nullptr, {});
            QTRY_VERIFY(lock->enabled());
            Gallery::Window window;
            window.show(new LockGate(label(QStringLiteral("books")), c.api->session(), *lock));
            AppLifecycle::instance().report(LifecycleState::Inactive);
            Gallery::verify(window.save(QStringLiteral("shell_lock_cover")));
            AppLifecycle::instance().report(LifecycleState::Resumed);
        }
    }
};

// Supplies main with an application object and runs the slots. The moc include after it is needed
// because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLock)
#include "tst_lock.moc"
