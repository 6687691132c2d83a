#pragma once

#include <QWidget>

// A 1-pixel line in the divider colour: across a column (horizontal) or
// between controls of a row (vertical, of the given length).
class DividerLine : public QWidget {
    Q_OBJECT
public:
    explicit DividerLine(Qt::Orientation orientation = Qt::Horizontal, int length = 0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
