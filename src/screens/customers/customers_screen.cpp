#include "screens/customers/customers_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/sales_api.h"
#include "l10n/locale_controller.h"
#include "screens/customers/customer_editor.h"
#include "screens/customers/customer_row.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/long_press.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCustomersSide = Metrics::kSpace16;
constexpr int kCustomersGap = Metrics::kSpace8;
constexpr int kCustomersFabRoom = 96; // below the last card, so the floating button never hides it

const QList<CustomerSort> kCustomerSorts{CustomerSort::Name, CustomerSort::Recent};

bool present(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

} // namespace

QList<Customer> CustomersScreen::ordered(const QList<Customer> &customers, CustomerSort sort) {
    QList<Customer> out = customers;
    if (sort == CustomerSort::Name)
        std::stable_sort(out.begin(), out.end(),
                         [](const Customer &a, const Customer &b) { return a.name.toLower() < b.name.toLower(); });
    else
        std::stable_sort(out.begin(), out.end(), [](const Customer &a, const Customer &b) { return a.id > b.id; });
    return out;
}

QString CustomersScreen::sortLabel(CustomerSort sort) {
    switch (sort) {
    case CustomerSort::Name: return tr2(QStringLiteral("Por nombre (A-Z)"), QStringLiteral("By name (A-Z)"));
    case CustomerSort::Recent: return tr2(QStringLiteral("Más recientes primero"), QStringLiteral("Newest first"));
    }
    return {};
}

QString CustomersScreen::documentLine(const Customer &customer) {
    if (present(customer.dni))
        return QStringLiteral("DNI ") + *customer.dni;
    if (present(customer.ruc))
        return QStringLiteral("RUC ") + *customer.ruc;
    return {};
}

int CustomersScreen::columnsFor(int width) { return CardGrid::columnsFor(width); }

HomeRoutes::Opener CustomersScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new CustomersScreen(api, session), context, std::move(done));
    };
}

CustomersScreen::CustomersScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("customersScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setupHeader();
    setupBody();
    setupActions();
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void CustomersScreen::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

void CustomersScreen::retranslate() {
    m_appBar->setTitle(tr2(QStringLiteral("Clientes"), QStringLiteral("Customers")));
    m_search->setHint(tr2(QStringLiteral("Buscar clientes…"), QStringLiteral("Search customers…")));
    refreshSortMenu();
    m_body->errorState()->setTitle(
        tr2(QStringLiteral("No se pudieron cargar los clientes"), QStringLiteral("Could not load customers")));
    m_fab->setCaption(tr2(QStringLiteral("Nuevo cliente"), QStringLiteral("New customer")));
}

void CustomersScreen::refreshSortMenu() {
    m_search->setSort<CustomerSort>(
        kCustomerSorts, m_sort, &CustomersScreen::sortLabel, [this](const CustomerSort &s) { setSort(s); },
        tr2(QStringLiteral("Ordenar"), QStringLiteral("Sort")));
}

void CustomersScreen::setupHeader() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    outer->addWidget(m_appBar);

    auto *searchRow = new QWidget(this);
    auto *searchLine = new QVBoxLayout(searchRow);
    searchLine->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace8);
    m_search = new SearchSortBar(QString(), searchRow);
    m_search->setObjectName(QStringLiteral("customerSearch"));
    connect(m_search, &SearchSortBar::changed, this, &CustomersScreen::onSearch);
    searchLine->addWidget(m_search);
    outer->addWidget(searchRow);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { load(false); });
}

void CustomersScreen::setupBody() {
    m_body = new ListPageBody(QStringLiteral("customers"), QStringLiteral("group"), this);
    m_body->setBottomRoom(kCustomersFabRoom);
    Button *retry = m_body->errorState()->retryButton();
    retry->setKind(Button::Kind::Outline);
    retry->setIconName(QStringLiteral("refresh"));
    connect(m_body, &ListPageBody::retry, this, [this] { load(); });
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);

    m_grid = new CardGrid(m_body->content());
    m_grid->setSpacing(kCustomersGap);
    m_grid->followWidth(this);
    m_body->contentLayout()->addWidget(m_grid);

    m_paging = new AutoPaging([this] { return m_customers ? int(m_customers->size()) : 0; }, this);
    m_paging->attach(m_body->scrollArea());
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &CustomersScreen::renderList);
    // Two across, the cards shown may no longer reach past the view.
    connect(m_grid, &CardGrid::columnsChanged, this, [this] {
        if (m_grid->footer())
            m_paging->scheduleFillCheck();
    });
}

void CustomersScreen::setupActions() {
    m_fab = new Button(QString(), Button::Kind::Primary, this);
    m_fab->setObjectName(QStringLiteral("newCustomer"));
    m_fab->setIconName(QStringLiteral("person_add"));
    m_fab->setCompact(true);
    m_fab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fab, &QPushButton::clicked, this, [this] { openEditor(); });
    addRefreshKeys(this, [this] { refresh(); });
}

void CustomersScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void CustomersScreen::placeFab() {
    const QSize size = m_fab->sizeHint().expandedTo(QSize(0, Metrics::kFabHeight));
    m_fab->setFixedSize(size);
    m_fab->move(width() - size.width() - kCustomersSide, height() - size.height() - kCustomersSide);
    m_fab->raise();
}

int CustomersScreen::columns() const { return m_grid->columns(); }

QString CustomersScreen::query() const { return m_search->text().trimmed(); }

void CustomersScreen::render() {
    const bool failed = !m_loading && m_error.has_value();
    const bool empty = !m_loading && !failed && (!m_customers || m_customers->isEmpty());
    renderEmpty();
    m_body->showState(m_loading, m_error, empty);
    renderList();
    placeFab();
}

// The empty view's words follow the search text as it is typed.
void CustomersScreen::renderEmpty() {
    const bool searching = !query().isEmpty();
    EmptyState *empty = m_body->emptyState();
    empty->setTitle(searching ? tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match"))
                              : tr2(QStringLiteral("Aún no hay clientes"), QStringLiteral("No customers yet")));
    empty->setMessage(searching ? QString()
                                : tr2(QStringLiteral("Agrega las personas y negocios a los que vendes, o se van "
                                                     "creando al registrar ventas."),
                                      QStringLiteral("Add the people and businesses you sell to, or they build up "
                                                     "as you record sales.")));
}

void CustomersScreen::renderList() {
    const bool shown = m_body->state() == ListPageBody::State::Content;
    const QList<Customer> customers = shown ? shownOrder() : QList<Customer>();
    m_grid->setPagedCards(
        shown, *m_paging, [&](int i) { return card(customers.at(i), m_grid); }, QStringLiteral("customersFooter"));
}

QWidget *CustomersScreen::card(const Customer &customer, QWidget *parent) {
    auto *row = new CustomerRow(customer, documentLine(customer), QStringLiteral("chevron_right"),
                                CustomerRow::Look::Card, parent);
    row->setObjectName(QStringLiteral("customer_%1").arg(customer.id));
    connect(row, &QAbstractButton::clicked, this, [this, customer] { openEditor(customer); });
    LongPress::attach(row, tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")),
                      [this, customer] { confirmDelete(customer); });
    return row;
}

void CustomersScreen::onSearch(const QString &) {
    renderEmpty();
    m_debounce->start();
}

void CustomersScreen::setSort(CustomerSort sort) {
    m_sort = sort;
    refreshSortMenu();
    render();
}

void CustomersScreen::refresh() {
    // A marker no trimmed query can equal, so the same query is fetched again.
    m_lastQuery = QString(QChar(u'\0'));
    load(false);
}

void CustomersScreen::load(bool spinner) {
    const QString q = query();
    if (!spinner && q == m_lastQuery)
        return;
    m_lastQuery = q;
    if (spinner) {
        m_loading = true;
        render();
    }
    QPointer<CustomersScreen> self(this);
    m_load = m_api.sales().fetchCustomers(CustomerFilter{false, kLimit, q}, this, [self, q](Result<QList<Customer>> r) {
        if (!self)
            return;
        if (r.ok()) {
            // An answer for a query typed over since is not this list.
            if (q != self->m_lastQuery)
                return;
            self->m_customers = r.value();
            self->m_error.reset();
            self->m_paging->resetPaging();
            self->m_body->scrollArea()->verticalScrollBar()->setValue(0);
        } else {
            self->m_error = errorText(r.error());
        }
        self->m_loading = false;
        self->render();
        emit self->loaded();
    });
}

void CustomersScreen::openEditor(const std::optional<Customer> &customer) {
    QPointer<CustomersScreen> self(this);
    CustomerEditor::edit(m_api, m_session, this, customer, this, [self](std::optional<Customer> saved) {
        if (self && saved)
            self->load();
    });
}

void CustomersScreen::confirmDelete(const Customer &customer) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Eliminar este cliente?"), QStringLiteral("Delete this customer?"));
    options.message = tr2(QStringLiteral("Las ventas anteriores conservan su registro. El cliente se quita de tu lista."),
                          QStringLiteral("Past sales keep their record. The customer is removed from your list."));
    options.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    options.cancelText = tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
    options.destructive = true;
    QPointer<CustomersScreen> self(this);
    const qint64 id = customer.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        // No handle kept: a second deletion must not drop the first one's answer.
        self->m_api.sales().deleteCustomer(id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, r.error().message());
            SnackBar::show(self, tr2(QStringLiteral("Cliente eliminado"), QStringLiteral("Customer deleted")));
            self->load();
        });
    });
}
