#pragma once

#include <QList>
#include <QString>
#include <QTest>
#include <QtGlobal>

// The amounts people type, read by the money reader and by every money field
// the same way: thousands grouped either way round, a decimal comma or point,
// and what is no amount (cents -1).
struct TypedMoneyCase {
    QString typed;
    qint64 cents;
};

inline QList<TypedMoneyCase> typedMoneyCases() {
    return {
        {QStringLiteral("1,250"), 125000},    {QStringLiteral("1.250"), 125000}, {QStringLiteral("1,250.00"), 125000},
        {QStringLiteral("1.250,00"), 125000}, {QStringLiteral("12,5"), 1250},    {QStringLiteral("12.50"), 1250},
        {QStringLiteral("0.125"), -1},        {QStringLiteral("1,2,3"), -1},     {QStringLiteral("1,25,0"), -1}};
}

// The cases as a test's rows: "typed" and "cents".
inline void typedMoneyRows() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("cents");
    for (const TypedMoneyCase &c : typedMoneyCases())
        QTest::newRow(qPrintable(c.typed)) << c.typed << c.cents;
}
