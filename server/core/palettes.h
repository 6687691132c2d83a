#pragma once

// A book's palettes: the books area checks a book's against them, and the
// marketplace shows a shop in its book's colour.

#include <QString>
#include <QStringList>

namespace standin {

// The seven palettes a book may take ("themeColor"); any other name is refused.
const QStringList &paletteNames();
// The palette's main colour as "#RRGGBB" (green's for an unknown name): the
// colour a book shows to others, such as its shop's badge in the marketplace.
QString paletteMainColour(const QString &name);

} // namespace standin
