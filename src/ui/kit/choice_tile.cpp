/*
 * Paints a tile that stands for one choice: a lead square, a title over a caption and a radio
 * mark, with an optional footer widget below them. The setters store their value and ask for a
 * repaint; those that can change the height also tell the layout. bandHeight() is shared by the
 * size hints and paintEvent, so the painted parts stay in the top band however tall the footer
 * makes the tile. A click changes nothing here: the tile looks chosen only after setChosen(),
 * which is separate from the button's own checked state.
 */
#include "ui/kit/choice_tile.h"

#include "ui/icon.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kSquare = 34;
constexpr int kSquareLeft = Metrics::kSpace10;
constexpr int kRadio = 20;

QFont boldFont(TextStyle style) {
    QFont f = themeFont(style);
    f.setWeight(QFont::Bold);
    return f;
}

} // namespace

ChoiceTile::ChoiceTile(const QString &lead, bool leadIsIcon, QWidget *parent)
    : QAbstractButton(parent), m_lead(lead), m_leadIsIcon(leadIsIcon) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Theme::repaintOnChange(this);
}

void ChoiceTile::setTexts(const QString &title, const QString &caption) {
    m_title = title;
    m_caption = caption;
    // The texts are painted, not held in labels, so a screen reader gets them joined here, as
    // "title, caption".
    setAccessibleName(caption.isEmpty() ? title : title + QStringLiteral(", ") + caption);
    // Gaining or losing a caption moves the band between 56 and 64 pixels, so the layout has to
    // ask for the size again.
    updateGeometry();
    update();
}

void ChoiceTile::setChosen(bool chosen) {
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

// Replaces the footer and deletes the previous one; null just removes it. m_footer is a QPointer,
// so it turns null by itself if the footer is destroyed elsewhere, and the null checks still hold.
void ChoiceTile::setFooter(QWidget *footer) {
    delete m_footer;
    m_footer = footer;
    if (footer) {
        footer->setParent(this);
        // setParent() hides a widget, so it must be shown again.
        footer->show();
    }
    placeFooter();
    updateGeometry();
}

int ChoiceTile::bandHeight() const { return m_caption.isEmpty() ? 56 : 64; }

// At the hinted height placeFooter() leaves kSpace10 under the footer, which puts its top kSpace8
// above the band's lower edge.
int ChoiceTile::footerHeight() const {
    // It tucks under the caption, into the band's lower margin.
    return m_footer ? m_footer->sizeHint().height() + Metrics::kSpace10 - Metrics::kSpace8 : 0;
}

QSize ChoiceTile::sizeHint() const { return {220, bandHeight() + footerHeight()}; }
QSize ChoiceTile::minimumSizeHint() const { return {120, bandHeight() + footerHeight()}; }

void ChoiceTile::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    placeFooter();
}

// Under the texts, from where they start to the radio mark.
void ChoiceTile::placeFooter() {
    if (!m_footer)
        return;
    const int left = kSquareLeft + kSquare + Metrics::kSpace10;
    // Ends kSpace8 before the radio mark, the same right limit paintEvent gives the texts.
    const int right = width() - kRadio - Metrics::kSpace10 - Metrics::kSpace8;
    const int h = m_footer->sizeHint().height();
    // The footer hangs from the bottom edge, so extra height opens up above it. The width stops at
    // 0 when the tile is too narrow.
    m_footer->setGeometry(left, height() - Metrics::kSpace10 - h, qMax(0, right - left), h);
}

void ChoiceTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor(ColorRole::Primary);
    // The 1-pixel inset leaves room for the outer half of the thickest outline, 0.8 of its 1.6
    // pixels, which the widget's edge would clip.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(m_chosen ? primary : themeColor(ColorRole::Divider), m_chosen ? 1.6 : 1.0));
    p.setBrush(themeColor(m_chosen ? ColorRole::Tint : ColorRole::Surface));
    p.drawRoundedRect(box, Metrics::kControlRadius, Metrics::kControlRadius);

    // With a footer the lead, texts and mark keep to the band above it.
    const int band = bandHeight();
    const QRectF square(kSquareLeft, (band - kSquare) / 2.0, kSquare, kSquare);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(m_chosen ? ColorRole::Surface : ColorRole::FieldFill));
    p.drawRoundedRect(square, Metrics::kRadius10, Metrics::kRadius10);
    const QColor leadColor = m_chosen ? primary : themeColor(ColorRole::Muted);
    if (m_leadIsIcon) {
        Icon::paint(&p, square.adjusted(8, 8, -8, -8), m_lead, leadColor);
    } else {
        p.setPen(leadColor);
        QFont f = boldFont(TextStyle::Small);
        // A lead wider than 28 pixels (34 less 6) is drawn 2 pixels smaller, though not under 9.
        // It shrinks once and is not measured again.
        if (QFontMetrics(f).horizontalAdvance(m_lead) > square.width() - 6)
            f.setPixelSize(qMax(9, f.pixelSize() - 2));
        p.setFont(f);
        p.drawText(square, Qt::AlignCenter, m_lead);
    }

    const QRectF radio(width() - kRadio - Metrics::kSpace10, (band - kRadio) / 2.0, kRadio, kRadio);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_chosen ? primary : themeColor(ColorRole::Hint), 2));
    p.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (m_chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawEllipse(radio.adjusted(5, 5, -5, -5));
    }

    // The texts take what is left between the square and the radio mark, and are elided to that
    // width.
    const qreal left = square.right() + Metrics::kSpace10;
    const qreal textWidth = radio.left() - Metrics::kSpace8 - left;
    const QFont titleFont = boldFont(TextStyle::BodyStrong);
    const QFont captionFont = themeFont(TextStyle::Caption);
    const QFontMetrics tm(titleFont), cm(captionFont);
    // Without a caption the total is the title's height alone, so the title sits in the middle of
    // the band.
    const qreal total = tm.height() + (m_caption.isEmpty() ? 0 : Metrics::kTextGap + cm.height());
    qreal y = (band - total) / 2.0;
    p.setFont(titleFont);
    p.setPen(themeColor(ColorRole::Text));
    p.drawText(QRectF(left, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(m_title, Qt::ElideRight, int(textWidth)));
    if (!m_caption.isEmpty()) {
        y += tm.height() + Metrics::kTextGap;
        p.setFont(captionFont);
        p.setPen(themeColor(ColorRole::Muted));
        p.drawText(QRectF(left, y, textWidth, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   cm.elidedText(m_caption, Qt::ElideRight, int(textWidth)));
    }
}
