/*
 * Sets the shared template picker to services and shows it through the base's present(), which
 * takes over the new sheet and delivers the choice.
 */
#include "screens/quotes/service_picker_sheet.h"

ServicePickerSheet::ServicePickerSheet(ApiService &api, QWidget *parent)
    : TemplatePickerSheet(api, Kind::Service, parent) {
    setObjectName(QStringLiteral("servicePickerSheet"));
}

void ServicePickerSheet::pick(ApiService &api, QWidget *from, QObject *context,
                              std::function<void(std::optional<ServiceSuggestion>)> done) {
    present(new ServicePickerSheet(api), from, context, std::move(done));
}
