#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

// The drawing kit of the visual tour: a painted phone and the small pieces its
// static pictures are made of. The pictures show the app as it looks in its
// own green whatever the active palette, so their colours are fixed here and
// only the spots a picture names take the palette's tint.
namespace TourColor {
inline constexpr QRgb kMainText = 0x111527;
inline constexpr QRgb kSecondaryText = 0x6A7184;
inline constexpr QRgb kFaintText = 0x9AA1B4;
inline constexpr QRgb kLine = 0xE9ECF4; // lines and card borders
inline constexpr QRgb kPlaceholder = 0xE7EAF3;
inline constexpr QRgb kPlaceholderLight = 0xEDEFF6;
inline constexpr QRgb kBrandGreen = 0x038554; // income, selected, call to action
inline constexpr QRgb kExpenseRed = 0xDC2626;
inline constexpr QRgb kAmber = 0xF59E0B; // low stock, categories
inline constexpr QRgb kQuoteViolet = 0x7C4DFF;
inline constexpr QRgb kSaleBlue = 0x2E90FA;
inline constexpr QRgb kCustomerTeal = 0x14B8A6;
inline constexpr QRgb kDarkGreen = 0x01452C;
inline constexpr QRgb kLightGreen = 0x23B45E;
inline constexpr QRgb kBannerGreen = 0x0B8B57; // the right end of the quote's total banner
inline constexpr QRgb kWhite = 0xFFFFFF;
inline constexpr QRgb kShadowInk = 0x101828;
inline constexpr QRgb kChevron = 0xC9CFDA; // chevrons and the quiet lines of a list
inline constexpr QRgb kTileFill = 0xF3F5FB;
inline constexpr QRgb kSheetFill = 0xF7F8FC;
inline constexpr QRgb kSelectedFill = 0xF6FDF8;
inline constexpr QRgb kReceiptTop = 0xEDEAF8;
inline constexpr QRgb kReceiptBottom = 0xDFE9F8;
inline constexpr QRgb kSalesGreen = 0x16A34A; // a category and the dollar
inline constexpr QRgb kUtilitiesViolet = 0x7C3AED;
inline constexpr QRgb kEuroBlue = 0x2563EB;

// Around the pictures: the tour's page and its page counter.
inline constexpr QRgb kPage = 0xF4F6FB;
inline constexpr QRgb kCounterBorder = 0xE7EAF3;
inline constexpr QRgb kCounterText = 0x6A7184;
inline constexpr QRgb kDotIdle = 0xE7EAF3;

// rgb at the given opacity (0..1).
QColor of(QRgb rgb, double opacity = 1.0);
QColor faded(const QColor &colour, double opacity);
} // namespace TourColor

// The phone: 264 × 512 with a 7 px bezel round the screen and a 30 px status bar.
inline constexpr QSize kTourPhoneSize{264, 512};
inline constexpr int kTourBezel = 7;
inline constexpr int kTourStatusBarHeight = 30;
// The room the phone's two shadows need round its body.
inline constexpr int kTourShadowRoom = 80;
inline constexpr int kTourShadowDrop = 24;

// A text style of the pictures (`_s`): weight (100..900), colour, size in
// pixels and letter spacing.
struct TourStyle {
    int weight = 400;
    QColor colour;
    double size = 12;
    double spacing = 0;
    QFont font() const;
    double lineHeight() const;
    double width(const QString &text) const;
};
TourStyle tourStyle(int weight, const QColor &colour, double size, double spacing = 0);

// One line of text in rect, cut with an ellipsis when it does not fit.
void tourText(QPainter &p, const QRectF &rect, const TourStyle &style, const QString &text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Up to maxLines lines, the last cut with an ellipsis; returns the height used.
double tourWrapped(QPainter &p, const QRectF &rect, const TourStyle &style, const QString &text, int maxLines);
// An amount on one line that shrinks to fit the width of rect and never grows.
void tourAmount(QPainter &p, const QRectF &rect, const TourStyle &style, const QString &text,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// The size style.size would shrink to in a slot of that width.
double tourAmountSize(const TourStyle &style, const QString &text, double width);
// A Material icon centred in rect at size pixels.
void tourIcon(QPainter &p, const QPointF &centre, double size, const QString &name, const QColor &colour);
// An emoji centred on centre at size pixels, in colour.
void tourEmoji(QPainter &p, const QPointF &centre, double size, const QString &emoji);

// A rounded rectangle filled with brush, without an outline.
void tourRounded(QPainter &p, const QRectF &rect, double radius, const QBrush &brush);
// A circle filling rect; with a border of that width drawn inside rect.
void tourCircle(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &border = {}, double width = 0);
// A title over a smaller line, the pair centred on centreY, gap apart; the
// line runs subWidth wide when given (under a trailing piece that stands on
// the title's line), else as wide as the title. Returns the title's middle.
double tourTwoLines(QPainter &p, double x, double centreY, double width, const QString &title,
                    const TourStyle &titleStyle, const QString &sub, const TourStyle &subStyle, double gap = 2,
                    double subWidth = 0);
// An amount at the right end of row; returns the width it took.
double tourRightAmount(QPainter &p, const QRectF &row, const TourStyle &style, const QString &text);

// A white card: border (default the line colour), corner radius, the soft
// card shadow unless shadow is false, and its fill (white unless given).
void tourCard(QPainter &p, const QRectF &rect, double radius = 14, const QColor &border = TourColor::of(TourColor::kLine),
              bool shadow = true, const QColor &fill = TourColor::of(TourColor::kWhite));
// A shadow of colour at opacity under a rounded rect, moved down by drop.
void tourRoundShadow(QPainter &p, const QRectF &rect, double radius, const QColor &colour, double drop, double blur);
// 32 × 32: the colour from 20 % to 8 % on a diagonal, its border at 18 %, the icon at 17.6 px.
inline constexpr double kTourIconTile = 32;
void tourIconTile(QPainter &p, const QPointF &topLeft, const QString &icon, const QColor &colour);
// A pill label; returns its width. tourChipWidth measures without drawing.
inline constexpr double kTourChipHeight = 19;
double tourChipWidth(const QString &text);
void tourChip(QPainter &p, const QPointF &topLeft, const QString &text, const QColor &colour, bool solid = false,
              double maxWidth = 0);
// A section label in capitals; returns its height.
double tourLabel(QPainter &p, const QPointF &topLeft, double width, const QString &text);
// 26 × 26 white circle with a thin border and the icon at 14 px.
inline constexpr double kTourGhostButton = 26;
void tourGhostButton(QPainter &p, const QPointF &topLeft, const QString &icon,
                     const QColor &colour = TourColor::of(TourColor::kSecondaryText));
// The call to action at the foot of a picture, 42 high, across rect's width.
inline constexpr double kTourCtaHeight = 42;
void tourCta(QPainter &p, const QRectF &rect, const QString &text, const QString &icon);
// A 1 px line between the rows of a list.
void tourDivider(QPainter &p, double x, double y, double width);
// A card (tourCard's defaults) holding count rows of equal height, a divider
// between each two; row(i, rect) draws row i in rect, the row's height and
// the card's width less inset at each side.
void tourCardRows(QPainter &p, const QRectF &card, int count, const std::function<void(int, const QRectF &)> &row,
                  double inset = 12);
// The header row of a picture: icon tile, title and room at the right for
// `trailingWidth` (drawn by the caller); returns the title's rectangle. A
// title too long for one line takes two, centred on the row as one would be.
QRectF tourAppBar(QPainter &p, const QRectF &row, const QString &icon, const QColor &colour, const QString &title,
                  double trailingWidth = 0);
// The header row with a chip at its right end (a count, a number, a kind),
// the chip's text in chipColour, solid or on a soft wash of it.
void tourAppBarWithChip(QPainter &p, const QRectF &row, const QString &icon, const QColor &colour, const QString &title,
                        const QString &chip, const QColor &chipColour, bool solid = false);
// The diagonal green of the balance cards.
QLinearGradient tourBalanceGradient(const QRectF &rect);

// A dashed outline round a box: a rectangle with 13 px corners; along each
// closed contour a 5 px dash, 4 px of gap, and so on from the contour's start
// until its length is reached, the last dash cut at the end.
inline constexpr double kTourDashRadius = 13;
struct TourDash {
    int contour;
    double from;
    double to;
};
QPainterPath tourDashOutline(const QRectF &box);
QList<TourDash> tourDashes(const QPainterPath &outline);
void tourDashed(QPainter &p, const QRectF &box, const QColor &colour);

// What a picture paints inside the phone's screen, below the status bar.
using TourContent = std::function<void(QPainter &p, const QRectF &area)>;
// The phone's body, bezel, screen, status bar and home indicator, with content,
// at the origin of a 264 × 512 canvas.
void tourPaintPhone(QPainter &p, const TourContent &content);
// The phone as a picture, painted once per key and pixel ratio.
QImage tourPhonePicture(const QString &key, qreal dpr, const TourContent &content);
// The texts the picture of that key had to cut with an ellipsis when it was
// painted: a picture's words are chosen and laid out to fit, so any is a fault.
QStringList tourPictureCuts(const QString &key);
// The phone's two shadows on a canvas kTourShadowRoom larger on every side,
// painted once per accent and pixel ratio.
QImage tourPhoneShadows(const QColor &accent, qreal dpr);
