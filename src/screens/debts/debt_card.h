#pragma once

#include "models/debts.h"

#include <QAbstractButton>

// One debt in the list: the party and the amount (outstanding while open,
// the total once closed) in the debt's own currency, the concept, its chips
// (state, overdue, instalments paid) with the next due day, and how much is
// paid so far. A red border marks an overdue debt (by the book's wall clock,
// bookNow); the whole card opens it.
class DebtCard : public QAbstractButton {
    Q_OBJECT
public:
    DebtCard(const Debt &debt, const QString &bookCurrency, const QDateTime &bookNow, QWidget *parent = nullptr);

    const Debt &debt() const { return m_debt; }
    // The amount the card shows, as written.
    QString amountText() const { return m_amountText; }
    // The chips' texts, left to right, then the due day's.
    QStringList chipTexts() const { return m_chipTexts; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    Debt m_debt;
    QString m_amountText;
    QStringList m_chipTexts;
    bool m_overdue = false;
};
