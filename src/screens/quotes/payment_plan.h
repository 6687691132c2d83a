#pragma once

#include "core/cents.h"

#include <QList>

struct PaymentInstalment;

// The shares of a plan added one by one from 0, in list order.
double planSum(const QList<PaymentInstalment> &shares);
// Whether a plan's shares add up to 100, within 0.01 of the double sum as it
// is: three shares of 33.33 do not, three of 33.333 do. The plan panel and the
// rule sheet both ask here.
bool planAddsUp(const QList<PaymentInstalment> &shares);
// What each share of a plan comes to of total. While the plan adds up, the
// backend's cut, the last share taking what the others leave; otherwise each
// share its own percent of the total, so that a share of 0 % comes to 0 and
// equal percents to equal amounts.
QList<Cents> planAmounts(Cents total, const QList<PaymentInstalment> &shares);
