#pragma once

#include "api/call_timeouts.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

// The stand-in server on a free 127.0.0.1 port with a fresh private data
// folder, started by the constructor and stopped by the destructor, plus the
// few steps most client tests need before they can call anything: an account
// with a token, a book, a member.
class ServerFixture {
public:
    struct Answer {
        int status = 0;  // 0: no answer at all
        QByteArray body;
        QJsonObject json;  // the body when it is a JSON object
        QByteArray contentType;
    };
    struct Account {
        qint64 userId = 0;
        QString email;
        QString password;
        QString token;
        qint64 bookId = 0;  // the first book made with the account
    };
    struct Part {
        QByteArray name;
        QByteArray fileName;  // empty for a text field
        QByteArray content;
        QByteArray contentType;
    };

    // options.dataDir and options.port are chosen by the fixture.
    explicit ServerFixture(standin::StandInOptions options = defaultOptions());
    ~ServerFixture();
    ServerFixture(const ServerFixture &) = delete;
    ServerFixture &operator=(const ServerFixture &) = delete;

    // Fast password hashing, no console echo and no pause between streamed lines: tests make many accounts.
    static standin::StandInOptions defaultOptions();
    // defaultOptions() with the demo account and its books seeded, as the
    // app's demo starts the stand-in.
    static standin::StandInOptions demoOptions();

    // A stop and a fresh start on the same data folder, as after a crash:
    // the same port when it can be bound again, else another. The port, or 0.
    quint16 restart();
    void stop();

    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const;
    QString dataDir() const;
    standin::StandInServer &server();

    // Header names and values sent beside the token and the book.
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // Each call waits for its answer as long as the app waits for that call:
    // the usual class unless the call names the app's own (the assistant's
    // picture reads take kAssistantTimeout). No answer in time is status 0.
    Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}, const QString &token = {},
                qint64 bookId = 0, const Headers &headers = {}, std::chrono::milliseconds timeout = kNormalTimeout) const;
    Answer callRaw(const QByteArray &method, const QString &path, const QByteArray &body, const QByteArray &contentType,
                   const QString &token = {}, qint64 bookId = 0, const Headers &headers = {},
                   std::chrono::milliseconds timeout = kNormalTimeout) const;
    // A multipart POST.
    Answer upload(const QString &path, const QList<Part> &parts, const QString &token = {}, qint64 bookId = 0,
                  std::chrono::milliseconds timeout = kNormalTimeout) const;

    // What the app asked the server, once logRequests() has turned the log on
    // (it starts off, and turning it on empties it). Answers reach the log
    // just after the client: wait for an entry with QTRY_*.
    void logRequests(bool on = true);
    QList<standin::LoggedRequest> requests() const;
    void clearRequests();
    // Logged requests with this method and path; a path ending in "*" counts
    // every path that begins with the rest.
    int requestCount(const QByteArray &method, const QString &path) const;
    // Every answer this fixture has read has reached the log (or passed it
    // while it was off); with the fixture as the server's only client, no
    // earlier call's entry can land after this. Wait for it with QTRY_*.
    bool logCaughtUp() const;

    // Registers through the real endpoints, reading the code from the mail
    // drop; a unique e-mail is made when none is given. Fails the running test
    // (QVERIFY-style, returning an empty account) when a step fails.
    Account signUp(const QString &bookName = QStringLiteral("Casa"), const QString &currency = QStringLiteral("PEN"),
                   QString email = {}, const QString &password = QStringLiteral("secret-pass-1"));
    // Password, then the mailed code; the token, or empty when refused.
    QString signIn(const QString &email, const QString &password);
    // signIn() as the demo account the fixture was started with.
    QString signInDemo();
    // The first book of that name (the demo's "Casa", "Bodega Santa Rosa",
    // "Sunny Side Café"), straight from the database; 0 when there is none.
    qint64 bookNamed(const QString &name);
    // Another book for the account; its id, or 0.
    qint64 createBook(const QString &token, const QString &name, const QString &currency = QStringLiteral("PEN"));
    // Straight into the database: the team endpoints are not needed to set up a member.
    void addMember(qint64 bookId, qint64 userId, bool admin);
    QString latestCode(const QString &email) const;
    // The stand-in's intake of the mail dropped into its inbound folder, run
    // here as its own thread runs it; how many messages became documents. A
    // list call would take them too, but inside that call's time-out, reading
    // each picture and PDF as it goes.
    int takeInboundMail();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
