// Pictures of the books, their deletion and their settings, written to the gallery folder so their
// look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "l10n/locale_controller.h"
#include "sales/sales_tax.h"
#include "screens/books/business_type_picker.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/books/issue_to_track_delete_sheet.h"
#include "screens/books/issue_to_track_settings_screen.h"
#include "screens/books/issue_to_track_switcher_sheet.h"
#include "screens/books/issues_to_track_screen.h"
#include "screens/books/settings_parts.h"
#include "screens/routes/book_routes.h"
#include "shell/api_place_lookups.h"
#include "ui/address_field.h"
#include "ui/app_frame.h"
#include "ui/image_cache.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

// Seeds books on a ServerFixture, signs in through AppSession, opens one book screen or sheet at a
// time in a Gallery::Window and hands each saved picture to verifyPicture with the size it was
// taken at. The tests start their own server, but the session, the backend address, the language,
// the book routes, the place lookups and the image cache belong to the whole process. What a test
// changes there it puts back before it ends, or the next one would open in the wrong language or
// call a server that is gone. Windows sit in inner blocks, so one is destroyed before the next
// opens.
class TestGalleryBooks : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once, before the first test.
    void initTestCase() { GalleryCase::start(); }
    // QtTest runs this after every test function and after every row of bookSettings(), so the
    // palette of one book does not colour the next one's pictures.
    void cleanup() { GalleryCase::resetPalette(); }

    // The book screens with a demo-like account: the chooser on a phone, a desktop and in
    // English, its failed refresh, account and explanation sheets; the switcher, the
    // new-book dialog and the business type picker.
    void books() {
        // Declared first, so it is destroyed last when the function returns, after the windows and
        // the lambdas that use it.
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = GalleryCase::signUpRosa(server);
        QVERIFY(!account.token.isEmpty());
        // An empty kind or location means that field is not sent, and the book keeps what the
        // server gave it on creation.
        struct Demo {
            QString name, currency, theme, kind, location;
            bool favourite;
        };
        // These five, the book that came with Rosa's account and the neighbour's book she joins
        // make the seven that the chooser's heading counts. Adding a row here means changing the 7
        // in the chooser lambda and in the expected headings, Spanish and English.
        const QList<Demo> demo{
            {QStringLiteral("Casa"), QStringLiteral("PEN"), QStringLiteral("blue"), {}, {}, false},
            {QStringLiteral("Ahorros para la moto"), QStringLiteral("USD"), QStringLiteral("yellow"), {}, {}, false},
            {QStringLiteral("Pollada del colegio San Martín de Porres"), QStringLiteral("PEN"), QStringLiteral("red"),
             {}, {}, false},
            {QStringLiteral("Taller Quispe"), QStringLiteral("PEN"), QStringLiteral("black"),
             QStringLiteral("company"), QStringLiteral("Av. Grau 123, Piura"), false},
            {QStringLiteral("Viajes 2025"), QStringLiteral("EUR"), QStringLiteral("pink"), {}, {}, false},
        };
        // For this path the book to change goes as the last argument of call().
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{QStringLiteral("kind"), QStringLiteral("company")}}, account.token, account.bookId);
        // Here the book's id is part of the path instead, so no book argument follows the token.
        server.call("POST", QStringLiteral("/api/issues-to-track/%1/favourite").arg(account.bookId),
                    {{QStringLiteral("favourite"), true}}, account.token);
        // The book has to exist before its look can be set, since the id that createBook() returns
        // addresses the calls that follow. "Casa" takes one PATCH holding only themeColor; "Taller
        // Quispe" takes two, the first with themeColor and kind, the second with its location.
        for (const Demo &d : demo) {
            const qint64 id = server.createBook(account.token, d.name, d.currency);
            QJsonObject changes{{QStringLiteral("themeColor"), d.theme}};
            if (!d.kind.isEmpty())
                changes.insert(QStringLiteral("kind"), d.kind);
            server.call("PATCH", QStringLiteral("/api/issue-to-track"), changes, account.token, id);
            if (!d.location.isEmpty())
                server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                            {{QStringLiteral("location"), d.location}}, account.token, id);
        }
        // A book of someone else in which Rosa is a plain member.
        const auto other = server.signUp(QStringLiteral("Junta vecinal"), QStringLiteral("PEN"));
        // Membership is given on the server with Rosa's user id, before she signs in, so this book
        // is counted with her own.
        server.addMember(other.bookId, account.userId, false);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);

        // Opens the chooser and waits for the session to hold 1 + 5 + 1 = 7 books, because the
        // list arrives after the screen is shown and a picture taken at once could miss some. The
        // returned screen is used only while its window is open.
        auto chooser = [](Gallery::Window &window) {
            auto *screen = new IssuesToTrackScreen(AppSession::api(), AppSession::session());
            window.show(screen);
            awaitState([] { return ApiService::instance().session().issuesToTrack().size() == 7; }, 100);
            return screen;
        };
        {
            Gallery::Window window;
            chooser(window);
            verifyPicture(window.save(QStringLiteral("books_chooser_phone"),
                                      {QStringLiteral("Rosa Quispe"), QStringLiteral("7 ASUNTOS A CONTROLAR"),
                                       QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Bodega Rosa")}),
                          Gallery::kPhone);
            // The stem has no "_phone", as this call goes through the sizes itself.
            verifyAtEachSize(window, QStringLiteral("books_chooser"));
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            IssuesToTrackScreen *screen = chooser(window);
            verifyPicture(window.save(QStringLiteral("books_chooser_desktop"),
                                      {QStringLiteral("Rosa Quispe"), QStringLiteral("7 ASUNTOS A CONTROLAR"),
                                       QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Bodega Rosa")}),
                          Gallery::kDesktop);
            screen->findChild<QLineEdit *>(QStringLiteral("searchField"))->setFocus();
            // None of the seven names contains "zz", so the list comes out empty. The heading is
            // still expected to say 7: it counts the books of the account, not those that match
            // the search.
            QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("searchField")), QStringLiteral("zz"));
            verifyPicture(window.save(QStringLiteral("books_chooser_no_match"),
                                      {QStringLiteral("7 ASUNTOS A CONTROLAR"),
                                       QStringLiteral("Ningún movimiento coincide con lo que buscas")}),
                          Gallery::kDesktop);
        }
        {
            Gallery::Window window;
            IssuesToTrackScreen *screen = chooser(window);
            // Answers the book list with a 500 and a message of its own. It starts after chooser()
            // has loaded the seven books from the real server, so the picture can show the error
            // together with the books already there.
            ScriptServer script;
            script.on("GET", "/api/issues-to-track",
                      ScriptServer::reply(500, R"({"error":"server_error","message":"El servidor no responde."})"));
            QVERIFY(script.start());
            // From here the app's calls go to the scripted server, which is given an answer for
            // the book list alone. Keep this stretch down to the refresh.
            config::setBackendBaseUrlForTests(script.baseUrl());
            screen->refresh(false);
            // The refresh is answered later, so the picture has to wait for the error to be set.
            QTRY_VERIFY(screen->error().has_value());
            verifyPicture(window.save(QStringLiteral("books_chooser_error"),
                                      {QStringLiteral("El servidor no responde."), QStringLiteral("Reintentar"),
                                       QStringLiteral("Bodega Rosa")}),
                          Gallery::kPhone);
            // Back to the real server before the sheets open, and before the scripted one is
            // destroyed at the end of the block.
            config::setBackendBaseUrlForTests(server.baseUrl());

            screen->account();
            verifyPicture(window.save(QStringLiteral("books_account_sheet"),
                                      {QStringLiteral("MI CUENTA"), QStringLiteral("Cerrar sesión")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_account_sheet"));
            // Each sheet is closed before the next one opens, so the pictures show a single sheet
            // over the chooser and topRoute() below finds the dialog.
            window.navigator()->pop();
            screen->explain();
            verifyPicture(window.save(QStringLiteral("books_explain"),
                                      {QStringLiteral("Tarvik"), QStringLiteral("¿Qué es un asunto a controlar?"),
                                       QStringLiteral("Las propinas del fin de semana")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_explain"));
            window.navigator()->pop();

            CreateIssueToTrackDialog::show(AppSession::api(), screen, nullptr, {});
            // The dialog is reached as the top route, so this line must directly follow show(),
            // before anything else is pushed.
            QWidget *dialog = window.navigator()->topRoute();
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("bookName")), QStringLiteral("Mi bodega"));
            verifyPicture(
                window.save(QStringLiteral("books_new_book"), {QStringLiteral("Nuevo asunto a controlar"),
                                                               QStringLiteral("Cancelar"), QStringLiteral("Crear")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_new_book"));
            window.navigator()->pop();
        }
        {
            Gallery::Window window;
            // A blank page is enough here: the sheet only needs a widget inside the window to open
            // from.
            auto *page = new QWidget;
            window.show(page);
            // With the settings screen wired, the books Rosa runs show their settings button.
            BookRoutes::set(BookRoutes::Target::Settings, [] { return new QWidget; });
            IssueToTrackSwitcherSheet::show(AppSession::api(), AppSession::session(), page, nullptr, {});
            verifyPicture(window.save(QStringLiteral("books_switcher"),
                                      {QStringLiteral("Tus asuntos a controlar"), QStringLiteral("Bodega Rosa"),
                                       QStringLiteral("Configuración")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_switcher"));
            // The routes are shared by the process, so the placeholder is taken out again and
            // later tests start without a settings screen.
            BookRoutes::set(BookRoutes::Target::Settings, {});
        }
        {
            Gallery::Window window;
            auto *page = new QWidget;
            window.show(page);
            BusinessTypePicker::show(page, QStringLiteral("Minimarket"), nullptr, {});
            verifyPicture(window.save(QStringLiteral("books_business_type"),
                                      {QStringLiteral("¿Qué vende tu negocio?"), QStringLiteral("Abarrotes / bodega")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_business_type"));
            // The picker is still the top route after the pictures at each size, which is why it
            // can be fetched here.
            auto *picker = qobject_cast<BusinessTypePicker *>(window.navigator()->topRoute());
            // "Ferre" is the start of a listed type but not a whole one, so the picture must show
            // both results: the offer to use the typed text as it is, and the listed "Ferretería
            // eléctrica".
            QTest::keyClicks(picker->searchField()->edit(), QStringLiteral("Ferre"));
            verifyPicture(window.save(QStringLiteral("books_business_type_search"),
                                      {QStringLiteral("Usar “Ferre”"), QStringLiteral("Ferretería eléctrica")}),
                          Gallery::kPhone);
        }
        {
            // The language is set before the window and the screen are built, so their texts are
            // made in English from the start.
            LocaleController::instance().setCode(QStringLiteral("en"));
            // Another book becomes the active one for this picture. last() needs a list that is
            // not empty, which the seven books loaded above ensure.
            ApiService::instance().session().setActiveIssueToTrack(ApiService::instance().session().issuesToTrack().last().id);
            Gallery::Window window;
            chooser(window);
            verifyPicture(
                window.save(QStringLiteral("books_chooser_en"),
                            {QStringLiteral("7 ISSUES TO TRACK"), QStringLiteral("Pick the book you are working in"),
                             QStringLiteral("Create issue to track")}),
                Gallery::kPhone);
            // The texts expected by the tests that follow are Spanish.
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // The session and the address both refer to this test's server, which stops when the
        // function returns, so neither may outlive it.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The book deletion sheet: the name step, the code step with a refused code, a long name in
    // English, and the chooser with the summary after the deletion.
    void bookDeletion() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        QVERIFY(!account.token.isEmpty());
        // A second book, for the long name and as the one left over: after "Bodega Rosa" is
        // deleted the chooser must count exactly 1.
        const qint64 longBook = server.createBook(account.token, QStringLiteral("Pollada del colegio San Martín de Porres"));
        QVERIFY(longBook > 0);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // Opens the sheet over a blank page and returns it, or null when the top route is
        // something else; callers check that before using it. The sheet gets a name but no id, so
        // the active book must be set to the one named before this is called.
        auto open = [](Gallery::Window &window, const QString &name) {
            auto *page = new QWidget;
            window.show(page);
            IssueToTrackDeleteSheet::show(AppSession::api(), page, name, nullptr, {});
            return qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
        };
        // Takes the sheet from the name step to the code step: it fills in the exact name, clicks
        // the send button and waits up to 5 seconds for the step to change. False means the code
        // step never came. Each call has a new code sent, which matters where the real one is
        // read.
        auto toCode = [](IssueToTrackDeleteSheet *sheet) {
            // (keyClicks types ASCII only; the long name has an accent.)
            sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookConfirmName"))->setText(sheet->name());
            QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("deleteBookSendCode")), Qt::LeftButton);
            return QTest::qWaitFor([sheet] { return sheet->step() == IssueToTrackDeleteSheet::Step::Code; }, 5000);
        };
        {
            Gallery::Window window;
            IssueToTrackDeleteSheet *sheet = open(window, QStringLiteral("Bodega Rosa"));
            QVERIFY(sheet);
            // Only part of "Bodega Rosa" is typed, so the picture shows the name step before the
            // name matches. toCode() then replaces this text as a whole, with nothing to clear
            // first.
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookConfirmName")), QStringLiteral("Bodega"));
            verifyPicture(window.save(QStringLiteral("books_delete_name"),
                                      {QStringLiteral("Eliminar este asunto a controlar"),
                                       QStringLiteral("Vas a eliminar «Bodega Rosa»"),
                                       QStringLiteral("Los productos, las ventas y las facturas")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_delete_name"));
            QVERIFY(toCode(sheet));
            // A code the server is expected to refuse. The book survives the attempt, and the last
            // block relies on that to delete it for real.
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode")), QStringLiteral("000000"));
            QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("deleteBookConfirm")), Qt::LeftButton);
            // The refusal comes from the server, so the error text appears some time after the
            // click.
            QTRY_VERIFY(!sheet->error().isEmpty());
            verifyPicture(window.save(QStringLiteral("books_delete_code_error"),
                                      {QStringLiteral("El código no es correcto o ya venció."),
                                       QStringLiteral("Eliminar «Bodega Rosa»"), QStringLiteral("Cancelar")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            // Goes with the name passed to open() below.
            ApiService::instance().session().setActiveIssueToTrack(longBook);
            Gallery::Window window;
            IssueToTrackDeleteSheet *sheet = open(window, QStringLiteral("Pollada del colegio San Martín de Porres"));
            QVERIFY(sheet);
            verifyPicture(
                window.save(QStringLiteral("books_delete_name_en"),
                            {QStringLiteral("Delete this issue to track"),
                             QStringLiteral("The products, the sales and the invoices"), QStringLiteral("Cancel")}),
                Gallery::kPhone);
            QVERIFY(toCode(sheet));
            // Two digits and no click on confirm: the picture shows a code half typed, and the
            // long book stays.
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode")), QStringLiteral("12"));
            verifyPicture(window.save(QStringLiteral("books_delete_code_en"),
                                      {QStringLiteral("We sent a code to"), QStringLiteral("Cancel")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            // The block above left the long book active. Without this line the deletion would run
            // with the wrong book active.
            ApiService::instance().session().setActiveIssueToTrack(account.bookId);
            Gallery::Window window;
            // The chooser lies at the bottom, a blank page stands for the settings above it, and
            // the deletion is started from that page as in the app. Once it succeeds, the page and
            // the sheet must both be gone and the chooser alone remain.
            window.show(new IssuesToTrackScreen(AppSession::api(), AppSession::session()));
            auto *settings = new QWidget;
            window.navigator()->push(settings);
            IssueToTrackDeleteSheet::confirmDelete(AppSession::api(), settings, QStringLiteral("Bodega Rosa"));
            auto *sheet = qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
            QVERIFY(sheet);
            QVERIFY(toCode(sheet));
            // Read after toCode(), because earlier blocks had codes sent to the same address and
            // only the latest one belongs to this sheet.
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode")), server.latestCode(account.email));
            QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("deleteBookConfirm")), Qt::LeftButton);
            // Two things change after the click, each in its own time: the routes go back to depth
            // 1, and the session's list drops from 2 books to 1.
            QTRY_COMPARE(window.navigator()->depth(), 1);
            QTRY_COMPARE(ApiService::instance().session().issuesToTrack().size(), 1);
            // The checks above look at the routes and the session, not at what is drawn, so the
            // chooser gets a moment more before its picture.
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("books_delete_done"),
                                      {QStringLiteral("1 ASUNTO A CONTROLAR"),
                                       QStringLiteral("Pollada del colegio San Martín de Porres")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The book settings of a Peruvian company with its logo and shop location, on a phone (top,
    // middle and foot) and a desktop, in Spanish and English; and a US personal book's form.
    void bookSettings_data() {
        // bookSettings() fetches these columns by name and type, so both sides must change
        // together.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QSize>("size");
        // The row's name is also the start of its picture names, and this one is compared by name
        // below to choose the row that is drawn at each size. Renaming it would quietly drop those
        // pictures.
        QTest::newRow("settings_phone") << QStringLiteral("es") << QStringLiteral("PE") << Gallery::kPhone;
        QTest::newRow("settings_phone_en") << QStringLiteral("en") << QStringLiteral("PE") << Gallery::kPhone;
        QTest::newRow("settings_desktop") << QStringLiteral("es") << QStringLiteral("PE") << Gallery::kDesktop;
        QTest::newRow("settings_desktop_en") << QStringLiteral("en") << QStringLiteral("PE") << Gallery::kDesktop;
        // The one row without a company: no business details are sent and no logo is uploaded.
        QTest::newRow("settings_phone_us_en") << QStringLiteral("en") << QStringLiteral("US") << Gallery::kPhone;
    }

    // Runs once for each row, with a new server, account and image cache. Everything the screen
    // reads while it is built (book, logo, routes, language, lookups) is put in place first; then
    // the pictures are taken from the top of the page down, and the shared state is restored at
    // the end.
    void bookSettings() {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QSize, size);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        // Decides the whole shape of the book: a blue company with a business, or a green personal
        // book without one.
        const bool peru = country == QLatin1String("PE");
        QJsonObject settings{{QStringLiteral("country"), country},
                             {QStringLiteral("kind"), peru ? QStringLiteral("company") : QStringLiteral("personal")},
                             {QStringLiteral("themeColor"), peru ? QStringLiteral("blue") : QStringLiteral("green")},
                             {QStringLiteral("hasBusiness"), peru},
                             {QStringLiteral("ownerName"), QStringLiteral("Rosa Quispe")}};
        if (peru) {
            settings.insert(QStringLiteral("businessType"), QStringLiteral("Bodega"));
            settings.insert(QStringLiteral("businessName"), QStringLiteral("Bodega Santa Rosa S.A.C."));
            settings.insert(QStringLiteral("taxId"), QStringLiteral("20601234565"));
            settings.insert(QStringLiteral("location"), QStringLiteral("Miraflores, Lima"));
            settings.insert(QStringLiteral("latitude"), -12.1211);
            settings.insert(QStringLiteral("longitude"), -77.0297);
        }
        // Checked here so that a rejected field fails at this line, not later as a picture with
        // the wrong form.
        QCOMPARE(server.call("PATCH", QStringLiteral("/api/issue-to-track"), settings, account.token, account.bookId).status, 200);
        if (peru) {
            // The logo is painted here, so the test needs no image file. A new QImage holds
            // undefined pixels, so it is cleared to transparent first, and the corners outside the
            // disc stay that way.
            QImage logo(240, 240, QImage::Format_ARGB32);
            logo.fill(Qt::transparent);
            QPainter p(&logo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x1D4ED8));
            p.setPen(Qt::NoPen);
            // Inset by 10 on each side, the disc is 220 pixels wide in the 240 pixel square.
            p.drawEllipse(logo.rect().adjusted(10, 10, -10, -10));
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(96);
            f.setBold(true);
            p.setFont(f);
            p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("BR"));
            // Painting has to be finished before the image is encoded.
            p.end();
            QByteArray png;
            // Encodes the PNG into memory; png then holds the bytes to upload.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "PNG");
            QCOMPARE(server.upload(QStringLiteral("/api/issue-to-track/logo"),
                                   {ServerFixture::Part{"logo", "logo.png", png, "image/png"}}, account.token,
                                   account.bookId).status, 200);
        }
        // A cache folder for this row alone, so no picture kept from another row's server can turn
        // up. The folder is declared before the cache and is therefore removed after it.
        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        // The headers come from a function, not a value, so it can be set before the sign-in
        // below: it reads the session when it is called.
        cache.setBackend(server.baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        // The shared pointer now refers to a local object, so it must be cleared before this
        // function returns.
        ImageCache::setShared(&cache);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // Blank pages stand in for the three screens that the settings lead to. The routes are set
        // before the settings screen is built.
        auto page = [] { return new QWidget; };
        BookRoutes::set(BookRoutes::Target::PaymentMethods, page);
        BookRoutes::set(BookRoutes::Target::Sunat, page);
        BookRoutes::set(BookRoutes::Target::SalesTax, page);
        LocaleController::instance().setCode(language);
        // Copies the current lookups before replacing them, so the same ones can be put back at
        // the end.
        const PlaceLookups lookups = PlaceLookups::shared();
        PlaceLookups::shared() = apiPlaceLookups(AppSession::api());
        {
            Gallery::Window window(size);
            // A page beneath, so that the settings are pushed over something as in the app and are
            // not the first route.
            window.show(new QWidget);
            auto *screen = new IssueToTrackSettingsScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            auto *preview = screen->findChild<settings_detail::LogoPreview *>(QStringLiteral("logoPreview"));
            // The logo is loaded after the screen opens. The wait is for loading to be over,
            // whatever state follows, so it also suits the US row, which has no logo.
            awaitState([preview] { return preview->state() != settings_detail::LogoPreview::State::Loading; });
            verifyPicture(
                window.save(name, {language == u"es" ? QStringLiteral("Configuración") : QStringLiteral("Settings")}),
                size);
            // One row is enough for the pictures at each size; the other four would repeat them.
            if (name == u"settings_phone")
                verifyAtEachSize(window, QStringLiteral("settings"));
            // Only the bar is kept, not its range: maximum() is read again at each use, since it
            // depends on the page's height and the window's.
            QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
            if (size == Gallery::kPhone) {
                // A phone shows too little of the page for top and foot to cover it, so it gets
                // one more picture halfway down: with a maximum of 900 the bar goes to 450.
                bar->setValue(bar->maximum() / 2);
                verifyPicture(window.save(name + QStringLiteral("_middle")), size);
            }
            bar->setValue(bar->maximum());
            verifyPicture(window.save(name + QStringLiteral("_foot")), size);
            if (size == Gallery::kDesktop) {
                // The shop placed by an address, at a laptop's size: the field with the stand-in's suggestions.
                const QSize laptop(1200, 800);
                window.frame()->resize(laptop);
                // The field is looked up after this call, which brings it up.
                screen->searchAddress();
                auto *field = screen->findChild<AddressField *>(QStringLiteral("shopAddress"));
                QTest::keyClicks(field->edit(), QStringLiteral("Larco"));
                // The suggestions come from the server through the lookups set above, so they
                // arrive some time after the typing.
                awaitState([field] { return !field->suggestions().isEmpty(); }, 100);
                // The page was last scrolled to its foot. This brings the field back into view
                // with no margin at the sides and kSpace80 above and below.
                screen->scrollArea()->ensureWidgetVisible(field, 0, Metrics::kSpace80);
                // Checked against the laptop's size and not the row's, because the frame was
                // resized above.
                verifyPicture(window.save(name + QStringLiteral("_address"), {QStringLiteral("Av. José Larco 345")}),
                              laptop);
            }
        }
        // The window and its screen are gone by now, so nothing on show still uses what is put
        // back from here on.
        PlaceLookups::shared() = lookups;
        BookRoutes::set(BookRoutes::Target::PaymentMethods, {});
        BookRoutes::set(BookRoutes::Target::Sunat, {});
        BookRoutes::set(BookRoutes::Target::SalesTax, {});
        // Must come before the return, when the local cache is destroyed.
        ImageCache::setShared(nullptr);
        LocaleController::instance().setCode(QStringLiteral("es"));
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

TARVIK_TEST_MAIN_SHARDED(TestGalleryBooks)
#include "tst_gallery_books.moc"
