#pragma once

#include "api/api_exception.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// Why a call failed, carried across the event loop as a value.
class CallError {
public:
    enum class Kind {
        Api,    // an ApiException: a refused answer or the offline error
        Read,   // an answer that did not have the expected shape
        Format, // an answer whose bytes are not valid in their character set
        File,   // a file to upload could not be read
        Other,
    };

    CallError(ApiException e) : m_kind(Kind::Api), m_api(std::move(e)) {}
    CallError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind kind() const { return m_kind; }
    bool isApi() const { return m_kind == Kind::Api; }
    // The ApiException, or null for the other kinds.
    const ApiException *api() const { return m_api ? &*m_api : nullptr; }

    bool isOffline() const { return m_api && m_api->offline; }
    std::optional<int> statusCode() const { return m_api ? m_api->statusCode : std::nullopt; }
    std::optional<QString> code() const { return m_api ? m_api->code : std::nullopt; }
    // The error's own text: the ApiException's message, or a technical detail.
    QString message() const { return m_api ? m_api->message : m_detail; }

private:
    Kind m_kind;
    std::optional<ApiException> m_api;
    QString m_detail;
};

// The value of a finished call or its error. Kept in a union of its own
// rather than a std::variant: every call's result type instantiates this, and
// the variant's machinery made up much of what the app and its tests compile.
template <typename T>
class Result {
public:
    Result(T value) : m_ok(true) { ::new (&m_value) T(std::move(value)); }
    Result(CallError error) : m_ok(false) { ::new (&m_error) CallError(std::move(error)); }
    Result(ApiException error) : Result(CallError(std::move(error))) {}
    Result(const Result &other) : m_ok(other.m_ok) {
        if (m_ok)
            ::new (&m_value) T(other.m_value);
        else
            ::new (&m_error) CallError(other.m_error);
    }
    Result(Result &&other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                    std::is_nothrow_move_constructible_v<CallError>)
        : m_ok(other.m_ok) {
        if (m_ok)
            ::new (&m_value) T(std::move(other.m_value));
        else
            ::new (&m_error) CallError(std::move(other.m_error));
    }
    Result &operator=(const Result &other) {
        if (this != &other)
            *this = Result(other);
        return *this;
    }
    Result &operator=(Result &&other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                              std::is_nothrow_move_assignable_v<T> &&
                                              std::is_nothrow_move_constructible_v<CallError> &&
                                              std::is_nothrow_move_assignable_v<CallError>) {
        if (this == &other)
            return *this;
        if (m_ok && other.m_ok) {
            m_value = std::move(other.m_value);
        } else if (!m_ok && !other.m_ok) {
            m_error = std::move(other.m_error);
        } else {
            destroy();
            m_ok = other.m_ok;
            if (m_ok)
                ::new (&m_value) T(std::move(other.m_value));
            else
                ::new (&m_error) CallError(std::move(other.m_error));
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }

    // Asking for the side a result does not hold throws, as std::get would.
    T &value() { return m_ok ? m_value : wrongSide<T>(); }
    const T &value() const { return m_ok ? m_value : wrongSide<const T>(); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const CallError &error() const { return m_ok ? wrongSide<const CallError>() : m_error; }

private:
    template <typename U>
    [[noreturn]] static U &wrongSide() {
        throw std::bad_variant_access();
    }
    void destroy() {
        if (m_ok)
            m_value.~T();
        else
            m_error.~CallError();
    }

    bool m_ok;
    union {
        T m_value;
        CallError m_error;
    };
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(CallError error) : m_error(std::move(error)) {}
    Result(ApiException error) : m_error(CallError(std::move(error))) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    const CallError &error() const { return *m_error; }

private:
    std::optional<CallError> m_error;
};

template <typename T>
using Callback = std::function<void(Result<T>)>;

// What a caller keeps of a call in flight. Assigning a new call to a handle
// abandons the one it held, so a screen with one handle per request slot
// never sees a stale answer; abandon() drops it explicitly. An abandoned
// call still finishes (its session and cache effects happen), but its
// callback does not run. Letting a handle go out of scope abandons nothing.
class CallHandle {
public:
    struct State {
        // Also read by the thread a long answer is read on, which stops reading it.
        std::atomic<bool> abandoned{false};
        bool finished = false;
    };

    CallHandle() = default;
    explicit CallHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    CallHandle(const CallHandle &) = delete;
    CallHandle &operator=(const CallHandle &) = delete;
    CallHandle(CallHandle &&other) noexcept : m_state(std::move(other.m_state)) {}
    CallHandle &operator=(CallHandle &&other) noexcept {
        if (this != &other) {
            abandon();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~CallHandle() = default;

    void abandon() {
        if (m_state)
            m_state->abandoned = true;
        m_state.reset();
    }
    // True from the call's start until its callback ran (or was dropped).
    bool isRunning() const { return m_state && !m_state->finished && !m_state->abandoned; }

private:
    std::shared_ptr<State> m_state;
};
