#pragma once

#include "models/txn_type.h"
#include "ui/theme.h"

#include <QString>
#include <QWidget>

class Pill;

// The ledger's two sides keep their own colours whatever the book's palette.
ColorRole sideRole(TxnType type);
// "Ingresos" / "Income" or "Gastos" / "Expense".
QString sideName(TxnType type);

// The two sides, side by side and equally wide; the current one is chosen in
// its colour. A tap on the other one is reported, never acted on here.
class SidePills : public QWidget {
    Q_OBJECT
public:
    explicit SidePills(QWidget *parent = nullptr);
    void setSide(TxnType type);
    // While locked (a save under way) neither pill takes a tap.
    void setLocked(bool locked);
    Pill *pill(TxnType type) const;

signals:
    void otherPicked(TxnType type);

private:
    void refresh();

    Pill *m_income;
    Pill *m_expense;
    TxnType m_side = TxnType::Expense;
    bool m_locked = false;
};
