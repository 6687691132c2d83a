#pragma once

#include "ui/theme.h"

#include <QWidget>

// An icon on a tinted rounded square (list rows, quick actions) or circle
// (empty and error states).
class IconTile : public QWidget {
    Q_OBJECT
public:
    explicit IconTile(const QString &iconName, ColorRole foreground = ColorRole::Primary,
                      ColorRole background = ColorRole::Tint, int size = 40, QWidget *parent = nullptr);
    void setIconName(const QString &name);
    void setRoles(ColorRole foreground, ColorRole background);
    void setRound(bool round);
    // The square in the icon's own colour, washed out to 16 %: a tile that
    // must stand out on a panel tinted in that colour.
    void setWashed(bool washed);
    // A new width and height, for a tile that follows the room it is given.
    void setSide(int side);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_iconName;
    ColorRole m_foreground;
    ColorRole m_background;
    int m_size;
    bool m_round = false;
    bool m_washed = false;
};
