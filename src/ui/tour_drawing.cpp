/*
 * Paints the phone pictures of the tour with QPainter, from single texts, icons and cards up to a
 * whole framed phone. tourPhonePicture sits at the top: on a cache miss it makes a transparent
 * canvas, has tourPaintPhone draw the body, the caller's content, the status bar and the home
 * indicator, then stores the result. The pieces are measured at the canvas's fixed 96 dots per
 * inch, not the screen's, so a layout comes out the same on any display. While a picture is
 * painted, a shared pointer, s_tourCuts, collects the texts that had to be shortened, and
 * tourPictureCuts hands them out later by key. The caches and that pointer are plain statics
 * without a lock, so painting belongs on one thread.
 */
#include "ui/tour_drawing.h"

#include "ui/fonts.h"
#include "ui/icon.h"
#include "ui/painted_blur.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Phone body and screen.
constexpr QRgb kTourBodyTop = 0x232A3D;
constexpr QRgb kTourBodyBottom = 0x080B14;
constexpr QRgb kTourScreenTop = 0xFBFCFF;
constexpr QRgb kTourScreenBottom = 0xEEF1F8;
constexpr double kTourBodyRadius = 38;
// The body's radius less the 7 px bezel, so both corners share a centre and the bezel keeps its
// width round them.
constexpr double kTourScreenRadius = 31;
constexpr QSizeF kTourHomeIndicator{86, 4};
constexpr double kTourHomeGap = 7;
constexpr QSizeF kTourCameraPill{58, 15};
constexpr double kTourDash = 5;
constexpr double kTourDashGap = 4;
// The pictures are drawn on canvases of 96 dots per inch, so a style's
// pixel size is its point size in those dots.
constexpr int kTourDotsPerMeter = 3780;
// 72 points over 96 dots: a style of size 12 asks for 9 points, which the canvas turns back into
// 12 pixels.
constexpr double kTourPointsPerPixel = 0.75;

// While a picture is painted, the texts its pieces cut short.
QStringList *s_tourCuts = nullptr;

// Does nothing unless tourPhonePicture is painting, so the text helpers can also be used on other
// painters without leaving records behind.
void noteTourCut(const QString &text, const QString &shown) {
    if (s_tourCuts && shown != text)
        s_tourCuts->append(text);
}

// Kept apart from the picture cache, so a picture's cuts can still be read after its image has
// been evicted.
QHash<QString, QStringList> &tourCutsByKey() {
    static QHash<QString, QStringList> cuts;
    return cuts;
}

// Rounds up so that a fractional ratio loses no edge: 264 × 512 at 1.1 is 290.4 × 563.2 and
// becomes 291 × 564 device pixels. With the ratio set on the image, callers go on drawing in
// logical pixels.
QImage tourCanvas(const QSize &size, qreal dpr) {
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.setDotsPerMeterX(kTourDotsPerMeter);
    image.setDotsPerMeterY(kTourDotsPerMeter);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    return image;
}

QPainterPath roundedPath(const QRectF &rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Leaves its own pen and brush set on the painter, so the caller must set them again before
// drawing on.
void tourStatusBar(QPainter &p, double width) {
    const QColor dark = TourColor::of(TourColor::kMainText);
    const QRectF row(15, 7, width - 15 - 13, 13);
    tourText(p, row, tourStyle(700, dark, 10), QStringLiteral("9:41"));
    // The icons are laid from the right edge inwards, which is why the battery comes first. On the
    // 250 px screen the row ends at 237, so they are centred on 232, 218 and 204.
    double x = row.right() - 10;
    for (const char *icon : {"battery_full", "wifi", "signal_cellular_alt"}) {
        tourIcon(p, QPointF(x + 5, row.center().y()), 10, QString::fromLatin1(icon), dark);
        x -= 10 + 4;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(TourColor::of(kTourBodyBottom));
    const QRectF camera(QPointF((width - kTourCameraPill.width()) / 2, 4), kTourCameraPill);
    p.drawRoundedRect(camera, camera.height() / 2, camera.height() / 2);
}

// Each closed contour of a path on its own, as the path's moves split it.
QList<QPainterPath> splitContours(const QPainterPath &outline) {
    QList<QPainterPath> contours;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) {
            contours.append(QPainterPath(QPointF(e.x, e.y)));
        } else if (contours.isEmpty()) {
            // Elements ahead of the first move have no contour to join; calling last() on the
            // empty list would be invalid.
            continue;
        } else if (e.isLineTo()) {
            contours.last().lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < outline.elementCount()) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element end = outline.elementAt(i + 2);
            contours.last().cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            // A cubic curve takes three elements, the first control point and two data elements;
            // the two just read are skipped so they are not taken for elements of their own.
            i += 2;
        }
    }
    return contours;
}

} // namespace

namespace TourColor {
// The QColor constructor ignores the alpha byte of an QRgb, so the six-digit constants start out
// opaque and opacity alone decides.
QColor of(QRgb rgb, double opacity) {
    QColor colour(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}
// Multiplies the alpha rather than replacing it, so a colour already at 0.5 faded by 0.2 ends at
// 0.1.
QColor faded(const QColor &colour, double opacity) {
    QColor out = colour;
    out.setAlphaF(float(colour.alphaF() * opacity));
    return out;
}
} // namespace TourColor

QFont TourStyle::font() const {
    QFont f(appFontFamily());
    f.setPointSizeF(size * kTourPointsPerPixel);
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    // Without hinting, advances scale with the size instead of snapping to whole pixels, so a text
    // measured at one pixel ratio fits the same at another.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double TourStyle::lineHeight() const {
    // Only the probe's resolution matters, so one pixel is enough; metrics made without a device
    // would follow the screen's dots per inch and disagree with the canvas.
    QImage probe = tourCanvas(QSize(1, 1), 1);
    return QFontMetricsF(font(), &probe).height();
}

double TourStyle::width(const QString &text) const {
    QImage probe = tourCanvas(QSize(1, 1), 1);
    return QFontMetricsF(font(), &probe).horizontalAdvance(text);
}

TourStyle tourStyle(int weight, const QColor &colour, double size, double spacing) {
    return TourStyle{weight, colour, size, spacing};
}

void tourText(QPainter &p, const QRectF &rect, const TourStyle &style, const QString &text, Qt::Alignment align) {
    const QFont font = style.font();
    const QFontMetricsF metrics(font, p.device());
    p.save();
    p.setFont(font);
    p.setPen(style.colour);
    // Half a pixel of slack keeps rounding from cutting a text whose slot was measured for it:
    // 100.3 px of text in a 100 px rect stays whole.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width() + 0.5);
    noteTourCut(text, shown);
    p.drawText(rect, int(align) | Qt::TextSingleLine, shown);
    p.restore();
}

// Collects the lines first and draws them afterwards through tourText. The height returned is the
// number of lines drawn times the font's height, so a caller can place the next piece right below.
double tourWrapped(QPainter &p, const QRectF &rect, const TourStyle &style, const QString &text, int maxLines) {
    const QFont font = style.font();
    QTextLayout layout(text, font, p.device());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QString> lines;
    double y = 0;
    const QFontMetricsF metrics(font, p.device());
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        // The last permitted line takes all the remaining text, not just what the layout would
        // break off, so the ellipsis shows that more follows. With maxLines 2 this is met at the
        // second line; if the rest fits, elidedText returns it unchanged and no cut is noted.
        // maxLines must be at least 1 for the limit to apply.
        if (int(lines.size()) == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << metrics.elidedText(rest, Qt::ElideRight, rect.width());
            noteTourCut(rest, lines.last());
            break;
        }
        // The layout counts the space at a break as part of the line; trimming keeps it out of the
        // width tourText measures.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const double height = metrics.height();
    for (const QString &line : lines) {
        tourText(p, QRectF(rect.left(), rect.top() + y, rect.width(), height), style, line);
        y += height;
    }
    return y;
}

// Scales in proportion: a text 120 px wide at size 16 in a 90 px slot gives 12. A text that
// already fits, or measures nothing, keeps its size, which also keeps zero out of the division.
double tourAmountSize(const TourStyle &style, const QString &text, double width) {
    const double natural = style.width(text);
    if (natural <= width || natural <= 0)
        return style.size;
    return style.size * width / natural;
}

void tourAmount(QPainter &p, const QRectF &rect, const TourStyle &style, const QString &text, Qt::Alignment align) {
    TourStyle fitted = style;
    // Letter spacing is absolute and does not shrink with the size, so a spaced style can also
    // stay too wide after the scaling. The quarter-pixel steps below end once the size is 4 or
    // less, and the text is then drawn whole even if it is still wider than rect.
    fitted.size = tourAmountSize(style, text, rect.width());
    // A size rounded up by the font engine may still be a hair too wide.
    while (fitted.size > 4 && fitted.width(text) > rect.width())
        fitted.size -= 0.25;
    const QFont font = fitted.font();
    p.save();
    p.setFont(font);
    p.setPen(fitted.colour);
    p.drawText(rect, int(align) | Qt::TextSingleLine, text);
    p.restore();
}

void tourIcon(QPainter &p, const QPointF &centre, double size, const QString &name, const QColor &colour) {
    Icon::paint(&p, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), name, colour);
}

void tourEmoji(QPainter &p, const QPointF &centre, double size, const QString &emoji) {
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPointSizeF(size * kTourPointsPerPixel);
    p.save();
    p.setFont(font);
    p.setPen(TourColor::of(TourColor::kMainText));
    // Twice the size leaves room round the glyph, whose line can be taller than the nominal size,
    // and the alignment still centres it.
    const double box = size * 2;
    p.drawText(QRectF(centre.x() - box / 2, centre.y() - box / 2, box, box), Qt::AlignCenter, emoji);
    p.restore();
}

void tourRoundShadow(QPainter &p, const QRectF &rect, double radius, const QColor &colour, double drop, double blur) {
    const QPainterPath path = roundedPath(rect, radius);
    // The callback holds path by reference, so it must have run by the time this function returns.
    paintDropShadow(p, colour, 0, drop, blur, [&path](QPainter &lp, const QColor &ink) { lp.fillPath(path, ink); });
}

void tourCard(QPainter &p, const QRectF &rect, double radius, const QColor &border, bool shadow, const QColor &fill) {
    if (shadow)
        tourRoundShadow(p, rect, radius, TourColor::of(TourColor::kShadowInk, 0.04), 3, 10);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // A 1 px pen straddles its outline, so half a pixel of inset puts the whole border inside rect
    // on full pixels; the radius shrinks by the same half to keep the border's outer corner at the
    // radius asked for.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    p.restore();
}

void tourIconTile(QPainter &p, const QPointF &topLeft, const QString &icon, const QColor &colour) {
    const QRectF tile(topLeft, QSizeF(kTourIconTile, kTourIconTile));
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, TourColor::faded(colour, 0.20));
    fill.setColorAt(1, TourColor::faded(colour, 0.08));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TourColor::faded(colour, 0.18), 1));
    p.setBrush(fill);
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    p.restore();
    tourIcon(p, tile.center(), 17.6, icon, colour);
}

// Has to use the same weight and size as tourChip's text, with 7 px of padding at each end; the
// colour plays no part in measuring.
double tourChipWidth(const QString &text) { return tourStyle(700, Qt::black, 9).width(text) + 2 * 7; }

void tourChip(QPainter &p, const QPointF &topLeft, const QString &text, const QColor &colour, bool solid,
              double maxWidth) {
    // A 50 px text makes a 64 px pill. Capped at 40 by maxWidth, the pill leaves 26 px for the
    // text, which tourText then cuts and records.
    double width = tourChipWidth(text);
    if (maxWidth > 0)
        width = qMin(width, maxWidth);
    const QRectF pill(topLeft, QSizeF(width, kTourChipHeight));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(solid ? colour : TourColor::faded(colour, 0.12));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.restore();
    tourText(p, pill.adjusted(7, 0, -7, 0), tourStyle(700, solid ? TourColor::of(TourColor::kWhite) : colour, 9), text,
             Qt::AlignCenter);
}

double tourLabel(QPainter &p, const QPointF &topLeft, double width, const QString &text) {
    const TourStyle style = tourStyle(800, TourColor::of(TourColor::kFaintText), 9, 0.8);
    const double height = style.lineHeight();
    tourText(p, QRectF(topLeft, QSizeF(width, height)), style, text.toUpper());
    return height;
}

void tourGhostButton(QPainter &p, const QPointF &topLeft, const QString &icon, const QColor &colour) {
    const QRectF circle(topLeft, QSizeF(kTourGhostButton, kTourGhostButton));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TourColor::of(TourColor::kLine), 1));
    p.setBrush(TourColor::of(TourColor::kWhite));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
    tourIcon(p, circle.center(), 14, icon, colour);
}

void tourCta(QPainter &p, const QRectF &rect, const QString &text, const QString &icon) {
    const QColor green = TourColor::of(TourColor::kBrandGreen);
    tourRoundShadow(p, rect, 13, TourColor::faded(green, 0.32), 6, 14);
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, green);
    fill.setColorAt(1, QColor::fromRgbF(green.redF() * 0.82f, green.greenF() * 0.82f, green.blueF() * 0.82f));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, 13, 13);
    p.restore();
    const TourStyle style = tourStyle(700, TourColor::of(TourColor::kWhite), 12.5);
    // Sets aside the 14 px icon, the 6 px gap and 24 px of margin, so a button 200 px wide has at
    // most 156 px for its text.
    const double textWidth = qMin(style.width(text), rect.width() - 14 - 6 - 24);
    // Centres icon, gap and text as one group: with the centre at 100 and 80 px of text, the group
    // starts at 50, the icon is centred on 57 and the text begins at 70.
    const double left = rect.center().x() - (14 + 6 + textWidth) / 2;
    tourIcon(p, QPointF(left + 7, rect.center().y()), 14, icon, TourColor::of(TourColor::kWhite));
    // The extra pixel keeps a text that was just measured from being elided by rounding.
    tourText(p, QRectF(left + 20, rect.top(), textWidth + 1, rect.height()), style, text);
}

void tourDivider(QPainter &p, double x, double y, double width) {
    p.fillRect(QRectF(x, y, width, 1), TourColor::of(TourColor::kLine));
}

void tourCardRows(QPainter &p, const QRectF &card, int count, const std::function<void(int, const QRectF &)> &row,
                  double inset) {
    tourCard(p, card);
    // The dividers' pixels come off before the height is shared: a card 122 high with 3 rows gives
    // (122 − 2) / 3 = 40, and the rows start 0, 41 and 82 below its top.
    const double rowHeight = (card.height() - (count - 1)) / double(count);
    double y = card.top();
    for (int i = 0; i < count; ++i) {
        // The painter is handed over without a save, so a row that changes its state passes the
        // change on to the rows after it.
        row(i, QRectF(card.left() + inset, y, card.width() - 2 * inset, rowHeight));
        y += rowHeight;
        if (i + 1 < count) {
            tourDivider(p, card.left() + inset, y, card.width() - 2 * inset);
            y += 1;
        }
    }
}

QRectF tourAppBar(QPainter &p, const QRectF &row, const QString &icon, const QColor &colour, const QString &title,
                  double trailingWidth) {
    tourIconTile(p, QPointF(row.left(), row.center().y() - kTourIconTile / 2), icon, colour);
    const double left = row.left() + kTourIconTile + 10;
    // Trailing room brings an 8 px gap with it; with none asked for, the title runs to the row's
    // end.
    const double right = row.right() - (trailingWidth > 0 ? trailingWidth + 8 : 0);
    const QRectF titleRect(left, row.top(), right - left, row.height());
    const TourStyle style = tourStyle(800, TourColor::of(TourColor::kMainText), 14);
    if (style.width(title) <= titleRect.width()) {
        tourText(p, titleRect, style, title);
        return titleRect;
    }
    const double height = 2 * style.lineHeight();
    // Centred on the row but sized by the font, so this rectangle, which is also the one returned,
    // can reach above and below the row.
    const QRectF twoLines(left, row.center().y() - height / 2, titleRect.width(), height);
    tourWrapped(p, twoLines, style, title, 2);
    return twoLines;
}

void tourAppBarWithChip(QPainter &p, const QRectF &row, const QString &icon, const QColor &colour, const QString &title,
                        const QString &chip, const QColor &chipColour, bool solid) {
    // The chip is measured before the title is laid out, so the title wraps or is cut ahead of the
    // chip instead of running beneath it.
    const double width = tourChipWidth(chip);
    tourAppBar(p, row, icon, colour, title, width);
    tourChip(p, QPointF(row.right() - width, row.top() + (row.height() - kTourChipHeight) / 2), chip, chipColour, solid);
}

void tourRounded(QPainter &p, const QRectF &rect, double radius, const QBrush &brush) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

void tourCircle(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &border, double width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (border.isValid() && width > 0)
        p.setPen(QPen(border, width));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The pen is centred on the outline, so moving in by half its width keeps the ring inside
    // rect.
    p.drawEllipse(width > 0 ? rect.adjusted(width / 2, width / 2, -width / 2, -width / 2) : rect);
    p.restore();
}

double tourTwoLines(QPainter &p, double x, double centreY, double width, const QString &title,
                    const TourStyle &titleStyle, const QString &sub, const TourStyle &subStyle, double gap,
                    double subWidth) {
    const double h1 = titleStyle.lineHeight();
    const double h2 = subStyle.lineHeight();
    // With line heights of 18 and 14, a gap of 2 and a centre at 50, the pair starts at 33, the
    // second line at 53, and 42 is returned for a trailing piece to line up with.
    const double top = centreY - (h1 + gap + h2) / 2;
    tourText(p, QRectF(x, top, width, h1), titleStyle, title);
    tourText(p, QRectF(x, top + h1 + gap, subWidth > 0 ? subWidth : width, h2), subStyle, sub);
    return top + h1 / 2;
}

double tourRightAmount(QPainter &p, const QRectF &row, const TourStyle &style, const QString &text) {
    // One pixel over the measured width guards against eliding; it is part of the width returned,
    // so callers that subtract it stay clear of the text.
    const double width = style.width(text) + 1;
    tourText(p, QRectF(row.right() - width, row.top(), width, row.height()), style, text,
             Qt::AlignRight | Qt::AlignVCenter);
    return width;
}

QLinearGradient tourBalanceGradient(const QRectF &rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, TourColor::of(TourColor::kLightGreen));
    gradient.setColorAt(0.5, TourColor::of(TourColor::kBrandGreen));
    gradient.setColorAt(1, TourColor::of(TourColor::kDarkGreen));
    return gradient;
}

QPainterPath tourDashOutline(const QRectF &box) { return roundedPath(box, kTourDashRadius); }

// Positions are lengths along a contour, and the pattern starts afresh on each one. A contour 20
// px long gives 0 to 5, 9 to 14 and 18 to 20, the last shortened by the qMin.
QList<TourDash> tourDashes(const QPainterPath &outline) {
    QList<TourDash> dashes;
    const QList<QPainterPath> contours = splitContours(outline);
    for (int c = 0; c < contours.size(); ++c) {
        const double length = contours[c].length();
        for (double d = 0; d < length; d += kTourDash + kTourDashGap)
            dashes.append({c, d, qMin(d + kTourDash, length)});
    }
    return dashes;
}

void tourDashed(QPainter &p, const QRectF &box, const QColor &colour) {
    // The stroke runs along the box's inner edge, inside the box.
    const QPainterPath outline = tourDashOutline(box.adjusted(0.6, 0.6, -0.6, -0.6));
    // Split from the same outline that tourDashes gets below, so the contour index in a dash
    // points at the matching entry here.
    const QList<QPainterPath> contours = splitContours(outline);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.2);
    // Other cap styles would lengthen a dash by half the pen at each end and narrow the 4 px gap
    // to 2.8.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const TourDash &dash : tourDashes(outline)) {
        // Each dash follows the contour's own curve, sampled every half pixel.
        const QPainterPath &contour = contours[dash.contour];
        QPolygonF run;
        // On curves pointAtPercent does not advance evenly with distance, so each length is first
        // converted by percentAtLength; otherwise the dashes would differ in length round the
        // corners.
        for (double s = dash.from; s < dash.to; s += 0.5)
            run << contour.pointAtPercent(contour.percentAtLength(s));
        // The loop stops short of the dash's end, so the end is added by itself: a 5 px dash has
        // ten samples from 0 to 4.5 and this one at 5.
        run << contour.pointAtPercent(contour.percentAtLength(dash.to));
        p.drawPolyline(run);
    }
    p.restore();
}

void tourPaintPhone(QPainter &p, const TourContent &content) {
    const QRectF body(QPointF(0, 0), QSizeF(kTourPhoneSize));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient metal(body.topLeft(), body.bottomRight());
    metal.setColorAt(0, TourColor::of(kTourBodyTop));
    metal.setColorAt(1, TourColor::of(kTourBodyBottom));
    p.setPen(QPen(TourColor::of(TourColor::kWhite, double(0x2E) / 255), 1));
    p.setBrush(metal);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), kTourBodyRadius - 0.5, kTourBodyRadius - 0.5);

    const QRectF screen = body.adjusted(kTourBezel, kTourBezel, -kTourBezel, -kTourBezel);
    // From here the origin is the screen's top left corner, so content and the status bar work in
    // a 250 × 498 space without knowing about the bezel.
    p.translate(screen.topLeft());
    const QRectF local(QPointF(0, 0), screen.size());
    // Set before the content runs, so whatever it draws past the rounded screen cannot spill onto
    // the bezel.
    p.setClipPath(roundedPath(local, kTourScreenRadius));
    QLinearGradient glass(local.topLeft(), local.bottomLeft());
    glass.setColorAt(0, TourColor::of(kTourScreenTop));
    glass.setColorAt(1, TourColor::of(kTourScreenBottom));
    p.fillRect(local, glass);
    {
        // Content may change the pen, transform or clip; the save and restore keep that from
        // reaching the status bar and home indicator.
        p.save();
        content(p, QRectF(0, kTourStatusBarHeight, local.width(), local.height() - kTourStatusBarHeight));
        p.restore();
    }
    // Drawn after the content so that it lies on top of anything that strays above the area.
    tourStatusBar(p, local.width());
    p.setPen(Qt::NoPen);
    p.setBrush(TourColor::of(TourColor::kMainText, double(0x1A) / 255));
    // On the 250 × 498 screen this puts the indicator at x 82 and y 487, ending 7 px above the
    // lower edge.
    const QRectF home(QPointF((local.width() - kTourHomeIndicator.width()) / 2,
                              local.height() - kTourHomeGap - kTourHomeIndicator.height()),
                      kTourHomeIndicator);
    p.drawRoundedRect(home, 2, 2);
    p.restore();
}

QImage tourPhonePicture(const QString &key, qreal dpr, const TourContent &content) {
    // Ten pages in two languages and a few tints: about 540 kB each at 1x,
    // four times that at 2x; the least recently shown go first past 40 MB.
    static QCache<QString, QImage> pictures(40 * 1024 * 1024);
    // On a hit content is never called, so key must name everything that changes the picture, such
    // as page, language and tint; otherwise a stale image comes back.
    const QString full = key + QLatin1Char('@') + QString::number(dpr);
    // The cache owns this pointer and may delete it at a later insert, so a copy is returned;
    // QImage shares its pixels, which makes that cheap.
    if (const QImage *picture = pictures.object(full))
        return *picture;
    QImage image = tourCanvas(kTourPhoneSize, dpr);
    QStringList cuts;
    // Points at a local list and is cleared as soon as painting ends. Content must not call
    // tourPhonePicture itself: a nested miss would reset the pointer and the outer picture's later
    // cuts would go unrecorded.
    s_tourCuts = &cuts;
    {
        // The inner block ends the painter before the image is copied into the cache and returned.
        QPainter painter(&image);
        tourPaintPhone(painter, content);
    }
    s_tourCuts = nullptr;
    // Stored without the pixel ratio, so painting the same key at another ratio replaces the
    // earlier list.
    tourCutsByKey().insert(key, cuts);
    // QCache takes ownership and charges the image by its bytes, at least 1. It deletes at once an
    // object costing more than the whole limit, so the local image is what gets returned.
    pictures.insert(full, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}

// A key not painted yet gives an empty list, just like a picture without cuts, so paint the
// picture before asking.
QStringList tourPictureCuts(const QString &key) { return tourCutsByKey().value(key); }

QImage tourPhoneShadows(const QColor &accent, qreal dpr) {
    // Unlike the phone pictures, these are not evicted; an image stays for each accent and ratio
    // used.
    static QHash<QString, QImage> pictures;
    const QString key = accent.name(QColor::HexArgb) + QLatin1Char('@') + QString::number(dpr);
    if (const auto it = pictures.constFind(key); it != pictures.cend())
        return *it;
    // Comes to 424 × 696: 80 px on every side of the body and 24 more at the foot, because the
    // shadows are moved downwards.
    const QSize size(kTourPhoneSize.width() + 2 * kTourShadowRoom,
                     kTourPhoneSize.height() + 2 * kTourShadowRoom + kTourShadowDrop);
    QImage image = tourCanvas(size, dpr);
    {
        QPainter painter(&image);
        // The body starts at (80, 80), so a caller laying the phone over this image has to shift
        // one against the other by kTourShadowRoom.
        const QRectF body(QPointF(kTourShadowRoom, kTourShadowRoom), QSizeF(kTourPhoneSize));
        tourRoundShadow(painter, body, kTourBodyRadius, TourColor::of(0x000000, double(0x30) / 255), 16, 30);
        tourRoundShadow(painter, body, kTourBodyRadius, TourColor::faded(accent, 0.20), 24, 44);
    }
    pictures.insert(key, image);
    return image;
}
