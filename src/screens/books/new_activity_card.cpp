/*
 * A clickable card that invites the user to start a new book: a round plus icon, a title over a
 * caption of at most two lines, and a chevron. The constructor builds the row from child widgets,
 * while paintEvent draws the sheet behind them, so text and background are handled apart. Both
 * texts start empty and are filled by the language callback.
 */
#include "screens/books/new_activity_card.h"

#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The outline is stroked centred on its path, so paintEvent insets the rectangle by half of this,
// 0.6, to keep the whole line inside the widget.
constexpr qreal kEdgeWidth = 1.2;
} // namespace

NewActivityCard::NewActivityCard(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("newBookCard"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace12);
    row->setSpacing(Metrics::kRowGap);
    auto *plus = new IconTile(QStringLiteral("add"), ColorRole::Primary, ColorRole::Tint, Metrics::kLeadLarge, this);
    plus->setRound(true);
    // Like the texts and the chevron, the icon lets mouse events through, so a press anywhere on
    // the card reaches the button itself.
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(plus);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    texts->addStretch();
    m_title = new ElidedText({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    m_line = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_line->setWordWrap(true);
    // Room for two wrapped lines plus 2 pixels: with a line spacing of 16 the cap is 34, which
    // keeps a long translation from stretching the card.
    m_line->setMaximumHeight(2 * QFontMetrics(m_line->font()).lineSpacing() + 2);
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_line);
    texts->addStretch();
    row->addLayout(texts, 1);
    auto *chevron = new IconView(QStringLiteral("chevron_right"), 22, ColorRole::Hint, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    onLanguageChange(this, [this] {
        m_title->setText(tr2(QStringLiteral("Crear asunto a controlar"), QStringLiteral("Create issue to track")));
        m_line->setText(tr2(QStringLiteral("Un libro nuevo para lo que quieras controlar"),
                            QStringLiteral("A new book for whatever you want to keep track of")));
        // The button's own text() is never set here, so the accessible name is taken from the
        // title, after it has been translated.
        setAccessibleName(m_title->text());
    });
}

void NewActivityCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = kEdgeWidth / 2;
    // A sheet of paper rather than a book: the card reads as "something new".
    const QColor paper = themeColor(ColorRole::Paper);
    p.setPen(QPen(themeColor(ColorRole::PaperEdge), kEdgeWidth));
    p.setBrush(underMouse() ? paper.darker(103) : paper);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), Metrics::kRadius18, Metrics::kRadius18);
}
