#pragma once

#include "ui/theme.h"

#include <QAbstractButton>

#include <optional>

// A round icon button: flat (top bars), a white circle with a thin ring
// (header buttons) or a disc filled in a role (a button over a picture), with
// an optional red count badge.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(const QString &iconName, const QString &tooltip = {}, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    void setRole(ColorRole role);
    void setCircle(bool circle);
    // A disc in fill behind the icon, without a ring.
    void setFill(ColorRole fill);
    void setDiameter(int diameter);
    // 0 or less hides the badge; above 99 shows "99+".
    void setBadge(int count);
    static QString badgeText(int count);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_iconName;
    ColorRole m_role = ColorRole::Text;
    bool m_circle = false;
    std::optional<ColorRole> m_fill;
    int m_diameter = 40;
    int m_badge = 0;
};
