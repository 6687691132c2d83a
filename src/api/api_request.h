#pragma once

#include "api/api_exception.h"
#include "api/call_timeouts.h"
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QJsonObject;

// Query keys and values in order; a later duplicate of a key replaces the earlier one.
using ApiQuery = QList<std::pair<QString, QString>>;

// An answer body whose bytes are not valid in the character set it declares.
// Not an ApiException: screens show the generic apology for it.
class AnswerFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that could not be read for an upload.
class UploadFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One file part of a multipart upload: read from `path`, or `bytes` when
// `path` is empty. The part's file name is `fileName`, else the path's last segment.
struct UploadFile {
    QString part;
    QString path;
    QString fileName = {};
    QByteArray bytes = {};
};

// One request as the pipeline sends it. Built with the factory functions and
// adjusted with the with* functions:
//   ApiRequest::post("/api/login", body).withHeaders(ApiRequest::Headers::ContentTypeOnly)
struct ApiRequest {
    enum class Headers {
        Auth,            // bearer token and book header (none when signed out)
        JsonAuth,        // Auth plus the JSON content type
        ContentTypeOnly, // the JSON content type alone: the sign-in calls
        None,            // nothing: e-mail check, version, public marketplace
    };

    QByteArray verb = "GET";
    QString path; // begins with "/"; may carry a query of its own
    ApiQuery query;
    Headers headers = Headers::Auth;
    std::optional<QByteArray> json; // a JSON body, sent as UTF-8
    bool multipart = false;
    ApiQuery fields;         // multipart text fields, in order
    QList<UploadFile> files; // multipart file parts, in order
    std::chrono::milliseconds timeout = kNormalTimeout;
    // Cached reads answer from the stored copy when the network fails.
    bool cached = false;
    // Unguarded requests never touch the offline flag (the version check).
    bool guarded = true;
    // Sends the book header for this book instead of the active one (an entry
    // queued offline goes to the book it was recorded in). Only with a token.
    std::optional<qint64> issueToTrackId;
    // The client id of an act recorded once however often it is sent
    // (idempotency_key.h), as the "Idempotency-Key" header; empty sends none.
    QString idempotencyKey;

    static ApiRequest get(QString path, ApiQuery query = {});
    static ApiRequest cachedGet(QString path, ApiQuery query = {});
    static ApiRequest post(QString path, const QJsonObject &body);
    static ApiRequest post(QString path); // no body; JSON headers
    static ApiRequest patch(QString path, const QJsonObject &body);
    static ApiRequest put(QString path, const QJsonObject &body);
    static ApiRequest del(QString path);                          // auth headers
    static ApiRequest del(QString path, const QJsonObject &body); // JSON headers
    static ApiRequest upload(QString path, ApiQuery fields, QList<UploadFile> files);

    ApiRequest withHeaders(Headers h) && {
        headers = h;
        return std::move(*this);
    }
    ApiRequest withTimeout(std::chrono::milliseconds t) && {
        timeout = t;
        return std::move(*this);
    }
    ApiRequest withQuery(ApiQuery q) && {
        query = std::move(q);
        return std::move(*this);
    }
    ApiRequest withVerb(QByteArray v) && {
        verb = std::move(v);
        return std::move(*this);
    }
    ApiRequest unguarded() && {
        guarded = false;
        cached = false;
        return std::move(*this);
    }
    ApiRequest forIssueToTrack(qint64 id) && {
        issueToTrackId = id;
        return std::move(*this);
    }
    ApiRequest withIdempotencyKey(QString key) && {
        idempotencyKey = std::move(key);
        return std::move(*this);
    }
};

// An answer that arrived (whatever its status), or one rebuilt from the cache.
class ApiAnswer {
public:
    ApiAnswer(int status, QByteArray body, QByteArray contentType, QString sessionLocale);

    int status() const { return m_status; }
    const QByteArray &bytes() const { return m_body; }
    const QByteArray &contentType() const { return m_contentType; }

    // The body as text in the character set its content type names.
    // Throws AnswerFormatError on bytes that are not valid in it.
    QString text() const;
    // The decoded body: a JSON object; any other JSON value wrapped under
    // "_raw"; the empty object for an empty body or text that is not JSON.
    // Throws AnswerFormatError like text().
    const JsonReader &json() const;

    // The decoded body when the status is accepted; otherwise throws the
    // ApiException of the refused answer.
    const JsonReader &expect(int status) const;
    const JsonReader &expect(std::initializer_list<int> statuses) const;
    const JsonReader &expectSuccess() const; // any 2xx
    // The ApiException of this answer, taken as refused.
    ApiException failure() const;

private:
    struct Decoded;
    int m_status;
    QByteArray m_body;
    QByteArray m_contentType;
    QString m_locale;
    mutable std::shared_ptr<Decoded> m_decoded;
};

// The pieces of a refused answer, usable without an ApiAnswer.
ApiException apiFailure(const JsonReader &body, int status, const QString &sessionLocale);
QString apiErrorMessage(const JsonReader &body, int status, const QString &sessionLocale);
// The offline error in the session language.
ApiException offlineError(const QString &sessionLocale);
// The lower-case snake shape of a server's machine code ("not_found"), as
// opposed to a sentence for the user.
bool isCodeShaped(const QString &text);
