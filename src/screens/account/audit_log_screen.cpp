/*
 * Shows the audit log page by page, with the rows held in m_entries and the filters in m_filters.
 * A filter change goes through applyFilters() and reloadLog(), which empties the list and calls
 * loadMore(); the answer lands in applyPage(), which updates the rows, the total and the end flag
 * and then calls render(). The loading flag and the error belong to the base page, and loadMore()
 * refuses to start while that flag is up. Widgets are refreshed from this state, so a change to it
 * must be followed by render().
 */
#include "screens/account/audit_log_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/team_api.h"
#include "l10n/locale_controller.h"
#include "screens/account/audit_entry_card.h"
#include "screens/account/audit_filter_sheet.h"
#include "ui/auto_paging.h"
#include "ui/clear_layout.h"
#include "ui/flow_layout.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

AuditLogScreen::AuditLogScreen(ApiService &api, QWidget *parent)
    : ListPage(QStringLiteral("auditLog"), QStringLiteral("history"), parent), m_api(api) {
    setObjectName(QStringLiteral("auditLogScreen"));
    setupBar();
    setupCountLine();
    setupFooter();
    // Entries differ in height (a context runs to many lines): two across
    // they stack in columns, so a short one leaves no gap beside a tall one.
    grid()->setFill(CardGrid::Fill::Columns);
    grid()->followWidth(this, kTwoColumnsFrom);
    // The footer depends on whether loaded rows are still waiting to be shown, so it is worked out
    // again whenever that limit moves.
    connect(paging(), &AutoPaging::pageLimitChanged, this, &AuditLogScreen::renderFooter);
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Runs beside the first page instead of before it; the log does not wait for the filter's
    // codes.
    loadActionOptions();
    // Its pages load one after another, each when asked: none is under way yet.
    setLoading(false);
    // Has to follow setLoading(false), because loadMore() returns at once while the flag is up.
    loadMore();
}

void AuditLogScreen::setupBar() {
    m_filterButton = new IconButton(QStringLiteral("tune"), QString(), appBar());
    m_filterButton->setObjectName(QStringLiteral("auditLogFilters"));
    connect(m_filterButton, &QAbstractButton::clicked, this, &AuditLogScreen::openFilters);
    appBar()->addWidget(m_filterButton);
}

void AuditLogScreen::setupCountLine() {
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(Metrics::kListSide, Metrics::kSpace4, Metrics::kListSide, 0);
    column->setSpacing(Metrics::kSpace8);
    m_countLine = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, block);
    m_countLine->setObjectName(QStringLiteral("auditLogCount"));
    column->addWidget(m_countLine);
    m_chips = new QWidget(block);
    m_chips->setObjectName(QStringLiteral("auditLogChips"));
    // Lets the chips wrap onto further rows; the layout belongs to m_chips, and renderChips()
    // reaches it from there.
    new FlowLayout(m_chips, Metrics::kSpace8);
    column->addWidget(m_chips);
    column->addSpacing(Metrics::kSpace4);
    column->addWidget(new DividerLine(Qt::Horizontal, 0, block));
    column->addSpacing(Metrics::kSpace8);
    insertUnderBar(block);
}

// Under the cards, once every loaded row is on view: the spinner while a
// page loads, else "Load more" until the server has no more.
void AuditLogScreen::setupFooter() {
    // Sits in the list's scrolled content, so it moves with the cards instead of staying fixed on
    // the page.
    m_footer = new QWidget(listBody()->content());
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, Metrics::kSpace8, 0, Metrics::kSpace8);
    m_footerSpinner = new Spinner(Metrics::kIconLarge, ColorRole::Primary, m_footer);
    m_footerSpinner->setObjectName(QStringLiteral("auditLogMoreSpinner"));
    row->addWidget(m_footerSpinner, 0, Qt::AlignCenter);
    m_loadMore = new Button(QString(), Button::Kind::Outline, m_footer);
    m_loadMore->setObjectName(QStringLiteral("auditLogLoadMore"));
    connect(m_loadMore, &QAbstractButton::clicked, this, [this] { loadMore(); });
    row->addWidget(m_loadMore, 0, Qt::AlignCenter);
    listBody()->contentLayout()->addWidget(m_footer);
}

void AuditLogScreen::retranslate() {
    appBar()->setTitle(tr2("Registro de auditoría", "Audit log"));
    m_filterButton->setToolTip(tr2("Filtros", "Filters"));
    m_loadMore->setText(tr2("Cargar más", "Load more"));
    setEmptyTexts(QStringLiteral("history"), tr2("Aún no hay registros", "No entries yet"));
}

void AuditLogScreen::loadActionOptions() {
    // A failure leaves the options absent: the filter then offers only "All".
    QPointer<AuditLogScreen> self(this);
    m_actionsCall = m_api.team().listAuditLogActions(this, [self](Result<QStringList> codes) {
        if (self && codes)
            self->m_actions = *codes;
    });
}

// Asks for the next page, or with quiet for the first page again. The quiet form shows no spinner,
// leaves the present error alone and ignores m_reachedEnd, since a finished list may have gained
// entries.
void AuditLogScreen::loadMore(bool quiet) {
    if (isLoading() || (!quiet && m_reachedEnd))
        return;
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    // The number of rows held is the offset of the next one: with 20 loaded, the request starts at
    // 20.
    const qint64 offset = quiet ? 0 : m_entries.size();
    QPointer<AuditLogScreen> self(this);
    // A copy of the filters goes along with the call, so the callback can compare what was asked
    // with what is set when the answer comes.
    const AuditFilters asked = m_filters;
    m_pageCall = m_api.team().listAuditLogs(asked.request(offset), this, [self, quiet, asked](Result<AuditLogPage> page) {
        // A filter change drops the call before it; an answer for other filters never lands.
        if (self && asked == self->m_filters)
            self->applyPage(std::move(page), quiet);
    });
}

// The one place where an answer changes the list. A failure sets the error text and keeps the
// rows, so the same offset can be asked for again.
void AuditLogScreen::applyPage(Result<AuditLogPage> page, bool quiet) {
    if (page) {
        // The old rows are dropped only now that the new page is here, so a quiet reload that
        // fails leaves the list on view.
        if (quiet) {
            m_entries.clear();
            startOver();
        }
        m_entries.append(page->items);
        m_total = page->total;
        // The end is reached when the rows match the total, as with 320 held and 20 more out of
        // 340. An empty page also ends it; otherwise a total higher than the rows the server gives
        // would keep offering the same offset.
        m_reachedEnd = m_entries.size() >= m_total || page->items.isEmpty();
        setError(std::nullopt);
    } else {
        // The list, the total and the end stay as they were.
        setError(errorText(page.error()));
    }
    // Lowered before render(), which reads the flag to choose between the spinner, the list and
    // the button.
    setLoading(false);
    render();
    emit pageLoaded();
}

// Starts again from the first page. The loud form clears everything and shows the empty state of
// loading at once; the quiet form leaves the clearing to applyPage().
void AuditLogScreen::reloadLog(bool quiet) {
    if (!quiet) {
        // Drops the call under way and then lowers its loading flag. If the flag stayed up, the
        // loadMore() below would return without asking and the list would stay empty.
        m_pageCall.abandon();
        setLoading(false);
        m_entries.clear();
        m_reachedEnd = false;
        m_total = 0;
        startOver();
        render();
    }
    loadMore(quiet);
}

// Every filter change passes here, from the sheet as well as from a chip. The filters are stored
// first because the reload reads them.
void AuditLogScreen::applyFilters(const AuditFilters &filters) {
    m_filters = filters;
    reloadLog();
}

void AuditLogScreen::clearFilter(AuditFilterKind kind) { applyFilters(m_filters.without(kind)); }

void AuditLogScreen::openFilters() {
    QPointer<AuditLogScreen> self(this);
    AuditFilterSheet::pick(this, m_filters, m_actions.value_or(QStringList()), this,
                           [self](std::optional<AuditFilters> chosen) {
                               // A dismissed sheet gives nullopt and reloads nothing, while
                               // cleared filters arrive as an empty set and do reload.
                               if (self && chosen)
                                   self->applyFilters(*chosen);
                           });
}

// Builds a card from the row at this index on each call; index must be below m_entries.size().
QWidget *AuditLogScreen::cardAt(int index) { return new AuditEntryCard(m_entries.at(index)); }

void AuditLogScreen::render() {
    m_countLine->setText(audit_log::countText(int(m_entries.size()), m_total));
    // The badge counts set filters through their chips: an action and both days show 3.
    m_filterButton->setBadge(m_filters.isEmpty() ? 0 : int(m_filters.chips().size()));
    renderChips();
    // Separates the first load, which takes over the whole list area, from a later one, which
    // shows in the footer alone.
    const bool nothing = m_entries.isEmpty();
    // With nothing loaded the error shows in place of the list; with entries
    // on view a failed "Load more" leaves them and offers the button again.
    showList(isLoading() && nothing, nothing && !isLoading() ? error() : std::nullopt, nothing && !isLoading());
    renderFooter();
}

void AuditLogScreen::renderChips() {
    // Chips are rebuilt from the filters each time, so none can outlast its filter and their texts
    // follow the language.
    clearLayout(m_chips->layout());
    const auto chips = m_filters.chips();
    for (const auto &[kind, text] : chips) {
        auto *chip = new Button(text, Button::Kind::Chip, m_chips);
        chip->setObjectName(QStringLiteral("auditLogChip%1").arg(int(kind)));
        chip->setCheckable(false);
        chip->setIconName(QStringLiteral("close"), true);
        // The init-capture copies kind into the handler, which runs long after the loop's variable
        // is gone.
        connect(chip, &QAbstractButton::clicked, this, [this, kind = kind] { clearFilter(kind); });
        m_chips->layout()->addWidget(chip);
    }
    // Hidden when there are no chips, so the empty row takes no space under the count line.
    m_chips->setVisible(!chips.isEmpty());
}

void AuditLogScreen::renderFooter() {
    // Rows already loaded come first: while paging still holds some back, neither the spinner nor
    // the button shows.
    const bool onView = listBody()->state() == ListPageBody::State::Content && !paging()->hasMore();
    m_footerSpinner->setVisible(onView && isLoading());
    m_loadMore->setVisible(onView && !isLoading() && !m_reachedEnd);
    // isVisibleTo() asks whether a child would show if the footer did. isVisible() would be false
    // for both children while the footer is hidden, and the footer could then never come back.
    m_footer->setVisible(m_footerSpinner->isVisibleTo(m_footer) || m_loadMore->isVisibleTo(m_footer));
}
