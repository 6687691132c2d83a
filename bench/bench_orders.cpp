// The seller's incoming orders over shops of orders (two lines each; a
// quarter confirmed with their sales recorded, some delivered, some turned
// down, a tenth of the answered ones filed away, a third for delivery): the
// stand-in's "/api/orders" answer alone over HTTP, then the orders screen from
// opening until its first cards are on screen (the transfer, decoding,
// filtering, sorting and layout included), and the resident memory then. The
// screen takes the whole list at once and pages its cards, so the answer and
// the decoding grow with the shop. The stand-in server runs in a process of
// its own and each size is measured in a fresh process.
//
// The same binary plays three parts:
//   bench_orders [COUNT...]             runs everything below at each count (1k, 10k and 50k by default)
//   bench_orders --seed DIR COUNT...    fills a server data folder, one shop per count, and prints the account
//   bench_orders --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "record_copies.h"

#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"
#include "orders/order_store.h"
#include "products/catalogue_link.h"
#include "products/product_store.h"
#include "screens/market/order_card.h"
#include "screens/market/orders_screen.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace {

const std::vector<int> kDefaultSizes{1000, 10000, 50000};
// Orders placed and answered through the server's own stores; a larger shop is made of their copies.
constexpr int kMadeOrders = 400;
constexpr int kRequests = 10;
constexpr int kOpens = 8;

// The template shop: listed, 20 products, its orders placed by customers of
// its public page and answered through the seller's confirming path.
void seedTemplate(standin::ServerContext &ctx, qint64 bookId, int count) {
    standin::Db &db = ctx.db();
    db.exec("UPDATE issues_to_track SET latitude = -12.08, longitude = -77.03, listed = 1, delivers = 1 WHERE id = ?",
            {bookId});
    QList<qint64> products;
    for (int j = 0; j < 20; ++j) {
        standin::products::ProductInput in;
        in.name = QStringLiteral("Producto %1").arg(j);
        in.saleCents = 150 + j * 75;
        in.costCents = 100;
        in.stockQty = 10'000'000;
        products << standin::products::createProduct(ctx, bookId, in);
    }
    const QString token = standin::products::publishCatalogue(ctx, bookId);
    db.transaction([&] {
        for (int i = 0; i < count; ++i) {
            standin::orders::OrderInput in;
            in.shopToken = token;
            in.lines = {{products[i % 20], std::nullopt, 1 + i % 3}, {products[(i * 7 + 3) % 20], std::nullopt, 1}};
            in.customerName = QStringLiteral("Cliente Núñez %1").arg(i);
            in.customerPhone = QStringLiteral("+51 9%1").arg(10000000 + i);
            in.note = i % 5 == 0 ? QStringLiteral("Sin bolsa, por favor") : QString();
            in.delivery = i % 3 == 0;
            if (in.delivery)
                in.deliveryAddress = QStringLiteral("Av. Arequipa %1, Lince").arg(100 + i);
            const qint64 id = standin::orders::placeOrder(ctx, in);
            if (i % 8 < 2) {
                standin::orders::confirmOrder(ctx, nullptr, bookId, id);
                if (i % 16 == 0)
                    db.exec("UPDATE customer_orders SET delivered_at = placed_at WHERE id = ?", {id});
            } else if (i % 8 == 2) {
                db.exec("UPDATE customer_orders SET status = 'cancelled', answered_at = placed_at WHERE id = ?", {id});
            }
            if (i % 8 < 3 && i % 10 == 0)
                db.exec("UPDATE customer_orders SET seller_archived_at = placed_at WHERE id = ?", {id});
        }
    });
}

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(
        dir, QStringLiteral("Bodega Ñaña"),
        [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
            standin::ServerContext &ctx = *server.server().context();
            seedTemplate(ctx, account.bookId, std::min(kMadeOrders, *std::max_element(sizes.begin(), sizes.end())));
            // A copy keeps its original's sale (the figures the server worked
            // out), is named by its id, and has no public page of its own.
            const bench::CopyPlan plan{
                QStringLiteral("customer_orders"),
                QStringLiteral("issue_to_track_id"),
                {{QStringLiteral("customer_order_lines"), QStringLiteral("order_id")}},
                {{QStringLiteral("customer_name"), QStringLiteral("rtrim(customer_name, '0123456789') || {id}")},
                 {QStringLiteral("access_token"), QStringLiteral("NULL")}}};
            return bench::addCopiedBooks(server, account, plan, sizes, books);
        });
}

int measure(const QStringList &args) {
    return bench::measureAnswerAndOpens<OrdersScreen>(
        args, "/api/orders", kRequests, kOpens,
        [&](OrdersScreen *screen) {
            const int cards = bench::cardsOnView<OrderCard>(screen);
            if (cards >= 1 && !screen->visible().isEmpty())
                return true;
            std::fprintf(stderr, "%lld orders listed, %d cards on view\n", qsizetype(screen->visible().size()), cards);
            return false;
        },
        &OrdersScreen::cardsShown, QStringLiteral("ez 12"));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_orders", kDefaultSizes, seed, measure,
                           [](const std::vector<int> &sizes) {
                               return bench::runAnswerAndOpens("orders", "/api/orders", sizes, TARVIK_SERVER_BINARY);
                           });
}
