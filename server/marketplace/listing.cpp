#include "marketplace/listing.h"

namespace standin::marketplace {

const std::string &listingProblemSql() {
    static const std::string sql =
        "(CASE WHEN NOT EXISTS (SELECT 1 FROM catalog_links lc WHERE lc.issue_to_track_id = b.id) "
        "OR NOT EXISTS (SELECT 1 FROM products lp WHERE lp.issue_to_track_id = b.id AND lp.deleted_at IS NULL "
        "AND lp.active = 1) THEN 'catalog_missing' "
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
