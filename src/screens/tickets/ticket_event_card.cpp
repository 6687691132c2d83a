/*
 * Builds the card that stands for one event in a list. The constructor stacks two blocks in the
 * body of its clickable base: setupTop() sets a painted date block beside a column of name, detail
 * line and chips, and setupProgress() adds the sales bar, the sales text and the money raised.
 * Both read the event only while building, so the card keeps showing the event as it was then. One
 * colour role, from EventLook::tint, is shared by the date block, the format icon and the bar.
 */
#include "screens/tickets/ticket_event_card.h"

#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_hours.h"
#include "screens/tickets/event_look.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/kit/progress_bar.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kEventDateTintAlpha = 26; // the block's fill: the tint at 10 %

// A rounded square in the card's colour at 10 % with the month over the day.
class EventDateBlock : public QWidget {
public:
    EventDateBlock(const QPair<QString, QString> &lines, ColorRole role, QWidget *parent)
        : QWidget(parent), m_lines(lines), m_role(role) {
        setFixedSize(Metrics::kLeadHero, Metrics::kLeadHero);
        setObjectName(QStringLiteral("eventDateBlock"));
        // paintEvent() asks the theme for colours and fonts on every run and caches none, so a
        // repaint is all that a theme change needs.
        Theme::repaintOnChange(this);
    }
    QString text() const { return m_lines.first + u' ' + m_lines.second; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = themeColor(m_role);
        // Only this copy turns translucent; the text asks for the role's colour again and is drawn
        // without the alpha.
        fill.setAlpha(kEventDateTintAlpha);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), Metrics::kRadius12, Metrics::kRadius12);
        p.setPen(themeColor(m_role));
        // The month sits at the bottom of a box that ends at mid-height, and the day at the top of
        // a box that starts slightly above it, so the two lines meet near the middle whatever
        // their font heights.
        QRect top = rect().adjusted(0, Metrics::kSpace6, 0, -height() / 2);
        p.setFont(themeFont(TextStyle::Overline));
        p.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, m_lines.first);
        p.setFont(themeFont(TextStyle::Headline));
        p.drawText(rect().adjusted(0, height() / 2 - Metrics::kSpace4, 0, -Metrics::kSpace4),
                   Qt::AlignHCenter | Qt::AlignTop, m_lines.second);
    }

private:
    QPair<QString, QString> m_lines;
    ColorRole m_role;
};

} // namespace

QPair<QString, QString> TicketEventCard::dateBlock(const TicketEvent &event) {
    if (!event.heldOn)
        return {QStringLiteral("—"), QStringLiteral("?")};
    const QDate day = event.heldOn->date();
    // Points go after the upper-casing, so "mar." and "mar" both end as "MAR".
    QString month = DateText::monthShort(day).toUpper();
    month.remove(u'.');
    return {month, QString::number(day.day())};
}

TicketEventCard::TicketEventCard(const TicketEvent &event, const QDate &today, std::function<void()> open,
                                 QWidget *parent)
    : ClickCard(parent, std::move(open)) {
    setObjectName(QStringLiteral("eventCard"));
    setProperty("eventId", event.id);
    body()->setSpacing(Metrics::kSpace12);
    setupTop(event, today);
    setupProgress(event);
}

void TicketEventCard::setupTop(const TicketEvent &event, const QDate &today) {
    const ColorRole tint = EventLook::tint(event);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kRowGap);
    top->addWidget(new EventDateBlock(dateBlock(event), tint, this), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace4);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(Metrics::kSpace6);
    nameLine->addWidget(new IconView(EventLook::formatIcon(event.format), Metrics::kIconSmall, tint, this));
    auto *name = new ElidedText(event.name, TextStyle::TitleMedium, ColorRole::Text, this);
    name->setObjectName(QStringLiteral("eventCardName"));
    nameLine->addWidget(name, 1);
    column->addLayout(nameLine);

    QStringList detail;
    // Absent and blank hours count alike. With both parts the line reads hours, dot, place; with
    // one there is no separator, and with none no widget is made.
    if (!event.heldAtText.value_or(QString()).trimmed().isEmpty())
        detail << EventHours::show(event.heldAtText);
    if (const QString place = event.location.value_or(QString()).trimmed(); !place.isEmpty())
        detail << place;
    if (!detail.isEmpty()) {
        auto *line = new ElidedText(detail.join(QStringLiteral(" · ")), TextStyle::Small, ColorRole::Muted, this);
        line->setObjectName(QStringLiteral("eventCardDetail"));
        column->addWidget(line);
    }

    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, Metrics::kSpace6);
    flow->setContentsMargins(0, Metrics::kSpace2, 0, 0);
    // Captures the locals by reference, so it must not be kept beyond this method.
    auto chip = [&](const QString &text, ColorRole role, const char *name) {
        auto *pill = new StatusPill(text, role, chips);
        pill->setObjectName(QLatin1String(name));
        flow->addWidget(pill);
    };
    chip(EventLook::statusWord(event.status).toUpper(), EventLook::statusRole(event.status), "eventStatusChip");
    if (const QString soon = EventLook::soonText(event, today); !soon.isEmpty())
        chip(soon, ColorRole::Attention, "eventSoonChip");
    // What was sold but not yet redeemed: 12 sold and 9 redeemed give a chip for 3. Zero or less
    // gives no chip.
    if (const qint64 toHand = event.sold - event.redeemed; toHand > 0)
        chip(tr2("%1 por entregar", "%1 to hand over").arg(toHand), ColorRole::Info, "eventHandOverChip");
    column->addWidget(chips);
    top->addLayout(column, 1);
    body()->addLayout(top);
}

void TicketEventCard::setupProgress(const TicketEvent &event) {
    // Without a fraction there is no bar at all, rather than an empty one; the text line below is
    // added either way.
    if (const std::optional<double> fraction = event.soldFraction()) {
        auto *bar = new ProgressBar(*fraction, EventLook::tint(event), this);
        bar->setObjectName(QStringLiteral("eventProgressBar"));
        body()->addWidget(bar);
    }
    auto *line = new QHBoxLayout;
    auto *sold = new TextLabel(EventLook::progressText(event), TextStyle::Small, ColorRole::Muted, this);
    sold->setObjectName(QStringLiteral("eventCardSold"));
    line->addWidget(sold, 1);
    const Cents raised = event.raised();
    // The new pointer is already in scope inside its own initialiser, so the leading :: is needed
    // to reach the function of the same name.
    auto *money = new TextLabel(::money(raised, event.currency), TextStyle::BodyStrong,
                                raised > 0 ? ColorRole::Income : ColorRole::Hint, this);
    money->setObjectName(QStringLiteral("eventCardRaised"));
    line->addWidget(money);
    body()->addLayout(line);
}
