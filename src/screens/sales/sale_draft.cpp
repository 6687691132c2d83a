/*
 * Works out what the counter shows and charges from the draft's products and cart: the products
 * still on offer, the stock left and the money totals. The totals, counts and stock left are added
 * up from the cart at every call, so a changed cart needs no update step for them. catalogueOf()
 * instead returns a list that the caller keeps, and it must be asked again when its inputs change.
 * unitsEach() turns lines into stock units for both unitsLeft() and cost(), so packs weigh the
 * same in stock and in profit.
 */
#include "screens/sales/sale_draft.h"

#include "l10n/locale_controller.h"

#include <algorithm>

QString SaleDraft::inStockText(qint64 count) {
    return tr2(QStringLiteral("%1 en stock"), QStringLiteral("%1 in stock")).arg(count);
}

QString SaleDraft::packName(const Product &p) {
    return p.packLabel.value_or(tr2(QStringLiteral("Paquete"), QStringLiteral("Pack")));
}

// A pack without a total of its own costs its size times the unit price: 6 units at 2.50 make
// 15.00. With no size either, it is the price of one unit.
Cents SaleDraft::packPrice(const Product &p) {
    return p.packTotal ? *p.packTotal : p.salePrice * p.packSize.value_or(1);
}

QList<Product> SaleDraft::catalogueOf(const QList<Product> &products, const QList<SaleLine> &cart,
                                      SaleProductOrder order, const QSet<qint64> &staying) {
    // A row points into products, which outlives the call, so sorting moves small rows and not
    // whole products.
    struct Row {
        const Product *product;
        QString name;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(products.size()));
    for (const Product &p : products) {
        const bool carted = !p.hasVariants() && std::any_of(cart.begin(), cart.end(),
                                                            [&p](const SaleLine &l) { return l.product.id == p.id; });
        // The lower-case name is made once per row, and only for the order that reads it, not in
        // each comparison.
        if (!carted || staying.contains(p.id))
            rows.push_back({&p, order == SaleProductOrder::Name ? p.name.toLower() : QString()});
    }
    switch (order) {
    case SaleProductOrder::Name:
        // A stable sort leaves equal rows in the order they came in, so ties do not swap places
        // between two redraws.
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.name < b.name; });
        break;
    case SaleProductOrder::StockLow:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.product->stockQty < b.product->stockQty; });
        break;
    case SaleProductOrder::PriceHigh:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.product->salePrice > b.product->salePrice; });
        break;
    case SaleProductOrder::PriceLow:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.product->salePrice < b.product->salePrice; });
        break;
    }
    QList<Product> out;
    out.reserve(qsizetype(rows.size()));
    for (const Row &r : rows)
        out.append(*r.product);
    return out;
}

qint64 SaleDraft::unitsEach(const SaleLine &line) {
    // A pack size that is missing, zero or negative counts as 1, so one more pack takes at least
    // one unit.
    return line.asPack ? qMax<qint64>(1, line.product.packSize.value_or(1)) : 1;
}

// Both lines hold the variant of one id, or neither holds a saved variant.
// Told by plain flags and ids: comparing two optional ids made on the spot
// had GCC read one "maybe uninitialized".
namespace {
bool sameSavedVariant(const SaleLine &a, const SaleLine &b) {
    const bool aSaved = a.variant && a.variant->id;
    const bool bSaved = b.variant && b.variant->id;
    // With equal flags, aSaved means that both ids exist, so neither is read when it is missing.
    return aSaved == bSaved && (!aSaved || *a.variant->id == *b.variant->id);
}
} // namespace

qint64 SaleDraft::unitsLeft(const SaleLine &line) const {
    // With a stock of 12, a line of 1 pack of 6 and a line of 2 units leave 12 - 6 - 2 = 4. The
    // line asked about need not be in the cart; if it is, its own quantity is taken off too.
    qint64 left = line.variant ? line.variant->stockQty : line.product.stockQty;
    for (const SaleLine &l : cart)
        if (l.product.id == line.product.id && sameSavedVariant(l, line))
            left -= l.quantity * unitsEach(l);
    return left;
}

qint64 SaleDraft::inCart(const Product &product) const {
    qint64 n = 0;
    for (const SaleLine &l : cart)
        if (l.product.id == product.id)
            n += l.quantity;
    return n;
}

Cents SaleDraft::total() const {
    return Cents::sum(cart, [](const SaleLine &l) { return l.lineTotal(); });
}

Cents SaleDraft::taxableTotal() const {
    return Cents::sum(cart, [](const SaleLine &l) { return l.product.taxable ? l.lineTotal() : Cents(); });
}

// The server's rate on the taxable lines, rounded as it rounds (to whole
// units in a currency without decimals).
Cents SaleDraft::tax() const { return taxRate ? taxableTotal().percent(*taxRate, defaultCurrency()) : Cents(); }

Cents SaleDraft::cost() const {
    // The cost price is per unit: 2 packs of 6 cost 12 times it.
    return Cents::sum(cart, [](const SaleLine &l) { return l.product.costPrice * (l.quantity * unitsEach(l)); });
}

// A pack is one item whatever its size: 3 units and 2 packs of 6 give 5.
qint64 SaleDraft::itemCount() const {
    qint64 n = 0;
    for (const SaleLine &l : cart)
        n += l.quantity;
    return n;
}
