#pragma once

#include "api/api_service.h"

#include <QList>
#include <QNetworkReply>

#include <algorithm>

// Whether the app's client has read every answer it asked for. A live stream
// is left out: it has no time-out and stays open as long as its screen does.
// The stand-in logs a call once it has answered, which on a loaded machine is
// well before the app has read that answer.
inline bool answersRead() {
    const QList<QNetworkReply *> replies = ApiService::instance().findChildren<QNetworkReply *>();
    return std::none_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *r) {
        return r->isRunning() && r->request().transferTimeout() != 0;
    });
}
