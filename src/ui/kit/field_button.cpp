/*
 * Paints a whole field by hand, without the push button's own drawing: box, optional icon, value
 * or placeholder, and chevron. The setters store what paintEvent() reads and ask for a repaint.
 * The icon pushes the text's start to the right, while the room for the chevron at the other end
 * is fixed.
 */
#include "ui/kit/field_button.h"

#include "ui/icon.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kPad = Metrics::kSpace16;
constexpr int kFieldIcon = Metrics::kIconMedium;
constexpr int kChevron = 22;
constexpr int kEnd = Metrics::kSpace14; // after the chevron

} // namespace

FieldButton::FieldButton(QWidget *parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void FieldButton::setValue(const QString &value, const QString &placeholder) {
    m_value = value;
    m_placeholder = placeholder;
    // Painting uses m_value and m_placeholder; the button's text is kept in step for the
    // accessible name and for code that reads text().
    setText(value.isEmpty() ? placeholder : value);
    setAccessibleName(text());
    update();
}

void FieldButton::setIconName(const QString &name) {
    m_iconName = name;
    update();
}

// The text stops short of the chevron's place even when the name is empty, which leaves DayField
// room there for its clear button.
void FieldButton::setChevron(const QString &name) {
    m_chevron = name;
    update();
}

void FieldButton::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    // A hand over a field that opens nothing would promise a click.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The vertical size policy is fixed, so this height is the one a layout gives; only the width
// stretches.
QSize FieldButton::sizeHint() const { return {240, Metrics::kControlHeight}; }
QSize FieldButton::minimumSizeHint() const { return {120, Metrics::kControlHeight}; }

void FieldButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Disabled, the field says so before it is clicked: an empty frame, its
    // words and icons light grey.
    const bool enabled = isEnabled();
    // Hover lights the border only while the field is enabled.
    const bool lit = hasFocus() || (underMouse() && enabled);
    const ColorRole icons = enabled ? ColorRole::Muted : ColorRole::Hint;
    // Enabled and not lit, the border has the fill's colour and cannot be seen; disabled, it is
    // the only thing that marks out the box.
    p.setPen(QPen(themeColor(lit ? ColorRole::Primary : enabled ? ColorRole::FieldFill : ColorRole::Divider), 1));
    p.setBrush(themeColor(enabled ? ColorRole::FieldFill : ColorRole::Surface));
    p.drawRoundedRect(box, Metrics::kRadius16, Metrics::kRadius16);
    qreal left = kPad;
    if (!m_iconName.isEmpty()) {
        Icon::paint(&p, QRectF(left, (height() - kFieldIcon) / 2.0, kFieldIcon, kFieldIcon), m_iconName,
                    themeColor(icons));
        // Without an icon the text starts at kPad; with one it moves right by the icon and its
        // gap.
        left += kFieldIcon + Metrics::kSpace12;
    }
    const QRectF text(left, 0, width() - left - kEnd - kChevron - Metrics::kSpace8, height());
    // Painted in the body style: the style sheet's button weight is not for a field.
    const QFont font = themeFont(TextStyle::Body);
    const QFontMetrics fm(font);
    p.setFont(font);
    // Grey covers two cases: a placeholder, and a real value in a disabled field.
    p.setPen(themeColor(m_value.isEmpty() || !enabled ? ColorRole::Hint : ColorRole::Text));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_value.isEmpty() ? m_placeholder : m_value, Qt::ElideRight, int(text.width())));
    Icon::paint(&p, QRectF(width() - kEnd - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron), m_chevron,
                themeColor(icons));
}
