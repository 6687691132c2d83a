#pragma once

#include "api/api_service.h"
#include "support/await_call.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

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

// How a row of such a table runs its call and describes it. A row that keeps
// nothing of its own is held as a plain function, so a table of a hundred rows
// does not compile a std::function for each; a row a helper made from some
// data (a form, a flag) keeps that data in a std::function.
class RowCall {
public:
    using Plain = QString (*)(ApiService &);

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RowCall>>>
    RowCall(F &&run) {
        if constexpr (std::is_convertible_v<F, Plain>)
            m_plain = run;
        else
            m_bound = std::forward<F>(run);
    }

    QString operator()(ApiService &api) const { return m_plain ? m_plain(api) : m_bound(api); }

private:
    Plain m_plain = nullptr;
    std::function<QString(ApiService &)> m_bound;
};
