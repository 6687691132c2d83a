#pragma once

#include "api/result.h"
#include "models/debts.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class QObject;

struct NewDebt {
    QString direction = QStringLiteral("receivable"); // or "payable"
    QString partyName;
    Cents amount;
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

// The calls on debts: what the book is owed and owes, paid in instalments.
// Book-scoped: every call carries the session headers and the server answers
// for the active book. Reads marked "cached" answer from the answer cache
// when the network fails.
class DebtsApi {
public:
    explicit DebtsApi(ApiService &api) : m_api(api) {}

    // Debts
    CallHandle fetchDebts(QObject *ctx, Callback<DebtPage> cb); // cached
    // The same, `first` shown the first debts of a long list (the newest)
    // before the whole is in (ApiService::sendList).
    CallHandle fetchDebts(QObject *ctx, std::function<void(QList<Debt>)> first, Callback<DebtPage> cb); // cached
    // clientKey (IdempotencyKey) names the act: sent again after a lost
    // answer, the server gives back the debt it made, or the debt after the
    // payment it recorded, instead of a second one. Empty sends none.
    CallHandle createDebt(const NewDebt &debt, const QString &clientKey, QObject *ctx, Callback<Debt> cb);
    // What a new debt's client key is minted for: the debt as it is sent.
    static QByteArray debtContent(const NewDebt &debt);
    CallHandle deleteDebt(qint64 id, QObject *ctx, Callback<void> cb);
    // Settles; `reopen` reopens a settled debt, `lost` writes it off.
    CallHandle settleDebt(qint64 id, bool reopen, bool lost, QObject *ctx, Callback<Debt> cb);
    CallHandle payDebt(qint64 id, Cents amount, const std::optional<DebtReceiptPhoto> &photo, const QString &clientKey,
                       QObject *ctx, Callback<Debt> cb);
    // What a payment's client key is minted for: the debt, the amount and the receipt.
    static QByteArray paymentContent(qint64 id, Cents amount, const std::optional<DebtReceiptPhoto> &photo);
    // clientKey (IdempotencyKey) names the act: sent again after a lost
    // answer, the day moves once. Empty sends none.
    CallHandle extendDebt(qint64 id, const DebtExtension &extension, const QString &clientKey, QObject *ctx,
                          Callback<Debt> cb);
    // What more time's client key is minted for: the request as it is sent.
    static QByteArray extensionContent(qint64 id, const DebtExtension &extension);
    CallHandle draftDebt(const QString &said, QObject *ctx, Callback<DebtDraft> cb);

private:
    ApiService &m_api;
};
