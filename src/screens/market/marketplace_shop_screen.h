#pragma once

#include "models/marketplace.h"
#include "screens/market/market_list_page.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class ApiService;
class Button;
class LabelledAction;
class SearchSortBar;
class Session;
class ShopPlaceLine;

// One listed shop's public price list: its items and their variants, with a
// cart filled here within the stock the shop publishes. The cart lives as long
// as the page; ordering hands a copy of it to the cart screen, and a placed
// order empties it and loads the list again. Closes with no value.
class MarketplaceShopScreen : public MarketListPage {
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
    Cents cartTotal() const;

    // A loud load gives the list to the spinner; a quiet one keeps it.
    void load(bool quiet = false);
    // Adds one of the item, asking for the variant first when it has any.
    void add(const MarketplaceItem &item);
    void openCart();
    // What the cart screen answered: a placed purchase empties the cart.
    void cartClosed(const std::optional<Purchase> &placed);

protected:
    int cardCount() const override { return m_catalogue ? int(m_catalogue->items.size()) : 0; }
    QWidget *cardAt(int index) override;
    // Not over the error or the empty text, which have no pull-down either.
    void reload(bool quiet) override;
    void render() override;

private:
    void setupHeader();
    void setupTop();
    void setupFooter();
    void retranslate();
    void renderCart();
    QWidget *deliveryBanner(QWidget *parent) const;
    QWidget *row(const MarketplaceItem &item, QWidget *parent);
    void addVariant(const MarketplaceItem &item, const MarketplaceVariant &variant);

    ApiService &m_api;
    Session &m_session;
    MarketplaceShop m_shop;
    std::optional<MarketplaceCatalog> m_catalogue;
    QList<CartLine> m_cart;

    LabelledAction *m_purchases = nullptr;
    LabelledAction *m_bag = nullptr;
    ShopPlaceLine *m_place = nullptr;
    // The search asks on Enter, not on each edit.
    SearchSortBar *m_search = nullptr;
    // Above the items when the shop delivers.
    QPointer<QWidget> m_banner;
    QWidget *m_footer = nullptr;
    Button *m_order = nullptr;
};
