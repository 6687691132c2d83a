/*
 * Puts one letter, taken from the name or else the e-mail, on a branded tile.
 */
#include "screens/account/team_tile.h"

#include "ui/metrics.h"

#include <QTextBoundaryFinder>

TeamTile::TeamTile(const std::optional<QString> &displayName, const QString &email, int side, QWidget *parent)
    : InitialsTile(displayName.value_or(email), side, parent) {
    setText(letterFor(displayName, email));
    setBrand();
    setCornerRadius(Metrics::kRadius12);
}

QString TeamTile::letterFor(const std::optional<QString> &displayName, const QString &email) {
    const QString source = displayName && !displayName->isEmpty() ? *displayName : email;
    if (source.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = graphemes.toNextBoundary();
    // An "e" followed by a combining accent ends at 2, so both units are kept; without a boundary
    // one unit is taken.
    return source.left(end > 0 ? end : 1).toUpper();
}
