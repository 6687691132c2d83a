#pragma once

#include "core/money.h"
#include "models/products.h"
#include "models/sales.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

enum class SaleProductOrder { Name, StockLow, PriceHigh, PriceLow };

// The sale as the counter holds it while it is made, and what the counter is
// doing: what its sections draw from. The counter alone changes it; a section
// reads it when it draws and reports what the user did.
struct SaleDraft {
    QList<SaleLine> cart;
    // The last catalogue the server answered; none before the first answer.
    std::optional<QList<Product>> products;
    // What the list shows of it: searched, sorted, the carted ones left out.
    QList<Product> catalogue;
    QString searchText;
    SaleProductOrder order = SaleProductOrder::Name;
    // Some answer held a product: an empty search then is no empty book.
    bool hasCatalogue = false;
    std::optional<QString> error;
    bool loading = true;
    bool busy = false;
    int pendingOrders = 0;
    std::optional<double> taxRate;
    QString homeState;
    // Products added by a click on their card, kept in the catalogue until
    // the pointer leaves the catalogue or a search is typed, so that the cards
    // stay where the pointer will click next.
    QSet<qint64> staying;

    // Products with variants stay; one without leaves while it has a cart
    // line, unless it is staying.
    static QList<Product> catalogueOf(const QList<Product> &products, const QList<SaleLine> &cart,
                                      SaleProductOrder order, const QSet<qint64> &staying = {});
    // Units of stock one more of the line takes: its pack size for a pack line, else 1.
    static qint64 unitsEach(const SaleLine &line);
    // "12 in stock"; the pack's name ("Pack" when it has none) and its price.
    static QString inStockText(qint64 count);
    static QString packName(const Product &product);
    static Cents packPrice(const Product &product);

    // The catalogue never came: the error takes the page.
    bool loadFailed() const { return error && !hasCatalogue; }
    // The book has no product to sell yet: the empty state takes the page.
    bool emptyBook() const { return !loadFailed() && !hasCatalogue && searchText.trimmed().isEmpty() && !loading; }
    bool showsList() const { return !loadFailed() && !emptyBook(); }

    // Units of the line's stock (its variant's, else its product's) that no
    // line of the cart takes yet: units and packs of the same article all count.
    qint64 unitsLeft(const SaleLine &line) const;
    // Units and packs of the product in the cart, whatever their variant.
    qint64 inCart(const Product &product) const;
    Cents total() const;
    Cents taxableTotal() const;
    Cents tax() const;
    Cents grandTotal() const { return total() + tax(); }
    Cents cost() const;
    Cents profit() const { return total() - cost(); }
    qint64 itemCount() const;
};
