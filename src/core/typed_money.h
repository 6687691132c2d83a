#pragma once

#include "core/cents.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Money typed into a field, read exactly into whole cents (hundredths, in
// every currency). People write thousands and decimals either way round
// ("1,250.50", "1.250,50"), so a "," or a "." is told apart by the digits
// around it, not by which of the two it is:
// - followed by exactly three digits (then the end or another separator), it
//   groups thousands, unless the group before it is a lone 0 or nothing;
// - the last one, followed by one or two digits, is the decimal point
//   ("12,5" and "12.50" are both 12.50);
// - anything else is no amount: more than two decimals ("0.125"), groups of
//   another size ("1,2,3", "1,25,0"), a separator at the end, a sign, a blank
//   or a letter inside, or more than kTypedMoneyDigits whole digits.
// Blanks around the text are ignored. Nothing for empty text or for text that
// is no amount: a field says which (a blank one may be optional) and shows its
// own error for the second, rather than read it as 0.
std::optional<qint64> typedCents(QStringView text);

// Something typed that is no amount; blank text is not (a field may be optional).
bool isUnreadableMoney(QStringView text);

// Whole digits a typed amount may have: every amount up to it stays exact as
// cents and as the double the records hold.
constexpr int kTypedMoneyDigits = 13;
