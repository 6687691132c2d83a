#pragma once

// The catalogue's records and the one stock rule every area that sells must
// follow.
//
// Stock rule. A product without colours and sizes keeps its own count. A
// product with them counts the sum of its variants' counts: the variants are
// counted, and the product's stock_qty is set to their sum after every change
// (a stock step, a variants save, a sale, a cancelled sale). A save that
// leaves a product with no variants leaves its count at the last sum. A step
// on the product itself, without naming a variant, is refused for such a
// product: which colour or size came in or went out is not known.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class Db;
class DbRow;
struct AreaSchema;
class JsonText;
class ServerContext;

namespace products {

enum class StockMiss {
    Refuse, // a product or variant that is not the book's: ApiError 404 "not_found"
    Skip,   // ... returns false instead (a cancelled sale whose variant has gone since)
};

// Moves `delta` units into stock (negative: out of it) for a product, or for
// one of its variants when variantId is given, and keeps the product's count
// the sum of its variants'. Deleted products still take units back. Refuses
// with 409 "stock_by_variant" a product-level step on a product with variants,
// and with 404 "not_found" a product or variant outside the book (unless
// StockMiss::Skip). Runs inside the caller's transaction when there is one;
// the count is added in SQL, so two changes at once both count.
bool moveStock(Db &db, qint64 bookId, qint64 productId, std::optional<qint64> variantId, qint64 delta,
               StockMiss miss = StockMiss::Refuse);

// What a product save sets; every value already checked.
struct ProductInput {
    QString name;
    QString sku;
    QString description;
    QString category;
    QString barcode;
    QString packLabel;
    qint64 saleCents = 0;
    qint64 costCents = 0;
    std::optional<qint64> packSize;  // none: not sold in packs
    std::optional<qint64> packCents; // none: a pack costs sale price x size
    bool taxable = true;
    std::optional<bool> active; // none: unchanged (new products are active)
    qint64 stockQty = 0;        // creation only
};

// What a sale or a shop reads of a product: its prices, pack, tax, stock and
// whether it is on sale, and its colour and size combinations with their
// prices. Another area reads the catalogue through this, never its tables.
struct VariantFacts {
    qint64 id = 0;
    QString name; // "Red · M", the colour and size that are set; empty when neither is
    qint64 price = 0;
    qint64 stock = 0;
    bool active = true;
    // As a sale's line names it: "—" for a combination with neither.
    QString label() const { return name.isEmpty() ? QStringLiteral("—") : name; }
};

struct ProductFacts {
    qint64 id = 0;
    QString name;
    QString description;
    qint64 salePrice = 0;
    qint64 costPrice = 0;
    qint64 stock = 0; // with variants, the sum of theirs (the stock rule)
    std::optional<qint64> packSize;
    std::optional<qint64> packPrice;
    QString packLabel;
    qint64 imageFileId = 0; // 0: no picture
    bool taxable = true;
    bool onSale = false;
    bool exists = false;          // not deleted, whether on sale or not
    QList<VariantFacts> variants; // every combination, active or not, in the product's order

    bool hasActiveVariants() const;
    // The active combination of that id; none when it is not the product's or is inactive.
    std::optional<VariantFacts> activeVariant(qint64 variantId) const;
};

// None when the product is not the book's (deleted ones are found, not on sale).
std::optional<ProductFacts> facts(Db &db, qint64 bookId, qint64 productId);
// The book's products on sale, by name (case aside), then id: what its shop
// offers. With words (folded as core/query_terms.h folds them), only those
// whose folded name holds them.
QList<ProductFacts> onSale(Db &db, qint64 bookId, const QString &words = {});

// A product on sale whose folded name holds the words a shop search asked for.
struct NameMatch {
    qint64 bookId = 0;
    QString name;
    qint64 salePrice = 0;
};
// Those of the books in bookIdsJson (a JSON array of ids), by book, then name
// (case aside), then id; read from the folded names kept beside the products,
// so the match stays in SQL.
void eachNameMatch(Db &db, const QString &bookIdsJson, const QString &words,
                   const std::function<void(const NameMatch &)> &match);

// SQL for another area's query over books: how many products the book whose
// id the expression gives has on sale (counted on an index of those alone),
// and whether it has any.
std::string onSaleCountSql(const std::string &bookIdExpr);
std::string hasOnSaleSql(const std::string &bookIdExpr);

// SQL for another area's query over records that name a product (and maybe
// one of its combinations) by the columns given: true while that product is
// not deleted (inactive counts) and the combination, when one is named, is
// still the product's.
std::string stillListedSql(const std::string &productIdExpr, const std::string &variantIdExpr);

// The products in stock the demo's sales take from: those without variants,
// the first sold in packs, and the first variant in stock with its product.
struct DemoShelf {
    QList<qint64> plain;
    qint64 packed = 0;
    qint64 variantProduct = 0;
    qint64 variant = 0;
};
DemoShelf demoShelf(Db &db, qint64 bookId);

// The catalogue's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// Product ids in paths must be the book's: 404 "not_found" otherwise, and for
// a deleted product unless allowDeleted.
void requireProduct(Db &db, qint64 bookId, qint64 productId, bool allowDeleted = false);

qint64 createProduct(ServerContext &ctx, qint64 bookId, const ProductInput &input);
// Every field but the stock; 404 when the product is not a live one of the book.
void updateProduct(ServerContext &ctx, qint64 bookId, qint64 productId, const ProductInput &input);
// Replaces the picture (0 removes it) and deletes the old file.
void setProductPicture(ServerContext &ctx, qint64 bookId, qint64 productId, qint64 fileId);

// One colour and size combination as a save gives it.
struct VariantInput {
    QString colour; // empty: none
    QString size;
    QString sku;
    QString barcode;
    std::optional<qint64> ownCents;
    qint64 stockQty = 0;
    bool active = true;
};
// Replaces the product's combinations. A combination whose lower-cased colour
// and size match a stored one keeps that one's id; the others get new ids and
// stored ones not sent go. Then the stock rule sets the product's count.
void saveVariants(Db &db, qint64 bookId, qint64 productId, const std::vector<VariantInput> &variants);

// The product records as the app reads them, written straight to JSON text.
// The list holds the book's live products passing `where` (extra
// " AND p.column ..." conditions whose values follow the book id in params),
// ordered by name, at most `limit` of them (no limit when none).
void writeProducts(JsonText &out, Db &db, qint64 bookId, const QString &where, const QVariantList &params,
                   std::optional<qint64> limit = std::nullopt);
// One product as an object; false (nothing written) when it is not the book's.
bool writeProduct(JsonText &out, Db &db, qint64 bookId, qint64 productId);

// ---- the rows the products area's routes read and write

// Marks a live product of the book deleted (past sales still name it); false
// when it was none.
bool markProductDeleted(Db &db, qint64 bookId, qint64 productId, const QString &now);
bool hasVariants(Db &db, qint64 productId);
// The picture of a product of the book, deleted or not; 0 when none.
qint64 pictureFileOf(Db &db, qint64 bookId, qint64 productId);
// The same for a product on sale (the public pages' pictures).
qint64 onSalePictureFileOf(Db &db, qint64 bookId, qint64 productId);
// The live product of the book with that barcode, else the one whose
// combination has it (with that combination's id), active ones first.
struct BarcodeHit {
    qint64 productId = 0;
    qint64 variantId = 0; // 0: the product's own code
};
std::optional<BarcodeHit> productWithBarcode(Db &db, qint64 bookId, const QString &code);
// The names of the book's active products out of stock, by name (case aside).
QStringList outOfStockNames(Db &db, qint64 bookId);
// The names of the book's live products, active or not.
QStringList liveProductNames(Db &db, qint64 bookId);
// id, name, description, sale_cents, pack_size, pack_cents, pack_label and
// image_file_id of the products the public price list shows, by name.
std::vector<DbRow> priceListRows(Db &db, qint64 bookId);
// colour, size and own_cents of the product's active combinations, in order.
std::vector<DbRow> activeVariantRows(Db &db, qint64 productId);

// The token the book's price list is published under, once it was.
std::optional<QString> catalogueTokenOf(Db &db, qint64 bookId);
void insertCatalogueLink(Db &db, qint64 bookId, const QString &token, const QString &now);
// The book whose price list the token publishes; 0 when none.
qint64 bookWithCatalogueToken(Db &db, const QString &token);

// "/api/products/<id>/image?v=<file>": the version changes with the picture,
// since the app's picture cache keys pictures by address.
QString productImageUrl(qint64 productId, qint64 fileId);

} // namespace products
} // namespace standin
