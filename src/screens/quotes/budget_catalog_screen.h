#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>

class ApiService;
class QTimer;

enum class BudgetCatalogKind { Service, Expense };

// The services (or the expenses) that the book's quotes taught the server,
// searched on the server and sorted here, as tiles that open the editing
// sheet. Closes with no value.
class BudgetCatalogScreen : public ListPage {
    Q_OBJECT
public:
    enum class Sort { Name, PriceHigh, PriceLow };

    BudgetCatalogScreen(ApiService &api, BudgetCatalogKind kind, QWidget *parent = nullptr);

    BudgetCatalogKind kind() const { return m_kind; }
    bool isService() const { return m_kind == BudgetCatalogKind::Service; }
    const QList<ServiceSuggestion> &items() const { return m_items; }
    QString lastQuery() const { return m_lastQuery; }
    Sort sort() const { return m_sort; }
    // The items in the chosen order.
    QList<ServiceSuggestion> ordered() const;

    // Fetches the query unless it was the last one started; quiet keeps the list on view.
    void search(const QString &query, bool quiet = false);
    // The same query again, quietly.
    void refresh();
    void setSort(Sort sort);
    // Opens the sheet for a template with an id.
    void edit(const ServiceSuggestion &item);

    // How many templates a fetch asks for: the screen has no paging.
    static constexpr int kFetchLimit = 80;

signals:
    // A fetch went out with this query.
    void fetchStarted(const QString &query);
    // A fetch's answer was applied or dropped, or it failed.
    void fetchEnded();

protected:
    int cardCount() const override { return int(m_shown.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool) override { refresh(); }
    void render() override;
    void searchEdited(const QString &text) override;

private:
    void retranslate();
    QWidget *tile(const ServiceSuggestion &item, QWidget *parent);
    QString searchText() const;

    ApiService &m_api;
    BudgetCatalogKind m_kind;
    Sort m_sort = Sort::Name;
    // One space, so the first fetch (of the empty query) differs from it.
    QString m_lastQuery = QStringLiteral(" ");
    QList<ServiceSuggestion> m_items;
    QList<ServiceSuggestion> m_shown; // in the chosen order
    CallHandle m_fetch;

    QTimer *m_debounce = nullptr;
};
