#pragma once

#include <QString>

#include <optional>

// The amount as the user typed it: trimmed, every comma taken as the decimal
// point, read in the C locale. Only a finite number above 0 counts, so
// "1,234.50" (two points once the comma is replaced) is refused rather than
// guessed at.
std::optional<double> parseAmountText(const QString &text);
// An amount as the form writes it into its field: two decimals and a point.
QString amountFieldText(double amount);
