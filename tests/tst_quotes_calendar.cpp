// The calendar of approved quotes: the month grid, the quotes of a day and
// a failed load.

#include "support/quote_fixture.h"
#include "screens/quotes/budget_calendar_screen.h"
#include "ui/elided_text.h"

#include <QSignalSpy>

using namespace QuoteFixture;

// Drives the budget calendar screen in a phone-sized window and reads the result from its
// accessors, from child widgets found by object name and from their dynamic properties. Each test
// builds its own screen, waits for the asynchronous load to set quotes() or error(), and then
// changes the month, clicks days or loads again. Two of the tests script the reply to GET
// /api/budgets, and that must happen before the screen is shown. The owner session spans the whole
// run, while startCase and endCase wrap each test function and each data row.
class QuotesCalendarTest : public QObject, public QuoteBook {
    Q_OBJECT

private slots:
    void initTestCase() { startOwner(); }
    void cleanupTestCase() { stopOwner(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // Qt pairs this table with calendarGrid by name and runs that test once per row. 1900 is
    // divisible by 100 but not by 400, so February has 28 days; 2000 is divisible by 400 and has
    // 29.
    void calendarGrid_data() {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("days");
        // 1 February 2024 is a Thursday, so Monday, Tuesday and Wednesday are the 3 blanks.
        QTest::newRow("February 2024") << QDate(2024, 2, 1) << 3 << 29;
        QTest::newRow("February 2023") << QDate(2023, 2, 1) << 2 << 28;
        QTest::newRow("February 1900") << QDate(1900, 2, 1) << 3 << 28;
        QTest::newRow("February 2000") << QDate(2000, 2, 1) << 1 << 29;
        QTest::newRow("starts on Monday") << QDate(2024, 4, 1) << 0 << 30;
        QTest::newRow("starts on Sunday") << QDate(2024, 9, 1) << 6 << 30;
        QTest::newRow("December") << QDate(2024, 12, 1) << 6 << 31;
    }
    // The grid has a blank per weekday before day 1 (Monday first) and a cell per day.
    void calendarGrid() {
        QFETCH(QDate, month);
        Gallery::Window window(Gallery::kPhone);
        auto *screen = new BudgetCalendarScreen(AppSession::api());
        window.show(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->quotes(), 5000);
        screen->showMonth(month);
        // Counted straight after showMonth with no event loop in between, so cells of the month
        // shown before must already be gone from the widget tree. The cast matches the int column,
        // as QTEST needs equal types.
        QTEST(int(screen->findChildren<QWidget *>(QStringLiteral("calendarBlank")).size()), "blanks");
        QFETCH(int, days);
        QCOMPARE(BudgetCalendarScreen::daysIn(month), days);
        // The last day has a cell and the next number has none: for February 1900, calendarDay28
        // exists and calendarDay29 does not.
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("calendarDay%1").arg(days)));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("calendarDay%1").arg(days + 1)));
        QCOMPARE(labelText(screen, "calendarWeekday1"), QStringLiteral("MO"));
        QCOMPARE(labelText(screen, "calendarWeekday7"), QStringLiteral("SU"));
    }

    // Only approved quotes show: one a day is tinted without a count, three show 3;
    // a picked day lists alone until picked again; undated ones show in every month;
    // a dollar quote reads in dollars.
    void calendarQuotes() {
        Scripted scripted;
        auto quote = [](int id, const QString &name, const QString &status, const QJsonValue &eventDate, const QString &currency = "PEN") {
            QJsonObject q = QJsonDocument::fromJson(QByteArray::fromStdString(scriptedQuote(
                                                        {{"id", id}, {"name", name}, {"status", status}, {"serviceAmount", 100 * id},
                                                         {"currency", currency}, {"customerName", " Ana "}})))
                                .object();
            // A null date leaves the field as scriptedQuote made it; quote 8 relies on this to be
            // the undated one.
            if (!eventDate.isNull())
                q["eventDate"] = eventDate;
            return q;
        };
        // Ids set the amounts, so quote 4 is 400. Only 1, 2, 3, 4 and 8 are approved, which gives
        // the five quotes expected below.
        const QJsonArray list{quote(1, "Boda", "approved", "2025-03-05"),
                              quote(2, "Cumple", "approved", "2025-03-12"),
                              quote(3, "Bautizo", "approved", "2025-03-12"),
                              quote(4, "Aniversario", "approved", "2025-03-12", "USD"),
                              quote(5, "Enviada", "sent", "2025-03-05"),
                              quote(6, "Registrada", "posted", "2025-03-05"),
                              quote(7, "Rechazada", "declined", "2025-03-05"),
                              quote(8, "Sin fecha", "approved", QJsonValue())};
        scripted.script.on("GET", "/api/budgets",
                           ScriptServer::reply(200, QJsonDocument(QJsonObject{{"items", list}}).toJson().toStdString()));
        // Fixed before the screen is built, since the opening month and the today mark are checked
        // against this date.
        Clock::setFixed(QDateTime(QDate(2025, 3, 20), QTime(10, 0)));
        Gallery::Window window(Gallery::kPhone);
        auto *screen = new BudgetCalendarScreen(AppSession::api());
        window.show(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->quotes(), 5000);
        QCOMPARE(screen->quotes()->size(), 5);
        QCOMPARE(screen->month(), QDate(2025, 3, 1));
        // Looks the cell up afresh on every call, so no pointer is kept across a click that may
        // rebuild the grid.
        auto cell = [screen](int day) { return screen->findChild<QWidget *>(QStringLiteral("calendarDay%1").arg(day)); };
        QCOMPARE(cell(5)->property("count").toInt(), 1);
        QVERIFY(cell(5)->property("tinted").toBool());
        QCOMPARE(cell(12)->property("count").toInt(), 3);
        QVERIFY(!cell(6)->property("tinted").toBool());
        QVERIFY(cell(20)->property("today").toBool());
        auto rows = [screen] {
            QStringList out;
            for (QWidget *row : screen->findChildren<QWidget *>(QStringLiteral("calendarRow")))
                out << row->findChild<ElidedText *>(QStringLiteral("calendarRowName"))->text() + " " +
                           row->findChild<TextLabel *>(QStringLiteral("calendarRowAmount"))->text();
            return out;
        };
        // Dated quotes come first by day, and the undated one comes last.
        QCOMPARE(rows(), (QStringList{"Boda S/100.00", "Cumple S/200.00", "Bautizo S/300.00", "Aniversario $400.00", "Sin fecha S/800.00"}));

        QTest::mouseClick(cell(12), Qt::LeftButton);
        QCOMPARE(screen->selected(), std::optional<QDate>(QDate(2025, 3, 12)));
        // Quotes 2, 3 and 4 remain; the undated one is left out while a day is picked.
        QCOMPARE(rows().size(), 3);
        QVERIFY(cell(12)->property("picked").toBool());
        QTest::mouseClick(cell(12), Qt::LeftButton);
        QVERIFY(!screen->selected());
        QCOMPARE(rows().size(), 5);
        // Day 6 has no quotes, so clicking it drops the pick of day 12 instead of moving it.
        QTest::mouseClick(cell(12), Qt::LeftButton);
        QTest::mouseClick(cell(6), Qt::LeftButton);
        QVERIFY(!screen->selected());

        // January back to December of the year before; the undated quote stays, alone.
        screen->showMonth(QDate(2025, 1, 1));
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("calendarPrevious")), Qt::LeftButton);
        QCOMPARE(screen->month(), QDate(2024, 12, 1));
        QCOMPARE(rows(), QStringList{"Sin fecha S/800.00"});
        // The undated row counts as content, so the empty-month notice must not exist.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("calendarNothing")));
    }

    // A failed load shows the error with Retry in place of the month, also over a loaded list.
    void calendarFailure() {
        Scripted scripted;
        scripted.script.on("GET", "/api/budgets", ScriptServer::reply(500, R"({"error":"Se cayó la base"})"));
        Gallery::Window window(Gallery::kPhone);
        auto *screen = new BudgetCalendarScreen(AppSession::api());
        window.show(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->error(), 5000);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("calendarError"))->isVisible());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("calendarGrid"))->isVisible());
        // Registering the same method and path again makes the next load succeed with an empty
        // list.
        scripted.script.on("GET", "/api/budgets", ScriptServer::reply(200, R"({"items":[]})"));
        // The spy has to exist before load() so that the signal is not missed.
        QSignalSpy loaded(screen, &BudgetCalendarScreen::loadFinished);
        screen->load();
        QVERIFY(loaded.wait(5000));
        QVERIFY(!screen->error());
        // The null test comes first because findChild returns null until the notice has been
        // created.
        QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("calendarNothing")) &&
                    screen->findChild<QWidget *>(QStringLiteral("calendarNothing"))->isVisible());
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(QuotesCalendarTest)
#include "tst_quotes_calendar.moc"
