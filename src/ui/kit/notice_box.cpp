#include "ui/kit/notice_box.h"

#include "ui/icon.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const char *toneName(NoticeBox::Tone tone) {
    switch (tone) {
    case NoticeBox::Tone::Info: return "info";
    case NoticeBox::Tone::Warning: return "warning";
    case NoticeBox::Tone::Danger: return "danger";
    case NoticeBox::Tone::Neutral: return "neutral";
    }
    return "info";
}

ColorRole toneRole(NoticeBox::Tone tone) {
    switch (tone) {
    case NoticeBox::Tone::Info: return ColorRole::AccentBlue;
    case NoticeBox::Tone::Warning: return ColorRole::Warning;
    case NoticeBox::Tone::Danger: return ColorRole::Danger;
    case NoticeBox::Tone::Neutral: return ColorRole::Muted;
    }
    return ColorRole::Muted;
}

} // namespace

NoticeBox::NoticeBox(Tone tone, QWidget *parent) : QFrame(parent), m_tone(tone) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    column->setSpacing(Metrics::kSpace8);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace10);
    m_icon = new IconView({}, Metrics::kIconMedium, toneRole(tone), this);
    m_icon->hide();
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kSpace4);
    m_title = new TextLabel({}, TextStyle::BodyStrong, ColorRole::Text, this);
    m_title->setWordWrap(true);
    m_title->hide();
    texts->addWidget(m_title);
    m_text = new TextLabel({}, TextStyle::Small, ColorRole::Text, this);
    m_text->setWordWrap(true);
    texts->addWidget(m_text);
    top->addLayout(texts, 1);
    column->addLayout(top);
    m_body = new QVBoxLayout;
    m_body->setSpacing(Metrics::kSpace8);
    column->addLayout(m_body);
    setTone(tone);
}

void NoticeBox::setTone(Tone tone) {
    m_tone = tone;
    setProperty("tone", QString::fromLatin1(toneName(tone)));
    m_icon->setRole(toneRole(tone));
    // A failure is told in its own colour; other notices read as body text.
    m_text->setColorRole(tone == Tone::Danger ? ColorRole::Danger : ColorRole::Text);
    style()->unpolish(this);
    style()->polish(this);
}

void NoticeBox::setIconName(const QString &name) {
    m_icon->setName(name);
    m_icon->setVisible(!name.isEmpty());
}

void NoticeBox::setTitle(const QString &title) {
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void NoticeBox::setText(const QString &text) {
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

QString NoticeBox::text() const { return m_text->text(); }
