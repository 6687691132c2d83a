#pragma once

#include <QAbstractButton>

// A round minus or plus button of a stepper (a stock count, a quantity on the
// counter): the icon in the palette's colour on its light tint, or grey on
// light grey and inert when disabled.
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
