/*
 * Shows the templates of one kind, services or expenses, as tiles that open an editing sheet. Text
 * typed in the search bar passes through a debounce timer to search(), which sends the request and
 * keeps the answer in m_items. render() then sorts a copy into m_shown, from which the base page's
 * card hooks build the tiles. m_lastQuery ties the steps together: it stops a repeated query and
 * drops answers to replaced ones, so code that wants the same query again must first set it to a
 * single space.
 */
#include "screens/quotes/budget_catalog_screen.h"

#include "api/api_service.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/edit_template_sheet.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/two_line_text.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// How long typing must pause before a request goes out.
constexpr int kCatalogDebounceMs = 300;

QString catalogSortLabel(BudgetCatalogScreen::Sort sort) {
    switch (sort) {
    case BudgetCatalogScreen::Sort::Name:
        return tr2(QStringLiteral("Por nombre (A-Z)"), QStringLiteral("By name (A-Z)"));
    case BudgetCatalogScreen::Sort::PriceHigh:
        return tr2(QStringLiteral("Precio: mayor primero"), QStringLiteral("Price: highest first"));
    case BudgetCatalogScreen::Sort::PriceLow:
        return tr2(QStringLiteral("Precio: menor primero"), QStringLiteral("Price: lowest first"));
    }
    return {};
}

} // namespace

// Opening the screen fetches the empty query at once, without waiting for the debounce timer.
BudgetCatalogScreen::BudgetCatalogScreen(ApiService &api, BudgetCatalogKind kind, QWidget *parent)
    : ListPage(QStringLiteral("catalog"), QStringLiteral("label"), parent), m_api(api), m_kind(kind) {
    setObjectName(QStringLiteral("budgetCatalogScreen"));
    grid()->setSpacing(Metrics::kSpace8);
    addSearch(QStringLiteral("catalogSearch"));
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kCatalogDebounceMs);
    // A burst of keystrokes is one request, of the text as it stands when they stop.
    connect(m_debounce, &QTimer::timeout, this, [this] { search(searchText()); });
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    search(QString());
    render();
}

// Sets the texts that depend on the language and the kind. It also rebuilds the sort choices
// around m_sort, which is why setSort() calls it too.
void BudgetCatalogScreen::retranslate() {
    appBar()->setTitle(isService() ? tr2(QStringLiteral("Servicios"), QStringLiteral("Services"))
                                   : tr2(QStringLiteral("Gastos"), QStringLiteral("Expenses")));
    searchBar()->setHint(isService() ? tr2(QStringLiteral("Buscar servicios"), QStringLiteral("Search services"))
                                     : tr2(QStringLiteral("Buscar gastos"), QStringLiteral("Search expenses")));
    const QList<Sort> sorts{Sort::Name, Sort::PriceHigh, Sort::PriceLow};
    showSorts<Sort>(sorts, m_sort, catalogSortLabel, [this](Sort s) { setSort(s); });
}

void BudgetCatalogScreen::searchEdited(const QString &) {
    // start() on a running timer begins the wait again: keystrokes at 0, 200 and 400 ms give one
    // search at 700 ms.
    m_debounce->start();
    // Drawn before any answer arrives, because the empty-list message depends on whether the field
    // holds text.
    render();
}

// Trimmed, so it can't equal the single space that refresh() and edit() put in m_lastQuery, and a
// trailing space typed after a word starts no new fetch.
QString BudgetCatalogScreen::searchText() const { return searchBar()->text().trimmed(); }

// ---- Fetching --------------------------------------------------------------------------

void BudgetCatalogScreen::search(const QString &query, bool quiet) {
    // Typing a letter and deleting it within the debounce wait ends here, with no request.
    if (query == m_lastQuery)
        return;
    // Set before the request goes out, since apply compares its own query with this one.
    m_lastQuery = query;
    if (!quiet) {
        setLoading(true);
        render();
    }
    // The answer may come after the screen is gone, so the callback holds a guarded pointer.
    QPointer<BudgetCatalogScreen> self(this);
    auto apply = [self, query](Result<QList<ServiceSuggestion>> r) {
        // If "ab" is replaced by "abc", the answer for "ab" stops at the next check and leaves the
        // loading state for the answer to "abc" to end.
        if (!self)
            return;
        // An answer to a query since replaced is dropped.
        if (query != self->m_lastQuery)
            return;
        // A failed fetch leaves the earlier items in place; loading still ends below.
        if (r.ok())
            self->m_items = r.value();
        self->setLoading(false);
        self->render();
        emit self->fetchEnded();
    };
    emit fetchStarted(query);
    // Each query gets its own request; only the latest one's answer is applied.
    m_fetch = isService() ? m_api.quotes().fetchBudgetServices(kFetchLimit, query, this, apply)
                          : m_api.quotes().fetchBudgetExpenses(kFetchLimit, query, this, apply);
}

void BudgetCatalogScreen::refresh() {
    // Without this reset, search() would see the same query and return.
    m_lastQuery = QStringLiteral(" ");
    search(searchText(), true);
}

void BudgetCatalogScreen::setSort(Sort sort) {
    m_sort = sort;
    retranslate();
    render();
}

// Sorts a copy, so m_items keeps the order of the answer. The sorts are stable, so equal prices
// stay in that order whichever sort was chosen before.
QList<ServiceSuggestion> BudgetCatalogScreen::ordered() const {
    QList<ServiceSuggestion> out = m_items;
    switch (m_sort) {
    case Sort::Name:
        // Lowercasing both sides makes "banner" and "Banner" compare equal, so capitals don't form
        // a group of their own.
        std::stable_sort(out.begin(), out.end(), [](const ServiceSuggestion &a, const ServiceSuggestion &b) {
            return a.label.toLower() < b.label.toLower();
        });
        break;
    case Sort::PriceHigh:
        std::stable_sort(out.begin(), out.end(),
                         [](const ServiceSuggestion &a, const ServiceSuggestion &b) { return a.amount > b.amount; });
        break;
    case Sort::PriceLow:
        std::stable_sort(out.begin(), out.end(),
                         [](const ServiceSuggestion &a, const ServiceSuggestion &b) { return a.amount < b.amount; });
        break;
    }
    return out;
}

void BudgetCatalogScreen::edit(const ServiceSuggestion &item) {
    // A template without an id doesn't open the sheet, though its tile is still drawn.
    if (!item.id)
        return;
    QPointer<BudgetCatalogScreen> self(this);
    EditTemplateSheet::show(m_api, this, item, isService(), this, [self](bool changed) {
        if (!self || !changed)
            return;
        // The text is the same but the data has changed, so the query has to be forced. Unlike
        // refresh(), this search isn't quiet and shows the loading state.
        self->m_lastQuery = QStringLiteral(" ");
        self->search(self->searchText());
    });
}

// ---- Drawing --------------------------------------------------------------------------------

void BudgetCatalogScreen::render() {
    if (!searchText().isEmpty())
        setEmptyTexts(QStringLiteral("search_off"),
                      tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    else if (isService())
        setEmptyTexts(QStringLiteral("design_services"),
                      tr2(QStringLiteral("Aún no has cotizado servicios"), QStringLiteral("No services quoted yet")));
    else
        setEmptyTexts(QStringLiteral("label"),
                      tr2(QStringLiteral("Aún no has registrado gastos"), QStringLiteral("No expenses recorded yet")));
    // cardCount() and cardAt() read m_shown, so it is refilled before the list is shown.
    m_shown = ordered();
    showList(isLoading(), std::nullopt, m_items.isEmpty());
}

// The index must lie within m_shown, whose size cardCount() reports.
QWidget *BudgetCatalogScreen::cardAt(int index) { return tile(m_shown.at(index), grid()); }

QWidget *BudgetCatalogScreen::tile(const ServiceSuggestion &item, QWidget *parent) {
    QPointer<BudgetCatalogScreen> self(this);
    // The tile captures its own copy of the item, so a click still edits what the tile shows even
    // after m_shown is replaced.
    auto *box = new ClickCard(parent, [self, item] {
        if (self)
            self->edit(item);
    });
    // Items without an id all get the name template_0.
    box->setObjectName(QStringLiteral("template_%1").arg(item.id.value_or(0)));
    box->setAccessibleName(item.label);
    const ColorRole accent = isService() ? ColorRole::Income : ColorRole::Expense;
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    box->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    auto *icon = new IconTile(isService() ? QStringLiteral("design_services") : QStringLiteral("label"), accent,
                              isService() ? ColorRole::IncomeTint : ColorRole::ExpenseTint, Metrics::kLeadLarge, box);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *label = new TwoLineText(item.label, TextStyle::BodyStrong, ColorRole::Text, box);
    label->setObjectName(QStringLiteral("templateLabel"));
    texts->addWidget(label);
    auto *price = new TextLabel(money(item.amount, m_api.session().currencyCode()), TextStyle::BodyStrong, accent, box);
    price->setObjectName(QStringLiteral("templatePrice"));
    texts->addWidget(price);
    row->addLayout(texts, 1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), Metrics::kIconLarge, ColorRole::Hint, box), 0,
                   Qt::AlignVCenter);
    box->body()->addLayout(row);
    return box;
}
