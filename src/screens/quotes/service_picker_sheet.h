#pragma once

#include "screens/quotes/template_picker_sheet.h"

// The services priced in earlier quotes, with their margins; the builder
// takes the name and the margin of the one picked.
class ServicePickerSheet : public TemplatePickerSheet {
    Q_OBJECT
public:
    explicit ServicePickerSheet(ApiService &api, QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done gets the service, or nothing,
    // and never runs once context is gone.
    static void pick(ApiService &api, QWidget *from, QObject *context,
                     std::function<void(std::optional<ServiceSuggestion>)> done);
};
