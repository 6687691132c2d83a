// The sales book: recording a sale from the counter, the list of sales,
// cancelling and filing sales away.

#include "sales/sale_store.h"

#include "core/api_router.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/idempotency.h"
#include "core/voice.h"
#include "sales/sales_tax.h"

#include <QJsonArray>

namespace standin {

namespace {

// A list of exactly 500 lines is accepted and one of 501 is refused as invalid.
constexpr int kMaxLines = 500;

// Turns the posted JSON into the request that recordSale takes, checking shape only: whether a
// product exists or a quantity makes sense is not looked at here. It relies on JsonBody::missing
// and JsonBody::invalid not returning, since the values they guard are used straight after.
sales::SaleRequest readSale(const JsonBody &body, qint64 userId) {
    sales::SaleRequest req;
    const QJsonValue items = body.value(QStringLiteral("items"));
    // An absent or null list is reported as missing, while one of the wrong type or too long is
    // reported as invalid. An empty array passes both tests and leaves the request without lines.
    if (items.isUndefined() || items.isNull())
        JsonBody::missing(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().size() > kMaxLines)
        JsonBody::invalid(QStringLiteral("items"));
    for (const QJsonValue item : items.toArray()) {
        if (!item.isObject())
            JsonBody::invalid(QStringLiteral("items"));
        const JsonBody line(item.toObject());
        sales::SaleLineRequest l;
        const auto product = line.optInteger(QStringLiteral("productId"));
        const auto quantity = line.optInteger(QStringLiteral("quantity"));
        // Both numbers are read as optional and then insisted on, so leaving one out is answered
        // as an invalid field, not a missing one. The dereferences below depend on these two
        // checks.
        if (!product)
            JsonBody::invalid(QStringLiteral("productId"));
        if (!quantity)
            JsonBody::invalid(QStringLiteral("quantity"));
        l.productId = *product;
        l.variantId = line.optInteger(QStringLiteral("variantId"));
        l.pack = line.flag(QStringLiteral("pack"));
        l.quantity = *quantity;
        req.lines.append(l);
    }
    req.affectation = body.optText(QStringLiteral("affectation"));
    req.documentType = body.optText(QStringLiteral("documentType"));
    req.buyer.id = body.optInteger(QStringLiteral("customerId"));
    req.buyer.name = body.text(QStringLiteral("customerName"));
    req.buyer.firstName = body.optText(QStringLiteral("customerFirstName"));
    req.buyer.lastName = body.optText(QStringLiteral("customerLastName"));
    req.buyer.ruc = body.optText(QStringLiteral("customerRuc"));
    req.buyer.dni = body.optText(QStringLiteral("customerDni"));
    req.buyer.phone = body.optText(QStringLiteral("customerPhone"));
    req.buyer.email = body.optText(QStringLiteral("customerEmail"));
    // The user comes from the caller's argument, not from the body. The body also gets no say in
    // occurredAt, which stays at its default here; the demo sales do set it.
    req.userId = userId;
    return req;
}

// The body is read in full before recordOnce runs, so a malformed request is turned down before
// any sale is attempted.
void createSale(ApiRequest &rq, ApiReply &rp) {
    sales::SaleRequest sale = readSale(rq.body(), rq.userId());
    // Has to be set before recordOnce, because the lambda captures the sale by reference and
    // records it as it stands then.
    sale.english = voiceOf(rq).english;
    // A repeat of a sale whose answer was lost gets that sale back, its stock taken once.
    const OnceOutcome once = recordOnce(rq, "sale",
                                        [&] { return sales::store::recordSale(rq.ctx(), rq.bookId(), sale); });
    // The answer is read back from the store by id, so a first request and its repeat are built
    // the same way; only the status comes from the outcome.
    rp.json(sales::store::saleJson(rq.ctx(), rq.bookId(), once.id), once.status());
}

void listSales(ApiRequest &rq, ApiReply &rp) {
    const QString source = rq.query("source").trimmed();
    const QString archived = rq.query("archived").trimmed();
    // A blank source means sales of every source. Only "1" and lowercase "true" select the
    // filed-away sales; anything else, such as "TRUE" or "yes", lists the current ones.
    rp.json(sales::salesPage(rq.ctx(), rq.bookId(), source.isEmpty() ? std::nullopt : std::optional<QString>(source),
                             archived == QLatin1String("1") || archived == QLatin1String("true")));
}

void cancelSaleRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    sales::store::cancelSale(rq.ctx(), rq.bookId(), id);
    // Read after the cancelling, so the reply shows the sale as it now stands.
    rp.json(sales::store::saleJson(rq.ctx(), rq.bookId(), id));
}

void archiveSaleRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    // One route both files away and brings back, so the flag must be given: there is no default
    // direction.
    const bool archived = rq.body().requiredFlag(QStringLiteral("archived"));
    sales::setArchived(rq.ctx(), rq.bookId(), id, archived);
    rp.json(sales::store::saleJson(rq.ctx(), rq.bookId(), id));
}

// ---- demo

// What a demo line sells: the n-th plain product, packs of the first product
// sold in packs, or the first combination in stock of a product with colours
// and sizes, as the products area seeded them.
struct DemoLine {
    enum Kind { Plain, Pack, Variant } kind = Plain;
    // Used by Plain lines only; Pack and Variant lines take the single product the shelf offers
    // for them.
    int index = 0;
    qint64 quantity = 1;
};

struct DemoSale {
    int daysAgo = 0;
    QList<DemoLine> lines;
    QString name;
    QString ruc;
    QString dni;
    QString affectation; // empty: not said
    QString documentType;
};

DemoSale demoSale(int daysAgo, QList<DemoLine> lines, const QString &name, const QString &ruc = {},
                  const QString &dni = {}, const QString &affectation = {}, const QString &documentType = {}) {
    return DemoSale{daysAgo, std::move(lines), name, ruc, dni, affectation, documentType};
}

// Records the list in order through the same recordSale as the counter. The list needs at least
// two sales, since the first is cancelled and the second filed away at the end.
void recordDemoSales(ServerContext &ctx, const DemoSeed &demo, qint64 bookId, const QList<DemoSale> &list) {
    const products::DemoShelf shelf = products::demoShelf(ctx.db(), bookId);
    // Also guards the remainder below, which would otherwise divide by zero.
    if (shelf.plain.isEmpty())
        return;
    auto given = [](const QString &t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); };
    QList<qint64> ids;
    for (const DemoSale &s : list) {
        sales::SaleRequest req;
        for (const DemoLine &l : s.lines) {
            // The index wraps round the shelf: with three plain products, index 3 sells the first
            // again. A Pack or Variant line is dropped when the shelf has no such product, and the
            // sale keeps its other lines.
            if (l.kind == DemoLine::Plain)
                req.lines.append(
                    {shelf.plain.at(l.index % shelf.plain.size()), std::nullopt, false, l.quantity, std::nullopt});
            else if (l.kind == DemoLine::Pack && shelf.packed)
                req.lines.append({shelf.packed, std::nullopt, true, l.quantity, std::nullopt});
            else if (l.kind == DemoLine::Variant && shelf.variant)
                req.lines.append({shelf.variantProduct, shelf.variant, false, l.quantity, std::nullopt});
        }
        req.buyer.name = s.name;
        req.buyer.ruc = given(s.ruc);
        req.buyer.dni = given(s.dni);
        req.affectation = given(s.affectation);
        req.documentType = given(s.documentType);
        req.userId = demo.userId;
        // Spreads the sales over different hours, always in the past: daysAgo 0 gives one hour
        // ago, and daysAgo 9 gives nine days and 9 % 5 + 1 = 5 hours ago.
        req.occurredAt = ctx.now().addDays(-s.daysAgo).addSecs(-3600 * (s.daysAgo % 5 + 1));
        ids << sales::store::recordSale(ctx, bookId, req);
    }
    // A sales book soon holds an undone sale and a filed one.
    sales::store::cancelSale(ctx, bookId, ids.first());
    sales::setArchived(ctx, bookId, ids.at(1), true);
}

void seedSales(ServerContext &ctx, const DemoSeed &demo) {
    const QString now = ctx.nowText();
    Db &db = ctx.db();
    // The owner's notes name the place and the parts of the rate: words and
    // figures that read the same in Spanish and in English.
    sales::setStateRate(db, demo.usBookId, QStringLiteral("TX"), 82500, QStringLiteral("Austin: 6.25% + 2%"), now);
    // Rates are whole millionths, so one percent is 10000: 6% + 1.25% = 7.25% is 72500, and New
    // York's 8.875% is 88750 without rounding.
    sales::setStateRate(db, demo.usBookId, QStringLiteral("CA"), 72500, QStringLiteral("California: 6% + 1.25%"), now);
    sales::setStateRate(db, demo.usBookId, QStringLiteral("NY"), 88750, QStringLiteral("NYC: 4% + 4.5% + 0.375%"), now);
    sales::setStateRate(db, demo.usBookId, QStringLiteral("FL"), 60000, QStringLiteral("Florida"), now);

    using L = DemoLine;
    const QString taxed = QStringLiteral("10");
    const QString boleta = QStringLiteral("03");
    // Order matters here: the sale of nine days ago ends up cancelled and the one of six days ago
    // filed away.
    recordDemoSales(
        ctx, demo, demo.peruBookId,
        {demoSale(9, {{L::Plain, 0, 2}}, QStringLiteral("Rosa Chávez"), {}, QStringLiteral("72345678"), taxed, boleta),
         demoSale(6, {{L::Plain, 1, 1}, {L::Variant, 0, 1}}, QStringLiteral("Jorge Ramírez"), {}, {}, taxed, boleta),
         demoSale(3, {{L::Pack, 0, 2}, {L::Plain, 0, 6}}, QStringLiteral("Distribuidora El Sol S.A.C."),
                  QStringLiteral("20512345678"), {}, taxed, QStringLiteral("01")),
         demoSale(1, {{L::Plain, 2, 1}, {L::Plain, 0, 1}}, QStringLiteral("María Quispe Huamán"), {},
                  QStringLiteral("41234567"), taxed, boleta),
         demoSale(0, {{L::Plain, 3, 3}}, QStringLiteral("Carmen Flores"), {}, {}, QStringLiteral("20"), boleta)});
    // These sales leave out the tax numbers, affectation and document type, which reach recordSale
    // as not given, not as empty strings.
    recordDemoSales(ctx, demo, demo.usBookId,
                    {demoSale(8, {{L::Plain, 0, 1}}, QStringLiteral("Emily Carter")),
                     demoSale(5, {{L::Plain, 1, 2}}, QStringLiteral("Olivia Martinez")),
                     demoSale(2, {{L::Pack, 0, 2}, {L::Plain, 0, 4}}, QStringLiteral("Hill Country Catering")),
                     demoSale(1, {{L::Plain, 2, 2}, {L::Plain, 0, 1}}, QStringLiteral("Emily Carter")),
                     demoSale(0, {{L::Plain, 1, 1}, {L::Plain, 3, 1}}, QStringLiteral("Daniel Brooks"))});
}

// A sale's entries leave the ledger when the sale is voided, or for an order's
// sale when the order is reopened.
std::optional<QString> saleUndoAdvice(Db &db, const hooks::MadeEntry &entry, const Voice &say) {
    // For both kinds the origin id is looked up as a sale's id. Entries of other kinds, or whose
    // sale isn't found, get no advice.
    if (entry.originKind != u"sale" && entry.originKind != u"invoice")
        return std::nullopt;
    const auto source = sales::saleSource(db, entry.bookId, entry.originId);
    if (!source)
        return std::nullopt;
    if (*source == u"marketplace")
        return say("Reabre el pedido para quitar este movimiento.", "Reopen the order to remove this entry.");
    if (*source == u"invoice")
        return say("Anula la venta de la factura para quitar este movimiento.",
                   "Void the invoice's sale to remove this entry.");
    // Covers the counter and any other source not named above.
    return say("Anula la venta para quitar este movimiento.", "Void the sale to remove this entry.");
}

} // namespace

TARVIK_SERVER_AREA(sales) {
    area.schema(sales::schema());
    ApiRouter &r = area.routes();
    r.post("/api/sales", Access::Member, createSale);
    r.get("/api/sales", Access::Member, listSales);
    // The pattern admits digits only, and its one group is the id that idParam(1) reads.
    r.post(R"(/api/sales/(\d+)/cancel)", Access::Member, cancelSaleRoute);
    r.post(R"(/api/sales/(\d+)/archive)", Access::Member, archiveSaleRoute);
    area.onSeedDemo(seedSales);
    hooks::setUndoAdvice(QStringLiteral("sales"), saleUndoAdvice);
    // Hands core the functions behind core/sales.h, through which the other areas record and
    // cancel sales.
    sales::setSaleBook(sales::saleBook());
}

} // namespace standin
