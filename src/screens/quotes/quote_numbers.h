#pragma once

#include <QList>
#include <QString>

struct PaymentInstalment;

// A percentage as the quote screens write it: no decimals when whole
// (30), else exactly two (12.50, 33.33).
QString trimZeros(double number);

// The shares of a plan added one by one from 0, in list order.
double planSum(const QList<PaymentInstalment> &shares);
// Whether a plan's shares add up to 100, within 0.01 of the double sum as it
// is: three shares of 33.33 do not, three of 33.333 do.
bool planAddsUp(const QList<PaymentInstalment> &shares);
