/*
 * Keeps how many tickets of each plate and how many extras on each plate are chosen, prices them,
 * and draws the cards and chips that change them. The basket stores only ids and counts; prices,
 * names and stock are read from the event's products. A stepper writes the new count into the
 * basket it refers to and then calls changed. What it shows is fixed when it is built, so its
 * owner has to build it anew after a change, and the basket must outlive it.
 */
#include "screens/tickets/ticket_basket.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/step_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kExtraButtonDiameter = 26;
constexpr int kBasketCountWidth = 32; // room for a three-digit count between the rounds

// A key that is not in the list reads as 0, so a plate never touched and one taken back to nothing
// look the same.
template <typename List>
int basketValueOf(const List &list, qint64 key) {
    for (const auto &[k, v] : list)
        if (k == key)
            return v;
    return 0;
}

// One extra of a plate: at 0 a chip that adds one wherever it is clicked;
// from 1 on the chip with a minus, the count and a plus.
class ExtraCounter : public QFrame {
public:
    // changed receives the count wanted, not a step: at 2 the minus sends 1 and the plus sends 3.
    // The count is captured when the chip is built, so a chip left in place after a change would
    // go on sending the old numbers.
    ExtraCounter(const TicketEventProduct &extra, const QString &currency, int count, bool canGrow,
                 std::function<void(int)> changed, QWidget *parent)
        : QFrame(parent), m_count(count), m_adds(count == 0 && canGrow), m_changed(changed) {
        setObjectName(QStringLiteral("extraCounter"));
        setProperty("extraId", extra.id);
        setProperty("canGrow", canGrow);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(Metrics::kSpace10, Metrics::kSpace2, Metrics::kSpace4, Metrics::kSpace2);
        line->setSpacing(Metrics::kSpace4);
        const QString label = extra.name + QStringLiteral("  ") + money(extra.price, currency);
        if (count == 0) {
            auto *add = new IconButton(QStringLiteral("add_circle_outline"), tr2("Agregar", "Add"), this);
            add->setObjectName(QStringLiteral("extraAdd"));
            add->setDiameter(kExtraButtonDiameter);
            add->setRole(canGrow ? ColorRole::Primary : ColorRole::Hint);
            add->setEnabled(canGrow);
            QObject::connect(add, &QAbstractButton::clicked, this, [changed] { changed(1); });
            line->addWidget(add);
            line->addWidget(new TextLabel(label, TextStyle::Small, canGrow ? ColorRole::Text : ColorRole::Hint, this));
            line->addSpacing(Metrics::kSpace6);
            if (m_adds)
                setCursor(Qt::PointingHandCursor);
            Theme::repaintOnChange(this);
            return;
        }
        line->addWidget(new TextLabel(label, TextStyle::Small, ColorRole::Text, this));
        auto *minus = new IconButton(QStringLiteral("remove"), tr2("Quitar uno", "One less"), this);
        minus->setObjectName(QStringLiteral("extraMinus"));
        minus->setDiameter(kExtraButtonDiameter);
        minus->setRole(ColorRole::Primary);
        // At a count of 1 this sends 0, which setExtra takes as removing the extra.
        QObject::connect(minus, &QAbstractButton::clicked, this, [changed, count] { changed(count - 1); });
        line->addWidget(minus);
        auto *shown = new TextLabel(QString::number(count), TextStyle::BodyStrong, ColorRole::Primary, this);
        shown->setObjectName(QStringLiteral("extraCount"));
        line->addWidget(shown);
        auto *plus = new IconButton(QStringLiteral("add"), tr2("Uno más", "One more"), this);
        plus->setObjectName(QStringLiteral("extraPlus"));
        plus->setDiameter(kExtraButtonDiameter);
        plus->setRole(canGrow ? ColorRole::Primary : ColorRole::Hint);
        plus->setEnabled(canGrow);
        QObject::connect(plus, &QAbstractButton::clicked, this, [changed, count] { changed(count + 1); });
        line->addWidget(plus);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side keeps the one-pixel outline within the widget. A chip
        // 30 high gets a box of 29 and a radius of 14.5, which makes the ends half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(themeColor(m_count > 0 ? ColorRole::Primary : ColorRole::Divider), 1));
        p.setBrush(themeColor(m_count > 0 ? ColorRole::Tint : ColorRole::Surface));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    // The label passes its clicks on to the chip.
    void mousePressEvent(QMouseEvent *event) override {
        // Accepting the press makes Qt send the release here as well; left to QFrame, it would be
        // passed on to the parent and the click lost.
        if (m_adds && event->button() == Qt::LeftButton)
            event->accept();
        else
            QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // As with a button, letting go outside the chip cancels the click. The chip uses nothing
        // of its own after the call, which may lead its owner to replace it.
        if (m_adds && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_changed(1);
        else
            QFrame::mouseReleaseEvent(event);
    }

private:
    int m_count;
    // True only at a count of 0 with stock left. Once the minus and plus are there, a click on the
    // label between them changes nothing.
    bool m_adds;
    std::function<void(int)> m_changed;
};

} // namespace

TicketBasket::TicketBasket(TicketEvent event) : m_event(std::move(event)) {}

QList<TicketEventProduct> TicketBasket::plates() const {
    QList<TicketEventProduct> out;
    for (const TicketEventProduct &p : m_event.products)
        if (p.isPlate())
            out << p;
    return out;
}

// An extra without a parent is offered on each plate; one with a parent only on that plate, so an
// extra whose parentId is 7 is left out for plate 8.
QList<TicketEventProduct> TicketBasket::offeredOn(const TicketEventProduct &plate) const {
    QList<TicketEventProduct> out;
    for (const TicketEventProduct &p : m_event.products)
        if (p.isExtra() && (!p.parentId || *p.parentId == plate.id))
            out << p;
    return out;
}

// Extras don't count as tickets: 2 tickets with 3 extras on them give 2.
int TicketBasket::count() const {
    int n = 0;
    for (const auto &[id, c] : m_plateCounts)
        n += c;
    return n;
}

int TicketBasket::countOf(const TicketEventProduct &plate) const { return basketValueOf(m_plateCounts, plate.id); }

QList<std::pair<qint64, int>> TicketBasket::extrasOn(const TicketEventProduct &plate) const {
    for (const auto &[id, extras] : m_extraCounts)
        if (id == plate.id)
            return extras;
    return {};
}

int TicketBasket::extraCount(const TicketEventProduct &plate, const TicketEventProduct &extra) const {
    return basketValueOf(extrasOn(plate), extra.id);
}

// No value means no limit, which a quantity below 1 stands for. Otherwise it is the stock less
// what the basket holds: 10 remaining with 4 chosen leave room for 6. A limited plate without a
// remaining figure is taken as having 0.
std::optional<qint64> TicketBasket::headroomFor(const TicketEventProduct &plate) const {
    if (plate.quantity < 1)
        return std::nullopt;
    return plate.remaining.value_or(0) - countOf(plate);
}

// The stock of an extra is shared by the plates it is offered on, so 2 on one plate and 1 on
// another take up 3 of it.
int TicketBasket::committed(const TicketEventProduct &extra) const {
    int n = 0;
    for (const TicketEventProduct &plate : plates())
        n += extraCount(plate, extra);
    return n;
}

// A quantity of 0 or less means no limit. With 3 remaining and 3 committed the extra can't grow on
// any plate, whichever plates hold them.
bool TicketBasket::canGrow(const TicketEventProduct &extra) const {
    return extra.quantity <= 0 || committed(extra) < extra.remaining.value_or(0);
}

// The count is stored without a look at the stock; the plus button asks headroomFor beforehand. A
// count of 0 or less removes the plate and goes on to drop its extras, so they don't come back
// when the plate is chosen again.
void TicketBasket::setCount(const TicketEventProduct &plate, int n) {
    for (auto it = m_plateCounts.begin(); it != m_plateCounts.end(); ++it)
        if (it->first == plate.id) {
            if (n > 0) {
                it->second = n;
                return;
            }
            // Erasing makes the iterator unusable, so the loop has to end here.
            m_plateCounts.erase(it);
            break;
        }
    if (n > 0) {
        m_plateCounts.append(std::make_pair(plate.id, n));
        return;
    }
    for (auto it = m_extraCounts.begin(); it != m_extraCounts.end(); ++it)
        if (it->first == plate.id) {
            m_extraCounts.erase(it);
            break;
        }
}

// A count of 0 or less removes the extra, a higher one replaces the old count rather than adding
// to it. canGrow is not asked here; the chip does that by disabling its plus.
void TicketBasket::setExtra(const TicketEventProduct &plate, const TicketEventProduct &extra, int n) {
    auto slot = std::find_if(m_extraCounts.begin(), m_extraCounts.end(), [&](const auto &e) { return e.first == plate.id; });
    if (slot == m_extraCounts.end()) {
        // The plate gets its slot even when n is 0; an empty list in it reads the same as no slot.
        m_extraCounts.append(std::make_pair(plate.id, QList<std::pair<qint64, int>>()));
        // Appending may move the list's storage, so the iterator is taken again from the new end.
        slot = std::prev(m_extraCounts.end());
    }
    QList<std::pair<qint64, int>> &extras = slot->second;
    for (auto it = extras.begin(); it != extras.end(); ++it)
        if (it->first == extra.id) {
            if (n > 0)
                it->second = n;
            else
                extras.erase(it);
            return;
        }
    if (n > 0)
        extras.append(std::make_pair(extra.id, n));
}

// An extra's count belongs to the plate's tickets as a whole and is not multiplied by them: 2
// extras at 5.00 on 3 tickets add 10.00, not 30.00.
Cents TicketBasket::extrasTotal(const TicketEventProduct &plate) const {
    return Cents::sum(offeredOn(plate),
                      [&](const TicketEventProduct &extra) { return extra.price * extraCount(plate, extra); });
}

// For example, 3 tickets at 20.00 with 2 extras at 5.00 come to 60.00 + 10.00 = 70.00.
Cents TicketBasket::total() const {
    return Cents::sum(plates(), [this](const TicketEventProduct &plate) {
        return plate.price * countOf(plate) + extrasTotal(plate);
    });
}

// Plates without tickets give no line. Extras are nested in their plate's line and need no such
// test, since setExtra removes those that fall to 0.
QList<TicketOrderLine> TicketBasket::lines() const {
    QList<TicketOrderLine> out;
    for (const TicketEventProduct &plate : plates()) {
        const int n = countOf(plate);
        if (n <= 0)
            continue;
        TicketOrderLine line{plate.id, n, {}};
        for (const auto &[extraId, count] : extrasOn(plate))
            line.extras << TicketOrderLine{extraId, count, {}};
        out << line;
    }
    return out;
}

// The tickets in the basket are not taken off: with 10 remaining and 4 chosen the text still says
// 10.
QString PlateStepper::stockText(const TicketEventProduct &plate) {
    if (plate.quantity < 1)
        return tr2("Sin tope", "No limit");
    if (plate.remaining && *plate.remaining == 0)
        return tr2("Agotado", "Sold out");
    return QString::number(plate.remaining.value_or(0)) + tr2(" por vender", " left to sell");
}

// The line depends on the amount, not on the number of extras, so extras that cost nothing leave
// it empty.
QString PlateStepper::extrasLine(const TicketBasket &basket, const TicketEventProduct &plate) {
    const Cents extras = basket.extrasTotal(plate);
    if (!extras.isPositive())
        return {};
    return QStringLiteral("+") + moneyInText(extras, basket.event().currency) +
           tr2(" en extras, repartidos entre los %1 tickets", " in extras, shared over the %1 tickets")
               .arg(basket.countOf(plate));
}

PlateStepper::PlateStepper(TicketBasket &basket, const TicketEventProduct &plate, std::function<void()> changed,
                           QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("plateStepper"));
    setProperty("card", true);
    const int n = basket.countOf(plate);
    setProperty("chosen", n > 0);
    setProperty("plateId", plate.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    column->setSpacing(Metrics::kSpace8);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    texts->addWidget(new ElidedText(plate.name, TextStyle::TitleMedium, ColorRole::Text, this));
    const bool soldOut = plate.remaining && *plate.remaining == 0;
    auto *subtitle = new TextLabel(money(plate.price, basket.event().currency) + QStringLiteral(" · ") + stockText(plate),
                                   TextStyle::Small, soldOut ? ColorRole::Danger : ColorRole::Muted, this);
    subtitle->setObjectName(QStringLiteral("plateStock"));
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);
    auto *minus = new StepButton(QStringLiteral("remove"), tr2("Uno menos", "One less"), this);
    minus->setObjectName(QStringLiteral("plateMinus"));
    minus->setEnabled(n >= 1);
    // The plate is copied into the handler but the basket is held by reference. The count is read
    // again at the click, and the basket is written before changed runs, so whoever renders there
    // sees the new count.
    connect(minus, &QAbstractButton::clicked, this, [&basket, plate, changed] {
        basket.setCount(plate, basket.countOf(plate) - 1);
        changed();
    });
    top->addWidget(minus);
    auto *count = new TextLabel(QString::number(n), TextStyle::TitleMedium, n > 0 ? ColorRole::Text : ColorRole::Hint, this);
    count->setObjectName(QStringLiteral("plateCount"));
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(kBasketCountWidth);
    top->addWidget(count);
    auto *plus = new StepButton(QStringLiteral("add"), tr2("Uno más", "One more"), this);
    plus->setObjectName(QStringLiteral("platePlus"));
    const std::optional<qint64> room = basket.headroomFor(plate);
    // No value is no limit and leaves the button on; room of 0 or less turns it off.
    plus->setEnabled(!room || *room > 0);
    connect(plus, &QAbstractButton::clicked, this, [&basket, plate, changed] {
        basket.setCount(plate, basket.countOf(plate) + 1);
        changed();
    });
    top->addWidget(plus);
    column->addLayout(top);
    // Extras can be chosen only once the plate has a ticket to carry them, which fits setCount
    // dropping them at 0.
    const bool extras = n >= 1 && !basket.offeredOn(plate).isEmpty();
    if (const QString line = extrasLine(basket, plate); !line.isEmpty() || extras) {
        // A blank line's room while there is no line yet.
        auto *label = new TextLabel(line.isEmpty() ? QStringLiteral(" ") : line, TextStyle::Small, ColorRole::Primary,
                                    this);
        label->setObjectName(QStringLiteral("plateExtrasLine"));
        label->setWordWrap(true);
        // Over the chips, the line keeps its room until the first extra:
        // the chip just clicked stays under the pointer.
        keepRoomWhenHidden(label);
        label->setVisible(!line.isEmpty());
        column->addWidget(label);
    }
    // Called after the line is added, so the chips come below it.
    if (extras)
        setupExtras(basket, plate, changed);
}

// canGrow counts an extra over all plates, so taking the last one here also has to disable it on
// the other cards; changed must therefore lead to all steppers being built again, not just this
// one.
void PlateStepper::setupExtras(TicketBasket &basket, const TicketEventProduct &plate,
                               const std::function<void()> &changed) {
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, Metrics::kSpace6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const TicketEventProduct &extra : basket.offeredOn(plate))
        flow->addWidget(new ExtraCounter(extra, basket.event().currency, basket.extraCount(plate, extra),
                                         basket.canGrow(extra),
                                         [&basket, plate, extra, changed](int n) {
                                             basket.setExtra(plate, extra, n);
                                             changed();
                                         },
                                         chips));
    // The cast relies on the QVBoxLayout the constructor has set, so this can run only after that.
    static_cast<QVBoxLayout *>(layout())->addWidget(chips);
}
