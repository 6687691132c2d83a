#include "screens/account/team_tile.h"

#include "ui/metrics.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace {
constexpr double kTeamTileLetterShare = 0.42; // of the tile's side
} // namespace

TeamTile::TeamTile(const std::optional<QString> &displayName, const QString &email, int side, QWidget *parent)
    : QWidget(parent), m_letter(letterFor(displayName, email)), m_side(side) {
    setFixedSize(side, side);
    Theme::repaintOnChange(this);
}

QString TeamTile::letterFor(const std::optional<QString> &displayName, const QString &email) {
    const QString source = displayName && !displayName->isEmpty() ? *displayName : email;
    if (source.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = graphemes.toNextBoundary();
    return source.left(end > 0 ? end : 1).toUpper();
}

void TeamTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, Metrics::kRadius12, Metrics::kRadius12);
    painter.fillPath(shape, AppColors::brandGradient(box));
    QFont font = Theme::instance().font(TextStyle::TitleMedium);
    font.setPixelSize(qMax(1, qRound(m_side * kTeamTileLetterShare)));
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(Theme::instance().color(ColorRole::OnPrimary));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}
