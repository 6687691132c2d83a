#pragma once

// United States sales tax of a book: the rate of each state it has set, and
// the one rate its counter charges (kept as sales/sales_tax_store.h says).

// Its rates' scale and their text are core/sales.h's, as the tax report
// reads them too.

#include "core/sales.h"
#include "sales/sales_tax_store.h"
