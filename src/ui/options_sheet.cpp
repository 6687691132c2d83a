/*
 * Lays a menu out as a column of rows and turns the pick into an index. A click on a row closes
 * the sheet's route with that index through the navigator, and the callback wrapped in pick
 * unpacks it, so the caller never handles a QVariant.
 */
#include "ui/options_sheet.h"

#include "ui/kit/divider_line.h"
#include "ui/kit/list_row.h"
#include "ui/kit/section_header.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QVBoxLayout>

OptionsSheet::OptionsSheet(const QString &heading, const QList<SheetOption> &options) {
    setObjectName(QStringLiteral("optionsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace12, 0, Metrics::kSpace12, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace2);
    if (!heading.isEmpty())
        column->addWidget(new SectionHeader(heading, this));
    for (int i = 0; i < options.size(); ++i) {
        const SheetOption &option = options[i];
        if (option.lineAbove)
            column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
        if (!option.group.isEmpty())
            column->addWidget(new SectionHeader(option.group, this));
        auto *row = new ListRow(option.title, this);
        // The fallback name counts options only: the third one is option_2 even with captions or
        // dividers above it.
        row->setObjectName(option.objectName.isEmpty() ? QStringLiteral("option_%1").arg(i) : option.objectName);
        if (!option.iconName.isEmpty()) {
            const ColorRole role = option.danger ? ColorRole::Danger : option.tone.value_or(ColorRole::Primary);
            row->setLeading(option.iconName, role, tintOf(role));
        }
        if (option.danger)
            row->setTitleRole(ColorRole::Danger);
        row->setSubtitle(option.subtitle);
        row->setChevron(option.chevron);
        // i is captured by value, as the loop variable is gone by the time of a click. The
        // navigator is looked up then too, since the sheet joins one only after construction.
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this, i);
        });
        column->addWidget(row);
    }
}

void OptionsSheet::pick(QWidget *from, const QString &heading, const QList<SheetOption> &options, QObject *context,
                        std::function<void(int)> done) {
    // Without a navigator no sheet is built and done is never called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showSheet(
        new OptionsSheet(heading, options), context,
        [done = std::move(done)](const QVariant &r) {
            // Index 0 is a valid QVariant, so picking the first row stays distinct from closing
            // with nothing.
            if (done)
                done(r.isValid() ? r.toInt() : -1);
        },
        [from] {
            SheetOptions sheet = SheetOptions::menuFrom(from);
            sheet.popoverWidth = 300;
            return sheet;
        }());
}
