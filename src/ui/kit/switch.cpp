/*
 * Paints a two-state button straight from its checked and enabled flags, with the knob jumping
 * from end to end. QAbstractButton does the toggling and asks for the repaint.
 */
#include "ui/kit/switch.h"

#include "ui/theme.h"

#include <QPainter>

namespace {

constexpr int kTrackWidth = 48;
constexpr int kTrackHeight = 24;
constexpr int kKnob = 20;
constexpr int kRoom = 4; // above and below the track, for the focus of a row

} // namespace

Switch::Switch(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

QSize Switch::sizeHint() const { return {kTrackWidth, kTrackHeight + kRoom}; }

void Switch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Centred in whatever height the widget gets: at the hinted 28 the track starts 2 px down.
    const QRectF track(0, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(isChecked() ? ColorRole::Primary : ColorRole::Hint));
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal inset = (kTrackHeight - kKnob) / 2.0;
    // The inset is (24 - 20) / 2 = 2, so the knob starts at x = 2 when off and at 48 - 2 - 20 = 26
    // when on. QRectF's right() is the true edge, with no off-by-one as in QRect.
    const qreal x = isChecked() ? track.right() - inset - kKnob : track.left() + inset;
    p.setBrush(themeColor(ColorRole::Surface));
    p.drawEllipse(QRectF(x, track.top() + inset, kKnob, kKnob));
}
