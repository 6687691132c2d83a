#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A product of a shop that matched the search words.
struct MarketplaceMatch {
    QString name;
    Cents price;

    static MarketplaceMatch fromJson(const JsonReader &r);

    friend bool operator==(const MarketplaceMatch &, const MarketplaceMatch &) = default;
};

// A listed shop found near the search point.
struct MarketplaceShop {
    QString name;
    std::optional<QString> description;
    std::optional<QString> area;
    double km = 0;
    std::optional<double> lat;
    std::optional<double> lng;
    QString url; // its last "/" segment is the shop's token
    bool delivers = false;
    std::optional<QString> deliveryArea;
    qint64 products = 0;
    QString currency = QStringLiteral("PEN");
    QList<MarketplaceMatch> matches;
    // Opaque 0xFFRRGGBB from a six-digit hex text. None when the shop sent no
    // usable colour: the badge then takes the active palette's main colour,
    // asked for when it is painted so a palette switch recolours it.
    std::optional<quint32> colour;
    QString initials = QStringLiteral("?");

    static MarketplaceShop fromJson(const JsonReader &r);

    // The token that fetches the shop's catalogue.
    QString token() const;

    friend bool operator==(const MarketplaceShop &, const MarketplaceShop &) = default;
};

// A colour and size variant of a catalogue item.
struct MarketplaceVariant {
    qint64 id = 0;
    QString label;
    Cents price;
    qint64 stock = 0;

    static MarketplaceVariant fromJson(const JsonReader &r);

    friend bool operator==(const MarketplaceVariant &, const MarketplaceVariant &) = default;
};

// An item of a shop's public catalogue.
struct MarketplaceItem {
    qint64 id = 0;
    QString name;
    Cents price;
    qint64 stock = 0;
    std::optional<QString> imageUrl;
    QList<MarketplaceVariant> variants;

    static MarketplaceItem fromJson(const JsonReader &r);

    friend bool operator==(const MarketplaceItem &, const MarketplaceItem &) = default;
};

// A way a shop accepts payment: a bank account or a payment QR picture.
struct PaymentOption {
    qint64 id = 0;
    QString kind = QStringLiteral("bank");
    QString label; // sent back as the order's "paidWith"
    std::optional<QString> holder;
    std::optional<QString> bankName;
    std::optional<QString> accountNumber;
    std::optional<QString> cci;
    std::optional<QString> imageUrl;

    static PaymentOption fromJson(const JsonReader &r);

    bool isQr() const { return kind == u"qr"; }
    // "Bank · Holder", leaving out blank parts.
    QString subtitle() const;
    std::optional<QString> number() const;

    friend bool operator==(const PaymentOption &, const PaymentOption &) = default;
};

// A shop's public catalogue.
struct MarketplaceCatalog {
    QString name;
    QString currency = QStringLiteral("PEN");
    bool delivers = false;
    std::optional<QString> deliveryArea;
    std::optional<QString> deliveryNote;
    QString token;
    QList<MarketplaceItem> items;
    QList<PaymentOption> payments;

    static MarketplaceCatalog fromJson(const JsonReader &r);

    friend bool operator==(const MarketplaceCatalog &, const MarketplaceCatalog &) = default;
};

// One line of the buyer's cart in a shop.
struct CartLine {
    MarketplaceItem item;
    std::optional<MarketplaceVariant> variant;
    int quantity = 0;

    Cents total() const;
    QString label() const;
    CartLine withQuantity(int newQuantity) const;
    QJsonObject toJson() const;

    friend bool operator==(const CartLine &, const CartLine &) = default;
};

// A line of an order placed in the user's shop.
struct CustomerOrderLine {
    QString name;
    std::optional<QString> variant;
    qint64 quantity = 0;
    Cents lineTotal;
    bool productExists = true; // false once the product left the catalogue

    static CustomerOrderLine fromJson(const JsonReader &r);

    friend bool operator==(const CustomerOrderLine &, const CustomerOrderLine &) = default;
};

// An order a customer placed in the user's shop through its public page.
struct CustomerOrder {
    qint64 id = 0;
    QString status = QStringLiteral("pending");
    QString customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> note;
    std::optional<QString> paidWith;
    std::optional<QString> voucherUrl;
    std::optional<QString> voucherName;
    Cents total;
    std::optional<QString> receiptUrl;
    std::optional<qint64> saleId;
    bool saleCancelled = false;
    QDateTime createdAt;
    std::optional<QDateTime> deliveredAt;
    QString fulfilment = QStringLiteral("pickup");
    std::optional<QString> deliveryAddress;
    std::optional<double> deliveryLat;
    std::optional<double> deliveryLng;
    qint64 unreadMessages = 0;
    qint64 messageCount = 0;
    std::optional<QDateTime> archivedAt;
    QList<CustomerOrderLine> items;

    static CustomerOrder fromJson(const JsonReader &r);

    bool isPending() const { return status == u"pending"; }
    bool isConfirmed() const { return status == u"confirmed"; }
    bool isCancelled() const { return status == u"cancelled"; }
    bool isForDelivery() const { return fulfilment == u"delivery"; }
    bool awaitingDelivery() const { return isConfirmed() && !saleCancelled && !deliveredAt; }
    // "lat,lng" when both are known, else the typed address, else none.
    std::optional<QString> mapQuery() const;

    friend bool operator==(const CustomerOrder &, const CustomerOrder &) = default;
};

// A line of one of the user's own purchases.
struct PurchaseLine {
    QString name;
    std::optional<QString> variant;
    qint64 quantity = 0;

    static PurchaseLine fromJson(const JsonReader &r);

    QString label() const;

    friend bool operator==(const PurchaseLine &, const PurchaseLine &) = default;
};

// An order the user placed in another shop.
struct Purchase {
    qint64 id = 0;
    QString status = QStringLiteral("pending");
    QString shop;
    QString currency = QStringLiteral("PEN");
    Cents total;
    QString fulfilment = QStringLiteral("pickup");
    std::optional<QDateTime> archivedAt;
    std::optional<QString> deliveryAddress;
    qint64 unread = 0;
    QList<PurchaseLine> items;

    static Purchase fromJson(const JsonReader &r);

    bool isForDelivery() const { return fulfilment == u"delivery"; }

    friend bool operator==(const Purchase &, const Purchase &) = default;
};

// One message of an order's, a purchase's or a quote's chat thread.
struct ChatMessage {
    qint64 id = 0; // grows along a thread
    bool fromCustomer = false;
    QString body;
    QDateTime createdAt;
    std::optional<QDateTime> readAt;
    std::optional<QString> attachmentUrl;
    std::optional<QString> attachmentName;
    std::optional<QString> attachmentType;

    static ChatMessage fromJson(const JsonReader &r);

    bool isImage() const { return attachmentType.value_or(QString()).startsWith(u"image/"); }

    friend bool operator==(const ChatMessage &, const ChatMessage &) = default;
};

// A row of the conversation list: "order", "purchase" or "quote".
struct Conversation {
    QString kind = QStringLiteral("order");
    qint64 id = 0;
    QString title;
    std::optional<QString> subtitle;
    std::optional<Cents> total;
    std::optional<QDateTime> lastAt; // local time
    qint64 unread = 0;

    static Conversation fromJson(const JsonReader &r);

    friend bool operator==(const Conversation &, const Conversation &) = default;
};

// A suggestion of the address lookup.
struct PlaceSuggestion {
    QString id;
    QString text;
    std::optional<QString> main;
    std::optional<QString> secondary;

    static PlaceSuggestion fromJson(const JsonReader &r);

    friend bool operator==(const PlaceSuggestion &, const PlaceSuggestion &) = default;
};

// An address with its point.
struct PlaceDetail {
    QString address;
    std::optional<double> lat;
    std::optional<double> lng;

    static PlaceDetail fromJson(const JsonReader &r);

    friend bool operator==(const PlaceDetail &, const PlaceDetail &) = default;
};
