/*
 * Paints a rounded background and an optional icon, then lets TextLabel write the text over them.
 * Two roles are kept: m_role is the pill's own, while the inherited colour role is the text's and
 * becomes OnPrimary when filled. Changes of colour go through setRole, changes of shape through
 * relayout, which sets the margins that keep the text clear of the icon.
 */
#include "ui/kit/status_pill.h"

#include "ui/icon.h"
#include "ui/metrics.h"

#include <QPainter>

namespace {

constexpr int kCountPillHeight = 16; // a compact pill: a count beside a label
constexpr int kCountPillPixels = 10;

} // namespace

StatusPill::StatusPill(const QString &text, ColorRole role, QWidget *parent)
    : TextLabel(text, TextStyle::Label, role, parent), m_role(role) {
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    relayout();
    Theme::repaintOnChange(this);
}

void StatusPill::setRole(ColorRole role) {
    m_role = role;
    setColorRole(m_filled ? ColorRole::OnPrimary : role);
    // A filled pill's text stays OnPrimary, so setColorRole returns early and would not show the
    // new background by itself.
    update();
}

void StatusPill::setWashed(bool washed) {
    m_washed = washed;
    update();
}

void StatusPill::setFilled(bool filled) {
    m_filled = filled;
    // Passing m_role again gives the text its own colour back when the fill is taken off.
    setRole(m_role);
}

void StatusPill::setCompact(bool compact) {
    m_compact = compact;
    relayout();
}

void StatusPill::setIconName(const QString &name) {
    m_iconName = name;
    relayout();
}

void StatusPill::relayout() {
    if (m_compact) {
        QFont f = themeFont(TextStyle::Label);
        f.setPixelSize(kCountPillPixels);
        f.setWeight(QFont::ExtraBold);
        setFont(f);
        setContentsMargins(Metrics::kSpace4, 0, Metrics::kSpace4, 0);
        setFixedHeight(kCountPillHeight);
        // As wide as it is high at the least, so a single digit sits in a circle and not in a
        // narrow oval.
        setMinimumWidth(kCountPillHeight);
    } else {
        // The icon is painted by hand in the left margin, so its width and gap are added there;
        // paintEvent draws it at the same kSpace10 offset.
        const int icon = m_iconName.isEmpty() ? 0 : Metrics::kIconSmall + Metrics::kSpace6;
        setContentsMargins(Metrics::kSpace10 + icon, Metrics::kSpace4, Metrics::kSpace10, Metrics::kSpace4);
    }
    updateGeometry();
    update();
}

void StatusPill::paintEvent(QPaintEvent *event) {
    {
        // The inner block ends this painter before TextLabel opens its own: a widget takes one
        // active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Unfilled, the text's role is the pill's, however it was set.
        const ColorRole role = m_filled ? m_role : colorRole();
        // Filled wins over washed: with both set, the role's colour stays opaque.
        QColor fill = themeColor(m_filled || m_washed ? role : tintOf(role));
        if (m_washed && !m_filled)
            fill.setAlphaF(0.14f);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        if (!m_iconName.isEmpty() && !m_compact)
            Icon::paint(&p,
                        QRectF(Metrics::kSpace10, (height() - Metrics::kIconSmall) / 2.0, Metrics::kIconSmall,
                               Metrics::kIconSmall),
                        m_iconName, themeColor(colorRole()));
    }
    TextLabel::paintEvent(event);
}
