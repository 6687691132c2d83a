/*
 * Draws a push button entirely by hand as a rounded pill, with its kind deciding interaction, font
 * and colours. The setters store a value and ask for a repaint, and those that affect the size
 * also tell the layout. The size hints and the painting share the same font, padding and icon
 * measures, so a change to one of these helpers moves both together. The checked state comes from
 * the owner, and a click only reports itself.
 */
#include "ui/kit/pill.h"

#include "ui/icon.h"
#include "ui/metrics.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kIconGap = Metrics::kSpace6;

// Navy at 5 %, 3 down, blurred about 10: rings of fading colour under a rounded shape.
void paintSoftShadow(QPainter &p, const QRectF &shape, qreal radius) {
    QColor shade = themeColor(ColorRole::PrimaryDark);
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        // The rings are painted from the outside in and overlap, so the shade builds up towards
        // the shape: alpha is 0.0075 for the outermost ring (i = 4) and 0.03 for the innermost (i
        // = 1).
        shade.setAlphaF(0.05f * float(5 - i) / 4.0f * 0.6f);
        p.setBrush(shade);
        p.drawRoundedRect(shape.adjusted(-i, -i + 3, i, i + 3), radius + i, radius + i);
    }
}

} // namespace

Pill::Pill(const QString &text, Kind kind, QWidget *parent) : QPushButton(parent), m_kind(kind) {
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setKind(kind);
    Theme::repaintOnChange(this);
}

// An Info pill lets mouse events through to the widget behind it and takes no focus. Only Choice
// is checkable, so only it can look chosen.
void Pill::setKind(Kind kind) {
    m_kind = kind;
    setCheckable(kind == Kind::Choice);
    setCursor(kind == Kind::Info ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(kind == Kind::Info ? Qt::NoFocus : Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, kind == Kind::Info);
    updateGeometry();
    update();
}

void Pill::setIconName(const QString &name) {
    m_iconName = name;
    updateGeometry();
    update();
}

void Pill::setAccent(ColorRole role) {
    m_accent = role;
    update();
}

void Pill::setCompact(bool compact) {
    m_compact = compact;
    updateGeometry();
    update();
}

void Pill::setSolid(bool solid) {
    m_solid = solid;
    update();
}

// QAbstractButton calls this on a click to toggle a checkable button. The empty body leaves the
// state alone while clicked() is still emitted.
void Pill::nextCheckState() {}

QFont Pill::textFont() const {
    // Chips and actions write small; a choice or a value stays as readable as body text.
    const bool small = m_kind == Kind::Action || (m_compact && m_kind == Kind::Choice);
    QFont f = themeFont(small ? TextStyle::Label : TextStyle::BodyStrong);
    if (m_kind == Kind::Choice && isChecked())
        f.setWeight(QFont::Bold);
    return f;
}

int Pill::pillHeight() const { return m_compact ? Metrics::kChipHeight : Metrics::kPillHeight; }
int Pill::padding() const { return m_compact ? Metrics::kSpace14 : Metrics::kSpace16; }
int Pill::iconSize() const { return m_compact ? Metrics::kIconSmall : 18; }

// With a text width of 0 this gives the fixed part, padding plus icon and gap, which paintEvent()
// subtracts to find the room for text.
int Pill::contentWidth(int textWidth) const {
    const int icon = m_iconName.isEmpty() ? 0 : iconSize() + kIconGap;
    return 2 * padding() + icon + textWidth;
}

// Both size hints add this margin and paintEvent() takes it off again, so the shadow falls inside
// the widget, where it isn't clipped.
QMargins Pill::raisedRoom() { return {Metrics::kSpace4, Metrics::kSpace2, Metrics::kSpace4, Metrics::kSpace6}; }

QSize Pill::sizeHint() const {
    QFont bold = textFont();
    bold.setWeight(QFont::Bold); // room for the chosen look, so choosing moves nothing
    QSize size(contentWidth(QFontMetrics(bold).horizontalAdvance(text()) + 1), pillHeight());
    if (m_kind == Kind::Action)
        size = size.grownBy(raisedRoom());
    return size;
}

QSize Pill::minimumSizeHint() const {
    // A chip is never cut: a row of chips scrolls or wraps instead.
    if (m_compact && m_kind == Kind::Choice)
        return sizeHint();
    // Room for two letters and an ellipsis: below its size hint the pill elides its text, but
    // never to nothing.
    QSize size(contentWidth(QFontMetrics(textFont()).horizontalAdvance(QStringLiteral("Ab…"))), pillHeight());
    if (m_kind == Kind::Action)
        size = size.grownBy(raisedRoom());
    return size;
}

// Leaves its own pen and brush set on the painter, so callers set theirs again before drawing
// more.
void Pill::paintRaised(QPainter &p, const QRectF &shape) {
    const qreal radius = shape.height() / 2;
    paintSoftShadow(p, shape, radius);
    p.setBrush(themeColor(ColorRole::Surface));
    p.setPen(QPen(themeColor(ColorRole::Divider), 1));
    // The half pixel inset keeps the 1 wide border wholly inside the shape.
    p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void Pill::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF shape = QRectF(rect());
    if (m_kind == Kind::Action)
        shape = shape.marginsRemoved(raisedRoom());
    else
        shape.setHeight(qMin<qreal>(shape.height(), pillHeight()));
    // An Action shape sits below its top margin, as the shadow needs more room underneath. The
    // other kinds are centred: a 40 high pill in a 50 high widget starts at 5.
    shape.moveTop(m_kind == Kind::Action ? raisedRoom().top() : (height() - shape.height()) / 2.0);
    const qreal radius = shape.height() / 2;
    const bool chosen = m_kind == Kind::Choice && isChecked();
    const bool hovered = underMouse() && isEnabled();

    QColor ink = themeColor(ColorRole::Text);
    QColor iconInk = themeColor(ColorRole::Primary);
    switch (m_kind) {
    case Kind::Choice: {
        // Set before anything is drawn, so the icon and text fade too. A chosen pill keeps full
        // strength when disabled, so the choice stays readable.
        if (!isEnabled() && !chosen)
            p.setOpacity(0.5);
        const QColor accent = themeColor(m_accent);
        if (m_solid) {
            p.setPen(hovered && !chosen ? QPen(accent, 1.0) : QPen(Qt::NoPen));
            p.setBrush(chosen ? accent : themeColor(ColorRole::FieldFill));
            p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            ink = themeColor(chosen ? ColorRole::OnPrimary : ColorRole::Muted);
            iconInk = ink;
            break;
        }
        // The outline is thicker once chosen, and the inset of half its width keeps either one
        // inside the same outer edge.
        const qreal line = chosen ? 1.5 : 1.0;
        p.setPen(QPen(chosen || hovered ? accent : themeColor(ColorRole::Divider), line));
        p.setBrush(themeColor(chosen ? tintOf(m_accent) : ColorRole::Surface));
        p.drawRoundedRect(shape.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
        ink = chosen ? accent : themeColor(ColorRole::Muted);
        iconInk = ink;
        break;
    }
    case Kind::Action:
        paintRaised(p, shape);
        // The hover tint goes one pixel inside the shape, so the border drawn by paintRaised()
        // stays visible.
        if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::Tint));
            p.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
        break;
    case Kind::Info:
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::FieldFill));
        p.drawRoundedRect(shape, radius, radius);
        break;
    }

    const QFont font = textFont();
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text());
    // The content is centred when the pill is wider than it needs.
    const qreal room = shape.width() - contentWidth(0);
    // With room for 100 and text 60 wide, icon and text start 20 further right. Text wider than
    // the room takes all of it, starts at the padding and is elided.
    const qreal used = qMin<qreal>(textWidth, room);
    qreal x = shape.left() + padding() + qMax<qreal>(0, (room - used) / 2);
    if (!m_iconName.isEmpty()) {
        Icon::paint(&p, QRectF(x, shape.center().y() - iconSize() / 2.0, iconSize(), iconSize()), m_iconName, iconInk);
        x += iconSize() + kIconGap;
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, shape.top(), used + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text(), Qt::ElideRight, int(room)));
}
