#pragma once

#include <QFrame>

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
