// The event page's actions bar: selling at the counter and handing books of
// tickets to sellers, each with the event as the page has it.

#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_page_parts.h"
#include "screens/tickets/ticket_scan_screen.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "ui/flow_layout.h"
#include "ui/kit/button.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPointer>

// The bar's buttons at their own width, on one line where the column is wide
// enough for their captions and on two where it is not.
void TicketEventPage::setupActionsBar() {
    m_actionsBar = new QWidget(this);
    m_actionsBar->setObjectName(QStringLiteral("eventActions"));
    auto *outer = new QHBoxLayout(m_actionsBar);
    outer->setContentsMargins(Metrics::kPageSide, Metrics::kSpace10, Metrics::kPageSide, Metrics::kSpace16);
    auto *holder = new QWidget(m_actionsBar);
    holder->setMaximumWidth(ticket_parts::kColumnWidth);
    auto *flow = new FlowLayout(holder, Metrics::kSpace8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *sell = new Button(tr2("Vender", "Sell"), Button::Kind::Primary, holder);
    sell->setObjectName(QStringLiteral("eventSell"));
    sell->setIconName(QStringLiteral("point_of_sale"));
    connect(sell, &QPushButton::clicked, this, &TicketEventPage::sell);
    flow->addWidget(sell);
    auto *scan = new Button(tr2("Escanear", "Scan"), Button::Kind::Outline, holder);
    scan->setObjectName(QStringLiteral("eventScan"));
    scan->setIconName(QStringLiteral("qr_code_scanner"));
    connect(scan, &QPushButton::clicked, this, &TicketEventPage::scan);
    flow->addWidget(scan);
    m_scanButton = scan;
    auto *assign = new Button(tr2("Entregar", "Hand out"), Button::Kind::Outline, holder);
    assign->setObjectName(QStringLiteral("eventAssign"));
    assign->setIconName(QStringLiteral("volunteer_activism"));
    connect(assign, &QPushButton::clicked, this, &TicketEventPage::assign);
    flow->addWidget(assign);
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
