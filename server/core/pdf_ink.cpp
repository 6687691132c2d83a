/*
 * Turns cents into printed amounts with integer arithmetic, so no rounding creeps in, and sets a
 * painter's font and pen.
 */
#include "core/pdf_ink.h"

#include <QFont>
#include <QPainter>

namespace standin::pdf {

QString money(qint64 cents, const QString &currency) {
    const qint64 a = cents < 0 ? -cents : cents;
    QString whole = QString::number(a / 100);
    // Commas go in from the right: 1234567 becomes 1234,567, then 1,234,567. Stopping at 0 avoids
    // a leading comma on 123456.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return QStringLiteral("%1%2 %3.%4")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), currency, whole)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

void setFont(QPainter &p, double size, bool bold, const QColor &color) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
}

} // namespace standin::pdf
