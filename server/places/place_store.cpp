/*
 * Keeps a fixed list of addresses in the places table and answers reads of it. The schema creates
 * the table and copies the built-in list into it, which has to happen before a read can find
 * anything. From then on the queries work from the table and not from the array. They all select
 * the same six columns, so callers can read any returned row in the same way, picking the Spanish
 * or English locality themselves.
 */
#include "places/place_store.h"

#include "core/db.h"

namespace standin::places {

namespace {

// Texts are UTF-8 literals, accents included, which is why the insert converts them with fromUtf8.
// Coordinates are in degrees, south and west negative.
struct KnownPlace {
    const char *id;
    const char *main;
    const char *localityEs;
    const char *localityEn;
    double lat;
    double lng;
};

// Streets of Lima and Arequipa (the demo books are Peruvian) and a few in the
// United States for the US book.
const KnownPlace kKnownPlaces[] = {
    {"pe-lima-larco-345", "Av. José Larco 345", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru", -12.1219, -77.0297},
    {"pe-lima-larco-1150", "Av. José Larco 1150", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru", -12.1302, -77.0305},
    {"pe-lima-pardo-620", "Av. José Pardo 620", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru", -12.1175, -77.0382},
    {"pe-lima-arequipa-2450", "Av. Arequipa 2450", "Lince, Lima, Perú", "Lince, Lima, Peru", -12.0853, -77.0350},
    {"pe-lima-grau-155", "Jr. Grau 155", "Barranco, Lima, Perú", "Barranco, Lima, Peru", -12.1490, -77.0215},
    {"pe-lima-union-850", "Jr. de la Unión 850", "Cercado de Lima, Lima, Perú", "Cercado de Lima, Lima, Peru", -12.0493,
     -77.0335},
    {"pe-lima-benavides-1555", "Av. Alfredo Benavides 1555", "Miraflores, Lima, Perú", "Miraflores, Lima, Peru",
     -12.1270, -77.0185},
    {"pe-lima-javier-prado-4200", "Av. Javier Prado Este 4200", "Santiago de Surco, Lima, Perú",
     "Santiago de Surco, Lima, Peru", -12.0860, -76.9750},
    {"pe-lima-brasil-1200", "Av. Brasil 1200", "Jesús María, Lima, Perú", "Jesús María, Lima, Peru", -12.0725, -77.0520},
    {"pe-aqp-mercaderes-210", "Calle Mercaderes 210", "Arequipa, Perú", "Arequipa, Peru", -16.3995, -71.5355},
    {"us-nyc-broadway-1600", "1600 Broadway", "Nueva York, NY, EE. UU.", "New York, NY, USA", 40.7608, -73.9845},
    {"us-nyc-5th-ave-350", "350 5th Ave", "Nueva York, NY, EE. UU.", "New York, NY, USA", 40.7484, -73.9857},
    {"us-mia-ocean-dr-1200", "1200 Ocean Dr", "Miami Beach, FL, EE. UU.", "Miami Beach, FL, USA", 25.7810, -80.1300},
    {"us-sf-market-st-1355", "1355 Market St", "San Francisco, CA, EE. UU.", "San Francisco, CA, USA", 37.7768, -122.4169},
};

} // namespace

AreaSchema schema() {
    return {.tables = "CREATE TABLE IF NOT EXISTS places ("
                      " id TEXT PRIMARY KEY, main TEXT NOT NULL, locality_es TEXT NOT NULL,"
                      " locality_en TEXT NOT NULL, lat REAL NOT NULL, lng REAL NOT NULL)",
            .rows = [](Db &db) {
                // Can be run again on a filled table: an id already there is skipped, and its row
                // keeps the text and point it has. Editing an entry above therefore reaches new
                // databases, while a new id is added to existing ones too.
                for (const KnownPlace &p : kKnownPlaces)
                    db.exec("INSERT OR IGNORE INTO places (id, main, locality_es, locality_en, lat, lng) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            {QString::fromUtf8(p.id), QString::fromUtf8(p.main), QString::fromUtf8(p.localityEs),
                             QString::fromUtf8(p.localityEn), p.lat, p.lng});
            }};
}

// No order is asked for, so callers must not count on one.
std::vector<DbRow> allPlaces(Db &db) {
    return db.query("SELECT id, main, locality_es, locality_en, lat, lng FROM places");
}

// ?1 is used three times but bound once. The caller adds the wildcards and escapes: "%larco%"
// finds "Av. José Larco 345", since SQLite's own LIKE ignores case for ASCII letters, though not
// accents. The order by street also settles ties when suggest sorts by distance, because that sort
// is stable.
std::vector<DbRow> placesLike(Db &db, const QString &pattern) {
    return db.query("SELECT id, main, locality_es, locality_en, lat, lng FROM places "
                    "WHERE main LIKE ?1 ESCAPE '\\' OR locality_es LIKE ?1 ESCAPE '\\' OR locality_en LIKE ?1 ESCAPE '\\' "
                    "ORDER BY main",
                    {pattern});
}

// An unknown id gives an empty optional, which the detail route turns into a 404.
std::optional<DbRow> placeRow(Db &db, const QString &placeId) {
    return db.queryOne("SELECT id, main, locality_es, locality_en, lat, lng FROM places WHERE id = ?", {placeId});
}

} // namespace standin::places
