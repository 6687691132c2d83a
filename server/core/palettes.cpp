/*
 * Answers palette questions from one constant table, so the list of names and the colour lookup
 * cannot drift apart.
 */
#include "core/palettes.h"

namespace standin {

namespace {
struct PaletteColour {
    const char *name;
    const char *main;
};
// The same main colours the app paints each palette with.
constexpr PaletteColour kPaletteColours[] = {
    {"green", "#038554"}, {"blue", "#1A4E8A"},   {"red", "#9B1C2E"},   {"purple", "#6B46C1"},
    {"pink", "#B83280"},  {"yellow", "#B7791F"}, {"black", "#2B2F36"},
};
} // namespace

// The list is built on the first call and lives as long as the program, so the returned reference
// stays valid.
const QStringList &paletteNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const PaletteColour &p : kPaletteColours)
            out << QString::fromLatin1(p.name);
        return out;
    }();
    return names;
}

// The match is case-sensitive: "Blue" counts as unknown.
QString paletteMainColour(const QString &name) {
    for (const PaletteColour &p : kPaletteColours)
        if (name == QLatin1String(p.name))
            return QString::fromLatin1(p.main);
    // Green must stay first in the table, because the first entry is the fallback.
    return QString::fromLatin1(kPaletteColours[0].main);
}

} // namespace standin
