#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One line of a quote.
struct BudgetItem {
    QString label;
    QString kind = QStringLiteral("expense"); // "item", "extra" or "expense"
    Cents amount;                             // unit cost
    Cents price;                              // unit price charged
    qint64 quantity = 1;

    bool isExtra() const { return kind == u"extra"; }
    bool isItem() const { return kind == u"item"; }

    static BudgetItem fromJson(const JsonReader &r);
    // Always all five keys, an empty label included.
    QJsonObject toJson() const;

    friend bool operator==(const BudgetItem &, const BudgetItem &) = default;
};

// One share of a payment plan. The default value (0 %, no note, no date) starts a new share.
struct PaymentInstalment {
    double percent = 0;
    std::optional<QString> note;
    std::optional<QDateTime> dueDate;

    // A copy with the given due date; without one the old date stays (a copy never clears it).
    PaymentInstalment copyWith(std::optional<QDateTime> dueDate = std::nullopt) const;

    static PaymentInstalment fromJson(const JsonReader &r);
    // The due date travels as its own calendar day, with no zone conversion.
    QJsonObject toJson() const;

    friend bool operator==(const PaymentInstalment &, const PaymentInstalment &) = default;
};

// An instalment to collect, made by the server from the quote's plan.
struct QuoteInstalment {
    qint64 position = 0; // from 0; names the instalment when paying it
    Cents amount;
    std::optional<QString> note;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> paidAt; // none while unpaid
    std::optional<QString> paidWith;
    bool overdue = false;
    std::optional<QString> receiptNumber;
    std::optional<qint64> documentId;

    bool isPaid() const { return paidAt.has_value(); }

    static QuoteInstalment fromJson(const JsonReader &r);

    friend bool operator==(const QuoteInstalment &, const QuoteInstalment &) = default;
};

// A quote as the server keeps it. status: "draft", "sent", "approved", "declined",
// "posted", "abandoned" or "cancelled".
struct Budget {
    qint64 id = 0;
    QString name;
    QString serviceLabel;
    QString kind = QStringLiteral("service"); // or "product"
    bool chargeExpenses = false;
    Cents serviceAmount;
    Cents expenseTotal;
    Cents margin;
    QString status = QStringLiteral("draft");
    std::optional<QString> signerName;
    std::optional<QDateTime> archivedAt;
    std::optional<qint64> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
    std::optional<QString> customerEmail;
    std::optional<QString> customerPhone;
    std::optional<QString> customerDocument;
    std::optional<QString> customerAddress;
    // Kept in the zone it was written in, so a bare day stays that day.
    std::optional<QDateTime> eventDate;
    std::optional<QString> eventLocation;
    std::optional<QString> paymentTermsLabel;
    QList<PaymentInstalment> paymentInstalments;
    QList<QuoteInstalment> instalments;
    Cents paidTotal;
    Cents outstanding;
    bool issuesReceipts = false;
    bool onBooks = false;
    qint64 unreadMessages = 0;
    qint64 messageCount = 0;
    QDateTime occurredAt;
    QList<BudgetItem> items;
    std::optional<double> serviceMarginPct;
    QString currency = QStringLiteral("PEN");
    double exchangeRate = 1; // quote currency to the active book's currency

    bool isApproved() const { return status == u"approved"; }

    static Budget fromJson(const JsonReader &r);

    friend bool operator==(const Budget &, const Budget &) = default;
};

// A saved, reusable payment plan.
struct PaymentTerm {
    std::optional<qint64> id;
    QString label;
    QList<PaymentInstalment> instalments;

    static PaymentTerm fromJson(const JsonReader &r);

    friend bool operator==(const PaymentTerm &, const PaymentTerm &) = default;
};

// One line the assistant proposes for a new quote.
struct BudgetDraftLine {
    QString label;
    QString kind = QStringLiteral("expense");
    Cents amount;
    Cents price;
    qint64 quantity = 1;

    static BudgetDraftLine fromJson(const JsonReader &r);

    friend bool operator==(const BudgetDraftLine &, const BudgetDraftLine &) = default;
};

// The assistant's proposal for a new quote, from a typed or dictated brief.
struct BudgetDraft {
    QString name;
    QString serviceLabel;
    Cents serviceAmount;
    QString customerName;
    QString eventLocation;
    QList<BudgetDraftLine> items;
    QString notes;

    static BudgetDraft fromJson(const JsonReader &r);

    friend bool operator==(const BudgetDraft &, const BudgetDraft &) = default;
};

// A saved template of a service or an expense, offered while a quote is built.
struct ServiceSuggestion {
    std::optional<qint64> id;
    QString label;
    Cents amount; // unit price of a service, unit cost of an expense
    std::optional<double> marginPct;
    std::optional<QString> imageUrl;

    static ServiceSuggestion fromJson(const JsonReader &r);

    friend bool operator==(const ServiceSuggestion &, const ServiceSuggestion &) = default;
};
