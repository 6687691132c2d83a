#pragma once

#include <QAbstractButton>
#include <QWidget>

class TextLabel;

// A round minus or plus button of a stepper: the icon in the palette's colour
// on its light tint, or grey on light grey and inert when disabled.
class StepButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 30;

    StepButton(const QString &iconName, const QString &tooltip, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_iconName;
};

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
