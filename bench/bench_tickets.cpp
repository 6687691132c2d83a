// The tickets of a large raffle: 2,000 numbers, 1,200 of them sold in 500
// purchases. Timed: the ticket list from its answer (already read) to its
// first rows on screen, the open to its first rows beside it, one keystroke of search
// re-working the list, the number board's first full paint once its answer
// is in, and the app's resident memory with the board open. The stand-in
// server runs in a process of its own and each size is measured in a fresh
// process, so the figures are the app's alone.
// Goals: first rows under 80 ms, a keystroke under 5 ms, the board's first
// paint under 100 ms.
//
// The same binary plays three parts:
//   bench_tickets [COUNT...]             runs everything below at each count of numbers (2,000 by default)
//   bench_tickets --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_tickets --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"

#include "support/gallery.h"
#include "support/server_fixture.h"

#include "api/tickets_api.h"
#include "core/stand_in_server.h"
#include "tickets/ticket_store.h"
#include "screens/tickets/number_board.h"
#include "screens/tickets/ticket_board_screen.h"
#include "screens/tickets/ticket_list_screen.h"
#include "screens/tickets/ticket_paper.h"
#include "screens/tickets/ticket_purchase.h"
#include "ui/image_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDefaultNumbers = 2000;
constexpr int kOpens = 10;
// Of every 2,000 numbers, 1,200 are sold in 500 purchases: 200 of three, 300 of two.
constexpr double kSoldShare = 0.6;
constexpr double kPurchasesPerSold = 500.0 / 1200.0;

// A raffle with `numbers` numbers of one prize, made and sold through the
// server's calls as the board and the list would.
bool makeRaffle(ServerFixture &server, const ServerFixture::Account &account, qint64 book, int numbers) {
    auto call = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        return server.call(method, path, body, account.token, book);
    };
    const qint64 event = call("POST", QStringLiteral("/api/ticket-events"),
                              {{"name", "Gran rifa pro fondos"}, {"kind", "rifa"}, {"heldOn", "2031-05-10"},
                               {"heldAtText", "18:00"}, {"status", "active"}})
                             .json.value("id")
                             .toInteger();
    const QString at = QStringLiteral("/api/ticket-events/%1").arg(event);
    const QJsonArray products = call("POST", at + QStringLiteral("/products"),
                                     {{"name", "Motocicleta"}, {"kind", "plato"}, {"price", "5.00"}, {"cost", "0.00"},
                                      {"quantity", std::min<qint64>(numbers, standin::tickets::kMaxNumbered)}})
                                    .json.value("products")
                                    .toArray();
    const qint64 prize = products.isEmpty() ? 0 : products.last().toObject().value("id").toInteger();
    if (!event || !prize)
        return false;
    // A product takes no more numbers than the limit when made or raised; one
    // made before the limit keeps its larger count, as it is set here, and
    // its sheet is printed through the call all the same.
    if (numbers > standin::tickets::kMaxNumbered)
        server.server().context()->db().exec("UPDATE ticket_products SET quantity = ? WHERE id = ?", {numbers, prize});
    if (call("POST", at + QStringLiteral("/tickets/print-sheet"), {{"productId", prize}}).status != 201)
        return false;
    QList<qint64> ids;
    for (const QJsonValue &v : call("GET", at + QStringLiteral("/tickets")).json.value("items").toArray())
        ids << v.toObject().value("id").toInteger();
    if (ids.size() != numbers)
        return false;
    // The buyers took numbers here and there, not in runs.
    QRandomGenerator pick(2031);
    std::shuffle(ids.begin(), ids.end(), pick);
    const int sold = int(numbers * kSoldShare);
    const int purchases = int(sold * kPurchasesPerSold);
    int at3 = sold - 2 * purchases; // purchases of three; the rest of two
    qsizetype next = 0;
    for (int i = 0; i < purchases; ++i) {
        const int size = i < at3 ? 3 : 2;
        QJsonArray lot;
        for (int k = 0; k < size; ++k)
            lot << ids[next++];
        const auto a = call("POST", at + QStringLiteral("/tickets/mark-sold"),
                            {{"ticketIds", lot}, {"name", QStringLiteral("Comprador %1").arg(i)}, {"phone", "987654321"}});
        if (a.status != 200)
            return false;
    }
    return true;
}

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(
        dir, QStringLiteral("Parroquia San Juan"),
        [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
            for (size_t i = 0; i < sizes.size(); ++i) {
                const qint64 book = i == 0 ? account.bookId
                                           : server.createBook(account.token, QStringLiteral("Rifa %1").arg(sizes[i]));
                if (!book || !makeRaffle(server, account, book, sizes[i]))
                    return false;
                books << book;
            }
            return true;
        });
}

template <typename T, typename Start>
std::optional<T> awaitValue(Start start) {
    std::optional<T> out;
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    CallHandle call = start(&loop, [&](Result<T> r) {
        if (r.ok())
            out = std::move(r.value());
        loop.quit();
    });
    loop.exec();
    return out;
}

// Waits for a screen's `loaded`.
template <typename Screen>
void waitLoaded(Screen *screen) {
    QEventLoop loop;
    QObject::connect(screen, &Screen::loaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lays out and paints what is on view, as the event loop would.
void showNow(QWidget *screen) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    screen->repaint();
}

int rowsOnView(QWidget *screen) {
    int rows = 0;
    for (TicketPurchaseRow *row : screen->findChildren<TicketPurchaseRow *>())
        rows += row->isVisible();
    return rows;
}

double msSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

int measure(const QStringList &args) {
    const QString url = args[0];
    const int count = args[5].toInt();
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;
    // As the app wires it at start: the rows' QR pictures come from the backend.
    ImageCache::shared().setBackend(url, [&api] { return api.session().authHeaders(); });

    const auto events = awaitValue<QList<TicketEvent>>(
        [&](QObject *ctx, Callback<QList<TicketEvent>> cb) { return api.tickets().ticketEvents(ctx, std::move(cb)); });
    if (!events || events->isEmpty() || events->first().products.isEmpty())
        return 1;
    const TicketEvent event = events->first();
    const qint64 prize = event.products.first().id;

    Gallery::Window window;
    window.show(new QWidget);

    // The first open of the session comes first: the list call alone and the
    // board after it would find its answer read.
    // To its first rows on screen, then the whole list read.
    const auto openList = [&](QElapsedTimer &clock) {
        clock.start();
        TicketListScreen *list = nullptr;
        const double open = bench::openTimed(
            window, [&] { return new TicketListScreen(api, event, prize); }, list, &TicketListScreen::rowsShown);
        showNow(list);
        if (list->tickets().size() != count || rowsOnView(list) < 1) {
            std::fprintf(stderr, "%lld tickets listed, %d rows on view\n", qsizetype(list->tickets().size()), rowsOnView(list));
            return std::pair<TicketListScreen *, double>(nullptr, open);
        }
        return std::pair(list, open);
    };
    {
        QElapsedTimer clock;
        const auto [list, open] = openList(clock);
        if (!list)
            return 1;
        std::printf("open_ms=%.3f\n", open);
        if (bench::firstOnly(args))
            return 0;
        window.navigator()->finish(list);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The list call alone: server, transfer and reading into records.
    std::optional<QList<Ticket>> answer;
    for (int i = 0; i < kOpens; ++i) {
        QElapsedTimer clock;
        clock.start();
        answer = awaitValue<QList<Ticket>>(
            [&](QObject *ctx, Callback<QList<Ticket>> cb) { return api.tickets().ticketsFor(event.id, ctx, std::move(cb)); });
        if (!answer || answer->size() != count)
            return 1;
        std::printf("call_ms=%.3f\n", msSince(clock));
    }

    // The whole open, then the same list shown again from its answer.
    for (int i = 1; i < kOpens; ++i) {
        QElapsedTimer clock;
        const auto [list, open] = openList(clock);
        if (!list)
            return 1;
        clock.restart();
        list->showTickets(*answer);
        showNow(list);
        std::printf("open_ms=%.3f rows_ms=%.3f purchases=%lld\n", open, msSince(clock), list->purchaseCount());

        // One keystroke at a time, as a name or a number is typed and rubbed
        // out, the first a typist's pause after the list shows.
        if (i == 1) {
            QTest::qWait(bench::kTypistPauseMs);
            static const char *const kTyped[] = {"c", "co", "com", "comp", "compr", "compra", "comprador", "comprador ",
                                                 "comprador 1", "comprador 12", "comprador 1", "comprador ", "",
                                                 "1", "12", "123", "12", "1", "", "9", "99", "9", ""};
            for (const char *typed : kTyped) {
                // The list worked out again for the text, as the screen does it...
                QElapsedTimer rework;
                rework.start();
                const auto purchases = TicketPurchase::group(
                    TicketPurchase::matching(list->tickets(), QString::fromUtf8(typed).trimmed().toLower(), TicketSort::Newest));
                const double reworkMs = msSince(rework);
                // ...and the screen's whole keystroke, to its rows on screen.
                QElapsedTimer key;
                key.start();
                list->searchEdited(QString::fromUtf8(typed));
                showNow(list);
                if (purchases.size() != list->purchaseCount())
                    return 1;
                std::printf("rework_ms=%.3f key_ms=%.3f\n", reworkMs, msSince(key));
            }
        }
        window.navigator()->finish(list);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The memory read with the board open is the app's: the answer this
    // benchmark kept for the list goes first.
    answer.reset();

    // The board: from its answer to the first full paint of the cells on view.
    for (int i = 0; i < kOpens; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto *board = new TicketBoardScreen(api, event, prize);
        window.navigator()->push(board);
        waitLoaded(board);
        QElapsedTimer paint;
        paint.start();
        showNow(board);
        const double first = msSince(paint);
        if (board->tickets().size() != count || !board->board()->isVisible())
            return 1;
        std::printf("board_open_ms=%.3f board_paint_ms=%.3f\n", msSince(clock), first);
        if (i + 1 == kOpens) {
            std::printf("rss_kb=%lld\n", bench::residentKb());
            break;
        }
        window.navigator()->finish(board);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}

int run(const std::vector<int> &sizes) {
    return bench::runSizes(
        "bench_tickets: a raffle's ticket list, search and number board, server in its own process", sizes,
        TARVIK_SERVER_BINARY, [](int size, const bench::Figures &f) {
            const QByteArray name = QByteArray::number(size) + " numbers: ";
            bench::printRow((name + "list call alone").constData(), bench::spread(bench::figure(f, "call_ms")), "ms");
            bench::printRow((name + "answer to first rows").constData(), bench::spread(bench::figure(f, "rows_ms")), "ms");
            bench::printRow((name + "keystroke, list reworked").constData(), bench::spread(bench::figure(f, "rework_ms")), "ms");
            bench::printRow((name + "keystroke to rows").constData(), bench::spread(bench::figure(f, "key_ms")), "ms");
            bench::printRow((name + "board open").constData(), bench::spread(bench::figure(f, "board_open_ms")), "ms");
            bench::printRow((name + "board first paint").constData(), bench::spread(bench::figure(f, "board_paint_ms")), "ms");
            // The memory is read with the board open.
            const bench::ListFigures list = bench::listFigures(name, f);
            bench::printSummary("tickets", size, list);
            return !list.opens.empty() && !list.cold.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_tickets", {kDefaultNumbers}, seed, measure, run);
}
