#pragma once

#include "core/voice.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace standin {

// The words of a refusal raised with its code alone ("not_found" from any
// area, "no_pending_code" from the sign-in and the codes' store), in both
// languages; nothing for a code the app words itself ("bad_code",
// "last_issue_to_track"), which the wire carries bare.
std::optional<Bilingual> wordsOfCode(const QString &code);

// Thrown by a handler (or a helper it calls) to answer with an error body the
// app decodes: {"error": code, "code": code, "message": message, "detail": detail}.
// Raised without a message, it takes the words of its code: the user reads a
// sentence in the request's language, never the code. An empty message is
// left out so that the app shows its own text for the codes it knows.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, QString code, QString message = {}, QString detail = {})
        : std::runtime_error(code.toStdString()), m_status(status), m_code(std::move(code)),
          m_message(std::move(message)), m_detail(std::move(detail)) {
        if (m_message.isEmpty())
            if (std::optional<Bilingual> words = wordsOfCode(m_code)) {
                m_message = std::move(words->es);
                m_english = std::move(words->en);
            }
    }
    // Raised where the request's language is not known: the router answers in
    // it, or with the code alone where it knows none (see inBothLanguages).
    ApiError(int status, QString code, Bilingual message, QString detail = {})
        : std::runtime_error(code.toStdString()), m_status(status), m_code(std::move(code)),
          m_message(std::move(message.es)), m_english(std::move(message.en)), m_detail(std::move(detail)) {}
    // A refusal that lifts by itself: the answer also says in how many seconds
    // ("retryAfter"), for the app that words the code to say the wait.
    ApiError(int status, QString code, Bilingual message, std::chrono::seconds retryAfter)
        : ApiError(status, std::move(code), std::move(message)) {
        m_retryAfter = retryAfter;
    }

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    // The message in the given language (a one-language message as it is).
    QString message(const Voice &voice) const { return voice.english && !m_english.isNull() ? m_english : m_message; }
    // Worded in both languages (its own words or its code's): for whoever
    // reads it in either, not for one reader whose language a route knew.
    // On a request without an account, whose language the stand-in does not
    // know (the app sends none), such a refusal travels as its code alone and
    // the app words it in its user's language.
    bool inBothLanguages() const { return !m_english.isNull(); }
    const QString &detail() const { return m_detail; }
    const std::optional<std::chrono::seconds> &retryAfter() const { return m_retryAfter; }

private:
    int m_status;
    QString m_code;
    QString m_message;
    QString m_english;
    QString m_detail;
    std::optional<std::chrono::seconds> m_retryAfter;
};

// A sum of amounts past what 64-bit cents can hold, from addCents() or from
// a SQL SUM() (SQLite checks its integer sums and stops with an error). The
// router answers 422 "total_too_large" instead of a wrong or negative total.
class SumOverflow : public std::overflow_error {
public:
    SumOverflow() : std::overflow_error("sum of amounts overflows") {}
};

} // namespace standin
