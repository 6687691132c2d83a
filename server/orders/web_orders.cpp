// Orders from the shop's public price list, for customers without the app: a
// plain form under the list's address, checked and priced exactly as the
// app's orders, the customer's payment receipt kept with the order, and the
// order's own page behind a random token. Every stored text is escaped.

#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/book_facts.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/idempotency.h"
#include "core/payment_methods.h"
#include "core/public_page.h"
#include "core/security.h"
#include "core/server_context.h"
#include "core/voice.h"
#include "orders/order_store.h"

namespace standin::orders {

namespace {

// Lets a customer order from a shop's public list without an account, then follow the order at a
// private address. The form and its submission both start from formPlace and formLines, so the
// quantity fields read back are named exactly as the ones drawn. A submission keeps the receipt,
// places the order and gives it an access token inside one recordOnce call, then redirects to
// /m/orders/ plus that token. The token alone finds the order there, and the page shows its
// status, lines, total and message thread.
const char *const kOrderTokenPattern = "([A-Za-z0-9_-]{43})";

// The form's one-time field: a page sent again (a double click, the browser's
// "send again" after a lost answer) carries the value its page was made with,
// and places its order once.
const char *const kOnceField = "once";

QString esc(const QString &text) { return text.toHtmlEscaped(); }

// Whole cents become a two-decimal amount: 1250 with currency "S/" gives "S/ 12.50". The currency
// is stored text and goes in raw, so callers escape the result.
QString centsText(qint64 cents, const QString &currency) {
    return currency + QLatin1Char(' ') + QString::number(double(cents) / 100.0, 'f', 2);
}

// One quantity box of the form and what it orders. The label is raw stored text and needs
// escaping; the field name is built from numeric ids alone, so it goes into the markup as it is.
struct FormLine {
    QString field; // "qty_<product>" or "qty_<product>_<variant>"
    QString label;
    qint64 productId = 0;
    std::optional<qint64> variantId;
    qint64 cents = 0;
};

// What the shop publishes, one orderable line per product or per variant.
QList<FormLine> formLines(Db &db, qint64 bookId) {
    QList<FormLine> out;
    for (const products::ProductFacts &p : products::onSale(db, bookId)) {
        // A product is orderable by itself only when it has no active variant. Product 7 with
        // active variants 3 and 4 gives qty_7_3 and qty_7_4 but no qty_7; with all its variants
        // inactive it gives just qty_7, at the product's own price.
        if (!p.hasActiveVariants())
            out.append({QStringLiteral("qty_%1").arg(p.id), p.name, p.id, std::nullopt, p.salePrice});
        for (const products::VariantFacts &v : p.variants) {
            if (!v.active)
                continue;
            const QString label = v.name.isEmpty() ? p.name : p.name + QStringLiteral(" · ") + v.name;
            out.append({QStringLiteral("qty_%1_%2").arg(p.id).arg(v.id), label, p.id, v.id, v.price});
        }
    }
    return out;
}

struct LiveShop {
    qint64 bookId = 0;
    QString name;
    QString currency;
    bool delivers = false;
};

// The form under a price list's address, as its catalogue page sees it: the
// shop it is of (when it takes orders) and the page's language, which the
// form, its refusals and its links keep.
struct FormPlace {
    // The catalogue token from the address, kept even when no shop is found for it.
    QString token;
    std::optional<LiveShop> shop;
    Voice say;

    QString formPath() const {
        return QStringLiteral("/m/catalog/%1/order?lang=%2").arg(token, public_page::langCode(say.english));
    }
};

// A book id of 0 means the token belongs to no book, and then both lookups are skipped. The
// language is settled before the shop is looked up, so even a refusal has one; an unknown book
// simply gives no country to go by.
FormPlace formPlace(ApiRequest &rq) {
    Db &db = rq.ctx().db();
    FormPlace place{rq.param(1), std::nullopt, Voice{}};
    const qint64 bookId = products::bookOfCatalogueToken(db, place.token);
    const auto book = bookId == 0 ? std::nullopt : findBookFacts(db, bookId);
    place.say = Voice{public_page::englishFor(rq, book ? book->country : QString())};
    if (const auto row = bookId == 0 ? std::nullopt : liveShopRow(db, bookId))
        place.shop = LiveShop{bookId, row->name, row->currency, row->delivers};
    return place;
}

// The body goes in as markup, so whatever stored text it holds must be escaped before it gets
// here.
void sendPage(ApiReply &rp, const Voice &say, const QString &body, int status) {
    public_page::send(rp, public_page::document(public_page::langCode(say.english), say("Pedido", "Order"), body),
                      status);
}

// Takes plain text and escapes it; a message that needs a link has to be built as markup for
// sendPage instead.
void sendMessage(ApiReply &rp, const Voice &say, const QString &message, int status) {
    sendPage(rp, say, QStringLiteral("<div class=\"card\"><p>%1</p></div>").arg(esc(message)), status);
}

// An unknown token and a shop that takes no orders get the same answer, since formPlace leaves the
// shop empty for both.
void sendNoOrders(ApiReply &rp, const Voice &say) {
    sendMessage(rp, say, say("Esta tienda no recibe pedidos por aquí.", "This shop takes no orders here."), 404);
}

void orderForm(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const FormPlace place = formPlace(rq);
    const Voice &say = place.say;
    const auto &shop = place.shop;
    if (!shop)
        return sendNoOrders(rp, say);
    // The form names no action, so the browser posts it back to the page's own address, its lang
    // query included. Each time the page is drawn it gets a new one-time value, which is why a
    // freshly opened form counts as another order.
    QString h = QStringLiteral("<h1>%1</h1><form method=\"post\" enctype=\"multipart/form-data\">"
                               "<input type=\"hidden\" name=\"%2\" value=\"%3\">")
                    .arg(esc(shop->name), QLatin1String(kOnceField), security::randomName());
    // The three texts are filled in by one arg call on purpose: a single pass does not look for
    // markers inside what it inserts, so a product whose name contains "%2" is shown as written.
    for (const FormLine &l : formLines(db, shop->bookId))
        h += QStringLiteral("<p><label>%1 · %2 <input type=\"number\" min=\"0\" name=\"%3\" value=\"0\"></label></p>")
                 .arg(esc(l.label), esc(centsText(l.cents, shop->currency)), l.field);
    h += QStringLiteral("<p><label>%1 <input name=\"name\" required maxlength=\"120\"></label></p>"
                        "<p><label>%2 <input name=\"phone\" maxlength=\"40\"></label></p>")
             .arg(say("Tu nombre", "Your name"), say("Teléfono", "Phone"));
    h += QStringLiteral("<p><label><input type=\"radio\" name=\"fulfilment\" value=\"pickup\" checked> %1</label>")
             .arg(say("Recojo en la tienda", "Pick up at the shop"));
    // This piece closes the fulfilment paragraph and opens one for the address, leaving it open.
    // The closing tag at the start of the next piece ends whichever paragraph is open, so the two
    // must stay in this order.
    if (shop->delivers)
        h += QStringLiteral(" <label><input type=\"radio\" name=\"fulfilment\" value=\"delivery\"> %1</label>"
                            "</p><p><label>%2 <input name=\"address\" maxlength=\"300\"></label>")
                 .arg(say("Delivery a mi dirección", "Deliver to my address"), say("Dirección", "Address"));
    h += QStringLiteral("</p><p><label>%1 <textarea name=\"note\" maxlength=\"500\"></textarea></label></p>")
             .arg(say("Nota para el vendedor", "Note for the seller"));
    const auto methods = payment_methods::methodsOf(db, shop->bookId);
    if (!methods.empty()) {
        h += QStringLiteral("<p><label>%1 <select name=\"paidWith\"><option value=\"\"></option>")
                 .arg(say("Pagué con", "I paid with"));
        // The options carry no value attribute, so the browser sends the label itself, and that
        // text is what the order receives. The blank first option stands for no answer.
        for (const payment_methods::PaymentMethodRow &m : methods)
            h += QStringLiteral("<option>%1</option>").arg(esc(m.fields.label));
        h += QStringLiteral("</select></label></p>");
    }
    // The accept list only steers the browser's file picker; placeWebOrder passes the accepted
    // kind and the size limit when it stores the file.
    h += QStringLiteral("<p><label>%1 <input type=\"file\" name=\"receipt\" accept=\".jpg,.jpeg,.png,.webp,.heic,.pdf\">"
                        "</label></p><p><button type=\"submit\">%2</button></p></form>")
             .arg(say("Comprobante de pago", "Payment receipt"), say("Hacer el pedido", "Place the order"));
    public_page::send(rp, public_page::document(public_page::langCode(say.english), shop->name, h));
}

void placeWebOrder(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const FormPlace place = formPlace(rq);
    const Voice &say = place.say;
    const auto &shop = place.shop;
    if (!shop)
        return sendNoOrders(rp, say);
    OrderInput in;
    in.shopToken = place.token;
    // The lines are rebuilt from what is on sale at this moment, and the posted fields supply
    // quantities only, never a price.
    for (const FormLine &l : formLines(ctx.db(), shop->bookId)) {
        // A missing, blank or non-numeric field converts to 0, the same as a box left untouched,
        // and adds no line.
        const qint64 quantity = rq.field(l.field.toLatin1().constData()).trimmed().toLongLong();
        if (quantity != 0)
            in.lines.append(OrderLineInput{l.productId, l.variantId, quantity});
    }
    // The form's maxlength binds only the browser, so the name and phone are cut here to the same
    // 120 and 40 characters.
    in.customerName = rq.field("name").trimmed().left(120);
    in.customerPhone = rq.field("phone").trimmed().left(40);
    // Every other value, a missing one included, means pickup.
    in.delivery = rq.field("fulfilment") == QLatin1String("delivery");
    in.deliveryAddress = rq.field("address");
    in.note = rq.field("note");
    const QString paidWith = rq.field("paidWith").trimmed();
    if (!paidWith.isEmpty())
        in.paidWith = paidWith;
    // From here on an ApiError becomes a page in the form's language, whether it comes from these
    // checks or from placing the order. Other exceptions pass through.
    try {
        if (in.customerName.isEmpty())
            throw ApiError(400, QStringLiteral("missing_field"), say("Escribe tu nombre.", "Type your name."),
                           QStringLiteral("name"));
        if (in.lines.isEmpty())
            throw ApiError(400, QStringLiteral("missing_field"),
                           say("Elige al menos un producto.", "Pick at least one product."), QStringLiteral("items"));
        // A blank value is let through to recordOnce as it is; one that is filled in must have the
        // shape of a client key.
        const QString once = rq.field(kOnceField).trimmed();
        if (!once.isEmpty() && !isClientKey(once))
            JsonBody::invalid(QString::fromLatin1(kOnceField));
        const OnceOutcome placed = recordOnce(rq, shop->bookId, once, "web_order", [&] {
            const auto receipt = rq.file("receipt");
            std::optional<StoredFile> stored;
            // A browser sends an empty part when no file was chosen, so empty content counts as no
            // receipt. The file is stored before the order exists, and can be linked to it only
            // once placeOrder has returned an id.
            if (receipt && !receipt->content.isEmpty())
                stored = ctx.files().store(*receipt, FileKind::ImageOrPdf, ctx.options().maxUploadBytes, shop->bookId, 0);
            qint64 id = 0;
            try {
                id = placeOrder(ctx, in);
            } catch (...) {
                // With the order refused, the stored receipt would belong to nothing, so it is
                // removed before the error goes on to the handler that shows it.
                if (stored)
                    ctx.files().remove(stored->id);
                throw;
            }
            if (stored)
                attachFile(ctx, id, "receipt_file_id", *stored);
            setAccessToken(ctx.db(), id, security::newToken());
            return id;
        });
        // The token is read back by order id, not carried out of the callback, because a repeated
        // submission gets the first order's id and must lead to that same order's page.
        const auto access = accessToken(ctx.db(), placed.id);
        if (!access)
            throw ApiError(404, QStringLiteral("not_found"),
                           say("Ese pedido ya no existe.", "That order no longer exists."));
        // Status 303 makes the browser fetch the order's page with a GET, so reloading it does not
        // post the form again. The link in the body serves a client that does not follow the
        // redirect.
        rp.header("Location", (QStringLiteral("/m/orders/") + *access).toUtf8());
        sendPage(
            rp, say,
            QStringLiteral("<p><a href=\"/m/orders/%1\">%2</a></p>").arg(*access, say("Ver mi pedido", "See my order")),
            303);
    } catch (const ApiError &e) {
        // The page sent again after an edit (Back, a changed quantity, send):
        // its order went the first time, and this one is another order.
        if (e.code() == QLatin1String("idempotency_key_reused"))
            return sendPage(rp, say,
                            QStringLiteral("<div class=\"card\"><p>%1</p><p><a href=\"%2\">%3</a></p></div>")
                                .arg(say("Este pedido ya se envió: no se registró nada nuevo.",
                                         "This order was already sent: nothing new was recorded."),
                                     esc(place.formPath()), say("Hacer otro pedido", "Place another order")),
                            e.status());
        // An error without text of its own still gets a readable sentence, and its status is kept
        // either way.
        const QString message = e.message(say);
        sendMessage(rp, say, message.isEmpty() ? say("Revisa tu pedido.", "Check your order.") : message, e.status());
    }
}

// Expects the buyer's status from buyerStatus, not the stored one. Whatever is not listed, pending
// included, reads as waiting for the shop.
QString statusWord(const Voice &say, const QString &status) {
    if (status == QLatin1String("confirmed"))
        return say("Confirmado por la tienda", "Confirmed by the shop");
    if (status == QLatin1String("delivered"))
        return say("Entregado", "Delivered");
    if (status == QLatin1String("cancelled"))
        return say("Cancelado", "Cancelled");
    return say("Esperando a la tienda", "Waiting for the shop");
}

void orderPage(ApiRequest &rq, ApiReply &rp) {
    const Voice say = voiceOf(rq);
    Db &db = rq.ctx().db();
    const auto o = orderPageRow(db, rq.param(1));
    if (!o)
        return sendMessage(rp, say, say("Este pedido no existe.", "This order does not exist."), 404);
    // The status shown combines three facts: the seller's answer, whether the resulting sale was
    // cancelled, and whether a delivery time is set.
    QString h = QStringLiteral("<h1>%1</h1><p>%2</p><p><strong>%3</strong></p><table>")
                    .arg(esc(o->text("shop_name")), esc(o->text("customer_name")),
                         esc(statusWord(say, buyerStatus(o->text("status"), o->flag("sale_cancelled"),
                                                         !o->isNull("delivered_at")))));
    for (const DbRow &l : orderPageLines(db, o->integer("id"))) {
        const QString label = l.isNull("variant_label")
                                  ? l.text("name")
                                  : l.text("name") + QStringLiteral(" · ") + l.text("variant_label");
        // The quantity goes in first because a number cannot contain a marker; the label and
        // amount then share one pass. Two of "Café" with line_cents 3000 and currency "S/" read "2
        // × Café" and "S/ 30.00".
        h += QStringLiteral("<tr><td>%1 × %2</td><td>%3</td></tr>")
                 .arg(l.integer("quantity"))
                 .arg(esc(label), esc(centsText(l.integer("line_cents"), o->text("currency"))));
    }
    // The total is the one stored with the order, not a sum of the rows above.
    h += QStringLiteral("<tr><td><strong>Total</strong></td><td><strong>%1</strong></td></tr></table>")
             .arg(esc(centsText(o->integer("total_cents"), o->text("currency"))));
    // The customer reads the shop's messages here, and answers through the plain form.
    const threads::Thread thread{threads::ThreadKind::Order, o->integer("id"), o->integer("issue_to_track_id")};
    // Though the page is a plain GET, each load writes: it marks the thread as read.
    threads::markThreadRead(rq.ctx(), thread, true);
    // The route's pattern admits only letters, digits, "_" and "-", so the token fits into the
    // path without encoding.
    const QString here = QStringLiteral("/m/orders/") + rq.param(1);
    h += threads::threadPageHtml(rq.ctx(), thread, say, here, here + QStringLiteral("/messages"));
    public_page::send(rp, public_page::document(say.english ? QStringLiteral("en") : QStringLiteral("es"),
                                                say("Pedido", "Order"), h));
}

// Builds the one address that the form's GET and POST share; the catalogue token in it is what
// formPlace reads as parameter 1.
std::string shopRoute(const char *tail) { return std::string("/m/catalog/") + products::kCatalogueTokenPattern + tail; }

} // namespace

TARVIK_SERVER_AREA(purchases_web) {
    ApiRouter &r = area.routes();
    r.get(shopRoute("/order").c_str(), Access::Public, orderForm);
    r.post(shopRoute("/order").c_str(), Access::Public, placeWebOrder);
    r.get((std::string("/m/orders/") + kOrderTokenPattern).c_str(), Access::Public, orderPage);
}

} // namespace standin::orders
