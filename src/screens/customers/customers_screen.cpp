/*
 * Shows the customers fetched from the backend as cards that can be searched, sorted, edited and
 * deleted. Typing restarts a timer whose timeout calls load, which stores the answer in
 * m_customers and calls render; render refreshes m_shown, the list from which cardAt builds each
 * card. Changing the order only renders again, while a saved edit or a deletion marks the page as
 * changed and loads anew. m_lastQuery ties these paths together: it prevents repeated fetches and
 * identifies answers to an outdated search.
 */
#include "screens/customers/customers_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/sales_api.h"
#include "l10n/locale_controller.h"
#include "shell/customer_editor.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/customer_row.h"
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

const QList<CustomerSort> kCustomerSorts{CustomerSort::Name, CustomerSort::Recent};

// Text made only of spaces counts as absent, just like a missing value.
bool present(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

} // namespace

// Sorts a copy, so the fetched list keeps its own order. The sort is stable: customers whose names
// differ only in case, such as "Ana" and "ANA", stay in the order they came in. The other order
// puts higher ids first, so id 12 comes before id 7.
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

// Yields one document at most: the DNI wins when both are filled in, and a customer with neither
// gets an empty line.
QString CustomersScreen::documentLine(const Customer &customer) {
    if (present(customer.dni))
        return QStringLiteral("DNI ") + *customer.dni;
    // The tax ID under the customer's own label: "RUC" in a Peruvian book, the neutral one elsewhere.
    if (present(customer.ruc))
        return CustomerEditor::labelsFor(customer).last() + u' ' + *customer.ruc;
    return {};
}

HomeRoutes::Opener CustomersScreen::homeOpener(ApiService &api, Session &session) {
    // The opener holds references to api and session, so both must outlive it. If no navigator is
    // found for the home widget, nothing is opened.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new CustomersScreen(api, session), context, std::move(done));
    };
}

CustomersScreen::CustomersScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("customers"), QStringLiteral("group"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("customersScreen"));
    // Header and actions come before the language callback because retranslate and render use the
    // search bar and the fab they create.
    setupHeader();
    setupActions();
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void CustomersScreen::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

void CustomersScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Clientes"), QStringLiteral("Customers")));
    searchBar()->setHint(tr2(QStringLiteral("Buscar clientes…"), QStringLiteral("Search customers…")));
    refreshSortMenu();
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudieron cargar los clientes"), QStringLiteral("Could not load customers")));
    fab()->setCaption(tr2(QStringLiteral("Nuevo cliente"), QStringLiteral("New customer")));
}

void CustomersScreen::refreshSortMenu() {
    showSorts<CustomerSort>(kCustomerSorts, m_sort, &CustomersScreen::sortLabel, [this](CustomerSort s) { setSort(s); });
}

void CustomersScreen::setupHeader() {
    addSearch(QStringLiteral("customerSearch"));
    m_debounce = new QTimer(this);
    // Single shot and restarted by searchEdited on each edit, so a burst of typing ends in one
    // load once the pause has lasted the full interval.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { load(false); });
    Button *retry = listBody()->errorState()->retryButton();
    retry->setKind(Button::Kind::Outline);
    retry->setIconName(QStringLiteral("refresh"));
}

void CustomersScreen::setupActions() {
    addFab(QStringLiteral("newCustomer"), QStringLiteral("person_add"));
    connect(fab(), &QPushButton::clicked, this, [this] { openEditor(); });
}

// A quiet reload goes through refresh and load(false), so the cards stay up instead of giving way
// to the loading state.
void CustomersScreen::reload(bool quiet) {
    if (quiet)
        refresh();
    else
        load();
}

QString CustomersScreen::typedQuery() const { return searchBar()->text().trimmed(); }

void CustomersScreen::render() {
    // Loading, failed and empty exclude each other. An error counts only once loading is over, and
    // a failed first load, where m_customers has no value yet, is reported as failed and not as
    // empty.
    const bool failed = !isLoading() && error().has_value();
    const bool empty = !isLoading() && !failed && (!m_customers || m_customers->isEmpty());
    // Must precede showList, as cardAt looks up its customers in m_shown by index.
    m_shown = shownOrder();
    renderEmpty();
    showList(isLoading(), error(), empty);
}

// The empty view's words follow the search text as it is typed.
void CustomersScreen::renderEmpty() {
    if (!typedQuery().isEmpty())
        return setEmptyTexts(QStringLiteral("group"),
                             tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    setEmptyTexts(QStringLiteral("group"), tr2(QStringLiteral("Aún no hay clientes"), QStringLiteral("No customers yet")),
                  tr2(QStringLiteral("Agrega las personas y negocios a los que vendes, o se van "
                                     "creando al registrar ventas."),
                      QStringLiteral("Add the people and businesses you sell to, or they build up "
                                     "as you record sales.")));
}

QWidget *CustomersScreen::cardAt(int index) {
    // The index must lie within m_shown. The handlers below capture the customer by value, because
    // m_shown is replaced at the next render while this reference would still point into the old
    // list.
    const Customer &customer = m_shown.at(index);
    auto *row = new CustomerRow(customer, documentLine(customer), QStringLiteral("chevron_right"),
                                CustomerRow::Look::Card, grid());
    row->setObjectName(QStringLiteral("customer_%1").arg(customer.id));
    connect(row, &QAbstractButton::clicked, this, [this, customer] { openEditor(customer); });
    LongPress::attach(row, tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")),
                      [this, customer] { confirmDelete(customer); });
    return row;
}

void CustomersScreen::searchEdited(const QString &) {
    // The wording changes at once, while the fetch waits for the timer. The text is read from the
    // search bar, so the argument is not needed.
    renderEmpty();
    m_debounce->start();
}

// Works on the customers already loaded; no request is sent. The menu is rebuilt so that it marks
// the new choice.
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

// Fetches the customers for the typed text. Without the spinner, a query equal to the last one is
// skipped: after "ana", typing a trailing space trims back to "ana" and sends nothing. With the
// spinner the fetch is made regardless. refresh gets past the check by changing m_lastQuery first.
void CustomersScreen::load(bool spinner) {
    const QString q = typedQuery();
    if (!spinner && q == m_lastQuery)
        return;
    m_lastQuery = q;
    if (spinner) {
        // The loading flag has to be set before render, which reads it to choose what to show.
        setLoading(true);
        render();
    }
    // The pointer turns null when the screen is destroyed, so a late answer ends at the check
    // inside the callback.
    QPointer<CustomersScreen> self(this);
    m_load = m_api.sales().fetchCustomers(CustomerFilter{false, kLimit, q}, this, [self, q](Result<QList<Customer>> r) {
        if (!self)
            return;
        if (r.ok()) {
            // An answer for a query typed over since is not this list.
            if (q != self->m_lastQuery)
                return;
            self->m_customers = r.value();
            self->setError(std::nullopt);
            self->setQuery(q);
            self->startOver();
        } else {
            // m_customers is left as it was, so a failed load does not discard the customers
            // fetched earlier.
            self->setError(errorText(r.error()));
        }
        // Loading ends before render, since render reports neither an error nor an empty list
        // while the flag is set. loaded() comes last, when the view already matches the answer.
        self->setLoading(false);
        self->render();
        emit self->loaded();
    });
}

// Edits the given customer, or creates one when none is given, as the fab does. A result without a
// customer means nothing was saved, and the list is left alone.
void CustomersScreen::openEditor(const std::optional<Customer> &customer) {
    QPointer<CustomersScreen> self(this);
    CustomerEditor::edit(m_api, m_session, this, customer, this, [self](std::optional<Customer> saved) {
        if (!self || !saved)
            return;
        Navigator::markChanged(self);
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
    // Only the id is copied, because the answer comes after this call may have returned and the
    // referenced customer may be gone.
    const qint64 id = customer.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        // No handle kept: a second deletion must not drop the first one's answer.
        self->m_api.sales().deleteCustomer(id, self, [self](Result<void> r) {
            if (!self)
                return;
            // On failure the message is all that happens: the page is not marked as changed and
            // the card stays.
            if (!r.ok())
                return SnackBar::show(self, failureText(r.error()));
            Navigator::markChanged(self);
            SnackBar::show(self, tr2(QStringLiteral("Cliente eliminado"), QStringLiteral("Customer deleted")));
            // The card is not removed by hand; it disappears when the reloaded list no longer
            // contains the customer.
            self->load();
        });
    });
}
