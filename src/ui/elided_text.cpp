/*
 * Keeps the whole text in m_text and works out the shortened form from the current width at each
 * paint, so a resize leaves nothing stored to update.
 */
#include "ui/elided_text.h"

#include <QFontMetrics>
#include <QPainter>

ElidedText::ElidedText(const QString &text, TextStyle style, ColorRole role, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(themeFont(style)), m_role(role) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The accessible name is the whole text, so a screen reader is not given the ellipsis.
    setAccessibleName(text);
    Theme::repaintOnChange(this);
}

void ElidedText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedText::setRole(ColorRole role) {
    m_role = role;
    update();
}

void ElidedText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ElidedText::setFontOverride(const QFont &font) {
    m_font = font;
    updateGeometry();
    update();
}

QString ElidedText::shownText() const { return QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, width()); }

QSize ElidedText::sizeHint() const {
    const QFontMetrics fm(m_font);
    // One pixel more than the measured advance, so the text has room to spare at its preferred
    // width.
    return {fm.horizontalAdvance(m_text) + 1, fm.height()};
}

// A minimum width of 0 lets a layout squeeze the widget below its text, which is when the ellipsis
// appears.
QSize ElidedText::minimumSizeHint() const { return {0, QFontMetrics(m_font).height()}; }

void ElidedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(themeColor(m_role));
    p.drawText(rect(), m_alignment | Qt::AlignVCenter, shownText());
}
