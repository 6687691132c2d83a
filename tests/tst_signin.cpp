// Signing in and up: the sign-in card against the stand-in server and a
// scripted one, the six code boxes with their paste and backspace rules, the
// resend countdown, the refusals of the routes open without an account, and
// the help sheet.
#include "core/stand_in_server.h"
#include "support/answers_read.h"
#include "support/await_call.h"
#include "support/gallery.h"
#include "support/private_paths.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "api/account_api.h"
#include "api/api_request.h"
#include "api/api_service.h"
#include "api/config.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "api/session.h"
#include "core/preferences.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/otp_verification_screen.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "shell/app_lock.h"
#include "shell/outbox.h"
#include "shell/root_screens.h"
#include "shell/start_up.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_field.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <atomic>

namespace {

// The app's shared client and session, which main hands to the screens.
ApiService &api() { return ApiService::instance(); }
// Reads the session out of api(), so a test that calls session() and one that calls
// api().session() touch the same object, and openLogin() hands the screen a matching pair.
Session &session() { return api().session(); }

// Searches the whole tree below root by object name and type together, and gives null when no
// descendant matches both. T defaults to QWidget for checks such as isVisible() or a click; name
// the type where its own members are needed.
template <typename T = QWidget>
T *child(const QWidget *root, const QString &name) {
    return root->findChild<T *>(name);
}

// Narrows child() to a QLineEdit. The name is a plain literal, which lets the tests keep one name
// and reach both the line edit and, through fieldError(), the field around it.
QLineEdit *edit(const QWidget *root, const char *name) { return child<QLineEdit>(root, QString::fromLatin1(name)); }

// The error line under a text field (its last visible label).
QString fieldError(const QWidget *root, const char *name) {
    // The field is named after its line edit: "loginEmail" leads to "loginEmailField". A missing
    // field gives "<no field>" instead of an empty string, because empty means that the field
    // accepts its value and a renamed field would otherwise pass as valid.
    auto *field = child<TextField>(root, QString::fromLatin1(name) + QStringLiteral("Field"));
    return field ? field->error() : QStringLiteral("<no field>");
}

// Gathers the texts of the toasts that still hang below the navigator, earlier ones included, so
// callers look for a sentence in the list and don't compare the whole list.
QStringList toastMessages(const Navigator *navigator) {
    QStringList out;
    for (const Toast *toast : navigator->findChildren<Toast *>())
        out << toast->message();
    return out;
}

QString uniqueEmail(const char *who) {
    static int n = 0;
    return QStringLiteral("%1.%2.%3@example.com")
        .arg(QString::fromLatin1(who))
        .arg(QCoreApplication::applicationPid())
        .arg(++n);
}

// The code the user did not get: any six digits but the mailed ones.
QString otherCode(const QString &code) {
    // Adds one and wraps at a million, then pads to six digits, so the result differs from the
    // code and still fills six boxes: "000041" becomes "000042" and "999999" becomes "000000".
    return QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
}

// Compares the path alone, not the method, and needs an exact match.
int countOf(const ScriptServer &script, const QByteArray &path) {
    int n = 0;
    for (const ScriptServer::Seen &seen : script.seen())
        n += seen.path == path ? 1 : 0;
    return n;
}

// Walks the requests in the order they are listed and lets later matches overwrite earlier ones,
// so the last one stays. With no match the body is empty.
QByteArray lastBodyOf(const ScriptServer &script, const QByteArray &path) {
    QByteArray body;
    for (const ScriptServer::Seen &seen : script.seen())
        if (seen.path == path)
            body = seen.body;
    return body;
}

// Goes through the clipboard and Ctrl+V so that the box handles the paste itself, as it would for
// a user; setting the text would skip that path. The clipboard's former content is replaced.
void paste(QLineEdit *box, const QString &text) {
    QApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// The failure of one client call, or nothing when it went through.
template <typename T>
std::optional<CallError> refusalOf(StartCall<T> start) {
    // Turns a call that answers through a callback into a plain value: answerOfCall gives the
    // result, and success becomes std::nullopt. Callers must write T out, since a lambda gives the
    // compiler nothing to deduce it from.
    Result<T> result = answerOfCall<T>(start, 15000);
    return result.ok() ? std::nullopt : std::optional<CallError>(result.error());
}

// Does the password step alone. When it succeeds the challenge is dropped and std::nullopt comes
// back, so this helper suits tests that care about the refusal.
std::optional<CallError> logIn(const QString &email, const QString &password) {
    return refusalOf<OtpChallenge>([&](QObject *ctx, Callback<OtpChallenge> cb) {
        return api().account().login(email, password, ctx, std::move(cb));
    });
}

// Fills the form with fixed values and an empty phone, leaving the address, password and first
// name to the caller. A table row can then spoil one value and know which one the refusal is
// about.
std::optional<CallError> signUpAs(const QString &email, const QString &password,
                                  const QString &firstName = QStringLiteral("Rosa")) {
    return refusalOf<OtpChallenge>([&](QObject *ctx, Callback<OtpChallenge> cb) {
        return api().account().registerAccount(QStringLiteral("Bodega Rosa"), email, password, QStringLiteral("PEN"),
                                               firstName, QStringLiteral("Quispe"), QString(), ctx, std::move(cb));
    });
}

// The purpose is fixed to "login", which pairs it with the codes that codeMailedTo() obtains by
// the login route.
std::optional<CallError> verify(const QString &email, const QString &code) {
    return refusalOf<void>([&](QObject *ctx, Callback<void> cb) {
        return api().verifyOtp({email, QStringLiteral("login")}, code, ctx, std::move(cb));
    });
}

// Asks for the "login" purpose, like verify(). Whether a code is waiting depends on the steps
// before it: after codeMailedTo() the refusal is about the wait, without it about the missing
// code.
std::optional<CallError> resend(const QString &email) {
    return refusalOf<void>([&](QObject *ctx, Callback<void> cb) {
        return api().account().resendOtp({email, QStringLiteral("login")}, ctx, std::move(cb));
    });
}

// The password step done straight with the stand-in: the mailed code.
QString codeMailedTo(ServerFixture &server, const ServerFixture::Account &account) {
    // Posts through the fixture and not through the app's client, so what is under test afterwards
    // is the client's next call. Gives an empty string when the login does not answer 200. Calling
    // it again starts another login, which the row about the address's wrong codes relies on.
    const auto login = server.call(
        "POST", QStringLiteral("/api/login"),
        {{QStringLiteral("email"), account.email}, {QStringLiteral("password"), account.password}});
    return login.status == 200 ? server.latestCode(account.email) : QString();
}

// A refusal a route open without an account answers, as the app meets it.
struct PublicRefusal {
    // Becomes the data row's tag in the test report.
    const char *name;
    // The status and code are compared with the ApiException that the client reports, apart from
    // the sentence, so translating a refusal must leave both untouched.
    int status;
    const char *code;
    const char16_t *es; // what the app says; "%1", the wait the refusal names
    const char16_t *en;
    // Runs the steps that lead to the refusal and returns the last call's failure. It is a plain
    // function pointer, so the lambdas in the table can't capture; what they need comes in as the
    // server and a newly made account.
    std::optional<CallError> (*meet)(ServerFixture &, const ServerFixture::Account &);
};

// Rows are picked by index in publicRefusalsFollowTheAppsLanguage(), which runs meet twice, once
// per language, against the same server. A row must therefore work a second time: it uses the
// account it is given, or takes an address from uniqueEmail().
const PublicRefusal kPublicRefusals[] = {
    {"wrong password", 401, "invalid_credentials", u"Correo o contraseña incorrectos.", u"Wrong email or password.",
     [](ServerFixture &, const ServerFixture::Account &a) { return logIn(a.email, QStringLiteral("not-the-one")); }},
    {"unknown address", 401, "invalid_credentials", u"Correo o contraseña incorrectos.", u"Wrong email or password.",
     [](ServerFixture &, const ServerFixture::Account &) {
         // The address is made up on the spot and not registered. The row expects the same status,
         // code and sentences as a wrong password, so the answer does not tell which of the two
         // was at fault.
         return logIn(uniqueEmail("nadie"), QStringLiteral("secret-pass-1"));
     }},
    {"an address the backend cannot take", 400, "invalid_email", u"Ingresa un correo válido", u"Enter a valid email",
     [](ServerFixture &, const ServerFixture::Account &) {
         // Calls the client directly and so skips the sign-in card's own checks; the refusal has
         // to come from the server.
         return signUpAs(QStringLiteral("rosa@"), QStringLiteral("clave-123"));
     }},
    {"a short password", 400, "weak_password", u"Al menos 6 caracteres", u"At least 6 characters",
     [](ServerFixture &, const ServerFixture::Account &) { return signUpAs(uniqueEmail("rosa"), QStringLiteral("abc")); }},
    {"an address already registered", 409, "email_taken", u"Este correo ya está registrado",
     u"This email is already registered",
     [](ServerFixture &, const ServerFixture::Account &a) { return signUpAs(a.email, QStringLiteral("clave-123")); }},
    {"a name longer than an account keeps", 400, "invalid_field",
     u"No se aceptó lo que enviaste. Revísalo e inténtalo de nuevo.",
     u"What you sent was not accepted. Check it and try again.",
     [](ServerFixture &, const ServerFixture::Account &) {
         // 81 letters in the first name, with the other values as in the rows that pass them, so
         // the refusal is about the length of the name.
         return signUpAs(uniqueEmail("rosa"), QStringLiteral("clave-123"), QString(81, u'R'));
     }},
    {"the code's tries spent", 429, "too_many_attempts", u"Demasiados códigos incorrectos. Pide un código nuevo.",
     u"Too many wrong codes. Ask for a new code.",
     [](ServerFixture &server, const ServerFixture::Account &a) {
         // Five wrong tries spend the code, and their own refusals are ignored. The sixth call
         // sends the right code and must still be refused, which tells a spent code from a merely
         // wrong one.
         const QString code = codeMailedTo(server, a);
         for (int i = 0; i < 5; ++i)
             (void)verify(a.email, otherCode(code));
         return verify(a.email, code);
     }},
    {"the address's wrong codes spent", 429, "too_many_attempts",
     u"Demasiados códigos incorrectos. Vuelve a intentar en 15 min.", u"Too many wrong codes. Try again in 15 min.",
     [](ServerFixture &server, const ServerFixture::Account &a) {
         // Two logins with five wrong codes each make ten wrong codes for one address. The last
         // call then uses a third code that has had no wrong try, so its refusal, with the 15
         // minute sentence, can't come from the count kept for a single code as in the row above.
         for (int login = 0; login < 2; ++login) {
             const QString code = codeMailedTo(server, a);
             for (int i = 0; i < 5; ++i)
                 (void)verify(a.email, otherCode(code));
         }
         return verify(a.email, codeMailedTo(server, a));
     }},
    {"a new code asked too soon", 429, "resend_too_soon", u"Espera %1 s antes de pedir otro código.",
     u"Wait %1 s before asking for a new code.",
     [](ServerFixture &server, const ServerFixture::Account &a) {
         (void)codeMailedTo(server, a);
         // The login just before has mailed a code, so this request comes well inside the server's
         // wait. The seconds left are not fixed, which is why the expected sentence holds "%1".
         return resend(a.email);
     }},
    {"a new code with none waiting", 404, "no_pending_code",
     u"No hay un código pendiente para este correo. Vuelve a empezar.",
     u"There is no code waiting for this address. Start again.",
     [](ServerFixture &, const ServerFixture::Account &a) { return resend(a.email); }},
    {"a shop no longer in the marketplace", 404, "shop_not_found", u"Esta tienda no está en el Marketplace.",
     u"This shop is not in the Marketplace.",
     [](ServerFixture &, const ServerFixture::Account &) {
         // Needs no account and answers with a catalog instead of a challenge, hence its own
         // result type. The account passed in is not used.
         return refusalOf<MarketplaceCatalog>([](QObject *ctx, Callback<MarketplaceCatalog> cb) {
             return api().market().fetchMarketplaceShop(QStringLiteral("no-such-shop"), std::nullopt, ctx, std::move(cb));
         });
     }},
};

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;

    // A window whose only route is a new sign-in screen.
    struct Opened {
        // Holds the window alive: when an Opened goes out of scope its window is destroyed, so
        // pointers taken from the navigator must not be used after that.
        std::unique_ptr<Gallery::Window> window;
        LoginScreen *login;
        Navigator *navigator() const { return window->navigator(); }
    };
    // Shows the screen first and then makes the frame the active window, because
    // QApplication::focusWidget() reports focus in the active window. The size defaults to the
    // phone's; a test about the wide layout passes its own.
    Opened openLogin(QSize size = Gallery::kPhone) {
        Opened o{std::make_unique<Gallery::Window>(size), new LoginScreen(api(), session())};
        o.window->show(o.login);
        QApplication::setActiveWindow(o.window->frame());
        return o;
    }
    // Null while another page is current. Tests use that to wait: QTRY_VERIFY(otpOn(...)) polls
    // until the code screen has come up, and after it the result can be used directly.
    OtpVerificationScreen *otpOn(const Navigator *navigator) {
        return qobject_cast<OtpVerificationScreen *>(navigator->currentPage());
    }
    // Switches to sign up before typing, as the name and phone fields belong to that mode.
    // keyClicks() adds to what a field holds, so an empty e-mail argument leaves an address typed
    // earlier in place; availabilityCheckIsDebounced() depends on that. The names and phone pass
    // the form's rules, so a test can spoil one field afterwards.
    void fillSignUp(LoginScreen *login, const QString &email, const QString &password) {
        QTest::mouseClick(child(login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        QVERIFY(login->isSignUp());
        QTest::keyClicks(edit(login, "signUpIssueToTrackName"), QStringLiteral("Bodega Rosa"));
        QTest::keyClicks(edit(login, "signUpFirstName"), QStringLiteral("Rosa"));
        QTest::keyClicks(edit(login, "signUpLastName"), QStringLiteral("Quispe"));
        QTest::keyClicks(edit(login, "signUpPhone"), QStringLiteral("+51 (987) 654-321"));
        QTest::keyClicks(edit(login, "loginEmail"), email);
        QTest::keyClicks(edit(login, "loginPassword"), password);
    }

private slots:
    // The order matters: the private paths are chosen before the secret store is first touched
    // here, and the server must be running before its address can be handed to the app's
    // configuration.
    void initTestCase() {
        PrivatePaths::use();
        // A short limit of 300 ms keeps a keychain that does not answer from holding up the run.
        SecretStore::shared().setKeychainTimeout(std::chrono::milliseconds(300));
        Gallery::installTheme();
        // As the app runs: the language, the theme and the assistant's status follow the session.
        StartUp::followSession({ApiService::instance(), AppLock::instance(), Outbox::instance()});
        // The assistant is switched on at the server, since assistantOnInTheFirstSession() waits
        // for the session to report it.
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        m_server = std::make_unique<ServerFixture>(options);
        QVERIFY(m_server->isRunning());
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // Both roots are given as factories, so a fresh widget is built on demand. The signed-in
        // root is a bare widget with a name; tests recognise a finished sign-in by "signedInRoot"
        // and don't load the real home screen.
        RootScreens::set([] { return new LoginScreen(api(), session()); },
                         [] {
                             auto *root = new QWidget;
                             root->setObjectName(QStringLiteral("signedInRoot"));
                             return root;
                         });
    }
    void init() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // A session left by the test before would make the signed-in checks pass without a
        // sign-in.
        ApiService::instance().session().logout();
        // The language is kept in two places, the session and the LocaleController, and both are
        // set so that they agree. Tests compare Spanish sentences unless they switch the language
        // themselves.
        ApiService::instance().session().setLocaleLocal(QStringLiteral("es"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        // Restores a second of 1000 ms after resendWaitsForTheCountdown(), which shortens it to 20
        // ms for the whole process.
        OtpVerificationScreen::setSecondForTests(1000);
    }
    void cleanupTestCase() { config::setBackendBaseUrlForTests({}); }

    // Receipt reading is on in the first session: the assistant's status is
    // asked once the sign-in gives a token, not only at start (when the
    // backend refuses to say). Runs first: no earlier test has signed in.
    void assistantOnInTheFirstSession() {
        // Guards the test's own premise. With the flag already on, the later wait for it would
        // succeed at once and show nothing about the sign-in.
        QVERIFY2(!ApiService::instance().session().aiEnabled(), "an earlier test already signed in");
        const ServerFixture::Account account = m_server->signUp();
        Opened o = openLogin();
        QTest::keyClicks(edit(o.login, "loginEmail"), account.email);
        QTest::keyClicks(edit(o.login, "loginPassword"), account.password);
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QTRY_VERIFY(otpOn(o.navigator()));
        paste(otpOn(o.navigator())->box(0), m_server->latestCode(account.email));
        QTRY_COMPARE(o.navigator()->currentPage()->objectName(), QStringLiteral("signedInRoot"));
        // Waits instead of comparing, because the status is asked for after the sign-in and its
        // answer can come later than the signed-in root.
        QTRY_VERIFY(ApiService::instance().session().aiEnabled());

        AddTransactionArgs args;
        // The path stands for an attachment and names no real file. The test looks at whether the
        // button for reading a receipt is offered and does not press it.
        args.attachmentPath = QStringLiteral("/nonexistent/boleta.jpg");
        args.unchecked = true;
        auto *entry = new AddTransactionScreen(api(), api().session(), args);
        o.navigator()->push(entry, nullptr, {});
        QTRY_VERIFY(child(entry, QStringLiteral("readReceiptButton"))->isVisible());
    }

    // A new user signs up, types the mailed code and lands on the signed-in
    // root alone; then signs in again with a pasted code.
    void signUpThenSignIn() {
        Opened o = openLogin();
        const QString email = uniqueEmail("rosa");
        fillSignUp(o.login, QStringLiteral("  ") + email + QStringLiteral(" "), QStringLiteral("clave-123"));
        // The availability check has to come back before the submit, so that the click is made on
        // a settled form.
        QTRY_COMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Available);
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QTRY_VERIFY(otpOn(o.navigator()));
        OtpVerificationScreen *otp = otpOn(o.navigator());
        // The code screen lies on top of the sign-in card, giving two routes. The card must no
        // longer be busy, or it would be locked when the user comes back to it.
        QCOMPARE(o.navigator()->depth(), 2);
        QVERIFY(!o.login->isBusy());
        const QString code = m_server->latestCode(email);
        QCOMPARE(code.size(), 6);
        // Each key goes straight to its box. There is no confirm button to press: the sixth digit
        // completes the code and starts the check, which is why isVerifying() is already true on
        // the next line.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(otp->box(i), code.at(i).toLatin1());
        QVERIFY(otp->isVerifying());
        QTRY_COMPARE(o.navigator()->currentPage()->objectName(), QStringLiteral("signedInRoot"));
        // Depth 1 shows that the stack was replaced and not added to, so there is no way back from
        // the signed-in root to the code screen or the card.
        QCOMPARE(o.navigator()->depth(), 1);
        QVERIFY(ApiService::instance().session().isSignedIn());
        QCOMPARE(ApiService::instance().session().email().value_or(QString()), email);
        QCOMPARE(ApiService::instance().session().issueToTrackName().value_or(QString()), QStringLiteral("Bodega Rosa"));

        // Signing out first makes the checks after the second sign-in prove something, as
        // isSignedIn() was still true from the first one.
        ApiService::instance().session().logout();
        Opened again = openLogin();
        QTest::keyClicks(edit(again.login, "loginEmail"), email);
        QTest::keyClicks(edit(again.login, "loginPassword"), QStringLiteral("clave-123"));
        // Submits with Enter in the password field, where the first half of the test used the
        // button.
        QTest::keyClick(edit(again.login, "loginPassword"), Qt::Key_Return);
        QTRY_VERIFY(otpOn(again.navigator()));
        paste(otpOn(again.navigator())->box(0), m_server->latestCode(email));
        QTRY_COMPARE(again.navigator()->currentPage()->objectName(), QStringLiteral("signedInRoot"));
        QVERIFY(ApiService::instance().session().isSignedIn());
    }

    // A refused code empties the boxes with the error look, focuses the first
    // one and says why; typing again lifts the error look.
    void wrongCodeIsExplained() {
        const ServerFixture::Account account = m_server->signUp();
        Opened o = openLogin();
        QTest::keyClicks(edit(o.login, "loginEmail"), account.email);
        QTest::keyClicks(edit(o.login, "loginPassword"), account.password);
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QTRY_VERIFY(otpOn(o.navigator()));
        OtpVerificationScreen *otp = otpOn(o.navigator());
        // Focus can be compared reliably once the window is really active, so the test waits for
        // that before the code is sent.
        QVERIFY(QTest::qWaitForWindowActive(o.window->frame()));
        paste(otp->box(0), otherCode(m_server->latestCode(account.email)));
        QVERIFY(otp->isVerifying());
        // The boxes are locked while the code is checked. A disabled widget can't keep the focus,
        // so the screen has to give it back to the first box after the refusal; the test waits for
        // that further down.
        QVERIFY(!otp->box(0)->isEnabled());
        QTRY_VERIFY(!otp->isVerifying());
        QVERIFY(otp->hasError());
        QCOMPARE(otp->code(), QString());
        QTRY_COMPARE(QApplication::focusWidget(), otp->box(0));
        // Looks for the sentence among the toasts, as others may be there too. The session must
        // stay signed out after a refused code.
        QVERIFY(toastMessages(o.navigator()).contains(QStringLiteral("El código no es correcto o ya venció.")));
        QVERIFY(!ApiService::instance().session().isSignedIn());
        QTest::keyClick(otp->box(0), '4');
        QVERIFY(!otp->hasError());
    }

    // The resend button shows only once the 60 "seconds" have run out, and a
    // good resend starts the countdown again.
    void resendWaitsForTheCountdown() {
        const ServerFixture::Account account = m_server->signUp();
        // Signs in directly at the server, so a code is pending there although the code screen is
        // opened without the card. Without this step the resend would be refused for having no
        // code instead of for being too soon.
        QCOMPARE(m_server->call("POST", QStringLiteral("/api/login"),
                                {{QStringLiteral("email"), account.email}, {QStringLiteral("password"), account.password}})
                     .status,
                 200);
        // One counted second now lasts 20 ms, so the 60 take about 1200 ms. It is set before the
        // screen is built, so that the countdown starts with the short second.
        OtpVerificationScreen::setSecondForTests(20);
        Gallery::Window window;
        auto *otp = new OtpVerificationScreen(api(), {account.email, QStringLiteral("login")});
        QElapsedTimer clock;
        // Started before the screen is shown, so the measured time covers the full countdown.
        clock.start();
        window.show(otp);
        auto *countdown = child<QLabel>(otp, QStringLiteral("otpCountdown"));
        auto *resend = child<Button>(otp, QStringLiteral("otpResend"));
        QCOMPARE(countdown->text(), QStringLiteral("Reenviar en 60s"));
        QVERIFY(!resend->isVisible());
        // Stops about halfway, near 600 ms, to check that the button is still hidden in the middle
        // and not just at the start.
        QTRY_VERIFY_WITH_TIMEOUT(otp->cooldown() <= 30, 5000);
        QVERIFY(!resend->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(resend->isVisible(), 5000);
        // 59 * 20 is 1180 ms, one tick less than the full 1200, which leaves room for the timer's
        // rounding and still catches a button that shows early.
        QVERIFY(clock.elapsed() >= 59 * 20);
        QCOMPARE(otp->cooldown(), 0);

        // The server keeps its own spacing: asked too soon, the refusal is
        // shown and the button stays.
        QTest::mouseClick(resend, Qt::LeftButton);
        // The shortened second speeds up the screen but not the server. Little more than a second
        // of real time has passed there, so it refuses, and the refusal must leave the countdown
        // at 0 so that the user can try again.
        QVERIFY(otp->isResending());
        QTRY_VERIFY(!otp->isResending());
        QCOMPARE(otp->cooldown(), 0);
        QVERIFY(resend->isVisible());
        // The number of seconds in the sentence varies, so the toasts are joined and searched for
        // the fixed part of it.
        QVERIFY(toastMessages(window.navigator()).join(u'|').contains(QStringLiteral("antes de pedir otro código")));

        m_server->server().advanceClock(61);
        // Read before the click, since the resend replaces the latest code and the comparison at
        // the end needs the old one.
        const QString before = m_server->latestCode(account.email);
        QTest::mouseClick(resend, Qt::LeftButton);
        QTRY_VERIFY(!otp->isResending());
        // The countdown starts again at 60, but ticks of 20 ms may pass before this line runs; 58
        // allows for two of them.
        QVERIFY(otp->cooldown() >= 58);
        QVERIFY(!resend->isVisible());
        QVERIFY(toastMessages(window.navigator()).contains(QStringLiteral("Enviamos un nuevo código.")));
        QVERIFY(m_server->latestCode(account.email) != before);
    }

    // Pasting spreads digits from the box pasted into, drops what does not
    // fit, empties the boxes after them and verifies only a full code.
    void pasteSpreadsDigits_data() {
        // box is the index of the box pasted into, counted from 0. The focus column counts for the
        // rows that don't verify; for the others the test skips it.
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("before");  // six characters, "." for an empty box
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("verifies");
        QTest::newRow("six digits") << 0 << "......" << "123456" << "123456" << 5 << true;
        QTest::newRow("six digits with signs") << 0 << "......" << "12 34-56" << "123456" << 5 << true;
        // Starting at index 2, four boxes are left. The letters and signs of "code: 98765432" fall
        // away, 9876 fills boxes 2 to 5 and 5432 is dropped. The first two boxes stay empty, so
        // the code is not complete and nothing is verified.
        QTest::newRow("longer text into third box") << 2 << "......" << "code: 98765432" << "..9876" << 5 << false;
        // This row and the next paste the same digits into the same box. The last box is filled
        // both times; what decides on verifying is whether the first three boxes are filled too,
        // not that the end was reached.
        QTest::newRow("three into fourth, first three empty") << 3 << "......" << "123" << "...123" << 5 << false;
        QTest::newRow("three into fourth, first three full") << 3 << "777..." << "123" << "777123" << 5 << true;
        // The two digits go into boxes 0 and 1, and the old nines in boxes 2 to 5 are emptied, so
        // a new code can't be mixed with the rest of an old one. The focus goes to the last box
        // filled.
        QTest::newRow("two into first of a full row") << 0 << "999999" << "12" << "12...." << 1 << false;
        // A text without digits must not count as an empty paste that clears the boxes behind it:
        // content and focus stay as they were.
        QTest::newRow("only signs change nothing") << 1 << "5....." << "abc" << "5....." << 1 << false;
    }
    void pasteSpreadsDigits() {
        QFETCH(int, box);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(int, focus);
        QFETCH(bool, verifies);
        Gallery::Window window;
        // The screen is built directly for an address without an account. That is enough, because
        // the test looks at the boxes and at whether a check starts, and does not wait for the
        // answer.
        auto *otp = new OtpVerificationScreen(api(), {QStringLiteral("nadie@example.com"), QStringLiteral("login")});
        window.show(otp);
        QApplication::setActiveWindow(window.frame());
        QVERIFY(QTest::qWaitForWindowActive(window.frame()));
        for (int i = 0; i < 6; ++i)
            otp->box(i)->setText(before.at(i) == u'.' ? QString() : QString(before.at(i)));
        // A paste replaces what the box holds, as when its digit is selected.
        otp->box(box)->setFocus();
        // Selecting the digit lets the paste replace it. This matters in the row with "999999",
        // where the box is already full.
        otp->box(box)->selectAll();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(otp->box(box), Qt::Key_V, Qt::ControlModifier);
        // Rebuilds the row in the notation of the before column, with "." for an empty box. code()
        // alone would not show where the gaps are.
        QString shown;
        for (int i = 0; i < 6; ++i)
            shown += otp->box(i)->text().isEmpty() ? QStringLiteral(".") : otp->box(i)->text();
        QCOMPARE(shown, after);
        // Checked straight after the key press, while the request is still on its way.
        QCOMPARE(otp->isVerifying(), verifies);
        if (!verifies)
            QCOMPARE(QApplication::focusWidget(), otp->box(focus));
    }

    // Typing, refusing letters, a second digit in a full box, backspace into
    // the previous box (once, even held down) and Enter on an unfinished code.
    void typingAndBackspace() {
        Gallery::Window window;
        auto *otp = new OtpVerificationScreen(api(), {QStringLiteral("nadie@example.com"), QStringLiteral("login")});
        window.show(otp);
        QApplication::setActiveWindow(window.frame());
        QVERIFY(QTest::qWaitForWindowActive(window.frame()));
        // Waits for the first box to get the focus by itself; the test has not set it, so this
        // checks how the screen opens.
        QTRY_COMPARE(QApplication::focusWidget(), otp->box(0));

        QTest::keyClick(otp->box(0), 'a');
        QCOMPARE(otp->box(0)->text(), QString());
        QTest::keyClick(otp->box(0), '1');
        // The focus moves on by itself after a digit. The next keys are still sent to a named box,
        // so the focus is checked separately from the text.
        QCOMPARE(QApplication::focusWidget(), otp->box(1));
        QTest::keyClick(otp->box(1), '2');
        QTest::keyClick(otp->box(2), '3');
        QCOMPARE(QApplication::focusWidget(), otp->box(3));
        QCOMPARE(otp->code(), QStringLiteral("123"));

        // A second digit typed after the first: it goes on to the next box, the rest empties.
        otp->box(4)->setText(QStringLiteral("9"));
        otp->box(1)->setFocus();
        // Puts the cursor behind the digit with nothing selected. Otherwise the 7 could replace
        // the 2 and the case of a second digit in a full box would not arise.
        otp->box(1)->end(false);
        QTest::keyClick(otp->box(1), '7');
        // Before the key the boxes hold 1, 2, 3, empty, 9, empty. The 2 stays, the 7 takes the
        // place of the 3 in the next box, and the 9 further on is cleared, just as a paste empties
        // what comes after it.
        QCOMPARE(otp->box(1)->text(), QStringLiteral("2"));
        QCOMPARE(otp->box(2)->text(), QStringLiteral("7"));
        QCOMPARE(otp->box(3)->text(), QString());
        QCOMPARE(otp->box(4)->text(), QString());
        QCOMPARE(QApplication::focusWidget(), otp->box(2));

        // Backspace in the empty fourth box empties the third and moves there.
        otp->box(3)->setFocus();
        // The box is empty, so the key acts on the box before it: the 7 goes and the focus
        // follows. The code is then "12".
        QTest::keyClick(otp->box(3), Qt::Key_Backspace);
        QCOMPARE(otp->box(2)->text(), QString());
        QCOMPARE(QApplication::focusWidget(), otp->box(2));
        // Held down: repeats are ignored, so only the box before was emptied.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
        // Sent as a hand-made event because its last argument marks it as an auto-repeat, which
        // keyClick() does not do. The third box is empty now, so an ordinary backspace would go on
        // and empty the second box; the code staying "12" shows that the repeat was ignored.
        QApplication::sendEvent(otp->box(2), &repeat);
        QCOMPARE(otp->code(), QStringLiteral("12"));
        // Backspace in a box with a digit empties it and stays.
        otp->box(1)->setFocus();
        // The cursor must stand behind the digit for backspace to have something to delete. The
        // focus stays here, unlike in the case of an empty box.
        otp->box(1)->end(false);
        QTest::keyClick(otp->box(1), Qt::Key_Backspace);
        QCOMPARE(otp->code(), QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), otp->box(1));
        // Backspace in the empty first box does nothing.
        otp->box(0)->clear();
        otp->box(0)->setFocus();
        // There is no box before the first, so the step backwards has to stop here with the focus
        // unchanged.
        QTest::keyClick(otp->box(0), Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), otp->box(0));

        // Enter with five digits does nothing.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(otp->box(i), '5');
        // The boxes before this one were filled by the loop and the sixth is still empty. Enter
        // must not send five digits.
        QTest::keyClick(otp->box(4), Qt::Key_Return);
        QVERIFY(!otp->isVerifying());
    }

    // The address on the code screen keeps at most three places before "***@".
    void maskedEmail_data() {
        // The stars are added even when fewer than three characters stand before the "@": "ro"
        // becomes "ro***". An address that starts with "@", or has none, comes back unchanged.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shown");
        QTest::newRow("six before @") << "rosita@example.com" << "ros***@example.com";
        QTest::newRow("two before @") << "ro@example.com" << "ro***@example.com";
        QTest::newRow("starts with @") << "@example.com" << "@example.com";
        QTest::newRow("no @") << "rosita" << "rosita";
    }
    void maskedEmail() {
        QFETCH(QString, email);
        QFETCH(QString, shown);
        // Called as a static function, so no screen or server takes part.
        QCOMPARE(OtpVerificationScreen::maskedEmail(email), shown);
    }

    // The back arrow returns to the sign-in card with everything as typed.
    void backReturnsToTheFilledCard() {
        const ServerFixture::Account account = m_server->signUp();
        Opened o = openLogin();
        QTest::keyClicks(edit(o.login, "loginEmail"), account.email);
        QTest::keyClicks(edit(o.login, "loginPassword"), account.password);
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QTRY_VERIFY(otpOn(o.navigator()));
        QTest::mouseClick(child(otpOn(o.navigator()), QStringLiteral("otpChangeEmail")), Qt::LeftButton);
        // Compares the page with the very card that was opened at the start. Coming back to the
        // same object, and not to a new one, is what keeps the typed address and password.
        QTRY_COMPARE(o.navigator()->currentPage(), static_cast<QWidget *>(o.login));
        QCOMPARE(edit(o.login, "loginEmail")->text(), account.email);
        QCOMPARE(edit(o.login, "loginPassword")->text(), account.password);
    }

    // Fast typing costs one availability request, 450 ms after the last key;
    // a taken address blocks submitting until it is edited; any other answer
    // than 200 reads as available.
    void availabilityCheckIsDebounced() {
        ScriptServer script;
        // Both counters are atomic because the handler runs on a thread of the HTTP server while
        // the test reads and changes them on its own.
        std::atomic<int> asked{0};
        std::atomic<int> status{200};
        // The body says "available": false whatever the status is. The change to 500 further down
        // therefore shows that the status decides: the same body no longer reads as taken.
        script.on("GET", "/api/email/available", [&](const httplib::Request &, httplib::Response &res) {
            ++asked;
            res.status = status;
            res.set_content(R"({"available":false})", "application/json");
        });
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());

        Opened o = openLogin();
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        QElapsedTimer clock;
        clock.start();
        // Typed as separate keys, each of which starts the wait again. The status turns to
        // Checking while the wait is still running, before a request has left.
        QTest::keyClicks(edit(o.login, "loginEmail"), QStringLiteral("ana@example.com"));
        QCOMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Checking);
        QTest::qWait(300);
        // After 300 ms the 450 ms wait is not over, so a request counted here would have been sent
        // too early.
        QCOMPARE(asked.load(), 0);
        QTRY_COMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Taken);
        // The clock started before the first key, so the answer can't have come sooner than the
        // full wait after it.
        QVERIFY(clock.elapsed() >= LoginScreen::kEmailDebounceMs);
        // Waits one more full period, so that a second request started by one of the earlier keys
        // would have arrived and been counted.
        QTest::qWait(LoginScreen::kEmailDebounceMs + 100);
        QCOMPARE(asked.load(), 1);

        // Fills in the remaining fields so that the taken address is the one thing left to stop
        // the form. The empty e-mail argument keeps the address typed above.
        fillSignUp(o.login, QString(), QStringLiteral("clave-123"));
        // Lets a check that might still be waiting run out, so that the count taken next stands
        // still and a later change can be blamed on the click.
        QTest::qWait(LoginScreen::kEmailDebounceMs + 100);
        const int before = script.count();
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QCOMPARE(fieldError(o.login, "loginEmail"), QStringLiteral("Este correo ya está registrado"));
        // Gives a request that should not exist time to arrive before the count is compared again.
        QTest::qWait(100);
        QCOMPARE(script.count(), before);

        // Editing lifts the block; a refused check reads as available.
        status = 500;
        QTest::keyClick(edit(o.login, "loginEmail"), Qt::Key_Backspace);
        QCOMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Checking);
        QTRY_COMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Available);
        // Two in total: one for the full address and one for the edited one.
        QCOMPARE(asked.load(), 2);

        // Back to sign in and up again: a fresh check starts at once.
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignIn")), Qt::LeftButton);
        // Signing in has no use for the availability of an address, so leaving sign up drops the
        // status. On the way back the text is unchanged and the check has to be started by the
        // mode itself.
        QCOMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Idle);
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        QCOMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Checking);
    }

    // The e-mail's status line comes with the first "@", while the user is on
    // the way to the password: from "Checking email…" to the answer and back
    // to nothing, the password field stays where it stood, and a press there
    // then types into it.
    void emailStatusKeepsItsRoom_data() {
        // The status travels as an int, so the enum needs no registration as a Qt meta type; the
        // test converts the screen's value for the comparison.
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("status");
        QTest::newRow("available") << false << int(LoginScreen::EmailStatus::Available);
        QTest::newRow("taken") << true << int(LoginScreen::EmailStatus::Taken);
    }
    void emailStatusKeepsItsRoom() {
        QFETCH(bool, taken);
        QFETCH(int, status);
        const QString address = taken ? m_server->signUp().email : uniqueEmail("nadia");
        // Splits the address at the "@" so that the sign can be typed by itself; it is the key
        // that makes the status appear.
        const QString local = address.section(u'@', 0, 0);
        const QString domain = address.section(u'@', 1);
        Opened o = openLogin(QSize(1200, 800));
        QWidget *window = o.window->frame();
        WindowInput::click(child(o.login, QStringLiteral("modeSignUp")));
        QVERIFY(o.login->isSignUp());
        QWidget *email = child(o.login, QStringLiteral("loginEmailField"));
        QWidget *password = child(o.login, QStringLiteral("loginPasswordField"));
        WindowInput::bringIntoView(password);
        WindowInput::click(edit(o.login, "loginEmail"));
        QVERIFY(edit(o.login, "loginEmail")->hasFocus());
        // Keys go to the window and not to a named field, so the text lands where the focus is.
        // The same holds for the password at the end.
        WindowInput::type(window, local);
        QVERIFY(WindowInput::settle());
        // Measured once the layout has settled, and used as the reference for each later
        // comparison.
        const QRect before = WindowInput::placeOf(password);
        // Remembers where the password field is before the status line appears. The press at the
        // end goes to this old point, like a user whose hand is already on its way.
        const QPoint aim = WindowInput::placeOf(edit(o.login, "loginPassword")).center();
        WindowInput::type(window, QStringLiteral("@"));
        QCOMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Checking);
        QVERIFY(WindowInput::settle());
        // Compares position and size together while the status says that the check is running; the
        // same comparison follows for the answer and for the empty status.
        QCOMPARE(WindowInput::placeOf(password), before);
        WindowInput::type(window, domain);
        QTRY_COMPARE(int(o.login->emailStatus()), status);
        QVERIFY(WindowInput::settle());
        QCOMPARE(WindowInput::placeOf(password), before);
        QVERIFY(email->isVisible());
        // The status goes with the "@" again.
        for (int i = 0; i <= domain.size(); ++i)
            WindowInput::key(window, Qt::Key_Backspace);
        // The loop presses backspace once more than the domain is long, 12 times for
        // "example.com", which takes the "@" away too and leaves the local part.
        QCOMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Idle);
        QVERIFY(WindowInput::settle());
        QCOMPARE(WindowInput::placeOf(password), before);
        WindowInput::clickAt(window, aim);
        WindowInput::type(window, QStringLiteral("clave-123"));
        // The text arriving in the password field shows that the press at the remembered point met
        // that field.
        QCOMPARE(edit(o.login, "loginPassword")->text(), QStringLiteral("clave-123"));
    }

    // The strength meter's levels and lit bars.
    void passwordStrength_data() {
        // The rows agree with one bar for six characters, another by ten, and one for a digit
        // together with a symbol. So "1!" gets one bar, "abcdef1!" gets 1 + 1 = 2, and
        // "abcdefgh1!", with ten characters, gets 2 + 1 = 3. Ten digits without a symbol stay at
        // 2.
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("level");
        QTest::newRow("empty") << "" << 0 << "";
        // No bars, yet a level: a password that is too short is called weak, while an empty one
        // has no level at all.
        QTest::newRow("three letters") << "abc" << 0 << "Débil";
        QTest::newRow("six letters") << "abcdef" << 1 << "Débil";
        QTest::newRow("digit and symbol") << "1!" << 1 << "Débil";
        QTest::newRow("six letters, digit, symbol") << "abcdef1!" << 2 << "Media";
        QTest::newRow("ten letters") << "abcdefghij" << 2 << "Media";
        QTest::newRow("eight letters, digit, symbol") << "abcdefgh1!" << 3 << "Fuerte";
        // Eight characters give one bar, and the digits together with the space or the accented
        // letter give the second.
        QTest::newRow("space and accent count as symbols") << "año 2025" << 2 << "Media";
        QTest::newRow("digits alone") << "1234567890" << 2 << "Media";
    }
    void passwordStrength() {
        QFETCH(QString, password);
        QFETCH(int, bars);
        QFETCH(QString, level);
        Opened o = openLogin();
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        edit(o.login, "loginPassword")->setText(password);
        QWidget *meter = child(o.login, QStringLiteral("passwordStrength"));
        QVERIFY(meter->isVisible());
        // The meter publishes its score and level as properties, so the test can read them without
        // looking at painted bars.
        QCOMPARE(meter->property("score").toInt(), bars);
        QCOMPARE(meter->property("level").toString(), level);
        QCOMPARE(meter->height(), password.isEmpty() ? 10 : meter->height());
    }

    // What the rules accept and refuse, in sign up; only what passes is sent.
    void rules_data() {
        // field is the object name of the line edit, and fieldError() finds the field around it by
        // the same name. Each row spoils or changes one value in a form that would otherwise pass.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");  // empty: the form is sent
        QTest::newRow("password of five") << "loginPassword" << "12345" << "Al menos 6 caracteres";
        // Accepted, because the password is taken as typed. The same blanks in the e-mail or a
        // name count as empty.
        QTest::newRow("password of six spaces") << "loginPassword" << "      " << "";
        QTest::newRow("e-mail without @") << "loginEmail" << "ana.example.com" << "Ingresa un correo válido";
        QTest::newRow("e-mail of spaces") << "loginEmail" << "   " << "Ingresa un correo válido";
        // The form asks for little more than the sign itself and leaves the full judgement of an
        // address to the server.
        QTest::newRow("@ alone") << "loginEmail" << "@" << "";
        QTest::newRow("phone empty") << "signUpPhone" << "" << "";
        // Counted without the signs the value has eleven digits, the 51 included. Six are too few
        // and sixteen too many, and an empty phone passes because the field is optional.
        QTest::newRow("phone of nine digits with signs") << "signUpPhone" << "+51 (987) 654-321" << "";
        QTest::newRow("phone of six digits") << "signUpPhone" << "123 456" << "Ingresa un número válido con código de país";
        QTest::newRow("phone of sixteen digits") << "signUpPhone" << "1234567890123456"
                                                 << "Ingresa un número válido con código de país";
        QTest::newRow("book name of spaces") << "signUpIssueToTrackName" << "   "
                                             << "Ingresa el nombre de tu asunto a controlar";
        QTest::newRow("first name of spaces") << "signUpFirstName" << "  " << "Ingresa tus nombres";
        QTest::newRow("last name of spaces") << "signUpLastName" << " " << "Ingresa tus apellidos";
    }
    void rules() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        ScriptServer script;
        // The server refuses on purpose: an accepted form then stays on the card with this
        // sentence in its banner, which proves that the request went out and came back without
        // having to follow the sign-up any further.
        script.on("POST", "/api/register",
                  ScriptServer::reply(400, R"({"error":"nope","message":"Rechazado por el servidor"})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Opened o = openLogin();
        fillSignUp(o.login, QStringLiteral("ana@example.com"), QStringLiteral("clave-123"));
        // Replaces the value typed by fillSignUp() in one step, so nothing of the valid text is
        // left.
        edit(o.login, field.toLatin1().constData())->setText(value);
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        // Checked for both outcomes: a row with an empty message expects the field to show no
        // error.
        QCOMPARE(fieldError(o.login, field.toLatin1().constData()), message);
        if (message.isEmpty()) {
            QTRY_COMPARE(o.login->error().value_or(QString()), QStringLiteral("Rechazado por el servidor"));
            QCOMPARE(countOf(script, "/api/register"), 1);
        } else {
            // A form stopped by its own rules must not lock itself, as no answer would come to
            // unlock it, and nothing may reach the server.
            QVERIFY(!o.login->isBusy());
            QCOMPARE(countOf(script, "/api/register"), 0);
        }
    }

    // The phone field takes no letters and no 21st character.
    void phoneInput() {
        Opened o = openLogin();
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        QLineEdit *phone = edit(o.login, "signUpPhone");
        QTest::keyClicks(phone, QStringLiteral("+51a(9b)"));
        // The letters vanish and the signs stay, which leaves six characters. Of the twenty digits
        // typed next fourteen fit, and the text ends at 20.
        QCOMPARE(phone->text(), QStringLiteral("+51(9)"));
        QTest::keyClicks(phone, QStringLiteral("12345678901234567890"));
        QCOMPARE(phone->text().size(), 20);
    }

    // Sign up sends the trimmed form (password as typed, phone not reduced to
    // digits) with the chosen currency, then shows the code screen.
    void signUpSendsTheForm() {
        ScriptServer script;
        // Answers the availability check with a free address, so that it does not hold back the
        // submit.
        script.on("GET", "/api/email/available", ScriptServer::reply(200, R"({"available":true})"));
        script.on("POST", "/api/register",
                  ScriptServer::reply(200, R"({"email":"rosa@example.com","purpose":"register"})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Opened o = openLogin();
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        // The blanks stand before, after or on both sides in different fields, so that each of
        // them shows its own trimming in the body sent.
        QTest::keyClicks(edit(o.login, "signUpIssueToTrackName"), QStringLiteral("  Bodega  "));
        QTest::keyClicks(edit(o.login, "signUpFirstName"), QStringLiteral(" Rosa"));
        QTest::keyClicks(edit(o.login, "signUpLastName"), QStringLiteral("Quispe "));
        QTest::keyClicks(edit(o.login, "signUpPhone"), QStringLiteral(" +51 987 654 321 "));
        auto *currency = child<QComboBox>(o.login, QStringLiteral("signUpCurrency"));
        QCOMPARE(currency->count(), 6);
        QCOMPARE(currency->itemText(0), QStringLiteral("Sol peruano (S/)"));
        // Picks the second entry, not the default, so that "USD" in the body can come from nothing
        // but this choice.
        currency->setCurrentIndex(1);
        // The names follow the language chosen on the screen; the choice stays.
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(currency->itemText(1), QStringLiteral("US dollar ($)"));
        QCOMPARE(currency->currentIndex(), 1);
        // Back to Spanish, because the sign-up carries the current language and the body is
        // expected to say "es".
        LocaleController::instance().setCode(QStringLiteral("es"));
        // The capitals must survive: the form trims the address but does not change its case.
        QTest::keyClicks(edit(o.login, "loginEmail"), QStringLiteral(" Rosa@Example.com "));
        QTest::keyClicks(edit(o.login, "loginPassword"), QStringLiteral(" clave 1 "));
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QTRY_VERIFY(otpOn(o.navigator()));
        const QJsonObject sent = QJsonDocument::fromJson(lastBodyOf(script, "/api/register")).object();
        // Compares the whole object, so a missing key fails as well as an extra one. The
        // parentheses keep the macro from splitting the initializer at its commas.
        QCOMPARE(sent, (QJsonObject{{"issueToTrackName", "Bodega"},
                                    {"email", "Rosa@Example.com"},
                                    {"password", " clave 1 "},
                                    {"firstName", "Rosa"},
                                    {"lastName", "Quispe"},
                                    {"phone", "+51 987 654 321"},
                                    {"currency", "USD"},
                                    {"locale", "es"}}));
    }

    // Each refusal of signing in and up, of the e-mailed code and of the
    // public marketplace reads in the app's language, not the account's (the
    // app sends none, so the stand-in answers those with the code alone), and
    // never as its code; its status and code stay as they were.
    void publicRefusalsFollowTheAppsLanguage_data() {
        // A row carries just its index into kPublicRefusals; the row's name from the table becomes
        // the tag in the report.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kPublicRefusals)); ++i)
            QTest::addRow("%s", kPublicRefusals[i].name) << i;
    }
    void publicRefusalsFollowTheAppsLanguage() {
        QFETCH(int, row);
        const PublicRefusal &r = kPublicRefusals[row];
        // Each language gets an account of its own, since some rows use up the tries of an address
        // and would meet a different refusal the second time.
        for (const QString language : {QStringLiteral("es"), QStringLiteral("en")}) {
            const ServerFixture::Account account = m_server->signUp();
            QVERIFY(!account.token.isEmpty());
            const QString other = language == u"es" ? QStringLiteral("en") : QStringLiteral("es");
            // Stores the opposite language in the account. If a sentence followed the account
            // instead of the app, it would come out in the wrong language and fail the comparison.
            QCOMPARE(m_server
                         ->call("PATCH", QStringLiteral("/api/profile"), {{QStringLiteral("locale"), other}}, account.token)
                         .status,
                     200);
            session().setLocaleLocal(language);
            LocaleController::instance().setCode(language);
            const std::optional<CallError> refused = r.meet(*m_server, account);
            // A failure without an ApiException is not a refusal by the server, so the test stops
            // here before reading the status and code.
            QVERIFY2(refused && refused->api(), qPrintable(language));
            const ApiException &e = *refused->api();
            QCOMPARE(e.statusCode, std::optional<int>(r.status));
            QCOMPARE(e.code, std::optional<QString>(QString::fromLatin1(r.code)));
            QString expected = QString::fromUtf16(language == u"es" ? r.es : r.en);
            // Applies to the row with the resend wait. The seconds come from the refusal itself
            // and must lie between 1 and 60; the same number is then put into the expected
            // sentence, for example "Espera 59 s antes de pedir otro código."
            if (expected.contains(u"%1")) {
                QVERIFY2(e.retryAfter && *e.retryAfter >= 1 && *e.retryAfter <= 60, qPrintable(language));
                expected = expected.arg(*e.retryAfter);
            }
            const QString shown = errorText(*refused);
            QCOMPARE(shown, expected);
            // Checks the shape of the text too, so that a bare code such as "email_taken" is
            // caught as what the user would see.
            QVERIFY2(!isCodeShaped(shown), qPrintable(shown));
        }
    }

    // A refused sign-in leaves the form filled with the server's sentence,
    // in the app's language, in the banner and the button ready; typing
    // hides the banner.
    void failedSignInShowsTheBanner_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("es") << "es"
                            << "Correo o contraseña incorrectos.";
        QTest::newRow("en") << "en"
                            << "Wrong email or password.";
    }
    void failedSignInShowsTheBanner() {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        // Overrides the Spanish set by init() before the screen is built, so the card starts in
        // the row's language.
        session().setLocaleLocal(language);
        LocaleController::instance().setCode(language);
        Opened o = openLogin();
        QTest::keyClicks(edit(o.login, "loginEmail"), QStringLiteral("nadie@example.com"));
        QTest::keyClicks(edit(o.login, "loginPassword"), QStringLiteral("no-es-esta"));
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        // Busy from the moment of the click, with the fields locked, so the form can't be edited
        // or sent a second time while the answer is on its way.
        QVERIFY(o.login->isBusy());
        QVERIFY(!child(o.login, QStringLiteral("loginEmail"))->isEnabled());
        QTRY_VERIFY(!o.login->isBusy());
        QCOMPARE(o.login->error().value_or(QString()), refusal);
        QCOMPARE(child<QLabel>(o.login, QStringLiteral("loginErrorText"))->text(), refusal);
        QVERIFY(child(o.login, QStringLiteral("loginError"))->isVisible());
        // Plain text keeps a sentence that holds markup characters from being rendered as rich
        // text.
        QCOMPARE(child<QLabel>(o.login, QStringLiteral("loginErrorText"))->textFormat(), Qt::PlainText);
        QCOMPARE(edit(o.login, "loginEmail")->text(), QStringLiteral("nadie@example.com"));
        QVERIFY(child(o.login, QStringLiteral("loginEmail"))->isEnabled());
        QTest::keyClicks(edit(o.login, "loginPassword"), QStringLiteral("x"));
        QVERIFY(!child(o.login, QStringLiteral("loginError"))->isVisible());
        // The stored error has to go together with the visible banner, or the two would tell
        // different things.
        QVERIFY(!o.login->error());
    }

    // A sign-in that answers after the screen closed does nothing.
    void closedScreenDropsTheAnswer() {
        ScriptServer script;
        // Keeps the server's answer back until the test releases it, so the order of events is
        // fixed and does not depend on timing.
        const auto late = script.hold();
        script.on("POST", "/api/login",
                  ScriptServer::held(late, ScriptServer::reply(200, R"({"email":"a@b.c","purpose":"login"})")));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Opened o = openLogin();
        QTest::keyClicks(edit(o.login, "loginEmail"), QStringLiteral("a@b.c"));
        QTest::keyClicks(edit(o.login, "loginPassword"), QStringLiteral("secreto"));
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        auto *other = new QWidget;
        // Takes the sign-in card away while its request is still open.
        o.navigator()->replaceAll(other);
        // Waits until the request has reached the server before the answer is released; otherwise
        // the test could finish without an answer having been on its way.
        QTRY_COMPARE(countOf(script, "/api/login"), 1);
        late->release();
        // The answer must have been read by the client before the stack is checked, or the check
        // would pass simply for being early.
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
        // The answer was a successful one, which would normally open the code screen. One route,
        // and still the same widget, shows that it was dropped.
        QCOMPARE(o.navigator()->depth(), 1);
        QCOMPARE(o.navigator()->currentPage(), other);
    }

    // The other language chip switches every text and the stored language; the
    // current one does nothing.
    void languageSwitch() {
        Opened o = openLogin();
        auto *submit = child<Button>(o.login, QStringLiteral("loginSubmit"));
        QCOMPARE(submit->text(), QStringLiteral("Iniciar sesión"));
        // Spanish is already current from init(), so this press must change nothing.
        QTest::mouseClick(child(o.login, QStringLiteral("languageEs")), Qt::LeftButton);
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("es"));
        QTest::mouseClick(child(o.login, QStringLiteral("languageEn")), Qt::LeftButton);
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("en"));
        // The switch has to reach the session as well as the controller, since the session holds
        // the language that is stored.
        QCOMPARE(ApiService::instance().session().locale(), QStringLiteral("en"));
        QCOMPARE(submit->text(), QStringLiteral("Sign in"));
        QCOMPARE(child<Button>(o.login, QStringLiteral("legalTerms"))->text(), QStringLiteral("Terms and Conditions"));
        QTest::mouseClick(child(o.login, QStringLiteral("modeSignUp")), Qt::LeftButton);
        // The button's text depends on both the mode and the language, so a change of mode after
        // the switch must pick the English wording.
        QCOMPARE(submit->text(), QStringLiteral("Create account"));
    }

    // The language chosen on the sign-in screen outlives the sign-in (into an
    // account that says Spanish) and a restart, and the account takes it; a
    // sign-up carries it, so the new account starts in it.
    void chosenLanguageOutlivesSignIn_data() {
        QTest::addColumn<bool>("signUp");
        QTest::newRow("sign in") << false;
        QTest::newRow("sign up") << true;
    }
    void chosenLanguageOutlivesSignIn() {
        QFETCH(bool, signUp);
        Opened o = openLogin();
        // Chosen before the fields are filled, as the choice has to be made without a session and
        // then survive getting one.
        QTest::mouseClick(child(o.login, QStringLiteral("languageEn")), Qt::LeftButton);
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("en"));
        QString email;
        if (signUp) {
            email = uniqueEmail("lang");
            fillSignUp(o.login, email, QStringLiteral("clave-123"));
            QTRY_COMPARE(o.login->emailStatus(), LoginScreen::EmailStatus::Available);
        } else {
            const ServerFixture::Account account = m_server->signUp();
            // Makes sure that the account really starts in Spanish; if it were English already,
            // the later checks would hold without the app having done anything.
            QCOMPARE(m_server->call("GET", QStringLiteral("/api/me"), {}, account.token).json.value(QStringLiteral("locale")),
                     QJsonValue(QStringLiteral("es")));
            email = account.email;
            QTest::keyClicks(edit(o.login, "loginEmail"), email);
            QTest::keyClicks(edit(o.login, "loginPassword"), account.password);
        }
        QTest::mouseClick(child(o.login, QStringLiteral("loginSubmit")), Qt::LeftButton);
        QTRY_VERIFY(otpOn(o.navigator()));
        paste(otpOn(o.navigator())->box(0), m_server->latestCode(email));
        QTRY_COMPARE(o.navigator()->currentPage()->objectName(), QStringLiteral("signedInRoot"));
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("en"));
        QCOMPARE(ApiService::instance().session().locale(), QStringLiteral("en"));

        QString token;
        // Takes the token from the headers the session would send: the name is matched and the
        // first seven characters, "Bearer ", are cut off. It is needed to ask the server directly
        // what the account says.
        for (const auto &[name, value] : ApiService::instance().session().authHeaders())
            if (name == "Authorization")
                token = QString::fromLatin1(value.mid(7));
        // Asks again until it matches, because the app passes the language on to the account after
        // the sign-in and the signed-in root does not wait for it.
        QTRY_COMPARE(m_server->call("GET", QStringLiteral("/api/me"), {}, token).json.value(QStringLiteral("locale")),
                     QJsonValue(QStringLiteral("en")));

        // A restart reads what the device kept, then the account: English both times.
        Preferences::shared().flush();
        QTRY_VERIFY(!SecretStore::shared().isBusy()); // the token's write has settled
        // New Preferences on the same folder and a new ApiService play the part of the restarted
        // app: what they know has to come from storage and not from the first instance's memory.
        Preferences prefs(Preferences::defaultFolder());
        ApiService restarted(prefs, SecretStore::shared());
        bool loaded = false;
        restarted.loadSession(nullptr, [&loaded] { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(restarted.session().isSignedIn());
        // Read before the account has been asked, so this language comes from what the device
        // kept.
        QCOMPARE(restarted.session().locale(), QStringLiteral("en"));
        bool refreshed = false;
        QObject ctx;
        // The flag turns true for a successful answer alone, so a failed refresh lets the wait run
        // out. ctx and call stay in scope until then.
        CallHandle call = restarted.refreshUser(&ctx, [&refreshed](Result<void> r) { refreshed = r.ok(); });
        QTRY_VERIFY(refreshed);
        // Now the server's answer has been taken in, and it must not bring back the Spanish the
        // account began with.
        QCOMPARE(restarted.session().locale(), QStringLiteral("en"));
        QVERIFY(!restarted.session().localeChosen()); // the account has it now
    }

    // The help sheet speaks the current language, lists eleven sections,
    // closes with "Got it" and opens the visual tour over the sign-in screen.
    void helpSheet() {
        Opened o = openLogin();
        QTest::mouseClick(child(o.login, QStringLiteral("signInHelp")), Qt::LeftButton);
        // Asks for the top route: the sheet lies over the sign-in card, and the cast gives null if
        // something else is on top.
        auto *sheet = qobject_cast<SignInHelpSheet *>(o.navigator()->topRoute());
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("helpTitle"))->text(), QStringLiteral("Cómo funciona Tarvik"));
        // Counts the sections by the pattern of their names, so the number is checked without
        // depending on their texts.
        QCOMPARE(sheet->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^helpSection_\\d+$"))).size(), 11);
        QVERIFY(!child(sheet, QStringLiteral("helpTour"))->isVisible()); // no tour registered: no way to it
        QTest::mouseClick(child(sheet, QStringLiteral("helpGotIt")), Qt::LeftButton);
        // Waits, as the sheet may take a moment to leave the stack; the card below it is then on
        // top again.
        QTRY_COMPARE(o.navigator()->topRoute(), static_cast<QWidget *>(o.login));

        LocaleController::instance().setCode(QStringLiteral("en"));
        // The tour is registered on the class and not on one sheet, so it applies to the sheet
        // opened next. The sheet itself is built anew and takes up the English set just before.
        SignInHelpSheet::setVisualTour([] {
            auto *tour = new QWidget;
            tour->setObjectName(QStringLiteral("tour"));
            return tour;
        });
        QTest::mouseClick(child(o.login, QStringLiteral("signInHelp")), Qt::LeftButton);
        sheet = qobject_cast<SignInHelpSheet *>(o.navigator()->topRoute());
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("helpTitle"))->text(), QStringLiteral("How Tarvik works"));
        QVERIFY(child(sheet, QStringLiteral("helpTour"))->isVisible());
        QTest::mouseClick(child(sheet, QStringLiteral("helpTour")), Qt::LeftButton);
        QTRY_COMPARE(o.navigator()->topRoute()->objectName(), QStringLiteral("tour"));
        // Two routes, the card and the tour: the sheet made way for the tour and does not lie
        // between them.
        QCOMPARE(o.navigator()->depth(), 2);
        // Unregisters the tour, which would otherwise stay for the rest of the process and show
        // its button in sheets opened later.
        SignInHelpSheet::setVisualTour({});
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the class. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
