#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A square with a name's initials on a soft colour worked out from the name,
// so a product without a photo still has a recognisable tile. Given a colour
// role, the initials (or an icon: an instalment's number, then its check
// mark once paid) are in that role on a soft wash of it.
//
//   auto *tile = new InitialsTile(customerName, 38, row);
//   tile->setRole(ColorRole::AccentPurple);
//   tile->setCornerRadius(Metrics::kRadius10);
class InitialsTile : public QWidget {
    Q_OBJECT
public:
    explicit InitialsTile(const QString &name, int side = 44, QWidget *parent = nullptr);

    // No word: "?"; one word: its first two characters (the whole word when it
    // is one character); more: the first characters of the first two words.
    // Upper-cased; characters are user-perceived ones, so an accent or an
    // emoji is never cut in half.
    static QString initials(const QString &name);
    // 0 to 359, the same for any letter case of the name.
    static int hue(const QString &name);
    static QColor background(const QString &name);
    static QColor foreground(const QString &name);

    void setCornerRadius(qreal radius);
    void setRole(std::optional<ColorRole> role);
    // An icon in place of the initials; empty: the initials again.
    void setIconName(const QString &name);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    QString m_iconName;
    std::optional<ColorRole> m_role;
    int m_side;
    qreal m_radius = 0;
};
