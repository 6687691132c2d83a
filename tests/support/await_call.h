#pragma once

#include "api/result.h"

#include <QObject>
#include <QTest>

#include <optional>
#include <type_traits>
#include <utility>

// How a test starts one client call: it is handed a context object and the
// callback, and returns the call's handle. Held by reference, so the waiting
// below is compiled once per result type, not once per call a test makes.
template <typename T>
class StartCall {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, StartCall>>>
    StartCall(F &&start)
        : m_start(const_cast<void *>(static_cast<const void *>(&start))),
          m_run([](void *s, QObject *ctx, Callback<T> cb) {
              return (*static_cast<std::remove_reference_t<F> *>(s))(ctx, std::move(cb));
          }) {}

    CallHandle operator()(QObject *ctx, Callback<T> cb) const { return m_run(m_start, ctx, std::move(cb)); }

private:
    void *m_start;
    CallHandle (*m_run)(void *, QObject *, Callback<T>);
};

// Runs one call and waits up to timeoutMs for its callback: empty when none came.
template <typename T>
std::optional<Result<T>> waitForCall(StartCall<T> start, int timeoutMs) {
    std::optional<Result<T>> out;
    QObject ctx;
    CallHandle handle = start(&ctx, [&out](Result<T> r) { out = std::move(r); });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
    return out;
}

// The same, with no answer in time as the call's error.
template <typename T>
Result<T> answerOfCall(StartCall<T> start, int timeoutMs) {
    std::optional<Result<T>> out = waitForCall<T>(start, timeoutMs);
    if (!out)
        return CallError(CallError::Kind::Other, QStringLiteral("test: no answer in time"));
    return std::move(*out);
}
