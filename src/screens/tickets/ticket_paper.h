#pragma once

#include "models/tickets.h"

#include <QFrame>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class QHBoxLayout;

// The paper look of tickets: a row of the ticket list drawn as a stub with
// a perforated edge, and the full ticket with its torn-off line and QR code.
namespace TicketPaper {

// The dashes of a tear line across `width`: 5 long, 5 apart, the last cut
// at the edge (width 23 gives 0–5, 10–15, 20–23).
QList<QPair<double, double>> dashRuns(double width);
// The dashes of a perforation down `height`: 4 long, 4 apart, from 11 below
// the top to 9 above the bottom (height 40 gives 11–15, 19–23, 27–31).
QList<QPair<double, double>> perforationRuns(double height);

// A ticket's QR code from the backend in a square of `side`; an empty square
// while it loads or when it cannot be had.
QWidget *qrSquare(const std::optional<QString> &qrUrl, int side, QWidget *parent);

} // namespace TicketPaper

// One purchase of the ticket list: its numbers on a tinted stub, a
// perforated edge, who bought it, what it holds, its price and state, and
// for a single ticket its QR code. A click opens the purchase.
class TicketPurchaseRow : public QFrame {
    Q_OBJECT
public:
    TicketPurchaseRow(const QList<Ticket> &tickets, const TicketEvent &event,
                      std::function<void(const QList<Ticket> &sorted)> open, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *stub(const QList<Ticket> &sorted);
    QWidget *body(const QList<Ticket> &tickets, const TicketEvent &event);

    QList<Ticket> m_sorted;
    std::function<void(const QList<Ticket> &)> m_open;
};

// The full ticket of a purchase of one: the event, the number and price,
// what it holds, the holder, day and place, the torn-off line, the QR code,
// the code and its state.
class TicketCard : public QFrame {
    Q_OBJECT
public:
    TicketCard(const Ticket &ticket, const TicketEvent &event, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
