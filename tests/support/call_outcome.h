#pragma once

#include "api/api_service.h"
#include "support/await_call.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <optional>
#include <type_traits>

// Helpers for tables of client calls: run one call, wait for its callback,
// and describe the result in a short text a table row can expect.

// Runs one call and waits for its callback.
template <typename T>
Result<T> await(StartCall<T> start, int timeoutMs = 15000) {
    return answerOfCall<T>(start, timeoutMs);
}

// A short text for a failed call.
inline QString failure(const CallError &e) {
    if (e.isOffline())
        return QStringLiteral("offline");
    switch (e.kind()) {
    case CallError::Kind::Api: return QStringLiteral("api %1").arg(e.statusCode().value_or(0));
    case CallError::Kind::Read: return QStringLiteral("read");
    case CallError::Kind::Format: return QStringLiteral("format");
    case CallError::Kind::File: return QStringLiteral("file");
    case CallError::Kind::Other: return QStringLiteral("other");
    }
    return {};
}

// Awaits a call and describes its value with `show`, or its failure.
template <typename T, typename Show>
QString outcome(StartCall<T> start, const Show &show) {
    Result<T> r = await<T>(start);
    if (!r.ok())
        return failure(r.error());
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("ok");
    else
        return show(*r);
}
