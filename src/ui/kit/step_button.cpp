#include "ui/kit/step_button.h"

#include "ui/icon.h"
#include "ui/theme.h"

#include <QPainter>

namespace {
constexpr int kStepGlyph = 18;
} // namespace

StepButton::StepButton(const QString &iconName, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // As the kit's other buttons: a click leaves the focus where it was, so a
    // stepper redrawn after each step does not send it scrolling the page.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kDiameter, kDiameter);
    Theme::repaintOnChange(this);
}

void StepButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(isEnabled() ? ColorRole::Tint : ColorRole::FieldFill));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF glyph((width() - kStepGlyph) / 2.0, (height() - kStepGlyph) / 2.0, kStepGlyph, kStepGlyph);
    Icon::paint(&p, glyph, m_iconName, themeColor(isEnabled() ? ColorRole::Primary : ColorRole::Hint));
}
