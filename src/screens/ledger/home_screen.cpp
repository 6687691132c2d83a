/*
 * Reads the active book's totals and entries from the server, adds what the outbox still holds,
 * and draws both as a balance card and a column of row widgets. A reload runs from refresh()
 * through an outbox flush into two parallel reads, whose answers showFirst() or applyReload() put
 * into the members. recompute() then turns the listed entries into m_shown by search and order,
 * and render() draws from the members without recomputing, so code that changes the entries, the
 * query or the order has to call recompute() first. The reload ticket and the active book, both
 * noted when a reload starts asking, decide whether its answers may still touch the screen.
 * Paging, language, time zone and outbox changes redraw from the same members without a new read.
 */
#include "screens/ledger/home_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/local_zone.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/add_chooser.h"
#include "screens/ledger/balance_card.h"
#include "screens/ledger/day_header_row.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/pending_card.h"
#include "screens/ledger/pending_sheet.h"
#include "screens/routes/home_routes.h"
#include "shell/app_lifecycle.h"
#include "shell/outbox.h"
#include "shell/shared_intake.h"
#include "ui/auto_paging.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// From this width the header and card stand in a pane of their own. At exactly 600 the pane takes
// its minimum of 360, and the list gets 600 - 360 - 1 = 239.
constexpr int kTwoPanesFrom = 600;
// The left pane takes this share of a wide window, within these bounds; it
// widens past them to show the greeting's name whole beside the header's
// buttons, up to the larger share, where the window has that room.
constexpr int kLeftPane = 360;
constexpr int kLeftPaneMost = 420;
// In a window 1150 wide this gives int(402.5) = 402, within the bounds of 360 and 420; a long name
// may then widen the pane up to 1150 * 0.4 = 460.
constexpr double kLeftPaneShare = 0.35;
constexpr double kLeftPaneNameShare = 0.4;
constexpr int kAddMargin = 20; // between the add button and the window's corner
constexpr int kMaxList = 1040;

// Centres a list of at most kMaxList in a wider space. The extra 40 is the two usual gutters of
// 20, so nothing jumps at the threshold: 1080 gives 20, 1081 gives 41 / 2 = 20, and 1200 gives 80.
int gutterFor(int width) { return width > kMaxList + 40 ? (width - kMaxList) / 2 : 20; }

// The content is resized to the viewport's width. With the sideways bar off, content whose minimum
// width is larger than the pane would be cut off with no bar to reach it.
QScrollArea *newScroll(const QString &name, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace

HomeScreen::HomeScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_outbox(Outbox::instance()) {
    setObjectName(QStringLiteral("homeScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The order matters: setupList() puts m_top into its column and fills m_scroll, which
    // setupPanes() makes, and it creates m_paging, which the connection below needs.
    setupPanes();
    setupList();
    setupAdd();

    connect(m_paging, &AutoPaging::pageLimitChanged, this, &HomeScreen::renderMoreRows);
    // A plain redraw is enough here: waiting() and totals() ask the outbox afresh at each drawing,
    // and m_shown holds none of its entries.
    connect(&m_outbox, &Outbox::queueChanged, this, &HomeScreen::render);
    // A waiting entry that was sent leaves the queue: it keeps its place in the
    // list and the totals until a quiet reload, once the flush is over (a list
    // read meanwhile could hold an entry the queue still holds), brings it back
    // from the server.
    connect(&m_outbox, &Outbox::sent, this, [this](const PendingTransaction &entry) {
        // Serials start at 1, as the counter is raised before use. A reload that notes
        // m_sentSerial just before it asks can therefore tell the entries sent earlier from those
        // sent while its reads are out.
        m_sentUnseen.append({++m_sentSerial, entry});
    });
    connect(&m_outbox, &Outbox::flushed, this, [this] {
        if (!m_sentUnseen.isEmpty())
            refresh(true);
    });
    connect(&m_session, &Session::sessionChanged, this, &HomeScreen::renderHeader);
    connect(&Theme::instance(), &Theme::changed, this, &HomeScreen::renderHeader);
    // The user travelled or set another zone: days and times follow the new clock.
    connect(&LocalZone::instance(), &LocalZone::changed, this, &HomeScreen::render);
    onLanguageChange(
        this, [this] { render(); }, false);
    // Back in the foreground: send what waits (what goes reloads the list quietly).
    connect(&AppLifecycle::instance(), &AppLifecycle::changed, this, [this](LifecycleState state) {
        if (state == LifecycleState::Resumed)
            m_outbox.flush();
    });

    // The bell is read again with the list: an order that came in, or one
    // answered elsewhere, shows there too.
    addRefreshKeys(this, [this] {
        refresh(true);
        loadAlerts();
    });
    // A new entry, as the Add button.
    auto *newEntry = new QShortcut(QKeySequence::New, this);
    // The shortcut answers while the focus is in this screen or one of its children, not anywhere
    // in the window.
    newEntry->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newEntry, &QShortcut::activated, this, [this] {
        // Going through click() gives the shortcut the button's own path, and the checks keep it
        // silent where the button is hidden because no add route exists.
        if (m_add && m_add->isVisible() && m_add->isEnabled())
            m_add->click();
    });

    // The members start as loading with no entries, so this first drawing shows the spinner, or
    // the waiting rows if the outbox already holds some for this book.
    render();
    refresh();
    loadRate();
    loadAlerts();
    // The header is drawn again whether the call succeeded or failed; the result itself isn't
    // looked at.
    m_userCall = m_api.refreshUser(this, [this](Result<void>) { renderHeader(); });
    // An entry recorded from a shared file shows up; a shared item that waited
    // for a book to open is asked about now.
    connect(&SharedIntake::instance(), &SharedIntake::recordedChanged, this, [this] { refresh(true); });
    SharedIntake::instance().resume();
}

HomeScreen::~HomeScreen() = default;

// Builds the frame for both layouts: a left pane with a divider, and the main scroll area that
// takes the remaining width. m_top, with the header and the card, belongs to neither for good:
// setupList() places it above the list and placePanes() moves it between the two columns.
void HomeScreen::setupPanes() {
    m_panes = new QHBoxLayout(this);
    m_panes->setContentsMargins(0, 0, 0, 0);
    m_panes->setSpacing(0);
    m_left = newScroll(QStringLiteral("homeLeftPane"), this);
    m_left->setFixedWidth(kLeftPane);
    auto *leftContent = new QWidget;
    m_leftColumn = new QVBoxLayout(leftContent);
    m_leftColumn->setContentsMargins(0, 0, 0, Metrics::kSpace24);
    // A stretch factor, so the spare room of a tall window stays below the
    // content: without one the layout shares it out between every part that
    // may grow, and a short list opens gaps between its rows.
    m_leftColumn->addStretch(1);
    m_left->setWidget(leftContent);
    m_panes->addWidget(m_left);
    m_divider = new DividerLine(Qt::Vertical, 0, this);
    m_panes->addWidget(m_divider);
    m_scroll = newScroll(QStringLiteral("homeScroll"), this);
    m_panes->addWidget(m_scroll, 1);

    m_top = new QWidget;
    m_top->setObjectName(QStringLiteral("homeTop"));
    auto *top = new QVBoxLayout(m_top);
    top->setContentsMargins(Metrics::kPageSide, Metrics::kSpace16, Metrics::kPageSide, 0);
    top->setSpacing(Metrics::kSpace16);
    top->addWidget(setupHeader());
    m_card = new BalanceCard(m_top);
    connect(m_card, &BalanceCard::debtsClicked, this, [this] { openHub(int(HomeRoutes::Target::Debts), {}, 1); });
    top->addWidget(m_card);
    // Starting narrow agrees with m_wide's initial false. The first placePanes() in a wide window
    // then sees a change, moves m_top and shows the pane.
    m_left->hide();
    m_divider->hide();
}

void HomeScreen::setupList() {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    m_column = new QVBoxLayout(content);
    // The add button floats over the page outside any layout, so the column keeps room at its end
    // for the last row to scroll clear of it.
    m_column->setContentsMargins(0, 0, 0, Metrics::kFabRoom);
    m_column->setSpacing(Metrics::kSpace12);
    m_column->addWidget(m_top);

    m_listBox = new QWidget(content);
    auto *list = new QVBoxLayout(m_listBox);
    list->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, 0);
    list->setSpacing(Metrics::kSpace12);
    // The labels start empty because renderList() writes them at each drawing, which is also how
    // they follow a language change.
    m_filterBar = new SegmentedControl({QString(), QString(), QString()}, m_listBox);
    m_filterBar->setObjectName(QStringLiteral("typeFilter"));
    m_filterBar->setSegmentNames(
        {QStringLiteral("filterAll"), QStringLiteral("filterIncome"), QStringLiteral("filterExpense")});
    connect(m_filterBar, &SegmentedControl::currentChanged, this, [this](int index) {
        // Segment 1 is income, 2 is expense and anything else means no filter; renderList() maps
        // the other way. It passes the index of the current filter, so a change signal raised by
        // that call ends at setFilter()'s equality check instead of starting a reload.
        setFilter(index == 1   ? std::optional(TxnType::Income)
                  : index == 2 ? std::optional(TxnType::Expense)
                               : std::nullopt);
    });
    list->addWidget(m_filterBar);

    m_search = new SearchSortBar(QString(), m_listBox);
    m_search->setObjectName(QStringLiteral("homeSearch"));
    m_search->layout()->setContentsMargins(-Metrics::kSpace16, 0, -Metrics::kSpace16, 0);
    connect(m_search, &SearchSortBar::changed, this, &HomeScreen::setQuery);
    list->addWidget(m_search);

    // From here down, the spinner, error, empty, no-match and rows views share one column, and
    // renderList() shows just the one that m_state names.
    m_spinner = new Spinner(28, ColorRole::Primary, m_listBox);
    m_spinner->setObjectName(QStringLiteral("homeSpinner"));
    list->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_errorView = new ErrorState(m_listBox);
    m_errorView->setObjectName(QStringLiteral("homeError"));
    connect(m_errorView, &ErrorState::retry, this, [this] { refresh(); });
    list->addWidget(m_errorView);
    m_emptyView = new EmptyState(QStringLiteral("receipt_long"), m_listBox);
    m_emptyView->setObjectName(QStringLiteral("homeEmpty"));
    list->addWidget(m_emptyView);
    m_noMatch = new TextLabel({}, TextStyle::Body, ColorRole::Muted, m_listBox);
    m_noMatch->setObjectName(QStringLiteral("homeNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setContentsMargins(0, Metrics::kSpace32, 0, Metrics::kSpace32);
    list->addWidget(m_noMatch);
    m_rows = new QWidget(m_listBox);
    m_rows->setObjectName(QStringLiteral("homeRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    list->addWidget(m_rows);
    m_column->addWidget(m_listBox);
    m_column->addStretch(1);
    m_scroll->setWidget(content);

    // The length is asked for through the callback rather than stored, so paging follows m_shown
    // when recompute() replaces it; the code that replaces the list resets the page count itself.
    m_paging = new AutoPaging([this] { return int(m_shown.size()); }, this);
    m_paging->attach(m_scroll);
}

void HomeScreen::setupAdd() {
    // The chooser is installed only if no add route is registered yet, so one registered earlier
    // stays in place.
    if (!HomeRoutes::hasAdd())
        AddChooser::install(m_api, m_session);
    // The button is a direct child of the screen and in no layout, which is why placeAdd() has to
    // position it after each resize and each change of caption.
    m_add = new Button({}, Button::Kind::Primary, this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setIconName(QStringLiteral("add"));
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // The callback can come after this screen is gone, so it holds a guarded pointer rather
        // than a bare this.
        QPointer<HomeScreen> self(this);
        HomeRoutes::openAdd(
            this,
            [self] {
                if (self)
                    self->refresh();
            },
            m_add);
    });
}

// ---- Loading ----------------------------------------------------------------

void HomeScreen::refresh(bool quiet) {
    // The ticket is taken before the flush, so a newer refresh() outdates this one even while it
    // still waits for the outbox and has asked the server nothing.
    const quint64 ticket = ++m_reloadTicket;
    // A quiet reload leaves m_loading alone. If it overtakes a loud one, the loud one's answers
    // are dropped by ticket and the quiet one's applyReload() takes the spinner down.
    if (!quiet) {
        m_loading = true;
        m_error.reset();
        dropFirst();
        render();
    }
    QPointer<HomeScreen> self(this);
    m_outbox.flush([self, ticket] {
        // The flush may take a while: by now the screen may be gone or a newer reload may have
        // started, and then no reads are made.
        if (!self || ticket != self->m_reloadTicket)
            return;
        struct Both {
            std::optional<Result<Summary>> summary;
            std::optional<QList<Transaction>> first;
            std::optional<Result<QList<Transaction>>> entries;
        };
        // The two reads answer separately, so their results meet in this shared block, which lives
        // until the last callback holding it is released.
        auto both = std::make_shared<Both>();
        // The book is noted when the reads are made; showFirst() and applyReload() compare it with
        // the active one, so a switch in between discards the answers.
        const std::optional<qint64> book = self->m_session.activeIssueToTrackId();
        // Every entry sent so far is on the server before these are asked.
        const quint64 sentSoFar = self->m_sentSerial;
        auto done = [self, ticket, book, both, sentSoFar] {
            if (!self)
                return;
            // Runs after each answer, in whatever order they come. If the first rows arrive before
            // the totals they wait in both->first; once the totals are in and good, they are
            // shown, and the exchange empties the slot so they are handed over once. If the whole
            // list is already there, the first branch wins. Failed totals never lead to a partial
            // list.
            if (both->summary && both->entries)
                self->applyReload(ticket, book, sentSoFar, *both->summary, *both->entries);
            else if (both->summary && both->summary->ok() && both->first)
                self->showFirst(ticket, book, both->summary->value(), *std::exchange(both->first, std::nullopt));
        };
        self->m_summaryCall = self->m_api.ledger().summary(self, [both, done](Result<Summary> r) {
            both->summary.emplace(std::move(r));
            done();
        });
        // The server applies the type filter to these entries, which is why recompute() doesn't;
        // the filter is read here, after the flush.
        self->m_listCall = self->m_api.ledger().listTransactions(
            self->m_filter, self,
            [both, done](QList<Transaction> first) {
                both->first.emplace(std::move(first));
                done();
            },
            [both, done](Result<QList<Transaction>> r) {
                both->entries.emplace(std::move(r));
                done();
            });
    });
}

// The server sends the newest entries first, the list's usual order: on it
// (no search) the first rows show while the rest is read, the totals with
// them. A quiet reload keeps the rows on view instead.
void HomeScreen::showFirst(quint64 ticket, std::optional<qint64> book, const Summary &summary, QList<Transaction> first) {
    // m_loading is what tells a loud reload from a quiet one here: during a quiet one it is
    // normally false, and the partial list is refused so the full one on view doesn't shrink.
    if (ticket != m_reloadTicket || book != m_session.activeIssueToTrackId() || !m_loading ||
        m_sort != LedgerSort::Recent || !m_query.isEmpty())
        return;
    m_summary = summary;
    // m_entries is left untouched: while m_first holds a value, listed() reads that instead.
    // m_loading stays true, since the rest is still coming.
    m_first = std::move(first);
    m_paging->resetPaging();
    recompute();
    render();
    emit rowsShown();
}

// Another order or a search needs the whole book: the spinner until it is in.
void HomeScreen::dropFirst() {
    if (!m_first)
        return;
    // m_shown was made from m_first, so it is rebuilt from m_entries at once. The callers draw
    // afterwards, and with m_loading set and m_first gone that gives the spinner, unless entries
    // are waiting.
    m_first.reset();
    m_paging->resetPaging();
    recompute();
}

void HomeScreen::applyReload(quint64 ticket, std::optional<qint64> book, quint64 sentSoFar,
                             const Result<Summary> &summary, const Result<QList<Transaction>> &entries) {
    // A newer reload, or a book switch since this one asked, owns the screen now.
    if (ticket != m_reloadTicket || book != m_session.activeIssueToTrackId())
        return;
    // Cleared before recompute() so that listed() goes back to m_entries. After a failure the
    // partial rows go as well.
    m_first.reset();
    // Totals and entries are taken together or not at all. If either read failed, the earlier
    // values and the sent entries stay in the members, and m_error decides what is shown.
    if (summary.ok() && entries.ok()) {
        m_summary = summary.value();
        m_entries = entries.value();
        // If entries 1 and 2 were sent before the reads and 3 while they were out, sentSoFar is 2:
        // the first two are now in the server's answer and go, while 3 may be absent from it and
        // stays until a later reload. Keeping 1 and 2 would count them twice.
        m_sentUnseen.removeIf([sentSoFar](const SentEntry &sent) { return sent.first <= sentSoFar; });
        m_error.reset();
        m_paging->resetPaging();
    } else {
        // When both reads failed, the text comes from the totals' error.
        m_error = errorText(summary.ok() ? entries.error() : summary.error());
    }
    m_loading = false;
    recompute();
    render();
    emit rowsShown();
    emit reloaded();
}

void HomeScreen::loadRate() {
    const QString code = m_session.currencyCode();
    if (code == u"USD") {
        // No conversion is needed for dollars. The running call is given up so that a late answer
        // for the previous currency can't set a rate again.
        m_rateCall.abandon();
        m_usdRate.reset();
        render();
        return;
    }
    m_rateCall = m_api.ledger().exchangeRate(QStringLiteral("USD"), code, this, [this](Result<std::optional<double>> r) {
        if (r.ok() && r.value()) {
            m_usdRate = r.value();
            render();
        }
    });
}

// ---- Filter, search and sort -----------------------------------------------

void HomeScreen::setFilter(std::optional<TxnType> filter) {
    if (filter == m_filter)
        return;
    // Entries from the server need the reload below to follow the new filter, but waiting()
    // filters its own, so this drawing already has the right waiting rows and segment.
    m_filter = filter;
    render();
    refresh();
}

void HomeScreen::setSort(LedgerSort sort) {
    // Ordering is local and asks the server nothing. The list returns to its first page, as the
    // rows at its top are now others.
    m_sort = sort;
    dropFirst();
    m_paging->resetPaging();
    recompute();
    render();
}

void HomeScreen::setQuery(const QString &text) {
    // m_query holds the trimmed and folded text, not what was typed, so adding a space at the end
    // changes nothing. An empty m_query means no search.
    const QString folded = LedgerRows::fold(text.trimmed());
    if (folded == m_query)
        return;
    m_query = folded;
    dropFirst();
    m_paging->resetPaging();
    recompute();
    render();
}

void HomeScreen::recompute() { m_shown = LedgerRows::shown(listed(), m_query, m_sort); }

QList<PendingTransaction> HomeScreen::waiting() const {
    const std::optional<qint64> book = m_session.activeIssueToTrackId();
    if (!book)
        return {};
    // Entries already sent but not yet read back follow the queued ones, so a row doesn't vanish
    // between the sending and the reload.
    QList<PendingTransaction> out = m_outbox.forActivity(book) + sentUnseen(*book);
    // The server's filter doesn't reach these entries, so the type is checked here. The search
    // isn't applied: waiting rows stay on view whatever is typed.
    if (m_filter)
        out.removeIf([this](const PendingTransaction &p) { return p.type != *m_filter; });
    return out;
}

Summary HomeScreen::totals() const {
    const std::optional<qint64> book = m_session.activeIssueToTrackId();
    // Uses the unfiltered waiting entries, unlike waiting(), so what they add to the balance
    // doesn't depend on the segment chosen. An entry that moves from the queue to m_sentUnseen is
    // still counted here, which keeps the totals steady while it is being sent.
    return LedgerRows::totals(m_summary,
                              book ? m_outbox.forActivity(book) + sentUnseen(*book) : QList<PendingTransaction>{});
}

QList<PendingTransaction> HomeScreen::sentUnseen(qint64 book) const {
    QList<PendingTransaction> out;
    for (const auto &[serial, p] : m_sentUnseen)
        if (p.issueToTrackId == book)
            out.append(p);
    return out;
}

// ---- Drawing -----------------------------------------------------------------

void HomeScreen::render() {
    renderHeader();
    m_card->setTotals(totals(), m_usdRate);
    renderList();
}

void HomeScreen::renderMoreRows() {
    // A flag for one drawing: renderList() takes it and clears it. Without it every row is made
    // again, which is what a change of language or time zone needs.
    m_growing = true;
    renderList();
}

void HomeScreen::renderList() {
    const AppLocalizations &l = AppLocalizations::current();
    m_filterBar->setLabels({l.text(QStringLiteral("Todos"), QStringLiteral("All")),
                            l.text(QStringLiteral("Ingresos"), QStringLiteral("Income")),
                            l.text(QStringLiteral("Gastos"), QStringLiteral("Expense"))});
    m_filterBar->setSegmentNames(
        {QStringLiteral("filterAll"), QStringLiteral("filterIncome"), QStringLiteral("filterExpense")});
    m_filterBar->setCurrentIndex(!m_filter ? 0 : *m_filter == TxnType::Income ? 1 : 2);

    m_search->setHint(l.text(QStringLiteral("Buscar en el libro"), QStringLiteral("Search the book")));
    const QList<LedgerSort> sorts{LedgerSort::Recent, LedgerSort::Oldest, LedgerSort::Highest, LedgerSort::Lowest};
    m_search->setSort<LedgerSort>(
        sorts, m_sort,
        [&l](const LedgerSort &s) {
            switch (s) {
            case LedgerSort::Recent: return l.text(QStringLiteral("Más recientes"), QStringLiteral("Newest first"));
            case LedgerSort::Oldest: return l.text(QStringLiteral("Más antiguos"), QStringLiteral("Oldest first"));
            case LedgerSort::Highest: return l.text(QStringLiteral("Mayor monto"), QStringLiteral("Largest amount"));
            case LedgerSort::Lowest: return l.text(QStringLiteral("Menor monto"), QStringLiteral("Smallest amount"));
            }
            return QString();
        },
        [this](const LedgerSort &s) { setSort(s); }, l.text(QStringLiteral("Ordenar"), QStringLiteral("Sort")));
    // Counts the entries before the search. Counting m_shown would hide the bar, and the way to
    // clear the query, as soon as a search narrowed 40 entries to 2.
    m_search->setVisible(listed().size() > 6);

    m_add->setText(l.text(QStringLiteral("Agregar"), QStringLiteral("Add")));
    m_add->setVisible(HomeRoutes::hasAdd());
    // The caption may have changed its width, so the button is placed again after the text is set.
    placeAdd();

    const QList<PendingTransaction> pending = waiting();
    const bool anyWaiting = !pending.isEmpty();
    // The order of the tests decides. Any waiting entry leads to Rows, so unsent work stays
    // visible while loading, after an error and in an empty book. First rows already in also end
    // the Loading state. Empty means the book, under the current filter, has no entries; NoMatch
    // means it has some but the search left none.
    if (m_loading && !m_first && !anyWaiting)
        m_state = ListState::Loading;
    else if (m_error && !anyWaiting)
        m_state = ListState::Error;
    else if (listed().isEmpty() && !anyWaiting)
        m_state = ListState::Empty;
    else if (m_shown.isEmpty() && !anyWaiting)
        m_state = ListState::NoMatch;
    else
        m_state = ListState::Rows;

    m_spinner->setVisible(m_state == ListState::Loading);
    m_errorView->setVisible(m_state == ListState::Error);
    m_errorView->setTitle(
        l.text(QStringLiteral("No se pudieron cargar tus datos"), QStringLiteral("Couldn't load your data")));
    m_errorView->setMessage(m_error.value_or(QString()));
    m_emptyView->setVisible(m_state == ListState::Empty);
    m_emptyView->setTitle(l.text(QStringLiteral("Aún no hay transacciones"), QStringLiteral("No transactions yet")));
    m_emptyView->setMessage(
        l.text(QStringLiteral("Haz clic en el botón Agregar para registrar tu primer ingreso o gasto."),
               QStringLiteral("Click the Add button to record your first income or expense.")));
    m_noMatch->setVisible(m_state == ListState::NoMatch);
    m_noMatch->setText(l.text(QStringLiteral("Ningún movimiento coincide con lo que buscas"),
                              QStringLiteral("No movement matches what you are looking for")));

    // Only the page becomes widgets, so a long book costs a bounded number of rows.
    const bool growing = std::exchange(m_growing, false);
    // Painting is held until the rows are complete, so the half-emptied column is never seen. An
    // early return added before the matching call at the end would leave the list frozen.
    m_rows->setUpdatesEnabled(false);
    m_rows->setVisible(m_state == ListState::Rows);
    QList<LedgerRow> rows;
    QList<BuiltRow> built;
    QList<Transaction> page;
    if (m_state == ListState::Rows) {
        page = m_shown.mid(0, m_paging->shownCount());
        // m_first forces the footer even when the page already covers all the first rows, because
        // the rest of the book is still being read.
        const bool more = m_paging->hasMore() || m_first;
        rows = LedgerRows::build(int(pending.size()), page, m_sort, more, Clock::todayDate());
        // True for the final row and for the one just above the footer. In Day, Entry, Entry, More
        // the second entry has it and the first doesn't. The size test comes first, so rows[i + 1]
        // is never read past the end.
        for (int i = 0; i < rows.size(); ++i)
            built.append({rows[i], i + 1 == rows.size() || rows[i + 1].kind == LedgerRow::Kind::More});
    }
    // A further page of the very entries on view keeps the rows it leaves as
    // they were; the footer, and a day or an entry that now reads otherwise
    // (a day's net with more of its entries, the rail under a row no longer
    // last), are made again with everything after them.
    int kept = 0;
    // QList shares its data on copy, so after m_builtFrom = m_shown an equal address and size
    // prove the same entries without comparing them. m_builtFrom also keeps the old buffer alive,
    // so a new list can't turn up at the same address. The waiting entries are compared by value.
    if (growing && m_builtFrom.constData() == m_shown.constData() && m_builtFrom.size() == m_shown.size() &&
        m_builtWaiting == pending) {
        const auto same = [](const BuiltRow &a, const BuiltRow &b) {
            return a.row.kind == b.row.kind && a.row.kind != LedgerRow::Kind::More && a.row.index == b.row.index &&
                   a.row.label == b.row.label && a.row.net == b.row.net && a.lastOnRail == b.lastOnRail;
        };
        // Say Day, Entry 0, Entry 1, More grows by a page of the same day. If the day's net is
        // unchanged, Day and Entry 0 match, but Entry 1 is no longer last on the rail, so kept
        // stops at 2 and everything from there is rebuilt.
        while (kept < built.size() && kept < m_built.size() && same(built[kept], m_built[kept]))
            ++kept;
    }
    // Taking at the same index repeatedly removes the tail, since later items move up. takeAt()
    // hands over the item but not its widget, so both are deleted. With kept at 0, as in the
    // states without rows, the column is emptied.
    while (m_rowsLayout->count() > kept) {
        QLayoutItem *item = m_rowsLayout->takeAt(kept);
        delete item->widget();
        delete item;
    }
    m_built = built;
    m_builtFrom = m_shown;
    m_builtWaiting = pending;
    if (m_state == ListState::Rows) {
        for (int i = kept; i < rows.size(); ++i) {
            const LedgerRow &row = rows[i];
            const bool lastOnRail = built[i].lastOnRail;
            // Each case must add exactly one widget to the layout: kept counts rows, and the
            // removal above uses it as a layout index. A case adding two or none would make a
            // later page delete the wrong widgets.
            switch (row.kind) {
            case LedgerRow::Kind::Section: {
                auto *title = new TextLabel(
                    l.text(QStringLiteral("Pendiente de enviar"), QStringLiteral("Waiting to be sent")).toUpper(),
                    TextStyle::Overline, ColorRole::Muted, m_rows);
                title->setObjectName(QStringLiteral("waitingTitle"));
                QFont f = title->font();
                f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
                title->setFont(f);
                title->setContentsMargins(Metrics::kSpace4, Metrics::kSpace4, 0, Metrics::kSpace8);
                m_rowsLayout->addWidget(title);
                break;
            }
            case LedgerRow::Kind::Waiting: {
                auto *card = new PendingCard(pending[row.index], m_rows);
                // A copy for the click handler, as the list it comes from is local to this
                // drawing.
                const PendingTransaction entry = pending[row.index];
                connect(card, &QAbstractButton::clicked, this, [this, entry] { openPending(entry); });
                m_rowsLayout->addWidget(card);
                break;
            }
            case LedgerRow::Kind::Day:
                m_rowsLayout->addWidget(new DayHeaderRow(row.label, row.net, i > 0, m_rows));
                break;
            case LedgerRow::Kind::Entry: {
                auto *card = new EntryCard(page[row.index], !lastOnRail, m_rows);
                const Transaction entry = page[row.index];
                connect(card, &QAbstractButton::clicked, this, [this, entry] { openEntry(entry); });
                m_rowsLayout->addWidget(card);
                break;
            }
            case LedgerRow::Kind::More: {
                // While the first entries are in, the footer says more comes, without a count.
                auto *footer = new ShowMoreFooter(m_paging->shownCount(), m_first ? -1 : m_paging->pagedTotal(), m_rows);
                footer->setObjectName(QStringLiteral("homeMore"));
                m_rowsLayout->addWidget(footer);
                break;
            }
            }
        }
        if (m_paging->hasMore())
            m_paging->scheduleFillCheck();
    }
    m_rows->setUpdatesEnabled(true);
}

void HomeScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePanes();
    placeAdd();
}

// At the window's corner at the width of its caption, whichever language wrote it.
void HomeScreen::placeAdd() {
    const QSize hint = m_add->sizeHint();
    // In a window of 800 by 600, a button of 120 by 48 goes to 660, 532.
    m_add->setGeometry(width() - hint.width() - kAddMargin, height() - hint.height() - kAddMargin, hint.width(),
                       hint.height());
    // The panes fill the whole screen, so the button has to be on top of them to be seen and
    // clicked.
    m_add->raise();
}

// The width at which the greeting's name shows whole: the page's sides, what
// stands beside the name (the avatar, the round buttons shown, the gaps),
// and the name.
int HomeScreen::greetingWidth() const {
    if (!m_greeting)
        return 0;
    int beside = 0;
    int items = 0;
    for (int i = 0; i < m_greeting->count(); ++i) {
        QLayoutItem *item = m_greeting->itemAt(i);
        // A hidden widget's item and a plain spacer both report empty, so a button that isn't
        // shown adds neither its width nor a gap.
        if (item->isEmpty())
            continue;
        ++items;
        // An item without a widget, such as a nested layout, counts for its gap alone; the name's
        // own width is added at the end.
        if (item->widget())
            beside += item->sizeHint().width();
    }
    // Three items in use have two gaps between them, hence items - 1.
    return 2 * Metrics::kPageSide + beside + m_greeting->spacing() * (items - 1) + m_name->sizeHint().width();
}

void HomeScreen::placePanes() {
    const bool wide = width() >= kTwoPanesFrom;
    // m_top moves only when the threshold is crossed, not at each resize. Inserting it at 0 puts
    // it above the list in one column and above the stretch in the other, and the layout makes it
    // a child of the new pane's content.
    if (wide != m_wide) {
        m_wide = wide;
        if (wide) {
            m_column->removeWidget(m_top);
            m_leftColumn->insertWidget(0, m_top);
        } else {
            m_leftColumn->removeWidget(m_top);
            m_column->insertWidget(0, m_top);
        }
        m_left->setVisible(wide);
        m_divider->setVisible(wide);
    }
    const int share = qBound(kLeftPane, int(width() * kLeftPaneShare), kLeftPaneMost);
    // The inner qMax keeps the upper bound from falling below the lower: at 600 wide, 0.4 gives
    // 240 while share is 360. At 1150, a greeting that needs 430 lies between 402 and 460, so the
    // pane becomes 430 and the list gets 719.
    const int pane = qBound(share, greetingWidth(), qMax(share, int(width() * kLeftPaneNameShare)));
    m_left->setFixedWidth(pane);
    const int listWidth = wide ? width() - pane - 1 : width();
    const int gutter = gutterFor(listWidth);
    m_listBox->layout()->setContentsMargins(gutter, wide ? Metrics::kSpace20 : Metrics::kSpace4, gutter, 0);
    // The card follows the height of the whole window rather than this screen's own.
    m_card->setCompact(window() && window()->height() < 500);
}

// ---- Waiting entries and entries ----------------------------------------------

void HomeScreen::openPending(const PendingTransaction &entry) {
    QPointer<HomeScreen> self(this);
    // The answer comes later, so the handler keeps a copy of the uuid instead of the entry
    // reference. An answer other than Send or Discard changes nothing.
    PendingSheet::show(this, entry, this, [self, uuid = entry.clientUuid](PendingSheet::Answer answer) {
        if (!self)
            return;
        if (answer == PendingSheet::Answer::Send) {
            // Once the retry calls back, a loud reload reads the list and the totals again.
            self->m_outbox.retry(uuid, [self] {
                if (self)
                    self->refresh();
            });
        } else if (answer == PendingSheet::Answer::Discard) {
            self->m_outbox.discard(uuid);
        }
    });
}

void HomeScreen::openEntry(const Transaction &entry) {
    HomeRoutes::open(HomeRoutes::Target::EntryDetail, this, QVariant::fromValue(entry.id), this,
                     [this](const QVariant &result) {
                         // The list is read again only if the detail page closes with a true
                         // result; merely looking at an entry costs no request.
                         if (result.toBool())
                             refresh();
                     });
}
