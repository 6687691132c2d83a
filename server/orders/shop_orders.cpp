// The seller's side of the marketplace's orders: the book's incoming orders,
// answering them (confirm records the sale exactly as the counter does,
// turning down records nothing, reopening cancels the sale it made), the
// delivery mark and the seller's own filed mark. Every member of the book
// answers its orders, as every member rings up sales at the counter.

#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/file_store.h"
#include "core/json_text.h"
#include "core/sales.h"
#include "core/server_context.h"
#include "core/voice.h"
#include "orders/order_store.h"

namespace standin::orders {

namespace {

// What an order's answer refuses: each with its own code and text.
[[noreturn]] void refuseAnswered(const ApiRequest *rq) {
    throw ApiError(409, QStringLiteral("order_answered"),
                   say(rq, "Este pedido ya fue respondido.", "This order was already answered."));
}
[[noreturn]] void refusePending(const ApiRequest &rq) {
    throw ApiError(409, QStringLiteral("order_pending"),
                   rq.tr("Este pedido todavía espera respuesta.", "This order is still waiting for an answer."));
}

// The book's orders the filter passes, each as the seller's app reads a
// CustomerOrder, written straight as text from one joined query (the lines
// ride along, ordered under their order). A list, or the one order the
// filter names.
void writeOrders(JsonText &out, Db &db, qint64 bookId, const ShopOrderFilter &filter, bool list) {
    using namespace shop_row;
    const QHash<qint64, threads::ThreadCounts> counts = threads::bookThreadCounts(db, threads::ThreadKind::Order,
                                                                                  bookId, false);

    // The keys after "items" are written once the order's lines are: what
    // they need is kept from its first row.
    struct Tail {
        qint64 id = 0;
        std::optional<std::string> note;
        std::optional<std::string> paidWith;
        bool receipt = false;
        bool saleCancelled = false;
        std::optional<qint64> saleId;
        std::string status;
        qint64 total = 0;
        bool voucher = false;
        std::optional<std::string> voucherName;
    };
    std::optional<Tail> open;
    auto optionalText = [](const DbCursor &r, int c) {
        return r.isNull(c) ? std::nullopt : std::optional<std::string>(r.utf8(c));
    };
    auto writeText = [&out](const std::optional<std::string> &t) {
        if (t)
            out.utf8(*t);
        else
            out.null();
    };
    auto close = [&] {
        const Tail &t = *open;
        out.endArray();
        const threads::ThreadCounts c = counts.value(t.id);
        out.key("messageCount").integer(c.messages);
        out.key("note");
        writeText(t.note);
        out.key("paidWith");
        writeText(t.paidWith);
        out.key("receiptUrl");
        if (t.receipt)
            out.string(QStringLiteral("/api/orders/%1/receipt").arg(t.id));
        else
            out.null();
        out.key("saleCancelled").boolean(t.saleCancelled);
        out.key("saleId");
        if (t.saleId)
            out.integer(*t.saleId);
        else
            out.null();
        out.key("status").utf8(t.status);
        out.key("total").cents(t.total);
        out.key("unreadMessages").integer(c.unread);
        out.key("voucherName");
        writeText(t.voucherName);
        out.key("voucherUrl");
        if (t.voucher)
            out.string(QStringLiteral("/api/orders/%1/voucher").arg(t.id));
        else
            out.null();
        out.endObject();
        open.reset();
    };

    if (list)
        out.beginArray();
    eachShopOrderRow(db, bookId, filter, [&](const DbCursor &r) {
        const qint64 id = r.integer(Id);
        if (open && open->id != id)
            close();
        if (!open) {
            out.beginObject();
            out.key("answeredAt");
            writeTextOrNull(out, r, AnsweredAt);
            out.key("archivedAt");
            writeTextOrNull(out, r, ArchivedAt);
            out.key("createdAt");
            writeTextOrNull(out, r, PlacedAt);
            out.key("customerName");
            writeTextOrNull(out, r, CustomerName);
            out.key("customerPhone");
            writeTextOrNull(out, r, CustomerPhone);
            out.key("deliveredAt");
            writeTextOrNull(out, r, DeliveredAt);
            out.key("deliveryAddress");
            writeTextOrNull(out, r, DeliveryAddress);
            out.key("deliveryLat");
            r.isNull(DeliveryLat) ? out.null() : out.number(r.real(DeliveryLat));
            out.key("deliveryLng");
            r.isNull(DeliveryLng) ? out.null() : out.number(r.real(DeliveryLng));
            out.key("fulfilment");
            writeTextOrNull(out, r, Fulfilment);
            out.key("id").integer(id);
            out.key("items");
            out.beginArray();
            Tail t;
            t.id = id;
            t.note = optionalText(r, Note);
            t.paidWith = optionalText(r, PaidWith);
            t.receipt = !r.isNull(ReceiptFile);
            t.saleCancelled = r.integer(SaleCancelled) != 0;
            if (!r.isNull(SaleId))
                t.saleId = r.integer(SaleId);
            t.status = std::string(r.utf8(Status));
            t.total = r.integer(Total);
            t.voucher = !r.isNull(VoucherFile);
            if (t.voucher)
                t.voucherName = optionalText(r, VoucherName);
            open = std::move(t);
        }
        if (r.isNull(LineId))
            return;
        out.beginObject();
        out.key("lineTotal").cents(r.integer(LineTotal));
        out.key("name");
        writeTextOrNull(out, r, LineName);
        out.key("productExists").boolean(r.integer(LineExists) != 0);
        out.key("quantity").integer(r.integer(LineQuantity));
        out.key("unitPrice").cents(r.integer(LineUnit));
        out.key("variant");
        writeTextOrNull(out, r, LineVariant);
        out.endObject();
    });
    if (open)
        close();
    if (list)
        out.endArray();
}

// The order as the seller reads it, or 404 when it is not the book's.
void answerOrder(ApiRequest &rq, ApiReply &rp, qint64 orderId) {
    JsonText out;
    writeOrders(out, rq.ctx().db(), rq.bookId(), ShopOrderFilter{orderId, std::nullopt, {}}, false);
    if (out.size() == 0)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.jsonText(std::move(out));
}

// The book's order as it stands, inside the caller's transaction; 404 when
// it is not the book's.
OrderState orderStateOf(Db &db, qint64 bookId, qint64 orderId) {
    auto s = orderState(db, bookId, orderId);
    if (!s)
        throw ApiError(404, QStringLiteral("not_found"));
    return std::move(*s);
}

void listOrders(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 book = rq.bookId();
    const bool archived = rq.query("archived") == QLatin1String("1");
    const QString status = rq.query("status").trimmed();
    // The counts and the list of one moment, kept while nothing they read is
    // written; the first orders leave while the rest are written.
    const std::string key = QStringLiteral("orders %1 %2 %3").arg(book).arg(archived).arg(status).toStdString();
    rp.jsonText(db.keptList(key, [book, archived, status](Db &db, JsonText &out) {
        out.beginObject();
        out.key("archived").integer(archivedOrderCount(db, book));
        out.key("items");
        writeOrders(out, db, book, ShopOrderFilter{std::nullopt, archived, status}, true);
        out.key("pending").integer(pendingOrderCount(db, book));
        out.endObject();
    }));
}

void confirmRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    confirmOrder(rq.ctx(), &rq, rq.bookId(), id);
    answerOrder(rq, rp, id);
}

// Turning down records nothing and leaves the stock alone.
void cancelRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    Db &db = rq.ctx().db();
    db.transaction([&] {
        const OrderState s = orderStateOf(db, rq.bookId(), id);
        if (s.status == QLatin1String("cancelled"))
            return; // turned down before: a repeat changes nothing
        if (s.status != QLatin1String("pending"))
            refuseAnswered(&rq);
        markOrderCancelled(db, id, rq.ctx().nowText());
    });
    answerOrder(rq, rp, id);
}

// Back to waiting for an answer: the sale it made is cancelled (its stock
// back, its entries out of the ledger) and forgotten, its delivery cleared,
// and the seller's filed mark lifted so it shows among the pending again.
void reopenRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    db.transaction([&] {
        const OrderState s = orderStateOf(db, rq.bookId(), id);
        if (s.status == QLatin1String("pending"))
            return; // reopened before: a repeat changes nothing
        if (s.saleStands)
            sales::cancelSale(ctx, rq.bookId(), *s.saleId);
        markOrderPending(db, id);
    });
    answerOrder(rq, rp, id);
}

// Only an order that became a standing sale goes out to its customer; a
// repeat of "delivered" keeps the first time.
void deliveryRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    const bool delivered = rq.body().requiredFlag(QStringLiteral("delivered"));
    Db &db = rq.ctx().db();
    db.transaction([&] {
        const OrderState s = orderStateOf(db, rq.bookId(), id);
        if (s.status != QLatin1String("confirmed") || !s.saleStands)
            throw ApiError(409, QStringLiteral("not_deliverable"),
                           rq.tr("Solo se entrega un pedido confirmado cuya venta sigue en pie.",
                                 "Only a confirmed order whose sale still stands can be delivered."));
        setOrderDelivered(db, id, delivered, rq.ctx().nowText());
    });
    answerOrder(rq, rp, id);
}

// The seller's mark only: the buyer files their side on their own.
void archiveRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    const bool archived = rq.body().requiredFlag(QStringLiteral("archived"));
    Db &db = rq.ctx().db();
    db.transaction([&] {
        if (orderStateOf(db, rq.bookId(), id).status == QLatin1String("pending"))
            refusePending(rq);
        setSellerArchived(db, id, archived, rq.ctx().nowText());
    });
    answerOrder(rq, rp, id);
}

// A proof or receipt file of one of the book's orders, or 404.
void orderFile(ApiRequest &rq, ApiReply &rp, OrderFile which) {
    ServerContext &ctx = rq.ctx();
    const auto fileId = orderFileId(ctx.db(), rq.bookId(), rq.idParam(1), which);
    const auto file = fileId ? ctx.files().find(*fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    if (!file->contentType.startsWith("image/"))
        rp.header("Content-Disposition", "attachment");
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

std::optional<hooks::AlertCount> pendingOrders(Db &db, qint64 bookId, bool) {
    hooks::AlertCount a;
    for (const auto &[name, count] : pendingOrderCustomers(db, bookId)) {
        a.count += count;
        if (a.names.size() < 10 && !name.trimmed().isEmpty())
            a.names << name;
    }
    return a;
}

} // namespace

void confirmOrder(ServerContext &ctx, const ApiRequest *rq, qint64 bookId, qint64 orderId) {
    Db &db = ctx.db();
    db.transaction([&] {
        const OrderState s = orderStateOf(db, bookId, orderId);
        if (s.status == QLatin1String("confirmed"))
            return; // confirmed before: its one sale stands as it was
        if (s.status != QLatin1String("pending"))
            refuseAnswered(rq);
        const OrderCustomer customer = orderCustomer(db, orderId);
        sales::SaleRequest sale;
        for (const LineToConfirm &l : linesToConfirm(db, orderId)) {
            if (!l.present)
                throw ApiError(409, QStringLiteral("product_gone"),
                               say(rq, "Uno de los productos de este pedido ya no existe.",
                                   "One of this order's products no longer exists."));
            sales::SaleLineRequest line;
            line.productId = l.productId;
            line.variantId = l.variantId;
            line.quantity = l.quantity;
            line.unitCents = l.unitCents;
            sale.lines.append(line);
        }
        sale.buyer.name = customer.name.trimmed();
        if (const QString phone = customer.phone.trimmed(); !phone.isEmpty())
            sale.buyer.phone = phone;
        sale.source = QStringLiteral("marketplace");
        sale.addSalesTax = false;
        sale.affectation = QStringLiteral("10"); // a Peruvian book's prices hold IGV, as at the counter
        if (rq) {
            sale.userId = rq->userId();
            sale.english = voiceOf(*rq).english;
        }
        const qint64 saleId = sales::recordSale(ctx, bookId, sale);
        markOrderConfirmed(db, orderId, saleId, ctx.nowText());
    });
}

TARVIK_SERVER_AREA(shop_orders) {
    ApiRouter &r = area.routes();
    r.get("/api/orders", Access::Member, listOrders);
    r.post(R"(/api/orders/(\d+)/confirm)", Access::Member, confirmRoute);
    r.post(R"(/api/orders/(\d+)/cancel)", Access::Member, cancelRoute);
    r.post(R"(/api/orders/(\d+)/reopen)", Access::Member, reopenRoute);
    r.post(R"(/api/orders/(\d+)/delivery)", Access::Member, deliveryRoute);
    r.post(R"(/api/orders/(\d+)/archive)", Access::Member, archiveRoute);
    r.get(R"(/api/orders/(\d+)/voucher)", Access::Member,
          [](ApiRequest &rq, ApiReply &rp) { orderFile(rq, rp, OrderFile::Voucher); });
    r.get(R"(/api/orders/(\d+)/receipt)", Access::Member,
          [](ApiRequest &rq, ApiReply &rp) { orderFile(rq, rp, OrderFile::Receipt); });
    hooks::setAlertSource(QStringLiteral("orders_pending"), pendingOrders);
}

} // namespace standin::orders
