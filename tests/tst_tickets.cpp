// The tickets area: the events list, the event page in its form and detail
// modes with its hours, day and time fields, the products and their sheet.
// Hours, sorts, chips and counts as tables; the real pages against the
// stand-in server.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"
#include "support/screen_host.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/session.h"
#include "api/tickets_api.h"
#include "core/clock.h"
#include "core/db.h"
#include "core/json.h"
#include "core/money.h"
#include "core/stand_in_server.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "models/tickets.h"
#include "screens/tickets/event_date_field.h"
#include "screens/tickets/event_hours.h"
#include "screens/tickets/event_look.h"
#include "screens/tickets/event_time_field.h"
#include "screens/tickets/hour_sheet.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_basket.h"
#include "screens/tickets/ticket_event_card.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_events_screen.h"
#include "screens/tickets/ticket_picture_fetch.h"
#include "screens/tickets/ticket_product_sheet.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "screens/tickets/ticket_send.h"
#include "screens/tickets/ticket_sold_sheet.h"
#include "shell/api_place_lookups.h"
#include "ui/address_field.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/field_button.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include "api/config.h"

#include <httplib.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimeZone>

namespace {

// Without a day, heldOn stays unset, which is how the sort and date-block checks get their undated
// events. With a day, the event starts at local midnight, and the hours stay out of it.
TicketEvent eventOn(const std::optional<QDate> &day, const QString &name = QStringLiteral("E"),
                    const QString &status = QStringLiteral("active")) {
    TicketEvent e;
    e.name = name;
    e.status = status;
    if (day)
        e.heldOn = QDateTime(*day, QTime(0, 0));
    return e;
}

// Keeps the order of the list it is given, so a comparison with a list of names checks the sorting
// as well as the selection.
QStringList names(const QList<TicketEvent> &events) {
    QStringList out;
    for (const TicketEvent &e : events)
        out << e.name;
    return out;
}

// A label that is not there gives a marker text holding its name instead of a null pointer. The
// comparison in the test then fails with a readable message and does not crash.
QString labelText(QWidget *root, const QString &name) {
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Clicks the first button of that name on view (rows drawn again leave the
// old ones hidden until they go), then lets the page draw.
void click(QWidget *root, const QString &name) {
    QAbstractButton *button = nullptr;
    // The search is repeated for up to two seconds because the button may still be waiting to be
    // drawn or enabled. The inner loop runs to its end, so with several matches on view the last
    // one found is pressed.
    const bool found = QTest::qWaitFor(
        [&] {
            for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name))
                if (b->isVisible() && b->isEnabled())
                    button = b;
            return button != nullptr;
        },
        2000);
    // A failed check here returns from this helper, not from the test that called it. The failure
    // is recorded, but the calling test goes on with its next line.
    QVERIFY2(found, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(WindowInput::settle());
}

// Builds a product without a server. A quantity of 0 stands for no limit, while an unset remaining
// figure beside a quantity above 0 means a limit whose rest is unknown; the basket tests use both.
TicketEventProduct product(qint64 id, const QString &kind, double price, qint64 quantity,
                           std::optional<qint64> remaining = std::nullopt, std::optional<qint64> parent = std::nullopt) {
    TicketEventProduct p;
    p.id = id;
    p.name = QStringLiteral("P%1").arg(id);
    p.kind = kind;
    p.price = centsOf(price);
    p.quantity = quantity;
    p.remaining = remaining;
    p.parentId = parent;
    return p;
}

Ticket ticket(qint64 number, const QString &holder = {}, const QString &what = {}) {
    Ticket t;
    // The id is kept apart from the number, so ticket 7 has id 107 and a mix-up of the two would
    // show in a test.
    t.id = number + 100;
    t.number = number;
    t.code = QStringLiteral("c%1").arg(number);
    // Price and paid are equal, so the ticket counts as paid in full.
    t.price = 25_money;
    t.paid = 25_money;
    t.productName = QStringLiteral("Pollada");
    // An empty argument leaves the field as the model made it. The message test relies on this: a
    // ticket without its own text is described by its product name.
    if (!what.isEmpty())
        t.what = what;
    if (!holder.isEmpty())
        t.holderName = holder;
    return t;
}

// The toasts on view: a newer one lies over an older one, each leaving in its own time.
QStringList shownToasts(QWidget *root) {
    QStringList out;
    // The search starts at the window and not at the widget passed in, because the toasts need not
    // be children of the block that raised them.
    for (Toast *t : root->window()->findChildren<Toast *>())
        if (t->isVisible())
            out << t->message();
    return out;
}

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    ScriptServer script;
    QString before;
    // The old address is read in the initializer list, before the body replaces it. The server has
    // to be started first, since its base address is asked for right after.
    Scripted() : before(config::backendBaseUrl()) {
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // Runs before the members are destroyed, so the client is pointed back at the old address
    // while the script server still exists. As a local object it does this even when a failed
    // check leaves the test early.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
};

} // namespace

// One server, one account and one book serve the whole class, and events stay stored from one test
// to the next. A test that counts stored events or takes the first of them has to call
// clearEvents() before it starts.
class TicketsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Filled by the sign-in in initTestCase(). The token and book id in it go with each request of
    // call(), so that helper is of no use before the sign-in has worked.
    ServerFixture::Account m_owner;

    // Talks to the server directly as the signed-in owner, past the pages under test. The tests
    // use it to set the scene, to act as a second counter, and to read back what a page really
    // stored.
    ServerFixture::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
    }
    // Asks the server again on each call and reads the answer with the app's own model reader, so
    // it shows the state after a page has acted and not a copy held from before.
    QList<TicketEvent> storedEvents() {
        const JsonDocument doc = JsonDocument::parse(call("GET", "/api/ticket-events").body);
        return JsonReader(doc.root()).list<TicketEvent>("items");
    }
    TicketEvent storedEvent(qint64 id) {
        for (const TicketEvent &e : storedEvents())
            if (e.id == id)
                return e;
        // An id that is not stored gives a default event. A test that expects a status or products
        // then fails on its comparison.
        return {};
    }
    // Stores an event through the server and returns its id, or 0 when the answer carries none.
    // The default day lies well ahead, and a test that needs a finished event or a draft passes
    // another status.
    qint64 makeEvent(const QString &name, const QString &kind = "comida", const QString &status = "active",
                     const QString &day = "2031-05-10") {
        return call("POST", "/api/ticket-events",
                    {{"name", name}, {"kind", kind}, {"heldOn", day}, {"heldAtText", "18:00-22:00"}, {"status", status}})
            .json.value("id")
            .toInteger();
    }
    // The price travels as text, so a figure such as 19.99 reaches the server without passing
    // through a double. An extra that belongs to one plate needs that plate's id, so the plate has
    // to be added first.
    qint64 addProduct(qint64 event, const QString &name, const QString &kind, int quantity,
                      std::optional<qint64> parent = std::nullopt, const QString &price = QStringLiteral("10.00")) {
        const QJsonObject body{{"name", name},         {"kind", kind},
                               {"price", price},       {"cost", "0.00"},
                               {"quantity", quantity}, {"parentId", parent ? QJsonValue(*parent) : QJsonValue()}};
        const QJsonArray products =
            call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(event), body).json.value("products").toArray();
        // The answer lists the event's products and the new one is taken from the end, so this
        // helper depends on the server appending what was just added.
        return products.last().toObject().value("id").toInteger();
    }
    // The force flag lets events go that have already sold or handed out tickets; without it, what
    // an earlier test or data row sold could keep its event in the way.
    void clearEvents() {
        for (const TicketEvent &e : storedEvents())
            call("DELETE", QStringLiteral("/api/ticket-events/%1?force=1").arg(e.id));
    }

    // The event page over a blank page, and what it closed with.
    struct Host : ScreenHost<TicketEventPage> {
        // Three modes come from two arguments: no event opens the form for a new one, an event
        // alone opens its detail page, and an event with editing set opens the form on a saved
        // event.
        Host(const std::optional<TicketEvent> &event, bool editing = false)
            : ScreenHost(new TicketEventPage(AppSession::api(), AppSession::session(), event, editing)) {
            // The page is laid out before the test touches it, so geometry and visibility can be
            // read straight after construction.
            letLayoutsRun();
        }
    };

private slots:
    // If a check fails here, Qt Test skips the test functions. The interface is put in English for
    // the texts they compare, while the server answers in the account's language, which is why
    // some expected refusals are in Spanish.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        QVERIFY(AppSession::signInToNewBook(*m_server, m_owner, QStringLiteral("Kermesse"), QStringLiteral("PEN")));
    }
    void cleanupTestCase() { ApiService::instance().session().logout(); }
    // Qt Test calls this after each test function and each data row, also after a failed one. It
    // undoes a fixed clock and a switch to Spanish, so neither leaks into the next test.
    void cleanup() {
        Clock::setFixed(std::nullopt);
        LocaleController::instance().setCode(QStringLiteral("en"));
    }

    // The stored column is what the parsed hours write back, and it is empty when the text cannot
    // be read. In those rows both languages show the typed text unchanged, so nothing the user
    // wrote is lost from view.
    void hours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        // The blanks are dropped and the one-digit hour is padded for storing, while the shown
        // forms keep the hour unpadded.
        QTest::newRow("blanks around") << " 9:05 "
                                       << "09:05"
                                       << "9:05 AM"
                                       << "9:05";
        QTest::newRow("start and end") << "18:00-22:30"
                                       << "18:00-22:30"
                                       << "6:00 PM – 10:30 PM"
                                       << "18:00 – 22:30";
        // Reading stops after two pieces: 23:00 is dropped, both from what is stored and from what
        // is shown.
        QTest::newRow("a third piece") << "18:00-20:00-23:00"
                                       << "18:00-20:00"
                                       << "6:00 PM – 8:00 PM"
                                       << "18:00 – 20:00";
        // The end is a good time by itself, but without a start the whole text counts as
        // unreadable and is shown as typed.
        QTest::newRow("end alone") << "-22:00"
                                   << ""
                                   << "-22:00"
                                   << "-22:00";
        // An empty end is not an error here: the start is kept and the hyphen goes.
        QTest::newRow("start and hyphen") << "18:00-"
                                          << "18:00"
                                          << "6:00 PM"
                                          << "18:00";
        QTest::newRow("hour 24") << "24:00"
                                 << ""
                                 << "24:00"
                                 << "24:00";
        QTest::newRow("minute 60") << "18:60"
                                   << ""
                                   << "18:60"
                                   << "18:60";
        // A 12-hour text is not turned into 19:30. Only the 24-hour form is read, although English
        // shows its times with AM and PM.
        QTest::newRow("12-hour") << "7:30 pm"
                                 << ""
                                 << "7:30 pm"
                                 << "7:30 pm";
        QTest::newRow("seconds") << "18:00:00"
                                 << ""
                                 << "18:00:00"
                                 << "18:00:00";
    }
    // The hours text reads, stores and shows by its one rule, in either language.
    void hours() {
        QFETCH(QString, text);
        QTEST(EventHours::parse(text).store(), "stored");
        QTEST(EventHours::show(text), "english");
        // The switch has to come after the English check, since show() follows the current
        // language. cleanup() sets it back for the next row.
        LocaleController::instance().setCode(QStringLiteral("es"));
        QTEST(EventHours::show(text), "spanish");
    }

    // A drafted time reads only as "HH:MM"; the hour sheet offers only later times.
    void clockAndHourSheet() {
        // A text that is not a whole time gives no value and not a guess: 25:00 is out of range,
        // and a bare 9 has no minutes.
        QCOMPARE(TicketEventPage::parseClock("09:30"), std::optional<QTime>(QTime(9, 30)));
        QVERIFY(!TicketEventPage::parseClock("25:00"));
        QVERIFY(!TicketEventPage::parseClock("9"));
        const QTime six(18, 0);
        // The limit itself is refused, so with a start at 18:00 the first end on offer is 18:30.
        // Half past midnight counts as earlier in the same day, which means an event cannot be
        // given hours that run over midnight.
        QVERIFY(!HourSheet::allowed(18, 0, six));
        QVERIFY(HourSheet::allowed(18, 30, six));
        QVERIFY(HourSheet::allowed(19, 0, six));
        QVERIFY(!HourSheet::allowed(0, 30, six));
        QCOMPARE(HourSheet::meridiem(0), QStringLiteral("12 am"));
        QCOMPARE(HourSheet::meridiem(12), QStringLiteral("12 pm"));
        QCOMPARE(HourSheet::meridiem(13), QStringLiteral("1 pm"));
        // A half hour is taken over as it is, but 18:15 opens the sheet at minute 0, because a
        // quarter is not kept.
        HourSheet halfPast(QStringLiteral("From"), QTime(18, 30), std::nullopt);
        QCOMPARE(halfPast.minute(), 30);
        HourSheet quarter(QStringLiteral("From"), QTime(18, 15), std::nullopt);
        QCOMPARE(quarter.minute(), 0);
    }

    // Running or finished, searched in name, kind and place, sorted with the
    // undated events last in both date orders.
    void matchingAndSorts() {
        const QDate d(2031, 3, 1);
        // The list is out of order on purpose and holds two undated events, one done and one
        // cancelled. The last two count as finished, so the running list has four events and the
        // finished one has two.
        QList<TicketEvent> events{eventOn(d.addDays(5), "Bingo"),
                                  eventOn(std::nullopt, "Anticuchada"),
                                  eventOn(d, "pollada"),
                                  eventOn(d.addDays(2), "Rifa", "done"),
                                  eventOn(std::nullopt, "Cena", "draft"),
                                  eventOn(d.addDays(1), "Baile", "cancelled")};
        // The place and the kind are given words that no event name contains, so a hit on them
        // further down can only come from those fields.
        events[0].location = QStringLiteral("Local comunal");
        events[2].kind = QStringLiteral("comida");
        QCOMPARE(names(TicketEventsScreen::matching(events, false, {}, EventSort::Soonest)),
                 (QStringList{"pollada", "Bingo", "Anticuchada", "Cena"}));
        // Only the dated part turns round: day 5 now comes before day 0, while the two undated
        // events stay behind them in the same order as before.
        QCOMPARE(names(TicketEventsScreen::matching(events, false, {}, EventSort::Latest)),
                 (QStringList{"Bingo", "pollada", "Anticuchada", "Cena"}));
        QCOMPARE(names(TicketEventsScreen::matching(events, false, {}, EventSort::Name)),
                 (QStringList{"Anticuchada", "Bingo", "Cena", "pollada"}));
        // With the flag set the list holds the finished events: the cancelled one on day 1 comes
        // before the done one on day 2.
        QCOMPARE(names(TicketEventsScreen::matching(events, true, {}, EventSort::Soonest)),
                 (QStringList{"Baile", "Rifa"}));
        QCOMPARE(names(TicketEventsScreen::matching(events, false, "comun", EventSort::Soonest)), QStringList{"Bingo"});
        QCOMPARE(names(TicketEventsScreen::matching(events, false, "comida", EventSort::Soonest)),
                 QStringList{"pollada"});
        // Two undated events compare as equal, so neither is put before the other on the strength
        // of a date it does not have.
        QCOMPARE(TicketEventsScreen::byDate(events[1], events[4], true), 0);
        QCOMPARE(TicketEventCard::dateBlock(events[1]), (QPair<QString, QString>("—", "?")));
    }

    // The chip covers today and the three days after it. Four days ahead or one day back gives an
    // empty text, and so does a done event even today, while a cancelled one keeps its chip.
    void soonChip_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chip");
        QTest::newRow("today") << 0 << "active"
                               << "Today";
        QTest::newRow("tomorrow") << 1 << "active"
                                  << "Tomorrow";
        QTest::newRow("in 3 days") << 3 << "draft"
                                   << "In 3 days";
        QTest::newRow("in 4 days") << 4 << "active"
                                   << "";
        QTest::newRow("yesterday") << -1 << "active"
                                   << "";
        QTest::newRow("done today") << 0 << "done"
                                    << "";
        QTest::newRow("cancelled tomorrow") << 1 << "cancelled"
                                            << "Tomorrow";
    }
    // The "soon" chip counts calendar days from the fixed clock's today.
    void soonChip() {
        QFETCH(int, days);
        QFETCH(QString, status);
        // Today is passed in as 30 March, so the row with 3 days falls on 2 April. Counting by day
        // of the month would give a wrong distance there.
        QTEST(EventLook::soonText(eventOn(QDate(2031, 3, 30).addDays(days), "E", status), QDate(2031, 3, 30)), "chip");
    }

    // More sold than on offer fills the bar and says so; nothing on offer counts what sold.
    void progressLine() {
        TicketEvent e = eventOn(QDate(2031, 1, 1));
        e.onOffer = 10;
        e.sold = 12;
        // 12 sold of 10 would be 1.2; the fraction is held at 1.0 so the bar stays within its
        // frame, and the text below still gives the real figures.
        QCOMPARE(*e.soldFraction(), 1.0);
        QCOMPARE(EventLook::progressText(e), QStringLiteral("12 of 10 sold"));
        // With 0 on offer there is no total to compare with, so the text drops the "of" part and
        // gives the sold count alone.
        e.onOffer = 0;
        QCOMPARE(EventLook::progressText(e), QStringLiteral("12 sold"));
        e.sold = 0;
        QCOMPARE(EventLook::progressText(e), QStringLiteral("Nothing sold yet"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(EventLook::progressText(e), QStringLiteral("Sin ventas todavía"));
    }

    // A new event without name, day or time shows the three messages and
    // sends nothing; equal times are refused; yesterday only for a saved event.
    void formChecksBeforeSending() {
        clearEvents();
        // The fixed clock makes 9 April yesterday and 12 April a day ahead, whenever the test is
        // run.
        Clock::setFixed(QDateTime(QDate(2031, 4, 10), QTime(10, 0)));
        Host host(std::nullopt);
        TicketEventPage *page = host.screen;
        page->save();
        letLayoutsRun();
        QCOMPARE(page->findChild<TextField *>("eventNameField")->error(), QStringLiteral("Give the event a name"));
        QCOMPARE(page->findChild<EventDateField *>("eventDate")->error(), QStringLiteral("Choose the date"));
        QCOMPARE(page->findChild<EventTimeField *>("eventFrom")->error(), QStringLiteral("Choose the time"));
        // Read straight after the save: a page that had sent a request would still be busy waiting
        // for the answer.
        QVERIFY(!page->isBusy());

        QTest::keyClicks(page->findChild<QLineEdit *>("eventName"), QStringLiteral("Pollada"));
        // The picked signals are emitted on the fields themselves, so the page reacts as it would
        // to a choice without the date and hour sheets being opened.
        emit page->findChild<EventDateField *>("eventDate")->picked(QDate(2031, 4, 9));
        emit page->findChild<EventTimeField *>("eventFrom")->picked(QTime(18, 0));
        emit page->findChild<EventTimeField *>("eventTo")->picked(QTime(18, 0));
        page->save();
        letLayoutsRun();
        QCOMPARE(page->findChild<EventDateField *>("eventDate")->error(),
                 QStringLiteral("That day has gone. Pick the day of the event."));
        QCOMPARE(page->findChild<EventTimeField *>("eventFrom")->error(),
                 QStringLiteral("The end cannot be before the start."));
        // The server is asked too, so the test shows that two refused saves stored nothing and
        // does not rest on the error texts alone.
        QVERIFY(storedEvents().isEmpty());

        // The To field waits for a start; a saved event may keep a day gone by.
        emit page->findChild<EventDateField *>("eventDate")->picked(QDate(2031, 4, 12));
        // The start of 18:00 picked earlier is still in the form, so a later end is enough to make
        // the hours valid. Together they are stored as 18:00-22:00.
        emit page->findChild<EventTimeField *>("eventTo")->picked(QTime(22, 0));
        // The spy is attached before the save, so the signal cannot be missed however fast the
        // answer comes.
        QSignalSpy settled(page, &TicketEventPage::settled);
        page->save();
        QVERIFY(settled.wait(5000));
        QCOMPARE(host.closedWith, std::optional<QVariant>(true));
        QCOMPARE(storedEvents().size(), 1);
        TicketEvent saved = storedEvents().first();
        QCOMPARE(saved.heldAtText, std::optional<QString>("18:00-22:00"));
        // The day is moved behind the fixed clock on the server directly, because the form for a
        // new event would refuse it.
        call("PATCH", QStringLiteral("/api/ticket-events/%1").arg(saved.id), {{"heldOn", "2031-04-01"}});
        Host edit(storedEvent(saved.id), true);
        QSignalSpy editSettled(edit.screen, &TicketEventPage::settled);
        edit.screen->save();
        QVERIFY(editSettled.wait(5000));
        // A new event closes the page with true, but an edited one closes it with the event
        // itself, which lets the page below show the change. Code that reads the result has to
        // expect both types.
        QVERIFY(edit.closedWith && edit.closedWith->metaType() == QMetaType::fromType<TicketEvent>());
    }

    // The event's place, picked from the stand-in's suggestions by a click
    // through the window as a mouse does: the press keeps the field's focus,
    // so the list is still there when the click lands.
    void placePickedByClick() {
        // The lookups are shared by the whole program. The old ones are kept and put back on
        // leaving the test, also after a failed check, so later tests do not get suggestions from
        // this server.
        const PlaceLookups before = PlaceLookups::shared();
        PlaceLookups::shared() = apiPlaceLookups(AppSession::api());
        const auto restore = qScopeGuard([before] { PlaceLookups::shared() = before; });
        ScreenHost<TicketEventPage> host(
            new TicketEventPage(AppSession::api(), AppSession::session(), std::nullopt, false), QSize(1200, 800));
        letLayoutsRun();
        auto *where = host.screen->findChild<AddressField *>(QStringLiteral("eventWhere"));
        WindowInput::click(where->edit());
        QTest::keyClicks(where->edit(), QStringLiteral("Larco 345"));
        QAbstractButton *first = nullptr;
        // The suggestions arrive some time after the typing, so the button is looked up afresh on
        // each try. The null check comes first because there may be no such button yet.
        QTRY_VERIFY((first = where->findChild<QAbstractButton *>(QStringLiteral("suggestion_0"))) && first->isVisible());
        // The click goes through the window at a position, so the row has to be scrolled into view
        // and laid out before it can be hit.
        WindowInput::bringIntoView(first);
        letLayoutsRun();
        WindowInput::click(first);
        QTRY_VERIFY(where->text().startsWith(QStringLiteral("Av. José Larco 345")));
        QVERIFY(where->suggestions().isEmpty());
    }

    // The To field waits for a start and looks it: an empty frame, its dash
    // and icon light grey where an open field's icon is mid grey; a press
    // on it opens nothing. A start picked wakes it.
    void toFieldLooksDisabledWithoutAStart() {
        clearEvents();
        Host host(std::nullopt);
        auto *to = host.screen->findChild<FieldButton *>("eventToBox");
        auto *from = host.screen->findChild<FieldButton *>("eventFromBox");
        QVERIFY(to && from);
        QVERIFY(!to->isEnabled());
        // Draws the widget into an image and counts the pixels that have exactly the wanted
        // colour. The alpha byte is masked off on both sides, and blended edge pixels do not
        // match, so the checks ask for some or none and not for a fixed number.
        auto count = [](QWidget *w, ColorRole role) {
            const QImage image = w->grab().toImage();
            const QRgb wanted = themeColor(role).rgb() & 0xFFFFFF;
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += (image.pixel(x, y) & 0xFFFFFF) == wanted;
            return n;
        };
        // The centre of the field is used as a spot that shows the plain background, away from the
        // text and the icon, so one pixel is enough to tell the two fills apart.
        const QPoint inside(to->width() / 2, to->height() / 2);
        QCOMPARE(count(from, ColorRole::Muted) > 0, true);
        QCOMPARE(count(to, ColorRole::Muted), 0);
        QVERIFY(count(to, ColorRole::Hint) > 0);
        QCOMPARE(to->grab().toImage().pixelColor(inside), themeColor(ColorRole::Surface));
        QCOMPARE(from->grab().toImage().pixelColor(inside), themeColor(ColorRole::FieldFill));
        // The press goes through the window like a real one, so it also covers the case where a
        // disabled field would let the click through to something that opens the hour sheet.
        WindowInput::click(to);
        letLayoutsRun();
        QVERIFY(!host.window.navigator()->findChild<HourSheet *>());
        emit host.screen->findChild<EventTimeField *>("eventFrom")->picked(QTime(18, 0));
        letLayoutsRun();
        QVERIFY(to->isEnabled());
        // The mid grey that was missing a moment ago has to be there now, which shows that the
        // field was painted again and not just enabled.
        QVERIFY(count(to, ColorRole::Muted) > 0);
    }

    // A draft's plates are made first, so its extra finds the plate it names;
    // an extra naming no plate goes with every plate.
    void draftedProductsPlatesFirst() {
        clearEvents();
        Host host(std::nullopt);
        TicketEventDraft d;
        d.kind = QStringLiteral("comida");
        d.name = QStringLiteral("Pollada pro fondos");
        d.heldOn = QDateTime(QDate(2031, 6, 1), QTime(0, 0));
        d.from = QStringLiteral("12:00");
        d.to = QStringLiteral("16:00");
        d.location = QStringLiteral("Local comunal");
        // The order and the names carry the cases: an extra stands before the plate it names and
        // spells it in lower case, one plate has no name, and one extra names a plate that is not
        // in the draft.
        d.products = {TicketProductDraft{"Gaseosa", "extra", 5_money, 0_money, 0, "pollada"},
                      TicketProductDraft{"Pollada", "plato", 25_money, 0_money, 0, {}},
                      TicketProductDraft{"", "plato", 3_money, 0_money, 0, {}},
                      TicketProductDraft{"Chicha", "extra", 4_money, 0_money, 0, "Anticucho"},
                      TicketProductDraft{"Pachamanca", "plato", 30_money, 0_money, 0, {}}};
        host.screen->applyDraft(d);
        QSignalSpy settled(host.screen, &TicketEventPage::settled);
        host.screen->save();
        QVERIFY(settled.wait(10000));
        const TicketEvent e = storedEvents().first();
        QCOMPARE(e.name, d.name);
        QCOMPARE(e.location, std::optional<QString>("Local comunal"));
        QStringList order;
        for (const TicketEventProduct &p : e.products)
            order << p.name;
        // Four of the five are stored. The nameless plate is left out, both plates come first in
        // their drafted order, and the extras follow in theirs.
        QCOMPARE(order, (QStringList{"Pollada", "Pachamanca", "Gaseosa", "Chicha"}));
        // The extra drafted for "pollada" is tied to the plate "Pollada", so the name is matched
        // without regard to case. The id it needs exists only once the plate has been made.
        QCOMPARE(e.products[2].parentId, std::optional<qint64>(e.products[0].id));
        // The plate this extra names does not exist, so it is kept without a parent and not
        // dropped.
        QVERIFY(!e.products[3].parentId);
        QCOMPARE(e.products[0].price, 25.0_money);
    }

    // The search bar shows from five events, running and finished counted together.
    void searchBarFromFiveEvents() {
        clearEvents();
        // Three running events and one finished make four, one short of the five the search bar
        // needs.
        for (int i = 0; i < 3; ++i)
            makeEvent(QStringLiteral("Evento %1").arg(i));
        makeEvent(QStringLiteral("Pasado"), "comida", "done");
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new TicketEventsScreen(AppSession::api(), AppSession::session());
        window.navigator()->push(screen);
        // The page's first load may be under way before a spy could be attached, so the test waits
        // for the loading state to end and not for a signal.
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000));
        letLayoutsRun();
        QVERIFY(!screen->findChild<QWidget *>("eventsSearch")->isVisible());
        QVERIFY(screen->findChild<QWidget *>("eventsFinishedToggle")->isVisible());
        // The finished event is stored and brings out its toggle, but it is not among the rows
        // shown, so this is 3 and not 4.
        QCOMPARE(screen->visible().size(), 3);
        makeEvent(QStringLiteral("Quinto"));
        QSignalSpy loaded(screen, &TicketEventsScreen::loaded);
        screen->load(true);
        QVERIFY(loaded.wait(5000));
        letLayoutsRun();
        QVERIFY(screen->findChild<QWidget *>("eventsSearch")->isVisible());
        // Four rows are on view, yet the search bar is there: the finished event is the fifth that
        // counts.
        QCOMPARE(screen->visible().size(), 4);
    }

    // A refused numbers' run or save says so above the page: the cards and
    // fields under the line stay where the user aimed at them.
    void refusalKeepsThePageStill_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("watched");
        // The watched widget must not move when the error appears. In this row it is also the
        // button that is pressed; in the other row it is a field of the form that is being saved.
        QTest::newRow("numbers refused") << false << QStringLiteral("eventMakeNumbers");
        QTest::newRow("save refused") << true << QStringLiteral("eventNameField");
    }
    void refusalKeepsThePageStill() {
        QFETCH(bool, editing);
        QFETCH(QString, watched);
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Rifa"), "rifa");
        // Thirty limited plates without numbers are what brings the numbers card, and so the
        // watched button, onto the detail page.
        addProduct(id, QStringLiteral("Bicicleta"), "plato", 30);
        ScreenHost<TicketEventPage> host(
            new TicketEventPage(AppSession::api(), AppSession::session(), storedEvent(id), editing),
            QSize(1200, 800));
        letLayoutsRun();
        QWidget *target = host.screen->findChild<QWidget *>(watched);
        QVERIFY(target && target->isVisible());
        // The place is taken before the refusal and compared afterwards, so an error line that
        // pushed the page down would fail the test.
        const QRect before = WindowInput::placeOf(target);
        // The scripted server knows none of the event's paths: the call is refused.
        Scripted refusing;
        QSignalSpy settled(host.screen, &TicketEventPage::settled);
        if (editing)
            host.screen->save(false);
        else
            WindowInput::click(target);
        QVERIFY(settled.wait(10000));
        letLayoutsRun();
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("eventError"))->isVisible());
        // The cards are drawn anew with the error: the same one again.
        target = host.screen->findChild<QWidget *>(watched);
        QVERIFY(target && target->isVisible());
        QCOMPARE(WindowInput::placeOf(target), before);
    }

    // The numbers card counts the limited plates only, and goes once they are made.
    void numbersCardLeavesExtrasOut() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Rifa"), "rifa");
        const qint64 plate = addProduct(id, QStringLiteral("Bicicleta"), "plato", 30);
        addProduct(id, QStringLiteral("Papas"), "extra", 12, plate);
        Host host(storedEvent(id));
        // Of the 30 plates and the 12 extras only the plates need numbers, so the figure is 30 and
        // not 42.
        QCOMPARE(TicketEventPage::missingNumbers(*host.screen->event()), 30);
        auto *make = host.screen->findChild<QAbstractButton *>("eventMakeNumbers");
        QVERIFY(make);
        QCOMPARE(make->text(), QStringLiteral("Make the 30 numbers"));
        QSignalSpy settled(host.screen, &TicketEventPage::settled);
        QTest::mouseClick(make, Qt::LeftButton);
        QVERIFY(settled.wait(10000));
        letLayoutsRun();
        QCOMPARE(storedEvent(id).products.first().printed, 30);
        // The card may have been removed or merely hidden when the page was drawn again; either
        // one will do.
        QVERIFY(!host.screen->findChild<QWidget *>("eventNumbersCard") ||
                !host.screen->findChild<QWidget *>("eventNumbersCard")->isVisible());
    }

    // A status picked in the editor is kept even when the editor is left with
    // Back, and the detail page shows it.
    void statusFromEditorShowsAfterBack() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Kermesse"), "comida", "draft");
        Host host(storedEvent(id));
        QCOMPARE(labelText(host.screen, "eventStatusChip"), QStringLiteral("DRAFT"));
        // The editor is a second page of the same class, pushed over the detail page. From here on
        // there are two of them, each with its own signals and its own copy of the event.
        host.screen->openEditor();
        letLayoutsRun();
        auto *editor = qobject_cast<TicketEventPage *>(host.window.navigator()->currentPage());
        QVERIFY(editor && editor->isFormMode());
        QSignalSpy settled(editor, &TicketEventPage::settled);
        // Picking a status sends it at once, without a save of the form. The stored status is
        // therefore checked before Back is pressed.
        editor->setStatus(QStringLiteral("active"));
        QVERIFY(settled.wait(5000));
        QCOMPARE(storedEvent(id).status, QStringLiteral("active"));
        // This spy sits on the detail page, not on the editor: that page has to read its event
        // again when it comes back into view.
        QSignalSpy changed(host.screen, &TicketEventPage::eventChanged);
        host.window.navigator()->back();
        QVERIFY(changed.wait(5000));
        letLayoutsRun();
        QCOMPARE(host.screen->event()->status, QStringLiteral("active"));
        QCOMPARE(labelText(host.screen, "eventStatusChip"), QStringLiteral("SELLING"));
    }

    // An event with nothing sold is deleted after the short question, unforced.
    void deleteWithNothingSold() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Bingo"));
        Host host(storedEvent(id));
        click(host.screen, "eventDelete");
        letLayoutsRun();
        // The question lies over the page as a child of the navigator, so it would not be found by
        // searching the page.
        auto *dialog = host.window.navigator()->findChild<QWidget *>("confirmDialog");
        QVERIFY(dialog);
        QStringList texts;
        for (TextLabel *l : dialog->findChildren<TextLabel *>())
            texts << l->text();
        QVERIFY2(texts.contains(QStringLiteral("The event and everything it sold go with it. This cannot be undone.")),
                 qPrintable(texts.join('|')));
        // Nothing sold goes with it: Delete is a text button in red, not a filled one.
        auto *yes = dialog->findChild<Button *>("confirmYes");
        QCOMPARE(yes->kind(), Button::Kind::Text);
        QCOMPARE(yes->role(), std::optional<ColorRole>(ColorRole::Danger));
        click(host.window.navigator(), "confirmYes");
        // The page closes only after the server has answered, so the result has to be waited for
        // before it is read.
        QVERIFY(QTest::qWaitFor([&] { return host.closedWith.has_value(); }, 5000));
        QCOMPARE(*host.closedWith, QVariant(true));
        QVERIFY(storedEvents().isEmpty());
    }

    // The stock box warns below what is out, and the backend refuses it.
    void productSheetStockWarning() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Pollada"));
        const qint64 plate = addProduct(id, QStringLiteral("Pollada"), "plato", 20);
        // Makes a ticket row for each of the 20 numbers. The two updates below need these rows to
        // work on.
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(id), {{"productId", plate}});
        standin::Db &db = m_server->server().context()->db();
        db.exec("UPDATE tickets SET status = 'issued' WHERE id IN (SELECT id FROM tickets WHERE product_id = ? ORDER BY "
                "number LIMIT 5)",
                {plate});
        db.exec("UPDATE tickets SET status = 'assigned' WHERE id IN (SELECT id FROM tickets WHERE product_id = ? AND "
                "status = 'available' ORDER BY number LIMIT 3)",
                {plate});
        const TicketEvent e = storedEvent(id);
        // The floor is what is out: 5 sold and 3 with sellers make 8. So 7 is too low and 8 is
        // just enough, while 0 passes because it lifts the limit altogether.
        QVERIFY(TicketProductSheet::tooLow("7", e.products.first()));
        QVERIFY(!TicketProductSheet::tooLow("8", e.products.first()));
        QVERIFY(!TicketProductSheet::tooLow("0", e.products.first()));
        Gallery::Window window;
        window.show(new QWidget);
        // The outer value tells whether the sheet called back at all, the inner one whether it
        // came with an event. An empty result at the end therefore means the sheet never reported.
        std::optional<std::optional<TicketEvent>> result;
        TicketProductSheet::show(AppSession::api(), window.navigator()->currentPage(), e, e.products.first(),
                                 std::nullopt, nullptr, [&](const std::optional<TicketEvent> &r) { result = r; });
        letLayoutsRun();
        auto *sheet = window.navigator()->findChild<TicketProductSheet *>();
        QVERIFY(sheet);
        QCOMPARE(labelText(sheet, "productStockFigures"), QStringLiteral("Sold 5 · With sellers 3 · Left 12"));
        QVERIFY(!sheet->findChild<QWidget *>("productDelete"));
        auto *quantity = sheet->findChild<QLineEdit *>("productQuantity");
        // The box already holds the present stock; selecting it makes the typed 7 replace the
        // figure and not add a digit to it.
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("7"));
        QCOMPARE(labelText(sheet, "productStockNote"),
                 QStringLiteral("It cannot go below 8: that is what is already sold or handed out."));
        // The note only warns: the save still goes out, and the refusal that follows comes from
        // the server.
        sheet->save();
        QVERIFY(QTest::qWaitFor([sheet] { return !sheet->isBusy(); }, 5000));
        // The refusal is the server's, in the account's language.
        QCOMPARE(sheet->error(), std::optional<QString>("No puedes poner menos de lo que ya vendiste o entregaste."));
        QVERIFY(!result);
    }

    // More numbers than a product takes: the sheet shows the server's
    // refusal naming the limit and stays open with what was typed.
    void productSheetShowsTheNumbersLimit() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Rifa"), "rifa");
        Gallery::Window window;
        window.show(new QWidget);
        std::optional<std::optional<TicketEvent>> result;
        // Passing no product opens the sheet for a new one.
        TicketProductSheet::show(AppSession::api(), window.navigator()->currentPage(), storedEvent(id), std::nullopt,
                                 std::nullopt, nullptr, [&](const std::optional<TicketEvent> &r) { result = r; });
        letLayoutsRun();
        auto *sheet = window.navigator()->findChild<TicketProductSheet *>();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit *>("productName"), QStringLiteral("Moto"));
        // One more than the 10000 the server allows, so the test sits right on the edge of the
        // limit.
        QTest::keyClicks(sheet->findChild<QLineEdit *>("productQuantity"), QStringLiteral("10001"));
        sheet->save();
        QVERIFY(QTest::qWaitFor([sheet] { return !sheet->isBusy(); }, 5000));
        QCOMPARE(sheet->error(), std::optional<QString>("Hasta 10000 por producto: cada uno lleva su número."));
        QCOMPARE(labelText(sheet, "productError"), *sheet->error());
        QVERIFY(!result);
        // The refusal left nothing behind on the server, so the same sheet can be corrected and
        // saved again.
        QVERIFY(storedEvent(id).products.isEmpty());
    }

    // The basket prices and orders what the steppers count; it keeps within
    // the stock the event was read with.
    void basketLinesAndStock() {
        TicketEvent e;
        // The five products cover the stock cases: 2 left of 5, no limit, an extra with 3 left, a
        // limit of 4 without a figure for what is left, and an unlimited extra that belongs to
        // plate 2.
        e.products = {product(1, "plato", 10, 5, 2), product(2, "plato", 12, 0), product(3, "extra", 2, 3, 3),
                      product(4, "plato", 8, 4), product(5, "extra", 1, 0, std::nullopt, 2)};
        TicketBasket basket(e);
        const TicketEventProduct a = e.products[0], b = e.products[1], x = e.products[2], noRemaining = e.products[3];
        QVERIFY(basket.isEmpty() && basket.lines().isEmpty() && basket.total() == 0);
        basket.setCount(a, 2);
        basket.setExtra(a, x, 3);
        basket.setCount(b, 1);
        const QList<TicketOrderLine> lines = basket.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].toJson(), (QJsonObject{{"productId", 1}, {"quantity", 2},
                                                  {"extras", QJsonArray{QJsonObject{{"productId", 3}, {"quantity", 3}}}}}));
        // A plate without extras is sent without the "extras" key and not with an empty list.
        QCOMPARE(lines[1].toJson(), (QJsonObject{{"productId", 2}, {"quantity", 1}}));
        // Two plates at 10, three extras at 2 and one plate at 12 make 38. The extras are counted
        // once for the whole line and not per plate.
        QCOMPARE(basket.total(), 2 * 10_money + 3 * 2_money + 12_money);
        // Plates only: 2 and 1. The three extras do not add to the number of tickets.
        QCOMPARE(basket.count(), 3);
        // Quantity 5 with 2 left stops at 2; a limit without a figure cannot grow.
        QCOMPARE(*basket.headroomFor(a), 0);
        // No value here means no limit, which is not the same as the 0 of the neighbouring lines,
        // where the plate cannot grow. Code that uses the headroom has to keep the two apart.
        QVERIFY(!basket.headroomFor(b));
        QCOMPARE(*basket.headroomFor(noRemaining), 0);
        // A shared extra: 2 on A and 1 on B use its 3.
        basket.setExtra(a, x, 2);
        basket.setExtra(b, x, 1);
        // The stock of an extra is shared by the plates that carry it, so the count on one plate
        // takes away from what the other can add.
        QVERIFY(!basket.canGrow(x));
        QVERIFY(basket.canGrow(e.products[4]));
        // The extra without a parent is offered on both plates. The one that names plate 2 appears
        // only there.
        QCOMPARE(basket.offeredOn(a).size(), 1);
        QCOMPARE(basket.offeredOn(b).size(), 2);
        // Out and in again goes last; a plate taken to 0 drops its extras.
        basket.setExtra(b, e.products[4], 1);
        basket.setExtra(b, x, 0);
        basket.setExtra(b, x, 1);
        // The extras keep the order in which they were added. Taking one to 0 forgets its place,
        // so product 3 now stands after product 5.
        QCOMPARE(basket.extrasOn(b).last().first, 3);
        basket.setCount(a, 0);
        QVERIFY(basket.extrasOn(a).isEmpty());
        // Plate 2 carries product 3 at 2 and product 5 at 1, which makes the 300 hundredths of the
        // line.
        QCOMPARE(PlateStepper::extrasLine(basket, b),
                 QStringLiteral("+") + moneyInText(Cents(300)) + QStringLiteral(" in extras, shared over the 1 tickets"));
    }

    // An extra not counted yet adds one wherever its chip is clicked, not
    // only on its small (+); one out of stock does nothing.
    void extraChipAddsOnAClick() {
        TicketEvent e;
        // The first extra has no limit. The second has a stock of 4 with 0 left, so its chip must
        // not react.
        e.products = {product(1, "plato", 10, 0), product(2, "extra", 2, 0), product(3, "extra", 3, 4, 0)};
        TicketBasket basket(e);
        const TicketEventProduct plate = e.products[0];
        // The plate has to be counted before its extras, as an extra only goes along with a plate
        // in the basket.
        basket.setCount(plate, 1);
        int changes = 0;
        PlateStepper stepper(basket, plate, [&changes] { ++changes; });
        stepper.resize(600, 200);
        stepper.show();
        letLayoutsRun();
        const QList<QFrame *> chips = stepper.findChildren<QFrame *>(QStringLiteral("extraCounter"));
        QCOMPARE(chips.size(), 2);
        for (QFrame *chip : chips) {
            auto *label = chip->findChild<QLabel *>();
            QVERIFY(label);
            // The press lands in the middle of the chip's text and not on its small plus, which is
            // the point of the test.
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        }
        // Two chips were pressed but one change was reported: the one out of stock does not even
        // call back.
        QCOMPARE(changes, 1);
        QCOMPARE(basket.extraCount(plate, e.products[1]), 1);
        QCOMPARE(basket.extraCount(plate, e.products[2]), 0);
    }

    // The basket's total is what the stand-in charges for the same plates and
    // extras, to the hundredth, prices a double would not add exactly included.
    void basketIsTheRecordedSale_data() {
        QTest::addColumn<QString>("platePrice");
        QTest::addColumn<int>("plates");
        QTest::addColumn<QString>("extraPrice");
        QTest::addColumn<int>("extras");
        // The plates make 0.30 and the extras 0.60, so 0.90 is due. Sums of doubles such as 0.10
        // and 0.20 are not exact, which is why the totals are compared in whole hundredths.
        QTest::newRow("0.10 x 3 and 0.20 x 3") << "0.10" << 3 << "0.20" << 3;
        QTest::newRow("19.99 x 7 and 0.01") << "19.99" << 7 << "0.01" << 1;
        QTest::newRow("1.15 x 9 and 4.35 x 5") << "1.15" << 9 << "4.35" << 5;
        // Four plates make 39999999.96 and the two extras 0.70, so the total is 40000000.66: large
        // amounts have to keep their last hundredth too.
        QTest::newRow("large plates") << "9999999.99" << 4 << "0.35" << 2;
    }
    void basketIsTheRecordedSale() {
        QFETCH(QString, platePrice);
        QFETCH(int, plates);
        QFETCH(QString, extraPrice);
        QFETCH(int, extras);
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Cena"));
        const qint64 plateId = addProduct(id, QStringLiteral("Plato"), "plato", 20, std::nullopt, platePrice);
        const qint64 extraId = addProduct(id, QStringLiteral("Papas"), "extra", 20, plateId, extraPrice);
        const TicketEvent event = storedEvent(id);
        TicketBasket basket(event);
        auto productOf = [&](qint64 productId) {
            // The id must belong to the event just read, since the result of the search is used
            // without a check for the end. Both ids passed below come from addProduct().
            return *std::find_if(event.products.begin(), event.products.end(),
                                 [&](const TicketEventProduct &p) { return p.id == productId; });
        };
        basket.setCount(productOf(plateId), plates);
        basket.setExtra(productOf(plateId), productOf(extraId), extras);
        // The sale is built from the basket's own lines, the same JSON form checked in
        // basketLinesAndStock(), so the server prices exactly what the basket counted.
        QJsonArray items;
        for (const TicketOrderLine &line : basket.lines())
            items.append(line.toJson());
        const ServerFixture::Answer sold = call("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(id),
                                                {{"items", items}, {"name", ""}, {"phone", ""}});
        QCOMPARE(sold.status, 201);
        const JsonDocument doc = JsonDocument::parse(sold.body);
        const QList<Ticket> tickets = JsonReader(doc.root()).list<Ticket>("tickets");
        // There is one ticket per plate. The extras make no tickets of their own; their price is
        // part of the tickets' prices, which is why summing the tickets gives the whole sale.
        QCOMPARE(tickets.size(), plates);
        QCOMPARE(basket.total().hundredths(), Cents::sum(tickets, [](const Ticket &t) { return t.price; }).hundredths());
    }

    // What is still owed after a part payment, as the paid row reads it.
    void owingLogic() {
        // No amount means paid in full, so nothing is owed. An amount of 0 is something else and
        // would leave all 30 owing.
        QCOMPARE(TicketSellScreen::owing(30_money, std::nullopt), 0_money);
        QCOMPARE(TicketSellScreen::paidFromText("12,5", 30_money), 12.5_money);
        QCOMPARE(TicketSellScreen::owing(30_money, 12.5_money), 17.5_money);
        // An amount above the total is cut to the total, so 50 against 30 counts as 30 and the sum
        // owed does not go below zero.
        QCOMPARE(TicketSellScreen::paidFromText("50", 30_money), 30_money);
        QCOMPARE(TicketSellScreen::paidFromText("abc", 30_money), 0_money);
        QCOMPARE(TicketSellScreen::paidFromText("", 30_money), 0_money);
        QCOMPARE(TicketSellScreen::owing(30_money, 29.99_money), 0.01_money);
        TicketEvent e;
        e.status = QStringLiteral("active");
        e.products = {product(1, "plato", 10, 0), product(2, "plato", 10, 0)};
        Gallery::Window window;
        auto *sell = new TicketSellScreen(AppSession::api(), e);
        window.show(sell);
        auto plus = [&](int plate) {
            // The buttons are looked up again for each press, since a change of the basket may
            // draw the steppers anew and make old pointers useless.
            QTest::mouseClick(sell->findChildren<QAbstractButton *>("platePlus").at(plate), Qt::LeftButton);
            letLayoutsRun();
        };
        plus(0);
        plus(1);
        plus(1);
        sell->setPaidInFull(false);
        // One of the first plate and two of the second at 10 each make 30. Leaving "paid in full"
        // fills the box with that total, so until it is changed nothing is owed.
        QCOMPARE(sell->findChild<QLineEdit *>("sellPaid")->text(), QStringLiteral("30.00"));
        QCOMPARE(labelText(sell, "sellOwing"), QStringLiteral("Paid in full"));
        // Removing plates after the amount was typed never leaves it above the total.
        QTest::mouseClick(sell->findChildren<QAbstractButton *>("plateMinus").at(0), Qt::LeftButton);
        letLayoutsRun();
        // The box was filled for three plates. With two left the total is 20, and the amount read
        // from it is cut to that.
        QCOMPARE(*sell->paid(), 20.0);
    }

    // A plate's price and cost and the part paid at the counter read money by
    // the one rule: an amount counts whole, text that is no amount gets the
    // field's error and stops the save or the charge.
    void moneyFields_data() { typedMoneyRows(); }
    void moneyFields() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        const QString unreadable = AppLocalizations::current().unreadableAmount();
        TicketEvent e;
        e.status = QStringLiteral("active");
        // The part paid is held to the total, so the amounts in the shared table must not go
        // beyond this price of 2000. Otherwise they would not come back unchanged at the end of
        // the test.
        e.products = {product(1, "plato", 2000, 0)};
        Gallery::Window window;
        window.show(new QWidget);
        for (const char *name : {"productPrice", "productCost"}) {
            TicketProductSheet::show(AppSession::api(), window.navigator()->currentPage(), e, std::nullopt,
                                     std::nullopt, nullptr, {});
            letLayoutsRun();
            auto *sheet = qobject_cast<TicketProductSheet *>(window.navigator()->topRoute());
            QVERIFY(sheet);
            const bool cost = QByteArray(name) == "productCost";
            // The margin shown is the price less the cost, so when the cost is the field under
            // test a price has to be typed first.
            if (cost)
                QTest::keyClicks(sheet->findChild<QLineEdit *>("productPrice"), QStringLiteral("2000"));
            QTest::keyClicks(sheet->findChild<QLineEdit *>(name), typed);
            sheet->save(); // no name: nothing is sent
            // A negative figure in the table marks a text that is no amount. The field then
            // carries the error; otherwise its error is empty, even though the save itself stops
            // for want of a name.
            QCOMPARE(sheet->findChild<TextField *>(QLatin1String(name) + QStringLiteral("Field"))->error(),
                     cents < 0 ? unreadable : QString());
            if (cents >= 0)
                QCOMPARE(labelText(sheet, "productMargin"),
                         QStringLiteral("You make %1 on each").arg(money(centsAmount(cost ? 200000 - cents : cents))));
            // Closes this sheet before the next pass, which takes whatever route lies on top as
            // its own.
            window.navigator()->finish(sheet);
            letLayoutsRun();
        }

        auto *sell = new TicketSellScreen(AppSession::api(), e);
        window.navigator()->push(sell);
        letLayoutsRun();
        click(sell, "platePlus");
        sell->setPaidInFull(false);
        auto *paid = sell->findChild<QLineEdit *>("sellPaid");
        paid->selectAll();
        QTest::keyClicks(paid, typed);
        click(sell, "sellCharge");
        letLayoutsRun();
        QCOMPARE(sell->findChild<TextField *>("sellPaidField")->error(), cents < 0 ? unreadable : QString());
        // An unreadable amount stops the charge before the question is asked, so the dialog is
        // there only in the rows with a real amount.
        QCOMPARE(window.navigator()->findChild<QWidget *>("confirmDialog") != nullptr, cents >= 0);
        if (cents >= 0)
            QCOMPARE(sell->paid().value_or(Cents(-1)).hundredths(), cents);
    }

    // The message names the event, its day as read, the place, the holder
    // with the numbers lowest first, each ticket and its link, then how to pay.
    void message() {
        TicketEvent e;
        e.name = QStringLiteral("Pollada pro fondos");
        // The day is given as midnight UTC. The message has to print it as read; a shift to a zone
        // west of UTC would turn the 7th into the 6th.
        e.heldOn = QDateTime(QDate(2025, 3, 7), QTime(0, 0), QTimeZone::utc());
        e.location = QStringLiteral("Local comunal");
        e.howToPay = {QStringLiteral("Yape: 987654321"), QStringLiteral("BCP · 123")};
        // The tickets share a holder, one written with blanks around it, so the message has a
        // single trimmed heading. Its numbers are sorted as #7, #12, while the tickets below keep
        // the order of the list.
        QList<Ticket> tickets{ticket(12, "  Ana Rojas "), ticket(7, "Ana Rojas", "Pollada + Gaseosa")};
        QCOMPARE(TicketSendBlock::message("http://h:1", e, tickets).split('\n'),
                 (QStringList{"Pollada pro fondos", "7/3/2025", "Local comunal", "", "Ana Rojas · #7, #12", "",
                              "Ticket #12 · Pollada · S/25.00", "http://h:1/t/c12.png",
                              "Ticket #7 · Pollada + Gaseosa · S/25.00", "http://h:1/t/c7.png", "", "How to pay:",
                              "Yape: 987654321", "BCP · 123"}));
        // What one ticket's seller asks for takes the place of the event's own lines, with its
        // blanks trimmed.
        tickets[1].sellerPaysTo = QStringLiteral(" Plin 999 ");
        QVERIFY(TicketSendBlock::message("http://h:1", e, tickets).endsWith("How to pay:\nPlin 999"));
        e.howToPay.clear();
        tickets[1].sellerPaysTo.reset();
        QVERIFY(!TicketSendBlock::message("http://h:1", e, tickets).contains("How to pay"));
        TicketSendBlock block(AppSession::api(), e, tickets, {});
        // With neither the event nor a seller saying how to pay, the message leaves the heading
        // out and the block tells the user that the payment part is missing.
        QVERIFY(block.findChild<QWidget *>("sendNoPayment"));
    }

    // The address is checked before anything is sent, and sent trimmed.
    void emailCheck() {
        // The part after the @ needs a dot, and a blank inside rules the text out.
        QVERIFY(AskEmailDialog::looksLikeAddress("a@b.co"));
        QVERIFY(!AskEmailDialog::looksLikeAddress("a@b"));
        QVERIFY(!AskEmailDialog::looksLikeAddress("a b@c.d"));
        Gallery::Window window;
        window.show(new QWidget);
        // Two layers again: whether the dialog answered, and whether the answer holds an address.
        // The first two submits are refused and leave it open.
        std::optional<std::optional<QString>> answer;
        AskEmailDialog::ask(window.navigator()->currentPage(), nullptr, [&](std::optional<QString> a) { answer = a; });
        letLayoutsRun();
        auto *dialog = window.navigator()->findChild<AskEmailDialog *>();
        QVERIFY(dialog);
        dialog->submit();
        QCOMPARE(dialog->error(), QStringLiteral("Type an address"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>("emailTo"), QStringLiteral("a@b"));
        dialog->submit();
        QCOMPARE(dialog->error(), QStringLiteral("That address does not look right"));
        auto *to = dialog->findChild<QLineEdit *>("emailTo");
        to->selectAll();
        QTest::keyClicks(to, QStringLiteral(" a@b.co "));
        dialog->submit();
        letLayoutsRun();
        QCOMPARE(answer, std::optional<std::optional<QString>>(QStringLiteral("a@b.co")));
    }

    // A sale paid in full sends no "paid" key and its sheet keeps the server's order.
    void saleInFullSendsNoPaid() {
        Scripted s;
        // The reply lists number 12 before number 7, so a sheet that sorted the tickets would be
        // caught by the check at the end.
        s.script.on("POST", "/api/ticket-events/5/tickets",
                    ScriptServer::reply(201, R"({"tickets":[{"id":2,"number":12,"code":"b","status":"issued","price":10,"paid":10},
                                                           {"id":1,"number":7,"code":"a","status":"issued","price":10,"paid":10}]})"));
        TicketEvent e;
        e.id = 5;
        e.status = QStringLiteral("active");
        e.products = {product(1, "plato", 10, 0)};
        Gallery::Window window;
        window.show(new QWidget);
        auto *sell = new TicketSellScreen(AppSession::api(), e);
        window.navigator()->push(sell);
        letLayoutsRun();
        click(sell, "platePlus");
        click(sell, "platePlus");
        click(sell, "sellCharge");
        letLayoutsRun();
        QSignalSpy answered(sell, &TicketSellScreen::answered);
        click(window.navigator(), "confirmYes");
        // The click before this lets events run, so the answer may already have come. Trying the
        // count works in both cases, whereas waiting for a further signal would run into the time
        // limit.
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 5000);
        letLayoutsRun();
        const QJsonObject body = QJsonDocument::fromJson(s.script.last().body).object();
        QVERIFY(!body.contains("paid"));
        // Two presses on the same plate make one line with quantity 2, not two lines.
        QCOMPARE(body.value("items").toArray().first().toObject().value("quantity").toInt(), 2);
        auto *sheet = window.navigator()->findChild<TicketSoldSheet *>();
        QVERIFY(sheet);
        QCOMPARE(labelText(sheet, "soldNumbers"), QStringLiteral("#12 · #7"));
        QCOMPARE(labelText(sheet, "soldCount"), QStringLiteral("2 tickets sold"));
    }

    // A charge that failed goes again under the same client id, so a sale
    // whose answer was lost is made once; a changed basket is another sale.
    void chargeAgainKeepsItsClientId() {
        Scripted s;
        // The script refuses each sale with 409, so the basket stays as it is and the same page
        // can charge again and again.
        s.script.on("POST", "/api/ticket-events/5/tickets",
                    ScriptServer::reply(409, R"({"error":"not_enough_left","message":"Try again"})"));
        TicketEvent e;
        e.id = 5;
        e.status = QStringLiteral("active");
        e.products = {product(1, "plato", 10, 0)};
        Gallery::Window window;
        window.show(new QWidget);
        auto *sell = new TicketSellScreen(AppSession::api(), e);
        window.navigator()->push(sell);
        letLayoutsRun();
        click(sell, "platePlus");
        QSignalSpy answered(sell, &TicketSellScreen::answered);
        auto charge = [&] {
            click(sell, "sellCharge");
            letLayoutsRun();
            click(window.navigator(), "confirmYes");
        };
        charge();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 5000);
        // The key is read from what the server received, not from the page, so the test covers
        // that it is really sent.
        const QByteArray first = s.script.last().header("Idempotency-Key");
        QVERIFY(!first.isEmpty());
        charge();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, 5000);
        QCOMPARE(s.script.last().header("Idempotency-Key"), first);
        // One more plate makes this a different sale. Under the old key the server could take it
        // for a repeat of the first one.
        click(sell, "platePlus");
        charge();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 3, 5000);
        QVERIFY(s.script.last().header("Idempotency-Key") != first);
    }

    // A part payment leaves what is owed on the tickets and books what came in;
    // a draft event cannot be charged; stock another sale took is refused.
    void partPaymentAndRefusals() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Pollada"));
        const qint64 plate = addProduct(id, QStringLiteral("Pollada"), "plato", 5);
        Gallery::Window window;
        window.show(new QWidget);
        auto *sell = new TicketSellScreen(AppSession::api(), storedEvent(id));
        window.navigator()->push(sell);
        letLayoutsRun();
        // Three plates at 10 make 30, so the 12,5 typed below, with a comma, leaves 17.50 owing.
        for (int i = 0; i < 3; ++i)
            click(sell, "platePlus");
        sell->setPaidInFull(false);
        auto *paid = sell->findChild<QLineEdit *>("sellPaid");
        paid->selectAll();
        QTest::keyClicks(paid, QStringLiteral("12,5"));
        QCOMPARE(labelText(sell, "sellOwing"), QStringLiteral("Still owing S/17.50"));
        // Meanwhile another counter sells three of the five.
        QCOMPARE(call("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(id),
                      {{"items", QJsonArray{QJsonObject{{"productId", plate}, {"quantity", 3}}}}, {"name", ""}, {"phone", ""}})
                     .status,
                 201);
        click(sell, "sellCharge");
        letLayoutsRun();
        QStringList asked;
        for (TextLabel *l : window.navigator()->findChild<QWidget *>("confirmDialog")->findChildren<TextLabel *>())
            asked << l->text();
        // The question names the money taken now, 12.50, and not the price of the three plates.
        QVERIFY2(asked.contains(QStringLiteral("Charge %1?").arg(moneyInText(Cents(1250)))), qPrintable(asked.join('|')));
        QSignalSpy answered(sell, &TicketSellScreen::answered);
        click(window.navigator(), "confirmYes");
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 5000);
        letLayoutsRun();
        QCOMPARE(labelText(sell, "sellError"), QStringLiteral("No alcanza: quedan 2 de Pollada."));
        QVERIFY(!sell->isBusy());
        // One plate less brings the basket down to the two that are left. The 12.50 typed stays,
        // now against a total of 20.
        click(sell, "plateMinus");
        letLayoutsRun();
        click(sell, "sellCharge");
        letLayoutsRun();
        click(window.navigator(), "confirmYes");
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, 5000);
        letLayoutsRun();
        QVERIFY(window.navigator()->findChild<TicketSoldSheet *>());
        // By number, whatever order the list sends them in.
        const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events/%1/tickets").arg(id)).body);
        QList<Ticket> sold = JsonReader(doc.root()).list<Ticket>("items");
        std::sort(sold.begin(), sold.end(), [](const Ticket &x, const Ticket &y) { return x.number < y.number; });
        QList<Cents> owed;
        for (const Ticket &t : sold)
            if (t.number > 3)
                owed << t.owed();
        // The payment fills the tickets in turn: 10 covers the first, the remaining 2.50 goes to
        // the second, and 7.50 of that one is still owed.
        QCOMPARE(owed, (QList<Cents>{0_money, 7.5_money}));
        QList<double> incomes;
        for (const QJsonValue &v : call("GET", "/api/transactions").json.value("items").toArray())
            incomes << v.toObject().value("amount").toDouble();
        std::sort(incomes.begin(), incomes.end());
        // The 30 is the other counter's sale, made without a paid amount and so booked in full;
        // the page's sale is booked with what came in, not with its price of 20. The whole list is
        // compared, so the shared book must hold no other entries by now.
        QCOMPARE(incomes, (QList<double>{12.5, 30.0}));

        // A draft event's page cannot charge.
        TicketEvent draft = storedEvent(id);
        // Only this copy becomes a draft; the stored event goes on selling. The page judges by the
        // event it is given.
        draft.status = QStringLiteral("draft");
        auto *drafted = new TicketSellScreen(AppSession::api(), draft);
        window.navigator()->push(drafted);
        letLayoutsRun();
        QVERIFY(drafted->findChild<QWidget *>("sellNotSelling")->isVisible());
        QVERIFY(!drafted->findChild<QAbstractButton *>("sellCharge")->isEnabled());
    }

    // The hand-over checks the count before the name, and names what was handed.
    void handOverChecks() {
        // Two numbers are listed one by one. The longer lists below are shortened to lowest,
        // highest and count, whatever order they come in and even with gaps between them.
        QCOMPARE(TicketAssignScreen::rangeText({3, 9}), QStringLiteral("#3 · #9"));
        QList<qint64> twenty;
        for (int i = 20; i >= 1; --i)
            twenty << i;
        QCOMPARE(TicketAssignScreen::rangeText(twenty), QStringLiteral("#1 – #20 · 20"));
        QCOMPARE(TicketAssignScreen::rangeText({14, 3, 9}), QStringLiteral("#3 – #14 · 3"));
        QCOMPARE(TicketAssignScreen::rangeText({}), QString());
        clearEvents();
        // The event is a draft, which does not stop a hand-over, although the counter page refuses
        // to charge for one.
        const qint64 id = makeEvent(QStringLiteral("Rifa"), "rifa", "draft");
        const qint64 plate = addProduct(id, QStringLiteral("Bici"), "plato", 20);
        // Makes the numbers 1 to 20 beforehand, so the two handed over below are known to be 1 and
        // 2.
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(id), {{"productId", plate}});
        Gallery::Window window;
        window.show(new QWidget);
        auto *assign = new TicketAssignScreen(AppSession::api(), storedEvent(id));
        window.navigator()->push(assign);
        letLayoutsRun();
        // Neither a count nor a name is given yet. The message about the count shows which check
        // comes first.
        assign->handOver();
        QCOMPARE(assign->error(), std::optional<QString>("Choose how many you are selling"));
        click(assign, "platePlus");
        click(assign, "platePlus");
        assign->handOver();
        QCOMPARE(assign->error(), std::optional<QString>("Say who is taking them"));
        QTest::keyClicks(assign->findChild<QLineEdit *>("assignName"), QStringLiteral("  Nilda "));
        QSignalSpy answered(assign, &TicketAssignScreen::answered);
        assign->handOver();
        QVERIFY(answered.wait(5000));
        letLayoutsRun();
        auto *sheet = window.navigator()->findChild<TicketHandedSheet *>();
        QVERIFY(sheet);
        QCOMPARE(labelText(sheet, "handedWith"), QStringLiteral("With Nilda"));
        QCOMPARE(labelText(sheet, "handedNumbers"), QStringLiteral("#1 · #2"));
        // Two tickets at the default price of 10 make the 20 the seller has to bring back.
        QCOMPARE(labelText(sheet, "handedOwed"), QStringLiteral("S/20.00"));
    }

    // The hand-over's refusal comes above its fields and goes with the next
    // "+": its line keeps its room, so "+" stays under the pointer and three
    // presses on one spot after the refusal count three.
    void handOverRefusalMovesNothing() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Pollada"));
        // Quantity 0 sets no limit, so stock cannot be what stops one of the three presses.
        addProduct(id, QStringLiteral("Pollada"), "plato", 0);
        Gallery::Window window(Gallery::kDesktop);
        window.show(new QWidget);
        auto *assign = new TicketAssignScreen(AppSession::api(), storedEvent(id));
        window.navigator()->push(assign);
        // Takes a button that is on view, because rows drawn again can leave hidden ones with the
        // same name behind.
        auto plus = [assign] {
            QAbstractButton *shown = nullptr;
            for (QAbstractButton *b : assign->findChildren<QAbstractButton *>("platePlus"))
                if (b->isVisible())
                    shown = b;
            return shown;
        };
        QTRY_VERIFY(plus());
        letLayoutsRun();
        WindowInput::click(window.navigator()->findChild<QWidget *>("assignHandOver"));
        QCOMPARE(assign->error(), std::optional<QString>("Choose how many you are selling"));
        QVERIFY(assign->findChild<QWidget *>("assignError")->isVisible());
        letLayoutsRun();
        // Measured while the refusal is on view. The first press clears it, and if its line then
        // gave up its room, the button would slide away from this spot.
        const QRect aimed = WindowInput::placeOf(plus());
        for (int i = 0; i < 3; ++i) {
            // The click goes to a fixed point of the window and not to the button, as a hand that
            // does not move would do it. If the button has shifted, the press misses and the count
            // falls short.
            WindowInput::clickAt(assign->window(), aimed.center());
            letLayoutsRun();
        }
        QCOMPARE(assign->basket().count(), 3);
        QVERIFY(!assign->error());
    }

    // The page reads its event again after a sale or a hand-over, not after Back.
    void actionsReloadOnlyAfterAChange() {
        clearEvents();
        const qint64 id = makeEvent(QStringLiteral("Pollada"));
        addProduct(id, QStringLiteral("Pollada"), "plato", 0);
        Host host(storedEvent(id));
        QSignalSpy changed(host.screen, &TicketEventPage::eventChanged);
        click(host.screen, "eventSell");
        letLayoutsRun();
        QVERIFY(qobject_cast<TicketSellScreen *>(host.window.navigator()->currentPage()));
        host.window.navigator()->back();
        // A longer wait than usual, to give an unwanted reload the time to show up before the
        // count is checked.
        letLayoutsRun(300);
        QCOMPARE(changed.count(), 0);
        click(host.screen, "eventAssign");
        letLayoutsRun();
        auto *assign = qobject_cast<TicketAssignScreen *>(host.window.navigator()->currentPage());
        QVERIFY(assign);
        letLayoutsRun();
        click(assign, "platePlus");
        QTest::keyClicks(assign->findChild<QLineEdit *>("assignName"), QStringLiteral("Nilda"));
        QSignalSpy answered(assign, &TicketAssignScreen::answered);
        assign->handOver();
        QVERIFY(answered.wait(5000));
        letLayoutsRun();
        // The hand-over page is done only when the sheet with the result is closed, so the event
        // page reads its event again after this click.
        click(host.window.navigator(), "handedClose");
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        // The figure comes from the event the page itself now holds, which proves the new copy was
        // taken over and not merely announced.
        QCOMPARE(host.screen->event()->products.first().assigned, 1);
    }

    // The bar under its thin line: Sell across the page's column, Scan and
    // Hand out sharing the line under it; a raffle's Hand out takes it alone.
    void actionsBarShape() {
        clearEvents();
        const qint64 meal = makeEvent(QStringLiteral("Pollada"));
        addProduct(meal, QStringLiteral("Pollada"), "plato", 0);
        const qint64 raffle = makeEvent(QStringLiteral("Rifa"), "rifa");
        addProduct(raffle, QStringLiteral("Bici"), "plato", 10);
        for (const qint64 id : {meal, raffle}) {
            Host host(storedEvent(id));
            // A wide window, so the column can be narrower than the bar. The line is measured
            // against the bar, the buttons against the column.
            host.window.frame()->resize(1200, 800);
            letLayoutsRun();
            auto *bar = host.screen->findChild<QWidget *>("eventActions");
            auto *column = host.screen->findChild<QWidget *>("eventActionsColumn");
            auto *sell = host.screen->findChild<QWidget *>("eventSell");
            auto *scan = host.screen->findChild<QWidget *>("eventScan");
            auto *assign = host.screen->findChild<QWidget *>("eventAssign");
            QVERIFY(bar && column && sell && scan && assign);
            auto *line = bar->findChild<DividerLine *>();
            QVERIFY(line && line->isVisible());
            QCOMPARE(line->geometry(), QRect(0, 0, bar->width(), line->height()));
            QCOMPARE(sell->width(), column->width());
            QVERIFY(assign->y() > sell->geometry().bottom());
            if (id == raffle) {
                // A raffle has no Scan button on view, and Hand out takes the full width in its
                // place.
                QVERIFY(!scan->isVisible());
                QCOMPARE(assign->width(), column->width());
            } else {
                QCOMPARE(scan->y(), assign->y());
                // An odd width cannot be split evenly, so the two halves may differ by one pixel.
                QVERIFY(qAbs(scan->width() - assign->width()) <= 1);
                QVERIFY(scan->width() + assign->width() > column->width() * 9 / 10);
            }
        }
    }

    // 25 tickets: the first 20 pictures are fetched and the notice says so;
    // a ticket without a picture is named while the others are shared.
    void picturesFirstTwenty() {
        Scripted s;
        QList<Ticket> tickets;
        for (int i = 1; i <= 25; ++i) {
            Ticket t = ticket(i);
            // Ticket 2 gets no picture path and lies within the first 20, so it takes up a place
            // in the batch without causing a request.
            if (i != 2) {
                t.imageUrl = QStringLiteral("/t/p%1.png").arg(i);
                s.script.on("GET", QStringLiteral("/t/p%1.png").arg(i).toStdString(),
                            ScriptServer::reply(200, std::string("\x89PNG\r\n\x1a\n....", 12), "image/png"));
            }
            tickets << t;
        }
        Gallery::Window window;
        window.show(new QWidget);
        auto *block = new TicketSendBlock(AppSession::api(), TicketEvent{}, tickets, {}, window.navigator()->currentPage());
        block->show();
        QSignalSpy acted(block, &TicketSendBlock::acted);
        block->images();
        // This notice is there as soon as the sending starts, before the pictures have come in.
        QVERIFY(shownToasts(block).contains("Sending the first 20 of 25. Send the rest in another batch."));
        QVERIFY(acted.wait(10000));
        // The first 20 less the one without a picture. Tickets 21 to 25 are not asked for at all.
        QCOMPARE(s.script.count(), 19);
        QVERIFY(shownToasts(block).contains("Ticket #2 has no picture yet."));
        auto *sheet = window.navigator()->findChild<ShareSheet *>();
        QVERIFY(sheet);
        QVERIFY(labelText(sheet, "shareFileName").contains("ticket-20.png"));
    }

    // With no picture to be had, the text is shared after a longer notice.
    void picturesNoneShareTheText() {
        Scripted s;
        // The only picture fails with 500, so there is no file to share and the sheet has to fall
        // back on the message text.
        s.script.on("GET", "/t/x.png", ScriptServer::reply(500, "{}"));
        Ticket t = ticket(4);
        t.imageUrl = QStringLiteral("/t/x.png");
        Gallery::Window window;
        window.show(new QWidget);
        auto *block = new TicketSendBlock(AppSession::api(), TicketEvent{}, {t}, {}, window.navigator()->currentPage());
        block->show();
        QSignalSpy acted(block, &TicketSendBlock::acted);
        block->images();
        QVERIFY(acted.wait(10000));
        QVERIFY(shownToasts(block).contains("Could not fetch the picture for #4 (error 500)."));
        auto *sheet = window.navigator()->findChild<ShareSheet *>();
        QVERIFY(sheet && sheet->findChild<QWidget *>("shareMessage"));
    }

    // A picture path that would change the host reaches nothing: neither the
    // backend nor the host it names sees a request.
    void picturesStayOnTheBackend() {
        Scripted s;
        ScriptServer elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.on("GET", "/x.png", ScriptServer::reply(200, std::string("\x89PNG\r\n\x1a\n", 8), "image/png"));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(elsewhere.port());
        // Put behind a base address, a path with @ turns everything before it into user details
        // and makes the named host the target. A path that starts with two slashes names a host of
        // its own. Both must give no address at all.
        for (const QString &path : {"//" + host + "/x.png", "@" + host + "/x.png"})
            QVERIFY2(!TicketPictureFetch::pictureUrl(s.script.baseUrl(), path), qPrintable(path));
        QList<Ticket> tickets{ticket(1), ticket(2)};
        tickets[0].imageUrl = "//" + host + "/x.png";
        tickets[1].imageUrl = "@" + host + "/x.png";
        TicketPictureFetch fetch(AppSession::api(), tickets);
        std::optional<TicketPictureFetch::Outcome> outcome;
        fetch.start([&](const TicketPictureFetch::Outcome &o) { outcome = o; });
        // The callback comes even when there was nothing to fetch, so a page waiting for the
        // outcome is not left hanging.
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        QVERIFY(outcome->files.isEmpty());
        // The other server would have answered this path with a picture, so a count of 0 means it
        // was not asked, not that a request failed.
        QCOMPARE(elsewhere.count(), 0);
        QCOMPARE(s.script.count(), 0);
    }
};

// Supplies main() with an application object for the widgets. The moc file has to be included
// after the class, because a class with Q_OBJECT declared in a source file has no header whose moc
// code would be built separately.
QTEST_MAIN(TicketsTest)
#include "tst_tickets.moc"
