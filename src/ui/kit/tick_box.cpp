/*
 * Replaces the style's drawing of a check box with a hand-painted square, mark and text, while
 * QCheckBox keeps the state and the input. sizeHint and paintEvent must agree on the same
 * constants, since the text is placed by arithmetic and not by a layout. The font set in the
 * constructor serves both measuring and drawing.
 */
#include "ui/kit/tick_box.h"

#include "ui/metrics.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kTickBoxSquare = 20;
constexpr int kTickBoxRadius = 6;
constexpr qreal kTickBoxBorder = 2.0;
constexpr int kTickBoxRoom = Metrics::kSpace2; // around the square, so the focus ring has room

} // namespace

TickBox::TickBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(themeFont(TextStyle::Body));
    // Without text the box keeps to its square; with text a layout may stretch or squeeze its
    // width.
    setSizePolicy(text.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    setProperty("focusRadius", kTickBoxRadius);
    Theme::repaintOnChange(this);
}

QSize TickBox::sizeHint() const {
    const int square = kTickBoxSquare + 2 * kTickBoxRoom;
    if (text().isEmpty())
        return {square, square};
    const QFontMetrics metrics(font());
    return {square + Metrics::kSpace8 + metrics.horizontalAdvance(text()), qMax(square, metrics.height())};
}

// QCheckBox would take clicks only where the style places its own indicator and text, which is not
// where they are painted here.
bool TickBox::hitButton(const QPoint &pos) const { return rect().contains(pos); }

void TickBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QRectF square(kTickBoxRoom, (height() - kTickBoxSquare) / 2.0, kTickBoxSquare, kTickBoxSquare);
    // A partial state counts as ticked here: it gets the filled square too, then a dash instead of
    // the tick.
    const bool ticked = checkState() != Qt::Unchecked;
    if (ticked) {
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Primary));
        p.drawRoundedRect(square, kTickBoxRadius, kTickBoxRadius);
        QPen mark(themeColor(ColorRole::OnPrimary), kTickBoxBorder, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(mark);
        p.setBrush(Qt::NoBrush);
        const qreal s = kTickBoxSquare;
        if (checkState() == Qt::PartiallyChecked) {
            p.drawLine(QPointF(square.left() + s * 0.28, square.center().y()),
                       QPointF(square.right() - s * 0.28, square.center().y()));
        } else {
            // The points are fractions of the square's side: at 20 px the stroke runs from (5.2,
            // 10.4) down to (8.6, 13.6) and up to (15, 6.8).
            QPainterPath tick;
            tick.moveTo(square.left() + s * 0.26, square.top() + s * 0.52);
            tick.lineTo(square.left() + s * 0.43, square.top() + s * 0.68);
            tick.lineTo(square.left() + s * 0.75, square.top() + s * 0.34);
            p.drawPath(tick);
        }
    } else {
        const qreal half = kTickBoxBorder / 2.0;
        p.setPen(QPen(themeColor(ColorRole::Hint), kTickBoxBorder));
        p.setBrush(themeColor(ColorRole::Surface));
        // The border is centred on its path, so the path goes in by 1 px and its radius drops from
        // 6 to 5. The outer edge then matches the filled square, and ticking does not change the
        // box's size.
        p.drawRoundedRect(square.adjusted(half, half, -half, -half), kTickBoxRadius - half, kTickBoxRadius - half);
    }
    if (text().isEmpty())
        return;
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    p.setPen(themeColor(ColorRole::Text));
    p.setFont(font());
    // The text starts where sizeHint's square and gap end. The rectangle is as wide as the whole
    // widget and so reaches past its right edge: a text too long is cut there, with no ellipsis.
    const QRectF words(square.right() + kTickBoxRoom + Metrics::kSpace8, 0, width(), height());
    p.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
