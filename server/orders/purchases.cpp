// The buyer's side of the marketplace's orders: placing one in another shop,
// its proof of payment, the list of purchases and their filed mark. The
// buyer is always the token's user, never a field of the body.

#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/idempotency.h"
#include "core/server_context.h"
#include "orders/order_store.h"

#include <QJsonArray>

namespace standin::orders {

namespace {

std::optional<double> coordinateOf(const JsonBody &body, const char *key) {
    return body.optNumber(QString::fromLatin1(key));
}

void place(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    OrderInput in;
    in.shopToken = body.requiredText(QStringLiteral("token"));
    in.lines = linesFromJson(body.value(QStringLiteral("items")));
    in.note = body.text(QStringLiteral("note"));
    in.paidWith = body.optText(QStringLiteral("paidWith"));
    const QString fulfilment = body.text(QStringLiteral("fulfilment"), QStringLiteral("pickup"));
    if (fulfilment != QLatin1String("pickup") && fulfilment != QLatin1String("delivery"))
        JsonBody::invalid(QStringLiteral("fulfilment"));
    in.delivery = fulfilment == QLatin1String("delivery");
    in.deliveryAddress = body.text(QStringLiteral("deliveryAddress"));
    in.lat = coordinateOf(body, "lat");
    in.lng = coordinateOf(body, "lng");
    in.buyerUserId = rq.userId();
    in.buyerBookId = rq.bookId();
    // An order sent again after its answer was lost is the one already
    // placed: its stock taken once, one order for the shop.
    const OnceOutcome once = recordOnce(rq, "purchase", [&] { return placeOrder(rq.ctx(), in); });
    rp.json(purchaseJson(rq.ctx().db(), once.id), once.status());
}

// The buyer's own order, or 404 as for one that does not exist.
qint64 ownPurchase(const ApiRequest &rq) {
    const qint64 id = rq.idParam(1);
    if (!isPurchaseOf(rq.ctx().db(), id, rq.userId()))
        throw ApiError(404, QStringLiteral("not_found"));
    return id;
}

void uploadVoucher(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = ownPurchase(rq);
    const auto order = orderHome(ctx.db(), id);
    if (order->status == QLatin1String("cancelled"))
        throw ApiError(409, QStringLiteral("order_cancelled"),
                       rq.tr("Este pedido fue cancelado.", "This order was cancelled."));
    const auto upload = rq.file("voucher");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta el archivo.", "The file is missing."),
                       QStringLiteral("voucher"));
    const StoredFile stored = ctx.files().store(*upload, FileKind::ImageOrPdf, ctx.options().maxUploadBytes,
                                                order->bookId, rq.userId());
    attachFile(ctx, id, "voucher_file_id", stored);
    rp.json(purchaseJson(ctx.db(), id));
}

// The proof is the buyer's and the shop's: the buyer, or a member of the seller's book.
void voucherFile(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto fileId = voucherFileFor(ctx.db(), rq.idParam(1), rq.userId());
    const auto file = fileId ? ctx.files().find(*fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    if (!file->contentType.startsWith("image/"))
        rp.header("Content-Disposition", "attachment");
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

void listPurchases(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const bool archived = rq.query("archived") == QLatin1String("1");
    QJsonArray items;
    for (const qint64 id : purchaseIds(db, rq.userId(), archived))
        items.append(purchaseJson(db, id));
    const qint64 filed = archivedPurchaseCount(db, rq.userId());
    rp.json(QJsonObject{{QStringLiteral("archived"), filed}, {QStringLiteral("items"), items}});
}

// The buyer's mark only; the shop files its view on its own.
void archivePurchase(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = ownPurchase(rq);
    const bool archived = rq.body().flag(QStringLiteral("archived"));
    setBuyerArchived(rq.ctx().db(), id, archived ? QVariant(rq.ctx().nowText()) : QVariant());
    rp.json(purchaseJson(rq.ctx().db(), id));
}

} // namespace

TARVIK_SERVER_AREA(purchases) {
    area.schema(schema());
    setOrderBook({.orderFacts = &store::orderFacts,
                  .ordersAmong = &store::ordersAmong,
                  .orderByToken = &store::orderByToken,
                  .purchasesFrom = &store::purchasesFrom,
                  .orderOfBuyer = &store::orderOfBuyer});
    ApiRouter &r = area.routes();
    r.post("/api/purchases", Access::Member, place);
    r.get("/api/purchases", Access::Signed, listPurchases);
    r.post(R"(/api/purchases/(\d+)/voucher)", Access::Signed, uploadVoucher);
    r.get(R"(/api/purchases/(\d+)/voucher)", Access::Signed, voucherFile);
    r.post(R"(/api/purchases/(\d+)/archive)", Access::Signed, archivePurchase);
}

} // namespace standin::orders
