// Share intake: items handed to the running app wait until it can ask,
// go one at a time to the right book, and files are checked before they
// are taken; the hand-over socket refuses bad messages and other users.
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/private_paths.h"
#include "support/shell_scene.h"

#include "api/config.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "platform/share_channel.h"
#include "platform/shared_item.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/shared_intake.h"
#include "ui/app_frame.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

// A signed-in client (books 7 and 9, 7 active) or a signed-out one, its lock,
// a window with the navigator, and a started intake whose sheet and entry
// screen are plain stand-ins that record what they were opened with.
struct IntakeScene {
    // Members are destroyed in reverse order, so the intake goes before the window, and before the
    // lock and client it was given by reference. Keep this order when adding fields.
    QTemporaryDir files;
    Client client;
    std::unique_ptr<AppLock> lock;
    std::unique_ptr<Gallery::Window> window;
    std::unique_ptr<SharedIntake> intake;
    QList<bool> asked; // isText of each sheet opened
    // A QPointer turns null when the navigator destroys the widget, so tests can wait on it and
    // never hold a dangling page.
    QPointer<QWidget> sheet;
    QList<SharedEntry> entries;
    QPointer<QWidget> entryPage;
    // The active book as read when the entry opener ran; it stays empty if no entry was opened.
    std::optional<qint64> activeWhileEntryOpen;

    explicit IntakeScene(bool signedIn = true, bool locked = false) {
        // This address is process-wide and points at the loopback interface; it is set before the
        // client loads, and the destructor clears it for the next test.
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        if (signedIn)
            client.storeSession();
        // The flag is stored before the lock loads, so the lock starts in the state the caller
        // asked for.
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
            // Finishing without a value arrives as an invalid QVariant and becomes nullopt, a
            // dismissal. A default ShareAnswer is still a valid value, so answer({}) goes on to
            // the entry screen.
            nav->showSheet(w, ctx, [done](const QVariant &r) {
                done(r.isValid() ? std::optional<ShareAnswer>(r.value<ShareAnswer>()) : std::nullopt);
            });
            sheet = w;
            return w;
        });
        intake->setOpenEntry([this](Navigator *nav, const SharedEntry &entry, QObject *ctx,
                                    std::function<void(bool)> done) -> QWidget * {
            entries.append(entry);
            // Read before the page is pushed, so the chosen book must already be active when the
            // opener is called.
            activeWhileEntryOpen = client.api->session().activeIssueToTrackId();
            auto *page = new QWidget;
            // An invalid QVariant converts to false, so a page closed without a result counts as
            // not saved.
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
    // Writes the file first, so the item names something that passes the file check on delivery.
    SharedItem fileAt(const QString &name) { return SharedItems::fileItem(file(name)); }
    // Needs an open sheet: call it only after a delivery that was asked about.
    void answer(const ShareAnswer &a) { window->navigator()->finish(sheet, QVariant::fromValue(a)); }
    void closeEntry(bool saved) { window->navigator()->finish(entryPage, saved); }
};

// Sends frame on a fresh connection and gives the listener's one-byte answer.
QByteArray exchange(const QString &path, const QByteArray &frame) {
    QLocalSocket socket;
    socket.connectToServer(path);
    // Waits by running the event loop, because the listener may live in this same thread and could
    // not accept during a blocking wait. The text returned on failure can never equal a one-byte
    // answer, so a comparison shows what went wrong.
    if (!QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 3000))
        return "no connection";
    socket.write(frame);
    // No answer at all is itself a result: the empty read below tells it.
    (void)QTest::qWaitFor([&] { return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState; },
                    3000);
    return socket.readAll();
}

// Builds a message as a 4-byte big-endian length followed by the payload: "{}" becomes 00 00 00 02
// and then its two bytes. Passing a length makes the prefix disagree with the payload, for the
// refusal tests.
QByteArray framed(const QByteArray &payload, std::optional<quint32> length = std::nullopt) {
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(length.value_or(quint32(payload.size())), frame.data());
    return frame + payload;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its matching _data slot, with init and
// cleanup around every row. The three rows of intakeWaitsUntilItCanAsk therefore get three
// separate scenes.
class TestIntake : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the path and theme setup is in place before any client
    // or window is built.
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
    }

    // Spanish is fixed because a toast is compared with its Spanish wording. The lifecycle is
    // reported as resumed so that no test inherits the state an earlier one left.
    void init() {
        LocaleController::instance().setCode(QStringLiteral("es"));
        AppLifecycle::instance().report(LifecycleState::Resumed);
    }

    // Also runs after a failed or skipped row, so leftover shell state does not reach the next
    // one.
    void cleanup() { resetShellState(); }

    // A shared item waits while the app cannot ask (the latest only), and is
    // asked about when a screen resumes the intake, not by unlocking alone.
    void intakeWaitsUntilItCanAsk_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("locked");
        // Each waiting row has a single obstacle, so a failure points at the sign-in or at the
        // lock; "ready" is the case with neither.
        QTest::newRow("signed out") << false << false;
        QTest::newRow("locked") << true << true;
        QTest::newRow("ready") << true << false;
    }
    void intakeWaitsUntilItCanAsk() {
        QFETCH(bool, signedIn);
        QFETCH(bool, locked);
        IntakeScene s(signedIn, locked);
        s.intake->deliver({s.fileAt(QStringLiteral("recibo.jpg"))});
        // With nothing in the way the sheet opens inside deliver itself, so this is checked
        // without waiting. The recorded false means the item was offered as a file, not as text.
        if (signedIn && !locked) {
            QCOMPARE(s.asked, QList<bool>{false});
            QVERIFY(!s.intake->parked());
            return;
        }
        QVERIFY(s.asked.isEmpty());
        const QString later = s.file(QStringLiteral("factura.pdf"));
        s.intake->deliver({SharedItems::fileItem(later)});
        // The second delivery replaced recibo.jpg. Paths are compared in canonical form because
        // the intake keeps the real path, and the temporary folder may itself be reached through a
        // link.
        QCOMPARE(s.intake->parked()->location, canonical(later));
        if (!signedIn) {
            s.client.storeSession();
            QVERIFY(s.client.load());
        } else {
            s.lock->setPrompt([](const QString &, std::function<void(bool)> done) { done(true); });
            s.lock->unlock(QString(), nullptr, {});
            QTRY_VERIFY(!s.lock->locked());
        }
        // Gives a queued question time to appear; checking at once would pass even if signing in
        // or unlocking had scheduled one.
        QTest::qWait(50);
        QVERIFY(s.asked.isEmpty());
        s.intake->resume();
        QTRY_COMPARE(s.asked.size(), 1);
        QVERIFY(!s.intake->parked());
        s.answer({});
        QTRY_COMPARE(s.entries.size(), 1);
        // The entry gets factura.pdf, which shows that the parked item, not the first one
        // delivered, was carried through.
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
        // Text rather than a file, so no file check can be the reason it is dropped; only the open
        // sheet is.
        s.intake->deliver({{QStringLiteral("otro"), SharedKind::Text}});
        QCOMPARE(s.asked.size(), 1);
        QVERIFY(!s.intake->parked());
        ShareAnswer answer;
        // Income differs from the Expense that an untouched answer gives, so finding it in the
        // entry proves the choice was passed on.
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
        // The same file is asked about again: having been handled once does not block an item, and
        // leaving the form has freed the intake.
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
        // The book is read inside the signal, at the moment the count changes. Reading it after
        // the wait would show only the final state and miss a count made while book 9 was still
        // active.
        QObject::connect(s.intake.get(), &SharedIntake::recordedChanged, s.intake.get(),
                         [&] { activeWhenCounted = s.client.api->session().activeIssueToTrackId(); });
        s.intake->deliver({s.fileAt(QStringLiteral("boleta.png"))});
        ShareAnswer answer;
        // Book 9 is not the active one, so the entry must see a switch from 7 to 9 and the checks
        // after closing a switch back.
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
        // Leaving without saving keeps the count at 0, so there is no counting moment to check in
        // that row.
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
            // Another book is chosen so that tearing down the entry screen has a switch to undo;
            // in the "sheet" row book 7 was never left.
            answer.issueToTrackId = 9;
            s.answer(answer);
            QTRY_VERIFY(s.entryPage);
        }
        // Neither the sheet nor the entry page is finished by the test, so the intake has to
        // notice that its route is gone.
        s.window->navigator()->replaceAll(new QWidget);
        QTRY_VERIFY(!s.intake->isBusy());
        QCOMPARE(s.client.api->session().activeIssueToTrackId(), std::optional<qint64>(7));
        QCOMPARE(s.intake->recorded(), 0);
        // A second question proves the intake really is usable again, beyond reporting that it is
        // idle.
        s.intake->deliver({s.fileAt(QStringLiteral("otra.png"))});
        QCOMPARE(s.asked.size(), 2);
    }

    // A shared link is text: its address is the description, never a path to
    // attach, even when a file of that name exists in the working folder.
    void intakeKeepsLinksAsText() {
        IntakeScene s;
        const QString address = QStringLiteral("https://tienda.pe/boleta/123");
        // Cleaning a path folds "//" into "/", so the address read as a path relative to this
        // folder would name exactly the file made here. Without that file the test could not tell
        // a link kept as text from a path that was simply missing.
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
        // The calls column is how often the draft function must run. Text is trimmed first: "
        // vendí 3 tortas  " is sent as "vendí 3 tortas", while three spaces leave nothing and give
        // 0 calls.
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
            // With ctx as the timer's context, the answer is not delivered if that object is
            // destroyed first.
            QTimer::singleShot(10, ctx, [done, fails] {
                if (fails)
                    return done(CallError(CallError::Kind::Other, QStringLiteral("down")));
                MovementDraft d;
                d.kind = QStringLiteral("income");
                d.amount = 42.5_money;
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
        // The type is left alone, so Income in the entry can only have come from the draft.
        answer.useAssistant = true;
        s.answer(answer);
        // Waits for the entry and not for the draft call, because the form must open in every row,
        // including the one that sends no request.
        QTRY_COMPARE(s.entries.size(), 1);
        QCOMPARE(seen, calls);
        const SharedEntry &entry = s.entries[0];
        if (calls && !fails) {
            // Text and file exclude each other: a text goes with no path, and a file goes as its
            // real path with an empty text.
            QCOMPARE(said, isText ? text.trimmed() : QString());
            QCOMPARE(path, isText ? std::nullopt : std::optional<QString>(canonical(item.location)));
            QCOMPARE(entry.type, TxnType::Income);
            QCOMPARE(entry.amount, std::optional<double>(42.5));
            QCOMPARE(entry.description, QStringLiteral("Venta de tortas"));
            QCOMPARE(entry.categoryName, QStringLiteral("Ventas"));
            QCOMPARE(entry.occurredAt->date(), QDate(2024, 5, 3));
            // An entry filled from a draft carries this mark, while the unfilled form checked
            // further down does not.
            QVERIFY(entry.unchecked);
            return;
        }
        // The blank text and the failed reading both end here, with an unfilled form and the same
        // toast, although only the second made a call.
        QCOMPARE(entry.type, TxnType::Expense);
        QVERIFY(!entry.amount);
        QVERIFY(!entry.unchecked);
        bool told = false;
        // Toasts are searched from the top-level window down, so it does not matter which widget
        // inside it is their parent.
        for (const Toast *t : s.window->frame()->window()->findChildren<Toast *>())
            told = told || t->message() == u"No se pudo leer. Llena el formulario tú.";
        QVERIFY(told);
    }

    // The file name of an item, "compartido" when its path ends in "/".
    void intakeNamesTheAttachment() {
        QCOMPARE(SharedIntake::nameOf({QStringLiteral("/tmp/a/recibo.pdf"), SharedKind::File}),
                 QStringLiteral("recibo.pdf"));
        // Nothing follows the last slash, so a fixed name is used in place of an empty one.
        QCOMPARE(SharedIntake::nameOf({QStringLiteral("/tmp/a/"), SharedKind::File}), QStringLiteral("compartido"));
    }

    // Only regular files this user can read, up to the cap, are taken, by
    // their real path; links are resolved first, then checked.
    void sharedFileChecks_data() {
        QTest::addColumn<QString>("what");
        // Held as an int and compared as one, with the enum converted on both sides.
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
        // Most branches below create something at this path or point it elsewhere. The "missing"
        // row matches none of them, so nothing exists here.
        QString path = dir.filePath(QStringLiteral("shared"));
        // Right for the plain file and for the link, which must both give the target's real path.
        QString expected = canonical(target);
        // Sets the file's length without writing its content. The expected path is taken
        // afterwards because canonicalFilePath is empty for a file that does not exist.
        auto sized = [&](qint64 size) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
            expected = canonical(path);
        };
        if (what == u"file") {
            path = target;
        } else if (what == u"cap") {
            // The limit is inclusive: a file of exactly kMaxFileBytes is taken, and one byte more
            // is refused as too large.
            sized(SharedItems::kMaxFileBytes);
        } else if (what == u"over") {
            sized(SharedItems::kMaxFileBytes + 1);
        } else if (what == u"link") {
            // The link is made at path and points to target, so the check must return target and
            // not the link's own name.
            QVERIFY(QFile::link(target, path));
        } else if (what == u"linkDir") {
            QVERIFY(QFile::link(dir.path(), path));
        } else if (what == u"dangling") {
            // Making the link succeeds although "gone" was never created; only resolving it fails,
            // hence Missing and not NotAFile.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        } else if (what == u"dir") {
            QVERIFY(QDir().mkpath(path));
        } else if (what == u"fifo") {
            // Mode 0600 lets this user read it, so the refusal is for its type. Opening a FIFO for
            // reading normally blocks until a writer appears, and none does here, so a check that
            // did so would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == u"device") {
            // Exists and can be read by everyone, so only its type can refuse it.
            path = QStringLiteral("/dev/null");
        } else if (what == u"relative") {
            // recibo.pdf exists in the temporary folder, but a bare name does not say so; it is
            // reported as Missing.
            path = QStringLiteral("recibo.pdf");
        } else if (what == u"unreadable") {
            // Permission bits do not stop root from reading, so the refusal could not be produced.
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            path = target;
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        const SharedFileCheck check = SharedItems::checkFile(path);
        QCOMPARE(int(check.refusal), refusal);
        // A refused file gives an empty path, so callers have no path to use by mistake.
        QCOMPARE(check.path, check.ok() ? expected : QString());
    }

    // A refused file is said to the user and neither asked about nor parked.
    void intakeRefusesFolders() {
        IntakeScene s;
        // The spy is attached before delivering because the refusal is signalled inside deliver
        // and checked right after it.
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
        // Joined to /home/ana and cleaned, fotos/.. cancels out. The upper-case JPG still counts
        // as an image.
        QTest::newRow("relative path") << QStringList{QStringLiteral("fotos/../recibo.JPG")}
                                       << QList<SharedItem>{{QStringLiteral("/home/ana/recibo.JPG"), SharedKind::Image}};
        // The URL is decoded, so %20 becomes a space, and the result is a plain local path without
        // the scheme.
        QTest::newRow("file url") << QStringList{QStringLiteral("file:///tmp/mi%20factura.pdf")}
                                  << QList<SharedItem>{{QStringLiteral("/tmp/mi factura.pdf"), SharedKind::File}};
        QTest::newRow("web address") << QStringList{QStringLiteral("https://tienda.pe/b?id=1")}
                                     << QList<SharedItem>{{QStringLiteral("https://tienda.pe/b?id=1"), SharedKind::Link}};
        QTest::newRow("mail address") << QStringList{QStringLiteral("mailto:ana@example.com")}
                                      << QList<SharedItem>{{QStringLiteral("mailto:ana@example.com"), SharedKind::Link}};
        QTest::newRow("text") << QStringList{QStringLiteral("--text=Almuerzo 25 soles")}
                              << QList<SharedItem>{{QStringLiteral("Almuerzo 25 soles"), SharedKind::Text}};
        // -x comes before "--" and is skipped as an option. After "--" a leading dash no longer
        // matters, so -raro.png becomes a path in the working folder.
        QTest::newRow("options skipped, then all are paths")
            << QStringList{QStringLiteral("-x"), QStringLiteral("--"), QStringLiteral("-raro.png")}
            << QList<SharedItem>{{QStringLiteral("/home/ana/-raro.png"), SharedKind::Image}};
        QTest::newRow("nothing") << QStringList{} << QList<SharedItem>{};
    }
    void launchArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<SharedItem>, items);
        // The rows create no files: arguments are sorted by their text alone, and whether a file
        // can be taken is decided later by checkFile.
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
        // Nobody answers on this path yet, so the claim makes this channel the listener.
        QCOMPARE(running.claim({}, 300), ShareChannel::Claim::Listening);
        // Read and write for group and others; the comparison below needs all four to be off.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
        QSignalSpy received(&running, &ShareChannel::received);
        // The second round has no items: a plain second launch must still be handed over and
        // signalled, with an empty list.
        for (const QList<SharedItem> &items :
             {QList<SharedItem>{{QStringLiteral("/home/ana/recibo.pdf"), SharedKind::File},
                                {QStringLiteral("Almuerzo 25"), SharedKind::Text}},
              QList<SharedItem>{}}) {
            // -1 means the launch has not finished. It is atomic because the launch thread writes
            // it while this thread polls it.
            std::atomic<int> claim{-1};
            // claim waits for the running instance to confirm, and that instance lives in this
            // thread. Calling it here would block the event loop that has to produce the
            // confirmation.
            std::thread launch([&] {
                ShareChannel second(path);
                claim = int(second.claim(items, 3000));
            });
            QTRY_VERIFY(claim != -1);
            // The thread uses items and claim by reference, so it must have ended before this
            // round does.
            launch.join();
            QCOMPARE(claim.load(), int(ShareChannel::Claim::HandedOver));
            QCOMPARE(received.size(), 1);
            // Taking the signal out empties the spy, so the next round can again expect exactly
            // one.
            QCOMPARE(received.takeFirst()[0].value<QList<SharedItem>>(), items);
        }
    }

    // Malformed messages are refused and deliver nothing.
    void socketRefusesBadMessages_data() {
        QTest::addColumn<QByteArray>("frame");
        // This row and the next two announce their true length, so they can only be refused for
        // their content.
        QTest::newRow("not json") << framed("items: /etc/passwd");
        QTest::newRow("unknown kind") << framed(R"({"items":[{"kind":"dir","location":"/"}]})");
        QTest::newRow("location not text") << framed(R"({"items":[{"kind":"file","location":5}]})");
        // Announces one byte over the limit but sends only two, so the answer must come from the
        // prefix alone and not from waiting for the rest.
        QTest::newRow("longer than the limit") << framed("{}", quint32(ShareChannel::kMaxMessageBytes + 1));
        // The payload is valid JSON of 12 bytes, but only 3 are announced; the surplus alone makes
        // it bad.
        QTest::newRow("more than announced") << framed(R"({"items":[]})", 3);
    }
    void socketRefusesBadMessages() {
        QFETCH(QByteArray, frame);
        QTemporaryDir dir;
        ShareChannel running(dir.filePath(QStringLiteral("share")));
        QVERIFY(running.listen());
        QSignalSpy received(&running, &ShareChannel::received);
        // Built by count and character because a "\0" literal would convert to an empty array,
        // which is what a connection closed without an answer gives.
        QCOMPARE(exchange(running.socketPath(), frame), QByteArray(1, '\0'));
        QCOMPARE(received.size(), 0);
        // The same listener must still take a good message after refusing a bad one. An empty item
        // list is valid and is signalled too.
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
        // The descriptor is only usable once the connection is up.
        QTRY_COMPARE(client.state(), QLocalSocket::ConnectedState);
        // Both ends belong to this process, so the peer's user must be our own.
        QCOMPARE(ShareChannel::peerUid(client.socketDescriptor()), std::optional<uid_t>(::getuid()));
        // A descriptor that cannot be queried gives no user at all, so it can never match one.
        QCOMPARE(ShareChannel::peerUid(-1), std::nullopt);
    }

    // A socket left behind by an instance that crashed is replaced, and the
    // new launch becomes the running instance.
    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("share"));
        // Plain system calls are used because closing the descriptor leaves the socket file in
        // place, as a crash would.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // address was zero-filled, so the copied path is already null-terminated; the temporary
        // path has to fit in sun_path.
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // bind creates the file, but listen is never called, so nothing can accept a connection on
        // it.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        // Confirms the leftover is there; without it the claim below would be an ordinary first
        // launch and prove nothing.
        QVERIFY(QFileInfo::exists(path));
        ShareChannel channel(path);
        QCOMPARE(channel.claim({}, 300), ShareChannel::Claim::Listening);
        // A real exchange shows that the file at this path now belongs to a working listener, not
        // only that claim said so.
        QCOMPARE(exchange(path, framed(R"({"items":[]})")), QByteArray(1, '\1'));
    }
};

// Supplies main and the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
