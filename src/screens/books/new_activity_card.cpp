#include "screens/books/new_activity_card.h"

#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A sheet of paper rather than a book: the card reads as "something new".
const QColor kPaper(0xFB, 0xF8, 0xF2);
const QColor kPaperEdge(0xE0, 0xD6, 0xC4);
constexpr qreal kEdgeWidth = 1.2;
constexpr qreal kRadius = 18;
} // namespace

NewActivityCard::NewActivityCard(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("newBookCard"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    auto *plus = new IconTile(QStringLiteral("add"), ColorRole::Primary, ColorRole::Tint, 44, this);
    plus->setRound(true);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(plus);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addStretch();
    m_title = new ElidedText({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    m_line = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_line->setWordWrap(true);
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
        setAccessibleName(m_title->text());
    });
}

void NewActivityCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = kEdgeWidth / 2;
    p.setPen(QPen(kPaperEdge, kEdgeWidth));
    p.setBrush(underMouse() ? kPaper.darker(103) : kPaper);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
}
