#pragma once

// The addresses the stand-in knows in place of a map provider: their table,
// its rows, and every read of it.

#include <QString>

#include <optional>
#include <vector>

namespace standin {

class Db;
class DbRow;
struct AreaSchema;

namespace places {

// The places the suggestions know, there in every database.
AreaSchema schema();

// id, main, locality_es, locality_en, lat and lng of every place.
std::vector<DbRow> allPlaces(Db &db);
// The same of the places whose street or locality matches the LIKE pattern
// (a backslash escapes), by street.
std::vector<DbRow> placesLike(Db &db, const QString &pattern);
// The same of one place.
std::optional<DbRow> placeRow(Db &db, const QString &placeId);

} // namespace places
} // namespace standin
