#include "screens/quotes/payment_plan.h"

#include "models/quotes.h"

#include <cmath>

double planSum(const QList<PaymentInstalment> &shares) {
    double sum = 0;
    for (const PaymentInstalment &s : shares)
        sum += s.percent;
    return sum;
}

bool planAddsUp(const QList<PaymentInstalment> &shares) { return std::abs(planSum(shares) - 100) <= 0.01; }
