#pragma once

#include <QFrame>

#include <functional>

class QVBoxLayout;

// White, flat, corners of 20 with a thin border; holds a column of content.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }

private:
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
