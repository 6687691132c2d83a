#pragma once

#include "models/debts.h"
#include "models/marketplace.h"
#include "models/tax.h"
#include "models/team.h"
#include "models/tickets.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Arguments and results of the debt, tax, team, ticket and marketplace calls.

// ---- Debts ------------------------------------------------------------------

struct NewDebt {
    QString direction = QStringLiteral("receivable"); // or "payable"
    QString partyName;
    double amount = 0;
    std::optional<qint64> partyId;
    std::optional<QString> description;
    std::optional<QDate> dueAt;
    QDate issuedAt;
    QString currency;
    // The money left the till today (receivable) or came into it (payable).
    bool withCash = false;
    // 0: no plan, and none of the plan's values is sent.
    int instalments = 0;
    QString frequency = QStringLiteral("monthly"); // "daily", "weekly" or "monthly"
    double interestRate = 0;                       // percent per instalment
    double lateFeeRate = 0;                        // percent per day late
    std::optional<QDate> firstDueAt;
};

// A receipt photo sent with a debt payment.
struct DebtReceiptPhoto {
    QString path;
    QString fileName;
};

// More time on a debt: `days` or a new `dueAt`; `instalment` (an instalment's
// id) postpones that instalment alone.
struct DebtExtension {
    std::optional<qint64> instalment;
    std::optional<int> days;
    std::optional<QDate> dueAt;
};

// ---- Tax and e-invoicing ----------------------------------------------------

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

// ---- Team and administration ------------------------------------------------

// Only the given values are sent; an empty password is not.
struct MemberChanges {
    std::optional<QString> email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> password;
};

struct AuditLogFilter {
    qint64 offset = 0;
    std::optional<QString> action;
    std::optional<QString> search;
    std::optional<QDate> from;
    std::optional<QDate> to;
};

// ---- Tickets ----------------------------------------------------------------

struct TicketEventForm {
    std::optional<qint64> id; // none: a new event
    QString name;
    QString kind;
    std::optional<QDate> heldOn;
    QString heldAtText;
    QString location;
    QString organiser;
    QString notes;
    QString status;
};

struct TicketProductForm {
    std::optional<qint64> productId; // none: a new product
    QString name;
    QString kind = QStringLiteral("plato"); // or "extra"
    double price = 0;
    double cost = 0;
    qint64 quantity = 0;
    std::optional<qint64> parentId;
};

// ---- Marketplace, orders, purchases, messages -------------------------------

struct MarketplaceOrderForm {
    QString token; // the shop's
    QList<CartLine> lines;
    std::optional<QString> note;
    std::optional<QString> paidWith;
    bool delivery = false;
    std::optional<QString> deliveryAddress;
    std::optional<double> lat;
    std::optional<double> lng;
};

struct PurchasePage {
    qint64 archived = 0;
    QList<Purchase> items;
};

struct OrderPage {
    qint64 archived = 0;
    QList<CustomerOrder> items;
    qint64 pending = 0;
};

struct ConversationPage {
    QList<Conversation> items;
    qint64 unread = 0;
};
