#include "screens/tax/state_picker_sheet.h"

#include "l10n/locale_controller.h"
#include "screens/tax/sales_tax_screen.h"
#include "ui/kit/list_row.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QVBoxLayout>

namespace {
constexpr double kStatePickerHeight = 0.7; // of the window, at the most
}

StatePickerSheet::StatePickerSheet(const QStringList &states, const QMap<QString, double> &baseRates, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("statePickerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace16, 0, Metrics::kSpace16, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace6);
    column->addWidget(new TextLabel(tr2("Agregar estado", "Add a state"), TextStyle::TitleMedium, ColorRole::Text, this));
    for (const QString &state : states) {
        auto *row = new ListRow(state, this);
        row->setObjectName(QStringLiteral("state_") + state);
        if (baseRates.contains(state))
            row->setSubtitle(QStringLiteral("Base ") + SalesTaxScreen::rateText(baseRates.value(state)) +
                             QStringLiteral("%"));
        connect(row, &QAbstractButton::clicked, this, [this, state] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this, state);
        });
        column->addWidget(row);
    }
}

void StatePickerSheet::pick(QWidget *from, const QStringList &states, const QMap<QString, double> &baseRates,
                            QObject *context, std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        if (done)
            done(std::nullopt);
        return;
    }
    SheetOptions options;
    options.maxHeightFraction = kStatePickerHeight;
    navigator->showSheet(
        new StatePickerSheet(states, baseRates), context,
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.typeId() == QMetaType::QString ? std::optional<QString>(result.toString()) : std::nullopt);
        },
        options);
}
