#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/products.h"
#include "models/sales.h"
#include "screens/routes/home_routes.h"
#include "screens/sales/sale_checkout_bar.h"
#include "ui/metrics.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ApiService;
class AppBar;
class AutoPaging;
class Button;
class CardGrid;
class LabelledAction;
class ListPageBody;
class QTimer;
class QVBoxLayout;
class ScanButton;
class SearchSortBar;
class Session;
struct SaleCustomer;

enum class SaleProductOrder { Name, StockLow, PriceHigh, PriceLow };

// The counter: the active catalogue, searched on the server and sorted here,
// a cart of units, packs and variants held within stock, the totals with a
// United States book's sales tax and a profit preview, and the checkout that
// asks who is buying and records the sale. After a recorded sale the sales
// book takes its place.
class SaleScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kCatalogueLimit = 100;
    // How long a row says a scanned product was added.
    static constexpr int kAddedMs = 1200;
    // The room under the list's last row.
    static constexpr int kListBottomRoom = Metrics::kSpace16;

    SaleScreen(ApiService &api, Session &session, QWidget *parent = nullptr);
    ~SaleScreen() override;

    // How the home screen's Sell tile opens it: pushed as a page.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    static QString orderLabel(SaleProductOrder order);
    // The rate without a trailing ".0": 7, 7.25, 6.625.
    static QString rateLabel(double rate);
    // Products with variants stay; one without leaves while it has a cart
    // line, unless it is the one staying (its row is still under the pointer).
    static QList<Product> catalogueOf(const QList<Product> &products, const QList<SaleLine> &cart,
                                      SaleProductOrder order, std::optional<qint64> staying = std::nullopt);
    // Units of stock one more of the line takes: its pack size for a pack line, else 1.
    static qint64 unitsEach(const SaleLine &line);
    // Units of the line's stock (its variant's, else its product's) that no
    // line of the cart takes yet: units and packs of the same article all count.
    qint64 unitsLeft(const SaleLine &line) const;
    static bool isCompactHeight(int height) { return height < SaleCheckoutBar::kCompactBelow; }
    // "12 in stock"; the pack's name ("Pack" when it has none) and its price.
    static QString inStockText(qint64 count);
    static QString packName(const Product &product);
    static Cents packPrice(const Product &product);

    const QList<SaleLine> &cart() const { return m_cart; }
    const QList<Product> &shown() const { return m_catalogue; }
    SaleProductOrder order() const { return m_order; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool hasCatalogue() const { return m_hasCatalogue; }
    std::optional<QString> error() const { return m_error; }
    std::optional<double> taxRate() const { return m_taxRate; }
    int pendingOrders() const { return m_pendingOrders; }
    AutoPaging *paging() const { return m_paging; }
    SaleCheckoutBar *checkout() const { return m_checkout; }

    Cents total() const;
    Cents taxableTotal() const;
    Cents tax() const;
    Cents grandTotal() const { return total() + tax(); }
    Cents cost() const;
    Cents profit() const { return total() - cost(); }
    qint64 itemCount() const;
    SaleTotals totals() const;

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);

    void load();
    void refresh();
    // Fetches unless query is the last one started; only the answer to the last one is shown.
    void search(const QString &query, bool showSpinner = false);
    void setOrder(SaleProductOrder order);
    // A click on a catalogue row: asks pack or unit, and which variant, when it has to.
    void add(const Product &product);
    // One more unit or pack, within the line's limit; done hears whether it was added.
    bool addLine(const Product &product, const std::optional<ProductVariant> &variant, bool asPack = false);
    void decrement(const QString &key);
    void scanned(const QString &code);
    // Asks who is buying, then records the cart.
    void record();
    void openSales();
    void openOrders();
    void openProducts();
    // The app bar's "More": the shortcuts the bar has no room for, and the price list's ways out.
    void openShortcuts();

signals:
    // A catalogue fetch went out, with its query.
    void catalogueRequested(const QString &query);
    // A catalogue answer (or failure) was applied.
    void loaded();
    void scanHandled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupHeader();
    void setupBody();
    void setupCheckout();
    void retranslate();
    void refreshSortMenu();
    void render();
    void renderActions();
    void renderList();
    void renderCart();
    void recompute();
    QWidget *catalogueRow(const Product &product, QWidget *parent);
    QWidget *catalogueRowOf(qint64 productId) const;
    void addFromRow(const Product &product);
    void keepRowAt(qint64 productId, int top);
    void checkStaying();
    QWidget *cartRow(const SaleLine &line, QWidget *parent);
    void pickPackOrUnit(const Product &product, std::function<void(bool asPack)> then);
    void pickVariant(const Product &product, std::function<void(const ProductVariant &)> then);
    void addFound(const Product &product, const std::optional<ProductVariant> &variant);
    qint64 inCart(const Product &product) const;
    void loadTaxRate();
    void loadPendingOrders();
    void send(const SaleCustomer &customer);
    void onSearchChanged(const QString &text);

    ApiService &m_api;
    Session &m_session;
    QList<SaleLine> m_cart;
    std::optional<QList<Product>> m_products;
    QList<Product> m_catalogue;
    QString m_searchText;
    SaleProductOrder m_order = SaleProductOrder::Name;
    QString m_lastQuery;
    bool m_hasCatalogue = false;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_busy = false;
    int m_pendingOrders = 0;
    std::optional<double> m_taxRate;
    QString m_homeState;
    CallHandle m_loadCall;
    CallHandle m_taxCall;
    CallHandle m_ordersCall;
    CallHandle m_saveCall;
    // The sale's client id: kept while the same cart is sent again after a
    // failure, so a sale whose answer was lost is not recorded twice.
    IdempotencyKey m_saleKey;

    AppBar *m_appBar = nullptr;
    LabelledAction *m_salesAction = nullptr;
    LabelledAction *m_ordersAction = nullptr;
    LabelledAction *m_productsAction = nullptr;
    LabelledAction *m_qrAction = nullptr;
    LabelledAction *m_moreAction = nullptr;
    QWidget *m_searchRow = nullptr;
    SearchSortBar *m_search = nullptr;
    ScanButton *m_scanButton = nullptr;
    QTimer *m_debounce = nullptr;
    ListPageBody *m_body = nullptr;
    Button *m_emptyButton = nullptr;
    QWidget *m_cartBox = nullptr;
    QVBoxLayout *m_cartRows = nullptr;
    QWidget *m_listSpinner = nullptr;
    QWidget *m_noMatch = nullptr;
    CardGrid *m_grid = nullptr;
    AutoPaging *m_paging = nullptr;
    SaleCheckoutBar *m_checkout = nullptr;
    // The product added by a click on its row, kept in the catalogue until
    // the pointer leaves that row, so clicks on the same spot add more of it.
    std::optional<qint64> m_staying;
    QTimer *m_stayCheck = nullptr;
    // Room added below a short list so that it could scroll the row back in place.
    int m_stayRoom = 0;
};
