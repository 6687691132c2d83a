#pragma once

#include "ui/kit/step_button.h"

#include <QWidget>

class TextLabel;

// A product's count with its minus and plus buttons and a caption below:
// "Stock", or "Out of stock" in red (and no minus) at 0 or less.
class StockStepper : public QWidget {
    Q_OBJECT
public:
    explicit StockStepper(qint64 count, QWidget *parent = nullptr);

    StepButton *minus() const { return m_minus; }
    StepButton *plus() const { return m_plus; }

signals:
    void stepped(int step);

private:
    StepButton *m_minus;
    StepButton *m_plus;
    TextLabel *m_count;
    TextLabel *m_caption;
};
