/*
 * Narrows the template picker to expenses: the constructor fixes the kind, and pick() hands a new
 * sheet and the caller's callback to present().
 */
#include "screens/quotes/expense_picker_sheet.h"

ExpensePickerSheet::ExpensePickerSheet(ApiService &api, QWidget *parent)
    : TemplatePickerSheet(api, Kind::Expense, parent) {
    setObjectName(QStringLiteral("expensePickerSheet"));
}

void ExpensePickerSheet::pick(ApiService &api, QWidget *from, QObject *context,
                              std::function<void(std::optional<ServiceSuggestion>)> done) {
    present(new ExpensePickerSheet(api), from, context, std::move(done));
}
