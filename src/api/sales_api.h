#pragma once

#include "api/result.h"
#include "models/sales.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
class QObject;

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

// The sales' calls: sales and their documents, customers and what they owe.
// Book-scoped: every call carries the session headers and the server answers
// for the active book. Reads marked "cached" answer from the answer cache
// when the network fails.
class SalesApi {
public:
    explicit SalesApi(ApiService &api) : m_api(api) {}

    // Sales. clientKey (IdempotencyKey) names the act: sent again after a lost
    // answer, the server gives back the sale it recorded. Empty sends none.
    CallHandle createSale(const QList<SaleLine> &lines, const SaleBuyer &buyer, const QString &clientKey, QObject *ctx,
                          Callback<Sale> cb);
    // What a sale's client key is minted for: the sale as it is sent.
    static QByteArray saleContent(const QList<SaleLine> &lines, const SaleBuyer &buyer);
    // source: "counter" for point-of-sale sales only. Cached.
    CallHandle fetchSales(bool archived, const std::optional<QString> &source, QObject *ctx, Callback<SalePage> cb);
    CallHandle cancelSale(qint64 saleId, QObject *ctx, Callback<Sale> cb);
    CallHandle archiveSale(qint64 saleId, bool archived, QObject *ctx, Callback<Sale> cb);
    // The sale's document, for downloadDocument.
    static QString saleDocumentPath(qint64 saleId);
    // Customers
    CallHandle fetchCustomers(const CustomerFilter &filter, QObject *ctx, Callback<QList<Customer>> cb); // cached
    CallHandle saveCustomer(const CustomerForm &form, QObject *ctx, Callback<Customer> cb);
    CallHandle deleteCustomer(qint64 customerId, QObject *ctx, Callback<void> cb);
    CallHandle uploadExemptionCertificate(qint64 customerId, const QString &filePath, QObject *ctx,
                                          Callback<Customer> cb);
    CallHandle deleteExemptionCertificate(qint64 customerId, QObject *ctx, Callback<Customer> cb);
    CallHandle fetchStanding(qint64 partyId, QObject *ctx, Callback<PayerStanding> cb);
    // Gives the person no more credit; nothing lifts it.
    CallHandle setLendingBlocked(qint64 partyId, QObject *ctx, Callback<Customer> cb);

private:
    ApiService &m_api;
};
