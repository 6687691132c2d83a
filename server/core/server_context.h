#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QJsonObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace standin {

class Db;
class FileStore;
class MailDrop;
class OtpCodes;
class StreamHub;

// Makes the assistant's streamed price list misbehave on purpose, so tests
// can drive the app's line rules end to end. Set only through the options,
// never by a request.
struct CatalogueStreamFaults {
    int errorAfterItems = -1; // >= 0: an "error" line after that many items ends the answer
    QString errorText;        // the error line's "error"; empty leaves the key out
    bool noiseLines = false;  // a blank line and a line that is not JSON before each item
    int refuseStatus = 0;     // not 0: no stream, this status with refuseBody
    QByteArray refuseBody;
};

// Settings of one server run. Nothing secret has a built-in value: the demo
// password comes from the command line or TARVIK_DEMO_PASSWORD, else a random
// one is made and printed.
struct StandInOptions {
    QString dataDir;
    quint16 port = 0; // 0 picks a free port
    bool seedDemo = false;
    QString demoEmail = QStringLiteral("demo@example.com");
    QString demoPassword;
    QStringList superAdmins; // e-mails whose accounts get the super-administrator flag at start
    // The zone of the days that platform-wide filters name (the audit log's
    // "from" and "to"): no book's zone applies there, and the stand-in runs
    // beside the app, so the machine's days are the user's.
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    bool aiEnabled = false;
    bool echoMail = true; // print e-mailed codes on the console
    int codeTtlSeconds = 600;
    int codeMaxAttempts = 5;
    // Wrong codes one address may send in a window, over all its codes: a new
    // code (a new login) must not bring new guesses.
    int wrongCodeBudget = 10;
    int wrongCodeWindowSeconds = 15 * 60;
    int resendSpacingSeconds = 60;
    int sessionDays = 30;
    int passwordIterations = 120000;
    qint64 maxUploadBytes = 10 * 1024 * 1024;
    // A connection whose client sends nothing for this long while a request is
    // due, or takes nothing while an answer is written, is dropped, so a silent
    // or stuck client frees its worker.
    int readTimeoutSeconds = 10;
    int writeTimeoutSeconds = 10;
    qint64 maxImageBytes = 5 * 1024 * 1024;
    // Pause between the lines of the assistant's price list, so rows visibly arrive (tests use 0).
    int catalogueLinePacingMs = 80;
    CatalogueStreamFaults catalogueFaults;
    // The local SUNAT simulator, which files every receipt: unreachable makes
    // each attempt fail ("error"); refusing makes it reject what it is sent.
    // Tests change both on a running server (StandInServer's setters).
    bool sunatUnreachable = false;
    bool sunatRefuses = false;
    // Workers of the HTTP pool. An open stream holds one for its whole life,
    // so the chat streams are capped below it, per account and in all
    // (429 beyond), and ordinary calls always find a free worker.
    int workerThreads = 64;
    int chatStreamsPerAccount = 8;
    int chatStreamsTotal = 48;
    // A chat stream's keep-alive comment, and how long it runs before it ends
    // normally (the app listens again at once). Tests make both short.
    int chatPingMs = 15000;
    int chatStreamLifeMs = 5 * 60 * 1000;
    // The domain of the users' forwarding addresses for invoices; empty: the
    // server takes no e-mail. Mail comes in as .eml files put into the data
    // folder's "inbound" folder (no mail server runs here), taken when the
    // inbox is read and every mailIntakeMs by a thread of the server (0: only
    // when read).
    QString mailDomain;
    int mailIntakeMs = 5000;
};

// What every route handler can reach. One per running server; handlers run on
// the HTTP thread pool, so everything here is safe to use from several threads.
class ServerContext {
public:
    explicit ServerContext(StandInOptions options);
    ~ServerContext();
    ServerContext(const ServerContext &) = delete;
    ServerContext &operator=(const ServerContext &) = delete;

    const StandInOptions &options() const { return m_options; }
    Db &db() { return *m_db; }
    FileStore &files() { return *m_files; }
    MailDrop &mail() { return *m_mail; }
    OtpCodes &codes() { return *m_codes; }
    StreamHub &streams() { return *m_streams; }

    // The server's clock (UTC); tests move it forward to expire codes and sessions.
    QDateTime now() const;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // ISO-8601 UTC with milliseconds, e.g. 2024-05-01T12:00:00.000Z.
    QString nowText() const;
    void advanceClock(qint64 seconds) { m_offsetMs += seconds * 1000; }

    // "http://127.0.0.1:<port>", known once the server listens: addresses
    // handed out for use outside the app (a public catalogue) are absolute.
    QString origin() const { return m_origin; }
    void setOrigin(const QString &origin) { m_origin = origin; }

    // Stream producers running now; tests watch it fall once a client leaves.
    int openStreams() const { return m_openStreams.load(); }
    void streamOpened(int change) { m_openStreams += change; }

    // The SUNAT simulator's behaviour now (see StandInOptions).
    bool sunatUnreachable() const { return m_sunatUnreachable.load(); }
    bool sunatRefuses() const { return m_sunatRefuses.load(); }
    void setSunatUnreachable(bool on) { m_sunatUnreachable = on; }
    void setSunatRefuses(bool on) { m_sunatRefuses = on; }

    // Set while the server shuts down, so long-running streams can end; the
    // streams waiting for news are woken at once.
    bool stopping() const { return m_stopping.load(); }
    void setStopping(bool on);

    // Areas that keep book data in tables the generic clean-up cannot reach
    // (or that want a count in the deletion answer) add a hook at setup; hooks
    // run inside the deletion's transaction, before the rows go.
    using BookDeleteHook = std::function<void(qint64 bookId, QJsonObject &counts)>;
    void addBookDeleteHook(BookDeleteHook hook) { m_bookDeleteHooks.push_back(std::move(hook)); }
    const std::vector<BookDeleteHook> &bookDeleteHooks() const { return m_bookDeleteHooks; }
    // Areas that keep a user's own things outside any book (files of their
    // own) take them out with the account: a hook runs inside the deletion's
    // transaction and gives the stored names of the files to take off the disk
    // once it is committed.
    using AccountDeleteHook = std::function<QStringList(qint64 userId)>;
    void addAccountDeleteHook(AccountDeleteHook hook) { m_accountDeleteHooks.push_back(std::move(hook)); }
    const std::vector<AccountDeleteHook> &accountDeleteHooks() const { return m_accountDeleteHooks; }

    // Opens the data folder: database, files, mail drop. Throws on failure.
    void open();

    // Work the server does on its own: job runs on a thread of its own every
    // intervalMs until the server stops (setStopping wakes it at once). A job
    // that throws is logged and runs again at its next turn.
    void runEvery(int intervalMs, std::function<void()> job);

private:
    StandInOptions m_options;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<MailDrop> m_mail;
    std::unique_ptr<OtpCodes> m_codes;
    std::unique_ptr<StreamHub> m_streams;
    std::atomic<qint64> m_offsetMs{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_openStreams{0};
    std::atomic<bool> m_sunatUnreachable{false};
    std::atomic<bool> m_sunatRefuses{false};
    QString m_origin;
    std::vector<BookDeleteHook> m_bookDeleteHooks;
    std::vector<AccountDeleteHook> m_accountDeleteHooks;
    struct Background;
    std::unique_ptr<Background> m_background;
};

// ISO-8601 UTC text with milliseconds and "Z", the form of every instant the server writes.
QString isoInstant(const QDateTime &t);
QString isoInstantMs(qint64 msSinceEpoch);

} // namespace standin
