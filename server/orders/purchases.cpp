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
    const OnceOutcome once = recordOnce(rq, "purchase", [&] { return placeOrder(rq.ctx(), &rq, in); });
    rp.json(purchaseJson(rq.ctx().db(), once.id), once.status());
}

// The buyer's own order, or 404 as for one that does not exist.
qint64 ownPurchase(const ApiRequest &rq) {
    const qint64 id = rq.idParam(1);
    if (rq.ctx().db().scalar("SELECT COUNT(*) FROM customer_orders WHERE id = ? AND buyer_user_id = ?",
                             {id, rq.userId()}) == 0)
        throw ApiError(404, QStringLiteral("not_found"));
    return id;
}

void uploadVoucher(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = ownPurchase(rq);
    const auto order = ctx.db().queryOne("SELECT status, issue_to_track_id FROM customer_orders WHERE id = ?", {id});
    if (order->text("status") == QLatin1String("cancelled"))
        throw ApiError(409, QStringLiteral("order_cancelled"),
                       rq.tr("Este pedido fue cancelado.", "This order was cancelled."));
    const auto upload = rq.file("voucher");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta el archivo.", "The file is missing."),
                       QStringLiteral("voucher"));
    const StoredFile stored = ctx.files().store(*upload, FileKind::ImageOrPdf, ctx.options().maxUploadBytes,
                                                order->integer("issue_to_track_id"), rq.userId());
    attachFile(ctx, id, "voucher_file_id", stored);
    rp.json(purchaseJson(ctx.db(), id));
}

// The proof is the buyer's and the shop's: the buyer, or a member of the seller's book.
void voucherFile(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto order = ctx.db().queryOne(
        "SELECT o.voucher_file_id FROM customer_orders o WHERE o.id = ? AND (o.buyer_user_id = ? OR EXISTS "
        "(SELECT 1 FROM memberships m WHERE m.issue_to_track_id = o.issue_to_track_id AND m.user_id = ?))",
        {rq.idParam(1), rq.userId(), rq.userId()});
    const auto file = order && !order->isNull("voucher_file_id") ? ctx.files().find(order->integer("voucher_file_id"))
                                                                 : std::nullopt;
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
    for (const DbRow &r : db.query(std::string("SELECT id FROM customer_orders WHERE buyer_user_id = ? AND "
                                               "buyer_archived_at IS ") +
                                       (archived ? "NOT NULL" : "NULL") + " ORDER BY placed_at DESC, id DESC",
                                   {rq.userId()}))
        items.append(purchaseJson(db, r.integer("id")));
    const qint64 filed = db.scalar(
        "SELECT COUNT(*) FROM customer_orders WHERE buyer_user_id = ? AND buyer_archived_at IS NOT NULL", {rq.userId()});
    rp.json(QJsonObject{{QStringLiteral("archived"), filed}, {QStringLiteral("items"), items}});
}

// The buyer's mark only; the shop files its view on its own.
void archivePurchase(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = ownPurchase(rq);
    const bool archived = rq.body().flag(QStringLiteral("archived"));
    rq.ctx().db().exec("UPDATE customer_orders SET buyer_archived_at = ? WHERE id = ?",
                       {archived ? QVariant(rq.ctx().nowText()) : QVariant(), id});
    rp.json(purchaseJson(rq.ctx().db(), id));
}

} // namespace

TARVIK_SERVER_AREA(purchases) {
    area.schema(schema());
    ApiRouter &r = area.routes();
    r.post("/api/purchases", Access::Member, place);
    r.get("/api/purchases", Access::Signed, listPurchases);
    r.post(R"(/api/purchases/(\d+)/voucher)", Access::Signed, uploadVoucher);
    r.get(R"(/api/purchases/(\d+)/voucher)", Access::Signed, voucherFile);
    r.post(R"(/api/purchases/(\d+)/archive)", Access::Signed, archivePurchase);
}

} // namespace standin::orders
