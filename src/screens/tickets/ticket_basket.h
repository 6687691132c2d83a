#pragma once

#include "models/tickets.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class TextLabel;

// What is being sold at the counter or handed to a seller for one event:
// how many tickets of each plate, and how many of each extra go with each
// plate, priced on the device and turned into the order lines the backend
// takes. It keeps no stock itself: the steppers keep within the event's
// figures as they were read.
class TicketBasket {
public:
    explicit TicketBasket(TicketEvent event);

    const TicketEvent &event() const { return m_event; }
    // The event's products that are not extras, in its order.
    QList<TicketEventProduct> plates() const;
    // The extras offered with the plate: its own and those of every plate.
    QList<TicketEventProduct> offeredOn(const TicketEventProduct &plate) const;

    // Plate tickets only: extras are never tickets.
    int count() const;
    bool isEmpty() const { return count() == 0; }
    int countOf(const TicketEventProduct &plate) const;
    // Extra id -> count on the plate, in the order each went from 0 to 1.
    QList<std::pair<qint64, int>> extrasOn(const TicketEventProduct &plate) const;
    int extraCount(const TicketEventProduct &plate, const TicketEventProduct &extra) const;
    // None for a plate without a limit; else what it has left less its count.
    std::optional<qint64> headroomFor(const TicketEventProduct &plate) const;
    // The extra's units over every plate of the basket.
    int committed(const TicketEventProduct &extra) const;
    // Without a limit, or while fewer are counted than it has left.
    bool canGrow(const TicketEventProduct &extra) const;

    // 0 or less removes the plate and every extra counted on it.
    void setCount(const TicketEventProduct &plate, int n);
    // 0 or less removes the extra from the plate.
    void setExtra(const TicketEventProduct &plate, const TicketEventProduct &extra, int n);

    Cents extrasTotal(const TicketEventProduct &plate) const;
    Cents total() const;
    // The counted plates in the event's order, each with its extras nested.
    QList<TicketOrderLine> lines() const;

private:
    TicketEvent m_event;
    QList<std::pair<qint64, int>> m_plateCounts;
    QList<std::pair<qint64, QList<std::pair<qint64, int>>>> m_extraCounts;
};

// One plate of the basket: its name, price and stock, the count between a
// minus and a plus, what its extras add, and one chip per extra offered.
class PlateStepper : public QFrame {
    Q_OBJECT
public:
    PlateStepper(TicketBasket &basket, const TicketEventProduct &plate, std::function<void()> changed,
                 QWidget *parent = nullptr);

    // "Sin tope", "Agotado" or "<n> por vender".
    static QString stockText(const TicketEventProduct &plate);
    // "+S/10.00 en extras, repartidos entre los 2 tickets", or empty.
    static QString extrasLine(const TicketBasket &basket, const TicketEventProduct &plate);

private:
    void setupExtras(TicketBasket &basket, const TicketEventProduct &plate, const std::function<void()> &changed);
};
