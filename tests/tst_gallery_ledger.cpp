// Pictures of the home screen, recording entries, an entry's page, the report sheet, categories and
// the ways to get paid, written to the gallery folder so their look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/money_literal.h"
#include "support/receipt_files.h"
#include "support/script_server.h"
#include "support/scrolling.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/db.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "sales/sales_tax.h"
#include "screens/ledger/add_chooser.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/alerts_sheet.h"
#include "screens/ledger/categories_ai_sheet.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/category_picker_sheet.h"
#include "screens/ledger/day_header_row.h"
#include "screens/ledger/download_report_sheet.h"
#include "screens/ledger/edit_transaction_screen.h"
#include "screens/ledger/home_screen.h"
#include "screens/ledger/pending_card.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/payments/payment_methods_screen.h"
#include "screens/products/product_variants_screen.h"
#include "shell/ai_draft_sheet.h"
#include "shell/outbox.h"
#include "ui/app_frame.h"
#include "ui/image_cache.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

// Each test method drives the real screens against a test server started inside the method, fills
// a book through the HTTP API, signs the app in to it and saves pictures of what the windows show.
// Data goes to the server first, because the screens load it from there when they open; the waits
// after opening keep a half-loaded page out of the picture. The blocks inside a method share that
// server, and all methods share the process-wide session, language, outbox and image cache.
// Whoever changes one of these therefore has to put it back before the next block or method. The
// order of the blocks matters too, since some need a book that is still empty and others reuse
// data read earlier.
class TestGalleryLedger : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the first test method, so whatever the pictures need
    // for the whole run belongs here and not in the single tests.
    void initTestCase() { GalleryCase::start(); }
    // Qt Test runs this after each test method, also when a check in it failed and returned early,
    // so a palette changed by one test does not colour the pictures of the next.
    void cleanup() { GalleryCase::resetPalette(); }

    // The home screen of a book with several days of entries and a waiting
    // entry, on a phone and a desktop, with its alerts and waiting-entry sheets.
    void home() {
        // The server lives as long as this method. Everything below that loads from it, windows
        // included, has to be finished before the method returns.
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = GalleryCase::signUpRosa(server);
        // A sign-up without a token has failed, and every later call here depends on it, so the
        // test stops at this point instead of saving pictures of an empty app.
        QVERIFY(!account.token.isEmpty());
        // One row of the book to be filled. The amount is positive for both kinds and the type
        // decides the direction of the money; daysAgo counts back from the book's today, not the
        // machine's.
        struct Entry {
            const char *type;
            double amount;
            QString description;
            int daysAgo;
            int hour;
        };
        // Incomes add up to 185.50 + 320 + 96 + 510 + 75 + 44 = 1,230.50 and expenses to 42.90 +
        // 1,200 + 15.50 + 230 + 64 = 1,552.40. The difference is the -S/321.90 named for the phone
        // picture below, so changing an amount here means changing that text as well. The rows
        // also cover a long description, an empty one and a span of eight days.
        const QList<Entry> entries{
            {"income", 185.5, QStringLiteral("Venta de abarrotes"), 0, 9},
            {"expense", 42.9, QStringLiteral("Pasajes y movilidad"), 0, 11},
            {"income", 320, QStringLiteral("Pedido de la señora Marta, 2 cajas de gaseosa y 4 de galletas"), 0, 13},
            {"expense", 1200, QStringLiteral("Alquiler del local"), 1, 10},
            {"income", 96, QStringLiteral("Venta mostrador"), 1, 17},
            {"expense", 15.5, QString(), 2, 8},
            {"income", 510, QStringLiteral("Cobro a Bodega Lucho"), 3, 16},
            {"expense", 230, QStringLiteral("Recibo de luz"), 4, 12},
            {"income", 75, QStringLiteral("Venta de huevos"), 5, 18},
            {"expense", 64, QStringLiteral("Gas"), 6, 7},
            {"income", 44, QStringLiteral("Venta de pan"), 7, 7},
        };
        for (const Entry &e : entries) {
            // The time is built in the book's own days and only then turned into UTC for the
            // request. Starting from the machine's clock could move an entry to a neighbouring day
            // and put it under another day heading.
            const QDateTime at = GalleryCase::bookTime(e.daysAgo, QTime(e.hour, 15));
            auto part = [](const char *name, const QString &value) {
                return ServerFixture::Part{name, {}, value.toUtf8(), {}};
            };
            // Amounts travel as text with two decimals and a point, so 185.5 is sent as "185.50",
            // whatever the language of the machine.
            QList<ServerFixture::Part> parts{part("type", QString::fromLatin1(e.type)),
                                             part("amount", QString::number(e.amount, 'f', 2)),
                                             part("occurredAt", at.toUTC().toString(Qt::ISODateWithMs))};
            // The entry of two days ago has no description. Its field is left out of the request
            // instead of being sent empty, which gives the list one row without a text of its own.
            if (!e.description.isEmpty())
                parts.append(part("description", e.description));
            // Anything but 201 Created ends the test here, because one missing entry would already
            // make the expected balance wrong.
            QCOMPARE(server.upload(QStringLiteral("/api/transactions"), parts, account.token, account.bookId).status, 201);
        }
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        // The active book has to be chosen before the outbox is loaded and a home screen is made,
        // as both work for the signed-in session as it is at that moment.
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        Outbox::instance().load();

        // Opens a home screen and waits for two things: the end of loading and the dollar rate.
        // Waiting for loading alone could save a picture taken before the rate has arrived and its
        // part of the page is filled.
        auto open = [](Gallery::Window &window) {
            auto *home = new HomeScreen(AppSession::api(), AppSession::session());
            window.show(home);
            awaitState([home] { return !home->isLoading() && home->usdRate(); }, 100);
            return home;
        };
        {
            Gallery::Window window;
            HomeScreen *home = open(window);
            // The newest day on top is the book's today, whatever the machine's zone.
            const DayHeaderRow *firstDay = nullptr;
            // The order of findChildren follows the widget tree and not the screen, so the topmost
            // heading is found by comparing heights. Each heading's origin is mapped to the home
            // screen first, because y values measured in different parents cannot be compared.
            // Headings that are hidden are passed over.
            for (const DayHeaderRow *day : home->findChildren<DayHeaderRow *>())
                if (day->isVisibleTo(home) &&
                    (!firstDay || day->mapTo(home, QPoint()).y() < firstDay->mapTo(home, QPoint()).y()))
                    firstDay = day;
            // With no visible heading the pointer stays null, so this check has to come before the
            // label is read.
            QVERIFY(firstDay);
            QCOMPARE(firstDay->label(), QStringLiteral("HOY"));
            verifyPicture(
                window.save(QStringLiteral("home_phone"),
                            {QStringLiteral("Rosa Quispe"), QStringLiteral("Saldo total"), QStringLiteral("-S/321.90"),
                             QStringLiteral("Buscar en el libro"), QStringLiteral("HOY")}),
                Gallery::kPhone);
            // The next picture of this window is again checked against the phone size, so the code
            // relies on the window being back at that size after the round of other sizes.
            verifyAtEachSize(window, QStringLiteral("home"));
            // The entry is put straight into the outbox and not sent, so the home screen shows it
            // as waiting. The returned value is kept for its clientUuid, the only handle used to
            // take the entry out again.
            const PendingTransaction waiting = Outbox::instance().add(
                TxnType::Expense, 35_money, QStringLiteral("Compra de bolsas"), std::nullopt,
                QDateTime::currentDateTime(), std::nullopt, std::nullopt);
            verifyPicture(window.save(QStringLiteral("home_phone_waiting"),
                                      {QStringLiteral("PENDIENTE DE ENVIAR"), QStringLiteral("Compra de bolsas"),
                                       QStringLiteral("Pendiente")}),
                          Gallery::kPhone);
            // A click on the card itself opens the sheet, which tests the way a user gets there.
            // The card exists only because of the entry just added to the outbox.
            QTest::mouseClick(home->findChildren<PendingCard *>().value(0), Qt::LeftButton);
            verifyPicture(window.save(QStringLiteral("home_pending_sheet"),
                                      {QStringLiteral("Pendiente de enviar"), QStringLiteral("Enviar ahora"),
                                       QStringLiteral("Descartar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home_pending_sheet"));
            // The sheet is closed before its entry is discarded, so no open sheet is left showing
            // an entry that is gone.
            window.navigator()->pop();
            // Without this the outbox, which outlives the window, would still hold the S/35.00
            // purchase, and the waiting card would turn up in the desktop and English pictures
            // below.
            Outbox::instance().discard(waiting.clientUuid);

            // The alerts are written by hand and not read from the server, so the wording can be
            // checked for chosen counts: 1 gives the singular "1 pedido", 4 and 2 give plurals.
            // The last one has no names, which shows a row with a count alone.
            AlertsSheet::show(home,
                              {Alert{QStringLiteral("orders_pending"), 1, {QStringLiteral("Marta Ríos")}},
                               Alert{QStringLiteral("stock_out"), 4,
                                     {QStringLiteral("Arroz Costeño 5 kg"), QStringLiteral("Leche Gloria"),
                                      QStringLiteral("Aceite Primor"), QStringLiteral("Azúcar rubia")}},
                               Alert{QStringLiteral("instalments_overdue"), 2, {}}},
                              nullptr, {});
            verifyPicture(window.save(QStringLiteral("home_alerts"),
                                      {QStringLiteral("Pendientes"), QStringLiteral("1 pedido esperando respuesta"),
                                       QStringLiteral("4 productos sin stock"),
                                       QStringLiteral("2 cotizaciones con cuotas vencidas")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            // An empty list does not leave the sheet blank; it shows a sentence saying that
            // everything is up to date.
            AlertsSheet::show(home, {}, nullptr, {});
            verifyPicture(window.save(QStringLiteral("home_alerts_empty"),
                                      {QStringLiteral("Nada pendiente. Todo está respondido y al día.")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home_alerts_empty"));
            window.navigator()->pop();
        }
        {
            // A new window is made for the desktop instead of stretching the phone one, so the
            // home screen is built at this size from the start and carries nothing over from the
            // sheets opened above.
            Gallery::Window window(Gallery::kDesktop);
            HomeScreen *home = open(window);
            verifyPicture(window.save(QStringLiteral("home_desktop"),
                                      {QStringLiteral("Saldo total"),
                                       QStringLiteral("Pedido de la señora Marta, 2 cajas de gaseosa y 4 de galletas")}),
                          Gallery::kDesktop);
            // On a desktop window the menus drop down from the buttons that open them.
            QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("accountButton")), Qt::LeftButton);
            verifyPicture(window.save(QStringLiteral("home_desktop_account_menu")), Gallery::kDesktop);
            // The account menu has to be closed before the next click, or it would still be on top
            // when the add button is pressed and would show up in the next picture.
            window.navigator()->pop();
            QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("addButton")), Qt::LeftButton);
            verifyPicture(window.save(QStringLiteral("home_desktop_add_chooser")), Gallery::kDesktop);
            window.navigator()->pop();
            // The bell's alerts drop down from the bell.
            window.frame()->resize(1400, 900);
            // The sheet is opened from the bell button and not from the home screen as on the
            // phone, because the widget passed here is the one it drops down from. The window was
            // resized just before, so the picture is checked against 1400 by 900 and no longer
            // against the desktop size.
            AlertsSheet::show(home->findChild<QWidget *>(QStringLiteral("bellButton")),
                              {Alert{QStringLiteral("orders_pending"), 1, {QStringLiteral("Marta Ríos")}},
                               Alert{QStringLiteral("instalments_overdue"), 2, {}}},
                              nullptr, {});
            verifyPicture(window.save(QStringLiteral("home_alerts_popover_1400x900")), QSize(1400, 900));
            window.navigator()->pop();
        }
        {
            // The language is switched before the window is made, so the screen is built with
            // English texts from its first layout. The controller is shared by the whole process,
            // which is why the block sets Spanish again at its end.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            HomeScreen *home = open(window);
            // Sorting by amount brings the rent of 1,200 to the front, ahead of 510 for the
            // collection and 320 for the order. That is why its description is the entry named for
            // this picture, although it is a day old.
            home->setSort(LedgerSort::Highest);
            verifyPicture(window.save(QStringLiteral("home_phone_en_by_amount"),
                                      {QStringLiteral("Total Balance"), QStringLiteral("Search the book"),
                                       QStringLiteral("Alquiler del local")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home_en_by_amount"));
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            // A name longer than the left pane's share shows whole at 1200 px, in both languages.
            auto profile = [&](const char *first, const char *last) {
                return server.call("PATCH", QStringLiteral("/api/profile"),
                                   {{"firstName", QString::fromUtf8(first)}, {"lastName", QString::fromUtf8(last)}},
                                   account.token)
                    .status;
            };
            // The name is changed before the windows open, so that each home screen loads the
            // longer one.
            QCOMPARE(profile("Marisol", "Peñaloza"), 200);
            for (const char *language : {"es", "en"}) {
                LocaleController::instance().setCode(QString::fromLatin1(language));
                Gallery::Window window(QSize(1200, 800));
                open(window);
                verifyPicture(window.save(QStringLiteral("home_long_name_%1_1200x800").arg(QLatin1String(language)),
                                          {QStringLiteral("Marisol Peñaloza")}),
                              QSize(1200, 800));
            }
            LocaleController::instance().setCode(QStringLiteral("es"));
            // The account gets its first name back, so a block added after this one finds the same
            // owner as the blocks before.
            QCOMPARE(profile("Rosa", "Quispe"), 200);
        }
        // Session and server address are shared by the process, while the server stops when this
        // method returns. Both are cleared so that the next test does not start out signed in to a
        // server that no longer runs.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // Recording entries: the new-entry screen for an expense and an income,
    // the category picker over it, the assistant draft sheet and the add chooser.
    void entries() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        // At least one category must exist before a form is opened. The helper below waits for a
        // list that is not empty, and with no categories it could not tell a loaded list from one
        // still on its way.
        for (const char *name : {"Comida", "Transporte", "Servicios", "Ventas", "Alquiler"})
            server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QString::fromUtf8(name)}},
                        account.token, account.bookId);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // Opens a new-entry form that is already filled in, with values chosen by type: S/25.50
        // for a lunch or S/80.00 for a sale of vegetables. The returned screen belongs to the
        // window passed in, so it should be used only while that window is open.
        auto screenFor = [](TxnType type, Gallery::Window &window) {
            AddTransactionArgs args;
            args.type = type;
            args.description = type == TxnType::Expense ? QStringLiteral("Almuerzo con el equipo") : QStringLiteral("Venta de verduras");
            args.amount = type == TxnType::Expense ? 25.5_money : 80_money;
            // The expense asks for "comida" in small letters while the server holds "Comida", so
            // the picture shows what the form makes of a name that differs only in case. The
            // income uses the stored spelling.
            args.categoryName = type == TxnType::Expense ? QStringLiteral("comida") : QStringLiteral("Ventas");
            // A plain page goes in first, so the form is pushed on top of something, as it is in
            // the app, and does not become the bottom page of the window.
            auto *base = new QWidget;
            window.show(base);
            auto *screen = new AddTransactionScreen(AppSession::api(), AppSession::session(), args);
            window.navigator()->push(screen, base);
            awaitState([screen] { return !screen->categories().isEmpty(); });
            return screen;
        };
        {
            Gallery::Window window;
            screenFor(TxnType::Expense, window);
            verifyPicture(window.save(QStringLiteral("entries_new_expense"),
                                      {QStringLiteral("Agregar gasto"), QStringLiteral("MONTO DEL GASTO"),
                                       QStringLiteral("Descripción"), QStringLiteral("Categoría"),
                                       QStringLiteral("Fecha"), QStringLiteral("Adjuntar un recibo o archivo")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_new_expense"));
            // The date field is looked up through the top route, since the form is the page on top
            // at this moment. After the click the top route is the day picker, which the next line
            // checks before any picture of it is taken.
            QTest::mouseClick(window.navigator()->topRoute()->findChild<QWidget *>(QStringLiteral("dateInput")), Qt::LeftButton);
            QCOMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("dayPicker"));
            // The month is named in the app's language, whatever the system's.
            const QString month = QLocale(QLocale::Spanish).standaloneMonthName(GalleryCase::bookToday().month());
            verifyAtEachSize(window, QStringLiteral("entries_day_picker"), {month, QStringLiteral("Aceptar")});
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            AddTransactionScreen *screen = screenFor(TxnType::Expense, window);
            // The click is placed 8 pixels in from the top left corner, because without a position
            // Qt Test clicks the centre of the widget. Turning the switch on brings up the field
            // for the number of days, which the picture names.
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("spreadSwitch")), Qt::LeftButton, {}, QPoint(8, 8));
            verifyAtEachSize(window, QStringLiteral("entries_new_expense_en_spread"),
                             {QStringLiteral("Spread over several days"), QStringLiteral("Days")});
            // The day picker is opened a second time in English, now on a form that is spread over
            // several days, to see its button read "OK" and not "Aceptar".
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("dateInput")), Qt::LeftButton);
            verifyAtEachSize(window, QStringLiteral("entries_day_picker_en"), {QStringLiteral("OK")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            Gallery::Window window;
            // Only the phone size is pictured for the income, as the form is the same screen as
            // for the expense with other headings and values.
            screenFor(TxnType::Income, window);
            verifyPicture(
                window.save(QStringLiteral("entries_new_income"),
                            {QStringLiteral("Agregar ingreso"), QStringLiteral("MONTO DEL INGRESO"),
                             QStringLiteral("Descripción"), QStringLiteral("Categoría"), QStringLiteral("Fecha")}),
                Gallery::kPhone);
        }
        // A receipt photographed for a new expense: the picture across the
        // whole width, 200 high, with its dark round edit button in the top
        // right corner; the page scrolled down to it.
        for (const char *language : {"es", "en"}) {
            LocaleController::instance().setCode(QString::fromLatin1(language));
            // Declared before the window, the folder is destroyed after it. The photo therefore
            // stays on disk for as long as the form that was given its path exists; the other
            // order would delete it under an open form.
            QTemporaryDir dir;
            const QString photo = dir.filePath(QStringLiteral("boleta.png"));
            // The two items make 22.50 + 23.40 = 45.90, the same as the total on the paper and the
            // amount given to the form, so receipt and entry agree in the picture. A failed save
            // stops the test, as the form would have no photo to show.
            QVERIFY(receiptImage({QStringLiteral("BODEGA SANTA ROSA"), QStringLiteral("ARROZ 5KG   22.50"),
                                  QStringLiteral("ACEITE 1L   23.40"), QStringLiteral("TOTAL S/   45.90")})
                        .save(photo));
            Gallery::Window window(QSize(1200, 800));
            auto *base = new QWidget;
            window.show(base);
            AddTransactionArgs args;
            args.attachmentPath = photo;
            args.description = QStringLiteral("Bodega Santa Rosa");
            args.amount = 45.9_money;
            args.unchecked = true;
            auto *screen = new AddTransactionScreen(AppSession::api(), AppSession::session(), args);
            window.navigator()->push(screen, base);
            awaitState([screen] { return !screen->categories().isEmpty(); }, 100);
            // Both widgets are found by object name, and the check below tests each pointer before
            // asking whether it is visible, so a renamed widget gives a failed check and not a
            // crash.
            QWidget *picture = screen->findChild<QWidget *>(QStringLiteral("photoPreview"));
            QWidget *edit = screen->findChild<QWidget *>(QStringLiteral("photoEditButton"));
            QVERIFY(picture && picture->isVisible() && edit && edit->isVisible());
            QCOMPARE(picture->height(), 200);
            // "Whole width" is measured against the description field, which sits in the same
            // form, so the check holds at any window width.
            QCOMPARE(picture->width(), screen->findChild<QWidget *>(QStringLiteral("descriptionInput"))->width());
            // The button's corner is mapped into the picture's coordinates, then its whole
            // rectangle has to lie inside the picture. A button that sticks out by a few pixels
            // fails here even if its corner is in the right place.
            QVERIFY(picture->rect().contains(QRect(edit->mapTo(picture, QPoint()), edit->size())));
            // The button must begin in the last quarter across and, on the next line, in the first
            // quarter down. For a picture 400 wide and 200 high that means x above 300 and y below
            // 50, which leaves room for a change of margin but not for another corner.
            QVERIFY(edit->mapTo(picture, QPoint()).x() > picture->width() * 3 / 4);
            QVERIFY(edit->mapTo(picture, QPoint()).y() < picture->height() / 4);
            // The scroll comes after the measurements, which it could not change anyway, as they
            // are taken relative to the picture. It is needed for the saved image, where the photo
            // might otherwise lie below the visible part of the page.
            screen->scrollArea()->ensureWidgetVisible(picture);
            const QString name = QStringLiteral("entries_new_expense_picture_") + QString::fromLatin1(language);
            // The comparison goes through a byte view so that the characters are compared.
            // Comparing two plain char pointers would only ask whether they point to the same
            // place.
            verifyPicture(window.save(name + QStringLiteral("_1200x800"),
                                      {language == QByteArrayView("es") ? QStringLiteral("Agregar gasto")
                                                                        : QStringLiteral("Add Expense")}),
                          QSize(1200, 800));
            verifyAtEachSize(window, name);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        {
            Gallery::Window window;
            AddTransactionScreen *screen = screenFor(TxnType::Expense, window);
            // The picker gets the list and the chosen category from the loaded form, so it opens
            // in the state a user would see. This works because the helper has already waited for
            // the categories.
            CategoryPickerSheet::pick(screen, screen->categories(), screen->categoryId(), screen, {});
            verifyPicture(window.save(QStringLiteral("entries_category_picker"),
                                      {QStringLiteral("Buscar una categoría"), QStringLiteral("Sin categoría"),
                                       QStringLiteral("Transporte")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_category_picker"));
        }
        {
            Gallery::Window window;
            auto *base = new QWidget;
            window.show(base);
            // The type is written out in full because the sheet is opened for one kind of draft,
            // here a MovementDraft, and takes the function that fetches it. The lambda ignores its
            // second argument and passes no value on in its place.
            std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>)>
                draft = [](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<MovementDraft> cb) {
                    return ApiService::instance().ledger().draftMovement(said, std::nullopt, ctx, std::move(cb));
                };
            // The test presses nothing in this sheet, so it is pictured as it first opens, with
            // the example sentence in the empty field and no draft requested.
            AiDraftSheet::show<MovementDraft>(AppSession::api(), base, draft,
                                              QStringLiteral("ej. añade 50 soles de gasto por el gas, o entraron 80 de la venta de verduras"),
                                              QStringLiteral("Dilo y yo lo anoto"), base, {});
            verifyPicture(window.save(QStringLiteral("entries_draft_sheet"),
                                      {QStringLiteral("Dilo y yo lo anoto"), QStringLiteral("Redactar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_draft_sheet"));
        }
        {
            Gallery::Window window;
            auto *base = new QWidget;
            window.show(base);
            // The chooser is run over a plain page and its result is not used. Only its look
            // matters here, since the forms it leads to are pictured above.
            AddChooser::run(AppSession::api(), AppSession::session(), base, {});
            verifyPicture(window.save(QStringLiteral("entries_add_chooser"),
                                      {QStringLiteral("Agregar transacción"), QStringLiteral("Dinero que entra"),
                                       QStringLiteral("Dinero que sale"), QStringLiteral("Escanear un comprobante"),
                                       QStringLiteral("Dilo y yo lo anoto")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_add_chooser"));
        }
        ApiService::instance().session().logout();
    }

    // One entry on its own page: an expense with its receipt as an admin
    // sees it (with the edit action), a document entry as a member sees it,
    // the edit form in both languages with the side question, and the zoomed receipt.
    void entryDetail() {
        // Two accounts share one book in this test: the admin who records the entries and a member
        // who looks at them later. The admin blocks come first because the edit forms need an
        // entry that the first of them reads.
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto admin = GalleryCase::signUpRosa(server);
        const auto member = server.signUp(QStringLiteral("Casa"), QStringLiteral("PEN"));
        server.addMember(admin.bookId, member.userId, false);
        // The id in the reply is kept because the expense below names its category by number. A
        // reply without an id would give 0.
        const qint64 food = server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QStringLiteral("Food")}},
                                        admin.token, admin.bookId).json.value(QStringLiteral("id")).toInteger();
        server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QStringLiteral("Transporte")}},
                    admin.token, admin.bookId);
        // A receipt as a phone would photograph it.
        QImage ticket(480, 640, QImage::Format_RGB32);
        ticket.fill(QColor(0xFBFAF5));
        {
            // The painter has a block of its own so that it has finished with the image before the
            // image is encoded. A painter still active on it could leave drawing undone.
            QPainter p(&ticket);
            p.setPen(QColor(0x333333));
            // The columns are lined up with spaces, which works only in a font where all
            // characters have the same width.
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(22);
            p.setFont(font);
            // The items add up to 30.00 + 8.50 + 4.40 = 42.90, which is both the printed total and
            // the amount of the entry the photo is attached to. The empty strings leave gaps
            // between the parts of the receipt.
            const QStringList lines{QStringLiteral("MERCADO CENTRAL"), QStringLiteral("RUC 20481234567"), QString(),
                                    QStringLiteral("2 Menú ejecutivo   30.00"), QStringLiteral("1 Chicha morada     8.50"),
                                    QStringLiteral("1 Postre            4.40"), QString(), QStringLiteral("TOTAL S/        42.90"),
                                    QString(), QStringLiteral("Gracias por su compra")};
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(40, 80 + 44 * i, lines.at(i));
        }
        QByteArray png;
        {
            // The buffer writes into the byte array through a pointer, so the array must outlive
            // it. The block closes the buffer before the bytes are used for the upload.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ticket.save(&buffer, "PNG");
        }
        auto part = [](const char *name, const QString &value) { return ServerFixture::Part{name, {}, value.toUtf8(), {}}; };
        // One moment, 13:20 on the book's yesterday, is used for both entries. It is turned into
        // UTC only for sending.
        const QString when = GalleryCase::bookTime(1, QTime(13, 20)).toUTC().toString(Qt::ISODateWithMs);
        const qint64 lunch = server.upload(QStringLiteral("/api/transactions"),
                                           {part("type", QStringLiteral("expense")), part("amount", QStringLiteral("42.90")),
                                            part("description", QStringLiteral("Almuerzo con el equipo de ventas")),
                                            part("categoryId", QString::number(food)), part("occurredAt", when),
                                            ServerFixture::Part{"photo", "ticket-mercado.png", png, "image/png"}},
                                           admin.token, admin.bookId).json.value(QStringLiteral("id")).toInteger();
        // The attachment is a few bytes declared as a PDF, enough for an entry whose file is not
        // an image. The long file name is there to see how the page copes with it, and the missing
        // category gives a detail page without one.
        const qint64 contract = server.upload(QStringLiteral("/api/transactions"),
                                              {part("type", QStringLiteral("income")), part("amount", QStringLiteral("1250")),
                                               part("description", QStringLiteral("Adelanto del contrato de catering")),
                                               part("occurredAt", when),
                                               ServerFixture::Part{"photo", "contrato-catering-marzo-2026-firmado-por-ambas-partes.pdf",
                                                                   "%PDF-1.4\n%%EOF\n", "application/pdf"}},
                                              admin.token, admin.bookId).json.value(QStringLiteral("id")).toInteger();
        // An id that is missing from a reply reads as 0, so this one check covers both uploads
        // before any page is opened with the ids.
        QVERIFY(lunch && contract);
        // Opens the page of one entry and waits in two steps. The entry has to arrive first,
        // because only then is it known whether there is a photo to wait for.
        auto openDetail = [](Gallery::Window &window, qint64 id) {
            auto *base = new QWidget;
            window.show(base);
            auto *detail = new TransactionDetailScreen(AppSession::api(), AppSession::session(), id);
            window.navigator()->push(detail, base);
            awaitState([detail] { return detail->entry().has_value(); });
            // An entry with a PDF skips this wait, as no photo will ever come for it. For an image
            // the wait also ends when loading fails; otherwise a failed download would use up the
            // whole waiting time.
            if (detail->entry()->isImageAttachment())
                awaitState([detail] { return !detail->photo().isNull() || detail->photoFailed(); });
            return detail;
        };

        QVERIFY(AppSession::signIn(server, admin.email, admin.password));
        ApiService::instance().session().setActiveIssueToTrack(admin.bookId);
        Transaction entry;
        {
            Gallery::Window window;
            TransactionDetailScreen *detail = openDetail(window, lunch);
            // The helper returns after a failed photo too, so the test itself has to make sure
            // that the photo is there before it pictures the page and zooms in.
            QVERIFY(!detail->photo().isNull());
            // The entry is copied out of the screen because the edit blocks below need it after
            // this window and its screen are gone.
            entry = *detail->entry();
            verifyPicture(window.save(QStringLiteral("entry_detail_admin"),
                                      {QStringLiteral("−S/42.90"), QStringLiteral("Almuerzo con el equipo de ventas"),
                                       QStringLiteral("Registrado por"), QStringLiteral("Editar transacción")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_detail"));
            // Deleting is the last action on the page, so on a phone it comes into view only when
            // the page is scrolled to its end.
            detail->scrollArea()->verticalScrollBar()->setValue(detail->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(
                window.save(QStringLiteral("entry_detail_admin_bottom"), {QStringLiteral("Eliminar esta transacción")}),
                Gallery::kPhone);
            // The zoomed view opens over the detail page and stays open; nothing has to be closed,
            // as the window ends with this block.
            detail->openPhoto();
            verifyPicture(window.save(QStringLiteral("entry_photo_zoom")), Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_photo_zoom"));
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            openDetail(window, lunch);
            verifyPicture(window.save(QStringLiteral("entry_detail_desktop"),
                                      {QStringLiteral("−S/42.90"), QStringLiteral("Almuerzo con el equipo de ventas"),
                                       QStringLiteral("Registrado por")}),
                          Gallery::kDesktop);
        }
        // The form is opened with the entry read by the first block, which the lambda holds by
        // reference. Run before that block it would edit an empty entry.
        auto openEdit = [&entry](Gallery::Window &window) {
            auto *base = new QWidget;
            window.show(base);
            auto *form = new EditTransactionScreen(AppSession::api(), entry);
            window.navigator()->push(form, base);
            awaitState([form] { return !form->categories().isEmpty(); });
            return form;
        };
        {
            Gallery::Window window;
            EditTransactionScreen *form = openEdit(window);
            verifyPicture(
                window.save(QStringLiteral("entry_edit"),
                            {QStringLiteral("Editar transacción"), QStringLiteral("El monto no se edita."),
                             QStringLiteral("DESCRIPCIÓN"), QStringLiteral("CATEGORÍA"), QStringLiteral("FECHA")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_edit"));
            // Flipping only brings up the question whether the expense should become an income.
            // The test gives no answer, so the entry on the server stays an expense for the
            // member's pictures below.
            form->flip();
            verifyPicture(window.save(QStringLiteral("entry_edit_flip"),
                                      {QStringLiteral("¿Pasarlo a ingreso?"), QStringLiteral("Sí, cambiarlo"),
                                       QStringLiteral("Cancelar")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            EditTransactionScreen *form = openEdit(window);
            // The attachment is taken off in the form alone and nothing is saved, so the entry
            // keeps its photo on the server. The same form then gets a picked file and shows both
            // states in turn.
            form->removeAttachment();
            verifyPicture(window.save(QStringLiteral("entry_edit_en"),
                                      {QStringLiteral("Edit entry"), QStringLiteral("The amount cannot be edited."),
                                       QStringLiteral("DESCRIPTION"), QStringLiteral("CATEGORY"), QStringLiteral("DATE")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_edit_en"));
            // Nothing is uploaded from this form, so the path serves only to show a file as
            // picked. The name is long on purpose, to see it cut or wrapped in the narrow phone
            // layout.
            form->setPicked(QStringLiteral("/tmp/factura-electronica-F001-000123-proveedor-de-insumos.pdf"),
                            QStringLiteral("factura-electronica-F001-000123-proveedor-de-insumos.pdf"));
            verifyPicture(window.save(QStringLiteral("entry_edit_en_picked"),
                                      {QStringLiteral("Edit entry"), QStringLiteral("DATE")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // Saving an entry deleted meanwhile: the refusal over Save, in the room
        // kept for it, in the user's language.
        for (const char *language : {"es", "en"}) {
            // Two settings have to change together: the locale in the profile, for messages that
            // come from the server, and the app's own language on the next lines. With only one of
            // them the refusal and the page around it could be in different languages.
            QCOMPARE(server.call("PATCH", QStringLiteral("/api/profile"), {{"locale", language}}, admin.token).status,
                     200);
            LocaleController::instance().setCode(QString::fromLatin1(language));
            Gallery::Window window(QSize(1200, 800));
            // All fields but the id are those of a real entry, so the form opens as usual and the
            // trouble comes only when it is saved.
            Transaction gone = entry;
            gone.id = 987654;
            auto *base = new QWidget;
            window.show(base);
            auto *form = new EditTransactionScreen(AppSession::api(), gone);
            window.navigator()->push(form, base);
            awaitState([form] { return !form->categories().isEmpty(); });
            // The spy is connected before save is called, so the signal cannot slip by. Its wait
            // counts only signals that arrive while it is waiting, which fits here because the
            // refusal comes with the server's reply, through the event loop.
            QSignalSpy failed(form, &EditTransactionScreen::saveFailed);
            form->save();
            QVERIFY(failed.wait(5000));
            auto *save = form->findChild<QWidget *>(QStringLiteral("saveButton"));
            // Both the button and the message must be in view at once. Scrolling to the button
            // alone could leave the message above it outside the picture.
            QVERIFY(scrollIntoView(form->scrollArea(), save,
                                   {save, form->findChild<QWidget *>(QStringLiteral("saveError"))}));
            // The expected text is taken from the form and not written out here, so the check
            // follows the server's wording in either language.
            verifyPicture(window.save(QStringLiteral("entry_edit_refused_%1_1200x800").arg(QLatin1String(language)),
                                      {form->error()}),
                          QSize(1200, 800));
        }
        QCOMPARE(server.call("PATCH", QStringLiteral("/api/profile"), {{"locale", "es"}}, admin.token).status, 200);
        LocaleController::instance().setCode(QStringLiteral("es"));

        QVERIFY(AppSession::signIn(server, member.email, member.password));
        // The member has a book of their own from signing up. The admin's book is made the active
        // one so that the entries recorded above can be opened.
        ApiService::instance().session().setActiveIssueToTrack(admin.bookId);
        {
            Gallery::Window window;
            // The amount was sent as "1250" and is shown as "+S/1,250.00", with a sign for the
            // income, a thousands separator and two decimals. As the entry holds a PDF, the helper
            // does not wait for a photo.
            openDetail(window, contract);
            verifyPicture(window.save(QStringLiteral("entry_detail_member"),
                                      {QStringLiteral("+S/1,250.00"),
                                       QStringLiteral("Adelanto del contrato de catering"), QStringLiteral("Adjunto")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            // The member opens the admin's lunch, so the page has to name someone else as the one
            // who registered it.
            openDetail(window, lunch);
            verifyPicture(window.save(QStringLiteral("entry_detail_member_en"),
                                      {QStringLiteral("Transaction"), QStringLiteral("Registered by"),
                                       QStringLiteral("Where it came from")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_detail_member_en"));
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The report sheet as it opens, with a custom range and pictures on (in both languages), and its date-range dialog.
    void reportSheet() {
        // This test starts no server and signs nobody in, since no report is requested; it only
        // opens the sheet and its dialog. The short wait runs the event loop so that the sheet is
        // laid out, and the top route returned afterwards is the sheet itself.
        auto open = [](Gallery::Window &window, std::optional<TxnType> type, DownloadReportSheet::Hooks hooks = {}) {
            auto *base = new QWidget;
            window.show(base);
            DownloadReportSheet::show(AppSession::api(), AppSession::session(), base, type, base, {}, std::move(hooks));
            QTest::qWait(50);
            return window.navigator()->topRoute();
        };
        // Presses a button found by its object name and lets the event loop run, so that whatever
        // the press opens or redraws is there before the next line looks for it.
        auto tap = [](QWidget *sheet, const char *name) {
            QTest::mouseClick(sheet->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
            QTest::qWait(50);
        };
        DownloadReportSheet::Hooks picked;
        // This hook takes the place of the date dialog and answers at once with 3 January to 14
        // February 2025. Fixed days keep the picture the same on whatever day the test runs, and
        // no dialog has to be operated.
        picked.pickRange = [](QWidget *, const DownloadReportSheet::DaySpan &, const QDate &, const QDate &,
                              std::function<void(std::optional<DownloadReportSheet::DaySpan>)> done) {
            done(DownloadReportSheet::DaySpan{QDate(2025, 1, 3), QDate(2025, 2, 14)});
        };
        {
            Gallery::Window window;
            open(window, std::nullopt);
            verifyPicture(window.save(QStringLiteral("report_sheet"),
                                      {QStringLiteral("Descargar reporte"), QStringLiteral("Qué exportar"),
                                       QStringLiteral("Rango de fechas"), QStringLiteral("Incluir imágenes adjuntas")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("report_sheet"));
        }
        {
            // A sheet that is no menu: a card in the middle of a desktop window.
            Gallery::Window window(Gallery::kDesktop);
            open(window, std::nullopt);
            verifyPicture(window.save(QStringLiteral("report_sheet_desktop")), Gallery::kDesktop);
        }
        for (const char *code : {"es", "en"}) {
            LocaleController::instance().setCode(QString::fromLatin1(code));
            Gallery::Window window;
            // The hooks are passed by value, so the sheet gets its own copy and the same object
            // can serve both languages.
            QWidget *sheet = open(window, TxnType::Expense, picked);
            tap(sheet, "rangeCustom");
            // The click lands 20 pixels in from the corner of the row, not at its centre, and so
            // turns the pictures on by way of the row.
            QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("includeImagesRow")), Qt::LeftButton, {},
                              QPoint(20, 20));
            verifyPicture(
                window.save(QStringLiteral("report_sheet_custom_") + QString::fromLatin1(code),
                            {qstrcmp(code, "es") == 0 ? QStringLiteral("3 ene 2025") : QStringLiteral("Jan 3, 2025")}),
                Gallery::kPhone);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        {
            Gallery::Window window;
            // No hooks are passed this time, so pressing the custom range opens the real dialog.
            // The check after the tap makes sure that it is on top before it is pictured.
            QWidget *sheet = open(window, TxnType::Income);
            tap(sheet, "rangeCustom");
            QVERIFY(window.navigator()->topRoute()->objectName() == u"reportRangeDialog");
            verifyPicture(
                window.save(QStringLiteral("report_range_dialog"),
                            {QStringLiteral("Rango de fechas"), QStringLiteral("Cancelar"), QStringLiteral("Aceptar")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("report_range_dialog"));
        }
    }

    // The categories screen with totals on a phone and a desktop in both
    // languages, its empty state, the name and delete dialogs, and the
    // assistant's proposals with the business-type question.
    void categories() {
        // The assistant has to be switched on in the options before the server is made, because
        // the server takes them when it is constructed.
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Feria del Sur"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // The app has to ask the server whether the assistant is available before a categories
        // screen opens. The call is asynchronous, so the helper supplies the callback and waits
        // for it; an empty result means the request failed.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
                }).has_value());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new CategoriesScreen(AppSession::api(), AppSession::session()));
        };
        {
            Gallery::Window window;
            // The empty state can be pictured only now, because the loop further down adds
            // categories to the same book.
            CategoriesScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("categories_empty"),
                                      {QStringLiteral("Aún no hay categorías"), QStringLiteral("Nueva categoría")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_empty"));
            screen->addOrRename();
            verifyPicture(
                window.save(QStringLiteral("categories_new_dialog"),
                            {QStringLiteral("Nueva categoría"), QStringLiteral("Cancelar"), QStringLiteral("Crear")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_new_dialog"));
            window.navigator()->pop();
            // No business type has been set for the book yet, so asking for proposals first brings
            // up the question what the shop sells. Setting the type earlier would skip this sheet.
            screen->proposeWithAi();
            verifyPicture(window.save(QStringLiteral("categories_business_question"),
                                      {QStringLiteral("¿Qué vende la tienda?"), QStringLiteral("Redactar")}),
                          Gallery::kPhone);
            window.navigator()->pop();
        }
        struct Bucket {
            const char *name;
            double income;
            double expense;
        };
        // The amounts cover the cases a totals row has to cope with: income only, expense only,
        // both, and 150 against 150, which leaves a balance of zero. The last one gives 1,250,000
        // − 2,380,450.50 = −1,130,450.50, to see whether such long figures fit on a phone.
        const QList<Bucket> buckets{{"Entradas", 4850, 0},          {"Catering", 320, 1875.4},
                                    {"Patrocinio", 2500, 0},        {"Sonido y luces", 0, 1200},
                                    {"Seguridad y personal de puerta", 0, 640}, {"Caja chica", 150, 150},
                                    {"Obra del local", 1250000, 2380450.5}};
        auto part = [](const char *name, const QString &value) { return ServerFixture::Part{name, {}, value.toUtf8(), {}}; };
        for (const Bucket &b : buckets) {
            const qint64 id = server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QString::fromUtf8(b.name)}},
                                          account.token, account.bookId)
                                  .json.value(QStringLiteral("id"))
                                  .toInteger();
            // Each category gives up to two entries, one for each direction. Amounts of zero are
            // skipped, so "Entradas" becomes one income and "Catering" an income of 320.00 and an
            // expense of 1,875.40, ten entries in all. std::pair turns both words into plain char
            // pointers, so the two pairs have the same type and fit in one list.
            for (auto [type, amount] : {std::pair{"income", b.income}, std::pair{"expense", b.expense}})
                if (amount > 0)
                    server.upload(QStringLiteral("/api/transactions"),
                                  {part("type", QString::fromLatin1(type)), part("amount", QString::number(amount, 'f', 2)),
                                   part("categoryId", QString::number(id))},
                                  account.token, account.bookId);
        }
        {
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("categories_phone"),
                                      {QStringLiteral("Categorías"), QStringLiteral("Buscar categoría"),
                                       QStringLiteral("Caja chica"), QStringLiteral("Catering")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories"));
            // The first row shown is "Caja chica", which comes first by name, and the dialog's
            // question repeats that name. The dialog is closed without an answer, so the category
            // is still there for the desktop picture.
            screen->confirmDelete(screen->visible().first());
            verifyPicture(window.save(QStringLiteral("categories_delete_dialog"),
                                      {QStringLiteral("¿Eliminar \"Caja chica\"?"), QStringLiteral("Eliminar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_delete_dialog"));
            window.navigator()->pop();
            // The business type is stored for the book before the sheet opens, so that the server
            // knows the kind of business for which it is asked to propose categories. The same
            // word is handed to the sheet.
            server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("businessType"), QStringLiteral("eventos")}},
                        account.token, account.bookId);
            CategoriesAiSheet::show(AppSession::api(), screen, QStringLiteral("eventos"), screen, {});
            auto *sheet = qobject_cast<CategoriesAiSheet *>(window.navigator()->topRoute());
            // The sheet opens before its proposals have arrived. Without this wait the picture
            // would show it still loading.
            awaitState([sheet] { return sheet->proposals().has_value(); });
            verifyPicture(
                window.save(QStringLiteral("categories_ai_sheet"),
                            {QStringLiteral("Categorías para este negocio"), QStringLiteral("Marca las que quieras.")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_ai_sheet"));
            window.navigator()->pop();
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            open(window);
            verifyPicture(window.save(QStringLiteral("categories_desktop"),
                                      {QStringLiteral("Categorías"), QStringLiteral("Buscar categoría"),
                                       QStringLiteral("Caja chica")}),
                          Gallery::kDesktop);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            // Sorted by spending, "Obra del local" with 2,380,450.50 comes before "Catering" with
            // 1,875.40 and "Sonido y luces" with 1,200.00, so it has to be in view at the top of
            // the list.
            screen->setSort(CategorySort::SpentHigh);
            verifyPicture(
                window.save(QStringLiteral("categories_phone_en_most_spent"),
                            {QStringLiteral("Categories"), QStringLiteral("Obra del local"), QStringLiteral("Balance")}),
                Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            ScriptServer script;
            QVERIFY(script.start());
            // A scripted server answers the request for categories with status 500 and a message
            // of its own. The screen is expected to show that message word for word, together with
            // a button to try again.
            script.on("GET", "/api/categories",
                      ScriptServer::reply(500, R"({"error":"server_error","message":"El servidor no responde."})"));
            // The address is changed before the screen is made, because the screen asks for its
            // categories as soon as it opens. The address set here stays in force until it is
            // cleared at the end of the method.
            config::setBackendBaseUrlForTests(script.baseUrl());
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            awaitState([screen] { return screen->error().has_value(); });
            verifyPicture(window.save(QStringLiteral("categories_error"),
                                      {QStringLiteral("El servidor no responde."), QStringLiteral("Reintentar")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The ways to get paid as a list with a wallet QR and a bank account, the
    // sheet for a new QR and for an account, and the colours-and-sizes page.
    void payments() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // The QR pictures are fetched through the shared image cache, which needs the server's
        // address and the sign-in headers. The headers come from a function, so they are read from
        // the session when it is called and not fixed at this moment.
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        // The payment method is created first, because its picture is uploaded to an address that
        // contains the id from this reply.
        const qint64 qr = server.call("POST", QStringLiteral("/api/payment-methods"),
                                      {{QStringLiteral("kind"), QStringLiteral("qr")}, {QStringLiteral("label"), QStringLiteral("Yape")},
                                       {QStringLiteral("phone"), QStringLiteral("999 888 777")}},
                                      account.token, account.bookId)
                              .json.value(QStringLiteral("id"))
                              .toInteger();
        QImage code(160, 160, QImage::Format_RGB32);
        code.fill(Qt::white);
        // Draws 16 by 16 squares of 10 pixels, which fills the image of 160 exactly. A square is
        // black when (7x + 3y) mod 5 is below 2: in the top row x = 0 gives 0 and x = 3 gives 21
        // mod 5 = 1, both black, while x = 1 gives 2 and stays white. The result has the look of a
        // code but follows a fixed pattern.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((x * 7 + y * 3) % 5 < 2)
                    QPainter(&code).fillRect(x * 10, y * 10, 10, 10, Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        code.save(&buffer, "PNG");
        server.upload(QStringLiteral("/api/payment-methods/%1/image").arg(qr), {{"image", "qr.png", png, "image/png"}},
                      account.token, account.bookId);
        // This second wallet gets no picture, which makes the list show the reminder that its QR
        // still has to be uploaded.
        server.call("POST", QStringLiteral("/api/payment-methods"),
                    {{QStringLiteral("kind"), QStringLiteral("qr")}, {QStringLiteral("label"), QStringLiteral("Plin")}},
                    account.token, account.bookId);
        // The bank account is created last, and the edit sheet further down relies on that when it
        // takes the last method in the list as the account.
        server.call("POST", QStringLiteral("/api/payment-methods"),
                    {{QStringLiteral("kind"), QStringLiteral("bank")}, {QStringLiteral("label"), QStringLiteral("BCP soles")},
                     {QStringLiteral("bankName"), QStringLiteral("BCP")}, {QStringLiteral("accountNumber"), QStringLiteral("191-2345678-0-12")},
                     {QStringLiteral("cci"), QStringLiteral("00219100234567801255")}, {QStringLiteral("holder"), QStringLiteral("Rosa Quispe")}},
                    account.token, account.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new PaymentMethodsScreen(AppSession::api());
            window.navigator()->push(screen);
            awaitState([screen] { return screen->methods().has_value(); }, 600);
            verifyPicture(window.save(QStringLiteral("payment_methods"),
                                      {QStringLiteral("Formas de cobro"), QStringLiteral("Falta subir el QR"),
                                       QStringLiteral("Agregar QR"), QStringLiteral("Agregar cuenta")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("payment_methods"), {QStringLiteral("Formas de cobro")});
            // Called with a kind alone, edit opens an empty sheet for a new method. With a method
            // as second argument, as a few lines below, it opens that one for editing and offers
            // to delete it.
            screen->edit(QStringLiteral("qr"));
            verifyPicture(window.save(QStringLiteral("payment_method_sheet_qr"),
                                      {QStringLiteral("Nuevo QR"), QStringLiteral("Subir QR"), QStringLiteral("Titular")}),
                          Gallery::kPhone);
            // The QR sheet is closed first, so the account sheet opens over the list and not over
            // another sheet.
            window.navigator()->pop();
            screen->edit(QStringLiteral("bank"), screen->methods()->last());
            verifyPicture(window.save(QStringLiteral("payment_method_sheet_account"),
                                      {QStringLiteral("Editar cuenta"), QStringLiteral("Eliminar"), QStringLiteral("Guardar")}),
                          Gallery::kPhone);
            window.navigator()->pop();
        }
        {
            // The product is built here and never stored on the server, which is enough for a page
            // that is only shown and not saved in this block.
            Product polo;
            polo.id = 1;
            polo.name = QStringLiteral("Polo de algodón");
            polo.salePrice = 25_money;
            const QList<std::pair<const char *, const char *>> combos{{"Rojo", "S"}, {"Rojo", "M"}, {"Azul", "S"}, {"Azul", "M"}};
            qint64 count = 0;
            for (const auto &[colour, size] : combos) {
                ProductVariant v = ProductVariant::newCombination(QString::fromUtf8(colour), QString::fromUtf8(size),
                                                                  25_money);
                // The count is used first and raised afterwards, so the four combinations get
                // stocks of 0, 2, 4 and 6. The zero shows how a combination without stock looks.
                v.stockQty = count++ * 2;
                // The count has already been raised here, so 2 means the second combination, "Rojo
                // · M". It alone gets a price of its own, 29.90 against 25.00, while the others
                // show that they cost the same as the product.
                if (count == 2)
                    v.ownPrice = 29.9_money;
                polo.variants.append(v);
            }
            Gallery::Window window;
            window.show(new QWidget);
            ProductVariantsScreen::open(AppSession::api(), window.navigator()->topRoute(), polo, nullptr, {});
            verifyPicture(window.save(QStringLiteral("product_variants"),
                                      {QStringLiteral("Colores y tallas"), QStringLiteral("Rojo · M"),
                                       QStringLiteral("Igual que el producto")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("product_variants"), {QStringLiteral("Colores y tallas")});
            // The title bar's Save beside the title, in both languages.
            LocaleController::instance().setCode(QStringLiteral("en"));
            // The Spanish page is still open, and the English one is opened on top of it. Texts
            // are chosen when a page is built, so a new page after the switch is the sure way to
            // see it laid out in English.
            ProductVariantsScreen::open(AppSession::api(), window.navigator()->topRoute(), polo, nullptr, {});
            verifyPicture(window.save(QStringLiteral("product_variants_en"),
                                      {QStringLiteral("Colours and sizes"), QStringLiteral("Save"),
                                       QStringLiteral("Rojo · M")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("product_variants_en"), {QStringLiteral("Colours and sizes")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // A save refused (the product is not in this book): the refusal over
        // Save, in the room kept for it, in the user's language.
        for (const char *language : {"es", "en"}) {
            // As in the edit form's refusal, the profile's locale sets the language of the
            // server's message and the line after it that of the app.
            QCOMPARE(server.call("PATCH", QStringLiteral("/api/profile"), {{"locale", language}}, account.token).status,
                     200);
            LocaleController::instance().setCode(QString::fromLatin1(language));
            Product gone;
            gone.id = 987654;
            gone.name = QStringLiteral("Polo de algodón");
            gone.salePrice = 25_money;
            // Two valid combinations are given so that the form itself has nothing to object to,
            // and the refusal comes from the server.
            gone.variants = {ProductVariant::newCombination(QStringLiteral("Rojo"), QStringLiteral("S"), 25_money),
                             ProductVariant::newCombination(QStringLiteral("Rojo"), QStringLiteral("M"), 25_money)};
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            // The screen is constructed here and pushed by hand, because the test needs a pointer
            // to it for the spy, the call to save and the error text.
            auto *screen = new ProductVariantsScreen(AppSession::api(), gone);
            window.navigator()->push(screen);
            QSignalSpy failed(screen, &ProductVariantsScreen::saveFailed);
            screen->save();
            QVERIFY(failed.wait(5000));
            auto *save = screen->findChild<QWidget *>(QStringLiteral("variantsSave"));
            // The message and the button are brought into view together, as the picture is meant
            // to show one above the other.
            QVERIFY(scrollIntoView(screen->scrollArea(), save,
                                   {save, screen->findChild<QWidget *>(QStringLiteral("variantsError"))}));
            verifyPicture(window.save(QStringLiteral("product_variants_refused_%1_1200x800").arg(QLatin1String(language)),
                                      {screen->error().value_or(QString())}),
                          QSize(1200, 800));
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        // The cache outlives this test and holds a function that reads the session. Address and
        // function are both dropped before logging out, so a later picture request does not go to
        // a server that has stopped.
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included below it. Without that line the build fails at linking, and the new slots of a
// changed class would not be found as tests.
TARVIK_TEST_MAIN_SHARDED(TestGalleryLedger)
#include "tst_gallery_ledger.moc"
