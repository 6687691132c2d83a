#pragma once

#include "api/result.h"
#include "models/products.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"
#include "ui/search_texts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ApiService;
class LabelledAction;
class IconButton;
class ScanButton;
class Session;
class StockSteps;

enum class ProductSort { Name, StockLow, PriceHigh, PriceLow };

// The business's catalogue: every product of the active book as a card with
// its price and a stock stepper, searched, sorted and scanned for. A click on
// a card opens the product editor, a long press deletes. Stock steps show at
// once and travel through StockSteps, gathered per product. Closes with no value.
class ProductsScreen : public ListPage {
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

    const QList<Product> &products() const { return m_products; }
    // The products on view: the search and order applied to the last load.
    QList<Product> visible() const;
    ProductSort sort() const { return m_sort; }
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
    // Cards of a load are on view: those of a long catalogue's first
    // products while the rest is read, then the whole catalogue's.
    void cardsShown();

private:
    void setupHeader();
    void setupActions();
    void retranslate();
    void refreshSortMenu();
    // The catalogue's sharing actions.
    void openMore();
    int cardCount() const override { return int(m_order.size()); }
    QWidget *cardAt(int index) override;
    // A product's place in the whole list, for as long as the list and its
    // products stay as they are (a load, a stock step or the book's money
    // forgets them); the first products' cards are made anew.
    qint64 cardKey(int index) const override { return m_first ? -1 : m_order.at(index); }
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void renderEmpty(bool noMatch);
    void searchEdited(const QString &text) override;
    void recompute();
    void showFirst(const QList<Product> &first);
    // Where in `products` the ones visibleOf() gives are, in its order;
    // names: the products' lower-cased names.
    static QList<qsizetype> orderOf(const QList<Product> &products, SearchTexts &texts, SearchTexts &names,
                                    const QString &query, ProductSort sort);
    // The list the cards are of: the first products while the rest is read, else the whole.
    const QList<Product> &listed() const { return m_first ? *m_first : m_products; }
    QList<Product>::iterator find(qint64 productId);
    void applyStock(const Product &product);
    void undoStock(qint64 productId, qint64 delta, const CallError &error);

    ApiService &m_api;
    Session &m_session;
    StockSteps &m_steps;
    QList<Product> m_products;
    QList<qsizetype> m_order; // the cards' products, by their place in listed()
    SearchTexts m_searchTexts;
    SearchTexts m_names;
    // The first products on view while a long catalogue's rest is read.
    std::optional<QList<Product>> m_first;
    ProductSort m_sort = ProductSort::Name;
    CallHandle m_load;
    CallHandle m_scan;

    LabelledAction *m_aiAction = nullptr;
    IconButton *m_more = nullptr;
    ScanButton *m_scanButton = nullptr;
};
