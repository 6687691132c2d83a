#pragma once

#include "ui/theme.h"

#include <QFrame>

#include <functional>

class QVBoxLayout;

// A rounded box holding a column of content, in one of four looks:
//   Plain     white with the thin divider border, corners of 20 (the default);
//   Bordered  white with a 1-pixel border in a colour role (an overdue
//             instalment's red);
//   Tinted    the role's pale tint, no border (a total that is a gain or a loss);
//   Brand     the palette's gradient, for white text (a summary, a balance).
//
//   auto *summary = new Card(Card::Look::Brand, this);
//   summary->body()->addWidget(new TextLabel(total, TextStyle::Title, ColorRole::OnPrimary, summary));
//   auto *owed = new Card(Card::Look::Tinted, ColorRole::Danger, this);   // on the danger's pale tint
class Card : public QFrame {
    Q_OBJECT
public:
    enum class Look { Plain, Bordered, Tinted, Brand };

    explicit Card(QWidget *parent = nullptr);
    explicit Card(Look look, QWidget *parent = nullptr);
    // A bordered or tinted card in a role from the start.
    Card(Look look, ColorRole role, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }

    // The role gives a bordered card its border and a tinted one its tint.
    void setLook(Look look, ColorRole role = ColorRole::Divider);
    Look look() const { return m_look; }
    void setCornerRadius(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look = Look::Plain;
    ColorRole m_role = ColorRole::Divider;
    int m_radius;
    bool m_repaints = false;
    QVBoxLayout *m_body;
};

// A card that opens something: a click, Enter or Space runs `open`. Without
// an action it behaves as a plain card.
class ClickCard : public Card {
    Q_OBJECT
public:
    ClickCard(QWidget *parent, std::function<void()> open);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_open;
};
