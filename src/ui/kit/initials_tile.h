#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A name's initials on a square (or a disc), in one of three looks:
//   by name  a soft colour worked out from the name, so a product without a
//            photo still has a recognisable tile (the default);
//   washed   the initials (or an icon: an instalment's number, then its check
//            mark once paid) in a colour role on a soft wash of it (setRole);
//   brand    white initials on the palette's gradient, or on a colour of the
//            record's own, as a shop's (setBrand).
// Its accessible name is what it shows.
//
//   auto *tile = new InitialsTile(customerName, Metrics::kLeadTile, row);
//   tile->setRole(ColorRole::AccentPurple);
//   tile->setCornerRadius(Metrics::kRadius10);
//
//   auto *shop = new InitialsTile(shop.name, Metrics::kLeadTile, card);
//   shop->setText(shop.initials);            // as the shop chose them
//   shop->setBrand(shopColour);              // its own colour; none: the gradient
//   shop->setRound(true);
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
    void setRound(bool round);
    // The washed look in a role; none: the look by name again.
    void setRole(std::optional<ColorRole> role);
    // The brand look, on the palette's gradient or on fill.
    void setBrand(std::optional<QColor> fill = std::nullopt);
    // Shown as written in place of the name's initials (a shop's own, an
    // area's rule for a maker's name); empty: the name's initials.
    void setText(const QString &text);
    QString text() const;
    // An icon in place of the initials; empty: the initials again.
    void setIconName(const QString &name);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    enum class Look { ByName, Washed, Brand };
    void setLook(Look look);

    QString m_name;
    QString m_text;
    QString m_iconName;
    Look m_look = Look::ByName;
    ColorRole m_role = ColorRole::Primary;
    std::optional<QColor> m_fill;
    int m_side;
    qreal m_radius = 0;
    bool m_round = false;
    bool m_repaints = false;
};
