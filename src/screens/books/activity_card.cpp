/*
 * Builds and paints one card of the book grid and its star button, and turns clicks into signals.
 * The card keeps its own copy of the book and a fixed active flag, so a change in either needs a
 * new card. A click on the star emits favouriteRequested, and a click elsewhere on the card emits
 * openRequested; both carry the stored book and change nothing here. Language changes rewrite the
 * texts, while theme and hover changes repaint.
 */
#include "screens/books/activity_card.h"

#include "l10n/locale_controller.h"
#include "screens/books/book_query.h"
#include "ui/activity_book.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The star's gold is the one colour of the chooser that no palette carries:
// a favourite looks the same in every book's colours.
constexpr qreal kActiveBorder = 1.6;
// Alpha of the cover colour laid over the surface on the active card: 7 percent tint, so the text
// on it stays readable.
constexpr double kActiveFill = 0.07;
} // namespace

// The flag is set here and has no setter: a click leaves the star as drawn, and a changed
// favourite needs a new star.
FavouriteStar::FavouriteStar(bool favourite, QWidget *parent) : QAbstractButton(parent), m_favourite(favourite) {
    setObjectName(QStringLiteral("favouriteStar"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the star, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    onLanguageChange(this, [this] {
        // The tip names what a click asks for, not the present state, and also serves as the
        // accessible name because the button has no text.
        const QString tip = m_favourite
                                ? tr2(QStringLiteral("Quitar de favoritos"), QStringLiteral("Remove from favourites"))
                                : tr2(QStringLiteral("Marcar como favorito"), QStringLiteral("Mark as favourite"));
        setToolTip(tip);
        setAccessibleName(tip);
    });
    Theme::repaintOnChange(this);
}

void FavouriteStar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::FieldFill));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    QColor color = themeColor(ColorRole::Star);
    if (!m_favourite) {
        color = themeColor(ColorRole::Muted);
        color.setAlphaF(0.6f);
    }
    const QRectF glyph(QPointF(0, 0), QSizeF(22, 22));
    // Centres the 22-pixel glyph: in the 36 by 36 size hint the centres are 18 and 11, so it moves
    // by 7 and covers 7 to 29.
    Icon::paint(&p, glyph.translated(QRectF(rect()).center() - glyph.center()),
                m_favourite ? QStringLiteral("star") : QStringLiteral("star_border"), color);
}

ActivityCard::ActivityCard(const IssueToTrack &book, const QColor &cover, bool active, QWidget *parent)
    : QAbstractButton(parent), m_book(book), m_cover(cover), m_active(active) {
    setObjectName(QStringLiteral("bookCard_%1").arg(book.id));
    setCursor(Qt::PointingHandCursor);
    // Must come before setChecked(), which a button that is not checkable ignores.
    setCheckable(true);
    setChecked(active);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace12);
    row->setSpacing(Metrics::kRowGap);
    m_face = new ActivityBook(book, {52, 62}, active, this);
    // Children that ignore the mouse let hover and clicks through to the card. The star is left
    // without this flag, so it takes its own clicks and they do not open the book.
    m_face->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_face);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kSpace4);
    // This stretch and the one after the meta line keep the two texts centred against the cover.
    texts->addStretch();
    m_name = new ElidedText(book.name, TextStyle::TitleMedium, ColorRole::Text, this);
    m_name->setObjectName(QStringLiteral("bookName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_name);
    m_meta = new ElidedText({}, TextStyle::Small, ColorRole::Muted, this);
    m_meta->setObjectName(QStringLiteral("bookMeta"));
    m_meta->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_meta);
    texts->addStretch();
    row->addLayout(texts, 1);

    m_star = new FavouriteStar(book.favourite, this);
    row->addWidget(m_star);
    auto *chevron = new IconView(QStringLiteral("chevron_right"), 22, ColorRole::Hint, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);

    connect(this, &QAbstractButton::clicked, this, [this] { emit openRequested(m_book); });
    connect(m_star, &QAbstractButton::clicked, this, [this] { emit favouriteRequested(m_book); });
    onLanguageChange(this, [this] { retranslate(); });
    Theme::repaintOnChange(this);
}

QAbstractButton *ActivityCard::star() const { return m_star; }

QString ActivityCard::metaText() const { return m_meta->text(); }

void ActivityCard::retranslate() {
    // The meta line is set first because the accessible name reads it back.
    m_meta->setText(BookQuery::metaLine(m_book));
    setAccessibleName(m_book.name + QStringLiteral(", ") + m_meta->text());
}

QSize ActivityCard::sizeHint() const { return {320, 86}; }

void ActivityCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_active) {
        QColor fill = m_cover;
        fill.setAlphaF(float(kActiveFill));
        // A pen straddles its path, so the box is inset by half the border, 0.8 of 1.6, to keep
        // the whole stroke inside the widget.
        const qreal half = kActiveBorder / 2;
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(Qt::NoPen);
        // An opaque surface goes under the tint, which alone would let the parent's background
        // show through.
        p.setBrush(themeColor(ColorRole::Surface));
        p.drawRoundedRect(box, Metrics::kRadius18, Metrics::kRadius18);
        p.setBrush(fill);
        p.drawRoundedRect(box, Metrics::kRadius18, Metrics::kRadius18);
        p.setPen(QPen(m_cover, kActiveBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, Metrics::kRadius18, Metrics::kRadius18);
    } else {
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius18, Metrics::kRadius18);
    }
    // The dashed ring is drawn last, over either look. Its inset and its radius both shrink by 3,
    // so its corners run parallel to the card's.
    if (hasFocus()) {
        QPen focus(themeColor(ColorRole::Primary), 1.5, Qt::DashLine);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), Metrics::kRadius18 - 3, Metrics::kRadius18 - 3);
    }
}
