// The builder's money sections as the page runs them: the lines, the
// payment plan and the summary ask; the page changes the draft and redraws.
#include "screens/quotes/budget_builder_screen.h"

#include "screens/quotes/budget_line_row.h"
#include "screens/quotes/budget_payment_section.h"
#include "screens/quotes/budget_summary_section.h"
#include "screens/quotes/expense_picker_sheet.h"
#include "screens/quotes/service_picker_sheet.h"

#include <QPointer>
#include <QTimer>

// Must run after setupHead(): both add to the same layout, and the money sections belong below the
// head's.
void BudgetBuilderScreen::setupMoney() {
    m_lines = new BudgetLinesSection(m_draft, m_sections, m_sectionsLayout);
    connect(m_lines, &BudgetLinesSection::edited, this, &BudgetBuilderScreen::markDirty);
    // The lambda leaves save() its defaults: a message on success and no follow-up.
    connect(m_lines, &BudgetLinesSection::submitted, this, [this] { save(); });
    connect(m_lines, &BudgetLinesSection::marginEdited, this, &BudgetBuilderScreen::applyMargin);
    connect(m_lines, &BudgetLinesSection::addAsked, this, &BudgetBuilderScreen::addLine);
    connect(m_lines, &BudgetLinesSection::removeAsked, this, &BudgetBuilderScreen::removeLine);
    connect(m_lines, &BudgetLinesSection::serviceAsked, this, &BudgetBuilderScreen::pickService);
    connect(m_lines, &BudgetLinesSection::expenseAsked, this, &BudgetBuilderScreen::pickExpenseFor);
    connect(m_lines, &BudgetLinesSection::chargeToggled, this, &BudgetBuilderScreen::setChargeExpenses);
    m_payment = new BudgetPaymentSection(m_api, m_draft, m_sections, m_sectionsLayout);
    connect(m_payment, &BudgetPaymentSection::planChanged, this, &BudgetBuilderScreen::setPaymentPlan);
    m_summary = new BudgetSummarySection(m_draft, m_sections, m_sectionsLayout);
}

QList<budget_figures::Line> BudgetBuilderScreen::lines(ListKind list) const { return m_lines->lines(list); }

// Worked out from the rows on each call and never stored, so a caller that has just changed a line
// gets the new figures.
budget_figures::Totals BudgetBuilderScreen::totals() const {
    return budget_figures::totals(lines(ListKind::Items), lines(ListKind::Extras), lines(ListKind::Expenses),
                                  m_draft.chargeExpenses);
}

BudgetPaymentPanel *BudgetBuilderScreen::paymentPanel() const { return m_payment->panel(); }

void BudgetBuilderScreen::addLine(ListKind list) {
    // While a save runs, form() has already been read and a good answer clears m_dirty. A line
    // added in between would pass for saved without having been sent.
    if (m_draft.busy)
        return;
    m_dirty = true;
    BudgetLineRow *row = m_lines->add(list);
    render();
    // The user added the line to write in it: its concept takes the keyboard, and the line comes into view once
    // shown and laid out (its fields and footer settle only as the layouts' pending requests run).
    row->focusConcept();
    // The row is the timer's context, so if it is deleted before the event loop comes round, the
    // call is dropped and the pointer is not used.
    QTimer::singleShot(0, row, [this, row] { bringIntoView(row); });
}

void BudgetBuilderScreen::removeLine(ListKind list, int index) {
    // When the section removes nothing it answers false, and the form is not marked as changed.
    if (m_draft.busy || !m_lines->remove(list, index))
        return;
    m_dirty = true;
    render();
}

void BudgetBuilderScreen::applyMargin() {
    m_lines->applyMargin();
    markDirty();
}

// The choice goes into both totals() and form(), so the preview and the saved quote follow the
// same setting.
void BudgetBuilderScreen::setChargeExpenses(bool on) {
    if (m_draft.isLocked())
        return;
    m_draft.chargeExpenses = on;
    markDirty();
}

void BudgetBuilderScreen::pickService() {
    QPointer<BudgetBuilderScreen> self(this);
    ServicePickerSheet::pick(m_api, this, this, [self](std::optional<ServiceSuggestion> service) {
        if (self && service)
            self->useService(*service);
    });
}

void BudgetBuilderScreen::useService(const ServiceSuggestion &service) {
    m_lines->useService(service);
    markDirty();
    // applyMargin() takes no value and works from what the lines section holds, so the service has
    // to be in place first. A service without a margin leaves out this step.
    if (service.marginPct)
        applyMargin();
}

void BudgetBuilderScreen::pickExpenseFor(ListKind list, int index) {
    QPointer<BudgetBuilderScreen> self(this);
    // The list and index are copied when the sheet opens and name the row that asked; the answer
    // is applied to that position.
    ExpensePickerSheet::pick(m_api, this, this, [self, list, index](std::optional<ServiceSuggestion> expense) {
        if (self && expense)
            self->useExpense(list, index, *expense);
    });
}

void BudgetBuilderScreen::useExpense(ListKind list, int index, const ServiceSuggestion &expense) {
    // Only an expense the section accepted marks the form as changed.
    if (m_lines->useExpense(list, index, expense))
        markDirty();
}

// Label and instalments are replaced together, so the draft never pairs one plan's name with
// another's payments. An unset label is stored as unset.
void BudgetBuilderScreen::setPaymentPlan(const std::optional<QString> &label,
                                         const QList<PaymentInstalment> &instalments) {
    m_draft.paymentTermsLabel = label;
    m_draft.paymentInstalments = instalments;
    markDirty();
}
