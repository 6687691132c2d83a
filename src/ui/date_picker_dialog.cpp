/*
 * Wraps a QCalendarWidget in a dialog that returns one day. The constructor sets the limits, then
 * the opening day, and each way of choosing or cancelling goes through one finish lambda to the
 * Navigator. pick() shows the dialog and turns the resulting QVariant into an optional date.
 * dress() touches nothing but the calendar it is given, which lets DateRangeDialog share it.
 */
#include "ui/date_picker_dialog.h"

#include "core/clock.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

DatePickerDialog::DatePickerDialog(const QDate &start, const QDate &first, const QDate &last, QWidget *parent)
    : QWidget(parent), m_calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("dayPicker"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(Metrics::kSpace16, Metrics::kSpace16, Metrics::kSpace16, Metrics::kSpace14);
    col->setSpacing(Metrics::kSpace10);
    m_calendar->setObjectName(QStringLiteral("dayPickerCalendar"));
    dress(m_calendar);
    m_calendar->setGridVisible(false);
    // An invalid limit leaves the calendar's own bound on that side. Both limits must be set
    // before they are read back as low and high below.
    if (first.isValid())
        m_calendar->setMinimumDate(first);
    if (last.isValid())
        m_calendar->setMaximumDate(last);
    // A start outside the range (an entry from before the first day) opens on
    // the nearest day that can be picked.
    const QDate low = m_calendar->minimumDate(), high = m_calendar->maximumDate();
    // With limits of 10 and 20 May, a start of 3 May opens on 10 May. A missing start means today,
    // which is clamped too: in June the same limits open on 20 May.
    const QDate from = start.isValid() ? start : Clock::todayDate();
    // std::clamp is undefined when low is above high, so in that case the day is used as it is.
    m_calendar->setSelectedDate(low <= high ? std::clamp(from, low, high) : from);
    m_calendar->setMinimumHeight(260);
    col->addWidget(m_calendar);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("dayPickerCancel"));
    auto *ok = new Button(tr2(QStringLiteral("Aceptar"), QStringLiteral("OK")), Button::Kind::Text, this);
    ok->setObjectName(QStringLiteral("dayPickerOk"));
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    // Captures this by value and is copied into each connection, so it outlives the constructor.
    // An empty QVariant stands for no day chosen.
    auto finish = [this](const QVariant &result) {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this, result);
    };
    connect(cancel, &QAbstractButton::clicked, this, [finish] { finish({}); });
    connect(ok, &QAbstractButton::clicked, this, [this, finish] { finish(m_calendar->selectedDate()); });
    // Enter or a double click on a day closes the dialog with it at once; a single click just
    // selects it and waits for the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, [finish](QDate day) { finish(day); });
    setFocusProxy(m_calendar);
}

void DatePickerDialog::dress(QCalendarWidget *calendar) {
    // The app's language, never the system's.
    calendar->setLocale(DateText::locale());
    // Weeks start on Monday in every calendar, whatever the language's custom.
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The month bar with the kit's room around the arrows and the month,
    // which Qt packs against its edges.
    if (auto *bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
        if (QLayout *line = bar->layout()) {
            line->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
            line->setSpacing(Metrics::kSpace8);
        }
    // Qt fills the month bar with the palette's Highlight colour, so the chevrons take the
    // matching text colour to stay readable.
    const QColor ink = calendar->palette().color(QPalette::HighlightedText);
    // The first of each pair is the object name Qt gives its own button. If a button isn't found
    // under that name it is skipped and the calendar still works.
    for (const auto &[name, icon] :
         {std::pair{"qt_calendar_prevmonth", "chevron_left"}, std::pair{"qt_calendar_nextmonth", "chevron_right"}})
        if (auto *button = calendar->findChild<QToolButton *>(QLatin1String(name)))
            button->setIcon(Icon::icon(QLatin1String(icon), ink, 20));
}

void DatePickerDialog::pick(QWidget *from, const QDate &start, const QDate &first, const QDate &last, QObject *context,
                            std::function<void(std::optional<QDate>)> done) {
    Navigator *nav = Navigator::of(from);
    // With no navigator nothing is shown, and done hears nullopt before pick() returns.
    if (!nav) {
        if (done)
            done(std::nullopt);
        return;
    }
    nav->showDialog(new DatePickerDialog(start, first, last), context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // A cancelled dialog gives an invalid QVariant, and a value that isn't a date gives an
        // invalid QDate; both reach done as nullopt.
        if (result.isValid() && result.toDate().isValid())
            done(result.toDate());
        else
            done(std::nullopt);
    });
}
