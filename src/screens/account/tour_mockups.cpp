// The pictures of the tour's first five pages: the book switcher, the month's
// balance, a quote, a sale and the customers. Sample content is fixed; the
// people are the same ones the members picture names.
#include "screens/account/tour_mockups.h"

#include "l10n/locale_controller.h"
#include "ui/painted_blur.h"

#include <QPainter>
#include <QPainterPath>

using namespace TourColor;

namespace {

// Each circle is 19 px wide but the next begins after 13, so neighbours overlap by 6 px.
constexpr double kActivitiesAvatar = 19;
constexpr double kActivitiesAvatarStep = 13;
constexpr double kActivitiesBookTile = 34;
constexpr double kActivitiesActiveTile = 36;
constexpr double kActivitiesSheetRadius = 22;
constexpr double kTrackBarWidth = 5;
constexpr double kTrackBarGap = 3;
constexpr double kTrackBarsHeight = 46;
constexpr double kTrackEntryTile = 28;
constexpr double kTrackRowInset = 10;
constexpr double kQuotesLineHeight = 30;
constexpr double kSalesRowTile = 32;
constexpr double kSalesCount = 26;
constexpr double kSalesBadge = 14;
constexpr double kCustomersCircle = 32;

// Shared by the book switcher and the balance page, so both show the same figure for the same
// book.
const QString kBalance = QStringLiteral("S/ 3,245.80");
// Must equal the sum of the lines in quotesLines(): 690.00 + 320.00 + 246.78 + 200.00 = 1,456.78.
// The customer list shows it again for the same company.
const QString kQuoteTotal = QStringLiteral("S/ 1,456.78");
// Must equal the two products marked as in the cart: 14.00 + 12.00 = 26.00. It appears both in the
// cart and on the confirm button.
const QString kCartTotal = QStringLiteral("S/ 26.00");
// The customer of the quote, who is also on the customer list.
const QString kCompany = QStringLiteral("Eventos Sur");
// Written out by hand, so it has to be changed together with the company's name.
const QString kCompanyInitials = QStringLiteral("ES");
const QString kCompanyRuc = QStringLiteral("RUC 20548712369");

// A function and not a constant, because the name depends on the language in use when the picture
// is painted. A constant would keep the language of program start.
QString bookName() { return tr2("Mi Panadería", "My Bakery"); }

// Up to three overlapping initials circles in the palette's tint.
void avatarStack(QPainter &p, const QPointF &topRight, const QStringList &initials, const QColor &tint) {
    // Further initials are left out, and an empty list draws nothing.
    const int count = int(qMin<qsizetype>(3, initials.size()));
    // Width from the first circle's left edge to the last one's right edge: two circles give 2 *
    // 13 + 6 = 32, which is 13 + 19. The stack therefore ends exactly at topRight.x.
    const double width = count * kActivitiesAvatarStep + 6;
    for (int i = 0; i < count; ++i) {
        const QRectF circle(topRight.x() - width + i * kActivitiesAvatarStep, topRight.y(), kActivitiesAvatar,
                            kActivitiesAvatar);
        // Circles are drawn from left to right, so each lies over the one before, and the white
        // rim keeps them apart.
        tourCircle(p, circle, tint, of(kWhite), 1.5);
        tourText(p, circle, tourStyle(800, of(kBrandGreen), 7.5), initials[i], Qt::AlignCenter);
    }
}

// The screen behind the sheet. Only the balance card has content; what follows is blank cards,
// since the veil and the sheet go over this picture.
void activitiesBackdrop(QPainter &p, const QRectF &area) {
    const QRectF card(area.left() + 13, area.top() + 8, area.width() - 26, 74);
    tourCard(p, card, 17);
    tourText(p, QRectF(card.left() + 14, card.top() + 13, card.width() - 28, 14),
             tourStyle(600, of(kSecondaryText), 10), tr2("Saldo del mes", "Month balance"));
    tourAmount(p, QRectF(card.left() + 14, card.top() + 29, card.width() - 28, 30),
               tourStyle(800, of(kMainText), 22), kBalance);
    double y = card.bottom() + 10;
    // A step is a 44 px card plus an 8 px gap. The first card starts 92 px below the top of the
    // area (8 + 74 + 10), the next ones at 144 and 196.
    for (int i = 0; i < 3; ++i, y += 44 + 8)
        tourCard(p, QRectF(card.left(), y, card.width(), 44), 13, of(kLine), false);
}

// Laid out for a card 114 px high. The 12 px margins leave 90, filled exactly by the tile (36),
// two gaps of 10 around the line, the label (13) and the amount (21).
void activitiesActiveCard(QPainter &p, const QRectF &card) {
    tourRoundShadow(p, card, 17, of(kBrandGreen, 0.34), 8, 18);
    tourRounded(p, card, 17, tourBalanceGradient(card));
    const QColor white = of(kWhite);
    const QRectF inner = card.adjusted(12, 12, -12, -12);
    const QRectF tile(inner.topLeft(), QSizeF(kActivitiesActiveTile, kActivitiesActiveTile));
    tourRounded(p, tile, 12, of(kWhite, 0.2));
    tourEmoji(p, tile.center(), 17, QStringLiteral("🥐"));
    const double textLeft = tile.right() + 10;
    // The 24 px kept free at the right hold the 20 px check mark and a 4 px gap, so a long book
    // name cannot run under it.
    const double textWidth = inner.right() - 24 - textLeft;
    tourText(p, QRectF(textLeft, tile.top() - 1, textWidth, 17), tourStyle(800, white, 13), bookName());
    const QString admin = QStringLiteral("Admin");
    // The pill follows its word: measured text plus 14 px, which is 7 on each side once the word
    // is centred.
    const QRectF pill(textLeft, tile.top() + 19, tourStyle(700, white, 9).width(admin) + 14, 16);
    tourRounded(p, pill, 8, of(kWhite, 0.2));
    tourText(p, pill, tourStyle(700, white, 9), admin, Qt::AlignCenter);
    tourIcon(p, QPointF(inner.right() - 10, tile.center().y()), 20, QStringLiteral("check_circle"), white);

    const double lineY = tile.bottom() + 10;
    p.fillRect(QRectF(inner.left(), lineY, inner.width(), 1), of(kWhite, 0.15));
    // Both texts below the line stop 60 px short of the right edge, which leaves that corner to
    // the growth pill.
    const double lowTop = lineY + 10;
    tourText(p, QRectF(inner.left(), lowTop, inner.width() - 60, 13), tourStyle(400, of(kWhite, 0.8), 9.5),
             tr2("Saldo del mes", "Month balance"));
    tourAmount(p, QRectF(inner.left(), lowTop + 13, inner.width() - 60, 21), tourStyle(800, white, 16), kBalance);
    const TourStyle trend = tourStyle(800, white, 9);
    const QString rise = QStringLiteral("12%");
    // From left to right: 6 px margin, 10 px icon, 2 px gap, the text, 7 px margin. That puts the
    // icon's centre at 6 + 5 = 11 and the start of the text at 18, the offsets used below.
    const double pillWidth = 6 + 10 + 2 + trend.width(rise) + 7;
    // Placed from the inner right and bottom edges, so a longer percentage grows the pill to the
    // left.
    const QRectF growth(inner.right() - pillWidth, inner.bottom() - 18, pillWidth, 18);
    tourRounded(p, growth, 9, of(kWhite, 0.2));
    tourIcon(p, QPointF(growth.left() + 11, growth.center().y()), 10, QStringLiteral("arrow_upward"), white);
    tourText(p, QRectF(growth.left() + 18, growth.top(), growth.width() - 18, growth.height()), trend, rise);
}

// One row for a book that is not active. Name and role share the space between the emoji tile and
// the circles.
void activitiesBook(QPainter &p, const QRectF &card, const QString &emoji, const QString &name, const QString &role,
                    const QStringList &initials, const QColor &tint) {
    tourCard(p, card, 14, of(kLine), false);
    const QRectF tile(card.left() + 10, card.center().y() - kActivitiesBookTile / 2, kActivitiesBookTile,
                      kActivitiesBookTile);
    tourRounded(p, tile, 11, of(kTileFill));
    tourEmoji(p, tile.center(), 16, emoji);
    // Must stay the same sum as in avatarStack(), or the name would run into the circles or stop
    // too early. One person takes 19 px, two take 32.
    const double stackWidth = double(qMin<qsizetype>(3, initials.size())) * kActivitiesAvatarStep + 6;
    const double left = tile.right() + 10;
    const double width = card.right() - 10 - stackWidth - 8 - left;
    tourText(p, QRectF(left, tile.top() - 1, width, 17), tourStyle(700, of(kMainText), 12.5), name);
    // The role gets the same width limit as the name above it, so it also ends before the circles.
    tourChip(p, QPointF(left, tile.top() + 17), role, of(kSecondaryText), false, width);
    avatarStack(p, QPointF(card.right() - 10, card.center().y() - 10), initials, tint);
}

void activitiesSheet(QPainter &p, const QRectF &area, const QColor &tint) {
    const double bookCard = 54;
    // The sum of the vertical steps taken below, 362 px in all. The sheet is placed from the
    // bottom by this height, so a step changed there must be changed here too, or the space under
    // the button no longer comes out at 18.
    const double height = 22 + 26 + 12 + 114 + 8 + bookCard + 8 + bookCard + 10 + 36 + 18;
    const QRectF sheet(area.left(), area.bottom() - height, area.width(), height);
    QPainterPath shape;
    // The shape reaches 22 px below the area, as far as its corner radius. The lower rounded
    // corners fall outside the area, and the sheet seems to rise straight from the bottom edge.
    shape.addRoundedRect(sheet.adjusted(0, 0, 0, kActivitiesSheetRadius), kActivitiesSheetRadius,
                         kActivitiesSheetRadius);
    // The shadow is moved 6 px up, since the top edge is the one that shows against the backdrop.
    // It is painted before the sheet, which then covers its inner part.
    paintDropShadow(p, of(kShadowInk, 0.2), 0, -6, 24, [&shape](QPainter &lp, const QColor &ink) { lp.fillPath(shape, ink); });
    p.fillPath(shape, of(kSheetFill));

    const double x = sheet.left() + 13;
    const double width = sheet.width() - 26;
    // The small grip, 34 px wide and centred by starting 17 px left of the middle.
    tourRounded(p, QRectF(sheet.center().x() - 17, sheet.top() + 8, 34, 4), 2, of(kLine));
    double y = sheet.top() + 22;
    // The title stops 8 px before the round button at the right end of the same row.
    tourText(p, QRectF(x, y, width - kTourGhostButton - 8, kTourGhostButton), tourStyle(800, of(kMainText), 14),
             tr2("Mis asuntos a controlar", "My issues to track"));
    tourGhostButton(p, QPointF(x + width - kTourGhostButton, y), QStringLiteral("swap_horiz"), of(kBrandGreen));
    y += 26 + 12;
    // The height of 114 is the one activitiesActiveCard() is laid out for and also the one counted
    // in the sheet's height.
    activitiesActiveCard(p, QRectF(x, y, width, 114));
    y += 114 + 8;
    const QString member = tr2("Miembro", "Member");
    activitiesBook(p, QRectF(x, y, width, bookCard), QStringLiteral("🎨"), tr2("Freelance Diseño", "Design Freelance"),
                   member, {QStringLiteral("DT")}, tint);
    y += bookCard + 8;
    activitiesBook(p, QRectF(x, y, width, bookCard), QStringLiteral("🏠"), tr2("Presupuesto casa", "Home Budget"),
                   member, {QStringLiteral("AF"), QStringLiteral("CM")}, tint);
    y += bookCard + 10;
    const QRectF button(x, y, width, 36);
    tourDashed(p, button, of(kBrandGreen, 0.55));
    const TourStyle style = tourStyle(700, of(kBrandGreen), 12);
    const QString label = tr2("Nuevo asunto a controlar", "New issue to track");
    // A long translation is held to the button's width less 40 px; a short one keeps its measured
    // width, so that it can be centred.
    const double textWidth = qMin(style.width(label), width - 40);
    // Icon (16), gap (4) and text are centred as one group. A text of 120 px makes the group 140
    // wide, so it starts 70 px left of the middle, with the text 20 px further on.
    const double left = button.center().x() - (16 + 4 + textWidth) / 2;
    tourIcon(p, QPointF(left + 8, button.center().y()), 16, QStringLiteral("add"), of(kBrandGreen));
    tourText(p, QRectF(left + 20, button.top(), textWidth + 1, button.height()), style, label);
}

// Bars stand on bottomLeft and grow upwards, which means subtracting from y because y runs down
// the screen.
void trackBars(QPainter &p, const QPointF &bottomLeft) {
    // Shares of the full height, with the last bar as the highest. trackBalanceCard() reserves
    // room for exactly seven, so that sum must follow if a value is added or removed.
    static const double values[] = {0.35, 0.5, 0.3, 0.72, 0.55, 0.86, 1.0};
    double x = bottomLeft.x();
    for (const double v : values) {
        // The 10 px base keeps a small value visible: 0.3 gives 20.2 px and 1.0 gives 44. Opacity
        // rises with the value too, from 0.415 to 0.8 for the same two.
        const double height = 10 + 34 * v;
        tourRounded(p, QRectF(x, bottomLeft.y() - height, kTrackBarWidth, height), 3, of(kWhite, 0.25 + 0.55 * v));
        x += kTrackBarWidth + kTrackBarGap;
    }
}

void trackBalanceCard(QPainter &p, const QRectF &card) {
    tourRoundShadow(p, card, 18, of(kBrandGreen, 0.30), 8, 18);
    tourRounded(p, card, 18, tourBalanceGradient(card));
    const QRectF inner = card.adjusted(14, 14, -14, -14);
    // Seven bars of 5 px and the six gaps of 3 px between them make 53 px, so the last bar ends on
    // the inner right edge.
    const double barsWidth = 7 * kTrackBarWidth + 6 * kTrackBarGap;
    trackBars(p, QPointF(inner.right() - barsWidth, inner.bottom()));
    // The texts get what the bars leave, less a 10 px gap, so neither the amount nor the pill
    // reaches into the chart.
    const double width = inner.width() - barsWidth - 10;
    tourText(p, QRectF(inner.left(), inner.top(), width, 14), tourStyle(600, of(kWhite, 0.8), 10),
             tr2("Saldo del mes", "Month balance"));
    tourAmount(p, QRectF(inner.left(), inner.top() + 16, width, 32), tourStyle(800, of(kWhite), 24), kBalance);
    const TourStyle trend = tourStyle(700, of(kWhite), 9);
    const QString text = tr2("+12% vs. mes anterior", "+12% vs. last month");
    // The wording differs by language, so the pill follows the measured text but never grows wider
    // than the text column.
    const double pillWidth = qMin(width, 6 + 10 + 3 + trend.width(text) + 8);
    const QRectF pill(inner.left(), inner.bottom() - 19, pillWidth, 19);
    tourRounded(p, pill, 9.5, of(kWhite, 0.18));
    tourIcon(p, QPointF(pill.left() + 11, pill.center().y()), 10, QStringLiteral("arrow_upward"), of(kWhite));
    // The text starts at 19 (6 + 10 + 3). Taking 25 off the pill's width gives the measured text
    // plus 2 px; when the pill is capped, the text is limited along with it.
    tourText(p, QRectF(pill.left() + 19, pill.top(), pill.width() - 25, pill.height()), trend, text);
}

void trackSwitch(QPainter &p, const QRectF &rect) {
    tourRounded(p, rect, rect.height() / 2, of(kPlaceholderLight));
    // The chosen half starts 3 px in from the edge and ends at the middle. In a 32 px switch it is
    // 26 px high, so its radius is 13.
    const QRectF left(rect.left() + 3, rect.top() + 3, rect.width() / 2 - 3, rect.height() - 6);
    tourRoundShadow(p, left, left.height() / 2, of(kShadowInk, 0.08), 1, 4);
    tourRounded(p, left, left.height() / 2, of(kWhite));
    tourText(p, left, tourStyle(700, of(kMainText), 10), tr2("Este mes", "This month"), Qt::AlignCenter);
    // Mirrors the left half, from the middle to 3 px before the right edge. It gets no plate, and
    // that is what marks it as not chosen.
    const QRectF right(rect.center().x(), rect.top() + 3, rect.width() / 2 - 3, rect.height() - 6);
    tourText(p, right, tourStyle(600, of(kSecondaryText), 10), tr2("Hoy", "Today"), Qt::AlignCenter);
}

// The amount is ready text with its sign included. The income flag only picks colour and arrow, so
// the two have to agree in the sample data.
struct TrackEntry {
    QString name;
    QString when;
    QString amount;
    bool income;
};

// Narrower gaps than other lists: "Client payment" beside its amount takes
// nearly the whole row.
void trackEntries(QPainter &p, const QRectF &card, const QList<TrackEntry> &entries) {
    // Draws one row; tourCardRows() is given it together with the number of entries and the card
    // they share.
    const auto entry = [&](int i, const QRectF &row) {
        const TrackEntry &e = entries[i];
        const QColor colour = of(e.income ? kBrandGreen : kExpenseRed);
        const QRectF tile(row.left(), row.center().y() - kTrackEntryTile / 2, kTrackEntryTile, kTrackEntryTile);
        tourRounded(p, tile, 9, faded(colour, 0.12));
        tourIcon(p, tile.center(), 15, e.income ? QStringLiteral("trending_up") : QStringLiteral("trending_down"),
                 colour);
        // The amount is drawn first, because its width decides how much is left for the name: the
        // row up to the amount, less a 6 px gap.
        const double amountWidth = tourRightAmount(p, row, tourStyle(800, colour, 11.5), e.amount);
        const double left = tile.right() + 8;
        tourTwoLines(p, left, row.center().y(), row.right() - amountWidth - 6 - left, e.name,
                     tourStyle(700, of(kMainText), 11.5), e.when, tourStyle(400, of(kFaintText), 9.5));
    };
    tourCardRows(p, card, int(entries.size()), entry, kTrackRowInset);
}

void quotesLines(QPainter &p, const QRectF &card) {
    struct Line {
        QString name;
        QString price;
    };
    // The prices have to add up to kQuoteTotal, which the banner beneath the list shows.
    const QList<Line> lines{{QStringLiteral("Decoración floral"), QStringLiteral("S/ 690.00")},
                            {QStringLiteral("Saxofonista"), QStringLiteral("S/ 320.00")},
                            {QStringLiteral("Violinista"), QStringLiteral("S/ 246.78")},
                            {QStringLiteral("Fotografía"), QStringLiteral("S/ 200.00")}};
    tourCard(p, card);
    // The clip set below must not outlast this list, so the painter's state is saved here and
    // restored after the loop.
    p.save();
    QPainterPath corners;
    // One pixel inside the card, so the first row's tint and bar keep the rounded corners and do
    // not paint over the card's border.
    corners.addRoundedRect(card.adjusted(1, 1, -1, -1), 13, 13);
    p.setClipPath(corners, Qt::IntersectClip);
    const QColor violet = of(kQuoteViolet);
    double y = card.top() + 1;
    for (int i = 0; i < lines.size(); ++i) {
        // The first row is the main service: tinted, with a bar at its left edge, a coloured dot
        // and heavier text. The others use the plain style.
        const bool lead = i == 0;
        const QRectF row(card.left() + 1, y, card.width() - 2, kQuotesLineHeight);
        if (lead) {
            p.fillRect(row, faded(violet, 0.05));
            p.fillRect(QRectF(row.left(), row.top(), 2.5, row.height()), violet);
        }
        tourRounded(p, QRectF(row.left() + 11, row.center().y() - 3, 6, 6), 3, lead ? violet : of(kChevron));
        const TourStyle price = tourStyle(700, of(lead ? kMainText : kSecondaryText), 11);
        // The price is measured first and set against the right edge; the name then gets the rest
        // of the row, less the margins and an 8 px gap.
        const double priceWidth = price.width(lines[i].price) + 1;
        tourText(p, QRectF(row.right() - 11 - priceWidth, row.top(), priceWidth, row.height()), price, lines[i].price,
                 Qt::AlignRight | Qt::AlignVCenter);
        tourText(p, QRectF(row.left() + 25, row.top(), row.width() - 25 - 11 - priceWidth - 8, row.height()),
                 tourStyle(lead ? 700 : 500, of(kMainText), 11.5), lines[i].name);
        y += kQuotesLineHeight;
        // Dividers go between rows only. Four rows and three dividers make 4 * 30 + 3 = 123 px,
        // and mockupQuotes() counts on that for the card's height.
        if (i + 1 < lines.size()) {
            tourDivider(p, card.left() + 1, y, card.width() - 2);
            y += 1;
        }
    }
    p.restore();
}

// The chevron is 18 px wide with its centre 20 px from the right edge, so it begins at 29.
// Stopping the text at 34 leaves 5 px between them.
void quotesCustomer(QPainter &p, const QRectF &card) {
    tourCard(p, card);
    const QColor violet = of(kQuoteViolet);
    const QRectF circle(card.left() + 12, card.center().y() - 15, 30, 30);
    tourCircle(p, circle, faded(violet, 0.12));
    tourText(p, circle, tourStyle(800, violet, 10.5), kCompanyInitials, Qt::AlignCenter);
    tourIcon(p, QPointF(card.right() - 20, card.center().y()), 18, QStringLiteral("chevron_right"), of(kChevron));
    const double left = circle.right() + 10;
    tourTwoLines(p, left, card.center().y(), card.right() - 34 - left, kCompany, tourStyle(700, of(kMainText), 12),
                 kCompanyRuc, tourStyle(400, of(kFaintText), 9.5));
}

void quotesTotal(QPainter &p, const QRectF &banner) {
    // The gradient runs level from the left edge to the right one, since both of its points lie at
    // the same height.
    QLinearGradient fill(banner.topLeft(), banner.topRight());
    fill.setColorAt(0, of(kDarkGreen));
    fill.setColorAt(1, of(kBannerGreen));
    tourRounded(p, banner, 14, fill);
    const QRectF inner = banner.adjusted(14, 0, -14, 0);
    const TourStyle label = tourStyle(800, of(kWhite, 0.8), 10, 1.2);
    // The label is measured so that the amount can use the remaining width, 10 px further on and
    // set to the right.
    const double labelWidth = label.width(QStringLiteral("TOTAL")) + 2;
    tourText(p, QRectF(inner.left(), inner.top(), labelWidth, inner.height()), label, QStringLiteral("TOTAL"));
    tourAmount(p, QRectF(inner.left() + labelWidth + 10, inner.top(), inner.width() - labelWidth - 10, inner.height()),
               tourStyle(800, of(kWhite), 16), kQuoteTotal, Qt::AlignRight | Qt::AlignVCenter);
}

// Stock is text and its colour is chosen by whoever fills the struct; no threshold is worked out
// from the number.
struct SalesProduct {
    QString emoji;
    QString name;
    QString price;
    QString stock;
    QRgb stockColour;
    bool inCart;
};

void salesProduct(QPainter &p, const QRectF &card, const SalesProduct &product) {
    // A product in the cart has a green border here and a filled "1" at the right; one that is not
    // has a grey border and a plus sign.
    tourCard(p, card, 14, product.inCart ? of(kBrandGreen, 0.35) : of(kLine), false);
    const QRectF tile(card.left() + 9, card.center().y() - kSalesRowTile / 2, kSalesRowTile, kSalesRowTile);
    tourRounded(p, tile, 10, of(kTileFill));
    tourEmoji(p, tile.center(), 15, product.emoji);
    const QRectF count(card.right() - 10 - kSalesCount, card.center().y() - kSalesCount / 2, kSalesCount, kSalesCount);
    if (product.inCart) {
        tourCircle(p, count, of(kBrandGreen));
        tourText(p, count, tourStyle(800, of(kWhite), 12), QStringLiteral("1"), Qt::AlignCenter);
    } else {
        tourCircle(p, count, of(kBrandGreen, 0.12));
        tourIcon(p, count.center(), 16, QStringLiteral("add"), of(kBrandGreen));
    }
    const double left = tile.right() + 10;
    // The count circle keeps its place at the right whatever the texts are, and they stop 8 px
    // before it.
    const double width = count.left() - 8 - left;
    const TourStyle name = tourStyle(700, of(kMainText), 12.5);
    const TourStyle price = tourStyle(700, of(kMainText), 11);
    const TourStyle dot = tourStyle(400, of(kFaintText), 11);
    const TourStyle stock = tourStyle(600, of(product.stockColour), 10.5);
    // Name, 2 px gap and price line are centred as one block, using the line heights of the fonts
    // and not fixed numbers.
    const double top = card.center().y() - (name.lineHeight() + 2 + price.lineHeight()) / 2;
    tourText(p, QRectF(left, top, width, name.lineHeight()), name, product.name);
    const QRectF line(left, top + name.lineHeight() + 2, width, price.lineHeight());
    const QString separator = QStringLiteral("  ·  ");
    // The second line has three styles, so it is drawn in three pieces, each starting where the
    // measured width of the last one ends. With a price 40 px wide and a separator of 15, the
    // stock starts 55 px from the left.
    const double priceWidth = price.width(product.price);
    const double dotWidth = dot.width(separator);
    tourText(p, QRectF(line.left(), line.top(), priceWidth + 1, line.height()), price, product.price);
    tourText(p, QRectF(line.left() + priceWidth, line.top(), dotWidth + 1, line.height()), dot, separator);
    const double stockLeft = line.left() + priceWidth + dotWidth;
    tourText(p, QRectF(stockLeft, line.top(), line.right() - stockLeft, line.height()), stock,
             product.stock + tr2(" en stock", " in stock"));
}

// Draws whatever lines it is given, while quantity and total are fixed texts. The caller has to
// pass just the products that make up the total.
void salesCart(QPainter &p, const QRectF &card, const QList<SalesProduct> &lines) {
    tourCard(p, card, 15);
    const QRectF inner = card.adjusted(12, 12, -12, -12);
    const TourStyle name = tourStyle(600, of(kSecondaryText), 11);
    const TourStyle times = tourStyle(400, of(kFaintText), 11);
    const TourStyle amount = tourStyle(700, of(kMainText), 11);
    double y = inner.top();
    const double h = name.lineHeight();
    for (const SalesProduct &line : lines) {
        // Each line is laid out from the right: amount, then quantity, then the name in what
        // remains. The 20 px taken off the name are the 10 px gaps on both sides of the quantity.
        const double amountWidth = amount.width(line.price) + 1;
        const QString quantity = QStringLiteral("× 1");
        const double quantityWidth = times.width(quantity) + 1;
        tourText(p, QRectF(inner.right() - amountWidth, y, amountWidth, h), amount, line.price, Qt::AlignRight | Qt::AlignVCenter);
        tourText(p, QRectF(inner.right() - amountWidth - 10 - quantityWidth, y, quantityWidth, h), times, quantity);
        tourText(p, QRectF(inner.left(), y, inner.width() - amountWidth - quantityWidth - 20, h), name, line.name);
        y += h + 6;
    }
    // Added to the 6 px left after the last line, this puts the divider 8 px below the text.
    y += 2;
    tourDivider(p, inner.left(), y, inner.width());
    y += 9;
    // The total takes all the height still left. A 96 px cart has 72 px inside, so two lines of 14
    // px use 2 * 20 + 2 + 9 = 51 and leave 21. Taller text or a third line would cut into that.
    const double rest = inner.bottom() - y;
    tourText(p, QRectF(inner.left(), y, 60, rest), tourStyle(700, of(kMainText), 11.5), QStringLiteral("Total"));
    tourAmount(p, QRectF(inner.left() + 60, y, inner.width() - 60, rest), tourStyle(800, of(kMainText), 15), kCartTotal,
               Qt::AlignRight | Qt::AlignVCenter);
}

void salesHeader(QPainter &p, const QRectF &row) {
    tourAppBar(p, row, QStringLiteral("point_of_sale"), of(kSaleBlue), tr2("Nueva venta", "New sale"), kTourGhostButton);
    // The button's top left corner, worked out from the row's right edge and its middle, so the
    // button is centred whatever the row's height.
    const QPointF at(row.right() - kTourGhostButton, row.center().y() - kTourGhostButton / 2);
    tourGhostButton(p, at, QStringLiteral("shopping_cart"), of(kSaleBlue));
    // The badge sits on the button's top right corner, 2 px outside it.
    const QRectF badge(at.x() + kTourGhostButton + 2 - kSalesBadge, at.y() - 2, kSalesBadge, kSalesBadge);
    tourCircle(p, badge, of(kBrandGreen), of(kWhite), 1.5);
    // The number of products marked as in the cart in mockupSales(), written by hand, so it has to
    // be kept in step with that list.
    tourText(p, badge, tourStyle(800, of(kWhite), 7.5), QStringLiteral("2"), Qt::AlignCenter);
}

void salesSearch(QPainter &p, const QRectF &field) {
    tourCard(p, field, 12, of(kLine), false);
    tourIcon(p, QPointF(field.left() + 20, field.center().y()), 16, QStringLiteral("search"), of(kFaintText));
    tourIcon(p, QPointF(field.right() - 20, field.center().y()), 16, QStringLiteral("qr_code_scanner"), of(kSaleBlue));
    // Each 16 px icon is centred 20 px from its edge and so ends at 28. The text keeps 34 px free
    // on both sides, which leaves 6 px next to each icon.
    tourText(p, QRectF(field.left() + 34, field.top(), field.width() - 68, field.height()),
             tourStyle(500, of(kFaintText), 11.5), tr2("Buscar productos…", "Search products…"));
}

// The detail holds a phone number or a document number, already written the way it is shown.
struct TourCustomer {
    QString initials;
    QString name;
    QString detail;
    QString amount;
};

void customerRow(QPainter &p, const QRectF &card, const TourCustomer &c) {
    tourCard(p, card, 14, of(kLine), false);
    const QColor teal = of(kCustomerTeal);
    const QRectF circle(card.left() + 9, card.center().y() - kCustomersCircle / 2, kCustomersCircle, kCustomersCircle);
    tourCircle(p, circle, faded(teal, 0.12));
    tourText(p, circle, tourStyle(800, teal, 10.5), c.initials, Qt::AlignCenter);
    // The amount stands on the name's line, so a RUC runs on under it.
    const TourStyle amount = tourStyle(800, of(kMainText), 11.5);
    const double amountWidth = amount.width(c.amount) + 1;
    const double left = circle.right() + 10;
    // The name is kept clear of the amount, while the last argument gives the detail the full
    // width up to the margin. The call returns the middle of the name's line, which is needed to
    // place the amount.
    const double nameMiddle = tourTwoLines(p, left, card.center().y(), card.right() - 12 - amountWidth - 8 - left,
                                           c.name, tourStyle(700, of(kMainText), 12.5), c.detail,
                                           tourStyle(400, of(kFaintText), 9.5), 2, card.right() - 12 - left);
    // Half the line height above and below that middle puts the amount level with the name,
    // although the two use different font sizes.
    const double h = amount.lineHeight();
    tourText(p, QRectF(card.right() - 12 - amountWidth, nameMiddle - h / 2, amountWidth, h), amount, c.amount,
             Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

// The content column shared by the full-screen pictures here: 13 px in from both sides, 6 from the
// top and 18 from the bottom. An area 260 px wide gives a column of 234.
QRectF tourScreenColumn(const QRectF &area) { return area.adjusted(13, 6, -13, -18); }

// The tint is captured by value, because the returned painter runs after this function has ended
// and its reference would no longer be sure to hold.
TourMockup mockupActivities(const QColor &tint) {
    return {of(kBrandGreen), [tint](QPainter &p, const QRectF &area) {
                // The order makes the picture: first the screen, then the veil that dims it, then
                // the sheet. Were the veil painted last, the sheet would be dimmed too.
                activitiesBackdrop(p, area);
                // The veil covers the whole screen, up under the status bar.
                p.fillRect(QRectF(0, 0, area.width(), area.bottom()), of(kMainText, 0.35));
                activitiesSheet(p, area, tint);
            }};
}

// The texts are looked up inside the painter, so each painting uses the language in force at that
// moment.
TourMockup mockupTrack() {
    return {of(kBrandGreen), [](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                // y runs down the column. Each block is drawn at y, and then y moves on by the
                // block's height plus the gap under it, so a block that changes height must change
                // both numbers.
                double y = column.top();
                const QRectF tile(x, y, 30, 30);
                tourCard(p, tile, 10, of(kLine), false);
                tourEmoji(p, tile.center(), 14, QStringLiteral("🥐"));
                // The book's name gets the width between the 30 px tile with its gap of 10 and the
                // bell with its gap of 8.
                tourText(p, QRectF(tile.right() + 10, y, width - 30 - 10 - kTourGhostButton - 8, 30),
                         tourStyle(800, of(kMainText), 13), bookName());
                tourGhostButton(p, QPointF(x + width - kTourGhostButton, y + 2), QStringLiteral("notifications_none"));
                y += 30 + 12;
                trackBalanceCard(p, QRectF(x, y, width, 102));
                y += 102 + 14;
                trackSwitch(p, QRectF(x, y, width, 32));
                y += 32 + 14;
                // tourLabel() returns a height, and the list starts 6 px below that.
                y += tourLabel(p, QPointF(x, y), width, tr2("Últimos movimientos", "Latest movements")) + 6;
                // 196 px when there is room, otherwise only what is left above the column's
                // bottom. With 180 px left, the card is 180 high and its rows have to share that.
                trackEntries(p, QRectF(x, y, width, qMin(196.0, column.bottom() - y)),
                             {{tr2("Venta día", "Day sale"), tr2("hoy", "today"), QStringLiteral("+S/ 480.00"), true},
                              {tr2("Alquiler local", "Shop rent"), tr2("hoy", "today"), QStringLiteral("−S/ 950.00"), false},
                              {tr2("Servicios", "Utilities"), tr2("ayer", "yesterday"), QStringLiteral("−S/ 128.50"), false},
                              {tr2("Cobro cliente", "Client payment"), tr2("ayer", "yesterday"),
                               QStringLiteral("+S/ 620.00"), true}});
            }};
}

// The upper blocks are placed from the top down and the send button from the bottom up, so extra
// height shows as a gap between the total and the button.
TourMockup mockupQuotes() {
    return {of(kQuoteViolet), [](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                const QString number = QLatin1Char('#') + QStringLiteral("0042"); // the quote's number
                tourAppBarWithChip(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("request_quote"),
                                   of(kQuoteViolet), tr2("Nueva cotización", "New quote"), number, of(kQuoteViolet));
                y += kTourIconTile + 12;
                quotesCustomer(p, QRectF(x, y, width, 54));
                y += 54 + 14;
                y += tourLabel(p, QPointF(x, y), width, tr2("Servicio principal", "Main service")) + 6;
                // Four rows, the three 1 px dividers between them and the card's border at top and
                // bottom: 120 + 3 + 2 = 125 px. A line added in quotesLines() needs this sum
                // changed as well.
                const double listHeight = 4 * kQuotesLineHeight + 3 + 2;
                quotesLines(p, QRectF(x, y, width, listHeight));
                y += listHeight + 8;
                const QRectF add(x, y, width, 31);
                tourDashed(p, add, of(kChevron));
                tourIcon(p, add.center(), 15, QStringLiteral("add"), of(kFaintText));
                y += 31 + 10;
                quotesTotal(p, QRectF(x, y, width, 44));
                // Measured from the column's bottom and not from y, so the button keeps its place
                // whatever the blocks above it take up.
                tourCta(p, QRectF(x, column.bottom() - kTourCtaHeight, width, kTourCtaHeight),
                        tr2("Enviar al cliente", "Send to client"), QStringLiteral("send"));
            }};
}

// The products come down from the top while the button and the cart are placed from the bottom, so
// the space between the two groups absorbs a different screen height.
TourMockup mockupSales() {
    return {of(kSaleBlue), [](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                salesHeader(p, QRectF(x, y, width, kTourIconTile));
                y += kTourIconTile + 12;
                salesSearch(p, QRectF(x, y, width, 38));
                y += 38 + 10;
                // The products in the cart must come first, because the cart below takes the first
                // two. The last one has a low stock in amber and shows how a product looks before
                // it is added.
                const QList<SalesProduct> products{
                    {QStringLiteral("🍬"), QStringLiteral("Caramelos Luna"), QStringLiteral("S/ 14.00"),
                     QStringLiteral("150"), kBrandGreen, true},
                    {QStringLiteral("🍫"), QStringLiteral("Chocolates"), QStringLiteral("S/ 12.00"),
                     QStringLiteral("250"), kBrandGreen, true},
                    {QStringLiteral("🥐"), QStringLiteral("Croissant"), QStringLiteral("S/ 8.00"), QStringLiteral("12"),
                     kAmber, false}};
                for (const SalesProduct &product : products) {
                    // Each product takes 50 px and a gap of 7, so the three rows use 171 px.
                    salesProduct(p, QRectF(x, y, width, 50), product);
                    y += 50 + 7;
                }
                const double ctaTop = column.bottom() - kTourCtaHeight;
                const double cartHeight = 96;
                // The cart's bottom edge lies 10 px above the button. mid(0, 2) picks the two
                // products whose prices add up to kCartTotal.
                salesCart(p, QRectF(x, ctaTop - 10 - cartHeight, width, cartHeight), products.mid(0, 2));
                tourCta(p, QRectF(x, ctaTop, width, kTourCtaHeight),
                        tr2("Confirmar venta", "Confirm sale") + QStringLiteral(" · ") + kCartTotal,
                        QStringLiteral("check"));
            }};
}

// The company from the quote is in this list too, with the same number and total, so the two
// pictures tell one story.
TourMockup mockupCustomers() {
    return {of(kCustomerTeal), [](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                // The count is fixed text and must match the number of customers in the list
                // below, which is six.
                const QString people = tr2("6 personas", "6 people");
                tourAppBarWithChip(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("groups"), of(kCustomerTeal),
                                   tr2("Clientes", "Customers"), people, of(kSecondaryText));
                y += kTourIconTile + 12;
                const QList<TourCustomer> customers{{QStringLiteral("LR"), QStringLiteral("Lucía Ramos"),
                                                     QStringLiteral("+51 987 654 321"), QStringLiteral("S/ 480.00")},
                                                    {QStringLiteral("DT"), QStringLiteral("Diego Torres"),
                                                     QStringLiteral("DNI 45781236"), QStringLiteral("S/ 128.50")},
                                                    {kCompanyInitials, kCompany, kCompanyRuc, kQuoteTotal},
                                                    {QStringLiteral("AF"), QStringLiteral("Ana Flores"),
                                                     QStringLiteral("+51 956 321 478"), QStringLiteral("S/ 320.00")},
                                                    {QStringLiteral("CM"), QStringLiteral("Carlos Mora"),
                                                     QStringLiteral("DNI 70215984"), QStringLiteral("S/ 96.00")},
                                                    {QStringLiteral("RQ"), QStringLiteral("Rosa Quispe"),
                                                     QStringLiteral("RUC 10456789123"), QStringLiteral("S/ 640.00")}};
                // Each row is 48 px with 8 between, so six rows need 6 * 48 + 5 * 8 = 328 px.
                // Their height is not fitted to the column, so the area has to be tall enough for
                // them.
                for (const TourCustomer &c : customers) {
                    customerRow(p, QRectF(x, y, width, 48), c);
                    y += 48 + 8;
                }
            }};
}
