/*
 * Writes percentages for display and checks whether a payment plan's shares reach 100.
 */
#include "screens/quotes/quote_numbers.h"

#include "models/quotes.h"

#include <cmath>

QString trimZeros(double number) {
    // Infinity equals its own floor, so isfinite() keeps it out of the whole-number branch.
    if (std::isfinite(number) && number == std::floor(number))
        return QString::number(number, 'f', 0);
    return QString::number(number, 'f', 2);
}

double planSum(const QList<PaymentInstalment> &shares) {
    double sum = 0;
    for (const PaymentInstalment &s : shares)
        sum += s.percent;
    return sum;
}

bool planAddsUp(const QList<PaymentInstalment> &shares) { return std::abs(planSum(shares) - 100) <= 0.01; }
