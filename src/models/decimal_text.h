#pragma once

#include "core/cents.h"

#include <QString>
#include <QStringView>

#include <optional>

// A decimal number written as text, as the backend sometimes sends amounts
// ("12.50"). Surrounding blanks are ignored; anything else that is not a
// plain, finite decimal (or exponent) number gives nothing.
std::optional<double> decimalFromText(QStringView text);
// The same text read as money, exactly (Cents::fromDecimal): a point, no
// thousands separators.
std::optional<Cents> decimalCents(QStringView text);

// The shortest decimal that reads back as the same double, always with a
// point: 5 is "5.0", -12.05 is "-12.05". How coordinates and distances are
// written into addresses (the marketplace's search, map links, a delivery
// point's map query).
QString shortestDecimalText(double value);
