/*
 * Paints a rounded background with a centred icon, both sized from m_size. The colours are looked
 * up by role at each paint, so the repaint on a theme change is enough to recolour the tile.
 */
#include "ui/kit/icon_tile.h"

#include "ui/icon.h"

#include <QPainter>

IconTile::IconTile(const QString &iconName, ColorRole foreground, ColorRole background, int size, QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_foreground(foreground), m_background(background), m_size(size) {
    setFixedSize(size, size);
    // Clicks go through to the widget beneath, so a row or button that holds the tile still
    // receives them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
}

void IconTile::setIconName(const QString &name) {
    m_iconName = name;
    update();
}

void IconTile::setRoles(ColorRole foreground, ColorRole background) {
    m_foreground = foreground;
    m_background = background;
    update();
}

void IconTile::setRound(bool round) {
    m_round = round;
    update();
}

void IconTile::setWashed(bool washed) {
    m_washed = washed;
    update();
}

void IconTile::setSide(int side) {
    // The same side again causes no new layout or repaint, so this may be called on each resize of
    // the parent.
    if (side == m_size)
        return;
    m_size = side;
    setFixedSize(side, side);
    update();
}

void IconTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Washed, the square takes the icon's role and m_background is not used.
    QColor fill = themeColor(m_washed ? m_foreground : m_background);
    if (m_washed)
        fill.setAlphaF(0.16f);
    p.setBrush(fill);
    // A side of 40 gives corners of 12, or 20 for a full circle, and an icon of 20 that starts at
    // 10.
    const qreal radius = m_round ? m_size / 2.0 : m_size * 0.3;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const qreal glyph = m_size * 0.5;
    Icon::paint(&p, QRectF((m_size - glyph) / 2, (m_size - glyph) / 2, glyph, glyph), m_iconName,
                themeColor(m_foreground));
}
