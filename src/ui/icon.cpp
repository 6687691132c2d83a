/*
 * Draws icons as text: the icon font turns a ligature name into one glyph. Icon::paint() does the
 * drawing, both for Icon::pixmap(), which caches its results, and for IconView; Icon::icon()
 * builds on pixmap(). Without the icon font nothing is drawn and no name counts as existing.
 */
#include "ui/icon.h"

#include "ui/fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace {

QFont iconFont(qreal pixelSize) {
    QFont font(iconFontFamily());
    // A pixel size must be above zero, so a tiny or empty rect still gets 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Keeps Qt from taking characters the icon font lacks from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace

void Icon::paint(QPainter *painter, const QRectF &rect, const QString &name, const QColor &color) {
    if (name.isEmpty() || !iconFontLoaded())
        return;
    painter->save();
    painter->setFont(iconFont(qMin(rect.width(), rect.height())));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, name);
    painter->restore();
}

QPixmap Icon::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    // The colour goes in with its alpha, so two opacities of one colour do not share a pixmap.
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size) + QLatin1Char('|') + QString::number(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Size 24 at ratio 2.0 gives 48 by 48 device pixels, still painted in 24 by 24 logical ones.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(&painter, QRectF(0, 0, size, size), name, color);
    }
    // Emptied whole rather than entry by entry; pixmaps already handed out share their data and
    // stay valid.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon Icon::icon(const QString &name, const QColor &color, int size) {
    QIcon icon;
    icon.addPixmap(pixmap(name, color, size, 1.0));
    icon.addPixmap(pixmap(name, color, size, 2.0));
    return icon;
}

bool Icon::exists(const QString &name) {
    if (name.isEmpty() || !iconFontLoaded())
        return false;
    // A ligature is one glyph about the font's size wide; unknown names spell out.
    const QFontMetricsF metrics(iconFont(48));
    // The limit is 72 pixels: one 48-pixel glyph fits, two side by side (96) do not.
    return metrics.horizontalAdvance(name) <= 48 * 1.5;
}

IconView::IconView(const QString &name, int size, ColorRole role, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_role(role) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
}

void IconView::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void IconView::setRole(ColorRole role) {
    m_role = role;
    update();
}

void IconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The role becomes a colour only here, so a repaint is enough to pick up a new palette.
    Icon::paint(&painter, rect(), m_name, themeColor(m_role));
}
