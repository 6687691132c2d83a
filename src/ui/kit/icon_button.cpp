/*
 * Paints a round button in layers: a disc chosen from the fill, circle and pressed or hovered
 * state, then the icon, then the count badge over both. The setters store a value and ask for a
 * repaint, and paintEvent() works everything out from the stored values.
 */
#include "ui/kit/icon_button.h"

#include "ui/icon.h"

#include <QPainter>

IconButton::IconButton(const QString &iconName, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(m_diameter, m_diameter);
    Theme::repaintOnChange(this);
}

void IconButton::setIconName(const QString &name) {
    m_iconName = name;
    update();
}

void IconButton::setRole(ColorRole role) {
    m_role = role;
    update();
}

void IconButton::setCircle(bool circle) {
    m_circle = circle;
    update();
}

void IconButton::setFill(ColorRole fill) {
    m_fill = fill;
    update();
}

void IconButton::setDiameter(int diameter) {
    // Stored as well as applied, because sizeHint() and the icon's size read m_diameter.
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
}

void IconButton::setBadge(int count) {
    m_badge = count;
    update();
}

QString IconButton::badgeText(int count) {
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void IconButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The first match wins: a fill hides the circle and looks the same when pressed, the circle
    // answers to a press but not to the pointer, and a flat button has no disc until it is hovered
    // or pressed.
    if (m_fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(*m_fill));
        p.drawEllipse(r);
    } else if (m_circle) {
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(isDown() ? themeColor(ColorRole::Tint) : themeColor(ColorRole::Surface));
        p.drawEllipse(r);
    } else if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? themeColor(ColorRole::Tint) : themeColor(ColorRole::FieldFill));
        p.drawEllipse(r);
    }
    // At the default diameter of 40 the icon is 22 across, with 9 on each side.
    const qreal glyph = m_diameter * 0.55;
    const QRectF iconRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    Icon::paint(&p, iconRect, m_iconName, isEnabled() ? themeColor(m_role) : themeColor(ColorRole::Hint));

    const QString badge = badgeText(m_badge);
    if (badge.isEmpty())
        return;
    QFont font = themeFont(TextStyle::Label);
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    const qreal h = 16;
    // The width never falls below the height, so a short count gives a circle: a text 6 wide asks
    // for 14 and gets 16, while one 18 wide gets 26 and makes a pill.
    const qreal w = qMax(h, QFontMetricsF(font).horizontalAdvance(badge) + 8);
    const QRectF pill(width() - w + 2, -1, w, h);
    p.setPen(QPen(themeColor(ColorRole::Surface), 1.5));
    p.setBrush(themeColor(ColorRole::Danger));
    p.drawRoundedRect(pill, h / 2, h / 2);
    p.setPen(themeColor(ColorRole::OnPrimary));
    p.drawText(pill, Qt::AlignCenter, badge);
}
