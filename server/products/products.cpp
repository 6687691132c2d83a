// The catalogue: products with their stock, pictures and colours and sizes,
// found by barcode, and the barcode lookup from the server's own table.

#include "core/api_router.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/file_store.h"
#include "core/idempotency.h"
#include "core/json_text.h"
#include "products/barcode_table.h"
#include "products/catalogue_link.h"
#include "products/product_store.h"

#include <QJsonArray>

namespace standin::products {

namespace {

// Serves the product catalogue over HTTP. A handler turns the request into checked values, hands
// them to the product store under the caller's book id and, where it creates or changes a product,
// answers with that product read back afterwards. Failed checks leave by throwing, so the code
// after a check counts on it having passed. Pictures go into the file store first and are then
// tied to the product, and the file is removed again if that fails. The block at the end hands
// over the store's functions, adds the routes and registers the demo data.
constexpr int kMaxName = 200;
constexpr int kMaxCode = 64;
constexpr int kMaxDescription = 2000;
constexpr int kMaxCategory = 80;
constexpr int kMaxLabel = 40;
constexpr int kMaxVariants = 500;
constexpr qint64 kMaxCount = 1'000'000'000;

// An absent field gives an empty string, the same as a blank one. The length is taken after
// trimming, so spaces around a 64-character code don't make it too long.
QString textField(const JsonBody &body, const char *key, int maxLength) {
    const QString k = QString::fromLatin1(key);
    const QString t = body.optText(k).value_or(QString()).trimmed();
    if (t.size() > maxLength)
        JsonBody::invalid(k);
    return t;
}

// An absent field counts as 0. Negative numbers pass, because a stock step may go down; a caller
// that needs a positive number tests for it, as productInput does with packSize.
qint64 countField(const JsonBody &body, const char *key) {
    const qint64 n = body.integer(QString::fromLatin1(key), 0);
    if (n > kMaxCount || n < -kMaxCount)
        JsonBody::invalid(QString::fromLatin1(key));
    return n;
}

// An absent price is 0 and an explicit 0 is accepted. Pack prices and a variant's own price don't
// come through here, because 0 is no price for them: the pack's is dropped and the variant's is
// refused.
qint64 priceField(const JsonBody &body, const char *key) {
    const qint64 cents = body.optCents(QString::fromLatin1(key)).value_or(0);
    if (cents < 0)
        JsonBody::invalid(QString::fromLatin1(key));
    return cents;
}

// Reads the body the same way for an update: what it leaves out becomes empty text, price 0 or
// taxable, not "unchanged". The pack check divides instead of multiplying so that it can't
// overflow: at a sale price of 250 cents, the size may be at most kMaxAmountCents / 250. A sale
// price of 0 skips the check, which would otherwise divide by zero.
ProductInput productInput(const ApiRequest &rq, bool creating) {
    const JsonBody body = rq.body();
    ProductInput in;
    in.name = body.requiredText(QStringLiteral("name"));
    if (in.name.size() > kMaxName)
        JsonBody::invalid(QStringLiteral("name"));
    in.sku = textField(body, "sku", kMaxCode);
    in.description = textField(body, "description", kMaxDescription);
    in.category = textField(body, "category", kMaxCategory);
    in.barcode = textField(body, "barcode", kMaxCode);
    in.packLabel = textField(body, "packLabel", kMaxLabel);
    in.saleCents = priceField(body, "salePrice");
    in.costCents = priceField(body, "costPrice");
    in.taxable = body.optFlag(QStringLiteral("taxable")).value_or(true);
    in.active = body.optFlag(QStringLiteral("active"));
    // The editor sends 0 for an empty pack field: that is no pack price, so a
    // pack is priced at sale price x size rather than given away.
    if (const qint64 size = countField(body, "packSize"); size > 0)
        in.packSize = size;
    if (const auto pack = body.optCents(QStringLiteral("packPrice")); pack && *pack > 0)
        in.packCents = *pack;
    // A pack without its own price costs the sale price times its size: that
    // is an amount too, held to the same largest amount as any other.
    if (in.packSize && !in.packCents && in.saleCents > 0 && *in.packSize > kMaxAmountCents / in.saleCents)
        JsonBody::invalid(QStringLiteral("packSize"));
    // An update never carries the stock: it only moves by steps.
    if (creating)
        in.stockQty = countField(body, "stockQty");
    return in;
}

// Reads the product back from the database rather than echoing the input, so the client sees what
// was stored. When writeProduct finds nothing to write the answer is a 404.
void answerProduct(ApiRequest &rq, ApiReply &rp, qint64 id, int status = 200) {
    JsonText out(1024);
    if (!writeProduct(out, rq.ctx().db(), rq.bookId(), id))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.jsonText(std::move(out), status);
}

void listProducts(ApiRequest &rq, ApiReply &rp) {
    // Only fixed SQL goes into where. The caller's search text travels in params, which must keep
    // the order of the ? marks.
    QString where;
    QVariantList params;
    const QString active = rq.query("activeOnly").trimmed();
    if (active == QLatin1String("1") || active == QLatin1String("true"))
        where += QStringLiteral(" AND p.active = 1");
    if (const QString q = rq.query("q").trimmed().toLower(); !q.isEmpty()) {
        where += QStringLiteral(" AND instr(p.search_key, ?) > 0");
        params << q;
    }
    // Unset means no limit. An empty, non-numeric, zero or negative value is refused rather than
    // read as no limit.
    std::optional<qint64> limit;
    if (rq.hasQuery("limit")) {
        bool ok = false;
        limit = rq.query("limit").trimmed().toLongLong(&ok);
        if (!ok || *limit < 1)
            JsonBody::invalid(QStringLiteral("limit"));
    }
    const qint64 book = rq.bookId();
    // Captures copies and takes its Db as a parameter, so it holds no reference to this function's
    // locals and can still run after they are gone.
    const auto write = [book, where, params, limit](Db &db, JsonText &out) {
        out.beginObject();
        out.key("items");
        writeProducts(out, db, book, where, params, limit);
        out.endObject();
    };
    Db &db = rq.ctx().db();
    // The whole catalogue is kept while nothing it reads is written; a
    // search's answers, one per keystroke, would only push it out.
    if (!params.isEmpty()) {
        JsonText out(64 * 1024);
        write(db, out);
        return rp.jsonText(std::move(out));
    }
    // A long catalogue's first products leave while the rest are written.
    const std::string key = QStringLiteral("products %1 %2 %3").arg(book).arg(where).arg(limit.value_or(0)).toStdString();
    // The key holds what shapes this answer: book, filter and limit. A missing limit is written as
    // 0, which can't be mistaken for a real one since those start at 1. The search text is not in
    // the key, so searches have to leave by the branch above.
    rp.jsonText(db.keptList(key, write));
}

void createProductRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = store::createProduct(rq.ctx(), rq.bookId(), productInput(rq, true));
    answerProduct(rq, rp, id, 201);
}

void updateProductRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    updateProduct(rq.ctx(), rq.bookId(), id, productInput(rq, false));
    answerProduct(rq, rp, id);
}

// Past sales name the product by its id: the row stays, marked deleted.
void deleteProductRoute(ApiRequest &rq, ApiReply &rp) {
    if (!markProductDeleted(rq.ctx().db(), rq.bookId(), rq.idParam(1), rq.ctx().nowText()))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.noContent();
}

// Moves the stock by a signed step instead of setting it, so two clients selling at the same time
// don't overwrite each other's count.
void stepStock(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const JsonBody body = rq.body();
    // countField would read a missing delta as 0 and let the request pass as a step of nothing, so
    // its presence is tested first.
    if (!body.has(QStringLiteral("delta")))
        JsonBody::missing(QStringLiteral("delta"));
    const qint64 delta = countField(body, "delta");
    // A step sent again after its answer was lost moves the stock once.
    (void)recordOnce(rq, "stock-step", [&] {
        requireProduct(db, rq.bookId(), id);
        // A product with variants has its stock counted on each of them, so a step must say which
        // one; this route can't.
        if (hasVariants(db, id))
            throw ApiError(409, QStringLiteral("stock_by_variant"));
        store::moveStock(db, rq.bookId(), id, std::nullopt, delta, StockMiss::Refuse);
        return id;
    });
    // Stands outside the once-only block, so a repeated request still gets the product as it is
    // now.
    answerProduct(rq, rp, id);
}

// Takes the product's list of combinations as a whole and checks every item before saving, so one
// bad item means nothing is saved. An empty array passes the checks and reaches saveVariants as an
// empty list.
void putVariants(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    const JsonBody body = rq.body();
    const QString key = QStringLiteral("variants");
    const QJsonValue list = body.value(key);
    if (!list.isArray() || list.toArray().size() > kMaxVariants)
        JsonBody::invalid(key);
    std::vector<VariantInput> variants;
    QSet<QString> keys;
    for (const QJsonValue &item : list.toArray()) {
        if (!item.isObject())
            JsonBody::invalid(key);
        // Wrapping the item as a body of its own lets the same readers and limits apply. An error
        // then names the inner field, such as "sku", without its place in the list.
        const JsonBody v(item.toObject());
        VariantInput in;
        in.colour = textField(v, "colour", kMaxLabel);
        in.size = textField(v, "size", kMaxLabel);
        in.sku = textField(v, "sku", kMaxCode);
        in.barcode = textField(v, "barcode", kMaxCode);
        in.stockQty = countField(v, "stockQty");
        in.active = v.optFlag(QStringLiteral("active")).value_or(true);
        // "salePrice" carries the combination's own price, sent only when it has one.
        if (const auto own = v.optCents(QStringLiteral("salePrice"))) {
            // Zero is refused rather than taken as "no own price": leaving the field out is how to
            // say that.
            if (*own <= 0)
                JsonBody::invalid(QStringLiteral("salePrice"));
            in.ownCents = *own;
        }
        // Combinations are told apart by colour and size, whatever their case.
        const QString combo = in.colour.toLower() + QLatin1Char('|') + in.size.toLower();
        // Either colour or size is enough, but not neither. "Rojo" with "M" gives "rojo|m", so a
        // later "ROJO" with "m" in the same list is refused as a repeat.
        if ((in.colour.isEmpty() && in.size.isEmpty()) || keys.contains(combo))
            throw ApiError(400, QStringLiteral("invalid_field"),
                           rq.tr("Cada combinación necesita un color o una talla distintos.",
                                 "Each combination needs its own colour or size."),
                           key);
        keys.insert(combo);
        variants.push_back(in);
    }
    store::saveVariants(rq.ctx().db(), rq.bookId(), id, variants);
    answerProduct(rq, rp, id);
}

// ---- pictures

void uploadPicture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    // Comes before the file is stored, so an unknown product leaves no file behind.
    requireProduct(ctx.db(), rq.bookId(), id);
    const auto upload = rq.file("image");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta la foto.", "The picture is missing."),
                       QStringLiteral("image"));
    const StoredFile stored = ctx.files().store(*upload, FileKind::Image, ctx.options().maxImageBytes, rq.bookId(),
                                                rq.userId());
    try {
        setProductPicture(ctx, rq.bookId(), id, stored.id);
    } catch (...) {
        // The product was not tied to the new file, so it is taken out again before the error goes
        // on. The bare throw keeps the original error.
        ctx.files().remove(stored.id);
        throw;
    }
    answerProduct(rq, rp, id);
}

void removePicture(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    // File id 0 stands for no picture, which is why picture() tests for an id above 0.
    setProductPicture(rq.ctx(), rq.bookId(), id, 0);
    answerProduct(rq, rp, id);
}

// Deleted products keep serving theirs: past sales may still show it.
void picture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 fileId = pictureFileOf(ctx.db(), rq.bookId(), rq.idParam(1));
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// The table's picture of the code becomes the product's; false when the table has none.
bool pictureFromBarcode(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 productId, const QString &code) {
    // A missing product throws here, which leaves false to mean only that the table has no picture
    // for the code.
    requireProduct(ctx.db(), bookId, productId);
    const auto article = barcodeArticle(code);
    const QByteArray png = article ? barcodePicture(*article) : QByteArray();
    if (png.isEmpty())
        return false;
    // Goes through the same store call as an upload, size limit included. The file is named after
    // the table's code, not the text that was asked for.
    const StoredFile stored = ctx.files().store(
        UploadedFile{article->code + QStringLiteral(".png"), QStringLiteral("image/png"), png}, FileKind::Image,
        ctx.options().maxImageBytes, bookId, userId);
    try {
        setProductPicture(ctx, bookId, productId, stored.id);
    } catch (...) {
        ctx.files().remove(stored.id);
        throw;
    }
    return true;
}

// The code comes from the request body, not from the stored product, so this also works for a
// barcode that has not been saved on it yet.
void photoFromBarcode(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    if (!pictureFromBarcode(rq.ctx(), rq.bookId(), rq.userId(), id, textField(rq.body(), "barcode", kMaxCode)))
        throw ApiError(404, QStringLiteral("not_found"));
    answerProduct(rq, rp, id);
}

// ---- barcodes

QString codeParam(const ApiRequest &rq) {
    const QString code = rq.param(1).trimmed();
    // Answered as not found rather than invalid. Barcodes sent to this API are held to the same
    // kMaxCode, so a longer one is not in the catalogue, and an empty one must not be looked up,
    // as products may have no barcode.
    if (code.isEmpty() || code.size() > kMaxCode)
        throw ApiError(404, QStringLiteral("not_found"));
    return code;
}

void findByBarcode(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const QString code = codeParam(rq);
    // Held until the function ends, so that the lookup and writeProduct see the same state. That
    // matters because the result of writeProduct is not checked here.
    const auto lock = db.lock();
    const std::optional<BarcodeHit> hit = productWithBarcode(db, rq.bookId(), code);
    if (!hit)
        throw ApiError(404, QStringLiteral("not_found"));
    const qint64 productId = hit->productId;
    const qint64 variantId = hit->variantId;
    JsonText out(1024);
    out.beginObject();
    out.key("product");
    writeProduct(out, db, rq.bookId(), productId);
    out.key("variantId");
    // A code may belong to the product itself or to one of its variants. An id of 0 means no
    // variant and goes out as null.
    if (variantId > 0)
        out.integer(variantId);
    else
        out.null();
    out.endObject();
    rp.jsonText(std::move(out));
}

void lookupBarcode(ApiRequest &rq, ApiReply &rp) {
    const auto article = barcodeArticle(codeParam(rq));
    if (!article)
        throw ApiError(404, QStringLiteral("not_found"));
    const bool english = rq.caller().locale == QLatin1String("en");
    rp.json(QJsonObject{{QStringLiteral("name"), article->name},
                        {QStringLiteral("brand"), article->brand},
                        {QStringLiteral("quantity"), article->quantity},
                        {QStringLiteral("source"), barcodeSource(english)},
                        {QStringLiteral("imageUrl"),
                         article->pictured
                             ? QJsonValue(QStringLiteral("/api/products/barcode/%1/picture").arg(article->code))
                             : QJsonValue(QJsonValue::Null)}});
}

void barcodePictureRoute(ApiRequest &rq, ApiReply &rp) {
    const auto article = barcodeArticle(codeParam(rq));
    const QByteArray png = article ? barcodePicture(*article) : QByteArray();
    if (png.isEmpty())
        throw ApiError(404, QStringLiteral("not_found"));
    rp.bytes(png, "image/png");
}

// Every sold-out name is counted but only the first ten are kept: with 14 sold out, names holds 10
// and count is 14. The unnamed bool plays no part in the result.
std::optional<hooks::AlertCount> stockOut(Db &db, qint64 bookId, bool) {
    hooks::AlertCount counted;
    for (const QString &name : outOfStockNames(db, bookId)) {
        if (counted.names.size() < 10)
            counted.names << name;
        ++counted.count;
    }
    return counted;
}

// ---- demo

struct DemoProduct {
    // Rows are filled by position, so the order of the fields matters. To set taxable, the last
    // one, a row has to spell out the pack fields before it.
    const char *name;
    const char *category;
    const char *barcode;
    // In cents: the water below sells at 180, that is 1.80, and a pack of 15 at 2200 instead of 15
    // x 180 = 2700.
    qint64 saleCents;
    qint64 costCents;
    qint64 stock;
    qint64 packSize = 0;
    qint64 packCents = 0;
    const char *packLabel = "";
    bool taxable = true;
};

// Uses the same createProduct as the route but not the checks of productInput, so the demo rows
// have to keep within the limits themselves.
qint64 seedProduct(ServerContext &ctx, qint64 bookId, qint64 userId, const DemoProduct &d) {
    ProductInput in;
    in.name = QString::fromUtf8(d.name);
    in.category = QString::fromUtf8(d.category);
    in.barcode = QString::fromLatin1(d.barcode);
    in.saleCents = d.saleCents;
    in.costCents = d.costCents;
    in.stockQty = d.stock;
    in.taxable = d.taxable;
    if (d.packSize > 0)
        in.packSize = d.packSize;
    if (d.packCents > 0)
        in.packCents = d.packCents;
    in.packLabel = QString::fromUtf8(d.packLabel);
    const qint64 id = store::createProduct(ctx, bookId, in);
    // The result is ignored: if the table has no picture for the code, the product simply goes
    // without one.
    if (!in.barcode.isEmpty())
        pictureFromBarcode(ctx, bookId, userId, id, in.barcode);
    return id;
}

// Services have no shelf; their count is set high so they never read as sold out.
void seedDemo(ServerContext &ctx, const DemoSeed &demo) {
    for (const DemoProduct &d : std::initializer_list<DemoProduct>{
             {"Agua de mesa sin gas 625 ml", "Bebidas", "2007751000011", 180, 100, 48, 15, 2200, "Paquete"},
             {"Galletas de vainilla 6 x 40 g", "Snacks", "2007751000028", 350, 240, 30},
             {"Leche evaporada entera 400 g", "Lácteos", "2007751000035", 420, 340, 24, 48, 19000, "Caja"},
             {"Arroz extra 5 kg", "Abarrotes", "2007751000042", 2100, 1750, 10},
             {"Aceite vegetal 1 L", "Abarrotes", "2007751000059", 950, 780, 0},
             {"Delivery a domicilio", "Servicios", "", 300, 0, 999},
         })
        seedProduct(ctx, demo.peruBookId, demo.userId, d);

    // The product's own stock is 0 because it is counted on the combinations saved next: 3 + 5 + 2
    // + 4 + 1 = 15.
    const qint64 polo = seedProduct(ctx, demo.peruBookId, demo.userId, {"Polo Santa Rosa", "Ropa", "", 2500, 1200, 0});
    auto combo = [](const char *colour, const char *size, qint64 stock, std::optional<qint64> own = std::nullopt) {
        VariantInput v;
        v.colour = QString::fromUtf8(colour);
        v.size = QString::fromUtf8(size);
        v.stockQty = stock;
        v.ownCents = own;
        return v;
    };
    store::saveVariants(ctx.db(), demo.peruBookId, polo,
                        {combo("Rojo", "S", 3), combo("Rojo", "M", 5), combo("Azul", "S", 2), combo("Azul", "M", 4),
                         combo("Azul", "L", 1, 2800)});

    for (const DemoProduct &d : std::initializer_list<DemoProduct>{
             {"House blend coffee beans 12 oz", "Retail", "2008402000015", 1499, 750, 20, 0, 0, "", false},
             {"Cold brew concentrate 32 fl oz", "Retail", "2008402000039", 1200, 500, 8},
             {"Oat milk 64 fl oz", "Retail", "2008402000046", 549, 320, 0, 0, 0, "", false},
             {"Blueberry muffin", "Bakery", "", 325, 110, 24, 6, 1700, "Half dozen"},
             {"Latte 16 oz", "Drinks", "", 475, 120, 999},
             {"Catering, per guest", "Services", "", 1800, 900, 999},
         })
        seedProduct(ctx, demo.usBookId, demo.userId, d);
}

} // namespace

TARVIK_SERVER_AREA(products) {
    area.schema(schema());
    hooks::setAlertSource(QStringLiteral("stock_out"), stockOut);
    // Before the shops set up: their listing rule reads the catalogue's SQL then.
    setCatalogueStore({.moveStock = &store::moveStock,
                       .facts = &store::facts,
                       .onSale = &store::onSale,
                       .eachNameMatch = &store::eachNameMatch,
                       .onSaleCountSql = &store::onSaleCountSql,
                       .hasOnSaleSql = &store::hasOnSaleSql,
                       .stillListedSql = &store::stillListedSql,
                       .catalogueTokenSql = &store::catalogueTokenSql,
                       .publishCatalogue = &store::publishCatalogue,
                       .bookOfCatalogueToken = &store::bookOfCatalogueToken,
                       .createProduct = &store::createProduct,
                       .saveVariants = &store::saveVariants,
                       .demoShelf = &store::demoShelf,
                       .singlesInStock = &store::singlesInStock});

    // The group in a pattern is what the handlers read as parameter 1: digits for an id, any text
    // for a barcode.
    ApiRouter &r = area.routes();
    r.get("/api/products", Access::Member, listProducts);
    r.post("/api/products", Access::Member, createProductRoute);
    r.put(R"(/api/products/(\d+))", Access::Member, updateProductRoute);
    r.del(R"(/api/products/(\d+))", Access::Member, deleteProductRoute);
    r.post(R"(/api/products/(\d+)/stock)", Access::Member, stepStock);
    r.put(R"(/api/products/(\d+)/variants)", Access::Member, putVariants);
    r.get(R"(/api/products/(\d+)/image)", Access::Member, picture);
    r.post(R"(/api/products/(\d+)/image)", Access::Member, uploadPicture);
    r.del(R"(/api/products/(\d+)/image)", Access::Member, removePicture);
    r.post(R"(/api/products/(\d+)/photo-from-barcode)", Access::Member, photoFromBarcode);
    // Most specific first: a pattern matches the whole path, and a code may hold any character.
    r.get(R"(/api/products/barcode/(.+)/lookup)", Access::Member, lookupBarcode);
    r.get(R"(/api/products/barcode/(.+)/picture)", Access::Member, barcodePictureRoute);
    r.get(R"(/api/products/barcode/(.+))", Access::Member, findByBarcode);
    area.onSeedDemo(seedDemo);
}

} // namespace standin::products
