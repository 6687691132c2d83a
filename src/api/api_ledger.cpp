/*
 * Turns a new transaction into a multipart upload, with or without an attachment, and reads the
 * saved Transaction back from the answer. Optional values that say nothing are left out of the
 * form instead of being sent empty.
 */
#include "api/api_service.h"

#include "core/iso_time.h"

CallHandle ApiService::createTransaction(TxnType type, double amount, const std::optional<QString> &description,
                                         std::optional<qint64> categoryId, const QDateTime &occurredAt,
                                         const std::optional<QString> &attachmentPath,
                                         const std::optional<QString> &attachmentName,
                                         const NewTransactionExtras &extras, QObject *ctx, Callback<Transaction> cb) {
    ApiQuery fields;
    fields.append({QStringLiteral("type"), txnTypeToApi(type)});
    // Fixed notation with two decimals and a point in every language: 12.5 is sent as "12.50", and
    // large amounts never take an exponent.
    fields.append({QStringLiteral("amount"), QString::number(amount, 'f', 2)});
    if (extras.clientUuid)
        fields.append({QStringLiteral("clientUuid"), *extras.clientUuid});
    if (description && !description->isEmpty())
        fields.append({QStringLiteral("description"), *description});
    if (categoryId)
        fields.append({QStringLiteral("categoryId"), QString::number(*categoryId)});
    fields.append({QStringLiteral("occurredAt"), utcInstantText(occurredAt)});
    // A spread of one day or less is the same as none, so the field is sent from 2 up.
    if (extras.spreadDays && *extras.spreadDays > 1)
        fields.append({QStringLiteral("spreadDays"), QString::number(*extras.spreadDays)});
    QList<UploadFile> files;
    // An attachment name without a path is ignored. A path without a name passes an empty one, and
    // the part then takes the path's last segment.
    if (attachmentPath)
        files.append(UploadFile{QStringLiteral("photo"), *attachmentPath, attachmentName.value_or(QString())});
    ApiRequest req = ApiRequest::upload(QStringLiteral("/api/transactions"), std::move(fields), std::move(files));
    // Set only when the entry belongs to a given book; otherwise the active book's header applies.
    if (extras.issueToTrackId)
        req = std::move(req).forIssueToTrack(*extras.issueToTrackId);
    return send<Transaction>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        return Transaction::fromJson(a.expect({200, 201}));
    });
}
