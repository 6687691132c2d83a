/*
 * Shows the approved quotes on a Monday-first month grid with a listing under it, and lets the
 * user turn months and pick a day. A load keeps the approved quotes in m_quotes; render then
 * chooses error, spinner or content from m_error and m_quotes and rebuilds grid and listing from
 * scratch. Taps and month moves change m_selected or m_month and render again without a new
 * request. Grid and listing both group quotes through byDay, so they agree on the day a quote
 * belongs to. The widgets must exist before the first load, since render uses them at once.
 */
#include "screens/quotes/budget_calendar_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace budget_calendar_screen {

constexpr int kCalendarCellHeight = 46;
constexpr int kCalendarSpinner = 32;
constexpr double kCalendarTodayBorder = 1.4;
constexpr double kCalendarCountAlpha = 0.75;

// The first n user-perceived letters of a text.
QString calendarLetters(const QString &text, int n) {
    // Steps by grapheme rather than by QChar, so a letter stored as base plus combining accent is
    // not cut in half. "LUN" with n = 2 stops at 2 and gives "LU"; a text shorter than n ends the
    // loop at -1 and comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int i = 0; i < n && finder.toNextBoundary() != -1; ++i)
        end = finder.position();
    return text.left(end);
}

// One day of the grid: its number, tinted when it has quotes, filled when
// picked, ringed when it is today, with the count under the number from two on.
class DayCell : public QAbstractButton {
public:
    // A cell's state is fixed here: a new count, pick or today means a new cell, which renderGrid
    // makes. The dynamic properties mirror that state for code outside the class; painting reads
    // the members instead.
    DayCell(const QDate &day, int count, bool selected, bool today, QWidget *parent)
        : QAbstractButton(parent), m_day(day), m_count(count), m_selected(selected), m_today(today) {
        setObjectName(QStringLiteral("calendarDay%1").arg(day.day()));
        setProperty("count", count);
        setProperty("tinted", count > 0 && !selected);
        setProperty("picked", selected);
        setProperty("today", today);
        setAccessibleName(DateText::longDate(day));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kCalendarCellHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {40, kCalendarCellHeight}; }
    QSize minimumSizeHint() const override { return {24, kCalendarCellHeight}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 leaves room for the today ring: its 1.4 pen reaches 0.7 outside this
        // rectangle, so the widget edge does not clip it.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        const QColor primary = themeColor(ColorRole::Primary);
        // Picked wins over the other looks, so today loses its ring while it is selected.
        // Otherwise ring and tint are independent, and today with quotes gets both.
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(primary);
        } else {
            p.setPen(m_today ? QPen(primary, kCalendarTodayBorder) : Qt::NoPen);
            p.setBrush(m_count > 0 ? themeColor(ColorRole::Tint) : Qt::transparent);
        }
        if (m_selected || m_today || m_count > 0)
            p.drawRoundedRect(r, Metrics::kRadius10, Metrics::kRadius10);
        QFont number = themeFont(TextStyle::Body);
        number.setWeight(m_selected || m_count > 0 ? QFont::Bold : QFont::Normal);
        p.setFont(number);
        p.setPen(m_selected ? themeColor(ColorRole::OnPrimary) : m_count > 0 ? primary : themeColor(ColorRole::Muted));
        QRectF numberBox = r;
        // With a count to show, the number is centred in a box that ends just below the middle,
        // which lifts it and makes room underneath. A single quote is told by the tint and bold
        // alone.
        if (m_count >= 2)
            numberBox.setBottom(r.center().y() + Metrics::kSpace4);
        p.drawText(numberBox, Qt::AlignCenter, QString::number(m_day.day()));
        if (m_count >= 2) {
            QFont small = themeFont(TextStyle::Caption);
            small.setWeight(QFont::Bold);
            p.setFont(small);
            QColor c = m_selected ? themeColor(ColorRole::OnPrimary) : primary;
            // The count is faded only on the tint; on the solid picked fill it keeps full
            // strength.
            if (!m_selected)
                c.setAlphaF(kCalendarCountAlpha);
            p.setPen(c);
            // The box starts a little under the middle and ends at the bottom of r, because the
            // offset added to the top is taken off the height. At a cell height of 46, r runs from
            // 2 to 44, its middle is 23 and half its height 21, so the box ends at 44.
            p.drawText(QRectF(r.left(), r.center().y() + Metrics::kSpace2, r.width(), r.height() / 2 - Metrics::kSpace2),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(m_count));
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QDate m_day;
    int m_count;
    bool m_selected;
    bool m_today;
};

} // namespace budget_calendar_screen

using budget_calendar_screen::DayCell;

// Without a navigator above the widget nothing is built and the call does nothing.
void BudgetCalendarScreen::open(ApiService &api, QWidget *from) {
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new BudgetCalendarScreen(api));
}

BudgetCalendarScreen::BudgetCalendarScreen(ApiService &api, QWidget *parent) : Page(QString(), parent), m_api(api) {
    setObjectName(QStringLiteral("budgetCalendar"));
    // Today comes from the session, here and in renderGrid, so the opening month and the ringed
    // day follow the same clock.
    const QDate today = m_api.session().today();
    // m_month is kept on day 1 of its month, here and in showMonth; the month arithmetic relies on
    // it.
    m_month = QDate(today.year(), today.month(), 1);
    setupStates();
    addRefreshKeys(this, [this] { load(); });
    // Fixed texts are renewed by retranslate, while render remakes the month title, weekday heads,
    // headings and rows, whose words depend on the language too.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Comes last because load renders straight away, which needs the widgets and m_month in place.
    load();
}

int BudgetCalendarScreen::leadingBlanks(const QDate &month) {
    // Qt numbers Monday 1 to Sunday 7, so the result runs from 0 to 6: a month starting on a
    // Wednesday gives 3 - 1 = 2 blanks.
    return QDate(month.year(), month.month(), 1).dayOfWeek() - 1;
}

int BudgetCalendarScreen::daysIn(const QDate &month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int y = month.year();
    // Gregorian rule: 2024 is leap, 1900 is not because it divides by 100 but not by 400, and 2000
    // is. The month must be a valid date, as it indexes the table.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return month.month() == 2 && leap ? 29 : kDays[month.month() - 1];
}

// Builds the three alternatives of the page, error, spinner and content, in one column; render
// shows one of them at a time.
void BudgetCalendarScreen::setupStates() {
    m_errorView = new ErrorState(this);
    m_errorView->setObjectName(QStringLiteral("calendarError"));
    connect(m_errorView, &ErrorState::retry, this, &BudgetCalendarScreen::load);
    body()->addWidget(m_errorView);

    m_spinnerBox = new QWidget(this);
    auto *spinnerColumn = new QVBoxLayout(m_spinnerBox);
    spinnerColumn->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    auto *spinner = new Spinner(budget_calendar_screen::kCalendarSpinner, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("calendarLoading"));
    spinnerColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    body()->addWidget(m_spinnerBox);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace12);
    body()->addWidget(m_content);
    // Needs m_content and its layout, and runs before the grid is added so that the bar lands on
    // top.
    setupMonthBar();
    m_gridBox = new QWidget(m_content);
    m_gridBox->setObjectName(QStringLiteral("calendarGrid"));
    m_grid = new QGridLayout(m_gridBox);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(Metrics::kSpace2);
    // Equal stretch keeps the seven weekdays equally wide. It belongs to the layout, so it
    // outlives the cells that renderGrid throws away.
    for (int c = 0; c < 7; ++c)
        m_grid->setColumnStretch(c, 1);
    column->addWidget(m_gridBox);
    m_listing = new QWidget(m_content);
    m_listing->setObjectName(QStringLiteral("calendarListing"));
    m_listingLayout = new QVBoxLayout(m_listing);
    m_listingLayout->setContentsMargins(0, Metrics::kSpace8, 0, 0);
    m_listingLayout->setSpacing(Metrics::kSpace8);
    column->addWidget(m_listing);
    body()->addStretch(1);
}

void BudgetCalendarScreen::setupMonthBar() {
    auto *bar = new QWidget(m_content);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_previous = new IconButton(QStringLiteral("chevron_left"), QString(), bar);
    m_previous->setObjectName(QStringLiteral("calendarPrevious"));
    m_next = new IconButton(QStringLiteral("chevron_right"), QString(), bar);
    m_next->setObjectName(QStringLiteral("calendarNext"));
    m_title = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, bar);
    m_title->setObjectName(QStringLiteral("calendarMonth"));
    m_title->setAlignment(Qt::AlignCenter);
    row->addWidget(m_previous);
    row->addWidget(m_title, 1);
    row->addWidget(m_next);
    connect(m_previous, &QAbstractButton::clicked, this, &BudgetCalendarScreen::previousMonth);
    connect(m_next, &QAbstractButton::clicked, this, &BudgetCalendarScreen::nextMonth);
    // The cast holds because setupStates gave m_content a QVBoxLayout just before calling this.
    static_cast<QVBoxLayout *>(m_content->layout())->addWidget(bar);
}

void BudgetCalendarScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Calendario"), QStringLiteral("Calendar")));
    m_previous->setToolTip(tr2(QStringLiteral("Mes anterior"), QStringLiteral("Previous month")));
    m_next->setToolTip(tr2(QStringLiteral("Mes siguiente"), QStringLiteral("Next month")));
}

// Also the retry and refresh path. Clearing the error but not m_quotes keeps the old month on
// screen during a reload; the spinner appears only while no list has ever arrived.
void BudgetCalendarScreen::load() {
    m_error.reset();
    render();
    // The reply may come after the page is gone, so the callback goes through a guarded pointer
    // and stops when it is null.
    QPointer<BudgetCalendarScreen> self(this);
    m_loadCall = m_api.quotes().fetchBudgets(this, [self](Result<QList<Budget>> r) {
        if (!self)
            return;
        if (!r.ok()) {
            // m_quotes keeps the previous list, hidden behind the error until the next load clears
            // it.
            self->m_error = errorText(r.error());
            self->render();
            emit self->loadFinished(false);
            return;
        }
        // Filtering once here means byDay, undated and the rendering need not look at the status
        // again.
        QList<Budget> approved;
        for (const Budget &b : r.value())
            if (b.isApproved())
                approved.append(b);
        self->m_quotes = approved;
        // Rendered before the signal, so a listener finds the page already up to date.
        self->render();
        emit self->loadFinished(true);
    });
}

void BudgetCalendarScreen::showMonth(const QDate &anyDay) {
    m_month = QDate(anyDay.year(), anyDay.month(), 1);
    // The pick belongs to the month being left; kept, it would narrow the new month's listing to a
    // day outside it.
    m_selected.reset();
    render();
}

// Starting from day 1 avoids Qt's clamping, where a month step from the 31st could land on the
// 30th. Year ends roll over by themselves.
void BudgetCalendarScreen::previousMonth() { showMonth(m_month.addMonths(-1)); }
void BudgetCalendarScreen::nextMonth() { showMonth(m_month.addMonths(1)); }

void BudgetCalendarScreen::tapDay(const QDate &day) {
    // An empty selection compares unequal to any day, so the first tap on a day with quotes picks
    // it, a second tap on it clears the pick, and a tap on a day without quotes clears it too.
    if (byDay().contains(day) && m_selected != day)
        m_selected = day;
    else
        m_selected.reset();
    render();
}

// Groups the shown month's quotes by local day. The map holds a key only for days that have
// quotes, which tapDay and renderListing test with contains, and its keys come out in date order.
// Within a day the quotes keep the order they were loaded in.
QMap<QDate, QList<Budget>> BudgetCalendarScreen::byDay() const {
    QMap<QDate, QList<Budget>> out;
    if (!m_quotes)
        return out;
    for (const Budget &b : *m_quotes) {
        if (!b.eventDate)
            continue;
        // Converted before the day is taken, since the zone can move a quote to another day or
        // month: five hours behind UTC, 02:00 UTC on the 1st is still the last day of the month
        // before.
        const QDate day = LocalZone::toLocal(*b.eventDate).date();
        if (day.year() == m_month.year() && day.month() == m_month.month())
            out[day].append(b);
    }
    return out;
}

// Not tied to m_month, so these quotes are listed under whichever month is open.
QList<Budget> BudgetCalendarScreen::undated() const {
    QList<Budget> out;
    if (m_quotes)
        for (const Budget &b : *m_quotes)
            if (!b.eventDate)
                out.append(b);
    return out;
}

void BudgetCalendarScreen::render() {
    m_errorView->setVisible(m_error.has_value());
    if (m_error)
        m_errorView->setMessage(*m_error);
    // An error hides everything else, even when an older list is held.
    m_spinnerBox->setVisible(!m_error && !m_quotes);
    m_content->setVisible(!m_error && m_quotes);
    // Grid and listing are left as they were while hidden; the render that shows them again
    // rebuilds them first.
    if (m_error || !m_quotes)
        return;
    m_title->setText(DateText::monthYear(m_month));
    renderGrid();
    renderListing();
}

void BudgetCalendarScreen::renderGrid() {
    // takeAt only detaches an item from the layout, so the widget and the item each have to be
    // deleted, or old cells would stay visible under the new ones.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int d = 1; d <= 7; ++d) {
        auto *head = new TextLabel(budget_calendar_screen::calendarLetters(DateText::weekdayShort(d).toUpper(), 2),
                                   TextStyle::Label, ColorRole::Muted, m_gridBox);
        head->setAlignment(Qt::AlignCenter);
        head->setObjectName(QStringLiteral("calendarWeekday%1").arg(d));
        m_grid->addWidget(head, 0, d - 1);
    }
    const QMap<QDate, QList<Budget>> days = byDay();
    const QDate today = m_api.session().today();
    const int blanks = leadingBlanks(m_month);
    for (int i = 0; i < blanks; ++i) {
        auto *blank = new QWidget(m_gridBox);
        blank->setObjectName(QStringLiteral("calendarBlank"));
        m_grid->addWidget(blank, 1, i);
    }
    for (int d = 1; d <= daysIn(m_month); ++d) {
        const QDate day(m_month.year(), m_month.month(), d);
        // A day missing from the map yields an empty list and so a count of 0.
        auto *cell = new DayCell(day, int(days.value(day).size()), m_selected == day, day == today, m_gridBox);
        connect(cell, &QAbstractButton::clicked, this, [this, day] { tapDay(day); });
        // Slots count from the first cell under the weekday heads, which take row 0. With 2
        // blanks, day 1 is slot 2 (row 1, column 2) and day 6 is slot 7 (row 2, column 0).
        const int slot = blanks + d - 1;
        m_grid->addWidget(cell, 1 + slot / 7, slot % 7);
    }
}

QWidget *BudgetCalendarScreen::quoteRow(const Budget &b, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("calendarRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace4);
    line->setSpacing(Metrics::kRowGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(b.name, TextStyle::BodyStrong, ColorRole::Text, row);
    name->setObjectName(QStringLiteral("calendarRowName"));
    texts->addWidget(name);
    // A missing or blank customer gets no line at all, rather than an empty one under the name.
    const QString customer = b.customerName.value_or(QString()).trimmed();
    if (!customer.isEmpty()) {
        auto *who = new ElidedText(customer, TextStyle::Small, ColorRole::Muted, row);
        texts->addWidget(who);
    }
    line->addLayout(texts, 1);
    // In the quote's own currency: a foreign amount under the book's symbol would read as another sum.
    auto *amount = new TextLabel(money(b.serviceAmount, b.currency), TextStyle::BodyStrong, ColorRole::Text, row);
    amount->setObjectName(QStringLiteral("calendarRowAmount"));
    line->addWidget(amount, 0, Qt::AlignVCenter);
    return row;
}

void BudgetCalendarScreen::renderListing() {
    while (QLayoutItem *item = m_listingLayout->takeAt(0)) {
        // Spacing items have no widget; deleting the null pointer does nothing.
        delete item->widget();
        delete item;
    }
    const QMap<QDate, QList<Budget>> days = byDay();
    const QList<Budget> loose = undated();
    QList<QDate> shown = days.keys();
    // The pick survives a reload, so its day may have lost its quotes meanwhile; the list is then
    // empty and the message below appears.
    if (m_selected)
        shown = days.contains(*m_selected) ? QList<QDate>{*m_selected} : QList<QDate>{};
    auto heading = [this](const QString &text) {
        auto *label = new TextLabel(text, TextStyle::Label, ColorRole::Muted, m_listing);
        label->setObjectName(QStringLiteral("calendarHeading"));
        m_listingLayout->addWidget(label);
    };
    // With no day picked, undated quotes are enough to leave the message out, since they are
    // listed further down.
    if (shown.isEmpty() && (m_selected || loose.isEmpty())) {
        auto *none = new TextLabel(
            tr2(QStringLiteral("Nada aprobado este mes"), QStringLiteral("Nothing approved this month")),
            TextStyle::Body, ColorRole::Muted, m_listing);
        none->setObjectName(QStringLiteral("calendarNothing"));
        none->setAlignment(Qt::AlignCenter);
        m_listingLayout->addWidget(none);
        return;
    }
    for (const QDate &day : shown) {
        heading(DateText::weekdayMonthDay(day));
        for (const Budget &b : days.value(day))
            m_listingLayout->addWidget(quoteRow(b, m_listing));
        m_listingLayout->addSpacing(Metrics::kSpace8);
    }
    // A picked day narrows the listing to that day, so the undated quotes are left out until the
    // pick is cleared.
    if (!m_selected && !loose.isEmpty()) {
        heading(tr2(QStringLiteral("Sin fecha"), QStringLiteral("No date yet")));
        for (const Budget &b : loose)
            m_listingLayout->addWidget(quoteRow(b, m_listing));
    }
}
