/*
 * Builds the labelled boxes that open a chooser and the two kinds made from them, one for a day
 * and one for a time. A click on the box travels through the base's clicked signal to the derived
 * field's pick, which opens the calendar or the hour sheet. The choice comes back only as picked:
 * the field neither stores nor shows it until its owner calls setDay or setTime.
 */
#include "screens/tickets/event_date_field.h"
#include "screens/tickets/event_pick_field.h"
#include "screens/tickets/event_time_field.h"
#include "screens/tickets/hour_sheet.h"

#include "l10n/date_text.h"
#include "screens/tickets/event_hours.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/field_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QPointer>
#include <QVBoxLayout>

EventPickField::EventPickField(const QString &label, const QString &iconName, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace6);
    m_label = new TextLabel(label, TextStyle::Label, ColorRole::Muted, this);
    column->addWidget(m_label);
    m_box = new FieldButton(this);
    m_box->setChevron(iconName);
    connect(m_box, &QPushButton::clicked, this, &EventPickField::clicked);
    column->addWidget(m_box);
    m_error = new TextLabel(QString(), TextStyle::Caption, ColorRole::Danger, this);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
}

QString EventPickField::label() const { return m_label->text(); }

void EventPickField::setLabel(const QString &label) { m_label->setText(label); }

void EventPickField::setValue(const QString &value) { m_box->setValue(value, QStringLiteral("—")); }

// Passing an empty string is how an error is cleared: the line is hidden with it.
void EventPickField::setError(const QString &error) {
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

QString EventPickField::error() const { return m_error->text(); }

void EventPickField::keepRoomFor(const QStringList &errors) { m_error->keepRoomFor(errors); }

EventDateField::EventDateField(std::function<QDate()> today, QWidget *parent)
    : EventPickField(QString(), QStringLiteral("calendar_today"), parent), m_today(std::move(today)) {
    connect(this, &EventPickField::clicked, this, &EventDateField::pick);
}

void EventDateField::setDay(const std::optional<QDate> &day) {
    m_day = day;
    setValue(day ? DateText::date(*day) : QString());
}

// With today in 2025 the calendar runs from January 1, 2024 to January 1, 2028. m_today must hold
// a callable, as an empty std::function throws when called.
void EventDateField::pick() {
    const QDate today = m_today();
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 3, 1, 1);
    // The answer may come after the field is destroyed; the guarded pointer is null by then and
    // the answer is dropped.
    QPointer<EventDateField> self(this);
    DatePickerDialog::pick(this, m_day.value_or(today), first, last, this, [self](std::optional<QDate> day) {
        if (self && day)
            emit self->picked(*day);
    });
}

EventTimeField::EventTimeField(QWidget *parent) : EventPickField(QString(), QStringLiteral("schedule"), parent) {
    connect(this, &EventPickField::clicked, this, &EventTimeField::pick);
}

// The limit is only kept for the next opening of the sheet; the time set here is not checked
// against it.
void EventTimeField::setTime(const std::optional<QTime> &time, const std::optional<QTime> &after) {
    m_time = time;
    m_after = after;
    setValue(EventHours::say(time));
}

void EventTimeField::pick() {
    // A disabled parent disables its children in Qt, so this stops the sheet whether the box or
    // the whole field was disabled.
    if (!box()->isEnabled())
        return;
    QPointer<EventTimeField> self(this);
    HourSheet::pick(box(), label(), m_time, m_after, this, [self](std::optional<QTime> time) {
        if (self && time)
            emit self->picked(*time);
    });
}
