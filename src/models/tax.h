#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The request to withdraw an issued receipt, made by the server when the sale
// or quote behind it is cancelled.
struct TaxVoid {
    QString status = QStringLiteral("pending");
    std::optional<QString> cdrCode;
    std::optional<QString> cdrDescription;
    std::optional<QString> lastError;

    static TaxVoid fromJson(const JsonReader &r);

    bool isUnresolved() const { return status == u"pending" || status == u"sent"; }
    bool isRefused() const { return status == u"rejected" || status == u"error"; }
    // SUNAT's answer ("code · description"), else the last sending error.
    std::optional<QString> problem() const;

    friend bool operator==(const TaxVoid &, const TaxVoid &) = default;
};

// An electronic receipt: a factura ("01") or a boleta ("03").
struct TaxDocument {
    qint64 id = 0;
    qint64 saleId = 0;
    QString type = QStringLiteral("03");
    QString number;
    QString status = QStringLiteral("pending");
    QDateTime issuedAt;
    QString customerName;
    std::optional<QString> customerDoc;
    Cents total;
    Cents igv;
    // The receipt's own currency (an invoice may be in dollars in a book in
    // soles); none from a backend that does not say.
    std::optional<QString> currency;
    std::optional<QString> cdrCode;
    std::optional<QString> cdrDescription;
    std::optional<QString> lastError;
    qint64 attempts = 0;
    std::optional<QString> pdfUrl;
    std::optional<QString> xmlUrl;
    std::optional<QString> cdrUrl;
    std::optional<QString> publicUrl;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<TaxVoid> voidInfo; // JSON key "void"

    static TaxDocument fromJson(const JsonReader &r);
    TaxDocument withPublicUrl(const QString &url) const;

    bool hasFailed() const { return status == u"error"; }
    bool isRejected() const { return status == u"rejected"; }
    bool isVoided() const { return status == u"voided"; }
    bool voidPending() const { return !isVoided() && voidInfo && voidInfo->isUnresolved(); }
    bool voidRefused() const { return !isVoided() && voidInfo && voidInfo->isRefused(); }

    friend bool operator==(const TaxDocument &, const TaxDocument &) = default;
};

// The book's settings as an issuer of electronic receipts. Passwords never
// come back; the flags only say whether they are stored.
struct SunatIssuer {
    QString ruc;
    QString razonSocial;
    std::optional<QString> nombreComercial;
    std::optional<QString> ubigeo;
    std::optional<QString> direccion;
    std::optional<QString> urbanizacion;
    std::optional<QString> distrito;
    std::optional<QString> provincia;
    std::optional<QString> departamento;
    std::optional<QString> solUser;
    QString serieFactura = QStringLiteral("F001");
    QString serieBoleta = QStringLiteral("B001");
    bool enabled = false;
    bool production = false;
    bool configured = false;
    bool hasSolPass = false;
    bool hasCertificate = false;
    std::optional<QDateTime> certExpiresAt;

    static SunatIssuer fromJson(const JsonReader &r);

    friend bool operator==(const SunatIssuer &, const SunatIssuer &) = default;
};

// What the hand-made invoice form needs to know.
struct InvoiceContext {
    QString country = QStringLiteral("PE");
    QString currency = QStringLiteral("PEN");
    QStringList currencies;
    // None when the answer carries no SUNAT settings at all.
    std::optional<bool> ready;

    static InvoiceContext fromJson(const JsonReader &r);

    bool isPeru() const { return country == u"PE"; }

    friend bool operator==(const InvoiceContext &, const InvoiceContext &) = default;
};

// Peru's IGV, held inside the price of a taxed line.
constexpr double kIgvPercent = 18;

// One line of the hand-made invoice; the form edits it in place.
struct InvoiceLine {
    QString conceptText; // JSON key "concept" (a C++20 keyword)
    int quantity = 1;
    Cents unitPrice; // IGV included on a taxed line
    QString affectation = QStringLiteral("10");

    QJsonObject toJson() const;
    bool isComplete() const { return !conceptText.trimmed().isEmpty() && unitPrice.isPositive(); }

    friend bool operator==(const InvoiceLine &, const InvoiceLine &) = default;
};

// The rate of one United States state, in percent.
struct SalesTaxRate {
    QString state;
    double rate = 0;
    std::optional<QString> note;

    static SalesTaxRate fromJson(const JsonReader &r);

    friend bool operator==(const SalesTaxRate &, const SalesTaxRate &) = default;
};

// A United States book's sales-tax settings.
struct SalesTaxSettings {
    bool collecting = false;
    std::optional<QString> homeState;
    QList<SalesTaxRate> items;
    bool lookupAvailable = false;
    QStringList lookupFreeStates;
    std::optional<QString> street;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    QMap<QString, double> baseRates; // percent by state code

    static SalesTaxSettings fromJson(const JsonReader &r);

    friend bool operator==(const SalesTaxSettings &, const SalesTaxSettings &) = default;
};

// The rate the server found for the shop's address.
struct SalesTaxLookupResult {
    QString state;
    double rate = 0;
    bool exact = true; // false: found by ZIP code only
    QString source;

    static SalesTaxLookupResult fromJson(const JsonReader &r);

    friend bool operator==(const SalesTaxLookupResult &, const SalesTaxLookupResult &) = default;
};

// One state's figures in the sales-tax report; "—" stands for sales without a state.
struct SalesTaxLine {
    QString state;
    Cents grossSales;
    Cents exemptSales;
    Cents taxableSales;
    Cents taxCollected;

    static SalesTaxLine fromJson(const JsonReader &r);

    friend bool operator==(const SalesTaxLine &, const SalesTaxLine &) = default;
};

// Sales and sales tax over a span of days.
struct SalesTaxReport {
    QList<SalesTaxLine> items;
    Cents grossSales;
    Cents taxCollected;
    qint64 sales = 0;

    static SalesTaxReport fromJson(const JsonReader &r);

    friend bool operator==(const SalesTaxReport &, const SalesTaxReport &) = default;
};
