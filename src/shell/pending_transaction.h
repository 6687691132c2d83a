#pragma once

#include "core/json.h"
#include "models/txn_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One entry recorded while offline, waiting in the outbox to be sent.
struct PendingTransaction {
    QString clientUuid;
    qint64 issueToTrackId = 0;
    TxnType type = TxnType::Expense;
    Cents amount;
    std::optional<QString> description;
    std::optional<qint64> categoryId;
    QDateTime occurredAt;
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    QDateTime queuedAt;
    int attempts = 0;
    std::optional<QString> lastError;
    // An expense spread over several days keeps its days while it waits;
    // queues written before it existed read without it.
    std::optional<int> spreadDays;

    static PendingTransaction fromJson(const JsonReader &r);
    // Every key, absent values as null.
    QJsonObject toJson() const;
    PendingTransaction copyWith(int attempts, std::optional<QString> lastError = std::nullopt) const;

    friend bool operator==(const PendingTransaction &, const PendingTransaction &) = default;
};

// An instant as the outbox writes it: the value as held, milliseconds always,
// microseconds never (Qt keeps none), "Z" only for a UTC value.
QString pendingInstantText(const QDateTime &instant);
