#pragma once

// A Peruvian business's RUC as SUNAT takes it. One business has one RUC: its
// e-invoicing issuer and its book's settings check it alike and refuse it
// with one text, so its receipts and its quote pages never disagree.

#include <QString>

namespace standin {

// Whether the 11 digits carry a valid check digit.
bool validRuc(const QString &ruc);

// What a refused RUC says, in Spanish and in English.
inline constexpr const char *kRucRefusedEs = "El RUC tiene 11 dígitos y su dígito verificador debe cuadrar.";
inline constexpr const char *kRucRefusedEn = "A RUC has 11 digits, the last one a valid check digit.";

} // namespace standin
