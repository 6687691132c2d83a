#pragma once

#include "api/result.h"
#include "models/products.h"
#include "screens/ledger/home_routes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class ApiService;
class AppBar;
class AutoPaging;
class Button;
class CardGrid;
class LabelledAction;
class IconButton;
class ListPageBody;
class ScanButton;
class SearchSortBar;
class Session;
class StockSteps;

enum class ProductSort { Name, StockLow, PriceHigh, PriceLow };

// The business's catalogue: every product of the active book as a card with
// its price and a stock stepper, searched, sorted and scanned for. A click on
// a card opens the product editor, a long press deletes. Stock steps show at
// once and travel through StockSteps, gathered per product. Closes with no value.
class ProductsScreen : public QWidget {
    Q_OBJECT
public:
    // Without steps, the ones beside the client.
    ProductsScreen(ApiService &api, Session &session, StockSteps *steps = nullptr, QWidget *parent = nullptr);
    ~ProductsScreen() override;

    // How the home screen (and its alerts) open it: pushed as a page.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The categories of the last successful load, for the editor's suggestions;
    // they outlive the screen. Distinct, trimmed, non-empty, in code-unit order.
    static QStringList knownCategories();
    static QStringList categoriesOf(const QList<Product> &products);

    // The products whose name, code or barcode holds the lower-cased query, in the given order.
    static QList<Product> visibleOf(const QList<Product> &products, const QString &query, ProductSort sort);
    static QString sortLabel(ProductSort sort);
    // Cards per row for a window of that width: two from 600 on.
    static int columnsFor(int width);

    const QList<Product> &products() const { return m_products; }
    // The products on view: the search and order applied to the last load.
    const QList<Product> &visible() const { return m_shown; }
    QString query() const { return m_query; }
    ProductSort sort() const { return m_sort; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    AutoPaging *paging() const { return m_paging; }
    SearchSortBar *searchBar() const { return m_search; }
    StockSteps &steps() const { return m_steps; }

    // A loud load gives the body to the spinner; a quiet one keeps the list on view.
    void load(bool quiet = false);
    void setSort(ProductSort sort);
    // One click on a card's stepper: shown at once, sent with the product's other clicks.
    void restock(qint64 productId, int step);
    // Asks first; only an explicit "Delete" deletes.
    void confirmDelete(const Product &product);
    // The editor for a product, or a new one (optionally holding a barcode).
    void openEditor(const std::optional<Product> &product = std::nullopt,
                    const std::optional<QString> &barcode = std::nullopt);
    // The product that carries the code opens in the editor; an unknown code starts a new one.
    void scanToOpen(const QString &code);
    // The assistant's price list; the list reloads when it added products.
    void openCatalogueAi();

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
    // The catalogue's sharing actions.
    void openMore();
    void render();
    void renderList();
    void renderEmpty(bool noMatch);
    void placeFab();
    QWidget *card(const Product &product, QWidget *parent);
    void onSearchEdited(const QString &text);
    void recompute();
    QList<Product>::iterator find(qint64 productId);
    void applyStock(const Product &product);
    void undoStock(qint64 productId, qint64 delta, const CallError &error);

    ApiService &m_api;
    Session &m_session;
    StockSteps &m_steps;
    QList<Product> m_products;
    QList<Product> m_shown;
    QString m_query;
    ProductSort m_sort = ProductSort::Name;
    bool m_loading = true;
    std::optional<QString> m_error;
    CallHandle m_load;
    CallHandle m_scan;

    AppBar *m_appBar = nullptr;
    LabelledAction *m_aiAction = nullptr;
    IconButton *m_more = nullptr;
    QWidget *m_searchRow = nullptr;
    SearchSortBar *m_search = nullptr;
    ScanButton *m_scanButton = nullptr;
    ListPageBody *m_body = nullptr;
    CardGrid *m_grid = nullptr;
    AutoPaging *m_paging = nullptr;
    Button *m_fab = nullptr;
};
