/*
 * Adds up the shares of a payment plan and turns them into money, with planAddsUp() choosing
 * between the two ways of cutting.
 */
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

QList<Cents> planAmounts(Cents total, const QList<PaymentInstalment> &shares) {
    QList<double> percents;
    for (const PaymentInstalment &s : shares)
        percents.append(s.percent);
    if (planAddsUp(shares))
        return total.shares(percents);
    // Shares of 30 and 40 sum to 70: 30 % of the total stays unassigned.
    QList<Cents> amounts;
    for (const double percent : percents)
        amounts.append(total.share(percent));
    return amounts;
}
