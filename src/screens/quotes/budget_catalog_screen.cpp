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
#include "ui/kit/icon_tile.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int kCatalogDebounceMs = 300;
constexpr int kCatalogTileIcon = 44;

// A template's tile: a click (or Enter) opens it.
class CatalogTemplateTile : public Card {
public:
    CatalogTemplateTile(QWidget *parent, std::function<void()> open) : Card(parent), m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton)
            return event->accept();
        Card::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
        Card::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_open)
            return m_open();
        Card::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

// A name on at most two lines, the second cut with an ellipsis.
class TwoLineTemplateName : public TextLabel {
public:
    TwoLineTemplateName(const QString &name, QWidget *parent)
        : TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, parent), m_name(name) {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(name);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        TextLabel::resizeEvent(event);
        const QString shown = fit(width());
        if (shown != text())
            setText(shown);
    }

private:
    QString fit(int width) const {
        if (width <= 0)
            return m_name;
        QTextLayout layout(m_name, font());
        layout.beginLayout();
        int lines = 0;
        int secondStart = -1;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (++lines == 2)
                secondStart = line.textStart();
        }
        layout.endLayout();
        if (lines <= 2)
            return m_name;
        return m_name.left(secondStart) + fontMetrics().elidedText(m_name.mid(secondStart), Qt::ElideRight, width);
    }
    QString m_name;
};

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

BudgetCatalogScreen::BudgetCatalogScreen(ApiService &api, BudgetCatalogKind kind, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_kind(kind) {
    setObjectName(QStringLiteral("budgetCatalogScreen"));
    body()->setSpacing(Metrics::kSpace12);
    setupSearch();
    setupBody();
    addRefreshKeys(this, [this] { refresh(); });
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    search(QString());
    render();
}

void BudgetCatalogScreen::retranslate() {
    appBar()->setTitle(isService() ? tr2(QStringLiteral("Servicios"), QStringLiteral("Services"))
                                   : tr2(QStringLiteral("Gastos"), QStringLiteral("Expenses")));
    m_bar->setHint(isService() ? tr2(QStringLiteral("Buscar servicios"), QStringLiteral("Search services"))
                               : tr2(QStringLiteral("Buscar gastos"), QStringLiteral("Search expenses")));
    const QList<Sort> sorts{Sort::Name, Sort::PriceHigh, Sort::PriceLow};
    m_bar->setSort<Sort>(sorts, m_sort, catalogSortLabel, [this](const Sort &s) { setSort(s); });
}

void BudgetCatalogScreen::setupSearch() {
    m_bar = new SearchSortBar(QString(), this);
    m_bar->setObjectName(QStringLiteral("catalogSearch"));
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kCatalogDebounceMs);
    // A burst of keystrokes is one request, of the text as it stands when they stop.
    connect(m_debounce, &QTimer::timeout, this, [this] { search(searchText()); });
    connect(m_bar, &SearchSortBar::changed, this, [this] {
        m_debounce->start();
        render();
    });
    body()->addWidget(m_bar);
}

void BudgetCatalogScreen::setupBody() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    auto *spinner = new Spinner(32, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("catalogSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);

    m_emptyLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, this);
    m_emptyLine->setObjectName(QStringLiteral("catalogEmpty"));
    m_emptyLine->setAlignment(Qt::AlignCenter);
    m_emptyLine->setWordWrap(true);
    m_emptyLine->setContentsMargins(Metrics::kSpace24, Metrics::kSpace80, Metrics::kSpace24, 0);
    body()->addWidget(m_emptyLine);

    m_listBox = new QWidget(this);
    m_grid = new QGridLayout(m_listBox);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(Metrics::kSpace8);
    m_grid->setVerticalSpacing(Metrics::kSpace8);
    body()->addWidget(m_listBox);
    body()->addStretch(1);
}

QString BudgetCatalogScreen::searchText() const { return m_bar->text().trimmed(); }

int BudgetCatalogScreen::columns() const {
    const QWidget *w = window();
    return w && w->width() >= Navigator::kWideWindow ? 2 : 1;
}

void BudgetCatalogScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    if (columns() != m_shownColumns)
        renderGrid();
}

// ---- Fetching --------------------------------------------------------------------------

void BudgetCatalogScreen::search(const QString &query, bool quiet) {
    if (query == m_lastQuery)
        return;
    m_lastQuery = query;
    if (!quiet) {
        m_loading = true;
        render();
    }
    QPointer<BudgetCatalogScreen> self(this);
    auto apply = [self, query](Result<QList<ServiceSuggestion>> r) {
        if (!self)
            return;
        // An answer to a query since replaced is dropped.
        if (query != self->m_lastQuery)
            return;
        if (r.ok())
            self->m_items = r.value();
        self->m_loading = false;
        self->render();
        emit self->fetchEnded();
    };
    emit fetchStarted(query);
    // Each query gets its own request; only the latest one's answer is applied.
    m_fetch = isService() ? m_api.quotes().fetchBudgetServices(kFetchLimit, query, this, apply)
                          : m_api.quotes().fetchBudgetExpenses(kFetchLimit, query, this, apply);
}

void BudgetCatalogScreen::refresh() {
    m_lastQuery = QStringLiteral(" ");
    search(searchText(), true);
}

void BudgetCatalogScreen::setSort(Sort sort) {
    m_sort = sort;
    retranslate();
    render();
}

QList<ServiceSuggestion> BudgetCatalogScreen::ordered() const {
    QList<ServiceSuggestion> out = m_items;
    switch (m_sort) {
    case Sort::Name:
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
    if (!item.id)
        return;
    QPointer<BudgetCatalogScreen> self(this);
    EditTemplateSheet::show(m_api, this, item, isService(), this, [self](bool changed) {
        if (!self || !changed)
            return;
        self->m_lastQuery = QStringLiteral(" ");
        self->search(self->searchText());
    });
}

// ---- Drawing --------------------------------------------------------------------------------

void BudgetCatalogScreen::render() {
    m_spinnerBox->setVisible(m_loading);
    m_emptyLine->setVisible(!m_loading && m_items.isEmpty());
    if (!searchText().isEmpty())
        m_emptyLine->setText(tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    else if (isService())
        m_emptyLine->setText(
            tr2(QStringLiteral("Aún no has cotizado servicios"), QStringLiteral("No services quoted yet")));
    else
        m_emptyLine->setText(
            tr2(QStringLiteral("Aún no has registrado gastos"), QStringLiteral("No expenses recorded yet")));
    m_listBox->setVisible(!m_loading && !m_items.isEmpty());
    renderGrid();
}

void BudgetCatalogScreen::renderGrid() {
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_shownColumns = columns();
    const QList<ServiceSuggestion> items = ordered();
    for (int i = 0; i < items.size(); ++i) {
        QWidget *t = tile(items[i], m_listBox);
        m_grid->addWidget(t, i / m_shownColumns, i % m_shownColumns);
        t->show();
    }
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < m_shownColumns ? 1 : 0);
}

QWidget *BudgetCatalogScreen::tile(const ServiceSuggestion &item, QWidget *parent) {
    QPointer<BudgetCatalogScreen> self(this);
    auto *box = new CatalogTemplateTile(parent, [self, item] {
        if (self)
            self->edit(item);
    });
    box->setObjectName(QStringLiteral("template_%1").arg(item.id.value_or(0)));
    box->setAccessibleName(item.label);
    const ColorRole accent = isService() ? ColorRole::Income : ColorRole::Expense;
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    box->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    auto *icon = new IconTile(isService() ? QStringLiteral("design_services") : QStringLiteral("label"), accent,
                              isService() ? ColorRole::IncomeTint : ColorRole::ExpenseTint, kCatalogTileIcon, box);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *label = new TwoLineTemplateName(item.label, box);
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
