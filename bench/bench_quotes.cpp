// The quotes list over books of quotes of mixed statuses (lines, payment
// plans, instalments, some paid, cancelled or abandoned): the time from
// opening the list until its first cards are on screen, the server's query,
// the transfer, decoding, sorting and layout included (a long list's other
// quotes are read after that, away from the screen's thread), and the resident
// memory after the opens. The stand-in server runs in a process of its own and
// each size is measured in a fresh process, so the figures are the app's alone.
// Goals: 10,000 quotes under 150 ms, 50,000 under 750 ms.
//
// The same binary plays three parts:
//   bench_quotes [COUNT...]             runs everything below at each count (2,000 by default)
//   bench_quotes --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_quotes --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"
#include "record_copies.h"

#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"
#include "screens/quotes/budget_card.h"
#include "screens/quotes/budgets_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDefaultQuotes = 2000;
// Quotes made through the server's calls; a larger book is made of their copies.
constexpr int kMadeQuotes = 600;
constexpr int kOpens = 15;

QJsonObject quoteBody(int i) {
    const double price = 100 + (i % 40) * 25;
    QJsonArray items{QJsonObject{{"label", QStringLiteral("Decoración %1").arg(i)}, {"kind", "item"}, {"amount", price * 0.6},
                                 {"price", price}, {"quantity", 1 + i % 3}},
                     QJsonObject{{"label", "Movilidad"}, {"kind", "expense"}, {"amount", 30}, {"price", 30}, {"quantity", 1}}};
    QJsonArray shares;
    if (i % 2 == 0)
        shares = {QJsonObject{{"percent", 30}, {"note", "Adelanto"}, {"dueDate", "2025-03-10"}},
                  QJsonObject{{"percent", 30}, {"dueDate", "2025-04-10"}},
                  QJsonObject{{"percent", 40}, {"dueDate", "2030-05-10"}}};
    return {{"name", QStringLiteral("Evento %1").arg(i)},
            {"serviceLabel", "Decoración"},
            {"kind", i % 5 == 0 ? "product" : "service"},
            {"chargeExpenses", false},
            {"serviceAmount", 0},
            {"currency", "PEN"},
            {"exchangeRate", 1},
            {"occurredAt", QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate)},
            {"customerName", QStringLiteral("Cliente %1").arg(i % 150)},
            {"paymentTermsLabel", i % 2 == 0 ? QJsonValue("30/30/40") : QJsonValue()},
            {"paymentInstalments", shares},
            {"items", items}};
}

// Makes n quotes in the book through the server's calls, as the app would.
bool makeQuotes(ServerFixture &server, const ServerFixture::Account &account, qint64 book, int n) {
    auto call = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        return server.call(method, path, body, account.token, book);
    };
    const QString today = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    for (int i = 0; i < n; ++i) {
        const auto made = call("POST", QStringLiteral("/api/budgets"), quoteBody(i));
        const qint64 id = made.json.value(QStringLiteral("id")).toInteger();
        if (!id)
            return false;
        const QString at = QStringLiteral("/api/budgets/%1").arg(id);
        const int kind = i % 6; // 0 draft, 1 sent, 2-4 recorded (then paid, cancelled, abandoned), 5 archived draft
        if (kind == 5)
            call("POST", at + QStringLiteral("/archive"), {{"archived", true}});
        if (kind < 1 || kind > 4)
            continue;
        call("POST", at + QStringLiteral("/send"));
        if (kind == 1)
            continue;
        const QString token =
            call("POST", at + QStringLiteral("/preview")).json.value("publicUrl").toString().section(u'/', -1);
        server.callRaw("POST", QStringLiteral("/m/quotes/%1/approve").arg(token), "signerName=Ana",
                       "application/x-www-form-urlencoded");
        call("POST", at + QStringLiteral("/post"));
        if (kind == 2 && i % 2 == 0)
            call("POST", at + QStringLiteral("/instalments/0/pay"), {{"paidAt", today}, {"paidWith", "Yape"}});
        else if (kind == 3)
            call("POST", at + QStringLiteral("/cancel"));
        else if (kind == 4)
            call("POST", at + QStringLiteral("/abandon"));
    }
    return true;
}

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(
        dir, QStringLiteral("Eventos Ñusta"),
        [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
            const int made = std::min(kMadeQuotes, *std::max_element(sizes.begin(), sizes.end()));
            if (!makeQuotes(server, account, account.bookId, made))
                return false;
            const bench::CopyPlan plan{QStringLiteral("quotes"),
                                       QStringLiteral("issue_to_track_id"),
                                       {{QStringLiteral("quote_lines"), QStringLiteral("quote_id")},
                                        {QStringLiteral("quote_shares"), QStringLiteral("quote_id")},
                                        {QStringLiteral("quote_instalments"), QStringLiteral("quote_id")}},
                                       {{QStringLiteral("name"), QStringLiteral("'Evento ' || {id}")},
                                        {QStringLiteral("public_token"), QStringLiteral("public_token || '-' || {id}")}}};
            for (const int size : sizes) {
                if (size <= made && sizes.size() == 1) {
                    books << account.bookId;
                    continue;
                }
                const qint64 book = server.createBook(account.token, QStringLiteral("Eventos %1").arg(size));
                if (!book)
                    return false;
                bench::copyRecords(server.server().context()->db(), plan, account.bookId, book, size);
                books << book;
            }
            return true;
        });
}

int measure(const QStringList &args) {
    const int count = args[5].toInt();
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;

    Gallery::Window window;
    window.show(new QWidget);
    const bool opened = bench::timeOpens<BudgetsScreen>(
        window, bench::opensOf(args, kOpens), [&api] { return new BudgetsScreen(api, api.session()); },
        [count](BudgetsScreen *screen) {
            // Every sixth quote is filed in the archive.
            const int cards = bench::cardsOnView<BudgetCard>(screen);
            if (screen->visibleCount() >= count * 4 / 5 && cards >= 1)
                return true;
            std::fprintf(stderr, "%lld quotes listed, %d cards on view\n", qsizetype(screen->visibleCount()), cards);
            return false;
        },
        &BudgetsScreen::shown, QStringLiteral("evento 12"));
    return opened ? 0 : 1;
}

int run(const std::vector<int> &sizes) {
    return bench::runSizes(
        "bench_quotes: quotes list, opening to first cards shown, server in its own process", sizes,
        TARVIK_SERVER_BINARY, [](int size, const bench::Figures &f) {
            const bench::ListFigures list = bench::listFigures(QByteArray::number(size) + " quotes: ", f);
            bench::printSummary("quotes", size, list);
            return !list.opens.empty() && !list.cold.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_quotes", {kDefaultQuotes}, seed, measure, run);
}
