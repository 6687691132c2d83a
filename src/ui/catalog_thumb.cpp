/*
 * Chooses the thumbnail's content once, in the constructor, and paints a rounded frame behind it.
 * A non-empty photo path gets a RemoteImage, otherwise a name that isn't blank gets an
 * InitialsTile. With neither, m_empty makes the size hint zero and paintEvent return early.
 */
#include "ui/catalog_thumb.h"

#include "ui/kit/initials_tile.h"
#include "ui/remote_image.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kThumbRadius = 10;
constexpr int kBorder = 1;
} // namespace

CatalogThumb::CatalogThumb(const std::optional<QString> &photoPath, const QString &name, int side, QWidget *parent,
                           ImageCache *cache)
    : QWidget(parent), m_side(side) {
    setObjectName(QStringLiteral("catalogThumb"));
    const QString trimmed = name.trimmed();
    const bool hasPhoto = photoPath && !photoPath->isEmpty();
    if (!hasPhoto && trimmed.isEmpty()) {
        m_empty = true;
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(side, side);
    // Needs setFixedSize first, since rect() reads the new size. A side of 44 gives a 42 px square
    // at (1, 1), leaving the painted border uncovered; the content's radius of 10 - 1 = 9 follows
    // the frame's curve.
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    QWidget *content;
    if (!hasPhoto) {
        auto *tile = new InitialsTile(trimmed, inner.width(), this);
        tile->setCornerRadius(kThumbRadius - kBorder);
        content = tile;
    } else {
        // Stays null for a blank name, so a photo without a name has no initials to fall back on.
        InitialsTile *fallback = nullptr;
        if (!trimmed.isEmpty()) {
            fallback = new InitialsTile(trimmed, inner.width());
            fallback->setCornerRadius(kThumbRadius - kBorder);
        }
        m_remote = new RemoteImage(*photoPath, {double(inner.width()), double(inner.height()), side}, fallback, this,
                                   cache);
        m_remote->setCornerRadius(kThumbRadius - kBorder);
        content = m_remote;
    }
    content->setGeometry(inner);
}

QSize CatalogThumb::sizeHint() const { return m_empty ? QSize(0, 0) : QSize(m_side, m_side); }

void CatalogThumb::paintEvent(QPaintEvent *) {
    if (m_empty)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, the 1 px pen falls on whole pixels and isn't cut at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kThumbRadius, kThumbRadius);
    painter.fillPath(shape, themeColor(ColorRole::FieldFill));
    painter.setPen(QPen(themeColor(ColorRole::Divider), kBorder));
    painter.drawPath(shape);
}
