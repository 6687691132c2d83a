#pragma once

#include "ui/kit/text_label.h"

// A short state written on a fully rounded tint of its colour ("Ingresos",
// "Pendiente", "Rechazado"); only informs.
class StatusPill : public TextLabel {
    Q_OBJECT
public:
    explicit StatusPill(const QString &text = {}, ColorRole role = ColorRole::Primary, QWidget *parent = nullptr);
    void setRole(ColorRole role);
    // Its colour washed out to 14 % instead of the role's tint: a pill that
    // must stand out on a panel already tinted in that colour.
    void setWashed(bool washed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_washed = false;
};
