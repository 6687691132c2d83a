// Pictures of the ticketed events, selling and the desk, and the barcode scanner, written to the
// gallery folder so their look can be checked by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/money_literal.h"
#include "support/scrolling.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/json.h"
#include "core/money.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "platform/camera_feed.h"
#include "screens/tickets/ask_amount_dialog.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_board_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_events_screen.h"
#include "screens/tickets/ticket_list_screen.h"
#include "screens/tickets/ticket_paper.h"
#include "screens/tickets/ticket_product_sheet.h"
#include "screens/tickets/ticket_purchase_sheet.h"
#include "screens/tickets/ticket_scan_screen.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "screens/tickets/ticket_sold_sheet.h"
#include "shell/sale_customer_sheet.h"
#include "ui/app_frame.h"
#include "ui/barcode_scanner_screen.h"
#include "ui/camera_capture_screen.h"
#include "ui/camera_view.h"
#include "ui/image_cache.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

class TestGalleryTickets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { GalleryCase::start(); }
    // Qt Test runs this after each slot, a failed one included, so a palette changed by one slot
    // does not colour the pictures of the next.
    void cleanup() { GalleryCase::resetPalette(); }

    // The ticketed events: the list, a new event's form, the editor, the
    // detail page of a meal, a raffle with its numbers still to make and an
    // admission without products, and the product sheet.
    void ticketEvents() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        // Sends requests with the new account's own token and book, apart from the app's session.
        // That is why the data below can be made before the app signs in.
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        // The events list names days as the book's zone has them ("Mañana"), whatever the machine's zone.
        const QDate today = GalleryCase::bookToday();
        // Makes an event and returns its id for the calls that follow. The day is counted from the
        // book's today: 1 is tomorrow and -30 is a month or so back. An answer without an id gives
        // 0, so a refused request shows up later as calls on event 0.
        auto event = [&](const QString &name, const QString &kind, int days, const QString &hours, const QString &place,
                         const QString &status) {
            return call("POST", QStringLiteral("/api/ticket-events"),
                        {{"name", name},
                         {"kind", kind},
                         {"heldOn", today.addDays(days).toString(Qt::ISODate)},
                         {"heldAtText", hours},
                         {"location", place},
                         {"organiser", "Comité de padres"},
                         {"notes", "Cocina la señora Nilda; el año pasado se juntaron S/ 3,200."},
                         {"status", status}})
                .json.value("id")
                .toInteger();
        };
        // Adds a product and returns its id. A product without a parent sends parentId as an
        // explicit JSON null; an extra that belongs to one plate sends that plate's id.
        auto product = [&](qint64 id, const QString &name, const QString &kind, const QString &price, int quantity,
                           std::optional<qint64> parent = std::nullopt) {
            const QJsonArray list = call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                                         {{"name", name},
                                          {"kind", kind},
                                          {"price", price},
                                          {"cost", "8.00"},
                                          {"quantity", quantity},
                                          {"parentId", parent ? QJsonValue(*parent) : QJsonValue()}})
                                        .json.value("products")
                                        .toArray();
            // The answer carries the event's whole product list, and the new product is taken to
            // be the last in it. If the server listed products in another order, this would return
            // the id of a different product, and the extra and the print sheet would be tied to
            // the wrong one.
            return list.last().toObject().value("id").toInteger();
        };
        // Held one day after the book's today, which is what makes the list say "Mañana" in the
        // first picture. Changing the 1 breaks that check.
        const qint64 meal = event("Pollada pro fondos", "comida", 1, "12:00-16:00", "Local comunal de Surco", "active");
        const qint64 plate = product(meal, "Pollada", "plato", "25.00", 120);
        product(meal, "Pachamanca", "plato", "30.00", 0);
        product(meal, "Gaseosa", "extra", "5.00", 0);
        product(meal, "Papas extra", "extra", "4.00", 40, plate);
        // Makes the numbered tickets for the plate. The raffle below gets no such call, on purpose
        // for its picture: its page has to show the notice that the numbers are still to be made.
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(meal), {{"productId", plate}});
        const qint64 raffle = event("Rifa de una bicicleta montañera para la promoción 2026 del colegio", "rifa", 20,
                                    "18:00", "Colegio San Martín de Porres", "draft");
        product(raffle, "Bicicleta montañera", "plato", "10.00", 100);
        // Stays without products, since the picture of this event checks the invitation to add the
        // admission and its price.
        const qint64 entry = event("Fiesta de aniversario", "entrada", 3, "21:00-23:30", "Club Regatas", "active");
        // The past event with status "done": it is the one looked for after the list is switched
        // to its finished view.
        event("Anticuchada de julio", "comida", -30, "17:00-21:00", "Parroquia del barrio", "done");
        event("Bingo familiar", "comida", 12, "16:00", "", "draft");
        QVERIFY(AppSession::signInToBook(server, account));
        // Reads the events from the server again and picks one by id, so the copy holds the
        // products added since the event was made. An id that is not in the list gives a default
        // TicketEvent, and the page checks that follow then miss their texts.
        auto stored = [&](qint64 id) {
            const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body);
            for (const TicketEvent &e : JsonReader(doc.root()).list<TicketEvent>("items"))
                if (e.id == id)
                    return e;
            return TicketEvent{};
        };
        {
            Gallery::Window window;
            auto *screen = pushLoaded(window, new TicketEventsScreen(AppSession::api(), AppSession::session()));
            verifyAtEachSize(window, QStringLiteral("tickets_events"),
                             {QStringLiteral("Eventos con tickets"), QStringLiteral("Pollada pro fondos"),
                              QStringLiteral("Mañana"), QStringLiteral("Nuevo evento")});
            // The same screen is switched over, not opened anew, so this picture also covers the
            // change from current to finished events.
            screen->setFinishedView(true);
            verifyAtEachSize(window, QStringLiteral("tickets_events_finished"), {QStringLiteral("Anticuchada de julio")});
        }
        // Opens the event page above an empty base page and returns it, so that a caller can look
        // inside it or call its methods. No event means the form for a new one; with an event, the
        // flag chooses between the details and the editor. The wait lets the event loop lay the
        // page out before a picture is taken.
        auto page = [&](Gallery::Window &window, const std::optional<TicketEvent> &e, bool editing) {
            window.show(new QWidget);
            auto *p = new TicketEventPage(AppSession::api(), AppSession::session(), e, editing);
            window.navigator()->push(p);
            QTest::qWait(100);
            return p;
        };
        {
            Gallery::Window window;
            page(window, std::nullopt, false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_new"),
                             {QStringLiteral("Nuevo evento"), QStringLiteral("Crearlo con la IA"),
                              QStringLiteral("¿Qué vas a vender?"), QStringLiteral("Crear el evento")});
            page(window, stored(meal), true);
            // The status question comes after the room the checks keep under
            // the name, the day and hours and the place: below the fold of a
            // short window, as the page scrolls.
            verifyAtEachSize(window, QStringLiteral("tickets_event_edit"),
                             {QStringLiteral("Editar"), QStringLiteral("Organiza"), QStringLiteral("Guardar")});
        }
        {
            // This window outlives the language loop below, which makes windows of its own. It is
            // used again for the raffle, the admission and the product sheet once the language is
            // Spanish again.
            Gallery::Window window;
            page(window, stored(meal), false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_meal"),
                             {QStringLiteral("Pollada pro fondos"), QStringLiteral("Lo que vendes"),
                              QStringLiteral("Agregar un extra"), QStringLiteral("VENDIENDO")});
            // The room kept at the top for a refusal's line, over the details and over the form.
            for (const char *language : {"es", "en"}) {
                LocaleController::instance().setCode(QString::fromLatin1(language));
                // Made inside the loop, after the language is set, so the window and the pages in
                // it are built in that language from the start.
                Gallery::Window wide(QSize(1200, 800));
                for (const bool editing : {false, true}) {
                    page(wide, stored(meal), editing);
                    // Two languages times two modes make four pictures, from
                    // tickets_event_meal_es_1200x800 to tickets_event_edit_en_1200x800. The text
                    // checked is the event's name, which is data and so reads the same in both
                    // languages.
                    verifyPicture(wide.save(QStringLiteral("tickets_event_%1_%2_1200x800")
                                                .arg(QLatin1String(editing ? "edit" : "meal"), QLatin1String(language)),
                                            {QStringLiteral("Pollada pro fondos")}),
                                  QSize(1200, 800));
                }
            }
            // The language belongs to the whole process, and the texts checked from here on, in
            // this slot and in the ones after it, are Spanish.
            LocaleController::instance().setCode(QStringLiteral("es"));
            auto *rafflePage = page(window, stored(raffle), false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_raffle"),
                             {QStringLiteral("Qué se rifa"), QStringLiteral("Entregar")});
            // On a short window the numbers' notice lies under the actions bar until the page scrolls to it.
            window.frame()->resize(QSize(1024, 700));
            // Found by object name, so renaming eventNumbersCard in the page makes the next check
            // fail. QVERIFY leaves the slot on a null pointer, before the notice is used for
            // scrolling.
            auto *notice = rafflePage->findChild<QWidget *>(QStringLiteral("eventNumbersCard"));
            QVERIFY(notice);
            // findChild returns the first scroll area it meets. The ancestor check proves that
            // this is the one holding the notice; scrolling another area would leave the notice
            // where it was.
            auto *area = rafflePage->findChild<QScrollArea *>();
            QVERIFY(area && area->isAncestorOf(notice));
            QVERIFY(scrollIntoView(area, notice, {notice}));
            Gallery::verify(window.save(QStringLiteral("tickets_event_raffle_numbers_1024x700"),
                                        {QStringLiteral("Falta generar los números")}));
            page(window, stored(entry), false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_entry"),
                             {QStringLiteral("Agrega la entrada y su precio"), QStringLiteral("Agregar la entrada")});
            auto *detail = page(window, stored(meal), false);
            // Read back from the server so that its products are filled in. The sheet is opened on
            // the first of them, and first() requires the list not to be empty.
            const TicketEvent e = stored(meal);
            detail->editProduct(e.products.first());
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_product_sheet"),
                             {QStringLiteral("Qué vendes"), QStringLiteral("Te cuesta"), QStringLiteral("Guardar")});
        }
        // The session is shared by the process while the server belongs to this slot, so the app
        // signs out here and the next slot can sign in to a server of its own.
        ApiService::instance().session().logout();
    }

    // Selling at the counter and handing out to a seller: the two pages with
    // a basket counted, and the sheets after a sale and a hand-over with the
    // send block (one event with payment lines, one without).
    void ticketSelling() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        call("POST", QStringLiteral("/api/payment-methods"), {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}});
        // The id is kept because the products, the print sheet and the sale below are all made
        // under this one event.
        const qint64 id = call("POST", QStringLiteral("/api/ticket-events"),
                               {{"name", "Pollada pro fondos"}, {"kind", "comida"},
                                {"heldOn", GalleryCase::bookToday().addDays(3).toString(Qt::ISODate)},
                                {"heldAtText", "12:00-16:00"}, {"location", "Local comunal de Surco"}, {"status", "active"}})
                              .json.value("id")
                              .toInteger();
        // Like the helper in the slot above, but tied to the one event of this slot. It too reads
        // the new id from the last entry of the returned product list.
        auto product = [&](const QString &name, const QString &kind, const QString &price, int quantity,
                           std::optional<qint64> parent = std::nullopt) {
            return call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                        {{"name", name}, {"kind", kind}, {"price", price}, {"cost", "0.00"}, {"quantity", quantity},
                         {"parentId", parent ? QJsonValue(*parent) : QJsonValue()}})
                .json.value("products")
                .toArray()
                .last()
                .toObject()
                .value("id")
                .toInteger();
        };
        const qint64 pollada = product("Pollada", "plato", "25.00", 120);
        product("Pachamanca", "plato", "30.00", 0);
        product("Gaseosa", "extra", "5.00", 0);
        product("Papas extra", "extra", "4.00", 40, pollada);
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(id), {{"productId", pollada}});
        QVERIFY(AppSession::signInToBook(server, account));
        // Read after the products are in place, because the screens below work on this copy and
        // not on the server's later state. The book holds this one event, so the first in the list
        // is the right one.
        const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body);
        const TicketEvent event = JsonReader(doc.root()).list<TicketEvent>("items").first();
        // Clicks the "+" of one plate a number of times, counting plates from 0 in the order the
        // page holds them. The button is looked up again before each click, so a page that
        // rebuilds its plates after a click cannot leave a dangling pointer here. The page must
        // have more plates than the index, as at() does not accept one past the end.
        auto count = [](QWidget *page, int plate, int times) {
            for (int i = 0; i < times; ++i) {
                QTest::qWait(30);
                QTest::mouseClick(page->findChildren<QAbstractButton *>(QStringLiteral("platePlus")).at(plate),
                                  Qt::LeftButton);
            }
            QTest::qWait(60);
        };
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *sell = new TicketSellScreen(AppSession::api(), event);
            window.navigator()->push(sell);
            // Two of the first plate and then one extra fill the basket, so the picture has both
            // kinds counted. The short waits let the page take in one click before the next.
            count(sell, 0, 2);
            QTest::mouseClick(sell->findChildren<QAbstractButton *>(QStringLiteral("extraAdd")).at(0), Qt::LeftButton);
            QTest::qWait(60);
            // Turning this off is what brings up the question how much was paid, one of the texts
            // checked next.
            sell->setPaidInFull(false);
            verifyAtEachSize(window, QStringLiteral("tickets_sell"),
                             {QStringLiteral("Vender tickets"), QStringLiteral("Pollada"), QStringLiteral("Pagó todo"),
                              QStringLiteral("¿Cuánto te pagó?")});
            // Pushed over the selling page in the same window, with a basket of its own: three
            // clicks on the first plate, which its button repeats as "Entregar 3".
            auto *assign = new TicketAssignScreen(AppSession::api(), event);
            window.navigator()->push(assign);
            count(assign, 0, 3);
            verifyAtEachSize(window, QStringLiteral("tickets_assign"),
                             {QStringLiteral("Entregar tickets"), QStringLiteral("Quién los va a vender"),
                              QStringLiteral("Entregar 3")});
        }
        // Charge with nothing counted: the line above the plates, in the room
        // it kept from the start, in both languages.
        for (const char *language : {"es", "en"}) {
            LocaleController::instance().setCode(QString::fromLatin1(language));
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *sell = new TicketSellScreen(AppSession::api(), event);
            window.navigator()->push(sell);
            QTest::qWait(60);
            // Called straight on the page with an empty basket. The page answers with an error
            // line instead of going on to the buyer.
            sell->charge();
            QTest::qWait(60);
            // The wording depends on the language, so the expected text is read from the page
            // itself. The check is therefore that the picture shows the error the page reports,
            // not that the error has a given wording.
            verifyPicture(
                window.save(QStringLiteral("tickets_sell_nothing_counted_%1_1200x800").arg(QLatin1String(language)),
                            {sell->error().value_or(QString())}),
                QSize(1200, 800));
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        // Sells on the server, not through the pages above, whose baskets were never charged.
        // Three tickets at 25.00 make the 75.00 used for the hand-over sheet further down. The
        // answer's tickets are what both sheets show.
        const QJsonArray sold = call("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(id),
                                     {{"items", QJsonArray{QJsonObject{{"productId", pollada}, {"quantity", 3}}}},
                                      {"name", "Rosa Quispe"}, {"phone", "987 654 321"}})
                                    .json.value("tickets")
                                    .toArray();
        QList<Ticket> tickets;
        // Ticket::fromJson reads through the app's own JsonReader and not Qt's JSON values, so an
        // entry is written out as text and parsed again. This also takes the tickets through the
        // same parsing code the app uses.
        for (const QJsonValue &v : sold)
            tickets << Ticket::fromJson(JsonReader(JsonDocument::parse(QJsonDocument(v.toObject()).toJson()).root()));
        {
            Gallery::Window window;
            window.show(new QWidget);
            TicketSoldSheet::show(AppSession::api(), window.navigator()->currentPage(), event, tickets, "987 654 321",
                                  TicketSoldSheet::Order::AsSold, nullptr, {});
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_sold_sheet"),
                             {QStringLiteral("3 tickets vendidos"), QStringLiteral("Enviar los 3 tickets"),
                              QStringLiteral("Enviar por WhatsApp")});
            // Closes the sold sheet first, so that the hand-over sheet stands alone over the base
            // page and its texts cannot be found on the sheet before it.
            window.navigator()->pop();
            // A copy with the payment lines cleared gives the event without them; the original
            // keeps its own for the sheet pictured above.
            TicketEvent unpaid = event;
            unpaid.howToPay.clear();
            SheetOptions options;
            // Shows the same three tickets as handed to a seller. The amount is 3 x 25.00, and the
            // expected "#1 – #3 · 3" relies on the sale having taken the first three numbers.
            window.navigator()->showSheet(
                new TicketHandedSheet(AppSession::api(), unpaid, tickets, "Nilda Tavemo", "999 888 777", 75_money),
                nullptr, {}, options);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_handed_sheet"),
                             {QStringLiteral("Con Nilda Tavemo"), QStringLiteral("#1 – #3 · 3"),
                              QStringLiteral("Copiar el mensaje")});
        }
        ApiService::instance().session().logout();
    }

    // Fields stay under the pointer while the user types or clicks: a picture
    // before and one after, and every named field where it stood. The event
    // product sheet as "You make … on each" comes, the who-is-buying sheet as
    // its note goes, and the ticket sale page's plates after the first "+".
    void fieldsStayUnderThePointer() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        const qint64 id = call("POST", QStringLiteral("/api/ticket-events"),
                               {{"name", "Pollada pro fondos"},
                                {"kind", "comida"},
                                {"heldOn", GalleryCase::bookToday().addDays(3).toString(Qt::ISODate)},
                                {"heldAtText", "12:00-16:00"},
                                {"status", "active"}})
                              .json.value("id")
                              .toInteger();
        // Seven products, of which one is an extra and six are plates. The last part of this slot
        // works out the last plate's index from these counts. The comparison with QLatin1String
        // compares the text and not the two pointers.
        for (const char *name : {"Pollada", "Gaseosa", "Anticucho", "Picarones", "Chicha", "Tamal", "Causa"})
            call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                 {{"name", name},
                  {"kind", name == QLatin1String("Gaseosa") ? "extra" : "plato"},
                  {"price", "5.00"},
                  {"cost", "0.00"},
                  {"quantity", 0}});
        QVERIFY(AppSession::signInToBook(server, account));
        const TicketEvent event = JsonReader(
                                      JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body).root())
                                      .list<TicketEvent>("items")
                                      .first();
        const QSize size(1200, 800);
        // Compares where named fields stood before and after, by their centres: a shift of 1
        // across and 1 down adds up to 2 and passes, 2 across and 1 down makes 3 and fails. A
        // field that is gone afterwards yields an empty rectangle at the origin, so it counts as
        // moved. QVERIFY in here returns from the lambda alone; the failure is recorded and the
        // slot goes on.
        auto stayed = [](const QMap<QString, QRect> &before, const QMap<QString, QRect> &after) {
            // With no fields found the loop would compare nothing and pass, so a mistyped object
            // name has to be caught here.
            QVERIFY(!before.isEmpty());
            // A border drawn thicker round a chosen card is no move.
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QVERIFY2((after.value(it.key()).center() - it.value().center()).manhattanLength() <= 2,
                         qPrintable(QStringLiteral("%1 moved from %2,%3 to %4,%5")
                                        .arg(it.key())
                                        .arg(it.value().x())
                                        .arg(it.value().y())
                                        .arg(after.value(it.key()).x())
                                        .arg(after.value(it.key()).y())));
        };
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            TicketProductSheet::show(AppSession::api(), window.navigator()->currentPage(), event, std::nullopt,
                                     std::nullopt, nullptr, {});
            QTest::qWait(100);
            // The fields near the price that must keep their place when the profit line appears.
            // The price field itself is not in the list; it is the one typed into.
            const QStringList fields{QStringLiteral("productCostField"), QStringLiteral("productQuantityField"),
                                     QStringLiteral("productSave")};
            verifyPicture(window.save(QStringLiteral("typing_product_before")), size);
            // Taken before any typing, from the frame that was just pictured, so the places and
            // the "before" picture describe the same state.
            const auto before = Gallery::places(window.frame(), fields);
            // Looked for in the top route, where the sheet is, and not in the page beneath it. The
            // cost is left untouched, so typing 15 gives a profit of 15.00 on each, the line the
            // next picture expects.
            QTest::keyClicks(window.navigator()->topRoute()->findChild<QLineEdit *>(QStringLiteral("productPrice")),
                             QStringLiteral("15"));
            QTest::qWait(100);
            verifyPicture(
                window.save(QStringLiteral("typing_product_after"), {QStringLiteral("Ganas S/15.00 por cada uno")}),
                size);
            stayed(before, Gallery::places(window.frame(), fields));
        }
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            // Its confirm button in the picture's language, as the counter passes it.
            SaleCustomerSheet::show(AppSession::api(), AppSession::session(), window.navigator()->currentPage(),
                                    SaleConfirmText(tr2("Confirmar venta", "Confirm sale")), nullptr, {});
            QTest::qWait(300);
            const QStringList fields{QStringLiteral("saleCustomerFirstNameField"), QStringLiteral("saleCustomerRucField"),
                                     QStringLiteral("saleCustomerEmailField"), QStringLiteral("saleCustomerConfirm")};
            // The note that there are no saved customers appears because this account is new and
            // nothing has been sold in it. A sale or a customer added earlier in this slot would
            // take it away and leave nothing to test.
            verifyPicture(window.save(QStringLiteral("typing_customer_before"),
                                      {QStringLiteral("Aún no tienes clientes guardados — se guardan solos al registrar una "
                                                      "venta.")}),
                          size);
            const auto before = Gallery::places(window.frame(), fields);
            // Typing a name makes the note go, which frees the room it took. The fields and the
            // confirm button must not move up into that room.
            QTest::keyClicks(window.navigator()->topRoute()->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")),
                             QStringLiteral("Rosa Quispe"));
            QTest::qWait(600);
            verifyPicture(window.save(QStringLiteral("typing_customer_after")), size);
            stayed(before, Gallery::places(window.frame(), fields));
        }
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *sell = new TicketSellScreen(AppSession::api(), event);
            window.navigator()->push(sell);
            QTest::qWait(100);
            // Scrolled down to the last plate, whose "+" is clicked twice on the same spot.
            sell->scrollArea()->verticalScrollBar()->setValue(sell->scrollArea()->verticalScrollBar()->maximum());
            QTest::qWait(60);
            // Places of several widgets with one name are told apart by "#" and an index from 0.
            // Of 7 products one is an extra, so the plates are numbered 0 to 5, and 7 - 2 = 5 is
            // the last. Adding another extra to the list above would need a larger number taken
            // off here.
            const QString last = QStringLiteral("platePlus#%1").arg(event.products.size() - 2);
            const QStringList fields{QStringLiteral("platePlus")};
            verifyPicture(window.save(QStringLiteral("typing_sell_before")), size);
            const auto before = Gallery::places(window.frame(), fields);
            // Fixed once, before the first click, and used for both clicks, as a pointer that is
            // held still would be.
            const QPoint spot = before.value(last).center();
            for (int i = 0; i < 2; ++i) {
                // Asks which widget lies at the spot now instead of clicking the button by name.
                // If the first click moved the plates, the second one would land on something else
                // and the count below would not reach 2.
                QWidget *under = window.frame()->childAt(spot);
                QVERIFY(under);
                // The spot is in the frame's coordinates while mouseClick wants those of the
                // widget clicked, so it is converted. childAt returns a descendant of the frame,
                // which mapFrom requires.
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.frame(), spot));
                QTest::qWait(60);
            }
            verifyPicture(window.save(QStringLiteral("typing_sell_after")), size);
            // The last count label belongs to the last plate, the one clicked. A "2" proves that
            // both clicks reached the same button, which comparing places alone would not show.
            QCOMPARE(sell->findChildren<QLabel *>(QStringLiteral("plateCount")).constLast()->text(), QStringLiteral("2"));
            stayed(before, Gallery::places(window.frame(), fields));
        }
        ApiService::instance().session().logout();
    }

    // After the sale: a meal's ticket list with its figures and paper rows,
    // a purchase's sheet with one ticket (the full card) and with five
    // (tiles two across) and what they owe, the rows and cards in each of
    // their states, a raffle's board with numbers chosen, sold, handed out
    // and let in, and the door check's camera view and answers.
    void ticketDesk() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        call("POST", QStringLiteral("/api/payment-methods"), {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}});
        // All events of this slot are three days ahead and active; they differ in name, kind,
        // hours and place.
        auto event = [&](const QString &name, const QString &kind, const QString &hours, const QString &place) {
            return call("POST", QStringLiteral("/api/ticket-events"),
                        {{"name", name}, {"kind", kind}, {"heldOn", GalleryCase::bookToday().addDays(3).toString(Qt::ISODate)},
                         {"heldAtText", hours}, {"location", place}, {"status", "active"}})
                .json.value("id")
                .toInteger();
        };
        // Raffle prizes and admissions are added as "plato" too, so one helper serves the three
        // events. The new id is the last in the returned list, as in the slots above.
        auto plate = [&](qint64 id, const QString &name, const QString &price, int quantity) {
            return call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                        {{"name", name}, {"kind", "plato"}, {"price", price}, {"cost", "0.00"}, {"quantity", quantity}})
                .json.value("products")
                .toArray()
                .last()
                .toObject()
                .value("id")
                .toInteger();
        };
        // Sells n tickets of one product to one buyer and returns the tickets from the answer. The
        // amount paid is sent when the caller gives one; otherwise the field is left out of the
        // request altogether, which is not the same as sending 0.
        auto sell = [&](qint64 id, qint64 product, int n, const QString &name, std::optional<double> paid = std::nullopt) {
            QJsonObject body{{"items", QJsonArray{QJsonObject{{"productId", product}, {"quantity", n}}}},
                             {"name", name}, {"phone", "987 654 321"}};
            if (paid)
                body.insert("paid", *paid);
            return call("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(id), body).json.value("tickets").toArray();
        };
        const qint64 meal = event("Pollada pro fondos", "comida", "12:00-16:00", "Local comunal de Surco");
        const qint64 pollada = plate(meal, "Pollada", "25.00", 0);
        // Five tickets at 25.00 come to 125.00, and with 100 paid 25.00 is owed: the "debe
        // S/25.00" of the list and the amount in the dialog later on. Five is also the number that
        // makes the purchase sheet show tiles.
        sell(meal, pollada, 5, "Rosa Quispe", 100);
        // The answer is kept for the ticket's code, which the redeem call below needs. A purchase
        // of one ticket is what the sheet shows as a full card.
        const QJsonArray juan = sell(meal, pollada, 1, "Juan Pérez");
        sell(meal, pollada, 2, "Carmen Huamán", 20);
        sell(meal, pollada, 1, "");
        // Redeems the single ticket before the app opens, so its card already reads "Entregado" in
        // the sheet picture.
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/redeem").arg(meal),
             {{"code", juan.first().toObject().value("code")}});
        const qint64 raffle = event("Rifa de una bicicleta montañera", "rifa", "18:00", "Colegio San Martín de Porres");
        const qint64 bike = plate(raffle, "Bicicleta montañera", "5.00", 120);
        // The numbers have to exist before some are handed to a seller and before the free ones
        // are listed, so these calls must stay in this order.
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(raffle), {{"productId", bike}});
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/assign").arg(raffle),
             {{"items", QJsonArray{QJsonObject{{"productId", bike}, {"quantity", 8}}}}, {"sellerName", "Nilda Tavemo"},
              {"sellerPhone", "999 888 777"}});
        // Collects the ids still free after the hand-over, in the order the server lists them.
        // Taking them from the listing keeps the sales below off the eight numbers the seller
        // holds.
        QList<qint64> free;
        for (const QJsonValue &v : call("GET", QStringLiteral("/api/ticket-events/%1/tickets").arg(raffle)).json.value("items").toArray())
            if (v.toObject().value("status").toString() == u"available")
                free << v.toObject().value("id").toInteger();
        const QStringList buyers{"Rosa Quispe", "Juan Pérez", "Maximiliano Villanueva", "Ana", "Luis Paz", "Eva Luna"};
        // Sells two neighbouring numbers to each buyer, with gaps between the pairs: positions 3
        // and 4, then 10 and 11, up to 38 and 39 for the sixth. The list of free ids therefore
        // needs at least 40 entries. Twelve numbers end up sold and spread over the board.
        for (int i = 0; i < buyers.size(); ++i)
            call("POST", QStringLiteral("/api/ticket-events/%1/tickets/mark-sold").arg(raffle),
                 {{"ticketIds", QJsonArray{free.at(i * 7 + 3), free.at(i * 7 + 4)}}, {"name", buyers.at(i)}, {"phone", ""}});
        const qint64 party = event("Fiesta de aniversario", "entrada", "21:00-23:30", "Club Regatas");
        const qint64 entry = plate(party, "Entrada general", "20.00", 0);
        // Kept whole for the door check at the end: its code is scanned there, and the whole
        // object is printed if the code is missing.
        const QJsonObject ana = sell(party, entry, 1, "Ana Rojas").first().toObject();

        QVERIFY(AppSession::signInToBook(server, account));
        // Points the shared image cache at this slot's server. The headers come from a function
        // and not a stored value, so the session is read whenever the cache calls it.
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        auto stored = [&](qint64 id) {
            const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body);
            for (const TicketEvent &e : JsonReader(doc.root()).list<TicketEvent>("items"))
                if (e.id == id)
                    return e;
            return TicketEvent{};
        };
        // Waits for a screen to finish loading. The parameter is generic because the ticket list
        // and the raffle board are separate types that both have isLoading().
        auto settled = [](auto *screen) {
            awaitState([screen] { return !screen->isLoading(); }, 400);
        };
        {
            Gallery::Window window;
            window.show(new QWidget);
            // Opened on one product of the event, with the event freshly read so that it reflects
            // the sales made above.
            auto *list = new TicketListScreen(AppSession::api(), stored(meal), pollada);
            window.navigator()->push(list);
            settled(list);
            verifyAtEachSize(window, QStringLiteral("tickets_list"),
                             {QStringLiteral("Tickets"), QStringLiteral("POR COBRAR"), QStringLiteral("Rosa Quispe"),
                              QStringLiteral("debe S/25.00")});
            // The open page is kept and the language changed under it, unlike the loops above that
            // build a new page per language. This also covers the page's texts following a change
            // while it is shown.
            for (const char *language : {"es", "en"}) {
                LocaleController::instance().setCode(QString::fromLatin1(language));
                // The frame is widened for this picture and then given back its own size, because
                // a later picture taken from the same window is checked against the phone size.
                const QSize own = window.frame()->size();
                window.frame()->resize(1200, 800);
                QTest::qWait(100);
                verifyPicture(window.save(QStringLiteral("tickets_list_%1_1200x800").arg(QLatin1String(language)),
                                          {QStringLiteral("Rosa Quispe")}),
                              QSize(1200, 800));
                window.frame()->resize(own);
            }
            LocaleController::instance().setCode(QStringLiteral("es"));
            // A search that finds nothing says so under the figures and the search.
            // A name nobody holds, with a space: the search reads the tickets'
            // random codes too, which now and then hold any three letters.
            QLineEdit *search = list->findChild<SearchSortBar *>(QStringLiteral("ticketsSearch"))->edit();
            QTest::keyClicks(search, QStringLiteral("Zoila Vargas"));
            awaitState([list] { return list->purchaseCount() == 0; });
            verifyAtEachSize(window, QStringLiteral("tickets_list_no_match"),
                             {QStringLiteral("POR COBRAR"), QStringLiteral("Zoila Vargas"),
                              QStringLiteral("Ningún movimiento coincide con lo que buscas")});
            // Clears the search with keys, as a user would, so the page's own handling of a text
            // change brings the purchases back. They are needed right after this to find the two
            // buyers.
            search->selectAll();
            QTest::keyClick(search, Qt::Key_Backspace);
            QTest::qWait(100);
            // Purchases are picked by the holder of their first ticket, not by position, so the
            // order of the list does not matter here.
            QList<Ticket> rosa, juanTicket;
            for (const QList<Ticket> &p : list->purchases()) {
                if (p.first().holderName == u"Rosa Quispe")
                    rosa = p;
                if (p.first().holderName == u"Juan Pérez")
                    juanTicket = p;
            }
            // A row hands its purchase over lowest number first.
            auto byNumber = [](const Ticket &a, const Ticket &b) { return a.number < b.number; };
            // openPurchase is called directly here, past the row that would have sorted the
            // tickets, so the sorting is done by hand.
            std::sort(rosa.begin(), rosa.end(), byNumber);
            list->openPurchase(rosa);
            QTest::qWait(500);
            // Five tickets go two across in tiles 1.45 times as wide as high:
            // the sheet scrolls to its owed card and send block.
            verifyAtEachSize(window, QStringLiteral("tickets_purchase_sheet"),
                             {QStringLiteral("5 tickets"), QStringLiteral("Rosa Quispe"), QStringLiteral("#5")});
            // The sheet lies inside a scroll area that is not its own, so the loop climbs from the
            // sheet through its parents and scrolls those areas it meets to their end. If no sheet
            // is open the loop does not run, and the picture after it misses its texts.
            for (QWidget *up = window.navigator()->findChild<TicketPurchaseSheet *>(); up; up = up->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(up))
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("tickets_purchase_sheet_end"),
                                      {QStringLiteral("Registrar abono"), QStringLiteral("Enviar los 5 tickets")}),
                          Gallery::kPhone);
            // The sheet of five is closed before the single ticket's sheet opens, so the two do
            // not stack up.
            window.navigator()->pop();
            QTest::qWait(100);
            list->openPurchase(juanTicket);
            QTest::qWait(500);
            verifyAtEachSize(window, QStringLiteral("tickets_purchase_sheet_one"),
                             {QStringLiteral("POLLADA PRO FONDOS"), QStringLiteral("Juan Pérez"), QStringLiteral("Entregado")});
            window.navigator()->pop();
            QTest::qWait(100);
            // The amount dialog over the list.
            AskAmountDialog::ask(list, 25_money, QStringLiteral("PEN"), nullptr, {});
            QTest::qWait(100);
            // Cents(2500) is the same amount as the 25_money given to the dialog. It goes through
            // the app's own money formatter, so the check does not fix how an amount is written.
            verifyAtEachSize(
                window, QStringLiteral("tickets_ask_amount"),
                {QStringLiteral("Deben %1 de esta compra.").arg(moneyInText(Cents(2500))), QStringLiteral("Registrar abono")});
        }
        {
            // Every state of a row and a card, on tickets made here.
            TicketEvent e = stored(meal);
            // Makes a ticket with n as both id and number, a price of 25.00 and a paid amount
            // given in whole units and turned into cents. Without a holder the name stays unset
            // instead of becoming an empty text. Numbers below 10 share sale 1 and the others have
            // no sale, so 3, 4 and 8 belong to one purchase.
            auto make = [](qint64 n, const QString &status, const QString &holder, double paid) {
                Ticket t;
                t.id = n;
                t.number = n;
                t.code = QStringLiteral("k7Qx%1Zp2").arg(n);
                t.status = status;
                t.price = 25_money;
                t.paid = centsOf(paid);
                t.productName = QStringLiteral("Pollada");
                if (!holder.isEmpty())
                    t.holderName = holder;
                t.saleId = n < 10 ? std::optional<qint64>(1) : std::nullopt;
                return t;
            };
            // Handed to a seller and not yet sold: no buyer and nothing paid, which is why its row
            // names the seller.
            Ticket seller = make(31, "assigned", "", 0);
            seller.sellerName = QStringLiteral("Nilda Tavemo");
            // A plate with extras, described in its own words and priced at 34.00. With 30.00 paid
            // it owes 4.00, the "debe S/4.00" checked on the cards.
            Ticket extras = make(12, "issued", "Luis Paz", 30);
            extras.what = QStringLiteral("Pollada + Gaseosa + Papas extra");
            extras.price = 34_money;
            extras.soldBy = QStringLiteral("Carmen");
            // One inner list is one row. The three tickets of the second row cost 75.00, with 25 +
            // 10 + 25 = 60.00 paid, hence "debe S/15.00"; their numbers 3, 4 and 8 also leave a
            // gap for the row to write. The last ticket is sold but has no holder and gives "Sin
            // nombre".
            const QList<QList<Ticket>> purchases{
                {make(41, "available", "", 0), make(42, "available", "", 0), make(43, "available", "", 0)},
                {make(3, "issued", "Rosa Quispe", 25), make(4, "issued", "Rosa Quispe", 10), make(8, "issued", "Rosa Quispe", 25)},
                {extras},
                {make(20, "redeemed", "Juan Pérez", 25)},
                {seller},
                {make(22, "refunded", "Eva Luna", 0)},
                {make(23, "issued", "", 25)}};
            auto *rows = new Page(QStringLiteral("Tickets"));
            rows->body()->setSpacing(10);
            for (const QList<Ticket> &p : purchases)
                rows->body()->addWidget(new TicketPurchaseRow(p, e, {}, rows));
            rows->body()->addStretch(1);
            Gallery::Window window;
            window.show(rows);
            verifyAtEachSize(window, QStringLiteral("tickets_rows"),
                             {QStringLiteral("Sin vender"), QStringLiteral("Por entregar"), QStringLiteral("Entregado"),
                              QStringLiteral("Con Nilda Tavemo"), QStringLiteral("Devuelto"), QStringLiteral("Sin nombre"),
                              QStringLiteral("debe S/15.00"), QStringLiteral("Vendió Carmen")});
            // The same kinds of ticket as full cards in a grid that follows the page's width. The
            // available tickets are left out here, as is the sold one without a name.
            auto *cards = new Page(QStringLiteral("Tickets"));
            auto *grid = new CardGrid(cards);
            grid->setSpacing(12);
            grid->followWidth(cards);
            QList<QWidget *> shownCards;
            for (const Ticket &t : {extras, make(20, "redeemed", "Juan Pérez", 25), seller, make(22, "refunded", "Eva Luna", 0)})
                shownCards << new TicketCard(t, e, grid);
            grid->setCards(shownCards);
            cards->body()->addWidget(grid);
            cards->body()->addStretch(1);
            window.show(cards);
            verifyAtEachSize(window, QStringLiteral("tickets_cards"), {QStringLiteral("debe S/4.00"), QStringLiteral("Entregado")});
        }
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *board = new TicketBoardScreen(AppSession::api(), stored(raffle), bike);
            window.navigator()->push(board);
            settled(board);
            call("POST", QStringLiteral("/api/ticket-events/%1/tickets/redeem").arg(raffle), {{"number", 11}});
            // The board chooses tickets by id, so the printed numbers are looked up first. None of
            // the three may be taken already; three at 5.00 give the 15.00 on the charge button.
            for (const Ticket &t : board->tickets())
                if (t.number == 30 || t.number == 31 || t.number == 45)
                    board->toggle(t.id);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_board"),
                             {QStringLiteral("Elige tu número"), QStringLiteral("3 números · Cobrar S/15.00")});
            // Opens the question who the buyer is. The choice made on the board carries over, so
            // the button there again shows 15.00.
            board->sell();
            QTest::qWait(200);
            verifyAtEachSize(window, QStringLiteral("tickets_board_buyer"),
                             {QStringLiteral("¿A quién se lo vendiste?"), QStringLiteral("Marcar vendido y cobrar S/15.00")});
        }
        {
            // Set before the door page is made, so the page starts without a camera whether or not
            // the machine running the test has one.
            CameraFeed::setStandIn(CameraFeed::StandIn::NoCamera);
            Gallery::Window window;
            window.show(new QWidget);
            auto *door = new TicketScanScreen(AppSession::api(), stored(party));
            window.navigator()->push(door);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_door"),
                             {QStringLiteral("Entregar en la puerta"), QStringLiteral("Apunta al QR del ticket"),
                              QStringLiteral("Abrir imagen…")});
            // The real code of the admission sold above. If the sale had failed, the message shows
            // the server's ticket instead of leaving an unexplained failure at the scan.
            const QString code = ana.value("code").toString();
            QVERIFY2(!code.isEmpty(), qPrintable(QJsonDocument(ana).toJson()));
            // The stand-in may first let idle connections of the pictures go.
            auto check = [door](const QString &scanned) {
                // Drops the previous answer first. Without this, last() would still hold the
                // earlier result, the wait would end at once and the next picture would show the
                // old answer.
                door->again();
                door->onScan({scanned});
                // The answer comes from the server, so the event loop has to run while waiting.
                // After 20 seconds without one this returns false and the QVERIFY around the call
                // fails.
                return QTest::qWaitFor([door] { return door->last().has_value(); }, 20000);
            };
            // The first scan uses the admission up, and the second scan of the same code below
            // depends on that. Swapping or dropping one of them changes which answer the door
            // gives.
            QVERIFY(check(code));
            verifyAtEachSize(window, QStringLiteral("tickets_door_let_in"),
                             {QStringLiteral("Puede entrar"), QStringLiteral("Ana Rojas"), QStringLiteral("Escanear otro")});
            QVERIFY(check(code));
            verifyAtEachSize(window, QStringLiteral("tickets_door_already"),
                             {QStringLiteral("Esta entrada ya se usó"), QStringLiteral("Ana Rojas")});
            QVERIFY(check(QStringLiteral("not-a-ticket")));
            verifyAtEachSize(window, QStringLiteral("tickets_door_unknown"), {QStringLiteral("Ese ticket no es de este evento")});
            // "Scan another" brings the card that says what to do without a camera back.
            door->again();
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_door_again"),
                             {QStringLiteral("Esta pantalla necesita una cámara. Si esta computadora no tiene, escribe el "
                                             "número del ticket abajo.")});
            CameraFeed::setStandIn(CameraFeed::StandIn::None);
        }
        // Clears the address and the header function before the server of this slot goes away, so
        // the shared cache does not keep asking it for pictures. The base address the app uses is
        // reset below for the same reason.
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The barcode scanner without a camera (its card with the typed code and
    // the picture file) on a phone and a desktop, over a camera's picture of
    // a packet, and the camera page with its shutter.
    void scanner() {
        CameraFeed::setStandIn(CameraFeed::StandIn::NoCamera);
        // Saved once at the default size, the phone's, and then again in a window that goes
        // through the other sizes with its texts checked.
        verifyPicture(Gallery::save(new BarcodeScannerScreen, QStringLiteral("scanner_no_camera")), Gallery::kPhone);
        {
            Gallery::Window window;
            window.show(new BarcodeScannerScreen);
            verifyAtEachSize(window, QStringLiteral("scanner_no_camera"),
                             {QStringLiteral("Escanear"), QStringLiteral("Usar este código"), QStringLiteral("Abrir imagen…")});
        }
        LocaleController::instance().setCode(QStringLiteral("en"));
        verifyPicture(Gallery::save(new BarcodeScannerScreen, QStringLiteral("scanner_no_camera_desktop_en"), Gallery::kDesktop),
                      Gallery::kDesktop);
        LocaleController::instance().setCode(QStringLiteral("es"));
        // From here on the pages believe in a camera, and its pictures are handed in by the test
        // through feed().
        CameraFeed::setStandIn(CameraFeed::StandIn::Camera);
        // A packet on a counter, its label turned to the camera.
        QImage packet(1280, 720, QImage::Format_RGB32);
        {
            packet.fill(QColor(0x6B5B4B));
            // Lives in this inner block so that painting has ended before the picture is passed to
            // a feed.
            QPainter p(&packet);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0xE9D8A6));
            p.setPen(Qt::NoPen);
            // The packet is centred: 290 + 700 + 290 fills the width of 1280, and 120 + 480 + 120
            // the height of 720. The label drawn next is centred on the same point, 640 by 360.
            p.drawRoundedRect(QRect(290, 120, 700, 480), 24, 24);
            p.setBrush(Qt::white);
            p.drawRect(QRect(460, 270, 360, 180));
            // EAN-13 has 13 digits; the writer is given 12 and works out the last one, here 1. The
            // 340 by 160 code is drawn from 470, 280 and the label starts at 460, 270, so 10
            // pixels of white remain on each side besides the margin in the code itself.
            const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(10).encode("775012345678", 340, 160);
            // Copies the set bits as black pixels and leaves the rest as the label's white. Pixels
            // are set directly and not painted, so smoothing does not blur the edges of the bars.
            for (int y = 0; y < bits.height(); ++y)
                for (int x = 0; x < bits.width(); ++x)
                    if (bits.get(x, y))
                        packet.setPixel(470 + x, 280 + y, qRgb(0, 0, 0));
        }
        {
            Gallery::Window window;
            auto *screen = new BarcodeScannerScreen;
            // Decoding is emptied before the first picture arrives. The packet carries a readable
            // barcode, and the picture wanted is the scanner still looking at it, not what follows
            // a successful scan.
            screen->cameraView()->feed()->setDecoding({});
            window.show(screen);
            screen->cameraView()->feed()->feed(packet);
            verifyPicture(window.save(QStringLiteral("scanner_camera")), Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("scanner_camera"), {QStringLiteral("Escanear")});
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            auto *screen = new CameraCaptureScreen({1600, 70});
            window.show(screen);
            // Fed once the page is on show, so the picture has the packet behind the shutter and
            // not an empty view. This page is pictured on the desktop first and then at the other
            // sizes.
            screen->cameraView()->feed()->feed(packet);
            verifyPicture(window.save(QStringLiteral("camera_capture_desktop")), Gallery::kDesktop);
            verifyAtEachSize(window, QStringLiteral("camera_capture"), {QStringLiteral("Tomar una foto")});
        }
        CameraFeed::setStandIn(CameraFeed::StandIn::None);
    }
};

// Supplies the program's main function for the class above. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this .cpp and not in a header; without it the build
// lacks the class's meta-object code.
TARVIK_TEST_MAIN_SHARDED(TestGalleryTickets)
#include "tst_gallery_tickets.moc"
