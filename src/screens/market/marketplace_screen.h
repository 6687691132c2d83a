#pragma once

#include "models/marketplace.h"
#include "screens/routes/home_routes.h"
#include "screens/market/market_list_page.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class ApiService;
class Button;
class LabelledAction;
class SearchSortBar;
class Session;

// The shops other books listed near the active book's shop: within a radius
// chosen from a menu or typed, narrowed by words that match a shop or what
// it sells, as paged cards in one or two columns. A card opens the shop's
// page, its place line the map sheet. Without a shop location nothing is
// searched and a prompt leads to the book settings. Closes with no value.
class MarketplaceScreen : public MarketListPage {
    Q_OBJECT
public:
    static constexpr double kFirstRadiusKm = 5.0;
    static constexpr double kLeastRadiusKm = 1.0;
    static constexpr double kMostRadiusKm = 500.0;

    MarketplaceScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen's account menu opens it: pushed as a page.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The menu's radii: 2, 5, 10, 25 and the current one, once each, ascending.
    static QList<double> radiusChoices(double current);
    // "<n> km", n truncated toward zero.
    static QString radiusLabel(double km);
    // What a typed radius does: none (nothing changes) for a text that is not
    // a finite decimal or for a value of 0 or less, else the value within 1..500.
    static std::optional<double> typedRadius(const QString &text);
    // The active book's point, when it has both coordinates.
    std::optional<std::pair<double, double>> origin() const;

    const QList<MarketplaceShop> &shops() const { return m_shops; }
    double radius() const { return m_radiusKm; }

    // A loud search gives the body to the spinner; a quiet one keeps the list.
    void search(bool quiet = false);
    // A radius picked from the menu; any value searches again.
    void chooseRadius(double km);
    // The radius dialog; a usable answer sets the radius and searches.
    void askRadius();
    void openShop(const MarketplaceShop &shop);
    void openSettings();

protected:
    int cardCount() const override { return int(m_shops.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { search(quiet); }
    void render() override;

private:
    void setupHeader();
    void setupSearchRow();
    void retranslate();
    void renderEmpty(bool located);
    void openRadiusMenu();
    void openLocationSettings();
    QWidget *card(const MarketplaceShop &shop, QWidget *parent);

    ApiService &m_api;
    Session &m_session;
    QList<MarketplaceShop> m_shops;
    double m_radiusKm = kFirstRadiusKm;

    LabelledAction *m_purchases = nullptr;
    // The search asks on Enter, not on each edit, with the radius beside it.
    QWidget *m_searchRow = nullptr;
    SearchSortBar *m_search = nullptr;
    Button *m_radius = nullptr;
    Button *m_locate = nullptr;
};
