#pragma once

#include "models/tickets.h"
#include "ui/search_texts.h"
#include "ui/theme.h"

#include <QList>
#include <QString>

#include <optional>

enum class TicketSort { Newest, Oldest, Pending };

// Tickets sold together (those of one sale, or one ticket without a sale)
// and the words and figures the ticket list, its rows and its sheet show of
// them. Everything here works on lists already loaded; nothing calls out.
namespace TicketPurchase {

// "#7", "#7–9" (one unbroken run), "#7 #12", "#7 #12 +3"; empty for none.
QString numbers(QList<qint64> numbers);
QList<qint64> numbersOf(const QList<Ticket> &tickets);

struct State {
    QString label;
    ColorRole role = ColorRole::Hint;
};
// The row's state, by the first rule that holds: all unsold, any refunded,
// all handed over, all with a seller, else to hand over.
State state(const QList<Ticket> &tickets);
// The card's state of one ticket.
State stateOf(const Ticket &ticket);

// A ticket's label: its `what`, else its product.
QString what(const Ticket &ticket);
// "2× Plato · 1× Plato + papas", labels in the order first seen.
QString contents(const QList<Ticket> &tickets);
// What the collectable ones owe.
Cents owed(const QList<Ticket> &tickets);
// What the tickets cost together.
Cents priceOf(const QList<Ticket> &tickets);
// The first holder's name (trimmed, not blank), or empty.
QString holder(const QList<Ticket> &tickets);
QString seller(const QList<Ticket> &tickets);

// The product's tickets holding the lower-cased query in their number,
// code, holder or label, in the chosen order.
QList<Ticket> matching(const QList<Ticket> &tickets, const QString &query, TicketSort sort);
// Grouped by "s<saleId>", else "t<id>", in the order of each group's first ticket.
QList<QList<Ticket>> group(const QList<Ticket> &tickets);
// What the search looks in for a ticket (SearchTexts::of).
QString searchTextOf(const Ticket &t);
// The same two as positions in `tickets`, none copied: a raffle's 50,000
// numbers are searched again at every keystroke. texts: what the search
// looks in, kept for the list.
QList<qsizetype> orderOf(const QList<Ticket> &tickets, SearchTexts &texts, const QString &query, TicketSort sort);
QList<QList<qsizetype>> groupOf(const QList<Ticket> &tickets, const QList<qsizetype> &order);
// The purchases at `positions` (in the list's order) when that order shows
// them as the newest-first order does: each purchase's tickets side by side,
// highest number first, the purchases by their highest number, highest
// first (the server's own order, searched or not). None when it does not.
std::optional<QList<QList<qsizetype>>> newestRuns(const QList<Ticket> &tickets, const QList<qsizetype> &positions);
// groupOf(orderOf(...)), without the sort when the list's order is already
// the one asked for.
QList<QList<qsizetype>> purchasesOf(const QList<Ticket> &tickets, SearchTexts &texts, const QString &query,
                                    TicketSort sort);
// The product's purchases that the first tickets of a long list (the
// server's, by purchase) hold whole, newest first: all but the last, which
// may go on past them. None when they are not in that order.
std::optional<QList<QList<Ticket>>> firstPurchases(const QList<Ticket> &first, qint64 productId);
// The tickets at those positions.
QList<Ticket> at(const QList<Ticket> &tickets, const QList<qsizetype> &positions);

// The summary over every ticket of the product.
struct Figures {
    int total = 0;
    int sold = 0;      // not available
    int left = 0;      // total less sold
    int handedOver = 0; // redeemed, refunded ones left out
    Cents takenIn;      // paid, refunded ones left out
    Cents toCollect;
};
Figures figures(const QList<Ticket> &tickets);

} // namespace TicketPurchase
