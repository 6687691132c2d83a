#pragma once

// The marketplace's search keys and its reads of the listed shops: every
// statement the area makes. Which shop is live is the listing's rule
// (marketplace/listing.h), read inside these statements.

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace standin {

class Db;
class DbCursor;
class DbRow;
struct AreaSchema;

namespace marketplace {

// The shops' search keys, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// id, latitude and longitude of the listed shops inside the box, read from
// the index of listed places.
void eachListedPlaceIn(Db &db, double latMin, double latMax, const std::vector<std::pair<double, double>> &lngRanges,
                       const std::function<void(const DbCursor &)> &row);
// Of the books in bookIdsJson (a JSON array of ids) whose listing is live:
// id, shop name, listing_blurb, location, delivers, delivery_area, currency,
// theme_color, catalogue token, products on sale, and whether the folded
// words are in the shop's name or blurb.
void eachLiveShop(Db &db, const QString &words, const QString &bookIdsJson,
                  const std::function<void(const DbCursor &)> &row);
// shop_name, currency, delivers, delivery_area, delivery_note, listing_blurb
// and location of the book, while its listing is live.
std::optional<DbRow> liveShopRow(Db &db, qint64 bookId);

} // namespace marketplace
} // namespace standin
