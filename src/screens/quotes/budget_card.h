#pragma once

#include "models/quotes.h"
#include "ui/theme.h"

#include <QFrame>
#include <QString>

// How a quote's status shows on its card: the pill's word and colour, and
// the card's tint (a white card with a thin border when it has none).
struct BudgetLook {
    QString pill;
    ColorRole pillRole = ColorRole::Muted;
    ColorRole tintRole = ColorRole::Surface;
    double tintAlpha = 0; // 0: white and bordered
    friend bool operator==(const BudgetLook &, const BudgetLook &) = default;
};

// The payments row's first line: what is still to collect, and its colour.
struct BudgetCollection {
    QString text;
    ColorRole role = ColorRole::Muted;
};

// One quote of the quotes list: kind, name, status and actions button; the
// customer and the day, with the messages pill; the three figures; and, once
// it has instalments, how far they are collected with its Payments button.
// The card only reports what was asked; the list does it.
class BudgetCard : public QFrame {
    Q_OBJECT
public:
    // talk: the messages pill opens the quote's messages (their screen is registered).
    BudgetCard(const Budget &budget, const QString &bookCurrency, bool talk, QWidget *parent = nullptr);
    const Budget &budget() const { return m_budget; }

    static BudgetLook look(const Budget &budget);
    // "<paid> of <count> instalments collected", after the plan's name when it has one.
    static QString collectionLine(const Budget &budget);
    static BudgetCollection collection(const Budget &budget, const QString &bookCurrency);
    // Whether the quote has a conversation to show (sent, or messages already).
    static bool canTalk(const Budget &budget);
    // The messages pill's text: "Messages", else the unread count, else the message count.
    static QString messagesText(const Budget &budget);

signals:
    void openClicked();
    // The actions button, a long press or a right click: the same actions either way.
    void actionsClicked();
    void paymentsClicked();
    void messagesClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *topRow();
    QWidget *whoRow(bool talk);
    QWidget *figuresRow();
    QWidget *paymentsRow(const QString &bookCurrency);

    Budget m_budget;
    BudgetLook m_look;
};
