/*
 * Lists the quotes, or the archived ones, as cards that can be searched, sorted and acted on.
 * load() asks for a page: its first quotes may show early through showFirst(), then the page
 * replaces m_budgets, and a longer list is completed by applyWhole(). What is drawn goes through
 * order(), a kept list of positions in m_budgets, so whatever changes the list, the sort or the
 * search has to drop the positions that hang on it before render(). The actions on a quote call
 * the server and then reload the list, edit it in place or open the builder. Their answers hold
 * the screen through a QPointer, since it may be gone by then.
 */
#include "screens/quotes/budgets_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_calendar_screen.h"
#include "screens/quotes/budget_card.h"
#include "screens/quotes/budget_catalog_screen.h"
#include "screens/quotes/payment_terms_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "screens/quotes/quote_routes.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kBudgetsActionWidth = 72;
constexpr int kBudgetsArchiveWidth = 84; // "Archivar 12" under the icon

// The choices of the sort menu, in the order they are handed to it.
const QList<BudgetSort> kBudgetSorts{BudgetSort::Recent, BudgetSort::Name, BudgetSort::Status, BudgetSort::Outstanding};

QString budgetsCancelText() { return tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")); }

// Used by both the menu entry and the confirmation, so the two tell the same consequences. A quote
// on the books has entries to take back; another has none.
QString budgetsCancelBody(bool onBooks) {
    return onBooks ? tr2(QStringLiteral("Se quitarán del libro los ingresos y gastos que escribió. Si emitió "
                                        "comprobantes, se anularán ante SUNAT."),
                         QStringLiteral("The income and expenses it wrote will be taken back out of the ledger. Any "
                                        "receipts it issued will be cancelled with SUNAT."))
                   : tr2(QStringLiteral("La cotización queda cancelada y el cliente ya no podrá firmarla. No hay nada "
                                        "que quitar del libro: todavía no había escrito nada."),
                         QStringLiteral("The quote is cancelled and the customer can no longer sign it. There is "
                                        "nothing to take out of the ledger — it had not written anything yet."));
}

// Shared by the menu entry and the confirmation of reactivate().
QString budgetsReactivateBody() {
    return tr2(QStringLiteral("Vuelve a ser un borrador que puedes editar. Nada suyo queda en el libro: sus gastos y sus "
                              "cobros vuelven a registrarse el día que la envíes de nuevo. Los comprobantes anulados no "
                              "vuelven: cada cuota que cobres emitirá uno nuevo."),
               QStringLiteral("It becomes an editable draft again. Nothing of it stays on the books: its costs and "
                              "payments are recorded again the day you send it. Voided receipts do not come back — "
                              "each instalment you collect will issue a new one."));
}

// What the search looks in for a quote: its name and its customer's.
QString budgetSearchText(const Budget &b) { return SearchTexts::of({b.name, b.customerName.value_or(QString())}); }

} // namespace

// Works on a list handed in, without a screen. Its text stores last for this call alone, whereas
// order() keeps its own between keystrokes.
QList<Budget> BudgetsScreen::visibleOf(const QList<Budget> &budgets, const QString &query, BudgetSort sort) {
    SearchTexts texts, names;
    return recordsAt(budgets, orderOf(budgets, texts, names, query, sort));
}

// Gives positions in budgets, not quotes. The sort comes first and the search picks from it, so
// the matches keep the sorted order.
QList<qsizetype> BudgetsScreen::orderOf(const QList<Budget> &budgets, SearchTexts &texts, SearchTexts &names,
                                        const QString &query, BudgetSort sort) {
    return texts.foundAmong(budgets, budgetSearchText, sortedOf(budgets, names, sort), query);
}

// Returns each position once, arranged by the sort. For three quotes it starts as 0, 1, 2 and
// could end as 2, 0, 1; the list itself is not moved.
QList<qsizetype> BudgetsScreen::sortedOf(const QList<Budget> &budgets, SearchTexts &names, BudgetSort sort) {
    QList<qsizetype> out(budgets.size());
    std::iota(out.begin(), out.end(), qsizetype(0));
    // The server sends the newest first, so the usual order is already there;
    // the others are sorted by keys kept for the list, never a copied quote.
    const auto by = [&out, &budgets](auto less) { putInOrderOf(out, budgets, less); };
    switch (sort) {
    case BudgetSort::Recent: by([](const Budget &a, const Budget &b) { return a.occurredAt > b.occurredAt; }); break;
    // The names go through SearchTexts once per list instead of at each comparison. The store
    // follows one list, so m_names must be forgotten when m_budgets is replaced or loses a quote.
    case BudgetSort::Name:
        names.follow(budgets, [](const Budget &b) { return SearchTexts::of({b.name}); });
        putInOrder(out, [&names](qsizetype a, qsizetype b) { return names.at(a) < names.at(b); });
        break;
    case BudgetSort::Status:
        by([](const Budget &a, const Budget &b) {
            // Quotes of equal rank fall back to the newest first, so a long run of drafts still
            // has a useful order.
            const int ra = statusRank(a), rb = statusRank(b);
            return ra != rb ? ra < rb : a.occurredAt > b.occurredAt;
        });
        break;
    case BudgetSort::Outstanding:
        by([](const Budget &a, const Budget &b) { return a.outstanding > b.outstanding; });
        break;
    }
    return out;
}

// A lower rank comes first. A posted quote with 50 still to collect gets 0 and leads the list;
// once nothing is owed it gets 3 and drops below the drafts at 2. A status not named here gets 7
// and goes last.
int BudgetsScreen::statusRank(const Budget &b) {
    const QString &s = b.status;
    if (s == u"posted")
        return b.outstanding > 0 ? 0 : 3;
    if (s == u"sent" || s == u"approved")
        return 1;
    if (s == u"draft")
        return 2;
    if (s == u"abandoned")
        return 4;
    if (s == u"declined")
        return 5;
    if (s == u"cancelled")
        return 6;
    return 7;
}

QString BudgetsScreen::sortLabel(BudgetSort sort) {
    switch (sort) {
    case BudgetSort::Recent: return tr2(QStringLiteral("Más recientes primero"), QStringLiteral("Most recent first"));
    case BudgetSort::Name: return tr2(QStringLiteral("Por nombre (A-Z)"), QStringLiteral("By name (A-Z)"));
    case BudgetSort::Status: return tr2(QStringLiteral("Por estado"), QStringLiteral("By status"));
    case BudgetSort::Outstanding:
        return tr2(QStringLiteral("Por cobrar (mayor primero)"), QStringLiteral("Outstanding (highest first)"));
    }
    return {};
}

// The order of the words is the order of the menu. A draft off the books gets duplicate, delete
// and archive; a posted quote on the books with money owed gets duplicate, abandon, cancel and
// archive; a cancelled one gets duplicate, reactivate and archive. A new word also needs its
// branch in openActions() and in runAction().
QStringList BudgetsScreen::actionWords(const Budget &b) {
    const QString &s = b.status;
    const bool closed = s == u"cancelled" || s == u"abandoned";
    QStringList words{QStringLiteral("duplicate")};
    if (closed)
        words << QStringLiteral("reactivate");
    // Abandoning means no longer expecting what is owed, so it needs a quote on the books, still
    // open, with something outstanding.
    if (b.onBooks && !closed && b.outstanding > 0)
        words << QStringLiteral("abandon");
    if (!closed && s != u"draft")
        words << QStringLiteral("cancel");
    // Deleting is kept to drafts that are off the books; a quote further along is offered cancel
    // instead.
    if (!b.onBooks && s == u"draft")
        words << QStringLiteral("delete");
    words << QStringLiteral("archive");
    return words;
}

// May be more than visibleCount(). With 200 quotes in all and 50 read so far, the usual view
// counts 200 cards, and cardAt() gives blanks from index 50 on until the rest arrives.
int BudgetsScreen::cardCount() const {
    if (m_first)
        return int(m_first->size());
    // The first quotes of a long list stand for the whole on the usual view;
    // the footer counts the whole.
    if (m_rest.isRunning() && usualView())
        return int(m_total);
    return int(visibleCount());
}

// The view whose order matches the server's, so that part of the list can be shown before the
// whole is read. A search of spaces alone counts as no search.
bool BudgetsScreen::usualView() const { return query().trimmed().isEmpty() && m_sort == BudgetSort::Recent; }

// Counts the quotes that can be drawn now: the early ones while m_first is set, otherwise those
// that pass the search.
qsizetype BudgetsScreen::visibleCount() const {
    if (m_first)
        return m_first->size();
    return order().size();
}

// The index must be below visibleCount(). That also covers a list not read yet: order() is empty
// then, so no index is valid and m_budgets is not touched.
const Budget &BudgetsScreen::visibleAt(qsizetype index) const {
    if (m_first)
        return m_first->at(index);
    return m_budgets->at(order().at(index));
}

// Worked out on first use and kept until someone resets m_order. m_sorted is kept apart because it
// does not depend on the search: typing resets the first alone, while a new sort or list resets
// both.
const QList<qsizetype> &BudgetsScreen::order() const {
    if (!m_order) {
        static const QList<Budget> none;
        const QList<Budget> &budgets = m_budgets ? *m_budgets : none;
        // The sort is kept for the keys that follow: a keystroke only picks from it, in its order.
        if (!m_sorted)
            m_sorted = sortedOf(budgets, m_names, m_sort);
        m_order = m_searchTexts.foundAmong(budgets, budgetSearchText, *m_sorted, query());
        // Texts are prepared once no rest is being read. applyWhole() replaces the list and
        // forgets its texts, so preparing them for a part would be thrown away.
        if (m_budgets && !m_rest.isRunning())
            m_searchTexts.prepare(*m_budgets, budgetSearchText);
    }
    return *m_order;
}

// The returned function keeps references to the api and the session, so both must outlive it. It
// hands done on to the navigator along with the new screen.
HomeRoutes::Opener BudgetsScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new BudgetsScreen(api, session), context, std::move(done));
    };
}

// The order matters at both ends: setupHeader() makes the actions that retranslate() and render()
// write to, and load() comes last because it renders at once.
BudgetsScreen::BudgetsScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("budgets"), QStringLiteral("request_quote"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("budgetsScreen"));
    setupHeader();
    addSearch(QStringLiteral("budgetsSearch"));
    Button *retry = listBody()->errorState()->retryButton();
    retry->setKind(Button::Kind::Outline);
    retry->setIconName(QStringLiteral("refresh"));
    grid()->setFill(CardGrid::Fill::Columns);
    addFab(QStringLiteral("newQuote"), QStringLiteral("add"));
    connect(fab(), &QPushButton::clicked, this, &BudgetsScreen::newQuote);
    // Both calls are needed: the title, the archive action's label and the empty texts depend on
    // the state of the list and are written by render(), not by retranslate().
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void BudgetsScreen::retranslate() {
    searchBar()->setHint(tr2(QStringLiteral("Buscar por nombre o cliente"), QStringLiteral("Search by name or customer")));
    // The menu is handed finished labels, so it is filled again for them to change language.
    refreshSortMenu();
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudieron cargar los presupuestos"), QStringLiteral("Could not load quotes")));
    listBody()->errorState()->retryButton()->setText(tr2(QStringLiteral("Reintentar"), QStringLiteral("Retry")));
    m_servicesAction->setLabel(tr2(QStringLiteral("Servicios"), QStringLiteral("Services")));
    m_expensesAction->setLabel(tr2(QStringLiteral("Gastos"), QStringLiteral("Expenses")));
    m_moreAction->setLabel(tr2(QStringLiteral("Más"), QStringLiteral("More")));
    fab()->setCaption(tr2(QStringLiteral("Nuevo presupuesto"), QStringLiteral("New quote")));
}

void BudgetsScreen::refreshSortMenu() {
    showSorts<BudgetSort>(kBudgetSorts, m_sort, &BudgetsScreen::sortLabel, [this](BudgetSort s) { setSort(s); });
}

// A search needs the whole list, so the early quotes go and the page is back to loading if the
// answer is still on its way. m_sorted stays, since typing does not change the sort. Both resets
// come before the base class handles the text, so that nothing drawn from there uses the old
// matches.
void BudgetsScreen::searchEdited(const QString &text) {
    m_first.reset();
    m_order.reset();
    ListPage::searchEdited(text);
}

// Builds the actions once, in the top bar, with an empty row under it as their other home.
// placeActions() moves the one widget between the two, so its buttons and their connections exist
// a single time.
void BudgetsScreen::setupHeader() {
    AppBar *bar = appBar();
    // The page takes over the back button so that it closes through the navigator's finish().
    bar->setBackHandledByPage(true);
    connect(bar, &AppBar::backClicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    // The header's actions ride in the top bar on a wide window and in a row
    // of their own under it on a narrow one, where they would crowd out the title.
    m_actions = new QWidget(bar);
    m_actions->setObjectName(QStringLiteral("budgetsActions"));
    auto *actionsLine = new QHBoxLayout(m_actions);
    actionsLine->setContentsMargins(0, 0, 0, 0);
    actionsLine->setSpacing(0);
    bar->addWidget(m_actions);
    m_archiveAction = new LabelledAction(QStringLiteral("archive"), QString(), kBudgetsArchiveWidth, m_actions);
    m_archiveAction->setObjectName(QStringLiteral("budgetsArchive"));
    // One button both ways: it opens the archive from the list and the list from the archive.
    // render() changes its icon and label to match.
    connect(m_archiveAction, &QAbstractButton::clicked, this, [this] { setArchivedView(!m_showArchived); });
    actionsLine->addWidget(m_archiveAction);
    // The handlers below each keep a copy of this lambda, since the local one is gone when they
    // run.
    auto catalogue = [this](BudgetCatalogKind kind) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(new BudgetCatalogScreen(m_api, kind), this);
    };
    m_servicesAction = new LabelledAction(QStringLiteral("design_services"), QString(), kBudgetsActionWidth, m_actions);
    m_servicesAction->setObjectName(QStringLiteral("budgetsServices"));
    m_servicesAction->setColor(themeColor(ColorRole::AccentBlue));
    connect(m_servicesAction, &QAbstractButton::clicked, this, [catalogue] { catalogue(BudgetCatalogKind::Service); });
    actionsLine->addWidget(m_servicesAction);
    m_expensesAction = new LabelledAction(QStringLiteral("receipt_long"), QString(), kBudgetsActionWidth, m_actions);
    m_expensesAction->setObjectName(QStringLiteral("budgetsExpenses"));
    m_expensesAction->setColor(themeColor(ColorRole::AccentOrange));
    connect(m_expensesAction, &QAbstractButton::clicked, this, [catalogue] { catalogue(BudgetCatalogKind::Expense); });
    actionsLine->addWidget(m_expensesAction);
    m_moreAction = new LabelledAction(QStringLiteral("more_horiz"), QString(), kBudgetsActionWidth, m_actions);
    m_moreAction->setObjectName(QStringLiteral("budgetsMore"));
    m_moreAction->setColor(themeColor(ColorRole::AccentCyan));
    connect(m_moreAction, &QAbstractButton::clicked, this, &BudgetsScreen::openMore);
    actionsLine->addWidget(m_moreAction);
    m_actionsRow = new QWidget(this);
    m_actionsRow->setObjectName(QStringLiteral("budgetsActionsRow"));
    auto *rowLine = new QHBoxLayout(m_actionsRow);
    rowLine->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    // The stretch comes first, so the actions placed after it sit at the right.
    rowLine->addStretch(1);
    m_actionsRow->hide();
    insertUnderBar(m_actionsRow);
}

void BudgetsScreen::resizeEvent(QResizeEvent *event) {
    ListPage::resizeEvent(event);
    placeActions();
}

// Moves the actions only when they are in the wrong place, as a resize calls this again and again.
// On a narrow window with the actions already in the row both sides are true, and on a wide one
// with them in the bar both are false: either way there is nothing to do.
void BudgetsScreen::placeActions() {
    const bool narrow = width() < CardGrid::kTwoColumnsFrom;
    if (narrow == (m_actions->parentWidget() == m_actionsRow))
        return;
    if (narrow)
        static_cast<QHBoxLayout *>(m_actionsRow->layout())->addWidget(m_actions);
    else
        appBar()->addWidget(m_actions);
    // Qt hides a widget when it gets a new parent, so it has to be shown again after the move.
    m_actions->show();
    m_actionsRow->setVisible(narrow);
}

// Soles stand in when no book is active, so an amount can still be written.
QString BudgetsScreen::bookCurrency() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    return book ? book->currency : QStringLiteral("PEN");
}

// Turns the state into one of five views, tested in this order: loading, failed, no quotes, no
// match, cards. Each test rules out the ones before it, so an old error is not shown while a load
// is running.
void BudgetsScreen::render() {
    appBar()->setTitle(m_showArchived ? tr2(QStringLiteral("Archivados"), QStringLiteral("Archived"))
                                      : tr2(QStringLiteral("Presupuestos"), QStringLiteral("Quotes")));
    // With an empty archive there is nothing to open, so the action hides. Inside the archive it
    // stays even at 0, being the way back to the list.
    m_archiveAction->setVisible(m_showArchived || m_archivedCount > 0);
    m_archiveAction->setIconName(m_showArchived ? QStringLiteral("inbox") : QStringLiteral("archive"));
    m_archiveAction->setLabel(
        m_showArchived ? tr2(QStringLiteral("Presupuestos"), QStringLiteral("Quotes"))
                       : tr2(QStringLiteral("Archivar %1"), QStringLiteral("Archive %1")).arg(m_archivedCount));

    // A search or another order needs the whole list: until it is read, the list is loading.
    const bool loading = (isLoading() && !m_first) || (m_rest.isRunning() && !usualView());
    const bool failed = !loading && error().has_value();
    // m_first holds quotes that are not in m_budgets yet, so an empty or missing m_budgets does
    // not mean there are none while it is set.
    const bool none = !loading && !failed && !m_first && (!m_budgets || m_budgets->isEmpty());
    // Tested last because visibleCount() may sort and search the whole list; the earlier terms
    // stop that work while loading or after a failure.
    const bool noMatch = !loading && !failed && !none && visibleCount() == 0;
    if (noMatch)
        setEmptyTexts(QStringLiteral("search_off"), tr2(QStringLiteral("Ninguna cotización coincide con “%1”."),
                                                        QStringLiteral("No quote matches “%1”."))
                                                        .arg(query()));
    else
        setEmptyTexts(QStringLiteral("request_quote"),
                      tr2(QStringLiteral("Aún no hay presupuestos"), QStringLiteral("No quotes yet")),
                      tr2(QStringLiteral("Cotiza un trabajo una vez y ábrelo cuando lo necesites."),
                          QStringLiteral("Price a job once and reopen it whenever you need it.")));
    setMoreToCome(m_first.has_value());
    // No quotes and no match share the same empty state; they differ by the texts set just above.
    showList(loading, error(), none || noMatch);
}

QWidget *BudgetsScreen::cardAt(int index) {
    // Scrolled past the first quotes before the rest is read: a blank until it is.
    if (index >= visibleCount())
        return new QWidget(grid());
    // A copy, which the handlers below copy in turn: a load may replace m_budgets while the card
    // is still there to be clicked.
    const Budget budget = visibleAt(index);
    auto *card = new BudgetCard(budget, bookCurrency(), QuoteRoutes::has(QuoteRoutes::Target::Chat), grid());
    connect(card, &BudgetCard::openClicked, this, [this, budget] { openBuilder(budget.id, QStringLiteral("service")); });
    // The sheet is anchored to the card's own actions button. If no child has that name the anchor
    // is null, and openActions() falls back to the screen.
    connect(card, &BudgetCard::actionsClicked, this,
            [this, budget, card] { openActions(budget, card->findChild<QWidget *>(QStringLiteral("budgetActions"))); });
    connect(card, &BudgetCard::paymentsClicked, this, [this, budget] { openPayments(budget); });
    connect(card, &BudgetCard::messagesClicked, this, [this, budget] { openMessages(budget); });
    return card;
}

// The key is the quote's position in m_budgets, so it stays the same when a search or sort moves
// the card: with the order 4, 0, 2 the first card has key 4, and still has it when a search leaves
// that quote alone. Positions change meaning with the list, which is why a new or shortened list
// calls forgetCards(). Early quotes and blanks have no position there and give -1.
qint64 BudgetsScreen::cardKey(int index) const {
    if (m_first || index >= visibleCount())
        return -1;
    return order().at(index);
}

// Sorts what is already held, without asking the server. If only the early quotes have come,
// dropping m_first puts the page back to loading until it can sort them all.
void BudgetsScreen::setSort(BudgetSort sort) {
    m_sort = sort;
    m_first.reset();
    m_order.reset();
    m_sorted.reset();
    refreshSortMenu();
    render();
}

// The flag is set before load(), which reads it both for the request and for the title it renders
// at once.
void BudgetsScreen::setArchivedView(bool archived) {
    m_showArchived = archived;
    paging()->resetPaging();
    load();
}

// A quiet load leaves the cards on view and changes nothing until the answer comes; otherwise the
// page shows as loading and its old error is cleared. Either way shown() is emitted once the
// answer is drawn, and loaded() once no more of the list is to come.
void BudgetsScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    // An older rest still being read would end in applyWhole() and put its list over the one asked
    // for now.
    m_rest.abandon();
    m_first.reset();
    QPointer<BudgetsScreen> self(this);
    const auto first = [self](const QList<Budget> &budgets) {
        if (self)
            self->showFirst(budgets);
    };
    m_load = m_api.quotes().fetchBudgetPage(m_showArchived, kFirstRead, this, first, [self](Result<BudgetPage> r) {
        if (!self)
            return;
        // The early quotes have done their work: from here the cards come from m_budgets, or the
        // error shows.
        self->m_first.reset();
        // Stays true on a failure as well, so that loaded() is still emitted when no further read
        // will follow.
        bool whole = true;
        if (r.ok()) {
            BudgetPage &page = r.value();
            self->m_budgets = std::move(page.items);
            // What was derived from the old list goes with it: cards are keyed by position, the
            // two text stores follow its quotes, and the two orders hold positions in it. Leaving
            // one out would pair old data with new quotes.
            self->forgetCards();
            self->m_searchTexts.forget();
            self->m_names.forget();
            self->m_total = page.total;
            self->m_order.reset();
            self->m_sorted.reset();
            self->m_archivedCount = page.archived;
            self->setError(std::nullopt);
            self->paging()->resetPaging();
            // The page holds just the start of a longer list. It is drawn now, and loaded() is
            // left to applyWhole().
            if (page.rest) {
                whole = false;
                self->m_rest = self->m_api.quotes().readWholePage(
                    page, self, [self](Result<QList<Budget>> all) { self->applyWhole(std::move(all)); });
            }
        } else {
            self->setError(errorText(r.error()));
        }
        // Has to come before render(), which would otherwise still draw the page as loading.
        self->setLoading(false);
        self->render();
        emit self->shown();
        if (whole)
            emit self->loaded();
    });
}

// The server sends the newest quotes first, so on the usual view the first
// quotes of a long answer come first whatever follows: their cards show from
// its first bytes. A quiet load keeps the cards on view instead.
void BudgetsScreen::showFirst(const QList<Budget> &first) {
    // A quiet load has not set the loading state, so it stops here. So does a view with a search
    // or another sort, where the first quotes need not be the ones to show.
    if (!isLoading() || !usualView())
        return;
    // Checks that no quote is newer than the one before it. Equal dates pass: days 9, 9, 7 are
    // shown, while 7, 9 is refused and the page waits for the full answer.
    for (qsizetype i = 1; i < first.size(); ++i)
        if (first[i].occurredAt > first[i - 1].occurredAt)
            return; // not the order this relies on
    // While this is set, the counts and visibleAt() read it in place of m_budgets, which may still
    // hold the list from before.
    m_first = first;
    m_order.reset();
    paging()->resetPaging();
    render();
    emit shown();
}

// Ends the read that load() left running. The new list has the start already on view, so the
// paging is not reset here and the reader keeps their place. On a failure m_budgets keeps the
// first page, but render() shows the error in its place.
void BudgetsScreen::applyWhole(Result<QList<Budget>> whole) {
    if (whole.ok()) {
        // The same first quotes, and as many cards as were on view.
        m_budgets = std::move(whole.value());
        forgetCards();
        m_searchTexts.forget();
        m_names.forget();
        // The server's count gives way to the number of quotes really read.
        m_total = m_budgets->size();
    } else {
        setError(errorText(whole.error()));
    }
    // Needed after a failure too, since the order may have been worked out while the rest was
    // being read.
    m_order.reset();
    m_sorted.reset();
    render();
    emit loaded();
}

// No id means a new quote, for which the kind chooses between service and product. On closing,
// changed turns into a load with the loading state, and unchanged into a quiet one.
void BudgetsScreen::openBuilder(std::optional<qint64> id, const QString &kind) {
    QPointer<BudgetsScreen> self(this);
    // Left unsaved, the builder may still have changed the list: a duplicate
    // is made before it opens. A quiet reload keeps the cards on view then.
    BudgetBuilderScreen::open(m_api, m_session, this, id, kind, this, [self](bool changed) {
        if (self)
            self->load(!changed);
    });
}

// The handler goes by position: 0 is the service and the other is products, so the options must
// keep this order. A negative index means nothing was picked.
void BudgetsScreen::newQuote() {
    QList<SheetOption> options{
        {QStringLiteral("design_services"), tr2(QStringLiteral("Un servicio"), QStringLiteral("A service")),
         tr2(QStringLiteral("Un trabajo que realizas, con su lista de lo que incluye."),
             QStringLiteral("A job you carry out, with a list of what it includes.")),
         QStringLiteral("newQuoteService")},
        {QStringLiteral("inventory_2"), tr2(QStringLiteral("Productos"), QStringLiteral("Products")),
         tr2(QStringLiteral("Una lista de productos que entregas, con su fecha y lugar de entrega."),
             QStringLiteral("A list of products you deliver, with a delivery date and place.")),
         QStringLiteral("newQuoteProduct")},
    };
    QPointer<BudgetsScreen> self(this);
    OptionsSheet::pick(fab(), tr2(QStringLiteral("¿Qué vas a cotizar?"), QStringLiteral("What are you quoting?")),
                       options, this, [self](int index) {
                           if (self && index >= 0)
                               self->openBuilder(std::nullopt,
                                                 index == 0 ? QStringLiteral("service") : QStringLiteral("product"));
                       });
}

// As in newQuote(), the handler goes by position: 0 opens the calendar and the other the payment
// rules.
void BudgetsScreen::openMore() {
    SheetOption calendar{QStringLiteral("event"),
                         tr2(QStringLiteral("Calendario"), QStringLiteral("Calendar")),
                         tr2(QStringLiteral("Los trabajos aprobados, en el día que toca"),
                             QStringLiteral("Approved work, on the day it happens")),
                         QStringLiteral("moreCalendar"),
                         false,
                         true};
    calendar.tone = ColorRole::AccentBlue;
    SheetOption rules{QStringLiteral("rule"),
                      tr2(QStringLiteral("Reglas de pago"), QStringLiteral("Payment rules")),
                      tr2(QStringLiteral("Cómo y cuándo te pagan, guardado una vez"),
                          QStringLiteral("How and when you get paid, saved once")),
                      QStringLiteral("morePaymentRules"),
                      false,
                      true};
    rules.tone = ColorRole::AccentCyan;
    QPointer<BudgetsScreen> self(this);
    OptionsSheet::pick(m_moreAction, tr2(QStringLiteral("Más"), QStringLiteral("More")), {calendar, rules}, this,
                       [self](int index) {
                           if (!self || index < 0)
                               return;
                           // The sheet has closed by now; neither screen changes the list, so nothing reloads.
                           if (index == 0)
                               BudgetCalendarScreen::open(self->m_api, self);
                           else if (Navigator *navigator = Navigator::of(self))
                               navigator->push(new PaymentTermsScreen(self->m_api), self);
                       });
}

// Makes one entry per word of actionWords(), in the same order, so the index picked leads straight
// back to its word.
void BudgetsScreen::openActions(const Budget &b, QWidget *anchor) {
    QList<SheetOption> options;
    const QStringList words = actionWords(b);
    for (const QString &word : words) {
        SheetOption o;
        // Names each entry after its word, such as action_cancel, whatever the language of its
        // title.
        o.objectName = QStringLiteral("action_") + word;
        if (word == u"duplicate") {
            o.iconName = QStringLiteral("content_copy");
            o.title = tr2(QStringLiteral("Duplicar cotización"), QStringLiteral("Duplicate quote"));
            o.subtitle = tr2(
                QStringLiteral("Crea un borrador con los mismos precios y costos. No registra nada en el libro."),
                QStringLiteral("Creates a draft with the same prices and costs. Nothing is recorded in the ledger."));
        } else if (word == u"reactivate") {
            o.iconName = QStringLiteral("restart_alt");
            o.title = tr2(QStringLiteral("Reactivar cotización"), QStringLiteral("Reactivate quote"));
            o.subtitle = budgetsReactivateBody();
        } else if (word == u"abandon") {
            o.iconName = QStringLiteral("hourglass_empty");
            o.title = tr2(QStringLiteral("Marcar abandonada"), QStringLiteral("Mark abandoned"));
            o.subtitle = tr2(QStringLiteral("No cobrado: %1"), QStringLiteral("Uncollected: %1"))
                             .arg(money(b.outstanding, bookCurrency()));
        } else if (word == u"cancel") {
            o.iconName = QStringLiteral("undo");
            o.danger = true;
            o.title = tr2(QStringLiteral("Cancelar cotización"), QStringLiteral("Cancel quote"));
            o.subtitle = budgetsCancelBody(b.onBooks);
        } else if (word == u"delete") {
            o.iconName = QStringLiteral("delete_outline");
            o.danger = true;
            o.title = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
            o.subtitle = tr2(
                QStringLiteral("Se borra el presupuesto. Como no llegó al libro, no queda nada más que quitar."),
                QStringLiteral("Deletes the quote. It never reached the ledger, so nothing else is left to remove."));
        } else {
            // Archive is the one word left for this branch. It works both ways, so the texts
            // depend on whether the quote is filed already.
            const bool filed = b.archivedAt.has_value();
            o.iconName = filed ? QStringLiteral("unarchive") : QStringLiteral("archive");
            o.title = filed ? tr2(QStringLiteral("Sacar del archivo"), QStringLiteral("Take out of the archive"))
                            : tr2(QStringLiteral("Archivar"), QStringLiteral("Archive"));
            o.subtitle = tr2(QStringLiteral("Sale de la lista y no se borra nada. Puedes sacarlo cuando quieras."),
                             QStringLiteral("Leaves the list and deletes nothing. Take it back out whenever."));
        }
        options.append(o);
    }
    QPointer<BudgetsScreen> self(this);
    // The quote and its words are captured by value, because the pick comes after this call has
    // returned and the reference may no longer hold.
    OptionsSheet::pick(anchor ? anchor : this, b.name, options, this, [self, b, words](int index) {
        if (self && index >= 0 && index < words.size())
            self->runAction(b, words.at(index));
    });
}

// Archive and duplicate run at once; the other four ask first. Cancel is the fallback, so a new
// word without a branch of its own would end up cancelling the quote.
void BudgetsScreen::runAction(const Budget &budget, const QString &word) {
    if (word == u"archive")
        archive(budget);
    else if (word == u"duplicate")
        duplicate(budget);
    else if (word == u"abandon")
        abandon(budget);
    else if (word == u"reactivate")
        reactivate(budget);
    else if (word == u"delete")
        askDelete(budget);
    else
        cancel(budget);
}

// Asks, calls the server, then reloads, as reactivate(), abandon() and askDelete() do. A refusal
// shows a message and leaves the list as it was.
void BudgetsScreen::cancel(const Budget &b) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Cancelar esta cotización?"), QStringLiteral("Cancel this quote?"));
    options.message = budgetsCancelBody(b.onBooks);
    options.confirmText = tr2(QStringLiteral("Cancelar cotización"), QStringLiteral("Cancel quote"));
    options.cancelText = budgetsCancelText();
    options.destructive = true;
    QPointer<BudgetsScreen> self(this);
    // The id is all the answer needs, so it is copied instead of keeping the reference past this
    // call.
    const qint64 id = b.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        // No handle kept: a second action must not drop the first one's answer.
        self->m_api.quotes().cancelBudget(id, self, [self](Result<BudgetCancellation> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, failureText(r.error()));
            Navigator::markChanged(self);
            // The server says how many receipts it is voiding: 0 gives the plain message, 2 gives
            // “Cancelled · 2 receipts being voided”.
            const qint64 voided = r.value().voided;
            SnackBar::show(self, voided < 1
                                     ? tr2(QStringLiteral("Cotización cancelada"), QStringLiteral("Quote cancelled"))
                                     : tr2(QStringLiteral("Cancelada · %1 comprobantes en anulación"),
                                           QStringLiteral("Cancelled · %1 receipts being voided"))
                                           .arg(voided));
            // Read again instead of edited in place: the status has changed, and with it the
            // quote's rank, its amounts and its actions.
            self->load();
        });
    });
}

void BudgetsScreen::reactivate(const Budget &b) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Reactivar esta cotización?"), QStringLiteral("Reactivate this quote?"));
    options.message = budgetsReactivateBody();
    options.confirmText = tr2(QStringLiteral("Reactivar cotización"), QStringLiteral("Reactivate quote"));
    options.cancelText = budgetsCancelText();
    options.tone = ConfirmTone::Income;
    QPointer<BudgetsScreen> self(this);
    const qint64 id = b.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        self->m_api.quotes().reactivateBudget(id, self, [self](Result<Budget> r) {
            if (!self)
                return;
            if (!r.ok()) {
                // This code gets its own words, as the failure concerns the cancellation and not
                // the reactivation just asked for. An error without a code compares as empty and
                // takes the general text.
                const bool cancelFailed = r.error().code().value_or(QString()) == QLatin1String("cancel_failed");
                return SnackBar::show(
                    self, cancelFailed ? tr2(QStringLiteral("No se pudo cancelar la cotización. Vuelve a intentarlo; "
                                                            "si sigue igual, avísanos."),
                                             QStringLiteral("The quote could not be cancelled. Try again, and tell us "
                                                            "if it keeps failing."))
                                       : failureText(r.error()));
            }
            Navigator::markChanged(self);
            SnackBar::show(self, tr2(QStringLiteral("Cotización reactivada"), QStringLiteral("Quote reactivated")));
            self->load();
        });
    });
}

void BudgetsScreen::abandon(const Budget &b) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Marcar como abandonada?"), QStringLiteral("Mark as abandoned?"));
    // Written out before the dialog opens, so the message names the amount owed as the list had
    // it, in the book's currency.
    const QString amount = money(b.outstanding, bookCurrency());
    options.message = tr2(QStringLiteral("Lo que el cliente ya pagó se queda como está, con su comprobante. Solo "
                                         "dejas de esperar %1 que faltan por cobrar."),
                          QStringLiteral("What the customer already paid stays as it is, receipt included. You simply "
                                         "stop expecting the %1 still outstanding."))
                          .arg(amount);
    options.confirmText = tr2(QStringLiteral("Marcar abandonada"), QStringLiteral("Mark abandoned"));
    options.cancelText = budgetsCancelText();
    options.tone = ConfirmTone::Warning;
    QPointer<BudgetsScreen> self(this);
    const qint64 id = b.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        self->m_api.quotes().abandonBudget(id, self, [self](Result<Budget> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, failureText(r.error()));
            Navigator::markChanged(self);
            SnackBar::show(self, tr2(QStringLiteral("Cotización marcada como abandonada"),
                                     QStringLiteral("Quote marked as abandoned")));
            self->load();
        });
    });
}

// Opens the copy straight away. The list is not read here: openBuilder() loads it when the builder
// closes, even if nothing was saved, and the new draft appears then.
void BudgetsScreen::duplicate(const Budget &b) {
    QPointer<BudgetsScreen> self(this);
    m_api.quotes().duplicateBudget(b.id, this, [self](Result<Budget> r) {
        if (!self)
            return;
        if (!r.ok())
            return SnackBar::show(self, failureText(r.error()));
        Navigator::markChanged(self);
        SnackBar::show(self, tr2(QStringLiteral("Cotización duplicada como borrador"),
                                 QStringLiteral("Quote duplicated as a draft")));
        self->openBuilder(r.value().id, QStringLiteral("service"));
    });
}

// Files the quote, or takes it back out if it is filed. Either way it leaves the view it was
// picked from, so it can be taken off the list held here without a full reload.
void BudgetsScreen::archive(const Budget &b) {
    const bool filing = !b.archivedAt.has_value();
    const qint64 id = b.id;
    QPointer<BudgetsScreen> self(this);
    m_api.quotes().archiveBudget(id, filing, this, [self, id, filing](Result<Budget> r) {
        if (!self)
            return;
        if (!r.ok())
            return SnackBar::show(self, errorText(r.error()));
        Navigator::markChanged(self);
        // The whole list still being read would bring it back: read it again.
        if (self->isReadingRest())
            self->load(true);
        else if (self->m_budgets)
            self->m_budgets->removeIf([id](const Budget &x) { return x.id == id; });
        // The quotes after it moved up a place.
        self->forgetCards();
        // Taking a quote out shifts the ones after it: if position 3 goes, the old 4 is now 3.
        // Orders and texts kept by position would then point at the wrong quote, or past the end.
        self->m_order.reset();
        self->m_sorted.reset();
        self->m_searchTexts.forget();
        self->m_names.forget();
        // The page's answer set this count, so it is adjusted by hand: from 3, filing gives 4 and
        // taking out gives 2. It stops at 0.
        self->m_archivedCount = qMax<qint64>(0, self->m_archivedCount + (filing ? 1 : -1));
        self->paging()->resetPaging();
        self->render();
        SnackBar::show(self, filing ? tr2(QStringLiteral("Archivados"), QStringLiteral("Archived"))
                                    : tr2(QStringLiteral("Devuelto a la lista"), QStringLiteral("Back on the list")));
    });
}

// Reached from the menu for drafts that are off the books, as actionWords() decides; nothing here
// checks it again.
void BudgetsScreen::askDelete(const Budget &b) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Eliminar este presupuesto?"), QStringLiteral("Delete this quote?"));
    options.message = tr2(QStringLiteral("Se elimina el presupuesto. Los movimientos que ya creó permanecen en el libro."),
                          QStringLiteral("The quote is removed. Any entries it already created stay in the ledger."));
    options.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    options.cancelText = budgetsCancelText();
    options.destructive = true;
    QPointer<BudgetsScreen> self(this);
    const qint64 id = b.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        self->m_api.quotes().deleteBudget(id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, failureText(r.error()));
            Navigator::markChanged(self);
            SnackBar::show(self, tr2(QStringLiteral("Presupuesto eliminado"), QStringLiteral("Quote deleted")));
            self->load();
        });
    });
}

void BudgetsScreen::openPayments(const Budget &b) {
    QPointer<BudgetsScreen> self(this);
    QuotePaymentsSheet::show(m_api, m_session, this, b, this, [self](const std::optional<Budget> &updated) {
        // The sheet hands back a quote when there is an updated one. Without it there is nothing
        // new to show, and the list is left alone.
        if (self && updated)
            self->load();
    });
}

void BudgetsScreen::openMessages(const Budget &b) {
    // Trimmed so that a name made of spaces counts as none and the chat gets the general title
    // instead of a blank one.
    const QString who = b.customerName.value_or(QString()).trimmed();
    const QString title = who.isEmpty() ? tr2(QStringLiteral("Mensajes"), QStringLiteral("Messages")) : who;
    QPointer<BudgetsScreen> self(this);
    // The chat takes its arguments by position: the id, the title, then the quote's name.
    QuoteRoutes::open(QuoteRoutes::Target::Chat, this, QVariantList{b.id, title, b.name}, this,
                      [self](const QVariant &sent) {
                          // An empty result reads as false, so leaving the chat without sending
                          // does not reload the list.
                          if (self && sent.toBool())
                              self->load();
                      });
}
