#include "ui/kit/list_row.h"

#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kListRowLeast = 56; // the height of a row of one line
} // namespace

ListRow::ListRow(const QString &title, QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    row->setSpacing(Metrics::kSpace12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kSpace2);
    m_title = new TextLabel(title, TextStyle::BodyStrong, ColorRole::Text, this);
    m_subtitle = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
    // A long subtitle goes on to more lines rather than widening its menu past the window.
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_trailing = new TextLabel({}, TextStyle::BodyStrong, ColorRole::Text, this);
    m_trailing->hide();
    row->addWidget(m_trailing);
    m_chevron = new IconView(QStringLiteral("chevron_right"), 20, ColorRole::Hint, this);
    m_chevron->hide();
    row->addWidget(m_chevron);
    for (QWidget *w :
         {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_subtitle), static_cast<QWidget *>(m_trailing)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Not fixed at its hint: a wrapped subtitle makes the row as tall as its
    // lines at the width it gets.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setText(title);
}

void ListRow::setLeading(const QString &iconName, ColorRole foreground, ColorRole background) {
    if (!m_leading) {
        m_leading = new IconTile(iconName, foreground, background, 38, this);
        static_cast<QHBoxLayout *>(layout())->insertWidget(0, m_leading);
    }
    m_leading->setIconName(iconName);
    m_leading->setRoles(foreground, background);
}

void ListRow::setTitle(const QString &title) {
    m_title->setText(title);
    setText(title);
    setAccessibleName(title);
}

void ListRow::setTitleRole(ColorRole role) { m_title->setColorRole(role); }

void ListRow::setSubtitle(const QString &subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void ListRow::setTrailing(const QString &text, ColorRole role) {
    m_trailing->setText(text);
    m_trailing->setColorRole(role);
    m_trailing->setVisible(!text.isEmpty());
}

void ListRow::setChevron(bool shown) { m_chevron->setVisible(shown); }

QString ListRow::title() const { return m_title->text(); }

// Its natural size: the subtitle on one line. Narrower, the subtitle wraps
// (heightForWidth); a hint of wrapped lines would make the row's least
// height in a column more than it takes at its real width.
QSize ListRow::sizeHint() const {
    QSize size = layout()->sizeHint();
    if (m_subtitle->isVisibleTo(this)) {
        const int oneLine = m_subtitle->fontMetrics().horizontalAdvance(m_subtitle->text());
        size.rwidth() += qMax(0, oneLine - m_subtitle->sizeHint().width());
        size.setHeight(layout()->totalHeightForWidth(size.width()));
    }
    return size.expandedTo(QSize(0, kListRowLeast));
}

int ListRow::heightForWidth(int width) const {
    return qMax(layout()->totalHeightForWidth(width), kListRowLeast);
}

void ListRow::paintEvent(QPaintEvent *) {
    if (!isDown() && !underMouse() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? themeColor(ColorRole::Tint) : themeColor(ColorRole::FieldFill));
    p.drawRoundedRect(QRectF(rect()), Metrics::kRadius14, Metrics::kRadius14);
}
