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
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDebtsGap = Metrics::kSpace10;
constexpr int kDebtsFabRoom = 96; // below the last card, so the floating button never hides it

const QList<DebtSort> kDebtSorts{DebtSort::Recent, DebtSort::Due, DebtSort::Amount, DebtSort::Name};

// Whether a comes before b by the sort alone (open debts first is the caller's rule).
bool debtBefore(const Debt &a, const Debt &b, DebtSort sort) {
    switch (sort) {
    case DebtSort::Recent: return a.id > b.id;
    case DebtSort::Due:
        // The debt's own due day, not its next instalment's; undated ones last, by issue day.
        if (a.dueAt && b.dueAt)
            return *a.dueAt < *b.dueAt;
        if (a.dueAt || b.dueAt)
            return a.dueAt.has_value();
        return a.issuedAt < b.issuedAt;
    case DebtSort::Amount: return a.outstanding > b.outstanding;
    case DebtSort::Name: return a.partyName.toLower() < b.partyName.toLower();
    }
    return false;
}

// One of the two totals: an arrow, its caption and the amount in its colour.
QFrame *debtsTotal(const QString &icon, ColorRole role, TextLabel *&caption, TextLabel *&amount, const QString &name,
                   QWidget *parent) {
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

} // namespace

QList<Debt> DebtsScreen::matching(const QList<Debt> &debts, const QString &query, const QString &direction,
                                  DebtSort sort) {
    const QString q = query.trimmed().toLower();
    QList<Debt> out;
    for (const Debt &d : debts) {
        if (!direction.isEmpty() && d.direction != direction)
            continue;
        if (!q.isEmpty() && !d.partyName.toLower().contains(q) && !d.description.value_or(QString()).toLower().contains(q))
            continue;
        out << d;
    }
    std::stable_sort(out.begin(), out.end(), [sort](const Debt &a, const Debt &b) {
        const bool openA = DebtLook::isOpen(a), openB = DebtLook::isOpen(b);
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
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new DebtsScreen(api, session), context, std::move(done));
    };
}

DebtsScreen::DebtsScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("debtsScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setupHeader();
    setupTotals();
    setupFilters();
    setupBody();
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    addRefreshKeys(this, [this] { load(true); });
    load();
}

QString DebtsScreen::bookCurrency() const { return m_session.currencyCode(); }

void DebtsScreen::setupHeader() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    outer->addWidget(m_appBar);

    m_fab = new Button(QString(), Button::Kind::Primary, this);
    m_fab->setObjectName(QStringLiteral("newDebt"));
    m_fab->setIconName(QStringLiteral("add"));
    m_fab->setCompact(true);
    m_fab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fab, &QPushButton::clicked, this, &DebtsScreen::create);
}

void DebtsScreen::setupTotals() {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Metrics::kListSide, Metrics::kSpace4, Metrics::kListSide, Metrics::kSpace8);
    line->setSpacing(Metrics::kSpace10);
    line->addWidget(debtsTotal(QStringLiteral("south_west"), ColorRole::Income, m_toUsCaption, m_toUs,
                               QStringLiteral("debtsOwedToUs"), row),
                    1);
    line->addWidget(debtsTotal(QStringLiteral("north_east"), ColorRole::Expense, m_byUsCaption, m_byUs,
                               QStringLiteral("debtsOwedByUs"), row),
                    1);
    layout()->addWidget(row);
}

void DebtsScreen::setupFilters() {
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, Metrics::kSpace8);
    column->setSpacing(Metrics::kSpace8);
    m_filter = new SegmentedControl({QString(), QString(), QString()}, box);
    m_filter->setObjectName(QStringLiteral("debtsFilter"));
    m_filter->setSegmentNames(
        {QStringLiteral("debtsFilterAll"), QStringLiteral("debtsFilterToUs"), QStringLiteral("debtsFilterByUs")});
    connect(m_filter, &SegmentedControl::currentChanged, this, [this](int index) {
        setDirection(index == 1 ? QStringLiteral("receivable") : index == 2 ? QStringLiteral("payable") : QString());
    });
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    filterRow->addWidget(m_filter);
    column->addLayout(filterRow);
    m_search = new SearchSortBar(QString(), box);
    m_search->setObjectName(QStringLiteral("debtsSearch"));
    connect(m_search, &SearchSortBar::changed, this, [this](const QString &text) {
        m_query = text;
        m_paging->resetPaging();
        render();
    });
    column->addWidget(m_search);
    layout()->addWidget(box);
}

void DebtsScreen::setupBody() {
    m_body = new ListPageBody(QStringLiteral("debts"), QStringLiteral("handshake"), this);
    m_body->setBottomRoom(kDebtsFabRoom);
    Button *retry = m_body->errorState()->retryButton();
    retry->setIconName(QStringLiteral("refresh"));
    connect(m_body, &ListPageBody::retry, this, [this] { load(); });
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);

    m_grid = new CardGrid(m_body->content());
    m_grid->setSpacing(kDebtsGap);
    m_body->contentLayout()->addWidget(m_grid);
    m_paging = new AutoPaging([this] { return int(matching(m_debts, m_query, m_direction, m_sort).size()); }, this);
    m_paging->attach(m_body->scrollArea());
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &DebtsScreen::renderList);
}

void DebtsScreen::retranslate() {
    m_appBar->setTitle(tr2("Deudas", "Debts"));
    m_toUsCaption->setText(tr2("Me deben", "Owed to me"));
    m_byUsCaption->setText(tr2("Debo", "I owe"));
    m_filter->setLabels({tr2("Todos", "All"), tr2("Me deben", "Owed to me"), tr2("Debo", "I owe")});
    m_search->setHint(tr2("Buscar por nombre o concepto", "Search by name or note"));
    refreshSortMenu();
    m_body->errorState()->setTitle(tr2("No se pudieron cargar las deudas", "Could not load the debts"));
    m_body->errorState()->retryButton()->setCaption(tr2("Reintentar", "Retry"));
    m_fab->setCaption(tr2("Anotar una deuda", "Write down a debt"));
}

void DebtsScreen::refreshSortMenu() {
    m_search->setSort<DebtSort>(
        kDebtSorts, m_sort, &DebtsScreen::sortLabel, [this](const DebtSort &s) { setSort(s); },
        tr2("Más recientes", "Most recent"));
}

void DebtsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int columns = width() >= kTwoColumnsFrom ? 2 : 1;
    if (columns != m_grid->columns()) {
        m_grid->setColumns(columns);
        renderList();
    }
    placeFab();
}

void DebtsScreen::placeFab() {
    const QSize size = m_fab->sizeHint().expandedTo(QSize(0, Metrics::kFabHeight));
    m_fab->setFixedSize(size);
    m_fab->move(width() - size.width() - Metrics::kListSide, height() - size.height() - Metrics::kListSide);
    m_fab->raise();
}

int DebtsScreen::columns() const { return m_grid->columns(); }

QList<Debt> DebtsScreen::shown() const {
    return matching(m_debts, m_query, m_direction, m_sort).mid(0, m_paging->shownCount());
}

void DebtsScreen::render() {
    renderTotals();
    renderEmpty();
    const bool empty = matching(m_debts, m_query, m_direction, m_sort).isEmpty();
    m_body->showState(m_loading, m_error, empty);
    renderList();
    placeFab();
}

void DebtsScreen::renderTotals() {
    m_toUs->setText(::money(m_owedToUs, bookCurrency()));
    m_byUs->setText(::money(m_owedByUs, bookCurrency()));
}

void DebtsScreen::renderEmpty() {
    EmptyState *empty = m_body->emptyState();
    const bool searching = !m_query.isEmpty();
    empty->setTitle(searching ? tr2("Nada coincide con esa búsqueda.", "Nothing matches that search.")
                              : tr2("No hay deudas anotadas. Aquí llevas lo que te deben y lo que debes.",
                                    "No debts written down. This is where what you are owed and what you owe live."));
    empty->setMessage(QString());
}

void DebtsScreen::renderList() {
    const bool content = m_body->state() == ListPageBody::State::Content;
    QList<QWidget *> cards;
    ShowMoreFooter *footer = nullptr;
    if (content) {
        const QList<Debt> list = matching(m_debts, m_query, m_direction, m_sort);
        const int count = m_paging->shownCount();
        const QDateTime bookNow = DebtLook::bookNow(m_session.timeZone());
        for (int i = 0; i < count; ++i) {
            auto *card = new DebtCard(list.at(i), bookCurrency(), bookNow, m_grid);
            const Debt debt = list.at(i);
            connect(card, &QAbstractButton::clicked, this, [this, debt] { open(debt); });
            cards << card;
        }
        // Two across, the grid grows as it scrolls without a footer under it.
        if (m_paging->hasMore() && m_grid->columns() == 1) {
            footer = new ShowMoreFooter(count, m_paging->pagedTotal(), m_grid);
            footer->setObjectName(QStringLiteral("debtsFooter"));
        }
    }
    m_grid->setCards(cards, footer);
    if (content && m_paging->hasMore())
        m_paging->scheduleFillCheck();
}

void DebtsScreen::setSort(DebtSort sort) {
    // Another order keeps as many rows on view as before.
    m_sort = sort;
    refreshSortMenu();
    render();
}

void DebtsScreen::setDirection(const QString &direction) {
    m_direction = direction;
    m_filter->setCurrentIndex(direction == u"receivable" ? 1 : direction == u"payable" ? 2 : 0);
    m_paging->resetPaging();
    render();
}

void DebtsScreen::load(bool quiet) {
    if (!quiet) {
        m_loading = true;
        m_error.reset();
        render();
    }
    QPointer<DebtsScreen> self(this);
    m_load = m_api.debts().fetchDebts(this, [self](Result<DebtPage> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_paging->resetPaging();
            self->m_debts = r.value().items;
            self->m_owedToUs = r.value().owedToUs;
            self->m_owedByUs = r.value().owedByUs;
            self->m_error.reset();
            self->m_body->scrollArea()->verticalScrollBar()->setValue(0);
        } else {
            // The list and the totals keep their last values.
            self->m_error = errorText(r.error());
        }
        self->m_loading = false;
        self->render();
        emit self->loaded();
    });
}

void DebtsScreen::open(const Debt &debt) {
    QPointer<DebtsScreen> self(this);
    DebtDetailSheet::show(m_api, m_session, this, debt, this, [self](bool changed) {
        if (self && changed)
            self->load();
    });
}

void DebtsScreen::create() {
    QPointer<DebtsScreen> self(this);
    DebtFormSheet::show(m_api, m_session, this, m_debts, this, [self](bool saved) {
        if (self && saved)
            self->load();
    });
}
