#pragma once

#include "screens/quotes/budget_figures.h"

#include <QObject>

class QVBoxLayout;
class QWidget;
struct BudgetPageDraft;

namespace budget_summary_section {
class SummaryCard;
} // namespace budget_summary_section

// The closing card of the builder: what the customer sees (the service and
// the extras, the total, in the book's currency too when the quote is in
// another) and what is left (the total, the costs, the earnings).
class BudgetSummarySection : public QObject {
    Q_OBJECT
public:
    BudgetSummarySection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections);

    void retranslate();
    void render(const budget_figures::Totals &totals);

private:
    const BudgetPageDraft &m_draft;
    budget_summary_section::SummaryCard *m_card;
};
