/*
 * Lays out a coloured notice: an icon beside a title and a text, a column for further content
 * below, and an optional close button over the corner. Its colour comes from a tone, drawn through
 * the style sheet by way of the "tone" property, or from a role, painted here by hand. Whether
 * m_role is set decides between the two, so the later call of setTone() and setRole() wins.
 * Pressing the close button only emits closed(); hiding the box is up to whoever listens.
 */
#include "ui/kit/notice_box.h"

#include "ui/icon.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/restyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kNoticeCross = 28; // the close button's diameter

// These words are the values the style sheet's tone rules match on, so the two must change
// together.
const char *toneName(NoticeBox::Tone tone) {
    switch (tone) {
    case NoticeBox::Tone::Info: return "info";
    case NoticeBox::Tone::Warning: return "warning";
    case NoticeBox::Tone::Danger: return "danger";
    case NoticeBox::Tone::Neutral: return "neutral";
    }
    // Reached only by a value outside the enum; with no default case, the compiler can warn when a
    // new tone is left out.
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
    // Needs the icon and the labels to exist, as it colours them; the close button may still be
    // null.
    setTone(tone);
    Theme::repaintOnChange(this);
}

void NoticeBox::setTone(Tone tone) {
    m_tone = tone;
    // Without this, paintEvent() would go on painting the old role over the tone.
    m_role.reset();
    setProperty("tone", QString::fromLatin1(toneName(tone)));
    m_icon->setRole(toneRole(tone));
    // A failure is told in its own colour; other notices read as body text.
    m_text->setColorRole(tone == Tone::Danger ? ColorRole::Danger : ColorRole::Text);
    if (m_close)
        m_close->setRole(toneRole(tone));
    repolish();
}

void NoticeBox::setRole(ColorRole role) {
    m_role = role;
    // No tone rule of the style sheet matches: the box paints itself.
    setProperty("tone", QString());
    m_icon->setRole(role);
    // Undoes the red text a Danger tone may have left.
    m_text->setColorRole(ColorRole::Text);
    if (m_close)
        m_close->setRole(role);
    repolish();
}

// The button is made on the first request and afterwards only shown or hidden. The margin is
// widened in that same step, so turning it off and on doesn't widen it again.
void NoticeBox::setClosable(bool closable) {
    if (closable && !m_close) {
        m_close = new IconButton(QStringLiteral("close"), QString(), this);
        m_close->setDiameter(kNoticeCross);
        // Takes the colour in force now, as the role or tone may have been set before the button
        // existed.
        m_close->setRole(m_role.value_or(toneRole(m_tone)));
        connect(m_close, &QAbstractButton::clicked, this, &NoticeBox::closed);
        QMargins margins = layout()->contentsMargins();
        // The button is not in the layout, so the text is kept clear of it by hand: the right
        // margin goes from Metrics::kSpace12 to that plus 28.
        margins.setRight(margins.right() + kNoticeCross);
        layout()->setContentsMargins(margins);
    }
    if (m_close)
        m_close->setVisible(closable);
}

void NoticeBox::repolish() {
    // Qt doesn't look at property selectors again when a dynamic property changes, so the style
    // has to be applied anew.
    restyle(this);
    // Going from one role to another leaves the property empty both times; the painted colours
    // still have to change.
    update();
}

void NoticeBox::paintEvent(QPaintEvent *event) {
    if (!m_role)
        return QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(themeColor(*m_role), 1));
    p.setBrush(washed(*m_role, Wash::Soft));
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the line whole: in a box
    // 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kControlRadius, Metrics::kControlRadius);
}

void NoticeBox::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // Being outside the layout, the button has to follow the right edge by hand.
    if (m_close)
        m_close->move(width() - kNoticeCross - Metrics::kSpace6, Metrics::kSpace6);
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
    // A hidden label takes no room, so a notice with only a title leaves no gap under it.
    m_text->setVisible(!text.isEmpty());
}

QString NoticeBox::text() const { return m_text->text(); }
