#pragma once

#include "core/mail_drop.h"
#include "core/server_context.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace standin {

// One request the server answered, as the request log keeps it.
struct LoggedRequest {
    QByteArray method;
    QString path;  // without the query
    QString query; // "name=value" pairs joined by "&", in name order; empty when none
    int status = 0;
};

// The stand-in backend, usable in-process (tests) or from server/main.cpp:
//     StandInServer server;
//     const quint16 port = server.start(dataDir);          // 0 on failure, see errorString()
//     ... http://127.0.0.1:<port> ...
//     server.latestMailCode("ana@example.com");             // the code "e-mailed" last
//     server.stop();
// Binds to 127.0.0.1 only.
class StandInServer {
public:
    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer &) = delete;
    StandInServer &operator=(const StandInServer &) = delete;

    quint16 start(const QString &dataDir, quint16 port = 0, bool seedDemo = false);
    quint16 start(const StandInOptions &options);
    void stop();

    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QString errorString() const;

    // The six-digit code most recently written to the mail drop for this address; empty when none.
    QString latestMailCode(const QString &email) const;
    // The newest message written to the mail drop for this address, whatever it says.
    std::optional<MailMessage> latestMail(const QString &email) const;
    // Moves the server's clock forward, to let codes and sessions expire in tests.
    void advanceClock(qint64 seconds);
    bool setSuperAdmin(const QString &email, bool on);
    // The SUNAT simulator's faults, for receipts queued from now on.
    void setSunatUnreachable(bool on);
    void setSunatRefuses(bool on);
    // The demo account made by seedDemo (its password as used), or empty.
    QString demoEmail() const;
    QString demoPassword() const;

    // A record of every request answered from now on, for tests that check
    // what the app asked for (a reload after a screen closed, and nothing
    // once it has gone). Off unless asked; turning it on or off empties it.
    // An answer is logged once it has been written, so a client may hold it
    // a moment before the log does.
    void setRequestLog(bool on);
    QList<LoggedRequest> requestLog() const;
    void clearRequestLog();
    // Answers that have passed the log's step, logged or not, since the server
    // was made: a client that counts the answers it read can tell when none
    // of them is still on its way to the log.
    int answersPastLog() const;

    // Null while stopped.
    ServerContext *context();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace standin
