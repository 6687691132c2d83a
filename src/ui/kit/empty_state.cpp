/*
 * Stacks a round icon, a title and a message in one centred column. The constructor builds the
 * parts once, with both labels empty, and the setters then pass new content straight to them, so
 * the labels themselves hold the texts.
 */
#include "ui/kit/empty_state.h"

#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QVBoxLayout>

EmptyState::EmptyState(const QString &iconName, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace32, Metrics::kSpace24, Metrics::kSpace32);
    column->setSpacing(Metrics::kSpace10);
    m_icon = new IconTile(iconName, ColorRole::Muted, ColorRole::FieldFill, 72, this);
    m_icon->setRound(true);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    // Added to the column's own spacing, to set the icon further apart than the texts are from
    // each other.
    column->addSpacing(Metrics::kSpace6);
    m_title = new TextLabel({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
}

void EmptyState::setIconName(const QString &name) { m_icon->setIconName(name); }
void EmptyState::setTitle(const QString &title) { m_title->setText(title); }
QString EmptyState::title() const { return m_title->text(); }

void EmptyState::setMessage(const QString &message) {
    m_message->setText(message);
    // A hidden label drops out of the layout, so an empty message leaves no blank line under the
    // title.
    m_message->setVisible(!message.isEmpty());
}
