#pragma once

// The catalogue's store: its tables and every statement over them. The other
// areas read and move it through core/catalogue.h, whose calls the store
// answers through the functions of `store` below (products.cpp hands them
// over at start-up).

#include "core/catalogue.h"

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

// The catalogue's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// Product ids in paths must be the book's: 404 "not_found" otherwise, and for
// a deleted product unless allowDeleted.
void requireProduct(Db &db, qint64 bookId, qint64 productId, bool allowDeleted = false);

// Every field but the stock; 404 when the product is not a live one of the book.
void updateProduct(ServerContext &ctx, qint64 bookId, qint64 productId, const ProductInput &input);
// Replaces the picture (0 removes it) and deletes the old file.
void setProductPicture(ServerContext &ctx, qint64 bookId, qint64 productId, qint64 fileId);

// The product records as the app reads them, written straight to JSON text.
// The list holds the book's live products passing `where` (extra
// " AND p.column ..." conditions whose values follow the book id in params),
// ordered by name, at most `limit` of them (no limit when none).
void writeProducts(JsonText &out, Db &db, qint64 bookId, const QString &where, const QVariantList &params,
                   std::optional<qint64> limit = std::nullopt);
// One product as an object; false (nothing written) when it is not the book's.
bool writeProduct(JsonText &out, Db &db, qint64 bookId, qint64 productId);

// What core/catalogue.h's functions of the same names do (the price list's
// token has its own in products/catalogue_link.h). saveVariants also drops the
// stored combinations not sent.
namespace store {
bool moveStock(Db &db, qint64 bookId, qint64 productId, std::optional<qint64> variantId, qint64 delta, StockMiss miss);
std::optional<ProductFacts> facts(Db &db, qint64 bookId, qint64 productId);
QList<ProductFacts> onSale(Db &db, qint64 bookId, const QString &words);
void eachNameMatch(Db &db, const QString &bookIdsJson, const QString &words,
                   const std::function<void(const NameMatch &)> &match);
std::string onSaleCountSql(const std::string &bookIdExpr);
std::string hasOnSaleSql(const std::string &bookIdExpr);
std::string stillListedSql(const std::string &productIdExpr, const std::string &variantIdExpr);
qint64 createProduct(ServerContext &ctx, qint64 bookId, const ProductInput &input);
void saveVariants(Db &db, qint64 bookId, qint64 productId, const std::vector<VariantInput> &variants);
DemoShelf demoShelf(Db &db, qint64 bookId);
QList<qint64> singlesInStock(Db &db, qint64 bookId, qint64 moreThan);
} // namespace store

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

// The book's shop is live in the marketplace: its price list takes orders
// through the public form.
bool takesWebOrders(Db &db, qint64 bookId);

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
