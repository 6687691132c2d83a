#pragma once

#include "api/result.h"
#include "models/marketplace.h"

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
class SearchSortBar;
class Session;
class ShopPlaceLine;

// One listed shop's public price list: its items and their variants, with a
// cart filled here within the stock the shop publishes. The cart lives as long
// as the page; ordering hands a copy of it to the cart screen, and a placed
// order empties it and loads the list again. Closes with no value.
class MarketplaceShopScreen : public QWidget {
    Q_OBJECT
public:
    MarketplaceShopScreen(ApiService &api, Session &session, const MarketplaceShop &shop, QWidget *parent = nullptr);

    // The part of the shop's url after its last "/" (the whole url without one).
    static QString tokenOf(const QString &url);
    // The cart with one more of item (and variant): a new line, or that line
    // one higher within the stock kept in it.
    static QList<CartLine> added(const QList<CartLine> &cart, const MarketplaceItem &item,
                                 const std::optional<MarketplaceVariant> &variant);
    // Every variant of the item counts.
    static int inCart(const QList<CartLine> &cart, qint64 itemId);

    const MarketplaceShop &shop() const { return m_shop; }
    const std::optional<MarketplaceCatalog> &catalogue() const { return m_catalogue; }
    const QList<CartLine> &cart() const { return m_cart; }
    int cartCount() const;
    double cartTotal() const;
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

    // A loud load gives the list to the spinner; a quiet one keeps it.
    void load(bool quiet = false);
    // Adds one of the item, asking for the variant first when it has any.
    void add(const MarketplaceItem &item);
    void openCart();
    // What the cart screen answered: a placed purchase empties the cart.
    void cartClosed(const std::optional<Purchase> &placed);

signals:
    void loaded();

private:
    void setupHeader();
    void setupTop();
    void setupBody();
    void setupFooter();
    void retranslate();
    void render();
    void renderList();
    void renderCart();
    QWidget *deliveryBanner(QWidget *parent) const;
    QWidget *row(const MarketplaceItem &item, QWidget *parent);
    void addVariant(const MarketplaceItem &item, const MarketplaceVariant &variant);

    ApiService &m_api;
    Session &m_session;
    MarketplaceShop m_shop;
    std::optional<MarketplaceCatalog> m_catalogue;
    QList<CartLine> m_cart;
    bool m_loading = true;
    std::optional<QString> m_error;

    AppBar *m_appBar = nullptr;
    LabelledAction *m_purchases = nullptr;
    LabelledAction *m_bag = nullptr;
    ShopPlaceLine *m_place = nullptr;
    SearchSortBar *m_search = nullptr;
    ListPageBody *m_body = nullptr;
    CardGrid *m_grid = nullptr;
    AutoPaging *m_paging = nullptr;
    QWidget *m_footer = nullptr;
    Button *m_order = nullptr;
};
