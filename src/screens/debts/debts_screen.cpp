/*
 * Lists the debts under their two totals, and filters, sorts and searches them in memory without
 * asking the server again. load puts the answer in m_debts; order turns it into row positions,
 * first by direction and sort, then by search, and caches both steps. Whatever changes an input
 * resets the caches that depend on it before rendering. During a load, showFirst may put early
 * open debts on view through m_first, until the full answer or a change of view drops them. A
 * change or save reported by a sheet starts a new load.
 */
#include "screens/debts/debts_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/debts/debt_card.h"
#include "screens/debts/debt_detail_sheet.h"
#include "screens/debts/debt_form_sheet.h"
#include "screens/debts/debt_look.h"
#include "ui/auto_paging.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QList<DebtSort> kDebtSorts{DebtSort::Recent, DebtSort::Due, DebtSort::Amount, DebtSort::Name};

// Whether a comes before b by the sort alone (open debts first is the caller's rule).
bool debtBefore(const Debt &a, const Debt &b, DebtSort sort) {
    switch (sort) {
    // Recency goes by id, not by issue day: a debt entered today with an old date still comes
    // first.
    case DebtSort::Recent: return a.id > b.id;
    case DebtSort::Due:
        // The debt's own due day, not its next instalment's; undated ones last, by issue day.
        if (a.dueAt && b.dueAt)
            return *a.dueAt < *b.dueAt;
        // At most one of the two has a due day here, and the dated one goes first.
        if (a.dueAt || b.dueAt)
            return a.dueAt.has_value();
        return a.issuedAt < b.issuedAt;
    case DebtSort::Amount: return a.outstanding > b.outstanding;
    // Compares code units after lowering the case, so "ana" and "Ana" tie, while "Ángel" lands
    // after "Zoe".
    case DebtSort::Name: return a.partyName.toLower() < b.partyName.toLower();
    }
    return false;
}

// One of the two totals: an arrow, its caption and the amount in its colour.
QFrame *debtsTotal(const QString &icon, ColorRole role, TextLabel *&caption, TextLabel *&amount, const QString &name,
                   QWidget *parent) {
    // caption and amount are handed back through the references, still empty: retranslate writes
    // the one and renderTotals the other.
    auto *tile = new QFrame(parent);
    tile->setProperty("card", true);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    column->setSpacing(Metrics::kSpace4);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace6);
    top->addWidget(new IconView(icon, Metrics::kIconSmall, role, tile));
    caption = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, tile);
    top->addWidget(caption, 1);
    column->addLayout(top);
    amount = new TextLabel(QString(), TextStyle::Headline, role, tile);
    amount->setObjectName(name);
    column->addWidget(amount);
    return tile;
}

// What the search looks in for a debt (SearchTexts::of).
QString debtSearchText(const Debt &d) { return SearchTexts::of({d.partyName, d.description.value_or(QString())}); }

} // namespace

QList<Debt> DebtsScreen::matching(const QList<Debt> &debts, const QString &query, const QString &direction,
                                  DebtSort sort) {
    // Uses search texts of its own, so a call leaves the screen's caches alone.
    SearchTexts texts;
    return recordsAt(debts, orderOf(debts, texts, query, direction, sort));
}

QList<qsizetype> DebtsScreen::orderOf(const QList<Debt> &debts, SearchTexts &texts, const QString &query,
                                      const QString &direction, DebtSort sort) {
    return texts.foundAmong(debts, debtSearchText, sortedOf(debts, direction, sort), query);
}

QList<qsizetype> DebtsScreen::sortedOf(const QList<Debt> &debts, const QString &direction, DebtSort sort) {
    // Holds positions in debts, not copies. With an open id 5, a settled id 9 and an open id 7,
    // Recent gives 2, 0, 1: ids 7 and 5, then the settled 9.
    QList<qsizetype> out;
    out.reserve(debts.size());
    for (qsizetype i = 0; i < debts.size(); ++i)
        if (direction.isEmpty() || debts.at(i).direction == direction)
            out << i;
    putInOrderOf(out, debts, [sort](const Debt &a, const Debt &b) {
        const bool openA = DebtLook::isOpen(a), openB = DebtLook::isOpen(b);
        // Open debts precede closed ones under each sort; the chosen sort only decides within the
        // two groups.
        if (openA != openB)
            return openA;
        return debtBefore(a, b, sort);
    });
    return out;
}

QString DebtsScreen::sortLabel(DebtSort sort) {
    switch (sort) {
    case DebtSort::Recent: return tr2("Más recientes", "Most recent");
    case DebtSort::Due: return tr2("Por vencimiento", "By due date");
    case DebtSort::Amount: return tr2("Por monto", "By amount");
    case DebtSort::Name: return tr2("Por nombre", "By name");
    }
    return {};
}

HomeRoutes::Opener DebtsScreen::homeOpener(ApiService &api, Session &session) {
    // The opener keeps references, so api and session must outlive it. With no navigator above
    // home nothing is pushed and done is not called.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new DebtsScreen(api, session), context, std::move(done));
    };
}

DebtsScreen::DebtsScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("debts"), QStringLiteral("handshake"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("debtsScreen"));
    setupTotals();
    addSearch(QStringLiteral("debtsSearch"));
    // Places its control in the search row, so it comes after addSearch.
    setupFilter();
    // Two across the tiles grow as the list scrolls, with no footer under them.
    grid()->followWidth(this, kTwoColumnsFrom);
    grid()->setFooterWhenTwoAcross(false);
    listBody()->errorState()->retryButton()->setIconName(QStringLiteral("refresh"));
    addFab(QStringLiteral("newDebt"), QStringLiteral("add"));
    connect(fab(), &QPushButton::clicked, this, &DebtsScreen::create);
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Comes last because a load that is not quiet renders at once, and that needs the total labels
    // and the filter made above.
    load();
}

QString DebtsScreen::bookCurrency() const { return m_session.currencyCode(); }

void DebtsScreen::setupTotals() {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    // The search row below keeps its own gap above it.
    line->setContentsMargins(Metrics::kListSide, Metrics::kSpace4, Metrics::kListSide, Metrics::kSpace4);
    line->setSpacing(Metrics::kSpace10);
    line->addWidget(debtsTotal(QStringLiteral("south_west"), ColorRole::Income, m_toUsCaption, m_toUs,
                               QStringLiteral("debtsOwedToUs"), row),
                    1);
    line->addWidget(debtsTotal(QStringLiteral("north_east"), ColorRole::Expense, m_byUsCaption, m_byUs,
                               QStringLiteral("debtsOwedByUs"), row),
                    1);
    insertUnderBar(row);
}

// The direction filter sits above the search, in the search row.
void DebtsScreen::setupFilter() {
    // The three empty texts only fix the number of segments; retranslate fills them in.
    m_filter = new SegmentedControl({QString(), QString(), QString()}, searchRow());
    m_filter->setObjectName(QStringLiteral("debtsFilter"));
    m_filter->setSegmentNames(
        {QStringLiteral("debtsFilterAll"), QStringLiteral("debtsFilterToUs"), QStringLiteral("debtsFilterByUs")});
    connect(m_filter, &SegmentedControl::currentChanged, this, [this](int index) {
        // Index 0 gives the empty direction, which sortedOf reads as no filter. setDirection holds
        // the reverse mapping, so the two must change together.
        setDirection(index == 1 ? QStringLiteral("receivable") : index == 2 ? QStringLiteral("payable") : QString());
    });
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    filterRow->addWidget(m_filter);
    // The cast is unchecked and relies on the search row being laid out by a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(searchRow()->layout());
    column->setSpacing(Metrics::kSpace8);
    column->insertLayout(0, filterRow);
}

void DebtsScreen::retranslate() {
    appBar()->setTitle(tr2("Deudas", "Debts"));
    m_toUsCaption->setText(tr2("Me deben", "Owed to me"));
    m_byUsCaption->setText(tr2("Debo", "I owe"));
    m_filter->setLabels({tr2("Todos", "All"), tr2("Me deben", "Owed to me"), tr2("Debo", "I owe")});
    searchBar()->setHint(tr2("Buscar por nombre o concepto", "Search by name or note"));
    refreshSortMenu();
    listBody()->errorState()->setTitle(tr2("No se pudieron cargar las deudas", "Could not load the debts"));
    listBody()->errorState()->retryButton()->setCaption(tr2("Reintentar", "Retry"));
    fab()->setCaption(tr2("Anotar una deuda", "Write down a debt"));
}

void DebtsScreen::refreshSortMenu() {
    // Set again on a language change for the labels and on a new sort for the current choice.
    searchBar()->setSort<DebtSort>(
        kDebtSorts, m_sort, &DebtsScreen::sortLabel, [this](const DebtSort &s) { setSort(s); },
        tr2("Más recientes", "Most recent"));
}

QList<Debt> DebtsScreen::shown() const {
    QList<Debt> out;
    for (int i = 0; i < paging()->shownCount(); ++i)
        out << visibleAt(i);
    return out;
}

const QList<qsizetype> &DebtsScreen::order() const {
    // Two levels of cache: m_sorted depends on the debts, direction and sort, m_order on the query
    // as well. A new query resets only m_order; the other changes must reset both. The returned
    // reference lasts until the next reset.
    if (!m_order) {
        // The sort is kept for the keys that follow: a keystroke only picks from it, in its order.
        if (!m_sorted)
            m_sorted = sortedOf(m_debts, m_direction, m_sort);
        m_order = m_searchTexts.foundAmong(m_debts, debtSearchText, *m_sorted, query());
    }
    return *m_order;
}

void DebtsScreen::searchEdited(const QString &text) {
    // Runs before the base class takes the text, so that a redraw from there cannot use the old
    // order. The early cards go too, as they were chosen without a search.
    dropFirst();
    m_order.reset();
    ListPage::searchEdited(text);
}

void DebtsScreen::render() {
    const QDate today = DebtLook::bookNow(m_session.timeZone()).date();
    // Cards are built with the book's current time, so those made on an earlier day could show
    // outdated lateness and are discarded.
    if (today != m_cardsDay) {
        m_cardsDay = today;
        forgetCards();
    }
    renderTotals();
    renderEmpty();
    setMoreToCome(m_first.has_value());
    // Early cards count as content: once they are on view, the list is no longer shown as loading.
    showList(isLoading() && !m_first, error(), cardCount() == 0);
    // While early cards are on view m_debts still holds the previous list, so preparing its search
    // texts would be wasted work.
    if (!m_first)
        m_searchTexts.prepare(m_debts, debtSearchText);
}

void DebtsScreen::renderTotals() {
    // Both totals come from the server's answer, not from the rows, so filter and search leave
    // them unchanged.
    m_toUs->setText(::money(m_owedToUs, bookCurrency()));
    m_byUs->setText(::money(m_owedByUs, bookCurrency()));
}

void DebtsScreen::renderEmpty() {
    setEmptyTexts(QStringLiteral("handshake"),
                  !query().isEmpty()
                      ? tr2("Nada coincide con esa búsqueda.", "Nothing matches that search.")
                      : tr2("No hay deudas anotadas. Aquí llevas lo que te deben y lo que debes.",
                            "No debts written down. This is where what you are owed and what you owe live."));
}

QWidget *DebtsScreen::cardAt(int index) {
    const Debt debt = visibleAt(index);
    auto *card = new DebtCard(debt, bookCurrency(), DebtLook::bookNow(m_session.timeZone()), grid());
    // The click handler keeps its own copy of the debt, so it does not depend on a position in
    // m_debts that a later load could shift.
    connect(card, &QAbstractButton::clicked, this, [this, debt] { open(debt); });
    return card;
}

void DebtsScreen::setSort(DebtSort sort) {
    // Another order keeps as many rows on view as before.
    m_sort = sort;
    dropFirst();
    m_order.reset();
    m_sorted.reset();
    refreshSortMenu();
    render();
}

void DebtsScreen::setDirection(const QString &direction) {
    m_direction = direction;
    dropFirst();
    m_order.reset();
    m_sorted.reset();
    // Keeps the control in step when the direction is set from code and not by a click.
    m_filter->setCurrentIndex(direction == u"receivable" ? 1 : direction == u"payable" ? 2 : 0);
    paging()->resetPaging();
    render();
}

void DebtsScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    m_first.reset();
    // The answer may arrive after the screen is gone; the guarded pointer is then null and both
    // callbacks do nothing.
    QPointer<DebtsScreen> self(this);
    const auto first = [self](const QList<Debt> &debts) {
        if (self)
            self->showFirst(debts);
    };
    m_load = m_api.debts().fetchDebts(this, first, [self](Result<DebtPage> r) {
        if (!self)
            return;
        // Early cards end with the load whether it succeeded or failed, so after a failure the
        // list falls back to the debts held before.
        self->m_first.reset();
        if (r.ok()) {
            // The cached orders are positions in m_debts. They must go whenever the list is
            // replaced, or a shorter list would be read past its end.
            self->m_debts = r.value().items;
            self->m_order.reset();
            self->m_sorted.reset();
            self->forgetCards();
            self->m_searchTexts.forget();
            self->m_owedToUs = r.value().owedToUs;
            self->m_owedByUs = r.value().owedByUs;
            self->setError(std::nullopt);
            self->startOver();
        } else {
            // The list and the totals keep their last values.
            self->setError(errorText(r.error()));
        }
        // Must precede render, which reads the loading state to decide what the list shows.
        self->setLoading(false);
        self->render();
        emit self->cardsShown();
        emit self->loaded();
    });
}

// The server sends the newest debts first, so on the usual view (newest
// first, no search) the open ones among the first debts come first whatever
// follows: their cards show while the rest is read. A quiet load keeps the
// cards on view instead.
void DebtsScreen::showFirst(const QList<Debt> &first) {
    if (!isLoading() || m_sort != DebtSort::Recent || !query().isEmpty())
        return;
    QList<Debt> open;
    for (qsizetype i = 0; i < first.size(); ++i) {
        // Ids must fall strictly: 9, 8, 5 passes, while 9, 5, 8 or a repeated id gives up and
        // waits for the full answer.
        if (i > 0 && first[i].id >= first[i - 1].id)
            return; // not the order this relies on
        if (DebtLook::isOpen(first[i]) && (m_direction.isEmpty() || first[i].direction == m_direction))
            open << first[i];
    }
    // With nothing open to show, the loading state stays, since an empty early list would look
    // like a final result.
    if (open.isEmpty())
        return;
    m_first = std::move(open);
    paging()->resetPaging();
    render();
    emit cardsShown();
}

void DebtsScreen::dropFirst() {
    // Paging restarts only if early cards were on view, as its count then belonged to that short
    // list. Otherwise the caller's row count is kept.
    if (m_first) {
        m_first.reset();
        paging()->resetPaging();
    }
}
void DebtsScreen::open(const Debt &debt) {
    QPointer<DebtsScreen> self(this);
    DebtDetailSheet::show(m_api, m_session, this, debt, this, [self](bool changed) {
        // Closing the sheet without a change leaves the list and its position alone.
        if (self && changed)
            self->load();
    });
}

void DebtsScreen::create() {
    QPointer<DebtsScreen> self(this);
    // Passes the full loaded list, not the filtered rows; it is empty until a first load has
    // succeeded.
    DebtFormSheet::show(m_api, m_session, this, m_debts, this, [self](bool saved) {
        if (self && saved)
            self->load();
    });
}
