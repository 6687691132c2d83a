/*
 * Lays out a title that takes the spare width and a text button after it, created only when first
 * asked for.
 */
#include "ui/kit/section_header.h"

#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>

SectionHeader::SectionHeader(const QString &title, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Metrics::kSpace4, Metrics::kSpace8, 0, Metrics::kSpace4);
    m_title = new TextLabel({}, TextStyle::Overline, ColorRole::Muted, this);
    row->addWidget(m_title, 1);
    setTitle(title);
}

void SectionHeader::setTitle(const QString &title) {
    // The title is kept as given, since upper-casing can't be undone when capitals are switched
    // off.
    m_text = title;
    m_title->setText(m_capitals ? title.toUpper() : title);
}

void SectionHeader::setCapitals(bool capitals) {
    m_capitals = capitals;
    m_title->setTextStyle(capitals ? TextStyle::Overline : TextStyle::Small);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    layout()->setContentsMargins(capitals ? 4 : 0, 8, 0, capitals ? 4 : 0);
    // Runs the stored title through the new setting; otherwise the old casing would stay on
    // screen.
    setTitle(m_text);
}

// Later calls reuse the same button, so the click is connected once and actionClicked isn't
// emitted twice. An empty object name leaves the earlier one in place.
Button *SectionHeader::setAction(const QString &text, const QString &objectName) {
    if (!m_action) {
        m_action = new Button({}, Button::Kind::Text, this);
        layout()->addWidget(m_action);
        connect(m_action, &QPushButton::clicked, this, &SectionHeader::actionClicked);
    }
    m_action->setCaption(text);
    m_action->setVisible(!text.isEmpty());
    if (!objectName.isEmpty())
        m_action->setObjectName(objectName);
    return m_action;
}
