#pragma once

// Money as the stand-in writes it, always from integer cents and never
// through a double, which loses cents past 2^53 and rounds halves its own way.

#include <QByteArray>
#include <QString>

namespace standin {

// "1234.56", "-0.05", "12.5", "12": the exact decimal of cents in its
// shortest form, as JSON numbers carry amounts (centsJson, JsonText::cents):
// what Qt's writer gives for any amount a double holds exactly, and every
// cent of one it does not.
QByteArray centsText(qint64 cents);

// "1234.50", "-0.05", "12.00": the exact decimal of cents with two decimals
// always, as a CSV cell or a note of an amount writes it.
QString centsFixed(qint64 cents);

// "S/1,234.50", "-$12.00", "CLP$1,235": the amount as the app shows it, for
// documents, pages and messages: the currency's symbol (its code and a space
// when it has none), thousands with commas and the currency's decimals; a
// currency without decimals rounds half away from zero to whole units.
QString moneyText(qint64 cents, const QString &currency);

} // namespace standin
