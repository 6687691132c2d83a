#pragma once

#include "ui/kit/text_label.h"

// A short state written on a fully rounded tint of its colour ("Ingresos",
// "Pendiente", "Rechazado"), with an optional small icon before it; only
// informs. Filled, the role itself under white text; compact, a count beside
// a label ("3" unread messages).
//
//   auto *role = new StatusPill(tr2("Administrador", "Admin"), ColorRole::Primary, this);
//   role->setIconName(QStringLiteral("shield"));
//   auto *unread = new StatusPill(IconButton::badgeText(count), ColorRole::Danger, this);
//   unread->setFilled(true);
//   unread->setCompact(true);
class StatusPill : public TextLabel {
    Q_OBJECT
public:
    explicit StatusPill(const QString &text = {}, ColorRole role = ColorRole::Primary, QWidget *parent = nullptr);
    void setRole(ColorRole role);
    // Its colour washed out to 14 % instead of the role's tint: a pill that
    // must stand out on a panel already tinted in that colour.
    void setWashed(bool washed);
    void setFilled(bool filled);
    void setCompact(bool compact);
    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    ColorRole m_role;
    QString m_iconName;
    bool m_washed = false;
    bool m_filled = false;
    bool m_compact = false;
};
