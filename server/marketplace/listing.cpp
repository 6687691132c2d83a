/*
 * Builds the SQL text that names a listing's problem and, embedding it, the text that decides
 * whether the listing is live.
 */
#include "marketplace/listing.h"

#include "core/catalogue.h"

namespace standin::marketplace {

const std::string &listingProblemSql() {
    // Without an ELSE, a book that passes both tests yields NULL, which listingLiveSql() tests
    // for.
    static const std::string sql = "(CASE WHEN " + products::catalogueTokenSql("b.id") + " IS NULL OR NOT " +
                                   products::hasOnSaleSql("b.id") +
                                   " THEN 'catalog_missing' "
                                   "WHEN b.latitude IS NULL OR b.longitude IS NULL THEN 'location_missing' END)";
    return sql;
}

const std::string &listingLiveSql() {
    static const std::string sql = "(b.listed = 1 AND " + listingProblemSql() + " IS NULL)";
    return sql;
}

} // namespace standin::marketplace
