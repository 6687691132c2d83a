/*
 * Builds catalogue products, their colour and size variants, assistant drafts and payment methods
 * from server JSON, and turns them into short display texts. Product::fromJson reads its variants
 * as a nested list, and a variant can go back out through ProductVariant::toJson. Edits work on
 * copies: copyWith and withStock leave the object they are called on unchanged. The two text
 * builders, label and accountLine, share one test for blank parts and one separator.
 */
#include "models/products.h"
#include "models/json_or_null.h"
#include "models/label_dot.h"

#include <QJsonValue>
#include <QStringList>

namespace {

// None, an empty text and a text of spaces all count as blank. Only the test trims: callers append
// the text with its spaces as stored.
bool isShown(const std::optional<QString> &part) { return part && !part->trimmed().isEmpty(); }

} // namespace

ProductVariant ProductVariant::newCombination(std::optional<QString> colour, std::optional<QString> size,
                                              Cents productSalePrice) {
    // Id, own price, SKU and barcode stay none, stock starts at 0 and the variant is active. The
    // product's price goes into salePrice alone, so toJson sends no price for it.
    ProductVariant v;
    v.colour = std::move(colour);
    v.size = std::move(size);
    v.salePrice = productSalePrice;
    return v;
}

QString ProductVariant::label() const {
    QStringList parts;
    if (isShown(colour))
        parts.append(*colour);
    if (isShown(size))
        parts.append(*size);
    return parts.isEmpty() ? QStringLiteral("\u2014") : parts.join(kLabelDot);
}

ProductVariant ProductVariant::copyWith(std::optional<Cents> ownPrice, bool clearOwnPrice,
                                        std::optional<qint64> stockQty) const {
    ProductVariant v = *this;
    // Own price 12.00 with clearOwnPrice set ends as none, even if a new price is passed too.
    // Passing no price and no clear flag keeps 12.00.
    if (clearOwnPrice)
        v.ownPrice.reset();
    else if (ownPrice)
        v.ownPrice = ownPrice;
    // Zero is a real value here: passing 0 empties the stock, passing none keeps it.
    if (stockQty)
        v.stockQty = *stockQty;
    return v;
}

ProductVariant ProductVariant::fromJson(const JsonReader &r) {
    ProductVariant v;
    v.id = r.wholeOpt("id");
    v.colour = r.textOpt("colour");
    v.size = r.textOpt("size");
    v.sku = r.textOpt("sku");
    v.barcode = r.textOpt("barcode");
    v.salePrice = r.cents("salePrice");
    v.ownPrice = r.centsOpt("ownPrice");
    v.stockQty = r.whole("stockQty");
    v.active = r.flag("active", true);
    return v;
}

// Not the mirror of fromJson: the own price leaves under "salePrice", the key fromJson reads as
// the effective price. The four texts keep their keys, but a missing own price drops its key
// altogether.
QJsonObject ProductVariant::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("colour"), jsonOrNull(colour));
    o.insert(QStringLiteral("size"), jsonOrNull(size));
    o.insert(QStringLiteral("sku"), jsonOrNull(sku));
    o.insert(QStringLiteral("barcode"), jsonOrNull(barcode));
    if (ownPrice)
        o.insert(QStringLiteral("salePrice"), ownPrice->toJson());
    o.insert(QStringLiteral("stockQty"), stockQty);
    o.insert(QStringLiteral("active"), active);
    return o;
}

// An empty result can mean no variants at all or none left to sell; hasVariants tells the two
// apart.
QList<ProductVariant> Product::sellableVariants() const {
    QList<ProductVariant> out;
    for (const ProductVariant &v : variants)
        if (v.active && v.stockQty > 0)
            out.append(v);
    return out;
}

// Only the product's own count changes; the stock of its variants stays as it was.
Product Product::withStock(qint64 stock) const {
    Product p = *this;
    p.stockQty = stock;
    return p;
}

Product Product::fromJson(const JsonReader &r) {
    Product p;
    p.id = r.requiredInteger("id");
    p.name = r.text("name");
    p.sku = r.textOpt("sku");
    p.description = r.textOpt("description");
    p.salePrice = r.cents("salePrice");
    p.costPrice = r.cents("costPrice");
    p.stockQty = r.whole("stockQty");
    p.active = r.flag("active", true);
    p.imageUrl = r.textOpt("imageUrl");
    p.category = r.textOpt("category");
    p.taxable = r.flag("taxable", true);
    p.barcode = r.textOpt("barcode");
    p.packSize = r.wholeOpt("packSize");
    p.packTotal = r.centsOpt("packTotal");
    p.packLabel = r.textOpt("packLabel");
    p.variants = r.list<ProductVariant>("variants");
    return p;
}

ProductDraft ProductDraft::fromJson(const JsonReader &r) {
    ProductDraft d;
    d.name = r.text("name");
    d.description = r.text("description");
    d.sku = r.text("sku");
    d.category = r.text("category");
    d.salePrice = r.cents("salePrice");
    d.costPrice = r.cents("costPrice");
    d.stockQty = r.whole("stockQty");
    d.notes = r.text("notes");
    return d;
}

PaymentMethod PaymentMethod::fromJson(const JsonReader &r) {
    PaymentMethod m;
    m.id = r.requiredWhole("id");
    m.kind = r.text("kind", m.kind);
    m.label = r.text("label");
    m.imageUrl = r.textOpt("imageUrl");
    m.bankName = r.textOpt("bankName");
    m.accountNumber = r.textOpt("accountNumber");
    m.cci = r.textOpt("cci");
    m.holder = r.textOpt("holder");
    m.phone = r.textOpt("phone");
    r.wholeOpt("position");
    return m;
}

QString PaymentMethod::accountLine() const {
    // A wallet has no account number; its phone stands in for it. A present but
    // empty number is the business's own choice and does not fall back.
    const std::optional<QString> number = accountNumber ? accountNumber : phone;
    // A blank code would leave a bare "CCI" with nothing after it.
    const std::optional<QString> cciPart = isShown(cci) ? std::optional<QString>(QStringLiteral("CCI ") + *cci)
                                                        : std::nullopt;
    // The list below fixes the order of the parts. With no bank, phone 987 standing in as number,
    // no CCI and holder "Ana", the line is "987 · Ana"; with all four blank it is empty.
    QStringList parts;
    for (const std::optional<QString> &part : {bankName, number, cciPart, holder})
        if (isShown(part))
            parts.append(*part);
    return parts.join(kLabelDot);
}
