#pragma once

#include "models/ledger.h"

#include <QAbstractButton>

// One entry of the home screen's list on the timeline: icon, title, category
// and time, signed amount. A click opens the entry.
class EntryCard : public QAbstractButton {
    Q_OBJECT
public:
    EntryCard(const Transaction &entry, bool lowerLine, QWidget *parent = nullptr);
    const Transaction &entry() const { return m_entry; }
    // The description, else the category, else "Income"/"Expense".
    static QString titleFor(const Transaction &entry);
    // "+S/12.50" or "−S/12.50" (the minus sign, not a hyphen).
    static QString signedAmount(TxnType type, Cents amount);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    Transaction m_entry;
    QWidget *m_body;
};
