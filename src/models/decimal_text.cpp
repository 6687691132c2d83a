#include "models/decimal_text.h"

#include <QLocale>

#include <cmath>

std::optional<double> decimalFromText(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The C locale reads a point as the decimal separator and rejects
    // thousands separators, so "1,5" is not silently read as 15.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    // "inf" and "nan" parse, but no amount is ever infinite or not a number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Cents> decimalCents(QStringView text) {
    const QStringView t = text.trimmed();
    // Only ASCII can be a number: anything else cannot slip through Latin-1.
    for (const QChar c : t)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    return Cents::fromDecimal(t.toLatin1().toStdString());
}

QString shortestDecimalText(double value) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
