// Pictures of sign-in, members, the audit log, the about and profile pages and the tour, written to
// the gallery folder so their look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "screens/account/about_screen.h"
#include "screens/account/account_delete_dialogs.h"
#include "screens/account/account_routes.h"
#include "screens/account/add_member_sheet.h"
#include "screens/account/audit_log_screen.h"
#include "screens/account/members_screen.h"
#include "screens/account/platform_overview_view.h"
#include "screens/account/platform_screen.h"
#include "screens/account/profile_screen.h"
#include "screens/account/walkthrough_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/otp_verification_screen.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "shell/app_lock.h"
#include "ui/image_cache.h"
#include "ui/paged_view.h"
#include "ui/remote_image.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

// Puts the real sign-in and account widgets into chosen states and saves a picture of each one
// through Gallery, passing along the size and usually some texts it should show. Slots that need a
// backend start one of their own, either canned replies from a ScriptServer or live data in a
// ServerFixture, and point the shared base URL at it before building a screen. A picture waits
// until the load or refusal it depends on has arrived. The base URL, language, session and static
// hooks are process-wide, so slots undo such changes near their end to keep one from colouring the
// next.
class TestGalleryAccount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { GalleryCase::start(); }
    // QtTest runs this after each slot, passed or failed, which is why signIn can end with the
    // purple palette still applied. The language is not reset here; slots that change it set it
    // back themselves.
    void cleanup() { GalleryCase::resetPalette(); }

    // The sign-in card in both modes (with a refused try and the form's
    // messages), on a low window and a desktop one; the code screen fresh and
    // after a refused code; the help sheet over the card.
    void signIn() {
        // Replies are registered before start(), and the base URL is read only after it. The
        // server lives on this slot's stack, so its address must not stay configured once the slot
        // ends.
        ScriptServer script;
        // The refusal does not depend on what is typed, so any submitted sign-in in this slot ends
        // in the wrong-credentials message.
        script.on("POST", "/api/login",
                  ScriptServer::reply(401, R"({"error":"invalid_credentials","code":"invalid_credentials"})"));
        script.on("POST", "/api/verify-otp", ScriptServer::reply(400, R"({"error":"bad_code"})"));
        // With this answer any address that gets looked up counts as taken, which is what the
        // sign-up picture further down waits for.
        script.on("GET", "/api/email/available", ScriptServer::reply(200, R"({"available":false})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Both helpers find widgets by object name, so a name changed in a screen has to be
        // changed here too. The root is passed in, which keeps the search inside one screen.
        auto field = [](QWidget *root, const char *name) { return root->findChild<QLineEdit *>(QLatin1String(name)); };
        auto click = [](QWidget *root, const char *name) {
            QTest::mouseClick(root->findChild<QWidget *>(QLatin1String(name)), Qt::LeftButton);
        };

        // Builds a new form on each call, so text typed for one group of pictures cannot show up
        // in another.
        auto newLogin = [] { return new LoginScreen(AppSession::api(), AppSession::session()); };
        // The help sheet offers the visual tour once one is registered, as the app does.
        SignInHelpSheet::setVisualTour([] { return new QWidget; });
        // Shared by the phone, tiny and desktop pictures of the untouched form: the same words
        // must be there at 360 by 600 as on a wide window.
        const QStringList loginTexts = {QStringLiteral("Iniciar sesión"), QStringLiteral("Correo electrónico"),
                                        QStringLiteral("Contraseña"), QStringLiteral("Cómo funciona Tarvik")};
        verifyPicture(Gallery::save(newLogin(), QStringLiteral("signin_login"), Gallery::kPhone, loginTexts),
                      Gallery::kPhone);
        {
            Gallery::Window window;
            window.show(newLogin());
            verifyAtEachSize(window, QStringLiteral("signin_login"));
        }
        verifyPicture(Gallery::save(newLogin(), QStringLiteral("signin_login_tiny"), {360, 600}, loginTexts),
                      QSize(360, 600));
        verifyPicture(Gallery::save(newLogin(), QStringLiteral("signin_login_desktop"), Gallery::kDesktop, loginTexts),
                      Gallery::kDesktop);
        {
            Gallery::Window window;
            // The pointer is kept because the pictures in this block come from one form that is
            // driven step by step; later steps build on what earlier ones typed.
            auto *login = newLogin();
            window.show(login);
            QTest::keyClicks(field(login, "loginEmail"), QStringLiteral("rosa@example.com"));
            QTest::keyClicks(field(login, "loginPassword"), QStringLiteral("no-es-esta"));
            click(login, "loginSubmit");
            // The 401 arrives through the event loop, after the click has returned. Saving without
            // this wait could catch the form before its message is there.
            QTRY_VERIFY(login->error().has_value());
            verifyPicture(window.save(QStringLiteral("signin_login_refused"),
                                      {QStringLiteral("Correo o contraseña incorrectos.")}),
                          Gallery::kPhone);

            click(login, "modeSignUp");
            QTest::keyClicks(field(login, "signUpIssueToTrackName"), QStringLiteral("Bodega Rosa"));
            QTest::keyClicks(field(login, "signUpFirstName"), QStringLiteral("Rosa"));
            QTest::keyClicks(field(login, "signUpLastName"), QStringLiteral("Quispe Mamani"));
            QTest::keyClicks(field(login, "signUpPhone"), QStringLiteral("+51 987 654 321"));
            // setText replaces the whole value, while keyClicks would add to what the field
            // already holds, here "no-es-esta" from the refused try.
            field(login, "loginPassword")->setText(QStringLiteral("clave-2025"));
            // The availability answer comes from the server too, so the picture waits for it in
            // order to include the taken-address state.
            QTRY_COMPARE(login->emailStatus(), LoginScreen::EmailStatus::Taken);
            verifyPicture(window.save(QStringLiteral("signin_signup"),
                                      {QStringLiteral("Configura tu primer asunto a controlar y usuario administrador"),
                                       QStringLiteral("Nombres"), QStringLiteral("Moneda")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("signin_signup"));
            // Spoils three fields of the filled form: no first name, a phone cut to 123 and a
            // password cut to abc. Only the first-name message is asked for by text. Unlike the
            // refused sign-in, there is no wait after the click, because these messages are
            // expected from the form itself and not from a reply.
            field(login, "signUpFirstName")->clear();
            field(login, "signUpPhone")->setText(QStringLiteral("123"));
            field(login, "loginPassword")->setText(QStringLiteral("abc"));
            click(login, "loginSubmit");
            verifyPicture(window.save(QStringLiteral("signin_signup_errors"), {QStringLiteral("Ingresa tus nombres")}),
                          Gallery::kPhone);

            // Opened over the form as the last step left it, errors included. The sheet's title is
            // also among the login texts, so the second text is the one that tells the sheet apart
            // from the card beneath it.
            SignInHelpSheet::show(login);
            verifyPicture(window.save(QStringLiteral("signin_help"), {QStringLiteral("Cómo funciona Tarvik"),
                                                                      QStringLiteral("Registra ingresos y gastos")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("signin_help"));
        }
        {
            // A window only 600 high, with texts taken from the sheet's title, its introduction
            // and the tour entry. The last one depends on the builder registered at the top of the
            // slot.
            Gallery::Window window({390, 600});
            auto *login = newLogin();
            window.show(login);
            SignInHelpSheet::show(login);
            verifyPicture(window.save(QStringLiteral("signin_help_low"),
                                      {QStringLiteral("Cómo funciona Tarvik"),
                                       QStringLiteral("Un tour rápido para empezar con confianza."),
                                       QStringLiteral("Ver tour visual")}),
                          QSize(390, 600));
        }
        // The builder is a static hook, so it would outlive this slot. It is removed only after
        // the last picture that needs the tour entry.
        SignInHelpSheet::setVisualTour({});
        {
            Gallery::Window window;
            auto *otp = new OtpVerificationScreen(AppSession::api(),
                                                  {QStringLiteral("rosita@example.com"), QStringLiteral("login")});
            window.show(otp);
            // Two digits typed and the focus on the third box give one picture with filled,
            // focused and empty boxes. The expected text has the resend wait at its full 60
            // seconds, so this picture has to be taken soon after the screen opens, ahead of the
            // round of sizes.
            QTest::keyClick(otp->box(0), '4');
            QTest::keyClick(otp->box(1), '8');
            otp->box(2)->setFocus();
            verifyPicture(window.save(QStringLiteral("signin_code"),
                                      {QStringLiteral("Ingresa el código"), QStringLiteral("ros***@example.com"),
                                       QStringLiteral("Reenviar en 60s"), QStringLiteral("Cambiar de correo")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("signin_code"));
            // Fills boxes 2 to 5, which makes the code 481111. Nothing is clicked afterwards:
            // completing the last box is what sends the code, and the 400 reply then sets the
            // error.
            for (int i = 2; i < 6; ++i)
                QTest::keyClick(otp->box(i), '1');
            QTRY_VERIFY(otp->hasError());
            verifyPicture(window.save(QStringLiteral("signin_code_refused"),
                                      {QStringLiteral("Ingresa el código"), QStringLiteral("Cambiar de correo")}),
                          Gallery::kPhone);
        }
        {
            // Language and palette are set before the form is built, so it is created in English
            // and purple from the start.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Theme::instance().applyPalette(QStringLiteral("purple"));
            Gallery::Window window({360, 740});
            auto *login = newLogin();
            window.show(login);
            click(login, "modeSignUp");
            field(login, "loginPassword")->setText(QStringLiteral("abcdef1!"));
            verifyPicture(window.save(QStringLiteral("signin_signup_en"),
                                      {QStringLiteral("Set up your first issue to track & admin user"),
                                       QStringLiteral("First name"), QStringLiteral("Currency")}),
                          QSize(360, 740));
            // The other slots expect Spanish texts, and cleanup() does not touch the language.
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        config::setBackendBaseUrlForTests({});
    }

    // The members of a shop's book on a phone and in two columns, the member
    // editor, and the sheet that adds members with people to import and with
    // an address that already has an account.
    // The super administrator's audit log (entries of several families, the
    // filters as chips, the filter sheet) and the platform console in two
    // columns and in one.
    void superAdmin() {
        ScriptServer script;
        script.on("GET", "/api/audit-logs/actions",
                  ScriptServer::reply(200, R"({"items":["auth.login","debt.paid","member.added","transaction.created"]})"));
        // The same five entries come back whatever filter is asked for, so the list length does
        // not show that a filter worked. The total of 240 is larger on purpose to give "Mostrando
        // 5 de 240". Entries differ in what they leave out: 3 and 1 have no user name or book, 3
        // has no context, and 2 and 1 have no IP address, so the rows must cope with the gaps.
        script.on("GET", "/api/audit-logs", ScriptServer::reply(200, R"({"items":[
            {"id":5,"action":"debt.paid","userEmail":"ana.perez@bodega.pe","userName":"Ana Pérez","issueToTrackName":"Bodega El Sol",
             "context":{"party":"Nilda Ramos","amount":50,"outstanding":70.5,"currency":"PEN"},"ipAddress":"190.42.10.7","createdAt":"2025-03-04T15:20:00.000Z"},
            {"id":4,"action":"member.added","userEmail":"ana.perez@bodega.pe","userName":"Ana Pérez","issueToTrackName":"Bodega El Sol",
             "context":{"email":"luis@bodega.pe","admin":false,"invited":true},"ipAddress":"190.42.10.7","createdAt":"2025-03-04T14:02:00.000Z"},
            {"id":3,"action":"auth.login","userEmail":"luis@bodega.pe","ipAddress":"181.65.3.2","createdAt":"2025-03-04T13:00:00.000Z"},
            {"id":2,"action":"transaction.created","userEmail":"luis@bodega.pe","userName":"Luis Soto","issueToTrackName":"Casa",
             "context":{"type":"expense","amount":12.5},"createdAt":"2025-03-03T09:41:00.000Z"},
            {"id":1,"action":"audit_log.viewed","userEmail":"root@tarvik.pe","context":{"search":"ana"},"createdAt":"2025-03-02T08:00:00.000Z"}
            ],"total":240})"));
        // These totals are independent of the admin list below: they say 14 activities and 9 admin
        // accounts, while the list holds three of each.
        script.on("GET", "/api/platform/overview",
                  ScriptServer::reply(200, R"({"totals":{"activities":14,"userAccounts":23,"memberships":31,"adminAccounts":9}})"));
        // Covers the uneven cases for a client card: two books, one book without an account name,
        // and a named account with no books at all. Only the first book carries a business name.
        script.on("GET", "/api/platform/admins", ScriptServer::reply(200, R"({"items":[
            {"id":1,"email":"ana.perez@bodega.pe","name":"Ana Pérez","createdAt":"2025-02-01T10:00:00Z","activities":[
              {"id":11,"name":"Bodega El Sol","kind":"company","themeColor":"green","currency":"PEN","businessName":"El Sol SAC","memberCount":4},
              {"id":12,"name":"Casa","kind":"personal","themeColor":"purple","currency":"PEN","memberCount":2}]},
            {"id":2,"email":"luis.soto@correo.pe","createdAt":"2024-11-20T10:00:00Z","activities":[
              {"id":13,"name":"Panadería Luis","kind":"company","themeColor":"yellow","currency":"USD","memberCount":1}]},
            {"id":3,"email":"rosa@correo.pe","name":"Rosa","activities":[]}]})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        const QSize desktop(1200, 800);
        {
            Gallery::Window window(desktop);
            auto *screen = new AuditLogScreen(AppSession::api());
            window.show(screen);
            awaitState([screen] { return screen->entries().size() == 5; });
            // Action, search text and start date are set together so that several chips appear at
            // once; the end date stays unset.
            AuditFilters filters;
            filters.action = QStringLiteral("debt.paid");
            filters.search = QStringLiteral("ana");
            filters.from = QDate(2025, 3, 1);
            screen->applyFilters(filters);
            // Five entries are already there from the first load, so the size alone would pass at
            // once. The isLoading() half is what holds the picture back until the filtered load is
            // done.
            awaitState([screen] { return !screen->isLoading() && screen->entries().size() == 5; });
            verifyPicture(window.save(QStringLiteral("audit_log"), {QStringLiteral("Registro de auditoría"),
                                                                    QStringLiteral("Mostrando 5 de 240"),
                                                                    QStringLiteral("Acción: debt.paid")}),
                          desktop);
            // The sheet opens over the filtered list, so it is pictured with filters in force and
            // not in its blank state.
            screen->openFilters();
            verifyPicture(window.save(QStringLiteral("audit_log_filters"), {QStringLiteral("Filtros"), QStringLiteral("Aplicar"),
                                                                            QStringLiteral("Limpiar filtros")}),
                          desktop);
        }
        for (const QSize size : {desktop, QSize(420, 800)}) {
            Gallery::Window window(size);
            auto *screen = new PlatformScreen(AppSession::api());
            window.show(screen);
            // view() stays null until the overview has been built, which makes it the sign that
            // the console has something to show.
            awaitState([screen] { return screen->view() != nullptr; });
            // The file name follows the view's own threshold and not the loop, so a picture is
            // called narrow only if its width is below the point where two columns begin. The two
            // widths, 1200 and 420, must stay on either side of it, or both pictures would share
            // one name.
            const bool wide = size.width() >= PlatformOverviewView::kTwoColumnsFrom;
            verifyPicture(window.save(wide ? QStringLiteral("platform_console") : QStringLiteral("platform_console_narrow"),
                                      {QStringLiteral("Plataforma"), QStringLiteral("Clientes"), QStringLiteral("Usuarios")}),
                          size);
        }
        config::setBackendBaseUrlForTests({});
    }

    // Uses a live server, because the member list, the editor, the people to import and the
    // address check all have to agree on the same accounts. The accounts and memberships are made
    // before signing in, so the first load finds them. Everything then happens in one window:
    // list, editor, add sheet.
    void members() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto admin = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        // Signs up a separate account with a book of its own, then sets the name using that
        // account's token, since /api/profile changes whoever the token belongs to. The account is
        // returned for its user id and token.
        auto teammate = [&](const QString &first, const QString &last, const QString &email) {
            const auto a = server.signUp(QStringLiteral("Casa"), QStringLiteral("PEN"), email);
            server.call("PATCH", QStringLiteral("/api/profile"), {{"firstName", first}, {"lastName", last}}, a.token);
            return a;
        };
        const auto maria = teammate(QStringLiteral("María"), QStringLiteral("Quispe Rojas"), QStringLiteral("maria.quispe@example.com"));
        const auto jose = teammate(QStringLiteral("José"), QStringLiteral("Huamán"), QStringLiteral("jose.huaman@example.com"));
        const auto rosa = teammate(QString(), QString(), QStringLiteral("rosa.mamani@example.com"));
        const auto luis = teammate(QStringLiteral("Luis"), QStringLiteral("Vargas"), QStringLiteral("luis.vargas@example.com"));
        // Rosa is left without a name, so her row has to fall back on her address; that address is
        // one of the texts the phone picture asks for.
        server.call("PATCH", QStringLiteral("/api/profile"), {{"firstName", ""}, {"lastName", ""}}, rosa.token);
        server.addMember(admin.bookId, maria.userId, true);
        server.addMember(admin.bookId, jose.userId, false);
        server.addMember(admin.bookId, rosa.userId, false);
        server.addMember(admin.bookId, luis.userId, false);
        // Two people of the admin's other book, to import.
        const qint64 home = server.createBook(admin.token, QStringLiteral("Casa"));
        // Carmen and Diego belong to the second book but not to the first, which makes them
        // candidates for import. Diego is used again below as an address that already has an
        // account.
        server.addMember(home, teammate(QStringLiteral("Carmen"), QStringLiteral("Flores"), QStringLiteral("carmen.flores@example.com")).userId, false);
        server.addMember(home, teammate(QStringLiteral("Diego"), QStringLiteral("Salazar"), QStringLiteral("diego.salazar@example.com")).userId, false);
        QVERIFY(AppSession::signInToBook(server, admin));

        Gallery::Window window;
        auto *screen = pushLoaded(window, new MembersScreen(AppSession::api(), AppSession::session()));
        verifyPicture(window.save(QStringLiteral("members_phone"),
                                  {QStringLiteral("Miembros"), QStringLiteral("Bodega Santa Rosa"),
                                   QStringLiteral("Administrador"), QStringLiteral("Tú"),
                                   QStringLiteral("rosa.mamani@example.com"), QStringLiteral("Agregar miembro")}),
                      Gallery::kPhone);
        verifyAtEachSize(window, QStringLiteral("members"), {QStringLiteral("María Quispe Rojas")});

        // at() counts from zero, so this edits the third member in the order the screen loaded
        // them. The list must hold at least three people; the admin and the four added above make
        // five.
        screen->editMember(screen->members().at(2));
        verifyAtEachSize(window, QStringLiteral("members_editor"),
                         {QStringLiteral("Editar miembro"), QStringLiteral("Nueva contraseña (opcional)"),
                          QStringLiteral("Guardar")});
        // The editor must be gone before the add sheet opens, so that the two do not stack up in
        // the pictures.
        window.navigator()->pop();

        screen->addMember();
        // addMember() hands nothing back here, so the sheet is picked up as the top route. That
        // works only straight after the call; with another route on top the cast would give null.
        auto *sheet = qobject_cast<AddMemberSheet *>(window.navigator()->topRoute());
        // The optional separates "not loaded yet" from "loaded but nobody found", so the wait ends
        // even for an empty list.
        awaitState([sheet] { return sheet->knownPeople().has_value(); });
        verifyAtEachSize(window, QStringLiteral("members_add"),
                         {QStringLiteral("Importar de mis asuntos a controlar"), QStringLiteral("Carmen Flores"),
                          QStringLiteral("Nueva persona")});
        // Takes away the delay before an address is looked up. It has to be set before typing
        // starts for these keystrokes to benefit.
        sheet->availability()->setIntervalMs(0);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberEmail")),
                         QStringLiteral("diego.salazar@example.com"));
        awaitState([sheet] { return sheet->emailBelongsToSomebody(); });
        verifyAtEachSize(window, QStringLiteral("members_add_account"),
                         {QStringLiteral("Ya tiene cuenta en Tarvik — entra con la suya")});
        // The session belongs to the shared ApiService and would still hold this server's account
        // in the next slot. Logging out comes first, while the base URL still points at the
        // running server.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The about page with a full company card and a newer version named, at a desktop's size
    // and on a phone, and after a first load that failed.
    void about() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        // Puts a JSON file into the running server's data folder. The QFile closes as the lambda
        // returns, so the bytes are written out before a screen asks for them. QVERIFY leaves only
        // the lambda when it fails: the failure is recorded and the slot carries on.
        auto write = [&server](const char *name, const QByteArray &json) {
            QFile file(QDir(server.dataDir()).filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(json);
        };
        const QJsonObject company{{QStringLiteral("name"), QStringLiteral("Norte Digital S.A.C.")},
                                  {QStringLiteral("ruc"), QStringLiteral("20601234567")},
                                  {QStringLiteral("ceo"), QStringLiteral("Lucía Ramos")},
                                  {QStringLiteral("phone"), QStringLiteral("+51 1 234 5678")},
                                  {QStringLiteral("email"), QStringLiteral("hola@norte.pe")},
                                  {QStringLiteral("address"), QStringLiteral("Miraflores, Lima")},
                                  {QStringLiteral("website"), QStringLiteral("https://norte.pe")}};
        write("about.json", QJsonDocument(QJsonObject{{QStringLiteral("company"), company}}).toJson());
        // Must be higher than the installed 1.4.2 set just below, since the page is to name a
        // newer version.
        write("version.json", R"({"latest":"1.5.0"})");
        config::setBackendBaseUrlForTests(server.baseUrl());
        // Fixes the installed version, so the picture does not depend on the build or the machine
        // that runs it.
        AboutScreen::setVersionLookup([] { return AboutScreen::InstalledVersion{QStringLiteral("1.4.2"), QStringLiteral("37")}; });
        const QSize desktop(1200, 800);
        for (const QSize size : {desktop, Gallery::kPhone}) {
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *screen = new AboutScreen(AppSession::api());
            window.navigator()->push(screen);
            QTRY_VERIFY(!screen->isLoading());
            const QString name = size == desktop ? QStringLiteral("about_desktop") : QStringLiteral("about_phone");
            verifyPicture(window.save(name, {QStringLiteral("QUIÉN LO HACE"), QStringLiteral("Norte Digital S.A.C.")}), size);
            // verifyAtEachSize goes through its sizes by itself, so doing it for one of the two
            // windows is enough; a second round would use the same picture name again.
            if (size == desktop)
                verifyAtEachSize(window, QStringLiteral("about"));
        }
        // The server is still up and answering. The failure comes from the lookup alone: an empty
        // optional means no installed version, and the page is then expected to offer
        // "Reintentar".
        AboutScreen::setVersionLookup([] { return std::optional<AboutScreen::InstalledVersion>(); });
        {
            Gallery::Window window(desktop);
            window.show(new QWidget);
            auto *screen = new AboutScreen(AppSession::api());
            window.navigator()->push(screen);
            // A failed load ends loading as well, so the same wait serves here; the text asked for
            // next is what tells failure from success.
            QTRY_VERIFY(!screen->isLoading());
            verifyPicture(window.save(QStringLiteral("about_failed"), {QStringLiteral("Reintentar")}), desktop);
        }
        AboutScreen::setVersionLookup({});
        config::setBackendBaseUrlForTests({});
    }

    // The profile on a phone and in two panes (with a photo, the lock row and the audit tile of a
    // super administrator), as a plain member, and the two questions before the account goes.
    void profile() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto owner = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        QCOMPARE(server.call("PATCH", QStringLiteral("/api/profile"),
                             {{QStringLiteral("firstName"), QStringLiteral("Rosa")}, {QStringLiteral("lastName"), QStringLiteral("Quispe")}},
                             owner.token).status, 200);
        // A portrait drawn in code, so no image file is needed. The lower ellipse runs from y 260
        // to 520 on a 400-pixel image and is cut off at the bottom edge, which makes it look like
        // shoulders.
        QImage photo(400, 400, QImage::Format_RGB32);
        photo.fill(QColor(0xC9, 0x8B, 0x5E));
        {
            // The inner block ends the painter before the image is encoded; a QImage should not be
            // saved while a painter is still active on it.
            QPainter p(&photo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x5A, 0x3A, 0x28));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(110, 70, 180, 200));
            p.drawEllipse(QRectF(50, 260, 300, 260));
        }
        QByteArray png;
        // The buffer writes straight into png, so the byte array is filled once save() returns and
        // can go into the upload as it is.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        QCOMPARE(server.upload(QStringLiteral("/api/profile/photo"), {ServerFixture::Part{"photo", "me.png", png, "image/png"}},
                               owner.token).status, 200);
        // Set on the server object itself and not through a request. It is done before the owner
        // signs in, so the session starts with the role already in place.
        QVERIFY(server.server().setSuperAdmin(owner.email, true));
        const auto member = server.signUp(QStringLiteral("Casa"), QStringLiteral("USD"));
        server.addMember(owner.bookId, member.userId, false);

        QTemporaryDir dir;
        // An empty cache in a temporary folder makes the photo come from this server and not from
        // an earlier run. It is declared after the folder, so it is destroyed before the folder is
        // removed.
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        // The headers come from a callback and not from a copy, because nobody is signed in yet at
        // this point and the account changes halfway through the slot.
        cache.setBackend(server.baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        ImageCache::setShared(&cache);
        AccountRoutes::set(AccountRoutes::Target::AuditLog, [] { return new QWidget; });
        // A fixed answer keeps the lock row from depending on the machine. The owner's pictures
        // use a passcode; the member's switch to None further down.
        AppLock::instance().setProbe([] { return LockKind::Passcode; });
        const QSize desktop(1200, 800);
        // Pushes a profile and returns it once two separate things have settled: the lock probe
        // and the photo. The photo widget may be missing, so it is waited for only if found.
        // Waiting for "not Loading" also ends on a failed image. The returned pointer is good only
        // as long as the window.
        auto show = [](Gallery::Window &window) {
            window.show(new QWidget);
            auto *screen = new ProfileScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            awaitState([screen] { return screen->lockKind().has_value(); });
            if (auto *picture = screen->findChild<RemoteImage *>(QStringLiteral("profilePhoto")))
                awaitState([picture] { return picture->state() != RemoteImage::State::Loading; });
            return screen;
        };
        QVERIFY(AppSession::signIn(server, owner.email, owner.password));
        ApiService::instance().session().setActiveIssueToTrack(owner.bookId);
        {
            Gallery::Window window;
            show(window);
            verifyPicture(window.save(QStringLiteral("profile_phone"), {QStringLiteral("Mi perfil"), QStringLiteral("Rosa Quispe")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("profile"));
        }
        {
            Gallery::Window window(desktop);
            ProfileScreen *screen = show(window);
            verifyPicture(window.save(QStringLiteral("profile_super_admin_desktop"),
                                      {QStringLiteral("Registro de auditoría"), QStringLiteral("Bloquear la app")}),
                          desktop);
            // "Eliminar cuenta" sits at the end of the page, beyond what the first desktop picture
            // shows, so the view is scrolled to its maximum for a second one.
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("profile_super_admin_desktop_foot"), {QStringLiteral("Eliminar cuenta")}),
                          desktop);
            screen->confirmDeleteAccount();
            verifyPicture(window.save(QStringLiteral("profile_delete_word"), {QStringLiteral("¿Eliminar tu cuenta?")}), desktop);
            window.navigator()->pop();
            // The second question is opened directly, with a callback that drops the answer, so
            // nothing here goes on to delete the account. It has to survive, as the member's
            // picture below uses the owner's book.
            AccountDeleteDialogs::askCode(screen, owner.email, screen, [](std::optional<QString>) {});
            verifyPicture(window.save(QStringLiteral("profile_delete_code"), {QStringLiteral("Confirma con el código")}), desktop);
            window.navigator()->pop();
        }
        QVERIFY(AppSession::signIn(server, member.email, member.password));
        // The member also has a book of their own, "Casa". Choosing the owner's book is what makes
        // the profile show the plain "Member" role.
        ApiService::instance().session().setActiveIssueToTrack(owner.bookId);
        AppLock::instance().setProbe([] { return LockKind::None; });
        LocaleController::instance().setCode(QStringLiteral("en"));
        {
            Gallery::Window window(desktop);
            show(window);
            verifyPicture(window.save(QStringLiteral("profile_member_desktop_en"), {QStringLiteral("Member"), QStringLiteral("My profile")}),
                          desktop);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        AccountRoutes::set(AccountRoutes::Target::AuditLog, {});
        // The shared pointer refers to a local variable, so it must be cleared before this
        // function returns and the cache is destroyed.
        ImageCache::setShared(nullptr);
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The tour's ten pages at a desktop's size, in Spanish with the green
    // palette and in English with the purple one, and a short window that
    // scrolls the page.
    void tour() {
        const QSize size(1200, 800);
        const QList<std::pair<QString, QString>> looks{{QStringLiteral("es"), QStringLiteral("green")},
                                                       {QStringLiteral("en"), QStringLiteral("purple")}};
        // Two looks over ten steps make twenty pictures. No server is involved: the tour screen
        // takes neither the API nor the session.
        for (const auto &[language, palette] : looks) {
            LocaleController::instance().setCode(language);
            Theme::instance().applyPalette(palette);
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *tour = new WalkthroughScreen;
            window.navigator()->push(tour);
            for (int i = 0; i < WalkthroughScreen::kStepCount; ++i) {
                // Positions count from zero and the counter from one: position 0 must read "1 de
                // 10" and position 9 "10 de 10". The 10 is written out in the text, so changing
                // kStepCount means changing these strings too.
                tour->pager()->setPosition(i);
                const QString counter = (language == QStringLiteral("es") ? QStringLiteral("%1 de 10") : QStringLiteral("%1 of 10")).arg(i + 1);
                // The step is padded to two digits so the files sort in page order: the first is
                // tour_01_es_green and the last tour_10_en_purple.
                verifyPicture(window.save(QStringLiteral("tour_%1_%2_%3").arg(i + 1, 2, 10, QLatin1Char('0')).arg(language, palette),
                                          {counter}),
                              size);
            }
        }
        // The loop ends in English and purple. The short window below expects Spanish, and later
        // slots do too.
        LocaleController::instance().setCode(QStringLiteral("es"));
        Theme::instance().applyPalette(QStringLiteral("green"));
        const QSize low(1000, 520);
        Gallery::Window window(low);
        window.show(new QWidget);
        auto *tour = new WalkthroughScreen;
        window.navigator()->push(tour);
        // Position 2 is the third page, hence "3 de 10" in a window only 520 high.
        tour->pager()->setPosition(2);
        verifyPicture(window.save(QStringLiteral("tour_short"), {QStringLiteral("3 de 10")}), low);
        verifyAtEachSize(window, QStringLiteral("tour"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the slots would have no meta-object code to run from.
TARVIK_TEST_MAIN_SHARDED(TestGalleryAccount)
#include "tst_gallery_account.moc"
