#pragma once

#include <QWidget>

// The column to the left of day headers and entries: a line through a node,
// a filled dot for a day, a ring coloured by direction for an entry.
class TimelineRail : public QWidget {
    Q_OBJECT
public:
    enum class Node { Day, Income, Expense };
    static constexpr int kWidth = 30;
    static constexpr int kNodeCentre = 22 + 6; // the upper line, then half the node

    TimelineRail(Node node, bool upperLine, bool lowerLine, QWidget *parent = nullptr);
    bool hasUpperLine() const { return m_upper; }
    bool hasLowerLine() const { return m_lower; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Node m_node;
    bool m_upper;
    bool m_lower;
};
