#include "marketplace/listing.h"

#include "core/db.h"
#include "core/query_terms.h"
#include "products/catalogue_link.h"
#include "products/product_store.h"

namespace standin::marketplace {

namespace {

// Folded copies of the shops' names and blurbs a search matches, kept beside
// them by triggers so that every writer of a name (a settings save, a seed)
// keeps them in step and the match itself stays in SQL. The products keep
// their own (products::eachNameMatch).
const char *const kMarketSchema = R"(
CREATE TABLE IF NOT EXISTS shop_search_keys (
    issue_to_track_id INTEGER PRIMARY KEY REFERENCES issues_to_track(id) ON DELETE CASCADE,
    words TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS shops_listed_place ON issues_to_track (latitude, longitude) WHERE listed = 1;
)";

// The shop's name and its blurb, folded, on two lines.
std::string shopWordsSql(const char *alias) {
    const std::string a(alias);
    return "text_fold(" + shopNameSql(alias) + " || char(10) || COALESCE(" + a + ".listing_blurb, ''))";
}

std::string keyTriggersSql() {
    const std::string words = shopWordsSql("NEW");
    const std::string shopKey = "INSERT OR REPLACE INTO shop_search_keys (issue_to_track_id, words) VALUES (NEW.id, " +
                                words + ");";
    return "CREATE TRIGGER IF NOT EXISTS shop_keys_new AFTER INSERT ON issues_to_track BEGIN " + shopKey +
           " END;"
           "CREATE TRIGGER IF NOT EXISTS shop_keys_changed AFTER UPDATE OF name, business_name, listing_blurb "
           "ON issues_to_track BEGIN " +
           shopKey +
           " END;"
           // Rows written before the keys existed.
           "INSERT OR IGNORE INTO shop_search_keys (issue_to_track_id, words) SELECT b.id, " +
           shopWordsSql("b") + " FROM issues_to_track b;";
}

} // namespace

AreaSchema schema() {
    return {.functions = {{"text_fold", &fold}}, .tables = kMarketSchema, .after = keyTriggersSql()};
}

const std::string &listingProblemSql() {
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

std::string shopNameSql(const char *alias) {
    const std::string a(alias);
    return "COALESCE(NULLIF(TRIM(" + a + ".business_name), ''), " + a + ".name)";
}

} // namespace standin::marketplace
