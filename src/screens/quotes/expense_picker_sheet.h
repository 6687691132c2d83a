#pragma once

#include "screens/quotes/template_picker_sheet.h"

// The lines costed in earlier quotes, with their unit costs; the builder
// takes the concept and the cost of the one picked.
class ExpensePickerSheet : public TemplatePickerSheet {
    Q_OBJECT
public:
    explicit ExpensePickerSheet(ApiService &api, QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done gets the line, or nothing,
    // and never runs once context is gone.
    static void pick(ApiService &api, QWidget *from, QObject *context,
                     std::function<void(std::optional<ServiceSuggestion>)> done);
};
