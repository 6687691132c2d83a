#pragma once

#include <QAbstractButton>

class ElidedText;
class TextLabel;

// The last cell of the chooser's grid: a paper-coloured card that creates a
// new book.
class NewActivityCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit NewActivityCard(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {320, 86}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    ElidedText *m_title;
    TextLabel *m_line;
};
