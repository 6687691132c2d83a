/*
 * Shows what a sale or hand-out produced: how many tickets, their numbers, and the block that
 * sends them on. show() builds the sheet and gives it to the navigator, and the Close button ends
 * it through the same navigator, which then runs the caller's callback. The chosen order affects
 * both the line of numbers and how tall the sheet may grow.
 */
#include "screens/tickets/ticket_sold_sheet.h"

#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_send.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

// Tickets 12, 7 and 9 read "#12 · #7 · #9" as sold and "#7 · #9 · #12" ascending. Sorting works on
// a copy of the numbers, so the caller's list keeps its order.
QString TicketSoldSheet::numbersLine(const QList<Ticket> &tickets, Order order) {
    QList<qint64> numbers;
    for (const Ticket &t : tickets)
        numbers << t.number;
    if (order == Order::Ascending)
        std::sort(numbers.begin(), numbers.end());
    QStringList written;
    for (qint64 n : numbers)
        written << QStringLiteral("#%1").arg(n);
    return written.join(QStringLiteral(" · "));
}

QString TicketSoldSheet::countLine(int count) {
    return count == 1 ? tr2("1 ticket vendido", "1 ticket sold") : tr2("%1 tickets vendidos", "%1 tickets sold").arg(count);
}

TicketSoldSheet::TicketSoldSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                                 const QString &phone, Order order, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ticketSoldSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kPageSide);
    column->setSpacing(Metrics::kSpace12);
    auto *head = new QHBoxLayout;
    head->setSpacing(Metrics::kSpace8);
    head->addWidget(new IconView(QStringLiteral("check_circle"), Metrics::kIconLarge, ColorRole::Income, this));
    auto *count = new TextLabel(countLine(int(tickets.size())), TextStyle::TitleMedium, ColorRole::Text, this);
    count->setObjectName(QStringLiteral("soldCount"));
    head->addWidget(count, 1);
    column->addLayout(head);
    auto *numbers = new TextLabel(numbersLine(tickets, order), TextStyle::BodyStrong, ColorRole::Primary, this);
    numbers->setObjectName(QStringLiteral("soldNumbers"));
    numbers->setWordWrap(true);
    column->addWidget(numbers);
    // The block receives the tickets as given, not in the order chosen for the line above.
    column->addWidget(new TicketSendBlock(api, event, tickets, phone, this));
    auto *close = new Button(tr2("Cerrar", "Close"), Button::Kind::Text, this);
    close->setObjectName(QStringLiteral("soldClose"));
    // Without a navigator above the sheet the button does nothing.
    connect(close, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
    column->addWidget(close, 0, Qt::AlignHCenter);
}

// Returns without building a sheet or calling `closed` when there is no navigator above `from`.
// Otherwise `closed` may be empty, and it is told nothing about how the sheet ended.
void TicketSoldSheet::show(ApiService &api, QWidget *from, const TicketEvent &event, const QList<Ticket> &tickets,
                           const QString &phone, Order order, QObject *context, std::function<void()> closed) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    SheetOptions options;
    // The counter's sheet may take the whole height; the board's stays short.
    options.maxHeightFraction = order == Order::AsSold ? 1.0 : 0.8;
    nav->showSheet(new TicketSoldSheet(api, event, tickets, phone, order), context,
                   [closed](const QVariant &) {
                       if (closed)
                           closed();
                   },
                   options);
}
