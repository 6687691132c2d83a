/*
 * Shows a shop's area and distance next to a place icon, inside a button that looks clickable only
 * when the place can be mapped. The constructor fixes the form: one elided line, or two lines with
 * a chevron. Later methods tell the forms apart by which label pointer is set. The labels stay
 * empty until setPlace() fills them.
 */
#include "screens/market/shop_place_line.h"

#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/metrics.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>

ShopPlaceLine::ShopPlaceLine(Lines lines, QWidget *parent) : QAbstractButton(parent), m_lines(lines) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace4);
    m_icon = new IconView(QStringLiteral("place"), Metrics::kIconSmall, ColorRole::Muted, this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    if (lines == Lines::One) {
        m_one = new ElidedText(QString(), TextStyle::Small, ColorRole::Muted, this);
        row->addWidget(m_one, 1);
    } else {
        m_two = new TwoLineText(QString(), TextStyle::Small, ColorRole::Muted, this);
        row->addWidget(m_two, 1);
        m_chevron = new IconView(QStringLiteral("chevron_right"), Metrics::kIconSmall, ColorRole::Primary, this);
        row->addWidget(m_chevron, 0, Qt::AlignTop);
    }
    // Runs after all the children exist, so that clicks on any of them reach the button itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Area "Centro" and 2.34 km give "Centro · 2.3 km away"; a blank area leaves just the distance.
QString ShopPlaceLine::placeText(const std::optional<QString> &area, double km) {
    const QString distance = tr2(QStringLiteral("a %1 km"), QStringLiteral("%1 km away")).arg(km, 0, 'f', 1);
    const QString place = area.value_or(QString()).trimmed();
    return place.isEmpty() ? distance : place + QStringLiteral(" · ") + distance;
}

// A single coordinate does not count, and neither does a blank area.
bool ShopPlaceLine::hasPlace(const std::optional<QString> &area, std::optional<double> lat, std::optional<double> lng) {
    return (lat && lng) || !area.value_or(QString()).trimmed().isEmpty();
}

void ShopPlaceLine::setPlace(const std::optional<QString> &area, double km, bool mappable) {
    m_text = placeText(area, km);
    m_mappable = mappable;
    const ColorRole role = mappable ? ColorRole::Primary : ColorRole::Muted;
    m_icon->setRole(role);
    if (m_one) {
        m_one->setText(m_text);
        m_one->setRole(role);
    } else {
        m_two->setText(m_text);
        m_two->setRole(role);
        m_chevron->setVisible(mappable);
    }
    setCursor(mappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(mappable ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(m_text);
    // New text or a hidden chevron can change the size, so the parent layout has to measure again.
    updateGeometry();
}

QSize ShopPlaceLine::sizeHint() const { return layout()->sizeHint(); }

int ShopPlaceLine::heightForWidth(int width) const {
    // Takes off an icon and a gap on each side of the text, whether or not the chevron is visible;
    // the icon's height is the least returned.
    if (m_two)
        return std::max(Metrics::kIconSmall, m_two->heightForWidth(width - 2 * (Metrics::kIconSmall + Metrics::kSpace4)));
    return layout()->sizeHint().height();
}

// QAbstractButton leaves this pure virtual, so it must be defined; the children do the drawing.
void ShopPlaceLine::paintEvent(QPaintEvent *) {}

void ShopPlaceLine::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    // The two-line form's height depends on its width, so a resize asks for a new measurement.
    if (m_two)
        updateGeometry();
}
