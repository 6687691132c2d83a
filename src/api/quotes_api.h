#pragma once

#include "api/result.h"
#include "models/quotes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ApiAnswer;
class ApiService;
class JsonListText;
struct ChatMessage;
struct DownloadedFile;
class QObject;
class StreamHandle;

struct BudgetPage {
    qint64 archived = 0; // how many quotes are filed away
    // The whole list, or only its first quotes while `rest` is set.
    QList<Budget> items;
    qsizetype total = 0; // quotes in the whole list
    // Set when only the first quotes were read: the answer's list that
    // QuotesApi::readWholePage reads the whole from.
    std::shared_ptr<const JsonListText> rest;
};

struct BudgetForm {
    std::optional<qint64> id; // none: a new quote
    QString name;
    QString serviceLabel;
    QString kind = QStringLiteral("service");
    bool chargeExpenses = false;
    Cents serviceAmount;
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

// The quotes' calls ("budgets" on the server): quotes, their payment plans,
// templates and message thread. Book-scoped: every call carries the session
// headers and the server answers for the active book. Reads marked "cached"
// answer from the answer cache when the network fails.
class QuotesApi {
public:
    explicit QuotesApi(ApiService &api) : m_api(api) {}

    // Quotes ("budgets" on the server)
    CallHandle fetchBudgetPage(bool archived, QObject *ctx, Callback<BudgetPage> cb); // cached
    // The same call, with only the first `first` quotes read at once when the
    // list is longer: a list of 50,000 quotes shows its first cards without
    // waiting for all of them to be read. readWholePage then reads the whole
    // list a slice at a time between the calling thread's other events; the
    // callback never runs once ctx is gone (or the handle abandoned it), and
    // fails as the call would have (a bad record anywhere).
    CallHandle fetchBudgetPage(bool archived, qsizetype first, QObject *ctx, Callback<BudgetPage> cb); // cached
    // The same, `head` shown the first quotes of a long list (the newest)
    // from the answer's first bytes, before the whole is in (ApiService::sendList).
    CallHandle fetchBudgetPage(bool archived, qsizetype first, QObject *ctx, std::function<void(QList<Budget>)> head,
                               Callback<BudgetPage> cb); // cached
    CallHandle readWholePage(const BudgetPage &page, QObject *ctx, Callback<QList<Budget>> cb);
    CallHandle fetchBudgets(QObject *ctx, Callback<QList<Budget>> cb);                // cached
    CallHandle fetchBudget(qint64 id, QObject *ctx, Callback<Budget> cb);             // cached
    CallHandle saveBudget(const BudgetForm &form, QObject *ctx, Callback<Budget> cb);
    CallHandle deleteBudget(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle duplicateBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle archiveBudget(qint64 id, bool archived, QObject *ctx, Callback<Budget> cb);
    CallHandle sendBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle unsendBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle fetchBudgetPreviewLinks(qint64 id, QObject *ctx, Callback<BudgetLinks> cb);
    CallHandle postBudget(qint64 id, QObject *ctx, Callback<BudgetPosting> cb);
    CallHandle cancelBudget(qint64 id, QObject *ctx, Callback<BudgetCancellation> cb);
    CallHandle abandonBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle reactivateBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle payInstalment(qint64 id, qint64 position, const InstalmentPayment &payment, QObject *ctx,
                             Callback<InstalmentPaid> cb);
    CallHandle downloadBudgetPdf(qint64 id, QObject *ctx, Callback<DownloadedFile> cb);
    // None on a refused answer, a missing or non-positive rate or a lost
    // connection; a value of the wrong JSON type fails. Never cached.
    CallHandle fetchExchangeRate(const QString &from, const QString &to, QObject *ctx,
                                 Callback<std::optional<QuoteExchangeRate>> cb);
    CallHandle draftBudget(const QString &brief, QObject *ctx, Callback<BudgetDraft> cb);
    CallHandle fetchBudgetLocations(const QString &query, QObject *ctx, Callback<QStringList> cb); // cached
    CallHandle fetchBudgetServices(int limit, const QString &query, QObject *ctx,
                                   Callback<QList<ServiceSuggestion>> cb); // cached
    CallHandle fetchBudgetExpenses(int limit, const QString &query, QObject *ctx,
                                   Callback<QList<ServiceSuggestion>> cb); // cached
    CallHandle updateBudgetTemplate(qint64 id, const QString &label, Cents unitPrice, QObject *ctx,
                                    Callback<ServiceSuggestion> cb);
    CallHandle deleteBudgetTemplate(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle uploadBudgetTemplateImage(qint64 id, const QString &filePath, QObject *ctx,
                                         Callback<ServiceSuggestion> cb);
    CallHandle deleteBudgetTemplateImage(qint64 id, QObject *ctx, Callback<ServiceSuggestion> cb);
    CallHandle fetchPaymentTerms(QObject *ctx, Callback<QList<PaymentTerm>> cb); // cached
    // No due dates are sent: a saved plan holds shares only.
    CallHandle savePaymentTerm(const QList<PaymentInstalment> &instalments, const QString &label,
                               std::optional<qint64> id, QObject *ctx, Callback<PaymentTerm> cb);
    CallHandle deletePaymentTerm(qint64 id, QObject *ctx, Callback<void> cb);
    // The quote's message thread, on the shared chat calls.
    CallHandle fetchBudgetMessages(qint64 id, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle sendBudgetMessage(qint64 id, const QString &body, const std::optional<QString> &filePath, QObject *ctx,
                                 Callback<ChatMessage> cb);
    StreamHandle budgetMessageStream(qint64 id, qint64 afterId, QObject *ctx, std::function<void(ChatMessage)> onMessage,
                                     std::function<void(std::optional<CallError>)> onEnd);

private:
    ApiService &m_api;
};
