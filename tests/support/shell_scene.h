#pragma once

#include "support/script_server.h"

#include "api/api_service.h"
#include "core/preferences.h"
#include "core/secret_store.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

class AppLock;
class QWidget;

// What the shell's tests share: a client on a private store, a scripted
// backend for entries, and a few small makers.

inline const QString kBookJson = QStringLiteral(
    R"([{"id":7,"name":"Casa","currency":"USD","themeColor":"purple"},{"id":9,"name":"Tienda","currency":"PEN"}])");

// A client on a private store, signed in or not, talking to a scripted server.
struct Client {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<ApiService> api;

    Client();

    // What a previous run left on the device.
    void storeSession(const QString &books = kBookJson, qint64 active = 7, const QString &locale = QStringLiteral("es"));
    bool load();
    QString outboxFolder() const { return dir.filePath(QStringLiteral("outbox")); }
};

// The scripted backend: "/api/me" refuses (the stored session stays), and
// "/api/transactions" answers with the statuses queued in `statuses`
// (201 once they run out), recording the entries it accepted.
struct Backend {
    ScriptServer server;
    std::mutex mutex;
    QList<int> statuses;
    // Keeps the next entry's answer back until the test releases it.
    std::shared_ptr<ScriptServer::Hold> holdNext;

    Backend();
    ~Backend();
    void answer(QList<int> next);
    QList<ScriptServer::Seen> posts() const;
};

// A text field of a multipart request, or a null text when it has none.
QString formField(const ScriptServer::Seen &seen, const char *name);
// Writes bytes to path (its folder made first) and gives the path, or an empty text.
QString writeFile(const QString &path, const QByteArray &bytes);
// A plain page named and titled `name`, to stand in for a screen.
QWidget *label(const QString &name);
// The lock's prompt answers `answer` on the next turn of the event loop, counting its calls.
void answerPrompts(AppLock &lock, bool answer, int *count = nullptr);
// Puts every singleton the shell's tests touch back as a test found it.
void resetShellState();
