/*
 * Makes the requests ApiService sends and reads the answers that come back. The factories fill in
 * verb, headers, body and timeout, mostly by building on one another. ApiAnswer decodes its body
 * once, on first need, into a JSON object that later reads share; the expect functions check the
 * status against it and throw an ApiException built by apiFailure when it does not fit. Bodies in
 * plain UTF-8 are parsed from their bytes, and the rest are first turned into text by their
 * charset.
 */
#include "api/api_request.h"

#include "api/config.h"
#include "api/list_answer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {
QByteArray jsonBytes(const QJsonObject &body) { return QJsonDocument(body).toJson(QJsonDocument::Compact); }

// Only exactly "en" selects the English texts; every other value gets the Spanish ones.
bool english(const QString &locale) { return locale == u"en"; }

// The media type and charset of a Content-Type value, both lower-cased.
std::pair<QByteArray, QByteArray> parseContentType(const QByteArray &value) {
    const QList<QByteArray> parts = value.split(';');
    const QByteArray media = parts.value(0).trimmed().toLower();
    QByteArray charset;
    // Parameters other than charset are skipped, and a repeated charset takes the last value. For
    // `application/json; Charset="UTF-8"` the name matches in lower case, the quotes come off, and
    // the pair is "application/json" and "utf-8".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        charset = p.mid(eq + 1).trimmed().toLower();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
    }
    return {media, charset};
}

bool isJsonMedia(const QByteArray &media) { return media == "application/json" || media.endsWith("+json"); }

// A body the JSON reader takes from the bytes as they came: UTF-8 by its
// content type, no byte order mark. simdjson checks the UTF-8 itself, and a
// long list need not be decoded and encoded again.
bool isUtf8JsonBody(const QByteArray &contentType, const QByteArray &body) {
    const auto [media, charset] = parseContentType(contentType);
    // A missing charset counts as UTF-8 only for JSON media, the same rule text() follows; the two
    // have to change together.
    const bool utf8 = charset == "utf-8" || charset == "utf8" || (charset.isEmpty() && isJsonMedia(media));
    return utf8 && !body.isEmpty() && !body.startsWith("\xEF\xBB\xBF");
}

QString decodeStrictUtf8(const QByteArray &bytes) {
    // Stateless makes a body cut in the middle of a character count as an error, instead of a
    // start that waits for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must stay QString: decode() returns a lazy value, and hasError() below means
    // something only once the conversion has run.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw AnswerFormatError("answer body is not valid UTF-8");
    return text;
}
} // namespace

ApiRequest ApiRequest::get(QString path, ApiQuery query) {
    ApiRequest r;
    r.path = std::move(path);
    r.query = std::move(query);
    return r;
}

ApiRequest ApiRequest::cachedGet(QString path, ApiQuery query) {
    ApiRequest r = get(std::move(path), std::move(query));
    r.cached = true;
    return r;
}

ApiRequest ApiRequest::post(QString path, const QJsonObject &body) {
    ApiRequest r;
    r.verb = "POST";
    r.path = std::move(path);
    r.headers = Headers::JsonAuth;
    r.json = jsonBytes(body);
    return r;
}

// Leaves json unset, so there is no body at all, unlike posting an empty object, which sends "{}".
ApiRequest ApiRequest::post(QString path) {
    ApiRequest r;
    r.verb = "POST";
    r.path = std::move(path);
    r.headers = Headers::JsonAuth;
    return r;
}

ApiRequest ApiRequest::patch(QString path, const QJsonObject &body) {
    ApiRequest r = post(std::move(path), body);
    r.verb = "PATCH";
    return r;
}

ApiRequest ApiRequest::put(QString path, const QJsonObject &body) {
    ApiRequest r = post(std::move(path), body);
    r.verb = "PUT";
    return r;
}

// Without a body the default Auth headers stay, so no JSON content type is sent; the overload with
// a body goes through post() to get it.
ApiRequest ApiRequest::del(QString path) {
    ApiRequest r;
    r.verb = "DELETE";
    r.path = std::move(path);
    return r;
}

ApiRequest ApiRequest::del(QString path, const QJsonObject &body) {
    ApiRequest r = post(std::move(path), body);
    r.verb = "DELETE";
    return r;
}

// Headers stay at Auth: a JSON content type would contradict the multipart body.
ApiRequest ApiRequest::upload(QString path, ApiQuery fields, QList<UploadFile> files) {
    ApiRequest r;
    r.verb = "POST";
    r.path = std::move(path);
    r.multipart = true;
    r.fields = std::move(fields);
    r.files = std::move(files);
    r.timeout = kUploadTimeout;
    return r;
}

// What json() keeps of a body, shared by copies of the answer. The reader is made from the
// document's root and declared after it, so it is destroyed first.
struct ApiAnswer::Decoded {
    std::optional<QString> text; // unset when the JSON was read from the bytes themselves
    std::optional<JsonDocument> doc;
    std::optional<JsonReader> reader;
};

ApiAnswer::ApiAnswer(int status, QByteArray body, QByteArray contentType, QString sessionLocale)
    : m_status(status), m_body(std::move(body)), m_contentType(std::move(contentType)),
      m_locale(std::move(sessionLocale)) {}

// The named charset wins. Without one, JSON media is UTF-8 (JSON exchanged
// between systems is UTF-8 by definition; reading it as Latin-1 would garble
// every accented name), and anything else is Latin-1.
QString ApiAnswer::text() const {
    if (m_decoded && m_decoded->text)
        return *m_decoded->text;
    const auto [media, charset] = parseContentType(m_contentType);
    if (charset == "utf-8" || charset == "utf8" || (charset.isEmpty() && isJsonMedia(media)))
        return decodeStrictUtf8(m_body);
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : m_body)
            if (static_cast<unsigned char>(c) > 0x7f)
                throw AnswerFormatError("answer body is not valid ASCII");
    }
    // Latin-1 gives every byte a character, so this last step cannot fail.
    return QString::fromLatin1(m_body);
}

const JsonReader &ApiAnswer::json() const {
    // The reference returned points into the shared result, so it must not be used after the last
    // copy of this answer is gone.
    if (m_decoded)
        return *m_decoded->reader;
    auto d = std::make_shared<Decoded>();
    // Anything but a UTF-8 JSON object (a BOM, bad bytes, not an object)
    // takes the long way.
    if (isUtf8JsonBody(m_contentType, m_body)) {
        if (auto direct = JsonDocument::tryParse(m_body); direct && direct->root().isObject()) {
            d->doc = std::move(direct);
            d->reader.emplace(d->doc->root());
            m_decoded = std::move(d);
            return *m_decoded->reader;
        }
    }
    // May throw AnswerFormatError; m_decoded is still unset then, so a later call tries again
    // rather than finding half a result.
    d->text = text();
    const QByteArray utf8 = d->text->toUtf8();
    std::optional<JsonDocument> doc;
    if (!d->text->isEmpty())
        doc = JsonDocument::tryParse(utf8);
    // A JSON value that is not an object is parsed again inside one, so callers can always read by
    // key: [1,2] becomes {"_raw":[1,2]}.
    if (doc && !doc->root().isObject())
        doc = JsonDocument::tryParse(QByteArray("{\"_raw\":") + utf8 + '}');
    // An empty body, or text such as "Bad gateway", ends as the empty object. A refusal then still
    // gets a message, chosen by its status.
    if (!doc)
        doc = JsonDocument::parse(QByteArrayLiteral("{}"));
    d->doc = std::move(doc);
    d->reader.emplace(d->doc->root());
    m_decoded = std::move(d);
    return *m_decoded->reader;
}

const JsonReader &ApiAnswer::expect(int status) const {
    // Decoding comes before the status check, so a body with bad bytes throws AnswerFormatError
    // even when the status is the expected one.
    const JsonReader &body = json();
    if (m_status != status)
        throw apiFailure(body, m_status, m_locale);
    return body;
}

const JsonReader &ApiAnswer::expect(std::initializer_list<int> statuses) const {
    const JsonReader &body = json();
    for (int s : statuses)
        if (s == m_status)
            return body;
    throw apiFailure(body, m_status, m_locale);
}

const JsonReader &ApiAnswer::expectSuccess() const {
    const JsonReader &body = json();
    if (m_status < 200 || m_status > 299)
        throw apiFailure(body, m_status, m_locale);
    return body;
}

ApiException ApiAnswer::failure() const { return apiFailure(json(), m_status, m_locale); }

namespace {
// A key read as text, or nothing when absent or not a text.
std::optional<QString> textIfText(const JsonReader &body, std::string_view key) {
    auto v = body.value(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toText();
}
} // namespace

QString apiErrorMessage(const JsonReader &body, int status, const QString &locale) {
    // From here the first match wins: special cases, then the server's own sentence, then its
    // error text, and last a general text by status. Moving a case up hides those below it.
    const auto error = textIfText(body, "error");
    const auto code = textIfText(body, "code");
    const auto detail = textIfText(body, "detail");
    const auto message = textIfText(body, "message");
    if (error && *error == u"delete_failed" && detail)
        return *detail;
    // The code may come under either key, so both are looked at.
    if ((code && *code == u"otp_mail_unavailable") || (error && *error == u"otp_mail_unavailable")) {
        return english(locale)
                   ? QStringLiteral("We could not send your code right now. Try again in a few minutes, or write to ") +
                         config::supportEmail() + u'.'
                   : QStringLiteral(
                         "No pudimos enviarte el código ahora mismo. Vuelve a intentar en unos minutos, o escríbenos a ") +
                         config::supportEmail() + u'.';
    }
    // A code is no sentence for the user, so the message is preferred:
    // {"error":"not_found","message":"No such entry"} gives "No such entry". When error is itself
    // a sentence, it wins over the message.
    if (error && isCodeShaped(*error) && message)
        return *message;
    if (error)
        return *error;
    if (status == 401)
        return english(locale) ? QStringLiteral("Session expired. Please sign in again.")
                               : QStringLiteral("Tu sesión expiró. Vuelve a iniciar sesión.");
    return english(locale) ? QStringLiteral("Request failed (%1).").arg(status)
                           : QStringLiteral("No se pudo completar la operación (%1).").arg(status);
}

ApiException apiFailure(const JsonReader &body, int status, const QString &locale) {
    std::optional<QString> code = textIfText(body, "code");
    // Some answers put the machine code under "error"; it is taken from there only if it looks
    // like one, so a sentence never ends up as a code.
    if (!code) {
        if (auto error = textIfText(body, "error"); error && isCodeShaped(*error))
            code = error;
    }
    ApiException refused(apiErrorMessage(body, status, locale), status, code, false);
    // For other codes the detail is not a field name, so field stays unset.
    if (code && *code == u"invalid_field")
        refused.field = textIfText(body, "detail");
    // Only a positive whole number counts; 0, a negative or the text "30" leaves retryAfter unset.
    // The cap comes before the narrowing to int, so 5000000000 becomes 2147483647 instead of
    // wrapping round.
    if (auto wait = body.value("retryAfter"); wait && wait->type() == JsonValue::Type::Integer && wait->toInteger() > 0)
        refused.retryAfter = int(std::min<qint64>(wait->toInteger(), std::numeric_limits<int>::max()));
    return refused;
}

bool isCodeShaped(const QString &text) {
    // "not_found" fits; "Not found" fails on its capital and its space. The pattern is built once
    // and reused.
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return re.match(text).hasMatch();
}

ApiException offlineError(const QString &locale) {
    // No answer arrived, so there is no status or code; the offline flag is what tells this error
    // from a refusal.
    return ApiException(english(locale)
                            ? QStringLiteral("No internet connection. Check your connection and try again.")
                            : QStringLiteral("Sin conexión a internet. Revisa tu conexión e inténtalo de nuevo."),
                        std::nullopt, std::nullopt, true);
}

std::optional<JsonListText> listOfAnswer(const ApiAnswer &a, std::string_view key) {
    // Works on the raw bytes, so it needs the same plain UTF-8 body as the direct path of json().
    // An empty result tells the caller that the list could not be split this way.
    if (!isUtf8JsonBody(a.contentType(), a.bytes()))
        return std::nullopt;
    return JsonListText::split(a.bytes(), key);
}
