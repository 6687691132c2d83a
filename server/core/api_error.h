#pragma once

#include "core/voice.h"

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
    // Raised where the request's language is not known: the router answers in it.
    ApiError(int status, QString code, Bilingual message, QString detail = {})
        : std::runtime_error(code.toStdString()), m_status(status), m_code(std::move(code)),
          m_message(std::move(message.es)), m_english(std::move(message.en)), m_detail(std::move(detail)) {}

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    // The message in the given language (a one-language message as it is).
    QString message(const Voice &voice) const { return voice.english && !m_english.isNull() ? m_english : m_message; }
    const QString &detail() const { return m_detail; }

private:
    int m_status;
    QString m_code;
    QString m_message;
    QString m_english;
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
