// The pictures of the tour's last five pages: categories, members, the
// book's currency, a receipt and the report download.
#include "screens/account/tour_mockups.h"

#include "l10n/locale_controller.h"
#include "ui/painted_blur.h"

#include <QPainter>
#include <QPainterPath>

using namespace TourColor;

namespace {

// These sizes are in the painter's own units, like the plain numbers in the functions below. The
// ones used for centring are halved at the point of use, so changing a size keeps its shape
// centred in its row or card.
constexpr double kCategoriesBarHeight = 10;
constexpr double kCategoriesDot = 9;
constexpr double kMembersCircle = 32;
constexpr double kCurrencySquare = 32;
constexpr double kAttachmentsPaperWidth = 132;
constexpr double kAttachmentsClip = 28;
constexpr double kReportsDocumentWidth = 84;
// The knob's diameter is 4 less than the track's height, which leaves a margin of 2 above and
// below it. reportsSwitches repeats that 2 as the gap at the right end, so change the three
// numbers together.
constexpr QSizeF kReportsSwitch{32, 18};
constexpr double kReportsKnob = 14;

// One sample category. The same table feeds both the bar and the list, so a segment and its dot
// share a colour and the two follow one order.
struct TourCategory {
    QString name;
    // Finished text, drawn as it stands. Nothing parses it, and the bar's proportions don't come
    // from it.
    QString amount;
    // A relative share for the bar, set by hand. The weights need not total 100, because
    // categoriesBar divides by their sum, which is 105 here.
    int weight;
    QRgb colour;
};

// The six amounts add up to the S/ 2,180.30 that mockupCategories writes as separate text, so a
// change to one has to be carried to the other. The names go through tr2 on each call, which is
// why the table is built afresh and not kept as a constant.
QList<TourCategory> categoriesTable() {
    return {{tr2("Sueldos", "Salaries"), QStringLiteral("S/ 800.00"), 30, kBrandGreen},
            {tr2("Ventas", "Sales"), QStringLiteral("S/ 480.00"), 22, kSalesGreen},
            {tr2("Alquiler", "Rent"), QStringLiteral("S/ 380.00"), 18, kAmber},
            {tr2("Servicios", "Utilities"), QStringLiteral("S/ 240.00"), 16, kUtilitiesViolet},
            {QStringLiteral("Marketing"), QStringLiteral("S/ 180.00"), 14, kExpenseRed},
            {tr2("Insumos", "Supplies"), QStringLiteral("S/ 100.30"), 5, kSecondaryText}};
}

// The six segments side by side, 2 px apart, each as wide as its weight's
// share of the room left after the gaps, in a pill.
void categoriesBar(QPainter &p, const QRectF &bar, const QList<TourCategory> &table) {
    int sum = 0;
    for (const TourCategory &c : table)
        sum += c.weight;
    // With six segments there are five gaps, 10 px in all. A bar 220 wide leaves a room of 210, so
    // the weights 30, 22, 18, 16, 14 and 5 out of 105 give widths of 60, 44, 36, 32, 28 and 10.
    const double room = bar.width() - 2 * (table.size() - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    // The segments are plain rectangles; the clip is what rounds the bar's two ends. Intersecting
    // keeps whatever clip the caller has already set, and the restore at the end drops the pill
    // again so that it doesn't cut later drawing.
    p.setClipPath(pill, Qt::IntersectClip);
    double x = bar.left();
    for (const TourCategory &c : table) {
        // The room is a double and comes first, so the share keeps its fraction. An empty table
        // would leave the sum at zero, but then this line isn't reached.
        const double width = room * c.weight / sum;
        p.fillRect(QRectF(x, bar.top(), width, bar.height()), of(c.colour));
        x += width + 2;
    }
    p.restore();
}

void categoriesList(QPainter &p, const QRectF &card, const QList<TourCategory> &table) {
    tourCardRows(p, card, int(table.size()), [&](int i, const QRectF &row) {
        QRectF dot(row.left(), row.center().y() - kCategoriesDot / 2, kCategoriesDot, kCategoriesDot);
        tourCircle(p, dot, of(table[i].colour));
        // The amount is drawn before the name because its width decides how much room the name
        // gets: the row less the amount, the dot, the 9 px after the dot and 8 px kept free
        // between the two texts.
        const double amount = tourRightAmount(p, row, tourStyle(700, of(kMainText), 11.5), table[i].amount);
        tourText(p, QRectF(dot.right() + 9, row.top(), row.width() - amount - 9 - kCategoriesDot - 8, row.height()),
                 tourStyle(600, of(kMainText), 11.5), table[i].name);
    });
}

struct TourMember {
    // Stored next to the name, not derived from it, so a renamed member needs both changed.
    QString initials;
    QString name;
    QString email;
    bool admin;
};

// The tint fills only the initials' circles. The letters on it and the admin's chip use the fixed
// brand green.
void membersList(QPainter &p, const QRectF &card, const QList<TourMember> &members, const QColor &tint) {
    tourCardRows(p, card, int(members.size()), [&](int i, const QRectF &row) {
        const TourMember &m = members[i];
        const QRectF circle(row.left(), row.center().y() - kMembersCircle / 2, kMembersCircle, kMembersCircle);
        tourCircle(p, circle, tint);
        tourText(p, circle, tourStyle(800, of(kBrandGreen), 11), m.initials, Qt::AlignCenter);
        // The role stands on the name's line, so an address runs on under it.
        const QString role = m.admin ? QStringLiteral("Admin") : tr2("Miembro", "Member");
        const double chip = tourChipWidth(role);
        const double left = circle.right() + 10;
        // The two lines get different widths: the name stops 8 px before the chip, the address may
        // use the row to its right edge. In a row 200 wide with a chip of 50, the text starts at
        // 42, so the name has 100 and the address 158. The result is the middle of the name's
        // line, which the chip needs for its own height, so the text has to be drawn first.
        const double nameMiddle = tourTwoLines(p, left, row.center().y(), row.right() - chip - 8 - left, m.name,
                                               tourStyle(700, of(kMainText), 12), m.email,
                                               tourStyle(400, of(kFaintText), 9.5), 2, row.right() - left);
        tourChip(p, QPointF(row.right() - chip, nameMiddle - kTourChipHeight / 2), role,
                 m.admin ? of(kBrandGreen) : of(kSecondaryText), m.admin);
    });
}

// A button drawn as a dashed outline with a "+" and a label, centred.
void dashedAdd(QPainter &p, const QRectF &button, const QString &label) {
    tourDashed(p, button, of(kBrandGreen, 0.55));
    const TourStyle style = tourStyle(700, of(kBrandGreen), 12);
    // The label is capped at 40 less than the button. Icon and gap add 18, so even the longest
    // label leaves 11 px free on either side.
    const double textWidth = qMin(style.width(label), button.width() - 40);
    // Icon, gap and label are centred as one block. With a button 200 wide and a label of 80 the
    // block is 98, so it starts at 51, the icon's centre is at 58 and the label begins at 69.
    const double left = button.center().x() - (14 + 4 + textWidth) / 2;
    tourIcon(p, QPointF(left + 7, button.center().y()), 14, QStringLiteral("add"), of(kBrandGreen));
    tourText(p, QRectF(left + 18, button.top(), textWidth + 1, button.height()), style, label);
}

struct TourCurrency {
    QString symbol;
    QString code;
    QString name;
    QRgb colour;
    bool selected;
};

// The selected card differs in three ways: a green outline, a filled background and the check mark
// at its right. The rest of the layout is the same for both states.
void currencyCard(QPainter &p, const QRectF &card, const TourCurrency &c) {
    if (c.selected)
        tourCard(p, card, 14, of(kBrandGreen), true, of(kSelectedFill));
    else
        tourCard(p, card, 14, of(kLine), false);
    const QRectF square(card.left() + 10, card.center().y() - kCurrencySquare / 2, kCurrencySquare, kCurrencySquare);
    tourRounded(p, square, 10, of(c.colour));
    tourText(p, square, tourStyle(800, of(kWhite), 13), c.symbol, Qt::AlignCenter);
    if (c.selected)
        tourIcon(p, QPointF(card.right() - 21, card.center().y()), 18, QStringLiteral("check_circle"), of(kBrandGreen));
    const double left = square.right() + 10;
    // The text ends 34 px before the card's right edge whether or not the card is selected. The
    // check mark spans 30 to 12 px from that edge, so it stays 4 px clear of the text, and the
    // names line up alike in all cards.
    tourTwoLines(p, left, card.center().y(), card.right() - 34 - left, c.code, tourStyle(800, of(kMainText), 12),
                 c.name, tourStyle(400, of(kFaintText), 9.5));
}

void attachmentsEntry(QPainter &p, const QRectF &card) {
    tourCard(p, card, 16);
    // In the card of 100 that mockupAttachments passes, this leaves 72 for the content: the amount
    // takes 0 to 28, the date 30 to 44, and the chips are placed from the bottom up.
    const QRectF inner = card.adjusted(14, 14, -14, -14);
    tourAmount(p, QRectF(inner.left(), inner.top(), inner.width(), 28), tourStyle(800, of(kExpenseRed), 21),
               QStringLiteral("−S/ 128.50"));
    tourText(p, QRectF(inner.left(), inner.top() + 30, inner.width(), 14), tourStyle(500, of(kSecondaryText), 10),
             tr2("24 jun 2026", "Jun 24, 2026"));
    // Two chips that share the row, each shrinking when the row is short.
    const QString category = tr2("Servicios", "Utilities");
    const QString book = QStringLiteral("🥐 ") + tr2("Mi Panadería", "My Bakery");
    const double y = inner.bottom() - kTourChipHeight;
    const double first = qMin(tourChipWidth(category), (inner.width() - 6) / 2);
    tourChip(p, QPointF(inner.left(), y), category, of(kBrandGreen));
    tourChip(p, QPointF(inner.left() + first + 6, y), book, of(kSecondaryText), false, inner.width() - first - 6);
}

void attachmentsViewer(QPainter &p, const QRectF &viewer, const QColor &tint) {
    QLinearGradient fill(viewer.topLeft(), viewer.bottomLeft());
    fill.setColorAt(0, of(kReceiptTop));
    fill.setColorAt(1, of(kReceiptBottom));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(of(kLine), 1));
    p.setBrush(fill);
    // A 1 px pen straddles its path, so the rectangle is drawn half a pixel inwards to keep the
    // outline inside the viewer. The radius loses the same half and the outer corner comes out at
    // 16.
    p.drawRoundedRect(viewer.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    p.restore();

    // The paper: a bolt, four grey lines and the tint bar, centred.
    const double lines[] = {96, 74, 88, 56};
    // The terms follow the steps of y below: padding 14, bolt 20, gap 10, four lines of 4 with
    // three gaps of 6, gap 10, bar 7, padding 14, 109 in all. A change to any step below has to be
    // made here too, or the paper's content is no longer evenly padded.
    const double height = 14 + 20 + 10 + 4 * 4 + 3 * 6 + 10 + 7 + 14;
    // The paper sits 8 px above the viewer's middle, which leaves more room beneath it for the
    // hint.
    const QRectF paper(viewer.center().x() - kAttachmentsPaperWidth / 2, viewer.center().y() - height / 2 - 8,
                       kAttachmentsPaperWidth, height);
    tourRoundShadow(p, paper, 6, of(kShadowInk, 0.12), 6, 14);
    tourRounded(p, paper, 6, of(kWhite));
    double y = paper.top() + 14;
    tourIcon(p, QPointF(paper.center().x(), y + 10), 20, QStringLiteral("bolt"), of(kAmber));
    y += 20 + 10;
    for (const double width : lines) {
        tourRounded(p, QRectF(paper.center().x() - width / 2, y, width, 4), 2, of(kPlaceholder));
        y += 4 + 6;
    }
    // The loop has already added a gap of 6 after the last line, so 4 more makes the 10 counted in
    // the height.
    y += 4;
    tourRounded(p, QRectF(paper.center().x() - 30, y, 60, 7), 3.5, tint);

    const QRectF clip(viewer.right() - 9 - kAttachmentsClip, viewer.bottom() - 9 - kAttachmentsClip, kAttachmentsClip,
                      kAttachmentsClip);
    // The shadow has to come before the white circle, which covers its middle. The callback draws
    // the shape with the painter and ink it is handed, not with p and a colour of its own.
    paintDropShadow(p, of(kShadowInk, 0.10), 0, 2, 6, [&clip](QPainter &lp, const QColor &ink) {
        lp.setPen(Qt::NoPen);
        lp.setBrush(ink);
        lp.drawEllipse(clip);
    });
    tourCircle(p, clip, of(kWhite));
    tourIcon(p, clip.center(), 15, QStringLiteral("attach_file"), of(kBrandGreen));

    const TourStyle hint = tourStyle(600, of(kWhite), 9);
    const QString text = tr2("Haz clic para ver", "Click to view");
    const double width = hint.width(text) + 20;
    // Placed from the viewer's bottom edge, independently of the paper, and drawn last so that it
    // stays on top where the two meet. The pill is 20 wider than its text, 10 for each end.
    const QRectF pill(viewer.center().x() - width / 2, viewer.bottom() - 10 - 20, width, 20);
    tourRounded(p, pill, 10, of(kMainText, 0.8));
    tourText(p, pill, hint, text, Qt::AlignCenter);
}

void reportsPills(QPainter &p, const QRectF &row) {
    const TourStyle text = tourStyle(700, of(kMainText), 10);
    const QStringList labels{tr2("Hoy", "Today"), tr2("Este mes", "This month"), tr2("Personalizado", "Custom")};
    double x = row.left();
    for (int i = 0; i < labels.size(); ++i) {
        const bool selected = i == 1;
        double width = text.width(labels[i]) + 24;
        // Only the last pill is limited, so the row must hold the first two at full width. In a
        // row of 200 with labels of 30, 60 and 80, the pills start at 0, 59 and 148; the last
        // would need 104 but gets the remaining 52.
        if (i == labels.size() - 1)
            width = qMin(width, row.right() - x); // the last one gives way
        const QRectF pill(x, row.top(), width, row.height());
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(selected ? of(kBrandGreen) : of(kLine), 1));
        p.setBrush(selected ? of(kBrandGreen) : of(kWhite));
        p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2 - 0.5, pill.height() / 2 - 0.5);
        p.restore();
        // A copy, so the colour chosen for one label doesn't carry over to the next. Only the
        // colour changes, so the width measured with the shared style still holds.
        TourStyle style = text;
        style.colour = selected ? of(kWhite) : of(kSecondaryText);
        tourText(p, pill.adjusted(10, 0, -10, 0), style, labels[i], Qt::AlignCenter);
        x += width + 5;
    }
}

void reportsSwitches(QPainter &p, const QRectF &card) {
    const QList<std::pair<QString, QString>> rows{
        {tr2("Incluir comprobantes", "Include receipts"), tr2("Adjunta imágenes al PDF", "Attach images to the PDF")},
        {tr2("Totales por categoría", "Category totals"), tr2("Suma agrupada al final", "Grouped sum at the end")}};
    // Both switches are drawn in the on position, with the knob at the right end of a green track.
    // The text stops 10 px before the track.
    tourCardRows(p, card, int(rows.size()), [&](int i, const QRectF &row) {
        const QRectF track(row.right() - kReportsSwitch.width(), row.center().y() - kReportsSwitch.height() / 2,
                           kReportsSwitch.width(), kReportsSwitch.height());
        tourRounded(p, track, track.height() / 2, of(kBrandGreen));
        const QRectF knob(track.right() - 2 - kReportsKnob, track.center().y() - kReportsKnob / 2, kReportsKnob,
                          kReportsKnob);
        tourCircle(p, knob, of(kWhite));
        tourTwoLines(p, row.left(), row.center().y(), row.width() - track.width() - 10, rows[i].first,
                     tourStyle(700, of(kMainText), 11.5), rows[i].second, tourStyle(400, of(kFaintText), 9.5));
    });
}

// The small report: a red square and a header line, four lines, the tint bar.
void reportsDocument(QPainter &p, const QRectF &doc, const QColor &tint) {
    tourRoundShadow(p, doc, 8, of(kShadowInk, 0.08), 5, 12);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(of(kLine), 1));
    p.setBrush(of(kWhite));
    p.drawRoundedRect(doc.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    p.restore();
    const QRectF inner = doc.adjusted(10, 10, -10, -10);
    tourRounded(p, QRectF(inner.left(), inner.top(), 14, 14), 3, of(kExpenseRed));
    tourRounded(p, QRectF(inner.left() + 14 + 6, inner.top() + 5, inner.width() - 20, 4), 2, of(kPlaceholder));
    // Counted from the top of the document, the lines start at 32, the tint bar at 69 and its
    // lower edge is at 75. With the padding of 10 that makes the 85 that mockupReports computes as
    // the height, so the two must change together.
    double y = inner.top() + 14 + 8;
    for (const double share : {1.0, 0.72, 0.9, 0.6}) {
        // The lines are centred, not set flush left. In a document 84 wide the inner width is 64,
        // so they measure 64, 46.08, 57.6 and 38.4.
        const double width = inner.width() * share;
        tourRounded(p, QRectF(inner.center().x() - width / 2, y, width, 3.5), 1.75, of(kPlaceholderLight));
        y += 3.5 + 5;
    }
    y += 3;
    tourRounded(p, QRectF(inner.center().x() - 17, y, 34, 6), 3, tint);
}

} // namespace

TourMockup mockupCategories() {
    // The drawing and its tr2 calls run when the picture is painted, not when the mockup is made.
    // Nothing is captured, since all the colours here are fixed.
    return {of(kAmber), [](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                tourAppBar(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("donut_small"), of(kAmber),
                           tr2("Categorías", "Categories"));
                y += kTourIconTile + 12;
                const QList<TourCategory> table = categoriesTable();
                const QRectF total(x, y, width, 92);
                tourCard(p, total, 16);
                // The inner height is 64. The amount ends at 27, the caption runs from 28 to 42
                // and the bar fills the last 10, which leaves 12 px between caption and bar.
                const QRectF inner = total.adjusted(14, 14, -14, -14);
                tourAmount(p, QRectF(inner.left(), inner.top(), inner.width(), 27), tourStyle(800, of(kMainText), 20),
                           QStringLiteral("S/ 2,180.30"));
                tourText(p, QRectF(inner.left(), inner.top() + 28, inner.width(), 14),
                         tourStyle(500, of(kSecondaryText), 10), tr2("Este mes", "This month"));
                categoriesBar(p, QRectF(inner.left(), inner.bottom() - kCategoriesBarHeight, inner.width(),
                                        kCategoriesBarHeight),
                              table);
                y += 92 + 12;
                // Six rows of 32 plus 1 px between neighbours, 197 in all. The 6 is written out,
                // so a category added to the table needs a larger card here.
                categoriesList(p, QRectF(x, y, width, 6 * 32 + 5), table);
            }};
}

TourMockup mockupMembers(const QColor &tint) {
    // The tint is captured by value because the lambda is kept in the returned mockup and runs
    // after this call, when the caller's reference may be gone.
    return {of(kBrandGreen), [tint](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                const QString people = tr2("4 personas", "4 people");
                tourAppBarWithChip(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("people"), of(kBrandGreen),
                                   tr2("Miembros", "Members"), people, of(kSecondaryText));
                y += kTourIconTile + 12;
                const QList<TourMember> members{{QStringLiteral("LR"), QStringLiteral("Lucía Ramos"),
                                                 QStringLiteral("lucia.ramos@example.com"), true},
                                                {QStringLiteral("DT"), QStringLiteral("Diego Torres"),
                                                 QStringLiteral("diego.torres@example.com"), false},
                                                {QStringLiteral("AF"), QStringLiteral("Ana Flores"),
                                                 QStringLiteral("ana.flores@example.com"), false},
                                                {QStringLiteral("CM"), QStringLiteral("Carlos Mora"),
                                                 QStringLiteral("carlos.mora@example.com"), false}};
                // Four rows of 52 and three separating pixels, 211 in all. The number of members
                // appears here, in the list and in the chip's text, and the three have to agree.
                const double listHeight = 4 * 52 + 3;
                membersList(p, QRectF(x, y, width, listHeight), members, tint);
                y += listHeight + 12;
                dashedAdd(p, QRectF(x, y, width, 36), tr2("Añadir miembro", "Add member"));
            }};
}

TourMockup mockupCurrency() {
    return {of(kBrandGreen), [](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                tourAppBar(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("payments"), of(kBrandGreen),
                           tr2("Moneda del asunto a controlar", "Issue to track currency"));
                y += kTourIconTile + 8;
                // The step down is the height the text really took, so the cards move when a
                // translation wraps to a second line.
                y += tourWrapped(p, QRectF(x, y, width, 40), tourStyle(500, of(kSecondaryText), 10),
                                 tr2("Todos los totales se muestran en esta moneda",
                                     "Every total is shown in this currency"),
                                 2);
                y += 12;
                const QList<TourCurrency> options{
                    {QStringLiteral("S/"), QStringLiteral("PEN"), tr2("Sol peruano", "Peruvian Sol"), kBrandGreen, true},
                    {QStringLiteral("$"), QStringLiteral("USD"), tr2("Dólar estadounidense", "US Dollar"), kSalesGreen,
                     false},
                    {QStringLiteral("€"), QStringLiteral("EUR"), QStringLiteral("Euro"), kEuroBlue, false}};
                for (const TourCurrency &c : options) {
                    currencyCard(p, QRectF(x, y, width, 54), c);
                    y += 54 + 9;
                }
            }};
}

TourMockup mockupAttachments(const QColor &tint) {
    return {of(kExpenseRed), [tint](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                const QString expense = tr2("Gasto", "Expense");
                tourAppBarWithChip(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("receipt_long"), of(kExpenseRed),
                                   tr2("Boleta electricidad", "Electricity bill"), expense, of(kExpenseRed), true);
                y += kTourIconTile + 12;
                attachmentsEntry(p, QRectF(x, y, width, 100));
                y += 100 + 14;
                y += tourLabel(p, QPointF(x, y), width, tr2("Comprobante", "Receipt")) + 6;
                // The viewer has no height of its own: it takes what is left down to the column's
                // bottom edge, so anything made taller above shrinks it.
                attachmentsViewer(p, QRectF(x, y, width, column.bottom() - y), tint);
            }};
}

TourMockup mockupReports(const QColor &tint) {
    return {of(kExpenseRed), [tint](QPainter &p, const QRectF &area) {
                const QRectF column = tourScreenColumn(area);
                const double x = column.left();
                const double width = column.width();
                double y = column.top();
                tourAppBar(p, QRectF(x, y, width, kTourIconTile), QStringLiteral("picture_as_pdf"), of(kExpenseRed),
                           tr2("Descargar reporte", "Download report"));
                y += kTourIconTile + 8;
                y += tourWrapped(p, QRectF(x, y, width, 40), tourStyle(500, of(kSecondaryText), 10),
                                 tr2("Elige el rango y las opciones", "Pick the range and options"), 2);
                y += 12;
                y += tourLabel(p, QPointF(x, y), width, tr2("Rango", "Range")) + 6;
                reportsPills(p, QRectF(x, y, width, 26));
                y += 26 + 14;
                y += tourLabel(p, QPointF(x, y), width, tr2("Opciones", "Options")) + 6;
                const QRectF switches(x, y, width, 2 * 44 + 1);
                reportsSwitches(p, switches);
                y = switches.bottom();
                // From here the layout works from both ends: the controls have been stacked from
                // the top, the button is fixed to the bottom, and the document gets the space
                // between.
                const double ctaTop = column.bottom() - kTourCtaHeight;
                // The document sits in the middle of the free space.
                const double docHeight = 10 + 14 + 8 + 4 * 3.5 + 3 * 5 + 8 + 6 + 10;
                // With 125 px free and a document of 85, there are 20 above it and 20 below. The
                // free space has to be at least the document's height for it to stay clear of the
                // switches and the button.
                const double docTop = y + (ctaTop - y - docHeight) / 2;
                reportsDocument(p, QRectF(column.center().x() - kReportsDocumentWidth / 2, docTop,
                                          kReportsDocumentWidth, docHeight),
                                tint);
                tourCta(p, QRectF(x, ctaTop, width, kTourCtaHeight), tr2("Descargar PDF", "Download PDF"),
                        QStringLiteral("download"));
            }};
}
