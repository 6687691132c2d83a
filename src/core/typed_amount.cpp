/*
 * Converts between typed text and a double, giving 0 for text the C locale cannot read.
 */
#include "core/typed_amount.h"

#include <QLocale>

#include <cmath>

double typedAmount(QStringView text) {
    QString plain = text.trimmed().toString();
    // A comma is never a thousands mark here: "1,200" becomes "1.200" and reads as 1.2.
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    if (plain.isEmpty())
        return 0;
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double value = c.toDouble(plain, &ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString typedAmountText(double amount) { return QString::number(amount, 'f', 2); }
