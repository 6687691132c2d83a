/*
 * Custom-painted widgets for a settings page: a grid that switches between one and two columns, a
 * palette picker, a navigation card, a compact action button and a logo preview. The widgets don't
 * depend on each other; they share theme colours and fonts, and several repaint themselves on
 * theme changes. Where a widget both measures and paints text, the two calculations use the same
 * margins and fonts and must be changed together. Setters store the new state and then ask for a
 * repaint, a new layout or both.
 */
#include "screens/books/settings_parts.h"

#include "ui/icon.h"
#include "ui/image_cache.h"
#include "ui/kit/spinner.h"
#include "ui/metrics.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace settings_detail {

namespace {

// One corner radius for the boxes drawn by paintBox and for the swatches.
constexpr qreal kTileRadius = Metrics::kControlRadius;
constexpr int kSwatchGap = 10;
constexpr int kSwatchHeight = 62;

// The card look shared by the tiles and link cards: white, thin border.
void paintBox(QPainter &p, const QRectF &box, const QColor &fill, const QColor &border, qreal width) {
    p.setPen(QPen(border, width));
    p.setBrush(fill);
    p.drawRoundedRect(box, kTileRadius, kTileRadius);
}

} // namespace

// ---- FlowGrid -----------------------------------------------------------------

FlowGrid::FlowGrid(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    // The layout adds no outer margin, so the items line up with whatever surrounds the grid.
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(Metrics::kSpace10);
    m_grid->setVerticalSpacing(Metrics::kSpace10);
}

// Swaps the item list in three steps: old items leave the layout, the new list is stored and
// parented, and relayout places and shows it. An item that is in both lists is not hidden in
// between. Dropped items stay children of this widget, so they live until the grid is destroyed or
// someone else takes or deletes them.
void FlowGrid::setItems(const QList<QWidget *> &items) {
    for (QWidget *old : std::as_const(m_items)) {
        m_grid->removeWidget(old);
        if (!items.contains(old))
            old->hide();
    }
    m_items = items;
    // Giving a widget a new parent hides it, which is why relayout calls show() on each item.
    for (QWidget *w : items)
        w->setParent(this);
    relayout();
}

void FlowGrid::setWide(bool wide) {
    if (m_wide == wide)
        return;
    m_wide = wide;
    relayout();
}

// Rebuilds the cell positions from the order of m_items. Three items in wide mode land at (0,0),
// (0,1) and (1,0); in narrow mode they take rows 0, 1 and 2 of the first column.
void FlowGrid::relayout() {
    for (QWidget *w : std::as_const(m_items))
        m_grid->removeWidget(w);
    // A single item gets the full width even in wide mode, because a second column would leave
    // half of the line blank.
    const int columns = m_wide && m_items.size() > 1 ? 2 : 1;
    for (int i = 0; i < m_items.size(); ++i) {
        m_grid->addWidget(m_items[i], i / columns, i % columns);
        m_items[i]->show();
    }
    // Both columns are set each time, since a stretch left over from wide mode would keep
    // reserving space for an empty second column. With an odd count in wide mode the second column
    // keeps its stretch, so the last item stays at half width.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    updateGeometry();
}

// ---- SwatchGrid ---------------------------------------------------------------

namespace {

// One palette as a checkable button filled with a diagonal gradient. Its accessible name doubles
// as the key by which SwatchGrid finds it.
class Swatch : public QAbstractButton {
public:
    Swatch(const BrandPalette &palette, QWidget *parent) : QAbstractButton(parent), m_palette(palette) {
        setObjectName(QStringLiteral("swatch_") + palette.name);
        setAccessibleName(palette.name);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
    }

protected:
    // A click would normally toggle a checkable button. Doing nothing here leaves the mark where
    // it is until setChosen moves it, while clicked() is still emitted.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 1.5 is half of the 3 pixel pen used when checked, so the thick outline is
        // not cut off at the edges.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, m_palette.bright);
        g.setColorAt(0.55, m_palette.primary);
        g.setColorAt(1, m_palette.dark);
        p.setPen(isChecked() ? QPen(themeColor(ColorRole::Text), 3) : Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, kTileRadius, kTileRadius);
        if (isChecked())
            Icon::paint(&p, QRectF(box.center() - QPointF(13, 13), QSizeF(26, 26)), QStringLiteral("check"),
                        themeColor(ColorRole::OnPrimary));
    }

private:
    BrandPalette m_palette;
};

} // namespace

SwatchGrid::SwatchGrid(QWidget *parent) : QWidget(parent) {
    for (const BrandPalette &palette : brandPalettes())
        m_swatches.append(new Swatch(palette, this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Checks the swatch with this name and unchecks the others; a name that matches no swatch leaves
// none checked.
void SwatchGrid::setChosen(const QString &name) {
    for (QAbstractButton *s : std::as_const(m_swatches)) {
        s->setChecked(s->accessibleName() == name);
        s->update();
    }
}

// Returns null when no palette has this name. The grid keeps ownership of the button.
QAbstractButton *SwatchGrid::swatch(const QString &name) const {
    for (QAbstractButton *s : m_swatches)
        if (s->accessibleName() == name)
            return s;
    return nullptr;
}

int SwatchGrid::heightForWidth(int) const {
    // Rounds up to full lines of four: seven swatches give (7 + 3) / 4 = 2 lines, and so a height
    // of 2 * 62 + 10 = 134. The width plays no part, as the swatch height is fixed.
    const int lines = (int(m_swatches.size()) + 3) / 4;
    return lines * kSwatchHeight + (lines - 1) * kSwatchGap;
}

QSize SwatchGrid::sizeHint() const { return {320, heightForWidth(320)}; }

void SwatchGrid::resizeEvent(QResizeEvent *) {
    // Four equal columns with three gaps between them: at a width of 320 each swatch gets (320 -
    // 30) / 4 = 72. The lower bound of 1 keeps the width positive in a very narrow widget.
    const int w = qMax(1, (width() - 3 * kSwatchGap) / 4);
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setGeometry((i % 4) * (w + kSwatchGap), (i / 4) * (kSwatchHeight + kSwatchGap), w, kSwatchHeight);
}

// ---- LinkCard -----------------------------------------------------------------

LinkCard::LinkCard(const QString &iconName, ColorRole color, ColorRole tint, QWidget *parent)
    : QAbstractButton(parent), m_icon(iconName), m_color(color), m_tint(tint) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Theme::repaintOnChange(this);
}

void LinkCard::setTexts(const QString &title, const QString &caption) {
    m_title = title;
    m_caption = caption;
    setAccessibleName(title);
    // The caption wraps, so a new text can change the height the card needs; a repaint alone would
    // keep the old one.
    updateGeometry();
    update();
}

// Shared by measuring and painting so that both wrap the caption at the same width. The text
// starts at 66, after margin, icon tile and gap, and leaves 36 for the chevron: a 300 wide card
// has 198 for text, ending at 264, just before the chevron at 266. The height is left at 0 because
// callers use the left edge and width only.
QRectF LinkCard::textRect(int width) const { return QRectF(14 + 40 + 12, 14, qMax(40, width - 66 - 36), 0); }

int LinkCard::heightForWidth(int width) const {
    const QRectF r = textRect(width);
    const QFontMetrics tm(themeFont(TextStyle::CardTitle));
    const QFontMetrics cm(themeFont(TextStyle::Caption));
    const int caption = cm.boundingRect(QRect(0, 0, int(r.width()), 1000), Qt::TextWordWrap, m_caption).height();
    // Margins, title line, gap of 2 and wrapped caption. A title of 20 and a caption of 32 give
    // 82; with short texts the minimum of 68 applies, which is the 40 pixel tile with 14 above and
    // below.
    return qMax(68, 14 + tm.height() + 2 + caption + 14);
}

QSize LinkCard::sizeHint() const { return {300, heightForWidth(300)}; }
QSize LinkCard::minimumSizeHint() const { return {160, 68}; }

void LinkCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
             underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface),
             themeColor(ColorRole::Divider), 1);
    const QRectF tile(14, (height() - 40) / 2.0, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(m_tint));
    p.drawRoundedRect(tile, Metrics::kRadius12, Metrics::kRadius12);
    Icon::paint(&p, tile.adjusted(9, 9, -9, -9), m_icon, themeColor(m_color));
    Icon::paint(&p, QRectF(width() - 34, (height() - 22) / 2.0, 22, 22), QStringLiteral("chevron_right"),
                themeColor(ColorRole::Hint));

    const QRectF r = textRect(width());
    const QFont titleFont = themeFont(TextStyle::CardTitle);
    const QFont captionFont = themeFont(TextStyle::Caption);
    const QFontMetrics tm(titleFont), cm(captionFont);
    const int captionHeight = cm.boundingRect(QRect(0, 0, int(r.width()), 1000), Qt::TextWordWrap, m_caption).height();
    // Centres the text block as a whole, since a layout may make the card taller than
    // heightForWidth asks for, for example beside a taller neighbour.
    qreal y = (height() - (tm.height() + 2 + captionHeight)) / 2.0;
    p.setFont(titleFont);
    p.setPen(themeColor(ColorRole::Text));
    p.drawText(QRectF(r.left(), y, r.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(m_title, Qt::ElideRight, int(r.width())));
    y += tm.height() + 2;
    p.setFont(captionFont);
    p.setPen(themeColor(ColorRole::Muted));
    p.drawText(QRectF(r.left(), y, r.width(), captionHeight), Qt::AlignLeft | Qt::TextWordWrap, m_caption);
}

// ---- ActionButton -------------------------------------------------------------

ActionButton::ActionButton(const QString &iconName, ColorRole role, bool outlined, QWidget *parent)
    : QAbstractButton(parent), m_icon(iconName), m_role(role), m_outlined(outlined), m_spin(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    setFont(themeFont(TextStyle::CardTitle));
    // About 60 repaints a second. The timer carries no animation state: paintEvent derives the arc
    // from the clock, and setBusy runs the timer only while busy.
    m_spin->setInterval(16);
    connect(m_spin, &QTimer::timeout, this, [this] { update(); });
    Theme::repaintOnChange(this);
}

void ActionButton::setIconName(const QString &name) {
    m_icon = name;
    update();
}

void ActionButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void ActionButton::setFullWidth(bool full) {
    setSizePolicy(full ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ActionButton::sizeHint() const {
    const int advance = QFontMetrics(font()).horizontalAdvance(text());
    // Margins of 14 and 16 around an 18 pixel icon, a gap of 8 and the caption. A caption of 60
    // gives 116, for which paintEvent computes a room of 62, so the text is not elided at its
    // preferred size.
    return {qMax(64, 14 + 18 + 8 + advance + 16), m_outlined ? 42 : 38};
}

QSize ActionButton::minimumSizeHint() const { return {64, m_outlined ? 42 : 38}; }

void ActionButton::mousePressEvent(QMouseEvent *event) {
    // Without the base handler the button never goes down, so the release that follows does not
    // click. Accepting the event keeps it from passing to the parent widget.
    if (m_busy) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ActionButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Hover feedback needs a button that is enabled and not busy. A busy button keeps its role
    // colour, while a disabled one turns to the hint colour.
    const bool live = isEnabled() && !m_busy;
    const QColor color = isEnabled() ? themeColor(m_role) : themeColor(ColorRole::Hint);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_outlined) {
        p.setPen(QPen(isEnabled() ? color : themeColor(ColorRole::Divider), 1.2));
        p.setBrush(live && underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
        p.drawRoundedRect(box, Metrics::kRadius12, Metrics::kRadius12);
    } else if (live && underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Background));
        p.drawRoundedRect(box, Metrics::kRadius10, Metrics::kRadius10);
    }
    const QFontMetrics fm(font());
    const int iconSize = 18;
    const int room = width() - 28 - iconSize - 8;
    const QString caption = fm.elidedText(text(), Qt::ElideRight, qMax(0, room));
    const int content = iconSize + 8 + fm.horizontalAdvance(caption);
    // Icon and caption are centred as one group, but never start left of 14. At a width of 200
    // with a caption of 60 the group is 86 wide and starts at 57, so the text begins at 83.
    const qreal left = qMax(14.0, (width() - content) / 2.0);
    const QRectF iconBox(left, (height() - iconSize) / 2.0, iconSize, iconSize);
    if (m_busy)
        Spinner::paintArc(&p, iconBox.adjusted(1, 1, -1, -1), color, QDateTime::currentMSecsSinceEpoch());
    else if (!m_icon.isEmpty())
        Icon::paint(&p, iconBox, m_icon, color);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(iconBox.right() + 8, 0, width() - iconBox.right() - 8, height()),
               Qt::AlignLeft | Qt::AlignVCenter, caption);
}

// ---- LogoPreview --------------------------------------------------------------

LogoPreview::LogoPreview(QWidget *parent) : QWidget(parent) {
    setFixedSize(64, 64);
    Theme::repaintOnChange(this);
}

void LogoPreview::setUrl(const QUrl &url) {
    // The old object is the context passed to the previous load, so that fetch is let go before
    // the state for the new address is set.
    delete m_load;
    m_load = nullptr;
    m_url = url;
    m_image = QImage();
    if (url.isEmpty()) {
        m_state = State::None;
        update();
        return;
    }
    // State and context are set before load() is called, so an answer delivered during that call
    // is not overwritten by Loading.
    m_state = State::Loading;
    m_load = new QObject(this);
    ImageCache::shared().load(url, m_load, [this](const QImage &image) {
        m_image = image;
        // A null image is how a failed fetch shows itself here.
        m_state = image.isNull() ? State::Failed : State::Shown;
        update();
    });
    update();
}

void LogoPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(themeColor(ColorRole::Divider), 1));
    p.setBrush(themeColor(m_state == State::Shown ? ColorRole::Surface : ColorRole::FieldFill));
    p.drawRoundedRect(box, Metrics::kRadius12, Metrics::kRadius12);
    if (m_state == State::Shown) {
        // Scales the picture to fit with 4 pixels free on each side, keeping its proportions:
        // inside the 63 by 63 box, a 200 by 100 image becomes 55 by 27.5. Small pictures are
        // scaled up as well.
        const QSizeF fit = QSizeF(m_image.size()).scaled(box.size() - QSizeF(8, 8), Qt::KeepAspectRatio);
        p.drawImage(QRectF(box.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), m_image);
        return;
    }
    // While loading, the empty box alone is drawn, without an icon.
    if (m_state == State::Loading)
        return;
    Icon::paint(&p, QRectF(box.center() - QPointF(14, 14), QSizeF(28, 28)),
                m_state == State::Failed ? QStringLiteral("broken_image") : QStringLiteral("image"),
                themeColor(ColorRole::Hint));
}

} // namespace settings_detail
