/*
 * Carries HTTP requests from httplib to the areas' handlers and turns what they write or throw
 * into answers. A registered route runs dispatch, which first has authorize fill in the caller and
 * the chosen book, then calls the handler. The handler reads through ApiRequest and JsonBody,
 * whose checks throw ApiError on bad input, and answers through ApiReply; dispatch turns
 * exceptions into error bodies. The money helpers keep amounts as whole cents, and the list of
 * areas is filled by their registrars and read back sorted.
 */
#include "core/api_router.h"

#include "core/db.h"
#include "core/kept_answers.h"
#include "core/security.h"
#include "core/voice.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace standin {

namespace {

// The length is passed on, so a NUL inside the text does not cut it short.
QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Keeps the error body in the shape the app decodes (see api_error.h).
QJsonObject errorBody(const QString &code, const QString &message, const QString &detail,
                      const std::optional<std::chrono::seconds> &retryAfter) {
    // The code goes out under both names; parts that are empty are left out instead of being sent
    // blank.
    QJsonObject o{{QStringLiteral("error"), code}, {QStringLiteral("code"), code}};
    if (!message.isEmpty())
        o.insert(QStringLiteral("message"), message);
    if (!detail.isEmpty())
        o.insert(QStringLiteral("detail"), detail);
    if (retryAfter)
        o.insert(QStringLiteral("retryAfter"), qint64(retryAfter->count()));
    return o;
}

// Qt's reader takes a raw control character (a NUL, a line break) inside a
// string, where JSON allows none. The key of the first string holding one
// (the string itself when it is a key), or nothing.
std::optional<QString> keyWithRawControl(const QByteArray &json) {
    // A quote or a colon means something different inside a string, so this index doubles as the
    // reader's state. The scan relies on text that has already parsed as JSON.
    qsizetype start = -1;                 // where the string being read began, or -1 outside one
    qsizetype lastStart = 0, lastEnd = 0; // the last string read
    QByteArray key;
    bool escaped = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        // Outside a string a colon can only follow a key, so the last string read is that key. It
        // stays in force through an array: a raw line break in {"tags":["a","b..."]} is reported
        // as "tags".
        if (start < 0) {
            if (c == '"')
                start = i + 1;
            else if (c == ':')
                key = json.mid(lastStart, lastEnd - lastStart);
        } else if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            lastStart = start;
            lastEnd = i;
            start = -1;
        } else if (uchar(c) < 0x20) {
            // With no key read yet the string is itself the first key, and is given up to the
            // control character.
            return QString::fromUtf8(key.isEmpty() ? json.mid(start, i - start) : key);
        }
    }
    return std::nullopt;
}

// A static inside the function exists from the first call on, so a registrar that runs during
// static initialisation finds the list ready, whichever source file comes first.
std::vector<AreaRegistration> &areaList() {
    static std::vector<AreaRegistration> list;
    return list;
}

} // namespace

std::optional<qint64> centsFromNumber(double value) {
    // The double check keeps llround() in range; the exact one decides.
    if (!std::isfinite(value) || std::fabs(value) * 100.0 > double(kMaxAmountCents) + 1.0)
        return std::nullopt;
    // Binary doubles miss most decimals slightly: 4.35 * 100 gives 434.99999999999994, which
    // rounds to 435 and lies well within the tolerance below.
    const double scaled = value * 100.0;
    const qint64 cents = std::llround(scaled);
    if (cents > kMaxAmountCents || cents < -kMaxAmountCents)
        return std::nullopt;
    // A number written with more than two decimals is no amount (0.001 is not
    // a free plate, nor 1.999 two units); one written with two at most reads
    // within a rounding of its cents, and so does what a sum of such numbers
    // leaves in a double (0.1 + 0.2 is 0.30000000000000004).
    if (std::fabs(scaled - double(cents)) > 1e-13 * std::max(1.0, std::fabs(scaled)))
        return std::nullopt;
    return cents;
}

std::optional<qint64> centsFromText(const QString &text) {
    // Fifteen digits at most keep the product with 100 far inside 64 bits, so the limit is tested
    // on a true value. A plus sign, a comma or a third decimal does not match.
    static const QRegularExpression re(QStringLiteral("^\\s*(-)?(\\d{1,15})(?:\\.(\\d{1,2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The appended zero fills out the decimals: "12.5" gives "50" and 1250, "12.34" gives "340"
    // cut to "34" and 1234, and "12" gives "0" and 1200.
    const qint64 cents = m.captured(2).toLongLong() * 100 + (m.captured(3) + QStringLiteral("0")).left(2).toLongLong();
    if (cents > kMaxAmountCents)
        return std::nullopt;
    // The sign is put on after the limit check, so one comparison covers both directions.
    return m.captured(1).isEmpty() ? cents : -cents;
}

// Throws in place of wrapping round, in either direction; dispatch turns the exception into a 422.
qint64 addCents(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw SumOverflow();
    return sum;
}

// ---- JsonBody

bool JsonBody::has(const QString &key) const {
    // Null counts as absent, and the readers below build on this. A caller that must tell the two
    // apart, as updateBook does, asks contains() instead.
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
}

// Always throws, so code after a call to it is not reached. The words are given in both languages
// because no request is at hand here; the key goes along as the detail.
void JsonBody::invalid(const QString &key) {
    throw ApiError(400, QStringLiteral("invalid_field"),
                   Bilingual{QStringLiteral("El campo %1 no es válido.").arg(key),
                             QStringLiteral("Invalid value for %1.").arg(key)},
                   key);
}

void JsonBody::missing(const QString &key) {
    throw ApiError(400, QStringLiteral("missing_field"),
                   Bilingual{QStringLiteral("Falta el campo %1.").arg(key), QStringLiteral("%1 is required.").arg(key)},
                   key);
}

// Carries the same code as invalid(), so the app tells them apart by the message alone.
void JsonBody::invalidAmount(const QString &key) {
    throw ApiError(400, QStringLiteral("invalid_field"),
                   Bilingual{QStringLiteral("%1 no es un monto válido: va al céntimo, con dos decimales como mucho.").arg(key),
                             QStringLiteral("%1 is not a valid amount: it goes to the cent, two decimals at most.").arg(key)},
                   key);
}

bool hasControlCharacter(QStringView text) {
    // Tab and line feed pass, a carriage return does not, so text with Windows line ends is
    // refused.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
}

QString JsonBody::text(const QString &key, const QString &fallback) const {
    if (!has(key))
        return fallback;
    const QJsonValue v = m_object.value(key);
    if (!v.isString() || hasControlCharacter(v.toString()))
        invalid(key);
    return v.toString();
}

std::optional<QString> JsonBody::optText(const QString &key) const {
    if (!has(key))
        return std::nullopt;
    return text(key);
}

// A text of nothing but spaces is refused as missing, just like an absent key. The result is
// trimmed.
QString JsonBody::requiredText(const QString &key) const {
    const QString t = text(key).trimmed();
    if (t.isEmpty())
        missing(key);
    return t;
}

// Spaces at the ends do not count against the limit. The length is in UTF-16 units, so an emoji
// outside the basic plane takes two.
QString JsonBody::trimmedText(const QString &key, qsizetype maxLength) const {
    const QString t = text(key).trimmed();
    if (t.size() > maxLength)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       Bilingual{QStringLiteral("%1 es demasiado largo: hasta %2 caracteres.").arg(key).arg(maxLength),
                                 QStringLiteral("%1 is too long: %2 characters at most.").arg(key).arg(maxLength)},
                       key);
    return t;
}

bool JsonBody::flag(const QString &key, bool fallback) const { return optFlag(key).value_or(fallback); }

// Takes only a JSON true or false: 1 or "true" is refused, not converted.
std::optional<bool> JsonBody::optFlag(const QString &key) const {
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (!v.isBool())
        invalid(key);
    return v.toBool();
}

// An explicit false is a value and passes; absent or null is refused before the dereference.
bool JsonBody::requiredFlag(const QString &key) const {
    const std::optional<bool> value = optFlag(key);
    if (!value)
        missing(key);
    return *value;
}

// A number written as a string is refused here, whereas optCents accepts one.
std::optional<double> JsonBody::optNumber(const QString &key) const {
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        invalid(key);
    return v.toDouble();
}

std::optional<qint64> JsonBody::optInteger(const QString &key) const {
    const auto n = optNumber(key);
    if (!n)
        return std::nullopt;
    // 3.0 passes and 3.5 does not. The bound lies just under 2^53 (about 9.007e15), beyond which a
    // double can no longer hold each whole number.
    if (std::trunc(*n) != *n || std::fabs(*n) > 9.0e15)
        invalid(key);
    return qint64(*n);
}

qint64 JsonBody::integer(const QString &key, qint64 fallback) const { return optInteger(key).value_or(fallback); }

// 12.5 and "12.50" both give 1250. Any other JSON type leaves cents empty and is refused with the
// amount's own message.
std::optional<qint64> JsonBody::optCents(const QString &key) const {
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    std::optional<qint64> cents;
    if (v.isDouble())
        cents = centsFromNumber(v.toDouble());
    else if (v.isString())
        cents = centsFromText(v.toString());
    if (!cents)
        invalidAmount(key);
    return cents;
}

// ---- ApiRequest

QString ApiRequest::method() const { return fromStd(m_raw.method); }

QString ApiRequest::path() const { return fromStd(m_raw.path); }

// Group 0 is the whole matched path and 1 the first capture; a number outside the match gives an
// empty text.
QString ApiRequest::param(int n) const {
    if (n < 0 || size_t(n) >= m_raw.matches.size())
        return {};
    return fromStd(m_raw.matches[n].str());
}

// A route's \d+ still lets through digits too long for 64 bits, and zero. Both answer 404, as for
// a record that does not exist.
qint64 ApiRequest::idParam(int n) const {
    bool ok = false;
    const qint64 id = param(n).toLongLong(&ok);
    if (!ok || id <= 0)
        throw ApiError(404, QStringLiteral("not_found"));
    return id;
}

bool ApiRequest::hasQuery(const char *key) const { return m_raw.has_param(key); }

QString ApiRequest::query(const char *key) const { return fromStd(m_raw.get_param_value(key)); }

// Works from the raw target because a form writes a space as '+'. The first pair with the key
// wins; a key without '=' gives an empty text.
QString ApiRequest::formQuery(const char *key) const {
    const QByteArray target = QByteArray::fromStdString(m_raw.target);
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return {};
    // The plus signs go first: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". The other way round,
    // the encoded plus would turn into a space too.
    auto decoded = [](QByteArray part) { return QByteArray::fromPercentEncoding(part.replace('+', ' ')); };
    for (const QByteArray &pair : target.mid(mark + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (decoded(pair.left(equals < 0 ? pair.size() : equals)) == key)
            return QString::fromUtf8(equals < 0 ? QByteArray() : decoded(pair.mid(equals + 1)));
    }
    return {};
}

QString ApiRequest::header(const char *name) const { return fromStd(m_raw.get_header_value(name)); }

QByteArray ApiRequest::rawBody() const { return QByteArray(m_raw.body.data(), qsizetype(m_raw.body.size())); }

JsonBody ApiRequest::body() const {
    // No body reads as an empty object, so a handler's own checks name the field that is needed
    // instead of blaming the JSON.
    if (m_raw.body.empty())
        return JsonBody(QJsonObject());
    const QByteArray raw = rawBody();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
    // A top-level array is refused as well, since the readers look values up by key.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiError(400, QStringLiteral("invalid_json"),
                       Bilingual{QStringLiteral("El cuerpo no es un objeto JSON."),
                                 QStringLiteral("The body is not a JSON object.")});
    // Comes after the parse, because the scan depends on well-formed strings.
    if (const auto key = keyWithRawControl(raw))
        throw ApiError(400, QStringLiteral("invalid_field"),
                       Bilingual{QStringLiteral("%1 lleva un carácter de control sin escapar.").arg(*key),
                                 QStringLiteral("%1 holds an unescaped control character.").arg(*key)},
                       *key);
    return JsonBody(doc.object());
}

bool ApiRequest::isMultipart() const { return m_raw.is_multipart_form_data(); }

std::optional<UploadedFile> ApiRequest::file(const char *name) const {
    const auto it = m_raw.files.find(name);
    // A part without a file name is a plain form field, and a file input left empty looks the
    // same, so neither counts as an upload.
    if (it == m_raw.files.end() || it->second.filename.empty())
        return std::nullopt;
    return UploadedFile{fromStd(it->second.filename), fromStd(it->second.content_type),
                        QByteArray(it->second.content.data(), qsizetype(it->second.content.size()))};
}

QString ApiRequest::field(const char *name) const {
    const auto it = m_raw.files.find(name);
    // A form part goes before a parameter of the same name. A name found in neither gives an empty
    // text, which hasField() can tell from one sent empty.
    const QString text = it != m_raw.files.end() ? fromStd(it->second.content) : fromStd(m_raw.get_param_value(name));
    if (hasControlCharacter(text))
        JsonBody::invalid(QString::fromUtf8(name));
    return text;
}

bool ApiRequest::hasField(const char *name) const { return m_raw.files.count(name) > 0 || m_raw.has_param(name); }

QString ApiRequest::contentDigest() const {
    // The method and the path open the text, so the same body sent to another route has another
    // digest. The query is not part of it.
    QByteArray text = QByteArray::fromStdString(m_raw.method) + '\n' + QByteArray::fromStdString(m_raw.path) + '\n';
    if (isMultipart()) {
        // Each part by name (the map keeps them sorted), its length before its
        // bytes so no two forms read alike.
        for (const auto &[name, part] : m_raw.files) {
            text += QByteArray::fromStdString(name) + ' ' + QByteArray::number(qulonglong(part.content.size())) + '\n';
            text.append(part.content.data(), qsizetype(part.content.size()));
        }
    } else {
        // QJsonObject keeps its keys sorted, so the compact text is one per content.
        const QJsonDocument doc = QJsonDocument::fromJson(rawBody());
        // A body that does not parse is digested byte for byte.
        text += doc.isNull() ? rawBody() : doc.toJson(QJsonDocument::Compact);
    }
    return security::sha256Hex(text);
}

QString ApiRequest::remoteAddress() const { return fromStd(m_raw.remote_addr); }

// Anything but "en" is Spanish, including the empty locale of a request without an account.
Voice voiceOf(const ApiRequest &rq) { return Voice{rq.caller().locale == QLatin1String("en")}; }

QString ApiRequest::tr(const char *spanish, const char *english) const { return voiceOf(*this)(spanish, english); }

// ---- StreamSink

bool StreamSink::write(const QByteArray &bytes) {
    // A failed write is remembered, so later calls return false without touching the connection
    // again. A producer should stop at the first false.
    if (m_failed || !isOpen())
        return false;
    if (!m_sink.write(bytes.constData(), size_t(bytes.size())))
        m_failed = true;
    return !m_failed;
}

bool StreamSink::writeLine(const QJsonObject &object) { return write(jsonBytes(object) + '\n'); }

// The blank line is what ends an event in the server-sent events format.
bool StreamSink::writeEvent(const QJsonObject &object) { return write("data: " + jsonBytes(object) + "\n\n"); }

bool StreamSink::isOpen() const {
    // is_writable may be unset in the sink, in which case the connection is taken as open until a
    // write fails.
    return !m_failed && !m_ctx.stopping() && (!m_sink.is_writable || m_sink.is_writable());
}

bool StreamSink::sleep(int ms) {
    // Waits in slices so that a closed connection or a stopping server is noticed within about 20
    // ms: a wait of 50 is slept as 20, 20 and 10.
    for (int waited = 0; waited < ms; waited += 20) {
        if (!isOpen())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, ms - waited)));
    }
    return isOpen();
}

// ---- ApiReply

void ApiReply::json(const QJsonObject &object, int status) {
    m_raw.status = status;
    const QByteArray text = jsonBytes(object);
    m_raw.set_header("Cache-Control", "no-store");
    m_raw.set_content(text.constData(), size_t(text.size()), "application/json; charset=utf-8");
}

void ApiReply::jsonText(std::string text, int status) {
    m_raw.status = status;
    m_raw.set_header("Cache-Control", "no-store");
    // The empty content sets just the type; the text is then moved into the body, which spares a
    // copy of a large answer.
    m_raw.set_content(std::string(), "application/json; charset=utf-8");
    m_raw.body = std::move(text);
}

void ApiReply::jsonText(JsonText &&text, int status) {
    jsonText(std::make_shared<const JsonText>(std::move(text)), status);
}

void ApiReply::jsonText(std::shared_ptr<const JsonText> text, int status) {
    m_raw.status = status;
    m_raw.set_header("Cache-Control", "no-store");
    // The view is taken before the pointer moves into the callback. It stays valid because the
    // callback then owns a share of the text until the response is gone.
    const std::string_view bytes = text->view();
    m_raw.set_content_provider(bytes.size(), "application/json; charset=utf-8",
                               [text = std::move(text), bytes](size_t offset, size_t length, httplib::DataSink &sink) {
                                   return sink.write(bytes.data() + offset, length);
                               });
}

// Three cases: a text in one piece goes the plain way, a finished one in several pieces is sent
// with its known size, and one still growing is sent in chunks.
void ApiReply::jsonText(std::shared_ptr<const PiecedText> text, int status) {
    if (auto whole = text->single()) {
        jsonText(std::move(whole), status);
        return;
    }
    m_raw.status = status;
    m_raw.set_header("Cache-Control", "no-store");
    if (text->isWhole()) {
        // Kept in pieces: each offset asked for is found in its piece.
        const size_t size = text->size();
        // at and start last between calls, so the search resumes where it stopped. The walk goes
        // forward only and so needs offsets that do not go back.
        m_raw.set_content_provider(size, "application/json; charset=utf-8",
                                   [text = std::move(text), at = size_t(0),
                                    start = size_t(0)](size_t offset, size_t length, httplib::DataSink &sink) mutable {
                                       for (auto piece = text->piece(at); piece; piece = text->piece(++at)) {
                                           // With pieces of 10 and 5 bytes, offset 12 passes the
                                           // first, start becomes 10, and writing begins at byte 2
                                           // of the second. A write stops at its piece's end; the
                                           // next call goes on from there.
                                           if (offset < start + piece->size()) {
                                               const size_t from = offset - start;
                                               return sink.write(piece->view().data() + from,
                                                                 std::min(length, piece->size() - from));
                                           }
                                           start += piece->size();
                                       }
                                       return false;
                                   });
        return;
    }
    m_raw.set_chunked_content_provider("application/json; charset=utf-8", [text = std::move(text), next = size_t(0)](
                                                                              size_t, httplib::DataSink &sink) mutable {
        // Each call sends one piece. When none is left, a whole text ends the response properly;
        // otherwise false breaks it off, so the client does not take a partial text for a finished
        // one.
        const auto piece = text->piece(next++);
        if (piece)
            return sink.write(piece->view().data(), piece->size());
        if (!text->isWhole())
            return false;
        sink.done();
        return true;
    });
}

void ApiReply::noContent(int status) {
    m_raw.status = status;
    m_raw.body.clear();
}

void ApiReply::error(int status, const QString &code, const QString &message, const QString &detail,
                     const std::optional<std::chrono::seconds> &retryAfter) {
    json(errorBody(code, message, detail, retryAfter), status);
}

void ApiReply::refuse(const ApiError &refusal, const ApiRequest &rq) {
    // The user id is set by authorize(), so a public route, or a request refused before its
    // session was found, has no known language.
    const bool languageKnown = rq.userId() > 0;
    // Two-language words are dropped when the language is unknown and the app words the code
    // itself; a one-language message is sent as it is.
    const QString message = languageKnown || !refusal.inBothLanguages() ? refusal.message(voiceOf(rq)) : QString();
    error(refusal.status(), refusal.code(), message, refusal.detail(), refusal.retryAfter());
}

void ApiReply::bytes(const QByteArray &bytes, const QByteArray &contentType, int status) {
    m_raw.status = status;
    m_raw.set_header("X-Content-Type-Options", "nosniff");
    // A browser may keep the bytes for its own user but must ask again before each reuse.
    m_raw.set_header("Cache-Control", "private, no-cache");
    m_raw.set_content(bytes.constData(), size_t(bytes.size()), contentType.toStdString());
}

// The whole file is read into memory, and a file that cannot be opened answers 404 before any of
// the reply is written.
void ApiReply::file(const QString &path, const QByteArray &contentType) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ApiError(404, QStringLiteral("not_found"));
    bytes(f.readAll(), contentType);
}

void ApiReply::header(const char *name, const QByteArray &value) { m_raw.set_header(name, value.toStdString()); }

void ApiReply::stream(const QByteArray &contentType, std::function<void(StreamSink &)> producer) {
    m_raw.status = 200;
    m_raw.set_header("Cache-Control", "no-store");
    // httplib runs the callback after the handler and dispatch have returned, so it keeps the
    // long-lived context, not this reply. For the same reason a producer must not hold references
    // to the request or to the handler's locals.
    ServerContext *ctx = &m_ctx;
    m_raw.set_chunked_content_provider(contentType.toStdString(),
                                       [producer = std::move(producer), ctx](size_t, httplib::DataSink &sink) {
                                           StreamSink out(sink, *ctx);
                                           // The count goes up here and down after the catch, so a
                                           // producer that throws still gives its place back.
                                           ctx->streamOpened(1);
                                           try {
                                               producer(out);
                                           } catch (const std::exception &e) {
                                               qWarning("stream ended by an error: %s", e.what());
                                           }
                                           ctx->streamOpened(-1);
                                           // The producer writes its whole stream within this one
                                           // call, so the response ends here. After an error it
                                           // also ends normally, because the status has long been
                                           // sent.
                                           sink.done();
                                           return true;
                                       });
}

// dispatch sets the status to -1 beforehand, and the methods that write an answer replace it;
// header() alone does not count.
bool ApiReply::written() const { return m_raw.status != -1; }

// ---- ApiRouter

void ApiRouter::get(const char *pattern, Access access, RouteHandler handler, RouteOptions options) {
    // Shared because httplib keeps the callback, as a copyable function, long after this call
    // returns. The other verbs below do the same.
    auto route = std::make_shared<Route>(Route{access, std::move(handler), options});
    m_server.Get(pattern, [this, route](const httplib::Request &q, httplib::Response &r) { dispatch(*route, q, r); });
}

void ApiRouter::post(const char *pattern, Access access, RouteHandler handler, RouteOptions options) {
    auto route = std::make_shared<Route>(Route{access, std::move(handler), options});
    m_server.Post(pattern, [this, route](const httplib::Request &q, httplib::Response &r) { dispatch(*route, q, r); });
}

void ApiRouter::put(const char *pattern, Access access, RouteHandler handler, RouteOptions options) {
    auto route = std::make_shared<Route>(Route{access, std::move(handler), options});
    m_server.Put(pattern, [this, route](const httplib::Request &q, httplib::Response &r) { dispatch(*route, q, r); });
}

void ApiRouter::patch(const char *pattern, Access access, RouteHandler handler, RouteOptions options) {
    auto route = std::make_shared<Route>(Route{access, std::move(handler), options});
    m_server.Patch(pattern, [this, route](const httplib::Request &q, httplib::Response &r) { dispatch(*route, q, r); });
}

void ApiRouter::del(const char *pattern, Access access, RouteHandler handler, RouteOptions options) {
    auto route = std::make_shared<Route>(Route{access, std::move(handler), options});
    m_server.Delete(pattern, [this, route](const httplib::Request &q, httplib::Response &r) { dispatch(*route, q, r); });
}

void ApiRouter::dispatch(const Route &route, const httplib::Request &raw, httplib::Response &res) {
    ApiRequest req(m_ctx, raw);
    ApiReply reply(m_ctx, res);
    // Marks the reply as unwritten, so a handler that returns without answering gets an empty
    // success below.
    res.status = -1;
    try {
        // Inside the try, so its refusals are answered like a handler's, in the caller's language
        // once the session has been found.
        authorize(route, req);
        route.handler(req, reply);
        if (!reply.written())
            reply.noContent();
    } catch (const ApiError &e) {
        // Just the session refusals from authorize() carry this code; a 401 with another code
        // takes the ordinary path with its words.
        if (e.status() == 401 && e.code() == QLatin1String("unauthorized")) {
            // No "error" key: the app then shows its own "session expired" sentence.
            reply.json(QJsonObject{{QStringLiteral("code"), e.code()}}, 401);
        } else {
            reply.refuse(e, req);
        }
    } catch (const SumOverflow &) {
        reply.refuse(ApiError(422, QStringLiteral("total_too_large"),
                              Bilingual{QStringLiteral("Los montos suman más de lo que se puede calcular. Revisa los "
                                                       "montos muy grandes."),
                                        QStringLiteral("The amounts add up to more than can be counted. Check the "
                                                       "very large amounts.")}),
                     req);
    } catch (const std::exception &e) {
        // The exception's text goes to the log and not to the client. This catch must stay last:
        // ApiError and SumOverflow derive from std::exception too and would end here as a 500.
        qWarning("%s %s failed: %s", raw.method.c_str(), raw.path.c_str(), e.what());
        reply.refuse(ApiError(500, QStringLiteral("server_error"),
                              Bilingual{QStringLiteral("Algo salió mal en el servidor."),
                                        QStringLiteral("Something went wrong on the server.")}),
                     req);
    }
}

void ApiRouter::authorize(const Route &route, ApiRequest &req) {
    // A public route ignores a token that is sent, so its handler sees no user id.
    if (route.access == Access::Public)
        return;
    // Both the route's option and the GET method are needed; a route that changes something never
    // reads its token from the address.
    const bool queryAllowed = route.options.tokenInQuery && req.m_raw.method == "GET";
    QString token;
    const QString auth = req.header("Authorization");
    // A Bearer header wins over the query; a header with another scheme is passed over. 7 is the
    // length of "Bearer ".
    if (auth.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        token = auth.mid(7).trimmed();
    else if (queryAllowed)
        token = req.query("access_token");
    if (token.isEmpty())
        throw ApiError(401, QStringLiteral("unauthorized"));

    Db &db = m_ctx.db();
    // Sessions are looked up by the token's hash, so the table does not hold the token itself. The
    // join leaves out a session whose user is gone.
    const auto row = db.queryOne("SELECT u.id, u.email, u.locale, u.is_super_admin, s.expires_ms FROM sessions s "
                                 "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?",
                                 {security::sha256Hex(token.toUtf8())});
    if (!row)
        throw ApiError(401, QStringLiteral("unauthorized"));
    // A session ends at the very millisecond of its expiry, and its row is removed when someone
    // next tries to use it.
    if (row->integer("expires_ms") <= m_ctx.nowMs()) {
        db.exec("DELETE FROM sessions WHERE token_hash = ?", {security::sha256Hex(token.toUtf8())});
        throw ApiError(401, QStringLiteral("unauthorized"));
    }
    // Filled in before the refusals below, so that tr() words them in the caller's language.
    req.m_caller.userId = row->integer("id");
    req.m_caller.email = row->text("email");
    req.m_caller.locale = row->text("locale");
    req.m_caller.superAdmin = row->flag("is_super_admin");

    if (route.access == Access::SuperAdmin) {
        if (!req.m_caller.superAdmin)
            throw ApiError(403, QStringLiteral("forbidden"),
                           req.tr("Solo para administradores de la plataforma.", "Only for platform administrators."));
    }

    QString bookText = req.header("X-Issue-To-Track-Id").trimmed();
    if (bookText.isEmpty() && queryAllowed)
        bookText = req.query("issueToTrackId").trimmed();
    // Other routes may still name a book: a valid one is kept for the handler, while an absent,
    // malformed or foreign one is passed over without an error.
    const bool needsBook = route.access == Access::Member || route.access == Access::Admin;
    if (bookText.isEmpty()) {
        if (needsBook)
            throw ApiError(400, QStringLiteral("issue_to_track_required"),
                           req.tr("Elige un asunto a controlar.", "Choose an issue to track."));
        return;
    }
    bool ok = false;
    const qint64 bookId = bookText.toLongLong(&ok);
    // A text that is no positive number skips the query and ends like a book the caller is not in,
    // so the answer does not tell whether the book exists.
    const auto member = ok && bookId > 0
                            ? db.queryOne("SELECT is_admin FROM memberships WHERE user_id = ? AND issue_to_track_id = ?",
                                          {req.m_caller.userId, bookId})
                            : std::nullopt;
    if (!member) {
        if (needsBook)
            throw ApiError(
                403, QStringLiteral("not_a_member"),
                req.tr("No perteneces a este asunto a controlar.", "You are not a member of this issue to track."));
        return;
    }
    // Set only once the membership is found, so a book id on the request is one the caller belongs
    // to. Super administrators get no exception here.
    req.m_bookId = bookId;
    req.m_bookAdmin = member->flag("is_admin");
    if (route.access == Access::Admin && !req.m_bookAdmin)
        throw ApiError(403, QStringLiteral("admin_only"),
                       req.tr("Solo los administradores de este asunto pueden hacerlo.",
                              "Only this issue to track's admins can do this."));
}

// ---- areas

void ServerArea::onSeedDemo(std::function<void(ServerContext &, const DemoSeed &)> seed) {
    m_seeders.push_back(std::move(seed));
}

// Takes effect at once, so an area calls it before anything in its setup that reads its tables.
void ServerArea::schema(const AreaSchema &schema) { makeSchema(db(), schema); }

AreaRegistrar::AreaRegistrar(const char *name, AreaSetup setup) { areaList().push_back({name, setup}); }

std::vector<AreaRegistration> registeredAreas() {
    // Sorts a copy by name, so the order of the areas does not depend on the order in which their
    // registrars happened to run.
    auto list = areaList();
    std::sort(list.begin(), list.end(),
              [](const AreaRegistration &a, const AreaRegistration &b) { return std::strcmp(a.name, b.name) < 0; });
    return list;
}

} // namespace standin
