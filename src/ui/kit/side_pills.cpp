/*
 * Offers income and expense as two pills of which one is current. A tap on the other pill only
 * emits otherPicked; the current side stays until the owner calls setSide(). Both setters store
 * their value and call refresh(), which derives the look and state of both pills from the side and
 * the lock.
 */
#include "ui/kit/side_pills.h"

#include "l10n/locale_controller.h"
#include "ui/kit/pill.h"
#include "ui/metrics.h"

#include <QHBoxLayout>

ColorRole sideRole(TxnType type) { return type == TxnType::Income ? ColorRole::Income : ColorRole::Expense; }

QString sideName(TxnType type) {
    return type == TxnType::Income ? tr2("Ingresos", "Income") : tr2("Gastos", "Expense");
}

SidePills::SidePills(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace10);
    m_income = new Pill(sideName(TxnType::Income), Pill::Kind::Choice, this);
    m_income->setObjectName(QStringLiteral("incomePill"));
    m_income->setIconName(QStringLiteral("south_west"));
    m_income->setAccent(ColorRole::Income);
    m_expense = new Pill(sideName(TxnType::Expense), Pill::Kind::Choice, this);
    m_expense->setObjectName(QStringLiteral("expensePill"));
    m_expense->setIconName(QStringLiteral("north_east"));
    m_expense->setAccent(ColorRole::Expense);
    for (Pill *pill : {m_income, m_expense}) {
        // Replaces the pill's own Preferred width, so that with equal stretch the two share the
        // row.
        pill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(pill, 1);
    }
    connect(m_income, &QAbstractButton::clicked, this, [this] {
        // The current pill stays enabled and can still be clicked, so a tap on it is dropped here.
        if (m_side != TxnType::Income && !m_locked)
            emit otherPicked(TxnType::Income);
    });
    connect(m_expense, &QAbstractButton::clicked, this, [this] {
        if (m_side != TxnType::Expense && !m_locked)
            emit otherPicked(TxnType::Expense);
    });
    refresh();
}

void SidePills::setSide(TxnType type) {
    m_side = type;
    refresh();
}

void SidePills::setLocked(bool locked) {
    m_locked = locked;
    refresh();
}

Pill *SidePills::pill(TxnType type) const { return type == TxnType::Income ? m_income : m_expense; }

// Names are looked up again on each call, along with the chosen, enabled and cursor states.
void SidePills::refresh() {
    for (TxnType type : {TxnType::Income, TxnType::Expense}) {
        Pill *p = pill(type);
        const bool current = type == m_side;
        p->setChosen(current);
        p->setText(sideName(type));
        // The current side is no button; the other one is, except while locked.
        p->setEnabled(current || !m_locked);
        // Set here because a Choice pill gives itself the pointing hand, which would promise a tap
        // that does nothing on the current side or while locked.
        p->setCursor(current || m_locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}
