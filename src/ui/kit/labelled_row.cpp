/*
 * Lays out a row as leading widget, texts and trailing widget, and lets the whole of it act as one
 * button. The labels and icons let the mouse through to the row, and setLeading() and
 * setTrailing() replace what stands at either end. With addSwitch() the row and its switch are two
 * checkable buttons kept equal through their toggled signals, and paintEvent() reads the row's own
 * checked state to draw the frame.
 */
#include "ui/kit/labelled_row.h"

#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kTile = 36;
constexpr int kBareIcon = 22;

} // namespace

LabelledRow::LabelledRow(const QString &title, QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(Metrics::kRowGap);
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(Metrics::kTextGap);
    m_title = new TextLabel(title, TextStyle::BodyStrong, ColorRole::Text, this);
    m_title->setWordWrap(true);
    m_caption = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
    m_caption->setWordWrap(true);
    m_caption->hide();
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_caption);
    m_row->addLayout(m_texts, 1);
    // Without this a press on the title or the caption would go to the label first and not
    // straight to the row.
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_caption)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The button's own text is not painted, since paintEvent() draws only the frame; it serves as
    // the row's name for accessibility.
    setText(title);
    refreshMargins();
    Theme::repaintOnChange(this);
}

void LabelledRow::setIcon(const QString &name, ColorRole role, bool tiled) {
    if (name.isEmpty()) {
        setLeading(nullptr);
        return;
    }
    if (tiled) {
        auto *tile = new IconTile(name, role, ColorRole::FieldFill, kTile, this);
        setLeading(tile);
    } else {
        auto *icon = new IconView(name, kBareIcon, role, this);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        setLeading(icon);
    }
}

void LabelledRow::setLeading(QWidget *widget) {
    // Deleting the old widget also takes it out of the layout. It happens at once, so pointers to
    // it are dead after this call, and it must not be replaced from within its own signal.
    delete m_leading;
    m_leading = widget;
    if (widget) {
        widget->setParent(this);
        m_row->insertWidget(0, widget, 0, Qt::AlignTop);
        // setParent() hides a widget, so it has to be shown again.
        widget->show();
    }
}

void LabelledRow::setClickable(bool clickable) {
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void LabelledRow::setTitle(const QString &title) {
    m_title->setText(title);
    setText(title);
    setAccessibleName(title);
}

QString LabelledRow::title() const { return m_title->text(); }

void LabelledRow::setCaption(const QString &caption) {
    m_caption->setText(caption);
    // A hidden label takes no room in the layout, so a row without a caption closes up around its
    // title.
    m_caption->setVisible(!caption.isEmpty());
}

QString LabelledRow::caption() const { return m_caption->text(); }

void LabelledRow::setCaptionAbove(bool above) {
    if (above == m_captionAbove)
        return;
    m_captionAbove = above;
    // addWidget() appends, so both labels are taken out and put back in the wanted order; they
    // stay children of the row throughout.
    m_texts->removeWidget(m_title);
    m_texts->removeWidget(m_caption);
    m_texts->addWidget(above ? m_caption : m_title);
    m_texts->addWidget(above ? m_title : m_caption);
}

void LabelledRow::setFramed(bool framed) {
    m_framed = framed;
    refreshMargins();
    update();
}

void LabelledRow::refreshMargins() {
    if (m_framed)
        m_row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    else
        m_row->setContentsMargins(0, 0, 0, 0);
}

void LabelledRow::setTrailing(QWidget *widget) {
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget) {
        widget->setParent(this);
        m_row->addWidget(widget, 0, Qt::AlignVCenter);
        widget->show();
    }
}

Switch *LabelledRow::addSwitch() {
    // A second call returns the same switch, so the signals below are connected once. The first
    // call replaces any trailing widget.
    if (m_switch)
        return m_switch;
    m_switch = new Switch(this);
    // The row takes the focus for both, which makes them one stop for Tab.
    m_switch->setFocusPolicy(Qt::NoFocus);
    setTrailing(m_switch);
    setCheckable(true);
    setClickable(true);
    // A tap on the row toggles the row, which sets the switch, whose toggled signal sets the row
    // again. That last call finds the state unchanged and emits nothing, so the two connections do
    // not loop.
    connect(this, &QAbstractButton::toggled, m_switch, [this](bool on) {
        m_switch->setChecked(on);
        update();
    });
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) { setChecked(on); });
    // A tap on the switch itself counts as a tap on the row.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        // The toggled signal comes before clicked, so the row usually agrees already; its
        // listeners find the new state in place when clicked() reaches them.
        setChecked(on);
        emit clicked(on);
    });
    return m_switch;
}

QSize LabelledRow::sizeHint() const { return layout()->sizeHint(); }
QSize LabelledRow::minimumSizeHint() const { return layout()->minimumSize(); }
// Both labels wrap, so a narrower row may need more lines and more height. The total includes the
// row's margins.
int LabelledRow::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void LabelledRow::paintEvent(QPaintEvent *) {
    if (!m_framed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isCheckable() && isChecked();
    const qreal line = on ? 1.4 : 1.0;
    // The box is drawn in by half its line, 0.7 when on and 0.5 when off, so the stroke stays
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setBrush(themeColor(on ? ColorRole::Tint : ColorRole::Surface));
    // An enabled clickable row takes the primary border under the pointer too, but the tint and
    // the thicker line are kept for the checked state.
    p.setPen(QPen(
        themeColor(on || (m_clickable && underMouse() && isEnabled()) ? ColorRole::Primary : ColorRole::Divider), line));
    p.drawRoundedRect(box, Metrics::kControlRadius, Metrics::kControlRadius);
}
