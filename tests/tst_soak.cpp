// A fault soak of the save paths: entries recorded through the recorder and
// the new-entry screen, and sent again by the outbox, and counter sales sent
// again after a failure as the counter does (through the counter itself for
// some), and ticket sales at an event's counter, part payments on tickets and
// payments on a debt sent again the same way, pass a relay that drops answers
// after the server committed, resets connections, cuts answers short and holds
// them past the app's time-out, while the server itself is stopped and started
// again now and then. However the faults fall, every entry, sale and payment
// ends on the server exactly once, and the stock and tickets sold are taken
// once.
//
// About 100 faults by default; TARVIK_SOAK_FAULTS=1000 for the long run,
// TARVIK_SOAK_SEED to replay one.
#include "support/app_session.h"
#include "support/fault_proxy.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/debts_api.h"
#include "api/idempotency_key.h"
#include "api/sales_api.h"
#include "api/tickets_api.h"
#include "core/preferences.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/sales/sale_screen.h"
#include "screens/sales/sales_screen.h"
#include "shell/entry_recorder.h"
#include "shell/outbox.h"
#include "shell/reconnect_watch.h"
#include "ui/kit/button.h"
#include "ui/navigator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Fault = FaultProxy::Fault;

// Unset, unreadable, zero and negative values all give the fallback, so TARVIK_SOAK_SEED=0 runs
// with the default seed of 21.
int envNumber(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The number is padded to five digits, so write 7 becomes "soak 00007". Each write has its own
// text, and the checks at the end count what the server holds by that exact text.
QString descriptionOf(int n) { return QStringLiteral("soak %1").arg(n, 5, 10, QLatin1Char('0')); }
QString buyerOf(int n) { return QStringLiteral("soak buyer %1").arg(n, 5, 10, QLatin1Char('0')); }
QString ticketBuyerOf(int n) { return QStringLiteral("soak ticket buyer %1").arg(n, 5, 10, QLatin1Char('0')); }

// The app's time-outs scaled so a held answer (800 ms) comes too late: an
// entry is an upload (180 s), a sale a plain call (20 s).
constexpr double kEntryTimeScale = 0.003;
// A sale gets 20 s x 0.03 = 600 ms and an entry 180 s x 0.003 = 540 ms, both short of the 800 ms a
// held answer takes. At the entry scale a plain call would have only 60 ms, so the loop switches
// scales around each sale or payment.
constexpr double kSaleTimeScale = 0.03;
constexpr int kSaleTries = 30;
// Far more than a run can sell: even 4000 writes, a third of them sales of at most six units, take
// about 8000.
constexpr qint64 kSoakStock = 1'000'000;
constexpr qint64 kSoakPack = 6;
// One write in so many is a part payment on a ticket, or a payment on the debt.
constexpr int kTicketPaymentEvery = 11;
// These two moduli are only tried on numbers that the sales and ticket sales have left over, so
// the real share is smaller than one in eleven or one in thirteen.
constexpr int kDebtPaymentEvery = 13;

// Faults waiting for the next entry posted, whichever part of the app posts it.
struct Armed {
    // Guards the queue, so that take() may be called from another thread than the one that arms
    // faults.
    std::mutex mutex;
    std::deque<Fault> faults;

    void arm(Fault f) {
        std::lock_guard guard(mutex);
        faults.push_back(f);
    }
    void clear() {
        std::lock_guard guard(mutex);
        faults.clear();
    }
    // Hands the oldest armed fault to a request that posts a write, and lets everything else
    // through without using one up. Each fault is given out once, so a resend of the same write
    // finds the queue empty unless an earlier fault was left over. Transactions are matched by
    // prefix, counter sales by the exact path.
    Fault take(const FaultProxy::Request &r) {
        const bool ticketSale = r.path.startsWith("/api/ticket-events/") &&
                                (r.path.endsWith("/tickets") || r.path.endsWith("/tickets/payment"));
        const bool debtPayment = r.path.startsWith("/api/debts/") && r.path.endsWith("/payments");
        if (r.method != "POST" ||
            (!r.path.startsWith("/api/transactions") && r.path != "/api/sales" && !ticketSale && !debtPayment))
            return Fault::None;
        std::lock_guard guard(mutex);
        if (faults.empty())
            return Fault::None;
        const Fault f = faults.front();
        faults.pop_front();
        return f;
    }
};

} // namespace

// Every write has a number, which decides its kind and names it on the server. The test tallies
// what it asked for as it goes, then compares those tallies with lists read straight from the
// server, not through the relay.
class SoakTest : public QObject {
    Q_OBJECT

    // Sends one act as the screens do: one client id, minted for its content,
    // sent again after each failure (the server brought back first, as it
    // would be) once the app is back online. The tries it took, or -1.
    template <typename T>
    static int sendUntilAnswered(ApiService &api, const QByteArray &content, const std::function<void()> &serverBack,
                                 const std::function<CallHandle(const QString &, QObject *, Callback<T>)> &send) {
        // Lives outside the loop so that a resend carries the key of the first send. If the server
        // committed and only the answer was lost, that key is what ties the second request to the
        // first; a new key object for each try would let the sale be recorded twice.
        IdempotencyKey key;
        for (int tries = 1; tries <= kSaleTries; ++tries) {
            (void)QTest::qWaitFor([&] { return !api.offline(); }, 1000);
            // Declared before the context object, so the context is destroyed first and the
            // callback's receiver is gone before the variable it writes to.
            std::optional<Result<T>> answer;
            QObject context;
            (void)send(key.forContent(content), &context, [&answer](Result<T> r) { answer = std::move(r); });
            // A failed call is expected to arrive as an answer too, through the scaled time-out.
            // Silence for 20 real seconds therefore ends the act with -1 instead of another try.
            if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
                return -1;
            // The first send counts as 1, so the caller adds tries - 1 to its count of resends.
            if (answer->ok())
                return tries;
            // Without this a server stopped during the write would stay down for all the remaining
            // tries.
            serverBack();
        }
        return -1;
    }

    // Records line as the counter does.
    static int sellThroughTheApi(ApiService &api, const SaleLine &line, const QString &buyerName,
                                 const std::function<void()> &serverBack) {
        SaleBuyer buyer;
        buyer.customerName = buyerName;
        // The content the key stands for and the sale that is sent are built from the same line
        // and buyer. Change one and the other must follow, or the key no longer covers what is
        // posted.
        return sendUntilAnswered<Sale>(api, SalesApi::saleContent({line}, buyer), serverBack,
                                       [&](const QString &key, QObject *context, Callback<Sale> done) {
                                           return api.sales().createSale({line}, buyer, key, context, std::move(done));
                                       });
    }

    // Sells tickets as the event's counter does.
    static int sellTickets(ApiService &api, qint64 eventId, const QList<TicketOrderLine> &lines, const QString &buyerName,
                           const std::function<void()> &serverBack) {
        // saleContent takes the same event, lines, name and empty options as the sellTickets call
        // below; keep the two argument lists in step.
        return sendUntilAnswered<QList<Ticket>>(
            api, TicketsApi::saleContent(eventId, lines, buyerName, QString(), std::nullopt), serverBack,
            [&](const QString &key, QObject *context, Callback<QList<Ticket>> done) {
                return api.tickets().sellTickets(eventId, lines, buyerName, QString(), std::nullopt, key, context,
                                                 std::move(done));
            });
    }

    // A part payment on a ticket, as a purchase's sheet sends it.
    static int payOnTicket(ApiService &api, qint64 eventId, qint64 ticketId, Cents amount,
                           const std::function<void()> &serverBack) {
        return sendUntilAnswered<QList<Ticket>>(
            api, TicketsApi::paymentContent(eventId, {ticketId}, amount), serverBack,
            [&](const QString &key, QObject *context, Callback<QList<Ticket>> done) {
                return api.tickets().collectOnTickets(eventId, {ticketId}, amount, key, context, std::move(done));
            });
    }

    // A payment on a debt, as the debt's sheet sends it.
    static int payOnDebt(ApiService &api, qint64 debtId, Cents amount, const std::function<void()> &serverBack) {
        return sendUntilAnswered<Debt>(api, DebtsApi::paymentContent(debtId, amount, std::nullopt), serverBack,
                                       [&](const QString &key, QObject *context, Callback<Debt> done) {
                                           return api.debts().payDebt(debtId, amount, std::nullopt, key, context,
                                                                      std::move(done));
                                       });
    }

    // Records line through the counter itself: Record, the buyer's name,
    // confirm, and Record again while the counter stays after a failure.
    static int sellAtTheCounter(Gallery::Window &window, QWidget *base, const SaleLine &line, const QString &buyerName,
                                const std::function<void()> &serverBack) {
        ApiService &api = ApiService::instance();
        // The screen can be destroyed once the sale is recorded and the sales page takes its
        // place. The guarded pointer then turns null, and the wait below tests it before asking
        // isBusy().
        QPointer<SaleScreen> counter = new SaleScreen(api, api.session());
        window.navigator()->push(counter, base, [](const QVariant &) {});
        if (!QTest::qWaitFor([&] { return !counter->isLoading(); }, 20000))
            return -1;
        // Adds one unit per call: a quantity of 3 is three calls, while a pack line has a quantity
        // of 1 and is added once.
        for (qint64 i = 0; i < line.quantity; ++i)
            counter->addLine(line.product, std::nullopt, line.asPack);
        // Looks the sheet up afresh at each use and gives null unless it is the top route, so a
        // sheet from an earlier try is never held on to.
        auto sheet = [&window] {
            QWidget *top = window.navigator()->topRoute();
            return top && top->objectName() == QLatin1String("saleCustomerSheet") ? top : nullptr;
        };
        // The sale counts as recorded when the sales page has become the current page.
        auto recorded = [&window] { return qobject_cast<SalesScreen *>(window.navigator()->currentPage()); };
        // One counter screen serves all the tries, so whatever it keeps for sending the sale again
        // carries over. Pushing a new screen for each try would start a new sale.
        for (int tries = 1; tries <= kSaleTries; ++tries) {
            (void)QTest::qWaitFor([&] { return !api.offline(); }, 1000);
            counter->record();
            if (!QTest::qWaitFor([&] { return sheet() != nullptr; }, 5000))
                return -1;
            QTest::keyClicks(sheet()->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")), buyerName);
            QTest::mouseClick(sheet()->findChild<QPushButton *>(QStringLiteral("saleCustomerConfirm")), Qt::LeftButton);
            // The wait ends in one of two ways: the sales page is showing, which is success, or
            // the counter is still there and no longer busy, which is a failure to try again.
            if (!QTest::qWaitFor([&] { return recorded() || (counter && !counter->isBusy()); }, 20000))
                return -1;
            if (SalesScreen *book = recorded()) {
                // Takes the sales page off again so that the next write starts from the base page.
                window.navigator()->finish(book, QVariant());
                return tries;
            }
            serverBack();
        }
        // All tries are used up; the counter is removed so it does not cover the pages of later
        // writes.
        window.navigator()->finish(counter, QVariant());
        return -1;
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
    }

    // No entry lost and none recorded twice, whatever fault meets a save or a flush.
    void everyEntryLandsOnce() {
        const int wanted = envNumber("TARVIK_SOAK_FAULTS", 100);
        const unsigned seed = unsigned(envNumber("TARVIK_SOAK_SEED", 21));
        // The one source of fault kinds, stop delays, quantities and amounts. Draws happen in loop
        // order, so a seed replays the same sequence, though not the exact timing of threads and
        // sockets. An added or removed draw shifts all those after it.
        std::mt19937 random(seed);

        ServerFixture server;
        const ServerFixture::Account account = server.signUp();
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService &api = ApiService::instance();
        api.session().setActiveIssueToTrack(account.bookId);

        const QJsonObject stocked = server
                                        .call("POST", QStringLiteral("/api/products"),
                                              {{"name", "Soak water"}, {"salePrice", 1.5}, {"packSize", kSoakPack},
                                               {"stockQty", kSoakStock}},
                                              account.token, account.bookId)
                                        .json;
        // Only the id and name come from the answer. Price, pack size and stock repeat what was
        // posted above and must be changed together with it.
        Product water;
        water.id = stocked.value(QStringLiteral("id")).toInteger();
        water.name = stocked.value(QStringLiteral("name")).toString();
        water.salePrice = 1.5_money;
        water.packSize = kSoakPack;
        water.stockQty = kSoakStock;
        // A missing id reads as 0, so this also catches a product that was not created.
        QVERIFY(water.id > 0);
        // Calls the server directly, past the relay. Setup and the final checks use it, so they
        // neither meet a fault nor use one up.
        auto standIn = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return server.call(method, path, body, account.token, account.bookId).json;
        };
        const QJsonObject made = standIn("POST", QStringLiteral("/api/ticket-events"),
                                         {{"name", "Soak fair"}, {"kind", "comida"}, {"heldOn", "2031-05-10"},
                                          {"heldAtText", "18:00-22:00"}, {"status", "active"}});
        const qint64 fair = made.value(QStringLiteral("id")).toInteger();
        QVERIFY2(fair > 0, QJsonDocument(made).toJson().constData());
        const QJsonObject plated = standIn("POST", QStringLiteral("/api/ticket-events/%1/products").arg(fair),
                                           {{"name", "Soak plate"}, {"kind", "plato"}, {"price", "12.50"}, {"cost", "0.00"},
                                            {"quantity", 0}});
        // Takes the last product in the event's list as the one just added.
        const qint64 plate =
            plated.value(QStringLiteral("products")).toArray().last().toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY2(fair > 0 && plate > 0, QJsonDocument(plated).toJson().constData());
        // Tickets sold unpaid, one for each part payment the soak can make.
        QList<qint64> owing;
        // Each ticket payment uses a ticket of its own, so the pool must cover the most the loop
        // can make. For 100 faults that is 400 / 11 + 1 = 37 tickets, met by one call of 200; for
        // 1000 it is 364, which takes two calls.
        while (owing.size() < wanted * 4 / kTicketPaymentEvery + 1) {
            const QJsonObject pool = standIn("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(fair),
                                             {{"items", QJsonArray{QJsonObject{{"productId", plate}, {"quantity", 200}}}},
                                              {"name", "soak pool"},
                                              {"phone", ""},
                                              {"paid", 0}});
            for (const QJsonValue &t : pool.value(QStringLiteral("tickets")).toArray())
                owing << t.toObject().value(QStringLiteral("id")).toInteger();
            // An answer without tickets must stop the test here, as the loop would otherwise never
            // reach its size.
            QVERIFY2(!pool.value(QStringLiteral("tickets")).toArray().isEmpty(),
                     QJsonDocument(pool).toJson().constData());
        }
        // Large enough that payments of at most 50.00 each come nowhere near settling it.
        const qint64 debt = standIn("POST", QStringLiteral("/api/debts"),
                                    {{"direction", "receivable"},
                                     {"partyName", "Soak debt"},
                                     {"amount", 10'000'000},
                                     {"currency", "PEN"},
                                     {"withCash", false}})
                                .value(QStringLiteral("id"))
                                .toInteger();
        QVERIFY(debt > 0);

        FaultProxy relay(server.port());
        QVERIFY(relay.start());
        Armed armed;
        relay.setPolicy([&armed](const FaultProxy::Request &r) { return armed.take(r); });
        // The app gives up on an upload after about half a second here, and the
        // relay holds a delayed answer longer than that.
        ApiService::setTimeScaleForTests(kEntryTimeScale);
        relay.setDelay(std::chrono::milliseconds(800));
        // Switched only now, after sign-in and setup, so those met no faults. From here the app
        // keeps to the relay's address, while the server behind it may come back on another port.
        config::setBackendBaseUrlForTests(relay.baseUrl());

        // Declared before the preferences and the outbox, so the folder is removed only after both
        // are gone.
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(api, prefs, folder.filePath(QStringLiteral("outbox")));
        outbox.load();
        EntryRecorder recorder(api, outbox);
        // Both times are well below the second that each write waits for the app to be back
        // online.
        ReconnectWatch watch(api, {std::chrono::milliseconds(20), std::chrono::milliseconds(160)});
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);

        int kills = 0;
        int entries = 0;
        // This list, ticketSales and payments also tell the final check which numbers have no
        // entry to look for.
        QList<int> sales;   // the writes that were sales, by number
        std::map<int, int> ticketSales; // the writes that were ticket sales, by number: the tickets sold
        qint64 unitsSold = 0;
        QList<int> payments;                      // the writes that were payments, on tickets or the debt, by number
        // Its size doubles as the index of the next unused ticket in owing, so each ticket is paid
        // on at most once.
        std::map<qint64, qint64> ticketPaidCents; // each owing ticket paid on, and what was paid
        qint64 debtPaidCents = 0;
        int debtPayments = 0;
        int saleRetries = 0;
        std::map<RecordOutcome::Kind, int> outcomes;
        QStringList failures;
        // Counts the stops made here and the faults the relay reports as applied, not those merely
        // armed. A fault that no request has met yet does not bring the loop closer to its end.
        auto faultsSoFar = [&] {
            int n = kills;
            for (const auto &[fault, count] : relay.applied())
                n += count;
            return n;
        };

        // The cap of four writes per wanted fault ends the run if faults are not being met; the
        // check on the last lines then fails it.
        while (faultsSoFar() < wanted && entries < wanted * 4) {
            // Let the watch bring the app back online, so most faults meet a real send.
            (void)QTest::qWaitFor([&] { return !api.offline(); }, 1000);
            const int n = entries++;
            // 0 to 3 pick a relay fault from the array below, for example 2 is Truncate; 4 stops
            // the server instead.
            const int kind = int(random() % 5);
            std::thread killer;
            if (kind == 4) {
                ++kills;
                // A delay of 0 to 19 ms lets the stop fall at varying points of the write.
                const int after = int(random() % 20);
                // Runs on its own thread because the test thread has to keep the event loop going
                // for the write itself.
                killer = std::thread([&server, after] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(after));
                    server.stop();
                });
            } else {
                armed.arm(std::array{Fault::DropAnswer, Fault::Reset, Fault::Truncate, Fault::Delay}[size_t(kind)]);
            }

            // A server stopped during this write starts again once the write is done, or
            // once a sale failed: a sale cannot wait in the outbox as an entry does.
            bool restarted = true;
            // May be called any number of times for one write: after the join the thread is no
            // longer joinable, so later calls return at once, as they do when no stop was drawn.
            auto serverBack = [&] {
                if (!killer.joinable())
                    return;
                // Waits for the stop to finish before restarting, so the two never overlap.
                killer.join();
                const quint16 port = server.restart();
                // Only noted here: QVERIFY inside a lambda would return from the lambda and not
                // from the test, so the loop checks the flag itself.
                restarted = port != 0;
                // The restarted server's port is passed on so the relay can reach it, while the
                // app's address stays the same.
                relay.setUpstreamPort(port);
            };

            const QString description = descriptionOf(n);
            // The branches are tried in order, and each takes only what those above left: 2 is a
            // sale, 3 a ticket sale, 4 a ticket payment, 1 a debt payment, 0 a save on the screen
            // and 6 a recorded entry. 17 fits the ticket sale's rule too, but is a sale.
            // Reordering them changes the mix.
            if (n % 3 == 2) {
                // A counter sale: one to three units, or one pack now and then.
                SaleLine line(water, std::nullopt, n % 4 == 0);
                line.quantity = line.asPack ? 1 : qint64(random() % 3) + 1;
                sales << n;
                // Counted in single units before the outcome is known. Write 8 is one pack and
                // adds 6; write 5 adds 1 to 3.
                unitsSold += line.quantity * (line.asPack ? kSoakPack : 1);
                ApiService::setTimeScaleForTests(kSaleTimeScale);
                // Sales whose number divides by five, such as 5, 20 and 35, go through the real
                // counter, the others straight through the API.
                const int tries = n % 5 == 0 ? sellAtTheCounter(window, base, line, buyerOf(n), serverBack)
                                             : sellThroughTheApi(api, line, buyerOf(n), serverBack);
                ApiService::setTimeScaleForTests(kEntryTimeScale);
                if (tries < 0)
                    failures << buyerOf(n) + QStringLiteral(": the sale was never answered");
                else
                    saleRetries += tries - 1;
            } else if (n % 7 == 3) {
                // A ticket sale: one to three plates.
                const int count = int(random() % 3) + 1;
                // Noted before sending, so a sale that never gets an answer is still looked for at
                // the end.
                ticketSales[n] = count;
                ApiService::setTimeScaleForTests(kSaleTimeScale);
                const int tries = sellTickets(api, fair, {TicketOrderLine{plate, count, {}}}, ticketBuyerOf(n), serverBack);
                ApiService::setTimeScaleForTests(kEntryTimeScale);
                if (tries < 0)
                    failures << ticketBuyerOf(n) + QStringLiteral(": the ticket sale was never answered");
                else
                    saleRetries += tries - 1;
            } else if (n % kTicketPaymentEvery == 4) {
                // Part of a ticket's 12.50, on its own ticket.
                const qint64 ticket = owing.at(qsizetype(ticketPaidCents.size()));
                // Draws 100 to 1099 cents, below the price of 1250, so the payment always stays a
                // partial one.
                const qint64 cents = qint64(random() % 1000) + 100;
                ticketPaidCents[ticket] = cents;
                payments << n;
                ApiService::setTimeScaleForTests(kSaleTimeScale);
                const int tries = payOnTicket(api, fair, ticket, Cents(cents), serverBack);
                ApiService::setTimeScaleForTests(kEntryTimeScale);
                if (tries < 0)
                    failures << QStringLiteral("the payment on ticket %1 was never answered").arg(ticket);
                else
                    saleRetries += tries - 1;
            } else if (n % kDebtPaymentEvery == 1) {
                const qint64 cents = qint64(random() % 5000) + 1;
                // All these payments go to one debt, so the check compares both their number and
                // their sum: one lost or doubled changes both.
                debtPaidCents += cents;
                ++debtPayments;
                payments << n;
                ApiService::setTimeScaleForTests(kSaleTimeScale);
                const int tries = payOnDebt(api, debt, Cents(cents), serverBack);
                ApiService::setTimeScaleForTests(kEntryTimeScale);
                if (tries < 0)
                    failures << QStringLiteral("debt payment %1 was never answered").arg(debtPayments);
                else
                    saleRetries += tries - 1;
            } else if (n % 10 == 0) {
                // The real screen, typed into and saved with a click.
                std::optional<bool> result;
                // Shares the recorder with the plain entries below, so what this screen cannot
                // send can wait in the same outbox.
                auto *screen = new AddTransactionScreen(api, api.session(), AddTransactionArgs{}, &recorder);
                window.navigator()->push(screen, base, [&result](const QVariant &r) { result = r.isValid() && r.toBool(); });
                // Typed with a decimal comma: write 30 enters "31,25".
                QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("amountInput")),
                                 QString::number(n + 1) + QStringLiteral(",25"));
                QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput")), description);
                QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
                // Closing is not enough: the screen must hand back true, and any other value
                // counts as not saved.
                if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000) || !*result) {
                    failures << description + QStringLiteral(": the screen did not close with a save");
                    window.navigator()->finish(screen, false);
                }
            } else {
                NewEntry entry;
                // Numbers with remainder 2 went to the sales, so 1 gives an expense and 0 an
                // income here.
                entry.type = n % 3 ? TxnType::Expense : TxnType::Income;
                // In cents, matching what the screen branch types: write 6 gives 725, or 7.25.
                entry.amount = Cents(100 * n + 125);
                entry.description = description;
                entry.occurredAt = QDateTime::currentDateTime();
                std::optional<RecordOutcome> outcome;
                QObject context;
                recorder.record(entry, &context, [&outcome](const RecordOutcome &o) { outcome = o; });
                // Saved and Queued are both good outcomes. A queued entry is sent by a later flush
                // and must still be found exactly once at the end.
                if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 20000))
                    failures << description + QStringLiteral(": no outcome");
                else if (outcome->kind == RecordOutcome::Kind::Failed)
                    failures << description + QStringLiteral(": failed: ") + outcome->error->message();
                else
                    ++outcomes[outcome->kind];
            }
            // Needed even after a success: an entry may have been queued while the server was
            // down, and a sale may have been answered before the stop fell. It also joins the
            // thread before its variable goes out of scope.
            serverBack();
            QVERIFY(restarted);
        }

        // Calm: no more faults, the usual time-outs, held answers delivered.
        armed.clear();
        ApiService::setTimeScaleForTests(1.0);
        // Requests still inside the relay could commit late, so they are let through before the
        // outbox is emptied.
        QTRY_COMPARE_WITH_TIMEOUT(relay.inFlight(), 0, 30000);
        QElapsedTimer calm;
        calm.start();
        // One flush may leave entries behind, so it is repeated until the queue is empty or a
        // minute has passed. Each round first waits out a flush already running, and the short
        // pause keeps a flush that ends at once from spinning the loop.
        while (!outbox.queue().isEmpty() && calm.elapsed() < 60000) {
            (void)QTest::qWaitFor([&] { return !outbox.isFlushing(); }, 20000);
            bool done = false;
            outbox.flush([&done] { done = true; });
            (void)QTest::qWaitFor([&done] { return done; }, 20000);
            QTest::qWait(20);
        }
        // Whatever is left after the calm is reported with its last error.
        for (const PendingTransaction &p : outbox.queue())
            failures << p.description.value_or(QString()) + QStringLiteral(" still waits: ") + p.lastError.value_or(QString());
        // The flushes sent more requests through the relay; counting starts only when these have
        // ended as well.
        QTRY_COMPARE_WITH_TIMEOUT(relay.inFlight(), 0, 30000);

        std::map<QString, int> seen;
        const QJsonArray items = server.call("GET", QStringLiteral("/api/transactions"), {}, account.token,
                                             account.bookId)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        for (const QJsonValue &v : items)
            ++seen[v.toObject().value(QStringLiteral("description")).toString()];
        for (int n = 0; n < entries; ++n) {
            if (sales.contains(n) || ticketSales.count(n) || payments.contains(n))
                continue;
            // A description the server does not list reads as 0 from the map, so this catches lost
            // entries as well as doubled ones.
            const int count = seen[descriptionOf(n)];
            if (count != 1)
                failures << QStringLiteral("%1 is on the server %2 times").arg(descriptionOf(n)).arg(count);
        }
        std::map<QString, int> sold;
        const QJsonArray saleItems =
            server.call("GET", QStringLiteral("/api/sales"), {}, account.token, account.bookId)
                .json.value(QStringLiteral("items"))
                .toArray();
        for (const QJsonValue &v : saleItems)
            ++sold[v.toObject().value(QStringLiteral("customerName")).toString()];
        for (int n : sales) {
            // Counted by buyer, since each sale was given its own buyer's name.
            const int count = sold[buyerOf(n)];
            if (count != 1)
                failures << QStringLiteral("%1's sale is on the server %2 times").arg(buyerOf(n)).arg(count);
        }
        std::map<QString, int> ticketsHeld;
        const QJsonArray tickets = standIn("GET", QStringLiteral("/api/ticket-events/%1/tickets").arg(fair))
                                       .value(QStringLiteral("items"))
                                       .toArray();
        for (const QJsonValue &v : tickets) {
            const QJsonObject t = v.toObject();
            ++ticketsHeld[t.value(QStringLiteral("holderName")).toString()];
            const auto paidOn = ticketPaidCents.find(t.value(QStringLiteral("id")).toInteger());
            // The amount comes as a decimal number and has to be rounded to cents: 4.35 * 100 is
            // slightly under 435 as a double, and cutting it off would give 434.
            const qint64 paid = qRound64(t.value(QStringLiteral("paid")).toDouble() * 100);
            if (paidOn != ticketPaidCents.end() && paid != paidOn->second)
                failures << QStringLiteral("ticket #%1 holds %2 cents paid of the %3 paid on it")
                                .arg(t.value(QStringLiteral("number")).toInteger())
                                .arg(paid)
                                .arg(paidOn->second);
        }
        // The pool sold during setup is on the server too, so the total starts from it.
        int ticketsSold = int(owing.size());
        for (const auto &[n, count] : ticketSales) {
            ticketsSold += count;
            if (ticketsHeld[ticketBuyerOf(n)] != count)
                failures << QStringLiteral("%1 holds %2 tickets of the %3 bought")
                                .arg(ticketBuyerOf(n)).arg(ticketsHeld[ticketBuyerOf(n)]).arg(count);
        }
        // Compares the overall number as well, which shows extra tickets even when they stand
        // under a name not checked above.
        if (tickets.size() != ticketsSold)
            failures << QStringLiteral("%1 tickets on the server for %2 sold").arg(tickets.size()).arg(ticketsSold);
        for (const QJsonValue &v : standIn("GET", QStringLiteral("/api/debts")).value(QStringLiteral("items")).toArray()) {
            const QJsonObject d = v.toObject();
            if (d.value(QStringLiteral("id")).toInteger() != debt)
                continue;
            const qint64 paid = qRound64(d.value(QStringLiteral("paid")).toDouble() * 100);
            // A count read from the server; inside this loop it hides the outer list of write
            // numbers with the same name.
            const qsizetype payments = d.value(QStringLiteral("payments")).toArray().size();
            if (paid != debtPaidCents || payments != debtPayments)
                failures << QStringLiteral("the debt holds %1 payments of %2 cents for %3 of %4 made")
                                .arg(payments)
                                .arg(paid)
                                .arg(debtPayments)
                                .arg(debtPaidCents);
        }
        // Stays -1 if the product is not in the list, which the comparison below then reports.
        qint64 stockLeft = -1;
        const QJsonArray products =
            server.call("GET", QStringLiteral("/api/products?limit=10"), {}, account.token, account.bookId)
                .json.value(QStringLiteral("items"))
                .toArray();
        for (const QJsonValue &v : products)
            if (v.toObject().value(QStringLiteral("id")).toInteger() == water.id)
                stockLeft = v.toObject().value(QStringLiteral("stockQty")).toInteger();
        // A sale taken from stock twice shows here even if it is listed only once.
        if (stockLeft != kSoakStock - unitsSold)
            failures << QStringLiteral("%1 in stock after selling %2 of %3").arg(stockLeft).arg(unitsSold).arg(kSoakStock);

        // Printed before the verdict, so a failing run also shows the seed needed to replay it.
        qInfo("soak: seed %u, %d entries, %d faults", seed, entries, faultsSoFar());
        for (const auto &[fault, count] : relay.applied())
            qInfo("  %-28s %d", FaultProxy::name(fault), count);
        qInfo("  %-28s %d", "server killed and restarted", kills);
        qInfo("  saved online %d, queued %d (screen saves not counted)", outcomes[RecordOutcome::Kind::Saved],
              outcomes[RecordOutcome::Kind::Queued]);
        qInfo("  sales %d, %lld units, ticket sales %d, ticket payments %d, debt payments %d, sent again %d times",
              int(sales.size()), unitsSold, int(ticketSales.size()), int(ticketPaidCents.size()), debtPayments,
              saleRetries);
        // Problems were collected rather than stopping at the first, so one run lists them all.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // A run that reached its cap of writes before meeting enough faults has not tested what
        // was asked, and fails.
        QVERIFY(faultsSoFar() >= wanted);
        config::setBackendBaseUrlForTests(server.baseUrl());
    }
};

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
