/*
 * Edits a copy of the audit log's filters and hands the result back through the navigator. pick()
 * opens the sheet, and each way of finishing goes through close(), which wraps an AuditFilters in
 * a QVariant that pick()'s callback unwraps. The action and the search text live in their widgets
 * until chosen() reads them, whereas the two days live in m_fromDay and m_toDay because the
 * buttons just display them. Whoever changes a day must therefore call renderDays() afterwards.
 */
#include "screens/account/audit_filter_sheet.h"

#include "core/clock.h"
#include "l10n/locale_controller.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/field_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

// Lets AuditFilters travel inside the QVariant that close() fills and pick() reads; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(AuditFilters)

namespace {

// Puts a caption above a field. The returned layout has no owner until the caller adds it to
// another layout, so the result must not be dropped.
QVBoxLayout *auditLabelled(const QString &label, QWidget *field, QWidget *parent) {
    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace6);
    column->addWidget(new TextLabel(label, TextStyle::Label, ColorRole::Muted, parent));
    column->addWidget(field);
    return column;
}

} // namespace

void AuditFilterSheet::pick(QWidget *from, const AuditFilters &current, const QStringList &actions, QObject *context,
                            std::function<void(std::optional<AuditFilters>)> done) {
    // Without a navigator around the widget nothing is shown and done is never called, so a caller
    // can't count on an answer.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // A dismissed sheet yields a result that holds no AuditFilters and becomes nullopt. "Clear
    // filters" yields an AuditFilters with nothing set, which still converts, so the caller can
    // tell "no filters" from "no change".
    navigator->showSheet(new AuditFilterSheet(current, actions), context, [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.canConvert<AuditFilters>() ? std::optional(result.value<AuditFilters>()) : std::nullopt);
    });
}

// Worked out from today's date on each call: on any day of 2025 the range runs from 1 January 2020
// to 1 January 2026.
QDate AuditFilterSheet::firstDay() { return QDate(Clock::todayDate().year() - 5, 1, 1); }

QDate AuditFilterSheet::lastDay() { return QDate(Clock::todayDate().year() + 1, 1, 1); }

// The days are copied in the initialiser list, before the body runs, and the final renderDays()
// shows them.
AuditFilterSheet::AuditFilterSheet(const AuditFilters &current, const QStringList &actions, QWidget *parent)
    : QWidget(parent), m_fromDay(current.from), m_toDay(current.to) {
    setObjectName(QStringLiteral("auditFilterSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kFieldGap);
    column->addWidget(new TextLabel(tr2("Filtros", "Filters"), TextStyle::Title, ColorRole::Text, this));

    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("auditFilterAction"));
    // Carries no data, unlike the codes below, so chosen() reads an empty string from it and sets
    // no action. It must stay at index 0, which the lookup below relies on.
    m_action->addItem(tr2("Todas", "All"));
    for (const QString &code : actions)
        m_action->addItem(code, code);
    if (current.action) {
        // findData gives -1 for an unknown code and index 0 is "All", so just a result above 0 is
        // a real match.
        const int at = m_action->findData(*current.action);
        if (at > 0) {
            m_action->setCurrentIndex(at);
        } else {
            // A code the options no longer hold stays chosen until changed.
            m_action->addItem(*current.action, *current.action);
            m_action->setCurrentIndex(m_action->count() - 1);
        }
    }
    column->addLayout(auditLabelled(tr2("Acción", "Action"), m_action, this));

    m_search = new TextField(tr2("Buscar (correo, nombre, asunto a controlar…)", "Search (email, name, issue to track…)"), this);
    m_search->setName(QStringLiteral("auditFilterSearch"));
    m_search->setText(current.search.value_or(QString()));
    // Submitting the search field does the same as Apply, taking the action and the days along.
    connect(m_search, &TextField::submitted, this, [this] { close(chosen()); });
    column->addWidget(m_search);

    auto *days = new QHBoxLayout;
    days->setSpacing(Metrics::kSpace10);
    m_from = dayField(QStringLiteral("auditFilterFrom"), this);
    connect(m_from, &QAbstractButton::clicked, this, [this] { pickDay(true); });
    days->addLayout(auditLabelled(tr2("Desde", "From"), m_from, this), 1);
    m_to = dayField(QStringLiteral("auditFilterTo"), this);
    connect(m_to, &QAbstractButton::clicked, this, [this] { pickDay(false); });
    days->addLayout(auditLabelled(tr2("Hasta", "To"), m_to, this), 1);
    column->addLayout(days);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Metrics::kSpace10);
    auto *clear = new Button(tr2("Limpiar filtros", "Clear filters"), Button::Kind::Outline, this);
    clear->setObjectName(QStringLiteral("auditFilterClear"));
    connect(clear, &QAbstractButton::clicked, this, [this] { close(AuditFilters{}); });
    buttons->addWidget(clear, 1);
    auto *apply = new Button(tr2("Aplicar", "Apply"), Button::Kind::Primary, this);
    apply->setObjectName(QStringLiteral("auditFilterApply"));
    apply->setDefault(true);
    connect(apply, &QAbstractButton::clicked, this, [this] { close(chosen()); });
    buttons->addWidget(apply, 1);
    column->addLayout(buttons);
    // Needs both day buttons to exist, so it comes after the layout is built.
    renderDays();
    m_search->edit()->setFocus();
}

// The button shows no day yet; renderDays() fills in the text.
FieldButton *AuditFilterSheet::dayField(const QString &name, QWidget *parent) {
    auto *field = new FieldButton(parent);
    field->setObjectName(name);
    field->setIconName(QStringLiteral("calendar_today"));
    return field;
}

// Reads the sheet's present state without changing it. An action or search that is empty stays
// unset instead of becoming an empty text, which keeps AuditFilters::isEmpty() and the chips
// truthful.
AuditFilters AuditFilterSheet::chosen() const {
    AuditFilters f;
    const QString action = m_action->currentData().toString();
    if (!action.isEmpty())
        f.action = action;
    if (const QString search = m_search->trimmedText(); !search.isEmpty())
        f.search = search;
    f.from = m_fromDay;
    f.to = m_toDay;
    return f;
}

// One routine for both ends of the range: from selects which member is read and, in the callback,
// which is written. The picker opens on the day already set, or on today.
void AuditFilterSheet::pickDay(bool from) {
    const std::optional<QDate> current = from ? m_fromDay : m_toDay;
    QPointer<AuditFilterSheet> self(this);
    DatePickerDialog::pick(this, current.value_or(Clock::todayDate()), firstDay(), lastDay(), this,
                           [self, from](std::optional<QDate> day) {
                               // Dismissing the picker keeps the earlier day. The guarded pointer
                               // covers a sheet that is gone by the time the answer arrives.
                               if (!self || !day)
                                   return;
                               (from ? self->m_fromDay : self->m_toDay) = *day;
                               self->renderDays();
                           });
}

void AuditFilterSheet::renderDays() {
    m_from->setValue(m_fromDay ? audit_log::dayText(*m_fromDay) : QStringLiteral("—"));
    m_to->setValue(m_toDay ? audit_log::dayText(*m_toDay) : QStringLiteral("—"));
}

// Ends the sheet with these filters as its result; the caller's done then runs from pick()'s
// callback.
void AuditFilterSheet::close(const AuditFilters &filters) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(filters));
}
