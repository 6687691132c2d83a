#pragma once

#include "api/result.h"
#include "models/tax.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

class ApiService;
struct DownloadedFile;
class QObject;
struct Sale;

// Receipt counts by state ("accepted", "pending", "sent", "error", "rejected").
using TaxCounts = QMap<QString, qint64>;

struct SunatOverview {
    TaxCounts counts;
    std::optional<SunatIssuer> issuer; // none until the book is set up
};

struct TaxDocumentPage {
    TaxCounts counts;
    QList<TaxDocument> items;
};

// The SUNAT settings as the settings screen saves them.
struct SunatSettingsForm {
    QString ruc, razonSocial, nombreComercial, ubigeo, direccion, urbanizacion, distrito, provincia, departamento,
        solUser, serieBoleta, serieFactura;
    bool production = false;
    std::optional<bool> enabled; // only when the user flipped the switch
    QString solPass;             // sent (trimmed) only when not blank; never comes back
    QJsonObject toJson() const;
};

// A hand-made invoice.
struct InvoiceForm {
    QList<InvoiceLine> items;
    std::optional<qint64> customerId;
    QString customerName;
    std::optional<QString> customerDocument;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> documentType; // "01" factura, "03" boleta
    QString currency;
};

// The tax calls: SUNAT receipts (Peru), hand-made invoices and United States
// sales tax. Book-scoped: every call carries the session headers and the
// server answers for the active book. Reads marked "cached" answer from the
// answer cache when the network fails. A sales-tax state goes into the path
// percent-encoded, and "." or ".." fail the call before anything is sent.
class TaxApi {
public:
    explicit TaxApi(ApiService &api) : m_api(api) {}

    // SUNAT issuer and issued receipts
    CallHandle fetchSunat(QObject *ctx, Callback<SunatOverview> cb); // cached
    CallHandle saveSunat(const SunatSettingsForm &settings, QObject *ctx, Callback<SunatIssuer> cb);
    CallHandle uploadSunatCertificate(const QByteArray &bytes, const QString &fileName, const QString &password,
                                      QObject *ctx, Callback<SunatIssuer> cb);
    CallHandle fetchTaxDocuments(QObject *ctx, Callback<TaxDocumentPage> cb);       // cached
    CallHandle fetchTaxDocument(qint64 id, QObject *ctx, Callback<TaxDocument> cb); // cached
    CallHandle retryTaxDocument(qint64 id, QObject *ctx, Callback<TaxDocument> cb);
    CallHandle downloadReceiptPdf(qint64 id, QObject *ctx, Callback<DownloadedFile> cb);
    // The receipt's public link, made by the server.
    CallHandle shareTaxDocument(qint64 id, QObject *ctx, Callback<QString> cb);
    CallHandle emailTaxDocument(qint64 id, const QString &email, const QString &lang, QObject *ctx, Callback<void> cb);
    // Hand-made invoices
    CallHandle invoiceContext(QObject *ctx, Callback<InvoiceContext> cb); // cached
    // clientKey (IdempotencyKey) names the act: sent again after a lost answer, the invoice is recorded once.
    // Empty sends none.
    CallHandle createInvoice(const InvoiceForm &form, const QString &clientKey, QObject *ctx, Callback<Sale> cb);
    // What the invoice sends, for IdempotencyKey::forContent.
    static QByteArray invoiceContent(const InvoiceForm &form);
    // United States sales tax (`state` is a two-letter code)
    CallHandle fetchSalesTaxSettings(QObject *ctx, Callback<SalesTaxSettings> cb);
    // The rate at the shop address stored on the book.
    CallHandle lookupSalesTaxRate(QObject *ctx, Callback<SalesTaxLookupResult> cb);
    CallHandle saveSalesTaxRate(const QString &state, double rate, const std::optional<QString> &note, QObject *ctx,
                                Callback<SalesTaxRate> cb);
    CallHandle deleteSalesTaxRate(const QString &state, QObject *ctx, Callback<void> cb);
    CallHandle fetchSalesTaxReport(const QDate &from, const QDate &to, QObject *ctx, Callback<SalesTaxReport> cb);
    CallHandle downloadSalesCsv(const QDate &from, const QDate &to, QObject *ctx, Callback<DownloadedFile> cb);

private:
    static QJsonObject invoiceBody(const InvoiceForm &form);

    ApiService &m_api;
};
