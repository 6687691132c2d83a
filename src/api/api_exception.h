#pragma once

#include <QString>

#include <exception>
#include <optional>

// The error of a failed backend call: a refused answer, or the offline error.
// Its text form is its message. A 401 is an ordinary ApiException: it never
// signs the user out.
class ApiException : public std::exception {
public:
    ApiException() = default;
    ApiException(QString message, std::optional<int> statusCode, std::optional<QString> code, bool offline)
        : message(std::move(message)), statusCode(statusCode), code(std::move(code)), offline(offline) {}

    QString message;
    std::optional<int> statusCode; // absent for the offline error
    std::optional<QString> code;   // the server's machine code, when it sent one
    bool offline = false;          // true only for the offline error
    // The field the server refused, when it said which (an invalid_field's
    // detail): the form marks that field and brings it into view.
    std::optional<QString> field;
    // How many seconds the refusal asks to wait before trying again, when it
    // says (too many codes, a new code asked too soon): errorText words it.
    std::optional<int> retryAfter;

    QString toString() const { return message; }
    const char *what() const noexcept override;

    friend bool operator==(const ApiException &a, const ApiException &b) {
        return a.message == b.message && a.statusCode == b.statusCode && a.code == b.code && a.offline == b.offline &&
               a.field == b.field && a.retryAfter == b.retryAfter;
    }

private:
    mutable QByteArray m_what;
};
