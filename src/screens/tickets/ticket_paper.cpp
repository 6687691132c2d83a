/*
 * Draws a purchase as a row of ticket paper and a single ticket as a full card. Both are frames
 * that paint their own paper, while child widgets on top hold the texts, the QR image and the
 * chips. The notches are not holes: a child paints circles in the background colour over the
 * paper, so they look cut out only where the frame lies on that colour. Dash positions come from
 * two functions that work on a length alone, apart from any painting. The row keeps its tickets
 * sorted by number and hands that list to its callback on a click or a key; the card has no action
 * of its own.
 */
#include "screens/tickets/ticket_paper.h"

#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_purchase.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/remote_image.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kStubWidth = 84;
// Twice the notch radius, so a notch fits exactly across the strip; a larger radius alone would be
// cut off at the strip's sides.
constexpr int kPerforationWidth = 14;
constexpr double kNotchRadius = 7; // the perforation's half-round notches
constexpr double kPerforationTop = 11;
constexpr double kPerforationDash = 4;
// Also sets the size of the card's notches, whose radius is half of it, 11.
constexpr double kTearHeight = 22;
constexpr double kTearDash = 5;
constexpr double kTearGap = 4; // between a notch and the dashes
constexpr int kRowQrSide = 54;
constexpr int kCardQrSide = 208;
constexpr int kCardStrip = 7;
constexpr double kRowRadius = 14;
constexpr double kCardRadius = 18;
constexpr double kPaperCountAlpha = 0.75; // the stub's count under the numbers
constexpr int kCodeRun = 8;                // letters of the card's code between two places it may break

// The row's perforated edge: two half-round notches and a dashed line between.
class Perforation : public QWidget {
public:
    explicit Perforation(QWidget *parent) : QWidget(parent) {
        setFixedWidth(kPerforationWidth);
        // Lets a press on the strip reach the row behind it, which does the clicking for all its
        // parts.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = width() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Background));
        // Centred on the widget's edge, so the outer half is clipped away and a half-round notch
        // is left. Being painted after the row, it also covers the row's outline there.
        p.drawEllipse(QPointF(mid, 0), kNotchRadius, kNotchRadius);
        p.drawEllipse(QPointF(mid, height()), kNotchRadius, kNotchRadius);
        QPen pen(themeColor(ColorRole::Divider), 1.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        for (const auto &[from, to] : TicketPaper::perforationRuns(height()))
            p.drawLine(QPointF(mid, from), QPointF(mid, to));
    }
};

// The card's torn-off line: a notch at each edge and dashes between.
class Tear : public QWidget {
public:
    explicit Tear(QWidget *parent) : QWidget(parent) {
        setFixedHeight(int(kTearHeight));
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The notches are as tall as the widget, and their centres lie on its left and right
        // edges, so half of each one shows.
        const double r = kTearHeight / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Background));
        p.drawEllipse(QPointF(0, r), r, r);
        p.drawEllipse(QPointF(width(), r), r, r);
        QPen pen(themeColor(ColorRole::Divider), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Dashes start 15 in from each edge, the notch's 11 and the gap's 4. A card 330 wide
        // leaves dashRuns 300 to fill, which gives 30 dashes.
        const double left = r + kTearGap;
        for (const auto &[from, to] : TicketPaper::dashRuns(width() - 2 * left))
            p.drawLine(QPointF(left + from, r), QPointF(left + to, r));
    }
};

// The chip ignores the mouse, so that it does not take a press meant for what is under it.
StatusPill *paperChip(const QString &text, ColorRole role, QWidget *parent) {
    auto *pill = new StatusPill(text, role, parent);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    return pill;
}

} // namespace

namespace TicketPaper {

// Dashes and gaps are both kTearDash long, and the last dash is cut at the width. A width of 23
// gives 0 to 5, 10 to 15 and 20 to 23; zero or less gives none.
QList<QPair<double, double>> dashRuns(double width) {
    QList<QPair<double, double>> out;
    for (double x = 0; x < width; x += 2 * kTearDash)
        out.append({x, std::min(x + kTearDash, width)});
    return out;
}

// The first dash starts below the top notch, and the last is cut at the limit. A height of 38 has
// its limit at 29 and gives 11 to 15, 19 to 23 and 27 to 29; at a height of 20 or less there is no
// room for a dash.
QList<QPair<double, double>> perforationRuns(double height) {
    QList<QPair<double, double>> out;
    // Clear of the bottom notch, with a little room.
    const double limit = height - kNotchRadius - 2;
    for (double y = kPerforationTop; y < limit; y += 2 * kPerforationDash)
        out.append({y, std::min(y + kPerforationDash, limit)});
    return out;
}

// Returns null when the ticket has no QR address, so callers must test the result before adding it
// to a layout.
QWidget *qrSquare(const std::optional<QString> &qrUrl, int side, QWidget *parent) {
    if (!qrUrl || qrUrl->isEmpty())
        return nullptr;
    // The blank widget has the image's own size, so the square measures the same with either of
    // them.
    auto *empty = new QWidget;
    empty->setFixedSize(side, side);
    auto *qr = new RemoteImage(*qrUrl, RemoteImageBox{side, side, side}, empty, parent);
    qr->setObjectName(QStringLiteral("ticketQr"));
    qr->setFixedSize(side, side);
    qr->setCornerRadius(Metrics::kRadius8);
    qr->setAttribute(Qt::WA_TransparentForMouseEvents);
    return qr;
}

} // namespace TicketPaper

// m_sorted has to be filled before body() runs, because body() reads its first ticket from there
// and not from its argument. The row's margins and spacing are zero so that the stub's width and
// the perforation fall where paintEvent() expects them.
TicketPurchaseRow::TicketPurchaseRow(const QList<Ticket> &tickets, const TicketEvent &event,
                                     std::function<void(const QList<Ticket> &)> open, QWidget *parent)
    : QFrame(parent), m_open(std::move(open)) {
    setObjectName(QStringLiteral("ticketPurchaseRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_sorted = tickets;
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Ticket &a, const Ticket &b) { return a.number < b.number; });
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(stub(m_sorted));
    line->addWidget(new Perforation(this));
    line->addWidget(body(tickets, event), 1);
    // A code admits one ticket, so a purchase of several shows none here. The space after it is
    // added only along with the image, since otherwise body()'s own right margin ends the row.
    if (m_sorted.size() == 1)
        if (QWidget *qr = TicketPaper::qrSquare(m_sorted.first().qrUrl, kRowQrSide, this)) {
            line->addWidget(qr, 0, Qt::AlignVCenter);
            line->addSpacing(Metrics::kSpace12);
        }
    Theme::repaintOnChange(this);
}

// Expects the tickets already sorted by number. The stretches above and below keep the numbers in
// the middle however tall body() makes the row.
QWidget *TicketPurchaseRow::stub(const QList<Ticket> &sorted) {
    auto *stub = new QWidget(this);
    stub->setFixedWidth(kStubWidth);
    stub->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(stub);
    column->setContentsMargins(Metrics::kSpace8, Metrics::kSpace10, Metrics::kSpace4, Metrics::kSpace10);
    column->setSpacing(Metrics::kTextGap);
    column->addStretch(1);
    auto *numbers = new FitText(TicketPurchase::numbers(TicketPurchase::numbersOf(sorted)), TextStyle::TitleMedium,
                                ColorRole::Primary, stub);
    numbers->setAlignment(Qt::AlignCenter);
    numbers->setObjectName(QStringLiteral("purchaseNumbers"));
    column->addWidget(numbers);
    // A single ticket's number says it all, so the count appears from two tickets on.
    if (sorted.size() > 1) {
        const QString count = QStringLiteral("%1 tickets").arg(sorted.size());
        auto *many = new FitText(count, TextStyle::Caption, ColorRole::Primary, stub);
        many->setAlignment(Qt::AlignCenter);
        many->setOpacity(kPaperCountAlpha);
        column->addWidget(many);
    }
    column->addStretch(1);
    return stub;
}

// Sums and contents are taken from all the tickets passed in, while the holder, the seller and
// whether it is unsold are read from the lowest-numbered one, which stands for the whole purchase.
QWidget *TicketPurchaseRow::body(const QList<Ticket> &tickets, const TicketEvent &event) {
    auto *body = new QWidget(this);
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(Metrics::kSpace8, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    column->setSpacing(Metrics::kSpace4);
    // A purchase without tickets has no first one: it reads as sold to no
    // one, with nothing owed or paid.
    const Ticket *first = m_sorted.isEmpty() ? nullptr : &m_sorted.first();
    const bool unsold = first && first->isAvailable();
    const QString holder = first ? first->holderName.value_or(QString()).trimmed() : QString();
    const QString contents = TicketPurchase::contents(tickets);
    const Cents total = TicketPurchase::priceOf(tickets);
    auto *top = new QHBoxLayout;
    // An unsold purchase is titled by its contents, a sold one by its holder, or by "No name" when
    // the name is missing or only spaces. The colour looks at the holder alone, so unsold titles
    // are in the hint colour too.
    auto *title = new ElidedText(unsold ? contents : holder.isEmpty() ? tr2("Sin nombre", "No name") : holder,
                                 TextStyle::BodyStrong, holder.isEmpty() ? ColorRole::Hint : ColorRole::Text, body);
    title->setObjectName(QStringLiteral("purchaseTitle"));
    top->addWidget(title, 1);
    top->addWidget(new TextLabel(money(total, event.currency), TextStyle::BodyStrong, ColorRole::Text, body));
    column->addLayout(top);
    // Left blank when unsold, as the title already says the contents.
    auto *second = new ElidedText(unsold ? QString() : contents, TextStyle::Small, ColorRole::Muted, body);
    second->setObjectName(QStringLiteral("purchaseContents"));
    column->addWidget(second);
    auto *chips = new QWidget(body);
    auto *flow = new FlowLayout(chips, Metrics::kSpace6);
    flow->setContentsMargins(0, 0, 0, 0);
    const TicketPurchase::State state = TicketPurchase::state(tickets);
    auto *stateChip = paperChip(state.label, state.role, chips);
    stateChip->setObjectName(QStringLiteral("purchaseState"));
    flow->addWidget(stateChip);
    const Cents owed = TicketPurchase::owed(tickets);
    // A debt anywhere in the purchase wins over the paid chip. With nothing owed, "Paid" still
    // needs a first ticket that is collectable, so an available or empty purchase does not claim
    // to be paid by its zero debt.
    if (owed.isPositive())
        flow->addWidget(paperChip(tr2("debe %1", "owes %1").arg(money(owed, event.currency)), ColorRole::Danger, chips));
    else if (first && first->isCollectable())
        flow->addWidget(paperChip(tr2("Pagado", "Paid"), ColorRole::Income, chips));
    if (const QString soldBy = first ? first->soldBy.value_or(QString()) : QString(); !soldBy.isEmpty())
        flow->addWidget(new TextLabel(tr2("Vendió %1", "Sold by %1").arg(soldBy), TextStyle::Caption, ColorRole::Hint, chips));
    column->addWidget(chips);
    return body;
}

void TicketPurchaseRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the outline, one pixel wide and centred on the path, fills
    // whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRowRadius, kRowRadius);
    // Focus shows only as this change of fill; QWidget repaints itself when the focus comes or
    // goes.
    p.fillPath(shape, themeColor(hasFocus() ? ColorRole::FieldFill : ColorRole::Surface));
    p.save();
    // The tint is a plain rectangle, so the clip gives it the paper's round corners. The clip is
    // lifted before the outline is drawn, or it would cut off the outer half of the line.
    p.setClipPath(shape);
    // Reaches to the middle of the perforation, so the colours change under the dashed line: 84
    // for the stub and 7 for half the strip.
    p.fillRect(QRectF(box.left(), box.top(), kStubWidth + kPerforationWidth / 2.0, box.height()), themeColor(ColorRole::Tint));
    p.restore();
    p.setPen(QPen(themeColor(ColorRole::Divider), 1));
    p.drawPath(shape);
}

// Accepting the press makes this row the one that gets the release. The base class would ignore it
// and pass it on to the parent, and the click would never be completed here.
void TicketPurchaseRow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        return event->accept();
    QFrame::mousePressEvent(event);
}

// The release comes here even when the pointer has left the row, so the position is tested:
// dragging away before letting go calls the click off. The callback gets the tickets in number
// order.
void TicketPurchaseRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        return m_open(m_sorted);
    QFrame::mouseReleaseEvent(event);
}

// Does for the keyboard what a click does. Other keys, and these ones when no callback was given,
// go on to the base class.
void TicketPurchaseRow::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_open)
        return m_open(m_sorted);
    QFrame::keyPressEvent(event);
}

// Lays out two padded sections with the tear between them: what the ticket is for above, its code
// and state below. Optional details that are missing or blank add no line, so the card's height
// varies with the ticket.
TicketCard::TicketCard(const Ticket &ticket, const TicketEvent &event, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ticketCard"));
    // The tear runs the card's whole width, its notches cut into both edges;
    // what is above and below it keeps the card's padding.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, Metrics::kSpace16, 0, Metrics::kSpace16);
    outer->setSpacing(Metrics::kSpace16);
    // Adds a padded part to the card and returns its column. Texts made with the card as parent
    // move to that part once they are laid out in it.
    auto section = [this, outer] {
        auto *part = new QWidget(this);
        auto *column = new QVBoxLayout(part);
        // The left margin adds the coloured strip's width, which paintEvent() fills, so the text
        // has the same air on both sides.
        column->setContentsMargins(kCardStrip + Metrics::kSpace16, 0, Metrics::kSpace16, 0);
        column->setSpacing(Metrics::kSpace4);
        outer->addWidget(part);
        return column;
    };
    QVBoxLayout *column = section();
    auto *eventName = new ElidedText(event.name.toUpper(), TextStyle::Overline, ColorRole::Income, this);
    eventName->setObjectName(QStringLiteral("ticketEventName"));
    column->addWidget(eventName);
    auto *head = new QHBoxLayout;
    auto *number = new FitText(QStringLiteral("#%1").arg(ticket.number), TextStyle::Display, ColorRole::Text, this);
    number->setObjectName(QStringLiteral("ticketNumber"));
    // The number gets two parts of the width to the price's one, and both stand on the same bottom
    // line.
    head->addWidget(number, 2, Qt::AlignBottom);
    auto *price = new FitText(money(ticket.price, event.currency), TextStyle::TitleMedium, ColorRole::Primary, this);
    price->setAlignment(Qt::AlignRight);
    head->addWidget(price, 1, Qt::AlignBottom);
    column->addLayout(head);
    column->addWidget(new TextLabel(TicketPurchase::what(ticket), TextStyle::BodyStrong, ColorRole::Text, this));
    if (const QString holder = ticket.holderName.value_or(QString()).trimmed(); !holder.isEmpty()) {
        auto *line = new TextLabel(holder, TextStyle::Body, ColorRole::Muted, this);
        line->setObjectName(QStringLiteral("ticketHolder"));
        column->addWidget(line);
    }
    QStringList when;
    if (event.heldOn)
        when << DateText::date(event.heldOn->date());
    // Hyphens become spaced dashes, so "18:00-22:00" reads "18:00 – 22:00". The replacement is
    // made on a copy because hours is const.
    if (const QString hours = event.heldAtText.value_or(QString()).trimmed(); !hours.isEmpty())
        when << QString(hours).replace(u'-', QStringLiteral(" – "));
    if (!when.isEmpty()) {
        auto *line = new TextLabel(when.join(QStringLiteral(" · ")), TextStyle::Small, ColorRole::Hint, this);
        line->setObjectName(QStringLiteral("ticketWhen"));
        column->addWidget(line);
    }
    if (const QString place = event.location.value_or(QString()).trimmed(); !place.isEmpty()) {
        auto *line = new TextLabel(place, TextStyle::Small, ColorRole::Hint, this);
        line->setWordWrap(true);
        // Caps a long place at two lines' height, so it cannot push the QR square down without
        // end.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2);
        column->addWidget(line);
    }
    outer->addWidget(new Tear(this));
    // From here on the same variable means the section below the tear.
    column = section();
    column->setSpacing(Metrics::kSpace8);
    if (QWidget *qr = TicketPaper::qrSquare(ticket.qrUrl, kCardQrSide, this))
        column->addWidget(qr, 0, Qt::AlignHCenter);
    // The code is one long word: it may break every few letters, or it would
    // hold the card (and a narrow window's sheet) wider than the window.
    QString breakable;
    // Puts a zero-width space after every run of 8 letters: a code of 20 may break after the 8th
    // and the 16th. The last run gets one as well, which the chop below takes off.
    for (qsizetype i = 0; i < ticket.code.size(); i += kCodeRun)
        breakable += ticket.code.mid(i, kCodeRun) + QChar(0x200B);
    breakable.chop(1);
    auto *code = new TextLabel(breakable, TextStyle::Caption, ColorRole::Muted, this);
    // Gives screen readers the code as it is, without the invisible break marks in the label's
    // text.
    code->setAccessibleName(ticket.code);
    code->setObjectName(QStringLiteral("ticketCode"));
    code->setAlignment(Qt::AlignCenter);
    // The label's own font is copied and put back, so only the spacing between letters differs
    // from its text style.
    QFont spaced = code->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    code->setFont(spaced);
    code->setWordWrap(true);
    column->addWidget(code);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(Metrics::kSpace6);
    chips->addStretch(1);
    const TicketPurchase::State state = TicketPurchase::stateOf(ticket);
    auto *stateChip = paperChip(state.label, state.role, this);
    stateChip->setObjectName(QStringLiteral("ticketState"));
    chips->addWidget(stateChip);
    // Tickets that are not collectable get no money chip at all; the others show either that they
    // are paid or what is still owed.
    if (ticket.isCollectable())
        chips->addWidget(ticket.isPaidUp()
                             ? paperChip(tr2("Pagado", "Paid"), ColorRole::Income, this)
                             : paperChip(tr2("debe %1", "owes %1").arg(money(ticket.owed(), event.currency)),
                                         ColorRole::Danger, this));
    chips->addStretch(1);
    column->addLayout(chips);
    Theme::repaintOnChange(this);
}

void TicketCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    // Both fills are plain rectangles, so the clip rounds the paper and the coloured strip's outer
    // corners together. The tear is a child painted later, which lets its left notch cut into the
    // strip.
    p.setClipPath(shape);
    p.fillRect(rect(), themeColor(ColorRole::Surface));
    p.fillRect(QRect(0, 0, kCardStrip, height()), themeColor(ColorRole::Primary));
}
