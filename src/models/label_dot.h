#pragma once

#include <QString>

// Joins the parts of one label: "Red · M", "Shirt · Pack × 6".
inline const QString kLabelDot = QStringLiteral(" · ");
