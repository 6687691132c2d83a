/*
 * Downloads ticket pictures one at a time and keeps the good ones as private PNG files. start
 * queues next, which takes tickets off the queue until one has a usable address and leaves a
 * single request running. finished judges the answer and either goes back to next or stops through
 * end. The outcome collects file paths and the first problem along the way, and end hands it to
 * the caller once.
 */
#include "screens/tickets/ticket_picture_fetch.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/private_files.h"
#include "core/same_origin.h"
#include "l10n/locale_controller.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Cookies the backend or a redirect may set are neither kept nor sent.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

TicketPictureFetch::TicketPictureFetch(ApiService &api, const QList<Ticket> &tickets, QObject *parent)
    : QObject(parent), m_api(api), m_queue(tickets.mid(0, kMaxPictures)), m_network(new QNetworkAccessManager(this)),
      m_deadline(new QTimer(this)) {
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network->setCookieJar(new NoCookies(m_network));
    m_deadline->setSingleShot(true);
    // A silent server never keeps the block waiting: the picture is given up.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        // Aborting makes the reply emit finished, so a timeout is handled by the same method as an
        // ordinary answer.
        if (m_reply)
            m_reply->abort();
    });
}

TicketPictureFetch::~TicketPictureFetch() {
    if (m_reply)
        m_reply->abort();
}

std::optional<QUrl> TicketPictureFetch::pictureUrl(const QString &baseUrl, const QString &path) {
    // A backslash is refused as well, because some URL readers treat it as a slash.
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) || path.contains(u'\\'))
        return std::nullopt;
    const QUrl url(baseUrl + path, QUrl::StrictMode);
    // The joined address is parsed and compared again, so the prefix test above is not the only
    // guard before the session's headers are sent.
    if (!url.isValid() || !sameOrigin(url, QUrl(baseUrl)))
        return std::nullopt;
    return url;
}

bool TicketPictureFetch::isPng(const QByteArray &bytes) {
    // Only the eight signature bytes are compared, which turns away an error page sent with status
    // 200. The picture itself is not decoded.
    return bytes.startsWith(QByteArray::fromRawData("\x89PNG\r\n\x1a\n", 8));
}

void TicketPictureFetch::start(std::function<void(const Outcome &)> done) {
    m_done = std::move(done);
    // Queued, so done never runs inside start, even when the queue is empty, and the call is
    // dropped if this object goes first.
    QMetaObject::invokeMethod(this, &TicketPictureFetch::next, Qt::QueuedConnection);
}

void TicketPictureFetch::note(const QString &problem) {
    if (m_outcome.problem.isEmpty())
        m_outcome.problem = problem;
}

void TicketPictureFetch::next() {
    // A ticket that cannot be requested is noted and skipped within the loop. The first request
    // sent leaves it, and finished resumes the queue later.
    while (!m_queue.isEmpty()) {
        const Ticket ticket = m_queue.takeFirst();
        if (!ticket.imageUrl || ticket.imageUrl->isEmpty()) {
            note(tr2("El ticket #%1 no tiene imagen todavía.", "Ticket #%1 has no picture yet.").arg(ticket.number));
            continue;
        }
        const std::optional<QUrl> url = pictureUrl(config::backendBaseUrl(), *ticket.imageUrl);
        if (!url) {
            note(tr2("No se pudo bajar la imagen del #%1.", "Could not fetch the picture for #%1.").arg(ticket.number));
            continue;
        }
        QNetworkRequest request(*url);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        for (const auto &[name, value] : m_api.session().authHeaders())
            request.setRawHeader(name, value);
        m_reply = m_network->get(request);
        // One byte above the limit is enough to tell a picture of exactly 8388608 bytes, which
        // passes, from a larger one.
        m_reply->setReadBufferSize(kMaxBytes + 1);
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // total is -1 when the server gives no length, and then the received count alone stops
            // the download.
            if ((received > kMaxBytes || total > kMaxBytes) && m_reply)
                m_reply->abort();
        });
        QNetworkReply *reply = m_reply;
        connect(reply, &QNetworkReply::finished, this, [this, reply, ticket] { finished(reply, ticket); });
        m_deadline->start(kDeadlineMs);
        return;
    }
    end();
}

void TicketPictureFetch::finished(QNetworkReply *reply, const Ticket &ticket) {
    m_deadline->stop();
    reply->deleteLater();
    // A missing status attribute converts to 0, which no HTTP answer uses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        // No answer at all (refused, cut off, out of time): the downloads end
        // with what was gathered so far.
        note(reply->errorString());
        return end();
    }
    if (status != 200) {
        note(tr2("No se pudo bajar la imagen del #%1 (error %2).", "Could not fetch the picture for #%1 (error %2).")
                 .arg(ticket.number)
                 .arg(status));
        return next();
    }
    const QByteArray bytes = reply->read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes || !isPng(bytes)) {
        note(tr2("No se pudo bajar la imagen del #%1.", "Could not fetch the picture for #%1.").arg(ticket.number));
        return next();
    }
    const std::optional<QString> path = PrivateFiles::write(QStringLiteral("ticket-%1.png").arg(ticket.number), bytes);
    if (!path) {
        note(tr2("No se pudo guardar la imagen del #%1.", "Could not save the picture for #%1.").arg(ticket.number));
        // A failed write stops the whole run, while an unusable picture only skips its ticket.
        return end();
    }
    m_outcome.files << *path;
    next();
}

void TicketPictureFetch::end() {
    if (!m_done)
        return;
    // Emptied before the call, so another pass through end finds nothing to run.
    auto done = std::move(m_done);
    m_done = nullptr;
    done(m_outcome);
}
