/*
 * Lets the user pick a span of days with two clicks on one calendar. m_start and m_end are the
 * state: choose() changes them, and render() derives the highlight, the label and the OK button
 * from them, so each change must be followed by render(). A valid m_end implies a valid m_start no
 * later than it. OK sends both days as a two-item list, which pick() turns back into a Range.
 */
#include "ui/date_range_dialog.h"

#include "core/clock.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kRangeCalendarHeight = 260;
}

DateRangeDialog::DateRangeDialog(const Range &start, const QDate &first, const QDate &last, QWidget *parent)
    : QWidget(parent), m_calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("dateRangePicker"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(Metrics::kSpace16, Metrics::kSpace16, Metrics::kSpace16, Metrics::kSpace14);
    col->setSpacing(Metrics::kSpace10);
    m_span = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, this);
    m_span->setObjectName(QStringLiteral("dateRangeSpan"));
    col->addWidget(m_span);
    m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
    DatePickerDialog::dress(m_calendar);
    m_calendar->setGridVisible(false);
    if (first.isValid())
        m_calendar->setMinimumDate(first);
    if (last.isValid())
        m_calendar->setMaximumDate(last);
    const QDate low = m_calendar->minimumDate(), high = m_calendar->maximumDate();
    // Guards std::clamp, which needs low no later than high.
    auto inside = [&](const QDate &d) { return low <= high ? std::clamp(d, low, high) : d; };
    // A start with one end missing is ignored, and the dialog opens with no span. A reversed pair
    // is put in order: with limits of 5 and 25 June, a start of (28 June, 3 June) becomes 5 to 25
    // June.
    if (start.first.isValid() && start.second.isValid()) {
        m_start = inside(std::min(start.first, start.second));
        m_end = inside(std::max(start.first, start.second));
    }
    // Decides the month and day the calendar opens on, not the span: with no span given, today is
    // selected but m_start stays invalid and OK disabled.
    m_calendar->setSelectedDate(m_end.isValid() ? m_end : inside(Clock::todayDate()));
    m_calendar->setMinimumHeight(kRangeCalendarHeight);
    col->addWidget(m_calendar);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("dateRangeCancel"));
    m_ok = new Button(tr2("Aceptar", "OK"), Button::Kind::Text, this);
    m_ok->setObjectName(QStringLiteral("dateRangeOk"));
    m_ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(m_ok);
    col->addLayout(row);
    // Finishing without a result makes pick() see an empty list and report nullopt.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
    // Repeats the rule render() applies to the button, so an incomplete span can't be returned.
    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        if (!m_start.isValid() || !m_end.isValid())
            return;
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this, QVariantList{m_start, m_end});
    });
    // Listens to clicked rather than to a selection change, because a second click on the same day
    // must count: it completes a one-day span.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::choose);
    setFocusProxy(m_calendar);
    // The highlight is written into the calendar's formats: a new palette writes them again.
    connect(&Theme::instance(), &Theme::changed, this, &DateRangeDialog::render);
    // Comes last because render() uses the calendar, the label and the OK button, which must all
    // exist.
    render();
}

void DateRangeDialog::choose(const QDate &day) {
    if (!day.isValid() || day < m_calendar->minimumDate() || day > m_calendar->maximumDate())
        return;
    // The second click completes the span in either direction: 10 then 4 gives 4 to 10. A third
    // click, say on 7, starts over with 7 and no end.
    if (m_start.isValid() && !m_end.isValid()) {
        // m_end must be set before m_start is overwritten. With a start of 10 and a click on 4,
        // the other order would make both ends 4 and lose the 10.
        m_end = std::max(day, m_start);
        m_start = std::min(day, m_start);
    } else {
        m_start = day;
        m_end = QDate();
    }
    render();
}

void DateRangeDialog::render() {
    // An empty format gives a day back its normal look. The old marks go first, since the new span
    // may cover fewer days or overlap them.
    for (const QDate &d : std::as_const(m_marked))
        m_calendar->setDateTextFormat(d, QTextCharFormat());
    m_marked.clear();
    if (m_start.isValid()) {
        // The span in the palette's tint, its two ends in the palette's colour.
        QTextCharFormat inside;
        inside.setBackground(themeColor(ColorRole::Tint));
        QTextCharFormat end;
        end.setBackground(themeColor(ColorRole::Primary));
        end.setForeground(themeColor(ColorRole::OnPrimary));
        // After the first click the span is a single day, drawn as an end. With 4 to 10 chosen, 4
        // and 10 get the Primary colour, 5 to 9 the Tint, and all seven go into m_marked for the
        // next call to reset.
        const QDate last = m_end.isValid() ? m_end : m_start;
        for (QDate d = m_start; d <= last; d = d.addDays(1)) {
            m_calendar->setDateTextFormat(d, d == m_start || d == last ? end : inside);
            m_marked << d;
        }
    }
    // An ellipsis stands for each end not chosen yet, so the label reads as a date, a dash and an
    // ellipsis after the first click.
    const QString from = m_start.isValid() ? DateText::date(m_start) : QStringLiteral("…");
    const QString to = m_end.isValid() ? DateText::date(m_end) : QStringLiteral("…");
    m_span->setText(from + QStringLiteral(" — ") + to);
    m_ok->setEnabled(m_start.isValid() && m_end.isValid());
}

void DateRangeDialog::pick(QWidget *from, const Range &start, const QDate &first, const QDate &last, QObject *context,
                           std::function<void(std::optional<Range>)> done) {
    Navigator *nav = Navigator::of(from);
    // done is told nullopt right away when there is no navigator to show the dialog.
    if (!nav) {
        if (done)
            done(std::nullopt);
        return;
    }
    nav->showDialog(new DateRangeDialog(start, first, last), context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // Anything that isn't a list converts to an empty one, so the size test both catches a
        // dismissal and protects the at() calls after it.
        const QVariantList days = result.toList();
        if (days.size() == 2 && days.at(0).toDate().isValid() && days.at(1).toDate().isValid())
            done(Range{days.at(0).toDate(), days.at(1).toDate()});
        else
            done(std::nullopt);
    });
}
