#pragma once

#include "core/json.h"
#include "models/products.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A line of the cart being rung up. Made on the device and never read from
// JSON; the quantity changes in place while the line sits in the cart.
struct SaleLine {
    explicit SaleLine(Product product, std::optional<ProductVariant> variant = std::nullopt, bool asPack = false)
        : product(std::move(product)), variant(std::move(variant)), asPack(asPack) {}

    Product product;
    std::optional<ProductVariant> variant;
    bool asPack = false;
    qint64 quantity = 1; // units, or whole packs when asPack

    // The cart holds one line per key: "v<variant id>" or "p<product id>", "-pack" for packs.
    QString key() const;
    // A preview only, though worked as the server prices the sale: the unit
    // price times the quantity (a pack without its own price: the unit's
    // price times the pack size).
    Cents lineTotal() const;
    QString label() const;
    // Only what identifies the line; prices are the server's business.
    QJsonObject toJson() const;

    friend bool operator==(const SaleLine &, const SaleLine &) = default;
};

// The electronic receipt (factura "01" or boleta "03") issued for a sale.
struct SaleReceipt {
    qint64 id = 0;
    QString number;
    QString type = QStringLiteral("03");
    QString status = QStringLiteral("pending");

    QString pdfUrl() const;

    static SaleReceipt fromJson(const JsonReader &r);

    friend bool operator==(const SaleReceipt &, const SaleReceipt &) = default;
};

// One line of a recorded sale, as the server names it.
struct SaleItemLine {
    QString name;
    qint64 quantity = 0;

    static SaleItemLine fromJson(const JsonReader &r);

    friend bool operator==(const SaleItemLine &, const SaleItemLine &) = default;
};

// A recorded sale as the server answers it.
struct Sale {
    qint64 id = 0;
    std::optional<SaleReceipt> receipt;
    Cents total;
    Cents taxTotal;
    std::optional<QString> taxState;
    std::optional<qint64> number;        // the sale's own document, from document.number
    std::optional<QString> documentType; // "01" or "03"; falls back to document.type
    std::optional<QString> label;        // from document.label
    QString status = QStringLiteral("completed");
    std::optional<QDateTime> archivedAt;
    std::optional<QString> currency; // none: the active book's currency
    Cents igv;
    Cents net;
    std::optional<QString> customerName;
    QDateTime occurredAt;
    QList<SaleItemLine> items;

    bool isCancelled() const { return status == u"cancelled"; }

    static Sale fromJson(const JsonReader &r);

    friend bool operator==(const Sale &, const Sale &) = default;
};

// A person or company of the book's customer file.
struct Customer {
    qint64 id = 0;
    QString name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> ruc;
    std::optional<QString> dni;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QDateTime> birthDate;
    bool taxExempt = false;
    std::optional<QString> exemptionReason;
    std::optional<QString> exemptionNumber;
    std::optional<QString> exemptionState;
    std::optional<QDateTime> exemptionExpiresAt;
    // The exemption ended before the book's today, as the server counts the day.
    bool exemptionExpired = false;
    std::optional<QString> exemptionFileName;
    bool hasExemptionFile = false;
    bool isCompany = false;
    bool isCustomer = true; // false for a contact that is not a customer
    std::optional<QString> legalName;
    // Never empty: the first labels dni, the last labels ruc.
    QStringList documentLabels = defaultDocumentLabels();
    bool lendingBlocked = false;
    std::optional<QString> blockedNote;

    static QStringList defaultDocumentLabels();
    // The labels every stored customer of a book in that country carries, for
    // one not stored yet: the default pair where the country has none.
    static QStringList documentLabelsIn(const QString &country);

    // A sale to this customer is made without the sales tax of state, as the
    // server decides: exempt, not expired, and for that state or any.
    bool exemptIn(const QString &state) const;

    static Customer fromJson(const JsonReader &r);

    friend bool operator==(const Customer &, const Customer &) = default;
};

// A person's payment track record. rating: "good", "mostly_good", "slow", "bad",
// anything else meaning no history yet.
struct PayerStanding {
    QString rating = QStringLiteral("unknown");
    std::optional<QString> name;
    std::optional<QString> phone;
    qint64 total = 0;
    qint64 settled = 0;
    qint64 late = 0;
    qint64 lost = 0;
    bool lendingBlocked = false;

    static PayerStanding fromJson(const JsonReader &r);

    friend bool operator==(const PayerStanding &, const PayerStanding &) = default;
};
