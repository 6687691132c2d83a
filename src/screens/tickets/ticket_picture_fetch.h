#pragma once

#include "models/tickets.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class ApiService;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The tickets' pictures, fetched one after the other for sharing. This is a
// plain download outside the backend client (it leaves the offline flag
// alone), so it makes the client's checks itself: only a path of the backend
// that starts with a single "/", the session's headers only to the backend's
// origin, redirects only within it and no cookies, a deadline per picture,
// and an answer used only when it is a PNG of a sane size, written only into
// the app's private folder.
class TicketPictureFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPictures = 20;
    static constexpr int kDeadlineMs = 20000;
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    // The pictures written and, when some ticket had none, the first problem.
    struct Outcome {
        QStringList files;
        QString problem;
    };

    TicketPictureFetch(ApiService &api, const QList<Ticket> &tickets, QObject *parent = nullptr);
    ~TicketPictureFetch() override;

    // Fetches the first kMaxPictures tickets' pictures; done runs once, and
    // never after this object is gone.
    void start(std::function<void(const Outcome &)> done);

    // The backend address of a server-given picture path: none unless the
    // path starts with a single "/" (so "//host/x" or "@host/x" cannot change
    // the host).
    static std::optional<QUrl> pictureUrl(const QString &baseUrl, const QString &path);
    static bool isPng(const QByteArray &bytes);

private:
    void next();
    void finished(QNetworkReply *reply, const Ticket &ticket);
    void note(const QString &problem);
    void end();

    ApiService &m_api;
    QList<Ticket> m_queue;
    QNetworkAccessManager *m_network;
    QTimer *m_deadline;
    QPointer<QNetworkReply> m_reply;
    Outcome m_outcome;
    std::function<void(const Outcome &)> m_done;
};
