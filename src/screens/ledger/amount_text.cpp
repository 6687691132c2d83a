/*
 * Turns typed text into a positive amount or nothing, and an amount back into field text, 12.5
 * becoming "12.50".
 */
#include "screens/ledger/amount_text.h"

#include <QLocale>

#include <cmath>

std::optional<double> parseAmountText(const QString &text) {
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    if (plain.isEmpty())
        return std::nullopt;
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double value = c.toDouble(plain, &ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

QString amountFieldText(double amount) { return QString::number(amount, 'f', 2); }
