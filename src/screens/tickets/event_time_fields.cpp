#include "screens/tickets/event_date_field.h"
#include "screens/tickets/event_pick_field.h"
#include "screens/tickets/event_time_field.h"
#include "screens/tickets/hour_sheet.h"

#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_hours.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/day_tile.h"
#include "ui/kit/field_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kHourTileHeight = 52;
constexpr int kHoursPerRow = 6;
constexpr int kHourSheetWidth = 420; // the popover's width on a wide window

} // namespace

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

void EventPickField::setError(const QString &error) {
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

QString EventPickField::error() const { return m_error->text(); }

EventDateField::EventDateField(std::function<QDate()> today, QWidget *parent)
    : EventPickField(QString(), QStringLiteral("calendar_today"), parent), m_today(std::move(today)) {
    connect(this, &EventPickField::clicked, this, &EventDateField::pick);
}

void EventDateField::setDay(const std::optional<QDate> &day) {
    m_day = day;
    setValue(day ? DateText::date(*day) : QString());
}

void EventDateField::pick() {
    const QDate today = m_today();
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 3, 1, 1);
    QPointer<EventDateField> self(this);
    DatePickerDialog::pick(this, m_day.value_or(today), first, last, this, [self](std::optional<QDate> day) {
        if (self && day)
            emit self->picked(*day);
    });
}

EventTimeField::EventTimeField(QWidget *parent) : EventPickField(QString(), QStringLiteral("schedule"), parent) {
    connect(this, &EventPickField::clicked, this, &EventTimeField::pick);
}

void EventTimeField::setTime(const std::optional<QTime> &time, const std::optional<QTime> &after) {
    m_time = time;
    m_after = after;
    setValue(EventHours::say(time));
}

void EventTimeField::pick() {
    if (!box()->isEnabled())
        return;
    QPointer<EventTimeField> self(this);
    HourSheet::pick(box(), label(), m_time, m_after, this, [self](std::optional<QTime> time) {
        if (self && time)
            emit self->picked(*time);
    });
}

bool HourSheet::allowed(int hour, int minute, const std::optional<QTime> &after) {
    return !after || hour * 60 + minute > after->hour() * 60 + after->minute();
}

QString HourSheet::meridiem(int hour) {
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2").arg(twelve).arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

void HourSheet::pick(QWidget *from, const QString &title, const std::optional<QTime> &value,
                     const std::optional<QTime> &after, QObject *context, std::function<void(std::optional<QTime>)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    SheetOptions options = SheetOptions::menuFrom(from);
    options.popoverWidth = kHourSheetWidth;
    nav->showSheet(
        new HourSheet(title, value, after), context,
        [done](const QVariant &result) {
            if (done)
                done(result.canConvert<QTime>() && result.toTime().isValid() ? std::optional(result.toTime())
                                                                             : std::nullopt);
        },
        options);
}

HourSheet::HourSheet(const QString &title, const std::optional<QTime> &value, const std::optional<QTime> &after,
                     QWidget *parent)
    : QWidget(parent), m_value(value), m_after(after), m_minute(value && value->minute() == 30 ? 30 : 0) {
    setObjectName(QStringLiteral("hourSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kPageSide);
    column->setSpacing(Metrics::kSpace14);
    auto *head = new QHBoxLayout;
    head->addWidget(new TextLabel(title, TextStyle::TitleMedium, ColorRole::Text, this), 1);
    m_zero = new Button(QStringLiteral(":00"), Button::Kind::Chip, this);
    m_zero->setObjectName(QStringLiteral("hourSheetZero"));
    m_half = new Button(QStringLiteral(":30"), Button::Kind::Chip, this);
    m_half->setObjectName(QStringLiteral("hourSheetHalf"));
    for (Button *chip : {m_zero, m_half}) {
        chip->setCheckable(true);
        head->addWidget(chip);
    }
    connect(m_zero, &QPushButton::clicked, this, [this] { setMinute(0); });
    connect(m_half, &QPushButton::clicked, this, [this] { setMinute(30); });
    column->addLayout(head);

    auto *grid = new QGridLayout;
    grid->setSpacing(Metrics::kSpace8);
    for (int hour = 0; hour < 24; ++hour) {
        // The hour in two digits over its 12-hour reading.
        auto *tile = new DayTile(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')), meridiem(hour),
                                 TextStyle::BodyStrong, this);
        tile->setObjectName(QStringLiteral("hourTile%1").arg(hour));
        tile->setMinimumHeight(kHourTileHeight);
        connect(tile, &QAbstractButton::clicked, this, [this, hour] {
            if (Navigator *nav = Navigator::of(this))
                nav->finish(this, QTime(hour, m_minute));
        });
        grid->addWidget(tile, hour / kHoursPerRow, hour % kHoursPerRow);
        m_tiles << tile;
    }
    column->addLayout(grid);
    render();
}

void HourSheet::setMinute(int minute) {
    m_minute = minute == 30 ? 30 : 0;
    render();
}

void HourSheet::render() {
    m_zero->setChecked(m_minute == 0);
    m_half->setChecked(m_minute == 30);
    for (int hour = 0; hour < m_tiles.size(); ++hour) {
        auto *tile = static_cast<DayTile *>(m_tiles.at(hour));
        tile->setEnabled(allowed(hour, m_minute, m_after));
        tile->setCurrent(m_value && m_value->hour() == hour && m_value->minute() == m_minute);
    }
}
