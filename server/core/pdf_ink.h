#pragma once

// What the server's printed documents (the ledger report, sale receipts,
// quotes) share: one ink, one way of writing an amount, one type face.

#include <QColor>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace standin::pdf {

inline const QColor kInk(0x1D, 0x23, 0x33);
inline const QColor kMuted(0x6A, 0x71, 0x84);
inline const QColor kRule(0xE7, 0xEA, 0xF3);
inline const QColor kGood(0x12, 0xB7, 0x6A);
inline const QColor kBad(0xF0, 0x44, 0x38);

// "-PEN 1,234.50": the code, thousands with commas, always two decimals.
QString money(qint64 cents, const QString &currency);

// Sets the painter's font (DejaVu Sans, which every Debian has) and pen.
void setFont(QPainter &p, double size, bool bold = false, const QColor &color = kInk);

} // namespace standin::pdf
