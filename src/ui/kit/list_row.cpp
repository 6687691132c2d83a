#include "ui/kit/list_row.h"

#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

ListRow::ListRow(const QString &title, QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TextLabel(title, TextStyle::BodyStrong, ColorRole::Text, this);
    m_subtitle = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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

QSize ListRow::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(0, 56)); }

void ListRow::paintEvent(QPaintEvent *) {
    if (!isDown() && !underMouse() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? themeColor(ColorRole::Tint) : themeColor(ColorRole::FieldFill));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}
