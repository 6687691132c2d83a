#pragma once

#include <QString>
#include <QStringList>

namespace standin::books {

// The seven palettes a book may take ("themeColor"); any other name is refused.
const QStringList &paletteNames();
// The palette's main colour as "#RRGGBB" (green's for an unknown name): the
// colour a book shows to others, such as its shop's badge in the marketplace.
QString paletteMainColour(const QString &name);

} // namespace standin::books
