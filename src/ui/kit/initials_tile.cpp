/*
 * Paints a short text or an icon on a coloured shape. Both setRole() and setBrand() go through
 * setLook(), and paintEvent() picks the background and the ink from the look, then draws the icon
 * if one is set and text() otherwise. The colours by name are computed from the name alone, while
 * the other looks may read the theme.
 */
#include "ui/kit/initials_tile.h"

#include "ui/icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// The first n user-perceived characters of text.
QString firstGraphemes(const QString &text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // toNextBoundary() gives -1 once the text has run out; end then keeps the last boundary,
        // so a text shorter than n comes back whole and an empty one stays empty.
        if (next < 0)
            break;
        end = int(next);
    }
    return text.left(end);
}

} // namespace

InitialsTile::InitialsTile(const QString &name, int side, QWidget *parent)
    : QWidget(parent), m_name(name), m_side(side) {
    setObjectName(QStringLiteral("initialsTile"));
    setFixedSize(side, side);
    setAccessibleName(initials(name));
}

QString InitialsTile::initials(const QString &name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Skipping empty parts means blanks around or between the words do not count, and a name of
    // blanks alone falls to the "?".
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return firstGraphemes(words[0], 2).toUpper();
    return (firstGraphemes(words[0], 1) + firstGraphemes(words[1], 1)).toUpper();
}

int InitialsTile::hue(const QString &name) {
    int h = 0;
    for (const QChar unit : name.toLower())
        h = (h + 7 * unit.unicode()) % 360;
    return h;
}

// Shares its hue with foreground(); the lightness of 0.90 against 0.32 is what makes the ink stand
// out.
QColor InitialsTile::background(const QString &name) { return QColor::fromHslF(hue(name) / 360.0, 0.42, 0.90); }

QColor InitialsTile::foreground(const QString &name) { return QColor::fromHslF(hue(name) / 360.0, 0.55, 0.32); }

void InitialsTile::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void InitialsTile::setRound(bool round) {
    m_round = round;
    update();
}

void InitialsTile::setLook(Look look) {
    // The looks in a role or on the brand read the palette, so follow its switch.
    if (look != Look::ByName && !m_repaints) {
        m_repaints = true;
        Theme::repaintOnChange(this);
    }
    m_look = look;
    update();
}

// Without a role this also ends a brand look; m_role keeps its last value, unused until the washed
// look returns.
void InitialsTile::setRole(std::optional<ColorRole> role) {
    if (role)
        m_role = *role;
    setLook(role ? Look::Washed : Look::ByName);
}

void InitialsTile::setBrand(std::optional<QColor> fill) {
    m_fill = fill;
    setLook(Look::Brand);
}

void InitialsTile::setText(const QString &text) {
    m_text = text;
    // The parameter hides the method, hence this->: an empty text must announce the name's
    // initials, not nothing.
    setAccessibleName(this->text());
    update();
}

QString InitialsTile::text() const { return m_text.isEmpty() ? initials(m_name) : m_text; }

void InitialsTile::setIconName(const QString &name) {
    m_iconName = name;
    update();
}

void InitialsTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal radius = m_round ? m_side / 2.0 : m_radius;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    QColor ink;
    switch (m_look) {
    case Look::ByName:
        painter.fillPath(shape, background(m_name));
        ink = foreground(m_name);
        break;
    case Look::Washed:
        painter.fillPath(shape, washed(m_role, Wash::Soft));
        ink = themeColor(m_role);
        break;
    case Look::Brand:
        if (m_fill)
            painter.fillPath(shape, *m_fill);
        else
            painter.fillPath(shape, AppColors::brandGradient(QRectF(rect())));
        ink = themeColor(ColorRole::OnPrimary);
        break;
    }
    // The icon takes precedence over any text, in the ink of the current look.
    if (!m_iconName.isEmpty()) {
        const qreal glyph = qRound(m_side * 0.52);
        Icon::paint(&painter, QRectF((m_side - glyph) / 2, (m_side - glyph) / 2, glyph, glyph), m_iconName, ink);
        return;
    }
    QFont font = Theme::instance().font(TextStyle::Body);
    // A side of 44 gives 15.84, rounded to 16. At least 1, because setPixelSize() rejects 0, which
    // a side of 1 would round to.
    font.setPixelSize(qMax(1, qRound(m_side * 0.36)));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
