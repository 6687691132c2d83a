// The ledger home screen against the stand-in server: totals with waiting
// entries, filter, search, sort, day headers, paging, reload order, alerts.
#include "support/answers_read.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/private_paths.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/scrolling.h"
#include "support/server_fixture.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "ledger/ledger_store.h"
#include "screens/ledger/add_chooser.h"
#include "screens/ledger/alerts_sheet.h"
#include "screens/ledger/balance_card.h"
#include "screens/ledger/day_header_row.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/home_screen.h"
#include "screens/ledger/ledger_rows.h"
#include "screens/ledger/pending_card.h"
#include "screens/routes/book_routes.h"
#include "screens/routes/home_routes.h"
#include "shell/app_lifecycle.h"
#include "shell/outbox.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/kit/account_avatar.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/segmented_control.h"
#include "ui/metrics.h"
#include "ui/modal_layer.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"
#include "ui/two_line_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace {

ApiService &api() { return ApiService::instance(); }

template <typename T, typename Call>
Result<T> await(Call call) {
    QObject ctx;
    std::optional<Result<T>> out;
    CallHandle h = call(&ctx, [&out](Result<T> r) { out.emplace(std::move(r)); });
    QDeadlineTimer deadline(10000);
    while (!out && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!out)
        return CallError(CallError::Kind::Other, QStringLiteral("no answer"));
    return std::move(*out);
}

QString isoAgo(qint64 minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-minutes * 60).toString(Qt::ISODateWithMs);
}

} // namespace

class TestHome : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_fx;
    ServerFixture::Account m_account;
    QMap<int, qint64> m_roomBooks; // the long books of roomBook(), by their number of entries

    // A new book of the signed-in user, made active.
    qint64 newBook(const QString &name, const QString &currency = QStringLiteral("PEN")) {
        const qint64 id = m_fx->createBook(m_account.token, name, currency);
        if (!id)
            return 0;
        if (!await<void>([](QObject *x, Callback<void> cb) { return api().refreshIssuesToTrack(x, cb); }).ok())
            return 0;
        api().session().setActiveIssueToTrack(id);
        return id;
    }
    void post(qint64 book, const QString &type, double amount, const QString &description, qint64 minutesAgo) {
        auto field = [](const char *name, const QString &value) {
            return ServerFixture::Part{name, {}, value.toUtf8(), {}};
        };
        const auto a = m_fx->upload(QStringLiteral("/api/transactions"),
                                    {field("type", type), field("amount", QString::number(amount, 'f', 2)),
                                     field("description", description), field("occurredAt", isoAgo(minutesAgo))},
                                    m_account.token, book);
        QVERIFY2(a.status == 201 || a.status == 200, a.body.constData());
    }
    // A book of count entries, one every 200 minutes back from now, made once.
    qint64 roomBook(int count) {
        if (!m_roomBooks.contains(count)) {
            const qint64 book = newBook(QStringLiteral("Room %1").arg(count));
            if (!book)
                return 0;
            for (int i = 0; i < count; ++i)
                post(book, i % 3 ? QStringLiteral("income") : QStringLiteral("expense"), 10 + i,
                     i % 2 ? QStringLiteral("Ventas del día") : QStringLiteral("Compra a distribuidora"), i * 200 + 1);
            m_roomBooks.insert(count, book);
        }
        return m_roomBooks.value(count);
    }
    struct Opened {
        std::unique_ptr<Gallery::Window> window;
        HomeScreen *home;
    };
    Opened open() {
        Opened o{std::make_unique<Gallery::Window>(), new HomeScreen(api(), api().session())};
        o.window->show(o.home);
        return o;
    }
    static void waitLoaded(HomeScreen *home) { QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000); }
    static QList<EntryCard *> cards(HomeScreen *home) { return home->findChildren<EntryCard *>(); }
    static QList<DayHeaderRow *> days(HomeScreen *home) { return home->findChildren<DayHeaderRow *>(); }

private slots:
    void initTestCase() {
        PrivatePaths::use();
        SecretStore::shared().setKeychainTimeout(std::chrono::milliseconds(300));
        Gallery::installTheme();
        m_fx = std::make_unique<ServerFixture>();
        QVERIFY(m_fx->isRunning());
        config::setBackendBaseUrlForTests(m_fx->baseUrl());
        m_account = m_fx->signUp(QStringLiteral("Casa"));
        QVERIFY(!m_account.token.isEmpty());
        auto challenge = await<OtpChallenge>([this](QObject *x, Callback<OtpChallenge> cb) {
            return api().account().login(m_account.email, m_account.password, x, cb);
        });
        QVERIFY(challenge.ok());
        const QString code = m_fx->latestCode(m_account.email);
        QVERIFY(await<void>([&](QObject *x, Callback<void> cb) { return api().verifyOtp(*challenge, code, x, cb); }).ok());
        Outbox::instance().load();
    }
    void init() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        api().session().setLocaleLocal(QStringLiteral("en"));
    }
    void cleanupTestCase() { config::setBackendBaseUrlForTests({}); }

    // The folded search text finds accented words typed without accents.
    void foldAndSearchText() {
        QCOMPARE(LedgerRows::fold(QStringLiteral(u"ÁÉÍÓÚÜÑ Café")), QStringLiteral("aeiouun cafe"));
        Transaction t;
        t.description = QStringLiteral(u"Café");
        t.category = QStringLiteral("Food");
        t.amount = 12.5_money;
        QCOMPARE(LedgerRows::searchText(t), QStringLiteral("cafe food  12.50"));
    }

    // Category icons follow the keyword table in order; origins win over categories.
    void leadingIcons() {
        QCOMPARE(LedgerRows::categoryIcon(QStringLiteral(" Fuel bills "), false), QStringLiteral("local_gas_station"));
        QCOMPARE(LedgerRows::categoryIcon(QStringLiteral("Comida"), true), QStringLiteral("south_west"));
        QCOMPARE(LedgerRows::categoryIcon(std::nullopt, false), QStringLiteral("north_east"));
        Transaction sale;
        sale.origin = TransactionOrigin{QStringLiteral("sale")};
        sale.category = QStringLiteral("Food");
        QCOMPARE(LedgerRows::leadingIcon(sale), QStringLiteral("point_of_sale"));
    }

    // Day labels on the book's clock: today, yesterday at 23:59, and tomorrow by weekday and date.
    void dayLabels() {
        const QDate today = Clock::todayDate();
        QCOMPARE(LedgerRows::dayLabel(Clock::now(), today), QStringLiteral("Today"));
        QCOMPARE(LedgerRows::dayLabel(localDateTime(today.addDays(-1), QTime(23, 59)), today),
                 QStringLiteral("Yesterday"));
        const QDateTime tomorrow = localDateTime(today.addDays(1), QTime(9, 0));
        QCOMPARE(LedgerRows::dayLabel(tomorrow, today),
                 QLocale(QLocale::English).toString(tomorrow.date(), QStringLiteral("dddd, MMM d")));
    }

    void greetingName_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << "Ana Paz" << "ana@x.pe" << "Ana Paz";
        QTest::newRow("blank name") << "" << "rosa.q@x.pe" << "rosa.q";
        QTest::newRow("no at") << "" << "rosa" << "rosa";
        QTest::newRow("nothing") << "" << "" << "";
    }
    // The greeting falls back to the e-mail before "@".
    void greetingName() {
        QFETCH(QString, display);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        QCOMPARE(AccountAvatar::greetingName(display.isEmpty() ? std::nullopt : std::optional(display),
                                             email.isEmpty() ? std::nullopt : std::optional(email)),
                 expected);
    }

    // Waiting entries sit on top and count in the totals, also under a filter
    // that hides them; a reload flushes them to the server and they move to the list.
    void waitingEntriesInTotalsThenFlushed() {
        const qint64 book = newBook(QStringLiteral("Waiting"));
        QVERIFY(book);
        post(book, QStringLiteral("income"), 100, QStringLiteral("Venta"), 5);
        post(book, QStringLiteral("expense"), 30, QStringLiteral("Luz"), 10);
        Opened o = open();
        waitLoaded(o.home);
        QCOMPARE(o.home->balanceCard()->balanceText(), money(70));

        Outbox::instance().add(TxnType::Expense, 20_money, QStringLiteral("Taxi"), std::nullopt,
                               QDateTime::currentDateTime(), std::nullopt, std::nullopt);
        QCOMPARE(o.home->findChildren<PendingCard *>().size(), 1);
        QCOMPARE(o.home->balanceCard()->balanceText(), money(50));
        QCOMPARE(o.home->balanceCard()->expenseText(), money(50));

        QTest::mouseClick(o.home->findChild<QAbstractButton *>(QStringLiteral("filterIncome")), Qt::LeftButton);
        QCOMPARE(o.home->filter(), std::optional(TxnType::Income));
        QCOMPARE(o.home->findChildren<PendingCard *>().size(), 0);
        QCOMPARE(o.home->balanceCard()->balanceText(), money(50));
        waitLoaded(o.home);
        for (const Transaction &t : o.home->entries())
            QCOMPARE(t.type, TxnType::Income);

        QTest::mouseClick(o.home->findChild<QAbstractButton *>(QStringLiteral("filterAll")), Qt::LeftButton);
        waitLoaded(o.home);
        QTRY_COMPARE(Outbox::instance().forActivity(book).size(), 0);
        o.home->refresh();
        waitLoaded(o.home);
        QCOMPARE(o.home->entries().size(), 3);
        QCOMPARE(o.home->findChildren<PendingCard *>().size(), 0);
        QCOMPARE(o.home->balanceCard()->balanceText(), money(50));
    }

    // Discarding a waiting entry takes it out of the list and the totals without a reload.
    void discardWaitingEntry() {
        const qint64 book = newBook(QStringLiteral("Discard"));
        QVERIFY(book);
        Opened o = open();
        waitLoaded(o.home);
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Empty);
        const PendingTransaction p = Outbox::instance().add(TxnType::Income, 15_money, QString(), std::nullopt,
                                                            QDateTime::currentDateTime(), std::nullopt, std::nullopt);
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Rows);
        QCOMPARE(o.home->findChild<QWidget *>(QStringLiteral("waitingTitle")) != nullptr, true);
        QCOMPARE(PendingCard::titleFor(p), QStringLiteral("Income"));
        QCOMPARE(o.home->balanceCard()->incomeText(), money(15));
        QSignalSpy reloads(o.home, &HomeScreen::reloaded);
        QTest::mouseClick(o.home->findChildren<PendingCard *>().first(), Qt::LeftButton);
        QWidget *discard = nullptr;
        QTRY_VERIFY((discard = o.window->navigator()->findChild<QWidget *>(QStringLiteral("pendingDiscard"))));
        QTest::mouseClick(static_cast<QAbstractButton *>(discard), Qt::LeftButton);
        QTRY_COMPARE(o.home->findChildren<PendingCard *>().size(), 0);
        QVERIFY(!o.home->findChild<QWidget *>(QStringLiteral("waitingTitle")));
        QCOMPARE(o.home->balanceCard()->incomeText(), money(0));
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Empty);
        QCOMPARE(reloads.size(), 0);
    }

    // Search shows from 7 loaded entries, folds accents, keeps the bar on no match;
    // sorting by amount drops the day headers.
    void searchAndSort() {
        const qint64 book = newBook(QStringLiteral("Search"));
        QVERIFY(book);
        for (int i = 0; i < 6; ++i)
            post(book, QStringLiteral("expense"), 10 + i, QStringLiteral("Gasto %1").arg(i), 60 * 24 * i + 1);
        Opened o = open();
        waitLoaded(o.home);
        auto *bar = o.home->findChild<SearchSortBar *>(QStringLiteral("homeSearch"));
        QVERIFY(bar->isHidden());
        post(book, QStringLiteral("income"), 99.5, QStringLiteral(u"Café de la mañana"), 2);
        o.home->refresh(true);
        QTRY_COMPARE(o.home->entries().size(), 7);
        QVERIFY(!bar->isHidden());

        QTest::keyClicks(bar->edit(), QStringLiteral("  CAFE de la MANANA "));
        QCOMPARE(o.home->shown().size(), 1);
        QCOMPARE(cards(o.home).size(), 1);
        QTest::keyClick(bar->edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bar->edit(), Qt::Key_Backspace);
        QTest::keyClicks(bar->edit(), QStringLiteral("99.50"));
        QCOMPARE(o.home->shown().size(), 1);
        QTest::keyClick(bar->edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bar->edit(), Qt::Key_Backspace);
        QTest::keyClicks(bar->edit(), QStringLiteral("zzz"));
        QCOMPARE(o.home->listState(), HomeScreen::ListState::NoMatch);
        QVERIFY(!bar->isHidden());
        QTest::keyClick(bar->edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bar->edit(), Qt::Key_Backspace);
        QCOMPARE(o.home->shown().size(), 7);
        QVERIFY(!days(o.home).isEmpty());

        o.home->setSort(LedgerSort::Highest);
        QVERIFY(days(o.home).isEmpty());
        QCOMPARE(cards(o.home).first()->entry().amount, 99.5_money);
        o.home->setSort(LedgerSort::Lowest);
        QCOMPARE(cards(o.home).first()->entry().amount, 10.0_money);
        o.home->setSort(LedgerSort::Oldest);
        QCOMPARE(cards(o.home).first()->entry().description, std::optional(QStringLiteral("Gasto 5")));
        QVERIFY(!days(o.home).isEmpty());
    }

    // Pages of 10 with day headers summing only the page; scrolling shows more.
    void dayHeadersAndPaging() {
        const qint64 book = newBook(QStringLiteral("Paging"));
        QVERIFY(book);
        for (int i = 0; i < 14; ++i)
            post(book, i % 2 ? QStringLiteral("expense") : QStringLiteral("income"), 10, QStringLiteral("E%1").arg(i), i + 1);
        post(book, QStringLiteral("expense"), 5, QStringLiteral("Old"), 60 * 24 * 3);
        Opened o = open();
        waitLoaded(o.home);
        QCOMPARE(o.home->entries().size(), 15);
        QCOMPARE(cards(o.home).size(), 10);
        QVERIFY(o.home->findChild<ShowMoreFooter *>());
        const QList<DayHeaderRow *> first = days(o.home);
        QVERIFY(!first.isEmpty());
        QCOMPARE(first.first()->label(), QStringLiteral("TODAY"));
        // Five incomes and five expenses of 10 on the page: the day nets zero.
        if (first.size() == 1)
            QCOMPARE(first.first()->netText(), QStringLiteral("+") + money(0));
        QScrollBar *scroll = o.home->listScroll()->verticalScrollBar();
        QVERIFY(scrollToEndUntil(scroll, [&] { return cards(o.home).size() == 15; }));
        QVERIFY(!o.home->findChild<ShowMoreFooter *>());
        QCOMPARE(days(o.home).last()->netText(), QString(QChar(0x2212)) + money(5));
    }

    // A title that fits on one line shows whole on one line, in a row as tall
    // as the others: the eleventh row (loaded on scroll, made while hidden)
    // and the rows a search finds, as much as the first ten.
    void titlesFitTheirRows() {
        const qint64 book = newBook(QStringLiteral("Titles"));
        QVERIFY(book);
        for (int i = 0; i < 14; ++i)
            post(book, QStringLiteral("income"), 10,
                 i % 2 ? QStringLiteral("Sales receipt %1 · Rosa Quispe Mamani").arg(i, 6, 10, QLatin1Char('0'))
                       : QStringLiteral("Pan"),
                 i + 1);
        Opened o{std::make_unique<Gallery::Window>(QSize(1200, 800)), new HomeScreen(api(), api().session())};
        o.window->show(o.home);
        waitLoaded(o.home);
        QVERIFY(scrollToEndUntil(o.home->listScroll()->verticalScrollBar(), [&] { return cards(o.home).size() == 14; }));
        auto whole = [&](int count) {
            const QList<EntryCard *> shown = cards(o.home);
            if (shown.size() != count)
                return false;
            for (EntryCard *card : shown) {
                auto *title = card->findChild<TwoLineText *>(QStringLiteral("entryTitle"));
                if (title->lines(title->width()).size() != 1 || card->height() != shown.first()->height())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(whole(14));
        auto *bar = o.home->findChild<SearchSortBar *>(QStringLiteral("homeSearch"));
        QTest::keyClicks(bar->edit(), QStringLiteral("receipt"));
        QTRY_VERIFY(whole(7));
    }

    // With every entry on one day, a tall window's spare room stays below the list:
    // the day header keeps its height and the first entry sits right under it.
    void oneDayKeepsItsRowsTogether() {
        const qint64 book = newBook(QStringLiteral("One day"));
        QVERIFY(book);
        post(book, QStringLiteral("expense"), 10, QStringLiteral("Pan"), 1);
        for (QSize size : {QSize(1400, 900), QSize(420, 800)}) {
            Opened o{std::make_unique<Gallery::Window>(size), new HomeScreen(api(), api().session())};
            o.window->show(o.home);
            waitLoaded(o.home);
            DayHeaderRow *header = days(o.home).value(0);
            EntryCard *card = cards(o.home).value(0);
            QVERIFY(header && card);
            // The list lays out over a few passes of the event loop.
            QTRY_COMPARE(header->height(), header->sizeHint().height());
            QTRY_COMPARE(card->y(), header->geometry().bottom() + 1);
        }
    }

    // Scrolled to its end, the list leaves the floating button's room under
    // its last row and no more, however many rows it holds: each row asks
    // for the height it is drawn at.
    void roomUnderLastRow_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        for (int count : {10, 40, 200})
            for (QSize size : {QSize(1400, 900), QSize(900, 700)})
                QTest::addRow("%d entries, %dx%d", count, size.width(), size.height()) << count << size;
    }
    void roomUnderLastRow() {
        QFETCH(int, count);
        QFETCH(QSize, size);
        const qint64 book = roomBook(count);
        QVERIFY(book);
        api().session().setActiveIssueToTrack(book);
        Opened o{std::make_unique<Gallery::Window>(size), new HomeScreen(api(), api().session())};
        o.window->show(o.home);
        waitLoaded(o.home);
        QScrollArea *scroll = o.home->listScroll();
        QScrollBar *bar = scroll->verticalScrollBar();
        // A bound for a list that stopped paging, not a speed: on a busy
        // machine twenty pages take their time.
        QVERIFY(scrollToEndUntil(
            bar, [&] { return cards(o.home).size() == count; }, 120000));
        letLayoutsRun();
        bar->setValue(bar->maximum());
        QWidget *view = scroll->viewport();
        // The list runs past the view, so its end is where the layout put it.
        QVERIFY(scroll->widget()->height() > view->height());
        const QList<EntryCard *> rows = cards(o.home);
        EntryCard *last = *std::max_element(rows.begin(), rows.end(),
                                            [](const EntryCard *a, const EntryCard *b) { return a->y() < b->y(); });
        QCOMPARE(view->height() - last->mapTo(view, QPoint(0, last->height())).y(), Metrics::kFabRoom);
    }

    // Another page adds its rows under the ones on view, which stay as they
    // were (a long book makes no row again at each page), and the list still
    // reads newest first from top to bottom.
    void nextPageKeepsTheRowsOnView() {
        const qint64 book = roomBook(40);
        QVERIFY(book);
        api().session().setActiveIssueToTrack(book);
        Opened o{std::make_unique<Gallery::Window>(QSize(1400, 900)), new HomeScreen(api(), api().session())};
        o.window->show(o.home);
        waitLoaded(o.home);
        // The dollar's rate and the bell draw the screen again when they come.
        QTRY_VERIFY(answersRead());
        letLayoutsRun();
        // The first page's first day: its net and rows are whole on that page
        // (a day holds at most eight of these entries), so no later page
        // changes them. The day the page ends in may go on in the next.
        QList<DayHeaderRow *> headers = days(o.home);
        std::sort(headers.begin(), headers.end(), [](const DayHeaderRow *a, const DayHeaderRow *b) { return a->y() < b->y(); });
        QVERIFY(headers.size() >= 2);
        QList<QPointer<EntryCard>> before, firstDay;
        for (EntryCard *card : cards(o.home)) {
            before << card;
            if (card->y() < headers[1]->y())
                firstDay << card;
        }
        QVERIFY(!firstDay.isEmpty() && before.size() < 40);
        QScrollBar *bar = o.home->listScroll()->verticalScrollBar();
        QVERIFY(scrollToEndUntil(bar, [&] { return cards(o.home).size() > before.size(); }));
        // The first day's rows are the very widgets shown before.
        for (int i = 0; i < firstDay.size(); ++i)
            QVERIFY2(firstDay[i], qPrintable(QStringLiteral("row %1 was made again").arg(i)));
        letLayoutsRun();
        QList<EntryCard *> rows = cards(o.home);
        std::sort(rows.begin(), rows.end(), [](const EntryCard *a, const EntryCard *b) { return a->y() < b->y(); });
        QStringList onView, newestFirst;
        for (int i = 0; i < rows.size(); ++i) {
            onView << rows[i]->objectName();
            newestFirst << QStringLiteral("entry_%1").arg(o.home->shown().at(i).id);
        }
        QCOMPARE(onView, newestFirst);
    }

    // Only the newest reload applies its answers: a reload asked before a
    // filter change, or before a book switch, is dropped however late it answers.
    void staleAnswersDropped() {
        const qint64 a = newBook(QStringLiteral("Stale A"));
        QVERIFY(a);
        post(a, QStringLiteral("income"), 40, QStringLiteral("A in"), 1);
        post(a, QStringLiteral("expense"), 10, QStringLiteral("A out"), 2);
        Opened o = open();
        waitLoaded(o.home);
        QSignalSpy reloads(o.home, &HomeScreen::reloaded);
        o.home->refresh();
        o.home->setFilter(TxnType::Expense);
        QTRY_COMPARE(reloads.size(), 1);
        QTest::qWait(300);
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(o.home->entries().size(), 1);
        QCOMPARE(o.home->entries().first().type, TxnType::Expense);

        const qint64 b = newBook(QStringLiteral("Stale B"));
        QVERIFY(b);
        api().session().setActiveIssueToTrack(a);
        o.home->refresh();
        api().session().setActiveIssueToTrack(b);
        o.home->afterBookChanged();
        QTRY_COMPARE(reloads.size(), 2);
        QTest::qWait(300);
        QCOMPARE(reloads.size(), 2);
        QVERIFY(o.home->entries().isEmpty());
        QVERIFY(!o.home->filter());
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Empty);
    }

    // F5 reloads quietly: the list stays on view while the answer is on its
    // way; the bell is read again with it.
    void f5ReloadsQuietly() {
        const qint64 book = newBook(QStringLiteral("Keys"));
        QVERIFY(book);
        post(book, QStringLiteral("income"), 1, QStringLiteral("One"), 1);
        Opened o = open();
        waitLoaded(o.home);
        QTest::qWait(100);
        QCOMPARE(o.home->alertTotal(), qint64(0));
        using standin::ledger::AlertCount;
        const auto quiet = qScopeGuard([] {
            standin::ledger::setAlertSource(
                QStringLiteral("orders_pending"),
                [](standin::Db &, qint64, bool) -> std::optional<AlertCount> { return std::nullopt; });
        });
        standin::ledger::setAlertSource(QStringLiteral("orders_pending"),
                                        [book](standin::Db &, qint64 id, bool) -> std::optional<AlertCount> {
                                            if (id != book)
                                                return std::nullopt;
                                            return AlertCount{2, {}};
                                        });
        QSignalSpy reloads(o.home, &HomeScreen::reloaded);
        o.window->frame()->activateWindow();
        o.home->setFocus();
        QTest::keyClick(o.home, Qt::Key_F5);
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Rows);
        QTRY_COMPARE(reloads.size(), 1);
        QTRY_COMPARE(o.home->alertTotal(), qint64(2));
    }

    // Ctrl+N opens the add chooser as the Add button does; it drops down from that button on a wide window.
    void ctrlNAdds_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("popover");
        QTest::newRow("phone") << 390 << false;
        QTest::newRow("desktop") << 1280 << true;
    }
    void ctrlNAdds() {
        QFETCH(int, width);
        QFETCH(bool, popover);
        const qint64 book = newBook(QStringLiteral("New by keys"));
        QVERIFY(book);
        Opened o = open();
        o.window->frame()->resize(width, 800);
        waitLoaded(o.home);
        o.window->frame()->activateWindow();
        o.home->setFocus();
        QTest::keyClick(o.home, Qt::Key_N, Qt::ControlModifier);
        ModalLayer *layer = nullptr;
        QTRY_VERIFY((layer = o.window->navigator()->findChild<ModalLayer *>(QStringLiteral("sheetLayer"))));
        QVERIFY(layer->findChild<AddChooser *>());
        QCOMPARE(layer->presentation() == ModalLayer::Presentation::Popover, popover);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(o.window->navigator()->depth(), 1);
    }

    // The bell sums every alert's count and the sheet titles each kind, the
    // unknown one by its own name; a dismissed sheet reloads the alerts.
    void alertsBellAndSheet() {
        const qint64 book = newBook(QStringLiteral("Alerts"));
        QVERIFY(book);
        using standin::ledger::AlertCount;
        standin::ledger::setAlertSource(QStringLiteral("stock_out"), [book](standin::Db &, qint64 id, bool) -> std::optional<AlertCount> {
            if (id != book)
                return std::nullopt;
            return AlertCount{4, {QStringLiteral("Arroz"), QStringLiteral("Leche")}};
        });
        standin::ledger::setAlertSource(QStringLiteral("orders_pending"), [book](standin::Db &, qint64 id, bool) -> std::optional<AlertCount> {
            if (id != book)
                return std::nullopt;
            return AlertCount{1, {}};
        });
        Opened o = open();
        QTRY_COMPARE(o.home->alertTotal(), qint64(5));
        auto *bell = o.home->findChild<IconButton *>(QStringLiteral("bellButton"));
        QTest::mouseClick(bell, Qt::LeftButton);
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = o.window->navigator()->findChild<AlertsSheet *>(QStringLiteral("alertsSheet"))));
        QStringList titles;
        for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("alertTitle")))
            titles << l->text();
        QVERIFY(titles.contains(QStringLiteral("1 order waiting for an answer")));
        QVERIFY(titles.contains(QStringLiteral("4 products out of stock")));
        QCOMPARE(AlertsSheet::titleFor(Alert{QStringLiteral("mystery"), 3, {}}), QStringLiteral("mystery"));
        QCOMPARE(AlertsSheet::titleFor(Alert{QStringLiteral("stock_out"), 0, {}}), QStringLiteral("0 products out of stock"));
        QCOMPARE(AlertsSheet::iconFor(QStringLiteral("mystery")), QStringLiteral("info"));

        const auto none = [](standin::Db &, qint64, bool) -> std::optional<AlertCount> { return std::nullopt; };
        standin::ledger::setAlertSource(QStringLiteral("orders_pending"), none);
        standin::ledger::setAlertSource(QStringLiteral("stock_out"), none);
        QTest::mouseClick(static_cast<QAbstractButton *>(sheet->findChild<QWidget *>(QStringLiteral("alert_stock_out"))),
                          Qt::LeftButton);
        QTRY_COMPARE(o.home->alertTotal(), qint64(0));
        AlertsSheet empty({});
        QVERIFY(empty.findChild<QWidget *>(QStringLiteral("alertsClear")));
    }

    // The book settings, from the tune button and from the account menu, draw
    // the whole screen again when they close with true (a new currency shows
    // on the balance at once) and leave it as it was otherwise.
    void settingsRebuildOnTrue_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("saved");
        QTest::newRow("tune, saved") << QStringLiteral("tune") << true;
        QTest::newRow("tune, left") << QStringLiteral("tune") << false;
        QTest::newRow("menu, saved") << QStringLiteral("menu") << true;
        QTest::newRow("menu, left") << QStringLiteral("menu") << false;
    }
    void settingsRebuildOnTrue() {
        QFETCH(QString, way);
        QFETCH(bool, saved);
        QVERIFY(newBook(QStringLiteral("Tune ") + QTest::currentDataTag()));
        BookRoutes::set(BookRoutes::Target::Settings, [] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("fakeSettings"));
            return page;
        });
        Opened o = open();
        waitLoaded(o.home);
        auto *balance = o.home->findChild<QLabel *>(QStringLiteral("balanceAmount"));
        QVERIFY(balance->text().startsWith(currencyInfo(QStringLiteral("PEN")).symbol));
        if (way == u"tune") {
            QTest::mouseClick(o.home->findChild<QWidget *>(QStringLiteral("tuneButton")), Qt::LeftButton);
        } else {
            QTest::mouseClick(o.home->findChild<QWidget *>(QStringLiteral("accountButton")), Qt::LeftButton);
            QWidget *sheet = o.window->navigator()->topRoute();
            QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("menuSettings")), Qt::LeftButton);
        }
        QWidget *page = nullptr;
        QTRY_VERIFY((page = o.window->navigator()->currentPage()) && page->objectName() == QLatin1String("fakeSettings"));
        if (saved) {
            IssueToTrack book = *api().session().activeIssueToTrack();
            book.currency = QStringLiteral("USD");
            api().session().replaceIssueToTrack(book);
        }
        o.window->navigator()->finish(page, saved);
        QTRY_COMPARE(o.window->navigator()->currentPage(), o.home);
        const QString symbol = currencyInfo(saved ? QStringLiteral("USD") : QStringLiteral("PEN")).symbol;
        QVERIFY2(balance->text().startsWith(symbol), qPrintable(balance->text()));
        BookRoutes::set(BookRoutes::Target::Settings, {});
    }

    // Returning to the foreground sends waiting entries; the ones that went
    // come back from the server in one quiet reload (no spinner), so the entry
    // and the totals never drop off the screen.
    void resumeFlushesThenReloadsQuietly() {
        const qint64 book = newBook(QStringLiteral("Resume"));
        QVERIFY(book);
        Opened o = open();
        waitLoaded(o.home);
        Outbox::instance().add(TxnType::Income, 8_money, QStringLiteral("Propina"), std::nullopt,
                               QDateTime::currentDateTime(), std::nullopt, std::nullopt);
        Outbox::instance().add(TxnType::Expense, 3_money, QStringLiteral("Pasaje"), std::nullopt,
                               QDateTime::currentDateTime(), std::nullopt, std::nullopt);
        QCOMPARE(o.home->findChildren<PendingCard *>().size(), 2);
        QCOMPARE(o.home->balanceCard()->balanceText(), money(5));
        // What the screen shows each time the queue shrinks or a reload lands.
        QStringList seen;
        const auto look = [&] {
            seen << QStringLiteral("%1 rows, %2%3")
                        .arg(o.home->waiting().size() + o.home->entries().size())
                        .arg(o.home->balanceCard()->balanceText(), o.home->isLoading() ? " loading" : "");
        };
        connect(&Outbox::instance(), &Outbox::queueChanged, o.home, look);
        connect(o.home, &HomeScreen::reloaded, o.home, look);
        AppLifecycle::instance().report(LifecycleState::Paused);
        AppLifecycle::instance().report(LifecycleState::Resumed);
        QTRY_COMPARE(o.home->entries().size(), 2);
        QTest::qWait(200);
        QVERIFY(!seen.isEmpty());
        for (const QString &s : std::as_const(seen))
            QCOMPARE(s, QStringLiteral("2 rows, %1").arg(money(5)));
        QCOMPARE(o.home->findChildren<PendingCard *>().size(), 0);
        QVERIFY(o.home->waiting().isEmpty());
        QCOMPARE(o.home->balanceCard()->balanceText(), money(5));
    }

    // The header follows the interface language at once: greeting, book bar
    // sub-line, quick actions. An entry's time stays "h:mm AM/PM" in both.
    void headerInBothLanguages() {
        using Target = HomeRoutes::Target;
        for (const Target t : {Target::Sell, Target::Customers})
            HomeRoutes::set(t, [](QWidget *, const QVariant &, QObject *, Navigator::ResultFn) {});
        const auto restore = qScopeGuard([] {
            for (const Target t : {Target::Sell, Target::Customers})
                HomeRoutes::set(t, {});
        });
        const qint64 book = newBook(QStringLiteral("Header"), QStringLiteral("XYZ"));
        QVERIFY(book);
        post(book, QStringLiteral("income"), 5, QStringLiteral("Tea"), 30);
        Opened o = open();
        waitLoaded(o.home);
        const auto text = [&o](const char *name) {
            const auto *label = o.home->findChild<QLabel *>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        const auto tile = [&o](const char *name) {
            const auto *label = o.home->findChild<QWidget *>(QString::fromLatin1(name))->findChild<QLabel *>();
            return label ? label->text() : QString();
        };
        const QRegularExpression clock(QStringLiteral("\\b(1[0-2]|[1-9]):[0-5]\\d (AM|PM)$"));
        QCOMPARE(text("greetingHello"), QStringLiteral("Hi,"));
        QCOMPARE(text("bookSubLine"), QStringLiteral("PEN · Admin"));
        QCOMPARE(tile("quickSell"), QStringLiteral("Sell"));
        QCOMPARE(tile("quickMore"), QStringLiteral("More"));
        QVERIFY2(clock.match(text("entrySubtitle")).hasMatch(), qPrintable(text("entrySubtitle")));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(text("greetingHello"), QStringLiteral("Hola,"));
        QCOMPARE(text("bookSubLine"), QStringLiteral("PEN · Administrador"));
        QCOMPARE(tile("quickSell"), QStringLiteral("Vender"));
        QCOMPARE(tile("quickMore"), QStringLiteral("Más"));
        QVERIFY2(clock.match(text("entrySubtitle")).hasMatch(), qPrintable(text("entrySubtitle")));
    }

    // A large window gives the greeting's and the book's names the room they
    // need beside the header's buttons; the add button keeps to the window's
    // corner whichever language wrote its caption.
    void headerAndAddFitALargeWindow() {
        HomeRoutes::set(HomeRoutes::Target::Conversations,
                        [](QWidget *, const QVariant &, QObject *, Navigator::ResultFn) {});
        const auto restore = qScopeGuard([] { HomeRoutes::set(HomeRoutes::Target::Conversations, {}); });
        QVERIFY(newBook(QStringLiteral("Sabores de Lupita Catering")));
        Opened o{std::make_unique<Gallery::Window>(QSize(1200, 800)), new HomeScreen(api(), api().session())};
        o.window->show(o.home);
        waitLoaded(o.home);
        QVERIFY(o.home->findChild<QWidget *>(QStringLiteral("inboxButton"))->isVisible());
        auto *name = o.home->findChild<ElidedText *>(QStringLiteral("greetingName"));
        QCOMPARE(name->text(), QStringLiteral("Test User"));
        QCOMPARE(name->shownText(), name->text());
        QCOMPARE(o.home->findChild<ElidedText *>(QStringLiteral("bookName"))->shownText(),
                 QStringLiteral("Sabores de Lupita Catering"));
        auto *add = o.home->findChild<QPushButton *>(QStringLiteral("addButton"));
        for (const char *language : {"es", "en", "es"}) {
            LocaleController::instance().setCode(QString::fromLatin1(language));
            QApplication::processEvents();
            QVERIFY(add->width() >= add->sizeHint().width());
            QCOMPARE(add->geometry().right(), o.home->width() - 21);
        }
    }

    // A name that needs more than the left pane's share shows whole at 1200
    // px, where the pane widens for it, and ends in an ellipsis where the
    // window has no such room.
    void greetingNameWholeWhereThereIsRoom() {
        // Every round button shows, as in the app.
        HomeRoutes::set(HomeRoutes::Target::Conversations,
                        [](QWidget *, const QVariant &, QObject *, Navigator::ResultFn) {});
        const auto routes = qScopeGuard([] { HomeRoutes::set(HomeRoutes::Target::Conversations, {}); });
        QVERIFY(newBook(QStringLiteral("Greeting")));
        auto profile = [this](const QString &first, const QString &last) {
            return m_fx
                ->call("PATCH", QStringLiteral("/api/profile"), {{"firstName", first}, {"lastName", last}},
                       m_account.token)
                .status;
        };
        QCOMPARE(profile(QStringLiteral("Hannah"), QStringLiteral("Brooks")), 200);
        const auto restore = qScopeGuard([&] { profile(QStringLiteral("Test"), QStringLiteral("User")); });
        for (const QSize size : {QSize(1200, 800), QSize(700, 800)}) {
            Opened o{std::make_unique<Gallery::Window>(size), new HomeScreen(api(), api().session())};
            o.window->show(o.home);
            waitLoaded(o.home);
            auto *name = o.home->findChild<ElidedText *>(QStringLiteral("greetingName"));
            QTRY_COMPARE(name->text(), QStringLiteral("Hannah Brooks"));
            if (size.width() == 1200)
                QTRY_COMPARE(name->shownText(), name->text());
            else
                QTRY_VERIFY(name->shownText().endsWith(QChar(0x2026)));
        }
    }

    // An entry's time and day are the book's, whatever the computer's zone: the device's zone moving
    // changes nothing shown, the book's zone moving while the screen is open moves them.
    void entriesShowTheBooksClock() {
        const qint64 book = newBook(QStringLiteral("Zones"));
        QVERIFY(book);
        auto field = [](const char *name, const QString &value) { return ServerFixture::Part{name, {}, value.toUtf8(), {}}; };
        const auto a = m_fx->upload(QStringLiteral("/api/transactions"),
                                    {field("type", QStringLiteral("expense")), field("amount", QStringLiteral("5")),
                                     field("description", QStringLiteral("Tea")),
                                     field("occurredAt", QStringLiteral("2024-07-01T20:30:00Z"))},
                                    m_account.token, book);
        QVERIFY2(a.status == 201 || a.status == 200, a.body.constData());
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", "Asia/Kolkata");
        LocalZone::instance().check();
        Opened o = open();
        waitLoaded(o.home);
        const auto shown = [&o] {
            const auto *subtitle = o.home->findChild<QLabel *>(QStringLiteral("entrySubtitle"));
            return subtitle && !days(o.home).isEmpty() ? days(o.home).first()->label() + u'|' + subtitle->text() : QString();
        };
        // The book keeps Lima's clock: 20:30 UTC is 3:30 PM on Monday there.
        QVERIFY2(shown().startsWith(QStringLiteral("MONDAY, JUL 1|")) && shown().endsWith(QStringLiteral("3:30 PM")),
                 qPrintable(shown()));
        QCOMPARE(m_fx->call("PATCH", QStringLiteral("/api/issue-to-track"), {{"timezone", "Asia/Kolkata"}},
                            m_account.token, book)
                     .status,
                 200);
        QVERIFY(await<void>([](QObject *x, Callback<void> cb) { return api().refreshIssuesToTrack(x, cb); }).ok());
        QTRY_VERIFY2(shown().startsWith(QStringLiteral("TUESDAY, JUL 2|")) && shown().endsWith(QStringLiteral("2:00 AM")),
                     qPrintable(shown()));
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        LocalZone::instance().check();
    }

    // Six quick actions share the left pane of a wide window, and a label
    // wider than its tile ("Facturas") is set smaller. Each new palette
    // polishes every widget again, which puts back the font a label was
    // first polished with; the label must still fit however that lands
    // among the layout passes a tile takes to settle (the app repaints in
    // the book's colours when an answer comes in, while a new home screen
    // is still laying out). Also after the header moves to the narrow
    // window's column and back.
    void quickActionLabelsKeepFitting() {
        using Target = HomeRoutes::Target;
        const QList<Target> offered{Target::Debts,    Target::Sell,    Target::Quotes,
                                    Target::Invoices, Target::Tickets, Target::Customers};
        for (const Target t : offered)
            HomeRoutes::set(t, [](QWidget *, const QVariant &, QObject *, Navigator::ResultFn) {});
        const QString palette = Theme::instance().palette().name;
        const QString other = palette == u"yellow" ? QStringLiteral("purple") : QStringLiteral("yellow");
        const auto restore = qScopeGuard([&] {
            Theme::instance().applyPalette(palette);
            for (const Target t : offered)
                HomeRoutes::set(t, {});
        });
        LocaleController::instance().setCode(QStringLiteral("es"));
        QVERIFY(newBook(QStringLiteral("Tiles")));
        Opened o{std::make_unique<Gallery::Window>(QSize(1024, 768)), new HomeScreen(api(), api().session())};
        o.window->show(o.home);
        waitLoaded(o.home);
        QWidget *quick = o.home->findChild<QWidget *>(QStringLiteral("quickActions"));
        QVERIFY(quick && quick->isVisible());
        const QList<QLabel *> labels = quick->findChildren<QLabel *>();
        QCOMPARE(labels.size(), offered.size());
        const auto relayout = [] {
            for (int i = 0; i < 10; ++i)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        };
        const auto cut = [&labels] {
            QStringList out;
            for (const QLabel *l : labels)
                if (l->width() < l->sizeHint().width())
                    out << QStringLiteral("%1: %2 < %3").arg(l->text()).arg(l->width()).arg(l->sizeHint().width());
            return out;
        };
        relayout();
        QVERIFY2(std::any_of(
                     labels.begin(), labels.end(),
                     [](const QLabel *l) { return l->font().pixelSize() < themeFont(TextStyle::Caption).pixelSize(); }),
                 "no label needed a smaller font: the case is not tested");
        QCOMPARE(cut(), QStringList());

        // The second palette after 0, 1, 2 ... rounds of the layout passes the first one started.
        for (int rounds = 0; rounds < 6; ++rounds) {
            Theme::instance().applyPalette(other);
            for (int i = 0; i < rounds; ++i)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            Theme::instance().applyPalette(palette);
            relayout();
            QVERIFY2(cut().isEmpty(), qPrintable(QStringLiteral("after %1 rounds: ").arg(rounds) + cut().join(u", ")));
        }

        o.window->frame()->resize(420, 800);
        relayout();
        o.window->frame()->resize(1024, 768);
        relayout();
        QCOMPARE(cut(), QStringList());
    }

    // A screen closed while its reload is in flight runs no callback.
    void closedWhileLoading() {
        const qint64 book = newBook(QStringLiteral("Closed"));
        QVERIFY(book);
        auto *home = new HomeScreen(api(), api().session());
        QPointer<HomeScreen> guard(home);
        delete home;
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
        QVERIFY(!guard);
    }

    // A long book shows its newest entries and its totals while the rest is
    // on its way, the footer saying more comes; a search then waits for the
    // whole book, and finds what only its rest holds.
    void longBookShowsItsNewestFirst() {
        constexpr int kCount = 600;
        std::string text = R"({"balance":600.00,"count":600,"expense":0,"income":600.00,"items":[)";
        for (int i = 0; i < kCount; ++i)
            text += QStringLiteral(
                        R"(%1{"amount":1.00,"description":"Venta %2","id":%2,"occurredAt":"%3","type":"income"})")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(kCount - i)
                        .arg(isoAgo(i))
                        .toStdString();
        text += "]}";
        ScriptServer script;
        const auto rest = script.hold();
        script.on("GET", "/api/transactions", ScriptServer::heldReply(text, text.size() / 3, rest));
        script.on("GET", "/api/transactions/summary",
                  ScriptServer::reply(200, R"({"balance":600.00,"expense":0,"income":600.00})"));
        QVERIFY(script.start());
        ApiService::setHeadFromForTests(1024);
        config::setBackendBaseUrlForTests(script.baseUrl());
        const auto restore = qScopeGuard([this] {
            ApiService::setHeadFromForTests(ApiService::kHeadFrom);
            config::setBackendBaseUrlForTests(m_fx->baseUrl());
        });
        Opened o = open();
        QSignalSpy shown(o.home, &HomeScreen::rowsShown);
        QVERIFY(shown.wait(5000));
        QVERIFY(o.home->isLoading());
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Rows);
        QCOMPARE(cards(o.home).first()->entry().id, qint64(kCount));
        QCOMPARE(o.home->balanceCard()->incomeText(), money(600));
        auto *footer = o.home->findChild<ShowMoreFooter *>(QStringLiteral("homeMore"));
        QVERIFY(footer);
        QVERIFY(!footer->findChild<QWidget *>(QStringLiteral("showMoreCount"))->isVisibleTo(footer));

        o.home->setQuery(QStringLiteral("Venta 1"));
        QCOMPARE(o.home->listState(), HomeScreen::ListState::Loading);
        rest->release();
        waitLoaded(o.home);
        QCOMPARE(o.home->entries().size(), kCount);
        // 1, 10-19, 100-199: the oldest are in the rest.
        QCOMPARE(o.home->shown().size(), 111);
        QCOMPARE(o.home->shown().last().id, qint64(1));
    }
};

QTEST_MAIN(TestHome)
#include "tst_home.moc"
