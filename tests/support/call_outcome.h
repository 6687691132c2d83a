#pragma once

#include "api/api_service.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <optional>
#include <type_traits>

// Helpers for tables of client calls: run one call, wait for its callback,
// and describe the result in a short text a table row can expect.

// Runs one call and waits for its callback.
template <typename T, typename Start>
Result<T> await(Start start, int timeoutMs = 15000) {
    std::optional<Result<T>> out;
    QObject ctx;
    CallHandle h = start(&ctx, [&out](Result<T> r) { out = std::move(r); });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs))
        return CallError(CallError::Kind::Other, QStringLiteral("test: no answer in time"));
    return std::move(*out);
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
template <typename T, typename Start, typename Show>
QString outcome(Start start, Show show) {
    Result<T> r = await<T>(std::move(start));
    if (!r.ok())
        return failure(r.error());
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("ok");
    else
        return show(*r);
}
