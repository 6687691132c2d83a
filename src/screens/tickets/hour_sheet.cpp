/*
 * Lays out a picker for the hours of a day as a sheet and gives the time back through a callback.
 * pick shows the sheet through the navigator; a chip sets the minute for the whole grid, and a
 * click on a tile finishes the sheet with that hour and the current minute. What is enabled and
 * marked is worked out in render, so a change of the minute goes through setMinute, which calls
 * it.
 */
#include "screens/tickets/hour_sheet.h"

#include "ui/kit/button.h"
#include "ui/kit/day_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kHourTileHeight = 52;
constexpr int kHoursPerRow = 6;
constexpr int kHourSheetWidth = 420; // the popover's width on a wide window

} // namespace

// With a limit of 09:30, which is minute 570, 9:30 is refused and 10:00, minute 600, is allowed.
// Without a limit every time passes.
bool HourSheet::allowed(int hour, int minute, const std::optional<QTime> &after) {
    return !after || hour * 60 + minute > after->hour() * 60 + after->minute();
}

// Hours 0 and 12 leave no remainder and read as 12: 0 gives "12 am", 12 gives "12 pm" and 13 gives
// "1 pm".
QString HourSheet::meridiem(int hour) {
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2").arg(twelve).arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

void HourSheet::pick(QWidget *from, const QString &title, const std::optional<QTime> &value,
                     const std::optional<QTime> &after, QObject *context, std::function<void(std::optional<QTime>)> done) {
    Navigator *nav = Navigator::of(from);
    // Without a navigator nothing opens and done is not called.
    if (!nav)
        return;
    SheetOptions options = SheetOptions::menuFrom(from);
    options.popoverWidth = kHourSheetWidth;
    nav->showSheet(
        new HourSheet(title, value, after), context,
        [done](const QVariant &result) {
            // A string also counts as convertible to QTime, so the time is tested for validity
            // too; whatever fails either test reaches done as no time.
            if (done)
                done(result.canConvert<QTime>() && result.toTime().isValid() ? std::optional(result.toTime())
                                                                             : std::nullopt);
        },
        options);
}

// A value of 09:15 starts the sheet on ":00", and no tile is marked because its minute matches
// neither chip.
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
        // The hour is fixed for each tile, but the minute is read at the click, so tile 9 gives
        // 09:00 or 09:30 as the chips stand then.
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
    // A click on the chip already chosen would uncheck it; setting both from m_minute puts the
    // check back.
    m_zero->setChecked(m_minute == 0);
    m_half->setChecked(m_minute == 30);
    for (int hour = 0; hour < m_tiles.size(); ++hour) {
        // The cast and the use of the index as the hour rest on the constructor adding only
        // DayTiles, from hour 0 upwards.
        auto *tile = static_cast<DayTile *>(m_tiles.at(hour));
        tile->setEnabled(allowed(hour, m_minute, m_after));
        tile->setCurrent(m_value && m_value->hour() == hour && m_value->minute() == m_minute);
    }
}
