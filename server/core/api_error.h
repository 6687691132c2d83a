#pragma once

#include <QString>

#include <stdexcept>

namespace standin {

// Thrown by a handler (or a helper it calls) to answer with an error body the
// app decodes: {"error": code, "code": code, "message": message, "detail": detail}.
// An empty message is left out so that the app shows its own text for the
// codes it knows ("bad_code", "last_issue_to_track", ...).
class ApiError : public std::runtime_error {
public:
    ApiError(int status, QString code, QString message = {}, QString detail = {})
        : std::runtime_error(code.toStdString()), m_status(status), m_code(std::move(code)),
          m_message(std::move(message)), m_detail(std::move(detail)) {}

    // The message in both languages, for code that reads a request without
    // holding it (a body's reader): the router answers in the request's.
    static ApiError inBoth(int status, QString code, QString spanish, QString english, QString detail = {}) {
        ApiError e(status, std::move(code), std::move(spanish), std::move(detail));
        e.m_english = std::move(english);
        return e;
    }

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &message(bool english) const { return english && !m_english.isEmpty() ? m_english : m_message; }
    const QString &detail() const { return m_detail; }

private:
    int m_status;
    QString m_code;
    QString m_message;
    QString m_english; // empty: the message is the one for both
    QString m_detail;
};

// A sum of amounts past what 64-bit cents can hold, from addCents() or from
// a SQL SUM() (SQLite checks its integer sums and stops with an error). The
// router answers 422 "total_too_large" instead of a wrong or negative total.
class SumOverflow : public std::overflow_error {
public:
    SumOverflow() : std::overflow_error("sum of amounts overflows") {}
};

} // namespace standin
