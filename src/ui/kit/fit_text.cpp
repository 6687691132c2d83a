/*
 * Paints one line of text in a font scaled to the widget's width at that moment. The unscaled font
 * stays in m_font and each paint takes a scaled copy from fittedFont(), so a widget that grows
 * wider gets the full size back with no state to reset.
 */
#include "ui/kit/fit_text.h"

#include <QPainter>

namespace {

constexpr int kFitTextLeastPixels = 8; // below this a line is no longer read

} // namespace

FitText::FitText(const QString &text, TextStyle style, ColorRole role, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(themeFont(style)), m_role(role) {
    setAccessibleName(text);
    setToolTip(text);
    // Ignored lets a layout make the line narrower than sizeHint(), which is when the shrinking
    // sets in.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(m_font).height());
    Theme::repaintOnChange(this);
}

void FitText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void FitText::setWeight(QFont::Weight weight) {
    m_font.setWeight(weight);
    updateGeometry();
    update();
}

void FitText::setOpacity(double opacity) {
    m_opacity = opacity;
    update();
}

QFont FitText::fittedFont() const {
    QFont f = m_font;
    const int natural = QFontMetrics(f).horizontalAdvance(m_text);
    // At 20 pixels, a text 200 wide in a width of 150 gets 20 * 150 / 200 = 15. In a width of 50
    // it would get 5 and is held at 8, so it can still be cut. The font must be sized in pixels,
    // since pixelSize() is -1 otherwise.
    if (natural > width() && natural > 0)
        f.setPixelSize(qMax(kFitTextLeastPixels, int(f.pixelSize() * double(width()) / natural)));
    return f;
}

QSize FitText::sizeHint() const { return {QFontMetrics(m_font).horizontalAdvance(m_text), height()}; }

void FitText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(fittedFont());
    p.setOpacity(m_opacity);
    p.setPen(themeColor(m_role));
    p.drawText(rect(), m_alignment | Qt::AlignVCenter, m_text);
}
