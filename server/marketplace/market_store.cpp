#include "marketplace/market_store.h"

#include "core/area_hooks.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/query_terms.h"
#include "marketplace/listing.h"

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

void eachListedPlaceIn(Db &db, double latMin, double latMax, const std::vector<std::pair<double, double>> &lngRanges,
                       const std::function<void(const DbCursor &)> &row) {
    QString lngWhere;
    QVariantList params{latMin, latMax};
    for (const auto &[lo, hi] : lngRanges) {
        lngWhere += (lngWhere.isEmpty() ? QString() : QStringLiteral(" OR ")) +
                    QStringLiteral("b.longitude BETWEEN ? AND ?");
        params << lo << hi;
    }
    db.each("SELECT b.id, b.latitude, b.longitude FROM issues_to_track b "
            "WHERE b.listed = 1 AND b.latitude BETWEEN ? AND ? AND (" +
                lngWhere.toStdString() + ")",
            params, row);
}

void eachLiveShop(Db &db, const QString &words, const QString &bookIdsJson,
                  const std::function<void(const DbCursor &)> &row) {
    // A live listing has a published price list, so every shop read here has its token.
    db.each("SELECT b.id, " + shopNameSql("b") +
                ", b.listing_blurb, b.location, b.delivers, b.delivery_area, b.currency, b.theme_color, " +
                products::catalogueTokenSql("b.id") + ", " + products::onSaleCountSql("b.id") +
                ", instr(k.words, ?) > 0 FROM issues_to_track b "
                "LEFT JOIN shop_search_keys k ON k.issue_to_track_id = b.id "
                "WHERE b.id IN (SELECT value FROM json_each(?)) AND " +
                listingLiveSql(),
            {words, bookIdsJson}, row);
}

std::optional<DbRow> liveShopRow(Db &db, qint64 bookId) {
    return db.queryOne("SELECT " + shopNameSql("b") +
                           " AS shop_name, b.currency, b.delivers, b.delivery_area, b.delivery_note, "
                           "b.listing_blurb, b.location FROM issues_to_track b WHERE b.id = ? AND " +
                           listingLiveSql(),
                       {bookId});
}

} // namespace standin::marketplace
