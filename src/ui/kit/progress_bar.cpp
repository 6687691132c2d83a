/*
 * Paints a rounded track and, over it, a rounded fill whose width follows the stored fraction.
 */
#include "ui/kit/progress_bar.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kProgressBarThickness = 6;

} // namespace

ProgressBar::ProgressBar(double fraction, ColorRole role, QWidget *parent) : QWidget(parent), m_role(role) {
    setFraction(fraction);
    setThickness(kProgressBarThickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void ProgressBar::setFraction(double fraction) {
    // Not a number reads as nothing done.
    m_fraction = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    update();
}

void ProgressBar::setRole(ColorRole role) {
    m_role = role;
    update();
}

// The corner radius is taken from the height when painting, so any thickness keeps fully round
// ends.
void ProgressBar::setThickness(int thickness) { setFixedHeight(thickness); }

void ProgressBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(themeColor(ColorRole::FieldFill));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // Needed because the minimum width below would otherwise show a round end for zero.
    if (m_fraction <= 0)
        return;
    p.setBrush(themeColor(m_role));
    // The fill is never narrower than the bar is high: at 1 % of a 200 wide, 6 high bar it is 6
    // wide, not 2.
    p.drawRoundedRect(QRectF(0, 0, qMax(qreal(height()), width() * m_fraction), height()), radius, radius);
}
