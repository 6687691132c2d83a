/*
 * Checks a RUC's form, then its last digit against a weighted sum of the first ten.
 */
#include "core/ruc_check.h"

#include <algorithm>

namespace standin {

bool validRuc(const QString &ruc) {
    if (ruc.size() != 11 || !std::all_of(ruc.begin(), ruc.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    static const int weights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += (ruc.at(i).unicode() - u'0') * weights[i];
    // The outer modulo keeps one digit: remainder 1 gives 10, so 0; remainder 0 gives 11, so 1.
    const int check = (11 - sum % 11) % 10;
    return ruc.at(10).unicode() - u'0' == check;
}

} // namespace standin
