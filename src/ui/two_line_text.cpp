#include "ui/two_line_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {
// The width a lone hint assumes, before the layout gives one.
constexpr int kTwoLineHintWidth = 240;
} // namespace

TwoLineText::TwoLineText(const QString &text, TextStyle style, ColorRole role, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(themeFont(style)), m_role(role) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(text);
    setAccessibleName(text);
    Theme::repaintOnChange(this);
}

void TwoLineText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TwoLineText::setRole(ColorRole role) {
    m_role = role;
    update();
}

void TwoLineText::setFontOverride(const QFont &font) {
    m_font = font;
    updateGeometry();
    update();
}

QStringList TwoLineText::lines(int width) const {
    if (width <= 0)
        return {m_text};
    QTextLayout layout(m_text, m_font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    const int rest = second.isValid() ? second.textStart() : int(m_text.size());
    layout.endLayout();
    if (rest >= m_text.size())
        return {m_text};
    return {m_text.left(rest).trimmed(), QFontMetrics(m_font).elidedText(m_text.mid(rest), Qt::ElideRight, width)};
}

int TwoLineText::heightForWidth(int width) const {
    // Asked before any width is known (a cell whose width the layout
    // ignores), it claims both lines: a layout that only ever shrinks a hint
    // to the height for the real width then still leaves room for two.
    const int count = width > 0 || m_text.isEmpty() ? int(lines(width).size()) : 2;
    return count * QFontMetrics(m_font).lineSpacing();
}

QSize TwoLineText::sizeHint() const { return {kTwoLineHintWidth, heightForWidth(kTwoLineHintWidth)}; }

QSize TwoLineText::minimumSizeHint() const { return {0, QFontMetrics(m_font).lineSpacing()}; }

void TwoLineText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(themeColor(m_role));
    const int step = QFontMetrics(m_font).lineSpacing();
    const QStringList shown = lines(width());
    // Given more height than its lines take, it keeps them in the middle, as a label does.
    int y = qMax(0, (height() - int(shown.size()) * step) / 2);
    for (const QString &line : shown) {
        p.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}
