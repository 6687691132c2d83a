// The event page's actions bar: selling at the counter and handing books of
// tickets to sellers, each with the event as the page has it.

#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_page_parts.h"
#include "screens/tickets/ticket_scan_screen.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/metrics.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// A white bar under a thin line: Sell across the page's column, and under it
// the quiet actions sharing the line (Hand out alone takes it all on a raffle).
void TicketEventPage::setupActionsBar() {
    auto *bar = new QFrame(this);
    bar->setProperty("bar", true);
    m_actionsBar = bar;
    m_actionsBar->setObjectName(QStringLiteral("eventActions"));
    auto *stack = new QVBoxLayout(m_actionsBar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new DividerLine(Qt::Horizontal, 0, m_actionsBar));
    auto *outer = new QHBoxLayout;
    outer->setContentsMargins(Metrics::kPageSide, Metrics::kSpace10, Metrics::kPageSide, Metrics::kSpace16);
    stack->addLayout(outer);
    auto *holder = new QWidget(m_actionsBar);
    holder->setObjectName(QStringLiteral("eventActionsColumn"));
    holder->setMaximumWidth(ticket_parts::kColumnWidth);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    auto *sell = new Button(tr2("Vender", "Sell"), Button::Kind::Primary, holder);
    sell->setObjectName(QStringLiteral("eventSell"));
    sell->setIconName(QStringLiteral("point_of_sale"));
    sell->setCompact(true);
    connect(sell, &QPushButton::clicked, this, &TicketEventPage::sell);
    column->addWidget(sell);
    auto *quiet = new QHBoxLayout;
    quiet->setSpacing(Metrics::kSpace8);
    auto *scan = new Button(tr2("Escanear", "Scan"), Button::Kind::Outline, holder);
    scan->setObjectName(QStringLiteral("eventScan"));
    scan->setIconName(QStringLiteral("qr_code_scanner"));
    scan->setCompact(true);
    connect(scan, &QPushButton::clicked, this, &TicketEventPage::scan);
    quiet->addWidget(scan, 1);
    m_scanButton = scan;
    auto *assign = new Button(tr2("Entregar", "Hand out"), Button::Kind::Outline, holder);
    assign->setObjectName(QStringLiteral("eventAssign"));
    assign->setIconName(QStringLiteral("volunteer_activism"));
    assign->setCompact(true);
    connect(assign, &QPushButton::clicked, this, &TicketEventPage::assign);
    quiet->addWidget(assign, 1);
    column->addLayout(quiet);
    outer->addWidget(holder);
    setFooter(m_actionsBar);
}

// Shown once the event has its first product, whatever its status; not tied
// to the page's busy flag.
void TicketEventPage::renderActions() {
    if (m_actionsBar)
        m_actionsBar->setVisible(m_event && !m_event->products.isEmpty());
    // A raffle has nothing to check at the door.
    if (m_scanButton)
        m_scanButton->setVisible(m_event && !m_event->isRaffle());
}

void TicketEventPage::sell() {
    if (!m_event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketSellScreen::open(m_api, this, *m_event, this, [self](const QVariant &result) {
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->reload();
    });
}

void TicketEventPage::assign() {
    if (!m_event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketAssignScreen::open(m_api, this, *m_event, this, [self](const QVariant &result) {
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->reload();
    });
}

// Whatever the door check did, the page reads its event again.
void TicketEventPage::scan() {
    if (!m_event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketScanScreen::open(m_api, this, *m_event, this, [self](const QVariant &) {
        if (self)
            self->reload();
    });
}
