/*
 * Makes a whole list row act as one button. The constructor lays out the icon, texts and trailing
 * icon as display-only children, and paintEvent draws the background beneath them according to the
 * look and to hover, press and focus. The detail label also stores the value that detail()
 * returns.
 */
#include "ui/customer_row.h"

#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kTrailing = 20;
// Wide enough for the icon and a few letters of the name before the ellipsis.
constexpr int kMinWidth = 140;
} // namespace

CustomerRow::CustomerRow(const Customer &customer, const QString &detail, const QString &trailingIcon, Look look,
                         QWidget *parent)
    : QAbstractButton(parent), m_customer(customer), m_look(look) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent doesn't draw the button's text; the name on screen comes from the ElidedText
    // below.
    setText(customer.name);
    setAccessibleName(customer.name);
    auto *row = new QHBoxLayout(this);
    const int vertical = look == Look::Card ? Metrics::kSpace12 : Metrics::kSpace10;
    row->setContentsMargins(Metrics::kSpace12, vertical, Metrics::kSpace12, vertical);
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new IconTile(QStringLiteral("person"), ColorRole::Primary, ColorRole::Tint, Metrics::kLeadTile, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(customer.name, TextStyle::BodyStrong, ColorRole::Text, this);
    name->setObjectName(QStringLiteral("customerName"));
    texts->addWidget(name);
    m_detail = new ElidedText(detail, TextStyle::Caption, ColorRole::Muted, this);
    m_detail->setObjectName(QStringLiteral("customerDetail"));
    // Hidden when empty, so the layout gives it no height and the row shrinks to the name.
    m_detail->setVisible(!detail.isEmpty());
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addWidget(new IconView(trailingIcon, kTrailing, ColorRole::Hint, this));
    // Children let the mouse through so that a press or hover anywhere reaches the row. The loop
    // must come after they are all created: one added later would take the clicks on its own area.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
}

// isHidden() reflects the setVisible call in the constructor; isVisible() would also be false
// while the row itself is not on screen, and the detail would be lost.
QString CustomerRow::detail() const { return m_detail->isHidden() ? QString() : m_detail->text(); }

QSize CustomerRow::sizeHint() const { return {layout()->sizeHint().width(), layout()->sizeHint().height()}; }

// The width is a constant rather than the layout's own, so a long name doesn't keep the row from
// narrowing. The height matches sizeHint().
QSize CustomerRow::minimumSizeHint() const { return {kMinWidth, layout()->sizeHint().height()}; }

void CustomerRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = underMouse() || isDown() || hasFocus();
    // A card is drawn in each state and changes its fill when lit. A flat row draws nothing at
    // rest, letting what is behind it show, and separates a press (Tint) from hover or focus
    // (FieldFill).
    if (m_look == Look::Card) {
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(themeColor(lit ? ColorRole::Background : ColorRole::Surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius16, Metrics::kRadius16);
    } else if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(isDown() ? ColorRole::Tint : ColorRole::FieldFill));
        p.drawRoundedRect(QRectF(rect()), Metrics::kRadius12, Metrics::kRadius12);
    }
}
