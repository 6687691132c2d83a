#pragma once

#include "core/json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One colour and size combination of a product.
struct ProductVariant {
    std::optional<qint64> id; // none until the server has saved it
    std::optional<QString> colour;
    std::optional<QString> size;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    // The price it sells at: its own price, else the product's (the server works it out).
    Cents salePrice;
    std::optional<Cents> ownPrice;
    qint64 stockQty = 0;
    bool active = true;

    // A combination made on the device: it sells at the product's price until given its own.
    static ProductVariant newCombination(std::optional<QString> colour, std::optional<QString> size,
                                         Cents productSalePrice);

    // "Red · M", the one that is set, or "—" when neither is.
    QString label() const;

    // Each value given replaces the current one; clearOwnPrice wins over ownPrice.
    // salePrice is left as it was: the server recomputes it on save.
    ProductVariant copyWith(std::optional<Cents> ownPrice = std::nullopt, bool clearOwnPrice = false,
                            std::optional<qint64> stockQty = std::nullopt) const;

    static ProductVariant fromJson(const JsonReader &r);
    // The id and the effective price are never sent; "salePrice" carries the own price only.
    QJsonObject toJson() const;

    friend bool operator==(const ProductVariant &, const ProductVariant &) = default;
};

// An article or service of the catalogue.
struct Product {
    qint64 id = 0;
    QString name;
    std::optional<QString> sku;
    std::optional<QString> description;
    Cents salePrice;
    Cents costPrice;
    qint64 stockQty = 0;
    bool active = true;
    std::optional<QString> imageUrl;
    std::optional<QString> category;
    bool taxable = true;
    std::optional<QString> barcode;
    std::optional<qint64> packSize;  // none when not sold in packs
    std::optional<Cents> packTotal;  // price of a whole pack, when set
    std::optional<QString> packLabel;
    QList<ProductVariant> variants;

    bool hasVariants() const { return !variants.isEmpty(); }
    // Active combinations that have stock, in order.
    QList<ProductVariant> sellableVariants() const;
    Product withStock(qint64 stock) const;

    static Product fromJson(const JsonReader &r);

    friend bool operator==(const Product &, const Product &) = default;
};

// A product the assistant proposes, from a photo and brief or one row of the price list.
struct ProductDraft {
    QString name;
    QString description;
    QString sku;
    QString category;
    Cents salePrice;
    Cents costPrice;
    qint64 stockQty = 0;
    QString notes;

    static ProductDraft fromJson(const JsonReader &r);

    friend bool operator==(const ProductDraft &, const ProductDraft &) = default;
};

// One way the business gets paid: a wallet QR picture ("qr") or a bank account ("bank").
struct PaymentMethod {
    qint64 id = 0;
    QString kind = QStringLiteral("qr");
    QString label;
    std::optional<QString> imageUrl;
    std::optional<QString> bankName;
    std::optional<QString> accountNumber;
    std::optional<QString> cci;
    std::optional<QString> holder;
    std::optional<QString> phone;

    bool isQr() const { return kind == u"qr"; }
    // "Bank · 123 · CCI 456 · Holder", leaving out blank parts.
    QString accountLine() const;

    static PaymentMethod fromJson(const JsonReader &r);

    friend bool operator==(const PaymentMethod &, const PaymentMethod &) = default;
};
