/*
 * Turns a queued entry into a JSON object and back. fromJson and toJson must use the same key
 * names, and both instants are written by pendingInstantText with their offset so that
 * requiredZoneKept can read it again. copyWith gives a copy that differs only in its attempt count
 * and last error.
 */
#include "shell/pending_transaction.h"

#include <QJsonValue>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
QDateTime requiredZoneKept(const JsonReader &r, std::string_view key) {
    if (auto v = r.zoneKeptInstant(key))
        return *v;
    // The function has no return after this, so it relies on fail not coming back.
    JsonReader::fail(key, "an instant");
}

template <typename T>
QJsonValue orNull(const std::optional<T> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
} // namespace

PendingTransaction PendingTransaction::fromJson(const JsonReader &r) {
    PendingTransaction p;
    p.clientUuid = r.requiredText("clientUuid");
    p.issueToTrackId = r.requiredInteger("issueToTrackId");
    p.type = txnTypeFromApi(r.requiredText("type"));
    p.amount = r.requiredCents("amount");
    p.description = r.textOpt("description");
    p.categoryId = r.integerOpt("categoryId");
    p.occurredAt = requiredZoneKept(r, "occurredAt");
    p.attachmentPath = r.textOpt("attachmentPath");
    p.attachmentName = r.textOpt("attachmentName");
    p.queuedAt = requiredZoneKept(r, "queuedAt");
    p.attempts = int(r.integer("attempts", 0));
    p.lastError = r.textOpt("lastError");
    // One day or fewer counts as no spread, and a number too large for int is held at its maximum:
    // 1 reads as absent, 3 as 3.
    if (const auto days = r.integerOpt("spreadDays"); days && *days > 1)
        p.spreadDays = int(std::min<qint64>(*days, std::numeric_limits<int>::max()));
    return p;
}

// A wall-clock time is written with its offset: the queue is read back at
// the next start, maybe with another book open or on another zone, and must
// still name the same instant.
QString pendingInstantText(const QDateTime &instant) {
    QString text = instant.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (instant.timeSpec() == Qt::UTC)
        return text + u'Z';
    const int offset = instant.offsetFromUtc();
    // The sign is written apart, so the division and remainder work on a positive number. An
    // offset of -19800 gives 19800 / 3600 = 5 and 19800 % 3600 / 60 = 30, written "-05:30".
    const int secs = std::abs(offset);
    return text + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(secs / 3600, 2, 10, QLatin1Char('0')).arg(secs % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QJsonObject PendingTransaction::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("clientUuid"), clientUuid);
    o.insert(QStringLiteral("issueToTrackId"), issueToTrackId);
    o.insert(QStringLiteral("type"), txnTypeToApi(type));
    o.insert(QStringLiteral("amount"), amount.toJson());
    o.insert(QStringLiteral("description"), orNull(description));
    o.insert(QStringLiteral("categoryId"), categoryId ? QJsonValue(*categoryId) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("occurredAt"), pendingInstantText(occurredAt));
    o.insert(QStringLiteral("attachmentPath"), orNull(attachmentPath));
    o.insert(QStringLiteral("attachmentName"), orNull(attachmentName));
    o.insert(QStringLiteral("queuedAt"), pendingInstantText(queuedAt));
    o.insert(QStringLiteral("attempts"), attempts);
    o.insert(QStringLiteral("lastError"), orNull(lastError));
    o.insert(QStringLiteral("spreadDays"), orNull(spreadDays));
    return o;
}

// Leaving out the error clears the earlier one rather than keeping it, since the default is
// nullopt.
PendingTransaction PendingTransaction::copyWith(int newAttempts, std::optional<QString> newLastError) const {
    PendingTransaction p = *this;
    p.attempts = newAttempts;
    p.lastError = std::move(newLastError);
    return p;
}
