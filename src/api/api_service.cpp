#include "api/api_service.h"

#include "api/account_api.h"
#include "api/answer_reader.h"
#include "api/books_api.h"
#include "api/config.h"
#include "api/debts_api.h"
#include "api/ledger_api.h"
#include "api/market_api.h"
#include "api/products_api.h"
#include "api/quotes_api.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "api/tax_api.h"
#include "api/team_api.h"
#include "api/tickets_api.h"
#include "core/json.h"
#include "core/preferences.h"
#include "core/secret_store.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Announced lengths past this are not trusted for a reservation: the body
// then grows as it comes.
constexpr qint64 kMaxReservation = 64 * 1024 * 1024;
// How much of an answer the network thread reads ahead of us.
constexpr qint64 kReadAhead = 256 * 1024;

// A long answer's body (tens of megabytes for a book's whole list) is
// written into memory touched for the first time, on the screen's thread: a
// fault every 4 KB, costly on a virtual machine. Room this large is advised
// as large pages before anything is copied in, faulted in 2 MB at a time.
constexpr qsizetype kLargePagesFrom = 4 << 20;
void adviseLargePages(QByteArray &body) {
#ifdef MADV_HUGEPAGE
    constexpr quintptr kPage = 4096;
    const auto start = reinterpret_cast<quintptr>(body.data());
    const quintptr from = (start + body.size() + kPage - 1) & ~(kPage - 1);
    const quintptr to = (start + body.capacity()) & ~(kPage - 1);
    if (body.capacity() >= kLargePagesFrom && to > from)
        (void)madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // advice only
#else
    (void)body;
#endif
}

// Moves what the reply holds so far to the end of body, keeping room after
// it for the JSON reader to parse it where it lies rather than copy it once
// more. Taken as it arrives, a long answer is not held twice (the reply's
// pieces and the whole), and the body is reserved once at its announced length.
void takeAvailable(QNetworkReply *reply, QByteArray &body) {
    for (qint64 available = reply->bytesAvailable(); available > 0; available = reply->bytesAvailable()) {
        const qsizetype at = body.size();
        qint64 room = at + available;
        if (body.capacity() - room <= JsonDocument::kSpareCapacity) {
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > room && announced <= kMaxReservation)
                room = announced;
            else if (at > 0)
                room = std::max(room, qint64(body.capacity()) * 2);
            body.reserve(room + JsonDocument::kSpareCapacity + 1);
            adviseLargePages(body);
        }
        body.resize(at + available);
        const qint64 got = reply->read(body.data() + at, available);
        body.resize(at + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
    }
}

double g_timeScale = 1.0;

// Longest body kept in the answer cache, in UTF-16 code units.
constexpr qsizetype kCacheLimit = 524'288;

// Credentials go only to the configured backend: no cookie is ever stored or sent.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Form encoding of a query key or value: unreserved signs stay, a space
// becomes "+", everything else (a "+" included) is percent-encoded in UTF-8.
QByteArray formEncode(const QString &text) {
    QByteArray out = text.toUtf8().toPercentEncoding(QByteArray(" "));
    out.replace(' ', '+');
    return out;
}

// Errors that mean an answer arrived (its status says the rest).
bool isAnswerError(QNetworkReply::NetworkError e) {
    return e == QNetworkReply::NoError ||
           (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError) ||
           e == QNetworkReply::InsecureRedirectError || e == QNetworkReply::TooManyRedirectsError;
}

// Text and file names go into a Content-Disposition value: keep its quoting intact.
QByteArray dispositionText(const QString &text) {
    QByteArray b = text.toUtf8();
    b.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return b;
}

bool isPlainAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() > 0x7e || c.unicode() < 0x20)
            return false;
    return true;
}
} // namespace

ApiService::ApiService(Preferences &prefs, SecretStore &secrets, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_net(new QNetworkAccessManager(this)),
      m_session(new Session(prefs, secrets, this)), m_account(std::make_unique<AccountApi>(*this)),
      m_books(std::make_unique<BooksApi>(*this)), m_ledger(std::make_unique<LedgerApi>(*this)),
      m_products(std::make_unique<ProductsApi>(*this)), m_sales(std::make_unique<SalesApi>(*this)),
      m_quotes(std::make_unique<QuotesApi>(*this)), m_debts(std::make_unique<DebtsApi>(*this)),
      m_tax(std::make_unique<TaxApi>(*this)), m_team(std::make_unique<TeamApi>(*this)),
      m_tickets(std::make_unique<TicketsApi>(*this)), m_market(std::make_unique<MarketApi>(*this)),
      m_reader(new AnswerReader(this)) {
    m_net->setCookieJar(new NoCookieJar(m_net));
    m_net->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // A language sent for a session that ended is not the next one's to send.
    connect(m_session, &Session::sessionChanged, this, [this] {
        if (!m_session->isSignedIn())
            m_localeSend.abandon();
    });
}

ApiService::~ApiService() = default;

ApiService &ApiService::instance() {
    static auto *api = new ApiService(Preferences::shared(), SecretStore::shared());
    return *api;
}

void ApiService::setTimeScaleForTests(double scale) { g_timeScale = scale; }

std::chrono::milliseconds ApiService::scaled(std::chrono::milliseconds t) const {
    return std::chrono::milliseconds(std::llround(double(t.count()) * g_timeScale));
}

void ApiService::post(std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); }

ApiService::Delivery::Delivery(std::shared_ptr<CallHandle::State> state, QObject *ctx)
    : m_state(std::move(state)), m_guard(ctx), m_owned(ctx != nullptr) {}

bool ApiService::Delivery::due() {
    const bool drop = m_state->abandoned || (m_owned && !m_guard);
    m_state->finished = true;
    return !drop;
}

bool ApiService::Delivery::wanted() const { return !m_state->abandoned && (!m_owned || m_guard); }

void ApiService::runAside(const std::shared_ptr<CallHandle::State> &state, std::function<void()> work,
                          std::function<void()> then) {
    m_reader->run(&state->abandoned, std::move(work), std::move(then));
}

std::pair<CallHandle, ApiService::Delivery> ApiService::deliveryTo(QObject *ctx) {
    auto state = std::make_shared<CallHandle::State>();
    return {CallHandle(state), Delivery(state, ctx)};
}

CallError ApiService::sessionEndedError() {
    return CallError(CallError::Kind::Other, QStringLiteral("the session changed while the call was under way"));
}

CallError ApiService::currentError() {
    try {
        throw;
    } catch (const ApiException &e) {
        return CallError(e);
    } catch (const JsonReadError &e) {
        return CallError(CallError::Kind::Read, QString::fromUtf8(e.what()));
    } catch (const AnswerFormatError &e) {
        return CallError(CallError::Kind::Format, QString::fromUtf8(e.what()));
    } catch (const UploadFileError &e) {
        return CallError(CallError::Kind::File, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        return CallError(CallError::Kind::Other, QString::fromUtf8(e.what()));
    } catch (...) {
        return CallError(CallError::Kind::Other, QStringLiteral("unknown error"));
    }
}

QUrl ApiService::uri(const QString &path, const ApiQuery &query) const {
    QUrl url(config::backendBaseUrl() + path);
    if (query.isEmpty())
        return url;
    // The path's own keys first (a repeated key keeps its last value), then the
    // given ones; a given key replaces a same-named one in its place.
    ApiQuery merged;
    auto put = [&merged](const QString &k, const QString &v) {
        for (auto &entry : merged)
            if (entry.first == k) {
                entry.second = v;
                return;
            }
        merged.append({k, v});
    };
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        put(item.first, item.second);
    for (const auto &item : query)
        put(item.first, item.second);
    QByteArray encoded;
    for (const auto &[k, v] : merged) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += formEncode(k) + '=' + formEncode(v);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

QString ApiService::cacheKey(const QUrl &url) const {
    return QStringLiteral("offline_cache:%1:%2:%3:%4?%5")
        .arg(url.host())
        .arg(m_session->userId().value_or(0))
        .arg(m_session->activeIssueToTrackId().value_or(0))
        .arg(url.path(QUrl::FullyEncoded), url.query(QUrl::FullyEncoded));
}

void ApiService::forgetCachedBook(qint64 userId, qint64 bookId) {
    // The keys as cacheKey() makes them: offline_cache:<host>:<user>:<book>:<path>?<query>.
    static const QRegularExpression key(QStringLiteral("^offline_cache:.*:(\\d+):(\\d+):(/[^?]*)\\?"));
    const QString user = QString::number(userId);
    for (const QString &k : m_prefs.keys()) {
        const auto m = key.match(k);
        if (!m.hasMatch() || m.captured(1) != user)
            continue;
        const QString path = m.captured(3);
        if (m.captured(2).toLongLong() == bookId || path == QLatin1String("/api/issues-to-track") ||
            path == QLatin1String("/api/me"))
            m_prefs.remove(k);
    }
}

QUrl ApiService::absoluteUrl(const QString &path) const { return QUrl(config::backendBaseUrl() + path); }

QUrl ApiService::imageUrlAt(const QString &path, std::optional<int> width) const {
    QString address = config::backendBaseUrl() + path;
    if (width)
        address += (address.contains(u'?') ? u'&' : u'?') + QStringLiteral("w=%1").arg(*width);
    return QUrl(address);
}

void ApiService::setOffline(bool value) {
    if (m_offline == value)
        return;
    m_offline = value;
    emit offlineChanged(value);
}

std::optional<QString> ApiService::readCache(const QString &key) const { return m_prefs.string(key); }

void ApiService::writeCache(const QString &key, const QString &text) {
    if (text.size() <= kCacheLimit)
        m_prefs.setString(key, text);
}

qint64 ApiService::s_headFrom = ApiService::kHeadFrom;

void ApiService::setHeadFromForTests(qint64 bytes) { s_headFrom = bytes; }

void ApiService::dispatch(ApiRequest req, std::function<void(Outcome)> done, Progress progress) {
    // Files are read before anything is sent, so a missing file fails the call
    // without touching the offline flag.
    QList<QByteArray> fileBytes;
    for (const UploadFile &f : req.files) {
        if (f.path.isEmpty()) {
            fileBytes.append(f.bytes);
            continue;
        }
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) {
            post([done, err = CallError(CallError::Kind::File,
                                        QStringLiteral("cannot read %1: %2").arg(f.path, file.errorString()))] {
                done(err);
            });
            return;
        }
        fileBytes.append(file.readAll());
    }

    const QUrl url = uri(req.path, req.query);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Only reaps a connection that went silent after its deadline passed; the
    // deadline itself is the timer below.
    request.setTransferTimeout(int(std::max<qint64>(scaled(req.timeout).count() * 3, 60'000)));
    if (req.headers == ApiRequest::Headers::Auth || req.headers == ApiRequest::Headers::JsonAuth) {
        for (const auto &[name, value] : m_session->authHeaders())
            request.setRawHeader(name, value);
        if (req.issueToTrackId && m_session->isSignedIn())
            request.setRawHeader("X-Issue-To-Track-Id", QByteArray::number(*req.issueToTrackId));
    }
    if (!req.idempotencyKey.isEmpty())
        request.setRawHeader("Idempotency-Key", req.idempotencyKey.toUtf8());
    if (req.headers == ApiRequest::Headers::JsonAuth || req.headers == ApiRequest::Headers::ContentTypeOnly)
        request.setRawHeader("Content-Type", req.json ? "application/json; charset=utf-8" : "application/json");

    QNetworkReply *reply = nullptr;
    if (req.multipart) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : req.fields) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionText(name) + '"');
            if (!isPlainAscii(value))
                part.setRawHeader("Content-Type", "text/plain; charset=utf-8");
            part.setBody(value.toUtf8());
            multi->append(part);
        }
        for (qsizetype i = 0; i < req.files.size(); ++i) {
            const UploadFile &f = req.files[i];
            const QString name = !f.fileName.isEmpty() ? f.fileName : QFileInfo(f.path).fileName();
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionText(f.part) +
                                                         "\"; filename=\"" + dispositionText(name) + '"');
            part.setRawHeader("Content-Type", "application/octet-stream");
            part.setBody(fileBytes[i]);
            multi->append(part);
        }
        reply = m_net->sendCustomRequest(request, req.verb, multi);
        multi->setParent(reply);
    } else if (req.json) {
        reply = m_net->sendCustomRequest(request, req.verb, *req.json);
    } else if (req.verb == "POST" || req.verb == "PUT" || req.verb == "PATCH") {
        reply = m_net->sendCustomRequest(request, req.verb, QByteArray());
    } else {
        reply = m_net->sendCustomRequest(request, req.verb);
    }

    // The cache key is taken now: the answer belongs to the user and book this
    // request was sent for, even if the session switches books meanwhile.
    const QString key = req.cached ? cacheKey(url) : QString();
    const bool guarded = req.guarded || req.cached;
    const bool cached = req.cached;
    // So is the session: an answer that comes back after a sign-out (and
    // perhaps another user's sign-in) must neither reach the new session nor
    // its cache, so it never reaches a decoder at all.
    const quint64 generation = m_session->generation();
    auto settled = std::make_shared<bool>(false);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);

    auto fail = [this, done, key, guarded, cached, generation] {
        if (!guarded) {
            done(CallError(offlineError(m_session->locale())));
            return;
        }
        setOffline(true);
        if (generation != m_session->generation()) {
            done(sessionEndedError());
            return;
        }
        if (cached) {
            if (auto text = readCache(key)) {
                done(ApiAnswer(200, text->toUtf8(), "application/json; charset=utf-8", m_session->locale()));
                return;
            }
        }
        done(CallError(offlineError(m_session->locale())));
    };

    connect(deadline, &QTimer::timeout, this, [settled, fail] {
        if (*settled)
            return;
        *settled = true;
        // Not aborted: the late answer is simply dropped.
        fail();
    });
    // The network thread stops reading once this much waits for us: a long
    // answer then never piles up in its pieces beside the body it fills.
    reply->setReadBufferSize(kReadAhead);
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QIODevice::readyRead, this, [this, reply, settled, body, generation, progress = std::move(progress)] {
        if (*settled) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        takeAvailable(reply, *body);
        if (progress && generation == m_session->generation() &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            progress(*body, reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                : -1);
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, settled, body, done, fail, key, guarded, cached, generation] {
                reply->deleteLater();
                if (*settled)
                    return;
                *settled = true;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (!status.isValid() || !isAnswerError(reply->error())) {
                    fail();
                    return;
                }
                takeAvailable(reply, *body);
                ApiAnswer answer(status.toInt(), std::move(*body), reply->rawHeader("Content-Type"), m_session->locale());
                if (guarded)
                    setOffline(false);
                if (generation != m_session->generation()) {
                    done(sessionEndedError());
                    return;
                }
                // A UTF-8 body of more than three bytes per code unit of the limit can
                // never fit the cache: don't decode megabytes only to drop them.
                if (cached && answer.status() == 200 && answer.bytes().size() / 3 <= kCacheLimit) {
                    try {
                        writeCache(key, answer.text());
                    } catch (const AnswerFormatError &) {
                        // Bytes that cannot be read back are not worth keeping.
                    }
                }
                done(std::move(answer));
            });
    deadline->start(scaled(req.timeout));
}

CallHandle ApiService::downloadDocument(const QString &path, const QString &fileName, QObject *ctx, Callback<QString> cb) {
    return downloadFile(ApiRequest::get(path).withTimeout(kUploadTimeout), openableName(fileName), FileCheck::PdfByName,
                        ctx, [cb = std::move(cb)](Result<DownloadedFile> r) {
                            if (!cb)
                                return;
                            if (r.ok())
                                cb(r->path);
                            else
                                cb(r.error());
                        });
}
