#include "core/typed_number.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

double typedNumber(QStringView text) {
    QString plain = text.trimmed().toString();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits around at most one point, after an optional sign: the C locale
    // alone would also read "1e6" as a million or "inf" as a number.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!decimal.match(plain).hasMatch())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok && std::isfinite(value) ? value : 0;
}
