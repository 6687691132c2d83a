#pragma once

#include "models/ledger.h"
#include "ui/kit/card.h"

#include <QStringList>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class TextLabel;

// The book's totals on the brand gradient: balance, income and expense pills,
// the dollar rate when known, and what is owed when anything is.
class BalanceCard : public Card {
    Q_OBJECT
public:
    explicit BalanceCard(QWidget *parent = nullptr);
    void setTotals(const Summary &totals, std::optional<double> usdRate);
    void setCompact(bool compact);
    QString balanceText() const;
    QString incomeText() const;
    QString expenseText() const;
    bool hasRate() const;
    bool hasOwed() const;

signals:
    void debtsClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitOwed();

    TextLabel *m_title;
    TextLabel *m_rate;
    TextLabel *m_balance;
    TextLabel *m_incomeTitle;
    TextLabel *m_income;
    TextLabel *m_expenseTitle;
    TextLabel *m_expense;
    QAbstractButton *m_owed;
    TextLabel *m_owedText;
    QStringList m_owedParts;
    bool m_compact = false;
};
