// The book's debts over books of debts (a quarter with weekly or monthly
// instalments and a late fee, a fifth paid in part, a tenth settled, some
// owed by the shop): the stand-in's "/api/debts" answer alone over HTTP, then
// the debts screen from opening until its first cards are on screen (the
// transfer, decoding, the search and order worked out, and layout included),
// and the resident memory then. The screen takes the whole list at once and
// pages its cards. The stand-in server runs in a process of its own and each
// size is measured in a fresh process.
//
// The same binary plays three parts:
//   bench_debts [COUNT...]             runs everything below at each count (1k, 10k and 50k by default)
//   bench_debts --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_debts --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "record_copies.h"

#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/server_context.h"
#include "core/voice.h"
#include "debts/debt_store.h"
#include "screens/debts/debt_card.h"
#include "screens/debts/debts_screen.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace {

const std::vector<int> kDefaultSizes{1000, 10000, 50000};
// Debts written down and paid through the server's own calls; a larger book is made of their copies.
constexpr int kMadeDebts = 400;
constexpr int kRequests = 10;
constexpr int kOpens = 8;

void seedTemplate(standin::ServerContext &ctx, qint64 bookId, qint64 userId, int count) {
    namespace debts = standin::debts;
    const standin::Voice es{false};
    const QDate today = debts::bookToday(ctx.db(), bookId, ctx.now());
    for (int i = 0; i < count; ++i) {
        debts::NewDebtRequest r;
        r.direction = i % 4 == 3 ? QStringLiteral("payable") : QStringLiteral("receivable");
        r.partyName = QStringLiteral("Cliente Núñez %1").arg(i);
        r.amountCents = 1500 + (i * 37 % 400) * 100;
        r.description = QStringLiteral("Mercadería al crédito");
        r.issuedOn = today.addDays(-(i % 90));
        if (i % 4 == 0) {
            r.instalments = 2 + i % 5;
            r.frequency = i % 8 == 0 ? QStringLiteral("weekly") : QStringLiteral("monthly");
            r.lateFeeRate = 1000;
            r.firstDue = today.addDays(i % 30 - 15);
        } else {
            r.due = today.addDays(i % 60 - 20);
        }
        const qint64 id = debts::createDebt(ctx, bookId, userId, r, es);
        if (i % 5 == 1)
            debts::payDebt(ctx, bookId, userId, id, 1000, std::nullopt, es);
        if (i % 10 == 2)
            debts::settleDebt(ctx, bookId, id, false, false, es);
    }
}

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(
        dir, QStringLiteral("Bodega Ñaña"),
        [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
            standin::ServerContext &ctx = *server.server().context();
            seedTemplate(ctx, account.bookId, account.userId,
                         std::min(kMadeDebts, *std::max_element(sizes.begin(), sizes.end())));
            // A copy keeps its original's parts and payments, is named by its
            // id, and names no customer of the template book.
            const bench::CopyPlan plan{
                QStringLiteral("debts"),
                QStringLiteral("issue_to_track_id"),
                {{QStringLiteral("debt_parts"), QStringLiteral("debt_id")},
                 {QStringLiteral("debt_movements"), QStringLiteral("debt_id")}},
                {{QStringLiteral("party_name"), QStringLiteral("rtrim(party_name, '0123456789') || {id}")},
                 {QStringLiteral("party_id"), QStringLiteral("NULL")}}};
            return bench::addCopiedBooks(server, account, plan, sizes, books);
        });
}

int measure(const QStringList &args) {
    const int count = args[5].toInt();
    return bench::measureAnswerAndOpens<DebtsScreen>(
        args, "/api/debts", kRequests, kOpens,
        [&](DebtsScreen *screen) {
            const int cards = bench::cardsOnView<DebtCard>(screen);
            if (cards >= 1 && screen->debts().size() == count)
                return true;
            std::fprintf(stderr, "%lld debts listed, %d cards on view\n", qsizetype(screen->debts().size()), cards);
            return false;
        },
        &DebtsScreen::cardsShown, QStringLiteral("ez 12"));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_debts", kDefaultSizes, seed, measure,
                           [](const std::vector<int> &sizes) {
                               return bench::runAnswerAndOpens("debts", "/api/debts", sizes, TARVIK_SERVER_BINARY);
                           });
}
