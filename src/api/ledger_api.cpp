/*
 * Builds the request for each ledger call and hands it to ApiService with the caller's ctx and
 * callback, mostly along with a small reader that turns the answer into models. A reader names the
 * statuses it accepts through expect(), which throws on others; the exchange rate alone turns
 * failure into an empty value. Entry lists go through sendList and readEntries, which can take a
 * long answer in pieces. The class holds nothing but the ApiService reference, so its calls leave
 * no state here for one another.
 */
#include "api/ledger_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "api/session.h"
#include "core/iso_time.h"

#include <QJsonObject>

// Sends the entry as an upload form even when there is no photo, so there is one request shape to
// keep in step with resends. Optional values that are not set leave their field out instead of
// sending it empty.
CallHandle LedgerApi::createTransaction(TxnType type, Cents amount, const std::optional<QString> &description,
                                        std::optional<qint64> categoryId, const QDateTime &occurredAt,
                                        const std::optional<QString> &attachmentPath,
                                        const std::optional<QString> &attachmentName,
                                        const NewTransactionExtras &extras, QObject *ctx, Callback<Transaction> cb) {
    ApiQuery fields;
    fields.append({QStringLiteral("type"), txnTypeToApi(type)});
    fields.append({QStringLiteral("amount"), amount.fixedText()});
    // The id travels as a form field here, unlike acceptInboxDocument, which sends its key through
    // withIdempotencyKey.
    if (extras.clientUuid)
        fields.append({QStringLiteral("clientUuid"), *extras.clientUuid});
    // A blank description is none, as the outbox keeps it: a resend from the
    // outbox must be the very request the first send was, or the server takes
    // the id as reused for another entry.
    if (description && !description->trimmed().isEmpty())
        fields.append({QStringLiteral("description"), *description});
    if (categoryId)
        fields.append({QStringLiteral("categoryId"), QString::number(*categoryId)});
    fields.append({QStringLiteral("occurredAt"), utcInstantText(occurredAt)});
    // Tested before it is read, as the optional may be empty: 30 goes out as "30", while 1, 0 and
    // negative values add no field.
    if (extras.spreadDays && *extras.spreadDays > 1)
        fields.append({QStringLiteral("spreadDays"), QString::number(*extras.spreadDays)});
    QList<UploadFile> files;
    // The name counts only along with a path: a name alone is dropped, and a path alone is sent
    // with an empty name.
    if (attachmentPath)
        files.append(UploadFile{QStringLiteral("photo"), *attachmentPath, attachmentName.value_or(QString())});
    ApiRequest req = ApiRequest::upload(QStringLiteral("/api/transactions"), std::move(fields), std::move(files));
    // The builder is called on the moved request, so its result has to be assigned back before req
    // is used again.
    if (extras.issueToTrackId)
        req = std::move(req).forIssueToTrack(*extras.issueToTrackId);
    // Both statuses are read as a whole Transaction, so cb cannot tell from the result which of
    // the two came.
    return m_api.send<Transaction>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        return Transaction::fromJson(a.expect({200, 201}));
    });
}

namespace {
// Shared by fetch, update and delete: 42 gives "/api/transactions/42".
QString entryPath(qint64 id) { return QStringLiteral("/api/transactions/%1").arg(id); }
QString categoryPath(qint64 id) { return QStringLiteral("/api/categories/%1").arg(id); }
// Both listTransactions overloads build their request here, so they ask for the same thing whether
// or not a first part is shown. Without a type the query stays empty.
ApiRequest entriesRequest(std::optional<TxnType> type) {
    ApiQuery query;
    if (type)
        query.append({QStringLiteral("type"), txnTypeToApi(*type)});
    return ApiRequest::cachedGet(QStringLiteral("/api/transactions"), query);
}
// Fails on any status but 200, and also on a 200 without "items", since recordsOfAnswer defaults
// to AbsentList::Fails. A malformed answer is therefore not shown as an empty book.
QList<Transaction> readEntries(const ApiAnswer &a) { return recordsOfAnswer<Transaction>(a, 200, "items"); }
} // namespace

// ---- Entries ----------------------------------------------------------------

CallHandle LedgerApi::listTransactions(std::optional<TxnType> type, QObject *ctx, Callback<QList<Transaction>> cb) {
    return m_api.sendList<QList<Transaction>>(entriesRequest(type), ctx, std::move(cb), readEntries);
}

CallHandle LedgerApi::listTransactions(std::optional<TxnType> type, QObject *ctx,
                                       std::function<void(QList<Transaction>)> first, Callback<QList<Transaction>> cb) {
    // The key in the head must stay the one readEntries uses, as both read the same list of the
    // same answer.
    return m_api.sendList<QList<Transaction>>(entriesRequest(type), ctx,
                                              ListHead<Transaction>{"items", kListHead, std::move(first)},
                                              std::move(cb), readEntries);
}

CallHandle LedgerApi::summary(QObject *ctx, Callback<Summary> cb) {
    return m_api.send<Summary>(ApiRequest::cachedGet(QStringLiteral("/api/transactions/summary")), ctx, std::move(cb),
                               [](const ApiAnswer &a) { return Summary::fromJson(a.expect(200)); });
}

// Uses get rather than cachedGet, so unlike the list this read has no cached answer to fall back
// on when the network fails.
CallHandle LedgerApi::fetchTransaction(qint64 id, QObject *ctx, Callback<Transaction> cb) {
    return m_api.send<Transaction>(ApiRequest::get(entryPath(id)), ctx, std::move(cb),
                                   [](const ApiAnswer &a) { return Transaction::fromJson(a.expect(200)); });
}

// Only the type and the photo can be left unsaid. Description, category and time are sent as they
// stand in c, so the caller must fill them with the entry's present values even when changing just
// one of them.
CallHandle LedgerApi::updateTransaction(qint64 id, const TransactionChanges &c, QObject *ctx, Callback<Transaction> cb) {
    ApiQuery fields;
    if (c.type)
        fields.append({QStringLiteral("type"), txnTypeToApi(*c.type)});
    fields.append({QStringLiteral("description"), c.description});
    // No category goes out as "0" here, while createTransaction leaves the field out.
    fields.append({QStringLiteral("categoryId"), QString::number(c.categoryId)});
    fields.append({QStringLiteral("occurredAt"), utcInstantText(c.occurredAt)});
    QList<UploadFile> files;
    // A new file is looked at first, so a path with removeAttachment also set sends only the
    // photo. With neither, the form says nothing about the photo.
    if (c.attachmentPath)
        files.append(UploadFile{QStringLiteral("photo"), *c.attachmentPath, c.attachmentName.value_or(QString())});
    else if (c.removeAttachment)
        fields.append({QStringLiteral("removePhoto"), QStringLiteral("true")});
    return m_api.send<Transaction>(ApiRequest::upload(entryPath(id), std::move(fields), std::move(files)), ctx,
                                   std::move(cb),
                                   [](const ApiAnswer &a) { return Transaction::fromJson(a.expect(200)); });
}

CallHandle LedgerApi::deleteTransaction(qint64 id, QObject *ctx, Callback<void> cb) {
    // The body is not used, but expect() must still be called: it is what turns a status other
    // than 200 or 204 into a failure for cb.
    return m_api.send<void>(ApiRequest::del(entryPath(id)), ctx, std::move(cb), [](const ApiAnswer &a) {
        a.expect({200, 204});
    });
}

// ---- Categories ---------------------------------------------------------------

CallHandle LedgerApi::listCategories(QObject *ctx, Callback<QList<Category>> cb) {
    return m_api.send<QList<Category>>(
        ApiRequest::cachedGet(QStringLiteral("/api/categories")), ctx, std::move(cb),
        [](const ApiAnswer &a) { return endpoint::strictList<Category>(a.expect(200), "items"); });
}

// Same path and reader as listCategories; forIssueToTrack makes this one request speak for the
// given book and leaves the session's active book alone.
CallHandle LedgerApi::listCategoriesOf(qint64 issueToTrackId, QObject *ctx, Callback<QList<Category>> cb) {
    return m_api.send<QList<Category>>(
        ApiRequest::get(QStringLiteral("/api/categories")).forIssueToTrack(issueToTrackId), ctx, std::move(cb),
        [](const ApiAnswer &a) { return endpoint::strictList<Category>(a.expect(200), "items"); });
}

// Only 201 counts as success here, whereas createTransaction also takes 200.
CallHandle LedgerApi::createCategory(const QString &name, QObject *ctx, Callback<Category> cb) {
    return m_api.send<Category>(ApiRequest::post(QStringLiteral("/api/categories"), {{QStringLiteral("name"), name}}),
                                ctx, std::move(cb), [](const ApiAnswer &a) { return Category::fromJson(a.expect(201)); });
}

CallHandle LedgerApi::renameCategory(qint64 id, const QString &name, QObject *ctx, Callback<Category> cb) {
    return m_api.send<Category>(ApiRequest::patch(categoryPath(id), {{QStringLiteral("name"), name}}), ctx,
                                std::move(cb), [](const ApiAnswer &a) { return Category::fromJson(a.expect(200)); });
}

CallHandle LedgerApi::deleteCategory(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(categoryPath(id)), ctx, std::move(cb), [](const ApiAnswer &a) {
        a.expect({200, 204});
    });
}

// ---- Alerts, the assistant, the rate, the report -------------------------------

CallHandle LedgerApi::fetchAlerts(QObject *ctx, Callback<QList<Alert>> cb) {
    // JsonReader::list reads a missing or null "items" as no elements, so such an answer gives an
    // empty list and not an error, unlike readEntries.
    return m_api.send<QList<Alert>>(ApiRequest::get(QStringLiteral("/api/alerts")), ctx, std::move(cb),
                                    [](const ApiAnswer &a) { return a.expect(200).list<Alert>("items"); });
}

// The answer is only a draft for the caller; recording an entry takes a separate createTransaction
// call.
CallHandle LedgerApi::draftMovement(const QString &said, const std::optional<QString> &imagePath, QObject *ctx,
                                    Callback<MovementDraft> cb) {
    const QString path = QStringLiteral("/api/ai/movement");
    // An image needs an upload form, while text alone goes as a JSON body. Both use the same path
    // and the name "said", so a change to one branch belongs in the other too.
    ApiRequest req = imagePath ? ApiRequest::upload(path, {{QStringLiteral("said"), said}},
                                                    {UploadFile{QStringLiteral("photo"), *imagePath}})
                               : ApiRequest::post(path, {{QStringLiteral("said"), said}});
    return m_api.send<MovementDraft>(std::move(req).withTimeout(kAssistantTimeout), ctx, std::move(cb),
                                     [](const ApiAnswer &a) { return MovementDraft::fromJson(a.expect(200)); });
}

CallHandle LedgerApi::draftCategories(const QString &businessType, QObject *ctx, Callback<QList<CategoryDraft>> cb) {
    // Asks for 12 drafts, but the answer is not cut or checked against that number: cb must cope
    // with fewer, more or none.
    const QJsonObject body{{QStringLiteral("count"), 12}, {QStringLiteral("businessType"), businessType}};
    return m_api.send<QList<CategoryDraft>>(
        ApiRequest::post(QStringLiteral("/api/ai/categories"), body).withTimeout(kAssistantTimeout), ctx, std::move(cb),
        [](const ApiAnswer &a) { return a.expect(200).list<CategoryDraft>("items"); });
}

// An empty result has two sources: the reader returns it for an answer that holds no usable rate,
// and the last handler returns it for a CallError. Both reach cb as success, so the caller cannot
// tell them apart.
CallHandle LedgerApi::exchangeRate(const QString &from, const QString &to, QObject *ctx,
                                   Callback<std::optional<double>> cb) {
    const ApiQuery query{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    return m_api.send<std::optional<double>>(
        ApiRequest::cachedGet(QStringLiteral("/api/invoices/rate"), query), ctx, std::move(cb),
        [](const ApiAnswer &a) -> std::optional<double> {
            // The status is compared by hand because expect() would throw here instead of giving
            // none.
            if (a.status() != 200)
                return std::nullopt;
            const auto rate = a.json().value("rate");
            // The type is checked before toNumber: a rate sent as the text "1.08", or as null,
            // reads as none.
            if (!rate || !rate->isNumber())
                return std::nullopt;
            return rate->toNumber();
        },
        [](const CallError &) -> Result<std::optional<double>> { return std::optional<double>(); });
}

// Each filter adds its own field, so a report with only a start day sends "from" and no "to".
CallHandle LedgerApi::downloadReportBytes(const ReportFilter &f, QObject *ctx, Callback<DownloadedFile> cb) {
    ApiQuery query;
    // The book is written into the query when the call is made, so switching books afterwards does
    // not change this request. With no active book the field is left out.
    if (m_api.session().activeIssueToTrackId())
        query.append({QStringLiteral("issueToTrackId"), QString::number(*m_api.session().activeIssueToTrackId())});
    if (f.type)
        query.append({QStringLiteral("type"), txnTypeToApi(*f.type)});
    if (f.from)
        query.append({QStringLiteral("from"), dayText(*f.from)});
    if (f.to)
        query.append({QStringLiteral("to"), dayText(*f.to)});
    // False adds no field at all rather than a "0".
    if (f.includeImages)
        query.append({QStringLiteral("includeImages"), QStringLiteral("1")});
    // The timeout is the one named for uploads, and the suggested file name is the same whatever
    // the filter.
    return m_api.downloadFile(
        ApiRequest::get(QStringLiteral("/api/transactions/report"), query).withTimeout(kUploadTimeout),
        QStringLiteral("report.pdf"), ApiService::FileCheck::Pdf, ctx, std::move(cb));
}

// ---- The inbox -------------------------------------------------------------------

CallHandle LedgerApi::fetchInbox(QObject *ctx, Callback<Inbox> cb) {
    return m_api.send<Inbox>(ApiRequest::cachedGet(QStringLiteral("/api/inbox")), ctx, std::move(cb),
                             [](const ApiAnswer &a) { return Inbox::fromJson(a.expect(200)); });
}

// Success may still bring no address, so cb has to handle an empty optional apart from an error.
CallHandle LedgerApi::newInboxAddress(QObject *ctx, Callback<std::optional<QString>> cb) {
    return m_api.send<std::optional<QString>>(ApiRequest::post(QStringLiteral("/api/inbox/address")), ctx, std::move(cb),
                                              [](const ApiAnswer &a) { return a.expect(200).textOpt("address"); });
}

// For a repeat to pass as the same act, the caller must send the same key with the same values.
// IdempotencyKey::forContent gives that key while the content bytes are equal; settle() belongs
// after success, so that the next act gets a new one.
CallHandle LedgerApi::acceptInboxDocument(qint64 id, const QString &description, TxnType type, Cents amount,
                                          const QString &clientKey, QObject *ctx, Callback<void> cb) {
    const QJsonObject body{{QStringLiteral("type"), txnTypeToApi(type)},
                           {QStringLiteral("amount"), amount.toJson()},
                           {QStringLiteral("description"), description}};
    return m_api.send<void>(ApiRequest::post(QStringLiteral("/api/inbox/%1/accept").arg(id), body).withIdempotencyKey(clientKey),
                            ctx, std::move(cb),
                            [](const ApiAnswer &a) { a.expect(200); });
}

// Carries neither a body nor a key, and only 200 counts as done.
CallHandle LedgerApi::rejectInboxDocument(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::post(QStringLiteral("/api/inbox/%1/reject").arg(id)), ctx, std::move(cb),
                            [](const ApiAnswer &a) { a.expect(200); });
}
