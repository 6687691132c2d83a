/*
 * Paints a fixed-height button: an icon above a one-line bold label and, when there is badge text,
 * a pill over the icon's corner. The size hint, the shortened label and the painting share one
 * font, and the last two also share one label rectangle, so text is cut by the same measure it is
 * drawn with. Setters of drawn state store it and schedule a repaint; a new label also makes the
 * layout measure again.
 */
#include "ui/labelled_action.h"

#include "ui/icon.h"
#include "ui/kit/icon_button.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int kActionIcon = 22;
constexpr int kHeight = 46;
constexpr int kLabelPx = 11;
constexpr int kIconTop = 5;
constexpr int kLabelSide = 2;

QFont labelFont() {
    QFont font = themeFont(TextStyle::Label);
    font.setPixelSize(kLabelPx);
    font.setWeight(QFont::Bold);
    return font;
}
} // namespace

QRectF LabelledAction::labelRect() const {
    // The label starts at 5 + 22 + 2 = 29 and is 16 high, so it ends at 45, inside the height of
    // 46.
    return QRectF(kLabelSide, kIconTop + kActionIcon + 2, width() - 2 * kLabelSide, kLabelPx + 5);
}

LabelledAction::LabelledAction(const QString &iconName, const QString &label, int width, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName), m_label(label), m_width(width) {
    setObjectName(QStringLiteral("labelledAction"));
    setCursor(Qt::PointingHandCursor);
    // The width given is the least it takes; its label asks for more where
    // the bar has room, so a long label is only cut on a narrow window.
    setFixedHeight(kHeight);
    // Maximum lets the layout shrink the button below its size hint, down to minimumSizeHint, but
    // not stretch it past the hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(label);
    setToolTip(label);
    Theme::repaintOnChange(this);
}

void LabelledAction::setColor(const QColor &color) {
    m_color = color;
    update();
}

void LabelledAction::setBadge(int count, const QColor &color) {
    m_badge = count;
    m_badgeColor = color;
    update();
}

QString LabelledAction::badgeText() const { return IconButton::badgeText(m_badge); }

void LabelledAction::setSemanticLabel(const QString &label) {
    m_semanticLabel = label;
    // An empty semantic label hands the accessible name back to the visible label.
    setAccessibleName(label.isEmpty() ? m_label : label);
}

void LabelledAction::setLabel(const QString &label) {
    m_label = label;
    setToolTip(label);
    // A semantic label set earlier outlives a change of the visible one.
    if (m_semanticLabel.isEmpty())
        setAccessibleName(label);
    updateGeometry();
    update();
}

QSize LabelledAction::sizeHint() const {
    // Rounded up so that a fraction of a pixel does not cut the label: an advance of 61.3 becomes
    // 62 + 4 = 66, which leaves labelRect its 62.
    const int whole = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(m_label))) + 2 * kLabelSide;
    return {qMax(m_width, whole), kHeight};
}

QSize LabelledAction::minimumSizeHint() const { return {m_width, kHeight}; }

QString LabelledAction::shownLabel() const {
    return QFontMetricsF(labelFont()).elidedText(m_label, Qt::ElideRight, labelRect().width());
}

void LabelledAction::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QPainterPath ripple;
        ripple.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Metrics::kRadius12, Metrics::kRadius12);
        QColor shade = themeColor(ColorRole::Text);
        // A press shades twice as strongly as hovering, and wins when both hold.
        shade.setAlphaF(isDown() ? 0.10 : 0.05);
        p.fillPath(ripple, shade);
    }
    const QColor color = m_color.isValid() ? m_color : themeColor(ColorRole::Text);
    const QRectF icon((width() - kActionIcon) / 2.0, kIconTop, kActionIcon, kActionIcon);
    Icon::paint(&p, icon, m_iconName, color);

    p.setFont(labelFont());
    p.setPen(color);
    p.drawText(labelRect(), Qt::AlignHCenter | Qt::AlignTop, shownLabel());

    const QString badge = badgeText();
    if (badge.isEmpty())
        return;
    QFont badgeFont = themeFont(TextStyle::Label);
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::ExtraBold);
    const qreal h = 16;
    // Never narrower than high, so a short count gives a circle; text 20 wide gives a pill of 28.
    const qreal w = qMax(h, QFontMetricsF(badgeFont).horizontalAdvance(badge) + 8);
    // Over the icon's top-right corner, partly outside its box.
    const QRectF pill(icon.right() - w / 2 + 2, icon.top() - h / 2 + 1, w, h);
    // The outline in the surface colour sets the pill apart from the icon beneath it.
    p.setPen(QPen(themeColor(ColorRole::Surface), 1.5));
    p.setBrush(m_badgeColor.isValid() ? m_badgeColor : themeColor(ColorRole::Attention));
    p.drawRoundedRect(pill, h / 2, h / 2);
    p.setFont(badgeFont);
    p.setPen(themeColor(ColorRole::OnPrimary));
    p.drawText(pill, Qt::AlignCenter, badge);
}

void LabelledAction::setIconName(const QString &name) {
    m_iconName = name;
    update();
}
