/*
 * Builds the HTTP request for each debt call, hands it to the shared ApiService with the caller's
 * context and callback, and turns the answer into a model once its status is an accepted one.
 * Creating, paying and extending take a client key: the caller first mints it from the bytes of
 * the matching content method, then passes it to the call. For new debts and extensions both steps
 * use the same body builder, so a field added there reaches the request and the key's content
 * together.
 */
#include "api/debts_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "core/iso_time.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString debtPath(qint64 id) { return QStringLiteral("/api/debts/%1").arg(id); }

// For calls where 200 is the one accepted status; createDebt reads its own answer because it takes
// 201 as well.
Debt readDebt(const ApiAnswer &a) { return Debt::fromJson(a.expect(200)); }

// Unset optional values are left out of the body, not sent as null. createDebt and debtContent
// both rely on this result.
QJsonObject newDebtBody(const NewDebt &d) {
    QJsonObject body{
        {QStringLiteral("direction"), d.direction},    {QStringLiteral("partyName"), d.partyName},
        {QStringLiteral("amount"), d.amount.toJson()}, {QStringLiteral("issuedAt"), dayText(d.issuedAt)},
        {QStringLiteral("currency"), d.currency},      {QStringLiteral("withCash"), d.withCash},
    };
    if (d.partyId)
        body.insert(QStringLiteral("partyId"), *d.partyId);
    if (d.description)
        body.insert(QStringLiteral("description"), *d.description);
    if (d.dueAt)
        body.insert(QStringLiteral("dueAt"), dayText(*d.dueAt));
    // The count switches the whole plan on: with 0, an interestRate of 5 is dropped along with the
    // rest, while with 3 the frequency and both rates go out even at their defaults.
    if (d.instalments > 0) {
        body.insert(QStringLiteral("instalments"), d.instalments);
        body.insert(QStringLiteral("frequency"), d.frequency);
        body.insert(QStringLiteral("interestRate"), d.interestRate);
        body.insert(QStringLiteral("lateFeeRate"), d.lateFeeRate);
        if (d.firstDueAt)
            body.insert(QStringLiteral("firstDueAt"), dayText(*d.firstDueAt));
    }
    return body;
}

QString extendPath(qint64 id) { return debtPath(id) + QStringLiteral("/extend"); }

// Carries just the fields that are set: 7 days on instalment 12 gives {"days":7,"instalment":12}.
QJsonObject extensionBody(const DebtExtension &e) {
    QJsonObject body;
    if (e.instalment)
        body.insert(QStringLiteral("instalment"), *e.instalment);
    if (e.days)
        body.insert(QStringLiteral("days"), *e.days);
    if (e.dueAt)
        body.insert(QStringLiteral("dueAt"), dayText(*e.dueAt));
    return body;
}
} // namespace

namespace {
// Both fetchDebts overloads read the full page here, so asking for an early head does not change
// what cb receives.
DebtPage readDebtPage(const ApiAnswer &a) {
    return pageOfAnswer<Debt>(a, 200, "items", [](const JsonReader &r, QList<Debt> items) {
        return DebtPage::fromJson(r, std::move(items));
    });
}
} // namespace

CallHandle DebtsApi::fetchDebts(QObject *ctx, Callback<DebtPage> cb) {
    return m_api.sendList<DebtPage>(ApiRequest::cachedGet(QStringLiteral("/api/debts")), ctx, std::move(cb),
                                    readDebtPage);
}

CallHandle DebtsApi::fetchDebts(QObject *ctx, std::function<void(QList<Debt>)> first, Callback<DebtPage> cb) {
    return m_api.sendList<DebtPage>(ApiRequest::cachedGet(QStringLiteral("/api/debts")), ctx,
                                    ListHead<Debt>{"items", kListHead, std::move(first)}, std::move(cb), readDebtPage);
}

// QJsonObject keeps its keys sorted, so equal debts give equal bytes whatever the order of
// insertion. A changed issuedAt alone gives different ones.
QByteArray DebtsApi::debtContent(const NewDebt &debt) {
    return QJsonDocument(newDebtBody(debt)).toJson(QJsonDocument::Compact);
}

CallHandle DebtsApi::createDebt(const NewDebt &d, const QString &clientKey, QObject *ctx, Callback<Debt> cb) {
    // A new debt is 201; 200 is the one made before under the same client key.
    return m_api.send<Debt>(ApiRequest::post(QStringLiteral("/api/debts"), newDebtBody(d)).withIdempotencyKey(clientKey),
                            ctx, std::move(cb), [](const ApiAnswer &a) {
                                return Debt::fromJson(a.expect({200, 201}));
                            });
}

// Success is judged by the status alone; nothing is read from the body.
CallHandle DebtsApi::deleteDebt(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(debtPath(id)).withHeaders(ApiRequest::Headers::JsonAuth), ctx,
                            std::move(cb), [](const ApiAnswer &a) { a.expect(200); });
}

// Both flags are sent even when false; false for both is the plain settling.
CallHandle DebtsApi::settleDebt(qint64 id, bool reopen, bool lost, QObject *ctx, Callback<Debt> cb) {
    const QJsonObject body{{QStringLiteral("reopen"), reopen}, {QStringLiteral("lost"), lost}};
    return m_api.send<Debt>(ApiRequest::post(debtPath(id) + QStringLiteral("/settle"), body), ctx, std::move(cb),
                            readDebt);
}

// Built apart from the request, so a new payment field must be added here too. The photo counts by
// path and name, not by its bytes.
QByteArray DebtsApi::paymentContent(qint64 id, Cents amount, const std::optional<DebtReceiptPhoto> &photo) {
    QJsonObject content{{QStringLiteral("debt"), id}, {QStringLiteral("amount"), amount.fixedText()}};
    if (photo) {
        content.insert(QStringLiteral("photo"), photo->path);
        content.insert(QStringLiteral("name"), photo->fileName);
    }
    return QJsonDocument(content).toJson(QJsonDocument::Compact);
}

CallHandle DebtsApi::payDebt(qint64 id, Cents amount, const std::optional<DebtReceiptPhoto> &photo,
                             const QString &clientKey, QObject *ctx, Callback<Debt> cb) {
    const QString path = debtPath(id) + QStringLiteral("/payments");
    // Form fields are text, so the upload carries the amount as fixedText; the plain post carries
    // it as JSON.
    ApiRequest req = photo ? ApiRequest::upload(path, {{QStringLiteral("amount"), amount.fixedText()}},
                                                {UploadFile{QStringLiteral("photo"), photo->path, photo->fileName}})
                           : ApiRequest::post(path, {{QStringLiteral("amount"), amount.toJson()}});
    return m_api.send<Debt>(std::move(req).withIdempotencyKey(clientKey), ctx, std::move(cb), readDebt);
}

// The path is included because the body does not name the debt: 7 more days on debts 4 and 5 must
// give different content.
QByteArray DebtsApi::extensionContent(qint64 id, const DebtExtension &extension) {
    return endpoint::requestContent(extendPath(id), extensionBody(extension));
}

CallHandle DebtsApi::extendDebt(qint64 id, const DebtExtension &extension, const QString &clientKey, QObject *ctx,
                                Callback<Debt> cb) {
    return m_api.send<Debt>(ApiRequest::post(extendPath(id), extensionBody(extension)).withIdempotencyKey(clientKey),
                            ctx, std::move(cb), readDebt);
}

// Runs under kAssistantTimeout and sends no client key.
CallHandle DebtsApi::draftDebt(const QString &said, QObject *ctx, Callback<DebtDraft> cb) {
    return m_api.send<DebtDraft>(
        ApiRequest::post(QStringLiteral("/api/ai/debt"), {{QStringLiteral("said"), said}}).withTimeout(kAssistantTimeout),
        ctx, std::move(cb), [](const ApiAnswer &a) { return DebtDraft::fromJson(a.expect(200)); });
}
