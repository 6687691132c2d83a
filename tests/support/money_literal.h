#pragma once

#include "core/cents.h"
#include "core/money.h"

#include <QByteArray>
#include <QLocale>
#include <QTest>

// An amount written as the decimal it is: 12.5_money is 1250 hundredths,
// read from the literal's own text, never through a double.
inline Cents operator""_money(const char *text) { return *Cents::fromDecimal(text); }

// An amount a test holds as a number with at most two decimals (a table's
// double column, a helper's price, a figure in a JSON answer), read from the
// number's shortest text, the decimal it was written as: 3.5 is "3.5", 350
// hundredths.
inline Cents centsOf(double amount) {
    return *Cents::fromDecimal(QByteArray::number(amount, 'g', QLocale::FloatingPointShortest).toStdString());
}

// A test may state an expected amount as such a number: it stands for those
// hundredths exactly.
inline bool operator==(Cents amount, double expected) { return amount == centsOf(expected); }

namespace QTest {
template <>
inline char *toString(const Cents &amount) {
    return qstrdup(amount.fixedText().toUtf8().constData());
}
// QTEST of an amount against a table's double column.
inline bool qTest(const Cents &actual, const char *elementName, const char *actualStr, const char *expected,
                  const char *file, int line) {
    const double column = *static_cast<const double *>(qElementData(elementName, QMetaType::Double));
    return qCompare(actual, centsOf(column), actualStr, expected, file, line);
}
} // namespace QTest
