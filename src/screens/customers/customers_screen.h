#pragma once

#include "api/result.h"
#include "models/sales.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class QTimer;
class Session;

enum class CustomerSort { Name, Recent };

// The business's customers: searched on the server as the user types, sorted
// on the device by name or by recency, shown as cards in one or two columns.
// A click opens the customer editor, a long press (or the card's context
// menu) deletes after a question, and "New customer" creates one. Closes
// with no value.
class CustomersScreen : public ListPage {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;
    static constexpr int kDebounceMs = 300;

    CustomersScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen opens it: pushed as a page, closing with nothing.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // A copy of customers in the given order: names lower-cased and compared
    // as texts, or the highest id (the newest) first.
    static QList<Customer> ordered(const QList<Customer> &customers, CustomerSort sort);
    static QString sortLabel(CustomerSort sort);
    // "DNI <dni>", else the tax ID under its label ("RUC <ruc>" in a Peruvian
    // book), else nothing.
    static QString documentLine(const Customer &customer);

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);

    std::optional<QList<Customer>> customers() const { return m_customers; }
    QList<Customer> shownOrder() const { return ordered(m_customers.value_or(QList<Customer>()), m_sort); }
    CustomerSort sort() const { return m_sort; }

    // With the spinner, the body gives way to it at once; without it, an
    // unchanged query fetches nothing and the current view stays meanwhile.
    void load(bool spinner = true);
    // F5 or Ctrl+R: fetches again whatever the query.
    void refresh();
    void setSort(CustomerSort sort);
    // The editor for that customer, or for a new one; a save reloads.
    void openEditor(const std::optional<Customer> &customer = std::nullopt);
    // Asks first; only an explicit "Delete" deletes.
    void confirmDelete(const Customer &customer);

signals:
    // A load's answer was applied (success or failure).
    void loaded();

private:
    void setupHeader();
    void setupActions();
    void retranslate();
    void refreshSortMenu();
    int cardCount() const override { return int(m_shown.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override;
    void render() override;
    void renderEmpty();
    void searchEdited(const QString &text) override;
    QString typedQuery() const;

    ApiService &m_api;
    Session &m_session;
    std::optional<QList<Customer>> m_customers;
    // The cards' order, worked out at each drawing.
    QList<Customer> m_shown;
    CustomerSort m_sort = CustomerSort::Name;
    // One blank: no trimmed query equals it, so the first load always fetches.
    QString m_lastQuery = QStringLiteral(" ");
    CallHandle m_load;

    QTimer *m_debounce = nullptr;
};
