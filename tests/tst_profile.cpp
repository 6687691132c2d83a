// The profile page against the stand-in server: its two layouts, the avatar
// and its photo, the language tiles, the app lock row, the audit-log tile and
// the account deletion with its typed word and e-mailed code; and the ways to
// it from the home screen and the book chooser.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "platform/pam_authenticator.h"
#include "screens/account/about_screen.h"
#include "screens/account/account_delete_dialogs.h"
#include "screens/account/account_routes.h"
#include "screens/account/profile_screen.h"
#include "screens/routes/book_routes.h"
#include "screens/books/issues_to_track_screen.h"
#include "screens/ledger/home_screen.h"
#include "shell/app_lock.h"
#include "ui/kit/divider_line.h"
#include "ui/app_frame.h"
#include "ui/elided_text.h"
#include "ui/image_cache.h"
#include "shell/root_screens.h"
#include "shell/unlock_prompt.h"
#include "ui/kit/button.h"
#include "ui/kit/choice_tile.h"
#include "ui/navigator.h"
#include "ui/remote_image.h"
#include "ui/toast.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace {

// Gives the text of the last toast in the navigator's child list, or an empty string when there is
// none, so a missing toast fails a comparison instead of crashing.
QString snack(Navigator *navigator) {
    const QList<Toast *> toasts = navigator->findChildren<Toast *>();
    return toasts.isEmpty() ? QString() : toasts.last()->message();
}

// A widget that is absent and one that is hidden both give false. isVisibleTo(root) also counts
// hidden parents between the two, but not whether the root itself is on screen.
bool shown(QWidget *root, const char *name) {
    auto *w = root->findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isVisibleTo(root);
}

// A failed QVERIFY in here marks the test as failed but returns only from this helper; the caller
// runs on. The file is flushed and closed when `f` goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The word dialog answered with `word`, then the code dialog with `code`.
void typeInto(QWidget *dialog, const char *field, const QString &text) {
    auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(field));
    // Leaves this helper only, which spares the lines below a null pointer; the calling test is
    // marked failed but continues.
    QVERIFY(edit);
    edit->clear();
    // Goes in key by key, so the dialog's checks run after each character as they would for a
    // user.
    QTest::keyClicks(edit, text);
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The account signed up last. Each signInFresh() overwrites it, so a test with two users has
    // to copy the first one beforehand.
    ServerFixture::Account m_account;
    // Holds the PAM service files written in initTestCase(); the directory is deleted together
    // with the test object.
    QTemporaryDir m_pamDir;

    // Signs up on the server, signs the app in with the same e-mail and password, then makes the
    // new book the active one. False means that the sign-up gave no token or the sign-in failed,
    // and no book was made active.
    bool signInFresh() {
        m_account = m_server->signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        if (m_account.token.isEmpty() || !AppSession::signIn(*m_server, m_account.email, m_account.password))
            return false;
        AppSession::session().setActiveIssueToTrack(m_account.bookId);
        return true;
    }

    // Puts a bare page on the stack first and pushes the profile over it. With two pages there,
    // the depth of 1 expected after a deletion proves that the stack was replaced and not merely
    // left alone.
    ProfileScreen *open(Gallery::Window &window) {
        auto *first = new QWidget;
        first->setObjectName(QStringLiteral("firstPage"));
        window.show(first);
        auto *screen = new ProfileScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(screen, first);
        // Geometry and visibility are read straight after this returns, so the pending layout work
        // has to be done by then.
        letLayoutsRun();
        return screen;
    }

    // Word, code request and code dialog reached; the code dialog, or null.
    QWidget *reachCodeDialog(Gallery::Window &window, ProfileScreen *screen) {
        // The word dialog is looked for right after this call with no wait, so it has to open
        // synchronously.
        screen->confirmDeleteAccount();
        QWidget *word = window.navigator()->topRoute();
        if (!word || word->objectName() != u"deleteAccountWordDialog")
            return nullptr;
        // Asks for the word in the current language instead of spelling it out, so the helper
        // works whichever language a test has set.
        typeInto(word, "deleteAccountWord", AccountDeleteDialogs::confirmationWord());
        QTest::mouseClick(word->findChild<QWidget *>(QStringLiteral("deleteAccountConfirm")), Qt::LeftButton);
        // The code is requested over the network in between. Both conditions are needed: the code
        // dialog on top and the page idle again, so that a later wait on isBusy() sees the
        // deletion and not this request. After ten seconds the helper gives up with null.
        if (!QTest::qWaitFor([&] {
                QWidget *top = window.navigator()->topRoute();
                return top && top->objectName() == u"deleteAccountCodeDialog" && !screen->isBusy();
            }, 10000))
            return nullptr;
        return window.navigator()->topRoute();
    }

    // Replaces the settings that every PamAuthenticator built without its own will use. They last
    // beyond the test, so the caller has to set them back.
    void usePam(const QString &service) {
        PamAuthenticator::Settings s;
        s.service = service;
        // Service files are looked up in the temporary directory, so the test needs no entry in
        // the machine's own PAM configuration.
        s.confDir = m_pamDir.path();
        PamAuthenticator::setDefaultSettings(s);
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        // A failure here makes Qt Test skip all the test functions, which could do nothing without
        // the server.
        QVERIFY(m_server->isRunning());
        // pam_deny refuses every attempt, so the prompt fails whatever password is typed. The
        // file's name is the service name handed to usePam().
        writeFile(m_pamDir.filePath(QStringLiteral("tarvik-deny")), "auth required pam_deny.so\naccount required pam_deny.so\n");
        // A plain page stands for the sign-in screen; its object name is how the deletion test
        // recognises that the app has gone back to it.
        RootScreens::set([] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("signInPage"));
            return page;
        }, {});
    }
    // Runs before each test function and before each data row. It undoes what other tests change:
    // the base URL moved to a scripted server, the language, the lock probe and the audit-log
    // route.
    void init() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        LocaleController::instance().setCode(QStringLiteral("en"));
        // With no unlock method the security section stays hidden, so only a test that installs
        // its own probe sees the lock row.
        AppLock::instance().setProbe([] { return LockKind::None; });
        AccountRoutes::set(AccountRoutes::Target::AuditLog, {});
    }
    void cleanupTestCase() { config::setBackendBaseUrlForTests({}); }

    // Two panes from exactly 600 pixels; one column below.
    void widthRule() {
        QVERIFY(signInFresh());
        Gallery::Window window(QSize(599, 800));
        ProfileScreen *screen = open(window);
        QVERIFY(!screen->isWide());
        // The same page is resized up and back down, which checks that the layout switches while
        // open and not just when it is built.
        window.frame()->resize(600, 800);
        letLayoutsRun();
        QVERIFY(screen->isWide());
        auto *identity = screen->findChild<QWidget *>(QStringLiteral("profileIdentity"));
        auto *settings = screen->findChild<QWidget *>(QStringLiteral("profileSettings"));
        // geometry() is relative to the parent, so comparing the two only has meaning while both
        // panes share one. right() is the last pixel inside, so panes that touch still pass: 0 to
        // 299 beside one starting at 300.
        QVERIFY(identity->geometry().right() < settings->geometry().left());
        window.frame()->resize(599, 800);
        letLayoutsRun();
        QVERIFY(!screen->isWide());
        // Uses the pointers fetched in the wide layout, so a switch has to move the two panes and
        // not build new ones.
        QVERIFY(identity->geometry().bottom() < settings->geometry().top());
    }

    // Without an e-mail the avatar shows "?" and the e-mail line is empty; the photo's
    // address takes the page's counter after "&" when it already has a query.
    void avatarAndPhotoAddress() {
        // The query already there is kept, not replaced: "?v=2" with counter 1 becomes "?v=2&v=1",
        // while an address without a query gets "?v=0".
        QCOMPARE(ProfileScreen::versionedPhoto(QStringLiteral("/api/users/4/photo?v=2"), 1),
                 QStringLiteral("/api/users/4/photo?v=2&v=1"));
        QCOMPARE(ProfileScreen::versionedPhoto(QStringLiteral("/photos/4.jpg"), 0), QStringLiteral("/photos/4.jpg?v=0"));
        QVERIFY(signInFresh());
        SessionUser blank;
        blank.email = QString();
        blank.locale = QStringLiteral("es");
        // Has to come before the page is opened, so that the page is built from the blank user.
        AppSession::session().refreshUser(blank);
        Gallery::Window window;
        ProfileScreen *screen = open(window);
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("profileAvatar"))->accessibleName(), QStringLiteral("?"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("profileEmail"))->text(), QString());
        QVERIFY(!shown(screen, "profileName"));
    }

    // Picking a picture uploads it and the avatar asks for a new address; cancelling sends nothing;
    // removing goes back to the initial.
    void photoUploadAndRemoval() {
        QVERIFY(signInFresh());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("me.png"));
        // Wider than the 800 pixels an upload is reduced to, so the width checked further down
        // proves that the scaling took place.
        QImage picture(1200, 900, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(file));
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        // The headers come from a callback and not a fixed copy, so image requests can carry the
        // session as it stands when they are made.
        cache.setBackend(m_server->baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        ImageCache::setShared(&cache);
        // The shared cache is a pointer to a local, and a failed QVERIFY returns early, so a
        // destructor has to clear it. Locals go in reverse order: the window first, then this
        // guard, then the cache, so the pointer never outlives what it points to.
        struct Unshare {
            ~Unshare() { ImageCache::setShared(nullptr); }
        } unshare;
        Gallery::Window window(Gallery::kDesktop);
        ProfileScreen *screen = open(window);
        QVERIFY(screen->avatarPath().isEmpty());
        // Opens the source sheet, chooses the gallery and answers the file dialog: an empty path
        // cancels, any other is accepted. A QVERIFY failing in here leaves the lambda only.
        auto pickGallery = [&](const QString &path) {
            screen->photoOptions();
            QWidget *sheet = window.navigator()->topRoute();
            QVERIFY(sheet && sheet->objectName() == u"pickSourceSheet");
            QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("pickGallery")), Qt::LeftButton);
            QFileDialog *dialog = nullptr;
            // The dialog is fetched anew on each poll and kept in `dialog` for use below; being
            // visible counts too, as an object that merely exists cannot be answered yet.
            QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QFileDialog *>()) && dialog->isVisible(); }, 3000));
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept();
            }
        };
        pickGallery(QString());
        letLayoutsRun();
        QVERIFY(!screen->isBusy());
        // The counter moves only with a change of photo, so 0 shows that cancelling changed
        // nothing.
        QCOMPARE(screen->photoVersion(), 0);

        pickGallery(file);
        QTRY_VERIFY(screen->photoVersion() == 1 && !screen->isBusy());
        const QString first = screen->avatarPath();
        // The "&" shows that the server's photo address already has a query; a plain one would end
        // in "?v=1".
        QVERIFY(first.contains(QLatin1String("&v=1")));
        auto *photo = screen->findChild<RemoteImage *>(QStringLiteral("profilePhoto"));
        QVERIFY(photo);
        QTRY_COMPARE(photo->state(), RemoteImage::State::Shown);
        QCOMPARE(photo->image().width(), 800); // the 1200-pixel picture went up scaled to 800

        // The same file once more: the counter alone has to make the address new, or the cached
        // picture could be shown again.
        pickGallery(file);
        QTRY_VERIFY(screen->photoVersion() == 2 && !screen->isBusy());
        QVERIFY(screen->avatarPath() != first);
        QVERIFY(screen->findChild<RemoteImage *>(QStringLiteral("profilePhoto"))->url().toString().contains(QLatin1String("&v=2")));

        screen->photoOptions();
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("pickRemove")), Qt::LeftButton);
        // A removal counts as a change too, so the counter goes from 2 to 3 although there is no
        // address left to put it on.
        QTRY_VERIFY(screen->photoVersion() == 3 && !screen->isBusy());
        QVERIFY(screen->avatarPath().isEmpty());
        QVERIFY(!screen->findChild<RemoteImage *>(QStringLiteral("profilePhoto")));
        screen->photoOptions();
        // With no photo left, the sheet no longer offers to remove one.
        QVERIFY(!window.navigator()->topRoute()->findChild<QWidget *>(QStringLiteral("pickRemove")));
    }

    // The tile marked is the stored language, not the one on screen; only a change is sent, and it
    // switches the app's language too.
    void languageTiles() {
        QVERIFY(signInFresh());
        // New accounts here are stored as Spanish while init() set the app to English, so the two
        // differ from the start and the marked tile shows which one is followed.
        const QString stored = AppSession::session().locale();
        QCOMPARE(stored, QStringLiteral("es"));
        Gallery::Window window;
        ProfileScreen *screen = open(window);
        QVERIFY(screen->findChild<ChoiceTile *>(QStringLiteral("language_es"))->isChosen());
        QVERIFY(!screen->findChild<ChoiceTile *>(QStringLiteral("language_en"))->isChosen());
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("language_es")), Qt::LeftButton);
        QVERIFY(!screen->isBusy()); // nothing sent
        // Clicking the tile already marked does not even bring the app into line with it: the app
        // stays English.
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("en"));

        // Moves the app away from English first; otherwise the check for "en" below would hold
        // without the click having done anything.
        LocaleController::instance().setCode(QStringLiteral("es"));
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("language_en")), Qt::LeftButton);
        QVERIFY(screen->isBusy());
        // While the change is under way the other tile is disabled, so a second choice cannot
        // overtake the first.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("language_es"))->isEnabled());
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(AppSession::session().locale(), QStringLiteral("en"));
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("en"));
        // Asks the server directly, which proves that the choice was stored there and not just in
        // the local session.
        QCOMPARE(m_server->call("GET", QStringLiteral("/api/me"), {}, m_account.token).json.value(QStringLiteral("locale")).toString(),
                 QStringLiteral("en"));
        QVERIFY(screen->findChild<ChoiceTile *>(QStringLiteral("language_en"))->isChosen());
    }

    // No unlock method, no security section; a refused prompt says so and leaves the switch off.
    void lockRow() {
        QVERIFY(signInFresh());
        {
            Gallery::Window window;
            ProfileScreen *screen = open(window);
            // The kind of lock is empty until the probe has answered. Without this wait the
            // section would be hidden simply because nothing is known yet.
            QTRY_VERIFY(screen->lockKind().has_value());
            QVERIFY(!shown(screen, "profileSecurity"));
        }
        usePam(QStringLiteral("tarvik-deny"));
        // The probe builds its authenticator from the default settings, so usePam() has to come
        // first for it to find the service.
        AppLock::instance().setProbe([] { return PamAuthenticator().available() ? LockKind::Passcode : LockKind::None; });
        Gallery::Window window;
        ProfileScreen *screen = open(window);
        QTRY_VERIFY(shown(screen, "profileSecurity"));
        auto *row = screen->findChild<QAbstractButton *>(QStringLiteral("lockRow"));
        QVERIFY(row->findChildren<QLabel *>().size() >= 2);
        QVERIFY(!row->isChecked());
        QTest::mouseClick(row, Qt::LeftButton);
        // The click starts the check and does not turn the lock on by itself; the page stays busy
        // until the prompt is answered.
        QVERIFY(screen->isBusy());
        QTRY_VERIFY(UnlockPrompt::current());
        QTest::keyClicks(UnlockPrompt::current()->findChild<QLineEdit *>(QStringLiteral("unlockPassword")), QStringLiteral("any"));
        QTest::mouseClick(UnlockPrompt::current()->findChild<Button *>(QStringLiteral("unlockSubmit")), Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(snack(window.navigator()), QStringLiteral("We could not verify your identity"));
        QVERIFY(!row->isChecked());
        // The switch and the lock's own state are checked apart, as a switch that springs back
        // would not prove that the lock stayed off.
        QVERIFY(!AppLock::instance().enabled());
        // init() leaves the PAM settings alone, so they are put back here.
        PamAuthenticator::setDefaultSettings({});
    }

    // The word is taken trimmed and in any case, in the page's language only.
    void confirmationWord_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("en exact") << "en" << "DELETE" << true;
        // Trimming gives "delete", which matches DELETE once case is ignored.
        QTest::newRow("en lower with spaces") << "en" << " delete " << true;
        QTest::newRow("en short") << "en" << "DELET" << false;
        // The Spanish word is a valid answer, but not while the page is in English.
        QTest::newRow("en the other word") << "en" << "ELIMINAR" << false;
        QTest::newRow("es any case") << "es" << " eliminar" << true;
        QTest::newRow("es exact") << "es" << "ELIMINAR" << true;
        QTest::newRow("es english word") << "es" << "DELETE" << false;
        QTest::newRow("empty") << "es" << "" << false;
    }
    void confirmationWord() {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // acceptsWord() takes no language and goes by the current one, so this has to be set
        // before the call and after init() has chosen English.
        LocaleController::instance().setCode(language);
        QCOMPARE(AccountDeleteDialogs::acceptsWord(typed), accepted);
    }

    // Four characters once trimmed are enough, with no upper limit.
    void codeLength_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("four digits") << "1234" << true;
        // Six characters as typed but three once trimmed, so the length is measured after the
        // spaces are gone.
        QTest::newRow("three with spaces") << "  123 " << false;
        QTest::newRow("long") << "1234567890" << true;
    }
    void codeLength() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(AccountDeleteDialogs::acceptsCode(typed), accepted);
    }

    // The dialogs' buttons follow the rules at each keystroke; the code goes trimmed in the DELETE body.
    void deletionRequestBody() {
        // The sign-in comes before the base URL is moved, since the scripted server is given
        // answers for the two deletion calls only.
        QVERIFY(signInFresh());
        ScriptServer script;
        script.on("POST", "/api/account/delete-code", ScriptServer::reply(200, R"({"email":"rosa@example.com"})"));
        // The refusal ends the flow with the user still signed in, so the test can look at the
        // request and at the message on the page.
        script.on("DELETE", "/api/account", ScriptServer::reply(500, R"({"error":"boom","message":"Down for a moment"})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Gallery::Window window;
        ProfileScreen *screen = open(window);
        screen->confirmDeleteAccount();
        QWidget *word = window.navigator()->topRoute();
        auto *confirm = word->findChild<QWidget *>(QStringLiteral("deleteAccountConfirm"));
        typeInto(word, "deleteAccountWord", QStringLiteral("DELET"));
        QVERIFY(!confirm->isEnabled());
        // Typed straight into the field, as typeInto() would clear it: "DELET" and "e " make
        // "DELETe ", which is accepted once trimmed and compared without case.
        QTest::keyClicks(word->findChild<QLineEdit *>(QStringLiteral("deleteAccountWord")), QStringLiteral("e "));
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(window.navigator()->topRoute()->objectName() == u"deleteAccountCodeDialog");
        QWidget *codeDialog = window.navigator()->topRoute();
        QVERIFY(codeDialog->findChild<QLabel *>(QStringLiteral("deleteAccountMessage"))->text().contains(QLatin1String("rosa@example.com")));
        auto *deleteButton = codeDialog->findChild<QWidget *>(QStringLiteral("deleteAccountConfirm"));
        typeInto(codeDialog, "deleteAccountCode", QStringLiteral(" 123"));
        QVERIFY(!deleteButton->isEnabled());
        // " 123" and "4 " make " 1234 ": four characters after trimming, which enables the button,
        // and "1234" is what has to be sent.
        QTest::keyClicks(codeDialog->findChild<QLineEdit *>(QStringLiteral("deleteAccountCode")), QStringLiteral("4 "));
        QVERIFY(deleteButton->isEnabled());
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        const QList<ScriptServer::Seen> seen = script.seen();
        QCOMPARE(seen.last().method, QByteArray("DELETE"));
        QCOMPARE(QJsonDocument::fromJson(seen.last().body).object(), QJsonObject({{QStringLiteral("code"), QStringLiteral("1234")}}));
        // The text comes from the reply's "message"; the "error" value does not appear.
        QCOMPARE(snack(window.navigator()), QStringLiteral("Could not delete the account: Down for a moment"));
        QVERIFY(AppSession::session().isSignedIn());
    }

    // A wrong code keeps the user signed in on the page and says so in words, not as the server's
    // bare code; the mailed one signs out and leaves the sign-in screen alone on the stack.
    void deletionAgainstTheServer() {
        QVERIFY(signInFresh());
        Gallery::Window window;
        ProfileScreen *screen = open(window);
        QVERIFY(shown(screen, "dangerZone"));
        QWidget *codeDialog = reachCodeDialog(window, screen);
        QVERIFY(codeDialog);
        // Reads the code from the server's side in place of an inbox.
        const QString mailed = m_server->latestCode(m_account.email);
        QVERIFY(!mailed.isEmpty());
        // Picks a code that is sure to be wrong: 0000, or 1111 in the case where 0000 is the one
        // that was sent.
        typeInto(codeDialog, "deleteAccountCode", mailed == u"0000" ? QStringLiteral("1111") : QStringLiteral("0000"));
        QTest::mouseClick(codeDialog->findChild<QWidget *>(QStringLiteral("deleteAccountConfirm")), Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(snack(window.navigator()),
                 QStringLiteral("Could not delete the account: That code is wrong or has expired."));
        QVERIFY(AppSession::session().isSignedIn());
        QCOMPARE(window.navigator()->currentPage(), screen);

        codeDialog = reachCodeDialog(window, screen);
        QVERIFY(codeDialog);
        // The second round asked for a code again, so the latest one is read anew and `mailed` is
        // not reused.
        typeInto(codeDialog, "deleteAccountCode", m_server->latestCode(m_account.email));
        QTest::mouseClick(codeDialog->findChild<QWidget *>(QStringLiteral("deleteAccountConfirm")), Qt::LeftButton);
        // Waits on the navigator and not on the page's busy flag, because success takes the
        // profile page off the stack.
        QTRY_COMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("signInPage"));
        QVERIFY(!AppSession::session().isSignedIn());
        QCOMPARE(snack(window.navigator()), QStringLiteral("Your account and data have been deleted"));
        // The old e-mail and password no longer give a token, so the account is gone on the server
        // and not just signed out here.
        QCOMPARE(m_server->signIn(m_account.email, m_account.password), QString());
    }

    // The audit tile needs both its screen and a super administrator; a plain member sees no danger zone.
    void auditTileAndRoles() {
        QVERIFY(signInFresh());
        QVERIFY(m_server->server().setSuperAdmin(m_account.email, true));
        // The role was changed on the server only; the session has to fetch the user again before
        // a page can show it.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshUser(ctx, std::move(cb));
                })->ok());
        {
            Gallery::Window window;
            ProfileScreen *screen = open(window);
            // Already a super administrator, but init() has cleared the route, so there is nothing
            // for the tile to open.
            QVERIFY(!shown(screen, "auditLogTile"));
        }
        int opened = 0;
        AccountRoutes::set(AccountRoutes::Target::AuditLog, [&opened] {
            ++opened;
            return new QWidget;
        });
        {
            Gallery::Window window;
            ProfileScreen *screen = open(window);
            QVERIFY(shown(screen, "auditLogTile"));
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("auditLogTile")), Qt::LeftButton);
            QCOMPARE(opened, 1);
        }
        // Copied because signInFresh() is about to replace m_account, and the first user's book is
        // still needed.
        const ServerFixture::Account owner = m_account;
        QVERIFY(signInFresh());
        m_server->addMember(owner.bookId, m_account.userId, false);
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshUser(ctx, std::move(cb));
                })->ok());
        // signInFresh() made the second user's own book active, and an owner does see the danger
        // zone there. The role under test is the one held in the first user's book.
        AppSession::session().setActiveIssueToTrack(owner.bookId);
        Gallery::Window window;
        ProfileScreen *screen = open(window);
        QVERIFY(!shown(screen, "auditLogTile"));
        QVERIFY(!shown(screen, "dangerZone"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("profileRoleText"))->text(), QStringLiteral("Member"));
    }

    // The home header's avatar and both account menus open the profile and the about page; a change
    // read while the profile was open shows on the home header once it closes.
    void waysIn() {
        QVERIFY(signInFresh());
        BookRoutes::set(BookRoutes::Target::Profile,
                        [] { return new ProfileScreen(AppSession::api(), AppSession::session()); });
        BookRoutes::set(BookRoutes::Target::About, [] { return new AboutScreen(AppSession::api()); });
        Gallery::Window window(Gallery::kDesktop);
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        letLayoutsRun();
        QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("avatarButton")), Qt::LeftButton);
        auto *profile = qobject_cast<ProfileScreen *>(window.navigator()->currentPage());
        QVERIFY(profile);
        // Changes the name on the server behind the app's back, so only the refresh() that follows
        // can bring it into the session.
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/profile"), {{QStringLiteral("firstName"), QStringLiteral("Zoila")}},
                                m_account.token).status, 200);
        profile->refresh();
        QTRY_COMPARE(AppSession::session().firstName().value_or(QString()), QStringLiteral("Zoila"));
        window.navigator()->pop();
        QCOMPARE(window.navigator()->currentPage(), home);
        // Read right after the page closes, with no wait, so the header has to be up to date as
        // soon as it is visible again.
        QVERIFY(home->findChild<ElidedText *>(QStringLiteral("greetingName"))->text().contains(QLatin1String("Zoila")));

        // Clicks the opener, then the named row in whatever came up, and returns the page now on
        // top. A missing row gives null, which fails the cast at the call.
        auto fromMenu = [&](QWidget *opener, const char *entry) -> QWidget * {
            QTest::mouseClick(opener, Qt::LeftButton);
            QWidget *sheet = window.navigator()->topRoute();
            QWidget *row = sheet ? sheet->findChild<QWidget *>(QString::fromLatin1(entry)) : nullptr;
            if (!row)
                return nullptr;
            QTest::mouseClick(row, Qt::LeftButton);
            letLayoutsRun();
            return window.navigator()->currentPage();
        };
        QWidget *account = home->findChild<QWidget *>(QStringLiteral("accountButton"));
        // The about page starts a group of its own in the account menu: a line above it.
        QTest::mouseClick(account, Qt::LeftButton);
        {
            QWidget *sheet = window.navigator()->topRoute();
            QWidget *about = sheet->findChild<QWidget *>(QStringLiteral("menuAbout"));
            QVERIFY(about);
            QBoxLayout *column = qobject_cast<QBoxLayout *>(about->parentWidget()->layout());
            QVERIFY(column);
            const int at = column->indexOf(about);
            QVERIFY(at > 0);
            // A layout item that holds no widget gives null here and fails the check, so a mere
            // gap does not count as the line.
            QVERIFY(qobject_cast<DividerLine *>(column->itemAt(at - 1)->widget()));
            QVERIFY(!qobject_cast<DividerLine *>(
                column->itemAt(column->indexOf(sheet->findChild<QWidget *>(QStringLiteral("menuProfile"))) - 1)->widget()));
            // Closes the menu again, so that fromMenu() starts from the bare home screen.
            window.navigator()->pop();
        }
        QVERIFY(qobject_cast<ProfileScreen *>(fromMenu(account, "menuProfile")));
        window.navigator()->pop();
        QVERIFY(qobject_cast<AboutScreen *>(fromMenu(account, "menuAbout")));
        window.navigator()->pop();

        auto *chooser = new IssuesToTrackScreen(AppSession::api(), AppSession::session());
        window.show(chooser);
        letLayoutsRun();
        QWidget *chip = chooser->findChild<QWidget *>(QStringLiteral("accountChip"));
        QVERIFY(qobject_cast<ProfileScreen *>(fromMenu(chip, "accountProfile")));
        window.navigator()->pop();
        QVERIFY(qobject_cast<AboutScreen *>(fromMenu(chip, "accountAbout")));
        // init() does not reset the book routes, so they are cleared here, which also sets up the
        // last check.
        BookRoutes::set(BookRoutes::Target::Profile, {});
        BookRoutes::set(BookRoutes::Target::About, {});
        window.show(new QWidget);
        auto *plainHome = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(plainHome);
        letLayoutsRun();
        // This home screen was built with no profile route set, so its avatar is there but cannot
        // be pressed.
        QVERIFY(!plainHome->findChild<QWidget *>(QStringLiteral("avatarButton"))->isEnabled());
    }
};

QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
