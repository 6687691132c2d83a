#pragma once

// Whether a book's shop shows in the marketplace, worked out in SQL from what
// the book holds at the moment it is read: the book's answer and the search
// read the same rule, so publishing the price list, the last product going
// inactive or a location being set changes the listing at once. The other
// areas read it through core/area_hooks.h (listingSql), as they read the
// shop's name (shopNameSql).

#include <string>

namespace standin {

namespace marketplace {

// Over a book row aliased "b": "catalog_missing" while the book has no
// published price list (no catalogue token, or no active product), else
// "location_missing" while a coordinate is missing, else NULL.
const std::string &listingProblemSql();
// 1 when the book is listed and its listing has no problem, else 0.
const std::string &listingLiveSql();

} // namespace marketplace
} // namespace standin
