#pragma once

#include <QString>
#include <QStringView>

// Money typed into the catalogue, sales and quote forms: trimmed, every comma
// taken as the decimal point, read as a plain decimal number (digits, at most
// one point, an optional sign). Whatever else (empty, "1,200.50" with its two
// points, letters, exponents such as "1e6", an infinite value) counts as 0, so
// the form's own check decides what to refuse.
double typedAmount(QStringView text);

// An amount written back into such a field: two decimals and a point.
QString typedAmountText(double amount);
