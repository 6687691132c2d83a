#pragma once

#include <QStringView>

// A rate, a percentage, a margin or an exchange rate as typed: trimmed, every
// comma taken as the decimal point, read as a plain decimal number (digits, at
// most one point, an optional sign). Whatever else (empty, "1,200.50" with its
// two points, letters, exponents such as "1e6", an infinite value) counts as 0,
// so the form's own check decides what to refuse. Money has a reader of its
// own (typedCents in core/typed_money.h): there a comma may group thousands.
double typedNumber(QStringView text);
