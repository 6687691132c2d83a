#pragma once

#include "api/ledger_api.h"
#include "api/result.h"
#include "shell/pending_transaction.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Preferences;
class Session;

// Entries recorded while the backend could not be reached. The queue lives in
// the preferences ("outbox_transactions") with a private copy of each
// attachment, survives restarts, and is sent one entry at a time, oldest
// first, when the connection returns, when the app resumes and before the
// home screen reloads. Every entry keeps the client id it was queued with, and
// is sent with it, so the server records it once however often it is sent.
class Outbox : public QObject {
    Q_OBJECT
public:
    static const QString kQueueKey;  // "outbox_transactions"
    static const QString kBackupKey; // a stored queue that could not be read, kept aside
    static constexpr int kParkedAfter = 5;

    // folder: where attachment copies go (made owner-only when created).
    Outbox(ApiService &api, Preferences &prefs, QString folder, QObject *parent = nullptr);
    // The app's outbox, on the shared client and preferences, with its copies
    // in "outbox" of the app's private data folder.
    static Outbox &instance();

    // A fresh client id: the time in hexadecimal milliseconds, "-", and 32
    // hexadecimal digits from the system's secure random source.
    static QString newUuid();

    // Start-up: reads the stored queue and starts following the offline flag
    // (a flush each time the connection is back) and sign-out.
    void load();

    // Queues an entry for the active book, or for extras.issueToTrackId when
    // given. Pass in extras.clientUuid the id the entry was first sent with,
    // if it was: a send that timed out may have reached the server, and the
    // same id keeps it from being recorded twice. extras.spreadDays is kept
    // and sent with the entry. Throws std::logic_error when no book is known.
    PendingTransaction add(TxnType type, Cents amount, const QString &description, std::optional<qint64> categoryId,
                           const QDateTime &occurredAt, const std::optional<QString> &attachmentPath,
                           const std::optional<QString> &attachmentName, const NewTransactionExtras &extras = {});
    // Sends what can be sent; done runs when this call is over (at once when a
    // flush is already running, the queue is empty or nobody is signed in).
    void flush(std::function<void()> done = {});
    void discard(const QString &clientUuid);
    void retry(const QString &clientUuid, std::function<void()> done = {});

    QList<PendingTransaction> queue() const { return m_queue; }
    QList<PendingTransaction> forActivity(std::optional<qint64> issueToTrackId) const;
    bool isFlushing() const { return m_flushing; }
    QString folder() const { return m_folder; }

    // Sign-out: forgets every waiting entry, in memory as in the store, so
    // nothing of this user is ever sent under the next user's session.
    void dropAll();

signals:
    void queueChanged(const QList<PendingTransaction> &queue);
    // The server accepted the entry: it leaves the queue right after this
    // (queueChanged follows) and is in the ledger now.
    void sent(const PendingTransaction &entry);
    // A flush is over, whatever it sent.
    void flushed();

private:
    void sendNext(QStringList snapshot, int index, quint64 generation, std::function<void()> done);
    void endFlush(quint64 generation, const std::function<void()> &done);
    std::optional<PendingTransaction> find(const QString &clientUuid) const;
    void replace(const PendingTransaction &entry);
    void save(QList<PendingTransaction> list);
    std::optional<QString> keepAttachment(const std::optional<QString> &path);
    void deleteAttachment(const PendingTransaction &entry) const;
    bool isOwnCopy(const QString &path) const;
    void keepAside(const QString &raw);

    ApiService &m_api;
    Session &m_session;
    Preferences &m_prefs;
    QString m_folder;
    QList<PendingTransaction> m_queue;
    bool m_flushing = false;
    bool m_listening = false;
    bool m_signedIn = false;
    // Bumped by sign-out: answers of a flush that began before it are ignored.
    quint64 m_generation = 0;
    CallHandle m_send;
};
