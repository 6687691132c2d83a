// Demo orders in the demo's Peruvian shop, placed by the owners of the demo's
// other shops through the same path the app's orders take: one waiting for
// pickup, one with a proof of payment, one for delivery to a point; and two
// the shop answered through the confirming path, their sales recorded, one
// of them delivered.

#include "core/api_router.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/server_context.h"
#include "orders/order_store.h"

#include <algorithm>

namespace standin::orders {

namespace {

// A tiny valid PNG: the proof a buyer attached.
QByteArray demoProof() {
    return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c"
                               "6360000002000001e221bc330000000049454e44ae426082");
}

void seedOrders(ServerContext &ctx, const DemoSeed &demo) {
    Db &db = ctx.db();
    const QString token = products::publishCatalogue(ctx, demo.peruBookId);
    QList<OrderLineInput> stocked;
    QList<qint64> plain;
    for (const products::ProductFacts &p : products::onSale(db, demo.peruBookId))
        if (p.stock >= 3 && !p.hasActiveVariants())
            plain << p.id;
    std::sort(plain.begin(), plain.end());
    for (const qint64 id : plain.mid(0, 3))
        stocked.append(OrderLineInput{id, std::nullopt, 1});
    if (stocked.isEmpty())
        return;
    enum class Answer { None, Confirmed, Delivered };
    struct DemoBuyer {
        const char *email;
        bool delivery;
        bool proof;
        Answer answer = Answer::None;
    };
    const DemoBuyer buyers[] = {{"luis.huaman@example.com", false, true, Answer::Confirmed},
                                {"carmen.torres@example.com", true, false, Answer::Delivered},
                                {"rosa.quispe@example.com", false, false},
                                {"luis.huaman@example.com", false, true},
                                {"carmen.torres@example.com", true, false}};
    int turn = 0;
    for (const DemoBuyer &b : buyers) {
        const auto buyer = userAndFirstBook(db, QString::fromLatin1(b.email));
        if (!buyer)
            continue;
        OrderInput in;
        in.shopToken = token;
        in.lines = stocked.mid(turn++ % stocked.size(), 2);
        in.buyerUserId = buyer->first;
        in.buyerBookId = buyer->second;
        in.note = b.delivery ? QStringLiteral("Tocar el timbre del segundo piso, por favor.") : QString();
        in.delivery = b.delivery;
        if (b.delivery) {
            in.deliveryAddress = QStringLiteral("Av. Petit Thouars 2650, Lince");
            in.lat = -12.0951;
            in.lng = -77.0283;
        }
        const qint64 id = placeOrder(ctx, in);
        if (b.proof) {
            const StoredFile file = ctx.files().store(
                UploadedFile{QStringLiteral("yape.png"), QStringLiteral("image/png"), demoProof()},
                FileKind::ImageOrPdf, ctx.options().maxUploadBytes, demo.peruBookId, in.buyerUserId);
            attachFile(ctx, id, "voucher_file_id", file);
        }
        if (b.answer != Answer::None)
            confirmOrder(ctx, nullptr, demo.peruBookId, id);
        if (b.answer == Answer::Delivered)
            setOrderDelivered(db, id, true, ctx.nowText());
    }
}

} // namespace

// After the demo's shops exist (their owners are the buyers).
TARVIK_SERVER_AREA(shops_orders) { area.onSeedDemo(seedOrders); }

} // namespace standin::orders
