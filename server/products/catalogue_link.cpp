/*
 * Gives a book one lasting token for its public catalogue and turns a token back into its book.
 */
#include "products/catalogue_link.h"

#include "core/db.h"
#include "core/security.h"
#include "core/server_context.h"
#include "products/product_store.h"

namespace standin::products {

QString store::publishCatalogue(ServerContext &ctx, qint64 bookId) {
    Db &db = ctx.db();
    return db.transaction([&] {
        // Looking and inserting share one transaction, so the link is not created apart from the
        // check that none exists.
        if (const std::optional<QString> token = catalogueTokenOf(db, bookId))
            return *token;
        // Made once per book: the link stays the same each time it is shared.
        const QString token = security::newToken();
        insertCatalogueLink(db, bookId, token, ctx.nowText());
        return token;
    });
}

qint64 store::bookOfCatalogueToken(Db &db, const QString &token) {
    // Text without a token's form gives 0 without a query.
    if (!isCatalogueToken(token))
        return 0;
    return bookWithCatalogueToken(db, token);
}

// bookIdExpr is pasted in as SQL, so it must be a column or expression from code, never user
// input.
std::string store::catalogueTokenSql(const std::string &bookIdExpr) {
    return "(SELECT token FROM catalog_links WHERE issue_to_track_id = " + bookIdExpr + ")";
}

} // namespace standin::products
