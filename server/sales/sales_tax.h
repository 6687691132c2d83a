#pragma once

// United States sales tax of a book: the rate of each state it has set, and
// the one rate its counter charges (kept as sales/sales_tax_store.h says).

#include "sales/sales_tax_store.h"

#include <QString>

namespace standin {

namespace sales {

// Rates are kept exactly, in ten-thousandths of a percent (6.625 % is 66250).
constexpr qint64 kRateScale = 10000;

// The percent of a rate as people write it: 8.25 for 82500, 6 for 60000.
QString rateText(qint64 rate);

} // namespace sales
} // namespace standin
