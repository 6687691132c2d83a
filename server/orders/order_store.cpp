/*
 * Keeps a shop's customer orders and their lines in SQLite, from placing to delivery. placeOrder
 * checks the input against the shop as it is now, copies names and prices into the rows and leaves
 * the order pending; the mark functions then move it to confirmed, cancelled or back to pending.
 * Delivery and archiving are timestamps beside the status, and a cancelled sale is looked up
 * through sale_id when most queries run, so buyerStatus has to fold the three into the one word a
 * buyer sees. Several functions look an order up by id alone, which leaves the check of who is
 * asking to their caller.
 */
#include "orders/order_store.h"

#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/payment_methods.h"
#include "core/sales.h"
#include "core/server_context.h"

#include <QJsonDocument>

#include <cmath>

namespace standin::orders {

namespace {

// The seller's book owns the order (deleting it clears its orders); the
// buyer's account and book are kept under other names, so deleting the
// buyer's book keeps the shop's order.
const char *const kOrdersSchema = R"(
CREATE TABLE IF NOT EXISTS customer_orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    buyer_user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    buyer_book_id INTEGER REFERENCES issues_to_track(id) ON DELETE SET NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    customer_name TEXT NOT NULL,
    customer_phone TEXT,
    note TEXT,
    paid_with TEXT,
    fulfilment TEXT NOT NULL DEFAULT 'pickup',
    delivery_address TEXT,
    delivery_lat REAL,
    delivery_lng REAL,
    currency TEXT NOT NULL,
    total_cents INTEGER NOT NULL,
    voucher_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    receipt_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    access_token TEXT UNIQUE,
    placed_at TEXT NOT NULL,
    answered_at TEXT,
    delivered_at TEXT,
    seller_archived_at TEXT,
    buyer_archived_at TEXT,
    sale_id INTEGER,
    sale_cancelled INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS customer_orders_shop ON customer_orders (issue_to_track_id, placed_at);
CREATE INDEX IF NOT EXISTS customer_orders_buyer ON customer_orders (buyer_user_id, placed_at);
CREATE TABLE IF NOT EXISTS customer_order_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL REFERENCES customer_orders(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER,
    variant_id INTEGER,
    name TEXT NOT NULL,
    variant_label TEXT,
    unit_cents INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    line_cents INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS customer_order_lines_order ON customer_order_lines (order_id, position);
)";

// Measured on the trimmed text in QString units. The refusal text for a long note also says 500,
// so the two change together.
constexpr int kNoteLength = 500;
constexpr int kAddressLength = 300;
// Counts entries in the JSON list, not units: 200 entries pass and 201 are refused.
constexpr int kMaxLines = 200;

// In both languages: the app's routes answer in the caller's, the public
// order form in its page's.
[[noreturn]] void refuse(int status, const char *code, const char *spanish, const char *english,
                         const QString &detail = {}) {
    // detail carries the key of the input at fault, such as "items" or "paidWith"; it stays empty
    // when the refusal is about the shop itself.
    throw ApiError(status, QString::fromLatin1(code), Bilingual{QString::fromUtf8(spanish), QString::fromUtf8(english)},
                   detail);
}

// An order line after its checks, ready to insert. variantLabel means something only when
// variantId is set, and unitCents is then the variant's price, not the product's.
struct PricedLine {
    qint64 productId = 0;
    std::optional<qint64> variantId;
    QString name;
    QString variantLabel;
    qint64 unitCents = 0;
    qint64 quantity = 0;
};

// Each line against the shop's catalogue as it is now: the product active in
// that shop, its variant one of its own (and required when it has any), the
// quantity within what the shop publishes; prices from the catalogue only.
PricedLine priceLine(Db &db, qint64 bookId, const OrderLineInput &in) {
    // The lookup takes the shop's book along with the product id, and a product that is missing
    // gets the same answer as one that is off sale.
    const auto product = products::facts(db, bookId, in.productId);
    if (!product || !product->onSale)
        refuse(409, "product_unavailable", "Uno de los productos ya no está en esta tienda.",
               "One of the products is no longer in this shop.", QStringLiteral("items"));
    PricedLine line;
    line.productId = in.productId;
    line.name = product->name;
    // Price and stock start as the product's own; a chosen variant replaces both below.
    line.unitCents = product->salePrice;
    qint64 stock = product->stock;
    // Entered when the product has variants or when the caller named one. A product with variants
    // and no variantId is refused, and so is a variantId that is not among the product's active
    // variants, instead of being dropped and charged at the product's price.
    if (product->hasActiveVariants() || in.variantId) {
        const auto variant = in.variantId ? product->activeVariant(*in.variantId) : std::nullopt;
        if (!variant)
            refuse(409, "variant_unavailable", "Elige una opción disponible de cada producto.",
                   "Pick an available option of each product.", QStringLiteral("items"));
        line.variantId = variant->id;
        line.variantLabel = variant->name;
        line.unitCents = variant->price;
        stock = variant->stock;
    }
    // With a stock of 3, quantities 1 to 3 pass, while 0 and 4 are refused. For a variant the
    // stock compared is the variant's.
    if (in.quantity < 1 || in.quantity > stock)
        refuse(409, "not_enough_stock", "La tienda no tiene tantas unidades de uno de los productos.",
               "The shop does not have that many of one of the products.", QStringLiteral("items"));
    line.quantity = in.quantity;
    return line;
}

// A missing coordinate passes through as missing. The limit itself is allowed, so a latitude of 90
// passes and 90.5 is refused. isfinite is needed for NaN, which compares false with everything and
// would slip past the range test.
std::optional<double> checkedCoordinate(std::optional<double> value, double limit, const char *key) {
    if (value && (!std::isfinite(*value) || std::fabs(*value) > limit))
        refuse(400, "invalid_field", "El punto de entrega no es válido.", "The delivery point is not valid.",
               QString::fromLatin1(key));
    return value;
}

// Display name, else the e-mail's part before "@"; the phone given at sign-up.
std::pair<QString, QString> buyerOf(Db &db, qint64 userId) {
    const auto user = db.queryOne("SELECT email, first_name, last_name, phone FROM users WHERE id = ?", {userId});
    // An account id with no user row behind it is treated as not signed in.
    if (!user)
        throw ApiError(401, QStringLiteral("unauthorized"));
    // The outer trim removes the joining space when one part is empty: "Ana" and "" make "Ana "
    // and then "Ana"; two empty parts make an empty string, which the next test looks for.
    QString name = (user->text("first_name").trimmed() + QLatin1Char(' ') + user->text("last_name").trimmed()).trimmed();
    if (name.isEmpty())
        name = user->text("email").section(QLatin1Char('@'), 0, 0);
    return {name, user->text("phone").trimmed()};
}

} // namespace

// The statements are all CREATE ... IF NOT EXISTS, so they can run again on an existing database.
// For the same reason, a column added to that text does not reach a table that is already there.
AreaSchema schema() { return {.tables = kOrdersSchema}; }

// With no request there is no caller's language to go by, so the Spanish text is used.
QString say(const ApiRequest *rq, const char *spanish, const char *english) {
    return rq ? rq->tr(spanish, english) : QString::fromUtf8(spanish);
}

// Checks the shape of the list only; whether the products exist and the quantities fit is left to
// priceLine. One bad entry refuses the whole list.
QList<OrderLineInput> linesFromJson(const QJsonValue &items) {
    if (!items.isArray() || items.toArray().isEmpty() || items.toArray().size() > kMaxLines)
        JsonBody::invalid(QStringLiteral("items"));
    QList<OrderLineInput> out;
    for (const QJsonValue &v : items.toArray()) {
        // toObject() on another JSON type gives an empty object, so the type is tested first.
        if (!v.isObject())
            JsonBody::invalid(QStringLiteral("items"));
        const JsonBody line(v.toObject());
        OrderLineInput in;
        const auto product = line.optInteger(QStringLiteral("productId"));
        const auto quantity = line.optInteger(QStringLiteral("quantity"));
        // Both values are dereferenced next, so this relies on invalid() not returning.
        if (!product || !quantity)
            JsonBody::invalid(QStringLiteral("items"));
        in.productId = *product;
        // May stay unset here; priceLine knows whether the product requires a variant.
        in.variantId = line.optInteger(QStringLiteral("variantId"));
        in.quantity = *quantity;
        out.append(in);
    }
    return out;
}

// Runs in one transaction, so the order row and its lines are written together. The checks all
// come before the first insert, which means a refused order has written no order row. Keep new
// checks above that insert. Returns the new order's id.
qint64 placeOrder(ServerContext &ctx, const OrderInput &input) {
    Db &db = ctx.db();
    return db.transaction([&] {
        // The shop is named by its catalogue token. A token that gives no book (0) skips the
        // query, and ends in the same 404 as a shop that does not meet the live listing condition.
        // That condition is SQL text joined to this query, which names the table b.
        const qint64 bookId = products::bookOfCatalogueToken(db, input.shopToken);
        const auto shop = bookId
                              ? db.queryOne("SELECT b.currency, b.delivers FROM issues_to_track b WHERE b.id = ? AND " +
                                                listingSql().live,
                                            {bookId})
                              : std::nullopt;
        if (!shop)
            refuse(404, "shop_not_found", "Esta tienda no está en el Marketplace.",
                   "This shop is not in the Marketplace.");
        // 0 stands for an order placed without a book of the buyer's, so it is left out of the
        // comparison. A buyer with book 7 is refused by shop 7 and accepted by shop 8.
        if (input.buyerBookId != 0 && input.buyerBookId == bookId)
            refuse(409, "own_shop", "No puedes hacer un pedido en tu propia tienda.",
                   "You cannot order from your own shop.");
        // linesFromJson refuses an empty list already, but an OrderInput can also be built
        // directly, as the demo's seeding does.
        if (input.lines.isEmpty())
            JsonBody::invalid(QStringLiteral("items"));
        std::vector<PricedLine> lines;
        qint64 total = 0;
        for (const OrderLineInput &in : input.lines) {
            // Prices come back from the catalogue, and the total is built from them in whole
            // cents: two units at 1250 and one at 900 give 2500, then 3400.
            lines.push_back(priceLine(db, bookId, in));
            total = addCents(total, lines.back().unitCents * lines.back().quantity);
        }
        const QString note = input.note.trimmed();
        // Measured after trimming, so surrounding spaces do not count. A note of nothing but
        // spaces becomes empty and is stored as NULL.
        if (note.size() > kNoteLength)
            refuse(400, "note_too_long", "La nota puede tener hasta 500 caracteres.",
                   "The note can be at most 500 characters long.", QStringLiteral("note"));
        std::optional<QString> paidWith;
        // Missing and empty both mean that no way to pay was chosen, and both are stored as NULL.
        if (input.paidWith && !input.paidWith->isEmpty()) {
            bool known = false;
            // The text must equal one of the shop's labels exactly, with case and spaces included.
            // The label itself is stored, not an id, so the order keeps what was chosen if the
            // shop later changes its methods.
            for (const payment_methods::PaymentMethodRow &m : payment_methods::methodsOf(db, bookId))
                known = known || m.fields.label == *input.paidWith;
            if (!known)
                refuse(400, "unknown_payment_option", "Esa forma de pago no es de esta tienda.",
                       "That way to pay is not one of this shop's.", QStringLiteral("paidWith"));
            paidWith = input.paidWith;
        }
        const QString address = input.deliveryAddress.trimmed();
        // A shop that does not deliver is refused before the address is looked at, so the buyer is
        // not asked to fix an address that could not be used.
        if (input.delivery && !shop->flag("delivers"))
            refuse(409, "no_delivery", "Esta tienda no hace delivery.", "This shop does not deliver.",
                   QStringLiteral("fulfilment"));
        if (input.delivery && address.isEmpty())
            refuse(400, "address_missing", "Escribe la dirección de entrega.", "Type the delivery address.",
                   QStringLiteral("deliveryAddress"));
        // The length is checked for a pickup too, although a pickup's address is then not stored.
        if (address.size() > kAddressLength)
            JsonBody::invalid(QStringLiteral("deliveryAddress"));
        const auto lat = checkedCoordinate(input.lat, 90, "lat");
        const auto lng = checkedCoordinate(input.lng, 180, "lng");
        // The point is stored whole or not at all: a latitude without a longitude leaves both
        // columns NULL, and so does a pickup that came with both.
        const bool placed = input.delivery && lat && lng;

        QString name = input.customerName.trimmed();
        QString phone = input.customerPhone.trimmed();
        // An order from an account takes its name and phone from the account, replacing any the
        // input carried. The typed ones are kept only when there is no buyer account.
        if (input.buyerUserId != 0)
            std::tie(name, phone) = buyerOf(db, input.buyerUserId);
        // Turns an empty text into NULL, so an optional column has a single way to say "not
        // given".
        auto orNull = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
        // The values follow the column list in order, except status, which is written into the SQL
        // as 'pending'. A buyer account or book of 0 becomes NULL because those columns are
        // foreign keys and 0 would point at a row. The currency is copied from the shop, so the
        // order's amounts keep the currency they were priced in.
        const qint64 orderId = db.insert(
            "INSERT INTO customer_orders (issue_to_track_id, buyer_user_id, buyer_book_id, status, customer_name, "
            "customer_phone, note, paid_with, fulfilment, delivery_address, delivery_lat, delivery_lng, currency, "
            "total_cents, placed_at) VALUES (?, ?, ?, 'pending', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {bookId, input.buyerUserId ? QVariant(input.buyerUserId) : QVariant(),
             input.buyerBookId ? QVariant(input.buyerBookId) : QVariant(), name, orNull(phone), orNull(note),
             paidWith ? QVariant(*paidWith) : QVariant(),
             input.delivery ? QStringLiteral("delivery") : QStringLiteral("pickup"),
             input.delivery ? QVariant(address) : QVariant(), placed ? QVariant(*lat) : QVariant(),
             placed ? QVariant(*lng) : QVariant(), shop->text("currency"), total, ctx.nowText()});
        // Positions count from 0 in the order the lines were given, and the readers sort by them.
        // line_cents repeats the multiplication used for the total, so the lines add up to it.
        int position = 0;
        for (const PricedLine &l : lines)
            db.exec("INSERT INTO customer_order_lines (order_id, position, product_id, variant_id, name, variant_label, "
                    "unit_cents, quantity, line_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {orderId, position++, l.productId, l.variantId ? QVariant(*l.variantId) : QVariant(), l.name,
                     l.variantId ? QVariant(l.variantLabel) : QVariant(), l.unitCents, l.quantity,
                     l.unitCents * l.quantity});
        return orderId;
    });
}

// Pending and cancelled orders keep their stored word. For a confirmed one the order of the tests
// matters: a cancelled sale wins over delivery, so an order that was delivered and then had its
// sale cancelled reads "cancelled", not "delivered".
QString buyerStatus(const QString &status, bool saleCancelled, bool delivered) {
    if (status != QLatin1String("confirmed"))
        return status;
    if (saleCancelled)
        return QStringLiteral("cancelled");
    return delivered ? QStringLiteral("delivered") : QStringLiteral("confirmed");
}

// The alias must be the one the surrounding query gives customer_orders: "o" yields a condition on
// o.sale_id.
std::string saleCancelledSql(const char *alias) { return sales::cancelledSql(std::string(alias) + ".sale_id"); }

namespace {

// The shared query behind the OrderFacts lookups. where is SQL text over the aliases o (order) and
// b (shop's book), with its values in params, and rows come back by ascending id. OrderFacts is
// filled by position, so a change in its field order must be matched here. It carries both the
// stored status and the buyer's view of it.
std::vector<OrderFacts> ordersWhere(Db &db, const char *where, const QVariantList &params) {
    std::vector<OrderFacts> out;
    for (const DbRow &o :
         db.query("SELECT o.id, o.issue_to_track_id, o.buyer_user_id, o.customer_name, o.status, " +
                      saleCancelledSql("o") + " AS sale_cancelled, o.delivered_at, o.total_cents, " + shopNameSql("b") +
                      " AS shop FROM customer_orders o JOIN issues_to_track b ON b.id = "
                      "o.issue_to_track_id WHERE " +
                      where + " ORDER BY o.id",
                  params))
        out.push_back(OrderFacts{o.integer("id"), o.integer("issue_to_track_id"), o.integer("buyer_user_id"),
                                 o.text("customer_name"), o.text("status"), o.text("shop"),
                                 buyerStatus(o.text("status"), o.flag("sale_cancelled"), !o.isNull("delivered_at")),
                                 o.integer("total_cents")});
    return out;
}

// For lookups by id or by access token, both unique in the table, so there is at most one row to
// take.
std::optional<OrderFacts> firstOrder(std::vector<OrderFacts> &&found) {
    return found.empty() ? std::nullopt : std::optional<OrderFacts>(std::move(found.front()));
}

} // namespace

// Not limited to a book or a buyer: callers compare bookId or buyerUserId themselves, as the
// message routes do.
std::optional<OrderFacts> store::orderFacts(Db &db, qint64 orderId) {
    return firstOrder(ordersWhere(db, "o.id = ?", {orderId}));
}

// The ids travel as one JSON text, such as [4,9], which json_each turns into rows, so the SQL
// keeps a single placeholder for a list of any length. An empty list finds nothing, unknown ids
// are left out, and the result is in id order, not in the list's.
std::vector<OrderFacts> store::ordersAmong(Db &db, const QList<qint64> &orderIds) {
    QJsonArray ids;
    for (const qint64 id : orderIds)
        ids.append(id);
    return ordersWhere(db, "o.id IN (SELECT value FROM json_each(?))",
                       {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
}

// An order that was never given a token holds NULL there, which = does not match in SQL.
std::optional<OrderFacts> store::orderByToken(Db &db, const QString &token) {
    return firstOrder(ordersWhere(db, "o.access_token = ?", {token}));
}

// Both must match, so purchases the same account made from another of its books are left out. So
// are those whose buyer book was deleted, since that sets the column to NULL.
std::vector<OrderFacts> store::purchasesFrom(Db &db, qint64 buyerUserId, qint64 buyerBookId) {
    return ordersWhere(db, "o.buyer_user_id = ? AND o.buyer_book_id = ?", {buyerUserId, buyerBookId});
}

// One purchase as its buyer sees it. Nothing here checks that the caller is the buyer;
// isPurchaseOf answers that. The files join is a LEFT JOIN so that an order with no voucher still
// gives its row.
QJsonObject purchaseJson(Db &db, qint64 orderId) {
    const auto o = db.queryOne(
        "SELECT o.id, o.status, " + saleCancelledSql("o") +
            " AS sale_cancelled, o.delivered_at, o.currency, o.total_cents, o.fulfilment, "
            "o.buyer_archived_at, o.delivery_address, o.placed_at, o.answered_at, o.voucher_file_id, f.original_name, " +
            products::catalogueTokenSql("b.id") + " AS token, " + shopNameSql("b") +
            " AS shop_name FROM customer_orders o JOIN issues_to_track b ON b.id = o.issue_to_track_id "
            "LEFT JOIN files f ON f.id = o.voucher_file_id WHERE o.id = ?",
        {orderId});
    if (!o)
        throw ApiError(404, QStringLiteral("not_found"));
    QJsonArray items;
    // Read from the order's own lines, so names and prices are those of the day it was placed,
    // whatever the catalogue says now.
    for (const DbRow &l : db.query("SELECT name, variant_label, quantity, unit_cents FROM customer_order_lines "
                                   "WHERE order_id = ? ORDER BY position",
                                   {orderId}))
        items.append(QJsonObject{{QStringLiteral("name"), l.text("name")},
                                 {QStringLiteral("variant"), l.textOrNull("variant_label")},
                                 {QStringLiteral("quantity"), l.integer("quantity")},
                                 {QStringLiteral("unitPrice"), centsJson(l.integer("unit_cents"))}});
    const bool voucher = !o->isNull("voucher_file_id");
    // The unread count is taken from the customer's side, on a thread named by the order's id with
    // 0 as its book. url is null when the shop has no catalogue token.
    return QJsonObject{
        {QStringLiteral("id"), o->integer("id")},
        {QStringLiteral("status"), buyerStatus(o->text("status"), o->flag("sale_cancelled"), !o->isNull("delivered_at"))},
        {QStringLiteral("shop"), o->text("shop_name")},
        {QStringLiteral("currency"), o->text("currency")},
        {QStringLiteral("total"), centsJson(o->integer("total_cents"))},
        {QStringLiteral("fulfilment"), o->text("fulfilment")},
        {QStringLiteral("archivedAt"), o->textOrNull("buyer_archived_at")},
        {QStringLiteral("deliveryAddress"), o->textOrNull("delivery_address")},
        {QStringLiteral("unread"),
         threads::threadCounts(db, threads::Thread{threads::ThreadKind::Order, orderId, 0}, true).unread},
        {QStringLiteral("placedAt"), o->text("placed_at")},
        {QStringLiteral("answeredAt"), o->textOrNull("answered_at")},
        {QStringLiteral("deliveredAt"), o->textOrNull("delivered_at")},
        {QStringLiteral("url"), o->isNull("token") ? QJsonValue(QJsonValue::Null)
                                                   : QJsonValue(QStringLiteral("/m/catalog/") + o->text("token"))},
        {QStringLiteral("voucherUrl"),
         voucher ? QJsonValue(QStringLiteral("/api/purchases/%1/voucher").arg(orderId)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("voucherName"), voucher ? QJsonValue(o->text("original_name")) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("items"), items},
    };
}

// Points the order at a new file and drops the one it replaces: a column holding 12 is set to 15,
// then file 12 is removed. column goes into the SQL text itself, because a column name cannot be a
// bound value, so it must be a literal from the code such as "voucher_file_id".
void attachFile(ServerContext &ctx, qint64 orderId, const char *column, const StoredFile &file) {
    const std::string col(column);
    const qint64 earlier = ctx.db().transaction([&] {
        // COALESCE turns "no file yet" into 0, which the test after the transaction skips.
        const qint64 before = ctx.db().scalar("SELECT COALESCE(" + col + ", 0) FROM customer_orders WHERE id = ?",
                                              {orderId});
        ctx.db().exec("UPDATE customer_orders SET " + col + " = ? WHERE id = ?", {file.id, orderId});
        return before;
    });
    // Removed only once the transaction is over, so the order no longer refers to the old file
    // when it goes, and a failed update leaves that file in place.
    if (earlier > 0)
        ctx.files().remove(earlier);
}

namespace {

// A line's product (and its variant, when it names one) is still in the
// catalogue: deactivated counts, deleted does not.
const std::string &lineExistsSql() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. It names the alias l, which the surrounding query must give to
    // customer_order_lines.
    static const std::string sql = products::stillListedSql("l.product_id", "l.variant_id");
    return sql;
}

} // namespace

// Calls row once for each line, not each order: an order with three lines arrives as three calls
// in a row with its own columns repeated, and one without lines as a single call with NULL line
// columns. The select list holds two columns named id, so a callback that reads by position
// depends on its order.
void eachShopOrderRow(Db &db, qint64 bookId, const ShopOrderFilter &filter,
                      const std::function<void(const DbCursor &)> &row) {
    std::string where;
    // The book's id answers the first placeholder. Each filter below adds its clause and its value
    // together, which keeps the two in step.
    QVariantList params{bookId};
    if (filter.orderId) {
        where += " AND o.id = ?";
        params << *filter.orderId;
    }
    // Three cases: unset lists both kinds, true the archived orders, false the rest.
    if (filter.archived)
        where += *filter.archived ? " AND o.seller_archived_at IS NOT NULL" : " AND o.seller_archived_at IS NULL";
    if (!filter.status.isEmpty()) {
        where += " AND o.status = ?";
        params << filter.status;
    }
    // The order id breaks ties between orders placed at the same instant; without it their lines
    // could mix, and a callback that watches for a new id would split an order.
    const std::string sql =
        "SELECT o.id, o.answered_at, o.seller_archived_at, o.placed_at, o.customer_name, o.customer_phone, "
        "o.delivered_at, o.delivery_address, o.delivery_lat, o.delivery_lng, o.fulfilment, o.note, o.paid_with, "
        "o.receipt_file_id, " +
        saleCancelledSql("o") +
        ", o.sale_id, o.status, o.total_cents, o.voucher_file_id, f.original_name, l.id, l.line_cents, l.name, " +
        lineExistsSql() +
        ", l.quantity, l.unit_cents, l.variant_label FROM customer_orders o "
        "LEFT JOIN files f ON f.id = o.voucher_file_id LEFT JOIN customer_order_lines l ON l.order_id = o.id "
        "WHERE o.issue_to_track_id = ?" +
        where + " ORDER BY o.placed_at DESC, o.id DESC, l.position";
    db.each(sql, params, row);
}

qint64 archivedOrderCount(Db &db, qint64 bookId) {
    return db.scalar("SELECT COUNT(*) FROM customer_orders WHERE issue_to_track_id = ? AND seller_archived_at IS NOT "
                     "NULL",
                     {bookId});
}

// An archived order does not count as waiting, even if it was never answered.
qint64 pendingOrderCount(Db &db, qint64 bookId) {
    return db.scalar("SELECT COUNT(*) FROM customer_orders WHERE issue_to_track_id = ? AND status = 'pending' AND "
                     "seller_archived_at IS NULL",
                     {bookId});
}

// Uses the same conditions as pendingOrderCount, so the numbers add up to that count. Grouping is
// by the exact name: two orders from Ana and one from Luis give (Ana, 2) and (Luis, 1), with
// whoever ordered last first.
std::vector<std::pair<QString, qint64>> pendingOrderCustomers(Db &db, qint64 bookId) {
    std::vector<std::pair<QString, qint64>> out;
    for (const DbRow &r : db.query("SELECT customer_name, COUNT(*) AS n FROM customer_orders WHERE issue_to_track_id = ? "
                                   "AND status = 'pending' AND seller_archived_at IS NULL GROUP BY customer_name "
                                   "ORDER BY MAX(placed_at) DESC",
                                   {bookId}))
        out.emplace_back(r.text("customer_name"), r.integer("n"));
    return out;
}

// Asks for the order within the given book, so another shop's order looks the same as one that
// does not exist.
std::optional<OrderState> orderState(Db &db, qint64 bookId, qint64 orderId) {
    const auto o = db.queryOne("SELECT o.status, o.sale_id, " + saleCancelledSql("o") +
                                   " AS sale_cancelled FROM customer_orders o WHERE o.id = ? AND o.issue_to_track_id = ?",
                               {orderId, bookId});
    if (!o)
        return std::nullopt;
    OrderState s;
    s.status = o->text("status");
    if (!o->isNull("sale_id"))
        s.saleId = o->integer("sale_id");
    // False both before a sale is recorded and after that sale is cancelled; saleId tells the two
    // apart.
    s.saleStands = s.saleId && !o->flag("sale_cancelled");
    return s;
}

// An unknown order gives an empty name and phone rather than an error.
OrderCustomer orderCustomer(Db &db, qint64 orderId) {
    const auto order = db.queryOne("SELECT customer_name, customer_phone FROM customer_orders WHERE id = ?", {orderId});
    return order ? OrderCustomer{order->text("customer_name"), order->text("customer_phone")} : OrderCustomer{};
}

// Gives the unit price kept when the order was placed, not the catalogue's current one. A line
// whose product was deleted is still returned, with its last field false, so the caller can decide
// about it.
std::vector<LineToConfirm> linesToConfirm(Db &db, qint64 orderId) {
    std::vector<LineToConfirm> out;
    for (const DbRow &l : db.query("SELECT l.product_id, l.variant_id, l.quantity, l.unit_cents, " + lineExistsSql() +
                                       " AS present FROM customer_order_lines l WHERE l.order_id = ? ORDER BY "
                                       "l.position",
                                   {orderId}))
        out.push_back({l.integer("product_id"),
                       l.isNull("variant_id") ? std::nullopt : std::optional<qint64>(l.integer("variant_id")),
                       l.integer("quantity"), l.integer("unit_cents"), l.flag("present")});
    return out;
}

// Needs the sale's id, so the sale is recorded first. The update does not look at the current
// status; orderState is there for the caller to check it beforehand.
void markOrderConfirmed(Db &db, qint64 orderId, qint64 saleId, const QString &now) {
    db.exec("UPDATE customer_orders SET status = 'confirmed', sale_id = ?, answered_at = ? WHERE id = ?",
            {saleId, now, orderId});
}

// Cancels the order itself, as its answer, and leaves sale_id untouched. An order whose sale was
// cancelled keeps the status 'confirmed' and only reads as cancelled through buyerStatus.
void markOrderCancelled(Db &db, qint64 orderId, const QString &now) {
    db.exec("UPDATE customer_orders SET status = 'cancelled', answered_at = ? WHERE id = ?", {now, orderId});
}

// Takes the answer back along with what followed from it. The shop's archive mark is cleared too,
// because pendingOrderCount skips archived orders and this one waits again; the buyer's own mark
// stays.
void markOrderPending(Db &db, qint64 orderId) {
    db.exec("UPDATE customer_orders SET status = 'pending', sale_id = NULL, answered_at = NULL, "
            "delivered_at = NULL, seller_archived_at = NULL WHERE id = ?",
            {orderId});
}

// COALESCE keeps the first time: marked at 10:00 and again at 11:00, the order stays at 10:00.
// Clearing it first lets the next mark set a new time.
void setOrderDelivered(Db &db, qint64 orderId, bool delivered, const QString &now) {
    if (delivered)
        db.exec("UPDATE customer_orders SET delivered_at = COALESCE(delivered_at, ?) WHERE id = ?", {now, orderId});
    else
        db.exec("UPDATE customer_orders SET delivered_at = NULL WHERE id = ?", {orderId});
}

// Keeps the first archiving time in the same way. This is the shop's mark alone; the buyer's is a
// separate column.
void setSellerArchived(Db &db, qint64 orderId, bool archived, const QString &now) {
    if (archived)
        db.exec("UPDATE customer_orders SET seller_archived_at = COALESCE(seller_archived_at, ?) WHERE id = ?",
                {now, orderId});
    else
        db.exec("UPDATE customer_orders SET seller_archived_at = NULL WHERE id = ?", {orderId});
}

// Stores the value as given: a null QVariant takes the purchase out of the archive, and a second
// time replaces the first.
void setBuyerArchived(Db &db, qint64 orderId, const QVariant &at) {
    db.exec("UPDATE customer_orders SET buyer_archived_at = ? WHERE id = ?", {at, orderId});
}

// No value can mean an unknown order, another shop's order or one without that file; the caller
// cannot tell which.
std::optional<qint64> orderFileId(Db &db, qint64 bookId, qint64 orderId, OrderFile which) {
    const char *column = which == OrderFile::Receipt ? "receipt_file_id" : "voucher_file_id";
    const auto order = db.queryOne(std::string("SELECT ") + column +
                                       " AS file_id FROM customer_orders WHERE id = ? AND issue_to_track_id = ?",
                                   {orderId, bookId});
    return order && !order->isNull("file_id") ? std::optional<qint64>(order->integer("file_id")) : std::nullopt;
}

// Open to the buyer and to any member of the shop's book, whatever their role. Others get the same
// empty answer as an order without a voucher.
std::optional<qint64> voucherFileFor(Db &db, qint64 orderId, qint64 userId) {
    const auto order = db.queryOne(
        "SELECT o.voucher_file_id FROM customer_orders o WHERE o.id = ? AND (o.buyer_user_id = ? OR EXISTS "
        "(SELECT 1 FROM memberships m WHERE m.issue_to_track_id = o.issue_to_track_id AND m.user_id = ?))",
        {orderId, userId, userId});
    return order && !order->isNull("voucher_file_id") ? std::optional<qint64>(order->integer("voucher_file_id"))
                                                      : std::nullopt;
}

// An order with no buyer account holds NULL there and so belongs to no user.
bool isPurchaseOf(Db &db, qint64 orderId, qint64 userId) {
    return db.scalar("SELECT COUNT(*) FROM customer_orders WHERE id = ? AND buyer_user_id = ?", {orderId, userId}) != 0;
}

// Looks across all books, for a caller that has an order's id and needs to learn which shop it
// belongs to.
std::optional<OrderHome> orderHome(Db &db, qint64 orderId) {
    const auto order = db.queryOne("SELECT status, issue_to_track_id FROM customer_orders WHERE id = ?", {orderId});
    return order ? std::optional<OrderHome>(OrderHome{order->text("status"), order->integer("issue_to_track_id")})
                 : std::nullopt;
}

// Newest first, with the id settling orders placed at the same instant so that the list keeps a
// steady order.
std::vector<qint64> purchaseIds(Db &db, qint64 userId, bool archived) {
    std::vector<qint64> ids;
    for (const DbRow &r : db.query(std::string("SELECT id FROM customer_orders WHERE buyer_user_id = ? AND "
                                               "buyer_archived_at IS ") +
                                       (archived ? "NOT NULL" : "NULL") + " ORDER BY placed_at DESC, id DESC",
                                   {userId}))
        ids.push_back(r.integer("id"));
    return ids;
}

qint64 archivedPurchaseCount(Db &db, qint64 userId) {
    return db.scalar("SELECT COUNT(*) FROM customer_orders WHERE buyer_user_id = ? AND buyer_archived_at IS NOT NULL",
                     {userId});
}

// Applies the same live condition as placeOrder, so a shop that leaves the listing disappears here
// and stops taking orders together.
std::optional<LiveShopRow> liveShopRow(Db &db, qint64 bookId) {
    const auto row = db.queryOne("SELECT " + shopNameSql("b") +
                                     " AS shop_name, b.currency, b.delivers FROM issues_to_track b WHERE b.id = ? AND " +
                                     listingSql().live,
                                 {bookId});
    return row ? std::optional<LiveShopRow>(
                     LiveShopRow{row->text("shop_name"), row->text("currency"), row->flag("delivers")})
               : std::nullopt;
}

// Replaces any earlier token, after which the old one no longer finds the order. The column is
// UNIQUE, so a token already held by another order makes the update fail.
void setAccessToken(Db &db, qint64 orderId, const QString &token) {
    db.exec("UPDATE customer_orders SET access_token = ? WHERE id = ?", {token, orderId});
}

// No value means there is no such order, not that the order lacks a token.
std::optional<QString> accessToken(Db &db, qint64 orderId) {
    const auto order = db.queryOne("SELECT access_token FROM customer_orders WHERE id = ?", {orderId});
    return order ? std::optional<QString>(order->text("access_token")) : std::nullopt;
}

std::optional<DbRow> orderPageRow(Db &db, const QString &token) {
    return db.queryOne("SELECT o.id, o.issue_to_track_id, o.status, o.sale_cancelled, o.delivered_at, o.customer_name, "
                       "o.currency, o.total_cents, " +
                           shopNameSql("b") +
                           " AS shop_name FROM customer_orders o "
                           "JOIN issues_to_track b ON b.id = o.issue_to_track_id WHERE o.access_token = ?",
                       {token});
}

// Takes the order's id alone, so it is meant to follow a lookup that already found the order, such
// as orderPageRow.
std::vector<DbRow> orderPageLines(Db &db, qint64 orderId) {
    return db.query("SELECT name, variant_label, quantity, line_cents FROM customer_order_lines WHERE "
                    "order_id = ? ORDER BY position",
                    {orderId});
}

// In SQLite, IS NOT NULL yields 0 or 1, which is compared with the bound flag. "Not delivered"
// covers pending, confirmed and cancelled orders alike.
std::optional<qint64> store::orderOfBuyer(Db &db, qint64 bookId, const QString &email, bool delivered) {
    const auto row = db.queryOne("SELECT o.id FROM customer_orders o JOIN users u ON u.id = o.buyer_user_id "
                                 "WHERE o.issue_to_track_id = ? AND u.email = ? AND (o.delivered_at IS NOT NULL) = ? "
                                 "ORDER BY o.id",
                                 {bookId, email, delivered});
    return row ? std::optional<qint64>(row->integer("id")) : std::nullopt;
}

// Gives the user's id and the book of their earliest membership row. The join needs a membership,
// so a user who belongs to no book gives no value either.
std::optional<std::pair<qint64, qint64>> userAndFirstBook(Db &db, const QString &email) {
    const auto r = db.queryOne("SELECT u.id, m.issue_to_track_id FROM users u JOIN memberships m ON "
                               "m.user_id = u.id WHERE u.email = ? ORDER BY m.id LIMIT 1",
                               {email});
    return r ? std::optional<std::pair<qint64, qint64>>({r->integer("id"), r->integer("issue_to_track_id")})
             : std::nullopt;
}

} // namespace standin::orders
