#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "screens/routes/home_routes.h"
#include "screens/sales/sale_checkout_bar.h"
#include "screens/sales/sale_draft.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ApiService;
class AutoPaging;
class Button;
class ListPageBody;
class QTimer;
class SaleCartSection;
class SaleCatalogueSection;
class SaleHeaderSection;
class Session;
struct SaleCustomer;

// The counter: the active catalogue, searched on the server and sorted here,
// a cart of units, packs and variants held within stock, the totals with a
// United States book's sales tax and a profit preview, and the checkout that
// asks who is buying and records the sale. After a recorded sale the sales
// book takes its place. What it shows is its sections'; what they ask, and
// every call, is its own.
class SaleScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kCatalogueLimit = 100;
    // How long a row says a scanned product was added.
    static constexpr int kAddedMs = 1200;

    SaleScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen's Sell tile opens it: pushed as a page.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);
    // The rate without a trailing ".0": 7, 7.25, 6.625.
    static QString rateLabel(double rate);

    const QList<SaleLine> &cart() const { return m_draft.cart; }
    const QList<Product> &shown() const { return m_draft.catalogue; }
    bool isLoading() const { return m_draft.loading; }
    bool isBusy() const { return m_draft.busy; }
    std::optional<double> taxRate() const { return m_draft.taxRate; }
    int pendingOrders() const { return m_draft.pendingOrders; }
    AutoPaging *paging() const;
    SaleCheckoutBar *checkout() const { return m_checkout; }
    Cents tax() const { return m_draft.tax(); }
    Cents grandTotal() const { return m_draft.grandTotal(); }
    Cents cost() const { return m_draft.cost(); }
    Cents profit() const { return m_draft.profit(); }

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);

    // Fetches unless query is the last one started; only the answer to the last one is shown.
    void search(const QString &query, bool showSpinner = false);
    // A click on a catalogue row: asks pack or unit, and which variant, when it has to.
    void add(const Product &product);
    // One more unit or pack, within the line's limit; done hears whether it was added.
    bool addLine(const Product &product, const std::optional<ProductVariant> &variant, bool asPack = false);
    void decrement(const QString &key);
    void scanned(const QString &code);
    // Asks who is buying, then records the cart.
    void record();

signals:
    // A catalogue fetch went out, with its query.
    void catalogueRequested(const QString &query);
    // A catalogue answer (or failure) was applied.
    void loaded();
    void scanHandled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // sale_screen.cpp: the sections, drawing, the catalogue's calls.
    void setupHeader();
    void setupBody();
    void retranslate();
    void render();
    void recompute();
    void load();
    void setOrder(SaleProductOrder order);
    // sale_cart.cpp: the cart as the sections ask, the tax and the orders, the other screens, recording.
    void addFound(const Product &product, const std::optional<ProductVariant> &variant);
    void loadTaxRate();
    void loadPendingOrders();
    void openSales();
    void openOrders();
    void openProducts();
    void send(const SaleCustomer &customer);

    ApiService &m_api;
    Session &m_session;
    // What the sections draw from.
    SaleDraft m_draft;
    QString m_lastQuery;
    CallHandle m_loadCall;
    CallHandle m_taxCall;
    CallHandle m_ordersCall;
    CallHandle m_saveCall;
    // The sale's client id: kept while the same cart is sent again after a
    // failure, so a sale whose answer was lost is not recorded twice.
    IdempotencyKey m_saleKey;

    QTimer *m_debounce = nullptr;
    ListPageBody *m_body = nullptr;
    Button *m_emptyButton = nullptr;
    SaleCheckoutBar *m_checkout = nullptr;
    SaleHeaderSection *m_header = nullptr;
    SaleCartSection *m_cart = nullptr;
    SaleCatalogueSection *m_catalogue = nullptr;
};
