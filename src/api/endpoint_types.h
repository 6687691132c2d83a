#pragma once

#include "models/ledger.h"
#include "models/products.h"
#include "models/quotes.h"
#include "models/sales.h"
#include "models/txn_type.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Arguments and results of the ledger, catalogue, sale and quote calls.

// A file fetched from the backend into the app's private download folder.
struct DownloadedFile {
    QString path;     // owner-only file, ready to open or copy
    QByteArray bytes; // what was written
};

// ---- Ledger ----------------------------------------------------------------

// The named optional values of createTransaction.
struct NewTransactionExtras {
    // The entry's own id, made on the device; the server records an id once,
    // so a send that timed out and is repeated cannot make a second entry.
    std::optional<QString> clientUuid;
    // Sends the entry to this book instead of the active one.
    std::optional<qint64> issueToTrackId;
    // Spreads the amount over this many days; 1 or less sends nothing.
    std::optional<int> spreadDays;
};

// The editable parts of an entry (its amount cannot change).
struct TransactionChanges {
    std::optional<TxnType> type;
    QString description;
    qint64 categoryId = 0; // 0: no category
    QDateTime occurredAt;
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    bool removeAttachment = false; // ignored when a new attachment is given
};

// The entries report as a PDF.
struct ReportFilter {
    std::optional<TxnType> type;
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool includeImages = false;
};

// ---- Products and payment methods -------------------------------------------

struct ProductFilter {
    bool activeOnly = false;
    std::optional<int> limit;
    QString query;
};

// The product that carries a scanned barcode, and which of its variants does.
struct BarcodeMatch {
    Product product;
    std::optional<qint64> variantId;
    friend bool operator==(const BarcodeMatch &, const BarcodeMatch &) = default;
};

// What a public product catalogue knows of a barcode.
struct BarcodeInfo {
    QString brand;
    bool hasImage = false; // photoFromBarcode can fetch a picture for it
    QString name;
    QString quantity;
    QString source;
    friend bool operator==(const BarcodeInfo &, const BarcodeInfo &) = default;
};

// A product as the product form saves it.
struct ProductForm {
    std::optional<qint64> id; // none: a new product
    QString name;
    std::optional<QString> sku;
    std::optional<QString> description;
    std::optional<QString> category;
    bool taxable = true;
    std::optional<QString> barcode;
    std::optional<qint64> packSize;
    std::optional<double> packPrice;
    std::optional<QString> packLabel;
    double salePrice = 0;
    double costPrice = 0;
    qint64 stockQty = 0; // only for a new product; stock changes through adjustStock
};

// The public catalogue's addresses, with the session language where they take one.
struct CatalogLinks {
    QString list;
    QString pdf;
    QString qr;
    friend bool operator==(const CatalogLinks &, const CatalogLinks &) = default;
};

struct PaymentMethodForm {
    std::optional<qint64> id; // none: a new one
    QString kind = QStringLiteral("qr");
    std::optional<QString> label;
    std::optional<QString> bankName;
    std::optional<QString> accountNumber;
    std::optional<QString> cci;
    std::optional<QString> holder;
    std::optional<QString> phone;
};

// ---- Sales and customers ----------------------------------------------------

// Who buys, and the receipt asked for. Only what is given is sent, but the name always.
struct SaleBuyer {
    std::optional<QString> affectation; // IGV treatment: "10", "20", "30" or "40"
    std::optional<qint64> customerId;
    QString customerName;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
    std::optional<QString> customerRuc;
    std::optional<QString> customerDni;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> documentType; // "01" factura, "03" boleta
};

struct SalePage {
    qint64 archived = 0; // how many sales are filed away
    QList<Sale> items;
};

struct CustomerFilter {
    bool everybody = false; // contacts that are not customers too
    int limit = 25;
    QString query;
};

struct CustomerForm {
    std::optional<qint64> id; // none: a new customer
    QString name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> taxId;      // read back as ruc
    std::optional<QString> documentId; // read back as dni
    bool isCompany = false;
    bool isCustomer = true;
    std::optional<QString> legalName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QDate> birthDate;
    // The United States sales-tax exemption: sent only with includeExemption.
    bool includeExemption = false;
    bool taxExempt = false;
    std::optional<QString> exemptionReason;
    std::optional<QString> exemptionNumber;
    std::optional<QString> exemptionState;
    std::optional<QDate> exemptionExpiresAt;
};

// ---- Quotes -----------------------------------------------------------------

struct BudgetPage {
    qint64 archived = 0; // how many quotes are filed away
    QList<Budget> items;
};

struct BudgetForm {
    std::optional<qint64> id; // none: a new quote
    QString name;
    QString serviceLabel;
    QString kind = QStringLiteral("service");
    bool chargeExpenses = false;
    double serviceAmount = 0;
    QString currency;
    double exchangeRate = 1;
    std::optional<double> serviceMarginPct;
    QDate occurredAt;
    std::optional<qint64> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
    std::optional<QString> customerEmail;
    std::optional<QString> customerPhone;
    std::optional<QString> customerDocument;
    std::optional<QString> customerAddress;
    std::optional<QDate> eventDate;
    std::optional<QString> eventLocation;
    std::optional<QString> paymentTermsLabel;
    QList<PaymentInstalment> paymentInstalments;
    QList<BudgetItem> items;
};

struct BudgetLinks {
    QString pdf;
    QString web;
    friend bool operator==(const BudgetLinks &, const BudgetLinks &) = default;
};

// An approved quote recorded in the ledger.
struct BudgetPosting {
    Budget budget;
    qint64 incomes = 1;
    qint64 pending = 0;
    std::optional<QString> receipt;
};

// A quote taken back out of the ledger.
struct BudgetCancellation {
    Budget budget;
    qint64 reversed = 0;
    qint64 voided = 0;
};

// How an instalment was collected.
struct InstalmentPayment {
    QDate paidAt;
    QString paidWith;                    // sent when not empty
    std::optional<QString> documentType; // "01" factura, "03" boleta
    std::optional<QString> affectation;  // IGV treatment code
    std::optional<QString> customerDoc;  // sent when not empty
};

struct InstalmentPaid {
    Budget budget;
    std::optional<QString> receipt;
};

struct QuoteExchangeRate {
    std::optional<QString> date;
    double rate = 0;
    QString source;
    friend bool operator==(const QuoteExchangeRate &, const QuoteExchangeRate &) = default;
};
