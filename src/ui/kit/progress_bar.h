#pragma once

#include "ui/theme.h"

#include <QWidget>

// A thin, fully rounded bar filled to a share of its width in a colour role,
// on a pale track: what is paid of a debt, what is sold of an event. A share
// above nothing shows at least a round end, so a first sale is seen.
//
//   auto *paid = new ProgressBar(debt.paid / debt.totalDue, ColorRole::Income, card);
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(double fraction = 0, ColorRole role = ColorRole::Primary, QWidget *parent = nullptr);

    // Kept between 0 and 1.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    void setRole(ColorRole role);
    ColorRole role() const { return m_role; }
    // Its height; 6 unless told.
    void setThickness(int thickness);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_fraction = 0;
    ColorRole m_role;
};
