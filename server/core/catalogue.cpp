/*
 * Forwards catalogue calls to the store held in a function-local slot, so the selling areas reach
 * products without including their area. Two things are worked out here without the store: whether
 * a text has a token's form, and which variants of already loaded facts are active.
 */
#include "core/catalogue.h"

#include "core/hook_slot.h"

#include <QRegularExpression>

#include <algorithm>

namespace standin::products {

namespace {

HookSlot<CatalogueStore> &catalogueSlot() {
    static HookSlot<CatalogueStore> slot;
    return slot;
}

} // namespace

// 43 characters of 6 bits carry 258 bits, the fewest that hold 256 (42 give 252), with no padding.
// The parentheses are the route's capture; changing the length also changes what isCatalogueToken
// accepts.
const char *const kCatalogueTokenPattern = "([A-Za-z0-9_-]{43})";

bool isCatalogueToken(const QString &text) {
    // The anchors make the whole text match; without them a longer text with 43 such characters in
    // a row would pass.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QLatin1String(kCatalogueTokenPattern)));
    return form.match(text).hasMatch();
}

// False both for a product without variants and for one whose variants are all inactive; test the
// list itself to tell them apart.
bool ProductFacts::hasActiveVariants() const {
    return std::any_of(variants.begin(), variants.end(), [](const VariantFacts &v) { return v.active; });
}

// Returns a copy, which stays valid after the product's facts are gone.
std::optional<VariantFacts> ProductFacts::activeVariant(qint64 variantId) const {
    for (const VariantFacts &v : variants)
        if (v.id == variantId && v.active)
            return v;
    return std::nullopt;
}

void setCatalogueStore(CatalogueStore store) { catalogueSlot().set(std::move(store)); }

bool moveStock(Db &db, qint64 bookId, qint64 productId, std::optional<qint64> variantId, qint64 delta, StockMiss miss) {
    // The store's members are called untested, here and below, so an empty one throws rather than
    // answering as if the catalogue were bare.
    return catalogueSlot().get().moveStock(db, bookId, productId, variantId, delta, miss);
}

std::optional<ProductFacts> facts(Db &db, qint64 bookId, qint64 productId) {
    return catalogueSlot().get().facts(db, bookId, productId);
}

QList<ProductFacts> onSale(Db &db, qint64 bookId, const QString &words) {
    return catalogueSlot().get().onSale(db, bookId, words);
}

void eachNameMatch(Db &db, const QString &bookIdsJson, const QString &words,
                   const std::function<void(const NameMatch &)> &match) {
    catalogueSlot().get().eachNameMatch(db, bookIdsJson, words, match);
}

// This and the next three take no Db: they return text for the caller's own query, so the store
// must be set before that query is built.
std::string onSaleCountSql(const std::string &bookIdExpr) { return catalogueSlot().get().onSaleCountSql(bookIdExpr); }

std::string hasOnSaleSql(const std::string &bookIdExpr) { return catalogueSlot().get().hasOnSaleSql(bookIdExpr); }

std::string stillListedSql(const std::string &productIdExpr, const std::string &variantIdExpr) {
    return catalogueSlot().get().stillListedSql(productIdExpr, variantIdExpr);
}

std::string catalogueTokenSql(const std::string &bookIdExpr) {
    return catalogueSlot().get().catalogueTokenSql(bookIdExpr);
}

QString publishCatalogue(ServerContext &ctx, qint64 bookId) {
    return catalogueSlot().get().publishCatalogue(ctx, bookId);
}

qint64 bookOfCatalogueToken(Db &db, const QString &token) {
    return catalogueSlot().get().bookOfCatalogueToken(db, token);
}

qint64 createProduct(ServerContext &ctx, qint64 bookId, const ProductInput &input) {
    return catalogueSlot().get().createProduct(ctx, bookId, input);
}

void saveVariants(Db &db, qint64 bookId, qint64 productId, const std::vector<VariantInput> &variants) {
    catalogueSlot().get().saveVariants(db, bookId, productId, variants);
}

DemoShelf demoShelf(Db &db, qint64 bookId) { return catalogueSlot().get().demoShelf(db, bookId); }

QList<qint64> singlesInStock(Db &db, qint64 bookId, qint64 moreThan) {
    return catalogueSlot().get().singlesInStock(db, bookId, moreThan);
}

} // namespace standin::products
