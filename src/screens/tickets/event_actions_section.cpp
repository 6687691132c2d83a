// The event page's actions bar: selling at the counter, checking at the door
// and handing books of tickets to sellers.

#include "screens/tickets/event_actions_section.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_page_draft.h"
#include "screens/tickets/ticket_page_parts.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/page.h"
#include "ui/metrics.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

// A white bar under a thin line: Sell across the page's column, and under it
// the quiet actions sharing the line (Hand out alone takes it all on a raffle).
EventActionsSection::EventActionsSection(const EventPageDraft &draft, Page *page) : QObject(page), m_draft(draft) {
    auto *bar = new QFrame(page);
    bar->setProperty("bar", true);
    m_bar = bar;
    m_bar->setObjectName(QStringLiteral("eventActions"));
    auto *stack = new QVBoxLayout(m_bar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new DividerLine(Qt::Horizontal, 0, m_bar));
    auto *outer = new QHBoxLayout;
    outer->setContentsMargins(Metrics::kPageSide, Metrics::kSpace10, Metrics::kPageSide, Metrics::kSpace16);
    stack->addLayout(outer);
    auto *holder = new QWidget(m_bar);
    holder->setObjectName(QStringLiteral("eventActionsColumn"));
    holder->setMaximumWidth(ticket_parts::kColumnWidth);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    auto *sell = new Button(tr2("Vender", "Sell"), Button::Kind::Primary, holder);
    sell->setObjectName(QStringLiteral("eventSell"));
    sell->setIconName(QStringLiteral("point_of_sale"));
    sell->setCompact(true);
    connect(sell, &QPushButton::clicked, this, &EventActionsSection::sellAsked);
    column->addWidget(sell);
    auto *quiet = new QHBoxLayout;
    quiet->setSpacing(Metrics::kSpace8);
    auto *scan = new Button(tr2("Escanear", "Scan"), Button::Kind::Outline, holder);
    scan->setObjectName(QStringLiteral("eventScan"));
    scan->setIconName(QStringLiteral("qr_code_scanner"));
    scan->setCompact(true);
    connect(scan, &QPushButton::clicked, this, &EventActionsSection::scanAsked);
    quiet->addWidget(scan, 1);
    m_scanButton = scan;
    auto *assign = new Button(tr2("Entregar", "Hand out"), Button::Kind::Outline, holder);
    assign->setObjectName(QStringLiteral("eventAssign"));
    assign->setIconName(QStringLiteral("volunteer_activism"));
    assign->setCompact(true);
    connect(assign, &QPushButton::clicked, this, &EventActionsSection::assignAsked);
    quiet->addWidget(assign, 1);
    column->addLayout(quiet);
    outer->addWidget(holder);
    page->setFooter(m_bar);
}

// Shown once the event has its first product, whatever its status; not tied
// to the page's busy flag.
void EventActionsSection::render() {
    const std::optional<TicketEvent> &event = m_draft.event;
    m_bar->setVisible(event && !event->products.isEmpty());
    // A raffle has nothing to check at the door.
    m_scanButton->setVisible(event && !event->isRaffle());
}
