#pragma once

#include "api/result.h"
#include "models/sales.h"
#include "screens/ledger/home_routes.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ApiService;
class AppBar;
class AutoPaging;
class Button;
class CardGrid;
class ListPageBody;
class QTimer;
class SearchSortBar;
class Session;

enum class CustomerSort { Name, Recent };

// The business's customers: searched on the server as the user types, sorted
// on the device by name or by recency, shown as cards in one or two columns.
// A click opens the customer editor, a long press (or the card's context
// menu) deletes after a question, and "New customer" creates one. Closes
// with no value.
class CustomersScreen : public QWidget {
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
    // "DNI <dni>", else "RUC <ruc>", else nothing.
    static QString documentLine(const Customer &customer);
    // Cards per row for a screen of that width: two from 600 on.
    static int columnsFor(int width);

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);

    std::optional<QList<Customer>> customers() const { return m_customers; }
    QList<Customer> shownOrder() const { return ordered(m_customers.value_or(QList<Customer>()), m_sort); }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    CustomerSort sort() const { return m_sort; }
    AutoPaging *paging() const { return m_paging; }
    int columns() const;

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupHeader();
    void setupBody();
    void setupActions();
    void retranslate();
    void refreshSortMenu();
    void render();
    void renderEmpty();
    void renderList();
    void placeFab();
    QWidget *card(const Customer &customer, QWidget *parent);
    void onSearch(const QString &text);
    QString query() const;

    ApiService &m_api;
    Session &m_session;
    std::optional<QList<Customer>> m_customers;
    bool m_loading = true;
    std::optional<QString> m_error;
    CustomerSort m_sort = CustomerSort::Name;
    // One blank: no trimmed query equals it, so the first load always fetches.
    QString m_lastQuery = QStringLiteral(" ");
    CallHandle m_load;

    AppBar *m_appBar = nullptr;
    SearchSortBar *m_search = nullptr;
    QTimer *m_debounce = nullptr;
    ListPageBody *m_body = nullptr;
    CardGrid *m_grid = nullptr;
    AutoPaging *m_paging = nullptr;
    Button *m_fab = nullptr;
};
