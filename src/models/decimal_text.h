#pragma once

#include <QStringView>

#include <optional>

// A decimal number written as text, as the backend sometimes sends amounts
// ("12.50"). Surrounding blanks are ignored; anything else that is not a
// plain, finite decimal (or exponent) number gives nothing.
std::optional<double> decimalFromText(QStringView text);
