#pragma once

#include "models/tickets.h"

#include <QList>
#include <QWidget>

// The numbers of one product drawn as one painted grid that flows with the
// width: a free number is white, a chosen one in the palette's colour, one
// let in green, any other taken one grey with its holder's first name. Only
// the rows in view are painted, so a board of thousands stays quick.
class NumberBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 56;
    static constexpr int kCellHeight = 52;
    static constexpr int kGap = 6;

    explicit NumberBoard(QWidget *parent = nullptr);

    void setTickets(const QList<Ticket> *tickets, const QList<qint64> *selected);
    int columns() const;
    // Where ticket `index` is drawn, in the board's coordinates.
    QRect cellRect(int index) const;
    int indexAt(const QPoint &point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A free number was clicked.
    void toggled(qint64 ticketId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int columnsFor(int width) const;

    const QList<Ticket> *m_tickets = nullptr;
    const QList<qint64> *m_selected = nullptr;
};
