#pragma once

// The catalogue as the areas that sell read and move it: a product's facts,
// its stock, the shop's offer and the token its price list is published
// under. The products area keeps the tables and hands its store over here at
// start-up (setCatalogueStore); the sales, the shops, the orders and the receipts
// ask here rather than include it. A call made before the store is handed
// over is a fault of the program and throws.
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

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class Db;
class ServerContext;

namespace products {

enum class StockMiss {
    Refuse, // a product or variant that is not the book's: ApiError 404 "not_found"
    Skip,   // ... returns false instead (a cancelled sale whose variant has gone since)
};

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

// A product on sale whose folded name holds the words a shop search asked for.
struct NameMatch {
    qint64 bookId = 0;
    QString name;
    qint64 salePrice = 0;
};

// The products in stock the demo's sales take from: those without variants,
// the first sold in packs, and the first variant in stock with its product.
struct DemoShelf {
    QList<qint64> plain;
    qint64 packed = 0;
    qint64 variantProduct = 0;
    qint64 variant = 0;
};

// The book's public price list is published under one random token: the
// shared "/m/catalog/<token>" link, the marketplace's shop page and the
// orders placed in that shop all name the book by it. Its form as a route
// pattern's capture: 256 random bits in base64url, the only form the server
// makes (security::newToken).
extern const char *const kCatalogueTokenPattern;
bool isCatalogueToken(const QString &text);

// What the products area hands over; each member does what the function of
// the same name below says.
struct CatalogueStore {
    std::function<bool(Db &, qint64 bookId, qint64 productId, std::optional<qint64> variantId, qint64 delta, StockMiss miss)>
        moveStock;
    std::function<std::optional<ProductFacts>(Db &, qint64 bookId, qint64 productId)> facts;
    std::function<QList<ProductFacts>(Db &, qint64 bookId, const QString &words)> onSale;
    std::function<void(Db &, const QString &bookIdsJson, const QString &words,
                       const std::function<void(const NameMatch &)> &match)>
        eachNameMatch;
    std::function<std::string(const std::string &bookIdExpr)> onSaleCountSql;
    std::function<std::string(const std::string &bookIdExpr)> hasOnSaleSql;
    std::function<std::string(const std::string &productIdExpr, const std::string &variantIdExpr)> stillListedSql;
    std::function<std::string(const std::string &bookIdExpr)> catalogueTokenSql;
    std::function<QString(ServerContext &, qint64 bookId)> publishCatalogue;
    std::function<qint64(Db &, const QString &token)> bookOfCatalogueToken;
    std::function<qint64(ServerContext &, qint64 bookId, const ProductInput &input)> createProduct;
    std::function<void(Db &, qint64 bookId, qint64 productId, const std::vector<VariantInput> &variants)> saveVariants;
    std::function<DemoShelf(Db &, qint64 bookId)> demoShelf;
    std::function<QList<qint64>(Db &, qint64 bookId, qint64 moreThan)> singlesInStock;
};
void setCatalogueStore(CatalogueStore store);

// Moves `delta` units into stock (negative: out of it) for a product, or for
// one of its variants when variantId is given, and keeps the product's count
// the sum of its variants'. Deleted products still take units back. Refuses
// with 409 "stock_by_variant" a product-level step on a product with variants,
// and with 404 "not_found" a product or variant outside the book (unless
// StockMiss::Skip). Runs inside the caller's transaction when there is one;
// the count is added in SQL, so two changes at once both count.
bool moveStock(Db &db, qint64 bookId, qint64 productId, std::optional<qint64> variantId, qint64 delta,
               StockMiss miss = StockMiss::Refuse);

// None when the product is not the book's (deleted ones are found, not on sale).
std::optional<ProductFacts> facts(Db &db, qint64 bookId, qint64 productId);
// The book's products on sale, by name (case aside), then id: what its shop
// offers. With words (folded as core/query_terms.h folds them), only those
// whose folded name holds them.
QList<ProductFacts> onSale(Db &db, qint64 bookId, const QString &words = {});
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
// SQL for another area's query over books: the token of the book whose id
// the expression gives, NULL while its price list was never published.
std::string catalogueTokenSql(const std::string &bookIdExpr);

// The book's token, made the first time the price list is published.
QString publishCatalogue(ServerContext &ctx, qint64 bookId);
// The book a token names, 0 when none does (a text of any other form included).
qint64 bookOfCatalogueToken(Db &db, const QString &token);

// The seeds' way in: a new product of the book, and its combinations
// (a combination whose lower-cased colour and size match a stored one keeps
// that one's id; then the stock rule sets the product's count).
qint64 createProduct(ServerContext &ctx, qint64 bookId, const ProductInput &input);
void saveVariants(Db &db, qint64 bookId, qint64 productId, const std::vector<VariantInput> &variants);
DemoShelf demoShelf(Db &db, qint64 bookId);
// The book's live products sold one by one, without colours or sizes, with
// more than `moreThan` units in stock, by name (case aside), then id.
QList<qint64> singlesInStock(Db &db, qint64 bookId, qint64 moreThan);

} // namespace products
} // namespace standin
