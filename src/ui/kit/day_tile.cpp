/*
 * Paints a value over a caption on a rounded tile, in colours that follow its state. The value
 * lives in the button's own text() and the caption in m_caption; sizeHint() and paintEvent()
 * measure both with the same fonts and gap, so they must change together. Clicking does not make a
 * tile current: its user calls setCurrent().
 */
#include "ui/kit/day_tile.h"

#include "ui/metrics.h"

#include <QEvent>
#include <QPainter>

DayTile::DayTile(const QString &value, const QString &caption, TextStyle valueStyle, QWidget *parent)
    : QAbstractButton(parent), m_caption(caption), m_valueStyle(valueStyle) {
    setText(value);
    setAccessibleName(value + QLatin1Char(' ') + caption);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void DayTile::setCurrent(bool current) {
    m_current = current;
    update();
}

void DayTile::setOutlined(bool outlined) {
    m_outlined = outlined;
    update();
}

// As wide as the wider of the two lines, plus padding on both sides.
QSize DayTile::sizeHint() const {
    const QFontMetrics value(themeFont(m_valueStyle));
    const QFontMetrics caption(themeFont(TextStyle::Caption));
    const int width = qMax(value.horizontalAdvance(text()), caption.horizontalAdvance(m_caption));
    return {width + 2 * Metrics::kSpace12, value.height() + Metrics::kSpace2 + caption.height() + 2 * Metrics::kSpace8};
}

void DayTile::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DayTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool open = isEnabled();
    // Hover shows because the enter and leave handlers ask for a repaint. A disabled tile is never
    // hot.
    const bool hot = open && (underMouse() || hasFocus() || isDown());
    ColorRole fill = m_outlined ? ColorRole::Surface : ColorRole::FieldFill;
    // A border in the fill's colour disappears, so a tile without an outline keeps the same shape
    // and size.
    ColorRole border = m_outlined ? ColorRole::Divider : fill;
    ColorRole ink = ColorRole::Text, small = ColorRole::Muted;
    // The order sets which state wins: current over disabled, disabled over hot. A current tile
    // that is disabled therefore keeps its full colour.
    if (m_current) {
        fill = border = ColorRole::Primary;
        ink = small = ColorRole::OnPrimary;
    } else if (!open) {
        fill = ColorRole::Surface;
        border = ink = small = ColorRole::Divider;
    } else if (hot) {
        fill = ColorRole::Tint;
        border = m_outlined ? ColorRole::Primary : fill;
    }
    p.setPen(QPen(themeColor(border), 1));
    p.setBrush(themeColor(fill));
    // Half a pixel of inset puts the 1-pixel border on whole pixels, which keeps it sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kControlRadius, Metrics::kControlRadius);

    // The value over its caption, the two centred as one block.
    const QFont valueFont = themeFont(m_valueStyle), captionFont = themeFont(TextStyle::Caption);
    const int valueHeight = QFontMetrics(valueFont).height(), captionHeight = QFontMetrics(captionFont).height();
    // In a tile 60 pixels high, a block of 36 starts at (60 - 36) / 2 = 12.
    const qreal top = (height() - (valueHeight + Metrics::kSpace2 + captionHeight)) / 2.0;
    p.setFont(valueFont);
    p.setPen(themeColor(ink));
    p.drawText(QRectF(0, top, width(), valueHeight), Qt::AlignCenter, text());
    p.setFont(captionFont);
    p.setPen(themeColor(small));
    p.drawText(QRectF(0, top + valueHeight + Metrics::kSpace2, width(), captionHeight), Qt::AlignCenter, m_caption);
}
